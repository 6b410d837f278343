// The encoders' constructors, and the JPEG compression that screenshots and
// the picture writers share.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/codecs/cg_encoder.h"

namespace encodecg {

IEncodeCG* CreateQNTEncoder();
IEncodeCG* CreateJPEGEncoder();

// Tightly packed rows of `components` bytes a pixel (3: red, green, blue; 1:
// grey), top row first, compressed at the given quality with libjpeg's
// defaults otherwise (4:2:0 for colour). False, and `out` empty, on any
// libjpeg error or a size that does not match.
bool CompressToJPEG(const uint8_t* samples, size_t sampleCount, int32_t width, int32_t height, int components,
                    int quality, std::vector<uint8_t>& out);

// Red, green, blue rows at quality 80.
bool EncodeRGBToJPEG(const std::vector<uint8_t>& rgb, int32_t width, int32_t height, std::vector<uint8_t>& out);

}  // namespace encodecg
