// A particle's copy of its emitter's chain of transforms and draw state.
// Capture takes the chain at emission with the properties the particle does
// not inherit taken out; Refresh, at each frame, takes the inherited ones from
// the emitter's current chain again. Chains are kept outermost first.
#pragma once

#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"

namespace partsengine {

class CFlatEmitterData;
class CFlatLayerInstance;

class CFlatTransformChain {
public:
    CFlatTransformChain() = default;
    ~CFlatTransformChain();
    CFlatTransformChain(const CFlatTransformChain&) = default;
    CFlatTransformChain& operator=(const CFlatTransformChain&) = default;
    CFlatTransformChain(CFlatTransformChain&&) noexcept = default;
    CFlatTransformChain& operator=(CFlatTransformChain&&) noexcept = default;

    // A property is kept when its flag is not 0.
    void Capture(const CFlatLayerInstance& layer, const SDrawState& parent, const CFlatEmitterData& emitter);
    // The two chains are aligned at their innermost entries; identity entries
    // pad this one at the front to the longer length, and a property is taken
    // over when its flag is exactly 1.
    void Refresh(const CFlatTransformChain& emitterChain, const CFlatEmitterData& emitter);
    // The entries applied in order with the state's camera (or the global one).
    SDrawTransform ComputeTransform() const;

    SDrawState drawState;
    std::vector<STransformEntry> entries;
};

}  // namespace partsengine
