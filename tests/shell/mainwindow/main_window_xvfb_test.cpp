// The main window on a real X server: a key and a click sent by xdotool
// reach its window procedure through the pump.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

using testsupport::CXvfb;
using testsupport::OnPath;
using testsupport::RunProgram;

enum Outcome : int { kSeenBoth = 0, kNoSdl, kNoWindow, kXdotoolFailed, kNoKey, kNoClick, kTeardownFailed };

constexpr const char* kOutcomeText[] = {
    "both seen", "the SDL back end did not start", "the main window was not created", "xdotool failed",
    "Alt+F4 did not reach the close path", "the button press did not take the capture", "teardown failed",
};

// In a child process that leaves with _exit: what SDL's system libraries keep
// to the end of the process is not ours to report.
int RunWindowScenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kNoSdl;

    testsupport::CWindowTestSystem system;
    testsupport::CRecordingServiceLink link;
    // The close request becomes a script event: no box can block the test.
    link.closeByScript = true;
    mainwindow::SetSystemServiceLink(&link);
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kNoWindow;
    window->PumpMessages(false);

    if (RunProgram({"xdotool", "search", "--sync", "--name", "WindowTest", "windowfocus", "--sync", "%1", "key",
                    "alt+F4", "mousemove", "--window", "%1", "40", "30", "mousedown", "1"}) != 0)
        return kXdotoolFailed;

    bool closeSeen = false, captured = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(closeSeen && captured) && std::chrono::steady_clock::now() < deadline) {
        window->PumpMessages(false);
        closeSeen = !link.events.empty() && link.events[0].value == mainwindow::kEventClose;
        captured = window->GetCaptureCount() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    RunProgram({"xdotool", "mouseup", "1"});
    if (!closeSeen) return kNoKey;
    if (!captured) return kNoClick;
    window->Release();
    mainwindow::SetSystemServiceLink(nullptr);
    if (!SelectWindowBackend(WindowBackend::Headless)) return kTeardownFailed;
    return kSeenBoth;
}

TEST(MainWindowXvfb, KeyAndClickFromXdotoolReachTheWindowProcedure) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RunWindowScenario(server.Display()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the window process died";
    const int outcome = WEXITSTATUS(status);
    ASSERT_GE(outcome, 0);
    ASSERT_LT(outcome, static_cast<int>(std::size(kOutcomeText)));
    EXPECT_EQ(outcome, kSeenBoth) << kOutcomeText[outcome];
}

}  // namespace
