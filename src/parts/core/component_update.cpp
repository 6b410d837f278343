// The update pass of a component and the readers of the links it follows.
#include <algorithm>
#include <utility>

#include "foundation/float_to_int.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/values.h"
#include "parts/core/engine_texts.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"

namespace partsengine {

namespace {

// Deeper trees are cut off: the pass recurses, and a crafted image or a
// script could hang one component under the next without end.
constexpr int32_t kMaxUpdateDepth = 1000;

std::vector<CGUIComponent*>* g_updateRecord = nullptr;
// A held component was reached while recording.
bool g_heldRecorded = false;

// In wrapping arithmetic: the most negative colour stays itself.
int32_t Negate(int32_t value) { return int32_t(0u - uint32_t(value)); }

}  // namespace

// ---- the pass

void CGUIComponent::Update(int32_t time, int32_t fastTime, const SDrawState& parentState, int32_t growWidth,
                           int32_t growHeight) {
    UpdateAtDepth(time, fastTime, parentState, growWidth, growHeight, 1);
}

bool CGUIComponent::RecordUpdates(std::vector<CGUIComponent*>* list) {
    const bool held = g_heldRecorded;
    g_updateRecord = list;
    g_heldRecorded = false;
    return held;
}

void CGUIComponent::UpdateFromParent(int32_t time, int32_t fastTime, const CGUIComponent& parent) {
    if (parent.m_updateDepth >= kMaxUpdateDepth) return;
    SDrawState state = parent.m_drawState;
    state.Transform.InverseScale(parent.m_childScaleX, parent.m_childScaleY, state.Projection.get());
    UpdateAtDepth(time, fastTime, state, 0, 0, parent.m_updateDepth + 1);
}

void CGUIComponent::UpdateAtDepth(int32_t time, int32_t fastTime, const SDrawState& parentState, int32_t growWidth,
                                  int32_t growHeight, int32_t depth) {
    CGUIModel& m = m_model;
    m_updatePending = false;
    m_updateDepth = depth;
    // What the pass of a component of the tree marks on its way is its own
    // for the next frame; a control's own parts mark for the control.
    const CComponentUpdateScope marks(m_owner ? frame_detail::g_updatingComponent : this);
    // A lock of 1 buys one more update; anything above it holds the state.
    if (m.UpdateLock == 1) {
        m.UpdateLock = 2;
        MarkFrameUnsteady();
    } else if (m.UpdateLock != 0) {
        if (g_updateRecord && !m_owner) g_heldRecorded = true;
        return;
    }
    m_passNumber = ++frame_detail::g_componentPasses;
    if (g_updateRecord && !m_owner) g_updateRecord->push_back(this);
    const int32_t t = m.SpeedUp ? fastTime : time;
    UpdateOnCursorDisplay(t);

    // Anchors: a layout box that lays nothing out passes the growth through.
    CGUIView* view = GetView();
    // What the next frame may compose differently with no writer marking it:
    // a growing panel, the state of a control or of another component's
    // cursor read through a link, and a view that changes on its own.
    if (growWidth != 0 || growHeight != 0 || m.OnCursorShowLink != 0 || m.ScrollXLink != 0 || m.ScrollYLink != 0 ||
        m.ScrollAlphaLink != 0 || m.CheckBoxShowLink != 0 || (view && !view->IsSteady()))
        MarkFrameUnsteady();
    const bool passThrough = view && m_viewEntry.layoutType && view->GetType(1) == viewtype::kLayoutBox &&
                             m_viewEntry.layoutType(*view) == 0;
    int32_t viewGrowWidth = growWidth;
    int32_t viewGrowHeight = growHeight;
    if (!passThrough) {
        const std::array<bool, 4>& a = m.Anchor;
        const bool moveX = growWidth != 0 && !a[2] && a[3];
        const bool moveY = growHeight != 0 && !a[0] && a[1];
        if (moveX || moveY)
            SetPos(GetPosX() + (moveX ? float(growWidth) : 0.0f), GetPosY() + (moveY ? float(growHeight) : 0.0f));
        viewGrowWidth = a[2] && a[3] ? growWidth : 0;
        viewGrowHeight = a[0] && a[1] ? growHeight : 0;
    }

    const bool subtract = m.SubColorMode;
    std::shared_ptr<CGUIComponent> clipper = GetAlphaClipper();
    // The mask is the clipper's sprite as it stands at composition: one that
    // changes on its own, in a layer of its own, may replace it unmarked.
    if (clipper && clipper->GetView() && !clipper->GetView()->IsSteady()) MarkFrameUnsteady();
    // Composed in place: assigned over the last frame's state, whose shared
    // references are mostly the parent's already and are not counted again.
    // Nothing reads the component's own state before the view's update.
    SDrawState& state = m_drawState;
    state = parentState;
    const bool visible = m.Show && m.ShowOnEditor && (!m.MessageWindowShowLink || parentState.MessageWindowShow) &&
                         IsShownByLinkedCheckBox();
    const float alphaFactor = m.MessageWindowEffectLink ? parentState.MessageWindowAlphaRate : 1.0f;
    const float colorFactor = m.MessageWindowEffectLink ? parentState.MessageWindowColorRate : 1.0f;
    const float rate = m.OnCursorShowRate * GetLinkedScrollRate(m.ScrollAlphaLink);

    SComposeValues v;
    v.alpha = common::FloatToInt(float(m.Alpha) * rate * alphaFactor);
    v.mulColorR = common::FloatToInt(float(m.MulColorR) * colorFactor);
    v.mulColorG = common::FloatToInt(float(m.MulColorG) * colorFactor);
    v.mulColorB = common::FloatToInt(float(m.MulColorB) * colorFactor);
    v.addColorR = subtract ? Negate(m.AddColorR) : m.AddColorR;
    v.addColorG = subtract ? Negate(m.AddColorG) : m.AddColorG;
    v.addColorB = subtract ? Negate(m.AddColorB) : m.AddColorB;
    v.x = GetDrawX() + m_layoutOffsetX + m_scriptOffsetX;
    v.y = GetDrawY() + m_layoutOffsetY + m_scriptOffsetY;
    v.scaleX = m.ScaleX;
    v.scaleY = m.ScaleY;
    v.areaX = m.AreaX;
    v.areaY = m.AreaY;
    v.areaWidth = m.AreaWidth;
    v.areaHeight = m.AreaHeight;
    v.angleX = m.AngleX;
    v.angleY = m.AngleY;
    v.angleZ = m.AngleZ;
    v.originX = m.OriginX;
    v.originY = m.OriginY;
    v.originType = m.OriginType;
    v.reverseLR = m.ReverseLR;
    v.reverseTB = m.ReverseTB;
    v.drawFilterType = m.DrawFilterType;
    v.textureFilterType = m.TextureFilterType;
    v.textureAddressType = m.TextureAddressType;
    v.visible = visible;
    ComposeDrawState(state, v, std::move(clipper));
    if (!m_inheritsClipping) state.ResetClip();

    // The view's own scale reaches its sprites, not its children.
    const float scaleX = view ? view->GetScaleX(1) : 1.0f;
    const float scaleY = view ? view->GetScaleY(1) : 1.0f;
    m_childScaleX = scaleX;
    m_childScaleY = scaleY;
    state.Transform.Scale(scaleX, scaleY, state.Projection.get());
    if (m.GazePointUpdate) ScreenPoint(0.0f, 0.0f, state.Transform.CenterX, state.Transform.CenterY, state);
    if (m.ClipEnable) {
        float x = 0.0f, y = 0.0f;
        ScreenPoint(0.0f, 0.0f, x, y, state);
        const float s = GetWindowScale();
        state.IntersectClip(common::CRect(common::FloatToInt((float(m.ClipX) * m.ScaleX + x) * s),
                                          common::FloatToInt((float(m.ClipY) * m.ScaleY + y) * s),
                                          common::FloatToInt(float(m.ClipWidth) * m.ScaleX * s),
                                          common::FloatToInt(float(m.ClipHeight) * m.ScaleY * s)));
    }
    if (view) view->Update(t, m_drawState, viewGrowWidth, viewGrowHeight);

    // Anchors below react to the growth of the nearest panel or form since
    // the last pass.
    int32_t childGrowWidth = 0;
    int32_t childGrowHeight = 0;
    if (passThrough) {
        childGrowWidth = growWidth;
        childGrowHeight = growHeight;
    } else if (IsPanelOrForm()) {
        CGUIView* panel = GetView();
        childGrowWidth = int32_t(uint32_t(panel->GetWidth(1)) - uint32_t(m_panelWidth));
        childGrowHeight = int32_t(uint32_t(panel->GetHeight(1)) - uint32_t(m_panelHeight));
        RememberViewSize();
    }
    if (m.Children.empty() || !m_map) return;
    if (depth >= kMaxUpdateDepth) {
        if (!m_depthReported) WriteLogLine(common::Format(EngineText(EEngineText::TreeTooDeep), m_number));
        m_depthReported = true;
        return;
    }
    SDrawState childState = m_drawState;
    childState.Transform.InverseScale(scaleX, scaleY, childState.Projection.get());
    // By index: the list is read again after each child's update.
    for (size_t i = 0; i < m.Children.size(); ++i) {
        if (const std::shared_ptr<CGUIComponent> child = m_map->FindComponent(m.Children[i]))
            child->UpdateAtDepth(time, fastTime, childState, childGrowWidth, childGrowHeight, depth + 1);
    }
}

void CGUIComponent::UpdateOnCursorDisplay(int32_t time) {
    CGUIModel& m = m_model;
    const int32_t link = m.OnCursorShowLink;
    const std::shared_ptr<CGUIComponent> linked = link != 0 && m_map ? m_map->FindComponent(link) : nullptr;
    if (!linked) {
        m.OnCursorShowRate = 1.0f;
        return;
    }
    CGUIView* view = linked->GetView();
    const bool active = view && view->IsCursorOn();
    // A fade time of 0 or less has no pace: the rate jumps.
    if (m_onCursorFadeTime <= 0) {
        m.OnCursorShowRate = active ? 1.0f : 0.0f;
        return;
    }
    const float step = float(time) / float(m_onCursorFadeTime);
    m.OnCursorShowRate = std::clamp(m.OnCursorShowRate + (active ? step : -step), 0.0f, 1.0f);
}

// ---- the links

float CGUIComponent::GetLinkedScrollRate(int32_t number) const {
    const std::shared_ptr<CGUIComponent> linked = number != 0 && m_map ? m_map->FindComponent(number) : nullptr;
    if (!linked) return 1.0f;
    switch (linked->GetViewType(1)) {
    case 2: return linked->GetVScrollRate();
    case 3: return linked->GetHScrollRate();
    case 12: return linked->GetVSliderRate();
    case 13: return linked->GetHSliderRate();
    default: return 1.0f;
    }
}

bool CGUIComponent::IsShownByLinkedCheckBox() const {
    const int32_t link = m_model.CheckBoxShowLink;
    const std::shared_ptr<CGUIComponent> linked = link != 0 && m_map ? m_map->FindComponent(link) : nullptr;
    if (!linked || linked->GetViewType(1) != viewtype::kCheckBox) return true;
    return linked->IsCheckBoxChecked();
}

std::shared_ptr<CGUIComponent> CGUIComponent::GetAlphaClipper() const {
    const int32_t number = m_model.AlphaClipper;
    std::shared_ptr<CGUIComponent> clipper = number != 0 && m_map ? m_map->FindComponent(number) : nullptr;
    if (!clipper || !clipper->m_model.ShowOnEditor) return nullptr;
    return clipper;
}

std::shared_ptr<dalvet::CSprite> CGUIComponent::GetClipSurface() const {
    CGUIView* view = GetView();
    return view && m_viewEntry.clipSurface ? m_viewEntry.clipSurface(*view) : nullptr;
}

// ---- the control readers

int32_t CGUIComponent::ScrollPositionOf(int32_t type) const {
    CGUIView* view = GetView();
    if (!view || view->GetType(1) != type || !m_viewEntry.scrollPosition) return 0;
    return m_viewEntry.scrollPosition(*view);
}

float CGUIComponent::ScrollRateOf(int32_t type) const {
    CGUIView* view = GetView();
    if (!view || view->GetType(1) != type || !m_viewEntry.scrollRate) return 0.0f;
    return m_viewEntry.scrollRate(*view);
}

bool CGUIComponent::IsCheckBoxChecked() const {
    CGUIView* view = GetView();
    return view && view->GetType(1) == viewtype::kCheckBox && m_viewEntry.isChecked && m_viewEntry.isChecked(*view);
}

// ---- what the engine asks of parts views

void CGUIComponent::CollectSprites(int32_t state, std::vector<dalvet::CSprite*>& list) const {
    CGUIView* view = GetView();
    if (view && m_viewEntry.collectSprites) m_viewEntry.collectSprites(*view, state, list);
}

bool CGUIComponent::SetDrawPlugin(IGraphPlugin* plugin) {
    MarkDrawnChanged();
    CGUIView* view = GetView();
    return view && m_viewEntry.setDrawPlugin && m_viewEntry.setDrawPlugin(*view, plugin);
}

bool CGUIComponent::ClearDrawPlugin() {
    MarkDrawnChanged();
    CGUIView* view = GetView();
    return view && m_viewEntry.clearDrawPlugin && m_viewEntry.clearDrawPlugin(*view);
}

bool CGUIComponent::DetachDrawPlugin(IGraphPlugin* plugin) {
    MarkDrawnChanged();
    CGUIView* view = GetView();
    return view && m_viewEntry.detachDrawPlugin && m_viewEntry.detachDrawPlugin(*view, plugin);
}

}  // namespace partsengine
