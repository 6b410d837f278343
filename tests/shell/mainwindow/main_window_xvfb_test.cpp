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
#include "support/await.h"
#include "support/temp_dir.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

using testsupport::CXvfb;
using testsupport::OnPath;
using testsupport::RunProgram;
using testsupport::XdotoolOnWindow;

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

    if (XdotoolOnWindow("WindowTest", {"windowfocus", "--sync", "%1", "key",
                    "alt+F4", "mousemove", "--window", "%1", "40", "30", "mousedown", "1"}) != 0)
        return kXdotoolFailed;

    bool closeSeen = false, captured = false;
    testsupport::AwaitUntil(
        [&] {
            window->PumpMessages(false);
            closeSeen = !link.events.empty() && link.events[0].value == mainwindow::kEventClose;
            captured = window->GetCaptureCount() > 0;
            return closeSeen && captured;
        },
        std::chrono::milliseconds(2));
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
    const int outcome = testsupport::RunInChildProcess([&] { return RunWindowScenario(server.Display()); });
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kOutcomeText)));
    EXPECT_EQ(outcome, kSeenBoth) << kOutcomeText[outcome];
}

// ---- what the player sees of a window no view draws in yet

enum PictureOutcome : int {
    kPictureSeen = 0,
    kPictureNoSdl,
    kPictureNoWindow,
    kPictureNoGeometry,
    kPictureWrongSize,
    kPictureNoScreen,
    kPictureNotBlack,
    kPictureWarpFailed,
    kPictureWarpMissed,
};

constexpr const char* kPictureText[] = {
    "as expected",
    "the SDL back end did not start",
    "the main window was not created",
    "the server does not know the window",
    "the client area is not 1280 x 720",
    "the screen could not be read",
    "the client area is not black",
    "the pointer could not be moved",
    "the pointer is not where it was moved",
};

// Whether every pixel of the rectangle is black (a level of slack for the
// server's conversion).
bool AllBlack(const testsupport::SScreenImage& image, int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const uint32_t pixel = image.At(x, y);
            if (((pixel >> 16) & 0xFF) > 2 || ((pixel >> 8) & 0xFF) > 2 || (pixel & 0xFF) > 2) return false;
        }
    return true;
}

int RunPictureScenario(const std::string& display, const std::string& shotPath) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kPictureNoSdl;
    // A white desktop: a window nobody paints shows it through.
    if (!testsupport::SetScreenBackground(display, 0xFFFFFF)) return kPictureNoScreen;
    testsupport::CWindowTestSystem system;
    testsupport::CRecordingServiceLink link;
    mainwindow::SetSystemServiceLink(&link);
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kPictureNoWindow;
    // Mapping and exposure come back as events; each paint shows black.
    int x = 0, y = 0, width = 0, height = 0;
    const bool found = testsupport::AwaitUntil(
        [&] {
            window->PumpMessages(false);
            return testsupport::FindWindowGeometry(display, "WindowTest", x, y, width, height);
        },
        std::chrono::milliseconds(5));
    if (!found) return kPictureNoGeometry;
    if (width != 1280 || height != 720) return kPictureWrongSize;
    testsupport::SScreenImage image;
    bool captured = true;
    const bool black = testsupport::AwaitUntil([&] {
        window->PumpMessages(false);
        captured = testsupport::CaptureScreen(display, image);
        // Black exactly over the client area: the desktop shows around it.
        return !captured || (AllBlack(image, x, y, width, height) && image.At(x + width, y) == 0xFFFFFF &&
                             image.At(x, y + height) == 0xFFFFFF && image.At(x - 1, y - 1) == 0xFFFFFF);
    });
    if (!captured) return kPictureNoScreen;
    if (!black || testsupport::KeepingFilesAsked()) testsupport::WritePng(shotPath, image);
    if (!black) return kPictureNotBlack;

    // A view point of the picture: the pointer lands on that client point.
    auto* mover = static_cast<mainwindow::IMouseCursorPos*>(system.QueryInterface(mainwindow::kIID_IMouseCursorPos));
    if (!mover || !mover->SetCursorPos(321, 123)) return kPictureWarpFailed;
    int pointerX = -1, pointerY = -1;
    const bool landed = testsupport::AwaitUntil(
        [&] {
            window->PumpMessages(false);
            return testsupport::QueryPointer(display, pointerX, pointerY) && pointerX == x + 321 &&
                   pointerY == y + 123;
        },
        std::chrono::milliseconds(5));
    if (!landed) return kPictureWarpMissed;
    window->Release();
    mainwindow::SetSystemServiceLink(nullptr);
    SelectWindowBackend(WindowBackend::Headless);
    return kPictureSeen;
}

TEST(MainWindowXvfb, ClientAreaIsTheBaseSizeInBlackAndThePointerMovesOverIt) {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start());
    // Kept for a look when the test fails (or when asked to keep it).
    const std::string shotPath = testsupport::KeptFilesFolder() + "/main_window_black.png";
    const int outcome = testsupport::RunInChildProcess([&] { return RunPictureScenario(server.Display(), shotPath); });
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kPictureText)));
    EXPECT_EQ(outcome, kPictureSeen) << kPictureText[outcome] << " (screen: " << shotPath << ")";
}

}  // namespace
