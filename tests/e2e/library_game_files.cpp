// The input engine's end-to-end game: writes the game's source text, which
// calls every PombleInputEngine function from a table of rows and logs each
// answer, the headless input script the runtime reads on its virtual clock,
// and the lines the log must hold, in order.
//
//   e2e_input_game_files SOURCE_OUT INPUT_OUT EXPECTED_OUT
#include <bit>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kInputGameHead = R"(global int v0
global int v1
global int v2
global int v3

library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
    function void Unused5()
    function void Unused6()
    function void Unused7()
    function void Unused8()
    function void Unused9()
    function void Unused10()
    function void Unused11()
    function void Unused12()
    function void Unused13()
    function void Unused14()
    function void Unused15()
    function void Unused16()
    function void Unused17()
    function void Unused18()
    function void Unused19()
    function void Unused20()
    function void Sleep(int ms)
    function void Unused22()
    function void Unused23()
    function string Error(string text)
end
library PombleInputEngine
    function bool GetCursorPos(ref int x, ref int y)
    function bool SetCursorPos(int x, int y)
    function bool SetHideCursorByGame(bool hide)
    function bool IsHideCursorByGame()
    function void HideCursorByKey()
    function void ResetWheel()
    function void GetWheel(ref int up, ref int down)
    function bool IsKeyDown(int virtualKey)
    function void ResetJoypad()
    function int GetJoypadCount()
    function bool IsJoypadDown(int pad, int state)
    function float GetJoypadAxis(int pad, int axis)
end
)";

std::string InputGamePush(int32_t v) { return "    Push " + std::to_string(v) + "\n"; }
std::string InputGameCall(const char* name) { return std::string("    CallHll PombleInputEngine.") + name + ", 0\n"; }
std::string InputGameGlobal(int32_t slot) { return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }

// One call: the arguments and the call; answer: what it must return, empty
// for a call that returns nothing.
struct SInputGameCall {
    std::string code;
    std::string answer;
};

// One row: the runtime's clock moves to atMs (the input script's events up
// to then delivered), then the calls run, each answer logged; then the
// globals named are logged.
struct SInputGameRow {
    const char* what;
    int atMs;
    std::vector<SInputGameCall> calls;
    std::vector<int32_t> globals;
    std::vector<std::string> globalValues;
};

// The input script: the window gains the focus, the pointer moves, the wheel
// turns, A and F10 go down; later the focus goes.
const char kInputGameScript[] =
    "10 focus in\n"
    "10 move 300 200\n"
    "10 wheel 2\n"
    "10 key down A\n"
    "10 key down F10\n"
    "500 focus out\n";

std::vector<SInputGameRow> InputGameRows() {
    const SInputGameCall cursorPos{InputGameGlobal(0) + InputGameGlobal(1) + InputGameCall("GetCursorPos"), "1"};
    const SInputGameCall wheel{InputGameGlobal(2) + InputGameGlobal(3) + InputGameCall("GetWheel"), ""};
    const auto isKeyDown = [](int32_t vk, const char* answer) {
        return SInputGameCall{InputGamePush(vk) + InputGameCall("IsKeyDown"), answer};
    };
    return {
        {"keys, cursor and wheel in the active window", 100,
         {cursorPos, isKeyDown(65, "1"), isKeyDown(121, "0"), isKeyDown(66, "0"), wheel},
         {0, 1, 2, 3}, {"300", "200", "2", "0"}},
        {"the wheel reset", 110, {{InputGameCall("ResetWheel"), ""}, wheel}, {2, 3}, {"0", "0"}},
        {"cursor set in view coordinates, hidden by the game", 120,
         {{InputGamePush(400) + InputGamePush(300) + InputGameCall("SetCursorPos"), "1"},
          {InputGameCall("IsHideCursorByGame"), "0"},
          {InputGamePush(1) + InputGameCall("SetHideCursorByGame"), "1"},
          {InputGameCall("IsHideCursorByGame"), "1"},
          {InputGameCall("HideCursorByKey"), ""},
          cursorPos},
         {0, 1}, {"400", "300"}},
        {"no joypads", 130,
         {{InputGameCall("GetJoypadCount"), "0"},
          {InputGamePush(0) + InputGamePush(1) + InputGameCall("IsJoypadDown"), "0"},
          {InputGamePush(0) + InputGamePush(0) + InputGameCall("GetJoypadAxis"),
           std::to_string(std::bit_cast<int32_t>(0.0f))},
          {InputGameCall("ResetJoypad"), ""}},
         {}, {}},
        {"inactive window", 600, {isKeyDown(65, "0")}, {}, {}},
    };
}

class CInputGameScript {
public:
    void Row(const SInputGameRow& row) {
        const std::string label = "e2e input: " + std::to_string(m_step++) + " " + row.what;
        // Sleep moves the virtual clock; the pump delivers what is due.
        m_body += InputGamePush(row.atMs - m_atMs) + "    CallHll system.Sleep, 0\n    CallHll system.PumpMessages, 0\n";
        m_atMs = row.atMs;
        for (size_t i = 0; i < row.calls.size(); ++i) {
            const SInputGameCall& call = row.calls[i];
            if (call.answer.empty()) {
                m_body += call.code;
                continue;
            }
            const std::string name = label + " call " + std::to_string(i);
            Say("    NewString \"" + name + ": %d\"\n" + call.code + "    StringModulus 2\n", name + ": " + call.answer);
        }
        for (size_t i = 0; i < row.globals.size(); ++i) {
            const std::string name = label + " v" + std::to_string(row.globals[i]);
            Say("    NewString \"" + name + ": %d\"\n" + InputGameGlobal(row.globals[i]) + "    Ref 1\n" +
                    "    StringModulus 2\n",
                name + ": " + row.globalValues[i]);
        }
    }

    std::string Source() const {
        return std::string(kInputGameHead) + "\nfunction int main()\n" + m_body +
               "    Push 0\n    CallHll system.Exit, 0\n    Push 0\n    Return\nend\n\n"
               "function void say(string text)\n    PushLocalPage\n    Push 0\n    Ref 1\n    Duplicate 1\n"
               "    PageInc\n    CallHll system.Error, 0\n    PageDec\n    Return\nend\n";
    }
    const std::vector<std::string>& Expected() const { return m_expected; }

private:
    void Say(const std::string& push, const std::string& line) {
        m_body += push + "    CallFunc say\n";
        m_expected.push_back(line);
    }

    std::string m_body;
    std::vector<std::string> m_expected;
    int m_step = 0;
    int m_atMs = 0;
};

bool WriteInputGameText(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_input_game_files SOURCE_OUT INPUT_OUT EXPECTED_OUT\n");
        return 2;
    }
    CInputGameScript script;
    for (const SInputGameRow& row : InputGameRows()) script.Row(row);
    std::string expected;
    for (const std::string& line : script.Expected()) expected += line + "\n";
    if (!WriteInputGameText(argv[1], script.Source()) || !WriteInputGameText(argv[2], kInputGameScript) ||
        !WriteInputGameText(argv[3], expected)) {
        std::fprintf(stderr, "e2e_input_game_files: a file was not written\n");
        return 1;
    }
    return 0;
}
