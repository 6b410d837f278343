// The slider bar rows: 583 to 607 on vertical slider bars and 608 to 632,
// the same functions in the same order, on horizontal ones. Each takes the
// number first; the typed lookup turns the component's view into a slider
// of the row's orientation (a slider of the other one too). Setters mark
// the model changed only for a differing value; the amount getters follow
// the size links, the other getters answer what is stored.
#include "parts/controls/slider_bar_view.h"
#include "parts/core/gui_component.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kFirstVSlider = 583;
constexpr uint32_t kFirstHSlider = 608;

void SetSliderField(int32_t& field, int32_t value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

CGUISliderBarView* SliderOfCall(const SPartsCall& call, bool horizontal) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return nullptr;
    CGUIView* view = horizontal ? component->GetHSliderBarView() : component->GetVSliderBarView();
    return dynamic_cast<CGUISliderBarView*>(view);
}

}  // namespace

void HandleSliderBar(SPartsCall& call) {
    const bool horizontal = call.index >= kFirstHSlider;
    CGUISliderBarView* view = SliderOfCall(call, horizontal);
    if (!view) return;
    CGUISliderBarModel& m = view->Model();
    switch (call.index - (horizontal ? kFirstHSlider : kFirstVSlider)) {
    case 0:
        // Width and height as the screen has them: the length runs along
        // the slider.
        view->WriteModel(m, [&] {
            SetSliderField(m.width, horizontal ? call.Int(2) : call.Int(1), m.changed);
            SetSliderField(m.length, horizontal ? call.Int(1) : call.Int(2), m.changed);
        });
        return;
    case 1: view->WriteModel(m, [&] { m.SetTotal(call.Int(1)); }); return;
    case 2: view->WriteModel(m, [&] { m.SetDisplay(call.Int(1)); }); return;
    case 3: view->WriteModel(m, [&] { m.SetPos(call.Int(1)); }); return;
    case 4: view->WriteModel(m, [&] { m.SetRate(call.Float(1)); }); return;
    case 5: call.ReturnInt(view->GetSizeLinkedValue(m.totalLink, m.total)); return;
    case 6: call.ReturnInt(view->GetSizeLinkedValue(m.displayLink, m.display)); return;
    case 7: call.ReturnInt(m.position); return;
    case 8: call.ReturnFloat(m.rate); return;
    case 9: view->WriteModel(m, [&] { m.SetCGName(call.String(1)); }); return;
    case 10: view->WriteModel(m, [&] { m.SetBarCGName(call.String(1)); }); return;
    case 11: view->WriteModel(m, [&] { m.SetBackgroundCGName(call.String(1)); }); return;
    case 12: call.ReturnString(m.cgName); return;
    case 13: call.ReturnString(m.barCGName); return;
    case 14: call.ReturnString(m.backgroundCGName); return;
    case 15: view->WriteModel(m, [&] { m.SetFlatName(call.String(1)); }); return;
    case 16: view->WriteModel(m, [&] { m.SetBarFlatName(call.String(1)); }); return;
    case 17: view->WriteModel(m, [&] { m.SetBackgroundFlatName(call.String(1)); }); return;
    case 18: call.ReturnString(m.flatName); return;
    case 19: call.ReturnString(m.barFlatName); return;
    case 20: call.ReturnString(m.backgroundFlatName); return;
    case 21: view->WriteModel(m, [&] { SetSliderField(m.totalLink, call.Int(1), m.changed); }); return;
    case 22: view->WriteModel(m, [&] { SetSliderField(m.displayLink, call.Int(1), m.changed); }); return;
    case 23: call.ReturnInt(m.totalLink); return;
    case 24: call.ReturnInt(m.displayLink); return;
    default: return;
    }
}

}  // namespace partsengine
