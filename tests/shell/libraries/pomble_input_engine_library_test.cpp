/*
 * Tests the input library from whole scripts down to its parts: library calls in a headless
 * window, the pad record, the cursor settings file, the rules for hiding the cursor and the key
 * table. Input is loaded as a headless script and reaches the window only when its messages are
 * pumped. The engine is one object for the process and takes its services from the main system in
 * place when it is used, so tests destroy and create it again between runs. Time in the hiding
 * tests comes from a timer that they set by hand.
 */
#include "shell/libraries/pomble_input_engine_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/savedata.h"
#include "graphics/graph_engine.h"
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/input_devices.h"
#include "platform/window/keymap.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/services.h"
#include "support/notice_capture.h"
#include "support/script_library_declarations.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/system_library.h"

namespace {

using pomble::CJoystick;
using pomble::CMouseCursor;

// The four ints are global slots 0 to 3. Scripts pass them by reference as the global page and the
// slot number, and Run copies them out after the end of main.
const std::string kPombleLibrary = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
)" + std::string(testsupport::kPombleInputEngineLibrary) + R"(global int v0
global int v1
global int v2
global int v3
)";

// A float result lies on the stack as its bit pattern, so expectations have to be given in the
// same form: -1.0f is 0xBF800000.
int32_t FloatWord(float value) { return std::bit_cast<int32_t>(value); }

// Sets the first two axes and the given buttons, counted from 0; the other axes keep the defaults
// of the state.
platform::SJoypadState Pad(int32_t x, int32_t y, std::vector<int> buttons = {}) {
    platform::SJoypadState pad;
    pad.axes[0] = x;
    pad.axes[1] = y;
    for (const int b : buttons) pad.buttons[b] = true;
    return pad;
}

// Counts the polls the engine asks for.
class CCountingJoystick final : public common::SuicideRefCounter<pomble::IJoystick> {
public:
    // Keeps a bare pointer and takes no reference, so the inner joystick has to outlive its
    // wrapper.
    explicit CCountingJoystick(pomble::IJoystick* inner) : m_inner(inner) {}
    bool Poll() override {
        ++polls;
        return m_inner->Poll();
    }
    int GetCount() override { return m_inner->GetCount(); }
    bool IsButtonDown(int pad, int state) override { return m_inner->IsButtonDown(pad, state); }
    float GetAxis(int pad, int axis) override { return m_inner->GetAxis(pad, axis); }
    int polls = 0;

private:
    pomble::IJoystick* m_inner;
};

// The engine, its dispatcher, the main system pointer and the headless pads are all shared by the
// process. SetUp starts each test with no pads and a new engine, and TearDown removes the engine
// before the base class takes down the window that it reads from.
class InputEngineLibrary : public testsupport::CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        vant3vm::RegisterSystemLibrary();
        pomble::CreateInputEngine();
        platform::headless::SetJoypads({});
    }
    void TearDown() override {
        pomble::DestroyInputEngine();
        hllbinder::RegisterDispatcher("PombleInputEngine", nullptr);
        vmtest::ForgetMachineLibraries();
        mainsystem::SetMainSystem(nullptr);
        platform::headless::SetJoypads({});
        CMainWindowTest::TearDown();
    }

    struct SRun {
        std::vector<int32_t> stack;
        std::vector<int32_t> globals;
    };
    // Runs the body with the window's services (when withServices) and the
    // extra ones given.
    SRun Run(const std::string& body, bool withServices, const std::vector<std::pair<GUID, void*>>& extra) {
        // Each run has a machine with a main system of its own, apart from the window's m_system.
        // The library therefore finds just the services registered below, and a run without any
        // shows how it behaves unbound.
        vmtest::CVMFixture f;
        // The closing Push 0 is main's return value. It is not among the words read afterwards, so
        // a body whose calls have no results gives an empty stack.
        f.Start(std::string(kPombleLibrary) + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
        if (::testing::Test::HasFatalFailure()) return {};
        if (withServices) {
            // The services still belong to the window fixture; the machine's system is only given
            // their pointers.
            for (const GUID& id : {mainwindow::kIID_IInputDevice, kIID_IWindowActive, mainwindow::kIID_IMouseWheel,
                                   mainwindow::kIID_IMouseCursorPos})
                f.system.Register(id, m_system.QueryInterface(id));
        }
        for (const auto& [id, service] : extra) f.system.Register(id, service);
        // Has to be in place before main runs, because the library looks for its services there.
        mainsystem::SetMainSystem(&f.system);
        f.RunToHalt();
        // The notice of main's end must be the only dialog; an error reported by the machine would
        // add another.
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
        SRun run;
        run.stack = f.Stack();
        for (int32_t slot = 0; slot < 4; ++slot) run.globals.push_back(vmtest::GlobalSlot(f, slot));
        // The system is part of the local fixture and goes with it on return, so the global
        // pointer must not be left on it.
        mainsystem::SetMainSystem(nullptr);
        return run;
    }
    // Loading alone does not bring the input to the window; the pumping does. A fatal failure in
    // here ends only this function, and the calling test goes on.
    void Deliver(const std::string& script) {
        std::string error;
        ASSERT_TRUE(platform::headless::LoadInputScript(script, &error)) << error;
        for (int i = 0; i < 5; ++i) m_window->PumpMessages(false);
    }
};

// The cases share one window, joystick and cursor, and what one leaves behind is there for the
// next. The checks after the loop rely on this too: they look for the position and the hiding set
// in the third case.
TEST_F(InputEngineLibrary, EveryFunctionThroughTheWindowsServices) {
    ASSERT_TRUE(MakeWindow());
    CJoystick* joystick = new CJoystick();
    CCountingJoystick counting(joystick);
    CMouseCursor cursor(CreateSaveData());
    struct SCase {
        const char* what;
        std::string input;  // headless input script, delivered before the run
        std::vector<platform::SJoypadState> pads;
        std::string body;
        std::vector<int32_t> stack;
        std::vector<int32_t> globals;
        int polls;
    };
    const std::string cursorPos = "    PushGlobalPage\n    Push 0\n    PushGlobalPage\n    Push 1\n"
                                  "    CallHll PombleInputEngine.GetCursorPos, 0\n";
    // A is pressed in the first case and not let go in any, yet the last one expects 0 for key 65,
    // because the window has lost the focus. F10 and F24 are pressed as well, but 121 and 135 are
    // expected to read as 0. In the joypad case button 0 answers as state 5, while state 37, pad 1
    // and axis 5 lie outside what exists and give 0. One poll serves all reads before ResetJoypad
    // and a second one the read after it, hence 2.
    const std::vector<SCase> cases = {
        {"keys, cursor and wheel in the active window",
         "+0 focus in\n+0 move 300 200\n+0 wheel 2\n+0 key down A\n+0 key down F10\n+0 key down F24\n", {},
         cursorPos + "    Push 65\n    CallHll PombleInputEngine.IsKeyDown, 0\n"
                     "    Push 121\n    CallHll PombleInputEngine.IsKeyDown, 0\n"
                     "    Push 135\n    CallHll PombleInputEngine.IsKeyDown, 0\n"
                     "    Push 66\n    CallHll PombleInputEngine.IsKeyDown, 0\n"
                     "    PushGlobalPage\n    Push 2\n    PushGlobalPage\n    Push 3\n"
                     "    CallHll PombleInputEngine.GetWheel, 0\n",
         {1, 1, 0, 0, 0}, {300, 200, 2, 0}, 0},
        {"the wheel reset", "+0 wheel -1\n", {},
         "    CallHll PombleInputEngine.ResetWheel, 0\n"
         "    PushGlobalPage\n    Push 2\n    PushGlobalPage\n    Push 3\n    CallHll PombleInputEngine.GetWheel, 0\n",
         {}, {0, 0, 0, 0}, 0},
        {"cursor set in view coordinates, hidden by the game", "", {},
         "    Push 400\n    Push 300\n    CallHll PombleInputEngine.SetCursorPos, 0\n"
         "    CallHll PombleInputEngine.IsHideCursorByGame, 0\n"
         "    Push 1\n    CallHll PombleInputEngine.SetHideCursorByGame, 0\n"
         "    CallHll PombleInputEngine.IsHideCursorByGame, 0\n    CallHll PombleInputEngine.HideCursorByKey, 0\n" +
             cursorPos,
         {1, 0, 1, 1, 1}, {400, 300, 0, 0}, 0},
        // Polled once until the reset: the pad let go in between is not seen.
        {"joypads polled on demand", "", {Pad(0, 32768, {0})},
         "    CallHll PombleInputEngine.GetJoypadCount, 0\n"
         "    Push 0\n    Push 1\n    CallHll PombleInputEngine.IsJoypadDown, 0\n"
         "    Push 0\n    Push 5\n    CallHll PombleInputEngine.IsJoypadDown, 0\n"
         "    Push 0\n    Push 0\n    CallHll PombleInputEngine.GetJoypadAxis, 0\n"
         "    Push 0\n    Push 5\n    CallHll PombleInputEngine.GetJoypadAxis, 0\n"
         "    Push 0\n    Push 37\n    CallHll PombleInputEngine.IsJoypadDown, 0\n"
         "    Push 1\n    Push 1\n    CallHll PombleInputEngine.IsJoypadDown, 0\n"
         "    Push 0\n    Push 3\n    CallHll PombleInputEngine.GetJoypadAxis, 0\n"
         "    CallHll PombleInputEngine.ResetJoypad, 0\n"
         "    Push 0\n    Push 2\n    CallHll PombleInputEngine.IsJoypadDown, 0\n",
         {1, 1, 1, FloatWord(-1.0f), 0, 0, 0, 0, 0}, {0, 0, 0, 0}, 2},
        {"inactive window", "+0 focus out\n", {},
         cursorPos + "    Push 65\n    CallHll PombleInputEngine.IsKeyDown, 0\n", {0, 0}, {0, 0, 0, 0}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver(c.input);
        platform::headless::SetJoypads(c.pads);
        // Comes after SetJoypads so that the joystick starts from the pads of this case.
        ASSERT_TRUE(joystick->Init());
        // Reset after Init, so that only the polls caused by the script are counted.
        counting.polls = 0;
        // Services are handed over as void pointers. Each object is first cast to the interface
        // its id stands for, so that the address is right when it is cast back.
        const SRun run = Run(c.body, true,
                             {{mainwindow::kIID_IJoystick, static_cast<pomble::IJoystick*>(&counting)},
                              {mainwindow::kIID_IHideMouseCursorByGame,
                               static_cast<pomble::IHideMouseCursorByGame*>(&cursor)}});
        EXPECT_EQ(run.stack, c.stack);
        EXPECT_EQ(run.globals, c.globals);
        EXPECT_EQ(counting.polls, c.polls);
        // The next run binds anew.
        pomble::DestroyInputEngine();
        pomble::CreateInputEngine();
    }
    EXPECT_FALSE(platform::IsPointerShown()) << "hidden by the game";
    platform::SPoint screen;
    ASSERT_TRUE(platform::GetCursorPos(screen));
    // The script set the position in view coordinates while the platform reports the screen's, so
    // the point is converted before it is compared.
    ASSERT_TRUE(platform::ScreenToClient(Handle(), screen));
    EXPECT_EQ(screen.x, 400);
    EXPECT_EQ(screen.y, 300);
    // Gives up the reference that came with new, after the counting wrapper has made its last
    // call.
    joystick->Release();
}

// The reads the parts engine takes through the shell: the pointer in the
// picture's pixels (known while inactive too), the activity and the wheel.
TEST_F(InputEngineLibrary, ThePartsEngineReadsPointerActivityAndWheel) {
    ASSERT_TRUE(MakeWindow());
    pomble::CInputEngine* engine = pomble::GetInputEngine();
    ASSERT_NE(engine, nullptr);
    int x = -1, y = -1, forward = -1, backward = -1;
    // The main system with the services is not set yet. Both reads fail, and the wheel count is
    // set to 0 instead of keeping its -1.
    EXPECT_FALSE(engine->GetMousePos(x, y)) << "unbound";
    EXPECT_FALSE(engine->GetWheelCounts(forward, backward));
    EXPECT_EQ(forward, 0);
    vmtest::CVMFixture f;
    for (const GUID& id : {mainwindow::kIID_IInputDevice, kIID_IWindowActive, mainwindow::kIID_IMouseWheel})
        f.system.Register(id, m_system.QueryInterface(id));
    mainsystem::SetMainSystem(&f.system);
    Deliver("+0 focus in\n+0 move 300 200\n+0 wheel 2\n");
    ASSERT_TRUE(engine->GetMousePos(x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_TRUE(engine->IsWindowActive());
    ASSERT_TRUE(engine->GetWheelCounts(forward, backward));
    EXPECT_EQ(forward, 2);
    EXPECT_EQ(backward, 0);
    Deliver("+0 focus out\n");
    EXPECT_FALSE(engine->IsWindowActive());
    // The script's GetCursorPos gives 0 in an inactive window; this read still succeeds and keeps
    // the last position.
    ASSERT_TRUE(engine->GetMousePos(x, y));
    EXPECT_EQ(x, 300);
    // The services were registered with a local system, so the pointer is cleared and the engine
    // bound to them is replaced before that system is destroyed.
    mainsystem::SetMainSystem(nullptr);
    pomble::DestroyInputEngine();
    pomble::CreateInputEngine();
}

// Full screen on a taller screen letterboxes the picture between bars: the
// game reads the pointer in the picture's pixels.
TEST_F(InputEngineLibrary, TheCursorIsReadInThePixelsOfALetterboxedPicture) {
    platform::headless::SetScreenSize(1920, 1200);
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(m_window->EnterFullScreen());
    ASSERT_TRUE(m_window->PumpMessages(false));
    auto* engine = static_cast<IGraphEngine*>(m_window->QueryService(mainwindow::kIID_IGraphEngine));
    // The engine is created only if it does not exist yet, and one picture is presented before the
    // pointer is read. Any step that fails makes the whole value false and turns the test into a
    // skip.
    const bool drawn = engine && (engine->IsCreated() || engine->Create()) && m_window->Present();
    const std::string cursorPos = "    PushGlobalPage\n    Push 0\n    PushGlobalPage\n    Push 1\n"
                                  "    CallHll PombleInputEngine.GetCursorPos, 0\n";
    // At 1.5 times its size the picture fills 1920 by 1080 of the 1200 rows, which leaves bars of
    // 60 rows above and below. A pointer at (152, 137) gives 152 / 1.5 = 101 and (137 - 60) / 1.5
    // = 51, fractions dropped. One at (10, 30) lies in the upper bar: the call answers 0 but still
    // stores 6 and (30 - 60) / 1.5 = -20.
    const struct {
        const char* input;
        std::vector<int32_t> stack;
        std::vector<int32_t> globals;
    } cases[] = {
        // View pixel (101, 51): 1.5 times as large, 60 rows down.
        {"+0 focus in\n+0 move 152 137\n", {1}, {101, 51, 0, 0}},
        {"+0 move 10 30\n", {0}, {6, -20, 0, 0}},
    };
    for (const auto& c : cases) {
        // Leaves the loop and not the test, so that the clean-up below still happens.
        if (!drawn) break;
        SCOPED_TRACE(c.input);
        Deliver(c.input);
        const SRun run = Run(cursorPos, true, {});
        EXPECT_EQ(run.stack, c.stack);
        EXPECT_EQ(run.globals, c.globals);
        pomble::DestroyInputEngine();
        pomble::CreateInputEngine();
    }
    m_window->View().ReleaseEngine();
    platform::headless::SetScreenSize(0, 0);
    // Stands last because GTEST_SKIP returns at once; further up it would leave the changed screen
    // size to the tests that follow.
    if (!drawn) GTEST_SKIP() << "no headless graphics device";
}

// Run registers no services here. The ten calls leave eight words, since two of the functions have
// no result, and each word has to be 0.
TEST_F(InputEngineLibrary, UnboundEveryFunctionIsNeutral) {
    const std::string body =
        "    PushGlobalPage\n    Push 0\n    PushGlobalPage\n    Push 1\n    CallHll PombleInputEngine.GetCursorPos, 0\n"
        "    Push 1\n    Push 2\n    CallHll PombleInputEngine.SetCursorPos, 0\n"
        "    Push 1\n    CallHll PombleInputEngine.SetHideCursorByGame, 0\n"
        "    CallHll PombleInputEngine.IsHideCursorByGame, 0\n"
        "    Push 65\n    CallHll PombleInputEngine.IsKeyDown, 0\n"
        "    CallHll PombleInputEngine.GetJoypadCount, 0\n"
        "    Push 0\n    Push 1\n    CallHll PombleInputEngine.IsJoypadDown, 0\n"
        "    Push 0\n    Push 0\n    CallHll PombleInputEngine.GetJoypadAxis, 0\n"
        "    CallHll PombleInputEngine.HideCursorByKey, 0\n    CallHll PombleInputEngine.ResetJoypad, 0\n";
    const SRun run = Run(body, false, {});
    EXPECT_EQ(run.stack, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    vant3vm::SVMValue result;
    // Function numbers start at 0, so the count is the first number without a function; the
    // dispatcher has to mark the result invalid.
    pomble::InputEngineDispatch(&result, pomble::kPombleFunctionCount, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
}


// ---- the pad record

TEST(InputEnginePadRecord, ThresholdsStatesAndTheDeadZone) {
    struct SCase {
        const char* what;
        int32_t x, y, z;
        int button;  // -1: none
        std::vector<int> states;  // states set among 1 to 36
        float axisX;
        bool input;
    };
    // Axes run from 0 to 65535 with rest at 32768, and an axis value is (v - 32768) / 32768.
    // States 1 to 4 are left, right, up and down, set in the outer thirds: 21844 is left and 21845
    // is not. Whether there was input is judged separately by a dead zone. That is why 21845, at
    // about -0.33, is input without any state, while Z moved by 4915, just under 0.15, is none and
    // by 8192, which is 0.25, is.
    const std::vector<SCase> cases = {
        {"at rest", 32768, 32768, 32768, -1, {}, 0.0f, false},
        {"fully left", 0, 32768, 32768, -1, {1}, -1.0f, true},
        {"just inside the left third", 21844, 32768, 32768, -1, {1}, (21844 - 32768) / 32768.0f, true},
        {"at the left threshold", 21845, 32768, 32768, -1, {}, (21845 - 32768) / 32768.0f, true},
        {"right and up", 43691, 0, 32768, -1, {2, 3}, (43691 - 32768) / 32768.0f, true},
        {"down", 32768, 65535, 32768, -1, {4}, 0.0f, true},
        {"Z at 0.15 is no input", 32768, 32768, 32768 + 4915, -1, {}, 0.0f, false},
        {"Z at 0.25 is input", 32768, 32768, 32768 + 8192, -1, {}, 0.0f, true},
        {"button 31", 32768, 32768, 32768, 31, {36}, 0.0f, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t axes[4] = {c.x, c.y, c.z, 32768};
        bool buttons[32] = {};
        // Button n answers as state n + 5, after the four directions, so button 31 is the last
        // state, 36.
        if (c.button >= 0) buttons[c.button] = true;
        pomble::SJoypadReading reading;
        EXPECT_EQ(pomble::ReadJoypadRecord(axes, buttons, reading), c.input);
        std::vector<int> set;
        // Starts at 0 although no state has that number: were it set, it would show up as a
        // difference from the expected list.
        for (int i = 0; i < 37; ++i)
            if (reading.states[static_cast<size_t>(i)]) set.push_back(i);
        EXPECT_EQ(set, c.states);
        EXPECT_FLOAT_EQ(reading.axes[0], c.axisX);
    }
}

// ---- the settings file

TEST(InputEngineCursorFile, VersionsZeroToTwoAreReadAndOthersRefused) {
    struct SCase {
        const char* what;
        std::string tag;
        int32_t version;
        std::vector<int32_t> values;
        bool ok;
        std::vector<int> settings;
    };
    // A file of version n carries n + 1 values, and settings that the version does not know come
    // out as 0. A refused image leaves all three at 0. A value other than 1 counts as off without
    // making the image invalid.
    const std::vector<SCase> cases = {
        {"version 0", "AMC", 0, {1}, true, {1, 0, 0}},
        {"version 1", "AMC", 1, {1, 1}, true, {1, 1, 0}},
        {"version 2", "AMC", 2, {0, 1, 1}, true, {0, 1, 1}},
        {"version 3", "AMC", 3, {1, 1, 1, 1}, false, {0, 0, 0}},
        {"negative version", "AMC", -1, {1}, false, {0, 0, 0}},
        {"version 2 cut short", "AMC", 2, {1, 1}, false, {0, 0, 0}},
        {"another tag", "AWS", 2, {1, 1, 1}, false, {0, 0, 0}},
        {"2 is not 1", "AMC", 0, {2}, true, {0, 0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The image is the tag with a closing zero byte, the version and then the values, each int
        // with its low byte first.
        std::vector<uint8_t> bytes(c.tag.begin(), c.tag.end());
        bytes.push_back(0);
        auto put = [&bytes](int32_t v) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        };
        put(c.version);
        for (const int32_t v : c.values) put(v);
        CMouseCursor cursor(common::CInterfacePtr<ISaveData>{});
        // All settings are on beforehand, so a 0 afterwards shows that ParseImage cleared it; from
        // the defaults it could not be told from a setting left untouched.
        for (int i = 0; i < 3; ++i) cursor.SetValue(i, 1);
        EXPECT_EQ(cursor.ParseImage(bytes), c.ok);
        for (int i = 0; i < 3; ++i) {
            int value = -1;
            ASSERT_TRUE(cursor.GetValue(i, &value));
            EXPECT_EQ(value, c.settings[static_cast<size_t>(i)]) << "setting " << i;
        }
    }
}

TEST(InputEngineCursorFile, SavedAndLoadedAndAnUnreadableFileIsAReadFailure) {
    testsupport::CTempDir dir;
    mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
    testsupport::CNoticeCapture notices;
    {
        CMouseCursor cursor(CreateSaveData());
        // A missing file is no failure, and this Load also matters for the Save below: without a
        // Load before it, Save does not write.
        EXPECT_TRUE(cursor.Load()) << "no file yet";
        cursor.SetValue(0, 1);
        cursor.SetValue(2, 1);
        ASSERT_TRUE(cursor.Save());
        // Four bytes of tag, four of version and three values of four bytes each.
        EXPECT_EQ(cursor.MakeImage().size(), 20u);
    }
    // A second object, so that the values can only have come from the file.
    CMouseCursor loaded(CreateSaveData());
    ASSERT_TRUE(loaded.Load());
    int values[3] = {};
    for (int i = 0; i < 3; ++i) loaded.GetValue(i, &values[i]);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 1);
    // The settings are numbered 0 to 2, and any other number is refused.
    EXPECT_FALSE(loaded.SetValue(3, 1));
    EXPECT_TRUE(notices.Notices().empty());
    dir.WriteFile(pomble::kMouseCursorSettingFile, "");
    // An empty file is not treated like a missing one: Load fails and gives exactly one notice.
    EXPECT_FALSE(loaded.Load());
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(notices.Notices()[0], testsupport::Cp("存档文件【 MouseCursorSetting.sav 】\n读取失败"));
    // The save folder is shared by the process and must not go on naming the temporary one.
    mainsystem::SetSaveFolder("");
}

// The settings in hand before a load are the defaults, not the player's: they
// are not saved over the file. A file that fails to load is kept aside by the
// save that replaces it.
TEST(InputEngineCursorFile, NothingIsSavedBeforeALoadAndADamagedFileIsKeptAside) {
    testsupport::CTempDir dir;
    mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
    testsupport::CNoticeCapture notices;
    std::string players;
    {
        CMouseCursor cursor(CreateSaveData());
        cursor.SetValue(1, 1);
        // The image is taken from the object and written by hand, since Save would not write it
        // without a Load.
        const std::vector<uint8_t> image = cursor.MakeImage();
        players.assign(image.begin(), image.end());
    }
    dir.WriteFile(pomble::kMouseCursorSettingFile, players);
    {
        CMouseCursor unloaded(CreateSaveData());
        // Save answers true although it leaves the file alone, so its result does not tell whether
        // anything was written.
        EXPECT_TRUE(unloaded.Save());
        EXPECT_EQ(dir.ReadFile(pomble::kMouseCursorSettingFile), players);
    }
    // Two of the 20 bytes are missing, which cuts the last value short.
    const std::string damaged = players.substr(0, players.size() - 2);
    dir.WriteFile(pomble::kMouseCursorSettingFile, damaged);
    CMouseCursor cursor(CreateSaveData());
    EXPECT_FALSE(cursor.Load());
    cursor.SetValue(2, 1);
    // A Load that failed still counts as one: this Save does write, after moving the damaged file
    // aside.
    EXPECT_TRUE(cursor.Save());
    EXPECT_EQ(dir.ReadFile(std::string(pomble::kMouseCursorSettingFile) + ".broken"), damaged);
    CMouseCursor next(CreateSaveData());
    EXPECT_TRUE(next.Load());
    int value = 0;
    ASSERT_TRUE(next.GetValue(2, &value));
    EXPECT_EQ(value, 1);
    // Unlike the empty file in the test before, a file cut short makes Load fail without a notice.
    EXPECT_TRUE(notices.Notices().empty());
    mainsystem::SetSaveFolder("");
}

// ---- hiding the cursor

class CStepTimer final : public ITimer {
public:
    // Returns what the test last stored, so time stands still between steps and exact delays can
    // be tried.
    uint32_t GetTime() override { return now; }
    uint32_t now = 0;
};

// Makes no input engine, unlike the fixture above; a test that needs one creates and destroys it
// itself.
class InputEngineCursor : public testsupport::CMainWindowTest {};

TEST_F(InputEngineCursor, IdleKeyPadAndGameHidingOnTheVirtualClock) {
    ASSERT_TRUE(MakeWindow());
    std::string error;
    ASSERT_TRUE(platform::headless::LoadInputScript("+0 focus in\n+0 move 100 100\n", &error)) << error;
    for (int i = 0; i < 5; ++i) m_window->PumpMessages(false);
    // Declared before the cursor, which is given its address, so that it is destroyed after it.
    CStepTimer timer;
    CMouseCursor cursor(common::CInterfacePtr<ISaveData>{});
    cursor.SetTimer(&timer);
    // All three settings are on, so that none of the ways of hiding is held back by its setting.
    for (int i = 0; i < 3; ++i) cursor.SetValue(i, 1);
    int x = 100;
    struct SStep {
        const char* what;
        uint32_t at;
        std::function<void()> act;
        bool shown;
    };
    const platform::WindowHandle window = Handle();
    // Each move goes five pixels further, because only a changed position counts as movement. The
    // cursor learns of it in the Tick after the messages are pumped.
    auto move = [&] {
        x += 5;
        ASSERT_TRUE(platform::headless::LoadInputScript("+0 move " + std::to_string(x) + " 100\n"));
        m_window->PumpMessages(false);
        cursor.Tick(window);
    };
    auto tick = [&] { cursor.Tick(window); };
    // The idle delay ends at exactly 3000 ms, not at 2999. The key at 3200 holds off the pad for a
    // second: 4100 is 900 ms later and is ignored, 4200 is 1000 ms later and hides. Hiding by the
    // game outranks movement and ends only when the game takes it back. At 9000 the cursor has
    // been still for longer than the delay, but an open menu keeps it shown.
    const std::vector<SStep> steps = {
        {"first sight", 0, tick, true},
        {"idle 2999 ms", 2999, tick, true},
        {"idle 3000 ms", 3000, tick, false},
        {"moved", 3100, move, true},
        {"a key", 3200, [&] { cursor.HideByKey(); }, false},
        {"still", 3300, tick, false},
        {"moved after the key", 3400, move, true},
        {"a pad within a second of the key", 4100, [&] { cursor.HideByPad(); }, true},
        {"a pad after a second", 4200, [&] { cursor.HideByPad(); }, false},
        {"moved after the pad", 4300, move, true},
        {"hidden by the game", 4400, [&] { cursor.SetHiddenByGame(true); }, false},
        {"moving does not bring it back", 4500, move, false},
        {"the game shows it", 4600, [&] { cursor.SetHiddenByGame(false); }, true},
        {"the menu is open", 9000, [&] { cursor.SetMenuOpen(true); tick(); }, true},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        // The clock is set before the step acts, since the cursor reads the time while it acts;
        // the steps build on each other and cannot be reordered.
        timer.now = step.at;
        step.act();
        EXPECT_EQ(cursor.IsShown(), step.shown);
        // The cursor's own answer and the platform's pointer are both checked, as one could change
        // without the other.
        EXPECT_EQ(platform::IsPointerShown(), step.shown);
    }
}

// ---- the key table

TEST(InputEngineKeyTable, ScancodesGiveTheVirtualKeysScriptsUse) {
    // SDL scancodes are USB usage ids.
    struct SCase {
        const char* key;
        int scancode;
        int virtualKey;
    };
    // Letters and digits have their ASCII codes as virtual keys. Scancodes put 0 after 9, so "1"
    // is 30 and "0" is 39, and they jump between F12 (69) and F13 (104), where the virtual keys
    // run on from 0x7B to 0x7C. The left and right modifiers share one generic code here.
    const std::vector<SCase> cases = {
        {"A", 4, 'A'},          {"Z", 29, 'Z'},          {"1", 30, '1'},          {"0", 39, '0'},
        {"Return", 40, 0x0D},   {"Escape", 41, 0x1B},    {"Backspace", 42, 0x08}, {"Tab", 43, 0x09},
        {"Space", 44, 0x20},    {"minus", 45, 0xBD},     {"equals", 46, 0xBB},    {"[", 47, 0xDB},
        {"]", 48, 0xDD},        {"backslash", 49, 0xDC}, {";", 51, 0xBA},        {"'", 52, 0xDE},
        {"`", 53, 0xC0},        {",", 54, 0xBC},         {".", 55, 0xBE},         {"/", 56, 0xBF},
        {"F1", 58, 0x70},       {"F9", 66, 0x78},        {"F10", 67, 0x79},       {"F12", 69, 0x7B},
        {"Insert", 73, 0x2D},   {"Home", 74, 0x24},      {"Page Up", 75, 0x21},   {"Delete", 76, 0x2E},
        {"End", 77, 0x23},      {"Page Down", 78, 0x22}, {"Right", 79, 0x27},     {"Left", 80, 0x25},
        {"Down", 81, 0x28},     {"Up", 82, 0x26},        {"Num Lock", 83, 0x90},  {"KP /", 84, 0x6F},
        {"KP *", 85, 0x6A},     {"KP -", 86, 0x6D},      {"KP +", 87, 0x6B},      {"KP 1", 89, 0x61},
        {"KP 0", 98, 0x60},     {"KP .", 99, 0x6E},      {"F13", 104, 0x7C},      {"F24", 115, 0x87},
        {"Left Ctrl", 224, 0x11}, {"Left Shift", 225, 0x10}, {"Left Alt", 226, 0x12},
        {"Right Ctrl", 228, 0x11}, {"Right Shift", 229, 0x10}, {"Right Alt", 230, 0x12},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(platform::keymap::FromScancode(c.scancode).virtualKey, c.virtualKey) << c.key;
}

TEST_F(InputEngineCursor, LeftAndRightModifiersReadAsTheGenericKeyToo) {
    ASSERT_TRUE(MakeWindow());
    std::string error;
    ASSERT_TRUE(platform::headless::LoadInputScript("+0 focus in\n+0 key down RSHIFT\n+0 key down LCONTROL\n", &error))
        << error;
    for (int i = 0; i < 5; ++i) m_window->PumpMessages(false);
    // 0x8000 is the bit for a key that is down. Right Shift has to set 0x10 and 0xA1, and left
    // Control 0x11 and 0xA2.
    for (const int key : {0x10, 0xA1, 0x11, 0xA2}) EXPECT_NE(platform::GetKeyState(key) & 0x8000, 0) << key;
    // The opposite sides, 0xA0 and 0xA3, and Alt, 0x12, were not pressed and must stay up.
    for (const int key : {0xA0, 0xA3, 0x12}) EXPECT_EQ(platform::GetKeyState(key) & 0x8000, 0) << key;
}

TEST_F(InputEngineCursor, TheMenuBarKeepsTheCursorShownWhileItIsDown) {
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(pomble::CreateInputEngine());
    ASSERT_TRUE(m_window->AttachInputEngine());
    std::string error;
    ASSERT_TRUE(platform::headless::LoadInputScript("+0 focus in\n+0 move 100 100\n", &error)) << error;
    for (int i = 0; i < 5; ++i) m_window->PumpMessages(false);
    std::shared_ptr<CMouseCursor> cursor = pomble::GetInputEngine()->GetMouseCursor();
    CStepTimer timer;
    cursor->SetTimer(&timer);
    // Only hiding after idle time is switched on; hiding by the game works without a setting.
    ASSERT_TRUE(cursor->SetValue(0, 1));
    // Alt pressed and let go with no other key in between opens the menu bar, so both events go in
    // before the messages are pumped.
    auto pressAlt = [&] {
        platform::headless::InjectKey(platform::VK_MENU, true);
        platform::headless::InjectKey(platform::VK_MENU, false);
        m_window->PumpMessages(false);
    };
    auto pressEscape = [&] {
        platform::headless::InjectKey(platform::VK_ESCAPE, true);
        platform::headless::InjectKey(platform::VK_ESCAPE, false);
        m_window->PumpMessages(false);
    };
    struct SStep {
        const char* what;
        uint32_t at;
        std::function<void()> act;
        bool barDown;
        bool shown;
    };
    // While the bar is down it overrides both the idle time and the game, but the game's wish is
    // remembered: when Escape closes the bar at 9200, the cursor disappears at once. After the
    // game shows it again at 9300, the idle delay of 3000 ms ends at 12300.
    const std::vector<SStep> steps = {
        {"first sight", 0, [] {}, false, true},
        {"the bar comes down", 100, pressAlt, true, true},
        {"idle long past the delay with the bar down", 9000, [] {}, true, true},
        {"hidden by the game with the bar down", 9100, [&] { cursor->SetHiddenByGame(true); }, true, true},
        {"the game's hiding after the bar is put away", 9200, pressEscape, false, false},
        {"the game shows it again", 9300, [&] { cursor->SetHiddenByGame(false); }, false, true},
        {"idle after the bar", 12300, [] {}, false, false},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        timer.now = step.at;
        step.act();
        // Checked before the tick, so that a key press that failed to move the bar is not taken
        // for a fault of the cursor.
        ASSERT_EQ(!m_window->MenuBar().IsClosed(), step.barDown);
        m_window->TickCursor();
        EXPECT_EQ(cursor->IsShown(), step.shown);
        EXPECT_EQ(platform::IsPointerShown(), step.shown);
    }
    pomble::DestroyInputEngine();
}

TEST_F(InputEngineCursor, TheWindowOwnsTheReaderAndLoadsAndSavesTheCursorSettings) {
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(pomble::CreateInputEngine());
    // A pad is connected before the window attaches the engine, so the count of 0 below comes from
    // the setting and not from a lack of pads.
    platform::headless::SetJoypads({Pad(0, 32768)});
    ASSERT_TRUE(m_window->AttachInputEngine());
    auto* joystick = static_cast<pomble::IJoystick*>(m_system.QueryInterface(mainwindow::kIID_IJoystick));
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(joystick->GetCount(), 0) << "the ini's UseJoypad is off";
    auto* config = static_cast<pomble::IMouseCursorConfig*>(m_system.QueryInterface(mainwindow::kIID_IMouseCursorConfig));
    ASSERT_NE(config, nullptr);
    ASSERT_TRUE(config->SetValue(1, 1));
    m_window->SaveSystemData();
    // The next generation reads what the last one saved.
    pomble::DestroyInputEngine();
    ASSERT_TRUE(pomble::CreateInputEngine());
    ASSERT_TRUE(m_window->AttachInputEngine());
    // Asked for again because the earlier pointer belonged to the engine that was destroyed.
    config = static_cast<pomble::IMouseCursorConfig*>(m_system.QueryInterface(mainwindow::kIID_IMouseCursorConfig));
    int value = 0;
    ASSERT_TRUE(config->GetValue(1, &value));
    // The new engine started without this value, so it must have come through the file written by
    // SaveSystemData.
    EXPECT_EQ(value, 1);
    pomble::DestroyInputEngine();
    platform::headless::SetJoypads({});
}

}  // namespace
