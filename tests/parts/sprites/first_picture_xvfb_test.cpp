// The first picture in a real window: the same scene as the headless frame
// test, drawn by the sprite engine's plug-in through the SDL back end's
// frames on a window under Xvfb, read back from the X server and compared
// at the same points with the same tolerance.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "cg/sprites/sprite_engine.h"
#include "first_picture_scene.h"
#include "graphics/graph_engine.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "platform/window/window.h"
#include "sprites_fixture.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace spritestest {
namespace {

// These values serve both as the child process's result and as indexes into the texts below, so a
// new outcome needs its text at the same position.
enum EFirstPictureOutcome : int {
    kFirstPictureShown = 0,
    kFirstPictureNoSdl,
    kFirstPictureNoWindow,
    kFirstPictureNoEngine,
    kFirstPictureNoScene,
    kFirstPictureFrameFailed,
    kFirstPictureNotShown,
};

constexpr const char* kFirstPictureText[] = {
    "shown", "the SDL back end did not start", "no window", "the graphics or sprite engine did not start",
    "the scene could not be built", "a frame failed", "the screen never showed the picture",
};

// A clock that moves 16 on every read, whatever the real time, so the first read gives 16. Two
// reads within one frame also differ by 16.
class CFirstPictureTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now += 16; }
    uint32_t now = 0;
};

// Empties the message queue without waiting, then draws one frame. A failure to begin the frame or
// the scene ends it at once, with nothing presented.
bool RunFirstPictureFrame(graphengined3d11::CGraphEngine& engine) {
    platform::SMessage message;
    while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(message);
    if (!engine.BeginFrame()) return false;
    engine.ResetState();
    if (!engine.BeginScene()) return false;
    // The result is kept rather than returned at once, so the scene is still ended and the frame
    // presented when a plug-in fails to draw.
    const bool drawn = engine.DrawPlugins();
    engine.EndScene();
    return engine.Present() && drawn;
}

// In the child: the window, the engines, the scene and frames until every
// point of the window shows its colour.
int RunFirstPicture(const std::string& display) {
    // SDL reads these variables when it starts, so they must be set before the back end is
    // selected. The dummy audio driver spares the test a sound device.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!platform::SelectWindowBackend(platform::WindowBackend::Sdl) ||
        platform::ActiveWindowBackend() != platform::WindowBackend::Sdl)
        return kFirstPictureNoSdl;
    // The process id keeps the title unique, because the window is later looked up on the X server
    // by this title.
    const std::string title = "tovar-parts-" + std::to_string(getpid());
    platform::SWindowClass windowClass;
    windowClass.name = "FirstPictureXvfbWindow";
    windowClass.procedure = &platform::DefWindowProc;
    if (!platform::RegisterWindowClass(windowClass)) return kFirstPictureNoWindow;
    platform::WindowHandle window =
        platform::CreateWindowEx(0, windowClass.name, title, platform::WS_POPUP | platform::WS_VISIBLE, 20, 20, 1280,
                                 720, nullptr, nullptr, nullptr, nullptr);
    if (!window) return kFirstPictureNoWindow;
    graphengined3d11::CGraphEngine engine(window, 1280, 720);
    if (!engine.Create()) return kFirstPictureNoEngine;
    CFirstPictureTimer timer;
    // The host keeps references to the local engine and timer, so both must live as long as frames
    // are run. Sleeping does nothing here because the frame loop below does its own waiting.
    dalvet::SSpriteEngineHost host;
    host.graphEngine = [&engine] { return static_cast<IGraphEngine*>(&engine); };
    host.viewSize = [] { return common::CSize(1280, 720); };
    host.isActive = [] { return true; };
    host.timer = &timer;
    host.sleep = [](uint32_t) {};
    // The order matters: the engine is created, then initialised, and only then asked for its
    // renderer. A failed step stops the chain before the next one.
    if (!dalvet::CreateSpriteEngine() || !dalvet::InitSpriteEngine(std::move(host)) ||
        !dalvet::GetSpriteEngine()->Renderer())
        return kFirstPictureNoEngine;

    // The registration comes before the scene makes its parts, whose views are then used as parts
    // views.
    partsengine::RegisterPartsView();
    partsengine::CPartsListMap map(nullptr, nullptr);
    CFirstPictureScene scene(map);
    if (!scene.Build()) return kFirstPictureNoScene;
    const std::vector<SSceneProbe> probes = CFirstPictureScene::Probes();
    // The window may take a while to appear, so one wrong frame proves nothing. With 10 ms of
    // sleep after each miss, giving up takes at least 2 seconds.
    for (int frame = 0; frame < 200; ++frame) {
        scene.HandOver();
        if (!dalvet::GetSpriteEngine()->UpdateFrame() || !RunFirstPictureFrame(engine)) return kFirstPictureFrameFailed;
        // HandOver gives all sprites to the engine again in the next round, so the list is emptied
        // once the frame is drawn.
        dalvet::GetSpriteEngine()->ClearDrawList();
        int x = 0, y = 0, width = 0, height = 0;
        testsupport::SScreenImage image;
        // A window not found yet or a failed capture counts as a miss, not as an error.
        if (!testsupport::FindWindowGeometry(display, title, x, y, width, height) ||
            !testsupport::CaptureScreen(display, image)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        bool all = true;
        for (const SSceneProbe& p : probes) {
            // Probes are relative to the window and the image is the whole screen. With the window
            // at (20, 20), the probe at (50, 56) is read at (70, 76).
            const uint32_t rgb = image.At(x + p.x, y + p.y);
            // The pixel is packed as 0xRRGGBB, so 0xDC1414 unpacks to 220, 20, 20.
            const FrameRgba got{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
            all = all && SceneColourNear(got, p.colour);
        }
        if (all) {
            // The screenshot is optional: an unset or empty variable writes none.
            const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
            if (folder && *folder) testsupport::WritePng(std::string(folder) + "/parts_first_picture_xvfb.png", image);
            return kFirstPictureShown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kFirstPictureNotShown;
}

using FirstPictureXvfb = CSpritesFixture;

// The window part runs in a child process, so its environment changes, SDL and the engines stay
// out of the test process.
TEST_F(FirstPictureXvfb, TheScenesPartsShowInARealWindow) {
    if (!testsupport::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    StartCGs(CFirstPictureScene::Archive());
    testsupport::CXvfb server;
    // The screen has to hold the whole window, which reaches from (20, 20) to (1300, 740).
    ASSERT_TRUE(server.Start("1600x1000x24"));
    // Only a tidier screenshot: every probe lies inside the window, so a
    // server slow to take this first client is no failure of the scene.
    (void)testsupport::SetScreenBackground(server.Display(), 0x000000);
    const int outcome = testsupport::RunInChildProcess([&] { return RunFirstPicture(server.Display()); });
    // Both bounds are checked before the outcome is used as an index into the texts.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, int(std::size(kFirstPictureText)));
    EXPECT_EQ(outcome, kFirstPictureShown) << kFirstPictureText[outcome];
}

}  // namespace
}  // namespace spritestest
