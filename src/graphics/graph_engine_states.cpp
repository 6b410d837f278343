// The graphics engine's render-state record and binding caches.
#include "graphics/graph_engine.h"

namespace graphengined3d11 {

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
    return m_device.SetDepthStencilState(on, m_depthWrite != 0);
}

bool CGraphEngine::SetDepthWrite(bool on) {
    m_depthWrite = on ? 1 : 0;
    return m_device.SetDepthStencilState(m_depthTest != 0, on);
}

bool CGraphEngine::SetCullMode(int32_t kind) { return m_device.SetRasterizerState(kind); }

bool CGraphEngine::SetAlphaFactor(int32_t flag, uint32_t factor) {
    m_alphaFactorFlag = flag;
    m_alphaFactor = static_cast<float>(factor) * 0.003921569f;
    return true;
}

void CGraphEngine::BindVertexShader(const GpuShader& shader) {
    if (GpuDevice* context = GetContext(); context && m_boundVertexShader.Change(shader)) context->VSSetShader(shader);
}

void CGraphEngine::BindPixelShader(const GpuShader& shader) {
    if (GpuDevice* context = GetContext(); context && m_boundPixelShader.Change(shader)) context->PSSetShader(shader);
}

void CGraphEngine::BindInputLayout(const GpuInputLayout& layout) {
    if (GpuDevice* context = GetContext(); context && m_boundInputLayout.Change(layout))
        context->IASetInputLayout(layout);
}

void CGraphEngine::BindVertexBuffer(const GpuBuffer& buffer, uint32_t stride, uint32_t) {
    if (GpuDevice* context = GetContext(); context && m_boundVertexBuffer.Change(buffer))
        context->IASetVertexBuffers(buffer, stride, 0);
}

void CGraphEngine::BindIndexBuffer(const GpuBuffer& buffer, platform::gpu::EFormat format, uint32_t) {
    if (GpuDevice* context = GetContext(); context && m_boundIndexBuffer.Change(buffer))
        context->IASetIndexBuffer(buffer, format, 0);
}

void CGraphEngine::BindVertexConstantBuffer(uint32_t slot, const CConstantBuffer& buffer) {
    if (slot >= kVertexConstantSlots) return;
    if (GpuDevice* context = GetContext(); context && m_boundVertexConstants[slot].Change(buffer.Buffer()))
        context->VSSetConstantBuffers(slot, buffer.Buffer());
}

void CGraphEngine::BindPixelConstantBuffer(const CConstantBuffer& buffer) {
    if (GpuDevice* context = GetContext(); context && m_boundPixelConstants.Change(buffer.Buffer()))
        context->PSSetConstantBuffers(0, buffer.Buffer());
}

void CGraphEngine::SetTopology(platform::gpu::ETopology topology) {
    GpuDevice* context = GetContext();
    if (!context || m_device.currentTopology == static_cast<int32_t>(topology)) return;
    context->IASetPrimitiveTopology(topology);
    m_device.currentTopology = static_cast<int32_t>(topology);
}

void CGraphEngine::ForgetBindings() {
    m_boundVertexBuffer.Forget();
    m_boundIndexBuffer.Forget();
    m_boundPixelConstants.Forget();
    m_boundVertexShader.Forget();
    m_boundPixelShader.Forget();
    m_boundInputLayout.Forget();
    for (auto& slot : m_boundVertexConstants) slot.Forget();
    m_blendStates.ForgetBound();
    m_samplerStates.ResetBindings();
}

}  // namespace graphengined3d11
