// The texture surfaces of the resource manager: pictures from loose files or
// the archive, combined with alpha maps, turned into alpha surfaces and
// reduced.
#include <algorithm>
#include <utility>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_description.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/named_path.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/data/surface_pixels.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

// Turns picture names into decoded surfaces and keeps them in one cache, where the plain, alpha
// and combined forms of a picture have separate keys. On a miss the loader looks for a loose file
// first and then for an archive entry. An archive picture must find room in a shared ledger before
// it is decoded, and a surface made from one is tied to that same ledger. The combining and alpha
// steps write into a new surface and leave their sources as they were. A failure comes back as an
// empty pointer, which the next step up passes on.
constexpr char kPictureEntrySuffix[] = ".qnt";
// Marks both an alpha surface's key and an inverted combination's. The two cannot meet, since a
// combined key also has a 0 byte between its two file keys.
constexpr char kAlphaKeySuffix[] = ":A";
constexpr char kCombinedKeySeparator[] = "/";
// Shifts by 32 or more are never evaluated: from 31 on every side is 1.
constexpr int32_t kLargestReductionShift = 31;

common::CInterfacePtr<ISurface> DecodeResourcePicture(IDecodeCG* decoder, uint8_t* data, size_t size) {
    // The upper bound keeps the cast below exact: the decoder takes a signed 32-bit size, and a
    // larger one would not survive the conversion.
    if (!decoder || !data || size == 0 || size > size_t{INT32_MAX}) return {};
    return common::CInterfacePtr<ISurface>(decoder->Decode(data, static_cast<int32_t>(size)));
}

// A new surface of that content. The steps below write every byte of it
// from the source when the source has 32-bit pixels; otherwise the graph
// leaves it alone, and it is made cleared.
common::CInterfacePtr<ISurface> MakeSurfaceFrom(ISurfaceFactory* factory, ISurface* source,
                                                surfacefactory::SurfaceContent content, int32_t width,
                                                int32_t height) {
    // The source is used here without a null test, so callers check it first.
    if (source->HasPixels() && source->GetBitsPerPixel() == 32)
        return common::CInterfacePtr<ISurface>(
            surfacefactory::CreateSurfaceToOverwrite(factory, content, width, height));
    if (!factory) return {};
    return common::CInterfacePtr<ISurface>(content == surfacefactory::SurfaceContent::ColourAndAlpha
                                               ? factory->CreateSurface(width, height, 32)
                                               : factory->CreatePixelSurface(width, height, 32));
}

// What the picture of those bytes holds decoded, as its header tells.
uint64_t HeaderPictureBytes(IDecodeCG* decoder, const uint8_t* data, size_t size) {
    int32_t width = 0, height = 0;
    // An unreadable header still yields a figure, so the caller can charge or report it without a
    // separate failure path.
    return cgmanager::ReadPictureSize(decoder, data, size, width, height)
               ? cgmanager::DecodedPictureBytes(width, height)
               : cgmanager::DecodedPictureBytesUnknown();
}

// Halves a side level times, rounding down, but never below one pixel: 256 at level 3 gives 32, 5
// at level 1 gives 2, and 3 at level 2 shifts to 0 and is raised to 1.
int32_t ReducedSide(int32_t side, int32_t level) {
    return level >= kLargestReductionShift ? 1 : std::max(1, side >> level);
}

}  // namespace

// A missing, empty or undecodable file gives an empty pointer without a report. Loose pictures
// take nothing from the archive ledger, and their failures are not remembered, so a repaired file
// can load on the next request.
common::CInterfacePtr<ISurface> CResourceManager::LoadLooseSurface(const std::string& picture) {
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(m_rootFolder + picture, bytes) || bytes.empty()) return {};
    return DecodeResourcePicture(m_decoder.Get(), bytes.data(), bytes.size());
}

// What the archive's pictures hold while they live is charged, before each
// is decoded, against what the archive file's size allows them: its table
// may name one small picture that decodes to 64 MiB any number of times.
// A picture that failed from its bytes fails at once from them, or by its
// name, until the caches are cleared.
common::CInterfacePtr<ISurface> CResourceManager::LoadArchiveSurface(const std::string& picture) {
    const std::string entryName = picture + kPictureEntrySuffix;
    const std::string file = m_archive.IsValid() ? m_archive->GetEntryFile(entryName.c_str()) : std::string();
    // Tested before the read, so an entry already known to be bad costs no archive access.
    if (m_failedPictures.NameFailed(entryName, file)) return {};
    common::CInterfacePtr<IMemory> block;
    if (!ReadArchiveEntry(entryName, block) || !block.IsValid()) return {};
    // A negative size becomes 0 here; cast directly, it would turn into a huge unsigned one.
    const auto size = static_cast<size_t>(std::max(block->GetSize(), 0));
    const std::string bytes = qpkfactory::CFailedEntries::BytesKey(file, block->GetBuffer(), size);
    if (m_failedPictures.BytesFailed(entryName, file, bytes)) return {};
    const uint64_t charge = HeaderPictureBytes(m_decoder.Get(), block->GetBuffer(), size);
    const std::shared_ptr<cgmanager::CArchivePictureLedger> ledger = ArchiveLedger(entryName);
    // The charge is taken before the decoder allocates anything. If it does not fit, the callback
    // drops unused surfaces to make room. A refusal is not put among the failed pictures, because
    // the same entry may fit later, once others are gone.
    if (!ledger->TakeMakingRoom(charge, [this] { PurgeUnusedHeavy(); })) {
        ++m_roomRefusals;
        // The report gives the total that would have been needed and the budget, both in KiB: 60
        // MiB held plus a 4 MiB picture shows as 65536.
        ReportError(common::Format(ResourceText(EResourceText::ArchivePicturesTooLarge), entryName.c_str(),
                                   filesystem::PrintablePath(ledger->GetArchive()).c_str(),
                                   static_cast<unsigned long long>((ledger->GetHeld() + charge) / 1024),
                                   static_cast<unsigned long long>(ledger->GetBudget() / 1024)));
        return {};
    }
    const common::CInterfacePtr<ISurface> surface = DecodeResourcePicture(m_decoder.Get(), block->GetBuffer(), size);
    if (!surface.IsValid()) {
        // No surface exists to carry the charge, so it is handed back here; otherwise the room
        // would stay taken for good.
        ledger->Give(charge);
        m_failedPictures.Remember(entryName, file, bytes);
        return {};
    }
    // From here the charge goes with the surface, and this function no longer has to return it.
    return cgmanager::ChargedSurface(surface, ledger, charge);
}

// Tells the decoded size without decoding, though the whole file or entry is read. It looks in the
// same order as LoadSurface, so the figure is for the picture that would be loaded. 0 means there
// were no bytes to read; an unreadable header gives the unknown figure instead.
uint64_t CResourceManager::DecodedBytesOf(const std::string& picture) {
    if (LooseFileExists(picture)) {
        std::vector<uint8_t> bytes;
        if (!filesystem::ReadFileAll(m_rootFolder + picture, bytes) || bytes.empty()) return 0;
        return HeaderPictureBytes(m_decoder.Get(), bytes.data(), bytes.size());
    }
    common::CInterfacePtr<IMemory> block;
    if (!ReadArchiveEntry(picture + kPictureEntrySuffix, block) || !block.IsValid() || block->GetSize() <= 0) return 0;
    return HeaderPictureBytes(m_decoder.Get(), block->GetBuffer(), size_t(block->GetSize()));
}

// Made on first use, under the lock so that two threads cannot each create one and split the
// budget. The entry name only serves to find the archive's file name at that moment; while the
// ledger exists, later calls ignore it.
std::shared_ptr<cgmanager::CArchivePictureLedger> CResourceManager::ArchiveLedger(const std::string& entryName) {
    thread::CCriticalLock lock(m_lock);
    if (!m_archiveLedger)
        m_archiveLedger = std::make_shared<cgmanager::CArchivePictureLedger>(
            m_archive.IsValid() ? m_archive->GetEntryFile(entryName.c_str()) : std::string(),
            cgmanager::ArchivePictureBudget(m_archiveBytes));
    return m_archiveLedger;
}

common::CInterfacePtr<ISurface> CResourceManager::ChargeAsItsSource(const common::CInterfacePtr<ISurface>& made,
                                                                    ISurface* source) {
    std::shared_ptr<cgmanager::CArchivePictureLedger> ledger;
    {
        // The lock covers only the copying of the pointer; the shared copy keeps the ledger alive
        // for the work after it.
        thread::CCriticalLock lock(m_lock);
        ledger = m_archiveLedger;
    }
    // A failed surface, or one whose source is not charged, such as a loose picture, passes
    // through unchanged, so callers may hand over a result they have not tested yet.
    if (!made.IsValid() || !ledger || !cgmanager::IsChargedTo(source, ledger.get())) return made;
    // Made at the size of a picture the budget admitted, which goes once the
    // made one is kept.
    return cgmanager::ChargedSurface(made, std::move(ledger), 0);
}

// The choice rests on the loose file's existence alone: one that exists but fails to decode gives
// an empty result and does not fall back to the archive.
common::CInterfacePtr<ISurface> CResourceManager::LoadSurface(const std::string& picture) {
    return LooseFileExists(picture) ? LoadLooseSurface(picture) : LoadArchiveSurface(picture);
}

// Kept under the picture's file key (a loose picture's and an archive
// entry's ".qnt" drop to the same listed form as its ".zlb"): a saved
// scene's spellings of one texture decoded it for each.
common::CInterfacePtr<CResourceSurface> CResourceManager::GetSurface(const std::string& picture) {
    return m_surfaceCache.GetOrLoad(FileKey(picture), [&]() -> common::CInterfacePtr<CResourceSurface> {
        common::CInterfacePtr<ISurface> surface = LoadSurface(picture);
        if (!surface.IsValid()) return {};
        // The surface carries the spelling of the request that loaded it; another spelling with
        // the same file key gets this same surface and name.
        return common::CInterfacePtr<CResourceSurface>(
            new CResourceSurface(std::move(surface), picture, &m_surfaceCache));
    });
}

common::CInterfacePtr<CResourceSurface> CResourceManager::GetAlphaSurface(const std::string& picture) {
    const std::string cacheName = picture + kAlphaKeySuffix;
    // A file key ends in no capital letter.
    return m_surfaceCache.GetOrLoad(FileKey(picture) + kAlphaKeySuffix, [&]() -> common::CInterfacePtr<CResourceSurface> {
        // Loaded directly and not through GetSurface, so the full picture does not enter the cache
        // and is let go when the loader returns.
        const common::CInterfacePtr<ISurface> surface = LoadSurface(picture);
        if (!surface.IsValid()) return {};
        common::CInterfacePtr<ISurface> alpha = ChargeAsItsSource(MakeAlphaSurface(surface.Get()), surface.Get());
        if (!alpha.IsValid()) return {};
        return common::CInterfacePtr<CResourceSurface>(new CResourceSurface(std::move(alpha), cacheName, &m_surfaceCache));
    });
}

common::CInterfacePtr<CResourceSurface> CResourceManager::GetCombinedSurface(const std::string& colour,
                                                                             const std::string& alphaMap,
                                                                             bool inverted) {
    // This name is for the surface and does not serve as the key: with "/" as separator, "a/b"
    // with "c" and "a" with "b/c" would both read "a/b/c". The 0 byte in the key keeps such pairs
    // apart.
    const std::string cacheName = colour + kCombinedKeySeparator + alphaMap + (inverted ? kAlphaKeySuffix : "");
    // A file key holds a 0 byte only as its first, a loose file's mark.
    const std::string key = FileKey(colour) + '\0' + FileKey(alphaMap) + (inverted ? kAlphaKeySuffix : "");
    return m_surfaceCache.GetOrLoad(key, [&]() -> common::CInterfacePtr<CResourceSurface> {
        // The colour picture's place decides for both: a loose colour needs a loose map, and an
        // archived colour takes its map from the archive even if a loose one exists.
        common::CInterfacePtr<ISurface> combined = LooseFileExists(colour)
                                                       ? LoadLooseCombinedSurface(colour, alphaMap, inverted)
                                                       : LoadArchiveCombinedSurface(colour, alphaMap, inverted);
        if (!combined.IsValid()) return {};
        return common::CInterfacePtr<CResourceSurface>(
            new CResourceSurface(std::move(combined), cacheName, &m_surfaceCache));
    });
}

common::CInterfacePtr<ISurface> CResourceManager::LoadLooseCombinedSurface(const std::string& colour,
                                                                           const std::string& alphaMap,
                                                                           bool inverted) {
    // Checked before either picture is decoded, so a missing map costs no decoding.
    if (!LooseFileExists(alphaMap)) {
        ReportError(common::Format(ResourceText(EResourceText::AlphaMapMissing), alphaMap.c_str()));
        return {};
    }
    const common::CInterfacePtr<ISurface> picture = LoadLooseSurface(colour);
    if (!picture.IsValid()) return {};
    const common::CInterfacePtr<ISurface> map = LoadLooseSurface(alphaMap);
    if (!map.IsValid()) return {};
    return inverted ? CombineWithInvertedAlphaMap(picture.Get(), map.Get())
                    : CombineWithAlphaMap(picture.Get(), map.Get());
}

common::CInterfacePtr<ISurface> CResourceManager::LoadArchiveCombinedSurface(const std::string& colour,
                                                                             const std::string& alphaMap,
                                                                             bool inverted) {
    const common::CInterfacePtr<ISurface> picture = LoadArchiveSurface(colour);
    const common::CInterfacePtr<ISurface> map = LoadArchiveSurface(alphaMap);
    if (!picture.IsValid() || !map.IsValid()) return {};
    // The result is tied to the ledger through the colour picture. Both sources are still held
    // while it is made, so both charges count until this function returns.
    return ChargeAsItsSource(inverted ? CombineWithInvertedAlphaMap(picture.Get(), map.Get())
                                      : CombineWithAlphaMap(picture.Get(), map.Get()),
                             picture.Get());
}

common::CInterfacePtr<ISurface> CResourceManager::CombineWithAlphaMap(ISurface* colour, ISurface* alphaMap) {
    if (!colour || !alphaMap || !colour->HasPixels()) return {};
    const int32_t width = colour->GetWidth();
    const int32_t height = colour->GetHeight();
    // The map is not scaled to fit: a 128x128 map for a 256x256 picture is refused.
    if (alphaMap->GetWidth() != width || alphaMap->GetHeight() != height) {
        ReportError(common::Format(ResourceText(EResourceText::CombinedSizeMismatch), width, height,
                                   alphaMap->GetWidth(), alphaMap->GetHeight()));
        return {};
    }
    common::CInterfacePtr<ISurface> combined = MakeSurfaceFrom(
        m_surfaceFactory.Get(), colour, surfacefactory::SurfaceContent::ColourAndAlpha, width, height);
    // The tests run left to right and stop at the first failure, so the map is only put onto a
    // picture that was copied.
    if (!combined.IsValid() || !CopyPicture(m_graph.Get(), combined.Get(), colour) ||
        !PutAlphaMap(m_graph.Get(), combined.Get(), alphaMap))
        return {};
    return combined;
}

common::CInterfacePtr<ISurface> CResourceManager::CombineWithInvertedAlphaMap(ISurface* colour, ISurface* alphaMap) {
    if (!colour || !alphaMap || !colour->HasPixels()) return {};
    const int32_t width = colour->GetWidth();
    const int32_t height = colour->GetHeight();
    // The sizes must match here too, but a mismatch is only returned as an empty pointer, not
    // reported.
    if (alphaMap->GetWidth() != width || alphaMap->GetHeight() != height) return {};
    common::CInterfacePtr<ISurface> combined = MakeSurfaceFrom(
        m_surfaceFactory.Get(), colour, surfacefactory::SurfaceContent::ColourAndAlpha, width, height);
    if (!combined.IsValid() || !CopyPicture(m_graph.Get(), combined.Get(), colour) ||
        !PutInvertedAlphaMap(combined.Get(), alphaMap))
        return {};
    return combined;
}

// The result has the source's colours, with the inverse of its alpha in the alpha bytes. The
// source serves as its own alpha map, so the sizes match by construction.
common::CInterfacePtr<ISurface> CResourceManager::MakeAlphaSurface(ISurface* surface) {
    if (!surface || !surface->HasPixels()) return {};
    common::CInterfacePtr<ISurface> alpha =
        MakeSurfaceFrom(m_surfaceFactory.Get(), surface, surfacefactory::SurfaceContent::ColourOnly,
                        surface->GetWidth(), surface->GetHeight());
    if (!alpha.IsValid() || !CopyPicture(m_graph.Get(), alpha.Get(), surface)) return {};
    if (surface->HasAlpha()) {
        if (!PutInvertedAlphaMap(alpha.Get(), surface)) return {};
    } else {
        // Without alpha the picture counts as opaque, and full opacity inverted is 0. Writing it
        // explicitly keeps the bytes independent of what the copy left there.
        SetAlphaBytes(alpha.Get(), 0);
    }
    return alpha;
}

common::CInterfacePtr<ISurface> CResourceManager::CreateReducedSurface(ISurface* surface, int32_t level) {
    // Level 0 would be the picture itself and a negative shift is undefined, so both are refused.
    // The graph is tested before a surface is made for it to fill.
    if (!surface || level <= 0 || !m_graph.IsValid()) return {};
    // Each side is reduced and held at 1 on its own, so a narrow picture can change shape: 512x4
    // at level 3 becomes 64x1.
    const int32_t width = ReducedSide(surface->GetWidth(), level);
    const int32_t height = ReducedSide(surface->GetHeight(), level);
    // Picks the kind of surface, so a picture without alpha does not gain an alpha channel by
    // being reduced.
    const bool alpha = surface->HasPixels() && surface->HasAlpha();
    common::CInterfacePtr<ISurface> reduced = MakeSurfaceFrom(
        m_surfaceFactory.Get(), surface,
        alpha ? surfacefactory::SurfaceContent::ColourAndAlpha : surfacefactory::SurfaceContent::ColourOnly, width,
        height);
    if (!reduced.IsValid()) return {};
    m_graph->ShrinkCopyPixel(reduced.Get(), 0, 0, width, height, surface, 0, 0, surface->GetWidth(),
                             surface->GetHeight());
    return reduced;
}

}  // namespace varrowengine
