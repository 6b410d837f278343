#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "vm/heap/page_table.h"
#include "vm/vm.h"
#include "support/vm_fixture.h"

namespace {

using namespace vant3vm;
using vmtest::CVMFixture;
using vmtest::kEndOfMain;
using vmtest::Program;

// Records like the fixture's dialogs but answers message boxes from a
// queue (the first button once it runs out), so that a question can be
// refused.
class CQueuedAnswerDialogs final : public platform::IDialogBackend {
public:
    explicit CQueuedAnswerDialogs(vmtest::CRecordingDialogs& recorder) : m_recorder(recorder) {
        platform::SetDialogBackend(this);
    }
    // The fixture puts its predecessor back when it goes.
    ~CQueuedAnswerDialogs() override = default;

    int ShowMessageBox(const platform::SMessageBoxRequest& request) override {
        const int first = m_recorder.ShowMessageBox(request);
        if (answers.empty()) return first;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    platform::VMErrorChoice ShowVMErrorDialog(const platform::SVMErrorDialogRequest& request) override {
        return m_recorder.ShowVMErrorDialog(request);
    }

    std::deque<int> answers;

private:
    vmtest::CRecordingDialogs& m_recorder;
};

// Global slot `slot` gets a new string page holding the text; the script
// reads its number with "PushGlobalPage / Push slot / Ref 1". The globals are
// ints, so the page is the script's to release.
void PutString(CVMFixture& f, int32_t slot, const std::string& text) {
    CPageTable& table = f.Vm().GetPageTable();
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), slot, table.CreateStringPage(text)));
}

std::string PushGlobal(int32_t slot) {
    return " PushGlobalPage\n Push " + std::to_string(slot) + "\n Ref 1\n";
}

// ---- jumps

TEST(ControlInstructions, ConditionalJumpsPopTheirWordEitherWay) {
    struct SCase {
        const char* instruction;
        int32_t value;
        bool jumps;
    };
    const SCase cases[] = {
        {"IfZero", 0, true},
        {"IfZero", 1, false},
        {"IfZero", -1, false},
        {"IfNotZero", 0, false},
        {"IfNotZero", 1, true},
        {"IfNotZero", INT32_MIN, true},
        {"Jump", 0, true},
    };
    for (const SCase& c : cases) {
        const std::string instruction = c.instruction;
        SCOPED_TRACE(instruction + " " + std::to_string(c.value));
        CVMFixture f;
        // Jump takes no word: the value stays under it.
        f.Start(Program("", " Push 7\n Push " + std::to_string(c.value) + "\n " + instruction +
                                " over\n Push 1\nover:\n Push 2\n"));
        f.RunToHalt();
        std::vector<int32_t> expected{7};
        if (instruction == "Jump") expected.push_back(c.value);
        if (!c.jumps) expected.push_back(1);
        expected.push_back(2);
        EXPECT_EQ(f.Stack(), expected);
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    }
}

TEST(ControlInstructions, JumpsOutsideTheCodeAreRefused) {
    for (const char* instruction : {"Jump", "IfZero", "IfNotZero"}) {
        SCOPED_TRACE(instruction);
        CVMFixture f;
        // The condition makes each of them jump.
        const std::string condition = std::string(instruction) == "IfNotZero" ? "1" : "0";
        f.Start(Program("", " Push 0\n Push " + condition + "\n " + std::string(instruction) + " 1000000\n Push 5\n"));
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"【 " + std::string(instruction) +
                                                              " 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = 1000000"});
        EXPECT_TRUE(f.Vm().IsHalted());
        // Nothing after the failed jump ran; a conditional jump took its word.
        const bool takesWord = std::string(instruction) != "Jump";
        EXPECT_EQ(f.Stack(), (takesWord ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 0}));
    }
}

// ---- switches

// Tables "ints" (1 and -5 → one, 2 → two, default → other), "nodefault"
// (1 → one), "strings" ("1" → one, "a" and "甲" → two, default → other) and
// "odd" (case kind 3). Each target pushes its mark; 9 means no jump.
std::string SwitchProgram(const std::string& head) {
    return "function int main()\n"
           " switch ints int\n  case 1 one\n  case 2 two\n  case -5 one\n  default other\n end\n"
           " switch nodefault int\n  case 1 one\n end\n"
           " switch strings string\n  case \"1\" one\n  case \"a\" two\n  case \"甲\" two\n  default other\n end\n"
           " switch odd 3\n  case 1 one\n  default other\n end\n" +
           head +
           " Push 9\n Jump done\n"
           "one:\n Push 10\n Jump done\n"
           "two:\n Push 20\n Jump done\n"
           "other:\n Push 30\n"
           "done:\n Push 0\n Return\nend\n";
}

TEST(ControlInstructions, SwitchJumpsToTheCaseTheDefaultOrOn) {
    struct SCase {
        const char* table;
        int32_t value;
        int32_t mark;  // 9: no jump
    };
    const SCase cases[] = {
        {"ints", 1, 10},
        {"ints", 2, 20},
        {"ints", -5, 10},
        {"ints", 3, 30},
        {"ints", INT32_MIN, 30},
        {"nodefault", 1, 10},
        {"nodefault", 2, 9},
        // A table of another kind neither jumps nor complains.
        {"strings", 1, 9},
        {"strings", 0, 9},
        {"odd", 1, 9},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.value));
        CVMFixture f;
        f.Start(SwitchProgram(" Push 5\n Push " + std::to_string(c.value) + "\n Switch " + c.table + "\n"));
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{5, c.mark}));
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
    }
}

TEST(ControlInstructions, StringSwitchMatchesExactBytesAndConsumesItsString) {
    struct SCase {
        const char* table;
        std::string text;
        int32_t mark;
    };
    const SCase cases[] = {
        {"strings", "1", 10},
        {"strings", "a", 20},
        {"strings", vmtest::Cp("甲"), 20},
        {"strings", vmtest::Cp("乙"), 30},
        {"strings", "A", 30},
        {"strings", "a ", 30},
        {"strings", "", 30},
        // An int table, even one whose values are string numbers, is passed
        // over.
        {"ints", "1", 9},
        {"nodefault", "a", 9},
        {"odd", "1", 9},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " '" + vmtest::Utf8(c.text) + "'");
        CVMFixture f;
        f.Start("global int s\n" + SwitchProgram(" Push 5\n" + PushGlobal(0) + " StringSwitch " + c.table + "\n"));
        const int32_t pages = f.Vm().GetPageTable().CountPages();
        PutString(f, 0, c.text);
        f.RunToHalt();
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{5, c.mark}));
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kEndOfMain});
        // The string is gone; so is main's local page.
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), pages - 1);
    }
}

TEST(ControlInstructions, SwitchesRefuseAnInvalidTable) {
    struct SCase {
        std::string head;
        std::string text;
    };
    const SCase cases[] = {
        {" Push 5\n Push 1\n Switch 4\n", "【 Switch 】命令\n无効なswitchテーブルです\nテーブル编号 = 4"},
        {" Push 5\n Push 1\n Switch -1\n", "【 Switch 】命令\n无効なswitchテーブルです\nテーブル编号 = -1"},
        {" Push 5\n" + PushGlobal(0) + " StringSwitch 4\n",
         "【 StringSwitch 】命令\n无効なswitchテーブルです\nテーブル编号 = 4"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.head);
        CVMFixture f;
        f.Start("global int s\n" + SwitchProgram(c.head));
        PutString(f, 0, "1");
        const int32_t pages = f.Vm().GetPageTable().CountPages();
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.text});
        EXPECT_TRUE(f.Vm().IsHalted());
        // The value (or string) was consumed before the table was looked at.
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{5}));
        EXPECT_LE(f.Vm().GetPageTable().CountPages(), pages);
    }
}

// ---- assertion

// assert(condition) at a(12) with the expression text "x == 1".
std::string AssertProgram(int32_t condition) {
    return Program("global int file\nglobal int expression\n",
                   " Push 5\n Push " + std::to_string(condition) + "\n" + PushGlobal(1) + PushGlobal(0) +
                       " Push 12\n Assert\n Push 6\n");
}

TEST(ControlInstructions, AssertAsksWhetherToGoOnAndHaltsOnRefusal) {
    const std::string plain = "【 a(12) 】\n\nＶＭを続行しますか？";
    const std::string debug = "【 a(12) 】\n\nx == 1\n\nＶＭを続行しますか？";
    struct SCase {
        bool debugMode;
        int32_t condition;
        int answer;
        std::vector<std::string> texts;
    };
    const SCase cases[] = {
        {false, 1, platform::IDOK, {kEndOfMain}},
        {false, -3, platform::IDCANCEL, {kEndOfMain}},
        {false, 0, platform::IDOK, {plain, kEndOfMain}},
        {false, 0, platform::IDCANCEL, {plain}},
        {true, 0, platform::IDOK, {debug, kEndOfMain}},
        {true, 0, platform::IDCANCEL, {debug}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.debugMode) + " " + std::to_string(c.condition) + " " + std::to_string(c.answer));
        CVMFixture f;
        CQueuedAnswerDialogs dialogs(f.dialogs);
        dialogs.answers.push_back(c.answer);
        const std::string source = AssertProgram(c.condition);
        f.services.debugMode.on = c.debugMode;
        f.services.debugFile.functionCount = vmtest::CountFunctions(source);
        f.Start(source);
        const int32_t pages = f.Vm().GetPageTable().CountPages();
        PutString(f, 0, "a");
        PutString(f, 1, "x == 1");
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), c.texts);
        const bool continued = c.texts.back() == kEndOfMain;
        // Going on runs the next instruction; a refusal stops before it.
        EXPECT_EQ(f.Stack(), (continued ? std::vector<int32_t>{5, 6} : std::vector<int32_t>{5}));
        EXPECT_TRUE(f.Vm().IsHalted());
        EXPECT_FALSE(f.Vm().IsRunning());
        // Both strings were released whatever the answer (main's local page
        // goes at the end of main only).
        EXPECT_EQ(f.Vm().GetPageTable().CountPages(), continued ? pages - 1 : pages);
        if (!c.texts.empty() && c.texts[0] != kEndOfMain) {
            EXPECT_FALSE(f.dialogs.shown[0].isErrorDialog);
        }
    }
}

TEST(ControlInstructions, AssertOnAShortStackReportsOnce) {
    CVMFixture f;
    f.Start(Program("", " Push 0\n Push 12\n Assert\n"));
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(),
              std::vector<std::string>{"【 Assert 】命令\n值スタックが空の状态でポップしようとしました"});
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{0, 12}));
}

TEST(ControlInstructions, AssertWithAMissingStringAsksNothing) {
    CVMFixture f;
    // The file name's "page" 12345 does not exist.
    f.Start(Program("global int expression\n", " Push 0\n" + PushGlobal(0) + " Push 12345\n Push 12\n Assert\n"));
    PutString(f, 0, "x");
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(),
              std::vector<std::string>{"【 Assert 】命令\n字符串页の获取に失敗しました\n页编号 = 12345"});
    EXPECT_TRUE(f.Vm().IsHalted());
}

// ---- markers

TEST(ControlInstructions, MarkersNameTheFunctionTheyBelongTo) {
    struct SCase {
        const char* body;
        const char* text;
    };
    const SCase cases[] = {
        {" FunctionEntry f\n", "函数の中に処理が突入しました\n函数名 = f(int, string)"},
        {" FunctionEntry 99\n", "函数の中に処理が突入しました"},
        {" FunctionEntry -1\n", "函数の中に処理が突入しました"},
        {" FunctionEnd f\n", "函数の終端に到達しました\n函数名 = f(int, string)"},
        {" FunctionEnd 99\n", "函数の終端に到達しました"},
        {" EndOfFile\n", "文件の終端に処理が到達しました"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        CVMFixture f;
        f.Start("function void f(int n, string s)\n Return\nend\n" + Program("", std::string(" Push 5\n") + c.body));
        f.RunToHalt();
        ASSERT_EQ(f.dialogs.shown.size(), 1u);
        EXPECT_TRUE(f.dialogs.shown[0].isErrorDialog);
        EXPECT_EQ(f.dialogs.shown[0].text, c.text);
        EXPECT_TRUE(f.Vm().IsHalted());
        EXPECT_EQ(f.Stack(), (std::vector<int32_t>{5}));
    }
}

TEST(ControlInstructions, RunningOffTheEndOfAFunctionShowsItsSignature) {
    CVMFixture f;
    // main without a Return reaches the FunctionEnd the assembler closes its
    // body with.
    f.Start("function int main()\n Push 5\nend\n");
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"函数の終端に到達しました\n函数名 = main()"});
}

}  // namespace
