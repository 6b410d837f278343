// The engine's device life on the sdl back end, under Xvfb: each new device
// (after a suspend and resume, or a lost device) presents on the same window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "graphics/graph_engine.h"
#include "platform/window/window.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

// These values leave the child process as its result and also index kSdlDeviceText, so both lists
// must keep the same order and length: a new failure needs its text at the same position.
enum SdlDeviceOutcome : int {
    kSdlDeviceDone = 0,
    kSdlDeviceNoSdl,
    kSdlDeviceNoWindow,
    kSdlDeviceNotCreated,
    kSdlDeviceFirstNotShown,
    kSdlDeviceNotSuspended,
    kSdlDeviceNotResumed,
    kSdlDeviceSecondNotShown,
    kSdlDeviceLossNotSeen,
    kSdlDeviceNotRecovered,
};

// Indexed by outcome, for example 8 (kSdlDeviceLossNotSeen) gives "the injected loss was not
// reported".
constexpr const char* kSdlDeviceText[] = {
    "done",
    "the SDL back end did not start",
    "no window",
    "Create failed",
    "the first device's clear is not on the screen",
    "Suspend failed or left a device",
    "Resume failed",
    "the resumed device's clear is not on the screen",
    "the injected loss was not reported",
    "the lost device was not rebuilt",
};

struct SSdlDeviceRun {
    std::string display;
    std::string title;
    WindowHandle window = nullptr;

    // Drains the messages already waiting and returns once none is left; it does not block for new
    // ones.
    void Pump() {
        SMessage message;
        while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(message);
    }

    // Clears to the colour, presents and waits until the X server shows it.
    bool ShowsAfterPresenting(graphengined3d11::CGraphEngine& engine, float red, float green, float blue,
                              uint32_t rgb) {
        // The X server shows a frame some time after Present, so one capture could be too early.
        // Each round draws and presents again, then sleeps 10 ms; 200 rounds give up after at
        // least two seconds. A refused device call ends the wait at once.
        for (int i = 0; i < 200; ++i) {
            Pump();
            if (!engine.Device().BindBackBuffer() || !engine.Device().ClearColor(red, green, blue, 1.0f) ||
                !engine.Device().Present())
                return false;
            int x = 0, y = 0, width = 0, height = 0;
            testsupport::SScreenImage image;
            // Both the centre and a point near the top left corner must match. For a window found
            // at 10,10 sized 160x120 these are 90,70 and 12,12.
            if (testsupport::FindWindowGeometry(display, title, x, y, width, height) &&
                testsupport::CaptureScreen(display, image) && image.At(x + width / 2, y + height / 2) == rgb &&
                image.At(x + 2, y + 2) == rgb)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

int RunSdlDeviceScenario(const std::string& display) {
    // The environment must be set before the back end is selected, because SDL reads the driver
    // names when it starts.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kSdlDeviceNoSdl;
    SSdlDeviceRun run;
    run.display = display;
    // ShowsAfterPresenting finds the window by this title, and the process id keeps it distinct
    // among running processes.
    run.title = "tovar-engine-" + std::to_string(getpid());
    SWindowClass windowClass;
    windowClass.name = "EngineXvfbWindow";
    windowClass.procedure = &DefWindowProc;
    if (!RegisterWindowClass(windowClass)) return kSdlDeviceNoWindow;
    run.window = CreateWindowEx(0, windowClass.name, run.title, WS_POPUP | WS_VISIBLE, 10, 10, 160, 120, nullptr,
                                nullptr, nullptr, nullptr);
    if (!run.window) return kSdlDeviceNoWindow;
    run.Pump();

    graphengined3d11::CGraphEngine engine(run.window, 160, 120);
    if (!engine.Create()) return kSdlDeviceNotCreated;
    // The float colour and the packed RGB value must name the same colour. Each device gets a
    // different one, so a picture left by the previous device cannot pass.
    if (!run.ShowsAfterPresenting(engine, 1.0f, 0.0f, 0.0f, 0xFF0000)) return kSdlDeviceFirstNotShown;
    if (!engine.Suspend() || engine.IsCreated()) return kSdlDeviceNotSuspended;
    if (!engine.Resume() || !engine.IsCreated()) return kSdlDeviceNotResumed;
    if (!run.ShowsAfterPresenting(engine, 0.0f, 0.0f, 1.0f, 0x0000FF)) return kSdlDeviceSecondNotShown;

    engine.GetDevice()->InjectDeviceLoss();
    // The loss is noticed during Present, so this call has to come before IsDeviceLost is asked.
    engine.Device().Present();
    if (!engine.IsDeviceLost()) return kSdlDeviceLossNotSeen;
    // What the main view does about it.
    if (!engine.Suspend() || !engine.Resume() || engine.IsDeviceLost()) return kSdlDeviceNotRecovered;
    if (!run.ShowsAfterPresenting(engine, 0.0f, 1.0f, 0.0f, 0x00FF00)) return kSdlDeviceNotRecovered;
    return kSdlDeviceDone;
}

TEST(GraphEngineXvfb, DeviceIsCreatedSuspendedResumedAndRecoveredOnAWindow) {
    if (!testsupport::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start("640x480x24"));
    // The environment changes and the window back end stay in the child, and a crash there becomes
    // a negative outcome here.
    const int outcome = testsupport::RunInChildProcess([&] { return RunSdlDeviceScenario(server.Display()); });
    ASSERT_GE(outcome, 0) << "the window process died";
    // Guards the table lookup below, which would otherwise read past the end.
    ASSERT_LT(outcome, static_cast<int>(std::size(kSdlDeviceText)));
    EXPECT_EQ(outcome, kSdlDeviceDone) << kSdlDeviceText[outcome];
}

}  // namespace
