/*
 * Tests the output log functions, which hand a script's log calls to a sink looked up through the
 * main system. The first call that needs the sink binds it and takes a reference; later calls,
 * WriteLogString among them, reuse that binding until ReleaseOutputLog drops it. CRecordingLog
 * plays the sink and turns each call into a line of text, so a test can compare the whole
 * sequence. The binding is global, which is why the fixture releases it both before and after a
 * test.
 */
#include "shell/libraries/output_log_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "support/fake_main_system.h"
#include "support/vm_fixture.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using Strings = std::vector<std::string>;

// A log viewer's sink that writes down every call it gets.
class CRecordingLog final : public IOutputLog {
public:
    virtual ~CRecordingLog() = default;
    Strings calls;
    // Starts at 1 for the test's own reference. Release only counts down and never deletes,
    // because the object is a member of the fixture.
    int32_t refs = 1;

    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    int AddChannel(const char* name) override {
        calls.push_back(std::string("channel ") + name);
        // The one index for which the save and note calls report success; the tests use 3 to get a
        // refusal.
        return 7;
    }
    void Append(int index, const char* text) override { Record("append", index, text); }
    void Clear(int index) override { Record("clear", index); }
    bool SaveToFile(int index, const char* fileName) override {
        Record("save", index, fileName);
        return index == 7;
    }
    bool SetFileName(int index, const char* text) override {
        Record("note", index, text);
        return index == 7;
    }
    bool ClearFileName(int index) override {
        Record("clear note", index);
        return index == 7;
    }
    void AppendToScriptChannel(const char* text) override { calls.push_back(std::string("script ") + text); }
    void SaveBackup() override { calls.push_back("save notes"); }
    void LoadBackup() override { calls.push_back("load notes"); }

private:
    // A null text is left out, giving "clear 7", while an empty one still adds its space.
    void Record(const char* what, int index, const char* text = nullptr) {
        calls.push_back(std::string(what) + " " + std::to_string(index) + (text ? std::string(" ") + text : ""));
    }
};

class OutputLogLibrary : public ::testing::Test {
protected:
    OutputLogLibrary() { outputlog::ReleaseOutputLog(); }
    ~OutputLogLibrary() override {
        // Releasing calls the sink, so it has to happen here in the body, before the member log is
        // destroyed.
        outputlog::ReleaseOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }

    void OfferSink() {
        m_system.Register(kIID_IOutputLog, &log);
        mainsystem::SetMainSystem(&m_system);
    }
    int Lookups() const { return m_system.LookupCount(kIID_IOutputLog); }

    CRecordingLog log;

private:
    testsupport::CFakeMainSystem m_system;
};

TEST_F(OutputLogLibrary, WithoutASinkEveryFunctionIsNeutral) {
    // Covers both ways to be without a sink: no main system at all, and one that offers no log.
    for (const bool withMainSystem : {false, true}) {
        testsupport::CFakeMainSystem empty;
        mainsystem::SetMainSystem(withMainSystem ? &empty : nullptr);
        EXPECT_EQ(outputlog::CreateLog("channel"), -1);
        outputlog::Output(0, "text");
        outputlog::ClearLog(0);
        EXPECT_EQ(outputlog::SaveLog(0, "log.txt"), 0);
        EXPECT_FALSE(outputlog::AddNote(0, "note"));
        EXPECT_FALSE(outputlog::ClearNote(0));
        outputlog::SaveNotes();
        outputlog::LoadNotes();
        // The main system is a local of this round, so the global pointer must be cleared before
        // it goes out of scope.
        mainsystem::SetMainSystem(nullptr);
    }
}

TEST_F(OutputLogLibrary, BindsOnceAndAgainAfterRelease) {
    OfferSink();
    EXPECT_EQ(outputlog::CreateLog("a"), 7);
    EXPECT_EQ(outputlog::CreateLog("b"), 7);
    EXPECT_EQ(Lookups(), 1);
    EXPECT_EQ(log.refs, 2);  // the binding's own reference
    // The log line writes through the same binding.
    WriteLogString("line");
    EXPECT_EQ(Lookups(), 1);
    EXPECT_TRUE(outputlog::ReleaseOutputLog());
    EXPECT_EQ(log.refs, 1);
    outputlog::Output(7, "x");
    // The release dropped the binding, so Output had to look the sink up again, raising the count
    // from 1 to 2.
    EXPECT_EQ(Lookups(), 2);
    EXPECT_EQ(log.calls, (Strings{"channel a", "channel b", "script line", "append 7 x"}));
}

// The script's view: functions by index, arguments as the machine pops them.
const char* const kOutputLogScript = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library OutputLog
    function int CreateLog(string name)
    function void Output(int index, string text)
    function void ClearLog(int index)
    function int SaveLog(int index, string fileName)
    function bool AddNote(int index, string text)
    function bool ClearNote(int index)
    function void SaveNotes()
    function void LoadNotes()
end
function int main()
    NewString "Script"
    CallHll OutputLog.CreateLog, 0
    Push 7
    NewString "hello"
    CallHll OutputLog.Output, 0
    Push 7
    CallHll OutputLog.ClearLog, 0
    Push 7
    NewString "out.txt"
    CallHll OutputLog.SaveLog, 0
    Push 3
    NewString "out.txt"
    CallHll OutputLog.SaveLog, 0
    Push 7
    NewString "remember"
    CallHll OutputLog.AddNote, 0
    Push 3
    CallHll OutputLog.ClearNote, 0
    CallHll OutputLog.SaveNotes, 0
    CallHll OutputLog.LoadNotes, 0
    Push 0
    Return
end
)";

TEST_F(OutputLogLibrary, ScriptsReachTheSink) {
    outputlog::RegisterOutputLogLibrary();
    vmtest::CVMFixture f;
    f.Start(kOutputLogScript);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The machine runs on the fixture's main system: the sink joins it.
    f.system.Register(kIID_IOutputLog, &log);
    mainsystem::SetMainSystem(&f.system);
    // Nine library calls leave five values on the stack, because the void functions push nothing.
    f.RunToHalt();
    // CreateLog, the two SaveLog results, AddNote and ClearNote.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{7, 1, 0, 1, 0}));
    Strings calls;
    for (const std::string& call : log.calls)
        if (call.rfind("script ", 0) != 0) calls.push_back(call);  // log lines of the machine itself
    // The save and the note with index 3 are in the list too: the library passes any index on and
    // leaves the refusal to the sink.
    EXPECT_EQ(calls, (Strings{"channel Script", "append 7 hello", "clear 7", "save 7 out.txt", "save 3 out.txt",
                              "note 7 remember", "clear note 3", "save notes", "load notes"}));
    // Done here and not in the fixture, as this is the only test that registers the library.
    hllbinder::RegisterDispatcher("OutputLog", nullptr);
}

TEST_F(OutputLogLibrary, UnknownIndexesGiveNoValue) {
    OfferSink();
    vant3vm::SVMValue result;
    // The count is the first index past the functions. Type -1 marks that no function ran, which
    // differs from the void type set by a function that has no result.
    outputlog::OutputLogDispatch(&result, outputlog::kOutputLogFunctionCount, nullptr);
    EXPECT_EQ(result.type, -1);
    outputlog::OutputLogDispatch(&result, outputlog::kOutputLogSaveNotes, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeVoid);
    // Without arguments an index reads as 0 and a text as empty.
    outputlog::OutputLogDispatch(&result, outputlog::kOutputLogCreateLog, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInt);
    EXPECT_EQ(log.calls, (Strings{"save notes", "channel "}));
    // Nothing is checked afterwards: the call only has to return when there is no place for a
    // result.
    outputlog::OutputLogDispatch(nullptr, outputlog::kOutputLogSaveNotes, nullptr);
}

}  // namespace
