// Writes the seed corpus of the construction sprite's record: behind the
// version byte, a list holding every code with every field set, at the
// current version and at the versions before each older layout changed; a
// list with an unknown code; an empty list with an area; a picture that is
// built (a surface, a fill, a CG, a blur), one at the largest surface
// allowed, and the most steps a list may hold, each filling the whole of a
// surface, whose work passes the build's budget.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "parts/sprites/construction_limits.h"
#include "tools/construction/construction_record_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    const auto seed = [&](const std::string& name, int32_t version, const std::vector<uint8_t>& record) {
        std::vector<uint8_t> bytes{uint8_t(version - 34)};
        bytes.insert(bytes.end(), record.begin(), record.end());
        ok &= fuzzsupport::WriteSeed(folder, name, bytes);
    };
    constructiontools::SConstructionRecordSpec every;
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
        every.steps.Add(step);
    }
    every.area = {1, 2, 3, 4};
    for (const int32_t version : {48, 38, 41, 43, 44})
        seed("every-" + std::to_string(version), version, constructiontools::ConstructionSpriteRecord(every));
    constructiontools::SConstructionRecordSpec unknown;
    unknown.rawSteps = {200, 0, 0, 0};
    unknown.extraSteps = 1;
    seed("unknown", 48, constructiontools::ConstructionSpriteRecord(unknown));
    constructiontools::SConstructionRecordSpec empty;
    empty.area = {10, 0, 50, 50};
    seed("empty", 48, constructiontools::ConstructionSpriteRecord(empty));
    seed("picture", 48, constructiontools::ConstructionSpriteRecord(constructiontools::SmallPictureRecord("pic")));
    constructiontools::SConstructionRecordSpec largest;
    partsengine::CConstructionProcess step;
    step.command = 0;
    step.dest.w = 8192;
    step.dest.h = 4096;
    largest.steps.Add(step);
    largest.area = {0, 0, 8192, 4096};
    seed("largest", 48, constructiontools::ConstructionSpriteRecord(largest));
    constructiontools::SConstructionRecordSpec busiest;
    step.dest.w = 1024;
    step.dest.h = 1024;
    busiest.steps.Add(step);
    step.SetFillWithAlpha(0, 0, 0, 0, 10, 20, 30, 255, true);
    while (busiest.steps.GetCount() < partsengine::kMaxConstructionSteps) busiest.steps.Add(step);
    seed("busiest", 48, constructiontools::ConstructionSpriteRecord(busiest));
    return ok ? 0 : 1;
}
