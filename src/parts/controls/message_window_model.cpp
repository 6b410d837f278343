/*
 * Keeps the values of a message window and carries them between three outside forms: the binary
 * record, a readable dump and an EX data tree. Save and Load walk the same fields in the same
 * order, so a field added to one needs its place in the other, behind a version test in Load. The
 * setters raise the changed flag only for a real difference, while Load and ReadEX raise it
 * whatever they read; the view rebuilds its children from that flag. Both readers end by charging
 * the pictures the window names, so a complete read can still return false.
 */
#include "parts/controls/message_window_model.h"

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// The EX readers are asked by C string, while the dump joins the same key texts as std::string.
const char* Key(EControlText id) { return ControlText(id).c_str(); }

std::string Quoted(const std::string& text) { return " = \"" + EscapeDumpText(text) + "\""; }

// Charges the game's flats and CGs a window shows, its picture's and its key-wait
// mark's (each of a looping mark's, with each picture of its sequence as a
// loop part's), each once a load, before its view
// loads any once the load is over; past the scope's limit false, with a
// line naming the CG.
bool ChargeWindowPictures(const CGUIMessageWindowModel& model, const char* what, const char* made) {
    // The order is the window's flat, the mark's flat, the window's CG, then the mark's CG. The
    // first refusal returns at once, so the pictures after it are not charged.
    const SKeyWaitMark& m = model.keyWaitMark;
    const char* const kind = "message window";
    // Its flats as a part showing them is charged.
    if (!ChargeShownFlat(model.partsContext, &model.heldFlats, model.flatName, kind, what, made) ||
        !ChargeShownFlat(model.partsContext, &model.heldFlats, m.flatName, kind, what, made))
        return false;
    if (!ChargeShownCG(model.cgName, kind, what, made)) return false;
    // One loop value other than 0 is enough to take this path: start 0, count 0 and time 100 is
    // charged as a loop, not as a plain CG.
    if (m.Loops())
        return ChargeLoopCGs(m.cgName, m.loopStart, m.loopCount, kind, what, made);
    return ChargeShownCG(m.cgName, kind, what, made);
}

}  // namespace

// Gives the two fonts their starting sizes, which stand until a setter or a read replaces them.
// ReadEX falls back on the same ruby size of 10.
CGUIMessageWindowModel::CGUIMessageWindowModel() {
    textProperty.SetSize(26);
    rubyProperty.SetSize(10);
}

// Returning early for an equal name keeps a script that sets the same picture every frame from
// forcing a rebuild each time. Load and ReadEX pass their names through here too.
void CGUIMessageWindowModel::SetCGName(const std::string& name) {
    if (name == cgName) return;
    cgName = name;
    changed = true;
}

void CGUIMessageWindowModel::SetFlatName(const std::string& name) {
    if (name == flatName) return;
    flatName = name;
    changed = true;
}

// The four values are compared and stored as one, so a new loop costs a single rebuild. The mark's
// position, flat name and visibility are left as they are.
void CGUIMessageWindowModel::SetKeyWaitMarkLoopCG(const std::string& name, int32_t start, int32_t count,
                                                  int32_t time) {
    SKeyWaitMark& m = keyWaitMark;
    if (name == m.cgName && start == m.loopStart && count == m.loopCount && time == m.loopTime) return;
    m.cgName = name;
    m.loopStart = start;
    m.loopCount = count;
    m.loopTime = time;
    changed = true;
}

void CGUIMessageWindowModel::SetKeyWaitMarkFlatName(const std::string& name) {
    if (name == keyWaitMark.flatName) return;
    keyWaitMark.flatName = name;
    changed = true;
}

// CopyFont takes the source first and the destination second, the reverse of an assignment: here
// the argument goes into the model.
void CGUIMessageWindowModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

void CGUIMessageWindowModel::SetRubyTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, rubyProperty)) return;
    CopyFont(property, rubyProperty);
    changed = true;
}

// Only the text and the number decide whether the message is new. The same text under number 6
// after number 5 is taken as new, while the same pair with another read key returns early and
// keeps the read flag.
void CGUIMessageWindowModel::SetMessage(const std::string& message, int32_t number, const std::string& readKey,
                                        int32_t readKeyId, int32_t readPosition) {
    if (message == text && number == contentNumber) return;
    text = message;
    contentNumber = number;
    // The lookup by name comes second on purpose: when a number above 0 and a read key are both
    // given, its answer replaces the one found by number.
    if (number > 0) read = IsMessageRead(number);
    if (!readKey.empty()) read = IsMessageReadByName(readKey, readKeyId, readPosition);
    changed = true;
}

// Writes the ruby block and the wrap flag without any test, so Load stays in step with this record
// only when it is given a version of at least kWrapVersion. The result of the charge is dropped:
// going past a limit does not stop the save.
bool CGUIMessageWindowModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeWindowPictures(*this, "record", "image");
    maker.WriteBool(active);
    for (const int32_t c : inactiveColor) maker.WriteInt32(c);
    maker.WriteString(cgName);
    maker.WriteString(flatName);
    const SKeyWaitMark& m = keyWaitMark;
    maker.WriteString(m.cgName);
    maker.WriteString(m.flatName);
    // Load reads these six numbers back through a list of pointers in the same order; change both
    // lists together.
    for (const int32_t v : {m.loopStart, m.loopCount, m.loopTime, m.x, m.y, m.z}) maker.WriteInt32(v);
    maker.WriteString(text);
    for (const int32_t v : textArea) maker.WriteInt32(v);
    maker.WriteUInt8(textPosition);
    SaveFont(maker, textProperty);
    maker.WriteInt32(charSpeed);
    maker.WriteInt32(charSpace);
    maker.WriteInt32(lineSpace);
    SaveFont(maker, rubyProperty);
    maker.WriteInt32(rubyCharSpace);
    maker.WriteInt32(rubyLineSpace);
    maker.WriteBool(wrap);
    maker.WriteBool(read);
    maker.WriteInt32(contentNumber);
    return true;
}

bool CGUIMessageWindowModel::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    // The record has no visible flag, so a mark left showing from before is hidden here, ahead of
    // the first read that can fail.
    keyWaitMark.visible = false;
    if (!reader.ReadBool(active)) return false;
    for (int32_t& c : inactiveColor)
        if (!reader.ReadInt32(c)) return false;
    std::string name;
    if (!reader.ReadString(name)) return false;
    SetCGName(name);
    name.clear();
    if (!reader.ReadString(name)) return false;
    SetFlatName(name);
    SKeyWaitMark& m = keyWaitMark;
    // The mark's fields are read straight into place without their setters; the changed flag
    // raised at the end stands in for them.
    if (!reader.ReadString(m.cgName) || !reader.ReadString(m.flatName)) return false;
    for (int32_t* v : {&m.loopStart, &m.loopCount, &m.loopTime, &m.x, &m.y, &m.z})
        if (!reader.ReadInt32(*v)) return false;
    if (!reader.ReadString(text)) return false;
    for (int32_t& v : textArea)
        if (!reader.ReadInt32(v)) return false;
    if (!ReadPlacement(version, reader, textPosition) || !LoadFont(reader, textProperty)) return false;
    if (!reader.ReadInt32(charSpeed) || !reader.ReadInt32(charSpace) || !reader.ReadInt32(lineSpace)) return false;
    // Version 45 skips both the ruby block and the wrap flag, 46 and 47 read only the ruby block,
    // and 48 reads both. A skipped field takes no bytes from the reader, so the read flag and
    // number that follow still line up.
    if (version >= kRubyVersion) {
        if (!LoadFont(reader, rubyProperty) || !reader.ReadInt32(rubyCharSpace) || !reader.ReadInt32(rubyLineSpace))
            return false;
    }
    if (version >= kWrapVersion && !reader.ReadBool(wrap)) return false;
    if (!reader.ReadBool(read) || !reader.ReadInt32(contentNumber)) return false;
    // Raised before the charge, so a window whose pictures are refused still counts as changed.
    changed = true;
    return ChargeWindowPictures(*this, "record", "image");
}

// The writers hold the addresses of their indent and of the output, so the inner indent is a named
// local that outlives them. The second writer serves both nested blocks, the key-wait mark and the
// ruby, one level deeper than the rest.
bool CGUIMessageWindowModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    const std::string inner = indent + "*\t";
    const SDumpWriter sub{&inner, &out};
    const auto key = [](EControlText id) { return ControlText(id); };
    const SKeyWaitMark& m = keyWaitMark;
    w.WriteLine(key(EControlText::ActiveKey) + common::Format(" = %d", active ? 1 : 0));
    w.WriteLine(key(EControlText::InactiveColorKey) +
                common::Format(" = [%d, %d, %d]", inactiveColor[0], inactiveColor[1], inactiveColor[2]));
    w.WriteLine(key(EControlText::CGNameKey) + Quoted(cgName));
    w.WriteLine(key(EControlText::FlatNameKey) + Quoted(flatName));
    w.WriteLine(key(EControlText::KeyWaitMarkKey));
    sub.WriteLine(key(EControlText::CGNameKey) + Quoted(m.cgName));
    sub.WriteLine(key(EControlText::FlatNameKey) + Quoted(m.flatName));
    sub.WriteLine(key(EControlText::LoopStartKey) + common::Format(" = %d", m.loopStart));
    sub.WriteLine(key(EControlText::LoopCountKey) + common::Format(" = %d", m.loopCount));
    sub.WriteLine(key(EControlText::LoopTimeKey) + common::Format(" = %d", m.loopTime));
    sub.WriteLine(key(EControlText::PositionKey) + common::Format(" = [%d, %d, %d]", m.x, m.y, m.z));
    w.WriteLine(key(EControlText::TextKey) + Quoted(text));
    w.WriteLine(key(EControlText::TextAreaKey) +
                common::Format(" = [%d, %d, %d, %d]", textArea[0], textArea[1], textArea[2], textArea[3]));
    w.WriteLine(key(EControlText::TextPositionKey) + common::Format(" = %d", int32_t(textPosition)));
    DumpFont(w, textProperty);
    w.WriteLine(key(EControlText::CharSpeedKey) + common::Format(" = %d", charSpeed));
    w.WriteLine(key(EControlText::CharSpaceKey) + common::Format(" = %d", charSpace));
    w.WriteLine(key(EControlText::LineSpaceKey) + common::Format(" = %d", lineSpace));
    w.WriteLine(key(EControlText::RubyKey));
    DumpFont(sub, rubyProperty);
    sub.WriteLine(key(EControlText::CharSpaceKey) + common::Format(" = %d", rubyCharSpace));
    sub.WriteLine(key(EControlText::LineSpaceKey) + common::Format(" = %d", rubyLineSpace));
    w.WriteLine(key(EControlText::WrapKey) + common::Format(" = %d", wrap ? 1 : 0));
    w.WriteLine(key(EControlText::ReadKey) + common::Format(" = %d", read ? 1 : 0));
    w.WriteLine(key(EControlText::ContentNumberKey) + common::Format(" = %d", contentNumber));
    return true;
}

// Replaces the model's values from the tree instead of merging: a missing entry takes the default
// given in the call, not the value held before. A tree without the inactive colour thus gives 0,
// 0, 0 and not the 255s of a new model.
bool CGUIMessageWindowModel::ReadEX(const common::CEXTreeReader& tree) {
    const common::CEXArrayReader inactive(tree.GetArray(Key(EControlText::InactiveColorKey)));
    for (int32_t i = 0; i < 3; ++i) inactiveColor[i] = inactive.GetInt(i, 0);
    // Only exactly 1 counts as true; 2 reads as false. The wrap and read flags below follow the
    // same rule.
    active = tree.GetInt(Key(EControlText::ActiveKey), 0) == 1;
    SetCGName(tree.GetString(Key(EControlText::CGNameKey), std::string()));
    SetFlatName(tree.GetString(Key(EControlText::FlatNameKey), std::string()));
    const common::CEXTreeReader mark(tree.Find(Key(EControlText::KeyWaitMarkKey)));
    // The whole mark is reset first, so a tree without a mark block leaves no names, loop or
    // position from an earlier read, and the mark is hidden.
    keyWaitMark = SKeyWaitMark();
    if (mark.Get()) {
        SKeyWaitMark& m = keyWaitMark;
        m.cgName = mark.GetString(Key(EControlText::CGNameKey), std::string());
        m.flatName = mark.GetString(Key(EControlText::FlatNameKey), std::string());
        m.loopStart = mark.GetInt(Key(EControlText::LoopStartKey), 0);
        m.loopCount = mark.GetInt(Key(EControlText::LoopCountKey), 0);
        m.loopTime = mark.GetInt(Key(EControlText::LoopTimeKey), 0);
        const common::CEXArrayReader at(mark.GetArray(Key(EControlText::PositionKey)));
        m.x = at.GetInt(0, 0);
        m.y = at.GetInt(1, 0);
        m.z = at.GetInt(2, 0);
    }
    const common::CEXArrayReader area(tree.GetArray(Key(EControlText::TextAreaKey)));
    for (int32_t i = 0; i < 4; ++i) textArea[i] = area.GetInt(i, 0);
    text = tree.GetString(Key(EControlText::TextKey), std::string());
    // A missing position gives 0, which lies outside the anchors 1 to 9 that the view places the
    // text by; a new model starts at 1.
    textPosition = uint8_t(tree.GetInt(Key(EControlText::TextPositionKey), 0));
    // The text font has to be read before the ruby block, whose fallback copies it.
    ReadFontEX(tree, textProperty);
    charSpeed = tree.GetInt(Key(EControlText::CharSpeedKey), 0);
    charSpace = tree.GetInt(Key(EControlText::CharSpaceKey), 0);
    lineSpace = tree.GetInt(Key(EControlText::LineSpaceKey), 0);
    const common::CEXTreeReader ruby(tree.Find(Key(EControlText::RubyKey)));
    if (ruby.Get()) {
        ReadFontEX(ruby, rubyProperty);
        rubyCharSpace = ruby.GetInt(Key(EControlText::CharSpaceKey), 0);
        rubyLineSpace = ruby.GetInt(Key(EControlText::LineSpaceKey), 0);
    } else {
        // The copy brings the text font's size along, so the size is set after it. The spacings
        // are cleared as well, or those of an earlier read would stay.
        CopyFont(textProperty, rubyProperty);
        rubyProperty.SetSize(10);
        rubyCharSpace = rubyLineSpace = 0;
    }
    wrap = tree.GetInt(Key(EControlText::WrapKey), 0) == 1;
    read = tree.GetInt(Key(EControlText::ReadKey), 0) == 1;
    // The default is -1, as in a new model, since 0 or less means no number to look up in
    // SetMessage.
    contentNumber = tree.GetInt(Key(EControlText::ContentNumberKey), -1);
    // Most fields above were assigned directly, so the flag is raised by hand, even for a tree
    // equal to what was held.
    changed = true;
    // A script's build of a template charges them as a load of the record.
    return !IsTemplateBuildCharging() || ChargeWindowPictures(*this, "data", "template");
}

}  // namespace partsengine
