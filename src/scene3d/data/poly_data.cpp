/*
 * Turns a model file's bytes into shared pools of vertices, normals and bones, with a list of
 * meshes whose faces index those pools, and then answers questions about the result. Build drives
 * the work: materials come first, each object is cut into meshes by sub-material and bone limit,
 * and later passes rewrite those meshes before the height grid is made from them. The order of the
 * passes matters, because several change texture coordinates, faces or material indexes that
 * others read. The queries further down read the finished pools, and the bone order alone is
 * worked out on first request and kept.
 */
#include "scene3d/data/poly_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/format.h"
#include "foundation/strings.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/draw/bone_nodes.h"
#include "scene3d/error_report.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// File units to model units.
constexpr float kPolyPositionScale = 0.0254f;
constexpr float kPolyBoxLimit = 3.4028235e38f;
// FindRootBone accepts this mark on any bone, whatever its parent, while the plain word below only
// decides between several parentless bones.
constexpr char kRootBoneMark[] = "(Root)";
constexpr char kRootBoneWord[] = "Root";

bool NameContains(const std::string& name, const char* text) { return name.find(text) != std::string::npos; }

// Adds to the sorted list the entries of the sorted candidates it lacks.
void MergeSortedBones(std::vector<int32_t>& bones, const std::vector<int32_t>& candidates) {
    // The insertion point keeps the list ascending and distinct, which the binary searches here
    // and in CanMerge rely on. For example {2, 5} with candidates {3, 5} becomes {2, 3, 5}.
    for (const int32_t b : candidates) {
        const auto at = std::lower_bound(bones.begin(), bones.end(), b);
        if (at == bones.end() || *at != b) bones.insert(at, b);
    }
}

std::unique_ptr<CPolyMaterial> MakePolyMaterial(const SPOLMaterial& source) {
    std::vector<CPolyMaterial::STextureEntry> entries;
    entries.reserve(source.textures.size());
    for (const SPOLTexture& t : source.textures) entries.push_back({t.fileName, t.kind, t.scaleU, t.scaleV});
    auto material = std::make_unique<CPolyMaterial>(source.name, source.flag ? 1 : 0, entries);
    // The reader bounds the depth, so this recursion is shallow.
    for (const auto& child : source.children) material->AddChild(MakePolyMaterial(*child));
    return material;
}

}  // namespace

CPolyData::CPolyData(std::string cacheName, CResourceCache<CPolyData>* owner)
    : CResourceCacheObject(std::move(cacheName), owner) {}

CPolyData::~CPolyData() = default;

void CPolyData::Clear() {
    m_tangents.clear();
    m_heightGrid.Clear();
    m_bones.clear();
    {
        // GetBoneOrder fills this cache from a const method under the same lock, so the reset
        // takes it too. The state -1 makes the next request work the order out from the new bones.
        const std::lock_guard lock(m_boneOrderLock);
        m_boneOrder.clear();
        m_boneOrderState = -1;
    }
    m_meshes.clear();
    m_vertices.clear();
    m_normals.clear();
    m_normalIndex.Clear();
    m_materials.clear();
    m_materialOrderStale = true;
    m_motions.clear();
    m_motionsByAlias.clear();
    m_motionsByFile.clear();
    m_filePath.clear();
    m_refusedMeshes = 0;
}

// False from any step ends the build and leaves what was made so far in place; the Clear at the
// start of the next Build removes it.
bool CPolyData::Build(const void* data, size_t size, IEXTreeReader* settings, const std::string& filePath,
                      CGameTextureCache& textures, CResourceManager& manager, ISurfaceFactory* surfaceFactory,
                      IGraph* graph, bool combineMeshes, uint64_t storedBytes) {
    // Clear also empties m_filePath, so the path is stored after it.
    Clear();
    m_filePath = filePath;
    {
        // The reader's model is dropped as soon as the meshes are made.
        CPOLReader reader(kPolyPositionScale, storedBytes, m_room);
        const bool read = reader.Read(data, size);
        // The charge and the room refusal are taken before any return, so they are set even when
        // the read fails. A refusal for room returns without a report, unlike the limits below.
        m_readCharge = reader.GetHeldCharge();
        m_refusedForRoom = reader.IsRefusedForRoom();
        if (m_refusedForRoom) return false;
        if (!read) {
            if (reader.IsMaterialTreeRefused())
                ReportError(common::Format(ResourceText(EResourceText::PolMaterialTreeTooLarge), filePath.c_str(),
                                           static_cast<int>(CPOLReader::kMaterialTreeBudget >> 20)));
            if (reader.GetRefusedBoneCount() != 0)
                ReportError(common::Format(ResourceText(EResourceText::PolTooManyBones), filePath.c_str(),
                                           static_cast<int>(reader.GetRefusedBoneCount()),
                                           static_cast<int>(CPOLReader::kMaxBones)));
            if (reader.GetRefusedObjectCount() != 0)
                ReportError(common::Format(ResourceText(EResourceText::PolTooManyObjects), filePath.c_str(),
                                           static_cast<int>(reader.GetRefusedObjectCount()),
                                           static_cast<int>(CPOLReader::kMaxObjects)));
            if (reader.GetRefusedWeight() != 0)
                ReportError(common::Format(ResourceText(EResourceText::PolTooManyVertices), filePath.c_str(),
                                           static_cast<int>(reader.GetRefusedWeight()),
                                           static_cast<int>(reader.GetWeightLimit()),
                                           static_cast<int>(CPOLReader::kTriangleWeight)));
            return false;
        }
        // Materials must exist before the objects, since BuildObject looks them up to decide
        // whether a triangle's sub-material counts and whether a mesh is a sprite.
        if (!BuildMaterials(reader, textures)) return false;
        m_bones.reserve(reader.GetBones().size());
        for (const SPOLBone& b : reader.GetBones()) m_bones.push_back({b.name, b.parentIndex, b.rotation, b.position});
        // The map visits materials in ascending index and keeps file order within each. Objects
        // with materials 2, 0, 2 are built in the order 1, 0, 2.
        std::map<int32_t, std::vector<size_t>> byMaterial;
        const std::vector<SPOLObject>& objects = reader.GetObjects();
        for (size_t i = 0; i < objects.size(); ++i) byMaterial[objects[i].materialIndex].push_back(i);
        for (const auto& [material, indexes] : byMaterial)
            for (const size_t i : indexes)
                if (!BuildObject(reader, i)) {
                    // Only the mesh limit sets this count. A bad index or a full vertex pool fails
                    // the build without this report.
                    if (m_refusedMeshes != 0)
                        ReportError(common::Format(ResourceText(EResourceText::PolTooManyMeshes), filePath.c_str(),
                                                   static_cast<int>(m_refusedMeshes), static_cast<int>(kMaxMeshes)));
                    return false;
                }
        m_radius = std::sqrt(reader.GetMaxSquaredRadius());
    }
    // Tangents are taken before the back faces exist: a back face has corners 1 and 2 swapped,
    // which negates its tangent and would cancel that of its front face. They also need the uv1
    // values from before ApplyAtlas rescales them into a page.
    if (AnyNormalMap()) ComputeTangents();
    ApplySettingsTree(settings);
    AddBackFaces();
    // The count holds for the rest of the build, because merging moves faces from one mesh to
    // another without adding or dropping any.
    CountFaces();
    if (!ApplyAtlas(manager, surfaceFactory, graph)) return false;
    // This follows ApplyAtlas because that step gives meshes new material indexes. Within one
    // material and sub-material, opaque meshes come before blended ones and then plain meshes
    // before sprites. MergeMeshes keeps the earliest mesh of each merge in its place, so the order
    // survives it.
    std::stable_sort(m_meshes.begin(), m_meshes.end(),
                     [](const std::unique_ptr<CPolyMesh>& a, const std::unique_ptr<CPolyMesh>& b) {
                         if (a->materialIndex != b->materialIndex) return a->materialIndex < b->materialIndex;
                         if (a->subMaterialIndex != b->subMaterialIndex)
                             return a->subMaterialIndex < b->subMaterialIndex;
                         if (a->alphaBlend != b->alphaBlend) return b->alphaBlend;
                         return !a->sprite && b->sprite;
                     });
    if (combineMeshes) MergeMeshes();
    // Only a re-apply looks normals up again; it indexes the pool afresh.
    m_normalIndex.Clear();
    return BuildHeightGrid();
}

bool CPolyData::BuildMaterials(const CPOLReader& reader, CGameTextureCache& textures) {
    // Each material may name a texture of its own whose sides are no power
    // of two, told as it loads and the model still built.
    const CFileReportScope reports(m_filePath);
    const std::string folder = common::GetParentFolder(m_filePath);
    const auto& materials = reader.GetMaterials();
    for (size_t i = 0; i < materials.size(); ++i) {
        std::unique_ptr<CPolyMaterial> material = MakePolyMaterial(*materials[i]);
        if (!material->LoadTextures(folder, textures)) return false;
        // The position in the file's list becomes the key that an object's materialIndex is looked
        // up by, so it must not be renumbered.
        InsertMaterial(static_cast<int32_t>(i), std::move(material));
    }
    return true;
}

// Appends one object's vertices to the shared pool, turns its triangles into faces with pool-wide
// indexes, groups them by sub-material and cuts each group where its bones would pass the limit.
// Each resulting part becomes a mesh.
bool CPolyData::BuildObject(const CPOLReader& reader, size_t objectIndex) {
    const SPOLObject& object = reader.GetObjects()[objectIndex];
    const int32_t c = object.materialIndex;
    const auto found = m_materials.find(c);
    // Without child materials every face gets key 0, so the sub-material numbers in the triangles
    // cannot split the object.
    const bool multiMaterial = found != m_materials.end() && !found->second->GetChildren().empty();

    // The object's own vertex numbers start at 0, so this offset is added to each. With 100
    // vertices already pooled, its vertex 3 is 103. Every earlier object passed the check below,
    // which keeps the pool within int32 and the subtraction from wrapping.
    const size_t base = m_vertices.size();
    // Indexes are int32 everywhere that reads the pools.
    if (object.vertices.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - base) return false;
    m_vertices.reserve(base + object.vertices.size());
    for (const SPOLVertex& v : object.vertices) {
        SPolyVertex& vertex = m_vertices.emplace_back();
        vertex.position = Vector3{v.x, v.y, v.z};
        vertex.boneIndexes.reserve(v.weights.size());
        vertex.weights.reserve(v.weights.size());
        for (const SPOLWeight& w : v.weights) {
            vertex.boneIndexes.push_back(w.boneIndex);
            vertex.weights.push_back(w.weight);
        }
    }

    const auto b = static_cast<int32_t>(objectIndex);
    const size_t uvCount = object.uvs.size();
    // An index outside the list fails the whole object. All three sets are looked up for every
    // corner, even when hasUV2 or hasUV3 is false.
    const auto uvAt = [&object, uvCount](int32_t index, SPolyUV& out) {
        if (index < 0 || static_cast<size_t>(index) >= uvCount) return false;
        // Adding 1 moves v by one whole texture, so -0.25 becomes 0.75. File values between -1 and
        // 0 thus land strictly inside 0 to 1, the range IsAtlasCapable requires.
        out = SPolyUV{object.uvs[static_cast<size_t>(index)].u, object.uvs[static_cast<size_t>(index)].v + 1.0f};
        return true;
    };
    const size_t triangleCount = object.triangles.size();
    std::vector<SPolyFace> faces(triangleCount);
    std::vector<int32_t> keys(triangleCount);
    for (size_t f = 0; f < triangleCount; ++f) {
        const SPOLTriangle& t = object.triangles[f];
        SPolyFace& face = faces[f];
        const int32_t key = multiMaterial ? t.subMaterial : 0;
        keys[f] = key;
        for (int j = 0; j < 3; ++j) {
            // The winding turns round: face corner j is triangle corner 2 - j.
            const int k = 2 - j;
            SPolyFaceCorner& corner = face.corners[j];
            corner.vertexIndex = static_cast<int32_t>(base) + t.vertices[k];
            corner.colour = t.colours[k];
            corner.blend = t.blends[k];
            if (!uvAt(t.uv1[k], corner.uv1) || !uvAt(t.uv2[k], corner.uv2) || !uvAt(t.uv3[k], corner.uv3))
                return false;
            corner.normalIndex = FindOrAddNormal(SPolyNormal{t.normals[k], corner.vertexIndex, b, key});
        }
    }

    // The faces grouped by ascending key, in triangle order within a key.
    std::vector<uint32_t> order(triangleCount);
    for (size_t f = 0; f < triangleCount; ++f) order[f] = static_cast<uint32_t>(f);
    // Only indexes are sorted, and stability keeps triangle order within a key. Keys {1, 0, 1, 0}
    // give the order {1, 3, 0, 2}.
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t x, uint32_t y) { return keys[x] < keys[y]; });
    std::vector<int32_t> candidates;
    std::vector<int32_t> bones;
    std::vector<size_t> cuts;
    // Each turn handles one run of equal keys. An object without triangles adds its vertices but
    // no mesh.
    for (size_t first = 0; first < triangleCount;) {
        const int32_t key = keys[order[first]];
        size_t last = first;
        while (last < triangleCount && keys[order[last]] == key) ++last;
        // Where the bone limit cuts the group, and each part's bones.
        cuts.clear();
        // Entry i holds the bones of the part that ends at cuts[i]. With a limit of 4 and faces
        // needing {1, 2}, {2, 3, 4} and {5}, the first two fill the set to {1, 2, 3, 4}; the third
        // would make five, so a cut falls before it and the next part starts with {5}.
        std::vector<std::vector<int32_t>> partBones;
        bones.clear();
        for (size_t at = first; at < last; ++at) {
            candidates.clear();
            for (const SPolyFaceCorner& corner : faces[order[at]].corners) {
                // The vertex indexes were offset above without a check, so one outside the pool
                // ends the build here, before a vertex is read through it.
                if (corner.vertexIndex < 0 || static_cast<size_t>(corner.vertexIndex) >= m_vertices.size())
                    return false;
                const SPolyVertex& vertex = m_vertices[static_cast<size_t>(corner.vertexIndex)];
                candidates.insert(candidates.end(), vertex.boneIndexes.begin(), vertex.boneIndexes.end());
            }
            // Corners often share bones, and duplicates would be counted more than once as
            // missing.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            const auto missing = static_cast<size_t>(std::count_if(
                candidates.begin(), candidates.end(),
                [&bones](int32_t bone) { return !std::binary_search(bones.begin(), bones.end(), bone); }));
            // The face that would take the mesh past the limit opens the next
            // mesh, with all of its own bones. A face alone never passes it
            // (three vertices of four weights), but an empty mesh takes its
            // face whatever it needs.
            if (bones.size() + missing > static_cast<size_t>(m_bonesPerMeshLimit) && at != first) {
                cuts.push_back(at);
                partBones.push_back(std::move(bones));
                // A moved-from vector has no promised contents, so it is cleared before it
                // collects the next part's bones.
                bones.clear();
            }
            MergeSortedBones(bones, candidates);
        }
        // The end of the group closes its last part, so cuts and partBones have equal length even
        // when the limit never cut.
        cuts.push_back(last);
        partBones.push_back(std::move(bones));
        bones.clear();

        // Refused before the group's meshes are made.
        if (cuts.size() > kMaxMeshes - std::min(m_meshes.size(), kMaxMeshes)) {
            m_refusedMeshes = m_meshes.size() + cuts.size();
            return false;
        }
        const int32_t subMaterial = ResolveSubMaterial(c, key);
        const CPolyMaterial* material = FindMaterial(c, subMaterial);
        // A group whose material is not found still becomes a mesh, as a non-sprite.
        const bool materialSprite = material && material->IsSprite();
        size_t from = first;
        for (size_t part = 0; part < cuts.size(); ++part) {
            auto mesh = std::make_unique<CPolyMesh>(object.name, c, subMaterial, object.hasUV2, object.hasUV3,
                                                    materialSprite);
            mesh->bones = std::move(partBones[part]);
            // One part over all triangles means there was a single key, for which the stable sort
            // left the order unchanged. The move is harmless to later turns because this part
            // reaches the end of the outer loop.
            if (from == 0 && cuts[part] == triangleCount) {
                // The whole object in one mesh: its faces move, already in order.
                mesh->faces = std::move(faces);
            } else {
                mesh->faces.reserve(cuts[part] - from);
                for (size_t at = from; at < cuts[part]; ++at) mesh->faces.push_back(faces[order[at]]);
            }
            m_meshes.push_back(std::move(mesh));
            from = cuts[part];
        }
        first = last;
    }
    return true;
}

// Gives each vertex the normalised sum of the unit tangents of the faces that use it. Since each
// face adds a unit vector, large and small faces weigh the same.
void CPolyData::ComputeTangents() {
    m_tangents.assign(m_vertices.size(), Vector3{});
    const size_t count = m_vertices.size();
    for (const auto& mesh : m_meshes) {
        for (const SPolyFace& face : mesh->faces) {
            int32_t v[3];
            bool inPool = true;
            for (int k = 0; k < 3; ++k) {
                v[k] = face.corners[k].vertexIndex;
                inPool = inPool && v[k] >= 0 && static_cast<size_t>(v[k]) < count;
            }
            if (!inPool) continue;
            const Vector3& p0 = m_vertices[static_cast<size_t>(v[0])].position;
            const Vector3& p1 = m_vertices[static_cast<size_t>(v[1])].position;
            const Vector3& p2 = m_vertices[static_cast<size_t>(v[2])].position;
            const float a = face.corners[0].uv1.v, b = face.corners[1].uv1.v, c = face.corners[2].uv1.v;
            // Mixes the two edges so that v does not change along the result. With edges (1,0,0)
            // and (0,1,0) and v values 0, 0, 1, this gives (1,0,0) * 1 - (0,1,0) * 0 = (1,0,0).
            Vector3 t = Subtract(Scale(Subtract(p1, p0), c - a), Scale(Subtract(p2, p0), b - a));
            // The mix is zero when, for instance, all three corners share one v; the x axis stands
            // in and the division by zero is avoided.
            if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
                t = Vector3{1.0f, 0.0f, 0.0f};
            else
                t = Scale(t, 1.0f / Length(t));
            for (const int32_t k : v) {
                Vector3& sum = m_tangents[static_cast<size_t>(k)];
                sum = Add(sum, t);
            }
        }
    }
    for (Vector3& t : m_tangents) {
        const float length = Length(t);
        if (length != 0.0f) t = Scale(t, 1.0f / length);
        // A normalised sum has a squared length near 1, so this catches the sums left at zero:
        // vertices no face uses, or tangents that cancelled out.
        if (LengthSquared(t) < 0.25f) t = Vector3{1.0f, 0.0f, 0.0f};
    }
}

void CPolyData::AddBackFaces() {
    for (const auto& mesh : m_meshes) {
        if (!mesh->doubleSided) continue;
        // The count is fixed before the loop, so the faces appended below are not visited in turn.
        const size_t count = mesh->faces.size();
        mesh->faces.reserve(count * 2);
        for (size_t i = 0; i < count; ++i) {
            if (mesh->faces[i].backFace) continue;
            SPolyFace back = mesh->faces[i];
            for (SPolyFaceCorner& corner : back.corners) {
                // The record is a copy with only its direction reversed; the vertex, object and
                // key it carries stay those of the front face.
                SPolyNormal record = m_normals[static_cast<size_t>(corner.normalIndex)];
                record.normal = Vector3{-record.normal.x, -record.normal.y, -record.normal.z};
                corner.normalIndex = FindOrAddNormal(record);
            }
            // Corner order 0, 1, 2 becomes 0, 2, 1, which reverses the winding to match the
            // reversed normals.
            std::swap(back.corners[1], back.corners[2]);
            back.backFace = true;
            mesh->faces.push_back(back);
        }
    }
}

void CPolyData::CountFaces() {
    size_t faces = 0;
    for (const auto& mesh : m_meshes) faces += mesh->faces.size();
    m_faceCount = static_cast<int32_t>(std::min<size_t>(faces, std::numeric_limits<int32_t>::max()));
}

bool CPolyData::BuildHeightGrid() {
    const auto flagged = [](const CPolyMesh& mesh) { return mesh.heightCollision; };
    // A model with no height collision mesh succeeds with the grid still empty from Clear.
    if (std::none_of(m_meshes.begin(), m_meshes.end(), [&](const auto& mesh) { return flagged(*mesh); })) return true;
    std::vector<CHeightGrid::STriangle> triangles;
    // Whole meshes are collected, so a double-sided one contributes its back faces as well.
    if (!CollectTriangles(flagged, triangles)) return false;
    if (!m_heightGrid.Build(triangles))
        return ReportError(common::Format(ResourceText(EResourceText::PolHeightGridTooLarge), m_filePath.c_str(),
                                          static_cast<unsigned long long>(m_heightGrid.GetRefusedEntries()),
                                          static_cast<unsigned long long>(CHeightGrid::kMaxEntries)));
    return true;
}

// ---- queries

bool CPolyData::GetBoneName(int32_t bone, std::string& name) const {
    if (bone < 0 || static_cast<size_t>(bone) >= m_bones.size()) return false;
    name = m_bones[static_cast<size_t>(bone)].name;
    return true;
}

// An index out of range returns false and leaves the output untouched. A root bone returns true
// with a parent of -1, so callers must tell the two apart.
bool CPolyData::GetBoneParent(int32_t bone, int32_t& parent) const {
    if (bone < 0 || static_cast<size_t>(bone) >= m_bones.size()) return false;
    parent = m_bones[static_cast<size_t>(bone)].parentIndex;
    return true;
}

// A bone with the full mark wins first. Otherwise a sole parentless bone is taken whatever its
// name, and among several the first containing the plain word, else the first of all. With
// parentless bones "Camera" and "Body Root" the second is returned. The result is 0 when there is
// no root, even if there are no bones, so it may not be a valid index.
int32_t CPolyData::FindRootBone() const {
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (NameContains(m_bones[i].name, kRootBoneMark)) return static_cast<int32_t>(i);
    std::vector<int32_t> roots;
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].parentIndex == -1) roots.push_back(static_cast<int32_t>(i));
    if (roots.empty()) return 0;
    for (const int32_t r : roots)
        if (roots.size() > 1 && NameContains(m_bones[static_cast<size_t>(r)].name, kRootBoneWord)) return r;
    return roots.front();
}

// An empty name matches every mesh. The pointers still belong to m_meshes and dangle once Clear or
// a merge drops their mesh.
std::vector<CPolyMesh*> CPolyData::FindMeshes(const std::string& meshName, bool partial) const {
    std::vector<CPolyMesh*> found;
    for (const auto& mesh : m_meshes) {
        if (!mesh) continue;
        const bool match = meshName.empty() || (partial ? NameContains(mesh->name, meshName.c_str())
                                                        : mesh->name == meshName);
        if (match) found.push_back(mesh.get());
    }
    return found;
}

bool CPolyData::GetBoundingBox(Vector3& minimum, Vector3& maximum) const {
    if (m_vertices.empty()) return false;
    // Starting from reversed extremes lets the first vertex replace both corners. The whole pool
    // is measured, including vertices no face uses.
    Vector3 low{kPolyBoxLimit, kPolyBoxLimit, kPolyBoxLimit};
    Vector3 high{-kPolyBoxLimit, -kPolyBoxLimit, -kPolyBoxLimit};
    for (const SPolyVertex& v : m_vertices) {
        const Vector3& p = v.position;
        low = Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    minimum = low;
    maximum = high;
    return true;
}

std::string CPolyData::GetStatisticsText() const {
    // Sizes are capped at the int maximum because the format strings take int arguments.
    const auto count = [](size_t n) { return static_cast<int>(std::min<size_t>(n, std::numeric_limits<int>::max())); };
    std::string text = common::Format(ResourceText(EResourceText::PolyStatisticsVertices), count(m_vertices.size()));
    text += common::Format(ResourceText(EResourceText::PolyStatisticsNormals), count(m_normals.size()));
    text += common::Format(ResourceText(EResourceText::PolyStatisticsBones), count(m_bones.size()));
    text += "\n";
    text += common::Format(ResourceText(EResourceText::PolyStatisticsMeshes), count(m_meshes.size()));
    for (size_t i = 0; i < m_meshes.size(); ++i) {
        text += common::Format("[%3d]", count(i));
        const CPolyMesh* mesh = m_meshes[i].get();
        if (!mesh) {
            text += "\n";
            continue;
        }
        text += common::Format(ResourceText(EResourceText::PolyStatisticsMesh), mesh->name.c_str(), mesh->mergedCount,
                               mesh->materialIndex, mesh->subMaterialIndex, mesh->alphaBlend ? 1 : 0,
                               mesh->sprite ? 1 : 0, mesh->WrapsUV() ? 1 : 0,
                               count(mesh->CountUsedBones(m_vertices)), count(mesh->faces.size()));
    }
    return text;
}

// Appends to the caller's list without clearing it. On a vertex index outside the pool it returns
// false and leaves the triangles gathered so far.
bool CPolyData::CollectTriangles(const std::function<bool(const CPolyMesh&)>& predicate,
                                 std::vector<CHeightGrid::STriangle>& triangles) const {
    for (const auto& mesh : m_meshes) {
        if (!mesh || !predicate(*mesh)) continue;
        for (const SPolyFace& face : mesh->faces) {
            Vector3 p[3];
            for (int k = 0; k < 3; ++k) {
                const int32_t v = face.corners[k].vertexIndex;
                if (v < 0 || static_cast<size_t>(v) >= m_vertices.size()) return false;
                p[k] = m_vertices[static_cast<size_t>(v)].position;
            }
            triangles.push_back({p[0], p[1], p[2]});
        }
    }
    return true;
}

// Returns three floats per vertex in pool order, so the indexes from GetPolygonVertexIndices apply
// to it directly.
std::vector<float> CPolyData::GetTransformedPositions(const Matrix4& matrix) const {
    const auto& m = matrix.m;
    std::vector<float> out;
    out.reserve(m_vertices.size() * 3);
    for (const SPolyVertex& vertex : m_vertices) {
        const Vector3& p = vertex.position;
        // Points are row vectors, so the translation sits in row 3 of the matrix.
        float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        // The divide matters only for a projective matrix; a w of 0 is left undivided to avoid
        // infinities.
        if (w != 0.0f && w != 1.0f) {
            x /= w;
            y /= w;
            z /= w;
        }
        out.push_back(x);
        out.push_back(y);
        // The z axis is mirrored after the transform: a point at z 2 moved by 5 comes out as -7.
        out.push_back(-z);
    }
    return out;
}

std::vector<int32_t> CPolyData::GetPolygonVertexIndices() const {
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(std::max(m_faceCount, 0)) * 3);
    for (const auto& mesh : m_meshes) {
        if (!mesh) continue;
        for (const SPolyFace& face : mesh->faces) {
            // Mirroring z reverses the winding, and taking corner 2 before corner 1 turns it back.
            out.push_back(face.corners[0].vertexIndex);
            out.push_back(face.corners[2].vertexIndex);
            // The complement makes the last index of each polygon negative to mark its end. Index
            // 5 becomes -6 and index 0 becomes -1, which plain negation could not mark.
            out.push_back(~face.corners[1].vertexIndex);
        }
    }
    return out;
}

// The first call orders the bones and later calls copy the kept result. The state is -1 before
// that, 1 when the ordering succeeded and 0 when it failed, so a failure is remembered too and not
// tried again until Clear.
bool CPolyData::GetBoneOrder(std::vector<int32_t>& order) const {
    const std::lock_guard lock(m_boneOrderLock);
    if (m_boneOrderState < 0) {
        std::vector<int32_t> parents;
        parents.reserve(m_bones.size());
        for (const SPolyBone& bone : m_bones) parents.push_back(bone.parentIndex);
        m_boneOrderState = OrderBoneIndexes(parents, m_boneOrder) ? 1 : 0;
    }
    // The copy is made while the lock is held, so the caller's list cannot change when another
    // thread clears the cache.
    order = m_boneOrder;
    return m_boneOrderState == 1;
}

}  // namespace varrowengine
