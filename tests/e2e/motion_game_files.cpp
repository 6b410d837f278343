// Writes the main EX data of a generated game folder whose motion tree holds
// one motion, "Slide", with the frame numbers given on the command line, so
// that the runtime's start either reads it or stops on it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tools/ex/ex_binary_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_motion_game_files GAME_FOLDER FRAME...\n");
        return 2;
    }
    using extools::SEXColumn;
    using extools::SEXNode;
    using extools::SEXValue;
    std::vector<std::vector<SEXValue>> rows;
    for (int i = 2; i < argc; ++i)
        rows.push_back({SEXValue::Int(std::atoi(argv[i])), SEXValue::Float(10.0f * float(i - 2))});
    SEXNode motions;
    motions.AddValue("Slide", SEXValue::Table({SEXColumn::Plain(1, "Frame"), SEXColumn::Plain(2, "PosX")},
                                              std::move(rows)));
    extools::CEXBinaryWriter ex;
    ex.Add(platform::text::Utf8ToCodePageLossy("Ｅ＿组件モーション"), SEXValue::Tree(std::move(motions)));
    const std::string image = ex.Build();
    std::ofstream out(std::filesystem::path(argv[1]) / "codeEX.ex", std::ios::binary);
    out.write(image.data(), std::streamsize(image.size()));
    return !image.empty() && out.good() ? 0 : 1;
}
