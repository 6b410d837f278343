// The library glue of the PNG and JPEG decoders, which the AJP decoder shares.
#pragma once

#include <cstdint>
#include <vector>

namespace decodecg {

// Red, green, blue rows of exactly width x 3 bytes, top row first, from a
// 3-component JPEG stream; false (and `rgb` empty) for anything libjpeg
// refuses, another component count, or a side above the picture cap.
bool DecodeJPEGToRGB(int32_t* width, int32_t* height, const uint8_t* data, int32_t size, std::vector<uint8_t>& rgb);

}  // namespace decodecg
