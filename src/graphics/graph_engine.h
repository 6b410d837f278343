// The graphics engine: the one object through which everything draws. It
// owns the device with its binding cache, through which every binding
// reaches the device only when it changes, and the render-state record
// (blend mode, colour write, depth test and write); it keeps a registry of every
// resource it hands out, so that a lost device costs only the resources'
// device objects, and it drives the frame of its draw plug-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/blend_states.h"
#include "graphics/constant_buffer.h"
#include "graphics/device.h"
#include "graphics/device_texture.h"
#include "graphics/geometry_buffers.h"
#include "graphics/graph_interfaces.h"
#include "graphics/render_target.h"
#include "graphics/resource_registry.h"
#include "graphics/sampler_states.h"
#include "graphics/screen_shader_set.h"
#include "graphics/sprite_shader.h"
#include "graphics/surface_factory.h"
#include "graphics/texture_cache.h"

namespace graphengined3d11 {

class CShaderManager;

// A 256x256 texture whose red, green and blue bytes hold
// 255 x pow(x/W, y/H x scale), alpha 0: the specular power curves of the
// mesh shaders, looked up instead of computed per pixel.
class CPowerLookupTexture {
public:
    static constexpr float kExponentScale = 32.0f;
    static constexpr int32_t kSide = 256;

    bool Create(IGraphEngine& engine, ISurfaceFactory& factory);
    void Release();
    // Fills a 32-bit surface of any size with the curves.
    static bool Fill(ISurface& surface, float scale);
    ITexture* Texture() const { return m_texture.Get(); }
    ISurface* Surface() const { return m_surface.Get(); }
    float Scale() const { return m_scale; }

private:
    common::CInterfacePtr<ISurface> m_surface;
    common::CInterfacePtr<ITexture> m_texture;
    float m_scale = kExponentScale;
};

// The blend mode of a sprite: from its blend type, whether it uses its
// texture's alpha, its multiply colour's alpha byte and its mask; -1 for a
// blend type outside 0 to 3.
int32_t SpriteBlendMode(int32_t blendType, bool useTextureAlpha, uint32_t multiplyColor, bool useMask);

class CGraphEngine final : public common::SuicideRefCounter<IGraphEngine> {
public:
    static constexpr uint32_t kVertexConstantSlots = CBindingCache::kVertexConstantSlots;

    // The window the device presents on (none makes Create fail), the
    // back-buffer size (also the first view size), the executable's module
    // for the built-in shaders, and where the anti-aliasing level comes from
    // (none: level 0).
    CGraphEngine(platform::WindowHandle window, int32_t screenWidth, int32_t screenHeight,
                 void* moduleInstance = nullptr, std::function<int32_t()> antialiasLevel = {});
    ~CGraphEngine() override;
    CGraphEngine(const CGraphEngine&) = delete;
    CGraphEngine& operator=(const CGraphEngine&) = delete;

    // --- the device's life ---
    bool Create() override;
    // While the device exists; the created flag stays set from the first
    // successful Create, so that Resume builds the device again.
    bool IsCreated() override { return m_device.GetDevice() != nullptr; }
    void ReleaseDevice() override;
    // Every registered resource keeps its data and loses only its device
    // objects; Resume rebuilds them from that data.
    bool Suspend() override;
    bool Resume() override;
    bool IsDeviceLost() override;
    // Read by the next device creation.
    bool SetScreenSize(int32_t width, int32_t height) override;
    void SetViewSize(int32_t width, int32_t height) override;
    int32_t GetViewWidth() override { return m_viewWidth; }
    int32_t GetViewHeight() override { return m_viewHeight; }
    int32_t GetScreenWidth() override { return m_screenWidth; }
    int32_t GetScreenHeight() override { return m_screenHeight; }
    // The options' level, 0 for anything outside 0 to 4.
    int32_t GetAntialiasLevel() override;

    // --- plug-ins, in drawing order; the engine holds no reference ---
    bool AddPlugin(IGraphPlugin* plugin) override;
    bool RemovePlugin(IGraphPlugin* plugin) override;
    bool IsDrawingRequired() override;
    void DetachPlugins() override;
    void ClearPlugins() override { m_plugins.clear(); }

    // --- resources ---
    IIndexBuffer* CreateIndexBuffer() override;
    IRenderTexture* CreateRenderTarget() override;
    ITexture* CreateTexture() override;
    IVertexBuffer* CreateVertexBuffer() override;
    IViewport* CreateViewport() override;
    // New registered shader objects, empty, with a reference owned by the
    // caller.
    CVertexShader* NewVertexShader();
    CPixelShader* NewPixelShader();
    // The surface's shared texture from the cache, with a reference for the caller.
    ITexture* GetCachedTexture(ISurface* surface, bool mipLevels) override;
    int32_t GetVideoMemoryUse() override;
    void SetMipColoring(bool on) override;
    bool GetMipColoring() override { return m_mipColoring != 0; }
    void CollectGarbage() override;

    // --- the frame ---
    bool ClearColor(uint32_t argb) override;
    bool Clear(uint32_t argb, float depth) override;
    bool BeginFrame() override;
    bool BeginScene() override;
    bool DrawPlugins() override;
    bool EndScene() override;
    bool Present() override;
    bool RenderToSurface(ISurface* surface) override;
    void ResetState() override;

    // --- capabilities ---
    bool IsRenderTargetTypeSupported(int32_t) override { return true; }
    bool IsAntialiasLevelSupported(int32_t) override { return true; }
    bool HasCapabilityA() override { return true; }
    bool IsFilterSupported() override { return true; }
    bool IsAnisotropicFilterSupported() override { return true; }
    int32_t GetMaxAnisotropy() override { return 16; }
    bool IsShadowMapSupported() override { return true; }
    bool HasCapabilityC() override { return IsFilterSupported(); }
    bool HasCapabilityD() override { return true; }
    bool HasCapabilityE() override { return IsFilterSupported(); }
    bool HasCapabilityF() override { return true; }

    // --- render states ---
    bool SetBlendMode(int32_t mode) override;
    bool SetColorWrite(bool on) override;
    bool SetDepthTest(bool on) override;
    bool SetDepthWrite(bool on) override;
    bool SetCullMode(int32_t kind) override;
    bool SetAlphaFactor(int32_t flag, uint32_t factor) override;

    // --- shader set-ups ---
    bool SetupSpriteShader(int32_t unused1, bool vertexW, int32_t blendType, bool useTextureAlpha,
                           uint32_t multiplyColor, uint32_t addColor, bool subtractAddColor, bool yuvTexture,
                           bool useMask, float maskLeft, float maskTop, float maskRight, float maskBottom,
                           float maskWidth, float maskHeight, int32_t unused16, bool useClip, float clipLeft,
                           float clipTop, float clipRight, float clipBottom, int32_t unused22,
                           int32_t unused23) override;
    bool SetupScreenShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha, bool screenSized,
                           uint32_t multiplyColor) override;
    bool SetupMeshShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) override;
    bool SetupShadeOffShader(bool g, bool w, int32_t taps, bool horizontal, int32_t width, int32_t height) override;
    bool SetupDepthOfFieldShader(float a, float b, float c, float d, float e, float f) override;
    bool SetupAmbientOcclusionShader(int32_t a, int32_t b, float fieldOfView, float v0, float v1, float v2, float v3,
                                     float v4, float v5, float v6, float v7, int32_t width, int32_t height) override;
    bool SetupBicubicShader(int32_t pictureWidth, int32_t pictureHeight, int32_t sourceWidth,
                            int32_t sourceHeight) override;
    bool ClearShader() override;
    // The 3D shader manager, made on first use; one whose start fails is
    // dropped, so that the next set-up tries anew.
    bool EnsureShaderManager();
    CShaderManager* ShaderManager() const { return m_shaderManager.get(); }

    // --- bindings, through the device's binding cache ---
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
    // Sets the primitive topology when it differs from the one set last.
    void SetTopology(platform::gpu::ETopology topology);
    // The index buffer whose buffer the device has bound: indexed draws check
    // their range against it. Cleared when that buffer goes.
    CIndexBuffer* BoundIndexSource() const { return m_boundIndexSource; }
    void SetBoundIndexSource(CIndexBuffer* source) { m_boundIndexSource = source; }

    CDevice& Device() { return m_device; }
    GpuDevice* GetDevice() const { return m_device.GetDevice(); }
    GpuDevice* GetContext() const { return m_device.GetContext(); }
    CSamplerStates& SamplerStates() { return m_samplerStates; }
    CPowerLookupTexture& PowerLookup() { return m_powerLookup; }
    CTextureCache& TextureCache() { return m_textureCache; }

    // The registries, for the resources' counting and for tests.
    CResourceRegistry<CVertexBuffer>& RegistryOf(CVertexBuffer*) { return m_vertexBuffers; }
    CResourceRegistry<CIndexBuffer>& RegistryOf(CIndexBuffer*) { return m_indexBuffers; }
    CResourceRegistry<CTexture>& RegistryOf(CTexture*) { return m_textures; }
    CResourceRegistry<CRenderTarget>& RegistryOf(CRenderTarget*) { return m_renderTargets; }
    CResourceRegistry<CViewport>& RegistryOf(CViewport*) { return m_viewports; }
    CResourceRegistry<CVertexShader>& RegistryOf(CVertexShader*) { return m_vertexShaders; }
    CResourceRegistry<CPixelShader>& RegistryOf(CPixelShader*) { return m_pixelShaders; }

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
    bool ReleaseResourceDeviceObjects();
    bool RestoreResources();
    void Shutdown();

    platform::WindowHandle m_window;
    int32_t m_viewWidth;
    int32_t m_viewHeight;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    void* m_moduleInstance;
    std::function<int32_t()> m_antialiasLevel;
    int32_t m_created = 0;
    CDevice m_device;

    CResourceRegistry<CVertexBuffer> m_vertexBuffers;
    CResourceRegistry<CIndexBuffer> m_indexBuffers;
    CResourceRegistry<CTexture> m_textures;
    CResourceRegistry<CRenderTarget> m_renderTargets;
    CResourceRegistry<CViewport> m_viewports;
    CResourceRegistry<CVertexShader> m_vertexShaders;
    CResourceRegistry<CPixelShader> m_pixelShaders;
    CPowerLookupTexture m_powerLookup;
    CTextureCache m_textureCache{this};

    CIndexBuffer* m_boundIndexSource = nullptr;

    CSpriteShader m_spriteShader;
    CScreenShaderSet m_screenShaders;
    std::unique_ptr<CShaderManager> m_shaderManager;
    uint8_t m_shaderManagerFlag = 0;
    CBlendStates m_blendStates{m_device.Bindings()};
    CSamplerStates m_samplerStates{m_device.Bindings()};

    uint8_t m_depthTest = 0;
    uint8_t m_depthWrite = 0;
    uint8_t m_colorWrite = 1;
    int32_t m_blendMode = 0;
    int32_t m_alphaFactorFlag = 0;
    float m_alphaFactor = 0;
    std::vector<IGraphPlugin*> m_plugins;
    uint8_t m_mipColoring = 0;
};

template <class Self>
void OfferForCollection(CGraphEngine* engine, Self* resource) {
    engine->RegistryOf(resource).AddCandidate(resource);
}

}  // namespace graphengined3d11
