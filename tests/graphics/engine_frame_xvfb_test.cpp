// A whole frame of the engine on the sdl back end, under Xvfb: a plug-in
// prepared and drawn from BeginFrame to Present shows on the window, and a
// texture drawn before and after a suspend and resume shows the same.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

// The scenario returns one of these from the child process, and the test uses the number as an
// index into kEngineFrameText. The two lists must therefore keep the same order and length:
// kEngineFrameNotShown is 5 and picks the sixth text. A new outcome needs its text at the same
// position.
enum EngineFrameOutcome : int {
    kEngineFrameDone = 0,
    kEngineFrameNoSdl,
    kEngineFrameNoWindow,
    kEngineFrameNotCreated,
    kEngineFrameNotRun,
    kEngineFrameNotShown,
    kEngineFrameNotPrepared,
    kEngineFrameNotResumed,
    kEngineFrameNotShownAfterResume,
};

constexpr const char* kEngineFrameText[] = {
    "done",
    "the SDL back end did not start",
    "no window",
    "Create failed",
    "a step of the frame failed",
    "the plug-in's picture is not on the screen",
    "the plug-in was not prepared and drawn once a frame",
    "Suspend or Resume failed",
    "the picture after the resume is not on the screen",
};

// Clears the scene to its colour; counts its calls.
class CClearingPlugin final : public IGraphPlugin {
public:
    explicit CClearingPlugin(IGraphEngine& engine) : m_engine(engine) {}
    // The plug-in is a local of the scenario, so its lifetime is the scope's: the counts are
    // constant and Release deletes nothing.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Prepare() override { return ++prepared > 0; }
    bool Draw() override {
        ++drawn;
        return m_engine.ClearColor(colour);
    }
    bool Detach() override { return m_engine.RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

    // The top byte is alpha, so this is opaque red; the screen is compared without alpha, as
    // 0xFF0000.
    uint32_t colour = 0xFFFF0000;
    int prepared = 0;
    int drawn = 0;

private:
    IGraphEngine& m_engine;
};

// Runs one frame in the engine's call order, after emptying the message queue so the window's
// events are handled between frames. False means that a step failed.
bool RunEngineFrame(graphengined3d11::CGraphEngine& engine) {
    SMessage message;
    while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(message);
    if (!engine.BeginFrame()) return false;
    engine.ResetState();
    if (!engine.BeginScene()) return false;
    // The result is held back until the end, so a plug-in that fails to draw still gets its scene
    // ended and the frame presented.
    const bool drawn = engine.DrawPlugins();
    engine.EndScene();
    return engine.Present() && drawn;
}

// Frames until the X server shows the colour at the window's centre.
bool FrameShows(graphengined3d11::CGraphEngine& engine, const std::string& display, const std::string& title,
                uint32_t rgb) {
    // The window and its picture may reach the screen some time after Present, so up to 200 frames
    // are tried with 10 ms between them, about two seconds of waiting at least. A failed frame
    // ends the wait at once.
    for (int i = 0; i < 200; ++i) {
        if (!RunEngineFrame(engine)) return false;
        int x = 0, y = 0, width = 0, height = 0;
        testsupport::SScreenImage image;
        if (testsupport::FindWindowGeometry(display, title, x, y, width, height) &&
            testsupport::CaptureScreen(display, image) && image.At(x + width / 2, y + height / 2) == rgb)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int RunEngineFrameScenario(const std::string& display) {
    // The variables must be in place before the back end is selected, since SDL reads them when it
    // starts.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl)
        return kEngineFrameNoSdl;
    // The process id keeps the title distinct, because FrameShows finds the window by it.
    const std::string title = "tovar-frame-" + std::to_string(getpid());
    SWindowClass windowClass;
    windowClass.name = "EngineFrameXvfbWindow";
    windowClass.procedure = &DefWindowProc;
    if (!RegisterWindowClass(windowClass)) return kEngineFrameNoWindow;
    WindowHandle window = CreateWindowEx(0, windowClass.name, title, WS_POPUP | WS_VISIBLE, 10, 10, 160, 120,
                                         nullptr, nullptr, nullptr, nullptr);
    if (!window) return kEngineFrameNoWindow;

    graphengined3d11::CGraphEngine engine(window, 160, 120);
    if (!engine.Create()) return kEngineFrameNotCreated;
    CClearingPlugin plugin(engine);
    engine.AddPlugin(&plugin);
    if (!RunEngineFrame(engine)) return kEngineFrameNotRun;
    if (!FrameShows(engine, display, title, 0xFF0000)) return kEngineFrameNotShown;
    // One frame ran directly and at least one more in FrameShows, hence the minimum of 2; equal
    // counts show that no frame prepared without drawing.
    if (plugin.prepared != plugin.drawn || plugin.prepared < 2) return kEngineFrameNotPrepared;

    // A registered resource across the rebuild, then a new colour.
    surfacefactory::CreateSurfaceFactory();
    common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(4, 4, 32));
    common::CInterfacePtr<ITexture> texture(engine.CreateTexture());
    if (!texture->Create(surface.Get(), true)) return kEngineFrameNotRun;
    if (!engine.Suspend() || !engine.Resume() || !texture->IsCreated()) return kEngineFrameNotResumed;
    // Blue differs from the red shown earlier, so a picture left over from before the suspend
    // cannot pass.
    plugin.colour = 0xFF0000FF;
    if (!FrameShows(engine, display, title, 0x0000FF)) return kEngineFrameNotShownAfterResume;
    // The plug-in is detached while it still exists, and the texture and surface are let go before
    // the factory is destroyed.
    engine.DetachPlugins();
    texture.Reset();
    surface.Reset();
    surfacefactory::DestroySurfaceFactory();
    return kEngineFrameDone;
}

TEST(GraphEngineXvfb, AFramesPluginShowsOnAWindowBeforeAndAfterAResume) {
    if (!testsupport::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start("640x480x24"));
    // The environment and the chosen back end are process-wide, so the child keeps them away from
    // other tests.
    const int outcome = testsupport::RunInChildProcess([&] { return RunEngineFrameScenario(server.Display()); });
    // Both bounds are asserted first because the outcome indexes the text table below.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kEngineFrameText)));
    EXPECT_EQ(outcome, kEngineFrameDone) << kEngineFrameText[outcome];
}

}  // namespace
