/*
 * Turns a step specification into the bytes of a save record, and builds a small sample
 * specification for it. The listed steps go through the shared step writer, while raw bytes are
 * appended afterwards without being looked at.
 */
#include "tools/construction/construction_record_writer.h"

#include "foundation/fileimage.h"
#include "parts/sprites/construction_step_record.h"

namespace constructiontools {

std::vector<uint8_t> ConstructionSpriteRecord(const SConstructionRecordSpec& spec) {
    fileimage::CFileImageMaker maker;
    // With the four steps of SmallPictureRecord and extraSteps 1 the record states 5; the size of
    // rawSteps has no say in it.
    maker.WriteInt32(spec.steps.GetCount() + spec.extraSteps);
    for (int32_t i = 0; i < spec.steps.GetCount(); ++i) partsengine::WriteConstructionStep(maker, spec.steps.Get(i));
    std::vector<uint8_t> bytes = maker.GetVector();
    bytes.insert(bytes.end(), spec.rawSteps.begin(), spec.rawSteps.end());
    if (spec.withArea) {
        // Needs a maker of its own, since the first one's bytes are already copied out and the
        // area must follow the raw steps.
        fileimage::CFileImageMaker area;
        for (const int32_t v : spec.area) area.WriteInt32(v);
        const std::vector<uint8_t> tail = area.GetVector();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

SConstructionRecordSpec SmallPictureRecord(const std::string& cgName) {
    SConstructionRecordSpec picture;
    partsengine::CConstructionProcess step;
    step.command = 0;
    step.dest.w = 64;
    step.dest.h = 32;
    picture.steps.Add(step);
    step.SetFillWithAlpha(4, 4, 40, 20, 200, 100, 50, 255, false);
    picture.steps.Add(step);
    step.SetCGBlend(cgName, 8, 8);
    picture.steps.Add(step);
    step.SetHorizontalBlur(0, 0, 0, 0, 3, true);
    picture.steps.Add(step);
    picture.area = {0, 0, 64, 32};
    return picture;
}

}  // namespace constructiontools
