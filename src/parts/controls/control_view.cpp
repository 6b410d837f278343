/*
 * Gives controls built out of child components their shared behaviour. A child's event goes
 * through the component set to OnEvent, where the concrete control's HandleEvent decides whether
 * it goes on; what passes is raised on the control's own subject, which the owner component
 * observes. Kinds muted for the control's type are set on that subject at construction. Focus,
 * origin offset and draw charge are worked out from the children and from the size the concrete
 * control reports.
 */
#include "parts/controls/control_view.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "parts/controls/control_view_type.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// One bit for each event code, so codes must lie between 0 and 31; codes 1 and 3 give 2 | 8 = 10.
constexpr uint32_t Bits(std::initializer_list<int32_t> codes) {
    uint32_t bits = 0;
    for (const int32_t c : codes) bits |= 1u << c;
    return bits;
}

// Sets the lowest kGUIEventCount bits; the shift needs that count to stay below 32.
constexpr uint32_t kAllEvents = (1u << kGUIEventCount) - 1;

// Gathers the sprites of the parts the view reports, for states 1 to 3; a state without a sprite
// is skipped.
void CollectControlSprites(CGUIView& view, int32_t, std::vector<dalvet::CSprite*>& list) {
    std::vector<CLLParts*> parts;
    view.CollectParts(parts, true);
    for (const CLLParts* part : parts)
        for (int32_t state = 1; state <= 3; ++state)
            if (CSprite* sprite = part->GetSprite(state)) sprite->CollectSprites(list);
}

}  // namespace

void RegisterControlViewType(int32_t type, SViewType entry) {
    // Fills in the collector only when the type brought none, so a control can still supply its
    // own.
    if (!entry.collectSprites) entry.collectSprites = CollectControlSprites;
    RegisterViewType(type, entry);
}

uint32_t GetControlMuteSet(int32_t type) {
    // What a kind of control reports of its children's values is its own
    // business.
    switch (type) {
    case viewtype::kButton:
    case viewtype::kPanel:
    case viewtype::kForm:
    case viewtype::kFormGroup:
        return Bits({guievent::kScroll, guievent::kChanged, guievent::kChangedFlg, guievent::kSelected});
    // Unlike the group above, a check box lets kChangedFlg through.
    case viewtype::kCheckBox:
        return Bits({guievent::kScroll, guievent::kChanged, guievent::kSelected});
    case viewtype::kVScrollbar:
    case viewtype::kHScrollbar:
    case viewtype::kVSliderBar:
    case viewtype::kHSliderBar:
        return Bits({guievent::kChanged, guievent::kChangedFlg, guievent::kSelected});
    case viewtype::kTextBox:
    case viewtype::kMultiTextBox:
    case viewtype::kMessageWindow:
    case viewtype::kSpinBox:
        return Bits({guievent::kScroll, guievent::kChangedFlg, guievent::kSelected});
    case viewtype::kListBox:
    case viewtype::kComboBox:
        return Bits({guievent::kScroll, guievent::kChanged, guievent::kChangedFlg});
    // Written the other way round: everything is muted except the kinds listed, so a newly added
    // event code is muted here until it is named.
    case viewtype::kLayoutBox:
    case viewtype::kUserComponent:
        return kAllEvents & ~Bits({guievent::kDragged, guievent::kCreated, guievent::kFixed, guievent::kClosing});
    case viewtype::kRadioButtonBox:
        return kAllEvents & ~Bits({guievent::kDragged, guievent::kChanged, guievent::kChangedFlg, guievent::kCreated,
                                   guievent::kFixed, guievent::kClosing});
    default:
        return 0;
    }
}

// The muting is in place before the owner starts to observe, so the owner gets no muted kind from
// the start.
CGUIControlView::CGUIControlView(CGUIComponent& owner, int32_t type)
    : m_type(type), m_set(owner.GetContext(), owner.GetMap(), &owner), m_owner(&owner),
      m_context(owner.GetContext()) {
    m_subject.SetDefaultSender(this);
    const uint32_t muted = GetControlMuteSet(type);
    // Only muted codes are touched; the others keep whatever setting the subject began with.
    for (int32_t code = 0; code < 31; ++code)
        if (muted & (1u << code)) m_subject.SetMuted(code, true);
    m_set.Subject().AddObserver(this);
    m_subject.AddObserver(&owner);
}

// Runs while the set is still alive, since members are destroyed only after this body.
CGUIControlView::~CGUIControlView() { m_set.Subject().RemoveObserver(this); }

CGUIComponent* CGUIControlView::AddChild() {
    CGUIComponent* child = m_set.AddChild();
    // The first child added takes the focus for the whole control unless another is chosen, so the
    // order in which a control builds its children matters.
    if (!m_focusChild) m_focusChild = child;
    return child;
}

// HandleEvent runs first and may swallow the event by returning false; then the owner hears
// nothing of it.
void CGUIControlView::OnEvent(IEventSender* sender, IEventArgs* args) {
    if (!args || !HandleEvent(sender, args)) return;
    m_subject.Notify(args, PassedSender(sender));
}

void CGUIControlView::SetFocus(bool focus) {
    if (focus)
        m_set.SetFocusTo(m_focusChild);
    else
        m_set.ClearFocus();
}

// The argument is ignored: the width always comes from GetSize with 1, and the height is dropped.
int32_t CGUIControlView::GetWidth(int32_t) {
    int32_t w = 0, h = 0;
    GetSize(w, h, 1);
    return w;
}

int32_t CGUIControlView::GetHeight(int32_t) {
    int32_t w = 0, h = 0;
    GetSize(w, h, 1);
    return h;
}

void CGUIControlView::RaiseCreated() {
    SCreatedEventArgs created;
    m_subject.Notify(&created, nullptr);
}

// Makes the child a parts view and lets its swipe start be raised. PartsOf comes through here on
// every call, so anything added must bear being repeated.
void CGUIControlView::PreparePartsChild(CGUIComponent& child) {
    child.CreateView(kPartsViewType, 1);
    if (auto* view = dynamic_cast<CGUIPartsView*>(child.GetView())) {
        view->fresh = false;
        view->Subject().SetMuted(guievent::kSwipeBegin, false);
    }
}

// Null when the child's view is not a parts view.
CGUIPartsView* CGUIControlView::PartsOf(CGUIComponent& child) {
    PreparePartsChild(child);
    return dynamic_cast<CGUIPartsView*>(child.GetView());
}

// Pass-through is copied unless its flag is set, while the other flags each ask for a copy; swipe
// is copied regardless. With flags 0 the part takes just pass-through and swipe.
void TakeOwnerFlags(const CGUIModel& owner, CGUIComponent& part, uint32_t flags) {
    if (!(flags & kOwnerOwnPassThrough)) part.SetModelValue(&CGUIModel::OnCursorPassThrough, owner.OnCursorPassThrough);
    part.SetModelValue(&CGUIModel::Swipe, owner.Swipe);
    if (flags & kOwnerMipMap) part.SetModelValue(&CGUIModel::MipMap, owner.MipMap);
    if (flags & kOwnerPixelHitTest) part.SetModelValue(&CGUIModel::PixelHitTest, owner.PixelHitTest);
    // Pairs each flag with its sound slot, and the same slot index is used in the owner and in the
    // part.
    for (const auto& [flag, slot] :
         {std::pair{kOwnerCursorOnSound, partsound::kCursorOn}, std::pair{kOwnerClickSound, partsound::kClick}})
        if (flags & flag) part.SetModelSoundName(size_t(slot), owner.SoundNames[size_t(slot)]);
}

bool CGUIControlView::IsSteady() {
    // These two types never count as steady, even with no pointer or focus on them.
    if (m_type == viewtype::kMessageWindow || m_type == viewtype::kMultiTextBox) return false;
    // The pointer's buttons by their key codes: left 1, right 2, middle 4.
    return !m_set.IsHovered() && !m_set.HasFocus() && !IsInputKeyDown(vkey::kLeftButton) && !IsInputKeyDown(2) &&
           !IsInputKeyDown(4);
}

void CGUIControlView::MarkOwnerChanged() { m_owner->MarkChanged(); }

void CGUIControlView::OwnerOriginOffset(int32_t& x, int32_t& y) {
    int32_t w = 0, h = 0;
    GetSize(w, h, 1);
    m_owner->GetOriginOffset(w, h, x, y);
}

int64_t CGUIControlView::DrawCharge() {
    // Layout boxes, radio button boxes, form groups and user components.
    constexpr int32_t kContainers[] = {8, 9, 16, 17};
    // Containers cost nothing themselves; other types are charged for a surface of their full
    // size. The list holds plain numbers, so it must be kept in step with the view type codes by
    // hand.
    if (std::find(std::begin(kContainers), std::end(kContainers), m_type) != std::end(kContainers)) return 0;
    int32_t width = 0, height = 0;
    GetSize(width, height, 1);
    return ConstructionSurfaceCharge(width, height);
}

}  // namespace partsengine
