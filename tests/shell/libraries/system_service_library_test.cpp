/*
 * Runs small VM script programs that call the SystemService library and checks the results left on
 * the script stack, in globals and in arrays, along with the calls that reach a recording window.
 * The helpers at the top assemble program text; the fixture's `Run` starts a program, registers
 * the fakes with a main system or leaves them out, runs to the end of main and copies the results
 * out. Other tests drive the service object directly, for its event queue, its settings image and
 * its dated save backups. The last test captures a drawn scene through a headless graphics engine.
 * The service, the main system, the save folder and the clock are process-wide state, so each test
 * puts back what it changed.
 */
#include "shell/libraries/system_service_library.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "foundation/savedata.h"
#include "shell/entry.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/services.h"
#include "shell/system_variables.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/script_library_declarations.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/system_library.h"

namespace {

using testsupport::kSystemServiceDeclarations;

// Builds the text that goes before each test's `main`. The order of the `global` lines fixes the
// slot numbers: v0 to v3 are slots 0 to 3, then s, a and b take 4, 5 and 6.
std::string SystemServiceProgramHead() {
    std::string text = "library system\n    function bool ResumeSave(string tag, string name, ref int result)\n"
                       "    function void ResumeLoad(string tag, string name)\nend\nlibrary SystemService\n";
    for (const char* declaration : kSystemServiceDeclarations) text += std::string("    function ") + declaration + "\n";
    text += "end\nglobal int v0\nglobal int v1\nglobal int v2\nglobal int v3\nglobal string s\n"
            "global array<int> a\nglobal array<int> b\n";
    return text;
}

// These must follow the order of the globals in `SystemServiceProgramHead`. A global inserted
// before `s` would make the tests store their pages in the wrong slots.
constexpr int kSlotS = 4;
constexpr int kSlotA = 5;
constexpr int kSlotB = 6;

// Pushes a reference as two values, the global page and then the slot, which is how the tests pass
// an int variable for a function to fill.
std::string VarRef(int slot) { return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }
// Used where the slot holds a string or array page rather than a plain int. The extra instruction
// works on the pair that `VarRef` has just pushed.
std::string ObjRef(int slot) { return VarRef(slot) + "    Ref 1\n"; }
// Arguments must be pushed before this, the first one first.
std::string Call(const std::string& name) { return "    CallHll SystemService." + name + ", 0\n"; }
std::string PushInt(int value) { return "    Push " + std::to_string(value) + "\n"; }
// The text goes through `vmtest::Literal`, so it can be placed in the program as a string literal.
std::string PushText(const std::string& text) { return "    NewString " + vmtest::Literal(text) + "\n"; }

// Records what reaches it and answers fixed values.
class CRecordingWindow final : public testsupport::CFakeMainWindow {
public:
    // Calls in the order they arrived. Only methods that act on the window add a line; the getters
    // answer silently, so a test can compare the whole list with the changes it expects.
    std::vector<std::string> calls;
    void Note(const std::string& call) { calls.push_back(call); }

    bool ResetWindowPlacement() override { Note("ResetWindowPlacement"); return true; }
    bool Present() override { Note("Present"); return true; }
    int GetViewWidth() override { return 1280; }
    int GetViewHeight() override { return 720; }
    int GetClientWidth() override { return 1920; }
    int GetClientHeight() override { return 1080; }
    int SetClientSize(int w, int h) override { Note("SetClientSize " + std::to_string(w) + " " + std::to_string(h)); return 0; }
    // `std::to_string` on a float prints six decimals, so a scale of 2 is noted as "SetScale
    // 2.000000".
    void SetScale(float scale) override { Note("SetScale " + std::to_string(scale)); }
    float GetScale() override { return 1.5f; }
    int SetWindowPosition(int x, int y) override { Note("SetWindowPosition " + std::to_string(x) + " " + std::to_string(y)); return 0; }
    int GetWindowX() override { return 11; }
    int GetWindowY() override { return 22; }
    bool IsFullScreen() override { return true; }
    bool EnterFullScreen() override { Note("EnterFullScreen"); return true; }
    // Answers false while `EnterFullScreen` answers true, so the script's results show that each
    // answer is passed through and not replaced by a constant.
    bool LeaveFullScreen() override { Note("LeaveFullScreen"); return false; }
    void SetFreeSize(bool on) override { Note(std::string("SetFreeSize ") + (on ? "1" : "0")); }
    bool IsFreeSize() override { return true; }
    bool SaveScreenImage(const char* path, int x, int y, int w, int h) override {
        Note(std::string("SaveScreenImage ") + path + " " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(w) + " " + std::to_string(h));
        return true;
    }
    int SetResizable(bool on) override { Note(std::string("SetResizable ") + (on ? "1" : "0")); return 0; }
};

// Knows the single index 0 and refuses others. The stored level outlives a run, because the
// fixture owns this object.
class CFakeDXOption final : public mainwindow::IDXOption {
public:
    bool SetValue(int index, int value) override {
        if (index != 0) return false;
        level = value;
        return true;
    }
    bool GetValue(int index, int* value) override {
        if (index != 0 || !value) return false;
        *value = level;
        return true;
    }
    int level = 0;
};

// Accepts indexes 0 to 4 and refuses the rest without touching `values`, so a script that sets
// index 9 gets 0 back when the fakes are bound.
class CFakeWindowSetting final : public mainwindow::IWindowSetting {
public:
    bool SetValue(int index, int value) override {
        if (index < 0 || index > 4) return false;
        values[index] = value;
        return true;
    }
    bool GetValue(int index, int* value) override {
        if (index < 0 || index > 4 || !value) return false;
        *value = values[index];
        return true;
    }
    int values[5] = {};
};

class CFakeOpenWeb final : public IOpenWeb {
public:
    void OpenWeb(const char*) override {}
    void OpenDocument(const char* path) override { opened.emplace_back(path); }
    std::vector<std::string> opened;
};

class SystemServiceLibrary : public ::testing::Test {
protected:
    // The graph is created before the service and destroyed after it.
    SystemServiceLibrary() {
        vant3vm::RegisterSystemLibrary();
        graph::CreateGraph();
        systemservice::CreateSystemService();
    }
    // Undoes the process-wide state so that the next test starts fresh. The fakes are members, so
    // they are still alive while this body destroys the service, and go only afterwards.
    ~SystemServiceLibrary() override {
        systemservice::DestroySystemService();
        graph::DestroyGraph();
        hllbinder::RegisterDispatcher("SystemService", nullptr);
        vmtest::ForgetMachineLibraries();
        mainsystem::SetMainSystem(nullptr);
        mainwindow::SetLocalTimeForTest(nullptr);
    }

    // A copy of what a run left behind, taken while its VM still existed, so tests can look at it
    // after the fixture is gone.
    struct SRun {
        std::vector<std::string> stack;  // ints as numbers, strings quoted
        std::vector<int32_t> globals;
        std::string s;
        std::vector<int32_t> a;
        std::vector<int32_t> b;
    };

    // stringsAt: stack positions holding string pages.
    SRun Run(const std::string& body, bool bound, const std::vector<size_t>& stringsAt, std::vector<int32_t> b = {}) {
        // Every run is a new generation of modules.
        systemservice::DestroySystemService();
        // A new service drops the flags, backup names and events of the run before. Two runs in
        // one test therefore share only the fakes and what the test hands over itself.
        systemservice::CreateSystemService();
        vmtest::CVMFixture f;
        f.Start(SystemServiceProgramHead() + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
        SRun run;
        // A fatal failure inside `Start` returns from `Start` alone, so it has to be tested for
        // here before the VM is used.
        if (::testing::Test::HasFatalFailure()) return run;
        // With `bound` false nothing is registered, so the service finds none of these interfaces
        // and the script sees its fallback answers.
        if (bound) {
            f.system.Register(kIID_IMainWindow, static_cast<IMainWindow*>(&window));
            f.system.Register(mainwindow::kIID_IDXOption, static_cast<mainwindow::IDXOption*>(&dxOption));
            f.system.Register(mainwindow::kIID_IWindowSetting, static_cast<mainwindow::IWindowSetting*>(&setting));
            f.system.Register(mainwindow::kIID_IMouseCursorConfig, static_cast<pomble::IMouseCursorConfig*>(&cursor));
            f.system.Register(mainwindow::kIID_IDisableScreensaver,
                              static_cast<mainwindow::IDisableScreensaver*>(&screensaver));
            f.system.Register(kIID_IOpenWeb, static_cast<IOpenWeb*>(&openWeb));
            f.system.Register(kIID_ISystemVariable, static_cast<ISystemVariable*>(&variables));
        }
        // Set after the registrations and before `RunToHalt`, so the interfaces are in place when
        // the script makes its first library call.
        mainsystem::SetMainSystem(&f.system);
        vant3vm::CPageTable& table = f.Vm().GetPageTable();
        const int32_t globals = table.GetGlobalPageNumber();
        // The pages are held past the end of main, which lets go of globals.
        const int32_t sPage = table.CreateStringPage("");
        EXPECT_TRUE(table.SetVariable(globals, kSlotS, sPage));
        table.AddRef(sPage);
        // Makes an int array page with the given items and stores it in a global slot. The
        // additional reference keeps the page readable after the run and is paired with the
        // `Release` in the loop that copies the arrays out.
        auto makeArray = [&](int slot, const std::vector<int32_t>& items) {
            const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
            EXPECT_TRUE(table.GetArrayPage(page)->Alloc(static_cast<int32_t>(items.size())));
            for (size_t i = 0; i < items.size(); ++i)
                EXPECT_TRUE(table.GetArrayPage(page)->SetInt(static_cast<int32_t>(i), items[i]));
            EXPECT_TRUE(table.SetVariable(globals, slot, page));
            table.AddRef(page);
            return page;
        };
        const int32_t aPage = makeArray(kSlotA, {});
        const int32_t bPage = makeArray(kSlotB, b);
        f.RunToHalt();
        // Reaching the end of main raises one known dialog. Comparing the whole list means a
        // script error that shows a dialog of its own fails the test too.
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
        const std::vector<int32_t> stack = f.Stack();
        // Stack values are bare 32-bit numbers, so nothing in them tells a string page from an
        // int; `stringsAt` supplies that. Position 0 is the first result left. Strings are quoted,
        // which keeps the text '0' apart from the number 0, and a page without text reads as ''.
        for (size_t i = 0; i < stack.size(); ++i) {
            bool isString = false;
            for (const size_t at : stringsAt) isString = isString || at == i;
            const vant3vm::CStringPage* text = isString ? table.GetStringPage(stack[i]) : nullptr;
            run.stack.push_back(isString ? "'" + std::string(text && text->Get() ? text->Get() : "") + "'"
                                         : std::to_string(stack[i]));
        }
        for (int32_t slot = 0; slot < 4; ++slot) run.globals.push_back(vmtest::GlobalSlot(f, slot));
        const vant3vm::CStringPage* sText = table.GetStringPage(sPage);
        run.s = sText && sText->Get() ? sText->Get() : "";
        // Reads through the page numbers made before the run, so an array filled by the script
        // shows up here only if the call resized that same page in place.
        for (const auto& [page, out] : {std::pair{aPage, &run.a}, std::pair{bPage, &run.b}}) {
            auto* array = table.GetArrayPage(page);
            for (int32_t i = 0; array && i < array->GetCount(); ++i) out->push_back(*array->GetIntPointer(i));
            table.Release(page);
        }
        table.Release(sPage);
        // `f.system` dies when this function returns, so the global pointer to it must be cleared
        // first.
        mainsystem::SetMainSystem(nullptr);
        return run;
    }

    // These fakes last for the whole test, not for one run. A value stored in `dxOption`,
    // `setting` or `variables` by one run is still there in the next, so a table row that counts
    // variables has to remove the ones it sets.
    CRecordingWindow window;
    CFakeDXOption dxOption;
    CFakeWindowSetting setting;
    pomble::CMouseCursor cursor{common::CInterfacePtr<ISaveData>{}};
    mainwindow::CDisableScreensaver screensaver;
    CFakeOpenWeb openWeb;
    mainsystem::CSystemVariable variables;
};

// Scripts carry floats as their bit pattern in an int slot. 1.5f is 0x3FC00000, so it appears on
// the stack as 1069547520; 2.0f is pushed as 1073741824.
int32_t FloatBits(float value) { return std::bit_cast<int32_t>(value); }

// Runs every row of the table twice, first with the fakes registered and then with none, and
// compares the stack and the window calls each time.
TEST_F(SystemServiceLibrary, EveryIndexBoundAndUnbound) {
    const mainwindow::SLocalTime now{2026, 12, 13, 1, 2, 3};
    // A fixed clock makes the `GetDate` row predictable; the fixture's destructor clears it.
    mainwindow::SetLocalTimeForTest(&now);
    // Each row: the calls, what a bound run leaves on the stack, what an
    // unbound one leaves, the stack positions holding strings, and the window
    // calls a bound run makes.
    struct SCase {
        const char* what;
        std::string body;
        // Results in call order. A call that returns nothing adds no entry: the window changes row
        // makes six calls and leaves a single "1", from `SaveScreenImage`.
        std::vector<std::string> bound;
        // The unbound answers are not all zero. The scale falls back to 1.0, `IsResizable` and
        // `IsReloaded` give 1, and the window setting and cursor calls give 1 even for index 9,
        // which the bound fake refuses.
        std::vector<std::string> unbound;
        // Counted over results, not over calls. In the system variables row the set and remove
        // calls leave nothing, so the five texts land at 1, 3, 4, 7 and 9.
        std::vector<size_t> strings;
        // Expected for bound runs; an unbound run must leave the window's list empty.
        std::vector<std::string> windowCalls;
    };
    // The options row, bound, as an example: set level gives 1, get level gives 2, setting index 1
    // gives 1, setting index 9 gives 0, reading index 1 gives 1, cursor index 2 gives 1 for set
    // and for get, and cursor index 3 gives 0. That is the row's 1, 2, 1, 0, 1, 1, 1, 0.
    const std::vector<SCase> cases = {
        {"window state (2-10, 12, 15, 16, 20, 23)",
         Call("IsFullScreen") + Call("ChangeToWindow") + Call("ChangeToFullScreen") + Call("ResetWindowPlacement") +
             Call("Present") + Call("GetViewWidth") + Call("GetViewHeight") + Call("GetWindowWidth") +
             Call("GetWindowHeight") + Call("GetWindowScale") + Call("GetWindowX") + Call("GetWindowY") +
             Call("IsFreeSize") + Call("IsResizable"),
         {"1", "0", "1", "1", "1", "1280", "720", "1920", "1080", std::to_string(FloatBits(1.5f)), "11", "22", "1", "0"},
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", std::to_string(FloatBits(1.0f)), "0", "0", "0", "1"},
         {},
         {"LeaveFullScreen", "EnterFullScreen", "ResetWindowPlacement", "Present"}},
        {"window changes (11, 13, 14, 19, 21, 22)",
         "    Push " + std::to_string(FloatBits(2.0f)) + "\n" + Call("SetWindowScale") + PushInt(800) + PushInt(600) +
             Call("SetWindowSize") + PushInt(5) + PushInt(6) + Call("SetWindowPosition") + PushInt(1) +
             Call("SetFreeSize") + PushText("shot.bmp") + PushInt(1) + PushInt(2) + PushInt(3) + PushInt(4) +
             Call("SaveScreenImage") + PushInt(0) + Call("SetResizable"),
         {"1"}, {"0"}, {},
         {"SetScale 2.000000", "SetClientSize 800 600", "SetWindowPosition 5 6", "SetFreeSize 1",
          "SaveScreenImage shot.bmp 1 2 3 4", "SetResizable 0"}},
        {"version, name, zero, reload (0, 1, 33, 46, 47, 48, 49)",
         Call("GetGameVersion") + Call("GetGameName") + Call("IsReloaded") +
             Call("GetZero") + PushInt(9) + Call("IgnoreInt") + PushInt(1) + Call("Reserved48") + PushInt(1) +
             Call("Reserved49"),
         {"100", "''", "0", "0"}, {"0", "''", "1", "0"}, {1}, {}},
        {"options and settings (24-29)",
         PushInt(2) + Call("SetGraphicsOption") + Call("GetGraphicsOption") + PushInt(1) + PushInt(1) +
             Call("SetWindowSetting") + PushInt(9) + PushInt(1) + Call("SetWindowSetting") + PushInt(1) + VarRef(0) +
             Call("GetWindowSetting") + PushInt(2) + PushInt(1) + Call("SetMouseCursorConfig") + PushInt(2) +
             VarRef(1) + Call("GetMouseCursorConfig") + PushInt(3) + VarRef(2) + Call("GetMouseCursorConfig"),
         {"1", "2", "1", "0", "1", "1", "1", "0"}, {"0", "0", "1", "1", "1", "1", "1", "1"}, {}, {}},
        {"system variables (34-45); an index past the end is empty",
         PushText("k") + PushText("v") + Call("SetVariable") + PushText("k") + Call("HasVariable") + PushText("k") +
             Call("GetVariable") + Call("GetVariableCount") + PushInt(0) + Call("GetVariableAt") + PushInt(1) +
             Call("GetVariableAt") + PushText("k") + Call("RemoveVariable") + Call("GetVariableCount") +
             PushText("k2") + PushText("w") + Call("SetVariable2") + PushText("k2") + Call("HasVariable2") +
             PushText("k2") + Call("GetVariable2") + Call("GetVariableCount2") + PushInt(0) + Call("GetVariableAt2") +
             PushText("k2") + Call("RemoveVariable2") + Call("GetVariableCount2"),
         {"1", "'v'", "1", "'v'", "''", "0", "1", "'w'", "1", "'w'", "0"},
         {"0", "''", "0", "''", "''", "0", "0", "''", "0", "''", "0"}, {1, 3, 4, 7, 9}, {}},
        {"close by script and no events (52-56)",
         Call("HasEvent") + VarRef(0) + Call("PopEventInt") + ObjRef(kSlotS) + Call("PopEventString") + PushInt(1) +
             Call("SetCloseByScript") + Call("IsCloseByScript"),
         {"0", "0", "0", "1"}, {"0", "0", "0", "0"}, {}, {}},
        {"manual absent (50, 51)", Call("ExistsManual") + Call("OpenManual"), {"0"}, {"0"}, {}, {}},
        {"machine and clock work unbound (31, 32, 59-61, 68, 69)",
         VarRef(0) + VarRef(1) + VarRef(2) + VarRef(3) + Call("GetDate") + Call("GetIDText"),
         {"'" + mainsystem::GetIdentificationText() + "'"}, {"'" + mainsystem::GetIdentificationText() + "'"}, {0},
         {}},
        {"capture: a divisor of 3 and a missing sprite engine fail (17, 18)",
         ObjRef(kSlotA) + PushInt(3) + Call("CaptureScreenReduced") + ObjRef(kSlotA) + Call("CaptureScreen"),
         {"0", "0"}, {"0", "0"}, {}, {}},
        {"graphics engine absent (70, 72)", Call("GetVideoMemoryUse") + Call("GetMipColoring"), {"0", "0"},
         {"0", "0"}, {}, {}},
    };
    for (const bool bound : {true, false}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bound ? " bound" : " unbound"));
            // The window is shared by every row, so the calls of the previous run are dropped
            // first.
            window.calls.clear();
            const SRun run = Run(c.body, bound, c.strings);
            EXPECT_EQ(run.stack, bound ? c.bound : c.unbound);
            EXPECT_EQ(window.calls, bound ? c.windowCalls : std::vector<std::string>{});
            // The date goes into v0 to v3 and not onto the stack, so this row alone looks at the
            // globals. The fourth is the weekday, with Sunday as 0.
            if (std::string(c.what).starts_with("machine")) {
                EXPECT_EQ(run.globals, (std::vector<int32_t>{2026, 12, 13, 0})) << "13 December 2026 is a Sunday";
            }
        }
    }
}

TEST_F(SystemServiceLibrary, IndexesPastTheEndGiveNoValue) {
    vant3vm::SVMValue result;
    // The function count is the first index with no function behind it. No arguments are passed,
    // so the dispatcher must answer without reading any.
    systemservice::SystemServiceDispatch(&result, systemservice::kSystemServiceFunctionCount, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
    // Index 48 does have a function, `Reserved48`, which returns nothing. It gives void, which
    // keeps the invalid type as the mark of an index that has no function.
    systemservice::SystemServiceDispatch(&result, 48, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeVoid);
}

TEST_F(SystemServiceLibrary, EventsAreReadInOrderEitherWay) {
    ASSERT_TRUE(systemservice::GetSystemService() != nullptr);
    // The window queues before the script runs; the run binds first, which
    // empties the queue, so the events are queued from inside the run's
    // first call: a bound lookup through the link.
    const std::string body = Call("HasEvent") + VarRef(0) + Call("PopEventInt") + ObjRef(kSlotS) +
                             Call("PopEventString") + VarRef(1) + Call("PopEventInt") + VarRef(2) +
                             Call("PopEventInt") + Call("HasEvent");
    vmtest::CVMFixture f;
    (void)f;
    systemservice::CApp* app = systemservice::GetSystemService();
    // Bind against the fakes, then queue: a header, a text read as an int
    // (0, consumed), a text read as text.
    mainsystem::SetMainSystem(nullptr);
    SRun run;
    {
        vmtest::CVMFixture g;
        g.Start(SystemServiceProgramHead() + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        g.system.Register(kIID_IMainWindow, static_cast<IMainWindow*>(&window));
        g.system.Register(mainwindow::kIID_IDXOption, static_cast<mainwindow::IDXOption*>(&dxOption));
        g.system.Register(mainwindow::kIID_IWindowSetting, static_cast<mainwindow::IWindowSetting*>(&setting));
        g.system.Register(mainwindow::kIID_IMouseCursorConfig, static_cast<pomble::IMouseCursorConfig*>(&cursor));
        g.system.Register(mainwindow::kIID_IDisableScreensaver,
                          static_cast<mainwindow::IDisableScreensaver*>(&screensaver));
        g.system.Register(kIID_IOpenWeb, static_cast<IOpenWeb*>(&openWeb));
        g.system.Register(kIID_ISystemVariable, static_cast<ISystemVariable*>(&variables));
        mainsystem::SetMainSystem(&g.system);
        // Binding empties the queue, so it is done by hand before anything is queued. The script's
        // own calls must then find the service bound already, or the four events would be lost.
        ASSERT_TRUE(app->Bind());
        mainwindow::ISystemServiceLink* link = mainwindow::GetSystemServiceLink();
        // The link the window uses and the service the script calls are one object, so they share
        // one queue.
        ASSERT_EQ(link, app);
        // Traced through the script: 7 goes to v0, "a.sav" to s, "b.sav" is popped as an int and
        // leaves 0 in v1, and 9 goes to v2. The closing `HasEvent` then finds nothing left.
        link->PushEventInt(7);
        link->PushEventString("a.sav");
        link->PushEventString("b.sav");
        link->PushEventInt(9);
        vant3vm::CPageTable& table = g.Vm().GetPageTable();
        // Only `s` needs a page here, since this script does not touch the arrays.
        const int32_t sPage = table.CreateStringPage("");
        EXPECT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), kSlotS, sPage));
        table.AddRef(sPage);
        g.RunToHalt();
        const std::vector<int32_t> stack = g.Stack();
        // `HasEvent`, four pops that each succeed, and `HasEvent` again. The mismatched pop also
        // answers 1: it takes the event off the queue and differs only in the value it stores.
        EXPECT_EQ(stack, (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
        EXPECT_EQ(vmtest::GlobalSlot(g, 0), 7);
        EXPECT_EQ(vmtest::GlobalSlot(g, 1), 0) << "a text read as an int";
        EXPECT_EQ(vmtest::GlobalSlot(g, 2), 9);
        const vant3vm::CStringPage* text = table.GetStringPage(sPage);
        EXPECT_EQ(std::string(text && text->Get() ? text->Get() : ""), "a.sav");
        table.Release(sPage);
        mainsystem::SetMainSystem(nullptr);
    }
}

TEST_F(SystemServiceLibrary, SettingsImageRoundTripsThroughAnIntArray) {
    // A.sav is added twice on purpose. The size checked below has room for two names, which shows
    // that the repeat was dropped.
    const std::string save = PushInt(1) + Call("SetCloseByScript") + PushText("A.sav") + Call("AddBackupFile") +
                             PushText("B.sav") + Call("AddBackupFile") + PushText("A.sav") + Call("AddBackupFile") +
                             ObjRef(kSlotA) + Call("SaveSettings");
    const SRun saved = Run(save, true, {});
    EXPECT_EQ(saved.stack, std::vector<std::string>{"1"});
    // 4 + 1 + 4 + 6 + 6 = 21 bytes in 6 elements.
    ASSERT_EQ(saved.a.size(), 6u);
    // The first element is the image version, which the wrong-version case below changes to 2.
    EXPECT_EQ(saved.a[0], 1);
    // The flag is a single byte after the 4-byte version, so it is the low byte of the second
    // element. The bytes above it already belong to the name count.
    EXPECT_EQ(saved.a[1] & 0xFF, 1) << "the flag";
    // `Run` makes a new service, so the flag and the names can come only from the array passed in.
    // Saving again in the same run lets the whole image be compared, including the 3 spare bytes
    // that fill the sixth element (24 bytes for 21).
    const std::string load = ObjRef(kSlotB) + Call("LoadSettings") + Call("IsCloseByScript") + ObjRef(kSlotA) +
                             Call("SaveSettings");
    const SRun loaded = Run(load, true, {}, saved.a);
    EXPECT_EQ(loaded.stack, (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(loaded.a, saved.a) << "both names and the flag restored, no duplicate";
    // One element holds the version and nothing more, so the image ends before the flag and the
    // load must fail.
    const SRun shortArray = Run(ObjRef(kSlotB) + Call("LoadSettings"), true, {}, {1});
    EXPECT_EQ(shortArray.stack, std::vector<std::string>{"0"});
    std::vector<int32_t> wrongVersion = saved.a;
    wrongVersion[0] = 2;
    EXPECT_EQ(Run(ObjRef(kSlotB) + Call("LoadSettings"), true, {}, wrongVersion).stack,
              std::vector<std::string>{"0"});
}

// Saves whose names differ only in case are two files where the system
// tells cases apart: each keeps its own copy, under its own name.
TEST_F(SystemServiceLibrary, BackupsCopyListedSaveFilesIntoADatedFolder) {
    testsupport::CTempDir dir;
    // The path is given with its closing backslash. The fixture does not reset the save folder, so
    // the test does that itself at its end.
    mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
    dir.WriteFile("A.sav", "alpha");
    dir.WriteFile("Save01.dat", "first");
    dir.WriteFile("save01.dat", "second");
    const mainwindow::SLocalTime now{2026, 1, 2, 3, 4, 5};
    mainwindow::SetLocalTimeForTest(&now);
    systemservice::CApp* app = systemservice::GetSystemService();
    ASSERT_NE(app, nullptr);
    app->AddBackupFile("A.sav");
    // A name with no file behind it is still listed. It is left out only when the copies are made.
    app->AddBackupFile("Missing.sav");
    app->AddBackupFile("A.sav");
    EXPECT_EQ(app->BackupList(), (std::vector<std::string>{"A.sav", "Missing.sav"}));
    app->AddBackupFile("Save01.dat");
    app->AddBackupFile("save01.dat");
    // What the window does before it closes.
    mainwindow::GetSystemServiceLink()->SaveBackups();
    std::vector<uint8_t> bytes;
    // The folder name is the fixed time with each part padded to two digits: 3:04:05 on 2 January
    // becomes 2026_01_02_03_04_05.
    EXPECT_TRUE(ReadSaveFile("Backup\\2026_01_02_03_04_05\\A.sav", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "alpha");
    EXPECT_FALSE(SaveFileExists("Backup\\2026_01_02_03_04_05\\Missing.sav"));
    // Checks the listing on disk as well as the reads by name, because a lookup that ignores case
    // could find one of the two Save01 files in place of the other.
    EXPECT_EQ(dir.Names("Backup/2026_01_02_03_04_05"),
              (std::vector<std::string>{"A.sav", "Save01.dat", "save01.dat"}));
    EXPECT_EQ(dir.ReadFile("Backup/2026_01_02_03_04_05/Save01.dat"), "first");
    EXPECT_EQ(dir.ReadFile("Backup/2026_01_02_03_04_05/save01.dat"), "second");
    mainsystem::SetSaveFolder("");
}

// A settings image names what it likes, any name many times: each name's
// file is backed up once, and a name listed again gets what its first copy
// got (a failed one its log line again), as copying it again would give.
// An image of more names than a game lists is refused with a line.
TEST_F(SystemServiceLibrary, BackupsOfANameListedAgainGetWhatItsFirstCopyGot) {
    testsupport::CLogCapture capture;
    std::vector<std::string>& logged = capture.log.texts;
    const mainwindow::SLocalTime now{2026, 1, 2, 3, 4, 5};
    mainwindow::SetLocalTimeForTest(&now);
    // Writes a settings image by hand: version, flag, count, then the names. This gets repeated
    // names into the list, which `AddBackupFile` would drop.
    const auto image = [](const std::vector<std::string>& names) {
        fileimage::CFileImageMaker maker;
        maker.WriteInt32(systemservice::kSettingsImageVersion);
        maker.WriteBool(false);
        maker.WriteInt32(int32_t(names.size()));
        for (const std::string& name : names) maker.WriteString(name);
        return maker.GetVector();
    };
    // The Japanese log line says that making the backup failed.
    const std::string failed = "バックアップの作成に失敗しました\n";
    const struct {
        std::vector<std::string> names;
        bool backupFolderBlocked;  // a file where the backup folder goes
        std::vector<std::string> backedUp;
        // One log line per listing of a file that exists but could not be copied. In the blocked
        // case A.sav is listed three times and B.sav once, giving 4; Missing.sav has nothing to
        // copy and logs nothing.
        size_t failures;
    } cases[] = {
        {{"A.sav", "B.sav", "A.sav", "Missing.sav", "B.sav", "A.sav", "Missing.sav"}, false, {"A.sav", "B.sav"}, 0},
        {{"A.sav", "A.sav", "Missing.sav", "B.sav", "A.sav"}, true, {}, 4},
        {{"Missing.sav", "Missing.sav"}, true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.size());
        testsupport::CTempDir dir;
        mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
        dir.WriteFile("A.sav", "alpha");
        dir.WriteFile("B.sav", "beta");
        // A plain file called Backup stops a folder of that name from being made, so each copy
        // fails.
        if (c.backupFolderBlocked) dir.WriteFile("Backup", "not a folder");
        logged.clear();
        systemservice::CApp* app = systemservice::GetSystemService();
        ASSERT_NE(app, nullptr);
        const std::vector<uint8_t> bytes = image(c.names);
        // Reading an image replaces the list, so the same service can serve each case in turn
        // without keeping the names of the one before.
        ASSERT_TRUE(app->ReadSettingsImage(bytes.data(), bytes.size()));
        EXPECT_EQ(app->BackupList(), c.names);
        // A script's name the image listed already is not listed again.
        app->AddBackupFile(c.names.back());
        EXPECT_EQ(app->BackupList(), c.names);
        app->BackupFiles();
        for (const std::string& name : {"A.sav", "B.sav", "Missing.sav"}) {
            std::vector<uint8_t> copy;
            const bool wanted = std::find(c.backedUp.begin(), c.backedUp.end(), name) != c.backedUp.end();
            EXPECT_EQ(ReadSaveFile(std::string("Backup\\2026_01_02_03_04_05\\") + name, copy), wanted) << name;
            if (wanted) EXPECT_EQ(std::string(copy.begin(), copy.end()), name == "A.sav" ? "alpha" : "beta");
        }
        // Compares the complete log, so any other line would fail the test as well.
        EXPECT_EQ(logged, std::vector<std::string>(c.failures, failed));
    }

    // Fills the list exactly to the limit, the largest image the reader must still accept.
    const std::vector<std::string> most(systemservice::kMaxBackupNames, "");
    std::vector<uint8_t> bytes = image(most);
    systemservice::CApp* app = systemservice::GetSystemService();
    EXPECT_TRUE(app->ReadSettingsImage(bytes.data(), bytes.size()));
    EXPECT_EQ(app->BackupList().size(), most.size());
    // A script lists no name past what the reader takes, so that what it
    // writes reads back; a name listed already is no more.
    logged.clear();
    // Two new names are turned away at the limit, yet one line is logged for both.
    for (const char* name : {"", "New.sav", "Other.sav"}) app->AddBackupFile(name);
    EXPECT_EQ(app->BackupList().size(), most.size());
    EXPECT_EQ(logged, std::vector<std::string>{"AddBackupFile: 65536 backup files listed already, the most a settings "
                                               "image may list; more are left out\n"});
    // The writer and the reader share the limit, so an image made from a full list has to load
    // again.
    bytes = app->MakeSettingsImage();
    EXPECT_TRUE(app->ReadSettingsImage(bytes.data(), bytes.size()));
    logged.clear();
    // One name over the limit refuses the whole image. The list ends up empty: it neither keeps
    // the names read before nor takes the first 65536.
    bytes = image(std::vector<std::string>(most.size() + 1, ""));
    EXPECT_FALSE(app->ReadSettingsImage(bytes.data(), bytes.size()));
    EXPECT_TRUE(app->BackupList().empty());
    EXPECT_EQ(logged, std::vector<std::string>{"system settings image: lists 65537 backup files, more than the "
                                                  "65536 it may; not read\n"});
    mainsystem::SetSaveFolder("");
}

// A settings image may name one save in as many spellings as its letters'
// cases and ".\" in front allow, and each was copied in turn (128 of a
// 1 MiB save wrote 134 MB a backup). The spellings of one file share its
// one copy: the backup folder sees each file written once, under its first
// spelling, and two names of one file's data (a hard link) stay two copies.
TEST_F(SystemServiceLibrary, SpellingsOfOneSaveShareItsOneCopy) {
    testsupport::CLogCapture capture;
    const mainwindow::SLocalTime now{2026, 1, 2, 3, 4, 5};
    mainwindow::SetLocalTimeForTest(&now);
    // Spellings of one file follow one another's: the system folds a write
    // into the one before it when they are alike and unread.
    const struct {
        // Each spelling other than the first must resolve to the file on disk by ignoring case,
        // "." parts and the kind or number of slashes. Unlike the Save01 pair in the earlier test,
        // only one of the spellings exists here as a file.
        std::vector<std::string> names;
        std::vector<std::string> written;  // in the backup folder, in turn
    } cases[] = {
        {{"A.sav", "B.sav", "a.sav", "b.SAV", ".\\A.SAV", ".\\.\\b.sav", "./a.SAV", "A.sav"}, {"A.sav", "B.sav"}},
        {{"sub\\C.sav", "sub\\E.sav", "SUB\\c.sav", "sub\\.\\e.sav", "sub//C.sav"}, {"C.sav", "E.sav"}},
        {{"A.sav", "H.sav", "a.SAV", "h.sav"}, {"A.sav", "H.sav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front() + " " + c.names[1]);
        testsupport::CTempDir dir;
        mainsystem::SetSaveFolder(dir.InternalPath() + "\\");
        dir.WriteFile("A.sav", "alpha");
        dir.WriteFile("B.sav", "beta");
        dir.MakeFolder("sub");
        dir.WriteFile("sub/C.sav", "gamma");
        dir.WriteFile("sub/E.sav", "epsilon");
        std::error_code error;
        // A.sav and H.sav share their data but are separate directory entries. Telling files apart
        // by their data on disk would merge them, and the third case expects both to be written.
        std::filesystem::create_hard_link(dir.Native("A.sav"), dir.Native("H.sav"), error);
        ASSERT_FALSE(error);
        // Names under `sub` are copied to a `sub` folder inside the dated one, so the folder to
        // watch differs for that case.
        const bool nested = c.names.front().rfind("sub", 0) == 0;
        const std::string backup = nested ? "Backup/2026_01_02_03_04_05/sub" : "Backup/2026_01_02_03_04_05";
        // inotify can watch only a folder that exists, and it does not look into subfolders. The
        // fixed clock makes the dated name known, so the folders are made before the backup runs.
        dir.MakeFolder("Backup");
        dir.MakeFolder("Backup/2026_01_02_03_04_05");
        if (nested) dir.MakeFolder(backup);
        // Every file the backup writes is renamed into its place once done.
        const int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.Native(backup).c_str(), IN_MOVED_TO), 0);
        systemservice::CApp* app = systemservice::GetSystemService();
        ASSERT_NE(app, nullptr);
        fileimage::CFileImageMaker maker;
        maker.WriteInt32(systemservice::kSettingsImageVersion);
        maker.WriteBool(false);
        maker.WriteInt32(int32_t(c.names.size()));
        for (const std::string& name : c.names) maker.WriteString(name);
        ASSERT_TRUE(app->ReadSettingsImage(maker.GetData(), size_t(maker.GetSize())));
        app->BackupFiles();
        std::vector<std::string> written;
        alignas(inotify_event) char events[4096];
        // The descriptor does not block, so once the queued events are used up `read` returns -1
        // and ends the loop where it would otherwise wait.
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                written.emplace_back(event->name);
                // Records vary in length: a fixed header, then `len` bytes of name with its
                // padding. Stepping by the header size alone would land inside the name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        close(watch);
        // Checks the order and the number of writes, so a second copy of a file fails even if it
        // carries the same bytes.
        EXPECT_EQ(written, c.written);
        for (const std::string& name : c.written)
            EXPECT_EQ(dir.ReadFile(backup + "/" + name), dir.ReadFile((nested ? "sub/" : "") + name)) << name;
        EXPECT_EQ(capture.log.texts, std::vector<std::string>{});
    }
    mainwindow::SetLocalTimeForTest(nullptr);
    mainsystem::SetSaveFolder("");
}

// Fills the picture with one colour; always asks to be drawn.
class CCaptureFillPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CCaptureFillPlugin(IGraphEngine* engine) : m_engine(engine) {}
    bool Prepare() override { return true; }
    bool Draw() override { return m_engine->ClearColor(0xFF102030); }
    bool Detach() override { return m_engine->RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

private:
    // A plain pointer without a reference: the engine must outlive the drawing, and the test
    // removes the plugin before it lets go of the engine.
    IGraphEngine* m_engine;
};

TEST_F(SystemServiceLibrary, CaptureFillsTheArrayWithTheSceneAtFullOrReducedSize) {
    ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
    platform::SWindowClass windowClass;
    windowClass.name = "SystemServiceCaptureWindow";
    windowClass.procedure = &platform::DefWindowProc;
    // Guarded so that running the test again in the same process does not register the class
    // twice.
    if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
    const platform::WindowHandle handle = platform::CreateWindowEx(0, windowClass.name, "capture", platform::WS_POPUP,
                                                                   0, 0, 1920, 1080, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine(new graphengined3d11::CGraphEngine(handle, 1920, 1080));
    // A machine without a usable device skips the test. The window is destroyed first, since the
    // skip returns past the cleanup at the end.
    if (!engine->Create()) {
        platform::DestroyWindow(handle);
        GTEST_SKIP() << "no headless graphics device";
    }
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    ASSERT_TRUE(dalvet::CreateSpriteEngine());
    dalvet::SSpriteEngineHost host;
    // The host's callback captures a bare pointer, so it holds no reference to the engine.
    IGraphEngine* backEnd = engine.Get();
    host.graphEngine = [backEnd] { return backEnd; };
    // Deliberately unlike the 1920 x 1080 client. The captured sizes checked below show that the
    // capture follows the client and not the view.
    host.viewSize = [] { return common::CSize(1280, 720); };
    host.isActive = [] { return true; };
    // Time stands still at 0. The timer is a local that the sprite engine points to, so the engine
    // is destroyed before this function ends.
    struct SStillTimer final : ITimer {
        uint32_t GetTime() override { return 0; }
    } timer;
    host.timer = &timer;
    ASSERT_TRUE(dalvet::InitSpriteEngine(std::move(host)));
    // Drawn after the sprite engine's empty scene.
    common::CInterfacePtr<CCaptureFillPlugin> plugin(new CCaptureFillPlugin(engine.Get()));
    ASSERT_TRUE(engine->AddPlugin(plugin.Get()));
    // The recording window's client is 1920 x 1080; the surface's bytes are
    // R, G, B, A, so each element of the whole picture reads 0xFF302010.
    const std::string body = ObjRef(kSlotA) + Call("CaptureScreen") + ObjRef(kSlotB) + PushInt(2) +
                             Call("CaptureScreenReduced");
    const SRun run = Run(body, true, {});
    EXPECT_EQ(run.stack, (std::vector<std::string>{"1", "1"}));
    // Stops here on a wrong size, because the failure message below reads the first pixel of each
    // array.
    ASSERT_EQ(run.a.size(), 1920u * 1080u);
    ASSERT_EQ(run.b.size(), 960u * 540u);
    // The reduced copy is the software graphics' colour copy: its alpha stays
    // that of the new surface.
    for (const auto& [pixels, expected] : {std::pair{&run.a, static_cast<int32_t>(0xFF302010u)},
                                           std::pair{&run.b, static_cast<int32_t>(0x00302010u)}}) {
        size_t wrong = 0;
        for (const int32_t pixel : *pixels) {
            const auto channel = [pixel](int shift) { return (static_cast<uint32_t>(pixel) >> shift) & 0xFF; };
            // The init-capture makes a copy, because not every compiler accepts a structured
            // binding captured directly.
            const auto want = [expected = expected](int shift) { return (static_cast<uint32_t>(expected) >> shift) & 0xFF; };
            for (const int shift : {0, 8, 16, 24})
                if (channel(shift) + 2 < want(shift) || channel(shift) > want(shift) + 2) {
                    ++wrong;
                    // Counts a pixel once, however many of its channels are off.
                    break;
                }
        }
        EXPECT_EQ(wrong, 0u) << std::hex << pixels->front();
    }
    // Users go before what they use: the sprite engine, the plugin and the surface factory first,
    // then the graphics engine, and last the window it was created on.
    dalvet::DestroySpriteEngine();
    engine->RemovePlugin(plugin.Get());
    surfacefactory::DestroySurfaceFactory();
    engine.Reset();
    platform::DestroyWindow(handle);
}

}  // namespace
