// The parts view's CG sprite, loop CG sprite and the two hit shapes. Every
// row takes the number first and the state last; a state outside 0 to 3
// reaches no slot, so the call is refused before anything is looked up.
// Otherwise the component's view becomes a parts view (an existing one stays
// whatever it shows) and the state's sprite becomes one of the row's kind,
// getters included.
#include <cstring>

#include "parts/script/parts_call.h"
#include "parts/script/parts_sprite_access.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// Three kinds of sprite are reached through access objects that are kept here as plain pointers
// and set from outside. A call goes from HandlePartsCG, which checks the state and prepares the
// sprite, to the handler of its kind, which picks the row by its index. While a pointer is null,
// the rows of its kind return without writing a result, though by then the sprite has already been
// prepared.
ILoopCGSpriteAccess* g_loopCG = nullptr;
IRectangleDetectionAccess* g_rectangleDetection = nullptr;
ICGDetectionAccess* g_cgDetection = nullptr;

constexpr int32_t kLoopCGKind = 20;
constexpr int32_t kRectangleDetectionKind = 25;
constexpr int32_t kCGDetectionKind = 27;

// The row's index alone decides the kind, so the bounds must follow the case labels of the four
// handlers: 702 is still a CG row, 703 a loop CG row, 789 a rectangle row and 790 a CG hit shape
// row.
int32_t KindOfRow(uint32_t index) {
    if (index <= 702) return kCGSpriteKind;
    if (index <= 709) return kLoopCGKind;
    return index <= 789 ? kRectangleDetectionKind : kCGDetectionKind;
}

common::CRect AreaArgs(const SPartsCall& call) {
    return common::CRect(call.Int(1), call.Int(2), call.Int(3), call.Int(4));
}

void HandleCGSprite(SPartsCall& call, CCGSprite& sprite) {
    switch (call.index) {
    case 697: {
        // Only the low byte counts: 258 is read as 2 and accepted, while -1 becomes 255 and is
        // refused. A refused transform returns false before SetCG is called, so the sprite keeps
        // its picture.
        const int32_t transform = call.Int(2) & 0xFF;
        call.ReturnBool(transform <= 2 && sprite.SetCG(call.String(1), transform));
        return;
    }
    case 698: call.ReturnBool(sprite.SetCGAsync(call.String(1))); return;
    case 699: call.ReturnString(sprite.GetName()); return;
    case 700: call.ReturnInt(sprite.GetTransform()); return;
    case 701:
        sprite.SetSurfaceArea(call.Int(1), call.Int(2), call.Int(3), call.Int(4));
        call.ReturnBool(true);
        return;
    case 702: WriteArea(call, sprite.GetSurfaceArea()); return;
    default: return;
    }
}

void HandleLoopCG(SPartsCall& call, CSprite& sprite) {
    if (!g_loopCG) return;
    switch (call.index) {
    case 703:
        call.ReturnBool(g_loopCG->SetLoopCG(sprite, call.String(1), call.Int(2), call.Int(3), call.Int(4)));
        return;
    case 704: g_loopCG->SetSurfaceArea(sprite, AreaArgs(call)); return;
    case 705: WriteArea(call, g_loopCG->GetSurfaceArea(sprite)); return;
    case 706: call.ReturnString(g_loopCG->GetPattern(sprite)); return;
    case 707: call.ReturnInt(g_loopCG->GetFirstNumber(sprite)); return;
    case 708: call.ReturnInt(g_loopCG->GetCount(sprite)); return;
    case 709: call.ReturnInt(g_loopCG->GetTime(sprite)); return;
    default: return;
    }
}

void HandleRectangleDetection(SPartsCall& call, CSprite& sprite) {
    if (!g_rectangleDetection) return;
    switch (call.index) {
    case 785:
        g_rectangleDetection->SetSize(sprite, call.Int(1), call.Int(2));
        call.ReturnBool(true);
        return;
    case 786: {
        std::array<float, 8> corners{};
        // Arguments 1 to 8 fill the corners in order, and row 787 writes them back through
        // references in the same order.
        for (size_t i = 0; i < 8; ++i) corners[i] = float(call.Int(1 + i));
        g_rectangleDetection->SetCorners(sprite, corners);
        return;
    }
    case 787: {
        const std::array<float, 8> corners = g_rectangleDetection->GetCorners(sprite);
        // Truncated toward zero, as the int conversion does.
        for (size_t i = 0; i < 8; ++i) WriteRef(call.IntRef(1 + i), int32_t(corners[i]));
        return;
    }
    case 788: g_rectangleDetection->SetSurfaceArea(sprite, AreaArgs(call)); return;
    case 789: WriteArea(call, g_rectangleDetection->GetSurfaceArea(sprite)); return;
    default: return;
    }
}

void HandleCGDetection(SPartsCall& call, CSprite& sprite) {
    if (!g_cgDetection) return;
    switch (call.index) {
    case 790: call.ReturnBool(g_cgDetection->SetCG(sprite, call.String(1))); return;
    case 791: call.ReturnString(g_cgDetection->GetName(sprite)); return;
    case 792: g_cgDetection->SetSurfaceArea(sprite, AreaArgs(call)); return;
    case 793: WriteArea(call, g_cgDetection->GetSurfaceArea(sprite)); return;
    default: return;
    }
}

}  // namespace

// The pointer is stored without taking ownership, so the object must outlive the calls that use it
// or be replaced with null first.
void SetLoopCGSpriteAccess(ILoopCGSpriteAccess* access) { g_loopCG = access; }
void SetRectangleDetectionAccess(IRectangleDetectionAccess* access) { g_rectangleDetection = access; }
void SetCGDetectionAccess(ICGDetectionAccess* access) { g_cgDetection = access; }

void HandlePartsCG(SPartsCall& call) {
    // The kinds text has one letter for each argument, so its length less one is the position of
    // the last. Row 701 takes a number, four area values and a state: six letters, so the state is
    // argument 5.
    const int32_t state = call.Int(std::strlen(call.row->kinds) - 1);
    if (state < 0 || state > 3) {
        LogRefusedState(call.index, state);
        return;
    }
    CGUIPartsView* view = call.PartsView(call.Int(0));
    if (!view) return;
    const int32_t kind = KindOfRow(call.index);
    CSprite* sprite = view->GetParts().GetPreparedSprite(kind, state);
    // The kind is checked again because the cast below is valid only for a real CG sprite, and the
    // access objects expect a sprite of their own kind.
    if (!sprite || sprite->GetKind() != kind) return;
    if (kind == kCGSpriteKind)
        HandleCGSprite(call, *static_cast<CCGSprite*>(sprite));
    else if (kind == kLoopCGKind)
        HandleLoopCG(call, *sprite);
    else if (kind == kRectangleDetectionKind)
        HandleRectangleDetection(call, *sprite);
    else
        HandleCGDetection(call, *sprite);
}

}  // namespace partsengine
