// What every 3D draw hands to the graphics engine: the draw parameters of
// one drawable, the render parameters of the view being drawn with the
// shadow parameters of the first shadow map, and the per-frame refresh of
// the render parameters from the scene. Both records are plain values that
// their writers fill field by field; the engine reads them only through its
// interfaces, whose getters answer the fields as the table beside each
// field says.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/math3d.h"
#include "graphics/render_params.h"

class ITexture;

namespace varrowengine {

class CLightParamList;

inline Matrix4 IdentityMatrix4() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// The texture slots of a drawable, in the order of their sampler flags.
inline constexpr int32_t kBaseTextureSlot = 0;
inline constexpr int32_t kLayerTexture1Slot = 1;
inline constexpr int32_t kNormalMapSlot = 2;
inline constexpr int32_t kLayerTexture2Slot = 3;
inline constexpr int32_t kTexture4Slot = 4;
inline constexpr int32_t kTexture5Slot = 5;
inline constexpr int32_t kLightMapSlot = 6;
inline constexpr int32_t kDrawTextureSlots = 7;

// One draw call's record, built on the stack by the drawable, handed to the
// shader set and the engine, and gone after the call.
class CDrawParam final : public IDrawParam {
public:
    // At most this many instance matrices reach one draw; more fail it.
    static constexpr int32_t kMaxInstances = 64;

    CDrawParam() = default;
    CDrawParam(const CDrawParam&) = default;
    CDrawParam& operator=(const CDrawParam&) = default;
    ~CDrawParam() = default;

    // Sixteen floats, row by row.
    void SetWorldMatrix(const float* values);

    // --- the engine's getters
    Matrix4 GetWorldMatrix() override { return world; }
    // The shadow density.
    float GetScale() override { return shadowDensity; }
    // The diffuse colour's red, green and blue.
    float GetColorR() override { return diffuse[0]; }
    float GetColorG() override { return diffuse[1]; }
    float GetColorB() override { return diffuse[2]; }
    // The alpha multiplier.
    float GetColorFactor() override { return alpha; }
    // The ambient add colour.
    float GetColor2R() override { return ambient[0]; }
    float GetColor2G() override { return ambient[1]; }
    float GetColor2B() override { return ambient[2]; }
    float GetColor2A() override { return ambient[3]; }
    // The parallax and relief scales.
    float GetMaterialValueA() override { return parallaxScale; }
    float GetMaterialValueB() override { return reliefScale; }
    // The texture-coordinate factors: u, v of the main binding, then of the
    // second one.
    float GetMaterialColorR() override { return texCoordFactor[0]; }
    float GetMaterialColorG() override { return texCoordFactor[1]; }
    float GetMaterialColorB() override { return texCoordFactor[2]; }
    float GetMaterialColorA() override { return texCoordFactor[3]; }
    float GetSpecularColorR() override { return specular[0]; }
    float GetSpecularColorG() override { return specular[1]; }
    float GetSpecularColorB() override { return specular[2]; }
    float GetSpecularPower() override { return specularPower; }
    float GetGrayscaleAmount() override { return grayscale; }
    // The extra flag.
    bool GetMaterialFlag() override { return extraFlag; }
    // The texture-coordinate offset.
    float GetVertexValueA() override { return uvOffset[0]; }
    float GetVertexValueB() override { return uvOffset[1]; }
    IBoneMatrixList* GetBoneMatrices() override { return boneMatrices; }
    // The bone-index table: the skeleton bone of each palette entry.
    IBonePalette* GetBonePalette() override { return boneIndexTable; }
    int32_t GetInstanceCount() override { return static_cast<int32_t>(instanceMatrices.size()); }
    // The identity for an index outside the list.
    Matrix4 GetInstanceMatrix(int32_t index) override;

    // --- the renderer's getters
    bool IsSkinned() const { return skinned; }
    bool IsLit() const { return lit; }
    bool ReceivesShadow() const { return receivesShadow; }
    bool IsDepthOnly() const { return depthOnly; }
    float GetDiffuseA() const { return diffuse[3]; }
    bool IsSkyDome() const { return skyDome; }
    ITexture* GetBaseTexture() const { return textures[kBaseTextureSlot]; }
    ITexture* GetLayerTexture1() const { return textures[kLayerTexture1Slot]; }
    ITexture* GetNormalMap() const { return textures[kNormalMapSlot]; }
    ITexture* GetLayerTexture2() const { return textures[kLayerTexture2Slot]; }
    ITexture* GetTexture4() const { return textures[kTexture4Slot]; }
    ITexture* GetTexture5() const { return textures[kTexture5Slot]; }
    ITexture* GetLightMap() const { return textures[kLightMapSlot]; }
    uint8_t GetSamplerFlag0() const { return samplerFlags[0]; }
    uint8_t GetSamplerFlag1() const { return samplerFlags[1]; }
    uint8_t GetSamplerFlag2() const { return samplerFlags[2]; }
    uint8_t GetSamplerFlag3() const { return samplerFlags[3]; }
    uint8_t GetSamplerFlag4() const { return samplerFlags[4]; }
    uint8_t GetSamplerFlag5() const { return samplerFlags[5]; }
    uint8_t GetSamplerFlag6() const { return samplerFlags[6]; }
    bool HasBaseTexture() const { return textures[kBaseTextureSlot] != nullptr; }
    bool UsesBumpMap() const { return bumpMap; }
    bool UsesEnvMapping() const { return envMapping; }
    float GetSpecularA() const { return specular[3]; }
    bool UsesSoftFogEdge() const { return softFogEdge; }
    bool UsesEdge() const { return edge; }
    bool UsesZOffset() const { return zOffset; }
    bool IsGrayscale() const { return grayscale > 0.0f; }

    // --- the fields, written directly by the drawables
    Matrix4 world = IdentityMatrix4();
    IBoneMatrixList* boneMatrices = nullptr;  // not owned
    IBonePalette* boneIndexTable = nullptr;   // not owned
    bool skinned = false;
    bool lit = true;
    bool receivesShadow = false;
    float shadowDensity = 1.0f;
    bool depthOnly = false;
    std::array<float, 4> diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    bool skyDome = false;
    std::array<ITexture*, kDrawTextureSlots> textures{};  // not owned
    std::array<uint8_t, kDrawTextureSlots> samplerFlags{};
    bool bumpMap = false;
    float parallaxScale = 0.1f;
    float reliefScale = 0.1f;
    bool envMapping = false;
    std::array<float, 2> uvOffset{0.0f, 0.0f};
    std::array<float, 4> texCoordFactor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> specular{1.0f, 1.0f, 1.0f, 1.0f};
    float specularPower = 0.0f;
    bool softFogEdge = false;
    bool edge = false;
    bool zOffset = false;
    float grayscale = 0.0f;
    bool extraFlag = false;
    // Per-instance world matrices; any switch instanced drawing on.
    std::vector<Matrix4> instanceMatrices;
};

// The first shadow map as the receivers of shadows see it.
class CRenderShadowParam final : public IRenderShadowParam {
public:
    CRenderShadowParam() = default;
    CRenderShadowParam(float bias, const Matrix4& matrix, const Vector3& lightDirection, float splitStart);
    CRenderShadowParam(const CRenderShadowParam&) = default;
    CRenderShadowParam& operator=(const CRenderShadowParam&) = default;
    ~CRenderShadowParam() = default;

    // World to the shadow map's texture space.
    Matrix4 GetShadowMatrix() override { return shadowMatrix; }
    float GetShadowBias() override { return bias; }
    float GetBias() const { return bias; }
    float GetLightDirX() const { return lightDirection.x; }
    float GetLightDirY() const { return lightDirection.y; }
    float GetLightDirZ() const { return lightDirection.z; }
    float GetSplitStart() const { return splitStart; }

    Matrix4 shadowMatrix = IdentityMatrix4();
    float bias = 0.0f;
    Vector3 lightDirection;
    float splitStart = 0.0f;
};

// The view a pass draws. The renderer keeps one in its render context and
// refreshes it every frame; a shadow map fills its own per draw.
class CRenderParam final : public IRenderParam {
public:
    CRenderParam() = default;
    CRenderParam(const CRenderParam&) = default;
    CRenderParam& operator=(const CRenderParam&) = default;
    ~CRenderParam() = default;

    // Copies matrix, bias, direction and split start.
    void SetShadowParam(const CRenderShadowParam& shadow) { shadowParam = shadow; }
    // Takes the block over; the previous one is released after.
    void SetLightParams(std::shared_ptr<const CLightParamList> block);
    const std::shared_ptr<const CLightParamList>& GetLightParams() const { return lightParams; }

    // --- the engine's getters
    float GetEyeX() override { return eye.x; }
    float GetEyeY() override { return eye.y; }
    float GetEyeZ() override { return eye.z; }
    Matrix4 GetViewMatrix() override { return viewMatrix; }
    // The far clip distance.
    float GetViewValue() override { return farClip; }
    Matrix4 GetProjectionMatrix() override { return projectionMatrix; }
    IRenderShadowParam* GetShadowParam() override { return &shadowParam; }
    // The depth map's size.
    int32_t GetTargetWidth() override { return depthTextureWidth; }
    int32_t GetTargetHeight() override { return depthTextureHeight; }
    // The soft-fog-edge factor.
    float GetSoftFogEdgeValue() override { return softFogEdgeFactor; }
    // The edge width and the second edge value.
    float GetEdgeValueA() override { return edgeWidth; }
    float GetEdgeValueB() override { return edgeParam2; }
    float GetEdgeColorR() override { return edgeColor[0]; }
    float GetEdgeColorG() override { return edgeColor[1]; }
    float GetEdgeColorB() override { return edgeColor[2]; }
    // Entry 0 to 40 of the light block; 0 without a block or beyond it.
    float GetEnvironmentValue(int32_t index) override { return GetLightParam(static_cast<uint32_t>(index)); }
    // The shadow factor.
    float GetShadowValue() override { return shadowFactor; }

    // --- the renderer's getters
    float GetNearClip() const { return nearClip; }
    int32_t GetTextureFilter() const { return textureFilter; }
    int32_t GetFogMode() const { return fogMode; }
    ITexture* GetDepthTexture() const { return depthTexture; }
    int32_t GetLightingSwitch() const { return lightingSwitch; }
    int32_t GetLightMapSwitch() const { return lightMapSwitch; }
    int32_t GetSpecularSwitch() const { return specularSwitch; }
    int32_t GetSoftFogEdgeSwitch() const { return softFogEdgeSwitch; }
    bool IsEdgePass() const { return edgePass; }
    int32_t GetViewWidth() const { return viewWidth; }
    int32_t GetViewHeight() const { return viewHeight; }
    float GetLightParam(uint32_t index) const;
    bool IsShadowMapOn() const { return shadowMapOn; }
    int32_t GetDebugMode() const { return debugMode; }

    // --- the fields
    Vector3 eye;
    Matrix4 viewMatrix = IdentityMatrix4();
    float nearClip = 0.0f;
    float farClip = 0.0f;
    Matrix4 projectionMatrix = IdentityMatrix4();
    int32_t textureFilter = 1;
    CRenderShadowParam shadowParam;
    int32_t fogMode = 0;
    ITexture* depthTexture = nullptr;  // not owned
    int32_t depthTextureWidth = 1;
    int32_t depthTextureHeight = 1;
    int32_t lightingSwitch = 1;
    int32_t lightMapSwitch = 0;
    int32_t specularSwitch = 0;
    int32_t softFogEdgeSwitch = 0;
    float softFogEdgeFactor = 0.0f;
    bool edgePass = false;
    float edgeWidth = 0.02f;
    float edgeParam2 = 0.0f;
    std::array<float, 4> edgeColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    bool shadowMapOn = false;
    float shadowFactor = 0.5f;
    int32_t debugMode = 0;

private:
    std::shared_ptr<const CLightParamList> lightParams;
};

// What the per-frame refresh reads: the scene's camera, projection, settings
// and light block, and the renderer's depth map and shadow state.
struct SRenderParamSource {
    Vector3 eye;
    Matrix4 viewMatrix = IdentityMatrix4();
    float nearClip = 0.0f;
    float farClip = 0.0f;
    Matrix4 projectionMatrix = IdentityMatrix4();
    // The renderer's depth map; none: null and 1 x 1.
    ITexture* depthTexture = nullptr;
    int32_t depthTextureWidth = 1;
    int32_t depthTextureHeight = 1;
    int32_t textureFilter = 1;
    int32_t viewWidth = 1280;
    int32_t viewHeight = 720;
    // Render-settings key 1; absent when the settings lack it.
    std::optional<int32_t> lightingKey = 1;
    int32_t lightMapSwitch = 0;
    int32_t specularSwitch = 0;
    int32_t softFogEdgeSwitch = 0;
    int32_t fogSwitch = 0;
    float softFogEdgeFactor = 1.0f;
    float edgeWidth = 0.02f;
    float edgeParam2 = 0.0f;
    std::array<float, 4> edgeColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t fogMode = 0;
    std::shared_ptr<const CLightParamList> lightParams;
    bool shadowMapsOn = false;
    float shadowFactor = 0.5f;
    int32_t debugMode = 0;
};

// The start of each frame's drawing: every value from the source, in the
// order the renderer has them ready. The fog mode reaches the record only
// while the fog switch is on; the debug mode only from 0 to 4, 5 (the
// occlusion-only view, drawn by the renderer itself) as 0, anything else
// leaving it as it was.
void UpdateRenderParam(CRenderParam& param, const SRenderParamSource& source);

}  // namespace varrowengine
