// The sprite tests' modules, plus a headless graphics engine of the parts
// host's 1280 x 720 view and the process-wide sprite engine drawing into it
// on a hand-moved clock: frames are drawn by the sprite engine's renderer and
// read back, and can be kept as PNG files for looking at.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite_engine.h"
#include "graphics/graph_engine.h"
#include "platform/gpu/png_file.h"
#include "platform/window/window.h"
#include "sprites_fixture.h"

namespace spritestest {

using FrameRgba = std::array<uint8_t, 4>;

class CPartsFrameTest : public CSpritesFixture {
protected:
    static constexpr int32_t kFrameWidth = 1280;
    static constexpr int32_t kFrameHeight = 720;

    class CFrameTimer final : public ITimer {
    public:
        uint32_t GetTime() override { return now; }
        uint32_t now = 0;
    };

    void SetUp() override {
        CSpritesFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
        platform::SWindowClass windowClass;
        windowClass.name = "PartsFrameTestWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) {
            ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
        }
        window = platform::CreateWindowEx(0, windowClass.name, "parts", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                                          0, 0, kFrameWidth, kFrameHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(window, kFrameWidth, kFrameHeight, nullptr,
                                                                  [] { return 0; });
        ASSERT_TRUE(engine->Create());
        ASSERT_TRUE(engine->BeginScene());
        ASSERT_TRUE(dalvet::CreateSpriteEngine());
        dalvet::SSpriteEngineHost spriteHost;
        spriteHost.graphEngine = [this] { return static_cast<IGraphEngine*>(engine.get()); };
        spriteHost.viewSize = [] { return common::CSize(kFrameWidth, kFrameHeight); };
        spriteHost.isActive = [] { return true; };
        spriteHost.timer = &timer;
        spriteHost.sleep = [this](uint32_t ms) { timer.now += ms; };
        ASSERT_TRUE(dalvet::InitSpriteEngine(std::move(spriteHost)));
    }

    void TearDown() override {
        dalvet::DestroySpriteEngine();
        engine.reset();
        if (window) platform::DestroyWindow(window);
        CSpritesFixture::TearDown();
    }

    static dalvet::CSpriteEngine& Sprites() { return *dalvet::GetSpriteEngine(); }

    // The list handed over since the last frame, drawn and read back (RGBA,
    // rows from the top); the next frame starts from an empty list.
    std::vector<uint8_t> DrawFrame() {
        EXPECT_TRUE(Sprites().UpdateFrame());
        EXPECT_TRUE(Sprites().Renderer()->Draw(engine.get()));
        Sprites().ClearDrawList();
        timer.now += 16;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), rgba));
        return rgba;
    }

    static FrameRgba FramePixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
        const size_t at = (size_t(y) * size_t(kFrameWidth) + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }

    // With TOVAR_SCREENSHOT_DIR set, the frame is kept there as name.png.
    static void KeepFrame(const std::string& name, const std::vector<uint8_t>& rgba) {
        const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
        if (folder && *folder)
            platform::gpu::WritePngRgba(std::string(folder) + "/" + name + ".png", uint32_t(kFrameWidth),
                                        uint32_t(kFrameHeight), rgba);
    }

    CFrameTimer timer;
    platform::WindowHandle window = nullptr;
    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
};

// Colour channels within the tolerance (alpha not compared).
inline ::testing::AssertionResult ColourNear(const FrameRgba& actual, const FrameRgba& expected, int tolerance = 2) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(actual[size_t(i)]) - int(expected[size_t(i)])) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ") is not ("
                   << int(expected[0]) << ", " << int(expected[1]) << ", " << int(expected[2]) << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace spritestest
