// Writes POL model images of every version (0 to 5) for tests, fuzz seeds
// and benchmarks, from a plain description of the file's fields. It knows
// the layout only, not the reader: counts can be overridden, tags and marks
// replaced, indexes written out of range and the image cut, so that tests
// can make every image a reader must refuse.
//
// Positions are written as given (file units); UV v values as given (the
// reader's model adds 1.0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scene3dtools {

struct SPolTexture {
    std::string name;
    int32_t kind = 1;
    // Written from version 3 on.
    float scaleU = 1.0f, scaleV = 1.0f;
};

struct SPolMaterial {
    std::string name;
    // Versions 4 and 5 write it; versions 0 to 3 derive it from the children.
    int32_t flag = 0;
    std::vector<SPolTexture> textures;
    // Versions 0 to 3 write one level of children (their own are ignored);
    // versions 4 and 5 the whole tree.
    std::vector<SPolMaterial> children;
    // Written in place of the true counts.
    std::optional<int32_t> textureCount;
    std::optional<int32_t> childCount;
};

struct SPolWeight {
    int32_t boneId = 0;  // versions 2 to 5 write the low 16 bits
    float weight = 1.0f;
};

struct SPolVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::vector<SPolWeight> weights;
    std::optional<int32_t> weightCount;  // written as uint32 (v0-1) or int16 (v2-5)
};

struct SPolUV {
    float u = 0.0f, v = 0.0f;
};

struct SPolFloatColour {
    float r = 1.0f, g = 1.0f, b = 1.0f;
};

struct SPolTriangle {
    int32_t vertices[3] = {0, 1, 2};
    int32_t uv1[3] = {};
    int32_t uv2[3] = {};  // written when the object has UV set 2 entries
    int32_t uv3[3] = {};  // when it has UV set 3 entries
    int32_t colours[3] = {};
    int32_t alphas[3] = {};  // when the alpha list is not empty
    int32_t blends[3] = {};  // when the blend list is not empty
    float normals[9] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    int32_t subMaterial = 0;
};

struct SPolObject {
    // -1 writes an empty entry and nothing else of the object.
    int32_t tag = 0;
    std::string name;
    int32_t materialIndex = 0;
    std::vector<SPolVertex> vertices;
    std::vector<SPolUV> uv1;
    std::vector<SPolUV> uv2;  // from version 1
    std::vector<SPolUV> uv3;  // from version 3
    std::vector<SPolFloatColour> floatColours;  // versions 0 and 1
    std::vector<uint32_t> colours;               // versions 2 to 5, ARGB
    std::vector<uint8_t> alphas;                 // from version 2
    std::vector<uint8_t> blends;                 // from version 3
    std::vector<SPolTriangle> triangles;
    // Versions 0 and 1: the objects of the trailing block (their own
    // trailing blocks are not written).
    std::vector<SPolObject> trailing;
    int32_t trailingMark = 1;
    int32_t trailingEntryMark = 0;

    // Written in place of the true counts.
    std::optional<int32_t> vertexCount, uv1Count, uv2Count, uv3Count, colourCount, alphaCount, blendCount,
        triangleCount, trailingCount;
};

struct SPolBone {
    std::string name;
    int32_t id = 0;
    int32_t parentId = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Written w first.
    float qw = 1.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;
};

struct SPolModel {
    std::string tag = "POL";  // written with its 0 byte
    int32_t version = 5;
    std::vector<SPolMaterial> materials;
    std::vector<SPolObject> objects;
    std::vector<SPolBone> bones;
    std::optional<int32_t> materialCount, objectCount, boneCount;
    // Appended after the bone list (a reader ignores them).
    std::string trailingBytes;
    // The finished image cut to this many bytes.
    std::optional<size_t> truncateTo;
};

std::string WritePol(const SPolModel& model);

// A small model that uses every list the version has: UV sets 2 and 3,
// float or packed colours, alpha and blend lists, the trailing block of
// versions 0 and 1, nested materials with textures of every kind, two
// objects, an empty object entry and three weighted bones.
SPolModel MakeSamplePolModel(int32_t version);

// A generated model for speed and memory measurements: `materials` objects,
// one per material, whose triangles run through their vertices so that
// every vertex is a distinct corner with one normal; each vertex weighted
// to two of `bones` bones. Version 5, no textures.
struct SLargePolModelOptions {
    int32_t triangles = 100000;
    int32_t vertices = 60000;
    int32_t bones = 60;
    int32_t materials = 4;
};
SPolModel MakeLargePolModel(const SLargePolModelOptions& options = {});

}  // namespace scene3dtools
