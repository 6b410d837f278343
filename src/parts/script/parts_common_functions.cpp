// The 3D layer (kind 29) and the movie (kind 30) on a part, and three rows
// that work whatever a part shows: whether its picture is still loading,
// whether any background load of the engine runs, and playing its sounds.
// Without a 3D engine no plug-in is made and the layer's id stays -1.
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

constexpr int32_t kCursorOnSound = 2;
constexpr int32_t kClickSound = 3;

void HandleLayerAndMovie(SPartsCall& call, CGUIPartsView& view, int32_t state) {
    switch (call.index) {
    case 842: call.ReturnBool(view.Bind3DLayer(state)); return;
    case 843: call.ReturnInt(view.Get3DLayerPluginNumber(state)); return;
    case 844: call.ReturnBool(view.Unbind3DLayer(state)); return;
    case 845:
        call.ReturnBool(
            view.SetMovie(call.String(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), state));
        return;
    case 846: call.ReturnBool(view.ReleaseMovie(state)); return;
    case 847: call.ReturnBool(view.PlayMovie(call.Int(1), state)); return;
    case 848: view.StopMovieAt(call.Int(1), state); return;
    case 849: call.ReturnBool(view.IsMovieEnd(state)); return;
    case 850: call.ReturnInt(view.GetMovieLength(state)); return;
    case 851: call.ReturnInt(view.GetMoviePosition(state)); return;
    // Reads the state's sprite as it is: nothing is made.
    case 852: call.ReturnBool(view.IsSurfaceEmpty(state)); return;
    default: return;
    }
}

}  // namespace

void HandlePartsCommon(SPartsCall& call) {
    if (call.index == 853) {
        call.ReturnBool(call.engine->IsAnyLoadPending());
        return;
    }
    if (call.index == 854) {
        // The second argument names a sound, not a state.
        const int32_t which = call.Int(1);
        if (which != kCursorOnSound && which != kClickSound) return;
        if (CGUIPartsView* view = call.PartsView(call.Int(0))) {
            if (which == kCursorOnSound)
                static_cast<void>(view->PlayCursorOnSound());
            else
                static_cast<void>(view->PlayClickSound());
        }
        return;
    }
    int32_t state = 0;
    if (CGUIPartsView* view = call.StateView(state)) HandleLayerAndMovie(call, *view, state);
}

}  // namespace partsengine
