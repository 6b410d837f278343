/*
 * Supplies the helpers a bar view calls to size, paint and drag its bar, and keeps nothing between
 * calls: the last reported position and rate belong to the caller. ShowNamedPicture and
 * GetNamedPictureLength both ask ChooseStatePicture, so for the same names the picture shown is
 * the one measured. In a drag, CursorAlong gives the coordinate, JumpRate or DragRate turns it
 * into a rate, and ReportScroll tells the listeners.
 */
#include "parts/controls/bar_view_support.h"

#include <algorithm>
#include <vector>

#include "parts/controls/control_texts.h"
#include "parts/controls/control_view.h"
#include "parts/controls/plain_cg.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/event_args.h"
#include "parts/core/event_subject.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"

namespace partsengine {

namespace {

}  // namespace

bool GetCursorViewPos(int32_t& x, int32_t& y) {
    int32_t wx = 0, wy = 0;
    if (!ReadMousePos(wx, wy)) return false;
    x = ToViewInt(wx);
    y = ToViewInt(wy);
    return true;
}

int32_t GetSizeLinkedValue(CPartsListMap* map, int32_t link, int32_t stored, bool vertical) {
    if (link == 0 || !map) return stored;
    // The shared pointer keeps the component alive while its view is being asked for a size.
    const std::shared_ptr<CGUIComponent> linked = map->FindComponent(link);
    CGUIView* view = linked ? linked->GetView() : nullptr;
    if (!view) return stored;
    const int32_t state = view->GetState();
    return vertical ? view->GetHeight(state) : view->GetWidth(state);
}

void CopyOwnerSettings(const CGUIComponent& owner, CGUIComponent& child) {
    TakeOwnerFlags(std::as_const(owner).GetModel(), child, kOwnerMipMap | kOwnerCursorOnSound);
}

bool ShowNamedPicture(const SPartsContext* context, CGUIPartsView& view, const std::string& flatName,
                      const std::string& cgName, int32_t state) {
    switch (ChooseStatePicture(context, flatName, cgName)) {
    case EStatePicture::Flat:
        view.PrepareSprite(kFlatSpriteKind, state);
        // The sprite is fetched only after PrepareSprite has set the state's kind. The result says
        // that a flat was chosen, so it is true even if the cast finds no flat control.
        if (auto* flat = dynamic_cast<IFlatSpriteControl*>(view.GetParts().GetSprite(state))) flat->LoadFlat(flatName);
        return true;
    case EStatePicture::CG: view.SetCG(cgName, 0, state); return true;
    case EStatePicture::PlainFrame: break;
    }
    return false;
}

bool GetNamedPictureLength(const SPartsContext* context, const std::string& flatName, const std::string& cgName,
                           bool vertical, int32_t& length) {
    // Starting from 0 means that a flat chosen without a context reports length 0 and still
    // returns true; length itself is written only when a picture was chosen.
    int32_t w = 0, h = 0;
    switch (ChooseStatePicture(context, flatName, cgName)) {
    case EStatePicture::Flat:
        if (context) context->GetFlatSize(flatName, w, h);
        break;
    case EStatePicture::CG: GetCGPictureSize(cgName, w, h); break;
    case EStatePicture::PlainFrame: return false;
    }
    length = vertical ? h : w;
    return true;
}

bool GrowBar(int32_t& length, int32_t& width, bool vertical, int32_t growWidth, int32_t growHeight) {
    // Growth comes in screen axes and is turned to the bar's own. A vertical bar 100 long and 16
    // wide, grown by width 4 and height 20, becomes 120 long and 20 wide. Comparing after the
    // clamp makes growth at the limit count as no change.
    const int32_t grownLength = AddClamped(length, vertical ? growHeight : growWidth);
    const int32_t grownWidth = AddClamped(width, vertical ? growWidth : growHeight);
    if (grownLength == length && grownWidth == width) return false;
    length = grownLength;
    width = grownWidth;
    return true;
}

void PaintPlainBar(CGUIPartsView& view, EPlainCGRoutine routine, int32_t grey, int32_t w, int32_t h, int32_t state) {
    CGUIPlainCG painter(routine, grey, grey, grey);
    // Clearing and building happen for an empty size too, so an old picture does not linger. The
    // painter is a local and must still exist when BuildConstruction runs.
    view.ClearConstruction(state);
    if (w > 0 && h > 0) {
        view.AddConstructionCreatePixelOnlySurface(w, h, state);
        view.AddConstructionProcess(&painter, w, h, state);
    }
    view.BuildConstruction(state);
}

void BuildTrack(const SPartsContext* context, CGUIComponent& track, const std::string& flatName,
                const std::string& cgName, int32_t w, int32_t h) {
    auto* view = dynamic_cast<CGUIPartsView*>(track.GetView());
    // The test does work of its own: ShowNamedPicture puts the picture up, and only its false
    // leads to the grey fill.
    if (view && !ShowNamedPicture(context, *view, flatName, cgName, 1)) {
        view->ClearConstruction(1);
        if (w > 0 && h > 0) {
            view->AddConstructionCreatePixelOnlySurface(w, h, 1);
            view->AddConstructionBlendFill(0, 0, w, h, 200, 200, 200);
        }
        view->BuildConstruction(1);
    }
    track.SetModelValue(&CGUIModel::Clickable, true);
}

bool FromBarOrTrack(const IEventSender* sender, CGUIComponent& bar, CGUIComponent& track) {
    // The casts take each component to its IEventSender base, so that like pointers are compared.
    return sender && (sender == static_cast<IEventSender*>(&bar) || sender == static_cast<IEventSender*>(&track));
}

void ReportScroll(CEventSubject& subject, int32_t position, float rate, int32_t range, int32_t& reportedPosition,
                  float& reportedRate) {
    if (position == reportedPosition && rate == reportedRate) return;
    // The new values are stored before Notify, so a handler that leads back here with the same
    // position and rate raises no second event. A change of range alone raises none either.
    reportedPosition = position;
    reportedRate = rate;
    SScrollEventArgs scroll(position, range);
    subject.Notify(&scroll, nullptr);
}

int32_t KeyCodeOf(const IEventArgs& args) {
    std::vector<CGUIMessageVariable> values;
    args.GetVariables(values);
    return values.empty() ? 0 : values[0].IntValue;
}

std::string StatePartName(const std::string& name, int32_t state, bool disabled) {
    // Disabled wins over the state number.
    if (disabled) return name + ControlText(EControlText::SuffixDisabled);
    switch (state) {
    case 1: return name + ControlText(EControlText::SuffixNormal);
    case 2: return name + ControlText(EControlText::SuffixCursorOn);
    case 3: return name + ControlText(EControlText::SuffixPressed);
    default: return name;
    }
}

// Releasing only lifts the lock; the view stays in state 3 until something else sets its state.
void HoldBar(CGUIComponent& bar, bool hold) {
    // The state goes first: the lock would refuse it.
    if (hold)
        if (CGUIView* view = bar.GetView()) view->SetState(3);
    bar.SetModelValue(&CGUIModel::ExtraFlag, hold);
}

int32_t CursorAlong(bool vertical) {
    int32_t x = 0, y = 0;
    if (!GetCursorViewPos(x, y)) return 0;
    return vertical ? y : x;
}

float JumpRate(int32_t press, const CGUIComponent& track, bool vertical, int32_t barLength, int32_t travel) {
    float x = 0.0f, y = 0.0f;
    track.GetScreenPos(x, y);
    // The rate is not clamped here. With a press at 150, a track at 100, a bar of 20 and a travel
    // of 80 it is (150 - 100 - 10) / 80 = 0.5.
    return (float(press) - (vertical ? y : x) - float(barLength / 2)) / float(travel);
}

float DragRate(int32_t cursor, int32_t press, int32_t travel, float pressRate) {
    // Subtracting in 64 bits keeps far-apart coordinates from overflowing. From a press at 100
    // with rate 0.25, a cursor at 140 over a travel of 80 gives 40 / 80 + 0.25 = 0.75; the result
    // may leave 0 to 1.
    return float(int64_t(cursor) - press) / float(travel) + pressRate;
}

}  // namespace partsengine
