/*
 * Sizes a box from its children and places them in one of three ways: type 0 leaves them at their
 * own positions, type 1 stacks them in columns and type 2 sets them in rows, both with optional
 * wrapping. Update first adjusts the wrap extent, then Layout asks GetSize for the box's size and
 * walks the children. ComputeSize walks the same children with the same measuring and wrap rule,
 * so the two must change together or the size stops matching the positions. Nested boxes recurse
 * through GetSize, which limits the depth and reuses a stored size during a frame update.
 */
#include "parts/controls/layout_box_view.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/controls/control_model_io.h"
#include "parts/controls/control_view_type.h"
#include "parts/core/draw_state.h"
#include "parts/core/engine_texts.h"
#include "parts/core/frame_update.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"

namespace partsengine {

namespace {

// These texts label the lines of DumpText and are also the keys ReadEX looks up, so changing one
// changes which entries of a definition are found.
constexpr const char* kLayoutTextsUtf8[] = {
    "レイアウト类型", "折り返し许可", "折り返し尺寸", "折り返し尺寸をレートとして認識する", "部署", "パディング",
};
// The values index kLayoutTextsUtf8, so both lists must keep the same order.
enum ELayoutText : size_t { kLayoutTypeKey, kLayoutWrapKey, kLayoutWrapSizeKey, kLayoutRateKey, kLayoutAlignmentKey, kLayoutPaddingKey };

const std::string& LayoutText(ELayoutText id) {
    static const CGameTexts<std::size(kLayoutTextsUtf8)> texts(kLayoutTextsUtf8);
    return texts[id];
}

// Top, bottom, left, right: the index order of both the box's padding and a component's Margin,
// and the order in which padding is saved and dumped.
enum ELayoutPadding { kPadTop, kPadBottom, kPadLeft, kPadRight };

// The shift an origin or alignment position gives a box of that size.
int64_t LayoutOffX(int32_t mode, int64_t size) {
    // Positions 1 to 9 run row by row from the top left, so 2, 5 and 8 are the middle column and
    // 3, 6 and 9 the right one. A width of 5 at position 2 gives -2, as the half is cut; anything
    // outside 1 to 9 acts like the left column.
    if (mode == 2 || mode == 5 || mode == 8) return -(size / 2);
    if (mode == 3 || mode == 6 || mode == 9) return -size;
    return 0;
}

int64_t LayoutOffY(int32_t mode, int64_t size) {
    if (mode == 4 || mode == 5 || mode == 6) return -(size / 2);
    if (mode == 7 || mode == 8 || mode == 9) return -size;
    return 0;
}

// A stored byte counts as set when it is exactly 1, so 2 reads as false. On a failed read the flag
// keeps its old value.
bool ReadLayoutFlag(fileimage::CFileImageAnalyser& reader, bool& flag) {
    uint8_t value = 0;
    if (!reader.ReadUInt8(value)) return false;
    flag = value == 1;
    return true;
}

// A child's view size with its margins, and whether it takes space.
struct SLayoutChildBox {
    double outerWidth = 0;
    double outerHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool visible = false;
};

// A child without a view still takes up its margins. The sums are made in double so that large
// margins cannot overflow an int.
SLayoutChildBox MeasureLayoutChild(const CGUIComponent& child, bool messageWindowShown) {
    SLayoutChildBox box;
    const CGUIModel& m = child.GetModel();
    if (CGUIView* view = child.GetView()) {
        // A control's width and its height are each its whole size: asked
        // apart, a box nested in a box worked out its size twice and its
        // own child's four times, so a chain of n boxes cost 2^n (a save or
        // a script asking the size of 30 nested boxes took about 30 s).
        if (auto* control = dynamic_cast<CGUIControlView*>(view)) {
            control->GetSize(box.width, box.height, 1);
        } else {
            box.width = view->GetWidth(1);
            box.height = view->GetHeight(1);
        }
    }
    box.outerWidth = double(m.Margin[kPadLeft]) + box.width + m.Margin[kPadRight];
    box.outerHeight = double(m.Margin[kPadTop]) + box.height + m.Margin[kPadBottom];
    // Each of these conditions can take the child out of the flow; a child linked to the message
    // window counts while that window is shown.
    box.visible = m.Show && m.ShowOnEditor && (!m.MessageWindowShowLink || messageWindowShown) &&
                  child.IsShownByLinkedCheckBox();
    return box;
}

// Rounds up, so 12.2 becomes 13, and clamps first because casting an out-of-range double to int is
// undefined. The negated comparison also catches NaN, which becomes INT32_MIN and so ends as size
// 0 in GetSize.
int32_t LayoutCeil(double value) {
    const double c = std::ceil(value);
    if (!(c > double(INT32_MIN))) return INT32_MIN;
    if (c > double(INT32_MAX)) return INT32_MAX;
    return int32_t(c);
}

}  // namespace

// Falls back to the top left where the flow cannot honour the alignment. Columns cannot be centred
// vertically (4, 5, 6), nor rows horizontally (2, 5, 8), and with wrapping the centring across the
// flow goes too. Type 1 with alignment 2 stays 2 unwrapped and becomes 1 once wrap is on.
int32_t CGUILayoutBoxModel::GetEffectiveAlignment() const {
    const int32_t a = alignment;
    if (type == 1 && (a == 4 || a == 5 || a == 6 || (wrap && (a == 2 || a == 8)))) return 1;
    if (type == 2 && (a == 2 || a == 5 || a == 8 || (wrap && (a == 4 || a == 6)))) return 1;
    return a;
}

bool CGUILayoutBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteUInt8(type);
    maker.WriteBool(wrap);
    // The float's bits are written unchanged, so no precision is lost on the way to Load's
    // ReadFloat.
    maker.WriteInt32(std::bit_cast<int32_t>(wrapSize));
    maker.WriteBool(wrapIsRate);
    maker.WriteUInt8(alignment);
    for (const int32_t p : padding) maker.WriteInt32(p);
    return true;
}

// Reads the fields in the order Save writes them. On a failure the fields read so far stay
// overwritten and changed is not raised.
bool CGUILayoutBoxModel::Load(int32_t version, fileimage::CFileImageAnalyser& reader) {
    if (!ReadPlacement(version, reader, type) || !ReadLayoutFlag(reader, wrap) || !reader.ReadFloat(wrapSize) ||
        !ReadLayoutFlag(reader, wrapIsRate) || !ReadPlacement(version, reader, alignment))
        return false;
    for (int32_t& p : padding)
        if (!reader.ReadInt32(p)) return false;
    changed = true;
    return true;
}

bool CGUILayoutBoxModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    w.WriteLine(LayoutText(kLayoutTypeKey) + common::Format(" = %d", int32_t(type)));
    w.WriteLine(LayoutText(kLayoutWrapKey) + common::Format(" = %d", wrap ? 1 : 0));
    w.WriteLine(LayoutText(kLayoutWrapSizeKey) + common::Format(" = %f", double(wrapSize)));
    w.WriteLine(LayoutText(kLayoutRateKey) + common::Format(" = %d", wrapIsRate ? 1 : 0));
    w.WriteLine(LayoutText(kLayoutAlignmentKey) + common::Format(" = %d", int32_t(alignment)));
    w.WriteLine(LayoutText(kLayoutPaddingKey) +
                common::Format(" = [%d, %d, %d, %d]", padding[0], padding[1], padding[2], padding[3]));
    return true;
}

bool CGUILayoutBoxModel::ReadEX(const common::CEXTreeReader& tree, int32_t exVersion) {
    // The cast keeps the low byte, so 257 would become 1.
    type = uint8_t(tree.GetInt(LayoutText(kLayoutTypeKey).c_str(), 0));
    wrap = tree.GetInt(LayoutText(kLayoutWrapKey).c_str(), 0) == 1;
    wrapSize = tree.GetFloat(LayoutText(kLayoutWrapSizeKey).c_str(), 0.0f);
    // Older definitions have no rate flag.
    wrapIsRate = exVersion > 4 && tree.GetInt(LayoutText(kLayoutRateKey).c_str(), 0) == 1;
    alignment = uint8_t(tree.GetInt(LayoutText(kLayoutAlignmentKey).c_str(), 0));
    const common::CEXArrayReader pads(tree.GetArray(LayoutText(kLayoutPaddingKey).c_str()));
    for (int32_t i = 0; i < 4; ++i) padding[i] = pads.GetInt(i, 0);
    changed = true;
    return true;
}

CGUILayoutBoxView::CGUILayoutBoxView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kLayoutBox) {}

// The length that a wrap rate is a share of: the view's height for columns, its width otherwise.
float CGUILayoutBoxView::RateDimension() const {
    const common::CSize view = GetViewSize();
    return float(m_model.type == 1 ? view.height : view.width);
}

// With the rate flag, a wrapSize of 0.5 in a view 720 high gives columns an extent of 360 pixels;
// without it wrapSize is already in pixels.
float CGUILayoutBoxView::WrapExtent() const {
    return m_model.wrapIsRate ? m_model.wrapSize * RateDimension() : m_model.wrapSize;
}

float CGUILayoutBoxView::GetWrapPixels() const { return WrapExtent(); }

// The inverse of WrapExtent: 220 pixels in a view 400 wide are stored as 0.55 when the rate flag
// is set. Equal values return early, so changed is not raised for nothing.
void CGUILayoutBoxView::SetWrapPixels(float pixels, bool wrap) {
    const float dimension = RateDimension();
    // Before the view has a size there is nothing to take a share of.
    const float size = m_model.wrapIsRate && dimension > 0.0f ? pixels / dimension : pixels;
    if (size == m_model.wrapSize && wrap == m_model.wrap) return;
    m_model.wrapSize = size;
    m_model.wrap = wrap;
    m_model.changed = true;
}

void CGUILayoutBoxView::Update(int32_t, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    // Anchoring stretches the box along its flow: the wrap extent follows.
    if (m_model.type == 2 && growWidth != 0) SetWrapPixels(GetWrapPixels() + float(growWidth), m_model.wrap);
    if (m_model.type == 1 && growHeight != 0) SetWrapPixels(GetWrapPixels() + float(growHeight), m_model.wrap);
    // Cleared after the growth above, because SetWrapPixels raises it.
    m_model.changed = false;
    // A box that clips others is laid out even while hidden, so that the
    // clipping follows its children.
    if (drawState.Visible || Owner().HasAlphaClipperInSubtree()) Layout(drawState.MessageWindowShow);
    RaiseCreated();
}

void CGUILayoutBoxView::Layout(bool messageWindowShown) {
    int32_t w = 0, h = 0;
    // The size comes first, since the starting point below is measured from the box's edges.
    GetSize(w, h, 1);
    CGUIComponent& owner = Owner();
    const int32_t origin = std::as_const(owner).GetModel().OriginType;
    const std::vector<std::shared_ptr<CGUIComponent>> children = owner.GetChildren();
    if (m_model.type == 0) {
        // Free placement keeps the children's own positions and shifts them by the box's origin:
        // with origin 5, a box of 200 by 100 moves them by -100, -50.
        for (const auto& child : children) child->SetLayoutOffset(float(LayoutOffX(origin, w)), float(LayoutOffY(origin, h)));
        return;
    }
    if (m_model.type != 1 && m_model.type != 2) return;
    const int32_t a = GetEffectiveAlignment();
    const bool left = a == 1 || a == 4 || a == 7;
    const bool right = a == 3 || a == 6 || a == 9;
    const bool top = a == 1 || a == 2 || a == 3;
    const bool bottom = a == 7 || a == 8 || a == 9;
    const int32_t* pad = m_model.padding;
    // The starting point is the aligned edge, relative to the box's origin, moved inward by the
    // padding. With origin 1, alignment 3, a width of 100 and a right padding of 5 it is 0 + 100 -
    // 5 = 95, and the children then run or wrap leftward. Centred, it is the middle, and the
    // padding on that axis has no effect.
    const double x0 = double(LayoutOffX(origin, w) - LayoutOffX(a, w)) + (left ? pad[kPadLeft] : right ? -double(pad[kPadRight]) : 0.0);
    const double y0 = double(LayoutOffY(origin, h) - LayoutOffY(a, h)) + (top ? pad[kPadTop] : bottom ? -double(pad[kPadBottom]) : 0.0);
    const double xSign = right ? -1.0 : 1.0;
    const double ySign = bottom ? -1.0 : 1.0;
    const double extent = WrapExtent();
    const bool columns = m_model.type == 1;
    // x and y mark where the next child goes; line is the thickness of the current column or row,
    // by which a wrap moves on.
    double x = x0, y = y0, line = 0.0;
    for (const auto& child : children) {
        // The child's own origin is overwritten so that the point set by SetPos is the corner the
        // flow starts from. With alignment 3 that is its top right corner.
        child->SetModelValue(&CGUIModel::OriginType, uint8_t(a));
        const SLayoutChildBox box = MeasureLayoutChild(*child, messageWindowShown);
        const std::array<int32_t, 4>& margin = std::as_const(*child).GetModel().Margin;
        const double step = columns ? ySign * box.outerHeight : xSign * box.outerWidth;
        if (box.visible && m_model.wrap) {
            // With an extent of 100 and children 40 high, the third would reach 120 and starts a
            // new column; reaching exactly 100 still fits. The absolute value serves bottom
            // alignment, where y falls. A first child that is too long leaves no gap, because line
            // is still 0.
            if (columns && std::fabs(step + y - y0) > extent) {
                x += line * xSign;
                y = y0;
                line = 0.0;
            } else if (!columns && std::fabs(step + x - x0) > extent) {
                y += line * ySign;
                x = x0;
                line = 0.0;
            }
        }
        // The margin on the aligned side moves the child itself; the opposite one is already in
        // step and so spaces the next child. Starting at 95 with margins of 2, a child 30 wide in
        // a row is set at 93 and the next one starts at 61.
        const double px = x + (left ? margin[kPadLeft] : right ? -double(margin[kPadRight]) : 0.0);
        const double py = y + (top ? margin[kPadTop] : bottom ? -double(margin[kPadBottom]) : 0.0);
        child->SetPos(float(px), float(py));
        // A hidden child is given the position of the next free slot but takes no space, so the
        // child after it lands there too.
        if (!box.visible) continue;
        if (columns) {
            line = std::max(line, box.outerWidth);
            y += step;
        } else {
            line = std::max(line, box.outerHeight);
            x += step;
        }
    }
}

void CGUILayoutBoxView::GetSize(int32_t& width, int32_t& height, int32_t) {
    // During a frame update the stored size is reused unless m_recompute asks for a new one;
    // outside it each call computes afresh.
    if (!IsInFrameUpdate() || m_recompute) {
        // Too deep inside other sizes, the box keeps the size it had.
        const CSizeNestingScope nesting;
        if (!nesting.TooDeep()) {
            ComputeSize();
            m_recompute = false;
        } else if (!m_nestingReported) {
            // Set so that this box logs the problem once and not on each call. m_recompute is left
            // as it was, so a pending request is tried again later.
            m_nestingReported = true;
            WriteLogLine(common::Format(EngineText(EEngineText::SizeTooDeep), Owner().GetNumber()));
        }
    }
    // If either side is below 1 both are reported as 0, so a box 50 wide and 0 high measures 0 by
    // 0.
    if (m_width < 1 || m_height < 1) {
        width = height = 0;
        return;
    }
    width = m_width;
    height = m_height;
}

namespace {

// A plain tally that guards no other data, so relaxed ordering is enough.
std::atomic<uint64_t> g_sizeComputations{0};

}  // namespace

uint64_t CGUILayoutBoxView::SizeComputations() { return g_sizeComputations.load(std::memory_order_relaxed); }

void CGUILayoutBoxView::ComputeSize() {
    g_sizeComputations.fetch_add(1, std::memory_order_relaxed);
    const bool shown = Owner().GetDrawState().MessageWindowShow;
    const std::vector<std::shared_ptr<CGUIComponent>> children = Owner().GetChildren();
    const int32_t* pad = m_model.padding;
    double w = 0.0, h = 0.0;
    if (m_model.type == 0) {
        for (const auto& child : children) {
            const SLayoutChildBox box = MeasureLayoutChild(*child, shown);
            if (!box.visible) continue;
            const int32_t mode = std::as_const(*child).GetModel().OriginType;
            // The far edge of the child, without margins or padding: at 50 with origin 2 and a
            // width of 40 it is 50 - 20 + 40 = 70. As w starts at 0, a child lying wholly at
            // negative positions adds nothing.
            w = std::max(w, double(child->GetPosX()) + double(LayoutOffX(mode, box.width)) + box.width);
            h = std::max(h, double(child->GetPosY()) + double(LayoutOffY(mode, box.height)) + box.height);
        }
    } else {
        // Along the flow a line fills up to the wrap extent; across it the
        // finished lines add up.
        const bool columns = m_model.type == 1;
        const double extent = WrapExtent();
        double finished = 0.0, longest = 0.0, lineAcross = 0.0, lineAlong = 0.0;
        for (const auto& child : children) {
            const SLayoutChildBox box = MeasureLayoutChild(*child, shown);
            if (!box.visible) continue;
            const double along = columns ? box.outerHeight : box.outerWidth;
            const double across = columns ? box.outerWidth : box.outerHeight;
            // The same strict test as in Layout, with padding left out of the extent in both.
            if (m_model.wrap && lineAlong + along > extent) {
                finished += lineAcross;
                longest = std::max(longest, lineAlong);
                lineAcross = lineAlong = 0.0;
            }
            lineAcross = std::max(lineAcross, across);
            lineAlong += along;
        }
        // The last line is never closed inside the loop, so it is added here. Three children of 40
        // by 30 in rows with an extent of 100 make lines of 80 and 40: 80 wide and 30 + 30 = 60
        // high, before padding.
        const double acrossTotal = finished + lineAcross;
        const double alongTotal = std::max(lineAlong, longest);
        w = double(pad[kPadLeft]) + pad[kPadRight] + (columns ? acrossTotal : alongTotal);
        h = double(pad[kPadTop]) + pad[kPadBottom] + (columns ? alongTotal : acrossTotal);
    }
    m_width = LayoutCeil(w);
    m_height = LayoutCeil(h);
}

namespace {

CGUIView* CreateLayoutBoxView(CGUIComponent& component, int32_t) { return new CGUILayoutBoxView(component); }

bool LoadLayoutBoxView(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    // The unchecked cast relies on the view coming from CreateLayoutBoxView, which is registered
    // in the same entry.
    auto& box = static_cast<CGUILayoutBoxView&>(view);
    // A restored box was created before it was saved.
    box.Subject().SetCreated();
    return box.Model().Load(dataVersion, reader);
}

bool ReadLayoutBoxViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&,
                         int32_t componentVersion, int32_t) {
    return static_cast<CGUILayoutBoxView&>(view).Model().ReadEX(tree, componentVersion);
}

int32_t LayoutBoxType(CGUIView& view) { return static_cast<CGUILayoutBoxView&>(view).Model().type; }

}  // namespace

// Must run before a layout box is created or loaded through its registered view type.
void RegisterLayoutBoxView() {
    SViewType entry;
    entry.create = CreateLayoutBoxView;
    entry.load = LoadLayoutBoxView;
    entry.readEX = ReadLayoutBoxViewEX;
    entry.layoutType = LayoutBoxType;
    RegisterControlViewType(viewtype::kLayoutBox, entry);
}

}  // namespace partsengine
