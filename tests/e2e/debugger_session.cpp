// debugger_session run TOVARRUN CODE WORK
// debugger_session tool SOCKET LOG
//
// The analysis debugger end to end. "run" builds a game folder in WORK (the
// code file, debug information with one source file whose lines are the
// main function's three statements and its local v, and Zelk/ZelkAnalysis,
// a script that starts this program as the tool), runs the runtime headless
// on the virtual clock with the A switch, and checks what the game printed,
// what the tool saw and the breakpoint file; then once more with a tool that
// ends before its hello, which must not hold the game. "tool" is the protocol test
// client in the tool's place: it attaches, sets a breakpoint on the report's
// line, resumes, reads and changes v where the game stops, and resumes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/tool_socket.h"
#include "support/quoted_text.h"
#include "tools/debuginfo/code_file_info.h"
#include "tools/debuginfo/debug_info_writer.h"
#include "vm/ain_file.h"
#include "vm/library_binding.h"
#include "vm/opcodes.h"

namespace debuggersession {

namespace fs = std::filesystem;
using platform::ipc::CToolSocketClient;
using platform::ipc::SToolFrame;

constexpr int32_t kBreakLine = 1;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Steps over the named instructions by adding up their encoded sizes. It does not look at the code
// itself, so the list must match what stands at address, and a mnemonic has to be one FindOpcode
// knows, since its result is dereferenced.
int32_t After(int32_t address, std::initializer_list<const char*> mnemonics) {
    for (const char* mnemonic : mnemonics) address += vant3vm::InstructionSize(*vant3vm::FindOpcode(mnemonic));
    return address;
}

// ---- the tool

class CSession {
public:
    explicit CSession(std::ofstream& log) : m_log(log) {}
    bool Open(const std::string& path) {
        // Retries for about 100 seconds (2000 times 50 ms), as the socket may not accept
        // connections yet when the tool starts.
        for (int i = 0; i < 2000; ++i) {
            if (m_client.Connect(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Fail("cannot connect to " + path);
    }
    // The reply of that number to the request; other frames are skipped.
    bool Ask(uint32_t message, int64_t wParam, int64_t lParam, SToolFrame& reply,
             const std::vector<uint8_t>& image = {}) {
        if (!m_client.Send(message, wParam, lParam, image)) return Fail("send failed");
        return Expect(message, reply);
    }
    // Replies are matched by message number alone and frames with another number are dropped, so a
    // frame wanted later must not be due before this one. Gives up after 20 frames, or at the
    // first wait that brings none.
    bool Expect(uint32_t message, SToolFrame& reply) {
        for (int i = 0; i < 20; ++i) {
            if (!m_client.Receive(reply, 60000)) return Fail("no reply " + std::to_string(message));
            if (reply.message == message) return true;
        }
        return Fail("no reply " + std::to_string(message) + " among the frames");
    }
    // Asks for the run state until it is the one wanted.
    bool WaitRunState(int64_t going) {
        for (int i = 0; i < 5000; ++i) {
            SToolFrame reply;
            if (!Ask(0x904, 0, 0, reply)) return false;
            if (reply.wParam == going) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Fail("the run state never became " + std::to_string(going));
    }
    bool Fail(const std::string& what) {
        m_log << "FAIL " << what << "\n";
        return false;
    }
    void Note(const std::string& what) { m_log << what << "\n" << std::flush; }
    CToolSocketClient& Client() { return m_client; }

private:
    std::ofstream& m_log;
    CToolSocketClient m_client;
};

// Reads up to the zero byte and moves at past it, ready for the next field: the bytes 'v', 0 give
// "v" and advance at by 2. In an image without the zero, at ends one past the size, and later
// reads give an empty string or 0.
std::string StringAt(const std::vector<uint8_t>& image, size_t& at) {
    std::string text;
    while (at < image.size() && image[at] != 0) text += static_cast<char>(image[at++]);
    ++at;
    return text;
}

// Little-endian: 0A 00 00 00 gives 10. Bytes beyond the end of the image count as zero, so a short
// reply gives smaller values, not a read outside it.
int32_t WordAt(const std::vector<uint8_t>& image, size_t& at) {
    uint32_t value = 0;
    for (int i = 0; i < 4 && at < image.size(); ++i) value |= static_cast<uint32_t>(image[at++]) << (8 * i);
    return static_cast<int32_t>(value);
}

int RunTool(const std::string& socketPath, const std::string& logPath) {
    std::ofstream log(logPath);
    CSession session(log);
    if (!session.Open(socketPath)) return 1;
    if (!session.Client().Send(0x900, 0, 0)) return 1;
    // Held since the A switch activated the debugger.
    if (!session.WaitRunState(0)) return 1;
    session.Note("held at the attach");
    // Set while the game is held, so that it is in place before the statement on that line runs.
    if (!session.Client().Send(0x907, 0, kBreakLine)) return 1;
    SToolFrame reply;
    // The 0x904 frame that follows the resume is taken here. Left unread, it would pass for the
    // reply to the first poll below, since Expect goes by the number, and later replies would lag
    // one behind.
    if (!session.Client().Send(0x905, 1, 0) || !session.Expect(0x904, reply)) return 1;
    if (!session.WaitRunState(0)) return 1;
    if (!session.Ask(0x906, 0, 0, reply)) return 1;
    session.Note("paused at file " + std::to_string(reply.wParam) + " line " + std::to_string(reply.lParam));
    if (!session.Ask(0x909, 0, 0, reply)) return 1;
    size_t at = 0;
    session.Note("value: " + StringAt(reply.image, at));

    // The running call's slots: v's page and slot.
    if (!session.Ask(0x90C, -1, 0, reply)) return 1;
    at = 0;
    // The fields are read strictly in order, and the calls whose result is dropped are needed to
    // move at past fields the test does not use. Leaving one out would fill page and slot from
    // other fields.
    const int32_t count = WordAt(reply.image, at);
    const int32_t code = WordAt(reply.image, at);
    StringAt(reply.image, at);
    const std::string name = StringAt(reply.image, at);
    WordAt(reply.image, at);
    StringAt(reply.image, at);
    WordAt(reply.image, at);
    WordAt(reply.image, at);
    const int32_t page = WordAt(reply.image, at);
    const int32_t slot = WordAt(reply.image, at);
    if (count != 1 || code != 10 || name != "v") return session.Fail("unexpected slot list"), 1;
    std::vector<uint8_t> edit;
    // The byte order WordAt reads: three words, then the new value as zero-terminated text. That
    // is 12 bytes of words and '4', '2', 0, so 15 in all.
    for (const int32_t word : {0, page, slot})
        for (int i = 0; i < 4; ++i) edit.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
    for (const char c : std::string("42")) edit.push_back(static_cast<uint8_t>(c));
    edit.push_back(0);
    if (!session.Client().Send(0x910, 0, 0, edit)) return 1;
    if (!session.Ask(0x909, 0, 0, reply)) return 1;
    at = 0;
    session.Note("changed: " + StringAt(reply.image, at));
    if (!session.Client().Send(0x905, 1, 0)) return 1;
    session.Note("resumed");
    // The runtime's end closes the connection.
    (void)session.Client().WaitClosed(30000);
    return 0;
}

// ---- the runner

bool WriteGame(const fs::path& game, const std::string& codePath, const std::string& self, const fs::path& toolLog) {
    fs::create_directories(game / "Zelk");
    fs::copy_file(codePath, game / "code.ain", fs::copy_options::overwrite_existing);
    std::ifstream in(codePath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vant3vm::CAinFile code;
    const hllbinder::CSkipLibraryBinding skipBinding;
    if (!code.LoadFromMemory(bytes.data(), bytes.size(), codePath)) return false;
    const vant3vm::SFunction* main = code.GetFunction(code.mainFunction);
    if (!main) return false;
    // The starts of main's three statements are found by stepping over the instructions each one
    // compiles to. The lists describe the main of the code file passed in, so a change to that
    // program needs the same change here; otherwise the breakpoint's address is no longer the
    // start of a statement.
    const int32_t line0 = main->address;
    const int32_t line1 = After(line0, {"PushLocalPage", "Push", "Push", "Assign", "Pop"});
    const int32_t line2 = After(line1, {"NewString", "PushLocalPage", "Push", "Ref", "ToString", "StringPlus", "CallHll"});
    const int32_t end = After(line2, {"Push", "CallHll", "Push", "Return"});

    debuginfotools::SDebugInfo info = debuginfotools::DescribeCodeFile(code);
    debuginfotools::SDebugVariable v;
    v.kind = 1;
    v.name = "v";
    v.index = 0;
    v.function = code.mainFunction;
    info.files = {{"game.jaf", "int v = 5;\nsystem.Error(\"v = \" + v);\nsystem.Exit(0);\n",
                   {line0, line1, line2, end}, std::nullopt, {v}}};
    const std::vector<uint8_t> debug = debuginfotools::MakeDebugInfoFile(info);
    std::ofstream(game / "code.DebugA", std::ios::binary)
        .write(reinterpret_cast<const char*>(debug.data()), static_cast<std::streamsize>(debug.size()));
    std::ofstream(game / "TovarStart.ini") << "GameName = \"DebuggerE2E\"\nBootName = \"TovarDebuggerE2E"
                                           << std::hash<std::string>{}(game.string()) << "\"\n";
    // exec replaces the shell, so the tool keeps the process that was started for the script. The
    // socket path arrives as $1, while the log path is fixed here, quoted so that a space in it
    // does not split the argument.
    std::ofstream(game / "Zelk" / "ZelkAnalysis")
        << "#!/bin/sh\nexec " << testsupport::QuotedShellWord(self) << " tool \"$1\" "
        << testsupport::QuotedShellWord(toolLog.string()) << "\n";
    // Comes after the write because the file must exist. RunAll later overwrites the script in
    // place, which keeps these bits.
    fs::permissions(game / "Zelk" / "ZelkAnalysis", fs::perms::owner_all);
    return true;
}

// Returns the runtime's exit status, or 128 plus the signal that ended it, so signal 11 gives 139;
// -1 means no fork, -2 the time limit, 126 a failed chdir and 127 a failed exec. tovarrun and
// output are opened after the chdir, so relative paths are taken from the game folder.
int RunGame(const std::string& tovarrun, const fs::path& game, const fs::path& home, const fs::path& output) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::chdir(game.c_str()) != 0) ::_exit(126);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
        ::setenv("TOVAR_BACKEND", "headless", 1);
        ::setenv("TOVAR_CLOCK", "virtual", 1);
        ::execl(tovarrun.c_str(), tovarrun.c_str(), "-C=1", "-A=1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A runtime that never ends is stopped after five minutes: a sanitizer
    // build on a loaded machine is slow, and the run is bounded anyway.
    for (int i = 0; i < 30000; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -2;
}

int Check(bool ok, const std::string& what, const std::string& context) {
    if (ok) return 0;
    std::fprintf(stderr, "debugger_session: %s\n%s\n", what.c_str(), context.c_str());
    return 1;
}

int RunAll(const std::string& self, const std::string& tovarrun, const std::string& codePath, const fs::path& work) {
    // Erases WORK completely, so that no log, save or breakpoint file of an earlier run can
    // satisfy a check.
    fs::remove_all(work);
    const fs::path game = work / "game";
    const fs::path home = work / "home";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path toolLog = work / "tool.log";
    if (!WriteGame(game, codePath, self, toolLog)) return Check(false, "cannot build the game folder", "");
    const int status = RunGame(tovarrun, game, home, work / "output.txt");
    const std::string output = ReadAll(work / "output.txt");
    const std::string tool = ReadAll(toolLog);
    const std::string context = "runtime output:\n" + output + "\ntool log:\n" + tool;
    int failures = Check(status == 0, "exit status " + std::to_string(status), context);
    failures += Check(tool.find("held at the attach\n") != std::string::npos, "the game did not hold", context);
    failures += Check(tool.find("paused at file 0 line 1\n") != std::string::npos, "no pause on the line", context);
    // The newline after the 5 keeps a value such as 50 from passing.
    failures += Check(tool.find("value: ") != std::string::npos && tool.find("v = 5\n") != std::string::npos,
                      "v did not read 5", context);
    failures += Check(tool.find("v = 42\n") != std::string::npos, "v did not change", context);
    failures += Check(tool.find("FAIL") == std::string::npos, "the tool failed", context);
    failures += Check(output.find("debugger e2e: v = 42") != std::string::npos, "the game did not print 42", context);
    // A missing file reads as an empty string and so fails here too.
    failures += Check(ReadAll(game / "Zelk" / "BreakPointFile.txt") == "game.jaf\r\n2\r\n1\r\n\r\n0\r\n",
                      "the breakpoint file", ReadAll(game / "Zelk" / "BreakPointFile.txt"));
    const fs::path setting = home / "Documents" / "Brimwell" / "DebuggerE2E" / "SaveData" / "ShowZelkSetting.sav";
    failures += Check(fs::exists(setting), "no ShowZelkSetting.sav", context);

    // A tool that ends at once, before its hello: the game the A switch held
    // for it goes on and ends by itself.
    std::ofstream(game / "Zelk" / "ZelkAnalysis", std::ios::trunc) << "#!/bin/sh\nexit 0\n";
    // The breakpoint file of the first run is still in the folder; with no tool to change v, the
    // game must print its own 5.
    const int quickStatus = RunGame(tovarrun, game, home, work / "output-quick.txt");
    const std::string quickOutput = ReadAll(work / "output-quick.txt");
    failures += Check(quickStatus == 0, "with a tool that ends at once, exit status " + std::to_string(quickStatus),
                      quickOutput);
    failures += Check(quickOutput.find("debugger e2e: v = 5") != std::string::npos,
                      "with a tool that ends at once, the game did not run", quickOutput);
    return failures == 0 ? 0 : 1;
}

}  // namespace debuggersession

int main(int argc, char** argv) {
    using namespace debuggersession;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "tool" && argc == 4) return RunTool(argv[2], argv[3]);
    // Made absolute because the script runs this program after RunGame's child has changed the
    // directory.
    if (mode == "run" && argc == 5) return RunAll(fs::absolute(argv[0]).string(), argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: debugger_session run TOVARRUN CODE WORK | tool SOCKET LOG\n");
    return 2;
}
