/*
 * Reduces a drawable's parameters and the view's to one shader permutation, then sets it on the
 * graphics engine together with the drawable's textures. A draw enters through
 * CRenderContext::ApplyShader, which hands its own render parameters and levels to
 * CShaderSet::Apply; that builds a CShaderParam on the stack, sets up the shader and binds the
 * stages. The record first reads its switches and then clears those that another one makes
 * pointless, so the order of the steps matters. ApplyShader fails until CreateShaderSet has
 * succeeded.
 */
#include "scene3d/render/shader_set.h"

#include "graphics/graph_interfaces.h"

namespace varrowengine {

namespace {

uint8_t ShaderFlag(bool on) { return on ? 1 : 0; }

// Bump modes 2 and 3 read heights from the normal map's alpha.
int32_t ShaderBumpMode(const CDrawParam& draw, int32_t requested) {
    if (!draw.UsesBumpMap()) return 0;
    // Without alpha there are no heights to read, so a request for mode 2 or 3 falls to mode 1; a
    // missing normal map ends the same way.
    if (requested == 2 || requested == 3) {
        ITexture* normalMap = draw.GetNormalMap();
        if (!normalMap || !normalMap->HasAlpha()) return 1;
    }
    return requested;
}

}  // namespace

bool CShaderParam::Build(const CDrawParam& draw, const CRenderParam& render, const SShaderLevels& levels,
                         bool model3Capable) {
    m_kind = 0;
    m_shadowMode = ShaderFlag(render.IsShadowMapOn() && draw.ReceivesShadow());
    m_bumpMode = ShaderBumpMode(draw, levels.bumpMode);
    m_fog = ShaderFlag(render.GetFogMode() > 0);
    m_lightMap = ShaderFlag(render.GetLightMapSwitch() > 0 && draw.GetLightMap() != nullptr);
    m_z = ShaderFlag(draw.IsDepthOnly());
    m_lighting = ShaderFlag(render.GetLightingSwitch() > 0 && draw.IsLit());
    m_softFogEdge = ShaderFlag(render.GetSoftFogEdgeSwitch() > 0 && render.softFogEdgeFactor != 0.0f &&
                               draw.UsesSoftFogEdge());
    const bool layer1 = draw.GetLayerTexture1() != nullptr, layer2 = draw.GetLayerTexture2() != nullptr;
    // 0 is no layer, 1 the first alone, 2 both and 3 the second alone.
    m_textureLapping = layer1 ? (layer2 ? 2 : 1) : (layer2 ? 3 : 0);
    m_texture = ShaderFlag(draw.HasBaseTexture());
    m_debug = render.GetDebugMode();
    m_vertexOperation = ShaderFlag(draw.IsSkinned());
    m_envMapping = ShaderFlag(draw.UsesEnvMapping());
    m_specularMode = ShaderFlag(render.GetSpecularSwitch() > 0 && draw.specularPower > 0.0f);
    m_skyDome = ShaderFlag(draw.IsSkyDome());
    m_zOffset = ShaderFlag(draw.UsesZOffset());
    m_grayscale = ShaderFlag(draw.IsGrayscale() && draw.grayscale > 0.0f);
    m_edge = ShaderFlag(render.IsEdgePass() && draw.UsesEdge());
    m_drawInstancing = ShaderFlag(!draw.instanceMatrices.empty());

    // What one switch makes meaningless goes, in this order.
    if (m_skyDome) m_lighting = m_texture = m_vertexOperation = m_envMapping = m_edge = 0;
    if (m_softFogEdge) m_bumpMode = 0;
    if (m_edge) m_lighting = m_texture = 0;
    // Clearing lighting and texture lets the two blocks further down do the rest: a depth-only
    // draw with bump mode 2, fog and a light map ends with all three at 0.
    if (m_z) {
        m_lighting = m_texture = 0;
        m_debug = 0;
    }
    if (m_debug == 2) {
        m_bumpMode = 0;
        m_fog = m_texture = 0;
        m_envMapping = m_specularMode = m_softFogEdge = m_edge = 0;
    }
    if (m_debug == 3 || m_debug == 4) {
        m_fog = m_lightMap = 0;
        m_envMapping = m_specularMode = m_softFogEdge = m_edge = 0;
    }
    // These two blocks come after everything that can clear lighting or texture; run earlier, they
    // would miss an edge draw and leave its fog or light map on.
    if (!m_lighting) {
        m_fog = m_specularMode = 0;
        m_bumpMode = 0;
    }
    if (!m_texture) {
        m_lightMap = 0;
        m_textureLapping = 0;
        m_envMapping = 0;
        m_bumpMode = 0;
    }

    // The switches are set by now but the shader model is not, so a record refused here must not
    // reach the engine.
    if (levels.shaderLevel != 2 && levels.shaderLevel != 3) return false;
    // Model 30 is taken only when bump mapping, specular or the soft fog edge still wants it. A
    // lit, textured draw with bump mode 1 gets 30 on a capable device; elsewhere it gets 20 and
    // loses the bump mode instead of failing.
    if (model3Capable && (m_bumpMode >= 1 || m_specularMode || m_softFogEdge)) {
        m_shaderModel = 30;
    } else {
        m_shaderModel = 20;
        m_bumpMode = 0;
        m_specularMode = m_softFogEdge = 0;
    }
    return true;
}

bool CShaderParam::BuildShadow(bool skinned, bool instanced) {
    *this = CShaderParam();
    m_kind = 1;
    m_shaderModel = 20;
    m_vertexOperation = ShaderFlag(skinned);
    m_drawInstancing = ShaderFlag(instanced);
    return true;
}

// ---------------------------------------------------------------- shader set

CShaderSet::CShaderSet(IGraphEngine* device) : m_device(device, common::kAddRef) {
    if (!device) return;
    // Shader model 3 is what the engine calls its filter capability.
    m_model3Capable = device->IsFilterSupported();
    device->ClearShader();
}

CShaderSet::~CShaderSet() {
    if (IGraphEngine* device = m_device.Get()) device->ClearShader();
    m_device.Reset();
}

int32_t CShaderSet::ClampTextureFilter(int32_t level, bool anisotropy, int32_t maxAnisotropy) {
    if (level >= 2 && !anisotropy) return 1;
    // The steps run from 4 downwards, so one call can drop several levels: with a maximum of 8,
    // level 4 stops at 3; with 2 it goes 4, 3, 2, 1.
    if (level == 4 && maxAnisotropy < 16) level = 3;
    if (level == 3 && maxAnisotropy < 8) level = 2;
    if (level == 2 && maxAnisotropy < 4) level = 1;
    return level;
}

bool CShaderSet::BindTextures(CDrawParam& draw, CRenderParam& render) {
    IGraphEngine* device = m_device.Get();
    if (!device) return false;
    const int32_t filter = ClampTextureFilter(render.GetTextureFilter(), device->IsAnisotropicFilterSupported(),
                                              device->GetMaxAnisotropy());
    struct SBinding {
        int32_t slot;
        int32_t stage;
    };
    static constexpr SBinding kBindings[] = {{kBaseTextureSlot, kBaseTextureStage},
                                             {kLightMapSlot, kLightMapStage},
                                             {kNormalMapSlot, kNormalMapStage},
                                             {kLayerTexture1Slot, kLayerTexture1Stage},
                                             {kLayerTexture2Slot, kLayerTexture2Stage}};
    for (const SBinding& binding : kBindings) {
        ITexture* texture = draw.textures[static_cast<size_t>(binding.slot)];
        if (!texture) continue;
        if (!texture->SetToStage(binding.stage, filter, 1, draw.samplerFlags[static_cast<size_t>(binding.slot)] != 0))
            return false;
    }
    return true;
}

bool CShaderSet::Apply(CDrawParam& draw, CRenderParam& render, const SShaderLevels& levels) {
    IGraphEngine* device = m_device.Get();
    if (!device) return false;
    CShaderParam shader;
    if (!shader.Build(draw, render, levels, m_model3Capable)) return false;
    if (!device->SetupMeshShader(&render, &draw, &shader)) return false;
    if (!BindTextures(draw, render)) return false;
    if (!shader.GetSoftFogEdge()) return true;
    // A draw that kept the soft fog edge cannot go on without the depth map, so a null one fails
    // Apply although the shader and textures are already set.
    ITexture* depthMap = render.GetDepthTexture();
    return depthMap && depthMap->SetToStage(kDepthMapStage, 0, 1, true);
}

// ---------------------------------------------------------------- render context

CRenderContext::~CRenderContext() { Release(); }

bool CRenderContext::CreateShaderSet(IGraphEngine* device) {
    // The old set goes first: its destructor clears the device's shaders, which would otherwise
    // happen after the new set had been made.
    m_shaderSet.reset();
    if (device) m_shaderSet = std::make_unique<CShaderSet>(device);
    return m_shaderSet != nullptr;
}

bool CRenderContext::FlushShader() {
    if (!m_shaderSet || !m_shaderSet->GetDevice()) return true;
    return m_shaderSet->GetDevice()->ClearShader();
}

bool CRenderContext::ApplyShader(CDrawParam& draw) {
    return m_shaderSet && m_shaderSet->Apply(draw, renderParam, levels);
}

void CRenderContext::Release() {
    m_shaderSet.reset();
    renderParam.SetLightParams(nullptr);
}

}  // namespace varrowengine
