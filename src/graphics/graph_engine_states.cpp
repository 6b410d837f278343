// The graphics engine's render-state record and binding caches.
#include "graphics/graph_engine.h"

namespace graphengined3d11 {

// Keeps the record of blend, colour-write and depth settings and hands bindings to the device's
// cache. Blend mode and colour write are bound together, as are depth test and depth write, so
// each of these setters stores its own half and sends it with the recorded other half. A blend
// mode outside 0 to kBlendModes - 1 is refused and leaves the record unchanged.
bool CGraphEngine::SetBlendMode(int32_t mode) {
    if (mode < 0 || mode >= kBlendModes) return false;
    m_blendMode = mode;
    return m_blendStates.Bind(m_blendMode, m_colorWrite != 0, GetContext());
}

bool CGraphEngine::SetColorWrite(bool on) {
    m_colorWrite = on ? 1 : 0;
    return m_blendStates.Bind(m_blendMode, on, GetContext());
}

bool CGraphEngine::SetDepthTest(bool on) {
    m_depthTest = on ? 1 : 0;
    // From a fresh record, SetDepthTest(true) asks for test on and write off; a
    // SetDepthWrite(true) after it asks for both on.
    return m_device.SetDepthStencilState(on, m_depthWrite != 0);
}

bool CGraphEngine::SetDepthWrite(bool on) {
    m_depthWrite = on ? 1 : 0;
    return m_device.SetDepthStencilState(m_depthTest != 0, on);
}

bool CGraphEngine::SetCullMode(int32_t kind) { return m_device.SetRasterizerState(kind); }

bool CGraphEngine::SetAlphaFactor(int32_t flag, uint32_t factor) {
    m_alphaFactorFlag = flag;
    // Scales a byte value to the range 0 to 1: 255 gives about 1.0, 128 about 0.502. A larger
    // factor is not clamped.
    m_alphaFactor = static_cast<float>(factor) * 0.003921569f;
    return true;
}

void CGraphEngine::BindVertexShader(const GpuShader& shader) { m_device.Bindings().VertexShader(GetContext(), shader); }

void CGraphEngine::BindPixelShader(const GpuShader& shader) { m_device.Bindings().PixelShader(GetContext(), shader); }

void CGraphEngine::BindInputLayout(const GpuInputLayout& layout) {
    m_device.Bindings().InputLayout(GetContext(), layout);
}

void CGraphEngine::BindVertexBuffer(const GpuBuffer& buffer, uint32_t stride, uint32_t) {
    m_device.Bindings().VertexBuffer(GetContext(), buffer, stride);
}

void CGraphEngine::BindIndexBuffer(const GpuBuffer& buffer, platform::gpu::EFormat format, uint32_t) {
    m_device.Bindings().IndexBuffer(GetContext(), buffer, format);
}

void CGraphEngine::BindVertexConstantBuffer(uint32_t slot, const CConstantBuffer& buffer) {
    m_device.Bindings().VertexConstants(GetContext(), slot, buffer.Buffer());
}

void CGraphEngine::BindPixelConstantBuffer(const CConstantBuffer& buffer) {
    m_device.Bindings().PixelConstants(GetContext(), buffer.Buffer());
}

void CGraphEngine::SetTopology(platform::gpu::ETopology topology) { m_device.Bindings().Topology(GetContext(), topology); }

void CGraphEngine::ForgetBindings() {
    // Needed when the device goes: a new device has none of these bound, and a record kept from
    // the old one could make a needed binding look redundant.
    m_device.Bindings().Forget(CBindingCache::kPrograms | CBindingCache::kGeometry | CBindingCache::kConstants |
                               CBindingCache::kBlend | CBindingCache::kSamplers);
}

}  // namespace graphengined3d11
