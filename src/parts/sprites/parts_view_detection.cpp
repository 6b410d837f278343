// The parts view's accessors of the two detection kinds.
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// Passes a detection shape, a CG name or a surface area to the detection sprite of a state, or
// reads one back. Both kinds take the same path: a getter fetches the sprite, a setter answers
// false when it is null, and a query falls back to empty or default values. This helper unpacks an
// area into four references for both area getters, which therefore write their outputs even
// without a sprite. It reads the area only during the call, so a temporary CRect may be passed.
void CopyDetectionAreaOut(const common::CRect& area, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = area.pos.x;
    y = area.pos.y;
    width = area.size.width;
    height = area.size.height;
}

}  // namespace

// ---- rectangle detection sprite, kind 25

CRectangleDetectionSprite* CGUIPartsView::GetRectangleDetectionSprite(int32_t state) {
    // The dynamic_cast turns a sprite of another class into null, so callers need just the one
    // null test. The sprite is prepared before that, so using the rectangle and the CG accessors
    // on one state switches its kind back and forth.
    return dynamic_cast<CRectangleDetectionSprite*>(GetParts().GetPreparedSprite(kRectangleDetectionSpriteKind, state));
}

bool CGUIPartsView::SetRectangleDetection(int32_t width, int32_t height, int32_t state) {
    CRectangleDetectionSprite* sprite = GetRectangleDetectionSprite(state);
    if (!sprite) return false;
    // The size goes on unchecked, and the true below tells only that there was a sprite to take
    // it.
    sprite->SetRectangle(width, height);
    return true;
}

bool CGUIPartsView::SetRectangleDetectionCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                                 int32_t y2, int32_t x3, int32_t y3, int32_t state) {
    CRectangleDetectionSprite* sprite = GetRectangleDetectionSprite(state);
    if (!sprite) return false;
    sprite->SetCorners(x0, y0, x1, y1, x2, y2, x3, y3);
    return true;
}

std::array<int32_t, 8> CGUIPartsView::GetRectangleDetectionCorners(int32_t state) {
    // Zero-filled, so a caller gets eight zeros without a sprite. That can't be told from four
    // corners that lie at 0, 0.
    std::array<int32_t, 8> values{};
    if (CRectangleDetectionSprite* sprite = GetRectangleDetectionSprite(state)) {
        const CRectangleDetectionSprite::Corners& corners = sprite->GetCorners();
        for (size_t i = 0; i < corners.size(); ++i) {
            const common::CPoint point = corners[i].ToPoint();
            // Corner i fills slots 2i and 2i + 1: corner 0 goes to 0 and 1, corner 3 to 6 and 7.
            // The array has room for four corners, so Corners can't grow without it.
            values[i * 2] = point.x;
            values[i * 2 + 1] = point.y;
        }
    }
    return values;
}

bool CGUIPartsView::SetRectangleDetectionSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height,
                                                     int32_t state) {
    CRectangleDetectionSprite* sprite = GetRectangleDetectionSprite(state);
    if (!sprite) return false;
    sprite->SetSurfaceArea(x, y, width, height);
    return true;
}

bool CGUIPartsView::GetRectangleDetectionSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                                                     int32_t state) {
    CRectangleDetectionSprite* sprite = GetRectangleDetectionSprite(state);
    CopyDetectionAreaOut(sprite ? sprite->GetSurfaceArea() : common::CRect(), x, y, width, height);
    return sprite != nullptr;
}

// ---- CG detection sprite, kind 27

CCGDetectionSprite* CGUIPartsView::GetCGDetectionSprite(int32_t state) {
    return dynamic_cast<CCGDetectionSprite*>(GetParts().GetPreparedSprite(kCGDetectionSpriteKind, state));
}

bool CGUIPartsView::SetCGDetection(const std::string& name, int32_t state) {
    CCGDetectionSprite* sprite = GetCGDetectionSprite(state);
    // False can also mean that SetCG refused the name, unlike in SetRectangleDetection, where it
    // means only a missing sprite.
    return sprite && sprite->SetCG(name);
}

std::string CGUIPartsView::GetCGDetectionName(int32_t state) {
    CCGDetectionSprite* sprite = GetCGDetectionSprite(state);
    return sprite ? sprite->GetCGName() : std::string();
}

bool CGUIPartsView::SetCGDetectionSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    CCGDetectionSprite* sprite = GetCGDetectionSprite(state);
    if (!sprite) return false;
    sprite->SetSurfaceArea(x, y, width, height);
    return true;
}

bool CGUIPartsView::GetCGDetectionSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                                              int32_t state) {
    CCGDetectionSprite* sprite = GetCGDetectionSprite(state);
    CopyDetectionAreaOut(sprite ? sprite->GetSurfaceArea() : common::CRect(), x, y, width, height);
    return sprite != nullptr;
}

}  // namespace partsengine
