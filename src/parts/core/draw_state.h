// The draw state of a component: the transform, colours, alpha, filters,
// visibility, areas and the three shared references with which its view and
// sprites draw. It is built top-down on every update: a layer starts from a
// default state bound to its root's projection, and each component folds its
// own values into a copy of its parent's state. A value, copied freely.
#pragma once

#include <cstdint>
#include <memory>

#include "parts/core/draw_transform.h"

namespace common {
class CRect;
}
namespace dalvet {
class CSprite;
}

namespace partsengine {

class CGUIComponent;
class CProjection;

struct SDrawState {
    SDrawState() = default;
    SDrawState(const SDrawState&) = default;
    SDrawState(SDrawState&&) noexcept = default;
    SDrawState& operator=(const SDrawState&) = default;
    SDrawState& operator=(SDrawState&&) noexcept = default;
    ~SDrawState() = default;

    // Folds an inner state into this one: colours and alpha multiplied, add
    // colours summed, visibility and-ed, a non-zero draw filter replacing,
    // the area and origin taken, the clippers taken when set, and the inner
    // transform applied first. Centre, clip, message-window values and
    // projection stay.
    void Compose(const SDrawState& inner);
    // The first rectangle is taken as it is; later ones intersect (a
    // negative width or height stays).
    void IntersectClip(const common::CRect& rect);
    // No clip rectangle and no alpha clipping.
    void ResetClip();
    // Each part whose keep flag is false goes back to its default; then the
    // transform is replaced.
    void ResetForChild(const SDrawTransform& transform, bool keepAlpha, bool keepAddColor, bool keepMulColor,
                       bool keepDrawFilter);
    // Each part whose flag is set is copied from the source; then the
    // transform is replaced.
    void TakeFrom(const SDrawState& source, const SDrawTransform& transform, bool takeAlpha, bool takeAddColor,
                  bool takeMulColor, bool takeDrawFilter);
    void Translate(float x, float y);
    // Keeps the cached projection while it equals the given one (same size,
    // near, far and angle within 1.1920929e-7); otherwise caches a copy.
    void UpdateProjectionCache(const CProjection& projection);

    // The projection to draw with: the cached one or the global one.
    const CProjection& GetProjection() const;

    SDrawTransform Transform;
    int32_t AreaX = 0;
    int32_t AreaY = 0;
    int32_t AreaWidth = 0;
    int32_t AreaHeight = 0;
    bool ClipValid = false;
    int32_t ClipX = 0;
    int32_t ClipY = 0;
    int32_t ClipWidth = 0;
    int32_t ClipHeight = 0;
    int32_t OriginType = 1;
    int32_t MulColorR = 255;
    int32_t MulColorG = 255;
    int32_t MulColorB = 255;
    int32_t AddColorR = 0;
    int32_t AddColorG = 0;
    int32_t AddColorB = 0;
    uint8_t DrawFilterType = 0;
    bool TextureFilter = true;
    uint8_t TextureAddressType = 0;
    int32_t Alpha = 255;
    bool Visible = true;
    bool MessageWindowShow = true;
    float MessageWindowColorRate = 1.0f;
    float MessageWindowAlphaRate = 1.0f;
    std::shared_ptr<CGUIComponent> AlphaClipper;
    // The clipper's 2D sprite, which the sprites use as the mask of what they draw.
    std::shared_ptr<dalvet::CSprite> AlphaClipperSource;
    std::shared_ptr<CProjection> Projection;
};

// One component's own values, as its update derives them from its model.
struct SComposeValues {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t areaX = 0;
    int32_t areaY = 0;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    float angleX = 0.0f;
    float angleY = 0.0f;
    float angleZ = 0.0f;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t originType = 1;
    bool reverseLR = false;
    bool reverseTB = false;
    int32_t addColorR = 0;
    int32_t addColorG = 0;
    int32_t addColorB = 0;
    int32_t mulColorR = 255;
    int32_t mulColorG = 255;
    int32_t mulColorB = 255;
    int32_t drawFilterType = 0;
    int32_t textureFilterType = 1;
    int32_t textureAddressType = 0;
    int32_t alpha = 255;
    bool visible = true;
};

// Folds one component into the state (a copy of its parent's) and returns
// it. The clipper, when given, replaces the state's; the clipper's sprite is
// asked of the registered source, or else of the clipper itself
// (CGUIComponent::GetClipSurface).
SDrawState& ComposeDrawState(SDrawState& state, const SComposeValues& values,
                             std::shared_ptr<CGUIComponent> clipper = nullptr);

// What an alpha clipper supplies for clipping, when something other than the
// clipper's own view is to say it (tests).
using AlphaClipperSourceFunction = std::shared_ptr<dalvet::CSprite> (*)(const CGUIComponent& clipper);
void SetAlphaClipperSourceFunction(AlphaClipperSourceFunction function);

// a times b "of 255": the int product as a float, times 0.003921569,
// truncated toward zero.
int32_t MultiplyOf255(int32_t a, int32_t b);

}  // namespace partsengine
