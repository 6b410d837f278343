// What works on the engine rather than on one kind of view: a hit test of
// any component, the second (system) scene, the script's number pool, the
// GUI state kept in script arrays and the screen box of a component.
#include "cg/text/text_property.h"
#include "parts/controls/message_window_model.h"
#include "parts/controls/message_window_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

constexpr int32_t kMessageWindowViewType = 10;

void SetSystemMessageWindowTextColor(SPartsCall& call) {
    const std::shared_ptr<CGUIComponent> component = call.engine->FindComponentByNumber(call.Int(0));
    if (!component || !component->GetView() || component->GetView()->GetViewType() != kMessageWindowViewType) return;
    CGUIMessageWindowModel& model = component->ViewAs<CGUIMessageWindowView>()->Model();
    textsurface::CTextSurfaceProperty property = model.textProperty;
    property.SetColor(common::SColor(call.Int(1), call.Int(2), call.Int(3), 255));
    model.SetTextProperty(property);
}

}  // namespace

void HandleSystemScene(SPartsCall& call) {
    CGUIEngine& engine = *call.engine;
    switch (call.index) {
    case 855: {
        CGUIComponent* component = call.Component(call.Int(0));
        // The view's flag is the state asked for: 0 the part's state 0,
        // anything else its shown state.
        call.ReturnBool(component && component->HitTest(call.Int(1), call.Int(2), call.Int(3) != 0));
        return;
    }
    case 856: engine.RecreateSecondScene(); return;
    case 857: SetSystemMessageWindowTextColor(call); return;
    case 858:
        // Written straight into the model: nothing is marked changed.
        if (const std::shared_ptr<CGUIComponent> component = engine.FindComponentByNumber(call.Int(0)))
            component->SetModelValue(&CGUIModel::Show, call.Bool(1));
        return;
    case 859: call.ReturnInt(engine.CreateScriptId()); return;
    case 860: engine.ReleaseScriptId(call.Int(0)); return;
    // A missing array refuses the save before anything is written.
    case 861: call.ReturnBool(call.Array(0) && engine.SaveGUIState(call.Array(0), call.Bool(1))); return;
    case 862: call.ReturnBool(call.Array(0) && engine.SaveGUIStateNoIds(call.Array(0))); return;
    case 863: call.ReturnBool(call.Array(0) && engine.LoadGUIState(call.Array(0))); return;
    case 864: call.ReturnBool(call.Array(0) && engine.LoadGUIStateNoIds(call.Array(0))); return;
    case 865:
        call.ReturnBool(call.Int(0) >= 1 && call.Array(1) && engine.SaveComponentState(call.Int(0), call.Array(1)));
        return;
    case 866:
        call.ReturnBool(call.Int(0) >= 1 && call.Array(1) && engine.LoadComponentState(call.Int(0), call.Array(1)));
        return;
    case 867: {
        int32_t top = 0;
        int32_t bottom = 0;
        int32_t left = 0;
        int32_t right = 0;
        engine.GetComponentScreenBounds(call.Int(0), top, bottom, left, right, call.Int(5));
        WriteRef(call.IntRef(1), top);
        WriteRef(call.IntRef(2), bottom);
        WriteRef(call.IntRef(3), left);
        WriteRef(call.IntRef(4), right);
        return;
    }
    default: return;
    }
}

}  // namespace partsengine
