/*
 * Holds the settings of the two text boxes and carries them between memory, the binary record, the
 * text dump and the EX definition. The base class handles the shared fields; each box calls it
 * first and then adds its own, so Save and Load must keep the same order. Loading a record also
 * charges the CGs the box will show, as does building a template from a definition, and a refused
 * charge makes the load return false. The setters and both kinds of load raise `changed`; nothing
 * here lowers it.
 */
#include "parts/controls/text_box_model.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/scrollbar_model.h"
#include "parts/controls/text_box_texts.h"
#include "parts/controls/text_edit.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/sprite_surface.h"
#include "parts/sprites/text_decoration.h"
#include "parts/sprites/text_line_sprite.h"

namespace partsengine {

namespace {

// The two overloads let the code below take a key from either text table by the type of its id.
const std::string& Key(EControlText id) { return ControlText(id); }
const std::string& Key(ETextBoxText id) { return TextBoxText(id); }

std::string Quoted(const std::string& text) { return " = \"" + EscapeDumpText(text) + "\""; }
std::string Flag(bool on) { return on ? " = 1" : " = 0"; }

// Charges the game's CGs a multi-line box shows, each once a load, before
// its view loads any once the load is over: its backgrounds (the compact
// one too, as a script may switch to it) and its two bars' pictures; past
// the scope's limit false, with a line naming the CG.
bool ChargeMultiBoxCGs(const CGUIMultiTextBoxModel& m, const char* what, const char* made) {
    const char* const kind = "multi-line text box";
    if (!ChargeShownCG(m.backgroundCGName, kind, what, made) ||
        !ChargeShownCG(m.smallBackgroundCGName, kind, what, made))
        return false;
    // Both bars are charged even when they are disabled, since the enabled flags are not consulted
    // here.
    for (const bool vertical : {true, false}) {
        // As the box's view makes its bars.
        CGUIScrollbarModel bar;
        bar.SetButtonNames(vertical);
        bar.SetCGName(vertical ? m.verticalBarCGName : m.horizontalBarCGName);
        if (!ChargeScrollbarPictures(bar, kind, what, made)) return false;
    }
    return true;
}
std::string Number(int32_t value) { return common::Format(" = %d", value); }
std::string Triple(const STextBoxColor& c) { return common::Format(" = [%d, %d, %d]", c.r, c.g, c.b); }

void WriteRGB(fileimage::CFileImageMaker& maker, const STextBoxColor& c) {
    maker.WriteInt32(c.r);
    maker.WriteInt32(c.g);
    maker.WriteInt32(c.b);
}

bool ReadRGB(fileimage::CFileImageAnalyser& reader, STextBoxColor& c) {
    return reader.ReadInt32(c.r) && reader.ReadInt32(c.g) && reader.ReadInt32(c.b);
}

// Each channel falls back by itself: the array [10, 20] with the fallback 255 gives the colour 10,
// 20, 255.
STextBoxColor ColorEX(const common::CEXTreeReader& tree, ETextBoxText key, int32_t fallback) {
    const common::CEXArrayReader a(tree.GetArray(Key(key).c_str()));
    return {a.GetInt(0, fallback), a.GetInt(1, fallback), a.GetInt(2, fallback)};
}

// Only the value 1 is on; 2 or -1 reads as off. The fallback goes through the same comparison, so
// 1 makes a missing flag on and 0 makes it off.
bool FlagEX(const common::CEXTreeReader& tree, ETextBoxText key, int32_t fallback) {
    return tree.GetInt(Key(key).c_str(), fallback) == 1;
}

}  // namespace

CTextBoxModelBase::CTextBoxModelBase(int32_t w, int32_t h, int32_t fontSize) : width(w), height(h) {
    textProperty.SetSize(fontSize);
    textProperty.SetColor(common::SColor(0, 0, 0, 255));
}

void CTextBoxModelBase::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameFont(property, textProperty)) return;
    CopyFont(property, textProperty);
    changed = true;
}

// The cut uses maxChars as it is at this moment. Assigning a lower maxChars afterwards does not
// shorten the text already stored.
void CTextBoxModelBase::SetText(const std::string& value) {
    if (StoreTextCut(text, maxChars, value)) changed = true;
}

// The sequence of writes is the record's layout. LoadShared reads it back in the same order, so a
// field added, removed or moved here needs the same change there, and records already written
// would no longer match.
void CTextBoxModelBase::SaveShared(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(width);
    maker.WriteInt32(height);
    SaveFont(maker, textProperty);
    maker.WriteBool(readOnly);
    maker.WriteString(text);
    maker.WriteInt32(maxChars);
    WriteRGB(maker, backgroundColor);
    WriteRGB(maker, readOnlyBackgroundColor);
    WriteRGB(maker, frameColor);
    WriteRGB(maker, selectionColor);
}

// The font comes in as an argument because a box may draw at a size other than the one in
// textProperty, as DrawnProperty works out for the single-line box.
int64_t CTextBoxModelBase::DrawCharge(const textsurface::CTextSurfaceProperty& drawn) const {
    return SaturatingSum(TextCharactersCharge(drawn, text), ConstructionSurfaceCharge(width, height));
}

// The && chain fixes the order of the reads and stops at the first failure; the fields after that
// point keep the values they had.
bool CTextBoxModelBase::LoadShared(fileimage::CFileImageAnalyser& reader) {
    return reader.ReadInt32(width) && reader.ReadInt32(height) && LoadFont(reader, textProperty) &&
           reader.ReadBool(readOnly) && reader.ReadString(text) && reader.ReadInt32(maxChars) &&
           ReadRGB(reader, backgroundColor) && ReadRGB(reader, readOnlyBackgroundColor) &&
           ReadRGB(reader, frameColor) && ReadRGB(reader, selectionColor);
}

void CTextBoxModelBase::DumpShared(const SDumpWriter& w) const {
    w.WriteLine(Key(EControlText::SizeKey) + common::Format(" = [%d, %d]", width, height));
    DumpFont(w, textProperty);
    w.WriteLine(Key(ETextBoxText::ReadOnlyKey) + Flag(readOnly));
    w.WriteLine(Key(EControlText::TextKey) + Quoted(text));
    w.WriteLine(Key(ETextBoxText::MaxCharsKey) + Number(maxChars));
    w.WriteLine(Key(ETextBoxText::BackgroundColorKey) + Triple(backgroundColor));
    w.WriteLine(Key(ETextBoxText::ReadOnlyBackgroundColorKey) + Triple(readOnlyBackgroundColor));
    w.WriteLine(Key(ETextBoxText::FrameColorKey) + Triple(frameColor));
    w.WriteLine(Key(ETextBoxText::SelectionColorKey) + Triple(selectionColor));
}

void CTextBoxModelBase::ReadSharedEX(const common::CEXTreeReader& tree, int32_t defaultWidth, int32_t defaultHeight,
                                     bool fontSizeFromHeight, int32_t defaultFontSize) {
    const common::CEXArrayReader size(tree.GetArray(Key(EControlText::SizeKey).c_str()));
    width = size.GetInt(0, defaultWidth);
    height = size.GetInt(1, defaultHeight);
    ReadFontEX(tree, textProperty);
    // Uses the height read just above, so the size array has to come first: a height of 30 gives
    // the font size 24, the same as a newly made single-line box. The subtraction is done in 64
    // bits because a height near the lowest int32 would overflow in 32.
    const int32_t fontSize = fontSizeFromHeight ? int32_t(int64_t(height) - 6) : defaultFontSize;
    // Has to follow ReadFontEX, so that the size chosen here is the one that stays.
    textProperty.SetSize(tree.GetInt(Key(EControlText::FontSizeKey).c_str(), fontSize));
    readOnly = FlagEX(tree, ETextBoxText::ReadOnlyKey, 0);
    // Stored whole here, before the limit is known. The single-line box cuts it at the end of its
    // LoadEX; the multi-line box leaves it as read.
    text = tree.GetString(Key(EControlText::TextKey).c_str(), std::string());
    maxChars = tree.GetInt(Key(ETextBoxText::MaxCharsKey).c_str(), 2000);
    // The four fallbacks repeat the member defaults in the header, so a definition without colours
    // looks like a new box. Change them together.
    backgroundColor = ColorEX(tree, ETextBoxText::BackgroundColorKey, 255);
    readOnlyBackgroundColor = ColorEX(tree, ETextBoxText::ReadOnlyBackgroundColorKey, 150);
    frameColor = ColorEX(tree, ETextBoxText::FrameColorKey, 100);
    selectionColor = ColorEX(tree, ETextBoxText::SelectionColorKey, 200);
}

// ---- the single-line box

void CGUITextBoxModel::SetCGName(const std::string& name) {
    if (name == cgName) return;
    cgName = name;
    changed = true;
}

textsurface::CTextSurfaceProperty CGUITextBoxModel::DrawnProperty(int64_t boxHeight) const {
    textsurface::CTextSurfaceProperty property = textProperty;
    // Takes 6 off the height and rounds an odd rest up to even: 30 gives 24, and 31 gives 25, then
    // 26.
    const int64_t inner = boxHeight - 6 + ((boxHeight - 6) & 1);
    // A weight is rounded up to whole units, 1.2 to 2. NaN and infinity count as 0, and the clamp
    // comes before the cast because converting a float beyond the integer's range is undefined.
    const auto weight = [](float w) { return std::isfinite(w) ? int64_t(std::ceil(std::clamp(w, -1e6f, 1e6f))) : 0; };
    // The larger weight is taken off twice, once for each side. With a height of 31, bold 1.2 and
    // edge 0.5 the margin is 2 and the size 26 - 4 = 22. A height of 5 without weights gives 0,
    // which the clamp below raises to 1.
    const int64_t margin = std::max(weight(property.GetBoldWeight()), weight(property.GetEdgeWeight()));
    // Too low a box would give no size, or a negative one, for the glyphs;
    // a tall one no larger a size than any text is drawn at.
    property.SetSize(int32_t(std::clamp<int64_t>(inner - 2 * margin, 1, kMaxTextFontSize)));
    return property;
}

// The result of the charge is dropped, so a CG past the limit does not stop the save.
bool CGUITextBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeShownCG(cgName);
    SaveShared(maker);
    maker.WriteString(cgName);
    maker.WriteInt32(charSpace);
    maker.WriteBool(inputState);
    return true;
}

bool CGUITextBoxModel::Load(fileimage::CFileImageAnalyser& reader) {
    if (!LoadShared(reader) || !reader.ReadString(cgName) || !reader.ReadInt32(charSpace) ||
        !reader.ReadBool(inputState))
        return false;
    // Waits until the record is read, because the text stands before maxChars in it and the limit
    // is not known earlier.
    TruncateToCharCount(text, maxChars);
    // Set before the charge, so a model whose CG is refused is still fully read and marked changed
    // although Load returns false.
    changed = true;
    // Its view copies its background out of the CG once the load is over.
    return ChargeShownCG(cgName, "text box", "record", "image");
}

bool CGUITextBoxModel::Dump(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    DumpShared(w);
    w.WriteLine(Key(EControlText::CGNameKey) + Quoted(cgName));
    w.WriteLine(Key(EControlText::CharSpaceKey) + Number(charSpace));
    w.WriteLine(Key(ETextBoxText::InputStateKey) + Flag(inputState));
    return true;
}

bool CGUITextBoxModel::LoadEX(const common::CEXTreeReader& tree) {
    // The font size follows the height here, so the last argument, 0, is not used.
    ReadSharedEX(tree, 200, 30, true, 0);
    SetCGName(tree.GetString(Key(EControlText::CGNameKey).c_str(), std::string()));
    charSpace = tree.GetInt(Key(EControlText::CharSpaceKey).c_str(), 0);
    inputState = FlagEX(tree, ETextBoxText::InputStateKey, 1);
    TruncateToCharCount(text, maxChars);
    changed = true;
    // A script's build of a template charges it as a load of the record.
    return !IsTemplateBuildCharging() || ChargeShownCG(cgName, "text box", "data", "template");
}

// ---- the multi-line box

void CGUIMultiTextBoxModel::SetCGName(const std::string& name) {
    // An equal name returns before anything is derived, so the four derived names match cgName
    // only as long as it is set through this method and not assigned directly.
    if (name == cgName) return;
    cgName = name;
    // An empty name needs its own case, since a bare suffix would otherwise pass for the name of a
    // CG.
    const auto derived = [&name](ETextBoxText suffix) { return name.empty() ? std::string() : name + Key(suffix); };
    horizontalBarCGName = derived(ETextBoxText::SuffixHorizontalScroll);
    verticalBarCGName = derived(ETextBoxText::SuffixVerticalScroll);
    backgroundCGName = derived(ETextBoxText::SuffixBackground);
    smallBackgroundCGName = derived(ETextBoxText::SuffixSmallBackground);
    changed = true;
}

// The four derived names are not written, because Load rebuilds them from cgName. displayMode is
// left out too and keeps its value through a load.
bool CGUIMultiTextBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeMultiBoxCGs(*this, "record", "image");
    SaveShared(maker);
    maker.WriteInt32(verticalScroll);
    maker.WriteInt32(horizontalScroll);
    maker.WriteBool(verticalBarEnabled);
    maker.WriteBool(horizontalBarEnabled);
    maker.WriteString(cgName);
    maker.WriteInt32(charSpace);
    maker.WriteInt32(lineSpace);
    maker.WriteInt32(paddingTop);
    maker.WriteInt32(paddingBottom);
    maker.WriteInt32(paddingLeft);
    maker.WriteInt32(paddingRight);
    return true;
}

bool CGUIMultiTextBoxModel::Load(fileimage::CFileImageAnalyser& reader) {
    if (!LoadShared(reader) || !reader.ReadInt32(verticalScroll) || !reader.ReadInt32(horizontalScroll) ||
        !reader.ReadBool(verticalBarEnabled) || !reader.ReadBool(horizontalBarEnabled))
        return false;
    // Read into a local and passed to SetCGName, which derives the bar and background names.
    // Reading straight into cgName would make that call see an equal name and return early.
    std::string name;
    if (!reader.ReadString(name)) return false;
    SetCGName(name);
    if (!reader.ReadInt32(charSpace) || !reader.ReadInt32(lineSpace) || !reader.ReadInt32(paddingTop) ||
        !reader.ReadInt32(paddingBottom) || !reader.ReadInt32(paddingLeft) || !reader.ReadInt32(paddingRight))
        return false;
    changed = true;
    // Needs the names SetCGName derived above, as those are what gets charged, not cgName itself.
    return ChargeMultiBoxCGs(*this, "record", "image");
}

bool CGUIMultiTextBoxModel::Dump(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    DumpShared(w);
    w.WriteLine(Key(ETextBoxText::ScrollPositionKey) +
                common::Format(" = [%d, %d]", verticalScroll, horizontalScroll));
    w.WriteLine(Key(ETextBoxText::ScrollBarShownKey) +
                common::Format(" = [%d, %d]", verticalBarEnabled ? 1 : 0, horizontalBarEnabled ? 1 : 0));
    w.WriteLine(Key(EControlText::CGNameKey) + Quoted(cgName));
    w.WriteLine(Key(EControlText::CharSpaceKey) + Number(charSpace));
    w.WriteLine(Key(EControlText::LineSpaceKey) + Number(lineSpace));
    w.WriteLine(Key(ETextBoxText::PaddingKey) + common::Format(" = [%d, %d, %d, %d]", paddingTop, paddingBottom,
                                                                paddingLeft, paddingRight));
    return true;
}

bool CGUIMultiTextBoxModel::LoadEX(const common::CEXTreeReader& tree) {
    // The font size defaults to 16 whatever the height, unlike in the single-line box.
    ReadSharedEX(tree, 256, 256, false, 16);
    // Vertical comes first, as in Dump: [40, 0] sets verticalScroll to 40 and horizontalScroll to
    // 0. The shown flags below use the same order.
    const common::CEXArrayReader scroll(tree.GetArray(Key(ETextBoxText::ScrollPositionKey).c_str()));
    verticalScroll = scroll.GetInt(0, 0);
    horizontalScroll = scroll.GetInt(1, 0);
    const common::CEXArrayReader bars(tree.GetArray(Key(ETextBoxText::ScrollBarShownKey).c_str()));
    verticalBarEnabled = bars.GetInt(0, 1) == 1;
    horizontalBarEnabled = bars.GetInt(1, 1) == 1;
    SetCGName(tree.GetString(Key(EControlText::CGNameKey).c_str(), std::string()));
    charSpace = tree.GetInt(Key(EControlText::CharSpaceKey).c_str(), 0);
    lineSpace = tree.GetInt(Key(EControlText::LineSpaceKey).c_str(), 0);
    // The order is top, bottom, left, right, as Dump writes it. Missing entries take 3 one by one,
    // so [8] changes only the top.
    const common::CEXArrayReader padding(tree.GetArray(Key(ETextBoxText::PaddingKey).c_str()));
    paddingTop = padding.GetInt(0, 3);
    paddingBottom = padding.GetInt(1, 3);
    paddingLeft = padding.GetInt(2, 3);
    paddingRight = padding.GetInt(3, 3);
    changed = true;
    // A script's build of a template charges them as a load of the record.
    return !IsTemplateBuildCharging() || ChargeMultiBoxCGs(*this, "data", "template");
}

}  // namespace partsengine
