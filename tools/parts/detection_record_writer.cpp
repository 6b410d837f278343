/*
 * Packs the two detection records field by field through a fresh CFileImageMaker; the order of the
 * writes is the record's layout.
 */
#include "tools/parts/detection_record_writer.h"

#include <bit>

#include "foundation/fileimage.h"

namespace partstools {

std::vector<uint8_t> RectangleDetectionRecord(const SRectangleDetectionRecord& spec) {
    fileimage::CFileImageMaker maker;
    maker.WriteUInt8(spec.rectangleMode);
    // Stored as the float's bit pattern, not converted to a whole number: 1.0f goes out as
    // 0x3F800000.
    for (const float value : spec.corners) maker.WriteInt32(std::bit_cast<int32_t>(value));
    for (const int32_t value : spec.area) maker.WriteInt32(value);
    return maker.GetVector();
}

std::vector<uint8_t> CGDetectionRecord(const std::string& cgName, const std::array<int32_t, 4>& area) {
    fileimage::CFileImageMaker maker;
    maker.WriteString(cgName);
    for (const int32_t value : area) maker.WriteInt32(value);
    return maker.GetVector();
}

}  // namespace partstools
