/*
 * Writes the component model's record as one run of fields in a fixed order, with version checks
 * for the fields that came, went or changed width. WriteModelRecord appends to a maker the caller
 * owns, so the record can stand inside a larger one, and ModelRecord wraps it for a record on its
 * own. There are no field tags, so moving a single write shifts the fields after it.
 */
#include "tools/parts/model_record_writer.h"

#include "foundation/fileimage.h"
#include "tools/parts/record_fields.h"

namespace partstools {

void WriteModelRecord(fileimage::CFileImageMaker& m, const SModelRecordSpec& s, int32_t version) {
    m.WriteInt32(s.reservedA);
    if (version >= 41) m.WriteInt32(s.reservedB);
    m.WriteBool(s.focusable);
    m.WriteBool(s.savable);
    m.WriteBool(s.extraFlag);
    WriteFloat(m, s.posX);
    WriteFloat(m, s.posY);
    m.WriteInt32(s.posZ);
    m.WriteInt32(s.originX);
    m.WriteInt32(s.originY);
    // From version 39 on only the low byte is kept: 0x101 is written as 0x01 there, but as the
    // full int32 in version 38.
    WriteSmall(m, s.originType, version);
    m.WriteBool(s.reverseTB);
    m.WriteBool(s.reverseLR);
    m.WriteBool(s.show);
    m.WriteBool(s.showOnEditor);
    m.WriteBool(s.messageWindowShowLink);
    m.WriteBool(s.messageWindowEffectLink);
    m.WriteInt32(s.alpha);
    for (const int32_t c : s.addColor) m.WriteInt32(c);
    if (version >= 43) m.WriteBool(s.subColorMode);
    for (const int32_t c : s.mulColor) m.WriteInt32(c);
    WriteSmall(m, s.drawFilterType, version);
    WriteFloat(m, s.scaleX);
    WriteFloat(m, s.scaleY);
    for (const float a : s.angle) WriteFloat(m, a);
    for (const int32_t v : s.area) m.WriteInt32(v);
    m.WriteBool(s.clipEnable);
    for (const int32_t v : s.clip) m.WriteInt32(v);
    for (const int32_t v : s.margin) m.WriteInt32(v);
    for (const int32_t v : s.links) m.WriteInt32(v);
    m.WriteInt32(s.textureFilterType);
    WriteSmall(m, s.textureAddressType, version);
    m.WriteBool(s.mipMap);
    m.WriteInt32(s.parentNumber);
    // The override changes only the stated count. With two children and childCount 5 the record
    // says 5, yet two numbers follow, which lets a test write a count that disagrees with the
    // list.
    m.WriteInt32(s.overrideChildCount ? s.childCount : int32_t(s.children.size()));
    for (const int32_t child : s.children) m.WriteInt32(child);
    m.WriteBool(s.clickable);
    m.WriteBool(s.onCursorPassThrough);
    m.WriteBool(s.drag);
    m.WriteUInt8(s.swipe);
    m.WriteBool(s.gazePointUpdate);
    for (const bool a : s.anchor) m.WriteBool(a);
    m.WriteBool(s.pixelHitTest);
    m.WriteBool(s.posByRate);
    WriteSmall(m, s.updateLock, version);
    m.WriteBool(s.wheelEnable);
    for (const std::string& name : s.soundNames) m.WriteString(name);
    // The padding that the oldest records carry before the remark.
    if (version <= 34)
        for (int i = 0; i < 16; ++i) m.WriteUInt8(0xCD);
    m.WriteString(s.remark);
    m.WriteBool(s.textureSuspend);
    if (version >= 36) m.WriteBool(s.speedUp);
}

std::vector<uint8_t> ModelRecord(const SModelRecordSpec& spec, int32_t version) {
    fileimage::CFileImageMaker maker;
    WriteModelRecord(maker, spec, version);
    return maker.GetVector();
}

}  // namespace partstools
