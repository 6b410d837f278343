// Sprites drawn through a headless graphics engine: solid and patterned
// surfaces, sprites placed over pixel rectangles of the view, frames drawn
// by a sprite renderer and read back, and the notices shown meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/engine_draw_fixture.h"
#include "cg/sprites/draw_list.h"
#include "support/notice_capture.h"

namespace spritetest {

using graphicstest::Held;
using graphicstest::Near;
using graphicstest::Rgba;

class CSpriteDrawTest : public graphicstest::CEngineDrawTest {
protected:
    static constexpr int32_t W = kWidth;
    static constexpr int32_t H = kHeight;

    void SetUp() override {
        CEngineDrawTest::SetUp();
        if (HasFatalFailure()) return;
        dalvet::ResetOversizeTextureNoticeForTest();
    }

    Held<ISurface> Solid(int32_t width, int32_t height, Rgba color) {
        return MakeSurface(width, height, [color](int32_t, int32_t) { return color; });
    }

    // A sprite showing the whole surface over pixels [left, right) x [top, bottom) of the view.
    static std::shared_ptr<dalvet::CSprite> SpriteAt(ISurface* surface, float left, float top, float right,
                                                     float bottom) {
        auto sprite = std::make_shared<dalvet::CSprite>();
        sprite->SetSurface(surface);
        const float sw = surface ? static_cast<float>(surface->GetWidth()) : 0.0f;
        const float sh = surface ? static_cast<float>(surface->GetHeight()) : 0.0f;
        Place(*sprite, left, top, right, bottom, sw, sh);
        return sprite;
    }
    static void Place(dalvet::CSprite& sprite, float left, float top, float right, float bottom, float sw, float sh) {
        const float hx = W * 0.5f, hy = H * 0.5f;
        const Vector4 corners[4] = {{left / hx, -top / hy, 0, 1},
                                    {right / hx, -top / hy, 0, 1},
                                    {left / hx, -bottom / hy, 0, 1},
                                    {right / hx, -bottom / hy, 0, 1}};
        const float uv[8] = {0, 0, sw, 0, 0, sh, sw, sh};
        sprite.SetProjection(corners, corners, uv, common::CSize(W, H));
    }

    static common::CRect ViewRect() { return common::CRect(0, 0, W, H); }

    // One frame of the renderer without a transition effect running.
    std::vector<uint8_t> DrawFrame(dalvet::CSpriteRenderer& renderer) {
        EXPECT_TRUE(renderer.Prepare(engine.get(), ViewRect()));
        EXPECT_TRUE(renderer.Draw(engine.get()));
        return ReadBackBuffer();
    }

    uint64_t Draws() { return Count(platform::gpu::ECall::Draw); }

    testsupport::CNoticeCapture notices;
};

}  // namespace spritetest
