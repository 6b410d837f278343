/*
 * Carries a scroll bar's values between its setters, the component image, the text dump and the
 * definition tree. Save and Load agree by position, so their field lists must keep the same order;
 * DumpText and ReadEX agree by key. Load and ReadEX write the fields directly, without the
 * refitting that the setters of the amounts do. ChargeScrollbarPictures takes the picture names
 * from the getters, so the base names, overrides and button names must be in place before it is
 * called.
 */
#include "parts/controls/scrollbar_model.h"

#include <bit>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/bar_texts.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/scroll_amounts.h"
#include "parts/controls/slider_bar_model.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// Only the two buttons need this, as their names are fields that can change; the bar and the
// background pass a fixed suffix text instead.
std::string Element(const std::string& name) { return BarText(EBarText::Separator) + name; }

}  // namespace

void CGUIScrollbarModel::SetCGName(const std::string& name) { SetName(cgName, name, changed); }
void CGUIScrollbarModel::SetPrevButtonCGName(const std::string& name) { SetName(prevCGName, name, changed); }
void CGUIScrollbarModel::SetNextButtonCGName(const std::string& name) { SetName(nextCGName, name, changed); }
void CGUIScrollbarModel::SetBarCGName(const std::string& name) { SetName(barCGName, name, changed); }
void CGUIScrollbarModel::SetBackgroundCGName(const std::string& name) { SetName(backgroundCGName, name, changed); }
void CGUIScrollbarModel::SetFlatName(const std::string& name) { SetName(flatName, name, changed); }
void CGUIScrollbarModel::SetPrevButtonFlatName(const std::string& name) { SetName(prevFlatName, name, changed); }
void CGUIScrollbarModel::SetNextButtonFlatName(const std::string& name) { SetName(nextFlatName, name, changed); }
void CGUIScrollbarModel::SetBarFlatName(const std::string& name) { SetName(barFlatName, name, changed); }
void CGUIScrollbarModel::SetBackgroundFlatName(const std::string& name) { SetName(backgroundFlatName, name, changed); }
void CGUIScrollbarModel::SetPrevButtonName(const std::string& name) { SetName(prevButtonName, name, changed); }
void CGUIScrollbarModel::SetNextButtonName(const std::string& name) { SetName(nextButtonName, name, changed); }
// Both names go through their setters, so repeating the same direction leaves changed as it was. A
// switch of direction also switches the derived picture names of buttons without an override.
void CGUIScrollbarModel::SetButtonNames(bool vertical) {
    SetPrevButtonName(BarText(vertical ? EBarText::UpButton : EBarText::LeftButton));
    SetNextButtonName(BarText(vertical ? EBarText::DownButton : EBarText::RightButton));
}

// The button name is read at each call. While it is still empty the element part is the separator
// alone, so SetButtonNames or the name setter has to run before a derived name is of use.
std::string CGUIScrollbarModel::GetPrevButtonCGName() const {
    return ElementName(cgName, prevCGName, Element(prevButtonName));
}
std::string CGUIScrollbarModel::GetNextButtonCGName() const {
    return ElementName(cgName, nextCGName, Element(nextButtonName));
}
std::string CGUIScrollbarModel::GetBarCGName() const {
    return ElementName(cgName, barCGName, BarText(EBarText::BarSuffix));
}
std::string CGUIScrollbarModel::GetBackgroundCGName() const {
    return ElementName(cgName, backgroundCGName, BarText(EBarText::BackgroundSuffix));
}
std::string CGUIScrollbarModel::GetPrevButtonFlatName() const {
    return ElementName(flatName, prevFlatName, Element(prevButtonName));
}
std::string CGUIScrollbarModel::GetNextButtonFlatName() const {
    return ElementName(flatName, nextFlatName, Element(nextButtonName));
}
std::string CGUIScrollbarModel::GetBarFlatName() const {
    return ElementName(flatName, barFlatName, BarText(EBarText::BarSuffix));
}
std::string CGUIScrollbarModel::GetBackgroundFlatName() const {
    return ElementName(flatName, backgroundFlatName, BarText(EBarText::BackgroundSuffix));
}

// The chain stops at the first picture that is refused, and those after it are not charged.
// heldFlats is mutable so that the const Save can pass it here as well as Load.
bool ChargeScrollbarPictures(const CGUIScrollbarModel& m, const char* kind, const char* what, const char* made) {
    return ChargeEveryStateCG(m.GetPrevButtonCGName(), kind, what, made) &&
           ChargeEveryStateCG(m.GetNextButtonCGName(), kind, what, made) &&
           ChargeStateCGs(m.GetBarCGName(), true, kind, what, made) &&
           ChargeShownCG(m.GetBackgroundCGName(), kind, what, made) &&
           ChargeEveryStateFlat(m.partsContext, &m.heldFlats, m.GetPrevButtonFlatName(), kind, what, made) &&
           ChargeEveryStateFlat(m.partsContext, &m.heldFlats, m.GetNextButtonFlatName(), kind, what, made) &&
           ChargeStateFlats(m.partsContext, &m.heldFlats, m.GetBarFlatName(), true, kind, what, made) &&
           ChargeShownFlat(m.partsContext, &m.heldFlats, m.GetBackgroundFlatName(), kind, what, made);
}

// A refused charge does not stop the write: its result is dropped and the record is written whole.
bool CGUIScrollbarModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeScrollbarPictures(*this, "scroll bar", "record", "image");
    // This order is the record's layout: seven numbers, the rate, the step, ten names, two links.
    // A field added or moved here needs the same change in Load, and a new one a version check
    // there so that older images still read.
    for (const int32_t v : {length, width, prevSize, nextSize, total, display, position}) maker.WriteInt32(v);
    // The rate's bits go out unchanged, so nothing is rounded on the way to the image.
    maker.WriteInt32(std::bit_cast<int32_t>(rate));
    maker.WriteInt32(step);
    for (const std::string* s : {&cgName, &prevCGName, &nextCGName, &barCGName, &backgroundCGName, &flatName,
                                 &prevFlatName, &nextFlatName, &barFlatName, &backgroundFlatName})
        maker.WriteString(*s);
    maker.WriteInt32(totalLink);
    maker.WriteInt32(displayLink);
    return true;
}

// Position and rate are taken as they stand in the image: total 100, display 20 and position 500
// stay so until, for example, SetPos(500) makes the position 80 and the rate 1.0.
bool CGUIScrollbarModel::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    for (int32_t* v : {&length, &width, &prevSize, &nextSize, &total, &display, &position})
        if (!reader.ReadInt32(*v)) return false;
    if (!reader.ReadFloat(rate) || !reader.ReadInt32(step)) return false;
    // Version 36 holds two strings here, version 37 ten. Reading the wrong number of them would
    // put every later read, the links included, at the wrong place.
    if (version < kScrollbarOverrideNamesVersion) {
        if (!reader.ReadString(cgName) || !reader.ReadString(flatName)) return false;
    } else {
        for (std::string* s : {&cgName, &prevCGName, &nextCGName, &barCGName, &backgroundCGName, &flatName,
                               &prevFlatName, &nextFlatName, &barFlatName, &backgroundFlatName})
            if (!reader.ReadString(*s)) return false;
    }
    if (!reader.ReadInt32(totalLink) || !reader.ReadInt32(displayLink)) return false;
    // Reached only when every read succeeded, and set without comparing with the old values. It
    // comes before the charge, so a refused charge returns false with the new values in place and
    // changed set.
    changed = true;
    return ChargeScrollbarPictures(*this, "scroll bar", "record", "image");
}

bool CGUIScrollbarModel::DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const {
    const SDumpWriter w{&indent, &out};
    const auto number = [&](EBarText id, int32_t v) { w.WriteLine(BarText(id) + common::Format(" = %d", v)); };
    const auto quoted = [&](const std::string& k, const std::string& v) {
        w.WriteLine(k + " = \"" + EscapeDumpText(v) + "\"");
    };
    number(EBarText::LengthKey, length);
    number(EBarText::WidthKey, width);
    number(EBarText::PrevSizeKey, prevSize);
    number(EBarText::NextSizeKey, nextSize);
    number(EBarText::ScrollTotalKey, total);
    number(EBarText::DisplayKey, display);
    number(EBarText::PositionKey, position);
    // Six decimals: a rate of 1/3 is dumped as 0.333333, so the text can be less exact than the
    // image.
    w.WriteLine(BarText(EBarText::ScrollRateKey) + common::Format(" = %f", double(rate)));
    number(EBarText::StepKey, step);
    quoted(ControlText(EControlText::CGNameKey), cgName);
    quoted(BarText(EBarText::PrevCGNameKey), prevCGName);
    quoted(BarText(EBarText::NextCGNameKey), nextCGName);
    quoted(BarText(EBarText::BarCGNameKey), barCGName);
    quoted(BarText(EBarText::BackgroundCGNameKey), backgroundCGName);
    quoted(ControlText(EControlText::FlatNameKey), flatName);
    quoted(BarText(EBarText::PrevFlatNameKey), prevFlatName);
    quoted(BarText(EBarText::NextFlatNameKey), nextFlatName);
    quoted(BarText(EBarText::BarFlatNameKey), barFlatName);
    quoted(BarText(EBarText::BackgroundFlatNameKey), backgroundFlatName);
    // Links are dumped under component names instead of numbers; ReadEX turns them back with
    // LinkNumber.
    quoted(BarText(EBarText::ScrollTotalLinkKey), LinkName(context, totalLink));
    quoted(BarText(EBarText::DisplayLinkKey), LinkName(context, displayLink));
    return true;
}

bool CGUIScrollbarModel::ReadEX(const common::CEXTreeReader& tree, const SEXReadContext& context) {
    const auto number = [&](EBarText id) { return tree.GetInt(BarText(id).c_str(), 0); };
    // A missing name comes back empty, which for an override means that the name derived from the
    // base applies.
    const auto text = [&](const std::string& k) { return tree.GetString(k.c_str(), std::string()); };
    length = number(EBarText::LengthKey);
    width = number(EBarText::WidthKey);
    prevSize = number(EBarText::PrevSizeKey);
    nextSize = number(EBarText::NextSizeKey);
    total = number(EBarText::ScrollTotalKey);
    display = number(EBarText::DisplayKey);
    // Position and rate come from separate keys and are not matched to each other: a definition
    // with a position but no rate leaves the rate 0 until a setter recomputes it.
    position = number(EBarText::PositionKey);
    rate = tree.GetFloat(BarText(EBarText::ScrollRateKey).c_str(), 0.0f);
    step = number(EBarText::StepKey);
    cgName = text(ControlText(EControlText::CGNameKey));
    prevCGName = text(BarText(EBarText::PrevCGNameKey));
    nextCGName = text(BarText(EBarText::NextCGNameKey));
    barCGName = text(BarText(EBarText::BarCGNameKey));
    backgroundCGName = text(BarText(EBarText::BackgroundCGNameKey));
    flatName = text(ControlText(EControlText::FlatNameKey));
    prevFlatName = text(BarText(EBarText::PrevFlatNameKey));
    nextFlatName = text(BarText(EBarText::NextFlatNameKey));
    barFlatName = text(BarText(EBarText::BarFlatNameKey));
    backgroundFlatName = text(BarText(EBarText::BackgroundFlatNameKey));
    totalLink = LinkNumber(context, tree, BarText(EBarText::ScrollTotalLinkKey));
    displayLink = LinkNumber(context, tree, BarText(EBarText::DisplayLinkKey));
    // Set before the charge, so it holds even when the charge is refused. Outside a template build
    // the condition below ends at its first half: nothing is charged and the result is true.
    changed = true;
    // A script's build of a template charges them as a load of the record.
    return !IsTemplateBuildCharging() || ChargeScrollbarPictures(*this, "scroll bar", "data", "template");
}

}  // namespace partsengine
