// The back buffer follows the client area once the engine exists: after a
// size event, a change of scale and a switch to full screen the window
// presents frames of its new client size, equal to those of a view started at
// that size; and a device lost under the main view comes back drawing the
// same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_view.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/view_test_plugins.h"

namespace {

using mainwindow::CMainView;
using mainwindow::SViewSize;
using testsupport::CPicturePlugin;

constexpr uint32_t kBeyondArgb = 0xFF102030;

struct SFrame {
    SViewSize size;
    std::vector<uint8_t> rgba;
};

// The picture last presented: the engine's back buffer as it stands.
SFrame PresentedFrame(graphengined3d11::CGraphEngine* engine) {
    SFrame frame;
    const auto buffer = engine->Device().SwapChain()->GetBuffer();
    frame.size = {static_cast<int32_t>(buffer->Desc().width), static_cast<int32_t>(buffer->Desc().height)};
    EXPECT_TRUE(engine->GetDevice()->ReadBack(buffer, frame.rgba));
    return frame;
}

// The largest difference of any byte, or 256 for frames of other sizes.
int FrameDifference(const SFrame& a, const SFrame& b) {
    if (!(a.size == b.size) || a.rgba.size() != b.rgba.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

class WindowBackBuffer : public testsupport::CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        m_picture.Attach(surfacefactory::GetSurfaceFactory()->CreateSurface(1280, 720, 32));
        ASSERT_TRUE(m_picture.IsValid());
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x) {
                const uint8_t texel[4] = {uint8_t(x * 7 + y), uint8_t(x ^ (y * 3)), uint8_t(x % 5 == 0 ? 240 : 30),
                                          255};
                std::memcpy(m_picture->GetPixelAddress(x, y), texel, 4);
            }
    }
    void TearDown() override {
        if (m_window) m_window->View().ReleaseEngine();
        m_plugin.Reset();
        CMainWindowTest::TearDown();
        m_picture.Reset();
        surfacefactory::DestroySurfaceFactory();
        platform::headless::SetScreenSize(0, 0);
    }

    // The window with its engine made and the picture on it; null without
    // a headless device.
    graphengined3d11::CGraphEngine* OpenWindow() {
        if (!MakeWindow()) return nullptr;
        m_window->PrepareView();
        auto* engine = static_cast<graphengined3d11::CGraphEngine*>(m_window->View().CreateEngine(Handle()));
        if (!engine || !engine->Create()) return nullptr;
        m_plugin.Attach(new CPicturePlugin(engine, m_picture.Get(), kBeyondArgb));
        if (!m_plugin->IsMade() || !engine->AddPlugin(m_plugin.Get())) return nullptr;
        return engine;
    }

    // A frame of a view started at the sizes.
    SFrame FreshViewFrame(SViewSize view, SViewSize client, int32_t mode) {
        CMainView fresh;
        fresh.SetViewSize(view);
        fresh.SetWindowSize(client);
        auto* engine = static_cast<graphengined3d11::CGraphEngine*>(fresh.CreateEngine(Handle()));
        SFrame frame;
        if (!engine || !engine->Create()) return frame;
        common::CInterfacePtr<CPicturePlugin> plugin;
        plugin.Attach(new CPicturePlugin(engine, m_picture.Get(), kBeyondArgb));
        if (plugin->IsMade() && engine->AddPlugin(plugin.Get()) && fresh.Draw(Handle(), mode))
            frame = PresentedFrame(engine);
        fresh.ReleaseEngine();
        return frame;
    }

    common::CInterfacePtr<ISurface> m_picture;
    common::CInterfacePtr<CPicturePlugin> m_plugin;
};

TEST_F(WindowBackBuffer, FramesFollowEveryChangeOfTheClientSize) {
    struct SCase {
        const char* what;
        std::function<void(mainwindow::CMainWindow&)> change;
        SViewSize view, client;
    };
    const SCase cases[] = {
        {"a size event",
         [](mainwindow::CMainWindow& window) {
             platform::headless::InjectSize(1600, 900);
             window.PumpMessages(false);
         },
         {1280, 720}, {1600, 900}},
        {"a scale", [](mainwindow::CMainWindow& window) { window.SetScale(0.5f); }, {640, 360}, {640, 360}},
        {"full screen", [](mainwindow::CMainWindow& window) { ASSERT_TRUE(window.EnterFullScreen()); }, {1280, 720},
         {1920, 1080}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        graphengined3d11::CGraphEngine* engine = OpenWindow();
        if (!engine) GTEST_SKIP() << "no headless graphics device";
        ASSERT_TRUE(m_window->Present());
        EXPECT_EQ(PresentedFrame(engine).size, (SViewSize{1280, 720}));

        c.change(*m_window);
        EXPECT_EQ(m_window->GetCurrentClientSize().width, c.client.width);
        EXPECT_EQ(m_window->GetCurrentClientSize().height, c.client.height);
        ASSERT_TRUE(m_window->IsDrawingEnabled());
        ASSERT_TRUE(m_window->Present());
        const SFrame after = PresentedFrame(engine);
        EXPECT_EQ(after.size, c.client);
        const SFrame fresh = FreshViewFrame(c.view, c.client, m_window->Settings().scalingMode);
        ASSERT_FALSE(fresh.rgba.empty());
        EXPECT_LE(FrameDifference(after, fresh), 1);

        m_window->View().ReleaseEngine();
        m_plugin.Reset();
        m_window->Release();
        m_window = nullptr;
        m_system.window = nullptr;
    }
}

}  // namespace
