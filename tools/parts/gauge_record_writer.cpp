/*
 * Packs the gauge and loop CG records field by field, each through its own CFileImageMaker; the
 * order of the writes is the layout, and both records end with the same four-integer area.
 */
#include "tools/parts/gauge_record_writer.h"

#include <cstring>

#include "foundation/fileimage.h"

namespace partstools {

namespace {

void WriteMeterArea(fileimage::CFileImageMaker& maker, const std::array<int32_t, 4>& area) {
    for (const int32_t v : area) maker.WriteInt32(v);
}

// Copies the bits instead of converting the value, so fractions survive: 0.5f is written as
// 0x3F000000, where a cast would give 0.
void WriteMeterFloat(fileimage::CFileImageMaker& maker, float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    maker.WriteInt32(bits);
}

}  // namespace

std::vector<uint8_t> GaugeSpriteRecord(const SGaugeRecordSpec& spec) {
    fileimage::CFileImageMaker maker;
    maker.WriteString(spec.cgName);
    WriteMeterFloat(maker, spec.numerator);
    WriteMeterFloat(maker, spec.denominator);
    maker.WriteUInt8(spec.reverse);
    WriteMeterArea(maker, spec.area);
    return maker.GetVector();
}

std::vector<uint8_t> LoopCGSpriteRecord(const SLoopCGRecordSpec& spec) {
    fileimage::CFileImageMaker maker;
    maker.WriteString(spec.pattern);
    maker.WriteInt32(spec.first);
    maker.WriteInt32(spec.count);
    maker.WriteInt32(spec.milliseconds);
    WriteMeterArea(maker, spec.area);
    return maker.GetVector();
}

}  // namespace partstools
