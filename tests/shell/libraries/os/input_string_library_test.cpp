/*
 * Checks the path of typed text from the window to scripts at three levels. The bridge tests
 * inject headless input events, pump the window and read the service back; a second group runs
 * small script programs against a bare service object, or none; the last types into a real SDL
 * window on its own X server. The library tests depend on process-wide state, namely the main
 * system pointer and the library registrations, which have to be in place before a program runs
 * and are reset afterwards. The real-window run happens in a child process, so its environment and
 * window back end do not touch the other tests.
 */
#include "shell/libraries/os/input_string_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/services.h"
#include "support/fake_main_system.h"
#include "support/vm_fixture.h"
#include "support/xvfb.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/system_library.h"

namespace {

using mainwindow::CInputString;
using mainwindow::IInputString;

// ---- the window's bridge

class InputStringBridge : public testsupport::CMainWindowTest {
protected:
    // The cast is unchecked, so the interface id and the type have to be changed together.
    IInputString* Service() {
        return static_cast<IInputString*>(m_system.QueryInterface(mainwindow::kIID_IInputString));
    }
    // Injected events reach the service only when messages are pumped, so this has to run between
    // an injection and the checks on it.
    void Pump() {
        for (int i = 0; i < 3; ++i) m_window->PumpMessages(false);
    }
};

TEST_F(InputStringBridge, TypedTextAndCompositionComeThroughTheWindow) {
    ASSERT_TRUE(MakeWindow());
    IInputString* input = Service();
    ASSERT_NE(input, nullptr);
    struct SStep {
        const char* what;
        std::function<void()> act;
        std::string text;
        bool composing;
    };
    // The rows run in order on one service, so each expectation builds on the state left by the
    // rows above it. The expected bytes are written as two adjacent literals because "a" is a hex
    // digit and would otherwise be read as part of the escape before it.
    const std::vector<SStep> steps = {
        {"typed while disabled", [] { platform::headless::InjectText("q"); }, "", false},
        {"enabled", [&] { input->Enable(); }, "", false},
        {"composition starts", [] { platform::headless::InjectTextEditing("zhong"); }, "", true},
        {"composition goes on", [] { platform::headless::InjectTextEditing("zhongw"); }, "", true},
        // The commit ends the composition; a two-byte character comes as its
        // two code-page bytes.
        {"committed", [] { platform::headless::InjectText("中a"); }, "\xd6\xd0" "a", false},
        {"composition dropped",
         [] {
             // Both events are queued before the next pump, so the checks see only the end state:
             // the empty editing text has ended the composition and the committed text is
             // untouched.
             platform::headless::InjectTextEditing("x");
             platform::headless::InjectTextEditing("");
         },
         "\xd6\xd0" "a", false},
        {"disabled keeps the text",
         [&] {
             input->Disable();
             platform::headless::InjectText("b");
         },
         "\xd6\xd0" "a", false},
        {"enabled again drops it", [&] { input->Enable(); }, "", false},
        {"closing ends a composition",
         [&] {
             // The composition has to be pumped in before Close. Left in the queue, it would
             // arrive with the pump after the step and start a composition once Close had already
             // run.
             platform::headless::InjectTextEditing("y");
             m_window->PumpMessages(false);
             input->Close();
         },
         "", false},
    };
    for (const SStep& step : steps) {
        step.act();
        Pump();
        // Wrapped in a std::string so that the contents are compared, not the pointers.
        EXPECT_EQ(std::string(input->GetText()), step.text) << step.what;
        EXPECT_EQ(input->IsComposing(), step.composing) << step.what;
    }
    // The open state is kept: typing passes whatever it says.
    EXPECT_FALSE(input->IsOpen());
    input->Open();
    EXPECT_TRUE(input->IsOpen());
    input->Close();
    EXPECT_FALSE(input->IsOpen());
    EXPECT_FALSE(input->UpdateCandidates());
}

TEST(InputStringBridgeState, FontAndPlaceFollowTheTransform) {
    CInputString input;
    struct SCase {
        const char* what;
        std::function<void()> act;
        int32_t height;
        int32_t x, y;
    };
    // The rows are cumulative, and each transform applies to the values as they were set, not to
    // the last scaled result: after the half scale, a scale of 2 gives 24 * 2 = 48, not 12 * 2.
    // The height is negative and follows the horizontal scale, while the point takes offset plus
    // scale per axis: 10 + 100 * 2 = 210 and 20 + 50 * 3 = 170. At 0.7, 24 gives 16.8 and so 16.
    // The 21 for size 30 relies on single precision, where the product rounds to 21; in double it
    // would fall just below and truncate to 20.
    const std::vector<SCase> cases = {
        {"font at scale 1", [&] { input.SetFont(24, "Face", 400); }, -24, 0, 0},
        {"position at scale 1", [&] { input.SetPosition(100, 50); }, -24, 100, 50},
        {"half scale", [&] { input.SetTransform(0, 0, 0.5f, 0.5f); }, -12, 50, 25},
        {"offset and double scale", [&] { input.SetTransform(10, 20, 2.0f, 3.0f); }, -48, 210, 170},
        // Truncated, not rounded.
        {"odd scale", [&] { input.SetTransform(0, 0, 0.7f, 0.7f); }, -16, 70, 35},
        {"new font under the transform", [&] { input.SetFont(30, "Face", 700); }, -21, 70, 35},
    };
    for (const SCase& c : cases) {
        c.act();
        EXPECT_EQ(input.GetCompositionFont().height, c.height) << c.what;
        EXPECT_EQ(input.GetCompositionPoint().x, c.x) << c.what;
        EXPECT_EQ(input.GetCompositionPoint().y, c.y) << c.what;
    }
    EXPECT_EQ(input.GetCompositionFont().weight, 700);
    // A face longer than the font record holds is cut, never inside a
    // two-byte character.
    const std::string longFace = std::string(30, 'f') + "\xd6\xd0" + "tail";
    // The two-byte character takes bytes 31 and 32 of the name, so a cut after byte 31 would leave
    // its first byte alone. The expected face stops at 30.
    input.SetFont(30, longFace.c_str(), 700);
    EXPECT_EQ(input.GetCompositionFont().face, std::string(30, 'f'));
    EXPECT_FALSE(input.IsOpen()) << "no window";
    input.Open();
    EXPECT_FALSE(input.IsOpen()) << "no window";
}

// ---- the library

const char* const kInputLibrary = R"(
library InputString
    function void SetIMEFont(int size, string face, int weight)
    function void SetIMEPosition(int x, int y)
    function void EnableInput()
    function void DisableInput()
    function void OpenIME()
    function void CloseIME()
    function bool IsIMEOpen()
    function string GetInputText()
    function void ClearInputText()
    function bool IsComposing()
    function bool UpdateCandidates()
end
)";

// Globals come first, then the library declarations, then main. The body is joined directly to the
// closing instructions, so it has to end with a newline. The final 0 is main's return value and
// does not show up in the stacks the tests expect.
std::string InputProgram(const std::string& body, const std::string& globals = "") {
    return globals + vmtest::kSystemLibraryThroughSleep + kInputLibrary + "function int main()\n" + body +
           "    Push 0\n    Return\nend\n";
}

class InputStringLibrary : public ::testing::Test {
protected:
    InputStringLibrary() {
        vant3vm::RegisterSystemLibrary();
        inputstring::CreateInputString();
    }
    // Undoes the process-wide registrations, so a later test does not meet this one's dispatcher,
    // machine libraries or main system.
    ~InputStringLibrary() override {
        inputstring::DestroyInputString();
        hllbinder::RegisterDispatcher("InputString", nullptr);
        vmtest::ForgetMachineLibraries();
        mainsystem::SetMainSystem(nullptr);
    }

    // The stack after the run, strings as their texts.
    std::vector<std::string> Run(const std::string& body, IInputString* service) {
        // Start can fail with a fatal assertion, which leaves only Start itself, hence the check
        // before the machine is used. The service and the main system are set before RunToHalt
        // because the library calls look for them while the program runs. A null service is simply
        // not registered, which is how a program without a window is tested.
        vmtest::CVMFixture f;
        f.Start(InputProgram(body));
        if (::testing::Test::HasFatalFailure()) return {};
        if (service) f.system.Register(mainwindow::kIID_IInputString, service);
        mainsystem::SetMainSystem(&f.system);
        f.RunToHalt();
        // Exactly one dialog is expected, the one for reaching the end of main; an additional
        // message from the machine fails the test.
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
        std::vector<std::string> out;
        vant3vm::CPageTable& table = f.Vm().GetPageTable();
        for (const int32_t word : f.Stack()) {
            // A string lies on the stack as its page number, so a positive word that names a
            // string page is shown as quoted text and other words as decimals. An integer that
            // happened to equal such a page number would be shown as text too; the programs run
            // here leave only strings and zeros. The quotes keep an empty string visible as ''.
            const vant3vm::CStringPage* text = word > 0 ? table.GetStringPage(word) : nullptr;
            out.push_back(text ? "'" + std::string(text->Get() ? text->Get() : "") + "'" : std::to_string(word));
        }
        return out;
    }
};

TEST_F(InputStringLibrary, ScriptsReachTheWindowsService) {
    CInputString service;
    service.Enable();
    service.AppendText("ab");
    // Only calls that return a value leave a word behind, so the seven expected entries are the
    // four reads followed by the three flags. The third read comes after DisableInput and still
    // gives the text; the fourth comes after the clear. Arguments are pushed in declaration order.
    const std::string body = R"(
    CallHll InputString.GetInputText, 0
    CallHll InputString.GetInputText, 0
    CallHll InputString.DisableInput, 0
    CallHll InputString.GetInputText, 0
    CallHll InputString.ClearInputText, 0
    CallHll InputString.GetInputText, 0
    CallHll InputString.IsComposing, 0
    CallHll InputString.OpenIME, 0
    CallHll InputString.IsIMEOpen, 0
    CallHll InputString.UpdateCandidates, 0
    Push 24
    NewString "Gothic"
    Push 400
    CallHll InputString.SetIMEFont, 0
    Push 3
    Push 4
    CallHll InputString.SetIMEPosition, 0
    CallHll InputString.EnableInput, 0
)";
    // Reading does not clear; without a window the input method is never
    // open and offers no candidates.
    EXPECT_EQ(Run(body, &service), (std::vector<std::string>{"'ab'", "'ab'", "'ab'", "''", "0", "0", "0"}));
    EXPECT_EQ(service.GetCompositionFont().height, -24);
    EXPECT_EQ(service.GetCompositionFont().face, "Gothic");
    EXPECT_EQ(service.GetCompositionPoint().x, 3);
    EXPECT_EQ(service.GetCompositionPoint().y, 4);
    // The script disabled input and enabled it again at its end, so the append is taken only if
    // EnableInput reached this object. The earlier text was cleared on the way, which leaves "c"
    // alone.
    service.AppendText("c");
    EXPECT_STREQ(service.GetText(), "c") << "enabled by the script";
}

TEST_F(InputStringLibrary, WithoutTheWindowEveryFunctionIsNeutral) {
    const std::string body = R"(
    CallHll InputString.EnableInput, 0
    CallHll InputString.GetInputText, 0
    CallHll InputString.IsIMEOpen, 0
    CallHll InputString.IsComposing, 0
    CallHll InputString.UpdateCandidates, 0
)";
    EXPECT_EQ(Run(body, nullptr), (std::vector<std::string>{"''", "0", "0", "0"}));
    vant3vm::SVMValue result;
    // The function count is one past the last valid index, so this is the nearest call that must
    // be refused.
    inputstring::InputStringDispatch(&result, inputstring::kInputFunctionCount, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
}

// ---- typing into a real window

enum InputOutcome : int { kTyped = 0, kTypingNoSdl, kTypingNoWindow, kTypingXdotoolFailed, kTypingNotSeen };

// Indexed by InputOutcome, so the texts have to stay in the order of the enumerators, and a new
// outcome needs its text at the same place.
constexpr const char* kInputOutcomeText[] = {
    "typed text seen", "the SDL back end did not start", "the main window was not created", "xdotool failed",
    "the script did not see the typed text",
};

// The script enables input, then pumps the window until the text is what
// was typed (or about ten seconds pass); the comparison stays on the stack,
// and the script ends the game, which closes the window.
const char* const kTypingBody = R"(
    CallHll InputString.EnableInput, 0
loop:
    CallHll system.PumpMessages, 0
    CallHll InputString.GetInputText, 0
    NewString "hello"
    StringEqual
    IfNotZero seen
    PushGlobalPage
    Push 0
    VariableInc
    PushGlobalPage
    Push 0
    Ref 1
    Push 2000
    IntLess
    IfZero timeout
    Push 5
    CallHll system.Sleep, 0
    Jump loop
seen:
    Push 1
    Jump finish
timeout:
    Push 0
finish:
    Push 0
    CallHll system.Exit, 0
)";

// Runs in the child process and returns an InputOutcome as its result. The environment is set
// first because SDL reads the display and driver names when it starts.
int RunTypingScenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!platform::SelectWindowBackend(platform::WindowBackend::Sdl) ||
        platform::ActiveWindowBackend() != platform::WindowBackend::Sdl)
        return kTypingNoSdl;
    testsupport::CWindowTestSystem system;
    testsupport::CRecordingServiceLink link;
    mainwindow::SetSystemServiceLink(&link);
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kTypingNoWindow;
    window->PumpMessages(false);
    // Typed before anything is pumped again: the keys wait in the queue
    // until the script pumps.
    if (testsupport::XdotoolOnWindow("WindowTest", {"windowfocus", "--sync",
                                 "%1", "type", "--delay", "20", "hello"}) != 0)
        return kTypingXdotoolFailed;

    vant3vm::RegisterSystemLibrary();
    inputstring::CreateInputString();
    vmtest::CVMFixture f;
    // The script addresses its counter as slot 0 of the global page, so tries has to remain the
    // first global. With 5 ms of sleep per round, the limit of 2000 rounds gives the ten seconds.
    f.WriteCode(InputProgram(kTypingBody, "global int tries\n"));
    // Hands the real window's services to the machine's own system under the same ids, so that the
    // script's calls act on the window just typed into.
    for (const GUID& id : {kIID_IWinMsg, kIID_IShutdown, mainwindow::kIID_IInputString})
        f.system.Register(id, system.QueryInterface(id));
    if (!f.Init({kIID_IWinMsg, kIID_IShutdown})) return kTypingNotSeen;
    mainsystem::SetMainSystem(&f.system);
    f.RunToHalt();
    const std::vector<int32_t> stack = f.Stack();
    // The script leaves 1 when it saw the text and 0 on timeout; a stack with anything more also
    // counts as not seen.
    return stack == std::vector<int32_t>{1} ? kTyped : kTypingNotSeen;
}

TEST(InputStringXvfb, TypedTextReachesAScriptThroughARealWindow) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    testsupport::CXvfb server;
    ASSERT_TRUE(server.Start());
    const int outcome = testsupport::RunInChildProcess([&] { return RunTypingScenario(server.Display()); });
    // A negative value means the child ended without returning an outcome. Both bounds are
    // asserted because the value indexes the text table below.
    ASSERT_GE(outcome, 0) << "the window process died";
    ASSERT_LT(outcome, static_cast<int>(std::size(kInputOutcomeText)));
    EXPECT_EQ(outcome, kTyped) << kInputOutcomeText[outcome];
}

}  // namespace
