// The main window's sizes on a real X server: the scale, a resize from
// outside (xdotool) snapped back to the picture's aspect, and full screen
// and back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

enum SizeOutcome : int {
    kSizesSeen = 0,
    kSizeNoSdl,
    kSizeNoWindow,
    kSizeScaleNotShown,
    kSizeXdotoolFailed,
    kSizeNotSnapped,
    kSizeFullScreenRefused,
    kSizeFullScreenNotShown,
    kSizeNotBack,
};

constexpr const char* kSizeText[] = {
    "as expected",
    "the SDL back end did not start",
    "the main window was not created",
    "the scaled window is not 640 x 360 on the server",
    "xdotool failed",
    "the resized window was not snapped to 1200 x 675",
    "full screen was refused",
    "the full-screen window does not cover the screen",
    "the window did not come back to 640 x 360",
};

// Pumps until the server shows the window's client at the size, for up to
// five seconds.
bool WaitForSize(mainwindow::CMainWindow& window, const std::string& display, int width, int height) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        window.PumpMessages(false);
        int x = 0, y = 0, w = 0, h = 0;
        if (testsupport::FindWindowGeometry(display, "WindowTest", x, y, w, h) && w == width && h == height)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int x = 0, y = 0, w = 0, h = 0;
    testsupport::FindWindowGeometry(display, "WindowTest", x, y, w, h);
    std::fprintf(stderr, "the server shows the window at %d, %d, %d x %d\n", x, y, w, h);
    return false;
}

int RunSizeScenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kSizeNoSdl;
    testsupport::CWindowTestSystem system;
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kSizeNoWindow;
    window->SetScale(0.5f);
    if (!WaitForSize(*window, display, 640, 360)) return kSizeScaleNotShown;

    // Widened (here: resized from outside) to 1200: the height follows.
    if (testsupport::RunProgram({"xdotool", "search", "--sync", "--name", "WindowTest", "windowsize", "%1", "1200",
                                 "360"}) != 0)
        return kSizeXdotoolFailed;
    if (!WaitForSize(*window, display, 1200, 675)) return kSizeNotSnapped;

    window->SetScale(0.5f);
    if (!WaitForSize(*window, display, 640, 360)) return kSizeScaleNotShown;
    if (!window->EnterFullScreen()) return kSizeFullScreenRefused;
    if (!WaitForSize(*window, display, 1600, 1000)) return kSizeFullScreenNotShown;
    if (!window->LeaveFullScreen() || !WaitForSize(*window, display, 640, 360)) return kSizeNotBack;
    window->Release();
    return kSizesSeen;
}

TEST(MainWindowSizesXvfb, ScaledResizedSnappedAndFullScreenAndBack) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start("1600x1000x24"));
    const int outcome = testsupport::RunInChildProcess([&] { return RunSizeScenario(server.Display()); });
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kSizeText)));
    EXPECT_EQ(outcome, kSizesSeen) << kSizeText[outcome];
}

}  // namespace
