/*
 * Carries the scene's state into the records the engine draws from. UpdateRenderParam copies a
 * source snapshot over the view's record, and the getters then answer from that record and from
 * each drawable's own. The light block is shared rather than copied, so the record keeps it alive
 * for as long as it holds it.
 */
#include "scene3d/render/draw_param.h"

#include <cstring>
#include <utility>

#include "scene3d/scene/light_param_list.h"

namespace varrowengine {

void CDrawParam::SetWorldMatrix(const float* values) { std::memcpy(world.m, values, sizeof world.m); }

// Out of range answers the identity: a caller's wrong count must not read
// past the list.
Matrix4 CDrawParam::GetInstanceMatrix(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= instanceMatrices.size()) return IdentityMatrix4();
    return instanceMatrices[static_cast<size_t>(index)];
}

CRenderShadowParam::CRenderShadowParam(float shadowBias, const Matrix4& matrix, const Vector3& direction,
                                       float split)
    : shadowMatrix(matrix), bias(shadowBias), lightDirection(direction), splitStart(split) {}

void CRenderParam::SetLightParams(std::shared_ptr<const CLightParamList> block) {
    // Holding the old block here delays its release until the new one is in place, so the record
    // never points at a block being destroyed.
    std::shared_ptr<const CLightParamList> previous = std::move(lightParams);
    lightParams = std::move(block);
}

float CRenderParam::GetLightParam(uint32_t index) const {
    // A negative index from GetEnvironmentValue arrives as a huge unsigned number, -1 as
    // 4294967295, and fails the same upper bound.
    if (!lightParams || index >= static_cast<uint32_t>(CLightParamList::kCount)) return 0.0f;
    return lightParams->Get(static_cast<int32_t>(index));
}

// Leaves shadowParam and edgePass untouched, so they keep what was last written to them.
void UpdateRenderParam(CRenderParam& param, const SRenderParamSource& source) {
    param.eye = source.eye;
    param.viewMatrix = source.viewMatrix;
    param.nearClip = source.nearClip;
    param.farClip = source.farClip;
    param.projectionMatrix = source.projectionMatrix;
    param.depthTexture = source.depthTexture;
    param.depthTextureWidth = source.depthTextureWidth;
    param.depthTextureHeight = source.depthTextureHeight;
    param.textureFilter = source.textureFilter;
    param.viewWidth = source.viewWidth;
    param.viewHeight = source.viewHeight;
    // A missing key turns lighting off, although both records start with it on.
    param.lightingSwitch = source.lightingKey.value_or(0);
    param.lightMapSwitch = source.lightMapSwitch;
    param.specularSwitch = source.specularSwitch;
    param.softFogEdgeSwitch = source.softFogEdgeSwitch;
    param.softFogEdgeFactor = source.softFogEdgeFactor;
    param.edgeWidth = source.edgeWidth;
    param.edgeParam2 = source.edgeParam2;
    param.edgeColor = source.edgeColor;
    param.fogMode = source.fogSwitch != 0 ? source.fogMode : 0;
    param.SetLightParams(source.lightParams);
    param.shadowMapOn = source.shadowMapsOn;
    param.shadowFactor = source.shadowFactor;
    if (source.debugMode >= 0 && source.debugMode <= 4) {
        param.debugMode = source.debugMode;
    } else if (source.debugMode == 5) {
        // Without this branch a 5 would leave the previous mode in force, say 3, as a 7 does.
        param.debugMode = 0;
    }
}

}  // namespace varrowengine
