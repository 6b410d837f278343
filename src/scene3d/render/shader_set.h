// Shader choice of a 3D draw: the shader record reduced from a drawable's
// draw parameters and the view's render parameters, the shader set that
// applies it through the graphics engine and binds the drawable's textures,
// and the render context every drawable draws through.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/interface.h"
#include "graphics/shader_param.h"
#include "scene3d/render/draw_param.h"

class IGraphEngine;

namespace varrowengine {

// The two numbers of the frame that shape every shader choice: the
// renderer's effective quality level (1 to 3) and the scene's bump mode.
struct SShaderLevels {
    int32_t shaderLevel = 0;
    int32_t bumpMode = 0;
};

// The switches of one draw's shader permutation; built on the stack per
// draw.
class CShaderParam final : public IShaderParam {
public:
    CShaderParam() = default;
    CShaderParam(const CShaderParam&) = default;
    CShaderParam& operator=(const CShaderParam&) = default;
    ~CShaderParam() = default;

    // A shaded draw's record; false, with the record incomplete, when the
    // shader level is neither 2 nor 3.
    bool Build(const CDrawParam& draw, const CRenderParam& render, const SShaderLevels& levels, bool model3Capable);
    // A shadow-map draw's record; always true.
    bool BuildShadow(bool skinned, bool instanced);

    // The shader model, 20 or 30.
    int32_t GetGroup() override { return m_shaderModel; }
    int32_t GetKind() override { return m_kind; }
    bool IsShadowMap() override { return m_kind == 1; }
    bool IsShadeOff() override { return m_kind == 2; }
    bool IsDepthOfField() override { return m_kind == 3; }
    bool IsSSAO() override { return m_kind == 4; }
    bool IsBicubic() override { return m_kind == 5; }
    uint8_t GetShadowMode() override { return m_shadowMode; }
    int32_t GetBumpMode() override { return m_bumpMode; }
    uint8_t GetFog() override { return m_fog; }
    uint8_t GetLightMap() override { return m_lightMap; }
    uint8_t GetZ() override { return m_z; }
    uint8_t GetLighting() override { return m_lighting; }
    uint8_t GetSoftFogEdge() override { return m_softFogEdge; }
    int32_t GetTextureLapping() override { return m_textureLapping; }
    uint8_t GetTexture() override { return m_texture; }
    int32_t GetDebug() override { return m_debug; }
    uint8_t GetVertexOperation() override { return m_vertexOperation; }
    uint8_t GetEnvMapping() override { return m_envMapping; }
    uint8_t GetSpecularMode() override { return m_specularMode; }
    uint8_t GetSkyDome() override { return m_skyDome; }
    uint8_t GetZOffset() override { return m_zOffset; }
    uint8_t GetGrayscale() override { return m_grayscale; }
    uint8_t GetEdge() override { return m_edge; }
    uint8_t GetDrawInstancing() override { return m_drawInstancing; }
    // The blur kind's file name: taps, then "g" or "w".
    uint8_t UseShadeOffG() override { return m_blurSuffixG; }
    uint8_t UseShadeOffW() override { return m_blurSuffixW; }
    int32_t GetShadeOffTaps() override { return m_blurTaps; }

private:
    int32_t m_shaderModel = 0;
    int32_t m_kind = 0;
    uint8_t m_shadowMode = 0;
    int32_t m_bumpMode = 0;
    uint8_t m_fog = 0;
    uint8_t m_lightMap = 0;
    uint8_t m_z = 0;
    uint8_t m_lighting = 0;
    uint8_t m_softFogEdge = 0;
    int32_t m_textureLapping = 0;
    uint8_t m_texture = 0;
    int32_t m_debug = 0;
    uint8_t m_vertexOperation = 0;
    uint8_t m_envMapping = 0;
    uint8_t m_specularMode = 0;
    uint8_t m_skyDome = 0;
    uint8_t m_zOffset = 0;
    uint8_t m_grayscale = 0;
    uint8_t m_edge = 0;
    uint8_t m_drawInstancing = 0;
    uint8_t m_blurSuffixG = 0;
    uint8_t m_blurSuffixW = 0;
    int32_t m_blurTaps = 0;
};

// The stages the shader set binds a drawable's textures at.
inline constexpr int32_t kBaseTextureStage = 0;
inline constexpr int32_t kLightMapStage = 1;
inline constexpr int32_t kNormalMapStage = 2;
inline constexpr int32_t kLayerTexture1Stage = 3;
inline constexpr int32_t kLayerTexture2Stage = 4;
inline constexpr int32_t kShadowMapStage = 5;
inline constexpr int32_t kDepthMapStage = 6;

class CShaderSet {
public:
    // Reads whether the device has shader model 3 and resets its shaders.
    explicit CShaderSet(IGraphEngine* device);
    // Resets the device's shaders.
    ~CShaderSet();
    CShaderSet(const CShaderSet&) = delete;
    CShaderSet& operator=(const CShaderSet&) = delete;

    // Builds the record, applies the shaders with the three records, binds
    // the textures and, for the soft fog edge, the depth map at stage 6.
    bool Apply(CDrawParam& draw, CRenderParam& render, const SShaderLevels& levels);
    // Base texture, light map, normal map, layers 1 and 2 at stages 0 to 4,
    // each that is present; the stages of absent ones are left as they are.
    bool BindTextures(CDrawParam& draw, CRenderParam& render);

    // The texture filter level (1 to 4) the device can give: levels of 2
    // and more need anisotropic filtering, 4 a maximum of 16, 3 of 8, 2 of 4.
    static int32_t ClampTextureFilter(int32_t level, bool anisotropy, int32_t maxAnisotropy);

    bool IsModel3Capable() const { return m_model3Capable; }
    IGraphEngine* GetDevice() const { return m_device.Get(); }

private:
    common::CInterfacePtr<IGraphEngine> m_device;
    bool m_model3Capable = false;
};

// What every draw of a frame receives: the view's render parameters (first,
// so that a drawable may take the context for them), the frame's shader
// levels and the shader set.
class CRenderContext {
public:
    CRenderContext() = default;
    ~CRenderContext();
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    CRenderParam renderParam;
    SShaderLevels levels;

    // A new shader set for the device in place of the old one; true when one
    // exists afterwards.
    bool CreateShaderSet(IGraphEngine* device);
    // Resets the device's shaders; true without a shader set or device.
    bool FlushShader();
    // The shader set's Apply with this context's render parameters and
    // levels; false without a shader set.
    bool ApplyShader(CDrawParam& draw);
    // Deletes the shader set and lets the light block go.
    void Release();
    CShaderSet* GetShaderSet() const { return m_shaderSet.get(); }

private:
    std::unique_ptr<CShaderSet> m_shaderSet;
};

}  // namespace varrowengine
