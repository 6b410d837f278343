// The folder games: a game whose start-up ini or folder tries to reach
// beyond the folders a game may touch. Writes the game's source text, which
// makes a list of calls and logs each answer, and the lines the log must
// hold, in order. The runner (run_folder_game.cmake) makes the game folder
// with its ini and links and checks the files around it afterwards.
//
//   e2e_folder_game_files game_name|save_folder|links INCLUDE_FOLDER SOURCE_OUT EXPECTED_OUT
//
// INCLUDE_FOLDER holds the shared declarations of tools/ain/include.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/quoted_text.h"

namespace foldergamefiles {

const char* const kFolderGameLibraries = R"(library TextFile
    function bool Close(int id)
    function bool SaveText(string path, string text)
end
library FileOperation
    function bool ExistsFile(string path)
    function bool RemoveFile(string path)
    function bool DuplicateFile(string destination, string source)
    function bool DuplicateFolder(string destination, string source)
    function bool GetCreationTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    function bool GetAccessTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    function bool GetWriteTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    function bool GetFileLength(string path, ref int size)
    function bool ExistsFolder(string path)
    function bool MakeFolder(string path)
    function bool RemoveFolder(string path)
    function bool OpenFolder(string path)
    function array<string> GetFiles(string folder)
    function array<string> GetFilesRecursive(string folder)
    function array<string> GetFolders(string folder)
end
)";

// One call: what it is, its code (arguments and call, leaving an int) and
// the answer the log must show.
struct SFolderCall {
    std::string what;
    std::string code;
    int answer;
};

std::string FolderText(const std::string& text) { return "    NewString \"" + text + "\"\n"; }

std::string FolderCallHll(const char* function) { return std::string("    CallHll ") + function + ", 0\n"; }

SFolderCall SaveTextCall(const std::string& path, int answer) {
    return {"SaveText " + path, FolderText(path) + FolderText("leak") + FolderCallHll("TextFile.SaveText"), answer};
}

SFolderCall PathCall(const char* function, const std::string& path, int answer) {
    return {std::string(function) + " " + path, FolderText(path) + FolderCallHll(function), answer};
}

// The game's folder holds what the runner made (see run_folder_game.cmake):
// the home folder is "../home" from it, and "../outside" a folder no game
// may reach.
std::vector<SFolderCall> FolderGameCalls(const std::string& game) {
    if (game == "game_name") {
        // GameName "../.." once made the home folder the user-data root.
        return {SaveTextCall("../home/x.txt", 0), SaveTextCall("../home/Documents/Brimwell/in_root.txt", 1)};
    }
    if (game == "save_folder") {
        // Nine "..\" once made the file system's root the save folder.
        return {SaveTextCall("../outside/x.txt", 0), SaveTextCall("../home/y.txt", 0)};
    }
    // links
    return {
        PathCall("FileOperation.ExistsFile", "src/in_link.txt", 1),
        PathCall("FileOperation.ExistsFile", "src/out_link.txt", 0),
        {"DuplicateFolder copy src", FolderText("copy") + FolderText("src") + FolderCallHll("FileOperation.DuplicateFolder"),
         1},
        PathCall("FileOperation.ExistsFile", "copy/real.txt", 1),
        PathCall("FileOperation.ExistsFile", "copy/in_link.txt", 1),
        PathCall("FileOperation.ExistsFile", "copy/out_link.txt", 0),
        PathCall("FileOperation.ExistsFolder", "copy/out_dir", 0),
        {"DuplicateFolder dst src2",
         FolderText("dst") + FolderText("src2") + FolderCallHll("FileOperation.DuplicateFolder"), 0},
        {"GetFilesRecursive tree", FolderText("tree") + FolderCallHll("FileOperation.GetFilesRecursive") +
                                       "    ArrayNumof\n",
         2},
    };
}

bool WriteFolderGameText(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace foldergamefiles

int main(int argc, char** argv) {
    using namespace foldergamefiles;
    const std::string game = argc == 5 ? argv[1] : "";
    if (game != "game_name" && game != "save_folder" && game != "links") {
        std::fprintf(stderr,
                     "usage: e2e_folder_game_files game_name|save_folder|links INCLUDE_FOLDER SOURCE_OUT EXPECTED_OUT\n");
        return 2;
    }
    const std::string include = argv[2];
    std::string body;
    std::string expected;
    int step = 0;
    for (const SFolderCall& call : FolderGameCalls(game)) {
        const std::string label = "e2e folders: " + std::to_string(step++) + " " + call.what;
        body += FolderText(label + ": %d") + call.code + "    StringModulus 2\n    CallFunc say\n";
        expected += label + ": " + std::to_string(call.answer) + "\n";
    }
    const std::string source = ".include " + testsupport::QuotedAsmText(include + "/system_library.inc.asm") + "\n" +
                               kFolderGameLibraries + "\nfunction int main()\n" + body +
                               "    Push 0\n    CallHll system.Exit, 0\n    Push 0\n    Return\nend\n\n"
                               ".include " + testsupport::QuotedAsmText(include + "/say.inc.asm") + "\n";
    if (!WriteFolderGameText(argv[3], source) || !WriteFolderGameText(argv[4], expected)) {
        std::fprintf(stderr, "e2e_folder_game_files: a file was not written\n");
        return 1;
    }
    return 0;
}
