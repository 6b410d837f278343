// Parameter fakes for the 3D shader manager's tests: a shader parameter
// block whose switches are plain fields, and render and draw parameters
// whose every value differs, so that a value in the wrong register shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math3d.h"
#include "graphics/render_params.h"
#include "graphics/shader_param.h"
#include "tools/slk/slk_writer.h"

namespace graphicstest {

// A shader archive at the path whose blobs only name their keys (our GLSL
// programs do the work).
inline bool WriteKeyOnlyShaderArchive(const std::string& nativePath, const std::vector<uint32_t>& keys) {
    std::vector<slktools::SSLKEntrySpec> entries;
    for (uint32_t key : keys) {
        // The entries differ only in their ids; the four blob bytes are the same in each. Keys are
        // written as they come, so a key given twice makes two entries.
        slktools::SSLKEntrySpec entry;
        entry.id = key;
        entry.blob = {'b', 'l', 'o', 'b'};
        entries.push_back(entry);
    }
    return slktools::WriteSLKFile(nativePath, entries);
}

// A test sets the fields and hands the object to the code under test, which reads them back
// through the interface. The defaults are all zero: an ordinary kind with each switch off, so a
// test names only what it turns on.
struct FakeShaderParam final : IShaderParam {
    // Picks the pass: 1 shadow map, 2 shade-off, 3 depth of field, 4 SSAO, 5 bicubic. Since the
    // five questions below all read this one field, at most one of them is true, and for 0 or any
    // other value none is.
    int32_t kind = 0;
    // Returned as they stand, with no clamp to 0 or 1, so a test can also pass modes above 1.
    uint8_t shadowMode = 0, fog = 0, lightMap = 0, z = 0, lighting = 0, softFogEdge = 0, texture = 0;
    uint8_t vertexOperation = 0, envMapping = 0, specularMode = 0, skyDome = 0, zOffset = 0, grayscale = 0;
    uint8_t edge = 0, drawInstancing = 0, shadeOffG = 0, shadeOffW = 0;
    int32_t bumpMode = 0, textureLapping = 0, debug = 0, shadeOffTaps = 0;

    // Fixed at 0 with no field behind it, so all the fakes fall in the same group.
    int32_t GetGroup() override { return 0; }
    int32_t GetKind() override { return kind; }
    bool IsShadowMap() override { return kind == 1; }
    bool IsShadeOff() override { return kind == 2; }
    bool IsDepthOfField() override { return kind == 3; }
    bool IsSSAO() override { return kind == 4; }
    bool IsBicubic() override { return kind == 5; }
    uint8_t GetShadowMode() override { return shadowMode; }
    int32_t GetBumpMode() override { return bumpMode; }
    uint8_t GetFog() override { return fog; }
    uint8_t GetLightMap() override { return lightMap; }
    uint8_t GetZ() override { return z; }
    uint8_t GetLighting() override { return lighting; }
    uint8_t GetSoftFogEdge() override { return softFogEdge; }
    int32_t GetTextureLapping() override { return textureLapping; }
    uint8_t GetTexture() override { return texture; }
    int32_t GetDebug() override { return debug; }
    uint8_t GetVertexOperation() override { return vertexOperation; }
    uint8_t GetEnvMapping() override { return envMapping; }
    uint8_t GetSpecularMode() override { return specularMode; }
    uint8_t GetSkyDome() override { return skyDome; }
    uint8_t GetZOffset() override { return zOffset; }
    uint8_t GetGrayscale() override { return grayscale; }
    uint8_t GetEdge() override { return edge; }
    uint8_t GetDrawInstancing() override { return drawInstancing; }
    uint8_t UseShadeOffG() override { return shadeOffG; }
    uint8_t UseShadeOffW() override { return shadeOffW; }
    int32_t GetShadeOffTaps() override { return shadeOffTaps; }
};

// Fills row by row in steps of a quarter: FakeMatrix(1.0f) runs from 1.0 to 4.75, and m[1][2] is 1
// + 6 * 0.25 = 2.5. The 16 values differ, so a transposed or shifted upload shows. Quarters are
// exact in a float, so results can be compared for equality. Two matrices with different bases
// differ in every cell, though a value may turn up in both at different places.
inline Matrix4 FakeMatrix(float base) {
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = base + static_cast<float>(r * 4 + c) * 0.25f;
    return m;
}

inline Matrix4 IdentityMatrix() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// Handed out by FakeRenderParam, which holds it by value.
struct FakeShadowParam final : IRenderShadowParam {
    Matrix4 shadow = FakeMatrix(-2.0f);
    Matrix4 GetShadowMatrix() override { return shadow; }
    float GetShadowBias() override { return bias; }
    // 1 / 128, which a float holds exactly.
    float bias = 0.0078125f;
};

// Everything a frame supplies, as fields a test may change before the values are read. A new field
// should get a value that none of its neighbours has, or a mix-up between registers would go
// unseen.
struct FakeRenderParam final : IRenderParam {
    float eye[3] = {1.5f, -2.5f, 3.5f};
    Matrix4 view = FakeMatrix(0.5f);
    Matrix4 projection = FakeMatrix(-1.0f);
    float viewValue = 7.25f;
    FakeShadowParam shadowParam;
    // False makes GetShadowParam return null, which stands for a frame without a shadow;
    // shadowParam keeps its values meanwhile.
    bool hasShadow = true;
    int32_t targetWidth = 640, targetHeight = 480;
    float softFogEdge = 4.0f;
    float edgeA = 0.02f, edgeB = 0.75f;
    float edgeColor[3] = {0.1f, 0.2f, 0.3f};
    // False makes each environment value read as 0 without touching the array.
    bool hasEnvironment = true;
    float environment[41] = {};
    float shadowValue = 0.5f;

    FakeRenderParam() {
        // From 0.5 at index 0 in steps of an eighth: index 4 holds 1.0 and index 40 holds 5.5.
        // None of them is 0, so a 0 read back means a missing environment or an index out of
        // range.
        for (int i = 0; i < 41; ++i) environment[i] = 0.5f + static_cast<float>(i) * 0.125f;
    }
    float GetEyeX() override { return eye[0]; }
    float GetEyeY() override { return eye[1]; }
    float GetEyeZ() override { return eye[2]; }
    Matrix4 GetViewMatrix() override { return view; }
    float GetViewValue() override { return viewValue; }
    Matrix4 GetProjectionMatrix() override { return projection; }
    // The pointer leads into this object, so it is good only as long as the fake lives, and the
    // caller must not delete it.
    IRenderShadowParam* GetShadowParam() override { return hasShadow ? &shadowParam : nullptr; }
    int32_t GetTargetWidth() override { return targetWidth; }
    int32_t GetTargetHeight() override { return targetHeight; }
    float GetSoftFogEdgeValue() override { return softFogEdge; }
    float GetEdgeValueA() override { return edgeA; }
    float GetEdgeValueB() override { return edgeB; }
    float GetEdgeColorR() override { return edgeColor[0]; }
    float GetEdgeColorG() override { return edgeColor[1]; }
    float GetEdgeColorB() override { return edgeColor[2]; }
    float GetEnvironmentValue(int32_t index) override {
        // Valid indices are 0 to 40. Anything else gives 0 and not an error, unlike the bone and
        // instance lists, which throw.
        return hasEnvironment && index >= 0 && index <= 40 ? environment[index] : 0.0f;
    }
    float GetShadowValue() override { return shadowValue; }
};

// The count follows the vector, so filling matrices is all a test has to do. An index past the end
// throws std::out_of_range; a negative one does too, because the cast turns it into a huge
// unsigned number.
struct FakeBones final : IBoneMatrixList {
    std::vector<Matrix4> matrices;
    int32_t GetCount() override { return static_cast<int32_t>(matrices.size()); }
    Matrix4 GetMatrix(int32_t index) override { return matrices.at(static_cast<size_t>(index)); }
};

// Maps a palette entry to a bone index. The indices are not checked against FakeBones, so a test
// has to keep the two in step.
struct FakePalette final : IBonePalette {
    std::vector<int32_t> entries;
    int32_t GetCount() override { return static_cast<int32_t>(entries.size()); }
    int32_t GetBoneIndex(int32_t entry) override { return entries.at(static_cast<size_t>(entry)); }
};

// The values of one draw. As it starts out it has no bones, no palette and no instances, which
// makes it a plain rigid draw.
struct FakeDrawParam final : IDrawParam {
    Matrix4 world = FakeMatrix(1.0f);
    float scale = 1.25f;
    float color[4] = {0.9f, 0.8f, 0.7f, 0.6f};  // r g b, factor
    float color2[4] = {0.11f, 0.12f, 0.13f, 0.14f};
    float materialValue[2] = {0.3f, 0.4f};
    float materialColor[4] = {0.21f, 0.22f, 0.23f, 0.24f};
    // Red, green, blue, then the specular power of 16.
    float specular[4] = {0.31f, 0.32f, 0.33f, 16.0f};
    float grayscale = 0.45f;
    bool materialFlag = true;
    float vertexValue[2] = {0.55f, 0.65f};
    FakeBones bones;
    FakePalette palette;
    // Filling bones or palette is not enough: until its flag is set the getter returns null. With
    // the flag set and the vector empty, the caller gets a list whose count is 0, so both cases
    // can be tested.
    bool hasBones = false, hasPalette = false;
    // Its size is the instance count. The drawInstancing switch of FakeShaderParam is separate, so
    // a test of instancing sets both.
    std::vector<Matrix4> instances;

    Matrix4 GetWorldMatrix() override { return world; }
    float GetScale() override { return scale; }
    float GetColorR() override { return color[0]; }
    float GetColorG() override { return color[1]; }
    float GetColorB() override { return color[2]; }
    float GetColorFactor() override { return color[3]; }
    float GetColor2R() override { return color2[0]; }
    float GetColor2G() override { return color2[1]; }
    float GetColor2B() override { return color2[2]; }
    float GetColor2A() override { return color2[3]; }
    float GetMaterialValueA() override { return materialValue[0]; }
    float GetMaterialValueB() override { return materialValue[1]; }
    float GetMaterialColorR() override { return materialColor[0]; }
    float GetMaterialColorG() override { return materialColor[1]; }
    float GetMaterialColorB() override { return materialColor[2]; }
    float GetMaterialColorA() override { return materialColor[3]; }
    float GetSpecularColorR() override { return specular[0]; }
    float GetSpecularColorG() override { return specular[1]; }
    float GetSpecularColorB() override { return specular[2]; }
    float GetSpecularPower() override { return specular[3]; }
    float GetGrayscaleAmount() override { return grayscale; }
    bool GetMaterialFlag() override { return materialFlag; }
    float GetVertexValueA() override { return vertexValue[0]; }
    float GetVertexValueB() override { return vertexValue[1]; }
    IBoneMatrixList* GetBoneMatrices() override { return hasBones ? &bones : nullptr; }
    IBonePalette* GetBonePalette() override { return hasPalette ? &palette : nullptr; }
    int32_t GetInstanceCount() override { return static_cast<int32_t>(instances.size()); }
    Matrix4 GetInstanceMatrix(int32_t index) override { return instances.at(static_cast<size_t>(index)); }
};

}  // namespace graphicstest
