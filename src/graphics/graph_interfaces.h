// The interfaces through which every drawing module talks to the graphics
// engine: the engine itself, its draw plug-ins, and the resources it hands
// out (textures, render textures, vertex and index buffers, viewports).
// Resources are counted; the engine keeps one reference to each, so that it
// can release and rebuild their device objects across a lost device, and
// deletes them once a frame when nobody else holds them.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/shader_param.h"

// A drawing module registered with the engine. Registration order is drawing
// order; the engine holds no reference on its plug-ins.
class IGraphPlugin : public IInterface {
public:
    virtual bool Prepare() = 0;
    virtual bool Draw() = 0;
    // The plug-in removes itself from the engine and drops its reference to it.
    virtual bool Detach() = 0;
    virtual bool RequiresDrawing() = 0;

protected:
    ~IGraphPlugin() = default;
};

// A picture the pixel shaders can sample.
class ITexture : public IInterface {
public:
    // From a 32-bit surface, optionally with a full mip chain; the surface is
    // kept to rebuild the texture after a lost device.
    virtual bool Create(ISurface* surface, bool mipLevels) = 0;
    virtual void ReleaseResources() = 0;
    virtual bool IsCreated() = 0;
    virtual bool HasPixels() = 0;
    virtual bool HasAlpha() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetImageWidth() = 0;
    virtual int32_t GetImageHeight() = 0;
    // Stage 0 to 7 with a sampler of filter kind 0 (point), 1 (linear) or 2
    // to 4 (anisotropic x4, x8, x16), wrapping or clamping. The third
    // argument is accepted and ignored.
    virtual bool SetToStage(int32_t stage, int32_t filter, int32_t unused, bool clamp) = 0;

protected:
    ~ITexture() = default;
};

// Render-texture format kinds.
inline constexpr int32_t kRenderTextureRGBA8 = 1;
inline constexpr int32_t kRenderTextureRGBA16Float = 2;
inline constexpr int32_t kRenderTextureRG16Float = 3;
inline constexpr int32_t kRenderTextureR32Float = 4;

// An off-screen colour target with its own depth buffer and viewport.
class IRenderTexture : public ITexture {
public:
    // Format kind 1 to 4; multisample level 1 to 4 asks for 2, 4, 8 or 16
    // samples (the device may give fewer). The third argument and the flag
    // are kept for re-creation only.
    virtual bool CreateTarget(int32_t width, int32_t height, int32_t third, int32_t kind, int32_t level,
                              bool flag) = 0;
    // Makes this the current target, remembering the targets and viewport
    // in force; End puts them back and resolves the samples.
    virtual bool Begin() = 0;
    virtual bool End() = 0;
    virtual bool UnbindStage(int32_t stage) = 0;
    // The picture of the last End into a surface of the same size, as RGBA8
    // bytes whatever the format kind.
    virtual bool ReadBack(ISurface* surface) = 0;

protected:
    ~IRenderTexture() = default;
};

// Vertex element codes and the bytes each takes in a vertex.
//   0 position xyzw (16)   4 colour 0 (4)     8 texcoord 2 (8)
//   1 position xyz (12)    5 colour 1 (4)     9 blend indices 0 (4)
//   2 normal (12)          6 texcoord 0 (8)  10 blend weights (16)
//   3 tangent (12)         7 texcoord 1 (8)  11 blend indices 1 (16)
class IVertexBuffer : public IInterface {
public:
    // Dynamic: written through Lock and Unlock, the whole contents discarded
    // at each Lock, or through LockKeep and UnlockRange, which keep them. The
    // flag is kept for re-creation only.
    virtual bool Create(int32_t vertexCount, const int32_t* codes, int32_t codeCount, bool flag) = 0;
    // Immutable, from count x vertex-size bytes of data, of which a copy is kept.
    virtual bool CreateStatic(int32_t vertexCount, const int32_t* codes, int32_t codeCount, const void* data) = 0;
    // Immutable, from bytes taken over (kept for a lost device, not copied).
    // The device may receive them piece by piece through FillStep: until the
    // last piece IsFilled is false and the buffer must not be drawn.
    virtual bool CreateStaticFrom(int32_t vertexCount, const int32_t* codes, int32_t codeCount,
                                  std::vector<uint8_t>&& data) {
        return !data.empty() && CreateStatic(vertexCount, codes, codeCount, data.data());
    }
    // Sends the next piece to the device: the budget rounded up to whole
    // 4-byte units, taken off the budget; true (nothing sent) once filled or
    // with no budget left, false when the device refuses.
    virtual bool FillStep(int64_t& budget) {
        (void)budget;
        return IsFilled();
    }
    virtual void ReleaseResources() = 0;
    virtual bool IsCreated() = 0;
    virtual void* Lock() = 0;
    virtual bool Unlock() = 0;
    // A dynamic buffer whose vertices stand from one lock to the next: kept
    // tells whether they are the ones the last unlock sent (false: undefined,
    // write them all); UnlockRange sends count vertices from first, written
    // since, and the others stand.
    virtual void* LockKeep(bool& kept) {
        kept = false;
        return Lock();
    }
    virtual bool UnlockRange(int32_t first, int32_t count) {
        (void)first;
        (void)count;
        return Unlock();
    }
    virtual int32_t GetVertexCount() = 0;
    virtual bool Bind() = 0;
    // A draw that would read a vertex or index outside its buffer draws
    // nothing, is logged and fails.
    virtual bool DrawTriangles(int32_t startVertex, int32_t triangleCount) = 0;
    virtual bool DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount) = 0;
    virtual bool DrawTriangleStrip() = 0;
    virtual bool DrawLines() = 0;
    virtual bool DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t startIndex, int32_t triangleCount,
                                      int32_t instanceCount) = 0;
    virtual bool IsFilled() = 0;

protected:
    ~IVertexBuffer() = default;
};

class IIndexBuffer : public IInterface {
public:
    virtual bool Create(int32_t count, bool is32Bit) = 0;
    virtual bool CreateStatic(int32_t count, bool is32Bit, const void* data) = 0;
    // As the vertex buffer's: taken over, sent piece by piece.
    virtual bool CreateStaticFrom(int32_t count, bool is32Bit, std::vector<uint8_t>&& data) {
        return !data.empty() && CreateStatic(count, is32Bit, data.data());
    }
    virtual bool FillStep(int64_t& budget) {
        (void)budget;
        return IsFilled();
    }
    virtual void ReleaseResources() = 0;
    virtual bool IsFilled() = 0;
    virtual void* Lock() = 0;
    virtual bool Unlock() = 0;
    virtual bool HasIndices() = 0;
    virtual int32_t GetIndexCount() = 0;
    virtual bool Is16Bit() = 0;
    virtual bool Bind() = 0;

protected:
    ~IIndexBuffer() = default;
};

// A rectangle with a depth range, applied over the one in force and later
// restored.
class IViewport : public IInterface {
public:
    virtual bool Apply() = 0;
    virtual bool Restore() = 0;
    virtual int32_t GetX() = 0;
    virtual int32_t GetY() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual float GetMinDepth() = 0;
    virtual float GetMaxDepth() = 0;
    // Reaches the device at the next Apply.
    virtual void Set(int32_t left, int32_t top, int32_t width, int32_t height, float minDepth, float maxDepth) = 0;

protected:
    ~IViewport() = default;
};

// The 3D renderer's parameters of one pass and of one draw; only the shader
// manager reads them.
class IRenderParam;
class IDrawParam;

// The graphics back end. Found through the main system with its interface id.
inline constexpr GUID kIID_IGraphEngine = common::GuidFromString("{0C03E68B-24CE-459D-96F1-EE307D3B9DFF}");
class IGraphEngine : public IInterface {
public:
    // The engine's own device objects and the device; resources and plug-ins
    // are left alone.
    virtual void ReleaseDevice() = 0;
    virtual bool Create() = 0;
    virtual bool IsCreated() = 0;
    // Takes effect at the next device creation.
    virtual bool SetScreenSize(int32_t width, int32_t height) = 0;
    virtual bool IsDeviceLost() = 0;
    virtual bool Suspend() = 0;
    virtual bool Resume() = 0;
    virtual void SetViewSize(int32_t width, int32_t height) = 0;
    // The view is the game's logical picture; the screen is the back buffer.
    virtual int32_t GetViewWidth() = 0;
    virtual int32_t GetViewHeight() = 0;
    virtual int32_t GetScreenWidth() = 0;
    virtual int32_t GetScreenHeight() = 0;
    virtual bool AddPlugin(IGraphPlugin* plugin) = 0;
    virtual bool RemovePlugin(IGraphPlugin* plugin) = 0;
    virtual bool IsDrawingRequired() = 0;
    virtual void DetachPlugins() = 0;
    virtual void ClearPlugins() = 0;
    // New registered resources, with a reference owned by the caller.
    virtual IIndexBuffer* CreateIndexBuffer() = 0;
    virtual IRenderTexture* CreateRenderTarget() = 0;
    virtual ITexture* CreateTexture() = 0;
    virtual IVertexBuffer* CreateVertexBuffer() = 0;
    virtual IViewport* CreateViewport() = 0;
    virtual ITexture* GetCachedTexture(ISurface* surface, bool mipLevels) = 0;
    virtual bool ClearColor(uint32_t argb) = 0;
    // The depth is always cleared to 1.0; the argument is not used.
    virtual bool Clear(uint32_t argb, float depth) = 0;
    // A frame: BeginFrame, ResetState, BeginScene, DrawPlugins, EndScene,
    // then Present.
    virtual bool BeginFrame() = 0;
    virtual bool BeginScene() = 0;
    virtual bool DrawPlugins() = 0;
    virtual bool EndScene() = 0;
    virtual bool Present() = 0;
    // One frame of the plug-ins into a surface (screenshots).
    virtual bool RenderToSurface(ISurface* surface) = 0;
    virtual bool IsRenderTargetTypeSupported(int32_t kind) = 0;
    virtual int32_t GetAntialiasLevel() = 0;
    virtual bool IsAntialiasLevelSupported(int32_t level) = 0;
    virtual bool HasCapabilityA() = 0;
    virtual bool IsFilterSupported() = 0;
    virtual bool IsAnisotropicFilterSupported() = 0;
    virtual int32_t GetMaxAnisotropy() = 0;
    virtual bool IsShadowMapSupported() = 0;
    virtual bool HasCapabilityC() = 0;
    virtual bool HasCapabilityD() = 0;
    virtual bool HasCapabilityE() = 0;
    virtual bool HasCapabilityF() = 0;
    virtual void ResetState() = 0;
    // Of the 23 arguments the first, the sixteenth and the last two are not
    // used; the others are the vertex switch and the sprite's drawing options.
    virtual bool SetupSpriteShader(int32_t unused1, bool vertexW, int32_t blendType, bool useTextureAlpha,
                                   uint32_t multiplyColor, uint32_t addColor, bool subtractAddColor,
                                   bool yuvTexture, bool useMask, float maskLeft, float maskTop, float maskRight,
                                   float maskBottom, float maskWidth, float maskHeight, int32_t unused16,
                                   bool useClip, float clipLeft, float clipTop, float clipRight, float clipBottom,
                                   int32_t unused22, int32_t unused23) = 0;
    virtual bool SetupScreenShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                   bool screenSized, uint32_t multiplyColor) = 0;
    virtual bool SetBlendMode(int32_t mode) = 0;
    virtual bool SetAlphaFactor(int32_t flag, uint32_t factor) = 0;
    virtual bool SetDepthTest(bool on) = 0;
    virtual bool SetDepthWrite(bool on) = 0;
    virtual bool SetColorWrite(bool on) = 0;
    virtual bool SetCullMode(int32_t kind) = 0;
    virtual bool SetupMeshShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) = 0;
    virtual bool SetupShadeOffShader(bool g, bool w, int32_t taps, bool horizontal, int32_t width,
                                     int32_t height) = 0;
    virtual bool SetupDepthOfFieldShader(float a, float b, float c, float d, float e, float f) = 0;
    virtual bool SetupAmbientOcclusionShader(int32_t a, int32_t b, float fieldOfView, float v0, float v1, float v2,
                                             float v3, float v4, float v5, float v6, float v7, int32_t width,
                                             int32_t height) = 0;
    // The picture fills the top left pictureWidth x pictureHeight of the
    // source texture; no tap reads beyond it.
    virtual bool SetupBicubicShader(int32_t pictureWidth, int32_t pictureHeight, int32_t sourceWidth,
                                    int32_t sourceHeight) = 0;
    virtual bool ClearShader() = 0;
    virtual int32_t GetVideoMemoryUse() = 0;
    virtual void SetMipColoring(bool on) = 0;
    virtual bool GetMipColoring() = 0;
    virtual void CollectGarbage() = 0;

protected:
    ~IGraphEngine() = default;
};
