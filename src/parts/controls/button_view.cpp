/*
 * Turns a button model into a face child with three state sprites and keeps that child in step
 * with its owner. Update drives it: growth goes into the model, a raised changed flag leads to
 * Rebuild, and LayoutFace then places the child and passes on the owner's settings. Rebuild calls
 * BuildState for states 1 to 3, and each call first asks PlanButtonFace what to show and then
 * carries the plan out on the parts view. Planning touches no sprite, so the choice of picture,
 * style and caption position stays apart from the drawing. Flats held by the model are let go only
 * after the children have been updated.
 */
#include "parts/controls/button_view.h"

#include <utility>

#include "parts/controls/control_view_type.h"
#include "parts/controls/plain_cg.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"
#include "parts/sprites/text_line_sprite.h"

namespace partsengine {

namespace {

// The normal style leaves the switch and shares the final return, so a value outside the enum also
// gets the raised frame.
EPlainCGRoutine ButtonRoutine(SButtonFace::EStyle style) {
    switch (style) {
    case SButtonFace::kCursorOn: return EPlainCGRoutine::Highlight;
    case SButtonFace::kPressed: return EPlainCGRoutine::Pressed;
    case SButtonFace::kDisabled: return EPlainCGRoutine::Disabled;
    case SButtonFace::kNormal: break;
    }
    return EPlainCGRoutine::Raised;
}

}  // namespace

// The face starts as kNone with its caption at (0, 0), and each branch fills in only what its look
// needs. The flat and CG names come from ForState with the enabled flag, so a disabled button has
// its names chosen before the state matters to the drawn frame.
SButtonFace PlanButtonFace(const CGUIButtonModel& model, int32_t state, const SPartsContext* context) {
    SButtonFace face;
    const bool enabled = model.enabled;
    const std::string& flat = model.flat.ForState(state, enabled);
    const std::string& cg = model.cg.ForState(state, enabled);
    switch (ChooseStatePicture(context, flat, cg)) {
    case EStatePicture::Flat:
        // No caption is written on a flat.
        face.look = SButtonFace::kFlat;
        face.name = flat;
        return face;
    case EStatePicture::CG: {
        face.look = SButtonFace::kCG;
        face.name = cg;
        int32_t w = 0, h = 0;
        // The caption is placed within the CG's own size; the model's width and height play no
        // part in this look.
        GetCGPictureSize(cg, w, h);
        GetCaptionPosition(w, h, model.text, model.textProperty, model.charSpace, model.lineSpace,
                           model.textPosition, face.captionX, face.captionY);
        return face;
    }
    case EStatePicture::PlainFrame:
        break;
    }
    // Without a picture and with no area to draw on, the look stays kNone and BuildState builds
    // nothing for the state.
    if (model.width <= 0 || model.height <= 0) return face;
    face.look = SButtonFace::kDrawn;
    face.width = model.width;
    face.height = model.height;
    GetCaptionPosition(model.width, model.height, model.text, model.textProperty, model.charSpace, model.lineSpace,
                       model.textPosition, face.captionX, face.captionY);
    // Tested before the state, so states 1, 2 and 3 share one disabled frame and the caption does
    // not shift even in state 3.
    if (!enabled) {
        face.style = SButtonFace::kDisabled;
        face.procedure = model.disabledProcedure;
        return face;
    }
    // A caption placed at (80, 7) goes to (81, 8) here. Only the drawn look gets this shift; the
    // CG look has already returned.
    if (state == 3) {
        // The pressed frame looks pushed in: its caption moves with it.
        ++face.captionX;
        ++face.captionY;
        face.style = SButtonFace::kPressed;
        face.procedure = model.pressedProcedure;
    } else if (state == 2) {
        face.style = SButtonFace::kCursorOn;
        face.procedure = model.cursorOnProcedure;
    } else {
        face.procedure = model.normalProcedure;
    }
    return face;
}

// The context is handed to the model at construction, so it is there before any record is loaded
// into it and its flats are charged.
CGUIButtonView::CGUIButtonView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kButton) {
    m_model.partsContext = Context();
    m_face = AddChild();
}

// Growth is applied before the changed test so that the new size is drawn in the same update: 200
// x 30 grown by 10 and 0 becomes 210 x 30, SetSize raises the flag and Rebuild follows at once.
void CGUIButtonView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    if (growWidth != 0 || growHeight != 0)
        m_model.SetSize(AddClamped(m_model.width, growWidth), AddClamped(m_model.height, growHeight));
    Children().UpdateHover();
    if (m_model.changed) Rebuild();
    // Only the layout waits for visibility; a hidden button is still rebuilt, and its children are
    // still updated.
    if (drawState.Visible) LayoutFace();
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // Its pictures are shown: the flats its load held for them go with them.
    m_model.heldFlats.clear();
    RaiseCreated();
}

void CGUIButtonView::GetSize(int32_t& width, int32_t& height, int32_t) {
    const bool enabled = m_model.enabled;
    const std::string& flat = enabled ? m_model.flat.normal : m_model.flat.disabled;
    const std::string& cg = enabled ? m_model.cg.normal : m_model.cg.disabled;
    GetNamedPictureSize(Context(), flat, cg, m_model.width, m_model.height, width, height);
}

// The answer is false only for a mouse click on a disabled button; other events get true whether
// it is enabled or not.
bool CGUIButtonView::HandleEvent(IEventSender*, IEventArgs* args) {
    return !(args->GetType() == guievent::kMouseClick && !m_model.enabled);
}

void CGUIButtonView::LayoutFace() {
    int32_t x = 0, y = 0;
    OwnerOriginOffset(x, y);
    CGUIComponent& face = *m_face;
    face.SetPos(float(x), float(y));
    const CGUIModel& owner = std::as_const(Owner()).GetModel();
    face.SetModelValue(&CGUIModel::Clickable, true);
    TakeOwnerFlags(owner, face, kOwnerPixelHitTest);
    // A disabled button makes no sound.
    const bool enabled = m_model.enabled;
    // Both names are written on each layout, the empty one too, so enabling the button again
    // brings the owner's sounds back.
    face.SetModelSoundName(partsound::kCursorOn, enabled ? Owner().GetSoundName(partsound::kCursorOn) : std::string());
    face.SetModelSoundName(partsound::kClick, enabled ? Owner().GetSoundName(partsound::kClick) : std::string());
}

// Callable from outside Update as well: clearing the flag here keeps the next Update from building
// the same face twice.
void CGUIButtonView::Rebuild() {
    m_model.changed = false;
    PreparePartsChild(*m_face);
    auto* view = dynamic_cast<CGUIPartsView*>(m_face->GetView());
    if (!view) return;
    for (int32_t state = 1; state <= 3; ++state) BuildState(*view, state);
}

void CGUIButtonView::BuildState(CGUIPartsView& view, int32_t state) {
    const SButtonFace face = PlanButtonFace(m_model, state, Context());
    switch (face.look) {
    case SButtonFace::kNone:
        return;
    case SButtonFace::kFlat:
        view.PrepareSprite(kFlatSpriteKind, state);
        if (auto* flat = dynamic_cast<IFlatSpriteControl*>(view.GetParts().GetSprite(state))) flat->LoadFlat(face.name);
        return;
    case SButtonFace::kCG:
        // The CG starts a new step list and the caption is written on it; an
        // unchanged face comes back from the construction cache.
        view.AddConstructionCreateCGSurface(face.name, state);
        if (!m_model.text.empty())
            view.AddConstructionTextBlend(face.captionX, face.captionY, m_model.text, m_model.textProperty,
                                          m_model.charSpace, m_model.lineSpace, state);
        view.BuildConstruction(state);
        return;
    case SButtonFace::kDrawn: {
        // The plain painter in the button colour unless the control that
        // contains the button gave its own procedure.
        CGUIPlainCG own(ButtonRoutine(face.style), m_model.buttonColor[0], m_model.buttonColor[1],
                        m_model.buttonColor[2]);
        // The old steps must go first, or the new ones would be added behind them. The order then
        // matters: surface, frame, and the caption last so that it lies on the frame.
        view.ClearConstruction(state);
        view.AddConstructionCreatePixelOnlySurface(face.width, face.height, state);
        view.AddConstructionProcess(face.procedure ? face.procedure : &own, face.width, face.height, state);
        if (!m_model.text.empty())
            view.AddConstructionTextBlend(face.captionX, face.captionY, m_model.text, m_model.textProperty,
                                          m_model.charSpace, m_model.lineSpace, state);
        view.BuildConstruction(state);
        return;
    }
    }
}

void RegisterButtonView() { RegisterControlViewType(viewtype::kButton, TControlViewType<CGUIButtonView>::Entry()); }

// The sum saturates, so a very long caption cannot wrap the charge round to a small or negative
// value.
int64_t CGUIButtonView::DrawCharge() {
    return SaturatingSum(TextCharactersCharge(m_model.textProperty, m_model.text), CGUIControlView::DrawCharge());
}

}  // namespace partsengine
