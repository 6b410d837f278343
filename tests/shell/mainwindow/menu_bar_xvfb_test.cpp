// The menu bar on a real X server: Alt through xdotool brings it down, a
// click on a title opens its popup, and a screenshot of the screen shows
// both drawn by the window's graphics engine over the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/await.h"

#include "graphics/surface_factory.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_bar_view.h"
#include "support/temp_dir.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"

namespace {

using namespace platform;

// The scenario's result comes back from the child process as a plain int, so each kind of failure
// has its own value. The value is also the index into kBarText: a new outcome needs its text at
// the same position.
enum BarOutcome : int {
    kBarSeen = 0,
    kBarNoSdl,
    kBarNoWindow,
    kBarNoGeometry,
    kBarNoEngine,
    kBarXdotoolFailed,
    kBarNotDown,
    kBarNoPopup,
    kBarNoScreen,
    kBarNotShown,
};

constexpr const char* kBarText[] = {
    "as expected",
    "the SDL back end did not start",
    "the main window was not created",
    "the server does not know the window",
    "no graphics engine could be made",
    "xdotool failed",
    "Alt did not bring the bar down",
    "the click on the Help title did not open its popup",
    "the screen could not be read",
    "the screen does not show the bar and the popup over the black picture",
};

// Equal channels from 0xE0 to 0xFE count, so 0xF0F0F0 passes. Pure white is left out because the
// scenario paints the screen behind the window 0xFFFFFF, and bare screen must not pass for the
// bar.
bool IsLightGrey(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r == g && g == b && g >= 0xE0 && g != 0xFF;
}

bool IsBlack(uint32_t pixel) { return ((pixel >> 16) & 0xFF) < 3 && ((pixel >> 8) & 0xFF) < 3 && (pixel & 0xFF) < 3; }

// Pumps and draws frames until the condition holds.
template <typename Condition>
bool PumpUntil(mainwindow::CMainWindow& window, Condition condition) {
    // Messages are handled and a frame is presented before each test of the condition, so input
    // sent by xdotool can take effect while the scenario waits.
    return testsupport::AwaitUntil(
        [&] {
            window.PumpMessages(false);
            window.Present();
            return condition();
        },
        std::chrono::milliseconds(5));
}

int RunBarScenario(const std::string& display, const std::string& shotPath) {
    // SDL reads these variables when it starts, so they are set before the back end is selected.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kBarNoSdl;
    if (!testsupport::SetScreenBackground(display, 0xFFFFFF)) return kBarNoScreen;
    if (!surfacefactory::CreateSurfaceFactory()) return kBarNoEngine;
    testsupport::CWindowTestSystem system;
    testsupport::CRecordingServiceLink link;
    mainwindow::SetSystemServiceLink(&link);
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kBarNoWindow;
    int x = 0, y = 0, width = 0, height = 0;
    // The place found here turns window coordinates into screen coordinates for the samples taken
    // below.
    if (!PumpUntil(*window, [&] { return testsupport::FindWindowGeometry(display, "WindowTest", x, y, width, height); }))
        return kBarNoGeometry;
    // The engine the game would ask the window for.
    auto* engine = static_cast<IGraphEngine*>(window->QueryService(mainwindow::kIID_IGraphEngine));
    if (!engine || (!engine->IsCreated() && !engine->Create())) return kBarNoEngine;

    // Alt alone, the pointer over the picture.
    if (testsupport::XdotoolOnWindow("WindowTest", {"windowfocus", "--sync", "%1",
                                 "mousemove", "--window", "%1", "640", "300"}) != 0)
        return kBarXdotoolFailed;
    // Focus and pointer arrive before the key, as a player's would.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // The condition looks only at the clock; the wait goes through PumpUntil so that focus and
    // motion events are handled meanwhile.
    PumpUntil(*window, [&] { return std::chrono::steady_clock::now() > settle; });
    // No window is named, so the key goes to whichever window has the focus, which is why
    // windowfocus came first.
    if (testsupport::RunProgram({"xdotool", "key", "alt"}) != 0) return kBarXdotoolFailed;
    if (!PumpUntil(*window, [&] { return !window->MenuBar().IsClosed(); })) return kBarNotDown;
    const int32_t barHeight = window->MenuBar().GetHeight();
    const auto spans =
        mainwindow::LayoutMenuBarTitles(mainwindow::MenuBarTitles(window->GetMainMenu()), barHeight);
    if (spans.size() < 2) return kBarNotDown;
    // The middle of the title: a span from 40 to 90 gives 65.
    const std::string titleX = std::to_string((spans[1].left + spans[1].right) / 2);
    if (testsupport::XdotoolOnWindow("WindowTest", {"mousemove", "--window", "%1",
                                 titleX, std::to_string(barHeight / 2), "click", "1"}) != 0)
        return kBarXdotoolFailed;
    if (!PumpUntil(*window, [&] { return window->MenuBar().GetPopup() == 1; })) return kBarNoPopup;

    // The popup's rectangle is laid out from the menu itself, so the sample points follow its size
    // if the menu's entries change.
    const mainwindow::SMenuPopupLayout popup =
        mainwindow::LayoutMenuPopup(window->GetMainMenu(), 1, barHeight, barHeight);
    testsupport::SScreenImage image;
    bool screenRead = true;
    // Each try presents a frame and captures the screen again, as a frame may reach the screen
    // after Present returns. Two samples must be light grey, one in the bar and one 4 pixels
    // inside the popup's right edge; two must be black, one low in the picture and one 8 pixels
    // beyond the popup.
    const bool shown = PumpUntil(*window, [&] {
        screenRead = testsupport::CaptureScreen(display, image);
        return screenRead && IsLightGrey(image.At(x + 1000, y + barHeight / 2)) &&
               IsLightGrey(image.At(x + popup.x + popup.width - 4, y + popup.y + popup.height / 2)) &&
               IsBlack(image.At(x + 640, y + 600)) && IsBlack(image.At(x + popup.x + popup.width + 8, y + popup.y + 8));
    });
    // Kept for a look when the picture is wrong, or when asked to keep it.
    if (!shown || testsupport::KeepingFilesAsked()) testsupport::WritePng(shotPath, image);
    // A failed capture leaves shown false as well, so it has to be told apart first.
    if (!screenRead) return kBarNoScreen;
    if (!shown) return kBarNotShown;
    // The system and the link are locals the window works with, so it is released while both still
    // exist.
    window->Release();
    mainwindow::SetSystemServiceLink(nullptr);
    SelectWindowBackend(WindowBackend::Headless);
    return kBarSeen;
}

TEST(MenuBarXvfb, AScreenshotOfTheWindowShowsTheBarAndItsPopup) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start());
    const std::string shotPath = testsupport::KeptFilesFolder() + "/menu_bar.png";
    const int outcome = testsupport::RunInChildProcess([&] { return RunBarScenario(server.Display(), shotPath); });
    // Both bounds are checked before the outcome is used as an index into kBarText.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kBarText)));
    EXPECT_EQ(outcome, kBarSeen) << kBarText[outcome] << " (screen: " << shotPath << ")";
}

}  // namespace
