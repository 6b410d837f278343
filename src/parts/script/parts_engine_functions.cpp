// The engine as a whole: deleting components, fresh numbers, the layers of
// the main scene, the frame, input, focus, the screen image and the parts'
// sound effects.
#include <algorithm>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/usernotice.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/script/parts_call.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "sound/sound_engine.h"

namespace partsengine {

namespace {

// The set the parts' sound effects play in.
constexpr int32_t kPartSoundSet = 2;

// Dereferences the engine pointer without a test of its own; the dispatcher runs a handler only
// once it has an engine.
CGUIControllerStack& MainStack(SPartsCall& call) { return call.engine->GetMainScene().GetStack(); }

// With no layer set as current, the top one stands in. The result is still null when there is no
// top layer either, so the callers below test it and answer 0.
CGUIController* CurrentController(CGUIControllerStack& stack) {
    CGUIController* current = stack.GetCurrent();
    return current ? current : stack.GetTopController();
}

// Two fresh numbers, the layer root's second; nothing is kept when the layer
// cannot be made.
int32_t PushLayer(SPartsCall& call, int32_t afterRootNumber) {
    // The count of layers before and after the push decides success, and a number counts as drawn
    // when it is 0 or more. The answer is the root's number, or 0 on failure, which the number
    // checks of this library (at least 1) refuse.
    CGUIControllerStack& stack = MainStack(call);
    common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
    const int32_t aux = ids.CreateID();
    // Drawn only when the first number was, so a failure there leaves nothing more to give back.
    const int32_t root = aux >= 0 ? ids.CreateID() : -1;
    const size_t before = stack.GetCount();
    // A full stack skips the push; the count then stays equal and control falls through to the log
    // line and the releases.
    if (root >= 0 && before < CGUIControllerStack::kMaxControllers)
        stack.PushControllerAfter(aux, root, afterRootNumber);
    if (stack.GetCount() > before) return root;
    WriteLogString(common::Format("PartsEngine.PushController: no layer was added (%s)\n",
                                  root < 0 ? "no free component number" : "the layer stack is full"));
    // Each number is tested by itself: when the first was drawn and the second was not, just the
    // first goes back.
    if (aux >= 0) ids.ReleaseID(aux);
    if (root >= 0) ids.ReleaseID(root);
    return 0;
}

// Captures the screen at full size into a 32-bit surface, stretches that to the wanted width and
// saves the result as QNT. The height follows from the screen's proportions. Failures answer
// false, and a missing graph also raises a notice to the user.
bool SaveScreenImage(const std::string& fileName, int32_t width) {
    common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!graph.IsValid()) return usernotice::Error(SpriteText(ESpriteText::GraphInitFailed));
    const common::CSize client = GetScreenSize();
    // No picture to scale: nothing is written.
    if (client.width < 1 || client.height < 1) return false;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    dalvet::CSpriteEngine* sprites = dalvet::GetSpriteEngine();
    if (!factory.IsValid() || !sprites) return false;
    common::CInterfacePtr<ISurface> screen(factory->CreateSurface(client.width, client.height, 32));
    if (!screen.IsValid() || !sprites->CaptureScreen(screen.Get())) return false;
    // A width of 0 or less becomes 1, so the surface below has at least one column.
    const int32_t w = std::max(width, 1);
    // Keeps the proportions: a 1280 x 720 screen at width 320 gives 720 * 320 / 1280 = 180. The
    // product is taken in 64 bits because a large width would overflow 32, and the division is
    // sound since a client width below 1 was refused above. Rounding down can reach 0 (1080 * 1 /
    // 1920), hence the lower limit of 1.
    const int32_t h = std::max(int32_t(int64_t(client.height) * w / client.width), 1);
    common::CInterfacePtr<ISurface> scaled(factory->CreateSurface(w, h, 32));
    if (!scaled.IsValid()) return false;
    graph->StretchCopyColor(scaled.Get(), 0, 0, w, h, screen.Get(), 0.0f, 0.0f, float(client.width),
                            float(client.height));
    return dalvet::SaveSurfaceQNT(fileName.c_str(), scaled.Get());
}

}  // namespace

// Serves the rows of the Engine group by index. A case that returns without a Return call leaves
// the result to the dispatcher, which writes the neutral value of the row's kind.
void HandleEngine(SPartsCall& call) {
    CGUIControllerStack& stack = MainStack(call);
    switch (call.index) {
    case 0: {  // DeleteComponent
        const int32_t number = call.Int(0);
        // Numbers below 1 and those the stack reports as blocked are dropped before the registry
        // is touched; the script gets no sign of it.
        if (number < 1 || stack.IsAccessBlocked(number)) return;
        if (call.engine->GetMainScene().IsNumberInUse(number)) stack.GetRegistry().RemoveComponents({number});
        return;
    }
    case 1: call.ReturnInt(stack.GetRegistry().GetSystemIds().CreateID()); return;
    case 2: call.ReturnBool(call.Int(0) >= 1 && call.engine->GetMainScene().IsNumberInUse(call.Int(0))); return;
    case 3: call.ReturnInt(PushLayer(call, call.Int(0))); return;
    // The script passes the array first and the number second, the reverse of PopLayer's order.
    case 4: static_cast<void>(call.engine->PopLayer(call.Int(1), call.Array(0))); return;
    case 5: stack.SetCurrentController(call.Int(0)); return;
    case 6: {
        CGUIController* current = CurrentController(stack);
        call.ReturnInt(current ? current->GetRootNumber() : 0);
        return;
    }
    case 7: stack.MoveController(call.Int(0), call.Int(1)); return;
    case 8: call.ReturnInt(stack.IndexOfController(call.Int(0))); return;
    case 9: call.ReturnInt(stack.GetControllerIdAt(call.Int(0))); return;
    case 10: call.ReturnInt(int32_t(stack.GetCount())); return;
    case 11: {
        CGUIController* base = stack.GetBaseController();
        call.ReturnInt(base ? base->GetRootNumber() : 0);
        return;
    }
    case 12:
        call.engine->UpdateFrame(call.Int(0), call.Int(1), call.Bool(2), call.Float(3), call.Float(4));
        return;
    case 13: stack.RefreshAll(SMessageWindowState{call.Bool(0), call.Float(1), call.Float(2)}); return;
    case 14: stack.BeginInput(); return;
    case 15: stack.EndInput(); return;
    case 16: stack.SetInputEnabled(call.Bool(0)); return;
    case 17: call.ReturnBool(stack.IsInputEnabled()); return;
    case 18: {
        CGUIController* current = CurrentController(stack);
        call.ReturnInt(current ? current->GetFocusNumber() : 0);
        return;
    }
    case 19: call.ReturnBool(SaveScreenImage(call.String(0), call.Int(1))); return;
    case 20: stack.SetClickSoundName(call.String(0)); return;
    case 21: call.ReturnString(stack.GetClickSoundName()); return;
    case 22: {
        CGUIController* current = CurrentController(stack);
        call.ReturnInt(current ? current->GetInput().clickedNumber : 0);
        return;
    }
    // The sound engine and its player may each be missing; then the call does nothing.
    case 23:
        if (murrin::CMurrinSoundEngine* sound = murrin::GetSoundEngine())
            if (murrin::CSoundPlayer* player = sound->Player())
                static_cast<void>(player->ClearMultiChannelSet(kPartSoundSet));
        return;
    default: return;
    }
}

}  // namespace partsengine
