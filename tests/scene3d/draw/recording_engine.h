// A graphics engine that draws nothing: it keeps the state the 3D drawables
// set (blend mode, alpha test, depth test and writes, colour writes) and
// records every draw of its buffers with the state in force, so that tests
// can read which draws happened in which pass and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graph_interfaces.h"

namespace scene3dtest {

struct SRecordedState {
    int32_t blendMode = -1;
    bool alphaTest = false;
    uint32_t alphaReference = 0;
    bool depthTest = false;
    bool depthWrite = false;
    bool colourWrite = true;
};

// The bytes handed to a static index buffer.
struct SRecordedIndexUpload {
    bool is32Bit = false;
    std::vector<uint8_t> bytes;
};

struct SRecordedDraw {
    // "triangles", "instanced" or "lines".
    std::string kind;
    int32_t instances = 1;
    int32_t startIndex = 0;
    int32_t triangles = 0;
    SRecordedState state;
    // The mesh shader's draw record at the time: its alpha and base texture.
    float alpha = 1.0f;
    bool skinned = false;
    ITexture* baseTexture = nullptr;
    // More of the draw record: lighting, the ambient add colour, the first
    // sampler flag, soft fog edges and the extra flag.
    bool lit = true;
    float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t samplerFlag0 = 0;
    bool softFogEdge = false;
    bool extraFlag = false;
};

class CRecordingEngine final : public common::NotifyRefCounter<IGraphEngine> {
public:
    CRecordingEngine() = default;
    void Notify(int32_t) override {}

    SRecordedState state;
    std::vector<SRecordedDraw> draws;
    // The bytes of every static buffer made, in order.
    std::vector<std::vector<uint8_t>> vertexUploads;
    std::vector<SRecordedIndexUpload> indexUploads;
    // The bytes of a dynamic buffer at each unlock, in order.
    std::vector<std::vector<uint8_t>> dynamicUploads;
    // Cleared by SetupMeshShader, read by the next draw.
    float shaderAlpha = 1.0f;
    bool shaderSkinned = false;
    ITexture* shaderTexture = nullptr;
    SRecordedDraw shaderRecord;
    bool failDraws = false;
    bool failBuffers = false;
    bool failTextures = false;
    // Answers of the level-3 capability.
    bool level3 = true;
    // The state changes and viewport calls of the renderer's frame, in order:
    // "blend n", "colour on" / "colour off", "cull n", "clear", "viewport x y
    // w h", "restore"; tests add their own entries.
    std::vector<std::string> calls;
    bool failViewports = false;
    // Whether the textures it makes report an alpha channel.
    bool textureAlpha = true;

    void Record(const char* kind, int32_t start, int32_t triangles, int32_t instances);

    void ReleaseDevice() override {}
    bool Create() override { return true; }
    bool IsCreated() override { return true; }
    bool SetScreenSize(int32_t, int32_t) override { return true; }
    bool IsDeviceLost() override { return false; }
    bool Suspend() override { return true; }
    bool Resume() override { return true; }
    void SetViewSize(int32_t, int32_t) override {}
    int32_t GetViewWidth() override { return 640; }
    int32_t GetViewHeight() override { return 480; }
    int32_t GetScreenWidth() override { return 640; }
    int32_t GetScreenHeight() override { return 480; }
    bool AddPlugin(IGraphPlugin*) override { return true; }
    bool RemovePlugin(IGraphPlugin*) override { return true; }
    bool IsDrawingRequired() override { return false; }
    void DetachPlugins() override {}
    void ClearPlugins() override {}
    IIndexBuffer* CreateIndexBuffer() override;
    IRenderTexture* CreateRenderTarget() override { return nullptr; }
    ITexture* CreateTexture() override;
    IVertexBuffer* CreateVertexBuffer() override;
    IViewport* CreateViewport() override;
    ITexture* GetCachedTexture(ISurface*, bool) override { return nullptr; }
    bool ClearColor(uint32_t) override { return true; }
    bool Clear(uint32_t, float) override {
        calls.push_back("clear");
        return true;
    }
    bool BeginFrame() override { return true; }
    bool BeginScene() override { return true; }
    bool DrawPlugins() override { return true; }
    bool EndScene() override { return true; }
    bool Present() override { return true; }
    bool RenderToSurface(ISurface*) override { return false; }
    bool IsRenderTargetTypeSupported(int32_t) override { return true; }
    int32_t GetAntialiasLevel() override { return 0; }
    bool IsAntialiasLevelSupported(int32_t) override { return false; }
    bool HasCapabilityA() override { return true; }
    bool IsFilterSupported() override { return level3; }
    bool IsAnisotropicFilterSupported() override { return false; }
    int32_t GetMaxAnisotropy() override { return 1; }
    bool IsShadowMapSupported() override { return true; }
    bool HasCapabilityC() override { return true; }
    bool HasCapabilityD() override { return true; }
    bool HasCapabilityE() override { return true; }
    bool HasCapabilityF() override { return true; }
    void ResetState() override { state = {}; }
    bool SetupSpriteShader(int32_t, bool, int32_t, bool, uint32_t, uint32_t, bool, bool, bool, float, float, float,
                           float, float, float, int32_t, bool, float, float, float, float, int32_t, int32_t) override {
        return true;
    }
    bool SetupScreenShader(bool, bool, bool, bool, bool, uint32_t) override { return true; }
    bool SetBlendMode(int32_t mode) override {
        calls.push_back("blend " + std::to_string(mode));
        state.blendMode = mode;
        return true;
    }
    bool SetAlphaFactor(int32_t flag, uint32_t factor) override {
        state.alphaTest = flag != 0;
        state.alphaReference = factor;
        return true;
    }
    bool SetDepthTest(bool on) override {
        state.depthTest = on;
        return true;
    }
    bool SetDepthWrite(bool on) override {
        state.depthWrite = on;
        return true;
    }
    bool SetColorWrite(bool on) override {
        calls.push_back(on ? "colour on" : "colour off");
        state.colourWrite = on;
        return true;
    }
    bool SetCullMode(int32_t kind) override {
        calls.push_back("cull " + std::to_string(kind));
        return true;
    }
    bool SetupMeshShader(IRenderParam*, IDrawParam* draw, IShaderParam*) override;
    bool SetupShadeOffShader(bool, bool, int32_t, bool, int32_t, int32_t) override { return true; }
    bool SetupDepthOfFieldShader(float, float, float, float, float, float) override { return true; }
    bool SetupAmbientOcclusionShader(int32_t, int32_t, float, float, float, float, float, float, float, float, float,
                                     int32_t, int32_t) override {
        return true;
    }
    bool SetupBicubicShader(int32_t, int32_t, int32_t, int32_t) override { return true; }
    bool ClearShader() override { return true; }
    int32_t GetVideoMemoryUse() override { return 0; }
    void SetMipColoring(bool) override {}
    bool GetMipColoring() override { return false; }
    void CollectGarbage() override {}
};

}  // namespace scene3dtest
