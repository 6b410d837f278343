/*
 * Edits and draws a scrolling text box made of five child parts: background, text, caret and two
 * scrollbars. The caret is the split between the editor's before and after strings, so moving it
 * shifts bytes from one to the other. Events change the editor or the bar positions, and Update
 * turns that state into pictures: Rebuild runs when the model has changed, then UpdateContent
 * takes typed text, places the parts and writes text and scroll back to the model. ComputeLayout
 * supplies the shared geometry and reads the children as they stand, so its result is good only
 * until one of them changes.
 */
#include "parts/controls/multi_text_box_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/main_system.h"
#include "parts/controls/bar_view_support.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/state_pictures.h"
#include "parts/controls/text_input.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

// The one displayMode value told apart here. A compact box shrinks to a single line while it lacks
// the focus; with other values the background and bars do not depend on the focus.
constexpr int32_t kCompactMode = 1;

// Gives 2 for a lead byte even when it is the last byte of the text, so callers have to hold the
// resulting offset to the text's size.
size_t CharLength(std::string_view text, size_t offset) { return IsTextLeadByte(uint8_t(text[offset])) ? 2 : 1; }

// The caret lands at byte cut of whole; when that splits a two-byte
// character (walking characters from start), it moves past the character.
size_t KeepCharacterWhole(std::string_view whole, size_t start, size_t cut) {
    // The walk must begin on a character boundary. With two-byte characters from 0 and cut 3, i
    // goes 0, 2, 4 and the caret lands at 4.
    size_t i = start;
    while (i < cut) i += CharLength(whole, i);
    // A lone lead byte at the end would carry i one past the text, and substr would throw on that
    // offset.
    return std::min(i, whole.size());
}

// Saturates instead of wrapping, so sums of sizes, paddings and scroll positions can be made in 64
// bits and narrowed once at the end.
int32_t Clamp32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Converting NaN, an infinity or a value out of range to an integer is undefined in C++. The first
// two become 0, and the rest is held to a billion either way, which leaves ample room for further
// 64-bit sums.
int64_t FiniteOrZero(float value) { return std::isfinite(value) ? int64_t(std::clamp(value, -1e9f, 1e9f)) : 0; }

}  // namespace

// ---- caret movement by lines

void MoveCaretUp(std::string& before, std::string& after) {
    // Columns are counted in bytes from the feed before the line, so a caret at the line start has
    // column 1. For "abc\nde|f": feed 3, col 6 - 3 = 3, p0 -1, and cut -1 + 3 = 2 gives "ab|c". On
    // the first line there is no feed before the caret and it stays put.
    const size_t feed = before.rfind('\n');
    if (feed == std::string::npos) return;
    const int64_t p1 = int64_t(feed);
    const int64_t col = int64_t(before.size()) - p1;
    // With a feed at index 0 the expression feed - 1 would wrap to the largest size_t, and rfind
    // would search the whole string again. The line above is then empty, and the cut falls on 0.
    const size_t previous = feed == 0 ? std::string::npos : before.rfind('\n', feed - 1);
    const int64_t p0 = previous == std::string::npos ? -1 : int64_t(previous);
    const std::string whole = before + after;
    // The previous line is shorter: the caret goes to its end.
    const size_t cut =
        col < p1 - p0 ? KeepCharacterWhole(whole, size_t(std::max<int64_t>(p0, 0)), size_t(p0 + col)) : feed;
    after = whole.substr(cut);
    before = whole.substr(0, cut);
}

void MoveCaretDown(std::string& before, std::string& after) {
    // Mirrors MoveCaretUp with the same byte columns. For "ab|c\ndef": col 2 + 1 = 3, a is 3, e is
    // 7, and the cut 3 + 3 = 6 gives "abc\nde|f".
    const std::string whole = before + after;
    const size_t i = before.size();
    const size_t last = before.rfind('\n');
    const int64_t p = last == std::string::npos ? -1 : int64_t(last);
    const int64_t col = int64_t(i) - p;
    const size_t a = whole.find('\n', i);
    // No feed after the caret means it is already on the last line, and both strings stay as they
    // were.
    if (a == std::string::npos) return;
    const size_t next = whole.find('\n', a + 1);
    const size_t e = next == std::string::npos ? whole.size() : next;
    // The next line may be too short for the column: in "ab|c\nd" col is 3 but e - a is 2, so the
    // caret goes to the line's end at 5.
    const size_t cut = col >= int64_t(e - a) ? e : KeepCharacterWhole(whole, a, a + size_t(col));
    before = whole.substr(0, cut);
    after = whole.substr(cut);
}

void MoveCaretToLineStart(std::string& before, std::string& after) {
    if (before.empty() || before.back() == '\n') return;
    const size_t feed = before.rfind('\n');
    const size_t from = feed == std::string::npos ? 0 : feed + 1;
    // The tail of before has to be copied before the resize below drops it. The feed itself stays
    // in before, which leaves the caret just after it.
    after.insert(0, before, from);
    before.resize(from);
}

void MoveCaretToLineEnd(std::string& before, std::string& after) {
    if (after.empty() || after.front() == '\n') return;
    // find gives npos on the last line, and min turns that into the full length. The feed stays at
    // the front of after, so the caret stops ahead of it.
    const size_t feed = std::min(after.find('\n'), after.size());
    before.append(after, 0, feed);
    after.erase(0, feed);
}

// ---- the view

CGUIMultiTextBoxView::CGUIMultiTextBoxView(CGUIComponent& owner)
    : CGUIControlView(owner, viewtype::kMultiTextBox), m_editor(ETextEditVariant::MultiLine, *this) {
    m_background = AddChild();
    m_textPart = AddChild();
    m_caret = AddChild();
    m_verticalBar = AddChild();
    m_verticalBar->CreateView(viewtype::kVScrollbar, 1);
    m_horizontalBar = AddChild();
    m_horizontalBar->CreateView(viewtype::kHScrollbar, 1);
    // Measuring and layout rely on these metrics, so they are set from the model's defaults here;
    // Rebuild makes them anew whenever the model has changed.
    m_metrics = STextGlyphMetrics(m_model.textProperty, m_model.charSpace);
}

CGUIScrollbarView* CGUIMultiTextBoxView::VerticalBarView() const {
    // Null when the child has no view or one of another class, so each caller tests the result
    // before using the bar.
    return dynamic_cast<CGUIScrollbarView*>(m_verticalBar->GetView());
}

CGUIScrollbarView* CGUIMultiTextBoxView::HorizontalBarView() const {
    return dynamic_cast<CGUIScrollbarView*>(m_horizontalBar->GetView());
}

void CGUIMultiTextBoxView::GetSize(int32_t& width, int32_t& height, int32_t) {
    width = m_model.width;
    height = m_model.height;
}

// Takes the widest line and the number of lines. Empty text measures 0 x 0, while a feed at the
// very end counts as opening one more line: "a\n" has two.
void CGUIMultiTextBoxView::MeasureText(const std::string& text, int32_t& width, int32_t& height) const {
    width = height = 0;
    if (text.empty()) return;
    int64_t widest = 0;
    int64_t lines = 0;
    for (size_t start = 0;;) {
        // On the last line find gives npos, which min turns into the text's end; the loop stops
        // there after that line has been counted.
        const size_t feed = std::min(text.find('\n', start), text.size());
        widest = std::max<int64_t>(widest, m_metrics.RunWidth(std::string_view(text).substr(start, feed - start), false));
        ++lines;
        if (feed >= text.size()) break;
        start = feed + 1;
    }
    width = Clamp32(widest - m_metrics.charSpace);
    // Line space lies only between lines. With cell height 20, line space 4 and three lines: 24 *
    // 3 - 4 = 68.
    height = Clamp32((int64_t(m_metrics.cellHeight) + m_model.lineSpace) * lines - m_model.lineSpace);
}

// Gathers the visible area, the scroll positions and the caret's place in one coordinate system.
// It depends on the built background, the bars' Show flags and the positions last set, so a caller
// asks again after changing any of these.
CGUIMultiTextBoxView::SLayout CGUIMultiTextBoxView::ComputeLayout() {
    SLayout l;
    l.cell = m_metrics.cellHeight;
    l.line = AddClamped(l.cell, m_model.lineSpace);
    OwnerOriginOffset(l.ox, l.oy);
    const CGUIModel& verticalBar = std::as_const(*m_verticalBar).GetModel();
    const CGUIModel& horizontalBar = std::as_const(*m_horizontalBar).GetModel();
    CGUIView* verticalView = m_verticalBar->GetView();
    CGUIView* horizontalView = m_horizontalBar->GetView();
    // A hidden bar takes no room, so its strip belongs to the visible area.
    const int64_t barWidth = verticalBar.Show && verticalView ? verticalView->GetWidth(1) : 0;
    const int64_t barHeight = horizontalBar.Show && horizontalView ? horizontalView->GetHeight(1) : 0;
    CGUIView* background = m_background->GetView();
    const int64_t backgroundWidth = background ? background->GetWidth(1) : 0;
    const int64_t backgroundHeight = background ? background->GetHeight(1) : 0;
    // Measured from the background as built, not from the model's size, since a compact box can be
    // lower or narrower than the model says. A box smaller than its paddings gives a negative size
    // here, which users of the layout have to allow for.
    l.visibleWidth = Clamp32(backgroundWidth - m_model.paddingRight - m_model.paddingLeft - barWidth);
    l.visibleHeight = Clamp32(backgroundHeight - m_model.paddingBottom - m_model.paddingTop - barHeight);
    l.left = int64_t(m_model.paddingLeft) + FiniteOrZero(m_background->GetPosX());
    l.top = int64_t(m_model.paddingTop) + FiniteOrZero(m_background->GetPosY());
    l.right = l.left + l.visibleWidth;
    l.bottom = l.top + l.visibleHeight;
    if (CGUIScrollbarView* bar = VerticalBarView()) l.verticalScroll = bar->Model().position;
    if (CGUIScrollbarView* bar = HorizontalBarView()) l.horizontalScroll = bar->Model().position;
    // The caret's offset in the text: along its line, and down by lines.
    const std::string& before = m_editor.before;
    const size_t feed = before.rfind('\n');
    const std::string_view line =
        feed == std::string::npos ? std::string_view(before) : std::string_view(before).substr(feed + 1);
    // Tells RunWidth whether the caret stands at the end of its line or has more characters after
    // it.
    const bool lineEnds = m_editor.after.empty() || m_editor.after.front() == '\n';
    const int64_t x = m_metrics.RunWidth(line, lineEnds);
    const int64_t y = int64_t(std::count(before.begin(), before.end(), '\n')) * l.line;
    // The scroll position is taken off, so the caret moves against it: with origin 0, padding 4, a
    // run of 30 and a scroll of 10 it stands at 24. The value may lie outside the visible area;
    // PlaceCaret deals with that.
    l.caretX = int64_t(l.ox) + m_model.paddingLeft + x - l.horizontalScroll;
    l.caretY = int64_t(l.oy) + m_model.paddingTop + y - l.verticalScroll;
    return l;
}

// ---- update

void CGUIMultiTextBoxView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth,
                                  int32_t growHeight) {
    // Growth goes into the model itself and marks it changed, so the new size is built within this
    // same call.
    if (growWidth != 0 || growHeight != 0) {
        m_model.width = AddClamped(m_model.width, growWidth);
        m_model.height = AddClamped(m_model.height, growHeight);
        m_model.changed = true;
    }
    m_editor.AdvanceBlink(time);
    if (m_model.changed) Rebuild();
    // Cleared on each update and set again by UpdateContent only while the box takes typing. The
    // composition window is placed after the children's update, as it asks the caret for its
    // screen position.
    m_placeComposition = false;
    UpdateContent(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    if (m_placeComposition) PlaceComposition();
    Children().UpdateHover();
    RaiseCreated();
}

void CGUIMultiTextBoxView::Rebuild() {
    // The flag is cleared first, so a change marked while the parts are being built is kept for
    // the next rebuild.
    m_model.changed = false;
    m_metrics = STextGlyphMetrics(m_model.textProperty, m_model.charSpace);
    CGUIPartsView* text = PartsOf(*m_textPart);
    if (text) {
        text->SetTextProperty(m_model.textProperty, 1);
        text->SetTextShowNewline(true, 1);
        // Dashes typed into an editor stay the characters they are.
        if (CTextSprite* sprite = text->GetTextSprite(1)) sprite->SetDashJoin(false);
        text->SetTextCharSpace(m_model.charSpace, 1);
        text->SetTextLineSpace(m_model.lineSpace, 1);
    }
    int32_t tw = 0, th = 0;
    MeasureText(m_model.text, tw, th);
    CGUIScrollbarView* vertical = VerticalBarView();
    CGUIScrollbarView* horizontal = HorizontalBarView();
    // The picture names go in before BarThickness below, which asks each bar for its background
    // picture.
    if (vertical) vertical->Model().SetCGName(m_model.verticalBarCGName);
    if (horizontal) horizontal->Model().SetCGName(m_model.horizontalBarCGName);
    const int32_t vt = BarThickness(vertical, true, m_model.verticalBarEnabled);
    const int32_t ht = BarThickness(horizontal, false, m_model.horizontalBarEnabled);
    const bool focus = HasFocus();
    bool verticalShown = false, horizontalShown = false;
    ShownBars(focus, tw, th, vt, ht, verticalShown, horizontalShown);
    const int32_t w = m_model.width;
    const int32_t h = m_model.height;
    // Without a positive width and height there is nothing to draw on, so the background and caret
    // keep the pictures they had. The bars are still brought up to date.
    if (w > 0 && h > 0) {
        if (m_model.displayMode == kCompactMode)
            BuildCompactBackground(focus, th, vt, ht, verticalShown, horizontalShown);
        else if (!m_model.backgroundCGName.empty())
            BuildCGBackground(m_model.backgroundCGName, w, h);
        else
            BuildPlainBackground(w, h);
        BuildCaretSurface();
    }
    const int32_t cell = m_metrics.cellHeight;
    const int64_t innerHeight = int64_t(h) - m_model.paddingBottom - m_model.paddingTop;
    const int64_t innerWidth = int64_t(w) - m_model.paddingRight - m_model.paddingLeft;
    const auto setUp = [cell](CGUIScrollbarView* bar, int64_t length, int32_t thickness, int32_t total,
                              int64_t display) {
        CGUIScrollbarModel& m = bar->Model();
        const int32_t newLength = Clamp32(length);
        // The bar is marked for its own rebuild only when its measures differ, so a plain text
        // change does not redraw it.
        if (m.length != newLength || m.width != thickness || m.prevSize != thickness || m.nextSize != thickness)
            m.changed = true;
        m.length = newLength;
        m.width = m.prevSize = m.nextSize = thickness;
        m.SetTotal(total);
        // The position is limited by the total and the display amount, so it is given again after
        // each of them changes. Text that became shorter thus pulls the scroll back into range.
        m.SetScrollPos(m.position);
        m.SetDisplay(Clamp32(display));
        m.SetScrollPos(m.position);
        // The step follows the font without a rebuild of the bar.
        m.step = cell;
    };
    m_verticalBar->SetModelValue(&CGUIModel::Show, verticalShown);
    // Each bar stops short of the corner where the other runs, whether or not that other one shows
    // just now. With height 200, horizontal thickness 16 and paddings 4 and 4, the length is 184
    // and the display amount 192 - 16 = 176.
    if (vertical) setUp(vertical, int64_t(h) - ht, vt, th, innerHeight - ht);
    m_horizontalBar->SetModelValue(&CGUIModel::Show, horizontalShown);
    if (horizontal) setUp(horizontal, int64_t(w) - vt, ht, tw, innerWidth - vt);
    // Positions from a loaded model wait until here, where the totals are set; given earlier, they
    // would be cut to the old range.
    if (m_pendingScroll) {
        m_pendingScroll = false;
        ScrollBarsToModel();
    }
    m_background->SetModelValue(&CGUIModel::Clickable, true);
}

void CGUIMultiTextBoxView::ScrollBarsToModel() {
    if (CGUIScrollbarView* bar = VerticalBarView()) bar->Model().SetScrollPos(m_model.verticalScroll);
    if (CGUIScrollbarView* bar = HorizontalBarView()) bar->Model().SetScrollPos(m_model.horizontalScroll);
}

int32_t CGUIMultiTextBoxView::BarThickness(CGUIScrollbarView* bar, bool vertical, bool enabled) {
    // A disabled bar has thickness 0 and so takes nothing from the other bar's length. An enabled
    // one is as thick as its picture, or the default when there is no picture size to go by.
    if (!enabled) return 0;
    int32_t cw = 0, ch = 0;
    if (bar) GetCGPictureSize(bar->GetBackgroundCGName(), cw, ch);
    const int32_t size = vertical ? cw : ch;
    return size != 0 ? size : m_defaultBarThickness;
}

void CGUIMultiTextBoxView::ShownBars(bool focus, int32_t textWidth, int32_t textHeight, int32_t verticalThickness,
                                     int32_t horizontalThickness, bool& vertical, bool& horizontal) const {
    // Outside compact mode an enabled bar shows at all times. In compact mode it needs the focus,
    // and then a bar with a picture always shows while a plain one shows only when the text
    // exceeds the room. The room allows for the other bar even if that is hidden: height 100,
    // paddings 4 and 4 and thickness 16 leave 76, so a text of 76 shows no bar and one of 77 does.
    const auto shown = [&](bool enabled, const std::string& cgName, int64_t content, int64_t room) {
        if (!enabled) return false;
        if (m_model.displayMode != kCompactMode) return true;
        if (!focus) return false;
        if (!cgName.empty()) return true;
        return content > room;
    };
    vertical = shown(m_model.verticalBarEnabled, m_model.verticalBarCGName, textHeight,
                     int64_t(m_model.height) - m_model.paddingBottom - m_model.paddingTop - horizontalThickness);
    horizontal = shown(m_model.horizontalBarEnabled, m_model.horizontalBarCGName, textWidth,
                       int64_t(m_model.width) - m_model.paddingRight - m_model.paddingLeft - verticalThickness);
}

void CGUIMultiTextBoxView::BuildCompactBackground(bool focus, int32_t textHeight, int32_t verticalThickness,
                                                  int32_t horizontalThickness, bool verticalShown,
                                                  bool horizontalShown) {
    const int32_t w = m_model.width;
    const int32_t h = m_model.height;
    const int32_t singleLine =
        Clamp32(int64_t(m_model.paddingTop) + m_model.paddingBottom + m_metrics.cellHeight);
    const std::string& name = focus ? m_model.backgroundCGName : m_model.smallBackgroundCGName;
    if (!name.empty()) {
        BuildCGBackground(name, w, focus ? h : singleLine);
    } else if (focus) {
        // The open box is as high as its text up to a cap. A text of 68 with paddings 4 and 4 and
        // no horizontal bar gives 76; at model height 200 and bar thickness 16 it stops growing at
        // 184.
        const int64_t grown = int64_t(textHeight) + (horizontalShown ? horizontalThickness : 0) +
                              m_model.paddingBottom + m_model.paddingTop;
        const int64_t cap = horizontalShown ? h : int64_t(h) - horizontalThickness;
        // A hidden bar's strip is cut from the background instead of being left blank, so the room
        // for the text is the same width with the bar or without it.
        BuildPlainBackground(verticalShown ? w : AddClamped(w, -int64_t(verticalThickness)),
                             Clamp32(std::min(grown, cap)));
    } else {
        BuildPlainBackground(w, singleLine);
    }
}

void CGUIMultiTextBoxView::BuildPlainBackground(int32_t width, int32_t height) {
    CGUIPartsView* view = PartsOf(*m_background);
    if (!view) return;
    const STextBoxColor& fill = m_model.readOnly ? m_model.readOnlyBackgroundColor : m_model.backgroundColor;
    const STextBoxColor& frame = m_model.frameColor;
    view->ClearConstruction(1);
    view->AddConstructionCreateSurface(width, height);
    view->AddConstructionFill(0, 0, width, height, fill.r, fill.g, fill.b);
    // The second rectangle lies one pixel inside the first, which makes the frame two pixels
    // thick. Both come after the fill, which would otherwise cover them.
    view->AddConstructionDrawRect(1, 1, AddClamped(width, -2), AddClamped(height, -2), frame.r, frame.g, frame.b);
    view->AddConstructionDrawRect(0, 0, width, height, frame.r, frame.g, frame.b);
    view->BuildConstruction(1);
}

void CGUIMultiTextBoxView::BuildCGBackground(const std::string& name, int32_t width, int32_t height) {
    CGUIPartsView* view = PartsOf(*m_background);
    if (!view) return;
    int32_t cw = 0, ch = 0;
    GetCGPictureSize(name, cw, ch);
    view->ClearConstruction(1);
    // The picture is copied unscaled to the top left corner. The surface takes the larger of the
    // two sizes on each axis, so a big picture is not cut and the background can end up larger
    // than was asked for.
    view->AddConstructionCreateSurface(std::max(width, cw), std::max(height, ch));
    view->AddConstructionCGPartialCopy(name, 0, 0, cw, ch, 0, 0, cw, ch);
    view->BuildConstruction(1);
}

// One pixel wide and one cell high, in the text's colour. PlaceCaret later shows a part of this
// surface, and as it is a single colour, any part will do.
void CGUIMultiTextBoxView::BuildCaretSurface() {
    CGUIPartsView* view = PartsOf(*m_caret);
    if (!view) return;
    const common::SColor& colour = m_model.textProperty.GetColor();
    const int32_t cell = m_metrics.cellHeight;
    view->ClearConstruction(1);
    view->AddConstructionCreateSurface(1, cell);
    view->AddConstructionFillWithAlpha(0, 0, 1, cell, colour.r, colour.g, colour.b, 255);
    view->BuildConstruction(1);
}

// Switches a compact box between its open and single-line forms when the focus comes or goes. The
// caller passes the focus it wants drawn, and nothing is done in other modes, whose look does not
// depend on it.
void CGUIMultiTextBoxView::Relayout(bool focus) {
    if (m_model.displayMode != kCompactMode) return;
    int32_t tw = 0, th = 0;
    MeasureText(m_model.text, tw, th);
    CGUIView* vertical = m_verticalBar->GetView();
    CGUIView* horizontal = m_horizontalBar->GetView();
    // Thickness is read from the bars as the last Rebuild left them, so the pictures are not
    // measured again.
    const int32_t vt = vertical ? vertical->GetWidth(1) : 0;
    const int32_t ht = horizontal ? horizontal->GetHeight(1) : 0;
    bool verticalShown = false, horizontalShown = false;
    ShownBars(focus, tw, th, vt, ht, verticalShown, horizontalShown);
    if (m_model.width > 0 && m_model.height > 0)
        BuildCompactBackground(focus, th, vt, ht, verticalShown, horizontalShown);
    m_verticalBar->SetModelValue(&CGUIModel::Show, verticalShown);
    m_horizontalBar->SetModelValue(&CGUIModel::Show, horizontalShown);
}

void CGUIMultiTextBoxView::UpdateContent(const SDrawState& drawState) {
    // The caret starts each frame hidden, and only PlaceCaret, reached while the box is taking
    // input, can show it again.
    m_caret->SetModelValue(&CGUIModel::Show, false);
    // A hidden box takes no typing and moves no parts, but a change of its text is still reported.
    if (!drawState.Visible) {
        m_editor.ReportChange(Subject());
        return;
    }
    // The model's text goes to the editor before typing is taken; near the end of this method the
    // editor's text goes back to the model.
    m_editor.Resynchronise(m_model.text);
    const CGUIModel& owner = std::as_const(Owner()).GetModel();
    for (CGUIComponent* part : {m_background, m_textPart, m_caret}) {
        TakeOwnerFlags(owner, *part, kOwnerMipMap | kOwnerCursorOnSound | kOwnerClickSound);
    }
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    const int32_t backgroundHeight = m_background->GetView() ? m_background->GetView()->GetHeight(1) : 0;
    m_background->SetPos(float(ox), float(oy));
    m_textPart->SetPos(float(AddClamped(ox, m_model.paddingLeft)), float(AddClamped(oy, m_model.paddingTop)));
    // Set against the model's right edge. The background may be narrower than that, but only while
    // this bar is hidden.
    if (CGUIView* bar = m_verticalBar->GetView())
        m_verticalBar->SetPos(float(AddClamped(int64_t(ox) + m_model.width, -int64_t(bar->GetWidth(1)))), float(oy));
    // The bar follows the bottom of the background as drawn, which in compact mode moves with the
    // text, but never goes below the model's height. Background 76, model height 200 and bar
    // height 16 put it at 60.
    if (CGUIView* bar = m_horizontalBar->GetView())
        m_horizontalBar->SetPos(float(ox), float(AddClamped(int64_t(oy) + std::min(backgroundHeight, m_model.height),
                                                            -int64_t(bar->GetHeight(1)))));
    const bool focused = HasFocus();
    if (focused && Owner().IsInActiveController()) {
        SetCompositionFont(m_model.textProperty);
        m_editor.TakeTypedText(m_model.readOnly);
        // Cleared before the call, so one request scrolls once and the user can then scroll away
        // from the caret with the wheel.
        if (m_scrollToCaret) {
            m_scrollToCaret = false;
            ScrollToCaret();
        }
        // Placed after the typed text and the scroll it asked for, so the
        // caret shows where the text now ends in this very frame.
        PlaceCaret(ComputeLayout());
        m_placeComposition = true;
    }
    const bool compactLine = m_model.displayMode == kCompactMode && !focused;
    // Computed after typing and scrolling, so the text area and the positions stored in the model
    // below are those of this frame.
    const SLayout layout = ComputeLayout();
    if (CGUIPartsView* text = PartsOf(*m_textPart)) {
        // Without the focus a compact box shows its text on one line, with feeds turned into
        // spaces. Only this shown copy is altered; the editor keeps its feeds.
        if (compactLine) {
            std::string shown = m_editor.WholeText();
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            // The text is set again only when it differs from what is shown. If SetText failed,
            // m_textShown stays false and the next frame tries again.
            if (!m_textShown || shown != m_shownText) {
                m_textShown = text->SetText(shown, 1);
                m_shownText = std::move(shown);
            }
        } else if (!m_textShown || !m_editor.WholeTextEquals(m_shownText)) {
            m_shownText = m_editor.WholeText();
            m_textShown = text->SetText(m_shownText, 1);
        }
        m_editor.UpdateHighlight(text, focused, m_model.selectionColor.r, m_model.selectionColor.g,
                                 m_model.selectionColor.b);
        // The single line is shown from its beginning, whatever the bars say. Their positions stay
        // untouched, so the box opens again where it was scrolled.
        if (compactLine)
            text->SetTextSurfaceArea(0, 0, layout.visibleWidth, layout.visibleHeight, 1);
        else
            text->SetTextSurfaceArea(layout.horizontalScroll, layout.verticalScroll, layout.visibleWidth,
                                     layout.visibleHeight, 1);
    }
    // Written only on a difference, so a frame without edits leaves the model alone.
    if (!m_editor.WholeTextEquals(m_model.text)) m_model.SetText(m_editor.WholeText());
    // The bars hold the live positions. They are copied to the model each visible frame, so the
    // model carries what ScrollBarsToModel later restores.
    m_model.verticalScroll = layout.verticalScroll;
    m_model.horizontalScroll = layout.horizontalScroll;
    // Reported last, when the model already holds the new text and scroll positions.
    m_editor.ReportChange(Subject());
}

void CGUIMultiTextBoxView::PlaceCaret(const SLayout& l) {
    // Cuts off what sticks out above and below the visible area. With top 4, caretY -6 and cell
    // height 20, clipTop is 10: the caret is drawn from y 4 and 10 pixels high.
    const int64_t clipTop = std::max<int64_t>(l.top - l.caretY, 0);
    const int64_t clipBottom = std::max<int64_t>(l.cell + l.caretY - l.bottom, 0);
    m_caret->SetPos(float(l.caretX), float(l.caretY + clipTop));
    const int64_t shownHeight = l.cell - clipTop - clipBottom;
    // Negative when the caret lies wholly outside; the area is then left alone, as the caret is
    // hidden below anyway.
    if (shownHeight >= 0)
        if (CGUIPartsView* caret = PartsOf(*m_caret))
            caret->SetConstructionSurfaceArea(0, 0, 1, Clamp32(shownHeight), 1);
    // Sideways a caret right on the right edge, or ending just at the left one, still counts as
    // inside, so it stays visible at the end of a full line. Up and down, at least one pixel row
    // must overlap.
    const bool inside = !(l.caretX > l.right || l.left > l.caretX + 1 || l.caretY >= l.bottom ||
                          l.top >= l.caretY + l.cell);
    m_caret->SetModelValue(&CGUIModel::Show, inside && m_editor.IsCaretBlinkOn());
}

void CGUIMultiTextBoxView::ScrollToCaret() {
    // Inserted text may have made the text wider or taller than the bars'
    // totals say; scrolling against the old totals would clamp the caret
    // out of view.
    if (m_model.changed) Rebuild();
    // Each bar moves by no more than is needed to bring the caret in. With right 104 and caretX
    // 110 the horizontal position grows by 110 + 1 - 104 = 7. One layout serves both bars, since
    // moving one does not change the distances used for the other.
    const SLayout l = ComputeLayout();
    if (l.cell < 2) return;
    if (CGUIScrollbarView* bar = HorizontalBarView()) {
        CGUIScrollbarModel& m = bar->Model();
        if (l.left > l.caretX)
            m.SetScrollPos(Clamp32(int64_t(m.position) - (l.left - l.caretX)));
        else if (l.caretX + 1 > l.right)
            m.SetScrollPos(Clamp32(int64_t(m.position) + (l.caretX + 1 - l.right)));
    }
    if (CGUIScrollbarView* bar = VerticalBarView()) {
        CGUIScrollbarModel& m = bar->Model();
        // When the visible height is less than a line, the caret can stick out at both ends; the
        // top is tested first and wins.
        if (l.top > l.caretY)
            m.SetScrollPos(Clamp32(int64_t(m.position) - (l.top - l.caretY)));
        else if (l.caretY + l.cell > l.bottom)
            m.SetScrollPos(Clamp32(int64_t(m.position) + (l.caretY + l.cell - l.bottom)));
    }
}

void CGUIMultiTextBoxView::PlaceComposition() {
    mainwindow::IInputString* input = GetInputString();
    if (!input) return;
    // The input service maps view pixels to the window itself.
    float x = 0.0f, y = 0.0f;
    m_caret->GetScreenPos(x, y);
    float left = 0.0f, top = 0.0f;
    Owner().GetOriginScreenPos(left, top, Owner().GetDrawState(), 1);
    const SLayout l = ComputeLayout();
    const int64_t x0 = FiniteOrZero(left);
    const int64_t y0 = FiniteOrZero(top);
    // Keeps the composition window beside the box even when the caret is scrolled out of it. The
    // inner max guards against a negative visible size, since std::clamp is undefined when its
    // upper limit is below the lower.
    const int64_t cx = std::clamp(FiniteOrZero(x), x0, std::max(x0, x0 + l.visibleWidth));
    const int64_t cy = std::clamp(FiniteOrZero(y), y0, std::max(y0, y0 + l.visibleHeight));
    input->SetPosition(Clamp32(cx), Clamp32(cy));
}

void CGUIMultiTextBoxView::ClickToCaret() {
    // Without a position the cursor counts as at the view's corner.
    int32_t mouseX = 0, mouseY = 0;
    GetCursorViewPos(mouseX, mouseY);
    const SLayout l = ComputeLayout();
    float left = 0.0f, top = 0.0f;
    Owner().GetScreenPos(left, top);
    // Makes the point relative to the text's corner inside the padding; scrolling is allowed for
    // in o and t below.
    const int64_t x = int64_t(mouseX) - (FiniteOrZero(left) + l.ox) - m_model.paddingLeft;
    const int64_t y = int64_t(mouseY) - (FiniteOrZero(top) + l.oy) - m_model.paddingTop;
    const std::string whole = m_editor.WholeText();
    const int32_t quarter = m_metrics.Quarter();
    int64_t o = -int64_t(l.horizontalScroll);
    // Here o is the left edge of the character at i, and t the lower limit of its line with a
    // quarter of slack.
    int64_t t = int64_t(l.line) - l.verticalScroll + quarter;
    size_t i = 0;
    // Walks on while the point is more than a quarter into the current character or below the
    // current line. With advance 20, no character space and a quarter of 5, x 5 stays before the
    // first character, x 6 goes behind it and x 26 behind the second. A click below the last line
    // ends at the end of the text.
    while (i < whole.size() && (x > o + quarter || y > t)) {
        const size_t length = std::min(CharLength(whole, i), whole.size() - i);
        const bool feed = whole[i] == '\n';
        // A click on this line stops at its end.
        if (feed && !(y > t)) break;
        if (feed) {
            t += l.line;
            o = -int64_t(l.horizontalScroll);
        } else {
            o += int64_t(m_metrics.Advance(std::string_view(whole).substr(i, length))) + m_metrics.charSpace;
        }
        i += length;
    }
    // Only the split moves; the selection anchor is left to the caller.
    m_editor.before.assign(whole, 0, i);
    m_editor.after.assign(whole, i);
}

// ---- events

bool CGUIMultiTextBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    const int32_t type = args->GetType();
    if (type == guievent::kMouseWheel) return OnWheel(args);
    // The range test counts on the key event types being consecutive numbers.
    if (type < guievent::kKeyTrigger || type > guievent::kKeyUp) return true;
    // The owner hears the key before the box acts on it.
    Subject().Notify(args, PassedSender(sender));
    OnKey(sender, type, KeyCodeOf(*args));
    return false;
}

bool CGUIMultiTextBoxView::OnWheel(IEventArgs* args) {
    CGUIScrollbarView* bar = VerticalBarView();
    if (!bar) return false;
    // The cast holds because HandleEvent calls this for kMouseWheel alone.
    const auto* wheel = static_cast<SMouseWheelEventArgs*>(args);
    // Notches turned toward the user scroll down.
    const int64_t notches = int64_t(wheel->values[1]) - wheel->values[0];
    CGUIScrollbarModel& m = bar->Model();
    // Three cells a notch: values 0 and 1 with cell height 20 scroll down by 60 pixels.
    // SetScrollPos keeps the result in range.
    m.SetScrollPos(Clamp32(int64_t(m.position) + notches * 3 * m_metrics.cellHeight));
    return true;
}

// Asks about the input method only with the focus, so a composition going on in another control
// does not block this box.
bool CGUIMultiTextBoxView::IsBusy() { return HasFocus() && IsIMEBusy(); }

// Modifier releases come first, then the busy test, then presses on the bars. Trigger, down and up
// handle the mouse and the modifiers and return from the first switch; only kKeyPress goes on to
// the second one, which moves the caret and edits.
void CGUIMultiTextBoxView::OnKey(IEventSender* sender, int32_t type, int32_t key) {
    CTextEditor& e = m_editor;
    // A modifier's release is taken even while the input method is busy:
    // one lost there leaves the modifier held, and later typing would run
    // its shortcuts over the user's text.
    if (type == guievent::kKeyUp && key == vkey::kShift) {
        e.ReleaseShift();
        return;
    }
    if (type == guievent::kKeyUp && key == vkey::kCtrl) {
        e.ReleaseCtrl();
        return;
    }
    if (IsBusy()) return;
    // Presses on the bars scroll; they do not place the caret.
    if (key == vkey::kLeftButton && sender &&
        (sender == static_cast<IEventSender*>(m_verticalBar) || sender == static_cast<IEventSender*>(m_horizontalBar)))
        return;
    const bool readOnly = m_model.readOnly;
    switch (type) {
    case guievent::kKeyTrigger:
        // A plain click sets caret and anchor to the same place. With Shift held the anchor stays,
        // so the caret move on kKeyDown extends the selection from there.
        if (key == vkey::kLeftButton && !e.shiftHeld) {
            OpenIMEForText(m_model.text);
            ClickToCaret();
            e.anchor = e.CaretIndex();
        }
        return;
    case guievent::kKeyDown:
        if (key == vkey::kLeftButton) {
            ClickToCaret();
            // The scroll waits for the next UpdateContent, so the text does not shift under the
            // mouse while this event is handled.
            m_scrollToCaret = true;
        } else if (key == vkey::kShift) {
            e.PressShift();
        } else if (key == vkey::kCtrl) {
            // End, Home and the four arrows are neighbours among the Windows virtual key codes,
            // which lets one range test cover them.
            e.PressCtrl();
        } else if (key == vkey::kBackspace || key == vkey::kEnter || (key >= vkey::kEnd && key <= vkey::kDown) ||
                   key == vkey::kDelete) {
            e.ResetBlink();
            m_scrollToCaret = true;
        }
        return;
    case guievent::kKeyPress: break;
    case guievent::kKeyUp:
        // A click without a drag leaves anchor and caret together, and that empty selection is
        // dropped on release.
        if (key == vkey::kLeftButton) e.DropEmptySelection();
        return;
    default: return;
    }
    if (key == vkey::kLeftButton) {
        e.ResetBlink();
        return;
    }
    // Tells that there was text on the side the key points to, not that the caret truly moved: Up
    // on the first line sets it although MoveCaretUp changes nothing.
    bool moved = false;
    switch (key) {
    case vkey::kLeft:
        if ((moved = e.CaretIndex() >= 1)) e.after.insert(0, PopLastChar(e.before));
        break;
    case vkey::kRight:
        moved = e.StepRight();
        break;
    case vkey::kUp:
        if ((moved = e.CaretIndex() >= 1)) MoveCaretUp(e.before, e.after);
        break;
    case vkey::kDown:
        if ((moved = !e.after.empty())) MoveCaretDown(e.before, e.after);
        break;
    case vkey::kHome:
        if ((moved = e.CaretIndex() >= 1)) {
            // With Ctrl the caret goes to the start of the whole text, otherwise to the start of
            // its line. Either way before and after joined give the same text.
            if (e.ctrlHeld) {
                e.after.insert(0, e.before);
                e.before.clear();
            } else {
                MoveCaretToLineStart(e.before, e.after);
            }
        }
        break;
    case vkey::kEnd:
        if ((moved = !e.after.empty())) {
            if (e.ctrlHeld) {
                e.before += e.after;
                e.after.clear();
            } else {
                MoveCaretToLineEnd(e.before, e.after);
            }
        }
        break;
    case vkey::kBackspace:
    case vkey::kDelete:
        if (!readOnly) e.DeleteAtCaret(key == vkey::kBackspace);
        break;
    case vkey::kEnter:
        if (!readOnly) e.InsertText("\n");
        break;
    // Read-only is passed on here instead of skipping the call, so ClipboardKey itself decides
    // which keys still work.
    default: e.ClipboardKey(key, readOnly); break;
    }
    if (moved) e.AfterCaretMove();
    // Runs after any key press that gets this far, so the caret comes back into view even when the
    // key changed nothing.
    ScrollToCaret();
}

// ---- focus

void CGUIMultiTextBoxView::BeginTextInput() {
    // Opens a compact box to its full form before typing starts; EndTextInput closes it again as
    // its last step.
    Relayout(true);
    m_editor.ResetBlink();
    if (mainwindow::IInputString* input = GetInputString()) {
        input->Enable();
        input->Open();
    }
}

void CGUIMultiTextBoxView::EndTextInput() {
    m_editor.ClearSelection();
    // The key releases may go to another control once the focus is gone, so the modifiers are let
    // go here; one left held would turn later typing into shortcuts.
    m_editor.shiftHeld = false;
    m_editor.ctrlHeld = false;
    if (mainwindow::IInputString* input = GetInputString()) {
        input->Close();
        input->Disable();
        input->Clear();
    }
    Relayout(false);
}

// ---- loading

bool CGUIMultiTextBoxView::LoadModel(fileimage::CFileImageAnalyser& reader) {
    // Marked before reading, so the mark stays even when the load fails. On failure the bars and
    // the editor are left as they were.
    Subject().SetCreated();
    if (!m_model.Load(reader)) return false;
    ScrollBarsToModel();
    // The bars clamp to the amounts they have now; the saved positions are
    // given again once the rebuild has set the amounts from the text.
    m_pendingScroll = true;
    m_editor.ResetTo(m_model.text);
    return true;
}

// The same steps as LoadModel with an EX tree as the source; a change to the restoring order
// belongs in both.
bool CGUIMultiTextBoxView::LoadModelEX(const common::CEXTreeReader& tree) {
    Subject().SetCreated();
    if (!m_model.LoadEX(tree)) return false;
    ScrollBarsToModel();
    // The bars clamp to the amounts they have now; the saved positions are
    // given again once the rebuild has set the amounts from the text.
    m_pendingScroll = true;
    m_editor.ResetTo(m_model.text);
    return true;
}

namespace {

// The new view is handed to the caller, and the state number is not used.
CGUIView* CreateMultiTextBoxView(CGUIComponent& component, int32_t) { return new CGUIMultiTextBoxView(component); }

bool LoadMultiTextBoxView(CGUIView& view, int32_t, fileimage::CFileImageAnalyser& reader) {
    // The cast is valid because this loader is registered in the same entry as
    // CreateMultiTextBoxView, which makes no other class.
    return static_cast<CGUIMultiTextBoxView&>(view).LoadModel(reader);
}

bool ReadMultiTextBoxViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t,
                            int32_t) {
    return static_cast<CGUIMultiTextBoxView&>(view).LoadModelEX(tree);
}

}  // namespace

// Has to run before a component asks for a view of this type; the entry ties creating, loading and
// EX reading to the one type number.
void RegisterMultiTextBoxView() {
    SViewType entry;
    entry.create = CreateMultiTextBoxView;
    entry.load = LoadMultiTextBoxView;
    entry.readEX = ReadMultiTextBoxViewEX;
    RegisterControlViewType(viewtype::kMultiTextBox, entry);
}

}  // namespace partsengine
