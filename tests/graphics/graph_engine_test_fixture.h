// A graphics engine on a headless window: the device objects made by the
// engine itself, read back through the device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graph_engine.h"
#include "platform/window/window.h"

namespace graphicstest {

// Builds a window on the headless backend and an engine over it for each test, with pixel checks
// going through the engine's own device and swap chain. SetUp only constructs the engine, so a
// derived fixture calls Create itself before drawing. TearDown lets the engine go before the
// window it was built on.
class CGraphEngineTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 48;

    void SetUp() override {
        ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
        platform::SWindowClass windowClass;
        windowClass.name = "GraphEngineTestWindow";
        windowClass.procedure = &platform::DefWindowProc;
        // The registration outlives a test, so later tests in the same process skip it.
        if (!platform::IsWindowClassRegistered(windowClass.name)) {
            ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
        }
        window = platform::CreateWindowEx(0, windowClass.name, "graphics", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                                          0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The lambda reads the member at each call, so a test can change the level after
        // construction.
        engine = std::make_unique<graphengined3d11::CGraphEngine>(window, kWidth, kHeight, nullptr,
                                                                  [this] { return antialiasLevel; });
    }

    void TearDown() override {
        engine.reset();
        // The limit is static, so a test's setting must not carry over to the next device.
        platform::gpu::CGpuDevice::LimitSampleCountsOfNewDevices({});
        if (window) platform::DestroyWindow(window);
    }

    // Valid only while engine is set, since it dereferences it.
    platform::gpu::CGpuDevice& Gpu() { return *engine->GetDevice(); }

    // The back buffer as RGBA8, rows from the top.
    std::vector<uint8_t> ReadBackBuffer() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(Gpu().ReadBack(engine->Device().SwapChain()->GetBuffer(), rgba));
        return rgba;
    }

    platform::WindowHandle window = nullptr;
    int32_t antialiasLevel = 0;
    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
};

}  // namespace graphicstest
