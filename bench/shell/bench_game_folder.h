// A generated game folder for the benchmarks that start the real programs:
// the start-up ini, the assembled code file and a home folder of its own, so
// that the runs leave nothing in the user's folders; and one headless run of
// a program in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace benchgame {

// ROOT/game (TovarStart.ini and code.ain) and ROOT/home under the temporary
// folder, made anew; empty on failure, with the reason in *error.
std::filesystem::path WriteBenchGame(const std::string& tag, const std::string& gameName, const char* source,
                                     std::string* error);

// The save folder the game of that name finds under the home folder.
std::filesystem::path BenchSaveFolder(const std::filesystem::path& root, const std::string& gameName);

// Runs the program headless in ROOT/game with the home folder's variables,
// its output silenced, and the extra "NAME=VALUE" variables; the exit
// status, or -1 when it could not be started or did not end normally.
int RunInBenchGame(const std::filesystem::path& root, const char* program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {});

}  // namespace benchgame
