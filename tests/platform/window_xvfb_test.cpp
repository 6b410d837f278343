// The SDL back end on a real X server: a window under Xvfb gets a key and a
// click sent by xdotool, and they come out of PeekMessage as messages.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

using testsupport::CXvfb;
using testsupport::OnPath;
using testsupport::XdotoolOnWindow;

// What the run in the child process came to.
enum Outcome : int {
    kSeenBoth = 0,
    kNoSdl,
    kNoWindow,
    kXdotoolFailed,
    kNoKeyDown,
    kNoButtonDown,
    kWrongPoint,
    kTeardownFailed,
};

constexpr const char* kOutcomeText[] = {
    "both seen", "the SDL back end did not start", "no window", "xdotool failed", "no WM_KEYDOWN for A",
    "no WM_LBUTTONDOWN", "the click is not at (40, 30) in the client area", "the window did not go cleanly",
};

// The SDL part runs in a child process that leaves with _exit: the system
// libraries SDL loads keep allocations to the end of the process, which the
// leak checker of sanitizer builds would otherwise report as ours.
int RunWindowScenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kNoSdl;

    SWindowClass windowClass;
    windowClass.name = "XvfbTestWindow";
    windowClass.procedure = &DefWindowProc;
    if (!RegisterWindowClass(windowClass)) return kNoWindow;
    const std::string title = "tovar-xvfb-" + std::to_string(getpid());
    const WindowHandle window = CreateWindowEx(0, windowClass.name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                               320, 240, nullptr, nullptr, nullptr, nullptr);
    if (!window) return kNoWindow;
    SMessage message;
    while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(message);

    if (XdotoolOnWindow(title, {"windowfocus", "--sync", "%1", "key", "a",
                    "mousemove", "--window", "%1", "40", "30", "click", "1"}) != 0)
        return kXdotoolFailed;

    bool keyDown = false, buttonDown = false;
    int32_t clickX = -1, clickY = -1;
    testsupport::AwaitUntil(
        [&] {
            while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_KEYDOWN && message.wParam == 'A') keyDown = true;
                if (message.message == WM_LBUTTONDOWN) {
                    buttonDown = true;
                    clickX = GetXLParam(message.lParam);
                    clickY = GetYLParam(message.lParam);
                }
                DispatchMessage(message);
            }
            return keyDown && buttonDown;
        },
        std::chrono::milliseconds(2));
    if (!keyDown) return kNoKeyDown;
    if (!buttonDown) return kNoButtonDown;
    if (clickX != 40 || clickY != 30) return kWrongPoint;
    if (!DestroyWindow(window) || !UnregisterWindowClass(windowClass.name) ||
        !SelectWindowBackend(WindowBackend::Headless))
        return kTeardownFailed;
    return kSeenBoth;
}

TEST(WindowXvfb, KeyAndClickFromXdotoolComeOutOfPeekMessage) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start("800x600x24"));
    const int outcome = testsupport::RunInChildProcess([&] { return RunWindowScenario(server.Display()); });
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kOutcomeText)));
    EXPECT_EQ(outcome, kSeenBoth) << kOutcomeText[outcome];
}

}  // namespace
