// Writes the seed corpus of the construction sprite's record: behind the
// version byte, a list holding every code with every field set, at the
// current version and at the versions before each older layout changed; a
// list with an unknown code; an empty list with an area; a picture that is
// built (a surface, a fill, a CG, a blur) and one at the largest surface
// allowed.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/construction/construction_record_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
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
    constructiontools::SConstructionRecordSpec picture;
    partsengine::CConstructionProcess step;
    step.command = 0;
    step.dest.w = 64;
    step.dest.h = 32;
    picture.steps.Add(step);
    step.SetFillWithAlpha(4, 4, 40, 20, 200, 100, 50, 255, false);
    picture.steps.Add(step);
    step.SetCGBlend("pic", 8, 8);
    picture.steps.Add(step);
    step.SetHorizontalBlur(0, 0, 0, 0, 3, true);
    picture.steps.Add(step);
    picture.area = {0, 0, 64, 32};
    seed("picture", 48, constructiontools::ConstructionSpriteRecord(picture));
    constructiontools::SConstructionRecordSpec largest;
    step = partsengine::CConstructionProcess();
    step.command = 0;
    step.dest.w = 8192;
    step.dest.h = 4096;
    largest.steps.Add(step);
    largest.area = {0, 0, 8192, 4096};
    seed("largest", 48, constructiontools::ConstructionSpriteRecord(largest));
    return ok ? 0 : 1;
}
