// The parts view's accessors of the text sprite (kind 21) and the numeral
// sprite (kind 24): each makes the state's sprite one of its kind first.
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

// Calls f on the sprite; false without one.
template <class Sprite, class F>
bool Apply(Sprite* sprite, F f) {
    // True tells only that there was a sprite; whatever the call inside f returns is dropped. f
    // runs before Apply returns and isn't stored, which is why the callers' lambdas can capture
    // their arguments by reference.
    if (!sprite) return false;
    f(*sprite);
    return true;
}

// Both area getters below pass a default CRect when they have no sprite, so their outputs are
// written in either case.
void ReadArea(const common::CRect& area, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = area.pos.x;
    y = area.pos.y;
    width = area.size.width;
    height = area.size.height;
}

}  // namespace

// ---- text sprite, kind 21

CTextSprite* CGUIPartsView::GetTextSprite(int32_t state) {
    // The static_cast relies on kTextSpriteKind standing for a CTextSprite. Queries come through
    // here as well, so asking a state for its text changes the kind of a sprite that was something
    // else, such as a numeral.
    return static_cast<CTextSprite*>(m_parts->GetPreparedSprite(kTextSpriteKind, state));
}

bool CGUIPartsView::SetText(const std::string& text, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetText(text); });
}

std::string CGUIPartsView::GetText(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // An empty string may be the sprite's real text or mean that there is no sprite.
    return sprite ? sprite->GetText() : std::string();
}

bool CGUIPartsView::AddText(const std::string& text, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.AppendText(text); });
}

bool CGUIPartsView::RemoveFirstTextLine(int32_t state) {
    return Apply(GetTextSprite(state), [](CTextSprite& s) { s.RemoveFirstLine(); });
}

bool CGUIPartsView::SetTextSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // The sprite's own answer is passed on, so false may also mean that it refused the area.
    // SetNumeralSurfaceArea goes through Apply and answers true whenever there is a sprite.
    return sprite && sprite->SetSurfaceArea(x, y, width, height);
}

bool CGUIPartsView::GetTextSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    ReadArea(sprite ? sprite->GetSurfaceArea() : common::CRect(), x, y, width, height);
    return sprite != nullptr;
}

bool CGUIPartsView::AddTextHighlight(int32_t start, int32_t length, int32_t r, int32_t g, int32_t b, int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    if (!sprite) return false;
    // The old highlights go first, so this call replaces them in spite of its name. After a call
    // with start 0, length 3 and another with start 5, length 2, only the second is left. If
    // AddHighlight then refuses the range, the old ones are already gone.
    sprite->ClearHighlights();
    return sprite->AddHighlight(start, length, r, g, b);
}

bool CGUIPartsView::AddTextHighlightRange(int32_t start, int32_t length, int32_t r, int32_t g, int32_t b,
                                          int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // Earlier highlights are left alone here. To mark several ranges, begin with
    // ClearTextHighlights or AddTextHighlight and then make one call per further range.
    return sprite && sprite->AddHighlight(start, length, r, g, b);
}

bool CGUIPartsView::ClearTextHighlights(int32_t state) {
    return Apply(GetTextSprite(state), [](CTextSprite& s) { s.ClearHighlights(); });
}

bool CGUIPartsView::SetTextShowNewline(bool on, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetShowNewline(on); });
}

bool CGUIPartsView::GetTextShowNewline(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    return sprite && sprite->GetShowNewline();
}

bool CGUIPartsView::SetTextCharTime(int32_t milliseconds, int32_t state) {
    // The time isn't checked here, so 0 and negative values reach the sprite as they are.
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetCharTime(milliseconds); });
}

int32_t CGUIPartsView::GetTextCharTime(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    return sprite ? sprite->GetCharTime() : 0;
}

bool CGUIPartsView::SetTextPosition(int32_t code, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetTextPosition(code); });
}

int32_t CGUIPartsView::GetTextPosition(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // 7 is also what a sprite set to code 7 answers, so it doesn't show whether there is a sprite.
    return sprite ? sprite->GetTextPosition() : 7;
}

bool CGUIPartsView::SetTextTagEnabled(bool on, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetTagEnabled(on); });
}

bool CGUIPartsView::GetTextTagEnabled(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    return sprite && sprite->GetTagEnabled();
}

bool CGUIPartsView::FinishTextReveal(int32_t state) {
    return Apply(GetTextSprite(state), [](CTextSprite& s) { s.FinishReveal(); });
}

bool CGUIPartsView::IsTextRevealFinished(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // A missing sprite counts as finished, so a caller that waits for the reveal doesn't wait
    // forever.
    return !sprite || sprite->IsRevealFinished();
}

bool CGUIPartsView::SetTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state) {
    // Replaces the whole property. Called after single setters such as SetTextFontSize, it
    // overrides what they put there, so set the whole first and the details afterwards.
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetTextProperty(property); });
}

textsurface::CTextSurfaceProperty CGUIPartsView::GetTextProperty(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // The fallback is a plain default property; GetRubyTextProperty takes its own from a new text
    // sprite instead.
    return sprite ? sprite->GetTextProperty() : textsurface::CTextSurfaceProperty();
}

namespace {

// A copy of the text property with one member replaced.
template <class Change>
bool ChangeTextProperty(CTextSprite* sprite, Change change) {
    if (!sprite) return false;
    // A copy, not a reference: change works on it, and the sprite learns of the result only
    // through SetTextProperty below. Members that change doesn't touch go back as they were, so a
    // new size keeps the font type and the weights.
    textsurface::CTextSurfaceProperty property = sprite->GetTextProperty();
    change(property);
    sprite->SetTextProperty(property);
    return true;
}

}  // namespace

bool CGUIPartsView::SetTextFontType(int32_t type, int32_t state) {
    return ChangeTextProperty(GetTextSprite(state), [&](textsurface::CTextSurfaceProperty& p) { p.SetFontType(type); });
}

bool CGUIPartsView::SetTextFontSize(int32_t size, int32_t state) {
    return ChangeTextProperty(GetTextSprite(state), [&](textsurface::CTextSurfaceProperty& p) { p.SetSize(size); });
}

bool CGUIPartsView::SetTextColor(int32_t r, int32_t g, int32_t b, int32_t state) {
    // The colour has a setter on the sprite itself and needs no copied property; the edge colour
    // and the two spacings are handled the same way.
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetTextColor(r, g, b); });
}

bool CGUIPartsView::SetTextWeight(float weight, int32_t state) {
    return ChangeTextProperty(GetTextSprite(state),
                              [&](textsurface::CTextSurfaceProperty& p) { p.SetBoldWeight(weight); });
}

bool CGUIPartsView::SetTextEdgeColor(int32_t r, int32_t g, int32_t b, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetEdgeColor(r, g, b); });
}

bool CGUIPartsView::SetTextEdgeWidth(float width, int32_t state) {
    // The width ends up as the property's edge weight, which is separate from the bold weight that
    // SetTextWeight changes.
    return ChangeTextProperty(GetTextSprite(state),
                              [&](textsurface::CTextSurfaceProperty& p) { p.SetEdgeWeight(width); });
}

bool CGUIPartsView::SetTextCharSpace(int32_t space, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetCharSpace(space); });
}

bool CGUIPartsView::SetTextLineSpace(int32_t space, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetLineSpace(space); });
}

int32_t CGUIPartsView::GetTextCharSpace(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    // 0 is an ordinary spacing too, so it can't serve as a test for a missing sprite.
    return sprite ? sprite->GetCharSpace() : 0;
}

int32_t CGUIPartsView::GetTextLineSpace(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    return sprite ? sprite->GetLineSpace() : 0;
}

bool CGUIPartsView::SetRubyTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state) {
    // The ruby text has a property and spacings of its own, so the setters for the main text don't
    // pass through here.
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetRubyTextProperty(property); });
}

textsurface::CTextSurfaceProperty CGUIPartsView::GetRubyTextProperty(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    if (sprite) return sprite->GetRubyTextProperty();
    // A temporary text sprite supplies the ruby property that a new sprite starts with, which need
    // not equal a default CTextSurfaceProperty. The result is returned by value, so it outlives
    // the temporary.
    return CTextSprite().GetRubyTextProperty();
}

bool CGUIPartsView::SetRubyCharSpace(int32_t space, int32_t state) {
    return Apply(GetTextSprite(state), [&](CTextSprite& s) { s.SetRubyCharSpace(space); });
}

int32_t CGUIPartsView::GetRubyCharSpace(int32_t state) {
    CTextSprite* sprite = GetTextSprite(state);
    return sprite ? sprite->GetRubyCharSpace() : 0;
}

bool CGUIPartsView::SetRubyLineSpace(int32_t space) {
    // The state is fixed at 1 here and in SetTextWrapSize, so neither can reach the sprite of
    // another state.
    return Apply(GetTextSprite(1), [&](CTextSprite& s) { s.SetRubyLineSpace(space); });
}

bool CGUIPartsView::SetTextWrapSize(int32_t size) {
    return Apply(GetTextSprite(1), [&](CTextSprite& s) { s.SetWrapSize(size); });
}

// ---- numeral sprite, kind 24

CNumeralSprite* CGUIPartsView::GetNumeralSprite(int32_t state) {
    // Text and numeral accessors used on the same state work against each other, since each
    // prepares the sprite as its own kind. Keep a state to one of the two.
    return static_cast<CNumeralSprite*>(m_parts->GetPreparedSprite(kNumeralSpriteKind, state));
}

bool CGUIPartsView::SetNumeralCG(const std::string& name, int32_t state) {
    // True doesn't tell that the CG was found, because Apply drops anything SetCGName may return.
    // The gauges differ here: they pass on the answer of SetCG.
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetCGName(name); });
}

std::string CGUIPartsView::GetNumeralCGName(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite ? sprite->GetCGName() : std::string();
}

bool CGUIPartsView::GetNumeralWidthList(std::vector<int32_t>& widths, int32_t state) {
    // The list takes the place of what widths held before. Without a sprite widths keeps its old
    // contents, so look at the result before using it.
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { widths = s.GetWidthList(); });
}

bool CGUIPartsView::SetNumeralTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state) {
    // What the view calls the text property is the sprite's font, and GetNumeralTextProperty reads
    // it back through GetFont.
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetFont(property); });
}

textsurface::CTextSurfaceProperty CGUIPartsView::GetNumeralTextProperty(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite ? sprite->GetFont() : textsurface::CTextSurfaceProperty();
}

bool CGUIPartsView::SetNumeralFullWidth(bool on, int32_t state) {
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetFullWidth(on); });
}

bool CGUIPartsView::GetNumeralFullWidth(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite && sprite->GetFullWidth();
}

bool CGUIPartsView::SetNumeralValue(int32_t value, int32_t state) {
    // Hands over the number alone. Commas, digit count, zero padding and spacing are set by their
    // own calls below.
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetValue(value); });
}

int32_t CGUIPartsView::GetNumeralValue(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    // 0 is a valid value as well. To learn whether there is a sprite, use a call that reports it,
    // such as GetNumeralSurfaceArea.
    return sprite ? sprite->GetValue() : 0;
}

bool CGUIPartsView::SetNumeralComma(bool on, int32_t state) {
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetCommaDisplay(on); });
}

bool CGUIPartsView::GetNumeralComma(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite && sprite->GetCommaDisplay();
}

bool CGUIPartsView::SetNumeralCharSpace(int32_t space, int32_t state) {
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetCharSpacing(space); });
}

int32_t CGUIPartsView::GetNumeralCharSpace(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite ? sprite->GetCharSpacing() : 0;
}

bool CGUIPartsView::SetNumeralDigitCount(int32_t count, int32_t state) {
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetDigitCount(count); });
}

int32_t CGUIPartsView::GetNumeralDigitCount(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite ? sprite->GetDigitCount() : 0;
}

bool CGUIPartsView::SetNumeralDisplayType(int32_t type, int32_t state) {
    // The type is passed on unchecked, so a value out of range is left to the sprite to deal with.
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetDisplayType(type); });
}

int32_t CGUIPartsView::GetNumeralDisplayType(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    return sprite ? sprite->GetDisplayType() : 0;
}

bool CGUIPartsView::SetNumeralZeroPadding(bool on, int32_t state) {
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetZeroPadding(on); });
}

bool CGUIPartsView::GetNumeralZeroPadding(int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    // Answers true without a sprite, whereas the comma and full-width queries answer false.
    // Writing this like the other two would change the fallback.
    return !sprite || sprite->GetZeroPadding();
}

bool CGUIPartsView::SetNumeralSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    return Apply(GetNumeralSprite(state), [&](CNumeralSprite& s) { s.SetSurfaceArea(x, y, width, height); });
}

bool CGUIPartsView::GetNumeralSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state) {
    CNumeralSprite* sprite = GetNumeralSprite(state);
    // The outputs are overwritten even when the result is false, so a caller that wants to keep
    // its old area has to pass other variables.
    ReadArea(sprite ? sprite->GetSurfaceArea() : common::CRect(), x, y, width, height);
    return sprite != nullptr;
}

}  // namespace partsengine
