// The binding cache: what was last handed to the device for each binding,
// and the one place that decides whether a binding reaches the device.
// Binding what is bound already costs a comparison and makes no call. After
// Forget the next binding of those kinds always reaches the device, even of
// nothing (an empty handle): the device may hold anything by then. The
// texture stages start known empty, as a new device's are, so that emptying
// an empty stage makes no call.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/gpu_handles.h"

namespace graphengined3d11 {

template <typename T>
class CBoundSlot {
public:
    // True when the caller must make the device call: value differs from
    // what is bound, or nothing is known.
    bool Change(const T& value) {
        if (m_known && m_value == value) return false;
        m_value = value;
        m_known = true;
        return true;
    }
    void Forget() {
        m_value = T{};
        m_known = false;
    }
    // What the device holds without being told.
    void Know(const T& value) {
        m_value = value;
        m_known = true;
    }
    const T& Get() const { return m_value; }
    bool Known() const { return m_known; }

private:
    T m_value{};
    bool m_known = false;
};

class CBindingCache {
public:
    static constexpr uint32_t kVertexConstantSlots = 4;
    static constexpr uint32_t kStages = 8;

    // Kinds of binding, for Forget.
    enum EKind : uint32_t {
        kPrograms = 1u << 0,   // vertex and pixel shader, input layout
        kGeometry = 1u << 1,   // vertex and index buffer
        kConstants = 1u << 2,  // vertex and pixel constant buffers
        kBlend = 1u << 3,
        kDepth = 1u << 4,
        kSamplers = 1u << 5,
        kTopology = 1u << 6,
    };

    CBindingCache();

    // Each makes its device call when the binding changes; without a
    // context nothing happens.
    void VertexShader(GpuDevice* context, const GpuShader& shader);
    void PixelShader(GpuDevice* context, const GpuShader& shader);
    void InputLayout(GpuDevice* context, const GpuInputLayout& layout);
    // The buffer alone decides (the engine binds each buffer with one stride
    // and format).
    void VertexBuffer(GpuDevice* context, const GpuBuffer& buffer, uint32_t stride);
    void IndexBuffer(GpuDevice* context, const GpuBuffer& buffer, platform::gpu::EFormat format);
    // A slot above 3 does nothing.
    void VertexConstants(GpuDevice* context, uint32_t slot, const GpuBuffer& buffer);
    void PixelConstants(GpuDevice* context, const GpuBuffer& buffer);
    // Null binds the device's default.
    void BlendState(GpuDevice* context, const GpuBlendState& state);
    void DepthState(GpuDevice* context, const GpuDepthStencilState& state);
    // Stages 0 to 7; others do nothing.
    void Sampler(GpuDevice* context, uint32_t stage, const GpuSamplerState& sampler);
    void ShaderResource(GpuDevice* context, uint32_t stage, const GpuShaderResourceView& view);
    void Topology(GpuDevice* context, platform::gpu::ETopology topology);

    // Makes no device call: the next binding of each kind in kinds reaches
    // the device.
    void Forget(uint32_t kinds);

    const GpuShaderResourceView& BoundShaderResource(uint32_t stage) const { return m_stages[stage % kStages].Get(); }
    // -1 when not known.
    int32_t BoundTopology() const { return m_topology.Known() ? m_topology.Get() : -1; }

private:
    CBoundSlot<GpuShader> m_vertexShader;
    CBoundSlot<GpuShader> m_pixelShader;
    CBoundSlot<GpuInputLayout> m_inputLayout;
    CBoundSlot<GpuBuffer> m_vertexBuffer;
    CBoundSlot<GpuBuffer> m_indexBuffer;
    std::array<CBoundSlot<GpuBuffer>, kVertexConstantSlots> m_vertexConstants;
    CBoundSlot<GpuBuffer> m_pixelConstants;
    CBoundSlot<GpuBlendState> m_blend;
    CBoundSlot<GpuDepthStencilState> m_depth;
    std::array<CBoundSlot<GpuSamplerState>, kStages> m_samplers;
    std::array<CBoundSlot<GpuShaderResourceView>, kStages> m_stages;
    CBoundSlot<int32_t> m_topology;
};

}  // namespace graphengined3d11
