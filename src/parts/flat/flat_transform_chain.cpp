/*
 * Gives a particle its own list of transform entries and draw state, and folds the list into one
 * transform. Capture fills both from a layer and replaces what was there; Refresh later overwrites
 * just the inherited properties in place. Both finish by running ComputeTransform over the edited
 * entries and passing the result to the draw state, so a change to the entries has no effect on
 * drawState until that last step.
 */
#include "parts/flat/flat_transform_chain.h"

#include <algorithm>

#include "parts/flat/flat_data.h"
#include "parts/flat/flat_timeline.h"

namespace partsengine {

CFlatTransformChain::~CFlatTransformChain() { drawState = SDrawState(); }

SDrawTransform CFlatTransformChain::ComputeTransform() const {
    SDrawTransform t;
    t.Init();
    const CProjection* camera = &drawState.GetProjection();
    for (const STransformEntry& e : entries)
        t.Apply(e.x, e.y, camera, e.scaleX, e.scaleY, e.rotateX, e.rotateY, e.rotateZ, e.originX, e.originY,
                e.flipHorizontal, e.flipVertical);
    return t;
}

void CFlatTransformChain::Capture(const CFlatLayerInstance& layer, const SDrawState& parent,
                                  const CFlatEmitterData& emitter) {
    entries.clear();
    layer.CollectTransforms(entries);
    // CollectTransforms lists the innermost entry first, while ComputeTransform applies from the
    // front and Refresh pairs from the back.
    std::reverse(entries.begin(), entries.end());
    for (STransformEntry& e : entries) {
        if (!emitter.InheritFlipHorizontal) e.flipHorizontal = false;
        if (!emitter.InheritFlipVertical) e.flipVertical = false;
        if (emitter.PositionMode == 0) e.x = e.y = 0.0f;
        if (emitter.InheritOrigin == 0) e.originX = e.originY = 0;
        if (!emitter.InheritRotation) e.rotateX = e.rotateY = e.rotateZ = 0.0f;
        if (!emitter.InheritScale) e.scaleX = e.scaleY = 1.0f;
    }
    // Assigned before ComputeTransform, which takes its camera from drawState; the other order
    // would use the camera of the previous state.
    drawState = parent;
    const SDrawTransform t = ComputeTransform();
    drawState.ResetForChild(t, emitter.InheritAlpha, emitter.InheritAddColor, emitter.InheritMulColor,
                            emitter.InheritFilter);
}

void CFlatTransformChain::Refresh(const CFlatTransformChain& emitterChain, const CFlatEmitterData& emitter) {
    const size_t n = emitterChain.entries.size();
    const size_t k = entries.size();
    const size_t m = std::max(n, k);
    if (m == 0) return;
    // With n = 3 and k = 2, one entry goes in front, and the loop then pairs index 2 with 2 and 1
    // with 1.
    entries.insert(entries.begin(), m - k, STransformEntry());
    for (size_t i = 0; i < std::min(n, k); ++i) {
        STransformEntry& mine = entries[m - 1 - i];
        const STransformEntry& theirs = emitterChain.entries[n - 1 - i];
        if (emitter.InheritFlipHorizontal) mine.flipHorizontal = theirs.flipHorizontal;
        if (emitter.InheritFlipVertical) mine.flipVertical = theirs.flipVertical;
        // A mode other than 0 or 1 keeps the position captured at emission, since Capture clears
        // it for 0 alone. InheritOrigin works the same way.
        if (emitter.PositionMode == 1) {
            mine.x = theirs.x;
            mine.y = theirs.y;
        }
        if (emitter.InheritOrigin == 1) {
            mine.originX = theirs.originX;
            mine.originY = theirs.originY;
        }
        if (emitter.InheritRotation) {
            mine.rotateX = theirs.rotateX;
            mine.rotateY = theirs.rotateY;
            mine.rotateZ = theirs.rotateZ;
        }
        if (emitter.InheritScale) {
            mine.scaleX = theirs.scaleX;
            mine.scaleY = theirs.scaleY;
        }
    }
    const SDrawTransform t = ComputeTransform();
    drawState.TakeFrom(emitterChain.drawState, t, emitter.InheritAlpha, emitter.InheritAddColor,
                       emitter.InheritMulColor, emitter.InheritFilter);
}

}  // namespace partsengine
