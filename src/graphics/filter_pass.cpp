/*
 * Works out, on the CPU, the constants the screen filter passes hand to their shaders. Each
 * function writes into a block the caller owns, and the filter ones zero the whole block first, so
 * registers they do not set read as 0. They keep no state and touch no device, so they can run in
 * any order. Widths and heights are divisors here and must not be 0.
 */
#include "graphics/filter_pass.h"

#include <cmath>
#include <cstring>

namespace graphengined3d11 {

void FillScreenBlock(float width, float height, SScreenBlock& out) {
    SetRegister(out.toScreen, 2.0f / width, -2.0f / height, -1.0f, 1.0f);
}

// For 5 unweighted taps n is 2, so the offsets run -2, -1, 0, 1, 2 texels with weight 0. Zero taps
// succeed and leave the block zeroed.
bool FillShadeOffBlock(bool w, int32_t taps, bool horizontal, int32_t width, int32_t height, SFilterBlock& out) {
    std::memset(&out, 0, sizeof out);
    if (taps < 0 || taps > kMaxFilterTaps) return false;
    const float step = horizontal ? 1.0f / static_cast<float>(width) : 1.0f / static_cast<float>(height);
    auto put = [&](int32_t tap, float offset, float weight) {
        SetRegister(out.reg[tap], horizontal ? offset * step : 0.0f, horizontal ? 0.0f : offset * step, weight,
                          0.0f);
    };
    const int32_t n = taps / 2;
    if (!w) {
        for (int32_t i = 0; i < taps; ++i) put(i, static_cast<float>(i - n), 0.0f);
        return true;
    }
    // Each weighted tap samples between two texels and stands for both.
    const float s = 0.5f - static_cast<float>((2 * taps - 1) / 2);
    // With 5 taps s is 0.5 - 4 = -3.5: this loop puts -3.5 and -1.5, the centre is 0 with weight
    // 1, and the last loop, with v = 0.5, puts 1.5 and 3.5. The weights add up to 9.
    for (int32_t i = 0; i < n; ++i) put(i, s + 2.0f * static_cast<float>(i), 2.0f);
    if (n < taps) put(n, 0.0f, 1.0f);
    const float v = s + 2.0f * static_cast<float>(n);
    for (int32_t i = n + 1; i < taps; ++i) put(i, v + 1.0f + 2.0f * static_cast<float>(i - n - 1), 2.0f);
    return true;
}

void FillDepthOfFieldBlock(float a, float b, float c, float d, float width, SFilterBlock& out) {
    std::memset(&out, 0, sizeof out);
    const float bc = b * c;
    // A zero product gives 0 here instead of an infinity in the register.
    const float e = bc != 0.0f ? d * d / bc * (width * 27.777777f) : 0.0f;
    SetRegister(out.reg[0], a, b, e, 0.0f);
}

void FillSSAOBlock(int32_t p, int32_t q, float fieldOfView, const float values[8], SFilterBlock& out) {
    std::memset(&out, 0, sizeof out);
    const float A = values[0], B = values[1], C = values[2], D = values[3], E = values[4], F = values[5],
                G = values[6], H = values[7];
    // The angle is in degrees: 90 gives tan(45 degrees), so t is 1.
    const float t = std::tan(fieldOfView * 0.5f * 0.017453292f);
    const float fp = static_cast<float>(p), fq = static_cast<float>(q);
    SetRegister(out.reg[0], C, H - G != 0.0f ? 1.0f / (H - G) : 0.0f, H, 0.0f);
    SetRegister(out.reg[1], A, B, 0.0f, 0.0f);
    SetRegister(out.reg[2], t, fq * t / fp, 1.0f / t, fp / (fq * t));
    constexpr float kPi = 3.14159265f;
    for (int32_t i = 0; i < 24; ++i) {
        const float fi = static_cast<float>(i);
        // The factor is 1/24: the radius starts at E and stops one step short of F, while theta
        // covers D full turns. With D = 1 neighbouring points are 15 degrees apart.
        const float r = fi * (F - E) * 0.041666668f + E;
        const float u = fi * 0.041666668f * D;
        const float theta = u * kPi + u * kPi;
        SetRegister(out.reg[3 + i], r * std::sin(theta), r * std::cos(theta), 0.0f, 0.0f);
    }
}

void FillBicubicBlock(int32_t sourceWidth, int32_t sourceHeight, SFilterBlock& out, int32_t pictureWidth,
                      int32_t pictureHeight) {
    std::memset(&out, 0, sizeof out);
    const float tw = 1.0f / static_cast<float>(sourceWidth), th = 1.0f / static_cast<float>(sourceHeight);
    SetRegister(out.reg[0], static_cast<float>(sourceWidth), static_cast<float>(sourceHeight), 0.0f, 0.0f);
    // The middle of the picture's last texel on each axis.
    auto last = [](int32_t picture, int32_t source) {
        // A 100 wide picture in a 256 wide source ends at 99.5 / 256.
        const int32_t side = picture >= 1 && picture <= source ? picture : source;
        return (static_cast<float>(side) - 0.5f) / static_cast<float>(source);
    };
    SetRegister(out.reg[1], last(pictureWidth, sourceWidth), last(pictureHeight, sourceHeight), 0.0f, 0.0f);
    for (int32_t j = -1; j <= 2; ++j) {
        for (int32_t k = -1; k <= 2; ++k) {
            // The 4 x 4 offsets fill registers 2 to 17, row by row.
            SetRegister(out.reg[2 + 4 * (j + 1) + (k + 1)], static_cast<float>(k) * tw,
                              static_cast<float>(j) * th, 0.0f, 0.0f);
        }
    }
}

}  // namespace graphengined3d11
