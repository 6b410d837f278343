// The graphics engine's device: the graphics device and its swap chain on
// the main window, the back buffer's view, the depth buffer, the depth and
// rasterizer state tables, the binding cache every binding goes through, and
// the device-lost flag. The swap chain is never
// resized in place: a new size or sample count builds everything again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "graphics/binding_cache.h"
#include "graphics/gpu_handles.h"
#include "platform/window/handle.h"

namespace graphengined3d11 {

// Kind 0: no culling; 1: back faces culled, anticlockwise front faces; 2:
// back faces culled, clockwise front faces. Empty for any other kind.
GpuRasterizerState CreateRasterizerState(int32_t kind, bool multisample, GpuDevice* device);

// The samples an anti-aliasing or multisample level asks for: 1 to 4 ask
// for 2, 4, 8 or 16; any other level for none.
constexpr int32_t SamplesOfLevel(int32_t level) { return level >= 1 && level <= 4 ? 1 << level : 0; }

// The sample count the device grants for a format: from the requested count
// down to 1, the first it has quality levels for (quality is the last of
// them); a request of 0 or 1 asks nothing and gives one sample.
void NegotiateSampleCount(GpuDevice* device, platform::gpu::EFormat format, int32_t requested, uint32_t& count,
                          uint32_t& quality);
// A D24S8 depth buffer of that size and sampling.
platform::gpu::STexture2DDesc DepthBufferDesc(int32_t width, int32_t height, uint32_t count, uint32_t quality);

class CDevice {
public:
    static constexpr uint32_t kShaderStages = CBindingCache::kStages;

    CDevice();
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // Releases what there was and builds everything for the window at that
    // size; requestedSamples 0 means one sample. False at the first step
    // that fails (what was made stays until the next Release).
    bool Create(platform::WindowHandle window, int32_t width, int32_t height, int32_t requestedSamples);
    void Release();

    // Device and immediate context are one object here; null without a
    // device.
    GpuDevice* GetDevice() const { return m_device.get(); }
    GpuDevice* GetContext() const { return m_device.get(); }

    // Binds the back buffer and depth buffer; the next depth state reaches
    // the device.
    bool BindBackBuffer();
    bool SetRenderTargets(const GpuRenderTargetView& target, const GpuDepthStencilView& depth);
    bool ClearColor(float red, float green, float blue, float alpha);
    bool ClearDepth();
    // Empties every texture stage and unbinds the programs and the layout;
    // the next program, layout and topology reach the device.
    bool UnbindShaders();
    // True whenever there is a swap chain; a lost device only sets the flag.
    bool Present();
    GpuShader CreateVertexShader(platform::gpu::EShaderFamily family, uint32_t key, const void* bytecode,
                                 size_t size);
    GpuShader CreatePixelShader(platform::gpu::EShaderFamily family, uint32_t key, const void* bytecode, size_t size);

    // Depth-stencil states under key test x 2 + write, compared LESS_EQUAL.
    bool CreateDepthStencilStates();
    bool SetDepthStencilState(bool test, bool write);
    // Rasterizer kinds 0 and 1 bind their state; kind 2 binds the device's
    // default (which is the same state).
    bool SetRasterizerState(int32_t kind);
    bool SetDefaultRasterizerState();
    // Stage 0 to 7; an empty view unbinds. Binds only what differs.
    bool SetShaderResource(uint32_t stage, const GpuShaderResourceView& view);
    bool SetFullViewport(int32_t width, int32_t height);

    bool IsLost() const { return m_lost; }
    CBindingCache& Bindings() { return m_bindings; }
    // The topology set last, -1 after a reset.
    int32_t CurrentTopology() const { return m_bindings.BoundTopology(); }
    uint32_t SampleCount() const { return m_sampleCount; }
    uint32_t SampleQuality() const { return m_sampleQuality; }
    const GpuSwapChain& SwapChain() const { return m_swapChain; }
    const GpuRenderTargetView& BackBufferView() const { return m_backBufferView; }
    const GpuDepthStencilView& DepthView() const { return m_depthView; }
    const GpuRenderTargetView& CurrentTargetView() const { return m_currentTarget; }
    const GpuDepthStencilView& CurrentDepthView() const { return m_currentDepth; }
    const GpuShaderResourceView& ShaderResource(uint32_t stage) const { return m_bindings.BoundShaderResource(stage); }

private:
    bool CreateDevice(platform::WindowHandle window);
    void PickSampleCount(int32_t requested);
    bool CreateSwapChain(int32_t width, int32_t height);
    bool CreateBackBufferView();
    bool CreateDepthBuffer(int32_t width, int32_t height);
    bool CreateDepthView();

    std::unique_ptr<GpuDevice> m_device;
    GpuSwapChain m_swapChain;
    GpuRenderTargetView m_backBufferView;
    GpuTexture m_depthBuffer;
    GpuDepthStencilView m_depthView;
    GpuRenderTargetView m_currentTarget;
    GpuDepthStencilView m_currentDepth;
    CBindingCache m_bindings;
    std::unordered_map<int32_t, GpuDepthStencilState> m_depthStates;
    std::array<GpuRasterizerState, 3> m_rasterizerStates;
    uint32_t m_sampleCount = 1;
    uint32_t m_sampleQuality = 0;
    bool m_lost = false;
};

}  // namespace graphengined3d11
