// Writes the pictures of the CG manager's end-to-end game: the CG archive
// (a plain picture, one that a debug folder overrides, a cut-out), a picture
// in each debug CG folder and one in the save folder.
//
//   e2e_cg_game_files GAME_FOLDER SAVE_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

namespace cggamefiles {

std::string CGGameBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool WriteCGGameFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string CGGamePicture(int32_t width, int32_t height, uint32_t seed) {
    return CGGameBytes(cgtools::WritePNG(cgtools::MakePattern(width, height, seed)));
}

}  // namespace cggamefiles

int main(int argc, char** argv) {
    using namespace cggamefiles;
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_cg_game_files GAME_FOLDER SAVE_FOLDER\n");
        return 2;
    }
    const std::filesystem::path game = argv[1], save = argv[2];
    cgtools::SCCRSpec cut;
    cut.width = 101;
    cut.height = 33;
    cut.scaleX = 150;
    cut.scaleY = 50;
    cut.sourceName = "cg\\title";
    qpktools::CQPKWriter archive;
    archive.Add("cg\\title.png", CGGamePicture(30, 20, 1));
    archive.Add("face.png", CGGamePicture(40, 40, 2));
    archive.Add("cut", CGGameBytes(cgtools::WriteCCR(cut)));
    const bool ok = archive.WriteFile((game / "codeCG.qpk").string()) &&
                    WriteCGGameFile(game / "DebugData/01_First/CG/chara/face.png", CGGamePicture(12, 8, 3)) &&
                    WriteCGGameFile(game / "DebugData/02_Last/CG/extra.png", CGGamePicture(9, 9, 4)) &&
                    WriteCGGameFile(save / "shot.png", CGGamePicture(7, 3, 5));
    if (!ok) std::fprintf(stderr, "e2e_cg_game_files: cannot write the game's pictures\n");
    return ok ? 0 : 1;
}
