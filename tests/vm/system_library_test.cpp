/*
 * Drives the script-callable system library from native code: most tests build argument values,
 * hand them with a function index to SystemDispatch, and check the typed result together with what
 * changed in the fixture's fakes, heap, save folder and memory files. The SystemLibrary fixture
 * starts a small script, makes its fake main system the process-wide one and takes it away again
 * in TearDown. The Exit and factory tests set up machines of their own, and one of them lets a
 * script make the call. The table test at the top needs no machine, since it only puts names to
 * the confinement check.
 */
#include "vm/system_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "platform/window/dialog.h"
#include "support/fake_main_system.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/store_names.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;

// ---- confined store names

TEST(StoreNames, NamesStayInsideTheirRoot) {
    // The rule looks at each component, not at where the path ends up: a\.. and a/../b would
    // resolve inside the root and are refused all the same. Dots that are only part of a
    // component, as in a..b, ..a and ..., are allowed.
    const struct {
        // A std::string, so that the case with a NUL keeps its three characters; a plain C string
        // would end there and test only "a".
        std::string name;
        bool confined;
    } cases[] = {
        {"save.dat", true},
        {"sub\\save.dat", true},
        {"sub/deeper/save.dat", true},
        {"a..b", true},
        {"..a", true},
        {"...", true},
        {".\\x", true},
        {"", true},
        // A backslash that ends a double-byte character does not separate.
        {"\x95\x5C..\\x", true},
        {"..\\x", false},
        {"..", false},
        {"a\\..", false},
        {"a/../b", false},
        {"a\\..\\..\\b", false},
        {"/etc/passwd", false},
        {"\\x", false},
        {"\\\\server\\share\\x", false},
        {"C:\\x", false},
        {"C:x", false},
        {std::string("a\0b", 3), false},
        // A slash after a lead byte is no character of the code page: the
        // system still sees a separator there.
        {"\x81/..\\x", false},
        {"a\\\x81/..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsConfinedStoreNameQuiet(c.name), c.confined) << c.name;
}

// ---- the library on a machine

// Both ends of the message box: answers OK or Cancel and records the texts.
class CAnsweringDialogs final : public platform::IDialogBackend {
public:
    int answer = platform::IDOK;
    std::vector<std::string> texts;

    int ShowMessageBox(const platform::SMessageBoxRequest& request) override {
        texts.push_back(request.text);
        return answer;
    }
    // Error dialogs land in the same list as message boxes, so a comparison of the whole list also
    // shows a text that went out through the wrong kind of dialog.
    platform::VMErrorChoice ShowVMErrorDialog(const platform::SVMErrorDialogRequest& request) override {
        texts.push_back(request.message);
        return platform::VMErrorChoice::Stop;
    }
};

// Overloaded f, a global int and a global string for the ref arguments.
const char* const kProgram = R"(
global int counter group g
global string text
function void f(int a)
    Return
end
function void f(string s)
    Return
end
function int main()
    Push 0
    Return
end
)";

// GoogleTest makes a new object for each test, so machine, fakes and log start fresh every time.
// Some helpers build arguments, Call dispatches, and the others read results and stored data back.
class SystemLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        f.Start(kProgram);
        f.system.Register(kIID_IOutputLog, &log);
        mainsystem::SetMainSystem(&f.system);
        ResetOutputLog();
    }
    // The global pointer refers to a member of this object, so it has to be cleared before the
    // object is destroyed; otherwise it would dangle into the next test.
    void TearDown() override {
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }

    CPageTable& Table() { return f.Vm().GetPageTable(); }

    // Pushes the words in order onto an empty stack and lets the argument take what its type code
    // needs. Ints, bools, strings and arrays need one word; a ref int needs two, page then slot,
    // so the slot ends up on top. A failed pop is reported with its type code, but the argument is
    // still returned.
    SHLLArg Pop(int32_t code, const std::vector<int32_t>& words) {
        memory::CFastIntVector stack;
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(CObjType(code), stack)) << code;
        return arg;
    }
    SHLLArg Int(int32_t value) { return Pop(kTypeInt, {value}); }
    SHLLArg Bool(bool value) { return Pop(kTypeBool, {value ? 1 : 0}); }
    // A string value takes over the new page's reference.
    SHLLArg String(const std::string& text) { return Pop(kTypeString, {Table().CreateStringPage(text)}); }
    // References to the globals counter (slot 0) and text (slot 1).
    SHLLArg CounterRef() { return Pop(kTypeRefInt, {Table().GetGlobalPageNumber(), 0}); }
    // Unlike the page and slot of CounterRef, a string ref is one word, the page of the string
    // itself. The global therefore needs a string page first; an empty one is stored if it has
    // none.
    SHLLArg TextRef() {
        if (!Table().GetStringPage(f.Global(1))) {
            EXPECT_TRUE(Table().SetVariable(Table().GetGlobalPageNumber(), 1, Table().CreateStringPage("")));
        }
        return Pop(kTypeRefString, {f.Global(1)});
    }

    // The arguments are taken by value and live until the dispatch has returned. Pointers are
    // collected only when the vector is complete, because a later push_back could move the
    // elements they point to. A call without arguments passes a null array.
    SVMValue Call(unsigned index, std::vector<SHLLArg> args = {}) {
        std::vector<SHLLArg*> pointers;
        for (SHLLArg& arg : args) pointers.push_back(&arg);
        SVMValue result;
        SystemDispatch(&result, index, pointers.empty() ? nullptr : pointers.data());
        return result;
    }
    // Returns a copy, so the text outlives the temporary value that tests usually pass in. The
    // placeholder keeps a missing page apart from an empty string, which is a valid result in
    // several tests.
    std::string Text(const SVMValue& value) {
        EXPECT_EQ(value.type, kTypeString);
        const CStringPage* page = Table().GetStringPage(value.page);
        return page && page->Get() ? page->Get() : "<no string page>";
    }
    // The type is checked as well, so an int or an invalid result fails even when its payload
    // happens to fit.
    bool BoolOf(const SVMValue& value) {
        EXPECT_EQ(value.type, kTypeBool);
        return value.payload != 0;
    }
    std::string GlobalText() {
        const CStringPage* page = Table().GetStringPage(f.Global(1));
        return page && page->Get() ? page->Get() : "<no string page>";
    }
    // ASSERT_TRUE leaves only this helper: a failed write marks the test as failed, but the test
    // itself goes on.
    void WriteMemoryFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(f.Vm().GetMemoryStorage().Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), false));
    }
    std::string ReadMemoryFile(const std::string& name) {
        std::vector<uint8_t> bytes;
        if (!f.Vm().GetMemoryStorage().Read(name, bytes, false)) return "<missing>";
        return std::string(bytes.begin(), bytes.end());
    }

    CVMFixture f;
    testsupport::CFakeOutputLog log;
};

TEST_F(SystemLibrary, ValuesAndTheirResultTypes) {
    f.services.timer.now = 0x80000001u;
    f.services.ini.gameName = "Game";
    // The clock's bits, wrapped as the script's int.
    const SVMValue time = Call(kSystemGetTime);
    EXPECT_EQ(time.type, kTypeInt);
    // The same 32 bits are 2147483649 as the timer's unsigned value and -2147483647 as an int32_t.
    EXPECT_EQ(time.payload, static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(Text(Call(kSystemGetGameName)), "Game");
    EXPECT_EQ(Text(Call(kSystemGetSaveFolder)), f.services.paths.userDataFolder + "SaveData");
    // Asked before and after the switch on the same machine, so the library has to look the mode
    // up at each call and not remember it.
    EXPECT_FALSE(BoolOf(Call(kSystemIsDebugMode)));
    f.services.debugMode.on = true;
    EXPECT_TRUE(BoolOf(Call(kSystemIsDebugMode)));

    // Sleep -1 does not sleep and yields no value.
    EXPECT_EQ(Call(kSystemSleep, {}).type, kTypeVoid);
    // The call above passes no argument array at all, this one a negative time; both must return
    // with the void type.
    std::vector<SHLLArg> sleep;
    sleep.push_back(Int(-1));
    EXPECT_EQ(Call(kSystemSleep, std::move(sleep)).type, kTypeVoid);

    // The call-stack names: main is the one active call.
    const struct {
        // With one active call, level 1 is just past the end. Levels outside the stack, negative
        // ones included, give an empty string and no error.
        int32_t level;
        const char* name;
    } levels[] = {{0, "main"}, {1, ""}, {2, ""}, {-1, ""}, {INT32_MAX, ""}};
    for (const auto& l : levels) {
        std::vector<SHLLArg> args;
        args.push_back(Int(l.level));
        EXPECT_EQ(Text(Call(kSystemGetCallStackFunctionName, std::move(args))), l.name) << l.level;
    }

    // Only names borne by one function are in the index.
    const struct {
        // kProgram defines f twice, for an int and for a string, so the answer for f is false
        // although both functions exist.
        const char* name;
        bool exists;
    } functions[] = {{"main", true}, {"f", false}, {"nothere", false}, {"", false}};
    for (const auto& fn : functions) {
        std::vector<SHLLArg> args;
        args.push_back(String(fn.name));
        EXPECT_EQ(BoolOf(Call(kSystemExistsFunction, std::move(args))), fn.exists) << fn.name;
    }

    // Used as an index, the count names no function, and neither does 1000. The invalid type tells
    // this apart from a function that ran and returned void.
    EXPECT_EQ(Call(kSystemFunctionCount).type, kTypeInvalid);
    EXPECT_EQ(Call(1000).type, kTypeInvalid);
    // Stands at the end to cover all the calls above: none of the odd levels, names and indices
    // may bring up a dialog.
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST_F(SystemLibrary, WithoutServicesOrMachine) {
    // Only the main system goes away here. The machine is still the running one, so the calls
    // below reach the library and have to manage without services.
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(Call(kSystemGetTime).payload, 0);
    std::vector<SHLLArg> web;
    web.push_back(String("http://example.com/"));
    EXPECT_EQ(Call(kSystemOpenWeb, std::move(web)).type, kTypeVoid);
    // No restart without a main system: nothing changes.
    EXPECT_EQ(Call(kSystemRestart).type, kTypeVoid);
    // With a main system the same call clears this flag and requests the reload, as
    // RestartRequestsAReloadAndHoldsTheMachine shows.
    EXPECT_TRUE(f.Vm().GetGoFlag());
    EXPECT_FALSE(f.system.IsReloadRequested());

    // Now the machine is gone too, and even a known index yields the invalid type, just as an
    // unknown one does.
    SetRunningVM(nullptr);
    EXPECT_EQ(Call(kSystemIsDebugMode).type, kTypeInvalid);
    SystemDispatch(nullptr, kSystemIsDebugMode, nullptr);  // no place for a result: nothing happens
}

TEST_F(SystemLibrary, DebugOutputReturnsItsTextAndLogsOnlyInDebugMode) {
    auto output = [&](unsigned index, const char* text) {
        std::vector<SHLLArg> args;
        args.push_back(String(text));
        return Text(Call(index, std::move(args)));
    };
    EXPECT_EQ(output(kSystemDebugOutput, "abc"), "abc");
    EXPECT_EQ(output(kSystemDebugOutputLine, "abc"), "abc\n");
    // Debug mode is still off here: both calls returned their text but logged nothing. The exact
    // list compared at the end would also show these texts if they had merely been delayed.
    EXPECT_TRUE(log.texts.empty());

    f.services.debugMode.on = true;
    EXPECT_EQ(output(kSystemDebugOutput, "x"), "x");
    EXPECT_EQ(output(kSystemDebugOutputLine, "y"), "y\n");
    EXPECT_EQ(log.texts, (std::vector<std::string>{"x", "y\n"}));
}

TEST_F(SystemLibrary, ErrorBoxesAndTheirAnswers) {
    CAnsweringDialogs boxes;
    // The backend is a local object, so it must be replaced before this function ends; the last
    // line does that.
    platform::SetDialogBackend(&boxes);
    auto call = [&](unsigned index, const char* text) {
        std::vector<SHLLArg> args;
        args.push_back(String(text));
        return Call(index, std::move(args));
    };
    EXPECT_EQ(Text(call(kSystemError, "bad")), "bad");

    // An int, not a bool: 1 for OK, 0 for Cancel.
    const SVMValue ok = call(kSystemErrorOkCancel, "go on?");
    EXPECT_EQ(ok.type, kTypeInt);
    EXPECT_EQ(ok.payload, 1);
    boxes.answer = platform::IDCANCEL;
    const SVMValue cancel = call(kSystemErrorOkCancel, "go on?");
    EXPECT_EQ(cancel.type, kTypeInt);
    EXPECT_EQ(cancel.payload, 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"bad", "go on?", "go on?"}));
    platform::SetDialogBackend(&f.dialogs);  // the fixture puts its own predecessor back
}

TEST_F(SystemLibrary, ReportedAndRaisedErrors) {
    // The continuable dialog: going on keeps the machine running.
    f.dialogs.answers.push_back(platform::VMErrorChoice::Continue);
    std::vector<SHLLArg> args;
    args.push_back(String("odd"));
    EXPECT_EQ(Text(Call(kSystemReportError, std::move(args))), "odd");
    EXPECT_FALSE(f.Vm().IsHalted());

    // The value libraries' null-object error is fatal.
    const std::string text =
        vmtest::Cp("NULLオブジェクトからarrayオブジェクト函数が呼び出されました");
    // Called directly and not through the dispatcher. Like the reported error it returns its text,
    // but it leaves the machine halted.
    EXPECT_EQ(RaiseScriptError(text), text);
    EXPECT_TRUE(f.Vm().IsHalted());
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(f.dialogs.shown.size(), 2u);
    EXPECT_TRUE(f.dialogs.shown[0].isErrorDialog);
    EXPECT_EQ(f.dialogs.shown[0].text, "odd");
    // The script text is in the script's code page and the dialog shows UTF-8, so the expected
    // text is converted first. The plain ASCII "odd" is the same in both.
    EXPECT_EQ(f.dialogs.shown[1].text, vmtest::Utf8(text));
}

TEST_F(SystemLibrary, PumpsAskTheWindow) {
    // With -1 the window keeps answering true, so the pumps return and the machine goes on; the 0
    // set further down stands for a window that is quitting.
    f.services.winMsg.trueAnswers = -1;
    EXPECT_EQ(Call(kSystemPumpUntilInput).type, kTypeVoid);
    EXPECT_EQ(Call(kSystemPumpMessages).type, kTypeVoid);
    EXPECT_EQ(f.services.winMsg.calls, 2);
    // Each pump asks the window once, and just one of the two asks to break on input; that is what
    // sets the two functions apart.
    EXPECT_EQ(f.services.winMsg.callsWithBreakOnInput, 1);
    // A quitting window stops the machine.
    f.services.winMsg.trueAnswers = 0;
    Call(kSystemPumpMessages);
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kStop);
}

TEST_F(SystemLibrary, ResumeCallsOutsideLibraryZeroDoNothing) {
    // kProgram declares no library and the call comes from native code, so there is no script call
    // through library 0. kExitProgram below differs: system is its first library.
    std::vector<SHLLArg> save;
    save.push_back(String("key"));
    save.push_back(String("<memory>r"));
    save.push_back(CounterRef());
    EXPECT_FALSE(BoolOf(Call(kSystemResumeSave, std::move(save))));
    std::vector<SHLLArg> load;
    load.push_back(String("key"));
    load.push_back(String("<memory>r"));
    EXPECT_EQ(Call(kSystemResumeLoad, std::move(load)).type, kTypeVoid);
    // The false result alone would not prove this; a file could have been left behind before the
    // call gave up.
    EXPECT_FALSE(f.Vm().GetMemoryStorage().Exists("<memory>r"));
}

TEST_F(SystemLibrary, RestartRequestsAReloadAndHoldsTheMachine) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // Each mode gets a new machine, since a pass ends with a stopped one and a pending reload.
        // Starting g also makes it the running machine, so Call acts on g and not on f.
        CVMFixture g;
        g.Start(kProgram);
        g.services.debugMode.on = debug;
        mainsystem::SetMainSystem(&g.system);
        EXPECT_EQ(Call(kSystemRestart).type, kTypeVoid);
        EXPECT_FALSE(g.Vm().GetGoFlag());
        EXPECT_TRUE(g.system.IsReloadRequested());
        // The cleared go flag is common to both modes, but the run state is not: debug mode enters
        // the debug loop, otherwise the state still reads kRun.
        EXPECT_EQ(g.Vm().GetRunState(), debug ? CStrellVM::kDebugLoop : CStrellVM::kRun);
        // The next pump sees the pending restart and stops the machine
        // before main runs on.
        g.services.winMsg.trueAnswers = 0;
        g.Vm().Run();
        EXPECT_EQ(g.Vm().GetRunState(), CStrellVM::kStop);
        EXPECT_TRUE(g.dialogs.Texts().empty());
    }
}

// ---- Exit through the script

// Exits, then would count; the count must not happen.
const char* const kExitProgram = R"(
global int counter
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
end
function int main()
    Push 3
    CallHll system.Exit, 0
    PushGlobalPage
    Push 0
    VariableInc
    Push 0
    Return
end
)";

TEST(SystemLibraryExit, ExitShutsDownAndRunsNothingMore) {
    // The other tests call SystemDispatch themselves; here a script calls by library name, so a
    // dispatcher must be registered under "system" before it runs.
    RegisterSystemLibrary();
    CVMFixture f;
    f.Start(kExitProgram);
    // A fatal failure inside Start returns only from Start, so the test has to stop here itself
    // before it runs a machine that did not load.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    mainsystem::SetMainSystem(&f.system);
    // The window never reports quitting, so a pump cannot be what stops the machine; only Exit is
    // left.
    f.services.winMsg.trueAnswers = -1;
    f.Vm().Run();
    mainsystem::SetMainSystem(nullptr);
    // The registration belongs to the process and not to f, so it is undone for the tests that
    // follow.
    hllbinder::RegisterDispatcher("system", nullptr);

    EXPECT_EQ(f.services.shutdown.calls, 1);
    EXPECT_FALSE(f.Vm().IsRunning());
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kStop);
    // Slot 0 is counter. Had main run on after the CallHll, VariableInc would have made it 1.
    EXPECT_EQ(f.Global(0), 0);
    // No error and no end of main: the script simply stopped.
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST(SystemLibraryExit, ExitFlagsWithoutRunning) {
    CVMFixture f;
    f.Start(kProgram);
    mainsystem::SetMainSystem(&f.system);
    SVMValue result;
    // A blank argument will do, because the checks concern what Exit does to the machine and not
    // the code it is given.
    SHLLArg code;
    SHLLArg* args[] = {&code};
    SystemDispatch(&result, kSystemExit, args);
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(result.type, kTypeVoid);
    EXPECT_EQ(f.services.shutdown.calls, 1);
    EXPECT_FALSE(f.Vm().IsRunning());
    // Run was never entered, so the state is still kDebugLoop once Exit has returned; in the test
    // above, where Run was under way, it ends as kStop.
    EXPECT_EQ(f.Vm().GetRunState(), CStrellVM::kDebugLoop);
}

TEST(SystemLibraryBinding, TheFactoryServesTheLibrary) {
    ASSERT_TRUE(CreateVMInstance());
    // Comparing addresses shows that creating a machine registered this very function; nothing in
    // this test registers it by hand.
    EXPECT_EQ(hllbinder::CHLLBinder("system").FindDispatcher(), &SystemDispatch);
    SetRunningVM(nullptr);
    vmtest::ForgetMachineLibraries();
}

// ---- named files

TEST_F(SystemLibrary, FileCopyCopiesTheSecondOntoTheFirst) {
    // Only the source exists beforehand, so a copy in the wrong direction would find nothing to
    // read.
    WriteMemoryFile("<memory>from", "abc");
    std::vector<SHLLArg> copy;
    copy.push_back(String("<memory>to"));
    copy.push_back(String("<memory>from"));
    EXPECT_TRUE(BoolOf(Call(kSystemFileCopy, std::move(copy))));
    EXPECT_EQ(ReadMemoryFile("<memory>to"), "abc");

    auto exists = [&](const char* name) {
        std::vector<SHLLArg> args;
        args.push_back(String(name));
        return BoolOf(Call(kSystemFileExists, std::move(args)));
    };
    EXPECT_TRUE(exists("<memory>to"));
    std::vector<SHLLArg> del;
    del.push_back(String("<memory>to"));
    EXPECT_TRUE(BoolOf(Call(kSystemFileDelete, std::move(del))));
    EXPECT_FALSE(exists("<memory>to"));
    EXPECT_TRUE(exists("<memory>from"));

    // Save-folder files, in a sub-folder too.
    f.dir.MakeFolder("SaveData/sub");
    f.dir.WriteFile("SaveData/sub/a.dat", "xyz");
    // Names are relative to SaveData and either separator works: both spellings reach
    // SaveData/sub/a.dat.
    EXPECT_TRUE(exists("sub\\a.dat"));
    EXPECT_TRUE(exists("sub/a.dat"));
    std::vector<SHLLArg> toDisk;
    toDisk.push_back(String("sub\\b.dat"));
    toDisk.push_back(String("sub\\a.dat"));
    EXPECT_TRUE(BoolOf(Call(kSystemFileCopy, std::move(toDisk))));
    EXPECT_EQ(f.dir.ReadFile("SaveData/sub/b.dat"), "xyz");
    f.dir.WriteFile("SaveData/top.dat", "top");
    // The first argument is a folder below Backup, the second the file, which keeps its name: old
    // and top.dat give SaveData/Backup/old/top.dat.
    std::vector<SHLLArg> backup;
    backup.push_back(String("old"));
    backup.push_back(String("top.dat"));
    EXPECT_TRUE(BoolOf(Call(kSystemFileBackup, std::move(backup))));
    EXPECT_EQ(f.dir.ReadFile("SaveData/Backup/old/top.dat"), "top");
    EXPECT_TRUE(f.dialogs.Texts().empty());
}

TEST_F(SystemLibrary, FileNamesOutsideTheSaveFolderAreRefusedWithANotice) {
    // Lies next to SaveData, exactly where ..\victim.dat and a\..\..\victim.dat lead, so a delete
    // or copy that got through would change it.
    f.dir.WriteFile("victim.dat", "keep");
    const std::string notice = messages::Utf8Text(messages::Id::StoreNameOutsideRoot);
    // The fixed start of the message, up to where the name is filled in. The name is looked for
    // separately.
    const std::string prefix = notice.substr(0, notice.find("%s"));
    // (A script string holds no NUL; the name test itself refuses one.)
    const std::string bad[] = {"..\\victim.dat", "/etc/passwd", "C:\\x", "a\\..\\..\\victim.dat"};
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        f.dialogs.shown.clear();
        // The bad name is tried in each argument position: target and source of a copy, folder and
        // file of a backup. Its partner is always an acceptable name, so the bad one must cause
        // the refusal.
        struct {
            unsigned index;
            std::vector<std::string> names;
        } calls[] = {
            {kSystemFileExists, {name}},
            {kSystemFileDelete, {name}},
            {kSystemFileCopy, {name, "<memory>m"}},
            {kSystemFileCopy, {"<memory>m", name}},
            {kSystemFileBackup, {name, "a.dat"}},
            {kSystemFileBackup, {"old", name}},
        };
        // Written again for each bad name, as it is the target of one copy; the check after the
        // loop shows that the refused copy left it alone.
        WriteMemoryFile("<memory>m", "mem");
        for (const auto& c : calls) {
            std::vector<SHLLArg> args;
            for (const std::string& n : c.names) args.push_back(String(n));
            EXPECT_FALSE(BoolOf(Call(c.index, std::move(args)))) << c.index;
        }
        // One notice per refused call, naming the file.
        const std::string& shownName = name;
        ASSERT_EQ(f.dialogs.shown.size(), std::size(calls));
        for (const auto& shown : f.dialogs.shown) {
            // Searching backwards from position 0 can match only at the very start, so 0 means
            // that the text begins with the prefix.
            EXPECT_EQ(shown.text.rfind(prefix, 0), 0u) << shown.text;
            EXPECT_NE(shown.text.find(shownName), std::string::npos) << shown.text;
        }
        EXPECT_EQ(ReadMemoryFile("<memory>m"), "mem");
    }
    EXPECT_EQ(f.dir.ReadFile("victim.dat"), "keep");
    // A refused backup must not even leave an empty folder behind.
    EXPECT_FALSE(f.dir.Exists("SaveData/Backup"));

    // A NUL would cut the notice short: it shows as '?'.
    f.dialogs.shown.clear();
    EXPECT_FALSE(IsConfinedStoreName(std::string("a\0b", 3)));
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_NE(f.dialogs.shown[0].text.find("a?b"), std::string::npos) << f.dialogs.shown[0].text;
}

// ---- serialize records and resume comments through the library

TEST_F(SystemLibrary, SerializeGroupAndRecordThroughRefArguments) {
    std::vector<SHLLArg> save;
    save.push_back(String("key"));
    save.push_back(String("rec.dat"));
    save.push_back(String("g"));
    save.push_back(CounterRef());
    EXPECT_TRUE(BoolOf(Call(kSystemSerializeSave, std::move(save))));

    // Uses the same key and file name as the group save above, and the read uses them again; it
    // must return the record's text and not the saved group.
    std::vector<SHLLArg> write;
    write.push_back(String("key"));
    write.push_back(String("rec.dat"));
    write.push_back(String("hello"));
    EXPECT_TRUE(BoolOf(Call(kSystemSerializeWriteRecord, std::move(write))));
    std::vector<SHLLArg> read;
    read.push_back(String("key"));
    read.push_back(String("rec.dat"));
    read.push_back(TextRef());
    EXPECT_TRUE(BoolOf(Call(kSystemSerializeReadRecord, std::move(read))));
    EXPECT_EQ(GlobalText(), "hello");
    EXPECT_TRUE(f.dialogs.Texts().empty()) << ::testing::PrintToString(f.dialogs.Texts());
}

TEST_F(SystemLibrary, ResumeCommentsRoundTripThroughArrays) {
    // Keeps its own reference to the array page until the test ends. The argument built from the
    // same page gives one up as well, so there must be two before the pop.
    SVMValue comments;
    comments.SetStringArray({"first", "second"});
    Table().AddRef(comments.page);  // the argument takes a stack word's reference over
    std::vector<SHLLArg> write;
    write.push_back(String("key"));
    write.push_back(String("<memory>resume"));
    write.push_back(Pop(kTypeArray, {comments.page}));
    EXPECT_TRUE(BoolOf(Call(kSystemResumeWriteComment, std::move(write))));

    SVMValue out;
    // Starts with no elements, so the read itself has to grow the array to two. It is passed as a
    // ref, which needs no extra reference, unlike the array passed by value above.
    ASSERT_TRUE(out.CreateArrayPage(kTypeString, 0));
    std::vector<SHLLArg> read;
    read.push_back(String("key"));
    read.push_back(String("<memory>resume"));
    read.push_back(Pop(kTypeRefArray, {out.page}));
    EXPECT_TRUE(BoolOf(Call(kSystemResumeReadComment, std::move(read))));
    // Another ref to the same page, made only to get the array view through which the elements are
    // read.
    const SHLLArg view = Pop(kTypeRefArray, {out.page});
    IVMArray* array = view.GetArrayObject();
    ASSERT_NE(array, nullptr);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < array->GetCount(); ++i) texts.push_back(array->GetString(i)->GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(f.dialogs.Texts().empty()) << ::testing::PrintToString(f.dialogs.Texts());
}

TEST_F(SystemLibrary, SerializeCountGoesToTheRefInt) {
    // A mark that the failed load has to overwrite: with 0 as the starting value, the final 0
    // would not show that the ref was written at all.
    ASSERT_TRUE(Table().SetVariable(Table().GetGlobalPageNumber(), 0, 99));
    std::vector<SHLLArg> load;
    load.push_back(String("key"));
    load.push_back(String("missing.dat"));
    load.push_back(String("group"));
    load.push_back(CounterRef());
    EXPECT_FALSE(BoolOf(Call(kSystemSerializeLoad, std::move(load))));
    EXPECT_EQ(f.Global(0), 0);
}

}  // namespace
