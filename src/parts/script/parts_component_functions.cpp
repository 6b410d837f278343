// What every component has whatever its view: the script's messages, its
// identity and view kind, its place and size, how it is drawn, its tree, its
// input behaviour and its motions. The setters store into the model of the
// component the number names (made when missing); the getters answer the
// neutral value for a number below 1.
#include <algorithm>
#include <utility>

#include "foundation/values.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_motion.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

// Script calls on components are turned into reads and writes of their models, views and trees.
// Most rows follow one path: argument 0 is resolved to a component, a const model is taken for the
// getters, and a switch on the row's index does the work. Rows that must not create a component,
// that take no component number or that need their arguments checked first are dealt with before
// that lookup. Messages, the swipe and motions go to the engine or its main scene instead. A
// getter has to read through the const model, because taking the mutable one marks a change.
constexpr int32_t kPartsViewKind = 18;
constexpr int32_t kLastViewKind = 30;

// What a getter reads: a script that polls a value every frame must not
// count as changing what the frame draws. The setters write through the
// component's mutable model, which marks the change.
const CGUIModel& Seen(const CGUIComponent& component) { return component.GetModel(); }

// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255. The type-like settings use it
// before they are stored.
uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// Rows 74 and 75 test their state with this before the component is looked up, so a refused state
// creates nothing.
bool IsState(int32_t state) { return state >= 0 && state <= 3; }

// The view of a component whose kind answers the widget test: a control
// that takes part in layout and input, or a rectangle hit shape.
bool IsWidgetKind(int32_t kind) { return (kind >= 0 && kind <= 7) || (kind >= 11 && kind <= 15) || kind == 25; }

// Moves the focus to one component of a layer. Without a layer root, or a controller on that root,
// nothing changes.
void SetFocusInLayer(CGUIComponent& component) {
    CGUIComponent* root = component.GetLayerRoot();
    if (!root || !root->GetController()) return;
    auto* controller = static_cast<CGUIController*>(root->GetController());
    // Both trees of the controller are reset before the focus is set. In the opposite order the
    // reset could undo the new focus, since the component may itself stand in one of these trees.
    // Either root may be null.
    for (CGUIComponent* tree : {controller->GetLayerRoot(), controller->GetAuxRoot()})
        if (tree) tree->ResetViewStateTree();
    // A component without a view takes no focus, but the trees have been reset all the same.
    if (CGUIView* view = component.GetView()) view->SetFocus(true);
}

}  // namespace

// These rows work on the main scene's message list and take no component number; argument 0, where
// a row has one, is passed to the list as it is. The getters describe whatever message the list
// holds as current, so a script reads its values before row 56 removes it.
void HandleMessage(SPartsCall& call) {
    CGUIMessageList& messages = call.engine->GetMainScene().GetMessages();
    switch (call.index) {
    // The only message row that touches the second scene: both lists are emptied, so no message of
    // either is left behind.
    case 55:
        call.engine->GetSecondScene().GetMessages().ClearAll();
        messages.ClearAll();
        return;
    case 56: messages.RemoveCurrent(); return;
    case 57: messages.BringToFront(call.Int(0)); return;
    case 58: call.ReturnInt(messages.GetNumber()); return;
    case 59: call.ReturnInt(messages.GetUserValue1()); return;
    case 60: call.ReturnInt(messages.GetUserValue2()); return;
    case 61: call.ReturnInt(messages.GetCode()); return;
    case 62: call.ReturnInt(messages.GetIntParam(call.Int(0))); return;
    case 63: call.ReturnFloat(messages.GetFloatParam(call.Int(0))); return;
    case 64: call.ReturnBool(messages.GetFlagParam(call.Int(0))); return;
    case 65: call.ReturnString(messages.GetStringParam(call.Int(0))); return;
    default: return;
    }
}

// Serves the user values, input, focus, view kind and state rows. The checks that can refuse a
// call stand before the lookup, because the lookup creates a missing component.
void HandleIdentity(SPartsCall& call) {
    const int32_t number = call.Int(0);
    // Asking for the value must not bring a component into being, so this row uses the lookup that
    // never creates and answers -1 when there is none.
    if (call.index == 67) {
        const CGUIComponent* existing = call.Existing(number);
        call.ReturnInt(existing ? existing->GetModel().ReservedA : -1);
        return;
    }
    if (call.index == 74 || call.index == 75) {
        // Row 74 takes number, kind and state, row 75 only number and state, so the state is
        // argument 2 in the one and argument 1 in the other.
        const int32_t state = call.Int(call.index == 74 ? 2 : 1);
        if (!IsState(state)) {
            LogRefusedState(call.index, state);
            return;
        }
    }
    // A negative kind would leave the component without a view it can serve.
    if (call.index == 74 && call.Int(1) < 0) return;
    CGUIComponent* component = call.Component(number);
    if (!component) return;
    const CGUIModel& model = Seen(*component);
    // This pointer is taken before the switch and may be null. Row 74 makes a view, so code added
    // after CreateView must fetch the view again instead of using this one.
    CGUIView* view = component->GetView();
    switch (call.index) {
    // Stores two values in one call; row 67 reads back the first of them.
    case 66:
        component->SetModelValue(&CGUIModel::ReservedA, call.Int(1));
        component->SetModelValue(&CGUIModel::ReservedB, call.Int(2));
        return;
    case 68: component->SetInputEnabled(call.Bool(1)); return;
    case 69: call.ReturnBool(model.Focusable); return;
    case 70: SetFocusInLayer(*component); return;
    case 71: call.ReturnBool(view && view->HasFocus()); return;
    case 72: component->SetModelValue(&CGUIModel::Savable, call.Bool(1)); return;
    case 73: call.ReturnBool(model.Savable); return;
    case 74: {
        int32_t kind = call.Int(1);
        // A kind past the last known one falls back to the parts view: 30 is kept, 31 becomes 18.
        // Negative kinds have already been turned away above.
        if (kind > kLastViewKind) kind = kPartsViewKind;
        component->CreateView(kind, call.Int(2));
        return;
    }
    case 75: call.ReturnInt(component->GetViewType(call.Int(1))); return;
    // The test looks at the view kind for state 1 only, whatever state the component is in.
    case 76: call.ReturnBool(IsWidgetKind(component->GetViewType(1))); return;
    case 92:
        if (view) view->SetState(call.Int(1));
        return;
    // Without a view the state reads as 0, and row 92 has no effect.
    case 93: call.ReturnInt(view ? view->GetState() : 0); return;
    case 94: component->SetModelValue(&CGUIModel::ExtraFlag, call.Bool(1)); return;
    case 95: call.ReturnBool(model.ExtraFlag); return;
    default: return;
    }
}

// Place and size rows. Rows 80 to 82 return the position stored in the model, while rows 84 to 87
// ask the component for its computed screen position and depth, so the two groups can differ for
// the same component.
void HandleGeometry(SPartsCall& call) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) {
        // A number that gives no component still has to fill the two references, or the script
        // would keep whatever its variables held before. Row 97 answers 1 here, so the neutral
        // origin type is 1 and not 0.
        if (call.index == 83) {
            WriteRef(call.FloatRef(1), 0.0f);
            WriteRef(call.FloatRef(2), 0.0f);
        }
        if (call.index == 97) call.ReturnInt(1);
        return;
    }
    const CGUIModel& model = Seen(*component);
    CGUIView* view = component->GetView();
    switch (call.index) {
    case 77: component->SetScriptOffset(call.Float(1), call.Float(2)); return;
    case 78:
        component->SetModelValue(&CGUIModel::PosX, call.Float(1));
        component->SetModelValue(&CGUIModel::PosY, call.Float(2));
        return;
    case 79: component->SetModelValue(&CGUIModel::PosZ, call.Int(1)); return;
    case 80: call.ReturnFloat(model.PosX); return;
    case 81: call.ReturnFloat(model.PosY); return;
    case 82: call.ReturnInt(model.PosZ); return;
    case 83: {
        float x = 0.0f;
        float y = 0.0f;
        component->GetScreenPos(x, y);
        WriteRef(call.FloatRef(1), x);
        WriteRef(call.FloatRef(2), y);
        return;
    }
    case 84: call.ReturnFloat(component->GetScreenX()); return;
    case 85: call.ReturnFloat(component->GetScreenY()); return;
    case 86: call.ReturnInt(component->GetAbsoluteZ()); return;
    case 87: call.ReturnInt(component->GetMaxZ()); return;
    case 88: {
        // The array starts at zero and holds four points as eight floats. References 1 to 8
        // receive them in order, which puts the last input at argument 9.
        float corners[8] = {};
        component->GetScreenCorners(corners, call.Int(9));
        for (size_t i = 0; i < 8; ++i) WriteRef(call.FloatRef(1 + i), corners[i]);
        return;
    }
    case 89:
    case 90:
    case 91: {
        float x = 0.0f;
        float y = 0.0f;
        // Row 89 has two references between the number and the state, so its state is argument 3.
        // Rows 90 and 91 return one coordinate each and have the state at argument 1.
        const int32_t state = call.Int(call.index == 89 ? 3 : 1);
        component->GetOriginScreenPos(x, y, component->GetDrawState(), state);
        if (call.index == 89) {
            WriteRef(call.FloatRef(1), x);
            WriteRef(call.FloatRef(2), y);
        } else {
            call.ReturnFloat(call.index == 90 ? x : y);
        }
        return;
    }
    // The value is cut to its low byte, so 257 is stored as 1 and row 97 then returns 1.
    case 96: component->SetModelValue(&CGUIModel::OriginType, LowByte(call.Int(1))); return;
    case 97: call.ReturnInt(model.OriginType); return;
    case 98: {
        // Both sizes start at 0 so that a component without a view writes 0 by 0 through the
        // references.
        int32_t width = 0;
        int32_t height = 0;
        if (view) view->GetSize(width, height, call.Int(3));
        WriteRef(call.IntRef(1), width);
        WriteRef(call.IntRef(2), height);
        return;
    }
    case 99: call.ReturnInt(view ? view->GetWidth(call.Int(1)) : 0); return;
    case 100: call.ReturnInt(view ? view->GetHeight(call.Int(1)) : 0); return;
    default: return;
    }
}

// Visibility, colour, scale and angle rows. The setters store single model values, and the getters
// return what is stored in this component's own model, without combining it with a parent's.
void HandleAppearance(SPartsCall& call) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    const CGUIModel& model = Seen(*component);
    switch (call.index) {
    case 101: component->SetModelValue(&CGUIModel::Show, call.Bool(1)); return;
    case 102: call.ReturnBool(model.Show); return;
    case 103: component->SetModelValue(&CGUIModel::ShowOnEditor, call.Bool(1)); return;
    case 104: call.ReturnBool(model.ShowOnEditor); return;
    case 105: component->SetModelValue(&CGUIModel::MessageWindowShowLink, call.Bool(1)); return;
    case 106: call.ReturnBool(model.MessageWindowShowLink); return;
    case 107: component->SetModelValue(&CGUIModel::MessageWindowEffectLink, call.Bool(1)); return;
    case 108: call.ReturnBool(model.MessageWindowEffectLink); return;
    // Alpha is clamped, so 300 is stored as 255 and -5 as 0. The filter type in row 121 wraps
    // instead, and 256 there becomes 0.
    case 109: component->SetModelValue(&CGUIModel::Alpha, std::clamp(call.Int(1), 0, 255)); return;
    case 110: call.ReturnInt(model.Alpha); return;
    // The three channels are set in one step through the mutable model, with the colour's own
    // alpha fixed at 255. The component's transparency is a separate value, set by row 109.
    case 111: component->GetModel().SetAddColor(common::SColor(call.Int(1), call.Int(2), call.Int(3), 255)); return;
    case 112: call.ReturnInt(model.AddColorR); return;
    case 113: call.ReturnInt(model.AddColorG); return;
    case 114: call.ReturnInt(model.AddColorB); return;
    case 115: component->SetModelValue(&CGUIModel::SubColorMode, call.Bool(1)); return;
    case 116: call.ReturnBool(model.SubColorMode); return;
    case 117:
        component->GetModel().SetMultiplyColor(common::SColor(call.Int(1), call.Int(2), call.Int(3), 255));
        return;
    case 118: call.ReturnInt(model.MulColorR); return;
    case 119: call.ReturnInt(model.MulColorG); return;
    case 120: call.ReturnInt(model.MulColorB); return;
    case 121: component->SetModelValue(&CGUIModel::DrawFilterType, LowByte(call.Int(1))); return;
    case 122: call.ReturnInt(model.DrawFilterType); return;
    case 123: component->SetModelValue(&CGUIModel::ScaleX, call.Float(1)); return;
    case 124: component->SetModelValue(&CGUIModel::ScaleY, call.Float(1)); return;
    case 125: call.ReturnFloat(model.ScaleX); return;
    case 126: call.ReturnFloat(model.ScaleY); return;
    case 127: component->SetModelValue(&CGUIModel::AngleX, call.Float(1)); return;
    case 128: component->SetModelValue(&CGUIModel::AngleY, call.Float(1)); return;
    case 129: component->SetModelValue(&CGUIModel::AngleZ, call.Float(1)); return;
    case 130: call.ReturnFloat(model.AngleX); return;
    case 131: call.ReturnFloat(model.AngleY); return;
    case 132: call.ReturnFloat(model.AngleZ); return;
    default: return;
    }
}

// Clipping, mirroring, margins, links to other parts and texture settings. Most rows store one
// value; the alpha clipper row also has to keep a use count in step with the model.
void HandleDrawing(SPartsCall& call) {
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) {
        // Two getters have a neutral value other than zero: no alpha clipper is -1, and the
        // texture filter type is 1.
        if (call.index == 150) call.ReturnInt(-1);
        if (call.index == 162) call.ReturnInt(1);
        return;
    }
    const CGUIModel& model = Seen(*component);
    switch (call.index) {
    case 133: component->SetModelValue(&CGUIModel::ClipEnable, call.Bool(1)); return;
    case 134: call.ReturnBool(model.ClipEnable); return;
    case 135: component->SetClipArea(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); return;
    case 136: call.ReturnInt(model.ClipX); return;
    case 137: call.ReturnInt(model.ClipY); return;
    case 138: call.ReturnInt(model.ClipWidth); return;
    case 139: call.ReturnInt(model.ClipHeight); return;
    case 140: component->SetModelValue(&CGUIModel::ReverseTB, call.Bool(1)); return;
    case 141: component->SetModelValue(&CGUIModel::ReverseLR, call.Bool(1)); return;
    case 142: call.ReturnBool(model.ReverseTB); return;
    case 143: call.ReturnBool(model.ReverseLR); return;
    case 144:
        // Arguments 1 to 4 go to margin entries 0 to 3.
        for (size_t i = 0; i < 4; ++i) component->GetModel().Margin[i] = call.Int(1 + i);
        return;
    case 145:
    case 146:
    case 147:
    // The four row numbers run in the order of the margin entries, so the entry is the index less
    // 145: row 147 reads entry 2. A new row between them would break this.
    case 148: call.ReturnInt(model.Margin[call.index - 145]); return;
    case 149: {
        const int32_t clipper = call.Int(1);
        // Setting the clipper that is already in use must leave its count alone, so the call ends
        // here.
        if (clipper == model.AlphaClipper) return;
        CAlphaClipperManager& clippers = call.engine->GetMainScene().GetStack().GetRegistry().GetAlphaClipperManager();
        // The old number is released before the model is overwritten, because the model is the
        // only record here of what has to be released. Going from 5 to 7 releases 5 and adds a use
        // of 7; going from 5 to -1 only releases 5. Numbers below 1 stand for no clipper and are
        // not counted.
        if (model.AlphaClipper >= 1) clippers.ReleaseUse(model.AlphaClipper);
        if (clipper >= 1) clippers.AddUse(clipper);
        component->SetModelValue(&CGUIModel::AlphaClipper, clipper);
        return;
    }
    case 150: call.ReturnInt(model.AlphaClipper); return;
    case 151:
        component->SetModelValue(&CGUIModel::OnCursorShowLink, call.Int(1));
        // The rate starts again from 0 whenever the link is set, even when the same number is
        // given again.
        component->SetModelValue(&CGUIModel::OnCursorShowRate, 0.0f);
        return;
    case 152: call.ReturnInt(model.OnCursorShowLink); return;
    case 153: component->SetModelValue(&CGUIModel::ScrollXLink, call.Int(1)); return;
    case 154: component->SetModelValue(&CGUIModel::ScrollYLink, call.Int(1)); return;
    case 155: call.ReturnInt(model.ScrollXLink); return;
    case 156: call.ReturnInt(model.ScrollYLink); return;
    case 157: component->SetModelValue(&CGUIModel::ScrollAlphaLink, call.Int(1)); return;
    case 158: call.ReturnInt(model.ScrollAlphaLink); return;
    case 159: component->SetModelValue(&CGUIModel::CheckBoxShowLink, call.Int(1)); return;
    case 160: call.ReturnInt(model.CheckBoxShowLink); return;
    case 161: component->SetModelValue(&CGUIModel::TextureFilterType, LowByte(call.Int(1))); return;
    case 162: call.ReturnInt(model.TextureFilterType); return;
    case 163: component->SetModelValue(&CGUIModel::TextureAddressType, LowByte(call.Int(1))); return;
    case 164: call.ReturnInt(model.TextureAddressType); return;
    case 165: component->SetModelValue(&CGUIModel::MipMap, call.Bool(1)); return;
    case 166: call.ReturnBool(model.MipMap); return;
    default: return;
    }
}

// Row 167 sets a component's parent and is handled first, since its two numbers play different
// parts from those of the other rows. The rest treat argument 0 as the parent and work on its
// children.
void HandleTree(SPartsCall& call) {
    const int32_t number = call.Int(0);
    // A parent number of 0 means no parent: the component moves directly under its layer root.
    if (call.index == 167 && call.Int(1) == 0) {
        // The number and the access block are checked before the lookup, so a blocked number
        // neither moves nor creates a component.
        if (number < 1 || call.engine->GetMainScene().GetStack().IsAccessBlocked(number)) return;
        if (CGUIComponent* component = call.Component(number)) component->MoveUnderLayerRoot();
        return;
    }
    if (call.index == 167) {
        // The parent is the second argument here.
        CGUIComponent* parent = call.Component(call.Int(1));
        // The child is entered in the model's list only if the attachment succeeded; otherwise the
        // list would name a child that the tree does not hold. Row 171 does the same with the
        // arguments the other way round: parent first, then child.
        if (parent && parent->AttachChild(number)) parent->GetModel().AddChild(number);
        return;
    }
    CGUIComponent* component = call.Component(number);
    if (!component) return;
    const CGUIModel& model = Seen(*component);
    switch (call.index) {
    case 168: call.ReturnInt(model.ParentNumber); return;
    // A child index below 0 means that the number is not among the children; row 175 hands the
    // index out as it is.
    case 169: call.ReturnBool(component->GetChildIndex(call.Int(1)) >= 0); return;
    case 170: component->RemoveAllChildren(); return;
    case 171:
        if (component->AttachChild(call.Int(1))) component->GetModel().AddChild(call.Int(1));
        return;
    case 172: static_cast<void>(component->InsertChild(call.Int(1), call.Int(2))); return;
    case 173: component->RemoveChild(call.Int(1)); return;
    case 174: call.ReturnInt(int32_t(model.Children.size())); return;
    case 175: call.ReturnInt(component->GetChildIndex(call.Int(1))); return;
    case 176: {
        const int32_t at = call.Int(1);
        // A position outside the list answers 0, which is no valid component number. With three
        // children, position 2 gives the last one, while 3 and -1 both give 0.
        call.ReturnInt(at >= 0 && size_t(at) < model.Children.size() ? model.Children[size_t(at)] : 0);
        return;
    }
    default: return;
    }
}

// Input flags, notes, sounds, anchors and texture suspension of a component, and one row that ends
// a swipe for the scene as a whole.
void HandleBehaviour(SPartsCall& call) {
    // This row names no component, so it must be handled before argument 0 is read as a number and
    // a component is made from it.
    if (call.index == 187) {
        CGUIControllerStack& stack = call.engine->GetMainScene().GetStack();
        // The current controller is preferred, and the top one stands in when there is none. With
        // neither, there is no swipe to end.
        CGUIController* current = stack.GetCurrent() ? stack.GetCurrent() : stack.GetTopController();
        if (!current) return;
        CGUIInputController& input = current->GetInput();
        CPartsController* swiped = input.GetSwipeTarget();
        // The auxiliary controller is left out: a swipe whose target is that controller goes on.
        if (swiped && swiped != input.GetAuxController()) swiped->EndSwipe();
        return;
    }
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) return;
    const CGUIModel& model = Seen(*component);
    switch (call.index) {
    case 177: component->SetModelValue(&CGUIModel::OnCursorPassThrough, call.Bool(1)); return;
    case 178: call.ReturnBool(model.OnCursorPassThrough); return;
    case 179: component->SetModelValue(&CGUIModel::Clickable, call.Bool(1)); return;
    case 180: call.ReturnBool(model.Clickable); return;
    case 181: component->SetNote(call.String(1)); return;
    case 182: call.ReturnString(model.Remark); return;
    case 183: component->SetModelValue(&CGUIModel::Drag, call.Bool(1)); return;
    case 184: call.ReturnBool(model.Drag); return;
    case 185: component->SetModelValue(&CGUIModel::Swipe, LowByte(call.Int(1))); return;
    case 186: call.ReturnInt(model.Swipe); return;
    case 188: component->SetModelValue(&CGUIModel::GazePointUpdate, call.Bool(1)); return;
    case 189: call.ReturnBool(model.GazePointUpdate); return;
    case 190:
        for (size_t i = 0; i < 4; ++i) component->GetModel().Anchor[i] = call.Bool(1 + i);
        return;
    case 191:
    case 192:
    case 193:
    // As with the margins, the row number picks the entry: row 193 reads anchor 2. Row 190 fills
    // entries 0 to 3 from arguments 1 to 4.
    case 194: call.ReturnBool(model.Anchor[call.index - 191]); return;
    case 195: {
        // The slot follows the name in this row. The array has places for slots 0 to 3, so any
        // other slot is ignored before the array is touched.
        const int32_t at = call.Int(2);
        if (at >= 0 && at <= 3) component->GetModel().SoundNames[size_t(at)] = call.String(1);
        return;
    }
    case 196: call.ReturnString(component->GetSoundName(call.Int(1))); return;
    case 197: component->SetModelValue(&CGUIModel::PixelHitTest, call.Bool(1)); return;
    case 198: call.ReturnBool(model.PixelHitTest); return;
    case 199: component->SetModelValue(&CGUIModel::PosByRate, call.Bool(1)); return;
    case 200: call.ReturnBool(model.PosByRate); return;
    case 201: component->SetModelValue(&CGUIModel::UpdateLock, call.Bool(1) ? 1 : 0); return;
    // Row 201 stores 0 or 1, but a 2 in the model reads as locked too. Calling row 201 with false
    // replaces either value with 0.
    case 202: call.ReturnBool(model.UpdateLock == 1 || model.UpdateLock == 2); return;
    case 203: component->SetModelValue(&CGUIModel::WheelEnable, call.Bool(1)); return;
    case 207:
        // The flag goes into the model whether or not there is a view, and a view that exists is
        // told at once. Row 208 undoes both parts in the same order.
        component->SetModelValue(&CGUIModel::TextureSuspend, true);
        if (CGUIView* view = component->GetView()) view->SuspendTexture();
        return;
    case 208:
        component->SetModelValue(&CGUIModel::TextureSuspend, false);
        if (CGUIView* view = component->GetView()) view->ResumeTexture();
        return;
    case 209: component->SetModelValue(&CGUIModel::SpeedUp, call.Bool(1)); return;
    case 210: call.ReturnBool(model.SpeedUp); return;
    default: return;
    }
}

// Rows 205 and 206 ask for the first frame and the end of a motion by name, and row 204 applies a
// motion to a component. The first two have the motion's name at argument 0, where the third has
// the component number.
void HandleMotion(SPartsCall& call) {
    if (call.index == 205 || call.index == 206) {
        const CPartsMotion* motion = call.engine->GetMotions().Find(call.String(0));
        // An unknown name answers 0 for both rows, so a script cannot tell it from a motion that
        // starts at frame 0.
        if (!motion) {
            call.ReturnInt(0);
            return;
        }
        // The end is the first frame after the motion; a huge table would
        // carry it past the int range, where it stops.
        const int64_t frame = call.index == 205 ? int64_t{motion->StartFrame}
                                                : int64_t{motion->StartFrame} + int64_t(motion->Frames.size());
        // The sum is made in 64 bits so that it cannot overflow before the clamp. A motion
        // starting at frame 10 with 5 frames covers 10 to 14, and row 206 answers 15.
        call.ReturnInt(int32_t(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX)));
        return;
    }
    if (call.index != 204) return;
    // A frame rate of 0 or less has no frame interval: nothing is applied.
    if (call.Int(0) < 1 || call.Int(3) < 1) return;
    // No component is looked up here; the number is passed on and the engine does the rest.
    // Argument 3 is the frame rate checked above.
    call.engine->ApplyMotion(call.Int(0), call.String(1), call.Int(2), call.Int(3));
}

}  // namespace partsengine
