// The graphics engine's frame cycle, plug-ins, resource creation and
// collection, and the shader set-ups.
#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "graphics/graph_engine.h"
#include "graphics/shader_manager_3d.h"

namespace graphengined3d11 {

// ---------------------------------------------------------------- plug-ins

bool CGraphEngine::AddPlugin(IGraphPlugin* plugin) {
    // A plug-in can be listed only once, so it is prepared and drawn once a frame, in the order of
    // adding.
    if (std::find(m_plugins.begin(), m_plugins.end(), plugin) != m_plugins.end()) return false;
    m_plugins.push_back(plugin);
    return true;
}

bool CGraphEngine::RemovePlugin(IGraphPlugin* plugin) {
    auto it = std::find(m_plugins.begin(), m_plugins.end(), plugin);
    if (it == m_plugins.end()) return false;
    m_plugins.erase(it);
    return true;
}

// One plug-in asking is enough, and with no plug-ins the answer is false.
bool CGraphEngine::IsDrawingRequired() {
    return std::any_of(m_plugins.begin(), m_plugins.end(),
                       [](IGraphPlugin* plugin) { return plugin && plugin->RequiresDrawing(); });
}

void CGraphEngine::DetachPlugins() {
    // Each plug-in removes itself from the list while we walk the copy.
    const std::vector<IGraphPlugin*> plugins = m_plugins;
    for (IGraphPlugin* plugin : plugins)
        if (plugin) plugin->Detach();
    // Comes after the detaching, so that resources the plug-ins let go of there can be collected
    // now.
    CollectGarbage();
}

// ---------------------------------------------------------------- resources

namespace {

template <class T, class I>
I* RegisterNewResource(CGraphEngine* engine, CResourceRegistry<T>& registry) {
    T* resource = new (std::nothrow) T(engine);
    if (!resource) return nullptr;
    registry.Add(resource);
    return resource;
}

}  // namespace

IIndexBuffer* CGraphEngine::CreateIndexBuffer() {
    return RegisterNewResource<CIndexBuffer, IIndexBuffer>(this, m_indexBuffers);
}

IRenderTexture* CGraphEngine::CreateRenderTarget() {
    return RegisterNewResource<CRenderTarget, IRenderTexture>(this, m_renderTargets);
}

ITexture* CGraphEngine::CreateTexture() { return RegisterNewResource<CTexture, ITexture>(this, m_textures); }

IVertexBuffer* CGraphEngine::CreateVertexBuffer() {
    return RegisterNewResource<CVertexBuffer, IVertexBuffer>(this, m_vertexBuffers);
}

IViewport* CGraphEngine::CreateViewport() { return RegisterNewResource<CViewport, IViewport>(this, m_viewports); }

CVertexShader* CGraphEngine::NewVertexShader() {
    return RegisterNewResource<CVertexShader, CVertexShader>(this, m_vertexShaders);
}

CPixelShader* CGraphEngine::NewPixelShader() {
    return RegisterNewResource<CPixelShader, CPixelShader>(this, m_pixelShaders);
}

ITexture* CGraphEngine::GetCachedTexture(ISurface* surface, bool mipLevels) {
    return m_textureCache.GetTexture(surface, mipLevels);
}

void CGraphEngine::CollectGarbage() {
    // The cache lets go of its proxies first, so that their device textures
    // are collected in the same pass.
    m_textureCache.Collect();
    m_vertexBuffers.Collect();
    m_indexBuffers.Collect();
    m_textures.Collect();
    m_renderTargets.Collect();
    m_viewports.Collect();
    m_vertexShaders.Collect();
    m_pixelShaders.Collect();
}

int32_t CGraphEngine::GetVideoMemoryUse() {
    // Added up unsigned because signed overflow is undefined. Two parts of 1.5 GiB give
    // 3221225472, which comes back as -1073741824, so totals from 2 GiB up read as negative.
    // Viewports hold no device memory and are left out.
    uint32_t sum = 0;
    for (int32_t part : {m_vertexBuffers.MemorySize(), m_indexBuffers.MemorySize(), m_textures.MemorySize(),
                         m_renderTargets.MemorySize(), m_vertexShaders.MemorySize(), m_pixelShaders.MemorySize()})
        sum += static_cast<uint32_t>(part);
    return static_cast<int32_t>(sum);
}

void CGraphEngine::SetMipColoring(bool on) {
    // Without a change nothing is rebuilt, which matters because a switch recreates the device
    // objects of the whole texture registry.
    if ((m_mipColoring != 0) == on) return;
    m_mipColoring = on ? 1 : 0;
    // Each texture rebuilds its chain reading the switch; without a device
    // the next Resume does.
    if (GetDevice() && m_textures.ReleaseDeviceObjects()) m_textures.Restore();
}

// ---------------------------------------------------------------- the frame

bool CGraphEngine::ClearColor(uint32_t argb) {
    // This is 1/255, so 0xFF becomes 1. The packed order is alpha, red, green, blue from the top
    // byte: 0x80FF0000 clears to red 1, green 0, blue 0, alpha about 0.502.
    constexpr float kByteToUnit = 0.003921569f;
    return m_device.ClearColor(static_cast<float>((argb >> 16) & 0xFF) * kByteToUnit,
                               static_cast<float>((argb >> 8) & 0xFF) * kByteToUnit,
                               static_cast<float>(argb & 0xFF) * kByteToUnit,
                               static_cast<float>((argb >> 24) & 0xFF) * kByteToUnit);
}

// The second value is ignored: depth is cleared to whatever the device uses by itself. A failed
// colour clear leaves the depth untouched.
bool CGraphEngine::Clear(uint32_t argb, float) {
    if (!ClearColor(argb)) return false;
    m_device.ClearDepth();
    return true;
}

// The first plug-in that fails to prepare ends the frame, and those after it are not asked.
// Collection waits until they are through, so what they drop while preparing can go before
// drawing.
bool CGraphEngine::BeginFrame() {
    for (IGraphPlugin* plugin : m_plugins)
        if (!plugin->Prepare()) return false;
    CollectGarbage();
    return true;
}

bool CGraphEngine::BeginScene() {
    if (!m_device.BindBackBuffer()) return false;
    // The engine's record of what is bound may no longer match the device. It is forgotten before
    // the states below are set, so that none of them is skipped as already in place.
    ForgetBindings();
    if (!SetBlendMode(0) || !SetDepthTest(false) || !SetDepthWrite(false) || !SetColorWrite(true)) return false;
    return SetAlphaFactor(0, 0);
}

// Draws in list order, so later plug-ins paint over earlier ones. The first failure stops the
// rest.
bool CGraphEngine::DrawPlugins() {
    for (IGraphPlugin* plugin : m_plugins)
        if (!plugin->Draw()) return false;
    return true;
}

bool CGraphEngine::EndScene() {
    // The cache forgets the programs with them, so that the next binding of
    // the same program is not skipped.
    m_device.UnbindShaders();
    return true;
}

bool CGraphEngine::Present() { return m_device.Present(); }

// Puts the device back to the state a scene starts from, without binding a target. Unlike
// BeginScene it does not stop at a failing step.
void CGraphEngine::ResetState() {
    for (uint32_t stage = 0; stage < CSamplerStates::kStages; ++stage)
        m_samplerStates.Bind(stage, 1, false, GetContext());
    m_device.UnbindShaders();
    SetBlendMode(0);
    SetDepthTest(false);
    SetDepthWrite(false);
    SetColorWrite(true);
    SetAlphaFactor(0, 0);
    // Last, so that bindings recorded before or during the reset do not make a later one be
    // skipped.
    ForgetBindings();
}

// Runs one complete frame into a temporary render target and copies the result to the surface.
// Plug-ins prepare before the target is made, so a frame that fails there costs no target.
bool CGraphEngine::RenderToSurface(ISurface* surface) {
    if (!surface || !BeginFrame()) return false;
    // The pointer holds the target for this call only; once it is let go, a later collection can
    // take it.
    common::CInterfacePtr<IRenderTexture> target(CreateRenderTarget());
    if (!target.IsValid()) return false;
    if (!target->CreateTarget(surface->GetWidth(), surface->GetHeight(), 1, kRenderTextureRGBA8, GetAntialiasLevel(),
                              true))
        return usernotice::Error(messages::Text(messages::Id::GraphRenderTargetCreateFailed));
    // BeginScene binds the back buffer, so it has to come before the target's Begin, which would
    // otherwise be undone.
    if (!BeginScene()) {
        target->End();
        return false;
    }
    if (!target->Begin()) return false;
    // Transparent black, so places no plug-in draws on come out with alpha 0.
    if (!Clear(0, 1.0f)) return false;
    if (!DrawPlugins()) {
        target->End();
        return false;
    }
    if (!target->End()) return false;
    if (!EndScene()) {
        target->End();
        return false;
    }
    // Read only after the target has been ended, when drawing into it is complete.
    return target->ReadBack(surface);
}

// ---------------------------------------------------------------- shader set-ups

int32_t SpriteBlendMode(int32_t blendType, bool useTextureAlpha, uint32_t multiplyColor, bool useMask) {
    // Opaque means that nothing can make a pixel see-through: no texture alpha, no mask and a full
    // top byte in the colour. Type 0 with 0xFFFFFFFF then gives mode 0, but with 0x80FFFFFF it
    // gives mode 1. Types 2 and 3 use one mode either way, and an unknown type gives -1.
    const bool opaque = !useTextureAlpha && (multiplyColor >> 24) == 0xFF && !useMask;
    switch (blendType) {
        case 0: return opaque ? 0 : 1;
        case 1: return opaque ? 2 : 3;
        case 2: return 5;
        case 3: return 4;
        default: return -1;
    }
}

// Picks the vertex program, then the pixel program, then the blend mode, which is derived from the
// same values as the pixel program so that the two agree. The unnamed parameters have no effect.
bool CGraphEngine::SetupSpriteShader(int32_t, bool vertexW, int32_t blendType, bool useTextureAlpha,
                                     uint32_t multiplyColor, uint32_t addColor, bool subtractAddColor,
                                     bool yuvTexture, bool useMask, float maskLeft, float maskTop, float maskRight,
                                     float maskBottom, float maskWidth, float maskHeight, int32_t, bool useClip,
                                     float clipLeft, float clipTop, float clipRight, float clipBottom, int32_t,
                                     int32_t) {
    if (!m_spriteShader.SetVertexShader(vertexW)) return false;
    SSpriteShaderParam param;
    param.BlendType = blendType;
    param.UseTextureAlpha = useTextureAlpha;
    param.MultiplyColor = multiplyColor;
    param.AddColor = addColor;
    param.SubtractAddColor = subtractAddColor;
    param.YuvTexture = yuvTexture;
    param.UseMask = useMask;
    param.MaskLeft = maskLeft;
    param.MaskTop = maskTop;
    param.MaskRight = maskRight;
    param.MaskBottom = maskBottom;
    param.MaskWidth = maskWidth;
    param.MaskHeight = maskHeight;
    param.UseClip = useClip;
    param.ClipLeft = clipLeft;
    param.ClipTop = clipTop;
    param.ClipRight = clipRight;
    param.ClipBottom = clipBottom;
    if (!m_spriteShader.SetPixelShader(param)) return false;
    const int32_t mode = SpriteBlendMode(blendType, useTextureAlpha, multiplyColor, useMask);
    // An unknown blend type fails here, with both programs already set but the blend mode
    // unchanged.
    if (mode < 0) return false;
    SetBlendMode(mode);
    return true;
}

bool CGraphEngine::SetupScreenShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                     bool screenSized, uint32_t multiplyColor) {
    // The size is what the vertex program scales by: the full screen or the current view.
    const bool sized = screenSized ? m_screenShaders.SetVertexShader(m_screenWidth, m_screenHeight)
                                   : m_screenShaders.SetVertexShader(m_viewWidth, m_viewHeight);
    if (!sized) return false;
    if (!m_screenShaders.SetPixelShader(texture, vertexColor, vertexAlpha, textureAlpha, multiplyColor)) return false;
    // Blending depends on vertexAlpha alone; textureAlpha reaches just the pixel program.
    return SetBlendMode(vertexAlpha ? 1 : 0);
}

// Builds the shader manager at its first use, so the set-ups below need no separate start.
bool CGraphEngine::EnsureShaderManager() {
    if (m_shaderManager) return true;
    m_shaderManager = std::make_unique<CShaderManager>(this, m_moduleInstance, m_shaderManagerFlag != 0);
    if (m_shaderManager->Init()) return true;
    // Dropped on failure, so that m_shaderManager is either null or initialised, and the next call
    // tries again.
    m_shaderManager.reset();
    return false;
}

bool CGraphEngine::SetupMeshShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) {
    if (!shader) return false;
    const bool specular = shader->GetSpecularMode() != 0;
    // The lookup texture is built for the first mesh that has a specular mode and kept for later
    // ones. Without it such a mesh fails before any shader is set.
    if (specular && !m_powerLookup.Texture()) {
        const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        if (!factory.IsValid() || !m_powerLookup.Create(*this, *factory.Get())) return false;
    }
    if (!EnsureShaderManager() || !render || !draw) return false;
    if (!m_shaderManager->Draw3D(*render, *draw, *shader, m_alphaFactorFlag != 0, m_alphaFactor,
                                 CPowerLookupTexture::kExponentScale))
        return false;
    if (!specular || !m_powerLookup.Texture()) return true;
    // Bound to stage 7 after Draw3D has succeeded; meshes without a specular mode leave the stage
    // alone.
    return m_powerLookup.Texture()->SetToStage(7, 1, 0, true);
}

bool CGraphEngine::SetupShadeOffShader(bool g, bool w, int32_t taps, bool horizontal, int32_t width,
                                       int32_t height) {
    // A manager that cannot be built makes the set-up return false, as in the other filter set-ups
    // below.
    return EnsureShaderManager() && m_shaderManager->ApplyShadeOff(g, w, taps, horizontal, width, height);
}

bool CGraphEngine::SetupDepthOfFieldShader(float a, float b, float c, float d, float e, float f) {
    return EnsureShaderManager() && m_shaderManager->ApplyDepthOfField(a, b, c, d, e, f);
}

bool CGraphEngine::SetupAmbientOcclusionShader(int32_t a, int32_t b, float fieldOfView, float v0, float v1, float v2,
                                               float v3, float v4, float v5, float v6, float v7, int32_t width,
                                               int32_t height) {
    // Packed in parameter order, so v0 is values[0] and v7 is values[7].
    const float values[8] = {v0, v1, v2, v3, v4, v5, v6, v7};
    return EnsureShaderManager() && m_shaderManager->ApplySSAO(a, b, fieldOfView, values, width, height);
}

// The bicubic pass scales to the screen: its size is the pass's output size.
bool CGraphEngine::SetupBicubicShader(int32_t pictureWidth, int32_t pictureHeight, int32_t sourceWidth,
                                      int32_t sourceHeight) {
    // The order changes on the way: this method takes the picture size first, while ApplyBicubic
    // takes the source size before the picture size.
    return EnsureShaderManager() &&
           m_shaderManager->ApplyBicubic(m_screenWidth, m_screenHeight, sourceWidth, sourceHeight, pictureWidth,
                                         pictureHeight);
}

// Builds the manager if there is none yet, so even clearing can fail.
bool CGraphEngine::ClearShader() { return EnsureShaderManager() && m_shaderManager->ResetCurrent(); }

// ---------------------------------------------------------------- power lookup

bool CPowerLookupTexture::Fill(ISurface& surface, float scale) {
    // Tabulates powers: x is the base from 0 to just under 1, y the exponent from 0 to just under
    // scale. In a table 256 wide, x = 128 is 0.5; in a row with exponent 2 it gives 0.25, and
    // 63.75 is cut to 63. Row 0 has exponent 0 and is 255 throughout, x = 0 included.
    uint8_t* origin = surface.GetPixelAddress(0, 0);
    const int32_t width = surface.GetWidth(), height = surface.GetHeight(), pitch = surface.GetPitch();
    // Pixels are written as 4 bytes, so a row has to hold width times 4. The product is taken in
    // 64 bits, and the test turns away negative pitches as well.
    if (!origin || width < 1 || height < 1 || pitch < int64_t{width} * 4) return false;
    const float stepX = 1.0f / static_cast<float>(width), stepY = 1.0f / static_cast<float>(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixel = origin + ptrdiff_t{y} * pitch;
        const float exponent = static_cast<float>(y) * stepY * scale;
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            // Clamped so that the cast to a byte below stays within 0 to 255.
            const float p = std::clamp(powf(static_cast<float>(x) * stepX, exponent), 0.0f, 1.0f);
            const auto level = static_cast<uint8_t>(p * 255.0f);
            pixel[0] = pixel[1] = pixel[2] = level;
            pixel[3] = 0;
        }
    }
    return true;
}

void CPowerLookupTexture::Release() {
    m_texture.Reset();
    m_surface.Reset();
}

// Starts by letting go of an earlier table, so it can be called again. The surface is filled
// before the texture is created from it, and its 32 bits a pixel match the 4 bytes Fill writes.
bool CPowerLookupTexture::Create(IGraphEngine& engine, ISurfaceFactory& factory) {
    Release();
    m_surface.Attach(factory.CreatePixelSurface(kSide, kSide, 32));
    if (!m_surface.IsValid() || !Fill(*m_surface.Get(), m_scale)) return false;
    m_texture.Attach(engine.CreateTexture());
    if (!m_texture.IsValid()) return false;
    return m_texture->Create(m_surface.Get(), false);
}

}  // namespace graphengined3d11
