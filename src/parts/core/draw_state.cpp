/*
 * Combines a parent's drawing values with a child's by two routes: the member Compose takes
 * another finished state, while ComposeDrawState takes a component's plain values and also settles
 * the alpha clipper's sprite. Both change the state they are called on, so a caller that still
 * needs the parent's state folds into a copy. Geometry is left to SDrawTransform, which is handed
 * the state's cached projection, so UpdateProjectionCache has to run before a fold that should use
 * it. The clip rectangle takes no part in the folds and is narrowed through IntersectClip alone.
 */
#include "parts/core/draw_state.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "foundation/values.h"
#include "parts/core/gui_component.h"
#include "parts/core/projection.h"

namespace partsengine {

namespace {

// Slightly above 1/255, so 255 times 255 = 65025 comes out just over 255 and truncates to 255,
// leaving a full value unchanged; with 0.003921 the same fold would give 254.
constexpr float kOf255 = 0.003921569f;
constexpr float kProjectionTolerance = 1.1920929e-7f;

AlphaClipperSourceFunction g_alphaClipperSource = nullptr;

// Colours are summed without clamping; on overflow they wrap as the machine
// arithmetic does instead of being undefined.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The difference is absolute: between 1 and 2 neighbouring floats still pass, while from 2 upward
// they lie further apart than the tolerance and only equal values match.
bool Near(float a, float b) { return std::fabs(a - b) <= kProjectionTolerance; }

// The extent from start that keeps start + extent within the int range:
// the sprite and the shader take the far edge as an int.
int32_t ExtentInRange(int32_t start, int64_t extent) {
    // Zero lies within both bounds whatever the start, so lowest never exceeds highest, as clamp
    // requires. A start of 2147483000 with an extent of 1000 gets 647, which puts the far edge
    // exactly on the largest int.
    const int64_t lowest = std::max<int64_t>(INT32_MIN, int64_t(INT32_MIN) - start);
    const int64_t highest = std::min<int64_t>(INT32_MAX, int64_t(INT32_MAX) - start);
    return int32_t(std::clamp<int64_t>(extent, lowest, highest));
}

}  // namespace

int32_t MultiplyOf255(int32_t a, int32_t b) {
    // Multiplied as unsigned because a signed overflow would be undefined. 128 and 128 give 16384,
    // then 64.25, then 64.
    const auto product = int32_t(uint32_t(a) * uint32_t(b));
    // |product| x 0.0039 stays far inside the int range.
    return int32_t(float(product) * kOf255);
}

void SetAlphaClipperSourceFunction(AlphaClipperSourceFunction function) { g_alphaClipperSource = function; }

void SDrawState::Compose(const SDrawState& inner) {
    MulColorR = MultiplyOf255(MulColorR, inner.MulColorR);
    MulColorG = MultiplyOf255(MulColorG, inner.MulColorG);
    MulColorB = MultiplyOf255(MulColorB, inner.MulColorB);
    AddColorR = WrapAdd(AddColorR, inner.AddColorR);
    AddColorG = WrapAdd(AddColorG, inner.AddColorG);
    AddColorB = WrapAdd(AddColorB, inner.AddColorB);
    Alpha = MultiplyOf255(Alpha, inner.Alpha);
    Visible = Visible && inner.Visible;
    if (inner.DrawFilterType != 0) DrawFilterType = inner.DrawFilterType;
    TextureFilter = inner.TextureFilter && TextureFilter;
    if (inner.TextureAddressType == 1) TextureAddressType = 1;
    AreaX = inner.AreaX;
    AreaY = inner.AreaY;
    AreaWidth = inner.AreaWidth;
    AreaHeight = inner.AreaHeight;
    OriginType = inner.OriginType;
    // The clipper and its sprite are taken one by one and no sprite is asked for here, so the
    // inner state is expected to carry them as a pair.
    if (inner.AlphaClipper) AlphaClipper = inner.AlphaClipper;
    if (inner.AlphaClipperSource) AlphaClipperSource = inner.AlphaClipperSource;
    Transform.Compose(inner.Transform);
}

void SDrawState::IntersectClip(const common::CRect& rect) {
    if (!ClipValid) {
        ClipValid = true;
        ClipX = rect.pos.x;
        ClipY = rect.pos.y;
        ClipWidth = ExtentInRange(ClipX, rect.size.width);
        ClipHeight = ExtentInRange(ClipY, rect.size.height);
        return;
    }
    // In 64 bits: the edges of rectangles near the int range must not wrap.
    const int64_t right = std::min(int64_t(ClipX) + ClipWidth, int64_t(rect.pos.x) + rect.size.width);
    const int64_t bottom = std::min(int64_t(ClipY) + ClipHeight, int64_t(rect.pos.y) + rect.size.height);
    // The old left and top are already used in right and bottom, so they may be overwritten only
    // now. 0..100 cut by 60..160 gives x 60 and width 40; cut by 120..150 it gives x 120 and width
    // -20.
    ClipX = std::max(ClipX, rect.pos.x);
    ClipY = std::max(ClipY, rect.pos.y);
    ClipWidth = ExtentInRange(ClipX, right - ClipX);
    ClipHeight = ExtentInRange(ClipY, bottom - ClipY);
}

void SDrawState::ResetClip() {
    // This flag is what makes the next IntersectClip take its rectangle whole; the zeros alone
    // would act as an empty clip.
    ClipValid = false;
    ClipX = ClipY = ClipWidth = ClipHeight = 0;
    AlphaClipper.reset();
    AlphaClipperSource.reset();
}

void SDrawState::ResetForChild(const SDrawTransform& transform, bool keepAlpha, bool keepAddColor,
                               bool keepMulColor, bool keepDrawFilter) {
    if (!keepAlpha) Alpha = 255;
    if (!keepAddColor) AddColorR = AddColorG = AddColorB = 0;
    if (!keepMulColor) MulColorR = MulColorG = MulColorB = 255;
    if (!keepDrawFilter) DrawFilterType = 0;
    Transform = transform;
}

void SDrawState::TakeFrom(const SDrawState& source, const SDrawTransform& transform, bool takeAlpha,
                          bool takeAddColor, bool takeMulColor, bool takeDrawFilter) {
    if (takeAlpha) Alpha = source.Alpha;
    if (takeAddColor) {
        AddColorR = source.AddColorR;
        AddColorG = source.AddColorG;
        AddColorB = source.AddColorB;
    }
    if (takeMulColor) {
        MulColorR = source.MulColorR;
        MulColorG = source.MulColorG;
        MulColorB = source.MulColorB;
    }
    if (takeDrawFilter) DrawFilterType = source.DrawFilterType;
    Transform = transform;
}

void SDrawState::Translate(float x, float y) { Transform.Translate(x, y, Projection.get()); }

void SDrawState::UpdateProjectionCache(const CProjection& projection) {
    if (Projection && Projection->Width == projection.Width && Projection->Height == projection.Height &&
        Near(Projection->Near, projection.Near) && Near(Projection->Far, projection.Far) &&
        Near(Projection->Angle, projection.Angle))
        return;
    // A new object, not a write into the old one: copies of this state share the pointer, and
    // their projection must not change along with this one.
    Projection = std::make_shared<CProjection>(projection);
}

const CProjection& SDrawState::GetProjection() const { return ResolveProjection(Projection.get()); }

SDrawState& ComposeDrawState(SDrawState& state, const SComposeValues& v, std::shared_ptr<CGUIComponent> clipper) {
    state.MulColorR = MultiplyOf255(state.MulColorR, v.mulColorR);
    state.MulColorG = MultiplyOf255(state.MulColorG, v.mulColorG);
    state.MulColorB = MultiplyOf255(state.MulColorB, v.mulColorB);
    // Sums may leave 0..255 on the way: 200 plus 100 stays 300, and a further -100 brings it back
    // to 200.
    state.AddColorR = WrapAdd(state.AddColorR, v.addColorR);
    state.AddColorG = WrapAdd(state.AddColorG, v.addColorG);
    state.AddColorB = WrapAdd(state.AddColorB, v.addColorB);
    state.Alpha = MultiplyOf255(state.Alpha, v.alpha);
    state.Visible = state.Visible && v.visible;
    if (v.drawFilterType != 0) state.DrawFilterType = uint8_t(v.drawFilterType);
    // A one-way switch: once a component turns the filter off, no value further down turns it on
    // again.
    if (v.textureFilterType == 0) state.TextureFilter = false;
    if (v.textureAddressType == 1) state.TextureAddressType = 1;
    state.OriginType = v.originType;
    state.AreaX = v.areaX;
    state.AreaY = v.areaY;
    state.AreaWidth = v.areaWidth;
    state.AreaHeight = v.areaHeight;
    if (clipper) state.AlphaClipper = std::move(clipper);
    // Settled anew at every fold, also for an inherited clipper. Without a clipper a leftover
    // sprite has to go, or it would still mask what is drawn.
    if (!state.AlphaClipper)
        state.AlphaClipperSource.reset();
    else if (g_alphaClipperSource)
        state.AlphaClipperSource = g_alphaClipperSource(*state.AlphaClipper);
    else
        state.AlphaClipperSource = state.AlphaClipper->GetClipSurface();
    state.Transform.Apply(v.x, v.y, state.Projection.get(), v.scaleX, v.scaleY, v.angleX, v.angleY, v.angleZ,
                          v.originX, v.originY, v.reverseLR, v.reverseTB);
    return state;
}

}  // namespace partsengine
