// The graphics engine: what of it the device's life and the pipeline states
// need. It creates, releases, suspends and resumes the device objects, keeps
// the render-state record (blend mode, colour write, depth test and write)
// and the binding caches, through which every binding reaches the device
// only when it changes.
#pragma once

#include <cstdint>
#include <functional>

#include "graphics/blend_states.h"
#include "graphics/bound_slot.h"
#include "graphics/constant_buffer.h"
#include "graphics/device.h"
#include "graphics/sampler_states.h"
#include "graphics/screen_shader_set.h"
#include "graphics/sprite_shader.h"

namespace graphengined3d11 {

class CGraphEngine {
public:
    static constexpr uint32_t kVertexConstantSlots = 4;

    // The window the device presents on (none makes Create fail), the
    // back-buffer size, the executable's module for the built-in shaders,
    // and where the anti-aliasing level comes from (none: level 0).
    CGraphEngine(platform::WindowHandle window, int32_t screenWidth, int32_t screenHeight,
                 void* moduleInstance = nullptr, std::function<int32_t()> antialiasLevel = {});
    ~CGraphEngine();
    CGraphEngine(const CGraphEngine&) = delete;
    CGraphEngine& operator=(const CGraphEngine&) = delete;

    // --- the device's life ---
    bool Create();
    // While the device exists; the created flag stays set from the first
    // successful Create, so that Resume builds the device again.
    bool IsCreated() const { return m_device.GetDevice() != nullptr; }
    void ReleaseDevice();
    bool Suspend();
    bool Resume();
    bool IsDeviceLost() const;
    // Read by the next device creation.
    void SetScreenSize(int32_t width, int32_t height);
    // The options' level, 0 for anything outside 0 to 4.
    int32_t GetAntialiasLevel() const;

    // --- render states ---
    bool SetBlendMode(int32_t mode);
    bool SetColorWrite(bool on);
    bool SetDepthTest(bool on);
    bool SetDepthWrite(bool on);
    bool SetCullMode(int32_t kind);
    bool SetAlphaFactor(int32_t flag, uint32_t factor);

    // --- binding caches ---
    void BindVertexShader(const GpuShader& shader);
    void BindPixelShader(const GpuShader& shader);
    void BindInputLayout(const GpuInputLayout& layout);
    void BindVertexBuffer(const GpuBuffer& buffer, uint32_t stride, uint32_t unused = 0);
    void BindIndexBuffer(const GpuBuffer& buffer, platform::gpu::EFormat format, uint32_t unused = 0);
    // A slot above 3 does nothing.
    void BindVertexConstantBuffer(uint32_t slot, const CConstantBuffer& buffer);
    void BindPixelConstantBuffer(const CConstantBuffer& buffer);
    // Makes no device call: the next binding of each kind reaches the device.
    void ForgetBindings();

    CDevice& Device() { return m_device; }
    GpuDevice* GetDevice() const { return m_device.GetDevice(); }
    GpuDevice* GetContext() const { return m_device.GetContext(); }
    CSamplerStates& SamplerStates() { return m_samplerStates; }

    // The render-state record.
    int32_t BlendMode() const { return m_blendMode; }
    bool ColorWrite() const { return m_colorWrite != 0; }
    bool DepthTest() const { return m_depthTest != 0; }
    bool DepthWrite() const { return m_depthWrite != 0; }
    int32_t AlphaFactorFlag() const { return m_alphaFactorFlag; }
    float AlphaFactor() const { return m_alphaFactor; }

private:
    bool CreateDeviceObjects();
    void ResetRenderStateRecord();

    platform::WindowHandle m_window;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    void* m_moduleInstance;
    std::function<int32_t()> m_antialiasLevel;
    int32_t m_created = 0;
    CDevice m_device;

    CBoundSlot<GpuBuffer> m_boundVertexBuffer;
    CBoundSlot<GpuBuffer> m_boundIndexBuffer;
    CBoundSlot<GpuBuffer> m_boundPixelConstants;
    CBoundSlot<GpuShader> m_boundVertexShader;
    CBoundSlot<GpuShader> m_boundPixelShader;
    CBoundSlot<GpuInputLayout> m_boundInputLayout;
    CBoundSlot<GpuBuffer> m_boundVertexConstants[kVertexConstantSlots];

    CSpriteShader m_spriteShader;
    CScreenShaderSet m_screenShaders;
    CBlendStates m_blendStates;
    CSamplerStates m_samplerStates;

    uint8_t m_depthTest = 0;
    uint8_t m_depthWrite = 0;
    uint8_t m_colorWrite = 1;
    int32_t m_blendMode = 0;
    int32_t m_alphaFactorFlag = 0;
    float m_alphaFactor = 0;
};

}  // namespace graphengined3d11
