// The ZLB container in which the 3D archive stores each resource file: the
// tag "ZLB" and a 0 byte, int32 version 0, int32 unpacked size, int32 packed
// size, then a zlib stream of the packed size. Bytes after the stream are
// ignored.
#pragma once

#include <cstdint>

#include "foundation/interface.h"

class IDecompressor;
class IMemory;

namespace varrowengine {

inline constexpr char kZlbTag[] = "ZLB";
inline constexpr int32_t kZlbVersion = 0;
inline constexpr int32_t kZlbHeaderSize = 16;
// The unpacked size is read from the file and sizes the allocation: it must
// lie within what zlib can give for the packed size (at most 1032 to 1) plus
// a little, and within a fixed cap far above any real model, motion or
// effect sound (a few MiB), so that an archive entry of at most 1 MB costs
// at most its cap unpacked before its reader's own bounds.
inline constexpr int64_t kZlbMaxExpansion = 1032;
inline constexpr int64_t kZlbExpansionSlack = 1024;
inline constexpr int64_t kZlbMaxUnpackedSize = int64_t{32} << 20;

// What a container was refused for when its unpacked size passed the
// bounds above: the size stated and the bound it passed.
struct SZlbRefusal {
    int64_t unpacked = 0;
    int64_t limit = 0;
};

// Unpacks a container into a new block. A packed size of 0 or less gives an
// empty block. False, with the block untouched, for no bytes, a wrong tag or
// version, a header or stream cut short, an unpacked size that is negative
// or beyond the bounds above (then set in refusal when given), and a stream
// that does not end exactly at the unpacked size.
bool ReadZlbContainer(IDecompressor* decompressor, const uint8_t* data, int64_t size,
                      common::CInterfacePtr<IMemory>& block, SZlbRefusal* refusal = nullptr);
// The first headSize bytes of the file a container holds, without unpacking
// the rest: false where ReadZlbContainer would fail on the header, or where
// the stream gives fewer.
bool PeekZlbContainer(const uint8_t* data, int64_t size, void* head, int headSize);

}  // namespace varrowengine
