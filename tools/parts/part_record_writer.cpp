/*
 * Writes the part header and then the slots one after another, choosing the CG layout or the given
 * bytes by the slot's kind.
 */
#include "tools/parts/part_record_writer.h"

#include "foundation/fileimage.h"

namespace partstools {

namespace {

constexpr int32_t kByteFieldsVersion = 39;

// Only kinds 20 to 30 are not CG records.
bool IsCGRecordKind(int32_t kind) { return kind == 19 || kind < 19 || kind > 30; }

}  // namespace

std::vector<uint8_t> PartRecord(const SPartRecordSpec& spec, int32_t version) {
    fileimage::CFileImageMaker maker;
    const bool bytes = version >= kByteFieldsVersion;
    maker.WriteUInt8(spec.fallback);
    // Only the low byte is kept here, so a count of 260 is written as 4.
    if (bytes)
        maker.WriteUInt8(uint8_t(spec.count));
    else
        maker.WriteInt32(spec.count);
    for (const SPartSlotSpec& slot : spec.slots) {
        maker.WriteInt32(slot.kind);
        if (!IsCGRecordKind(slot.kind)) {
            // No length goes before these bytes, so otherRecord must already have the layout of
            // the version asked for.
            maker.WriteBytes(slot.otherRecord.data(), int64_t(slot.otherRecord.size()));
            continue;
        }
        maker.WriteString(slot.cgName);
        if (bytes)
            maker.WriteUInt8(uint8_t(slot.transform));
        else
            maker.WriteInt32(slot.transform);
        for (const int32_t value : slot.area) maker.WriteInt32(value);
    }
    return maker.GetVector();
}

}  // namespace partstools
