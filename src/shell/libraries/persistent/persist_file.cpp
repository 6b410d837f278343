/*
 * Packs a byte body into a tagged zlib image and unpacks it again, vets file names for the save
 * folder, and writes a file whose earlier version may have failed to load. Pack and unpack must
 * agree on the order tag, version, raw size, stored size, stream. Nothing is kept between calls;
 * the caller owns the buffers and the damaged flag.
 */
#include "shell/libraries/persistent/persist_file.h"

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/savedata.h"
#include "foundation/usernotice.h"

namespace persistfile {

bool PackZlibImage(const char* tag, const std::vector<uint8_t>& body, std::vector<uint8_t>& image) {
    // The cap also keeps the size within int for the casts below, and it is the same cap unpacking
    // applies.
    if (body.size() > kMaxRawSize) return false;
    common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(2);
    if (!compressor.IsValid()) return false;
    common::CInterfacePtr<IMemory> packed;
    packed.Attach(compressor->Compress(body.data(), static_cast<int>(body.size())));
    if (!packed.IsValid() || packed->GetSize() < 0) return false;
    fileimage::CFileImageMaker maker;
    maker.WriteString(tag);
    maker.WriteInt32(0);
    maker.WriteInt32(static_cast<int32_t>(body.size()));
    maker.WriteInt32(packed->GetSize());
    maker.WriteBytes(packed->GetBuffer(), packed->GetSize());
    image = maker.GetVector();
    return true;
}

EUnpackResult UnpackZlibImage(const char* tag, const std::vector<uint8_t>& image, std::vector<uint8_t>& body) {
    body.clear();
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    std::string readTag;
    int32_t version = -1;
    uint32_t rawSize = 0;
    uint32_t storedSize = 0;
    if (!reader.ReadString(readTag) || readTag != tag || !reader.ReadInt32(version) || version != 0 ||
        !reader.ReadUInt32(rawSize) || !reader.ReadUInt32(storedSize))
        return EUnpackResult::Damaged;
    // Tested before the ratio, so a packed empty body comes back as Empty, not Damaged.
    if (rawSize == 0 || storedSize == 0) return EUnpackResult::Empty;
    // Bytes after the stream are tolerated; too few are not. The ratio below multiplies in 64
    // bits: 10 stored bytes allow at most 10320 raw ones.
    if (storedSize > reader.GetRemaining()) return EUnpackResult::Damaged;
    // The raw size comes from the file: it sizes nothing it could not fill.
    if (rawSize > kMaxRawSize || rawSize > kMaxInflateRatio * storedSize) return EUnpackResult::Damaged;
    common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    if (!decompressor.IsValid()) return EUnpackResult::Damaged;
    body.resize(rawSize);
    // The reader now stands just past the header, so size minus remaining is the stream's offset:
    // 116 bytes with 100 remaining gives 16.
    const uint8_t* stored = image.data() + (image.size() - reader.GetRemaining());
    if (!quibb::DecompressExact(decompressor.Get(), body.data(), static_cast<int>(rawSize), stored,
                                static_cast<int>(storedSize))) {
        body.clear();
        return EUnpackResult::Damaged;
    }
    return EUnpackResult::Body;
}

bool IsAllowedSaveName(const std::string& name) {
    const std::string& folder = mainsystem::GetSaveFolder();
    std::string full;
    return !name.empty() && !folder.empty() &&
           filesystem::CheckNamedPath(name, filesystem::ENamedPathForm::Relative, full, folder);
}

bool WriteOverDamaged(ISaveData* store, const std::string& name, const std::vector<uint8_t>& bytes, bool& damaged) {
    if ((damaged && !MoveSaveFileAside(name)) || !store || !store->Write(name, bytes))
        return usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileWriteFailed), name));
    // Cleared only after the write succeeds; a failed move or write leaves the flag set for the
    // next save.
    damaged = false;
    return true;
}

}  // namespace persistfile
