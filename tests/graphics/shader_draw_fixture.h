// Drawing with the 2D shaders through the engine: small pictures as engine
// textures, expected pixels computed in double precision from the shaders'
// formulas and turned into the bytes an RGBA8 target keeps.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_draw_fixture.h"

namespace graphicstest {

using Colour = std::array<double, 4>;

inline Rgba ToBytes(const Colour& c) {
    Rgba out;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0, 1.0) * 255.0));
    return out;
}

inline Colour ToUnit(const Rgba& c) { return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0}; }

// A 4x4 picture whose every texel differs in every channel.
inline Rgba PatternTexel(int32_t x, int32_t y) {
    return {static_cast<uint8_t>(30 + 60 * x), static_cast<uint8_t>(240 - 50 * y),
            static_cast<uint8_t>(40 + 30 * (x + y)), static_cast<uint8_t>(50 + 60 * ((x + 2 * y) % 4))};
}

class CShaderDrawTest : public CEngineDrawTest {
protected:

    // An engine texture of the picture bound at the stage, point-sampled and
    // clamped.
    template <class F>
    Held<ITexture> BindPicture(int32_t stage, int32_t width, int32_t height, F&& texel) {
        Held<ISurface> surface = MakeSurface(width, height, texel);
        Held<ITexture> texture(engine->CreateTexture());
        EXPECT_TRUE(texture->Create(surface.Get(), false));
        EXPECT_TRUE(texture->SetToStage(stage, 0, 0, true));
        return texture;
    }

    // A quad over the whole back buffer in pixel positions, as the filter
    // vertex program takes them, drawn with the set-up in force; the
    // read-back.
    std::vector<uint8_t> DrawFilterQuad() {
        const std::vector<STestVertex> pixels = {{0, 0, 0, 1, {255, 255, 255, 255}, 0, 0},
                                                 {kWidth, 0, 0, 1, {255, 255, 255, 255}, 1, 0},
                                                 {0, kHeight, 0, 1, {255, 255, 255, 255}, 0, 1},
                                                 {kWidth, kHeight, 0, 1, {255, 255, 255, 255}, 1, 1}};
        Held<IVertexBuffer> quad = StaticVertices(pixels);
        EXPECT_TRUE(quad->Bind());
        EXPECT_TRUE(quad->DrawTriangleStrip());
        return ReadBackBuffer();
    }

    static constexpr uint32_t kClearArgb = 0x28140A1E;  // what a discarded pixel keeps
    static Rgba ClearBytes() { return {0x14, 0x0A, 0x1E, 0x28}; }
};

}  // namespace graphicstest
