// The graphics device on a real SDL window under Xvfb: a presented frame is
// what the X server shows in the window, the right way up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"
#include "support/await.h"
#include "support/gpu_scene.h"
#include "support/temp_dir.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

// The scenario hands one of these back through RunInChildProcess, and the test uses it as an index
// into kGpuWindowText, so both lists must keep the same order and length.
enum GpuWindowOutcome : int {
    kGpuWindowShown = 0,
    kGpuWindowNoSdl,
    kGpuWindowNoWindow,
    kGpuWindowNoDevice,
    kGpuWindowPresentFailed,
    kGpuWindowNoGeometry,
    kGpuWindowNoScreen,
    kGpuWindowWrongPicture,
};

constexpr const char* kGpuWindowText[] = {
    "shown",
    "the SDL back end did not start",
    "no window",
    "no OpenGL device on the window",
    "Present failed",
    "the server does not know the window",
    "the screen could not be read",
    "the window does not show the frame (red band on top, green below)",
};

// Compares the three low bytes one by one and allows each to be off by 2; the top byte is ignored.
// 0xFE0100 passes for 0xFF0000, while 0xFC0000 is 3 off in red and fails.
bool Near(uint32_t actual, uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2) return false;
    }
    return true;
}

// Changes the environment and the window back end of the whole process, so the test runs it in a
// child. The variables are set before SelectWindowBackend so that they are in place when SDL
// starts.
int RunGpuWindowScenario(const std::string& display, const std::string& shotPath) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kGpuWindowNoSdl;
    // White is near neither red nor green, so a bare screen cannot pass the pixel checks.
    testsupport::SetScreenBackground(display, 0xFFFFFF);
    SWindowClass windowClass;
    windowClass.name = "GpuXvfbWindow";
    windowClass.procedure = &DefWindowProc;
    if (!RegisterWindowClass(windowClass)) return kGpuWindowNoWindow;
    // FindWindowGeometry looks the window up by this title; the process id sets it apart from
    // other runs.
    const std::string title = "tovar-gpu-" + std::to_string(getpid());
    SRect frame{0, 0, 320, 240};
    AdjustWindowRectEx(frame, WS_OVERLAPPEDWINDOW, false, 0);
    const WindowHandle window = CreateWindowEx(0, windowClass.name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                               nullptr, nullptr);
    if (!window) return kGpuWindowNoWindow;
    SMessage message;
    while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(message);

    testsupport::CGpuScene scene;
    if (!scene.Open(320, 240, 1, false, window)) return kGpuWindowNoDevice;
    int x = 0, y = 0, width = 0, height = 0;
    testsupport::SScreenImage image;
    bool found = false, presented = true;
    // Each try draws and presents again, so a window that appears late still gets a frame. A
    // failed Present returns true only to end the wait at once; the trailing && presented turns
    // that back into not shown.
    const bool shown = testsupport::AwaitUntil([&] {
        while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(message);
        // Green, with a red band over the top quarter: a frame shown upside
        // down has it at the bottom.
        scene.Clear({0, 255, 0, 255});
        scene.FillRect(0, 0, 320, 60, {255, 0, 0, 255});
        presented = scene.Present() == gpu::kPresentOk;
        if (!presented) return true;
        found = testsupport::FindWindowGeometry(display, title, x, y, width, height);
        // In a window 240 high the samples lie at rows 10 (red), 230 and 120 (both green). Upside
        // down, row 10 would be green and the check fails.
        return found && testsupport::CaptureScreen(display, image) &&
               Near(image.At(x + width / 2, y + 10), 0xFF0000) &&
               Near(image.At(x + width / 2, y + height - 10), 0x00FF00) &&
               Near(image.At(x + 5, y + height / 2), 0x00FF00);
    }) && presented;
    if (!presented) return kGpuWindowPresentFailed;
    // Kept for a look when the picture is wrong, or when asked to keep it.
    if (!shown || testsupport::KeepingFilesAsked()) testsupport::WritePng(shotPath, image);
    // Tested before the picture, because a window that was not found also leaves shown false.
    if (!found) return kGpuWindowNoGeometry;
    if (!shown) return kGpuWindowWrongPicture;
    return kGpuWindowShown;
}

TEST(GpuWindowXvfb, PresentedFrameShowsInTheWindowTheRightWayUp) {
    if (!testsupport::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start("800x600x24"));
    const std::string shotPath = testsupport::KeptFilesFolder() + "/gpu_window.png";
    const int outcome =
        testsupport::RunInChildProcess([&] { return RunGpuWindowScenario(server.Display(), shotPath); });
    // These two checks stop the test before a value outside the table could index kGpuWindowText
    // below.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kGpuWindowText)));
    EXPECT_EQ(outcome, kGpuWindowShown) << kGpuWindowText[outcome] << " (screen: " << shotPath << ")";
}

}  // namespace
