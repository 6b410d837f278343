/*
 * Filters device bindings: a setter asks its slot whether the value changed and calls the device
 * only then. The slots record what was last sent from here, so they match the device only while
 * its bindings go through this class. Code that binds by another way has to call Forget for the
 * kinds it touched.
 */
#include "graphics/binding_cache.h"

namespace graphengined3d11 {

using namespace platform::gpu;

// Only the texture stages start as known; the other slots start unknown, so their first binding is
// sent even when it is empty.
CBindingCache::CBindingCache() {
    for (auto& stage : m_stages) stage.Know(nullptr);
}

void CBindingCache::VertexShader(GpuDevice* context, const GpuShader& shader) {
    // The context is tested first because Change records the value as bound. Without that order, a
    // call with no context would leave a record of a binding never made, and the next real one
    // would be skipped.
    if (context && m_vertexShader.Change(shader)) context->VSSetShader(shader);
}

void CBindingCache::PixelShader(GpuDevice* context, const GpuShader& shader) {
    if (context && m_pixelShader.Change(shader)) context->PSSetShader(shader);
}

void CBindingCache::InputLayout(GpuDevice* context, const GpuInputLayout& layout) {
    if (context && m_inputLayout.Change(layout)) context->IASetInputLayout(layout);
}

void CBindingCache::VertexBuffer(GpuDevice* context, const GpuBuffer& buffer, uint32_t stride) {
    if (context && m_vertexBuffer.Change(buffer)) context->IASetVertexBuffers(buffer, stride, 0);
}

void CBindingCache::IndexBuffer(GpuDevice* context, const GpuBuffer& buffer, EFormat format) {
    if (context && m_indexBuffer.Change(buffer)) context->IASetIndexBuffer(buffer, format, 0);
}

void CBindingCache::VertexConstants(GpuDevice* context, uint32_t slot, const GpuBuffer& buffer) {
    // Guards the array index: slot 3 is the last one served, slot 4 returns here.
    if (slot >= kVertexConstantSlots) return;
    if (context && m_vertexConstants[slot].Change(buffer)) context->VSSetConstantBuffers(slot, buffer);
}

void CBindingCache::PixelConstants(GpuDevice* context, const GpuBuffer& buffer) {
    if (context && m_pixelConstants.Change(buffer)) context->PSSetConstantBuffers(0, buffer);
}

void CBindingCache::BlendState(GpuDevice* context, const GpuBlendState& state) {
    static constexpr float kFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Factor and mask are the same at each call, so comparing the state alone is enough.
    if (context && m_blend.Change(state)) context->OMSetBlendState(state, kFactor, 0xFFFFFFFF);
}

void CBindingCache::DepthState(GpuDevice* context, const GpuDepthStencilState& state) {
    if (context && m_depth.Change(state)) context->OMSetDepthStencilState(state, 0);
}

void CBindingCache::Sampler(GpuDevice* context, uint32_t stage, const GpuSamplerState& sampler) {
    if (stage >= kStages) return;
    if (context && m_samplers[stage].Change(sampler)) context->PSSetSamplers(stage, sampler);
}

void CBindingCache::ShaderResource(GpuDevice* context, uint32_t stage, const GpuShaderResourceView& view) {
    if (stage >= kStages) return;
    if (context && m_stages[stage].Change(view)) context->PSSetShaderResources(stage, view);
}

void CBindingCache::Topology(GpuDevice* context, ETopology topology) {
    // The slot holds the topology as int32_t, the type in which BoundTopology answers, with -1 for
    // not known.
    if (context && m_topology.Change(static_cast<int32_t>(topology))) context->IASetPrimitiveTopology(topology);
}

// Kinds combine as bits, each tested on its own: kPrograms | kBlend is 1 | 8 = 9, which clears the
// two shaders, the input layout and the blend state and keeps the rest. No bit stands for the
// texture stages, so their record stays.
void CBindingCache::Forget(uint32_t kinds) {
    if (kinds & kPrograms) {
        m_vertexShader.Forget();
        m_pixelShader.Forget();
        m_inputLayout.Forget();
    }
    if (kinds & kGeometry) {
        m_vertexBuffer.Forget();
        m_indexBuffer.Forget();
    }
    if (kinds & kConstants) {
        for (auto& slot : m_vertexConstants) slot.Forget();
        m_pixelConstants.Forget();
    }
    if (kinds & kBlend) m_blend.Forget();
    if (kinds & kDepth) m_depth.Forget();
    if (kinds & kSamplers)
        for (auto& sampler : m_samplers) sampler.Forget();
    if (kinds & kTopology) m_topology.Forget();
}

}  // namespace graphengined3d11
