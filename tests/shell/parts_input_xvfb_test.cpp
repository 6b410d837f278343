// A click on a part in a real window: xdotool moves the pointer onto the
// part and presses and releases the left button on an X server of the
// test's own; the input engine reads them through the shell's host record
// and the engine's frames turn them into the part's MouseClick.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

#include "support/await.h"

#include "foundation/main_system.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"
#include "platform/window/window.h"
#include "shell/components.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "support/xvfb.h"
#include "tools/parts/test_views.h"

namespace {

// Runs a real click through an SDL window in a child process and reports how far it got as one of
// these outcomes. The scenario builds window, input engine and parts engine, then has xdotool
// press, waits for the part's pressed state, releases and waits for the click message. The test
// turns the exit code back into a text, so a failure names the stage that was not reached.
enum PartsClickOutcome : int {
    kPartClicked = 0,
    kPartNoSdl,
    kPartNoWindow,
    kPartNoEngine,
    kPartXdotoolFailed,
    kPartNoPress,
    kPartNoClick,
};

// Indexed by outcome, so the entries must keep the enum's order and a new outcome needs a text at
// the same place.
constexpr const char* kPartsClickText[] = {
    "clicked", "the SDL back end did not start", "the main window was not created", "the parts engine did not start",
    "xdotool failed", "the press did not reach the part", "the release did not click the part",
};

// Frames of the window and the engine until the condition holds.
template <class Done>
bool FramesUntil(mainwindow::CMainWindow& window, partsengine::CGUIEngine& engine, Done done) {
    // The condition is tested after the pump and the engine frame, so it sees the input taken in
    // that same round. A false result means it never held while waiting.
    return testsupport::AwaitUntil(
        [&] {
            window.PumpMessages(false);
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            return done();
        },
        std::chrono::milliseconds(16));
}

bool HasPartClick(partsengine::CGUIEngine& engine) {
    // Matches the shape of MouseClick(120,130,1) sent to part 10. The size test comes before the
    // third argument is read, which keeps the index in range.
    for (const partsengine::CGUIMessage& m :
         engine.GetMainScene().GetMessages().GetList(partsengine::CGUIMessageList::kMainList))
        if (m.Number == 10 && m.Code == 4 && m.Variables.size() == 3 && m.Variables[2].IntValue == 1) return true;
    return false;
}

int RunPartsClickScenario(const std::string& display) {
    // SDL reads these when it starts, so they must be set before the back end is selected. The
    // final 1 overwrites values inherited from the caller's environment.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!platform::SelectWindowBackend(platform::WindowBackend::Sdl) ||
        platform::ActiveWindowBackend() != platform::WindowBackend::Sdl)
        return kPartNoSdl;
    testsupport::CWindowTestSystem system;
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kPartNoWindow;
    window->PumpMessages(false);
    mainsystem::SetMainSystem(&system);
    pomble::CreateInputEngine();
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(1280, 720); };
    mainsystem::AddPartsEngineInput(host);
    partsengine::SetPartsEngineHost(std::move(host));
    partstools::RegisterTestViewsForAllTypes();
    if (!partsengine::CreatePartsEngine()) return kPartNoEngine;
    partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    engine.GetMainScene().GetStack().BeginInput();
    // The number must match the one HasPartClick looks for.
    const auto part = engine.GetComponent(10);
    part->GetModel().Clickable = true;
    auto& view = *part->ViewAs<partstools::CTestView>();
    view.hitRect = true;
    view.hitLeft = view.hitTop = 100;
    view.hitWidth = view.hitHeight = 50;

    // Ends with the button still down, so that the press can be seen before the release is sent.
    // The position is relative to the window, and 120,130 falls inside the 100 to 150 hit
    // rectangle.
    if (testsupport::XdotoolOnWindow("WindowTest", {"windowfocus", "--sync",
                                 "%1", "mousemove", "--window", "%1", "120", "130", "mousedown", "1"}) != 0)
        return kPartXdotoolFailed;
    // Waiting for the pressed state keeps press and release from arriving in one frame.
    if (!FramesUntil(*window, engine, [&view] { return view.state == 3; })) return kPartNoPress;
    if (testsupport::RunProgram({"xdotool", "mouseup", "1"}) != 0) return kPartXdotoolFailed;
    if (!FramesUntil(*window, engine, [&engine] { return HasPartClick(engine); })) return kPartNoClick;
    return kPartClicked;
}

TEST(PartsInputXvfb, AClickFromXdotoolClicksThePart) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start());
    // The child keeps the environment changes and SDL's state out of the test process; the server
    // object outlives it in this scope.
    const int outcome = testsupport::RunInChildProcess([&] { return RunPartsClickScenario(server.Display()); });
    // A negative value means the child gave no outcome. This check and the next one keep the index
    // into the texts within 0 to 6.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kPartsClickText)));
    EXPECT_EQ(outcome, kPartClicked) << kPartsClickText[outcome];
}

}  // namespace
