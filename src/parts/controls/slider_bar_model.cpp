/*
 * Holds a slider bar's amounts, picture names and size links, and carries them to and from a
 * binary record, a text dump and an EX tree. The names are stored as given and resolved to an
 * element's picture name only when asked for. Save and Load depend on one field order, while
 * DumpText and ReadEX depend on the same keys. Loading a record, and building from a tree where
 * templates are charged, also charges the pictures named, and a refusal there fails the call
 * although the fields are already filled.
 */
#include "parts/controls/slider_bar_model.h"

#include <bit>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/bar_texts.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/scroll_amounts.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

std::string ElementName(const std::string& base, const std::string& override, const std::string& suffix) {
    // Tested before the override, so an override alone names nothing: an empty base with the
    // override "knob" gives an empty name, while the base "knob" with no override gives "knob"
    // plus the suffix.
    if (base.empty()) return std::string();
    return override.empty() ? base + suffix : override;
}

void SetName(std::string& field, const std::string& name, bool& changed) {
    // An equal name leaves the mark as it was instead of clearing it, so a rebuild already pending
    // from another change is not lost.
    if (field == name) return;
    field = name;
    changed = true;
}

// These setters store the raw names. Changing the base name here also changes what the bar and
// background getters return wherever their own override is empty.
void CGUISliderBarModel::SetCGName(const std::string& name) { SetName(cgName, name, changed); }
void CGUISliderBarModel::SetBarCGName(const std::string& name) { SetName(barCGName, name, changed); }
void CGUISliderBarModel::SetBackgroundCGName(const std::string& name) { SetName(backgroundCGName, name, changed); }
void CGUISliderBarModel::SetFlatName(const std::string& name) { SetName(flatName, name, changed); }
void CGUISliderBarModel::SetBarFlatName(const std::string& name) { SetName(barFlatName, name, changed); }
void CGUISliderBarModel::SetBackgroundFlatName(const std::string& name) { SetName(backgroundFlatName, name, changed); }

std::string CGUISliderBarModel::GetBarCGName() const {
    return ElementName(cgName, barCGName, BarText(EBarText::BarSuffix));
}
std::string CGUISliderBarModel::GetBackgroundCGName() const {
    return ElementName(cgName, backgroundCGName, BarText(EBarText::BackgroundSuffix));
}
std::string CGUISliderBarModel::GetBarFlatName() const {
    return ElementName(flatName, barFlatName, BarText(EBarText::BarSuffix));
}
std::string CGUISliderBarModel::GetBackgroundFlatName() const {
    return ElementName(flatName, backgroundFlatName, BarText(EBarText::BackgroundSuffix));
}

namespace {

// Charges the game's CGs and flats a slider bar shows, each once a load,
// before its view loads any once the load is over: its bar's states and
// disabled look and its track's; past the scope's limit false, with a line
// naming the picture.
bool ChargeBarPictures(const CGUISliderBarModel& m, const char* what, const char* made) {
    const char* const kind = "slider bar";
    // The chain stops at the first picture refused, and those after it are not charged. The bar is
    // charged for every state and the track for a single picture. The flats read on the way go
    // into heldFlats.
    return ChargeEveryStateCG(m.GetBarCGName(), kind, what, made) &&
           ChargeShownCG(m.GetBackgroundCGName(), kind, what, made) &&
           ChargeEveryStateFlat(m.partsContext, &m.heldFlats, m.GetBarFlatName(), kind, what, made) &&
           ChargeShownFlat(m.partsContext, &m.heldFlats, m.GetBackgroundFlatName(), kind, what, made);
}

}  // namespace

bool CGUISliderBarModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeBarPictures(*this, "record", "image");
    // The record has no keys, so its order is the format: five amounts, the rate, six names, two
    // links. A change here needs the same change in Load.
    for (const int32_t v : {length, width, total, display, position}) maker.WriteInt32(v);
    // The bits of the float are written, not a rounded number, so the rate comes back exactly: 0.5
    // is stored as the integer 1056964608.
    maker.WriteInt32(std::bit_cast<int32_t>(rate));
    for (const std::string* s : {&cgName, &barCGName, &backgroundCGName, &flatName, &barFlatName, &backgroundFlatName})
        maker.WriteString(*s);
    // The record keeps the links as component numbers, whereas the dump and the EX tree use names.
    maker.WriteInt32(totalLink);
    maker.WriteInt32(displayLink);
    return true;
}

bool CGUISliderBarModel::Load(int32_t, fileimage::CFileImageAnalyser& reader) {
    // Values go straight into the fields, so a record that ends early leaves the model partly
    // overwritten and without the changed mark set below.
    for (int32_t* v : {&length, &width, &total, &display, &position})
        if (!reader.ReadInt32(*v)) return false;
    if (!reader.ReadFloat(rate)) return false;
    for (std::string* s : {&cgName, &barCGName, &backgroundCGName, &flatName, &barFlatName, &backgroundFlatName})
        if (!reader.ReadString(*s)) return false;
    if (!reader.ReadInt32(totalLink) || !reader.ReadInt32(displayLink)) return false;
    // Set by hand because the reads bypass the setters, and before the charge, so the view
    // rebuilds from the new values even when the charge is refused.
    changed = true;
    return ChargeBarPictures(*this, "record", "image");
}

std::string LinkName(const SDumpContext& context, int32_t number) {
    return context.NumberToName ? context.NumberToName(number) : std::string();
}

int32_t LinkNumber(const SEXReadContext& context, const common::CEXTreeReader& tree, const std::string& key) {
    // The inverse of LinkName: the tree holds a component's name, and the model needs its number
    // to follow the size.
    const std::string name = tree.GetString(key.c_str(), std::string());
    return context.NameToNumber ? context.NameToNumber(name) : 0;
}

bool CGUISliderBarModel::DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const {
    const SDumpWriter w{&indent, &out};
    const auto key = [](EBarText id) { return BarText(id); };
    const auto quoted = [&](const std::string& k, const std::string& v) {
        // The value is escaped before the quotes are put round it, so the two delimiters
        // themselves stay unescaped.
        w.WriteLine(k + " = \"" + EscapeDumpText(v) + "\"");
    };
    w.WriteLine(key(EBarText::LengthKey) + common::Format(" = %d", length));
    w.WriteLine(key(EBarText::WidthKey) + common::Format(" = %d", width));
    w.WriteLine(key(EBarText::SliderTotalKey) + common::Format(" = %d", total));
    w.WriteLine(key(EBarText::DisplayKey) + common::Format(" = %d", display));
    w.WriteLine(key(EBarText::PositionKey) + common::Format(" = %d", position));
    // The dump rounds the rate to six decimals, so 1/3 is written as 0.333333; the binary record
    // is the exact form.
    w.WriteLine(key(EBarText::SliderRateKey) + common::Format(" = %f", double(rate)));
    quoted(ControlText(EControlText::CGNameKey), cgName);
    quoted(key(EBarText::BarCGNameKey), barCGName);
    quoted(key(EBarText::BackgroundCGNameKey), backgroundCGName);
    quoted(ControlText(EControlText::FlatNameKey), flatName);
    quoted(key(EBarText::BarFlatNameKey), barFlatName);
    quoted(key(EBarText::BackgroundFlatNameKey), backgroundFlatName);
    quoted(key(EBarText::SliderTotalLinkKey), LinkName(context, totalLink));
    quoted(key(EBarText::DisplayLinkKey), LinkName(context, displayLink));
    return true;
}

bool CGUISliderBarModel::ReadEX(const common::CEXTreeReader& tree, const SEXReadContext& context) {
    const auto number = [&](EBarText id) { return tree.GetInt(BarText(id).c_str(), 0); };
    const auto text = [&](const std::string& k) { return tree.GetString(k.c_str(), std::string()); };
    // Every saved field is assigned, so a key absent from the tree resets its field instead of
    // keeping the old value. The keys are those DumpText writes, and a key changed in one place
    // must change in the other.
    length = number(EBarText::LengthKey);
    width = number(EBarText::WidthKey);
    total = number(EBarText::SliderTotalKey);
    display = number(EBarText::DisplayKey);
    position = number(EBarText::PositionKey);
    rate = tree.GetFloat(BarText(EBarText::SliderRateKey).c_str(), 0.0f);
    cgName = text(ControlText(EControlText::CGNameKey));
    barCGName = text(BarText(EBarText::BarCGNameKey));
    backgroundCGName = text(BarText(EBarText::BackgroundCGNameKey));
    flatName = text(ControlText(EControlText::FlatNameKey));
    barFlatName = text(BarText(EBarText::BarFlatNameKey));
    backgroundFlatName = text(BarText(EBarText::BackgroundFlatNameKey));
    totalLink = LinkNumber(context, tree, BarText(EBarText::SliderTotalLinkKey));
    displayLink = LinkNumber(context, tree, BarText(EBarText::DisplayLinkKey));
    // The assignments above bypass SetName, so the rebuild has to be asked for here.
    changed = true;
    // A script's build of a template charges them as a load of the record.
    return !IsTemplateBuildCharging() || ChargeBarPictures(*this, "data", "template");
}

}  // namespace partsengine
