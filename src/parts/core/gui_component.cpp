#include "parts/core/gui_component.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "parts/core/controller_link.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component_walk.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_model.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"

namespace partsengine {

namespace {

// Z values add up the tree; sums wrap as the machine arithmetic does.
int32_t AddZ(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

std::shared_ptr<CGUIComponent> CGUIComponent::Create(int32_t number, CPartsListMap* map, SPartsContext* context,
                                                     CGUIComponent* owner) {
    auto component = std::make_shared<CGUIComponent>(SConstruct{}, number, map, context, owner);
    // Every component starts with a parts view without a sprite; made once
    // the component can hand out shared pointers to itself.
    component->CreateView(kPartsViewType, 1);
    return component;
}

CGUIComponent::CGUIComponent(SConstruct, int32_t number, CPartsListMap* map, SPartsContext* context,
                             CGUIComponent* owner)
    : m_number(number), m_map(map), m_owner(owner), m_context(context) {
    m_subject.SetDefaultSender(this);
    m_screenKey.Component = this;
}

CGUIComponent::~CGUIComponent() {
    // What other components keep of the tree may name this one.
    MarkTreeShapeChanged();
    if (CGUIComponent* root = GetLayerRoot(); root && root->m_controller) root->m_controller->ForgetComponent(*this);
    if (m_map) m_map->GetAlphaClipperManager().ReleaseUse(m_model.AlphaClipper);
    DetachFromTree();
    ReleaseView();
}

void CGUIComponent::SetDebugName(const std::string& name) {
    if (AreDebugNamesKept())
        m_debugName = name;
    else
        m_debugName.clear();
}

size_t CGUIComponent::WalkBudget() const { return (m_map ? m_map->GetComponentCount() : 0) + 1; }

// ---- tree

std::shared_ptr<CGUIComponent> CGUIComponent::FindParent() const {
    if (m_model.ParentNumber <= 0 || !m_map) return nullptr;
    return m_map->FindComponent(m_model.ParentNumber);
}

std::vector<std::shared_ptr<CGUIComponent>> CGUIComponent::GetChildren() const {
    std::vector<std::shared_ptr<CGUIComponent>> children;
    if (!m_map) return children;
    for (const int32_t number : m_model.Children)
        if (auto child = m_map->FindComponent(number)) children.push_back(std::move(child));
    return children;
}

int32_t CGUIComponent::GetChildIndex(int32_t number) const {
    const size_t at = m_model.Children.IndexOf(number);
    return at == m_model.Children.size() ? -1 : int32_t(at);
}

namespace {

uint64_t g_layerRootSteps = 0;

}  // namespace

uint64_t CGUIComponent::LayerRootSteps() { return g_layerRootSteps; }

CGUIComponent* CGUIComponent::GetLayerRoot() {
    CGUIComponent* c = this;
    while (!c->m_controller && c->m_owner) c = c->m_owner;
    if (c->m_controller) return c;
    // The owners of the ancestors are not consulted. Every form of a pass
    // asks, and forms hung below a chain 1,000 deep walked it each: during a
    // pass the answer is kept by each component the walk meets while the pass
    // and the tree's shape stand (a component going away changes the shape),
    // and a later walk stops at the first that keeps one.
    const bool keep = IsPartsUpdateRunning();
    const uint64_t pass = frame_detail::g_layerUpdates;
    const uint64_t shape = TreeShapeGeneration();
    const auto kept = [keep, pass, shape](const CGUIComponent& k) {
        return keep && k.m_rootPass == pass && k.m_rootShape == shape;
    };
    if (kept(*c)) return c->m_rootAbove;
    CGUIComponent* root = nullptr;
    const CGUIComponent* stop = nullptr;
    std::shared_ptr<CGUIComponent> parent = c->FindParent();
    for (size_t steps = WalkBudget(); parent && steps > 0; --steps) {
        ++g_layerRootSteps;
        if (parent->m_controller || kept(*parent)) {
            root = parent->m_controller ? parent.get() : parent->m_rootAbove;
            stop = parent.get();
            break;
        }
        parent = parent->FindParent();
    }
    if (!keep) return root;
    // The same walk again, each component met keeping the answer (none for
    // the components of a ring, whose walk its budget stopped).
    CGUIComponent* node = c;
    std::shared_ptr<CGUIComponent> hold;
    for (size_t steps = WalkBudget(); node && node != stop && steps > 0; --steps) {
        ++g_layerRootSteps;
        node->m_rootPass = pass;
        node->m_rootShape = shape;
        node->m_rootAbove = root;
        hold = node->FindParent();
        node = hold.get();
    }
    return root;
}

void CGUIComponent::MarkChanged() {
    ForgetKeptZ();
    if (!MarkInLayer()) MarkDrawnChanged();
}

bool CGUIComponent::MarkInLayer() {
    if (!m_map || m_map->GetAlphaClipperManager().GetEntryCount() != 0) return false;
    // Its layer updates it at the next frame already.
    if (m_updatePending) return true;
    // The tree a layer's update walks is the parents' one, up to a root
    // that has no parent itself. Every write marks, so the walk is held to
    // what real trees nest: a deeper component marks every layer instead,
    // or writing each part of a deep chain would cost the chain's square.
    constexpr size_t kLayerMarkWalk = 64;
    CGUIComponent* c = this;
    // What the layer updates again: this one, or the topmost view above it
    // other than a part's (a layout box places its children, a panel or a
    // control may size itself by them).
    CGUIComponent* entry = this;
    std::shared_ptr<CGUIComponent> hold;
    for (size_t steps = std::min(WalkBudget(), kLayerMarkWalk); steps > 0; --steps) {
        if (c->m_owner) break;
        if (c->m_controller) {
            if (c->m_model.ParentNumber > 0) break;
            if (entry == c) {
                c->m_controller->MarkLayerChanged();
            } else if (!entry->m_updatePending) {
                entry->m_updatePending = true;
                entry->m_markedIn = c->m_controller;
                c->m_controller->MarkComponentChanged(*entry);
            }
            return true;
        }
        if (c != this && !c->IsPartsView()) entry = c;
        hold = c->FindParent();
        if (!hold) break;
        c = hold.get();
    }
    return false;
}

namespace frame_detail {

bool MarkUpdatingComponent() { return g_updatingComponent && g_updatingComponent->MarkInLayer(); }

}  // namespace frame_detail

int32_t CGUIComponent::GetTopOwnerNumber() const {
    const CGUIComponent* c = this;
    while (c->m_owner) c = c->m_owner;
    return c->m_number;
}

bool CGUIComponent::IsInActiveController() {
    CGUIComponent* root = GetLayerRoot();
    if (!root || !m_map || !m_map->GetControllerStack()) return false;
    return root->m_number == m_map->GetControllerStack()->GetTopRootNumber();
}

// ---- views

int32_t CGUIComponent::GetViewType(int32_t state) const {
    CGUIView* view = GetView();
    return view ? view->GetType(state) : -1;
}

bool CGUIComponent::IsPanelOrForm() const {
    const int32_t type = GetViewType(1);
    return type == 14 || type == 15;
}

void CGUIComponent::RememberViewSize() {
    if (!IsPanelOrForm()) return;
    CGUIView* view = GetView();
    m_panelWidth = view->GetWidth(1);
    m_panelHeight = view->GetHeight(1);
}

bool CGUIComponent::HasOwnSize() const {
    const int32_t type = GetViewType(1);
    return (type >= 0 && type <= 7) || (type >= 11 && type <= 15) || type == 25;
}

bool CGUIComponent::HitTest(int32_t x, int32_t y, bool flag) const {
    CGUIView* view = GetView();
    return view && view->HitTest(x, y, flag);
}

bool CGUIComponent::HasParent() const { return PeekParent() != nullptr; }

CGUIComponent* CGUIComponent::PeekParent() const {
    if (m_model.ParentNumber <= 0 || !m_map) return nullptr;
    return m_map->PeekComponent(m_model.ParentNumber);
}

int32_t CGUIComponent::GetParentViewState() const {
    const CGUIComponent* parent = PeekParent();
    CGUIView* view = parent ? parent->GetView() : nullptr;
    return view ? view->GetState() : 1;
}

int32_t CGUIComponent::GetDisplayState() const {
    const CGUIComponent* parent = PeekParent();
    if (parent && parent->GetViewType(1) >= kPartsViewType) return GetParentViewState();
    CGUIView* view = GetView();
    return view ? view->GetState() : 1;
}

bool CGUIComponent::IsViewOfType(int32_t type, int32_t state) const {
    CGUIView* view = GetView();
    if (!view) return false;
    return type > kPartsViewType ? view->GetType(state) == type : view->GetViewType() == type;
}

void CGUIComponent::CreateView(int32_t type, int32_t state) {
    // A negative type would leave no view; it asks for the parts view.
    if (type < 0) type = kPartsViewType;
    // The typed accessors come through here on every call: handing out the
    // view it has already changes nothing a frame draws. What is written
    // through the view marks where it is written.
    if (IsViewOfType(type, state)) return;
    MarkDrawnChanged();
    CGUIView* current = GetView();
    if (current && type >= kPartsViewType && current->GetViewType() >= kPartsViewType) {
        // Sprite kinds change inside the parts view; its other states stay.
        PrepareSprite(type, state);
        return;
    }
    ReleaseView();
    const int32_t viewType = std::min(type, kPartsViewType);
    const SViewType& entry = GetViewTypeEntry(viewType);
    m_viewEntry = entry;
    m_view.Attach(entry.create(*this, viewType));
    if (CGUIView* view = GetView(); view && m_map) {
        m_heardDescendantEvents = view->GetHeardDescendantEvents();
        m_map->CountDescendantHearer(m_heardDescendantEvents, true);
    }
    if (type > kPartsViewType && type <= 30) PrepareSprite(type, state);
    RememberViewSize();
}

void CGUIComponent::PrepareSprite(int32_t kind, int32_t state) {
    MarkDrawnChanged();
    CGUIView* view = GetView();
    if (view && m_viewEntry.prepareSprite) m_viewEntry.prepareSprite(*view, kind, state);
}

CGUIView* CGUIComponent::ViewOfType(int32_t type) {
    CreateView(type, 1);
    return GetView();
}

void CGUIComponent::ReleaseView() {
    MarkDrawnChanged();
    if (GetView() && m_map) m_map->CountDescendantHearer(m_heardDescendantEvents, false);
    m_heardDescendantEvents = 0;
    m_view.Reset();
}

void CGUIComponent::ResetToPartsView() {
    ReleaseView();
    CreateView(kPartsViewType, 1);
}

// ---- events

void CGUIComponent::OnEvent(IEventSender*, IEventArgs* args) {
    // An observer may drop the last other reference to this component.
    const std::shared_ptr<CGUIComponent> self = weak_from_this().lock();
    m_subject.Notify(args, nullptr);
    if (std::shared_ptr<CGUIComponent> parent = FindParent()) parent->BubbleEvent(this, this, args);
}

void CGUIComponent::BubbleEvent(CGUIComponent* child, IEventSender* sender, IEventArgs* args) {
    // No view on the way would act on it: the walk up is left out.
    if (m_map && args && !m_map->HearsFromDescendants(args->GetType())) return;
    std::shared_ptr<CGUIComponent> hold = weak_from_this().lock();
    CGUIComponent* ancestor = this;
    for (size_t steps = WalkBudget(); ancestor && steps > 0; --steps) {
        // Nothing stops the bubbling: what the view answers is not looked at.
        if (CGUIView* view = ancestor->GetView()) view->OnDescendantEvent(child, sender, args);
        std::shared_ptr<CGUIComponent> parent = ancestor->FindParent();
        child = ancestor;
        ancestor = parent.get();
        hold = std::move(parent);
    }
}

void CGUIComponent::GainFocus() {
    MarkDrawnChanged();
    if (CGUIView* view = GetView()) view->BeginTextInput();
    SFocusEventArgs args;
    OnEvent(nullptr, &args);
}

void CGUIComponent::LoseFocus() {
    MarkDrawnChanged();
    if (CGUIView* view = GetView()) view->EndTextInput();
    SLostFocusEventArgs args;
    OnEvent(nullptr, &args);
}

std::shared_ptr<CGUIComponent> CGUIComponent::FindFocused() {
    if (CGUIView* view = GetView(); view && view->HasFocus()) return shared_from_this();
    CGUIComponent* found = nullptr;
    PeekDescendants(0, [&](CGUIComponent* c, const CGUIComponent&, int32_t, int32_t&) {
        CGUIView* view = c->GetView();
        if (view && view->HasFocus()) found = c;
        return !found;
    });
    return found ? found->shared_from_this() : nullptr;
}

void CGUIComponent::CollectDescendants(std::vector<CGUIComponent*>& list) const {
    PeekDescendants(0, [&list](CGUIComponent* c, const CGUIComponent&, int32_t, int32_t&) {
        list.push_back(c);
        return true;
    });
}

void CGUIComponent::ResetViewStateTree() {
    MarkDrawnChanged();
    if (CGUIView* view = GetView()) view->SetFocus(false);
    WalkDescendants(0, [](const std::shared_ptr<CGUIComponent>& c, const CGUIComponent&, int32_t, int32_t&) {
        if (CGUIView* view = c->GetView()) view->SetFocus(false);
        return true;
    });
}

// ---- geometry

namespace {

uint64_t g_parentZSteps = 0;
uint64_t g_maxZVisits = 0;
uint64_t g_modelWrites = 0;

// Changes when a model was written, the tree's shape or anything drawn
// changed (a tree operation or a record's load marks that) or a layer's
// update ran since the last ask: what was kept before is not read.
uint64_t KeptZEpoch() {
    static std::array<uint64_t, 4> seen{};
    static uint64_t epoch = 1;
    const std::array<uint64_t, 4> now{g_modelWrites, TreeShapeGeneration(), frame_detail::g_drawnChanges,
                                      frame_detail::g_layerUpdates};
    if (now != seen) {
        seen = now;
        ++epoch;
    }
    return epoch;
}

}  // namespace

uint64_t CGUIComponent::ParentZSteps() { return g_parentZSteps; }

uint64_t CGUIComponent::MaxZVisits() { return g_maxZVisits; }

void CGUIComponent::ForgetKeptZ() { ++g_modelWrites; }

int32_t CGUIComponent::GetAbsoluteZ() const {
    // A script may ask every part of a chain 2,000 deep for its Z each
    // frame: a walk to the root for each cost the depth at every part. The
    // answer is kept by each component the walk meets until a model is
    // written or the tree changes, and a later walk stops at the first that
    // keeps one. Inside a layer's update the views write models through
    // references they hold, so nothing is kept or read there.
    const bool keep = !IsPartsUpdateRunning();
    const uint64_t epoch = keep ? KeptZEpoch() : 0;
    if (keep && m_zEpoch == epoch) return m_keptZ;
    std::vector<const CGUIComponent*> path{this};
    std::vector<std::shared_ptr<CGUIComponent>> hold;
    int32_t z = 0;
    bool whole = true;
    std::shared_ptr<CGUIComponent> parent = FindParent();
    for (size_t steps = WalkBudget(); parent; --steps) {
        if (keep && parent->m_zEpoch == epoch) {
            z = parent->m_keptZ;
            break;
        }
        if (steps == 0) {
            // A ring of parents, which its budget stops: nothing is kept.
            whole = false;
            break;
        }
        ++g_parentZSteps;
        path.push_back(parent.get());
        hold.push_back(parent);
        parent = parent->FindParent();
    }
    for (auto at = path.rbegin(); at != path.rend(); ++at) {
        z = AddZ((*at)->m_model.PosZ, z);
        if (keep && whole) {
            (*at)->m_keptZ = z;
            (*at)->m_zEpoch = epoch;
        }
    }
    return z;
}

// The sums wrap, so the parents' sum is the component's less its own.
int32_t CGUIComponent::GetParentZ() const { return int32_t(uint32_t(GetAbsoluteZ()) - uint32_t(m_model.PosZ)); }

namespace {

// A child's absolute Z from the walk's parent when the child names that
// parent, as it does in a linked tree; from its own parents otherwise.
int32_t ChildAbsoluteZ(const CGUIComponent& child, const CGUIComponent& parent, int32_t parentZ) {
    if (parent.GetNumber() > 0 && child.GetModel().ParentNumber == parent.GetNumber() &&
        child.GetMap()->PeekComponent(parent.GetNumber()) == &parent)
        return AddZ(child.GetModel().PosZ, parentZ);
    return child.GetAbsoluteZ();
}

}  // namespace

int32_t CGUIComponent::GetMaxZ() const { return MaxZFrom(GetAbsoluteZ()); }

CGUIComponent::SZRange CGUIComponent::GetZRangeUnder(const CGUIComponent& parent, int32_t parentZ) const {
    const int32_t own = ChildAbsoluteZ(*this, parent, parentZ);
    return SZRange{own, MaxZFrom(own)};
}

int32_t CGUIComponent::MaxZFrom(int32_t own) const {
    // A script may ask every part of a deep chain for its subtree's largest
    // Z each frame, and a walk of each subtree cost the chain's square. The
    // walk keeps each subtree's answer it finishes, with the Z the subtree's
    // top had, until a model is written or the tree changes, and a later
    // walk takes a kept one where its top has that Z again. Nothing is kept
    // or read inside a layer's update (see GetAbsoluteZ), nor once the
    // budget stopped the walk (a loop of children lists).
    const bool keep = !IsPartsUpdateRunning();
    const uint64_t epoch = keep ? KeptZEpoch() : 0;
    const auto kept = [keep, epoch](const CGUIComponent& c, int32_t z) {
        return keep && c.m_maxEpoch == epoch && c.m_maxOwn == z;
    };
    if (kept(*this, own)) return m_keptMax;
    if (!m_map) return own;
    struct SFrame {
        const CGUIComponent* node;
        std::shared_ptr<CGUIComponent> hold;
        size_t next;
        int32_t z;
        int32_t best;
    };
    std::vector<SFrame> stack;
    stack.push_back({this, nullptr, 0, own, own});
    size_t budget = WalkBudget();
    while (!stack.empty()) {
        SFrame& frame = stack.back();
        const CChildNumbers& children = frame.node->m_model.Children;
        if (frame.next >= children.size()) {
            if (keep) {
                frame.node->m_maxEpoch = epoch;
                frame.node->m_maxOwn = frame.z;
                frame.node->m_keptMax = frame.best;
            }
            const int32_t best = frame.best;
            stack.pop_back();
            if (stack.empty()) return best;
            stack.back().best = std::max(stack.back().best, best);
            continue;
        }
        std::shared_ptr<CGUIComponent> child = m_map->FindComponent(children[frame.next++]);
        if (!child) continue;
        if (budget == 0) break;
        --budget;
        ++g_maxZVisits;
        const int32_t z = ChildAbsoluteZ(*child, *frame.node, frame.z);
        if (kept(*child, z)) {
            frame.best = std::max(frame.best, child->m_keptMax);
            continue;
        }
        const CGUIComponent* node = child.get();
        stack.push_back({node, std::move(child), 0, z, z});
    }
    // The budget stopped the walk: the largest of what it met.
    int32_t best = own;
    for (const SFrame& frame : stack) best = std::max(best, frame.best);
    return best;
}

namespace {

// The picture size positions given as rates are fractions of, in window
// pixels divided by the window scale.
float RateWidth() { return ToViewFloat(float(GetViewSize().width)); }
float RateHeight() { return ToViewFloat(float(GetViewSize().height)); }

}  // namespace

void CGUIComponent::SetPos(float x, float y) {
    if (m_model.PosByRate) {
        x /= RateWidth();
        y /= RateHeight();
    }
    // Scripts and controls set the position they already hold every frame.
    if (m_model.PosX == x && m_model.PosY == y) return;
    MarkChanged();
    m_model.PosX = x;
    m_model.PosY = y;
}

float CGUIComponent::GetPosX() const { return m_model.PosByRate ? m_model.PosX * RateWidth() : m_model.PosX; }

float CGUIComponent::GetPosY() const { return m_model.PosByRate ? m_model.PosY * RateHeight() : m_model.PosY; }

int32_t CGUIComponent::GetLinkedScrollPos(int32_t number) const {
    if (number == 0 || !m_map) return 0;
    const std::shared_ptr<CGUIComponent> linked = m_map->FindComponent(number);
    if (!linked) return 0;
    const int32_t type = linked->GetViewType(1);
    if (type != 2 && type != 3 && type != 12 && type != 13) return 0;
    CGUIView* view = linked->GetView();
    return linked->m_viewEntry.scrollPosition ? linked->m_viewEntry.scrollPosition(*view) : 0;
}

float CGUIComponent::GetDrawX() const { return GetPosX() - float(GetLinkedScrollPos(m_model.ScrollXLink)); }

float CGUIComponent::GetDrawY() const { return GetPosY() - float(GetLinkedScrollPos(m_model.ScrollYLink)); }

void CGUIComponent::ScreenPoint(float x, float y, float& outX, float& outY, const SDrawState& state) const {
    Vector2 point{x, y};
    LocalToScreen(point, 0.0f, 0.0f, state.Transform.Matrix, state.Projection.get());
    outX = ToViewFloat(point.x);
    outY = ToViewFloat(point.y);
}

void CGUIComponent::GetScreenPos(float& x, float& y) const { ScreenPoint(0.0f, 0.0f, x, y, m_drawState); }

float CGUIComponent::GetScreenX() const {
    float x = 0.0f, y = 0.0f;
    GetScreenPos(x, y);
    return x;
}

float CGUIComponent::GetScreenY() const {
    float x = 0.0f, y = 0.0f;
    GetScreenPos(x, y);
    return y;
}

void CGUIComponent::GetOriginOffset(int32_t width, int32_t height, int32_t& x, int32_t& y) const {
    // Mode 0 and modes above 9 give no offset.
    x = GetAlignOffsetX(m_model.OriginType, width);
    y = GetAlignOffsetY(m_model.OriginType, height);
}

void CGUIComponent::GetScreenCorners(float (&corners)[8], int32_t state) const {
    int32_t w = 0, h = 0;
    if (CGUIView* view = GetView()) view->GetSize(w, h, state);
    int32_t ox = 0, oy = 0;
    GetOriginOffset(w, h, ox, oy);
    const float x0 = float(ox), y0 = float(oy);
    const float x1 = float(int64_t(ox) + w), y1 = float(int64_t(oy) + h);
    Vector2 points[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    const SDrawTransform& t = m_drawState.Transform;
    ProjectRectCorners(t.Matrix, points, t.CenterX, t.CenterY, m_drawState.Projection.get());
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = ToViewFloat(points[i].x);
        corners[2 * i + 1] = ToViewFloat(points[i].y);
    }
}

void CGUIComponent::GetOriginScreenPos(float& x, float& y, const SDrawState& state, int32_t viewState) const {
    int32_t w = 0, h = 0;
    if (CGUIView* view = GetView()) view->GetSize(w, h, viewState);
    int32_t ox = 0, oy = 0;
    GetOriginOffset(w, h, ox, oy);
    Vector2 point{float(ox), float(oy)};
    LocalToScreen(point, state.Transform.CenterX, state.Transform.CenterY, state.Transform.Matrix,
                  state.Projection.get());
    x = ToViewFloat(point.x);
    y = ToViewFloat(point.y);
}

void CGUIComponent::CollectTransforms(std::vector<STransformEntry>& list) const {
    const CGUIComponent* c = this;
    std::shared_ptr<CGUIComponent> hold;
    for (size_t steps = WalkBudget(); c && steps > 0;) {
        const CGUIModel& m = c->m_model;
        STransformEntry entry;
        entry.flipHorizontal = m.ReverseLR;
        entry.flipVertical = m.ReverseTB;
        entry.originX = m.OriginX;
        entry.originY = m.OriginY;
        entry.x = c->GetDrawX() + c->m_layoutOffsetX + c->m_scriptOffsetX;
        entry.y = c->GetDrawY() + c->m_layoutOffsetY + c->m_scriptOffsetY;
        entry.scaleX = m.ScaleX;
        entry.scaleY = m.ScaleY;
        entry.rotateX = m.AngleX;
        entry.rotateY = m.AngleY;
        entry.rotateZ = m.AngleZ;
        list.push_back(entry);
        if (c->m_owner) {
            c = c->m_owner;
            continue;
        }
        hold = c->FindParent();
        c = hold.get();
        --steps;
    }
}

void CGUIComponent::RefreshScreenKey() {
    const SDrawState& s = m_drawState;
    LocalToScreenPoint(m_screenKey, GetAbsoluteZ(), s.Transform.Matrix, s.Projection.get());
}

void CGUIComponent::RefreshScreenKeyUnder(const CGUIComponent& parent) {
    const SDrawState& s = m_drawState;
    LocalToScreenPoint(m_screenKey, AddZ(m_model.PosZ, parent.m_screenKey.Z), s.Transform.Matrix, s.Projection.get());
}

bool CGUIComponent::CollectScreenRecords(std::vector<SComponentScreenKey*>& list) {
    RefreshScreenKey();
    bool linked = m_number > 0;
    PeekDescendants(m_screenKey.Z, [&](CGUIComponent* c, const CGUIComponent& parent, int32_t parentZ, int32_t& z) {
        linked = linked && c->m_model.ParentNumber == parent.m_number && c->m_map->PeekComponent(parent.m_number) == &parent;
        z = ChildAbsoluteZ(*c, parent, parentZ);
        const SDrawState& s = c->m_drawState;
        LocalToScreenPoint(c->m_screenKey, z, s.Transform.Matrix, s.Projection.get());
        list.push_back(&c->m_screenKey);
        return true;
    });
    return linked;
}

// ---- model operations

void CGUIComponent::SetModelMultiplyColor(const common::SColor& color) {
    SetModelValue(&CGUIModel::MulColorR, int32_t(CGUIModel::ClampColor(color.r)));
    SetModelValue(&CGUIModel::MulColorG, int32_t(CGUIModel::ClampColor(color.g)));
    SetModelValue(&CGUIModel::MulColorB, int32_t(CGUIModel::ClampColor(color.b)));
}

void CGUIComponent::SetModelAddColor(int32_t r, int32_t g, int32_t b) {
    SetModelValue(&CGUIModel::AddColorR, r);
    SetModelValue(&CGUIModel::AddColorG, g);
    SetModelValue(&CGUIModel::AddColorB, b);
}

void CGUIComponent::SetClipArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    CGUIModel& m = m_model;
    if (m.ClipX == x && m.ClipY == y && m.ClipWidth == width && m.ClipHeight == height) return;
    MarkChanged();
    m.ClipEnable = true;
    m.ClipX = x;
    m.ClipY = y;
    m.ClipWidth = width;
    m.ClipHeight = height;
}

void CGUIComponent::SetInputEnabled(bool enabled) {
    CGUIView* view = GetView();
    const bool losesFocus = !enabled && view && view->HasFocus();
    if (m_model.Focusable == enabled && !losesFocus) return;
    MarkDrawnChanged();
    m_model.Focusable = enabled;
    if (losesFocus) view->SetFocus(false);
}

std::string CGUIComponent::GetSoundName(int32_t index) const {
    // The script passes the index.
    if (index < 0 || index > 3) return std::string();
    return m_model.SoundNames[size_t(index)];
}

bool CGUIComponent::IsTextureSuspended() const {
    for (const CGUIComponent* owner = m_owner; owner; owner = owner->m_owner)
        if (owner->m_model.TextureSuspend) return true;
    return m_model.TextureSuspend;
}

bool CGUIComponent::IsWheelEnabled() const {
    // A component takes the wheel by its view type, by its focus, through
    // its owner, or by its model's switch; with the owner's answer made the
    // same way, any of these along the owner chain counts.
    for (const CGUIComponent* c = this; c; c = c->m_owner) {
        const int32_t type = c->GetViewType(1);
        if (type == 5 || type == 7 || type == 15) return true;
        const bool focusWheel = type == 2 || type == 3 || type == 6 || type == 11 || type == 12 || type == 13;
        CGUIView* view = c->GetView();
        if (focusWheel && view && view->HasFocus()) return true;
        if (c->m_model.WheelEnable) return true;
    }
    return false;
}

namespace {

std::atomic<uint64_t> g_clipperWalkVisits{0};
std::atomic<uint64_t> g_clipperWalks{0};

}  // namespace

uint64_t CGUIComponent::ClipperWalkVisits() { return g_clipperWalkVisits.load(std::memory_order_relaxed); }

bool CGUIComponent::HasAlphaClipperInSubtree() const {
    if (!m_map) return false;
    const CAlphaClipperManager& clippers = m_map->GetAlphaClipperManager();
    if (clippers.GetEntryCount() == 0) return false;
    const uint64_t shape = TreeShapeGeneration();
    if (m_clipperShape == shape) return m_clipperBelow;
    const auto registered = [&clippers](const CGUIComponent& c) {
        return c.m_number > 0 && clippers.IsRegistered(c.m_number);
    };
    // Every layout box of a hidden subtree asks at every pass, so a chain of
    // boxes over many parts cost the chain times the parts (a saved state of
    // a thousand boxes over 63,000 parts took 5.8 s a pass). One walk
    // answers for each component it meets, every box below included, and
    // the answers hold while the shape stands. A walk that meets a component
    // twice (a list shared or a ring, which only a broken tree has) is no
    // walk of a tree: its answer is the walk's that stops at the first
    // clipper or at its budget, as before.
    const uint64_t walk = g_clipperWalks.fetch_add(1, std::memory_order_relaxed) + 1;
    struct SFrame {
        const CGUIComponent* node;
        size_t next;
        bool below;
    };
    std::vector<SFrame> stack;
    m_clipperWalk = walk;
    stack.push_back({this, 0, registered(*this)});
    uint64_t visits = 0;
    bool tree = true;
    while (!stack.empty()) {
        SFrame& frame = stack.back();
        const CChildNumbers& children = frame.node->m_model.Children;
        if (frame.next >= children.size()) {
            const bool below = frame.below;
            frame.node->m_clipperShape = shape;
            frame.node->m_clipperBelow = below;
            stack.pop_back();
            if (!stack.empty()) stack.back().below = stack.back().below || below;
            continue;
        }
        const CGUIComponent* child = m_map->PeekComponent(children[frame.next++]);
        if (!child) continue;
        ++visits;
        if (child->m_clipperWalk == walk) {
            tree = false;
            break;
        }
        child->m_clipperWalk = walk;
        stack.push_back({child, 0, registered(*child)});
    }
    if (tree) {
        g_clipperWalkVisits.fetch_add(visits, std::memory_order_relaxed);
        return m_clipperBelow;
    }
    bool found = false;
    WalkDescendants(0, [&](const std::shared_ptr<CGUIComponent>& c, const CGUIComponent&, int32_t, int32_t&) {
        ++visits;
        found = registered(*c);
        return !found;
    });
    g_clipperWalkVisits.fetch_add(visits, std::memory_order_relaxed);
    return found || registered(*this);
}

}  // namespace partsengine
