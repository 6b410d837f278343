// Graphics engines for benchmarks that stand in front of a real one: one
// that hands every call on (the base of engines that change a few), and one
// that keeps the sprite renderer's CPU side and leaves out the device's
// drawing: every call goes to the real engine except the draws of its vertex
// buffers and the clears, which are counted. Textures, buffer uploads
// through the driver's map, state set-ups and their binding caches all run
// for real, so a frame through it costs what the renderer itself costs,
// without the rasteriser's share.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "graphics/graph_interfaces.h"

namespace spritebench {

// Hands graphics calls to a real engine while tallying the draws and clears that it holds back. A
// recording engine wraps each vertex buffer it creates, and gives the wrapper a reference to the
// one record that the engine itself holds, so draws from its buffers and its own clears add up in
// one place. Vertices still go into the real buffer through lock and unlock; only at the draw does
// the call stop, after a range check against the real buffer's vertex count. The totals start at
// zero with the engine and only grow, and nothing here locks them, so calls must not come from
// several threads at once.
struct SRecordedDraws {
    uint64_t draws = 0;
    uint64_t triangles = 0;
    uint64_t clears = 0;
};

// A real dynamic buffer whose draws are checked against its size, as the
// device would, and counted instead of drawn.
class CDrawRecordingVertexBuffer final : public common::SuicideRefCounter<IVertexBuffer> {
public:
    // The real buffer comes in with the reference its creator handed out, and this object takes
    // that over: no further one is added. The record is kept by reference, so counts land directly
    // in the engine's totals.
    CDrawRecordingVertexBuffer(IVertexBuffer* real, SRecordedDraws& record) : m_real(real), m_record(record) {}

    bool Create(int32_t vertexCount, const int32_t* codes, int32_t codeCount, bool flag) override {
        return m_real->Create(vertexCount, codes, codeCount, flag);
    }
    bool CreateStatic(int32_t vertexCount, const int32_t* codes, int32_t codeCount, const void* data) override {
        return m_real->CreateStatic(vertexCount, codes, codeCount, data);
    }
    void ReleaseResources() override { m_real->ReleaseResources(); }
    bool IsCreated() override { return m_real->IsCreated(); }
    void* Lock() override { return m_real->Lock(); }
    bool Unlock() override { return m_real->Unlock(); }
    // The flag goes through by reference, so the caller sees the real buffer's own answer and can
    // decide from it what has to be written again.
    void* LockKeep(bool& kept) override { return m_real->LockKeep(kept); }
    bool UnlockRange(int32_t first, int32_t count) override { return m_real->UnlockRange(first, count); }
    int32_t GetVertexCount() override { return m_real->GetVertexCount(); }
    bool Bind() override { return m_real->Bind(); }
    // Takes a plain triangle list, three vertices to a triangle with none shared. A count of zero
    // within the buffer passes and still adds one draw with no triangles.
    bool DrawTriangles(int32_t startVertex, int32_t triangleCount) override {
        // Negative values are turned away first, since a negative count would shrink the sum and
        // pass the size check. The sum is made in 64 bits because three times a large count
        // overflows 32. With 600 vertices, a start of 594 and 2 triangles ends at 600 and passes;
        // 3 triangles end at 603 and fail.
        if (startVertex < 0 || triangleCount < 0 ||
            int64_t{startVertex} + int64_t{triangleCount} * 3 > m_real->GetVertexCount())
            return false;
        // Reached only by draws that passed the check, so a refused one leaves both totals as they
        // were.
        ++m_record.draws;
        m_record.triangles += static_cast<uint64_t>(triangleCount);
        return true;
    }
    // This and the other draw kinds below neither reach the real buffer nor touch the record; they
    // report failure, so the totals speak for DrawTriangles alone.
    bool DrawIndexedTriangles(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool DrawTriangleStrip() override { return false; }
    bool DrawLines() override { return false; }
    bool DrawIndexedInstanced(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool IsFilled() override { return m_real->IsFilled(); }

private:
    common::CInterfacePtr<IVertexBuffer> m_real;
    // Refers to the engine's own member, so a buffer must not be drawn from after its engine is
    // gone.
    SRecordedDraws& m_record;
};

// A derived engine overrides just the calls it changes and inherits the rest. The overrides act
// only on calls made through this object: what the real engine calls on itself while handling a
// forwarded call goes to its own methods and passes the derived class by.
class CForwardingGraphEngine : public common::SuicideRefCounter<IGraphEngine> {
public:
    // The real engine must outlive this one.
    explicit CForwardingGraphEngine(IGraphEngine* real) : m_real(real) {}

    IVertexBuffer* CreateVertexBuffer() override { return m_real->CreateVertexBuffer(); }
    bool ClearColor(uint32_t color) override { return m_real->ClearColor(color); }
    bool Clear(uint32_t color, float depth) override { return m_real->Clear(color, depth); }

    void ReleaseDevice() override { m_real->ReleaseDevice(); }
    bool Create() override { return m_real->Create(); }
    bool IsCreated() override { return m_real->IsCreated(); }
    bool SetScreenSize(int32_t width, int32_t height) override { return m_real->SetScreenSize(width, height); }
    bool IsDeviceLost() override { return m_real->IsDeviceLost(); }
    bool Suspend() override { return m_real->Suspend(); }
    bool Resume() override { return m_real->Resume(); }
    void SetViewSize(int32_t width, int32_t height) override { m_real->SetViewSize(width, height); }
    int32_t GetViewWidth() override { return m_real->GetViewWidth(); }
    int32_t GetViewHeight() override { return m_real->GetViewHeight(); }
    int32_t GetScreenWidth() override { return m_real->GetScreenWidth(); }
    int32_t GetScreenHeight() override { return m_real->GetScreenHeight(); }
    // Plugins are registered with the real engine, and DrawPlugins runs there too. A plugin that
    // draws through a pointer to the real engine therefore goes round any override made here.
    bool AddPlugin(IGraphPlugin* plugin) override { return m_real->AddPlugin(plugin); }
    bool RemovePlugin(IGraphPlugin* plugin) override { return m_real->RemovePlugin(plugin); }
    bool IsDrawingRequired() override { return m_real->IsDrawingRequired(); }
    void DetachPlugins() override { m_real->DetachPlugins(); }
    void ClearPlugins() override { m_real->ClearPlugins(); }
    IIndexBuffer* CreateIndexBuffer() override { return m_real->CreateIndexBuffer(); }
    IRenderTexture* CreateRenderTarget() override { return m_real->CreateRenderTarget(); }
    ITexture* CreateTexture() override { return m_real->CreateTexture(); }
    IViewport* CreateViewport() override { return m_real->CreateViewport(); }
    ITexture* GetCachedTexture(ISurface* surface, bool mipLevels) override {
        return m_real->GetCachedTexture(surface, mipLevels);
    }
    bool BeginFrame() override { return m_real->BeginFrame(); }
    bool BeginScene() override { return m_real->BeginScene(); }
    bool DrawPlugins() override { return m_real->DrawPlugins(); }
    bool EndScene() override { return m_real->EndScene(); }
    bool Present() override { return m_real->Present(); }
    bool RenderToSurface(ISurface* surface) override { return m_real->RenderToSurface(surface); }
    bool IsRenderTargetTypeSupported(int32_t kind) override { return m_real->IsRenderTargetTypeSupported(kind); }
    int32_t GetAntialiasLevel() override { return m_real->GetAntialiasLevel(); }
    bool IsAntialiasLevelSupported(int32_t level) override { return m_real->IsAntialiasLevelSupported(level); }
    bool HasCapabilityA() override { return m_real->HasCapabilityA(); }
    bool IsFilterSupported() override { return m_real->IsFilterSupported(); }
    bool IsAnisotropicFilterSupported() override { return m_real->IsAnisotropicFilterSupported(); }
    int32_t GetMaxAnisotropy() override { return m_real->GetMaxAnisotropy(); }
    bool IsShadowMapSupported() override { return m_real->IsShadowMapSupported(); }
    bool HasCapabilityC() override { return m_real->HasCapabilityC(); }
    bool HasCapabilityD() override { return m_real->HasCapabilityD(); }
    bool HasCapabilityE() override { return m_real->HasCapabilityE(); }
    bool HasCapabilityF() override { return m_real->HasCapabilityF(); }
    void ResetState() override { m_real->ResetState(); }
    // The arguments are handed on by position, and many neighbours share a type, so two swapped
    // floats or flags would still compile and only show in the picture. Keep both lists in the
    // same order when changing either.
    bool SetupSpriteShader(int32_t unused1, bool vertexW, int32_t blendType, bool useTextureAlpha,
                           uint32_t multiplyColor, uint32_t addColor, bool subtractAddColor, bool yuvTexture,
                           bool useMask, float maskLeft, float maskTop, float maskRight, float maskBottom,
                           float maskWidth, float maskHeight, int32_t unused16, bool useClip, float clipLeft,
                           float clipTop, float clipRight, float clipBottom, int32_t unused22,
                           int32_t unused23) override {
        return m_real->SetupSpriteShader(unused1, vertexW, blendType, useTextureAlpha, multiplyColor, addColor,
                                         subtractAddColor, yuvTexture, useMask, maskLeft, maskTop, maskRight,
                                         maskBottom, maskWidth, maskHeight, unused16, useClip, clipLeft, clipTop,
                                         clipRight, clipBottom, unused22, unused23);
    }
    bool SetupScreenShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha, bool screenSized,
                           uint32_t multiplyColor) override {
        return m_real->SetupScreenShader(texture, vertexColor, vertexAlpha, textureAlpha, screenSized, multiplyColor);
    }
    bool SetBlendMode(int32_t mode) override { return m_real->SetBlendMode(mode); }
    bool SetAlphaFactor(int32_t flag, uint32_t factor) override { return m_real->SetAlphaFactor(flag, factor); }
    bool SetDepthTest(bool on) override { return m_real->SetDepthTest(on); }
    bool SetDepthWrite(bool on) override { return m_real->SetDepthWrite(on); }
    bool SetColorWrite(bool on) override { return m_real->SetColorWrite(on); }
    bool SetCullMode(int32_t kind) override { return m_real->SetCullMode(kind); }
    bool SetupMeshShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) override {
        return m_real->SetupMeshShader(render, draw, shader);
    }
    bool SetupShadeOffShader(bool g, bool w, int32_t taps, bool horizontal, int32_t width, int32_t height) override {
        return m_real->SetupShadeOffShader(g, w, taps, horizontal, width, height);
    }
    bool SetupDepthOfFieldShader(float a, float b, float c, float d, float e, float f) override {
        return m_real->SetupDepthOfFieldShader(a, b, c, d, e, f);
    }
    bool SetupAmbientOcclusionShader(int32_t a, int32_t b, float fieldOfView, float v0, float v1, float v2, float v3,
                                     float v4, float v5, float v6, float v7, int32_t width, int32_t height) override {
        return m_real->SetupAmbientOcclusionShader(a, b, fieldOfView, v0, v1, v2, v3, v4, v5, v6, v7, width, height);
    }
    bool SetupBicubicShader(int32_t pictureWidth, int32_t pictureHeight, int32_t sourceWidth,
                            int32_t sourceHeight) override {
        return m_real->SetupBicubicShader(pictureWidth, pictureHeight, sourceWidth, sourceHeight);
    }
    bool ClearShader() override { return m_real->ClearShader(); }
    int32_t GetVideoMemoryUse() override { return m_real->GetVideoMemoryUse(); }
    void SetMipColoring(bool on) override { m_real->SetMipColoring(on); }
    bool GetMipColoring() override { return m_real->GetMipColoring(); }
    void CollectGarbage() override { m_real->CollectGarbage(); }

protected:
    // A plain pointer: no reference is added or released, and it is used without a null check.
    // Derived classes reach the real engine through it when they replace a call.
    IGraphEngine* m_real;
};


class CDrawRecordingEngine final : public CForwardingGraphEngine {
public:
    explicit CDrawRecordingEngine(IGraphEngine* real) : CForwardingGraphEngine(real) {}

    // Returns the live totals, not a snapshot. To measure one frame, copy the struct before it and
    // subtract afterwards: 120 draws before and 135 after make 15 for the frame. A reference kept
    // from before would show 135 both times.
    const SRecordedDraws& Recorded() const { return m_record; }

    // The caller gets the wrapper and releases that; the wrapper in turn holds the real buffer. A
    // failed creation stays null, so callers see it just as they would from the real engine.
    IVertexBuffer* CreateVertexBuffer() override {
        IVertexBuffer* real = m_real->CreateVertexBuffer();
        return real ? new CDrawRecordingVertexBuffer(real, m_record) : nullptr;
    }
    // The comma expression counts first and then reports success. The target keeps its old
    // contents, as the colour goes nowhere. Both kinds of clear share one counter.
    bool ClearColor(uint32_t) override { return ++m_record.clears, true; }
    bool Clear(uint32_t, float) override { return ++m_record.clears, true; }

private:
    // Held by value, so its address stays fixed for the engine's life, which the references in the
    // buffers rely on.
    SRecordedDraws m_record;
};

}  // namespace spritebench
