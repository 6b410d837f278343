// What the end-to-end games' check programs share: the 1280 x 720 frames
// the runtime wrote, read back, and pixel checks that count their failures
// (each printed) so that a check program reports them all before it fails.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/png_file.h"

namespace e2eframes {

using Rgb = std::array<int, 3>;

struct SFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    Rgb At(int32_t x, int32_t y) const {
        const size_t at = (size_t(y) * width + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
};

inline int g_failures = 0;

inline bool Near(const Rgb& got, const Rgb& expected, int tolerance) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(got[i] - expected[i]) > tolerance) return false;
    return true;
}

inline void Expect(const SFrame& frame, const std::string& what, int32_t x, int32_t y, const Rgb& expected,
                   int tolerance = 2) {
    const Rgb got = frame.At(x, y);
    if (Near(got, expected, tolerance)) return;
    std::fprintf(stderr, "%s at (%d, %d): (%d, %d, %d), expected (%d, %d, %d)\n", what.c_str(), x, y, got[0], got[1],
                 got[2], expected[0], expected[1], expected[2]);
    ++g_failures;
}

inline bool ReadFrame(const std::string& path, SFrame& frame) {
    if (platform::gpu::ReadPngRgba(path, frame.width, frame.height, frame.rgba) && frame.width == 1280 &&
        frame.height == 720)
        return true;
    std::fprintf(stderr, "cannot read the 1280 x 720 frame %s\n", path.c_str());
    return false;
}

// The runtime's name for the frame it presented as the number-th (from 1).
inline std::string FramePath(const std::string& frames, int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", number);
    return frames + name;
}

}  // namespace e2eframes
