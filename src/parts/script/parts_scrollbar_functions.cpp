// The scroll bar rows: 267 to 305 on vertical scroll bars and 306 to 344,
// the same functions in the same order, on horizontal ones. Each takes the
// number first; the typed lookup turns the component's view into a scroll
// bar of the row's orientation (a scroll bar of the other one too). Size
// setters mark the model changed only for a differing value, the click step
// never does, and the override getters answer the names as stored.
#include "parts/controls/scrollbar_view.h"
#include "parts/core/gui_component.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr uint32_t kFirstVertical = 267;
constexpr uint32_t kFirstHorizontal = 306;

void SetScrollbarField(int32_t& field, int32_t value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

CGUIScrollbarView* ScrollbarOfCall(const SPartsCall& call, bool horizontal) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return nullptr;
    CGUIView* view = horizontal ? component->GetHScrollbarView() : component->GetVScrollbarView();
    return dynamic_cast<CGUIScrollbarView*>(view);
}

}  // namespace

void HandleScrollbar(SPartsCall& call) {
    const bool horizontal = call.index >= kFirstHorizontal;
    CGUIScrollbarView* view = ScrollbarOfCall(call, horizontal);
    if (!view) return;
    CGUIScrollbarModel& m = view->Model();
    switch (call.index - (horizontal ? kFirstHorizontal : kFirstVertical)) {
    case 0:
        // The first value is the width of the picture: across a vertical
        // bar, along a horizontal one.
        view->WriteModel(m, [&] {
            SetScrollbarField(horizontal ? m.length : m.width, call.Int(1), m.changed);
            SetScrollbarField(horizontal ? m.width : m.length, call.Int(2), m.changed);
        });
        return;
    case 1: view->WriteModel(m, [&] { SetScrollbarField(m.prevSize, call.Int(1), m.changed); }); return;
    case 2: view->WriteModel(m, [&] { SetScrollbarField(m.nextSize, call.Int(1), m.changed); }); return;
    case 3: call.ReturnInt(m.prevSize); return;
    case 4: call.ReturnInt(m.nextSize); return;
    case 5: view->WriteModel(m, [&] { m.SetTotal(call.Int(1)); }); return;
    case 6: view->WriteModel(m, [&] { m.SetDisplay(call.Int(1)); }); return;
    case 7: view->WriteModel(m, [&] { m.SetScrollPos(call.Int(1)); }); return;
    case 8: view->WriteModel(m, [&] { m.SetScrollRate(call.Float(1)); }); return;
    case 9: m.step = call.Int(1); return;
    case 10: call.ReturnInt(view->GetSizeLinkedValue(m.totalLink, m.total)); return;
    case 11: call.ReturnInt(view->GetSizeLinkedValue(m.displayLink, m.display)); return;
    case 12: call.ReturnInt(m.position); return;
    case 13: call.ReturnFloat(m.rate); return;
    case 14: call.ReturnInt(m.step); return;
    case 15: view->WriteModel(m, [&] { m.SetCGName(call.String(1)); }); return;
    case 16: call.ReturnString(m.cgName); return;
    case 17: view->WriteModel(m, [&] { m.SetPrevButtonCGName(call.String(1)); }); return;
    case 18: call.ReturnString(m.prevCGName); return;
    case 19: view->WriteModel(m, [&] { m.SetNextButtonCGName(call.String(1)); }); return;
    case 20: call.ReturnString(m.nextCGName); return;
    case 21: view->WriteModel(m, [&] { m.SetBarCGName(call.String(1)); }); return;
    case 22: call.ReturnString(m.barCGName); return;
    case 23: view->WriteModel(m, [&] { m.SetBackgroundCGName(call.String(1)); }); return;
    case 24: call.ReturnString(m.backgroundCGName); return;
    case 25: view->WriteModel(m, [&] { m.SetFlatName(call.String(1)); }); return;
    case 26: call.ReturnString(m.flatName); return;
    case 27: view->WriteModel(m, [&] { m.SetPrevButtonFlatName(call.String(1)); }); return;
    case 28: call.ReturnString(m.prevFlatName); return;
    case 29: view->WriteModel(m, [&] { m.SetNextButtonFlatName(call.String(1)); }); return;
    case 30: call.ReturnString(m.nextFlatName); return;
    case 31: view->WriteModel(m, [&] { m.SetBarFlatName(call.String(1)); }); return;
    case 32: call.ReturnString(m.barFlatName); return;
    case 33: view->WriteModel(m, [&] { m.SetBackgroundFlatName(call.String(1)); }); return;
    case 34: call.ReturnString(m.backgroundFlatName); return;
    case 35: view->WriteModel(m, [&] { SetScrollbarField(m.totalLink, call.Int(1), m.changed); }); return;
    case 36: view->WriteModel(m, [&] { SetScrollbarField(m.displayLink, call.Int(1), m.changed); }); return;
    case 37: call.ReturnInt(m.totalLink); return;
    case 38: call.ReturnInt(m.displayLink); return;
    default: return;
    }
}

}  // namespace partsengine
