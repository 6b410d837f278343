/*
 * Builds two tables of blend states, one state per mode with colour writes off and one with them
 * on, and binds from them through m_bindings. CreateAll comes first, since Bind refuses a state
 * that was not made.
 */
#include "graphics/blend_states.h"

namespace graphengined3d11 {

GpuBlendState CreateBlendState(int32_t mode, bool colorWrite, GpuDevice* device) {
    using platform::gpu::EBlend;
    if (!device || mode < 0 || mode >= kBlendModes) return nullptr;
    struct SFactors {
        EBlend src, dest;
    };
    // Indexed by mode: mode 3 is SrcAlpha and One, which weights the source by its alpha and keeps
    // the target whole.
    static constexpr SFactors kFactors[kBlendModes] = {
        {EBlend::One, EBlend::Zero},         {EBlend::SrcAlpha, EBlend::InvSrcAlpha},
        {EBlend::One, EBlend::One},          {EBlend::SrcAlpha, EBlend::One},
        {EBlend::InvDestColor, EBlend::One}, {EBlend::Zero, EBlend::SrcColor},
        {EBlend::InvSrcAlpha, EBlend::Zero},
    };
    platform::gpu::SBlendDesc desc;
    // Mode 0 is One and Zero, plain replacement, which needs no blending.
    desc.blendEnable = mode != 0;
    desc.srcBlend = kFactors[mode].src;
    desc.destBlend = kFactors[mode].dest;
    desc.srcBlendAlpha = EBlend::One;
    desc.destBlendAlpha = EBlend::Zero;
    desc.writeMask = colorWrite ? 0x0F : 0;
    return device->CreateBlendState(desc);
}

bool CBlendStates::CreateAll(GpuDevice* device) {
    Clear();
    // Stops at the first failure; states made before it stay until the next Clear.
    for (int32_t mode = 0; mode < kBlendModes; ++mode)
        if (!(m_writesOff[mode] = CreateBlendState(mode, false, device))) return false;
    for (int32_t mode = 0; mode < kBlendModes; ++mode)
        if (!(m_writesOn[mode] = CreateBlendState(mode, true, device))) return false;
    return true;
}

void CBlendStates::Clear() {
    for (auto& state : m_writesOff) state.reset();
    for (auto& state : m_writesOn) state.reset();
    ForgetBound();
}

bool CBlendStates::Bind(int32_t mode, bool colorWrite, GpuDevice* context) {
    if (mode < 0 || mode >= kBlendModes || !context) return false;
    GpuBlendState chosen;
    // Mode 0 with colour writes leaves chosen empty, which binds the device's default. Mode 0
    // without them still needs a state of its own, m_writesOff[0], to mask the colour.
    if (mode != 0 || !colorWrite) {
        chosen = colorWrite ? m_writesOn[mode] : m_writesOff[mode];
        if (!chosen) return false;
    } else if (!m_writesOn[0]) {
        // The table was not made: the default is no more available than the rest.
        return false;
    }
    m_bindings.BlendState(context, chosen);
    return true;
}

}  // namespace graphengined3d11
