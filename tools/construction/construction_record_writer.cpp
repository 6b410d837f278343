#include "tools/construction/construction_record_writer.h"

#include "foundation/fileimage.h"
#include "parts/sprites/construction_step_record.h"

namespace constructiontools {

std::vector<uint8_t> ConstructionSpriteRecord(const SConstructionRecordSpec& spec) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(spec.steps.GetCount() + spec.extraSteps);
    for (int32_t i = 0; i < spec.steps.GetCount(); ++i) partsengine::WriteConstructionStep(maker, spec.steps.Get(i));
    std::vector<uint8_t> bytes = maker.GetVector();
    bytes.insert(bytes.end(), spec.rawSteps.begin(), spec.rawSteps.end());
    if (spec.withArea) {
        fileimage::CFileImageMaker area;
        for (const int32_t v : spec.area) area.WriteInt32(v);
        const std::vector<uint8_t> tail = area.GetVector();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

}  // namespace constructiontools
