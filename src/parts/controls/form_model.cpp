/*
 * Holds a form's state, keeps its size inside its limits and flags changes of its look so that the
 * view knows when to rebuild. The limit setters end in SetSize, which clamps and sets the flag;
 * the other setters compare and store on their own. Load and ReadEX store values unclamped, and
 * the view's next SetSize corrects the size. Both may also charge the icon's picture against what
 * the load or build is allowed.
 */
#include "parts/controls/form_model.h"

#include <algorithm>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/form_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

constexpr int32_t kFormMinWidthFloor = 50;
constexpr int32_t kFormMaxSizeCap = 2000;

// The outer max lets the low limit win: 300 between a low of 400 and a high of 200 gives 400.
// std::clamp would be undefined for such crossed limits, which a loaded record can hold.
int32_t IntoLimits(int32_t v, int32_t low, int32_t high) { return std::max(low, std::min(v, high)); }

bool SetFormColor(int32_t (&field)[3], int32_t r, int32_t g, int32_t b) {
    if (field[0] == r && field[1] == g && field[2] == b) return false;
    field[0] = r;
    field[1] = g;
    field[2] = b;
    return true;
}

std::string FormPair(int32_t a, int32_t b) { return common::Format(" = [%d, %d]", a, b); }
std::string FormTriple(const int32_t (&c)[3]) { return common::Format(" = [%d, %d, %d]", c[0], c[1], c[2]); }

}  // namespace

// The comparison comes after clamping, so asking again for more than a limit the size already
// touches does nothing: at a width and maxWidth of 2000, a request for 2500 leaves changed alone.
void CGUIFormModel::SetSize(int32_t w, int32_t h) {
    const int32_t cw = IntoLimits(w, minWidth, maxWidth);
    const int32_t ch = IntoLimits(h, minHeight, maxHeight);
    if (cw == width && ch == height) return;
    width = cw;
    height = ch;
    changed = true;
}

// Passes the shown height, so on a folded form the stored height becomes the folded one, or
// minHeight if that is larger; foldHeight keeps the height to unfold to.
void CGUIFormModel::ClampSize() { SetSize(width, GetShownHeight()); }

// With the default maximum a width of 30 becomes 50 and one of 3000 becomes 2000. New limits alone
// do not set changed; only a size that ClampSize has to move does.
void CGUIFormModel::SetMinSize(int32_t w, int32_t h) {
    const int32_t mw = std::max(kFormMinWidthFloor, std::min(w, maxWidth));
    const int32_t mh = std::max(kFoldedFormHeight, std::min(h, maxHeight));
    if (mw == minWidth && mh == minHeight) return;
    minWidth = mw;
    minHeight = mh;
    ClampSize();
}

// The minimum is applied last and so outranks both the request and the cap: 100 against a minWidth
// of 150 gives 150.
void CGUIFormModel::SetMaxSize(int32_t w, int32_t h) {
    const int32_t mw = std::max(std::min(w, kFormMaxSizeCap), minWidth);
    const int32_t mh = std::max(std::min(h, kFormMaxSizeCap), minHeight);
    if (mw == maxWidth && mh == maxHeight) return;
    maxWidth = mw;
    maxHeight = mh;
    ClampSize();
}

void CGUIFormModel::SetIcon(const std::string& name) {
    if (name == icon) return;
    icon = name;
    changed = true;
}

void CGUIFormModel::SetTitle(const std::string& text) {
    if (text == title) return;
    title = text;
    changed = true;
}

void CGUIFormModel::SetTitleBarIncrease(int32_t pixels) {
    if (pixels == titleBarIncrease) return;
    titleBarIncrease = pixels;
    changed = true;
}

void CGUIFormModel::SetCaptionColor(int32_t r, int32_t g, int32_t b) {
    if (SetFormColor(captionColor, r, g, b)) changed = true;
}

void CGUIFormModel::SetClientColor(int32_t r, int32_t g, int32_t b) {
    if (SetFormColor(clientColor, r, g, b)) changed = true;
}

void CGUIFormModel::SetCloseButtonEnabled(bool on) {
    if (on == closeButtonEnabled) return;
    closeButtonEnabled = on;
    changed = true;
}

// The early return matters: folding twice would overwrite foldHeight with the height SetSize has
// already reduced. Unfolding restores the height without clamping it, which the view's next
// SetSize makes up for.
void CGUIFormModel::SetFolded(bool on) {
    if (on == folded) return;
    if (on)
        foldHeight = height;
    else
        height = foldHeight;
    folded = on;
    changed = true;
}

// The field order is the record's format: Load reads the same sequence with no names or tags, so a
// field added or moved here has to be added or moved there too.
bool CGUIFormModel::Save(fileimage::CFileImageMaker& maker) const {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeShownCG(icon);
    for (const int32_t v : {closeStep, width, height, minWidth, minHeight, maxWidth, maxHeight}) maker.WriteInt32(v);
    maker.WriteBool(resizable);
    maker.WriteInt32(titleBarIncrease);
    maker.WriteString(icon);
    maker.WriteString(title);
    for (const int32_t v : captionColor) maker.WriteInt32(v);
    for (const int32_t v : clientColor) maker.WriteInt32(v);
    maker.WriteBool(folded);
    maker.WriteInt32(foldHeight);
    maker.WriteBool(closeButtonEnabled);
    return true;
}

bool CGUIFormModel::Load(int32_t, fileimage::CFileImageAnalyser& reader) {
    for (int32_t* v : {&closeStep, &width, &height, &minWidth, &minHeight, &maxWidth, &maxHeight})
        if (!reader.ReadInt32(*v)) return false;
    if (!reader.ReadBool(resizable) || !reader.ReadInt32(titleBarIncrease) || !reader.ReadString(icon) ||
        !reader.ReadString(title))
        return false;
    for (int32_t& v : captionColor)
        if (!reader.ReadInt32(v)) return false;
    for (int32_t& v : clientColor)
        if (!reader.ReadInt32(v)) return false;
    if (!reader.ReadBool(folded) || !reader.ReadInt32(foldHeight) || !reader.ReadBool(closeButtonEnabled))
        return false;
    // Set before the icon is charged, so it holds even when the charge makes this return false.
    changed = true;
    // Its view loads its icon's CG once the load is over.
    return ChargeShownCG(icon, "form", "record", "image");
}

// The keys are those ReadEX looks up, and flags come out as 0 or 1, of which ReadEX takes only 1
// as true.
bool CGUIFormModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    const auto key = [](EFormText id) -> const std::string& { return FormText(id); };
    const auto number = [](int32_t v) { return common::Format(" = %d", v); };
    w.WriteLine(key(EFormText::CloseStepKey) + number(closeStep));
    w.WriteLine(ControlText(EControlText::SizeKey) + FormPair(width, height));
    w.WriteLine(key(EFormText::MinSizeKey) + FormPair(minWidth, minHeight));
    w.WriteLine(key(EFormText::MaxSizeKey) + FormPair(maxWidth, maxHeight));
    w.WriteLine(key(EFormText::ResizableKey) + number(resizable ? 1 : 0));
    w.WriteLine(key(EFormText::TitleBarIncreaseKey) + number(titleBarIncrease));
    w.WriteLine(key(EFormText::IconKey) + " = \"" + icon + "\"");
    w.WriteLine(key(EFormText::TitleKey) + " = \"" + title + "\"");
    w.WriteLine(key(EFormText::CaptionColorKey) + FormTriple(captionColor));
    w.WriteLine(key(EFormText::ClientColorKey) + FormTriple(clientColor));
    w.WriteLine(key(EFormText::FoldedKey) + number(folded ? 1 : 0));
    w.WriteLine(key(EFormText::FoldHeightKey) + number(foldHeight));
    w.WriteLine(key(EFormText::CloseButtonEnabledKey) + number(closeButtonEnabled ? 1 : 0));
    return true;
}

bool CGUIFormModel::ReadEX(const common::CEXTreeReader& tree) {
    const auto key = [](EFormText id) { return FormText(id).c_str(); };
    const auto pair = [&](const char* k, int32_t& a, int32_t& b, int32_t da, int32_t db) {
        const common::CEXArrayReader array(tree.GetArray(k));
        a = array.GetInt(0, da);
        b = array.GetInt(1, db);
    };
    const auto colour = [&](const char* k, int32_t (&c)[3]) {
        const common::CEXArrayReader array(tree.GetArray(k));
        // A missing component keeps the colour the model already has, while the other fields fall
        // back to fixed defaults.
        for (int i = 0; i < 3; ++i) c[i] = array.GetInt(i, c[i]);
    };
    closeStep = tree.GetInt(key(EFormText::CloseStepKey), kOpen);
    // A missing size reads as 0 × 0, which the next SetSize raises to the minimum, 50 × 24 unless
    // the definition gives another.
    pair(ControlText(EControlText::SizeKey).c_str(), width, height, 0, 0);
    pair(key(EFormText::MinSizeKey), minWidth, minHeight, kFormMinWidthFloor, kFoldedFormHeight);
    pair(key(EFormText::MaxSizeKey), maxWidth, maxHeight, kFormMaxSizeCap, kFormMaxSizeCap);
    resizable = tree.GetInt(key(EFormText::ResizableKey), 0) == 1;
    titleBarIncrease = tree.GetInt(key(EFormText::TitleBarIncreaseKey), 0);
    icon = tree.GetString(key(EFormText::IconKey), std::string());
    title = tree.GetString(key(EFormText::TitleKey), std::string());
    colour(key(EFormText::CaptionColorKey), captionColor);
    colour(key(EFormText::ClientColorKey), clientColor);
    folded = tree.GetInt(key(EFormText::FoldedKey), 0) == 1;
    foldHeight = tree.GetInt(key(EFormText::FoldHeightKey), 0);
    closeButtonEnabled = tree.GetInt(key(EFormText::CloseButtonEnabledKey), 1) == 1;
    changed = true;
    // A script's build of a template charges it as a load of the record.
    return !IsTemplateBuildCharging() || ChargeShownCG(icon, "form", "data", "template");
}

}  // namespace partsengine
