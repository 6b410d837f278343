/*
 * Holds the switch values that tell one shader from another, either copied from an IShaderParam or
 * set up for one of the filters, and compares two such sets. The filter setters all go through
 * SetFilter, which clears the object before they add their own values.
 */
#include "graphics/shader_param.h"

#include <tuple>

namespace graphengine {

// The alpha test is the one value taken from the caller and not from the source, stored as 1 or 0.
void CShaderParam::CopyFrom(IShaderParam& source, bool alphaTest) {
    m_group = source.GetGroup();
    m_kind = source.GetKind();
    m_shadowMode = source.GetShadowMode();
    m_bumpMode = source.GetBumpMode();
    m_fog = source.GetFog();
    m_lightMap = source.GetLightMap();
    m_z = source.GetZ();
    m_lighting = source.GetLighting();
    m_softFogEdge = source.GetSoftFogEdge();
    m_textureLapping = source.GetTextureLapping();
    m_texture = source.GetTexture();
    m_debug = source.GetDebug();
    m_vertexOperation = source.GetVertexOperation();
    m_envMapping = source.GetEnvMapping();
    m_specularMode = source.GetSpecularMode();
    m_skyDome = source.GetSkyDome();
    m_zOffset = source.GetZOffset();
    m_grayscale = source.GetGrayscale();
    m_edge = source.GetEdge();
    m_alphaTest = alphaTest ? 1 : 0;
    m_drawInstancing = source.GetDrawInstancing();
    m_shadeOffG = source.UseShadeOffG();
    m_shadeOffW = source.UseShadeOffW();
    m_shadeOffTaps = source.GetShadeOffTaps();
}

bool CShaderParam::Equals(const CShaderParam& other) const {
    // std::tie compares by reference, field by field; a switch missing from this list would let
    // two different parameter sets count as equal.
    auto fields = [](const CShaderParam& p) {
        return std::tie(p.m_group, p.m_kind, p.m_shadowMode, p.m_bumpMode, p.m_fog, p.m_lightMap, p.m_z,
                        p.m_lighting, p.m_softFogEdge, p.m_textureLapping, p.m_texture, p.m_debug,
                        p.m_vertexOperation, p.m_envMapping, p.m_specularMode, p.m_skyDome, p.m_zOffset,
                        p.m_grayscale, p.m_edge, p.m_alphaTest, p.m_drawInstancing, p.m_shadeOffG, p.m_shadeOffW,
                        p.m_shadeOffTaps);
    };
    return fields(*this) == fields(other);
}

// The reset comes first so that no mesh switch from earlier use survives; it would also wipe a
// group or kind set before it.
void CShaderParam::SetFilter(int32_t group, int32_t kind) {
    *this = CShaderParam();
    m_group = group;
    m_kind = kind;
}

bool CShaderParam::SetShadeOff(bool g, bool w, int32_t taps) {
    // Must precede the lines below, since it resets them: (true, false, 5) ends as group 20, kind
    // 2, G 1, W 0, taps 5.
    SetFilter(20, 2);
    m_shadeOffG = g ? 1 : 0;
    m_shadeOffW = w ? 1 : 0;
    m_shadeOffTaps = taps;
    return true;
}

bool CShaderParam::SetDepthOfField() {
    SetFilter(20, 3);
    return true;
}

bool CShaderParam::SetSSAO() {
    SetFilter(20, 4);
    return true;
}

bool CShaderParam::SetBicubic() {
    SetFilter(30, 5);
    return true;
}

}  // namespace graphengine
