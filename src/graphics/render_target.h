// Render textures: an off-screen colour target that can be sampled like any
// texture, with an optional multisampled twin resolved into it at End, a
// depth buffer of the same size and sample count, and a viewport over it.
#pragma once

#include <cstdint>

#include "graphics/gpu_handles.h"
#include "graphics/graph_interfaces.h"
#include "graphics/resource_registry.h"

namespace graphengined3d11 {

// The colour format of a render-texture kind; Unknown for kinds outside 1 to 4.
platform::gpu::EFormat RenderTextureFormat(int32_t kind);

// RGBA8 bytes of one pixel of a colour target of that format: floats are
// clamped to 0..1 and rounded, missing channels read as 0 (colour) and 255
// (alpha). False for a format that is not a colour format.
bool ConvertPixelToRGBA8(platform::gpu::EFormat format, const uint8_t* pixel, uint8_t rgba[4]);

class CRenderTarget final : public CRegisteredResource<IRenderTexture, CRenderTarget> {
public:
    explicit CRenderTarget(CGraphEngine* engine) : CRegisteredResource(engine) {}
    ~CRenderTarget() override;

    bool Create(ISurface*, bool) override { return false; }
    void ReleaseResources() override;
    bool IsCreated() override { return m_shaderView != nullptr; }
    bool HasPixels() override { return IsCreated(); }
    bool HasAlpha() override { return IsCreated(); }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetImageWidth() override { return m_width; }
    int32_t GetImageHeight() override { return m_height; }
    bool SetToStage(int32_t stage, int32_t filter, int32_t unused, bool clamp) override;
    bool CreateTarget(int32_t width, int32_t height, int32_t third, int32_t kind, int32_t level, bool flag) override;
    bool Begin() override;
    bool End() override;
    bool UnbindStage(int32_t stage) override;
    bool ReadBack(ISurface* surface) override;

    bool ReleaseDeviceObjects();
    // Creates the target again from the recorded arguments; nothing when
    // the last creation failed.
    bool Restore();
    void DetachEngine();

    bool IsMultisampled() const { return m_multisampled; }
    bool IsRendering() const { return m_rendering; }
    int32_t Level() const { return m_level; }
    const GpuTexture& ColorTexture() const { return m_colorTexture; }
    const GpuTexture& MultisampleTexture() const { return m_multisampleTexture; }
    const GpuDepthStencilView& DepthView() const { return m_depthView; }
    const GpuRenderTargetView& TargetView() const { return m_targetView; }

private:
    GpuTexture CreateColorTexture(uint32_t sampleCount, uint32_t quality) const;
    bool Resolve();

    GpuTexture m_colorTexture;
    GpuShaderResourceView m_shaderView;
    GpuTexture m_multisampleTexture;
    GpuRenderTargetView m_targetView;
    GpuTexture m_depthTexture;
    GpuDepthStencilView m_depthView;
    GpuRenderTargetView m_savedTarget;
    GpuDepthStencilView m_savedDepth;
    common::CInterfacePtr<IViewport> m_viewport;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_third = 0;
    int32_t m_kind = 0;
    int32_t m_level = 0;
    bool m_flag = false;
    bool m_multisampled = false;
    bool m_rendering = false;
    platform::gpu::EFormat m_format = platform::gpu::EFormat::Unknown;
};

}  // namespace graphengined3d11
