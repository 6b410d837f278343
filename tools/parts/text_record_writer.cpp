/*
 * Serialises the text decoration, text sprite and numeral sprite specs field by field into a fresh
 * image maker and returns its bytes. The order of the writes is the record layout, so moving a
 * line changes the format. The version affects just the WriteSmall fields and the trailing wrap
 * size; all else is written the same way for every version.
 */
#include "tools/parts/text_record_writer.h"

#include "foundation/fileimage.h"
#include "tools/parts/record_fields.h"

namespace partstools {

namespace {

constexpr int32_t kWrapVersion = 48;

// Type and size, colour blue-green-red, bold, edge, edge colour blue-green-red.
void WriteFont(fileimage::CFileImageMaker& maker, const STextDecorationSpec& d) {
    maker.WriteInt32(d.type);
    maker.WriteInt32(d.size);
    // Colours go out blue first, though the spec declares red first; the edge colour below does
    // the same.
    maker.WriteInt32(d.blue);
    maker.WriteInt32(d.green);
    maker.WriteInt32(d.red);
    WriteFloat(maker, d.bold);
    WriteFloat(maker, d.edge);
    maker.WriteInt32(d.edgeBlue);
    maker.WriteInt32(d.edgeGreen);
    maker.WriteInt32(d.edgeRed);
}

// The font part is ten 4-byte fields, 40 bytes; the two spacings bring it to 48.
void WriteDecoration(fileimage::CFileImageMaker& maker, const STextDecorationSpec& d) {
    WriteFont(maker, d);
    maker.WriteInt32(d.charSpace);
    maker.WriteInt32(d.lineSpace);
}

}  // namespace

std::vector<uint8_t> TextDecorationRecord(const STextDecorationSpec& spec) {
    fileimage::CFileImageMaker maker;
    WriteDecoration(maker, spec);
    return maker.GetVector();
}

std::vector<uint8_t> TextSpriteRecord(const STextRecordSpec& spec, int32_t version) {
    fileimage::CFileImageMaker maker;
    WriteDecoration(maker, spec.text);
    WriteDecoration(maker, spec.ruby);
    maker.WriteUInt8(spec.showNewline);
    maker.WriteInt32(spec.clock);
    maker.WriteInt32(spec.charTime);
    WriteSmall(maker, spec.position, version);
    for (const int32_t v : spec.area) maker.WriteInt32(v);
    // An overridden count can disagree with the rows that follow: highlightCount 1000 with two
    // highlights still writes two rows of five numbers.
    maker.WriteInt32(spec.overrideHighlightCount ? spec.highlightCount : int32_t(spec.highlights.size()));
    for (const auto& h : spec.highlights)
        for (const int32_t v : h) maker.WriteInt32(v);
    maker.WriteString(spec.textBytes);
    maker.WriteUInt8(spec.tags);
    maker.WriteUInt8(spec.dashJoin);
    // Last in the record, so an earlier version simply ends after dashJoin.
    if (version >= kWrapVersion) maker.WriteInt32(spec.wrapSize);
    return maker.GetVector();
}

std::vector<uint8_t> NumeralSpriteRecord(const SNumeralRecordSpec& spec, int32_t version) {
    fileimage::CFileImageMaker maker;
    maker.WriteString(spec.cgName);
    WriteSmall(maker, spec.displayType, version);
    // As with the highlights, the count may be overridden while the widths written stay those in
    // the vector.
    maker.WriteInt32(spec.overrideWidthCount ? spec.widthCount : int32_t(spec.widths.size()));
    for (const int32_t w : spec.widths) maker.WriteInt32(w);
    maker.WriteInt32(spec.value);
    maker.WriteUInt8(spec.comma);
    maker.WriteInt32(spec.spacing);
    // The font alone, without the spacings: charSpace and lineSpace of spec.font never reach this
    // record.
    WriteFont(maker, spec.font);
    maker.WriteUInt8(spec.fullWidth);
    maker.WriteInt32(spec.digitCount);
    maker.WriteUInt8(spec.zeroPadding);
    for (const int32_t v : spec.area) maker.WriteInt32(v);
    return maker.GetVector();
}

}  // namespace partstools
