// The parts view's accessors of the loop CG sprite (kind 20) and of the two
// gauges (kinds 22 and 23): each makes the state's sprite one of its kind
// first.
#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// Forwards the settings and queries of the loop CG and the gauges to the sprite of the asked
// state. The gauge part has two layers: a public method picks the horizontal or vertical kind and
// fetches the sprite, then a file-local helper tests it for null and makes the call, so both
// directions behave alike. Without a sprite, setters answer false and queries answer 0, false, an
// empty string or a default area. This helper unpacks an area for the loop CG and the gauges.
void ReadGaugeArea(const common::CRect& area, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = area.pos.x;
    y = area.pos.y;
    width = area.size.width;
    height = area.size.height;
}

}  // namespace

// Serves both gauge kinds, so the class made for kVGaugeSpriteKind has to be CHGaugeSprite or
// derive from it; the static_cast doesn't check. Pass only the two gauge kinds. As the sprite is
// prepared for the kind asked for, a vertical call on a state with a horizontal gauge changes its
// kind, even if the call is only a query.
CHGaugeSprite* CGUIPartsView::GetGaugeSprite(int32_t kind, int32_t state) {
    return static_cast<CHGaugeSprite*>(m_parts->GetPreparedSprite(kind, state));
}

CLoopCGSprite* CGUIPartsView::GetLoopCGSprite(int32_t state) {
    // The kind constant and the class have to stay a pair, since the cast would accept a wrong one
    // silently.
    return static_cast<CLoopCGSprite*>(m_parts->GetPreparedSprite(kLoopCGSpriteKind, state));
}

// ---- loop CG sprite, kind 20

bool CGUIPartsView::SetLoopCG(const std::string& pattern, int32_t first, int32_t count, int32_t milliseconds,
                              int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    // The pattern and the numbers go on unchecked. A refusal by the sprite and a missing sprite
    // both come back as false.
    return sprite && sprite->SetLoopCG(pattern, first, count, milliseconds);
}

std::string CGUIPartsView::GetLoopCGName(int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    return sprite ? sprite->GetPattern() : std::string();
}

int32_t CGUIPartsView::GetLoopCGStart(int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    // 0 may also be a real first number, so it doesn't prove that the sprite is missing.
    return sprite ? sprite->GetFirst() : 0;
}

int32_t CGUIPartsView::GetLoopCGCount(int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    return sprite ? sprite->GetCount() : 0;
}

int32_t CGUIPartsView::GetLoopCGTime(int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    return sprite ? sprite->GetMilliseconds() : 0;
}

bool CGUIPartsView::SetLoopCGSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    if (!sprite) return false;
    sprite->SetSurfaceArea(x, y, width, height);
    return true;
}

bool CGUIPartsView::GetLoopCGSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state) {
    CLoopCGSprite* sprite = GetLoopCGSprite(state);
    ReadGaugeArea(sprite ? sprite->GetSurfaceArea() : common::CRect(), x, y, width, height);
    return sprite != nullptr;
}

// ---- gauges, kinds 22 and 23

namespace {

// Passes on the sprite's answer, so false covers a refused name as well as a missing sprite.
bool SetGaugeCG(CHGaugeSprite* sprite, const std::string& name) { return sprite && sprite->SetCG(name); }

bool SetGaugeValue(CHGaugeSprite* sprite, float numerator, float denominator) {
    if (!sprite) return false;
    // The two values aren't divided here: 30 and 100 reach the sprite as 30 and 100, not as 0.3. A
    // denominator of 0 is passed on too, so its handling is up to SetValue.
    sprite->SetValue(numerator, denominator);
    return true;
}

std::string GaugeCGName(CHGaugeSprite* sprite) { return sprite ? sprite->GetCGName() : std::string(); }

bool SetGaugeReverse(CHGaugeSprite* sprite, bool on) {
    if (!sprite) return false;
    sprite->SetReverse(on);
    return on;
}

// False means either that the gauge isn't reversed or that there is no sprite.
bool GaugeReverse(CHGaugeSprite* sprite) { return sprite && sprite->GetReverse(); }

bool SetGaugeArea(CHGaugeSprite* sprite, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!sprite) return false;
    sprite->SetSurfaceArea(x, y, width, height);
    return true;
}

bool GaugeArea(CHGaugeSprite* sprite, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    // A temporary CRect lives until the end of this statement, which is long enough because
    // ReadGaugeArea copies the numbers out and keeps no reference.
    ReadGaugeArea(sprite ? sprite->GetSurfaceArea() : common::CRect(), x, y, width, height);
    return sprite != nullptr;
}

}  // namespace

// The horizontal methods from here on differ from the vertical ones further down only in the kind
// constant. A change in behaviour belongs in the helpers above, where it reaches both.
bool CGUIPartsView::SetHGaugeCG(const std::string& name, int32_t state) {
    return SetGaugeCG(GetGaugeSprite(kHGaugeSpriteKind, state), name);
}

bool CGUIPartsView::SetHGaugeValue(float numerator, float denominator, int32_t state) {
    return SetGaugeValue(GetGaugeSprite(kHGaugeSpriteKind, state), numerator, denominator);
}

std::string CGUIPartsView::GetHGaugeCGName(int32_t state) {
    return GaugeCGName(GetGaugeSprite(kHGaugeSpriteKind, state));
}

bool CGUIPartsView::SetHGaugeReverse(bool on, int32_t state) {
    return SetGaugeReverse(GetGaugeSprite(kHGaugeSpriteKind, state), on);
}

bool CGUIPartsView::GetHGaugeReverse(int32_t state) { return GaugeReverse(GetGaugeSprite(kHGaugeSpriteKind, state)); }

bool CGUIPartsView::SetHGaugeSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    return SetGaugeArea(GetGaugeSprite(kHGaugeSpriteKind, state), x, y, width, height);
}

bool CGUIPartsView::GetHGaugeSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state) {
    return GaugeArea(GetGaugeSprite(kHGaugeSpriteKind, state), x, y, width, height);
}

// From here on the constant has to be kVGaugeSpriteKind. With the horizontal one left in by
// mistake the code would still compile, but the call would turn the state's sprite into a
// horizontal gauge.
bool CGUIPartsView::SetVGaugeCG(const std::string& name, int32_t state) {
    return SetGaugeCG(GetGaugeSprite(kVGaugeSpriteKind, state), name);
}

bool CGUIPartsView::SetVGaugeValue(float numerator, float denominator, int32_t state) {
    return SetGaugeValue(GetGaugeSprite(kVGaugeSpriteKind, state), numerator, denominator);
}

std::string CGUIPartsView::GetVGaugeCGName(int32_t state) {
    return GaugeCGName(GetGaugeSprite(kVGaugeSpriteKind, state));
}

bool CGUIPartsView::SetVGaugeReverse(bool on, int32_t state) {
    return SetGaugeReverse(GetGaugeSprite(kVGaugeSpriteKind, state), on);
}

bool CGUIPartsView::GetVGaugeReverse(int32_t state) { return GaugeReverse(GetGaugeSprite(kVGaugeSpriteKind, state)); }

bool CGUIPartsView::SetVGaugeSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    return SetGaugeArea(GetGaugeSprite(kVGaugeSpriteKind, state), x, y, width, height);
}

bool CGUIPartsView::GetVGaugeSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state) {
    return GaugeArea(GetGaugeSprite(kVGaugeSpriteKind, state), x, y, width, height);
}

}  // namespace partsengine
