/*
 * Builds a throwaway game on disk and runs programs against it in a child process. The source text
 * is assembled to bytecode and written beside an ini, under a root whose path the other two
 * functions take, so the folder has to be written first. The working directory, variables and
 * output are changed after the fork, which leaves the benchmark's own process as it was. Removing
 * the root is left to the caller.
 */
#include "bench_game_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/ain/assembler.h"

namespace benchgame {

std::filesystem::path WriteBenchGame(const std::string& tag, const std::string& gameName, const char* source,
                                     std::string* error) {
    std::error_code fsError;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path(fsError) / (tag + "_" + std::to_string(::getpid()));
    // The process id can come round again, so leftovers under the same name are cleared before the
    // folders are made.
    std::filesystem::remove_all(root, fsError);
    std::filesystem::create_directories(root / "game", fsError);
    std::filesystem::create_directories(root / "home", fsError);
    std::vector<uint8_t> code;
    aintools::SAssembleError assembleError;
    if (!aintools::Assemble(source, code, assembleError)) {
        *error = assembleError.ToString();
        return {};
    }
    std::ofstream codeFile(root / "game" / "code.ain", std::ios::binary);
    codeFile.write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    std::ofstream ini(root / "game" / "TovarStart.ini");
    // A boot name of its own, so that a run never meets another's instance.
    ini << "GameName = \"" << gameName << "\"\nBootName = \"" << tag << ::getpid() << "\"\n";
    if (!codeFile || !ini) {
        *error = "the game folder was not written";
        return {};
    }
    return root;
}

// Only composes the path; nothing is created here.
std::filesystem::path BenchSaveFolder(const std::filesystem::path& root, const std::string& gameName) {
    return root / "home" / "Documents" / "Brimwell" / gameName / "SaveData";
}

int RunInBenchGame(const std::filesystem::path& root, const char* program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment) {
    const std::string game = (root / "game").string();
    const std::string home = (root / "home").string();
    // The pointers borrow from program and args, which outlive the call; execv needs the null at
    // the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // 126 here and 127 after a failed execv reach the caller as ordinary exit statuses, not as
        // -1.
        if (::chdir(game.c_str()) != 0) ::_exit(126);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("TOVAR_BACKEND", "headless", 1);
        // Set last, so an entry can override the variables above. The split is at the first '=':
        // "A=b=c" sets A to "b=c", and an entry without one is skipped.
        for (const std::string& variable : environment) {
            const size_t equals = variable.find('=');
            if (equals != std::string::npos)
                ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace benchgame
