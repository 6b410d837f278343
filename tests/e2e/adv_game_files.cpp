// The scenario engine's end-to-end game folder: writes, beside the game's
// code file, the scenario archive compiled from scenario text, and for the
// debug case the debug information (with the script constant LIMIT = 5), the
// same scenario as text in the first debug folder with a broken function,
// the main EX text naming a test editor, and that editor, which writes its
// arguments one a line; then the lines the log must hold, in order (";"
// written as "<sc>", as the runner compares them).
//
//   e2e_adv_game_files archive|debug GAME_FOLDER EDITOR_SCRIPT EDITOR_LOG EXPECTED_OUT
//
// In its xvfb mode it runs the log viewer's game (viewer_game.asm, already in
// the game folder) in the real runtime on an X server of its own: the
// viewer's window must show its text on the screen, which is written to
// SCREENSHOT.png, and the game must end with status 0. Prints "adv xvfb
// skipped" without Xvfb.
//
//   e2e_adv_game_files xvfb GAME_FOLDER TOVARRUN SCREENSHOT.png HOME
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <csignal>

#include "foundation/usernotice.h"
#include "platform/fs/path_map.h"
#include "support/quoted_text.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"
#include "platform/text/codepage.h"
#include "tools/adv/scenario_image_writer.h"
#include "tools/debuginfo/code_file_info.h"
#include "tools/ex/ex_text_quote.h"
#include "tools/qpk/qpk_writer.h"
#include "vm/ain_file.h"
#include "vm/library_binding.h"

namespace advgamefiles {

std::string Scene(const char* greeting) {
    return std::string("void Scene() [\"bgm\", \"rain\"]\n{\n  '") + greeting +
           "'\n  Show(3, \"pic\", -LIMIT);\n  if (Check(\"met\") == 2) { 'inside' }\n}\n";
}

// The broken function's failing statement starts at line 10, column 5.
const char* const kBroken = "void Broken()\n{\n  'fine'\n    Show(1 2);\n}\n";

bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    return static_cast<bool>(file);
}

std::string Cp(const std::string& utf8) {
    std::string out;
    return platform::text::Utf8ToCodePage(utf8, out) ? out : utf8;
}

// The viewer's window as the screen shows it: text drawn black on white
// inside the window's area.
int CountInk(const testsupport::SScreenImage& screen, int x, int y, int width, int height) {
    int ink = 0;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            if ((screen.At(px, py) & 0xFF) < 96) ++ink;
    return ink;
}

int ViewerXvfb(const std::string& game, const std::string& tovarrun, const std::string& shot, const std::string& home) {
    if (!testsupport::OnPath("Xvfb")) {
        std::printf("adv xvfb skipped: Xvfb is not installed\n");
        return 0;
    }
    testsupport::CXvfb server;
    if (!server.Start("1280x800x24")) return 1;
    (void)testsupport::SetScreenBackground(server.Display(), 0x205080);
    const std::vector<std::string> environment = {
        "DISPLAY=" + server.Display(), "TOVAR_BACKEND=sdl", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
        "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
        "LP_NUM_THREADS=0", "PATH=/usr/bin:/bin",
        "LSAN_OPTIONS=" + testsupport::WindowRunLeakOptions(home)};
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::string program = tovarrun;
    std::string logMode = "-C=1";
    char* const childArgv[] = {program.data(), logMode.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, game.c_str());
    pid_t child = -1;
    const int spawned = posix_spawn(&child, tovarrun.c_str(), &actions, nullptr, childArgv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 1;

    bool shown = false;
    testsupport::SScreenImage screen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        int x = 0, y = 0, width = 0, height = 0;
        if (testsupport::FindWindowGeometry(server.Display(), "Scenario log", x, y, width, height) &&
            testsupport::CaptureScreen(server.Display(), screen)) {
            // Four lines of text in the first rows below the menu bar.
            shown = CountInk(screen, x + 4, y + 20, std::min(width - 20, 400), 64) > 300;
        }
        if (!shown) usleep(100 * 1000);
    }
    if (shown) (void)testsupport::WritePng(shot, screen);
    int status = -1;
    for (int i = 0; i < 3000 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(100 * 1000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        (void)waitpid(child, &status, 0);
        std::fprintf(stderr, "the game did not end\n");
        return 1;
    }
    if (!shown) std::fprintf(stderr, "the viewer's window did not show its text\n");
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ended) std::fprintf(stderr, "the game ended with status %d\n", status);
    return shown && ended ? 0 : 1;
}

}  // namespace advgamefiles

int main(int argc, char** argv) {
    using namespace advgamefiles;
    if (argc == 6 && std::string(argv[1]) == "xvfb") return ViewerXvfb(argv[2], argv[3], argv[4], argv[5]);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s archive|debug GAME EDITOR_SCRIPT EDITOR_LOG EXPECTED\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const bool debug = mode == "debug";
    const std::filesystem::path game = argv[2];

    std::vector<advtools::SCompiledFunction> functions;
    std::string error;
    if (!advtools::CompileScenarioText(Scene("Hello from the archive"), functions, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qpktools::CQPKWriter archive;
    for (const auto& function : functions) archive.Add(function.name, function.image);
    if (!archive.WriteFile((game / "codeSF.qpk").string())) return 1;

    if (debug) {
        std::ifstream codeFile(game / "code.ain", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(codeFile)), std::istreambuf_iterator<char>());
        usernotice::SetLogMode(true);
        vant3vm::CAinFile code;
        const hllbinder::CSkipLibraryBinding skipBinding;
        if (!code.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "code.ain")) return 1;
        debuginfotools::SDebugInfo info = debuginfotools::DescribeCodeFile(code);
        info.intConstants.emplace_back("LIMIT", 5);
        const std::vector<uint8_t> debugInfo = debuginfotools::MakeDebugInfoFile(info);
        if (!Write(game / "code.DebugA", std::string(debugInfo.begin(), debugInfo.end()))) return 1;
        if (!Write(game / "DebugData/01_First/SF/scene.txt", Scene("Hello from the text") + kBroken)) return 1;
        const std::string editor = argv[3];
        if (!Write(editor, std::string("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > ") +
                               testsupport::QuotedShellWord(argv[4]) + "\n"))
            return 1;
        std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
        if (!Write(game / "DebugData/01_First/EX/adv.txt",
                   Cp("Ｅ＿EmEditorPath = ") + extools::QuotedEXText(platform::fs::NativeToInternal(editor)) +
                       "\n"))
            return 1;
    }

    const std::string greeting = debug ? "Hello from the text" : "Hello from the archive";
    std::vector<std::string> expected = {
        "load Scene 1",
        "statement 0 kind 2 '" + greeting + "'",
        "statement 1 kind 1 Show(3, pic, -LIMIT)<sc>",
        "call Show signature 97",
        "int 0 1 3",
        "string 0 0 []",
        "int 1 0 -99",
        "string 1 1 [pic]",
        // The constant is read only in debug mode; without it the name is
        // unknown and the parameter's default serves.
        debug ? "int 2 1 -5" : "int 2 1 7",
        "string 2 0 [pic]",
        "statement 2 kind 3 if (Check(met) == 2)",
        "if Check met 2 1",
        "statement 3 kind 4 {",
        "statement 4 kind 2 'inside'",
        "statement 5 kind 5 }",
        "attribute bgm rain",
    };
    if (debug) {
        expected.push_back("函数[Broken]の解析に失敗しました。");
        expected.push_back("函数呼び出しの引数の后がカンマでも)でも有ませんでした。");
        expected.push_back("load Broken 0");
        expected.push_back("statements after Broken 0");
    }
    const std::vector<std::string> backlog = {"log entries 3", "log 0: " + greeting, "log pairs 0", "log 1: inside",
                                              "log pairs 0", "log 2: second line", "log 2: third", "log pairs 1"};
    expected.insert(expected.end(), backlog.begin(), backlog.end());
    expected.push_back("log saved 1");
    expected.push_back("log loaded 1");
    expected.insert(expected.end(), backlog.begin(), backlog.end());
    std::string text;
    for (const std::string& line : expected) text += line + "\n";
    return Write(argv[5], text) ? 0 : 1;
}
