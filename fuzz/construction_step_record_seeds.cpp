// Writes the seed corpus of the construction step record: for each code, a
// step with every field set, at the current version and at the versions
// before each older layout changed.
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/construction_step_record.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    for (int32_t code = 0; code <= partsengine::kLastConstructionCommand; ++code) {
        partsengine::CConstructionProcess step;
        step.command = code;
        step.dest = {1, 2, 3, 4, 5, 6};
        step.source = {7, 8, 9, 10};
        step.color1 = {300, -5, 128, 200};
        step.text = "ab";
        step.cgName = "cg";
        step.whole = true;
        step.lineWidth = 2;
        step.points = {1, 2, 3, 4};
        fileimage::CFileImageMaker maker;
        partsengine::WriteConstructionStep(maker, step);
        const std::vector<uint8_t> record = maker.GetVector();
        for (const int32_t version : {48, 38, 41, 43, 44}) {
            std::vector<uint8_t> bytes{uint8_t(version - 34)};
            bytes.insert(bytes.end(), record.begin(), record.end());
            ok &= fuzzsupport::WriteSeed(folder, "step-" + std::to_string(code) + "-" + std::to_string(version), bytes);
        }
    }
    return ok ? 0 : 1;
}
