// The layout box's functions (479 to 492: type, wrapping, alignment,
// padding) and the radio button box's (493 to 498: its member check boxes).
// The type and the alignment are kept as one byte, so a value is taken
// modulo 256; the alignment read back is the one the layout uses. A number
// below 1 names no box: setters do nothing, getters answer their empty value
// and the alignment 1.
#include <algorithm>
#include <vector>

#include "parts/controls/layout_box_view.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/core/gui_component.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kLayoutAlignmentRow = 487;
constexpr uint32_t kFirstRadioButtonBoxRow = 493;

template <class T>
void SetLayoutField(CGUILayoutBoxModel& model, T& field, T value) {
    if (field == value) return;
    field = value;
    model.changed = true;
}

void HandleLayoutBoxRow(SPartsCall& call, CGUILayoutBoxView& view) {
    CGUILayoutBoxModel& m = view.Model();
    switch (call.index) {
    case 479: SetLayoutField(m, m.type, uint8_t(call.Int(1))); return;
    case 480: call.ReturnInt(m.type); return;
    case 481: {
        const bool wrap = call.Bool(1);
        const float size = call.Float(2);
        // A size that is no number never equals the stored one.
        if (wrap == m.wrap && size == m.wrapSize) return;
        m.wrap = wrap;
        m.wrapSize = size;
        m.changed = true;
        return;
    }
    case 482: call.ReturnBool(m.wrap); return;
    case 483: call.ReturnFloat(m.wrapSize); return;
    case 484: SetLayoutField(m, m.wrapIsRate, call.Bool(1)); return;
    case 485: call.ReturnBool(m.wrapIsRate); return;
    case 486: SetLayoutField(m, m.alignment, uint8_t(call.Int(1))); return;
    case 487: call.ReturnInt(view.GetEffectiveAlignment()); return;
    case 488:
        for (int32_t i = 0; i < 4; ++i) SetLayoutField(m, m.padding[i], call.Int(size_t(i) + 1));
        return;
    case 489: call.ReturnInt(m.padding[0]); return;
    case 490: call.ReturnInt(m.padding[1]); return;
    case 491: call.ReturnInt(m.padding[2]); return;
    case 492: call.ReturnInt(m.padding[3]); return;
    default: return;
    }
}

void HandleRadioButtonBoxRow(SPartsCall& call, CGUIRadioButtonBoxView& view) {
    const std::vector<int32_t>& members = view.Model().members;
    switch (call.index) {
    case 493:
        call.ReturnBool(std::find(members.begin(), members.end(), call.Int(1)) != members.end());
        return;
    case 494: view.ClearMembers(); return;
    case 495: view.AddMember(call.Int(1)); return;
    case 496: view.RemoveMember(call.Int(1)); return;
    case 497: call.ReturnInt(int32_t(members.size())); return;
    case 498: {
        const int32_t index = call.Int(1);
        call.ReturnInt(index >= 0 && size_t(index) < members.size() ? members[size_t(index)] : 0);
        return;
    }
    default: return;
    }
}

}  // namespace

void HandleLayoutBox(SPartsCall& call) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (call.index < kFirstRadioButtonBoxRow) {
        auto* view = component ? dynamic_cast<CGUILayoutBoxView*>(component->GetLayoutBoxView()) : nullptr;
        // Every write of a row reaches the model through its changed flag.
        if (view)
            view->WriteModel(view->Model(), [&] { HandleLayoutBoxRow(call, *view); });
        else if (call.index == kLayoutAlignmentRow)
            call.ReturnInt(1);
        return;
    }
    auto* view = component ? dynamic_cast<CGUIRadioButtonBoxView*>(component->GetRadioButtonBoxView()) : nullptr;
    if (view) HandleRadioButtonBoxRow(call, *view);
}

}  // namespace partsengine
