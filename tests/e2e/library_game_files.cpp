// The script libraries' end-to-end games: writes a game's source text, which
// calls the library's functions from a table of rows and logs each answer,
// the headless input script the runtime reads on its virtual clock, and the
// lines the log must hold, in order. "input" is the PombleInputEngine game,
// "system" the SystemService one (its capture counted against the empty
// scene's frame: the game draws nothing).
//
//   e2e_library_game_files input|system SOURCE_OUT INPUT_OUT EXPECTED_OUT
#include <bit>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/script_library_declarations.h"

namespace librarygamefiles {

// The slots follow this order: v0 to v3 are 0 to 3, s is 4 and a is 5. InputGameGlobal,
// SystemGameArray, the sRef rows and the "Push 5" lines in the script all use these bare numbers,
// so a new global belongs at the end.
const char* const kLibraryGameGlobals = R"(global int v0
global int v1
global int v2
global int v3
global string s
global array<int> a
)";

// The UnusedN entries keep the library's positions: counted from 0, Sleep stands at 21 and Error
// at 24. Removing or adding a line above them shifts the functions the generated script calls.
const char* const kLibraryGameSystem = R"(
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
)";

// The elements of the global array a that differ from want.
const char* const kLibraryGameMismatches = R"(
function int mismatches(int want)
    var int i = 0
    var int n = 0
next:
    PushLocalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 5
    Ref 1
    ArrayNumof
    IntLess
    IfZero done
    PushGlobalPage
    Push 5
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    IntEqual
    IfNotZero same
    PushLocalPage
    Push 2
    VariableInc
same:
    PushLocalPage
    Push 1
    VariableInc
    Jump next
done:
    PushLocalPage
    Push 2
    Ref 1
    Return
end
)";

// Floats go through here too, as their bits: the callers bit_cast them to int32_t first.
std::string InputGamePush(int32_t v) { return "    Push " + std::to_string(v) + "\n"; }
std::string InputGameCall(const char* name) { return std::string("    CallHll PombleInputEngine.") + name + ", 0\n"; }
// Pushes a reference (page and slot), not the value. A call with a ref int argument takes it as it
// is; to read the value, "    Ref 1" must follow.
std::string InputGameGlobal(int32_t slot) { return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }

// One call: the arguments and the call; answer: what it must return, empty
// for a call that returns nothing, "-" for an answer thrown away (machine
// details that differ between hosts); asText: the answer is a string.
struct SInputGameCall {
    std::string code;
    std::string answer;
    bool asText = false;
};

// One row: the runtime's clock moves to atMs (the input script's events up
// to then delivered), then the calls run, each answer logged; then the
// globals named are logged.
struct SInputGameRow {
    // Goes unescaped into a quoted NewString that also serves as the format for StringModulus, so
    // it must hold no double quote and no percent sign.
    const char* what;
    // Time since the start, not since the row before. Row sleeps for the difference, so the rows
    // must come in rising order.
    int atMs;
    std::vector<SInputGameCall> calls;
    // Slots logged with %d after the row's calls, so only the int globals, 0 to 3, fit here.
    std::vector<int32_t> globals;
    // Runs parallel to globals. Row indexes it by the position in globals without a check, so both
    // lists must have the same length.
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

// The rows run in one game and build on each other. The row at 100 sees the events of time 10; the
// last, at 600, comes after the focus left at 500. There A must read 0, although the input script
// never releases it.
std::vector<SInputGameRow> InputGameRows() {
    // Pushes references to v0 and v1 for the call to fill. The logged answer is only the return
    // value; the position shows when the row lists slots 0 and 1 in globals.
    const SInputGameCall cursorPos{InputGameGlobal(0) + InputGameGlobal(1) + InputGameCall("GetCursorPos"), "1"};
    // Returns nothing, so the rows check it through v2 and v3 alone. A row using it has to list
    // slots 2 and 3, or nothing is compared.
    const SInputGameCall wheel{InputGameGlobal(2) + InputGameGlobal(3) + InputGameCall("GetWheel"), ""};
    // Takes a Windows virtual-key code: 65 is A, 66 is B, which the script never presses, and 121
    // is F10, which it does press but which the game must still see as up.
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

// Builds the library block from the shared declaration list, keeping the list's order. The entries
// carry no "function" keyword; it is added here.
std::string SystemServiceLibraryText() {
    std::string text = "library SystemService\n";
    for (const char* declaration : testsupport::kSystemServiceDeclarations)
        text += std::string("    function ") + declaration + "\n";
    return text + "end\n";
}

std::string SystemGameCall(const char* name) { return std::string("    CallHll SystemService.") + name + ", 0\n"; }
// The text is not escaped, so it must hold no double quote.
std::string SystemGameText(const char* text) { return std::string("    NewString \"") + text + "\"\n"; }
// "Ref 1" loads what slot 5 holds, so the call gets the array itself and not a reference to the
// global's slot.
std::string SystemGameArray() { return InputGameGlobal(5) + "    Ref 1\n"; }
std::string SystemGameNumof() { return SystemGameArray() + "    ArrayNumof\n"; }

// The runtime's window is 1280 x 720, the view's size. Capture comes before
// the window's size changes; the frame is the empty scene's, every element 0
// (black, alpha 0), whole and halved.
std::vector<SInputGameRow> SystemGameRows() {
    const auto call = [](const char* name, std::string answer) { return SInputGameCall{SystemGameCall(name), answer}; };
    // The arguments go in front of the call in the order they are concatenated, so args must list
    // them from first to last.
    const auto with = [](const std::string& args, const char* name, std::string answer) {
        return SInputGameCall{args + SystemGameCall(name), answer};
    };
    // asText makes Row format the answer with %s inside brackets instead of %d.
    const auto text = [](const std::string& args, const char* name, std::string answer) {
        return SInputGameCall{args + SystemGameCall(name), answer, true};
    };
    // Expects a count of 0, meaning that no element of a differs from want. An empty array would
    // give 0 as well, which is why the capture rows check the element count first: 1280 x 720 =
    // 921600 whole, 640 x 360 = 230400 halved.
    const auto mismatches = [](int32_t want) {
        return SInputGameCall{InputGamePush(want) + "    CallFunc mismatches\n", "0"};
    };
    const std::string v0 = InputGameGlobal(0), v1 = InputGameGlobal(1), v2 = InputGameGlobal(2),
                      v3 = InputGameGlobal(3);
    // Loads what slot 4 holds before the call, unlike v0 to v3, which stay plain slot references.
    const std::string sRef = InputGameGlobal(4) + "    Ref 1\n";
    // The script pushes the float's bits as an int. The GetWindowScale answer is logged with %d,
    // so its expected text is the same bits in decimal: 1056964608 for 0.5.
    const std::string pushHalf = InputGamePush(std::bit_cast<int32_t>(0.5f));
    // The order matters, as state carries over. The row at 100 sets the close flag to 1; the row
    // at 120 saves the settings, clears the flag, loads them again and expects 1, which proves the
    // round trip. The saved image is 15 bytes, so it needs four 4-byte ints, hence the element
    // count of 4.
    return {
        {"version and name (0, 1)", 10, {call("GetGameVersion", "100"), text("", "GetGameName", "E2Esystem")}, {}, {}},
        {"full screen and placement forwarded (2-5)", 20,
         {call("IsFullScreen", "0"), call("ChangeToFullScreen", "1"), call("IsFullScreen", "1"),
          call("ChangeToWindow", "1"), call("IsFullScreen", "0"), call("ResetWindowPlacement", "1")},
         {}, {}},
        {"present and sizes (6-10)", 30,
         {call("Present", "1"), call("GetViewWidth", "1280"), call("GetViewHeight", "720"),
          call("GetWindowWidth", "1280"), call("GetWindowHeight", "720")},
         {}, {}},
        {"capture into an int array, whole and halved, against the black frame (17, 18)", 40,
         {with(SystemGameArray(), "CaptureScreen", "1"), {SystemGameNumof(), "921600"},
          mismatches(0), with(SystemGameArray() + InputGamePush(2), "CaptureScreenReduced", "1"),
          {SystemGameNumof(), "230400"}, mismatches(0),
          with(SystemGameArray() + InputGamePush(3), "CaptureScreenReduced", "0")},
         {}, {}},
        {"size, scale and position forwarded (11-16)", 50,
         {with(InputGamePush(640) + InputGamePush(360), "SetWindowSize", ""), call("GetWindowWidth", "640"),
          call("GetWindowHeight", "360"), with(pushHalf, "SetWindowScale", ""),
          call("GetWindowScale", std::to_string(std::bit_cast<int32_t>(0.5f))),
          with(InputGamePush(5) + InputGamePush(6), "SetWindowPosition", ""), call("GetWindowX", "5"),
          call("GetWindowY", "6")},
         {}, {}},
        {"free size, screen image and resizing forwarded (19-23)", 60,
         {with(InputGamePush(1), "SetFreeSize", ""), call("IsFreeSize", "1"),
          with(SystemGameText("shot.bmp") + InputGamePush(0) + InputGamePush(0) + InputGamePush(16) + InputGamePush(16),
               "SaveScreenImage", "1"),
          with(InputGamePush(0), "SetResizable", ""), call("IsResizable", "0"),
          with(InputGamePush(1), "SetResizable", ""), call("IsResizable", "1")},
         {}, {}},
        {"options and settings (24-29)", 70,
         {with(InputGamePush(2), "SetGraphicsOption", "1"), call("GetGraphicsOption", "2"),
          with(InputGamePush(9) + InputGamePush(1), "SetWindowSetting", "0"),
          with(InputGamePush(9) + v0, "GetWindowSetting", "0"),
          with(InputGamePush(9) + InputGamePush(1), "SetMouseCursorConfig", "0"),
          with(InputGamePush(9) + v1, "GetMouseCursorConfig", "0")},
         {}, {}},
        {"system variables (34-45)", 80,
         {with(SystemGameText("k") + SystemGameText("v"), "SetVariable", ""),
          with(SystemGameText("k"), "HasVariable", "1"), text(SystemGameText("k"), "GetVariable", "v"),
          call("GetVariableCount", "1"), text(InputGamePush(0), "GetVariableAt", "v"),
          text(InputGamePush(1), "GetVariableAt", ""), with(SystemGameText("k"), "RemoveVariable", ""),
          call("GetVariableCount", "0"), with(SystemGameText("k2") + SystemGameText("w"), "SetVariable2", ""),
          with(SystemGameText("k2"), "HasVariable2", "1"), text(SystemGameText("k2"), "GetVariable2", "w"),
          call("GetVariableCount2", "1"), text(InputGamePush(0), "GetVariableAt2", "w"),
          with(SystemGameText("k2"), "RemoveVariable2", ""), call("GetVariableCount2", "0")},
         {}, {}},
        {"reload, zero and the reserved (33, 46-49)", 90,
         {call("IsReloaded", "0"), call("GetZero", "0"), with(InputGamePush(9), "IgnoreInt", ""),
          with(InputGamePush(1), "Reserved48", ""), with(InputGamePush(1), "Reserved49", "")},
         {}, {}},
        {"no manual, no events, close by script (50-56)", 100,
         {call("ExistsManual", "0"), call("OpenManual", ""), call("HasEvent", "0"),
          with(v0, "PopEventInt", "0"), with(sRef, "PopEventString", "0"),
          with(InputGamePush(1), "SetCloseByScript", ""), call("IsCloseByScript", "1")},
         {}, {}},
        // The machine's answers differ between hosts: called, not compared.
        {"the machine and the clock (30-32, 57-63, 68-72)", 110,
         {call("GetGameFolder", "-"), with(v0 + v1 + v2 + v3, "GetDate", ""), with(v0 + v1 + v2, "GetTime", ""),
          with(sRef + v0 + v1 + sRef, "GetCPUInfo", ""), with(v0 + v1, "GetMemoryStatus", ""),
          call("GetOSName", "-"), call("GetDisplayModeText", "-"), call("GetCountryCode", "-"),
          call("DisableScreensaver", ""), call("GetIDText", "-"),
          call("GetWorkingSetMB", "-"), call("GetVideoMemoryUse", "-"),
          with(InputGamePush(0), "SetMipColoring", ""), call("GetMipColoring", "0")},
         {}, {}},
        // 4 + 1 + 4 + 6 bytes: the version, the flag, the count, "A.sav".
        {"the settings image and backups (64-67)", 120,
         {with(SystemGameText("A.sav"), "AddBackupFile", ""), with(SystemGameArray(), "SaveSettings", "1"),
          {SystemGameNumof(), "4"}, with(InputGamePush(0), "SetCloseByScript", ""),
          with(SystemGameArray(), "LoadSettings", "1"), call("IsCloseByScript", "1"), call("BackupFiles", ""),
          // Last: from here the runtime's notices go to the window, not the log.
          call("EnableLogMode", "")},
         {}, {}},
    };
}

// Collects the body of the script's main and the log lines it must produce, side by side. Row has
// to be called for the rows in order before Source and Expected are read, since both give what has
// been added so far.
class CInputGameScript {
public:
    explicit CInputGameScript(const std::string& game) : m_game(game) {}

    // Appends one row: first the sleep and the message pump, then the calls, then the globals. The
    // globals are read last, so they show the values left after all the row's calls.
    void Row(const SInputGameRow& row) {
        // The step number keeps the labels unique. The first call of the first input row logs "e2e
        // input: 0 keys, cursor and wheel in the active window call 0: 1".
        const std::string label = "e2e " + m_game + ": " + std::to_string(m_step++) + " " + row.what;
        // Sleep moves the virtual clock; the pump delivers what is due.
        m_body += InputGamePush(row.atMs - m_atMs) + "    CallHll system.Sleep, 0\n    CallHll system.PumpMessages, 0\n";
        // Kept for the next difference: rows at 100 and 110 give sleeps of 100 and 10.
        m_atMs = row.atMs;
        // The index also counts calls that log nothing, so the number in a label is the call's
        // place in the table. In the cursor row, HideCursorByKey is call 4 and logs nothing, and
        // the position after it is logged as call 5.
        for (size_t i = 0; i < row.calls.size(); ++i) {
            const SInputGameCall& call = row.calls[i];
            if (call.answer.empty()) {
                m_body += call.code;
                continue;
            }
            // The call still leaves its answer on the stack, so it is popped to keep the stack
            // balanced, and no expected line is added.
            if (call.answer == "-") {
                m_body += call.code + "    Pop\n";
                continue;
            }
            const std::string name = label + " call " + std::to_string(i);
            // The format string is pushed before the call's code, so the answer lands on top of it
            // and StringModulus finds both. The operand must match the format: 4 goes with %s, 2
            // with %d. The brackets show where a text answer starts and ends.
            Say("    NewString \"" + name + (call.asText ? ": [%s]" : ": %d") + "\"\n" + call.code +
                    (call.asText ? "    StringModulus 4\n" : "    StringModulus 2\n"),
                name + ": " + (call.asText ? "[" + call.answer + "]" : call.answer));
        }
        for (size_t i = 0; i < row.globals.size(); ++i) {
            // The slot number doubles as the name, since v0 to v3 sit in slots 0 to 3.
            const std::string name = label + " v" + std::to_string(row.globals[i]);
            Say("    NewString \"" + name + ": %d\"\n" + InputGameGlobal(row.globals[i]) + "    Ref 1\n" +
                    "    StringModulus 2\n",
                name + ": " + row.globalValues[i]);
        }
    }

    // Puts the program together: globals, the system library, the library under test, main, then
    // say and mismatches, which main's body calls. The array gets one element before the body
    // runs, so the rows that load slot 5 find an allocated array.
    std::string Source(const std::string& library) const {
        return std::string(kLibraryGameGlobals) + kLibraryGameSystem + library + "\nfunction int main()\n" +
               // The array the captures and the settings image fill.
               "    PushGlobalPage\n    Push 5\n    Push 1\n    ArrayAlloc 1\n    Pop\n" + m_body +
               "    Push 0\n    CallHll system.Exit, 0\n    Push 0\n    Return\nend\n\n"
               "function void say(string text)\n    PushLocalPage\n    Push 0\n    Ref 1\n    Duplicate 1\n"
               "    PageInc\n    CallHll system.Error, 0\n    PageDec\n    Return\nend\n" + kLibraryGameMismatches;
    }
    // The reference stays valid only as long as the script object lives.
    const std::vector<std::string>& Expected() const { return m_expected; }

private:
    // The only place that adds to m_expected, so a logged line and its expected text are always
    // added together and in the same order. push must leave one finished string on the stack for
    // say.
    void Say(const std::string& push, const std::string& line) {
        m_body += push + "    CallFunc say\n";
        m_expected.push_back(line);
    }

    std::string m_game;
    std::string m_body;
    std::vector<std::string> m_expected;
    int m_step = 0;
    // Time of the last row added. It starts at 0, so the first row sleeps for its full atMs.
    int m_atMs = 0;
};

// Binary mode keeps the line ends as "\n" on every host. A path that cannot be opened puts the
// stream in a failed state, and the result is false.
bool WriteInputGameText(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace librarygamefiles

// Exits with 2 for wrong arguments, 1 when an output could not be written and 0 on success.
int main(int argc, char** argv) {
    using namespace librarygamefiles;
    // A wrong argument count gives an empty name, which fails the check below, so argv[2] to
    // argv[4] are read only when they exist.
    const std::string game = argc == 5 ? argv[1] : "";
    if (game != "input" && game != "system") {
        std::fprintf(stderr, "usage: e2e_library_game_files input|system SOURCE_OUT INPUT_OUT EXPECTED_OUT\n");
        return 2;
    }
    CInputGameScript script(game);
    for (const SInputGameRow& row : game == "input" ? InputGameRows() : SystemGameRows()) script.Row(row);
    std::string expected;
    for (const std::string& line : script.Expected()) expected += line + "\n";
    const std::string source = script.Source(game == "input" ? testsupport::kPombleInputEngineLibrary : SystemServiceLibraryText());
    // The system game needs no input events, but its input file is still written, empty. Writing
    // stops at the first failure, and files written before it stay in place.
    if (!WriteInputGameText(argv[2], source) || !WriteInputGameText(argv[3], game == "input" ? kInputGameScript : "") ||
        !WriteInputGameText(argv[4], expected)) {
        std::fprintf(stderr, "e2e_library_game_files: a file was not written\n");
        return 1;
    }
    return 0;
}
