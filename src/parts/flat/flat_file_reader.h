// The reader of FLAT animation files: a chunked little-endian file of a
// header, a main timeline, a library of named resources and texture
// atlases, read into a CFlatData. It writes no message: a failed read is
// reported by whoever asked for the flat.
#pragma once

#include <cstdint>

#include "parts/flat/flat_data.h"

namespace partsengine {

// A compressed timeline body states its inflated size. Sizes above either
// bound are refused before anything is allocated: zlib cannot inflate more
// than about 1032 bytes out of one, and no real timeline comes near 256 MiB.
inline constexpr int64_t kMaxFlatBodySize = int64_t(256) << 20;
inline constexpr int64_t kMaxFlatBodyRatio = 1032;

// Resets the flat, then reads the whole file into it; false for a null or
// empty file and for any fault (the flat then holds a part and is to be
// discarded). The bytes are writable because a picture decoder may unmask an
// AJP picture in place; it puts every byte back before it returns.
bool ReadFlatFile(CFlatData& flat, uint8_t* data, int64_t size);

}  // namespace partsengine
