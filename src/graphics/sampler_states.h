// The ten sampler states the back end binds: filter kinds 0 (point), 1
// (linear), 2 to 4 (anisotropic x4, x8, x16), each wrapping or clamping.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/binding_cache.h"
#include "graphics/gpu_handles.h"

namespace graphengined3d11 {

class CSamplerStates {
public:
    static constexpr uint32_t kFilterKinds = 5;
    static constexpr uint32_t kStages = CBindingCache::kStages;

    explicit CSamplerStates(CBindingCache& bindings) : m_bindings(bindings) {}

    // Clear, then the five wrapping and the five clamping samplers; false at
    // the first one the device refuses, keeping those made.
    bool CreateAll(GpuDevice* device);
    // The stage bindings, then every sampler.
    void Clear();
    // Forgets the stage bindings only: the next Bind of each stage reaches
    // the device.
    void ResetBindings();
    // Binds through the cache; false for a stage or kind out of range or a
    // sampler not made.
    bool Bind(uint32_t stage, uint32_t filter, bool clamp, GpuDevice* context);

private:
    CBindingCache& m_bindings;
    std::array<GpuSamplerState, kFilterKinds> m_wrapping;
    std::array<GpuSamplerState, kFilterKinds> m_clamping;
};

}  // namespace graphengined3d11
