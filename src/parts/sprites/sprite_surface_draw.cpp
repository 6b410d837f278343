// The sprite surface's side of every frame: the draw state copied into the 2D
// sprite's draw record, the quad placed through the projection, the hand-off
// to the draw list, and the hit tests that read the placed quad back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "cg/sprites/frame_check.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/float_to_int.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// Compared with twice a triangle's screen area. The alpha test divides by that value, so anything
// smaller is refused before the division.
constexpr float kAreaEpsilon = 0.0001f;
// Corner depths closer than this count as equal, and the texture lookup then skips the per-corner
// division by w.
constexpr float kDepthEpsilon = 0.0001f;

// Takes 64 bits so that a colour offset can be negated before clamping without overflowing. For
// example, -40 becomes 0 and 300 becomes 255.
int32_t ClampColor(int64_t value) { return int32_t(std::clamp<int64_t>(value, 0, 255)); }

// The box of four screen corners, each bound truncated.
struct SScreenBox {
    // Kept in 64 bits so that right minus left cannot overflow even when the bounds lie at
    // opposite ends of the 32-bit range.
    int64_t left, top, right, bottom;
};

SScreenBox BoxOf(const Vector4 (&corners)[4]) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return {common::FloatToInt(minX), common::FloatToInt(minY), common::FloatToInt(maxX), common::FloatToInt(maxY)};
}

// Alpha tests map a point through this box because the texture coordinates belong to these four
// corners. The bounds test uses the hit quad instead.
SScreenBox ContentBox(const dalvet::CSprite& sprite) {
    const Vector4 corners[4] = {sprite.ProjectedCorner(0), sprite.ProjectedCorner(1), sprite.ProjectedCorner(2),
                                sprite.ProjectedCorner(3)};
    return BoxOf(corners);
}

// A linear function of the screen point, divided by an area.
struct SPlane {
    // Moving one pixel to the right changes the result by exactly a, which lets the alpha test
    // step along a row by addition.
    float a, b, c;
    float At(float x, float y) const { return a * x + b * y + c; }
};

}  // namespace

// Corners run near-top, far-top, near-bottom, far-bottom, the order the texture coordinates and
// both hit-test triangles rely on. Draw gives the same flip flags to ComputeTextureWindow, so each
// position keeps its texel: for a 100 wide quad at 0 with flipLR, corner 0 sits at x 100 and takes
// u 100. A flip here therefore changes the winding of the corners, not the picture.
void BuildQuadCorners(int32_t x, int32_t y, int32_t width, int32_t height, bool flipLR, bool flipTB,
                      Vector2 (&corners)[4]) {
    float x0 = float(x), x1 = float(int64_t(x) + width);
    float y0 = float(y), y1 = float(int64_t(y) + height);
    if (flipLR) std::swap(x0, x1);
    if (flipTB) std::swap(y0, y1);
    corners[0] = {x0, y0};
    corners[1] = {x1, y0};
    corners[2] = {x0, y1};
    corners[3] = {x1, y1};
}

// Cuts content and margins to a window measured from the canvas corner, margins included. The
// margins and size are both input and output. With margins 10 and 20 around a width of 100, a
// window at 5 of width 50 gives u from 0 to 45, a left margin of 5, a right margin of 0 and a
// width of 45.
void ComputeTextureWindow(STexturePoint& start, STexturePoint& end, SCGMargins& leftTop, SCGMargins& rightBottom,
                          int32_t& width, int32_t& height, const common::CRect& window, bool flipLR, bool flipTB) {
    start = {0.0f, 0.0f};
    end = {float(width), float(height)};
    const int64_t l = leftTop.x, t = leftTop.y, r = rightBottom.x, b = rightBottom.y;
    const int64_t fullWidth = l + width + r;
    const int64_t fullHeight = t + height + b;
    const int64_t cx = window.pos.x, cy = window.pos.y, cw = window.size.width, ch = window.size.height;
    // A window with no size, or one starting at or past the far edge, is ignored and the whole
    // picture stays in use.
    if (cw > 0 && ch > 0 && cx < fullWidth && cy < fullHeight) {
        const int64_t vw = std::min(cw, fullWidth - cx);
        const int64_t vh = std::min(ch, fullHeight - cy);
        start = {float(std::max<int64_t>(0, cx - l)), float(std::max<int64_t>(0, cy - t))};
        end = {float(std::max<int64_t>(0, std::min(width + l, cx + vw) - l)),
               float(std::max<int64_t>(0, std::min(height + t, cy + vh) - t))};
        // The far margins from the near ones as they were.
        rightBottom.x = int32_t(std::max<int64_t>(0, cx + vw - width - l));
        rightBottom.y = int32_t(std::max<int64_t>(0, cy + vh - height - t));
        leftTop.x = int32_t(std::max<int64_t>(0, l - cx));
        leftTop.y = int32_t(std::max<int64_t>(0, t - cy));
        // Overwritten last, because the end point and the far margins above are computed from the
        // full content size.
        width = common::FloatToInt(end.u - start.u);
        height = common::FloatToInt(end.v - start.v);
    }
    // Swapped only after the size is taken from end minus start, which would otherwise come out
    // negative for a flipped picture.
    if (flipLR) std::swap(start.u, end.u);
    if (flipTB) std::swap(start.v, end.v);
}

void CSpriteSurface::Draw(const SDrawState& state) {
    Draw(state, common::CRect(state.AreaX, state.AreaY, state.AreaWidth, state.AreaHeight));
}

void CSpriteSurface::Draw(const SDrawState& state, const common::CRect& window) { Draw(state, window, state.Visible); }

// Copies the draw state into the sprite on every call, but projects the quad again only when a
// value in the placement key has changed. AddToDrawList and the hit tests work on what this leaves
// in the sprite, so it has to run before them.
void CSpriteSurface::Draw(const SDrawState& state, const common::CRect& window, bool visible) {
    dalvet::CSprite* s = sprite.get();
    if (!s) return;
    // Placed from the size of a picture whose load may finish before the
    // hand-off: the next frame places it again.
    if (visible && IsSurfaceEmpty()) {
        MarkFrameUnsteady();
        m_placedLoadingIn = frame_detail::g_layerUpdates;
    }
    // One flag serves all three channels, so a single positive channel selects adding. (-30, 0, 0)
    // subtracts 30 from red, while (10, -20, 0) adds 10 to red and its negative green is clamped
    // to 0.
    const bool subtract = !(state.AddColorR >= 1 || state.AddColorG >= 1 || state.AddColorB >= 1);
    s->SetClip(state.ClipValid ? 1 : 0);
    s->SetClipRect(common::CRect(state.ClipX, state.ClipY, state.ClipWidth, state.ClipHeight));
    s->SetColor(0, ClampColor(state.MulColorR));
    s->SetColor(1, ClampColor(state.MulColorG));
    s->SetColor(2, ClampColor(state.MulColorB));
    s->SetColor(3, 255);
    const int64_t sign = subtract ? -1 : 1;
    s->SetColorOffset(0, ClampColor(sign * state.AddColorR));
    s->SetColorOffset(1, ClampColor(sign * state.AddColorG));
    s->SetColorOffset(2, ClampColor(sign * state.AddColorB));
    s->SetColorOffset(3, 0);
    s->SetSubtract(subtract ? 1 : 0);
    const SDrawTransform& t = state.Transform;
    s->SetTiling(static_cast<uint8_t>(state.TextureAddressType), t.ScaleX, t.ScaleY);
    s->SetDrawType(state.DrawFilterType);
    s->SetFilter(state.TextureFilter ? 1 : 0);
    s->SetAlpha(state.Alpha);
    s->SetShown(shown && visible ? 1 : 0);
    // The alpha clipper's sprite masks this one; batching compares masks.
    if (s->MaskSprite() != state.AlphaClipperSource) s->SetMaskSprite(state.AlphaClipperSource);
    // HitTest reads this to choose between the box and the quad test. It is set before the early
    // return below, so it follows the state even when the quad is kept.
    transformRotated = t.HasRotation;

    // The draw state's projection (its third shared resource), or the
    // engine's own.
    const CProjection* projection = state.Projection.get();
    const CProjection& p = ResolveProjection(projection);
    // Every value that affects the projected quad or its texture coordinates must be entered here.
    // One left out would let the early return keep an outdated quad after that value changed.
    SPlacement key;
    key.matrix = t.Matrix;
    key.centerX = t.CenterX;
    key.centerY = t.CenterY;
    key.reverseLR = t.ReverseLR ? 1 : 0;
    key.reverseTB = t.ReverseTB ? 1 : 0;
    key.windowX = window.pos.x;
    key.windowY = window.pos.y;
    key.windowWidth = window.size.width;
    key.windowHeight = window.size.height;
    key.originType = state.OriginType;
    key.width = GetWidth();
    key.height = GetHeight();
    if (ICGInfo* info = cgInfo.Get()) {
        key.marginLeft = info->GetLeftMargin();
        key.marginTop = info->GetTopMargin();
        key.marginRight = info->GetRightMargin();
        key.marginBottom = info->GetBottomMargin();
    }
    if (useArea) {
        key.textureX = area.pos.x;
        key.textureY = area.pos.y;
    }
    key.projectionMatrix = p.ProjectionMatrix;
    key.planeDepth = p.PlanePoint.z;
    key.pixelToUnitX = p.PixelToUnitX;
    key.pixelToUnitY = p.PixelToUnitY;
    key.invHalfWidth = p.InvHalfWidth;
    key.invHalfHeight = p.InvHalfHeight;
    key.viewWidth = p.Width;
    key.viewHeight = p.Height;
    static_assert(sizeof(SPlacement) == 56 * 4, "a placement key has no padding");
    // The same sprite (by its control block, which the weak reference keeps
    // from being reused) placed from the same values holds the same quad.
    const bool sameSprite = !m_placedSprite.owner_before(sprite) && !sprite.owner_before(m_placedSprite);
    // The comparison is bitwise, so 0.0 and -0.0 count as different and merely cost another
    // projection. Colours, clip, alpha and visibility were already handed over above and need no
    // place in the key.
    if (sameSprite && std::memcmp(&key, &m_placed, sizeof key) == 0) return;

    SCGMargins leftTop{key.marginLeft, key.marginTop};
    SCGMargins rightBottom{key.marginRight, key.marginBottom};
    const bool margins = leftTop.x != 0 || leftTop.y != 0 || rightBottom.x != 0 || rightBottom.y != 0;
    // The picture's size includes its margins, so the content is what remains: 130 with margins 10
    // and 20 leaves 100.
    int32_t w = int32_t(int64_t(key.width) - leftTop.x - rightBottom.x);
    int32_t h = int32_t(int64_t(key.height) - leftTop.y - rightBottom.y);
    STexturePoint start, end;
    ComputeTextureWindow(start, end, leftTop, rightBottom, w, h, window, t.ReverseLR, t.ReverseTB);
    const float ax = float(key.textureX);
    const float ay = float(key.textureY);
    // Pairs of u and v in corner order, in texels of the surface. The hit tests index them
    // directly: 2 is u of corner 1, and 5 is v of corner 2.
    const float texture[8] = {ax + start.u, ay + start.v, ax + end.u, ay + start.v,
                              ax + start.u, ay + end.v,   ax + end.u, ay + end.v};
    // Rebuilt from the trimmed margins and size, so the origin offset aligns the part being shown
    // rather than the full picture.
    const auto canvasWidth = int32_t(int64_t(leftTop.x) + w + rightBottom.x);
    const auto canvasHeight = int32_t(int64_t(leftTop.y) + h + rightBottom.y);
    const int32_t ox = GetAlignOffsetX(state.OriginType, canvasWidth);
    const int32_t oy = GetAlignOffsetY(state.OriginType, canvasHeight);

    Vector2 quad[4];
    BuildQuadCorners(int32_t(int64_t(leftTop.x) + ox), int32_t(int64_t(leftTop.y) + oy), w, h, t.ReverseLR,
                     t.ReverseTB, quad);
    Vector4 content[4];
    ProjectQuadToClip(t.Matrix, quad, t.CenterX, t.CenterY, projection, content);
    Vector4 canvas[4];
    // The canvas quad includes the margins around the content quad. A picture without margins
    // passes the content quad for both and saves a second projection.
    if (margins) {
        BuildQuadCorners(ox, oy, canvasWidth, canvasHeight, t.ReverseLR, t.ReverseTB, quad);
        ProjectQuadToClip(t.Matrix, quad, t.CenterX, t.CenterY, projection, canvas);
    } else {
        std::copy(std::begin(content), std::end(content), std::begin(canvas));
    }
    s->SetProjection(content, canvas, texture, common::CSize(p.Width, p.Height));
    // Recorded only once the sprite has received the quad, so the key describes what the sprite
    // really holds.
    m_placedSprite = sprite;
    m_placed = key;
}

void CSpriteSurface::AddToDrawList() {
    const dalvet::CSprite* s = sprite.get();
    // A hidden, missing or fully transparent sprite leaves here without marking the frame unsteady
    // and without using up skipNextDraw.
    if (!s || !s->Shown() || !s->Surface() || s->Alpha() <= 0) return;
    // A picture still loading, or one held back for this frame, shows
    // later without a writer: the frame cannot be handed over again as is.
    const uint64_t update = frame_detail::g_layerUpdates;
    const bool whole = dalvet::framecheck::InWholePass();
    // The frame check's whole pass holds back what this update's hand-off
    // did, though the picture may have arrived since.
    bool holdBack = whole && m_heldBackIn == update;
    // A picture that arrived after this update placed it would be handed
    // over placed at no size.
    holdBack = holdBack || IsSurfaceEmpty() || (m_placedLoadingIn == update && !whole);
    // The skip is spent only on a hand-off that would otherwise have gone ahead. A picture already
    // held back for another reason keeps its skip for later.
    if (!holdBack && skipNextDraw) {
        skipNextDraw = false;
        holdBack = true;
    }
    if (holdBack) {
        // Recorded only outside the whole pass, which reads it to repeat the same decision within
        // the same update.
        if (!whole) m_heldBackIn = update;
        MarkFrameUnsteady();
        return;
    }
    dalvet::DrawSprite(sprite);
}

// Right and bottom are exclusive: a box from 10 to 20 takes x from 10 to 19, and a box of no width
// takes nothing.
bool CSpriteSurface::IsInScreenBounds(int32_t x, int32_t y) const {
    if (!sprite) return false;
    const SScreenBox box = BoxOf(sprite->ProjectedHitQuad().corners);
    return box.left <= x && x < box.right && box.top <= y && y < box.bottom;
}

// The bounding box rejects most misses cheaply. Without rotation the box is itself the shape, so
// only a rotated sprite needs the quad test, and pixels are read only when alphaTest is set.
bool CSpriteSurface::HitTest(int32_t x, int32_t y, bool alphaTest) const {
    const dalvet::CSprite* s = sprite.get();
    if (!s || !s->Surface()) return false;
    if (!IsInScreenBounds(x, y)) return false;
    const SScreenBox box = ContentBox(*s);
    const int64_t width = box.right - box.left;
    const int64_t height = box.bottom - box.top;
    if (!transformRotated) {
        if (!alphaTest) return true;
        // Guards the narrowing below: bounds of -2000000000 and 2000000000 give a width that does
        // not fit in 32 bits.
        if (width > INT32_MAX || height > INT32_MAX) return false;
        return HitTestAlphaRect(x, y, int32_t(box.left), int32_t(box.top), int32_t(width), int32_t(height));
    }
    if (!alphaTest) return IsPointInQuad4(x, y, s->ProjectedHitQuad().corners);
    if (width > INT32_MAX) return false;
    return HitTestAlphaQuad(x, y, int32_t(box.left), int32_t(width));
}

// Clamping keeps a coordinate on the far edge readable: column 64 of a 64 wide surface reads
// column 63. Callers must rule out an empty surface first. Any alpha above zero counts as a hit.
bool CSpriteSurface::AlphaAt(int32_t ix, int32_t iy, ISurface* surface) const {
    const int32_t sw = surface->GetWidth();
    const int32_t sh = surface->GetHeight();
    ix = std::max(0, std::min(ix, sw - 1));
    iy = std::max(0, std::min(iy, sh - 1));
    const uint8_t* p = surface->GetPixelAddress(ix, iy);
    return p && p[3] != 0;
}

// Maps the point linearly from the box to the texture. With left 100, width 200 and u from 0 to
// 64, x 150 is a quarter of the way across and reads column 16.
bool CSpriteSurface::HitTestAlphaRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width,
                                      int32_t height) const {
    const dalvet::CSprite* s = sprite.get();
    ISurface* surface = s ? s->Surface() : nullptr;
    // A picture still loading has no size yet: nothing to hit, nothing to
    // divide by.
    if (!surface || surface->GetWidth() <= 0 || surface->GetHeight() <= 0 || width <= 0 || height <= 0) return false;
    const float fx = float(int64_t(x) - left) / float(width);
    const float fy = float(int64_t(y) - top) / float(height);
    // When the texture repeats, its coordinates are multiplied by the scale and wrapped by the
    // surface size. At scale 2 over 64 columns, three quarters across gives 96, which wraps to 32.
    const bool wrap = s->Tiling() == 1;
    const float k = wrap ? s->ScaleX() : 1.0f;
    const float m = wrap ? s->ScaleY() : 1.0f;
    // Opposite edges of the quad. A flip has exchanged them, so the difference turns negative and
    // the lookup runs backwards across the box.
    const float u0 = s->TexCoord(0), u1 = s->TexCoord(2), v1 = s->TexCoord(3), v2 = s->TexCoord(5);
    int32_t ix = common::FloatToInt((u1 - u0) * k * fx + u0 * k);
    int32_t iy = common::FloatToInt((v2 - v1) * m * fy + v1 * m);
    if (wrap) {
        ix %= surface->GetWidth();
        iy %= surface->GetHeight();
    }
    return AlphaAt(ix, iy, surface);
}

// Finds the texel under a point in a rotated or perspective quad by interpolating across triangle
// 0, 1, 2 and extending the same functions over the other half. The row is not checked against the
// box here; HitTest has done that.
bool CSpriteSurface::HitTestAlphaQuad(int32_t x, int32_t y, int32_t left, int32_t width) const {
    const dalvet::CSprite* s = sprite.get();
    ISurface* surface = s ? s->Surface() : nullptr;
    if (!surface || surface->GetWidth() <= 0 || surface->GetHeight() <= 0 || width <= 0) return false;
    if (x < left || int64_t(x) >= int64_t(left) + width) return false;
    const Vector4& c0 = s->ProjectedCorner(0);
    const Vector4& c1 = s->ProjectedCorner(1);
    const Vector4& c2 = s->ProjectedCorner(2);
    const Vector4& c3 = s->ProjectedCorner(3);
    const bool perspective = std::fabs(c0.z - c1.z) >= kDepthEpsilon || std::fabs(c0.z - c2.z) >= kDepthEpsilon ||
                             std::fabs(c0.z - c3.z) >= kDepthEpsilon;
    // An upright quad fills its box, which has already been tested, so the edge tests further down
    // are skipped for it.
    const bool rectangular = common::FloatToInt(c0.x) == common::FloatToInt(c2.x) &&
                             common::FloatToInt(c1.x) == common::FloatToInt(c3.x) &&
                             common::FloatToInt(c0.y) == common::FloatToInt(c1.y) &&
                             common::FloatToInt(c2.y) == common::FloatToInt(c3.y);
    // Twice the signed area. Corners (0,0), (100,0), (0,50) give 5000, and the opposite winding
    // gives -5000, which is refused below. The corner order set by BuildQuadCorners therefore
    // matters here.
    const float area1 = (c1.x - c0.x) * c2.y + (c0.y - c1.y) * c2.x + (c0.x * c1.y - c1.x * c0.y);
    const float area2 = (c3.x - c1.x) * c2.y + (c1.y - c3.y) * c2.x + (c1.x * c3.y - c3.x * c1.y);
    // A quad folded to a line (or not a number) has nothing to hit.
    if (!(area1 >= kAreaEpsilon) || !(area2 >= kAreaEpsilon)) return false;

    // Barycentric weights of triangle 0, 1, 2, and the edge functions of
    // triangle 1, 3, 2 for its two outer edges.
    const SPlane b0{(c1.y - c2.y) / area1, (c2.x - c1.x) / area1, (c1.x * c2.y - c2.x * c1.y) / area1};
    // Each weight is 1 at its own corner and 0 on the opposite edge. In a 100 by 50 quad this one
    // is x / 100 and the next is y / 50.
    const SPlane b1{(c2.y - c0.y) / area1, (c0.x - c2.x) / area1, (c2.x * c0.y - c0.x * c2.y) / area1};
    const SPlane b2{(c0.y - c1.y) / area1, (c1.x - c0.x) / area1, (c0.x * c1.y - c1.x * c0.y) / area1};
    // In that same quad, e1 is 1 - y / 50, zero on the bottom edge, and e2 is 1 - x / 100, zero on
    // the right edge.
    const SPlane e1{(c3.y - c2.y) / area2, (c2.x - c3.x) / area2, (c3.x * c2.y - c2.x * c3.y) / area2};
    const SPlane e2{(c1.y - c3.y) / area2, (c3.x - c1.x) / area2, (c1.x * c3.y - c3.x * c1.y) / area2};
    const float t0u = s->TexCoord(0), t0v = s->TexCoord(1);
    const float t1u = s->TexCoord(2), t1v = s->TexCoord(3);
    const float t2u = s->TexCoord(4), t2v = s->TexCoord(5);

    // Walked along the row from the box's left edge, one pixel a step.
    const float fx = float(left), fy = float(y);
    float w0 = b0.At(fx, fy), w1 = b1.At(fx, fy), w2 = b2.At(fx, fy);
    float f1 = e1.At(fx, fy), f2 = e2.At(fx, fy);
    float u = w0 * t0u + w1 * t1u + w2 * t2u;
    float v = w0 * t0v + w1 * t1v + w2 * t2v;
    // Only x changes along the row, so the change in u and v per pixel is constant and needs just
    // the a terms.
    const float du = b0.a * t0u + b1.a * t1u + b2.a * t2u;
    const float dv = b0.a * t0v + b1.a * t1v + b2.a * t2v;
    for (int64_t step = int64_t(x) - left; step > 0; --step) {
        w0 += b0.a;
        w1 += b1.a;
        w2 += b2.a;
        f1 += e1.a;
        f2 += e2.a;
        u += du;
        v += dv;
    }
    // w0 is left out because it turns negative across the shared diagonal, which lies inside the
    // quad. At (80, 40) of the 100 by 50 quad it is -0.6, while the four tested values are 0.8,
    // 0.8, 0.2 and 0.2, a hit.
    if (!rectangular && !(w1 >= 0.0f && w2 >= 0.0f && f1 >= 0.0f && f2 >= 0.0f)) return false;
    // Texture coordinates are not linear on screen under perspective, but divided by w they are.
    // Halfway between corners with w 1 and 2 and u 0 and 64, the weights become 0.5 and 0.25,
    // giving u of about 21 instead of 32.
    if (perspective) {
        // The weights of triangle 0, 1, 2 serve the other half too.
        const float q0 = w0 / c0.w, q1 = w1 / c1.w, q2 = w2 / c2.w;
        const float sum = q0 + q1 + q2;
        u = (q0 * t0u + q1 * t1u + q2 * t2u) / sum;
        v = (q0 * t0v + q1 * t1v + q2 * t2v) / sum;
    }
    int32_t ix = 0, iy = 0;
    // The scale is applied before truncating, so repeats keep their sub-texel precision: u 51.2 at
    // scale 2 gives 102, which wraps to column 38 of 64.
    if (s->Tiling() == 1) {
        ix = common::FloatToInt(s->ScaleX() * u) % surface->GetWidth();
        iy = common::FloatToInt(s->ScaleY() * v) % surface->GetHeight();
    } else {
        ix = common::FloatToInt(u);
        iy = common::FloatToInt(v);
    }
    return AlphaAt(ix, iy, surface);
}

}  // namespace partsengine
