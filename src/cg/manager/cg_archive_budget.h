// What the pictures decoded from one archive file hold together while they
// live. A picture is bounded by its own header (64 MiB as a surface), but an
// archive's table may point any number of names at one stored picture, and
// the densest picture the readers take is about 16 KB: a 17 KB archive of 64
// names made 4 GiB once a game held them all, and 1 MB of distinct such
// pictures 3.3 GiB. So what an archive file's decoded pictures hold is
// charged, before each is decoded, against a budget that follows the file's
// stored size, and given back when the last holder of a picture lets it go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "cg/codecs/cg_decoder.h"
#include "foundation/interface.h"
#include "foundation/surface.h"

namespace cgmanager {

// 256 bytes of decoded pictures held at once for each byte of the archive
// file, and at least 256 MiB: a real game's archive of hundreds of MB stays
// far from it, as does any picture stored at a sixty-fourth of a byte a
// pixel or more.
inline constexpr uint64_t kArchivePictureBytesPerStoredByte = 256;
inline constexpr uint64_t kMinArchivePictureBudget = uint64_t{256} << 20;

uint64_t ArchivePictureBudget(uint64_t storedBytes);

// What a decoded picture of that size holds, as the surface factory makes
// it; a size the decoders refuse, or one not known before decoding, counts
// as the largest picture they accept, so that the charge taken first is
// never short.
uint64_t DecodedPictureBytes(int32_t width, int32_t height);
uint64_t DecodedPictureBytesUnknown();

// One archive file's running total, used by both of the manager's threads.
class CArchivePictureLedger {
public:
    CArchivePictureLedger(std::string archive, uint64_t budget) : m_archive(std::move(archive)), m_budget(budget) {}

    // Adds the bytes unless the total would pass the budget.
    bool Take(uint64_t bytes);
    // Take, and where the bytes do not fit, makeRoom once (a cache letting
    // go of the pictures only it holds: a game that walked through many is
    // never refused for them) and Take again.
    bool TakeMakingRoom(uint64_t bytes, const std::function<void()>& makeRoom);
    void Give(uint64_t bytes);
    // A charge taken before decoding brought to what the picture holds.
    void Settle(uint64_t taken, uint64_t held);
    uint64_t GetHeld() const;
    // What the budget has left.
    uint64_t GetRoom() const;
    uint64_t GetBudget() const { return m_budget; }
    // As the game folder names it; empty for an archive of no file.
    const std::string& GetArchive() const { return m_archive; }

private:
    const std::string m_archive;
    const uint64_t m_budget;
    mutable std::mutex m_lock;
    uint64_t m_held = 0;
};

// A charge taken from a ledger, given back when its holder lets it go; a
// base of what is charged, so that any of it can be asked whose it is.
class CHeldCharge {
public:
    CHeldCharge(std::shared_ptr<CArchivePictureLedger> ledger, uint64_t bytes)
        : m_ledger(std::move(ledger)), m_bytes(bytes) {}
    virtual ~CHeldCharge() { m_ledger->Give(m_bytes); }
    CHeldCharge(const CHeldCharge&) = delete;
    CHeldCharge& operator=(const CHeldCharge&) = delete;

    uint64_t GetBytes() const { return m_bytes; }
    const std::shared_ptr<CArchivePictureLedger>& GetLedger() const { return m_ledger; }

private:
    const std::shared_ptr<CArchivePictureLedger> m_ledger;
    const uint64_t m_bytes;
};

// The decoded picture, as its holders see it, charged to the ledger at what
// it holds: the charge taken before decoding is brought to that, and given
// back when the last holder lets the picture go. A copy made of a picture
// keeps that picture (`source`) alive with it, so that a part asking for
// the picture to find the copy does not decode it again.
common::CInterfacePtr<ISurface> ChargedSurface(const common::CInterfacePtr<ISurface>& decoded,
                                               std::shared_ptr<CArchivePictureLedger> ledger, uint64_t taken,
                                               ISurface* source = nullptr);
common::CInterfacePtr<ICGSurface> ChargedSurface(const common::CInterfacePtr<ICGSurface>& decoded,
                                                 std::shared_ptr<CArchivePictureLedger> ledger, uint64_t taken);
// Whether the surface is one ChargedSurface made for that ledger.
bool IsChargedTo(ISurface* surface, const CArchivePictureLedger* ledger);
// The ledger ChargedSurface made the surface for; null for any other surface.
std::shared_ptr<CArchivePictureLedger> LedgerOf(ISurface* surface);

}  // namespace cgmanager
