#include "scene3d/data/zlb_container.h"

#include <algorithm>
#include <string>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace varrowengine {

bool ReadZlbContainer(IDecompressor* decompressor, const uint8_t* data, int64_t size,
                      common::CInterfacePtr<IMemory>& block, SZlbRefusal* refusal) {
    if (!data || size <= 0) return false;
    fileimage::CFileImageAnalyser header(data, static_cast<size_t>(size));
    std::string tag;
    int32_t version = 0;
    int32_t unpacked = 0;
    int32_t packed = 0;
    if (!header.ReadString(tag) || tag != kZlbTag || !header.ReadInt32(version) || version != kZlbVersion ||
        !header.ReadInt32(unpacked) || !header.ReadInt32(packed))
        return false;
    if (packed <= 0) {
        block.Attach(new common::CIMemory());
        return true;
    }
    if (static_cast<size_t>(packed) > header.GetRemaining()) return false;
    if (unpacked < 0) return false;
    const int64_t limit = std::min(kZlbMaxUnpackedSize, kZlbMaxExpansion * int64_t{packed} + kZlbExpansionSlack);
    if (unpacked > limit) {
        if (refusal) *refusal = SZlbRefusal{unpacked, limit};
        return false;
    }
    common::CInterfacePtr<IMemory> unpackedBlock(new common::CIMemory());
    if (!unpackedBlock->Allocate(unpacked)) return false;
    const uint8_t* stream = data + (static_cast<size_t>(size) - header.GetRemaining());
    if (!quibb::DecompressExact(decompressor, unpackedBlock->GetBuffer(), unpacked, stream, packed)) return false;
    block = std::move(unpackedBlock);
    return true;
}

}  // namespace varrowengine
