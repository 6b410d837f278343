/*
 * Keeps a locked byte total for each archive and wraps decoded pictures in forwarding objects that
 * carry their share of it. A caller charges an estimate with Take or TakeMakingRoom before
 * decoding, then hands the picture and that estimate to ChargedSurface, which settles the total to
 * the real size and returns the wrapper. The wrapper's CHeldCharge base gives that settled size
 * back on destruction.
 */
#include "cg/manager/cg_archive_budget.h"

#include <utility>

#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_cache.h"

namespace cgmanager {

namespace {

// Holders see the decoded picture through it; the ledger gets its bytes back
// when the last of them lets go.
template <class Picture>
class CChargedPicture : public common::SuicideRefCounter<Picture>, public CHeldCharge {
public:
    CChargedPicture(const common::CInterfacePtr<Picture>& decoded, std::shared_ptr<CArchivePictureLedger> ledger,
                    uint64_t bytes)
        : CHeldCharge(std::move(ledger), bytes), m_decoded(decoded) {}

    // The addresses point into the decoded picture's own pixels, so writes reach it, and holders
    // must keep the wrapper while they use them.
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return m_decoded->GetPixelAddress(x, y); }
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override { return m_decoded->GetExtraPlaneAddress(x, y); }
    int32_t GetWidth() override { return m_decoded->GetWidth(); }
    int32_t GetHeight() override { return m_decoded->GetHeight(); }
    int32_t GetBitsPerPixel() override { return m_decoded->GetBitsPerPixel(); }
    int32_t GetPitch() override { return m_decoded->GetPitch(); }
    int32_t GetExtraPlanePitch() override { return m_decoded->GetExtraPlanePitch(); }
    bool HasPixels() override { return m_decoded->HasPixels(); }
    bool HasAlpha() override { return m_decoded->HasAlpha(); }

protected:
    // Members are destroyed before bases, so this reference is let go before CHeldCharge gives the
    // bytes back.
    const common::CInterfacePtr<Picture> m_decoded;
};

class CChargedSurface final : public CChargedPicture<ISurface> {
public:
    CChargedSurface(const common::CInterfacePtr<ISurface>& decoded, std::shared_ptr<CArchivePictureLedger> ledger,
                    uint64_t bytes, ISurface* source)
        : CChargedPicture(decoded, std::move(ledger), bytes), m_source(source, common::kAddRef) {}

private:
    // A source that is itself charged keeps its own charge until this copy goes too.
    const common::CInterfacePtr<ISurface> m_source;
};

class CChargedCGSurface final : public CChargedPicture<ICGSurface> {
public:
    using CChargedPicture::CChargedPicture;

    int32_t GetExtra(int32_t which) override { return m_decoded->GetExtra(which); }
    int32_t GetOffsetX() override { return m_decoded->GetOffsetX(); }
    int32_t GetOffsetY() override { return m_decoded->GetOffsetY(); }
};

}  // namespace

uint64_t ArchivePictureBudget(uint64_t storedBytes) {
    constexpr uint64_t kWidest = UINT64_MAX / kArchivePictureBytesPerStoredByte;
    // Tested before multiplying, so the product cannot wrap. A 2 MiB file gets 512 MiB; a 17 KiB
    // one comes to 4.25 MiB and is raised to the minimum.
    if (storedBytes >= kWidest) return UINT64_MAX;
    const uint64_t budget = storedBytes * kArchivePictureBytesPerStoredByte;
    return budget < kMinArchivePictureBudget ? kMinArchivePictureBudget : budget;
}

uint64_t DecodedPictureBytes(int32_t width, int32_t height) {
    if (!decodecg::IsPictureSizeAllowed(width, height)) return DecodedPictureBytesUnknown();
    return uint64_t(surfacefactory::SurfacePitch(width)) * uint64_t(height);
}

uint64_t DecodedPictureBytesUnknown() { return uint64_t(decodecg::kMaxPicturePixels) * 4; }

bool CArchivePictureLedger::Take(uint64_t bytes) {
    std::lock_guard lock(m_lock);
    // Compared with the room left, since m_held + bytes could wrap. This needs m_held to stay
    // within m_budget, so an estimate must not be smaller than the size Settle puts in its place.
    if (bytes > m_budget - m_held) return false;
    m_held += bytes;
    return true;
}

bool CArchivePictureLedger::TakeMakingRoom(uint64_t bytes, const std::function<void()>& makeRoom) {
    if (Take(bytes)) return true;
    // Runs without m_lock: pictures let go here call Give, which locks the same non-recursive
    // mutex. Another thread may use the freed room first, so the second Take can still fail.
    makeRoom();
    return Take(bytes);
}

void CArchivePictureLedger::Give(uint64_t bytes) {
    std::lock_guard lock(m_lock);
    m_held -= bytes <= m_held ? bytes : m_held;
}

void CArchivePictureLedger::Settle(uint64_t taken, uint64_t held) {
    // One lock covers both steps, so no other thread sees the total between them. With 64 MiB
    // taken and 1 MiB held, 63 MiB become free.
    std::lock_guard lock(m_lock);
    m_held -= taken <= m_held ? taken : m_held;
    m_held += held;
}

uint64_t CArchivePictureLedger::GetHeld() const {
    std::lock_guard lock(m_lock);
    return m_held;
}

uint64_t CArchivePictureLedger::GetRoom() const {
    std::lock_guard lock(m_lock);
    return m_budget - m_held;
}

common::CInterfacePtr<ISurface> ChargedSurface(const common::CInterfacePtr<ISurface>& decoded,
                                               std::shared_ptr<CArchivePictureLedger> ledger, uint64_t taken,
                                               ISurface* source) {
    const uint64_t held = CCGCache::ByteCharge(decoded.Get());
    // Must come before the ledger is moved into the wrapper, which leaves this pointer null.
    ledger->Settle(taken, held);
    return common::CInterfacePtr<ISurface>(new CChargedSurface(decoded, std::move(ledger), held, source));
}

common::CInterfacePtr<ICGSurface> ChargedSurface(const common::CInterfacePtr<ICGSurface>& decoded,
                                                 std::shared_ptr<CArchivePictureLedger> ledger, uint64_t taken) {
    const uint64_t held = CCGCache::ByteCharge(decoded.Get());
    ledger->Settle(taken, held);
    return common::CInterfacePtr<ICGSurface>(new CChargedCGSurface(decoded, std::move(ledger), held));
}

bool IsChargedTo(ISurface* surface, const CArchivePictureLedger* ledger) {
    // A cast across to an unrelated base, resolved at run time; a null or uncharged surface gives
    // null.
    const auto* charged = dynamic_cast<CHeldCharge*>(surface);
    return charged && charged->GetLedger().get() == ledger;
}

std::shared_ptr<CArchivePictureLedger> LedgerOf(ISurface* surface) {
    const auto* charged = dynamic_cast<CHeldCharge*>(surface);
    return charged ? charged->GetLedger() : nullptr;
}

}  // namespace cgmanager
