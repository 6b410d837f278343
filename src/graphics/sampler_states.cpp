/*
 * Makes the whole table of samplers in one go and afterwards binds them per stage through the
 * shared binding cache. Tearing the table down also makes the cache forget its samplers, so Bind
 * has nothing to give until CreateAll has run again.
 */
#include "graphics/sampler_states.h"

#include <cfloat>

namespace graphengined3d11 {
namespace {

// The kind indexes both tables below, so they must stay equally long and match kFilterKinds: kind
// 3 gives Anisotropic with 8.
GpuSamplerState CreateSamplerOfKind(uint32_t kind, bool clamp, GpuDevice* device) {
    using namespace platform::gpu;
    if (!device || kind >= CSamplerStates::kFilterKinds) return nullptr;
    static constexpr EFilter kFilters[] = {EFilter::Point, EFilter::Linear, EFilter::Anisotropic,
                                           EFilter::Anisotropic, EFilter::Anisotropic};
    static constexpr uint32_t kAnisotropy[] = {16, 16, 4, 8, 16};
    SSamplerDesc desc;
    desc.filter = kFilters[kind];
    desc.maxAnisotropy = kAnisotropy[kind];
    desc.addressU = desc.addressV = desc.addressW = clamp ? EAddress::Clamp : EAddress::Wrap;
    desc.minLod = -FLT_MAX;
    desc.maxLod = FLT_MAX;
    return device->CreateSamplerState(desc);
}

}  // namespace

bool CSamplerStates::CreateAll(GpuDevice* device) {
    Clear();
    for (uint32_t kind = 0; kind < kFilterKinds; ++kind)
        if (!(m_wrapping[kind] = CreateSamplerOfKind(kind, false, device))) return false;
    for (uint32_t kind = 0; kind < kFilterKinds; ++kind)
        if (!(m_clamping[kind] = CreateSamplerOfKind(kind, true, device))) return false;
    return true;
}

void CSamplerStates::Clear() {
    // Forgotten before the samplers go, so no record of an old one can make a later Bind look
    // redundant.
    ResetBindings();
    for (auto& sampler : m_clamping) sampler.reset();
    for (auto& sampler : m_wrapping) sampler.reset();
}

void CSamplerStates::ResetBindings() { m_bindings.Forget(CBindingCache::kSamplers); }

bool CSamplerStates::Bind(uint32_t stage, uint32_t filter, bool clamp, GpuDevice* context) {
    if (stage >= kStages || filter >= kFilterKinds || !context) return false;
    const GpuSamplerState& sampler = clamp ? m_clamping[filter] : m_wrapping[filter];
    // Slots stay empty after a CreateAll that stopped part-way.
    if (!sampler) return false;
    m_bindings.Sampler(context, stage, sampler);
    return true;
}

}  // namespace graphengined3d11
