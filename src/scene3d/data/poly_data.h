// The engine's in-memory polygon model, built once from a POL image and the
// model's settings in the 3D definition file, then cached by name and shared.
// Everything that draws, skins, collides with or exports a model reads it:
// the vertex pool of skinned positions, the normal pool of distinct
// normal/vertex pairs, the meshes, the material tree, the bones, per-vertex
// tangents for normal mapping, the height-collision grid, the named motions
// and the bounding radius.
//
// Conventions kept from the format: positions are file units × 0.0254, face
// corners run in the reverse order of the file's triangle corners, and UV v
// values are stored with 1.0 added.
//
// A model is built on the thread that loads it, before anyone else sees it.
// Afterwards only a re-apply of its settings (main thread) changes it; a
// reader on another thread holds GetLock() shared while it reads, the
// re-apply takes it exclusively. Readers on the main thread need no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "cg/manager/cg_archive_budget.h"
#include "foundation/math3d.h"
#include "scene3d/data/poly_mesh.h"
#include "scene3d/data/poly_normal_index.h"
#include "scene3d/data/resource_cache.h"
#include "scene3d/scene/height_grid.h"

class IEXTreeReader;
class IGraph;
class ISurfaceFactory;

namespace varrowengine {

class CGameTexture;
class CGameTextureCache;
class CPOLReader;
class CPolyMaterial;
class CResourceManager;

class CPolyData final : public CResourceCacheObject<CPolyData> {
public:
    static constexpr int32_t kBonesPerMesh = 256;
    static constexpr int32_t kCombinedMaterialBase = 1000;
    static constexpr int32_t kAtlasPageSide = 2048;
    // The most meshes (draw batches) a model may make: each is drawn, with
    // its material and settings, every frame the model is shown (about 15 us
    // a draw headless), and costs a few KB besides its faces. A mesh is made
    // for each sub-material key of an object and each cut of its bones, so a
    // triangle of its own key makes one: 120,000 of them in a 305 KB
    // container took the game 98 s and 280 MB above its own run. A large
    // map counts a mesh for each key of each of its objects before they are
    // merged, which may come to thousands, so the limit stays well above
    // them: 4,096 meshes of one triangle each take 2.2 s for 35 drawn frames
    // (about 60 ms a frame headless, where 1,024 take 0.5 s), within what a
    // few frames may cost.
    static constexpr size_t kMaxMeshes = 4096;
    // What the partial mesh names of one settings pass may test, a test
    // counting the product of the two names' lengths (the most a search
    // compares) and 32: a pass of distinct names tests every mesh for each,
    // and a definition may hold hundreds of thousands (16,384 such names on
    // 4,096 meshes took 0.34 s). About 0.45 s at its most; real models test
    // a few dozen names on a few thousand meshes, far within it. The names
    // past it are left unapplied with one notice naming the model's file.
    static constexpr uint64_t kPartialMeshNameWork = uint64_t{1} << 29;
    // The most work merging meshes may take, counted in pairs tried and the
    // bones each lookup goes through; the meshes left after it stay as they
    // are (they draw the same, in more batches). Real models take a few
    // thousand.
    static constexpr int64_t kMaxMergeWork = int64_t{1} << 22;

    // cacheName empty and owner null for a model made outside the cache.
    CPolyData(std::string cacheName, CResourceCache<CPolyData>* owner);

    // The whole build from a POL image: materials with their textures from
    // the file's folder, bones, meshes, tangents, settings (tree may be
    // null), back faces, atlas pages, order, merging when asked, the height
    // grid. False leaves a model fit only to be dropped. storedBytes: what
    // the image takes where it is kept (0 when not known), which sets how
    // much the model may hold (CPOLReader::WeightLimitFor).
    bool Build(const void* data, size_t size, IEXTreeReader* settings, const std::string& filePath,
               CGameTextureCache& textures, CResourceManager& manager, ISurfaceFactory* surfaceFactory,
               IGraph* graph, bool combineMeshes, uint64_t storedBytes = 0);
    // What the model's archive has room for; set before Build, which then
    // refuses a model past it before making what passes it, without a notice
    // of its own.
    void SetRoom(uint64_t bytes) { m_room = bytes; }
    // After Build: whether it failed for the room alone, and what the model
    // holds of it (CPOLReader::GetHeldCharge, and the height grid).
    bool IsRefusedForRoom() const { return m_refusedForRoom; }
    uint64_t GetHeldCharge() const { return m_readCharge + m_heightGrid.GetHeldBytes(); }
    // The charge the model's archive keeps for it while it lives.
    void HoldCharge(std::unique_ptr<cgmanager::CHeldCharge> charge) { m_charge = std::move(charge); }

    // ---- queries

    bool GetBoneName(int32_t bone, std::string& name) const;
    bool GetBoneParent(int32_t bone, int32_t& parent) const;
    // The first bone named with "(Root)"; else the only root, or among
    // several roots the first named with "Root", else the first; 0 without.
    int32_t FindRootBone() const;
    // Every mesh for an empty name; with partial, those whose name contains
    // it; otherwise those named exactly so.
    std::vector<CPolyMesh*> FindMeshes(const std::string& meshName, bool partial) const;
    // False, touching nothing, when the vertex pool is empty.
    bool GetBoundingBox(Vector3& minimum, Vector3& maximum) const;
    std::string GetStatisticsText() const;
    // The corner positions of every face of the meshes the predicate takes;
    // false when a corner names no vertex.
    bool CollectTriangles(const std::function<bool(const CPolyMesh&)>& predicate,
                          std::vector<CHeightGrid::STriangle>& triangles) const;
    // x, y and -z of every pooled position times the matrix (divided by w
    // unless w is 0 or 1).
    std::vector<float> GetTransformedPositions(const Matrix4& matrix) const;
    // Corners 0 and 2 of each face, then the complement of corner 1's vertex
    // index, which marks the end of a polygon.
    std::vector<int32_t> GetPolygonVertexIndices() const;

    // ---- materials

    // False, destroying the material, when the key is taken.
    bool InsertMaterial(int32_t key, std::unique_ptr<CPolyMaterial> material);
    // The material itself when it has no children; otherwise the child at
    // the index, falling back to the first child.
    CPolyMaterial* FindMaterial(int32_t materialIndex, int32_t subMaterialIndex) const;
    // 0 where FindMaterial would fall back to the first child; else the key.
    int32_t ResolveSubMaterial(int32_t materialIndex, int32_t key) const;
    bool AnyNormalMap() const;
    // Whether the map holds an n-th entry in key order, its material (which
    // may be empty) through `material`. A script lists every material's name
    // by asking for each number in turn, and a walk from the first key for
    // each ask made that the square of the materials (139,000 fit in a
    // model), so the order is kept, made again at the first ask after a
    // change.
    bool MaterialInKeyOrder(size_t n, const CPolyMaterial*& material) const;
    // A top-level material leaves the map; a child leaves an empty entry.
    bool RemoveMaterial(const CPolyMaterial* material);
    // Every material of the set leaves as RemoveMaterial would, in one walk.
    void RemoveMaterials(const std::unordered_set<const CPolyMaterial*>& materials);
    // ">" per level, the name, then three texture blocks (colour, light map,
    // normal map) of width, height, alpha flag and file name, for every
    // material in key order.
    std::string GetMaterialsText() const;
    // 1.5 × width × height × 4 of every distinct texture, saturated.
    int32_t GetTextureMemory() const;
    // Every distinct texture the materials hold (their frames, light and
    // normal maps), each once.
    std::vector<const CGameTexture*> GetTextures() const;

    // ---- settings

    // Model values, mesh settings and motions from the model's definition
    // tree; false, changing nothing, without one.
    bool ApplySettingsTree(IEXTreeReader* tree);
    // A replaced definition: every mesh back to its name flags, the motions
    // emptied, the tree applied, back faces added again. Main thread only.
    void ReapplySettings(IEXTreeReader* tree);

    // ---- build steps of their own

    // Moves simple meshes' colour textures into shared pages; false when a
    // page cannot be made.
    bool ApplyAtlas(CResourceManager& manager, ISurfaceFactory* surfaceFactory, IGraph* graph);
    void MergeMeshes();

    // ---- fields

    const Vector3& GetModelOffset() const { return m_modelOffset; }
    float GetModelScale() const { return m_modelScale; }
    float GetShadowBoneRadius() const { return m_shadowBoneRadius; }
    const std::vector<SPolyMotionEntry>& GetMotions() const { return m_motions; }
    // The first named motion whose alias is the name, or with `orFile` the
    // first whose file name or alias is; null for none. Found through
    // indexes of both names made with the list: a model particle and each
    // motion an instance loads looked through the whole list, which a
    // compiled definition may make hundreds of thousands long.
    const SPolyMotionEntry* FindMotion(const std::string& name, bool orFile) const;
    int32_t GetBonesPerMeshLimit() const { return m_bonesPerMeshLimit; }
    const std::map<int32_t, std::unique_ptr<CPolyMaterial>>& GetMaterials() const { return m_materials; }
    int32_t GetCombinedMaterialBase() const { return kCombinedMaterialBase; }
    const std::vector<SPolyBone>& GetBones() const { return m_bones; }
    // The bones' evaluation order (OrderBoneIndexes), worked out once for
    // every instance of the model until its bones change; false when the
    // parents form no forest. Asked with GetLock() held.
    bool GetBoneOrder(std::vector<int32_t>& order) const;
    const std::vector<std::unique_ptr<CPolyMesh>>& GetMeshes() const { return m_meshes; }
    const std::vector<SPolyVertex>& GetVertices() const { return m_vertices; }
    const std::vector<SPolyNormal>& GetNormals() const { return m_normals; }
    const std::string& GetFilePath() const { return m_filePath; }
    int32_t GetFaceCount() const { return m_faceCount; }
    const std::vector<Vector3>& GetTangents() const { return m_tangents; }
    const CHeightGrid& GetHeightGrid() const { return m_heightGrid; }
    float GetRadius() const { return m_radius; }
    // Shared by readers off the main thread, exclusive for a re-apply.
    std::shared_mutex& GetLock() const { return m_lock; }

private:
    // Deleted by its last release.
    ~CPolyData() override;

    void Clear();
    bool BuildMaterials(const CPOLReader& reader, CGameTextureCache& textures);
    bool BuildObject(const CPOLReader& reader, size_t objectIndex);
    void ComputeTangents();
    void AddBackFaces();
    void CountFaces();
    bool BuildHeightGrid();
    void ApplyMeshSettings(IEXTreeReader& settings);
    void IndexMotions();
    int32_t FindOrAddNormal(const SPolyNormal& record) { return m_normalIndex.FindOrAdd(m_normals, record); }

    Vector3 m_modelOffset;
    float m_modelScale = 1.0f;
    float m_shadowBoneRadius = 0.1f;
    std::vector<SPolyMotionEntry> m_motions;
    // The motions' places sorted by alias and by file name, equal names in
    // list order.
    std::vector<uint32_t> m_motionsByAlias;
    std::vector<uint32_t> m_motionsByFile;
    int32_t m_bonesPerMeshLimit = kBonesPerMesh;
    std::map<int32_t, std::unique_ptr<CPolyMaterial>> m_materials;
    // The map's materials in key order; stale after any change to the map.
    mutable std::mutex m_materialOrderLock;
    mutable std::vector<const CPolyMaterial*> m_materialOrder;
    mutable bool m_materialOrderStale = true;
    std::vector<SPolyBone> m_bones;
    mutable std::mutex m_boneOrderLock;
    mutable std::vector<int32_t> m_boneOrder;
    // -1 not worked out since the bones last changed, 0 no order, 1 made.
    mutable int m_boneOrderState = -1;
    std::vector<std::unique_ptr<CPolyMesh>> m_meshes;
    std::vector<SPolyVertex> m_vertices;
    std::vector<SPolyNormal> m_normals;
    std::string m_filePath;
    int32_t m_faceCount = 0;
    std::vector<Vector3> m_tangents;
    CHeightGrid m_heightGrid;
    float m_radius = 0.0f;
    // Dropped after the build and remade by a re-apply's back faces.
    CNormalPoolIndex m_normalIndex;
    // The meshes counted when the build was refused for passing kMaxMeshes.
    size_t m_refusedMeshes = 0;
    uint64_t m_room = UINT64_MAX;
    uint64_t m_readCharge = 0;
    bool m_refusedForRoom = false;
    std::unique_ptr<cgmanager::CHeldCharge> m_charge;
    mutable std::shared_mutex m_lock;
};

}  // namespace varrowengine
