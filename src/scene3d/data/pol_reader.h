// The reader of POL images, the polygon models of the 3D engine: a tree of
// materials with their texture entries, named triangle meshes with skin
// weights, up to three UV sets, vertex colours and per-corner normals, and
// a list of bones. Versions 0 to 5; all numbers little-endian, strings
// 0-terminated.
//
// The reader only parses, checks and normalises: weights are brought to a
// sum of 1 and cut to four, triangles ordered by height, bone ids resolved
// to indexes. Opening files, textures and what materials and bones mean
// belong to the poly data built from it.
//
// Every count is tested against the bytes left before anything is made for
// it, and every index a triangle carries against its list, so a hostile
// image fails the read without reading or allocating past its own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/data/first_index_by_id.h"

namespace fileimage {
class CFileImageAnalyser;
}  // namespace fileimage

namespace varrowengine {

struct SPOLTexture {
    std::string fileName;
    // 1 colour, 6 its alpha, 7 light map, 8 normal map, 11 its alpha; any
    // other value is kept.
    int32_t kind = 0;
    float scaleU = 1.0f;
    float scaleV = 1.0f;
};

struct SPOLMaterial {
    std::string name;
    bool flag = false;
    std::vector<SPOLTexture> textures;
    std::vector<std::unique_ptr<SPOLMaterial>> children;
};

struct SPOLWeight {
    int32_t boneId = 0;
    float weight = 0.0f;
    // The first bone of that id; -1 when there is none.
    int32_t boneIndex = -1;
};

struct SPOLVertex {
    // Scaled.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::vector<SPOLWeight> weights;
};

struct SPOLTriangle {
    int32_t vertices[3] = {};
    // Indexes into the object's combined UV list; absent sets hold 0.
    int32_t uv1[3] = {};
    int32_t uv2[3] = {};
    int32_t uv3[3] = {};
    // Resolved from the colour and alpha lists while reading.
    uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t blends[3] = {};
    Vector3 normals[3];
    int32_t subMaterial = 0;
    // The smallest y of the three corners.
    float sortKey = 0.0f;
};

struct SPOLUV {
    float u = 0.0f, v = 0.0f;
};

struct SPOLObject {
    std::string name;
    int32_t materialIndex = -1;
    std::vector<SPOLVertex> vertices;
    // Set 1, then set 2, then set 3.
    std::vector<SPOLUV> uvs;
    std::vector<SPOLTriangle> triangles;
    bool hasUV2 = false;
    // Set 3 has entries and the blend list is not empty.
    bool hasUV3 = false;
};

struct SPOLBone {
    int32_t parentIndex = -1;
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;
    Quaternion rotation;
    // Scaled.
    Vector3 position;
};

class CPOLReader {
public:
    // Deepest level of the recursive material lists of versions 4 and 5;
    // a deeper child fails the read, so no walk of the tree runs deep.
    static constexpr int32_t kMaxMaterialDepth = 64;
    static constexpr int32_t kLastVersion = 5;
    // The most the material tree (materials, textures and their names) may
    // take in memory. Its entries cost 7 to 25 times their bytes in the
    // image, and an image may inflate from an archive a thousand times over;
    // 16 MiB holds more than 100,000 materials or 300,000 textures.
    static constexpr size_t kMaterialTreeBudget = size_t{16} << 20;
    // The most bones a model may have. Ordering a model's bones for
    // evaluation takes work that grows with the bones times the depth of
    // their chains, and no quicker way gives the same order: a chain of this
    // many bones listed leaf first is ordered in well under a second, where
    // one of 160,000 (17 KB packed) took over a minute.
    static constexpr size_t kMaxBones = 16384;
    // The most a model's objects may hold together, counted in vertices
    // with a triangle as kTriangleWeight of them; the model is refused before
    // the list that passes it is made. A 14-byte vertex of the image costs
    // about 130 bytes read, built and drawn (a vertex list filling the
    // archive's unpacked cap took 270 MiB), and a triangle whose corners
    // differ (its own vertices, or its own normals on shared ones) 1.4 to 2.2
    // KB with its corners in the mesh buffer and the driver's copy of that
    // (156,000 triangles of their own, a 995 KB file, took 253 MiB above
    // the game's own run). At this bound 1,200,000 vertices alone took 133
    // MiB, 119,999 triangles with their own normals on three vertices 220
    // MiB and 92,307 triangles of their own 186 MiB; a large real model
    // (100,000 triangles on 60,000 vertices) weighs 1,060,000. This is the
    // limit of a model stored in at most kWeightStoredUnit bytes; a larger
    // one may weigh as much again for each kWeightStoredUnit it takes, so
    // that a model several MiB large still loads and its cost stays in
    // proportion to its size.
    static constexpr size_t kMaxVertexWeight = 1200000;
    // The most objects a model may keep. An object of no vertices and no
    // triangles weighs nothing but takes 41 bytes of the image and a few
    // hundred bytes read and built: 800,000 of them in a 32 KB container
    // took the game 3.6 s and 214 MB. Real models hold a few hundred; the
    // empty entries of the list cost nothing and do not count.
    static constexpr size_t kMaxObjects = 65536;
    static constexpr size_t kTriangleWeight = 10;
    static constexpr size_t kWeightStoredUnit = size_t{1} << 20;
    // The weight limit of a model taking storedBytes where it is kept (the
    // packed container of an archive entry, a loose file's size; 0 when not
    // known): kMaxVertexWeight up to kWeightStoredUnit, in proportion above
    // it, at most INT32_MAX (far above what the archive's unpacked cap lets
    // a model hold).
    static size_t WeightLimitFor(uint64_t storedBytes);

    // What the model holds, for the room its archive gives it: a unit of
    // weight read, built and drawn (a vertex about 130 bytes, a triangle whose
    // corners differ up to 2.2 KB for its ten units), and a byte of the
    // material tree as the reader counts it built into the model's materials
    // (139,000 empty materials, 16 MiB counted, held 22 MB). A model at its
    // weight limit comes to 220 MiB, within the least any archive is given.
    static constexpr uint64_t kHeldBytesPerWeight = 192;
    static constexpr uint64_t kHeldBytesPerTreeByte = 2;

    // storedBytes sets the weight limit (WeightLimitFor). roomBytes is what
    // the model's archive has room for: its weight and material tree, as
    // GetHeldCharge counts them, are refused past it before they are made.
    explicit CPOLReader(float scale, uint64_t storedBytes = 0, uint64_t roomBytes = UINT64_MAX);
    ~CPOLReader();
    CPOLReader(const CPOLReader&) = delete;
    CPOLReader& operator=(const CPOLReader&) = delete;

    // A whole image. On false the lists may hold part of it: the reader is
    // then only fit to be dropped. The one failure that is reported is a
    // vertex without weights in an image with bones.
    bool Read(const void* data, size_t size);

    int32_t GetVersion() const { return m_version; }
    const std::vector<std::unique_ptr<SPOLMaterial>>& GetMaterials() const { return m_materials; }
    const std::vector<SPOLObject>& GetObjects() const { return m_objects; }
    const std::vector<SPOLBone>& GetBones() const { return m_bones; }
    float GetMaxSquaredRadius() const { return m_maxSquaredRadius; }
    // The first bone of the id, or -1.
    int32_t FindBoneIndex(int32_t id) const;
    // The last read failed because its material tree would have taken more
    // than kMaterialTreeBudget; nothing of it past the budget was made.
    bool IsMaterialTreeRefused() const { return m_materialTreeRefused; }
    // The bone count of the last read when it failed for being more than
    // kMaxBones (no bone was made), else 0.
    size_t GetRefusedBoneCount() const { return m_refusedBoneCount; }
    // The weight counted so far when the last read failed for passing the
    // weight limit (the vertices or triangles that passed it were not made),
    // else 0.
    size_t GetRefusedWeight() const { return m_refusedWeight; }
    size_t GetWeightLimit() const { return m_weightLimit; }
    // The last read failed for passing the room it was given, within the
    // model's own limits.
    bool IsRefusedForRoom() const { return m_refusedForRoom; }
    // What the read holds of the room (on a refusal for the room, what it
    // would have come to with the list that passed it).
    uint64_t GetHeldCharge() const;
    static uint64_t HeldCharge(uint64_t weight, uint64_t treeBytes);
    // The objects counted when the last read failed for keeping more than
    // kMaxObjects (the one past it was not read), else 0.
    size_t GetRefusedObjectCount() const { return m_refusedObjectCount; }

private:
    bool ReadMaterials(fileimage::CFileImageAnalyser& image);
    bool ReadMaterialTree(fileimage::CFileImageAnalyser& image, int32_t depth, SPOLMaterial& material);
    bool ReadTextures(fileimage::CFileImageAnalyser& image, std::vector<SPOLTexture>& textures);
    // Counts count entries of the material tree against the budget before
    // they are made; false when the bytes cannot hold them (fileBytes each at
    // least) or the budget is spent.
    bool ChargeMaterialTree(const fileimage::CFileImageAnalyser& image, uint64_t count, size_t fileBytes,
                            size_t entryBytes);
    bool ChargeName(const std::string& name);
    bool ReadObjects(fileimage::CFileImageAnalyser& image);
    bool ReadObjectBody(fileimage::CFileImageAnalyser& image, SPOLObject& object);
    bool ReadVertices(fileimage::CFileImageAnalyser& image, std::vector<SPOLVertex>& vertices);
    bool ReadTriangles(fileimage::CFileImageAnalyser& image, SPOLObject& object, const std::vector<uint32_t>& colours,
                       const std::vector<uint8_t>& alphas, const std::vector<uint8_t>& blends, size_t uv2Count,
                       size_t uv3Count);
    bool SkipTrailingBlock(fileimage::CFileImageAnalyser& image);
    bool ReadBones(fileimage::CFileImageAnalyser& image);
    bool CheckBoneAssociation() const;
    void ResolveBoneIndexes();

    const float m_scale;
    // The weight the next list may add, and the material tree bytes the
    // next entries may take, within the model's own limits and the room.
    size_t WeightLeft() const;
    size_t TreeBytesLeft() const;
    // own, or fewer where the room holds fewer units of that charge.
    size_t LeftWithin(size_t own, uint64_t heldPerUnit) const;
    // The material tree's part of ChargeMaterialTree, and of a name (entries
    // of one byte).
    bool ChargeTreeEntries(uint64_t count, size_t entryBytes);
    // Refuses a list of that weight (tree bytes) past what is left, telling
    // which limit it passed.
    bool ChargeWeight(size_t count, size_t unitWeight);

    const size_t m_weightLimit;
    const uint64_t m_roomBytes;
    bool m_refusedForRoom = false;
    uint64_t m_refusedCharge = 0;
    int32_t m_version = -1;
    std::vector<std::unique_ptr<SPOLMaterial>> m_materials;
    std::vector<SPOLObject> m_objects;
    std::vector<SPOLBone> m_bones;
    float m_maxSquaredRadius = 0.0f;
    size_t m_materialTreeBytes = 0;
    bool m_materialTreeRefused = false;
    size_t m_refusedBoneCount = 0;
    size_t m_refusedObjectCount = 0;
    size_t m_weightTotal = 0;
    size_t m_refusedWeight = 0;
    // Bone id to its first index, filled with the bone list.
    CFirstIndexById m_boneIds;
};

// The image that script-made geometry goes through: version 4, one plain
// material, an object "mainmesh" (and a copy "collision" when asked) of one
// triangle for every three positions, each corner coloured from its
// colour (components 0 to 1), the face normal at every corner, no bones.
// Positions are given in model units and written in file units. A seventh
// position without two more is written but belongs to no triangle.
std::vector<uint8_t> MakeTrianglePolImage(const std::vector<Vector3>& positions, const std::vector<Vector4>& colours,
                                          bool withCollision);

// The weight the reader counts for that image of so many positions: each
// object its positions, and a triangle's weight for every three.
uint64_t TrianglePolWeight(uint64_t positions, bool withCollision);

}  // namespace varrowengine
