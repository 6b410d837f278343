/*
 * Builds a form window out of fifteen child components and drives its resizing, scrolling,
 * folding, dragging and closing. Update settles the size, rebuilds the children when the model
 * changed, places them when visible, then advances the close. Events from the children arrive in
 * HandleEvent: a press on a grip sets the edge flags, the drag's begin stores starting values, and
 * each drag step computes from those until the end clears them. Inside a form group, drags act on
 * the first forms of the table and column, since the group lays out the rest from them.
 */
#include "parts/controls/form_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cg/sprites/frame_check.h"
#include "parts/controls/button_view.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/shown_text.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_texts.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_controller.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

// The title band is this high before its increase; the frame shows this
// much on the left, right and bottom of the client area.
constexpr int32_t kFormBandHeight = 20;
// Also half the grip size, which lets a grip placed this far outside an edge straddle it, with 4
// pixels on either side.
constexpr int32_t kFormBorder = 4;
constexpr int32_t kFormBarSize = 16;
// Below this width or height the scroll bars would not fit their buttons.
constexpr int32_t kFormBarsMinSize = 60;
constexpr int32_t kFormGripSize = 8;
constexpr int32_t kFormIconSize = 12;
constexpr int32_t kFormCloseSize = 20;
constexpr int32_t kFormTitleX = 24;
constexpr int32_t kFormTitleY = 10;
constexpr int32_t kFormTitleFontSize = 14;
constexpr int32_t kFormInactiveShade = 30;
constexpr double kFormDegreesPerRadian = 57.29577791868205;

// The child's parts view as it stands: a child made a panel has none.
CGUIPartsView* FormPartsOf(CGUIComponent& c) { return dynamic_cast<CGUIPartsView*>(c.GetView()); }

CGUIPanelView* FormPanelOf(CGUIComponent& c) { return dynamic_cast<CGUIPanelView*>(c.GetView()); }

// The child becomes a panel of that size and colour (changed only where
// it differs).
void BuildFormPanel(CGUIComponent& c, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    c.CreateView(viewtype::kPanel, 1);
    if (CGUIPanelView* panel = FormPanelOf(c)) {
        panel->Model().SetSize(w, h);
        panel->Model().SetColor(r, g, b, a);
    }
}

void BuildFormDetection(CGUIComponent& c, int32_t w, int32_t h) {
    c.CreateView(kRectangleDetectionSpriteKind, 1);
    if (CGUIPartsView* view = FormPartsOf(c)) view->SetRectangleDetection(w, h, 1);
}

// Positions and sizes are summed in 64 bits and narrowed here, so extreme model values end at the
// int32 limits instead of wrapping.
int32_t FormClamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// The child pointers are compared by address afterwards, in ChildOf, IsGrip and Drag, so a child's
// role follows from its pointer and not from its view, which may be replaced.
CGUIFormView::CGUIFormView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kForm) {
    m_frame = AddChild();
    m_client = AddChild();
    m_title = AddChild();
    m_vScrollBar = AddChild();
    m_hScrollBar = AddChild();
    m_titleBar = AddChild();
    m_closeButton = AddChild();
    m_leftGrip = AddChild();
    m_rightGrip = AddChild();
    m_topGrip = AddChild();
    m_bottomGrip = AddChild();
    m_icon = AddChild();
    m_dragLine = AddChild();
    m_vHighlight = AddChild();
    m_hHighlight = AddChild();
    m_frame->CreateView(viewtype::kPanel, 1);
    m_client->CreateView(viewtype::kPanel, 1);
    PreparePartsChild(*m_title);
    m_title->CreateView(kTextSpriteKind, 1);
    m_vScrollBar->CreateView(viewtype::kVScrollbar, 1);
    m_hScrollBar->CreateView(viewtype::kHScrollbar, 1);
    for (CGUIComponent* c : {m_titleBar, m_leftGrip, m_rightGrip, m_topGrip, m_bottomGrip}) {
        PreparePartsChild(*c);
        c->CreateView(kRectangleDetectionSpriteKind, 1);
    }
    m_closeButton->CreateView(viewtype::kButton, 1);
    m_icon->CreateView(viewtype::kPanel, 1);
    // The drag line and the highlights start hidden and let the cursor through: a highlight lies
    // exactly over a grip and must not take the press meant for it.
    for (CGUIComponent* c : {m_dragLine, m_vHighlight, m_hHighlight}) {
        c->CreateView(viewtype::kPanel, 1);
        c->SetModelValue(&CGUIModel::Show, false);
        c->SetModelValue(&CGUIModel::OnCursorPassThrough, true);
    }
}

CGUIScrollbarView* CGUIFormView::BarView(CGUIComponent& bar) const {
    return dynamic_cast<CGUIScrollbarView*>(bar.GetView());
}

// The client panel's surface stands for the whole form's, and FormClipSurface hands it out for
// clipping. Null when the client has no panel view.
std::shared_ptr<dalvet::CSprite> CGUIFormView::GetSurface() {
    CGUIPanelView* panel = FormPanelOf(*m_client);
    return panel ? panel->GetSurface() : nullptr;
}

void CGUIFormView::CollectInputTargets(std::vector<CPartsController*>& list,
                                       std::vector<CPartsController*>& secondList, bool second) {
    for (CGUIComponent* c :
         {m_frame, m_client, m_title, m_vScrollBar, m_hScrollBar, m_titleBar, m_closeButton, m_icon, m_dragLine})
        if (CGUIView* view = c->GetView()) view->CollectInputTargets(list, secondList, second);
    // The grips and highlights are asked with the flag forced to true, whatever the caller passed.
    for (CGUIComponent* c : {m_leftGrip, m_rightGrip, m_topGrip, m_bottomGrip, m_vHighlight, m_hHighlight})
        if (CGUIView* view = c->GetView()) view->CollectInputTargets(list, secondList, true);
}

void CGUIFormView::CollectParts(std::vector<CLLParts*>& list, bool collect) {
    const auto shown = [](const CGUIComponent& c) {
        const CGUIModel& m = std::as_const(c).GetModel();
        return m.Show && m.ShowOnEditor && m.Alpha != 0;
    };
    for (CGUIComponent* c :
         {m_frame, m_client, m_title, m_vScrollBar, m_hScrollBar, m_titleBar, m_closeButton, m_icon, m_dragLine})
        if (CGUIView* view = c->GetView(); view && shown(*c)) view->CollectParts(list, collect);
    for (CGUIComponent* c : {m_leftGrip, m_rightGrip, m_topGrip, m_bottomGrip, m_vHighlight, m_hHighlight})
        if (CGUIView* view = c->GetView(); view && shown(*c)) view->CollectParts(list, true);
}

// The order matters. The size is settled first because it may set changed, Rebuild then gives the
// children their sizes, and Place positions them before they update themselves.
void CGUIFormView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    // While folded the stored height follows the shown one; the height to
    // unfold to is kept apart.
    m_model.SetSize(AddClamped(m_model.width, growWidth), AddClamped(m_model.GetShownHeight(), growHeight));
    Children().UpdateHover();
    if (m_model.changed) Rebuild();
    if (drawState.Visible) Place();
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // A step of the close a frame; the frame check's second pass of the
    // same frame takes none.
    const bool stepping = !dalvet::framecheck::InWholePass();
    // The step moves on before the notification, so a handler that calls CancelClose puts it back
    // to kOpen and the form stays. Otherwise the next stepping update hides the form, one frame
    // after Closing was raised.
    if (stepping && m_model.closeStep == CGUIFormModel::kCloseRequested) {
        m_model.closeStep = CGUIFormModel::kClosingRaised;
        SClosingEventArgs closing;
        Subject().Notify(&closing, nullptr);
    } else if (stepping && m_model.closeStep == CGUIFormModel::kClosingRaised) {
        m_model.closeStep = CGUIFormModel::kOpen;
        Owner().SetModelValue(&CGUIModel::Show, false);
    }
    RaiseCreated();
}

bool CGUIFormView::IsActive() {
    CGUIComponent* root = Owner().GetLayerRoot();
    if (!root || !root->GetController()) return false;
    return static_cast<CGUIController*>(root->GetController())->IsFocusWithin(Owner());
}

std::shared_ptr<CGUIComponent> CGUIFormView::FindContent() const {
    for (const auto& child : Owner().GetChildren())
        if (CGUIView* view = child->GetView(); view && view->GetViewType() == viewtype::kLayoutBox) return child;
    return nullptr;
}

// Null for a form that stands outside a group. Callers then treat the form as its own table and
// column, with all four edges free.
CGUIFormGroupView* CGUIFormView::Group() const {
    const std::shared_ptr<CGUIComponent> parent = Owner().FindParent();
    if (!parent) return nullptr;
    CGUIView* view = parent->GetView();
    return view && view->GetViewType() == viewtype::kFormGroup ? dynamic_cast<CGUIFormGroupView*>(view) : nullptr;
}

void CGUIFormView::Rebuild() {
    m_model.changed = false;
    const int32_t w = m_model.width;
    const int32_t h = m_model.GetShownHeight();
    // Loaded limits can leave a size below 1. The flag is already cleared, so nothing is built
    // until the next change.
    if (w < 1 || h < 1) return;
    LayoutClient();
    BuildFormPanel(*m_frame, w, h, m_model.captionColor[0], m_model.captionColor[1], m_model.captionColor[2], 255);

    m_title->SetModelValue(&CGUIModel::OriginType, 4);
    if (CGUIPartsView* title = FormPartsOf(*m_title)) {
        title->SetTextProperty(textsurface::CTextSurfaceProperty(0, kFormTitleFontSize, 255, 255, 255, 0.0f, 0.0f,
                                                                 0, 0, 0),
                               1);
        // The area ends short of the close button and at the frame's bottom,
        // measured from where the title stands in the form.
        SShownTextArea area;
        // For a form 200 wide the title gets 200 - 24 - 20 = 156 pixels. Folded, the height is 24
        // - 10 = 14, just one cell of the 14 pixel font.
        area.width = FormClamp(int64_t(w) - kFormTitleX - kFormCloseSize);
        area.height = FormClamp(int64_t(h) - kFormTitleY);
        area.cellHeight = kFormTitleFontSize;
        area.most = kMostShownChars;
        // A saved title may be of any length; the title lays out what it shows.
        title->SetText(ShownTextOf(m_model.title, area), 1);
        title->SetTextSurfaceArea(0, 0, area.width, area.height, 1);
    }

    m_titleBar->SetModelValue(&CGUIModel::Clickable, true);
    BuildFormDetection(*m_titleBar, w, kFormBandHeight);

    m_closeButton->SetModelValue(&CGUIModel::OriginType, 3);
    m_closeButton->CreateView(viewtype::kButton, 1);
    if (auto* button = dynamic_cast<CGUIButtonView*>(m_closeButton->GetView())) {
        button->Model().SetSize(kFormCloseSize, kFormCloseSize);
        button->Model().SetButtonColor(120, 120, 120);
        button->Model().SetText(FormText(EFormText::CloseCaption));
    }

    // Grips run 4 pixels past the form at both ends, 208 for a height of 200, so two of them
    // overlap at each corner and a press there can resize both ways.
    const int32_t tall = AddClamped(h, kFormGripSize);
    const int32_t wide = AddClamped(w, kFormGripSize);
    BuildFormDetection(*m_leftGrip, kFormGripSize, tall);
    BuildFormDetection(*m_rightGrip, kFormGripSize, tall);
    BuildFormDetection(*m_topGrip, wide, kFormGripSize);
    BuildFormDetection(*m_bottomGrip, wide, kFormGripSize);

    BuildIcon();

    m_dragLine->SetModelValue(&CGUIModel::OriginType, 4);
    // One pixel wide, so that the ScaleX set in Drag is the line's length in pixels.
    BuildFormPanel(*m_dragLine, 1, 3, 255, 0, 0, 150);
    BuildFormPanel(*m_vHighlight, kFormGripSize, tall, 100, 100, 255, 150);
    BuildFormPanel(*m_hHighlight, wide, kFormGripSize, 100, 100, 255, 150);

    ClipTitleBand();
}

void CGUIFormView::BuildIcon() {
    CGUIModel& m = m_icon->GetModel();
    if (!m_model.icon.empty()) {
        PreparePartsChild(*m_icon);
        m_icon->CreateView(kCGSpriteKind, 1);
        CGUIPartsView* view = FormPartsOf(*m_icon);
        if (view && view->SetCG(m_model.icon, 0, 1)) {
            const int32_t cw = view->GetWidth(1);
            const int32_t ch = view->GetHeight(1);
            // A picture without area would scale without bound: it gets the
            // placeholder instead.
            if (cw > 0 && ch > 0) {
                // Each axis is scaled on its own to 12 pixels: a 48 × 24 picture gets 0.25 and
                // 0.5, so its proportions are not kept.
                m.ScaleX = float(kFormIconSize) / float(cw);
                m.ScaleY = float(kFormIconSize) / float(ch);
                return;
            }
        }
    }
    // Undoes the scale an earlier picture may have left, which would otherwise distort the
    // placeholder.
    m.ScaleX = 1.0f;
    m.ScaleY = 1.0f;
    BuildFormPanel(*m_icon, kFormIconSize, kFormIconSize, 255, 255, 255, 255);
}

// Clips the owner's ordinary children that start above the band's bottom, so they do not spill out
// of it. It runs from Rebuild only and so uses the positions the children have at that moment.
void CGUIFormView::ClipTitleBand() {
    const int32_t w = m_model.width;
    const int32_t band = std::min(AddClamped(m_model.titleBarIncrease, kFormBandHeight), m_model.GetShownHeight());
    for (const auto& child : Owner().GetChildren()) {
        CGUIView* view = child->GetView();
        if (!view) continue;
        const int32_t type = view->GetViewType();
        // Containers lay out or clip their own children.
        if (type == viewtype::kLayoutBox || type == viewtype::kRadioButtonBox || type == viewtype::kPanel ||
            type == viewtype::kForm || type == viewtype::kFormGroup)
            continue;
        int32_t cw = 0, ch = 0;
        view->GetSize(cw, ch, 1);
        int32_t fx = 0, fy = 0;
        child->GetOriginOffset(cw, ch, fx, fy);
        const int64_t x = int64_t(child->GetPosX());
        const int64_t top = int64_t(child->GetPosY()) + fy;
        if (top >= band) continue;
        child->SetModelValue(&CGUIModel::ClipEnable, true);
        // The area is relative to the child. With the form 200 wide and a band of 20, a child at
        // (30, 5) with no origin offset gets 170 × 15, ending at the form's right edge and the
        // band's bottom.
        child->SetClipArea(fx, fy, FormClamp(int64_t(w) - fx - x), FormClamp(band - top));
    }
}

// Runs on every visible update through LayoutClient, so sizes are stored only when they differ;
// otherwise the bar's changed flag would be set each frame. A bar that is needed but lacks room is
// hidden, yet its amounts stay current.
void CGUIFormView::LayoutBar(CGUIComponent& bar, bool needed, int32_t length, int32_t total, bool roomForBars) {
    bar.SetModelValue(&CGUIModel::OriginType, &bar == m_vScrollBar ? 3 : 7);
    if (!needed) {
        bar.SetModelValue(&CGUIModel::Show, false);
        return;
    }
    bar.SetModelValue(&CGUIModel::Show, roomForBars);
    CGUIScrollbarView* view = BarView(bar);
    if (!view) return;
    CGUIScrollbarModel& m = view->Model();
    const auto store = [&m](int32_t& field, int32_t v) {
        if (field == v) return;
        field = v;
        m.changed = true;
    };
    store(m.width, kFormBarSize);
    store(m.prevSize, kFormBarSize);
    store(m.nextSize, kFormBarSize);
    store(m.length, length);
    m.SetDisplay(length);
    m.SetTotal(total);
    // Brought back into the range the new amounts leave.
    m.SetScrollPos(m.position);
}

// Works out which bars the content needs and gives the remaining room to the client panel. Place
// repeats it on every visible update, since the content can change size without the form's model
// changing.
void CGUIFormView::LayoutClient() {
    const int32_t w = m_model.width;
    const int32_t h = m_model.GetShownHeight();
    int32_t cw = 0, ch = 0;
    if (const std::shared_ptr<CGUIComponent> content = FindContent())
        if (CGUIView* view = content->GetView()) view->GetSize(cw, ch, 1);
    const int64_t aw = int64_t(w) - 2 * kFormBorder;
    const int64_t ah = int64_t(h) - m_model.titleBarIncrease - kFormBandHeight - kFormBorder;
    // One bar can make the other necessary. In a 200 × 200 form without increase the room is 192 ×
    // 176. Content of 190 × 300 fits in width, but the vertical bar leaves only 176, so the
    // horizontal one is needed too and the client becomes 176 × 160.
    bool needH = cw > aw;
    bool needV = ch > ah;
    if (needH && !needV) needV = ch > ah - kFormBarSize;
    if (needV && !needH) needH = cw > aw - kFormBarSize;
    const int32_t clientW = FormClamp(aw - (needV ? kFormBarSize : 0));
    const int32_t clientH = FormClamp(ah - (needH ? kFormBarSize : 0));
    // A folded form without extra title height has 24 - 20 - 4 = 0 pixels of client height. Its
    // client is then hidden and kept as a transparent 1 × 1 panel, not built with a zero or
    // negative size.
    const bool shown = clientW > 0 && clientH > 0;
    m_client->SetModelValue(&CGUIModel::Show, shown);
    BuildFormPanel(*m_client, shown ? clientW : 1, shown ? clientH : 1, m_model.clientColor[0],
                   m_model.clientColor[1], m_model.clientColor[2], shown ? 255 : 0);
    const bool room = h >= kFormBarsMinSize && w >= kFormBarsMinSize;
    LayoutBar(*m_vScrollBar, needV, clientH, ch, room);
    LayoutBar(*m_hScrollBar, needH, clientW, cw, room);
}

void CGUIFormView::Place() {
    const int32_t w = m_model.width;
    const int32_t h = m_model.GetShownHeight();
    const int32_t band = AddClamped(m_model.titleBarIncrease, kFormBandHeight);
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);

    const CGUIModel& owner = std::as_const(Owner()).GetModel();
    Children().ForEachChild([&owner, this](CGUIComponent& child) {
        // These seven have their pass-through set further down: always on for the line and
        // highlights, and on for the grips while the form cannot be resized.
        const bool own = &child == m_dragLine || &child == m_vHighlight || &child == m_hHighlight ||
                         &child == m_leftGrip || &child == m_rightGrip || &child == m_topGrip ||
                         &child == m_bottomGrip;
        TakeOwnerFlags(owner, child,
                       kOwnerCursorOnSound | kOwnerClickSound | kOwnerPixelHitTest | (own ? kOwnerOwnPassThrough : 0u));
    });

    const int32_t shade = IsActive() ? 0 : kFormInactiveShade;
    m_frame->SetModelAddColor(shade, shade, shade);
    const auto at = [](CGUIComponent* c, int64_t x, int64_t y) { c->SetPos(float(x), float(y)); };
    at(m_frame, ox, oy);
    at(m_client, int64_t(ox) + kFormBorder, int64_t(oy) + band);
    at(m_title, int64_t(ox) + kFormTitleX, int64_t(oy) + kFormTitleY);
    at(m_vScrollBar, int64_t(ox) + w - kFormBorder, int64_t(oy) + band);
    at(m_hScrollBar, int64_t(ox) + kFormBorder, int64_t(oy) + h - kFormBorder);
    at(m_closeButton, int64_t(ox) + w, oy);
    m_closeButton->SetModelValue(&CGUIModel::Show, m_model.closeButtonEnabled);
    at(m_leftGrip, int64_t(ox) - kFormBorder, int64_t(oy) - kFormBorder);
    at(m_rightGrip, int64_t(ox) + w - kFormBorder, int64_t(oy) - kFormBorder);
    at(m_topGrip, int64_t(ox) - kFormBorder, int64_t(oy) - kFormBorder);
    at(m_bottomGrip, int64_t(ox) - kFormBorder, int64_t(oy) + h - kFormBorder);
    at(m_icon, int64_t(ox) + kFormBorder, int64_t(oy) + kFormBorder);

    SFormSnap edges{true, true, true, true};
    if (CGUIFormGroupView* group = Group()) edges = group->Model().GetResizableEdges(Owner().GetNumber());
    if (IsInputKeyDown(vkey::kLeftButton)) {
        // A resize under way keeps its grip whatever it crosses.
        for (CGUIComponent* grip : {m_leftGrip, m_rightGrip, m_topGrip, m_bottomGrip})
            grip->SetModelValue(&CGUIModel::Show, true);
    } else {
        const bool r = m_model.resizable;
        m_leftGrip->SetModelValue(&CGUIModel::Show, r && edges.left);
        m_rightGrip->SetModelValue(&CGUIModel::Show, r && edges.right);
        // A folded form has a fixed shown height, so only its side grips can remain.
        m_topGrip->SetModelValue(&CGUIModel::Show, r && edges.top && !m_model.folded);
        m_bottomGrip->SetModelValue(&CGUIModel::Show, r && edges.bottom && !m_model.folded);
    }
    for (CGUIComponent* c : {m_dragLine, m_vHighlight, m_hHighlight})
        c->SetModelValue(&CGUIModel::OnCursorPassThrough, true);
    for (CGUIComponent* grip : {m_leftGrip, m_rightGrip, m_topGrip, m_bottomGrip})
        grip->SetModelValue(&CGUIModel::OnCursorPassThrough, !m_model.resizable);

    // Has to run before the content is placed: the bar positions and the client size read below
    // are its results.
    LayoutClient();

    const std::shared_ptr<CGUIComponent> content = FindContent();
    if (!content) return;
    // A hidden bar counts as position 0, so content that fits again returns to the client's corner
    // even if the bar still stores an old position.
    const auto barPos = [this](CGUIComponent& bar) {
        CGUIScrollbarView* view = BarView(bar);
        return std::as_const(bar).GetModel().Show && view ? view->Model().position : 0;
    };
    const int32_t hx = barPos(*m_hScrollBar);
    const int32_t vy = barPos(*m_vScrollBar);
    content->SetLayoutOffset(float(int64_t(ox) + kFormBorder), float(int64_t(oy) + band));
    int32_t clientW = 0, clientH = 0;
    if (CGUIPanelView* panel = FormPanelOf(*m_client)) panel->GetSize(clientW, clientH, 1);
    // The clip moves with the scroll while the content moves against it. With vy at 40 and a
    // client 160 high, the clip takes content rows 40 to 199, and the position of -40 brings row
    // 40 to the client's top.
    content->SetClipArea(hx, vy, clientW, clientH);
    for (CGUIComponent* bar : {m_vScrollBar, m_hScrollBar})
        if (CGUIScrollbarView* view = BarView(*bar)) view->Model().totalLink = content->GetNumber();
    content->SetPos(float(-hx), float(-vy));
}

// Null when the sender is none of the form's own children; HandleEvent and Drag accept that and
// skip the steps tied to a particular child.
CGUIComponent* CGUIFormView::ChildOf(IEventSender* sender) const {
    for (CGUIComponent* c : {m_frame, m_client, m_title, m_vScrollBar, m_hScrollBar, m_titleBar, m_closeButton,
                             m_leftGrip, m_rightGrip, m_topGrip, m_bottomGrip, m_icon, m_dragLine, m_vHighlight,
                             m_hHighlight})
        if (static_cast<IEventSender*>(c) == sender) return c;
    return nullptr;
}

bool CGUIFormView::IsGrip(const CGUIComponent* child) const {
    return child && (child == m_leftGrip || child == m_rightGrip || child == m_topGrip || child == m_bottomGrip);
}

// The horizontal bar scrolls only when it is the sole bar shown; with both, the wheel goes to the
// vertical one.
void CGUIFormView::ScrollByWheel(int32_t delta) {
    CGUIComponent* bar = nullptr;
    if (std::as_const(*m_hScrollBar).GetModel().Show && !std::as_const(*m_vScrollBar).GetModel().Show)
        bar = m_hScrollBar;
    else if (std::as_const(*m_vScrollBar).GetModel().Show)
        bar = m_vScrollBar;
    CGUIScrollbarView* view = bar ? BarView(*bar) : nullptr;
    if (!view) return;
    CGUIScrollbarModel& m = view->Model();
    const int32_t display = view->GetSizeLinkedValue(m.displayLink, m.display);
    // Half the displayed amount per unit of delta: with 160 displayed, a delta of 1 moves by 80.
    m.SetScrollPos(FormClamp(int64_t(m.position) + int64_t(delta) * (display / 2)));
}

// Hides first, so nothing stays lit when neither grip is hit; when both are, the first wins. The
// highlight is built in the grip's size, which is why copying the grip's position is enough.
void CGUIFormView::ShowHighlight(CGUIComponent& highlight, CGUIComponent& first, CGUIComponent& second, int32_t x,
                                 int32_t y) {
    highlight.SetModelValue(&CGUIModel::Show, false);
    for (CGUIComponent* grip : {&first, &second}) {
        CGUIView* view = grip->GetView();
        if (!std::as_const(*grip).GetModel().Show || !view || !view->HitTest(x, y, false)) continue;
        highlight.SetModelValue(&CGUIModel::Show, true);
        highlight.SetPos(grip->GetPosX(), grip->GetPosY());
        return;
    }
}

// The group's LayoutTable takes a table's position from its first form and a column's width from
// the column's first form. Moving another form would be undone at the next Arrange, so drags are
// redirected to those two. Without a group, or when no such form is found, both stay this form.
void CGUIFormView::DragForms(std::shared_ptr<CGUIComponent>& positionForm, std::shared_ptr<CGUIComponent>& sizeForm) {
    positionForm = Owner().shared_from_this();
    sizeForm = positionForm;
    CGUIFormGroupView* group = Group();
    if (!group) return;
    const int32_t number = Owner().GetNumber();
    if (auto first = group->FindForm(group->Model().GetTableFirstForm(number))) positionForm = first;
    if (auto first = group->FindForm(group->Model().GetColumnFirstForm(number))) sizeForm = first;
}

bool CGUIFormView::TableSnappedTo(bool bottom) const {
    CGUIFormGroupView* group = Group();
    const SFormTable* table = group ? group->Model().FindTable(Owner().GetNumber()) : nullptr;
    return table && (bottom ? table->snap.bottom : table->snap.right);
}

void CGUIFormView::BeginDrag() {
    std::shared_ptr<CGUIComponent> positionForm, sizeForm;
    DragForms(positionForm, sizeForm);
    m_dragStartX = FormClamp(int64_t(positionForm->GetPosX()));
    m_dragStartY = FormClamp(int64_t(positionForm->GetPosY()));
    CGUIFormView* sized = AsFormView(sizeForm.get());
    m_dragStartWidth = sized ? sized->Model().width : m_model.width;
    // This form's own height is taken for the bottom grip or a table snapped to the bottom,
    // otherwise that of the column's first form. Drag tests the same condition to choose whose
    // height it writes, so the two must change together.
    m_dragStartHeight = m_dragBottom || TableSnappedTo(true) || !sized ? m_model.GetShownHeight()
                                                                       : sized->Model().GetShownHeight();
}

// Each step works from the values BeginDrag stored and the whole way since the press, not from the
// previous step, so clamping along the way does not add up to a drift.
void CGUIFormView::Drag(int32_t pressX, int32_t pressY, int32_t x, int32_t y) {
    const int64_t dx = int64_t(x) - pressX;
    const int64_t dy = int64_t(y) - pressY;
    if (IsGrip(m_dragChild)) {
        int64_t nx = m_dragStartX, nw = m_dragStartWidth, ny = m_dragStartY, nh = m_dragStartHeight;
        // The left edge moves while the right one stays: from x 100 and width 200, a dx of -30
        // gives x 70 and width 230, still ending at 300 before any limit applies.
        if (m_dragLeft) {
            nx += dx;
            nw -= dx;
        }
        if (m_dragRight) nw += dx;
        if (m_dragTop) {
            ny += dy;
            nh -= dy;
        }
        if (m_dragBottom) nh += dy;
        std::shared_ptr<CGUIComponent> positionForm, sizeForm;
        DragForms(positionForm, sizeForm);
        CGUIFormView* sized = AsFormView(sizeForm.get());
        const bool bottomSnap = TableSnappedTo(true);
        if (m_dragBottom || bottomSnap) {
            // Two calls, because the height belongs to this form and the width to the column's
            // first. When both are the same form, the second passes on the shown height the first
            // has left.
            m_model.SetSize(m_model.width, FormClamp(nh));
            if (sized) sized->Model().SetSize(FormClamp(nw), sized->Model().GetShownHeight());
        } else if (sized) {
            sized->Model().SetSize(FormClamp(nw), FormClamp(nh));
        }
        // LayoutTable places a table snapped to the right or bottom from that edge, so on that
        // axis the drag changes only the size and leaves the position at its start.
        positionForm->SetPos(float(TableSnappedTo(false) ? m_dragStartX : nx), float(bottomSnap ? m_dragStartY : ny));
        return;
    }
    if (m_dragChild == m_titleBar) {
        // Edge flags mean that a grip was pressed, so the form must not be moved as by its title.
        if (m_dragLeft || m_dragRight || m_dragTop || m_dragBottom) return;
        std::shared_ptr<CGUIComponent> positionForm, sizeForm;
        DragForms(positionForm, sizeForm);
        positionForm->SetPos(float(m_dragStartX + dx), float(m_dragStartY + dy));
        return;
    }
    if (m_dragChild == m_icon) {
        float sx = 0.0f, sy = 0.0f;
        Owner().GetScreenPos(sx, sy);
        CGUIModel& line = m_dragLine->GetModel();
        line.Show = true;
        // The line starts at the press, relative to the form, and is stretched and turned towards
        // the cursor: dx 30 and dy 40 give a length of 50 at about 53 degrees.
        m_dragLine->SetPos(float(pressX) - sx, float(pressY) - sy);
        line.ScaleX = float(std::sqrt(double(dx * dx + dy * dy)));
        line.AngleZ = float(std::atan2(double(dy), double(dx)) * kFormDegreesPerRadian);
    }
}

// The left-button press on a grip has to arrive before kDragBegin, since BeginDrag already reads
// an edge flag it sets. Every event returns true, handled or not.
bool CGUIFormView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    CGUIComponent* child = ChildOf(sender);
    switch (args->GetType()) {
    case guievent::kMouseLeave:
        m_vHighlight->SetModelValue(&CGUIModel::Show, false);
        m_hHighlight->SetModelValue(&CGUIModel::Show, false);
        break;
    case guievent::kMouseWheel: {
        const auto& wheel = *static_cast<SMouseWheelEventArgs*>(args);
        ScrollByWheel(FormClamp(int64_t(wheel.values[1]) - wheel.values[0]));
        break;
    }
    case guievent::kMouseClick:
        // Only marks the request; Update raises Closing and hides the form later, which leaves a
        // handler time to cancel.
        if (child == m_closeButton) m_model.RequestClose();
        break;
    case guievent::kMouseDoubleClick:
        if (child == m_titleBar) m_model.SetFolded(!m_model.folded);
        break;
    case guievent::kMouseOnCursor: {
        if (!m_model.resizable || std::as_const(*m_dragLine).GetModel().Show) break;
        const auto& on = *static_cast<SMouseOnCursorEventArgs*>(args);
        ShowHighlight(*m_vHighlight, *m_leftGrip, *m_rightGrip, on.values[0], on.values[1]);
        ShowHighlight(*m_hHighlight, *m_topGrip, *m_bottomGrip, on.values[0], on.values[1]);
        break;
    }
    case guievent::kDragBegin:
        m_dragChild = child;
        if (child == m_titleBar || IsGrip(child)) BeginDrag();
        break;
    case guievent::kDraging: {
        const auto& drag = *static_cast<SDragingEventArgs*>(args);
        Drag(drag.pressX, drag.pressY, drag.x, drag.y);
        break;
    }
    // m_dragChild is not cleared here: the group's DraggedBy still has to tell a title drag from
    // an icon drag when it handles the end and the drop.
    case guievent::kDragEnd:
        m_dragStartX = m_dragStartY = m_dragStartWidth = m_dragStartHeight = 0;
        m_dragLeft = m_dragRight = m_dragTop = m_dragBottom = false;
        m_dragLine->SetModelValue(&CGUIModel::Show, false);
        break;
    case guievent::kDropped:
        // The group reads this when the drop is reported, to choose the docking side from the grip
        // that was hit.
        m_dropChild = child;
        break;
    case guievent::kKeyTrigger: {
        if (static_cast<SKeyTriggerEventArgs*>(args)->values[0] != vkey::kLeftButton || !IsGrip(child)) break;
        int32_t x = 0, y = 0;
        ReadMousePos(x, y);
        const auto hits = [x, y](CGUIComponent* grip) {
            CGUIView* view = grip->GetView();
            return view && view->HitTest(x, y, false);
        };
        // All four are tested, not only the sender, so a press where two grips overlap at a corner
        // sets both flags.
        m_dragLeft = hits(m_leftGrip);
        m_dragRight = hits(m_rightGrip);
        m_dragTop = hits(m_topGrip);
        m_dragBottom = hits(m_bottomGrip);
        break;
    }
    default:
        break;
    }
    return true;
}

namespace {

// The cast holds because RegisterFormView installs this only in the entry for kForm.
std::shared_ptr<dalvet::CSprite> FormClipSurface(CGUIView& view) {
    return static_cast<CGUIFormView&>(view).GetSurface();
}

}  // namespace

void RegisterFormView() {
    SViewType entry = TControlViewType<CGUIFormView>::Entry();
    entry.clipSurface = FormClipSurface;
    RegisterControlViewType(viewtype::kForm, entry);
}

}  // namespace partsengine
