// The QNT planes, both ways. A colour plane holds three channels (blue, green,
// red) of prediction residuals, each channel regrouped into 2x2 blocks; the
// alpha plane holds one channel of residuals in row order. Planes cover the
// picture padded to even sides. The residual is the prediction minus the
// value (not the value minus the prediction), modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qntcodec {

inline constexpr int32_t kQNTHeaderSize = 68;
inline constexpr int32_t kQNTVersion0HeaderSize = 48;

inline int64_t PaddedSide(int32_t side) { return int64_t{side} + (side & 1); }

}  // namespace qntcodec

namespace encodecg {

// Residuals of a 32-bit picture's blue, green and red bytes (the first three
// bytes of each 4-byte pixel, rows `pitch` bytes apart) over the padded plane,
// interleaved 3 bytes a pixel; the padding holds residual 0.
std::vector<uint8_t> FilterQNTColor(const uint8_t* bgra, int32_t width, int32_t height, int32_t pitch);
// Interleaved residuals to channel-planar 2x2 blocks.
std::vector<uint8_t> InterleaveQNTColor(const std::vector<uint8_t>& residuals, int32_t width, int32_t height);
// Residuals of the fourth byte of each 4-byte pixel, over the padded plane.
std::vector<uint8_t> FilterQNTAlpha(const uint8_t* bgra, int32_t width, int32_t height, int32_t pitch);
// One zlib stream at level 9 appended to `out`; false on a zlib failure.
bool DeflateQNTPlane(std::vector<uint8_t>& out, const std::vector<uint8_t>& plane);
// The 68-byte version-2 header into the first bytes of `out`.
void WriteQNTHeader(uint8_t* out, int32_t width, int32_t height, int32_t colourSize, int32_t alphaSize);

}  // namespace encodecg
