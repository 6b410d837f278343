// The parts engine's input end to end on the headless window layer: events
// injected into the real main window, read by the real input engine through
// the shell's host record, and one engine frame per 16 ms of the virtual
// clock; the messages reach the main scene's queue. The part is a test view
// with a rectangle to hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "platform/window/headless_input.h"
#include "shell/components.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "tools/parts/test_views.h"

namespace {

namespace headless = platform::headless;
using Lines = std::vector<std::string>;

// Each test injects window events, runs frames and compares the scene's queue, turned into text,
// with the messages it expects. SetUp builds window, main system, input engine, host and parts
// engine in that order, and TearDown takes them apart again. Injected events wait until Frame
// pumps them, and Drain then empties the queue, so a test sees just what came since its last
// Drain. A line such as "10/7 MouseMove(120,130)" holds the receiver's number, its user value, the
// event and its arguments; scene messages carry 0/-1.
class PartsInputEndToEnd : public testsupport::CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(MakeWindow());
        headless::InjectSize(1280, 720);
        headless::InjectFocus(true);
        // The injected size and focus take effect through this pump, so the window is sized and
        // focused before any engine exists.
        m_window->PumpMessages(false);
        mainsystem::SetMainSystem(&m_system);
        pomble::CreateInputEngine();
        partsengine::SPartsEngineHost host;
        // The view is as large as the window, so a pointer injected at 120,130 is reported to the
        // parts at 120,130.
        host.viewSize = [] { return common::CSize(1280, 720); };
        // Must come before the move below, which gives the host away with its input hooks already
        // in place.
        mainsystem::AddPartsEngineInput(host);
        partsengine::SetPartsEngineHost(std::move(host));
        partstools::RegisterTestViewsForAllTypes();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        engine = partsengine::GetPartsEngine();
        Frame();
        engine->GetMainScene().GetStack().BeginInput();
    }
    // The parts engine goes first, while the view types, host and input engine it works with still
    // exist. The main system pointer is cleared before the base class tears down, since it points
    // into the fixture.
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        pomble::DestroyInputEngine();
        mainsystem::SetMainSystem(nullptr);
        CMainWindowTest::TearDown();
    }
    // The window takes its messages, then the engine runs its frame.
    void Frame() {
        m_window->PumpMessages(false);
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    }
    // No test creates the component first; asking for its number is enough. The cast to the test
    // view relies on the registration in SetUp. The hit rectangle spans 100 to 150 both ways, so
    // 120,130 lies inside it.
    partstools::CTestView& Part(int32_t number) {
        const auto c = engine->GetComponent(number);
        c->GetModel().Clickable = true;
        // Comes back as the user value of the part's messages, the 7 in "10/7".
        c->GetModel().ReservedA = 7;
        auto& view = *c->ViewAs<partstools::CTestView>();
        view.hitRect = true;
        view.hitLeft = view.hitTop = 100;
        view.hitWidth = view.hitHeight = 50;
        return view;
    }
    Lines Drain() {
        partsengine::CGUIMessageList& messages = engine->GetMainScene().GetMessages();
        Lines lines;
        for (const partsengine::CGUIMessage& m : messages.GetList(partsengine::CGUIMessageList::kMainList)) {
            // Messages of other numbers are left out of the lines but still cleared below, so a
            // test using another part number must extend this filter.
            if (m.Number != 0 && m.Number != 10) continue;
            std::string line = std::to_string(m.Number) + "/" + std::to_string(m.UserValue1) + " " +
                               partsengine::GUIEventNames[m.Code] + "(";
            // The comma goes before each argument but the first; a message without arguments ends
            // up as "Focus()".
            for (size_t i = 0; i < m.Variables.size(); ++i) line += (i ? "," : "") + m.Variables[i].ToText();
            lines.push_back(line + ")");
        }
        messages.ClearAll();
        return lines;
    }
    int32_t ClickedNumber() { return engine->GetMainScene().GetStack().GetCurrent()->GetInput().clickedNumber; }

    partsengine::CGUIEngine* engine = nullptr;
};

TEST_F(PartsInputEndToEnd, AClickOnAClickablePart) {
    partstools::CTestView& c = Part(10);
    headless::InjectMouseMove(120, 130);
    Frame();
    EXPECT_EQ(Drain(), (Lines{"0/-1 MouseMove(120,130)", "10/7 MouseOnCursor(120,130,0)", "10/7 MouseMove(120,130)",
                              "10/7 MouseEnter(120,130)"}));
    // Runs one more frame with the pointer at rest and discards its messages, so the next Drain
    // shows the press alone.
    Frame();
    Drain();
    headless::InjectMouseButton(0, true, 120, 130);
    Frame();
    EXPECT_EQ(Drain(), (Lines{"0/-1 KeyTrigger(1)", "0/-1 KeyDown(1)", "0/-1 KeyPress(1)",
                              "10/7 MouseOnCursor(120,130,32)", "10/7 KeyTrigger(1)", "10/7 KeyDown(1)",
                              "10/7 KeyPress(1)", "10/7 Focus()"}));
    EXPECT_EQ(c.state, 3);
    headless::InjectMouseButton(0, false, 120, 130);
    Frame();
    // The comparison includes order: the scene gets KeyUp before MouseClick, the part gets
    // MouseClick before KeyUp.
    EXPECT_EQ(Drain(), (Lines{"0/-1 KeyUp(1)", "0/-1 MouseClick(120,130,1)", "10/7 MouseOnCursor(120,130,48)",
                              "10/7 MouseClick(120,130,1)", "10/7 KeyUp(1)"}));
    EXPECT_EQ(ClickedNumber(), 10);
    EXPECT_EQ(c.clickSounds, 1);
}

TEST_F(PartsInputEndToEnd, FocusLostWithTheButtonHeldClicksThePart) {
    Part(10);
    headless::InjectMouseMove(120, 130);
    Frame();
    Frame();
    headless::InjectMouseButton(0, true, 120, 130);
    Frame();
    Drain();
    // No release is injected. Losing focus alone must yield the same five messages as the real
    // release in the test above.
    headless::InjectFocus(false);
    Frame();
    EXPECT_EQ(Drain(), (Lines{"0/-1 KeyUp(1)", "0/-1 MouseClick(120,130,1)", "10/7 MouseOnCursor(120,130,48)",
                              "10/7 MouseClick(120,130,1)", "10/7 KeyUp(1)"}));
}

TEST_F(PartsInputEndToEnd, WheelNotchesAndKeysOfTheFocusedPart) {
    Part(10);
    headless::InjectMouseMove(120, 130);
    Frame();
    // The click gives part 10 the focus, which the key messages below depend on; the pointer stays
    // over it for the wheel.
    headless::InjectMouseButton(0, true, 120, 130);
    Frame();
    headless::InjectMouseButton(0, false, 120, 130);
    Frame();
    Drain();
    headless::InjectWheel(1);
    headless::InjectKey('A', true);
    Frame();
    const Lines lines = Drain();
    // Looks for each line anywhere in the queue, so further messages and their order don't matter
    // here.
    for (const char* expected : {"0/-1 MouseWheel(1,0)", "0/-1 KeyTrigger(65)", "10/7 MouseWheel(1,0)",
                                 "10/7 KeyTrigger(65)", "10/7 KeyDown(65)", "10/7 KeyPress(65)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

}  // namespace
