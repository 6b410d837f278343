// The device objects' life: create, release, suspend, resume, loss, and the
// sample count negotiated for an anti-aliasing level.
#include <gtest/gtest.h>

#include "graph_engine_test_fixture.h"
#include "support/gpu_scene.h"

namespace {

using graphicstest::CGraphEngineTest;
using platform::gpu::ECall;

using GraphEngineDeviceLife = CGraphEngineTest;

TEST_F(GraphEngineDeviceLife, FollowsTheStateTable) {
    // Never created: Resume makes nothing and succeeds.
    EXPECT_TRUE(engine->Resume());
    EXPECT_FALSE(engine->IsCreated());
    EXPECT_EQ(engine->GetDevice(), nullptr);

    // Created: the swap chain at the screen size, a depth buffer, one sample.
    ASSERT_TRUE(engine->Create());
    ASSERT_TRUE(engine->IsCreated());
    auto& device = engine->Device();
    ASSERT_NE(device.SwapChain(), nullptr);
    EXPECT_EQ(device.SwapChain()->Desc().width, 64u);
    EXPECT_EQ(device.SwapChain()->Desc().height, 48u);
    EXPECT_EQ(device.SampleCount(), 1u);
    ASSERT_NE(device.DepthView(), nullptr);
    EXPECT_EQ(device.CurrentTargetView(), device.BackBufferView());
    EXPECT_EQ(device.CurrentDepthView(), device.DepthView());
    EXPECT_EQ(device.CurrentTopology(), -1);

    // Create on a created engine does nothing.
    platform::gpu::CGpuDevice* first = engine->GetDevice();
    EXPECT_TRUE(engine->Create());
    EXPECT_EQ(engine->GetDevice(), first);

    // Suspended: no device; Resume builds a new one at the new size.
    ASSERT_TRUE(engine->SetBlendMode(3));
    ASSERT_TRUE(engine->Suspend());
    EXPECT_FALSE(engine->IsCreated());
    EXPECT_EQ(engine->GetDevice(), nullptr);
    EXPECT_FALSE(engine->SetBlendMode(1)) << "no states without a device";
    engine->SetScreenSize(32, 16);
    ASSERT_TRUE(engine->Resume());
    ASSERT_TRUE(engine->IsCreated());
    EXPECT_EQ(engine->Device().SwapChain()->Desc().width, 32u);
    EXPECT_TRUE(engine->SetBlendMode(1)) << "the blend states are made again";

    // Released: the device goes and the render-state record starts over;
    // the engine was created once, so Resume builds it again.
    ASSERT_TRUE(engine->SetDepthTest(true));
    ASSERT_TRUE(engine->SetColorWrite(false));
    engine->ReleaseDevice();
    EXPECT_FALSE(engine->IsCreated());
    EXPECT_EQ(engine->BlendMode(), 0);
    EXPECT_FALSE(engine->DepthTest());
    EXPECT_TRUE(engine->ColorWrite());
    ASSERT_TRUE(engine->Resume());
    EXPECT_TRUE(engine->IsCreated());
}

TEST_F(GraphEngineDeviceLife, CreateWithoutAWindowFails) {
    graphengined3d11::CGraphEngine orphan(nullptr, 64, 48);
    EXPECT_FALSE(orphan.Create());
    EXPECT_FALSE(orphan.IsCreated());
    EXPECT_TRUE(orphan.Resume()) << "never created: nothing to resume";
}

// The lost flag comes from Present, is hidden while the window is
// minimised, and a suspend and resume (a new device) clears it.
TEST_F(GraphEngineDeviceLife, InjectedLossIsReportedAndRecovered) {
    ASSERT_TRUE(engine->Create());
    ASSERT_TRUE(engine->Device().Present());
    EXPECT_FALSE(engine->IsDeviceLost());
    Gpu().InjectDeviceLoss();
    EXPECT_TRUE(engine->Device().Present()) << "a lost device still presents 'successfully'";
    EXPECT_TRUE(engine->IsDeviceLost());
    platform::ShowWindow(window, platform::SW_MINIMIZE);
    EXPECT_FALSE(engine->IsDeviceLost()) << "minimised";
    platform::ShowWindow(window, platform::SW_RESTORE);
    EXPECT_TRUE(engine->IsDeviceLost());

    ASSERT_TRUE(engine->Suspend());
    ASSERT_TRUE(engine->Resume());
    EXPECT_FALSE(engine->IsDeviceLost());
    ASSERT_TRUE(engine->Device().ClearColor(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(engine->Device().Present());
    EXPECT_FALSE(engine->IsDeviceLost());
    const std::vector<uint8_t> rgba = ReadBackBuffer();
    ASSERT_FALSE(rgba.empty());
    EXPECT_EQ(rgba[1], 255) << "the new device draws";
}

// Level 3 asks for 8 samples and goes down one count at a time to the
// first the device can draw.
TEST_F(GraphEngineDeviceLife, SampleCountIsNegotiatedDownwardFromTheLevel) {
    struct Case {
        int32_t level;
        std::vector<uint32_t> offered;
        std::vector<uint32_t> asked;
        uint32_t chosen;
    };
    const Case cases[] = {
        {3, {4}, {8, 7, 6, 5, 4}, 4},
        {2, {4}, {4}, 4},
        {1, {4}, {2, 1}, 1},
        {0, {}, {}, 1},
        {5, {}, {}, 1},   // outside 1 to 4: level 0
        {-1, {}, {}, 1},
    };
    ASSERT_TRUE(engine->Create());
    const bool fourSamples = testsupport::DrawsFourSamples(Gpu());
    for (const Case& c : cases) {
        if (c.chosen == 4 && !fourSamples) continue;  // a device without them goes on down, as level 1 shows
        antialiasLevel = c.level;
        platform::gpu::CGpuDevice::LimitSampleCountsOfNewDevices(c.offered.empty() ? std::vector<uint32_t>{1}
                                                                                   : c.offered);
        engine->ReleaseDevice();
        ASSERT_TRUE(engine->Resume() && engine->Create()) << "level " << c.level;
        auto& device = engine->Device();
        EXPECT_EQ(Gpu().SampleCountsAsked(), c.asked) << "level " << c.level;
        EXPECT_EQ(device.SampleCount(), c.chosen) << "level " << c.level;
        EXPECT_EQ(device.SwapChain()->GetBuffer()->Desc().sampleCount, c.chosen);
        // The depth buffer has the swap chain's samples.
        EXPECT_EQ(device.DepthView()->Texture()->Desc().sampleCount, c.chosen);
    }
}

// A multisampled back buffer still clears, draws and presents.
TEST_F(GraphEngineDeviceLife, MultisampledBackBufferPresentsItsResolvedPicture) {
    antialiasLevel = 2;
    ASSERT_TRUE(engine->Create());
    if (engine->Device().SampleCount() == 1) GTEST_SKIP() << "no multisampled targets here";
    ASSERT_TRUE(engine->Device().ClearColor(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(engine->Device().ClearDepth());
    ASSERT_TRUE(engine->Device().Present());
    const std::vector<uint8_t> rgba = ReadBackBuffer();
    ASSERT_EQ(rgba.size(), 64u * 48 * 4);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[rgba.size() - 4], 255);
}

TEST_F(GraphEngineDeviceLife, ReleasedDeviceRefusesItsOperations) {
    auto& device = engine->Device();
    EXPECT_FALSE(device.BindBackBuffer());
    EXPECT_FALSE(device.ClearColor(0, 0, 0, 0));
    EXPECT_FALSE(device.ClearDepth());
    EXPECT_FALSE(device.UnbindShaders());
    EXPECT_FALSE(device.Present());
    EXPECT_FALSE(device.SetDepthStencilState(true, true));
    EXPECT_FALSE(device.SetRasterizerState(0));
    EXPECT_FALSE(device.SetShaderResource(0, nullptr));
    const char blob[] = "x";
    EXPECT_EQ(device.CreateVertexShader(platform::gpu::EShaderFamily::Test, 0, blob, sizeof blob), nullptr);
}

}  // namespace
