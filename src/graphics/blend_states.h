// The fourteen blend states: modes 0 to 6, with colour writes off and on.
// Every mode adds, and takes the source's alpha as the destination's.
//   0 opaque                      4 screen (1 - destination colour, one)
//   1 alpha blending              5 multiply (zero, source colour)
//   2 additive                    6 source times one minus its alpha,
//   3 additive with alpha           destination dropped
#pragma once

#include <array>
#include <cstdint>

#include "graphics/binding_cache.h"
#include "graphics/gpu_handles.h"

namespace graphengined3d11 {

inline constexpr int32_t kBlendModes = 7;

// Empty for a mode outside 0 to 6 or when the device refuses.
GpuBlendState CreateBlendState(int32_t mode, bool colorWrite, GpuDevice* device);

class CBlendStates {
public:
    explicit CBlendStates(CBindingCache& bindings) : m_bindings(bindings) {}
    bool CreateAll(GpuDevice* device);
    void Clear();
    // Mode 0 with colour writes on binds no state at all (the device's
    // default). Binds through the cache; false for a mode outside 0 to 6 or
    // a state not made.
    bool Bind(int32_t mode, bool colorWrite, GpuDevice* context);
    // Forgets the bound state: the next Bind reaches the device.
    void ForgetBound() { m_bindings.Forget(CBindingCache::kBlend); }

private:
    CBindingCache& m_bindings;
    std::array<GpuBlendState, kBlendModes> m_writesOff;
    std::array<GpuBlendState, kBlendModes> m_writesOn;
};

}  // namespace graphengined3d11
