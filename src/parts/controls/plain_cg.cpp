#include "parts/controls/plain_cg.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/float_to_int.h"
#include "parts/sprites/ll_parts.h"

namespace partsengine {

// The painter's own pieces, named apart from the other controls' helpers.
namespace plaincg {

struct SRGB {
    int32_t r, g, b;
};

// Left unclamped, as the construction steps take them; a base the script set
// near the ends of the int range saturates instead of wrapping.
int32_t OffsetComponent(int32_t value, int32_t n) {
    return int32_t(std::clamp<int64_t>(int64_t{value} + n, INT32_MIN, INT32_MAX));
}

SRGB Offset(const int32_t (&base)[3], int32_t n) {
    return {OffsetComponent(base[0], n), OffsetComponent(base[1], n), OffsetComponent(base[2], n)};
}

enum class EFace { Raised, Highlight, Pressed, PressedHighlight, Disabled, None };
enum class EGlyph { None, Up, Down, Left, Right, Check };

// Glyph strokes stop after this many rows or columns: a surface that tall
// could not be built anyway, and a size set by the script must not turn
// into hundreds of millions of steps.
constexpr int32_t kMaxGlyphStrokes = 32768;

const SRGB kBlack{0, 0, 0};
const SRGB kDisabledArrow{180, 180, 180};

int32_t Trunc(float value) { return common::FloatToInt(value); }

// The state's sprite, made a construction sprite; null outside the slots.
CConstructionSprite* Prepare(CLLParts& parts, int32_t state) {
    parts.PrepareSprite(kConstructionSpriteKind, state);
    return static_cast<CConstructionSprite*>(parts.GetSprite(state));
}

void Line(CConstructionSprite& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SRGB& c) {
    s.AddDrawLinePixelAlpha(x1, y1, x2, y2, c.r, c.g, c.b, 255);
}

// The light edge runs a row further down on the left, the dark one a row
// further up on the right, so that they meet diagonally in the corners.
void DrawBevel(CConstructionSprite& s, int32_t w, int32_t h, const SRGB& light, const SRGB& dark) {
    if (w < 8 || h < 8) return;
    s.AddDrawRectPixel(0, 0, w, 2, light.r, light.g, light.b);
    s.AddDrawRectPixel(0, h - 2, w, 2, dark.r, dark.g, dark.b);
    Line(s, 0, 2, 0, h - 2, light);
    Line(s, 1, 2, 1, h - 3, light);
    Line(s, w - 2, 2, w - 2, h - 3, dark);
    Line(s, w - 1, 1, w - 1, h - 3, dark);
}

void DrawFace(CLLParts& parts, int32_t w, int32_t h, int32_t state, const SRGB& top, const SRGB& bottom,
              const SRGB& light, const SRGB& dark) {
    CConstructionSprite* s = Prepare(parts, state);
    if (!s) return;
    s->AddGradation(0, 0, w, h, top.r, top.g, top.b, bottom.r, bottom.g, bottom.b, false);
    DrawBevel(*s, w, h, light, dark);
}

void DrawFace(EFace face, const int32_t (&b)[3], CLLParts& parts, int32_t w, int32_t h, int32_t state) {
    switch (face) {
    case EFace::Raised:
        DrawFace(parts, w, h, state, Offset(b, 10), Offset(b, -10), Offset(b, 40), Offset(b, -90));
        return;
    case EFace::Highlight:
        DrawFace(parts, w, h, state, Offset(b, 40), Offset(b, 20), Offset(b, 40), Offset(b, -90));
        return;
    case EFace::Pressed:
        DrawFace(parts, w, h, state, Offset(b, 0), Offset(b, -20), Offset(b, -50), Offset(b, 40));
        return;
    case EFace::PressedHighlight:
        DrawFace(parts, w, h, state, Offset(b, 30), Offset(b, 10), Offset(b, -50), Offset(b, 40));
        return;
    case EFace::Disabled:
        // Both faces stay in the list; the second covers the first.
        DrawFace(parts, w, h, state, {240, 240, 240}, {230, 230, 230}, {230, 230, 230}, {240, 240, 240});
        DrawFace(parts, w, h, state, Offset(b, 40), Offset(b, 30), Offset(b, 30), Offset(b, 40));
        return;
    case EFace::None: return;
    }
}

// The box's arithmetic is single precision in the order written, so that
// the strokes land on the same pixels whatever the compiler would reorder.
void DrawTriangle(CConstructionSprite& s, EGlyph glyph, float gx, float gy, float gw, float gh, const SRGB& c) {
    if (!(gw > 0.0f) || !(gh > 0.0f)) return;
    const bool vertical = glyph == EGlyph::Up || glyph == EGlyph::Down;
    const float along = vertical ? gh : gw;
    const float across = vertical ? gw : gh;
    for (int32_t i = 0; float(i) < along && i < kMaxGlyphStrokes; ++i) {
        const float fi = float(i);
        const int32_t m = Trunc(fi * ((across * 0.5f) / along) + 0.5f);
        switch (glyph) {
        case EGlyph::Up:
        case EGlyph::Down: {
            const int32_t y = glyph == EGlyph::Up ? Trunc(gy + fi) : Trunc(gy + gh - fi);
            Line(s, Trunc(gx + gw * 0.5f + float(m)), y, Trunc(gx + gw * 0.5f - float(m)), y, c);
            break;
        }
        case EGlyph::Left:
        case EGlyph::Right: {
            const int32_t x = glyph == EGlyph::Left ? Trunc(gx + fi) : Trunc(gx + gw - fi);
            Line(s, x, Trunc(gy + gh * 0.5f + float(m)), x, Trunc(gy + gh * 0.5f - float(m)), c);
            break;
        }
        default: return;
        }
    }
}

// A short stroke down to the right, then a long one up to the right, each
// column a vertical line of the stroke's thickness.
void DrawCheckMark(CConstructionSprite& s, float gx, float gy, float gw, float gh) {
    const int32_t length = Trunc(gh * 0.2f);
    const int32_t shortCount = Trunc(gw * 0.3f);
    for (int32_t j = 0; j < shortCount && j < kMaxGlyphStrokes; ++j) {
        const int32_t x = Trunc(gx + float(j));
        const float y = gh * 0.5f + gy + gh * 0.3f * float(j) * (1.0f / float(shortCount));
        Line(s, x, Trunc(y), x, Trunc(y + float(length)), kBlack);
    }
    const int32_t x0 = Trunc(gx + float(shortCount > 0 ? shortCount : 0));
    const int32_t longCount = Trunc(gw * 0.7f);
    for (int32_t i = 0; i < longCount && i < kMaxGlyphStrokes; ++i) {
        const int32_t x = x0 + i;
        const float y = gh * 0.8f + gy - gh * 0.7f * float(i) * (1.0f / float(longCount));
        Line(s, x, Trunc(y), x, Trunc(y + float(length)), kBlack);
    }
}

void DrawGlyph(EGlyph glyph, EFace face, CLLParts& parts, int32_t w, int32_t h, int32_t state) {
    if (glyph == EGlyph::None) return;
    CConstructionSprite* s = Prepare(parts, state);
    if (!s) return;
    // A pressed face looks pushed in: its glyph moves a pixel right and down.
    const float shift = face == EFace::Pressed ? 1.0f : 0.0f;
    const float fw = float(w), fh = float(h);
    if (glyph == EGlyph::Check) {
        DrawCheckMark(*s, 0.2f * fw + shift, 0.2f * fh + shift, 0.6f * fw, 0.6f * fh);
        return;
    }
    DrawTriangle(*s, glyph, 0.3f * fw + shift, 0.3f * fh + shift, 0.4f * fw, 0.4f * fh,
                 face == EFace::Disabled ? kDisabledArrow : kBlack);
}

struct SRoutine {
    EFace face;
    EGlyph glyph;
};

SRoutine Describe(EPlainCGRoutine routine) {
    switch (routine) {
    case EPlainCGRoutine::RaisedUp: return {EFace::Raised, EGlyph::Up};
    case EPlainCGRoutine::HighlightUp: return {EFace::Highlight, EGlyph::Up};
    case EPlainCGRoutine::PressedUp: return {EFace::Pressed, EGlyph::Up};
    case EPlainCGRoutine::DisabledUp: return {EFace::Disabled, EGlyph::Up};
    case EPlainCGRoutine::RaisedDown: return {EFace::Raised, EGlyph::Down};
    case EPlainCGRoutine::HighlightDown: return {EFace::Highlight, EGlyph::Down};
    case EPlainCGRoutine::PressedDown: return {EFace::Pressed, EGlyph::Down};
    case EPlainCGRoutine::DisabledDown: return {EFace::Disabled, EGlyph::Down};
    case EPlainCGRoutine::RaisedLeft: return {EFace::Raised, EGlyph::Left};
    case EPlainCGRoutine::HighlightLeft: return {EFace::Highlight, EGlyph::Left};
    case EPlainCGRoutine::PressedLeft: return {EFace::Pressed, EGlyph::Left};
    case EPlainCGRoutine::DisabledLeft: return {EFace::Disabled, EGlyph::Left};
    case EPlainCGRoutine::RaisedRight: return {EFace::Raised, EGlyph::Right};
    case EPlainCGRoutine::HighlightRight: return {EFace::Highlight, EGlyph::Right};
    case EPlainCGRoutine::PressedRight: return {EFace::Pressed, EGlyph::Right};
    case EPlainCGRoutine::DisabledRight: return {EFace::Disabled, EGlyph::Right};
    case EPlainCGRoutine::Raised: return {EFace::Raised, EGlyph::None};
    case EPlainCGRoutine::Highlight: return {EFace::Highlight, EGlyph::None};
    case EPlainCGRoutine::Pressed: return {EFace::Pressed, EGlyph::None};
    case EPlainCGRoutine::RaisedCheck: return {EFace::Raised, EGlyph::Check};
    case EPlainCGRoutine::HighlightCheck: return {EFace::Highlight, EGlyph::Check};
    case EPlainCGRoutine::PressedCheck: return {EFace::Pressed, EGlyph::Check};
    case EPlainCGRoutine::DisabledCheck: return {EFace::Disabled, EGlyph::Check};
    case EPlainCGRoutine::PressedHighlight: return {EFace::PressedHighlight, EGlyph::None};
    case EPlainCGRoutine::Disabled: return {EFace::Disabled, EGlyph::None};
    case EPlainCGRoutine::None: break;
    }
    return {EFace::None, EGlyph::None};
}

}  // namespace plaincg

void CGUIPlainCG::SetRoutine(EPlainCGRoutine routine) {
    if (routine == m_routine) return;
    m_routine = routine;
    m_changed = true;
}

void CGUIPlainCG::AddProcess(CLLParts& parts, int32_t width, int32_t height, int32_t state) {
    m_changed = false;
    const plaincg::SRoutine r = plaincg::Describe(m_routine);
    if (r.face == plaincg::EFace::None) return;
    plaincg::DrawFace(r.face, baseColor, parts, width, height, state);
    plaincg::DrawGlyph(r.glyph, r.face, parts, width, height, state);
}

}  // namespace partsengine
