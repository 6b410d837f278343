// The pieces of a poly data: its pooled vertices and normals, its faces, its
// bones and named motions, and its meshes. A mesh is one draw batch: faces
// that share a material, one set of settings and at most 256 bones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math3d.h"

namespace varrowengine {

class CPolyData;
class CPolyMaterial;

struct SPolyVertex {
    Vector3 position;
    // One per weight, in weight order; -1 for a weight whose bone id matched
    // no bone.
    std::vector<int32_t> boneIndexes;
    std::vector<float> weights;
};

// Corners share an entry only when all of it is equal (floats by ==, so -0
// equals 0 and a NaN never matches).
struct SPolyNormal {
    Vector3 normal;
    int32_t vertexIndex = 0;
    // The object's place in the POL object list.
    int32_t objectIndex = 0;
    int32_t subMaterialKey = 0;
};

struct SPolyUV {
    float u = 0.0f, v = 0.0f;
};

struct SPolyFaceCorner {
    int32_t vertexIndex = 0;
    int32_t normalIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    SPolyUV uv1, uv2, uv3;
    uint8_t blend = 0;
};

struct SPolyFace {
    SPolyFaceCorner corners[3];
    // Added by the back-face step of a double-sided mesh: a re-apply of the
    // settings takes away exactly these.
    bool backFace = false;
};

struct SPolyBone {
    std::string name;
    int32_t parentIndex = -1;
    Quaternion rotation;
    Vector3 position;
};

struct SPolyMotionEntry {
    std::string alias;
    std::string motionFileName;
    float startFrame = 0.0f, endFrame = 0.0f;
    float loopStartFrame = 0.0f, loopEndFrame = 0.0f;
};

class CPolyMesh {
public:
    // The name flags give the first settings; materialSprite is the sprite
    // flag of the mesh's material (false without one).
    CPolyMesh(std::string meshName, int32_t material, int32_t subMaterial, bool withUV2, bool withUV3,
              bool materialSprite);

    // Back to what the name and the material give: the back faces go, every
    // setting returns to its default or its name flag.
    void ResetSettings(const CPolyMaterial* material);
    // The mesh itself allows its UV set 1 to move into an atlas page: no UV
    // scroll, at most one colour texture on its material, every UV strictly
    // inside 0..1, no environment mapping.
    bool IsAtlasCapable(const CPolyData& owner) const;
    // u = u * su + ou, v = v * sv + ov on UV set 1 of every corner.
    void TransformUV1(float su, float ou, float sv, float ov);
    // Equal material, settings and UV sets, both allowing it, and the union
    // of the two bone lists within the limit.
    bool CanMerge(const CPolyMesh& other, int32_t boneLimit) const;
    // Takes the other's faces after its own and the union of the bones.
    void Merge(const CPolyMesh& other);
    // The number of distinct bone indexes the faces' vertices reference.
    size_t CountUsedBones(const std::vector<SPolyVertex>& vertices) const;
    // Any corner with a UV set 1 coordinate outside the open interval 0..1.
    bool WrapsUV() const;

    std::string name;
    int32_t materialIndex;
    int32_t subMaterialIndex;
    bool hasUV2;
    bool hasUV3;
    bool sprite = false;
    bool skyDome = false;
    std::vector<SPolyFace> faces;
    // Ascending, distinct; -1 when a weight matched no bone.
    std::vector<int32_t> bones;
    bool shadowDraw = true;
    bool makeShadow = true;
    float shadowStrength = 1.0f;
    bool depthWrite = true;
    float parallaxScale = 0.1f;
    float reliefScale = 0.1f;
    float uvScroll[2] = {0.0f, 0.0f};
    float specularColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float specularPower = 0.0f;
    bool heightCollision = false;
    bool collision = false;
    bool additiveBlend = false;
    bool lighting = true;
    bool alphaBlend = false;
    bool environmentMapping = false;
    bool doubleSided = false;
    bool mergeAllowed = true;
    int32_t mergedCount = 0;

private:
    void ApplyDefaults(bool materialSprite);
};

}  // namespace varrowengine
