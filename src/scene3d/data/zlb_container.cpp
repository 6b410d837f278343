/*
 * Both entry points parse the header through one shared helper, which leaves a pointer into the
 * caller's bytes rather than a copy, so the data must stay alive for the whole call. A full read
 * checks the stated size before it allocates and hands the block over last. A peek needs no block
 * and no size bound, because it asks for headSize bytes only.
 */
#include "scene3d/data/zlb_container.h"

#include <algorithm>
#include <string>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace varrowengine {

namespace {

struct SZlbHeader {
    int32_t unpacked = 0;
    int32_t packed = 0;
    const uint8_t* stream = nullptr;
};

// False for a wrong tag or version, a header or stream cut short, and a
// negative unpacked size; a packed size of 0 or less is an empty file.
bool ReadZlbHeader(const uint8_t* data, int64_t size, SZlbHeader& out) {
    if (!data || size <= 0) return false;
    fileimage::CFileImageAnalyser header(data, static_cast<size_t>(size));
    std::string tag;
    int32_t version = 0;
    if (!header.ReadString(tag) || tag != kZlbTag || !header.ReadInt32(version) || version != kZlbVersion ||
        !header.ReadInt32(out.unpacked) || !header.ReadInt32(out.packed))
        return false;
    // Returns with stream still null, so callers must test packed before they touch stream.
    if (out.packed <= 0) return true;
    if (static_cast<size_t>(out.packed) > header.GetRemaining() || out.unpacked < 0) return false;
    out.stream = data + (static_cast<size_t>(size) - header.GetRemaining());
    return true;
}

}  // namespace

bool ReadZlbContainer(IDecompressor* decompressor, const uint8_t* data, int64_t size,
                      common::CInterfacePtr<IMemory>& block, SZlbRefusal* refusal) {
    SZlbHeader header;
    if (!ReadZlbHeader(data, size, header)) return false;
    if (header.packed <= 0) {
        block.Attach(new common::CIMemory());
        return true;
    }
    // The product is taken in 64 bits, as a large packed size would overflow 32. For 100 packed
    // bytes the limit is 1032 * 100 + 1024 = 104224; from 32513 packed bytes on, the fixed cap
    // decides.
    const int64_t limit =
        std::min(kZlbMaxUnpackedSize, kZlbMaxExpansion * int64_t{header.packed} + kZlbExpansionSlack);
    if (header.unpacked > limit) {
        if (refusal) *refusal = SZlbRefusal{header.unpacked, limit};
        return false;
    }
    common::CInterfacePtr<IMemory> unpackedBlock(new common::CIMemory());
    if (!unpackedBlock->Allocate(header.unpacked)) return false;
    if (!quibb::DecompressExact(decompressor, unpackedBlock->GetBuffer(), header.unpacked, header.stream,
                                header.packed))
        return false;
    block = std::move(unpackedBlock);
    return true;
}

bool PeekZlbContainer(const uint8_t* data, int64_t size, void* head, int headSize) {
    SZlbHeader header;
    // An empty container fails here, though a full read accepts it.
    if (!ReadZlbHeader(data, size, header) || header.packed <= 0 || header.unpacked < headSize) return false;
    return quibb::InflatePrefix(head, headSize, header.stream, header.packed);
}

}  // namespace varrowengine
