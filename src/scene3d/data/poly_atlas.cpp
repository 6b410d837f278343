// The two build steps of a poly data that cut its draw batches: simple
// meshes' colour textures copied into shared atlas pages with a material of
// their own, and meshes of equal material and settings merged into one.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/draw/texture_atlas.h"

namespace varrowengine {

namespace {

constexpr char kAtlasMaterialName[] = "Combine(%d) Numof(%d)";

bool StrictlyInsideUnit(float value) { return value > 0.0f && value < 1.0f; }

// The material of a mesh whose colour texture may move into a page, and that
// texture's picture; null when the mesh is no candidate.
CPolyMaterial* AtlasCandidate(const CPolyData& data, const CPolyMesh& mesh, ISurface*& picture) {
    CPolyMaterial* material = data.FindMaterial(mesh.materialIndex, mesh.subMaterialIndex);
    if (!material || material->GetLightMap() || material->GetNormalMap() || mesh.hasUV3) return nullptr;
    for (const CPolyMaterial::STextureEntry& e : material->GetTextureEntries())
        if (e.scaleU != 1.0f || e.scaleV != 1.0f) return nullptr;
    if (!mesh.IsAtlasCapable(data)) return nullptr;
    const std::shared_ptr<CGameTexture> texture = material->GetColourTextures().GetFrame(0);
    picture = texture ? texture->GetSource() : nullptr;
    return picture ? material : nullptr;
}

// What CanMerge compares besides the bones, as bits: meshes that may merge
// have equal keys (floats equal by == have equal bits once -0 is taken as 0;
// a NaN never merges, whatever its key).
using SMergeKey = std::array<uint32_t, 13>;

uint32_t MergeFloatBits(float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); }

SMergeKey MergeKeyOf(const CPolyMesh& m) {
    const bool flags[] = {m.hasUV2,     m.hasUV3,          m.sprite,    m.skyDome,       m.shadowDraw,
                          m.depthWrite, m.heightCollision, m.collision, m.additiveBlend, m.lighting,
                          m.makeShadow, m.alphaBlend,      m.environmentMapping,         m.doubleSided};
    uint32_t packed = 0;
    for (const bool flag : flags) packed = (packed << 1) | (flag ? 1u : 0u);
    return {static_cast<uint32_t>(m.materialIndex), static_cast<uint32_t>(m.subMaterialIndex), packed,
            MergeFloatBits(m.shadowStrength), MergeFloatBits(m.parallaxScale), MergeFloatBits(m.reliefScale),
            MergeFloatBits(m.uvScroll[0]), MergeFloatBits(m.uvScroll[1]), MergeFloatBits(m.specularColour[0]),
            MergeFloatBits(m.specularColour[1]), MergeFloatBits(m.specularColour[2]),
            MergeFloatBits(m.specularColour[3]), MergeFloatBits(m.specularPower)};
}

// The first page that holds the picture, or -1.
int32_t FindAtlasPage(const CTextureAtlasSet& atlas, const ISurface* picture) {
    for (size_t k = 0; k < atlas.GetPageCount(); ++k)
        if (atlas.GetPage(k).ContainsTexture(picture)) return static_cast<int32_t>(k);
    return -1;
}

}  // namespace

// ---- one mesh

bool CPolyMesh::IsAtlasCapable(const CPolyData& owner) const {
    if (uvScroll[0] != 0.0f || uvScroll[1] != 0.0f || environmentMapping) return false;
    const CPolyMaterial* material = owner.FindMaterial(materialIndex, subMaterialIndex);
    if (material && material->GetColourTextures().GetCount() > 1) return false;
    return std::all_of(faces.begin(), faces.end(), [](const SPolyFace& face) {
        return std::all_of(std::begin(face.corners), std::end(face.corners), [](const SPolyFaceCorner& c) {
            return StrictlyInsideUnit(c.uv1.u) && StrictlyInsideUnit(c.uv1.v);
        });
    });
}

void CPolyMesh::TransformUV1(float su, float ou, float sv, float ov) {
    for (SPolyFace& face : faces)
        for (SPolyFaceCorner& c : face.corners) {
            c.uv1.u = c.uv1.u * su + ou;
            c.uv1.v = c.uv1.v * sv + ov;
        }
}

bool CPolyMesh::CanMerge(const CPolyMesh& other, int32_t boneLimit) const {
    if (!mergeAllowed || !other.mergeAllowed) return false;
    if (materialIndex != other.materialIndex || subMaterialIndex != other.subMaterialIndex ||
        hasUV2 != other.hasUV2 || hasUV3 != other.hasUV3 || sprite != other.sprite || skyDome != other.skyDome)
        return false;
    size_t shared = 0;
    for (const int32_t b : other.bones)
        if (std::binary_search(bones.begin(), bones.end(), b)) ++shared;
    if (bones.size() + other.bones.size() - shared > static_cast<size_t>(std::max(boneLimit, 0))) return false;
    return shadowDraw == other.shadowDraw && shadowStrength == other.shadowStrength &&
           depthWrite == other.depthWrite && parallaxScale == other.parallaxScale &&
           reliefScale == other.reliefScale && uvScroll[0] == other.uvScroll[0] && uvScroll[1] == other.uvScroll[1] &&
           std::equal(std::begin(specularColour), std::end(specularColour), std::begin(other.specularColour)) &&
           specularPower == other.specularPower && heightCollision == other.heightCollision &&
           collision == other.collision && additiveBlend == other.additiveBlend && lighting == other.lighting &&
           makeShadow == other.makeShadow && alphaBlend == other.alphaBlend &&
           environmentMapping == other.environmentMapping && doubleSided == other.doubleSided;
}

void CPolyMesh::Merge(const CPolyMesh& other) {
    faces.insert(faces.end(), other.faces.begin(), other.faces.end());
    // Both lists are ascending and distinct.
    std::vector<int32_t> joined;
    joined.reserve(bones.size() + other.bones.size());
    std::set_union(bones.begin(), bones.end(), other.bones.begin(), other.bones.end(), std::back_inserter(joined));
    bones = std::move(joined);
    ++mergedCount;
}

size_t CPolyMesh::CountUsedBones(const std::vector<SPolyVertex>& vertices) const {
    std::vector<int32_t> used;
    for (const SPolyFace& face : faces)
        for (const SPolyFaceCorner& c : face.corners) {
            if (c.vertexIndex < 0 || static_cast<size_t>(c.vertexIndex) >= vertices.size()) continue;
            const auto& indexes = vertices[static_cast<size_t>(c.vertexIndex)].boneIndexes;
            used.insert(used.end(), indexes.begin(), indexes.end());
        }
    std::sort(used.begin(), used.end());
    return static_cast<size_t>(std::unique(used.begin(), used.end()) - used.begin());
}

bool CPolyMesh::WrapsUV() const {
    return std::any_of(faces.begin(), faces.end(), [](const SPolyFace& face) {
        return std::any_of(std::begin(face.corners), std::end(face.corners), [](const SPolyFaceCorner& c) {
            return !StrictlyInsideUnit(c.uv1.u) || !StrictlyInsideUnit(c.uv1.v);
        });
    });
}

// ---- the model

bool CPolyData::ApplyAtlas(CResourceManager& manager, ISurfaceFactory* surfaceFactory, IGraph* graph) {
    CTextureAtlasSet atlas(common::CSize(kAtlasPageSide, kAtlasPageSide));
    std::unordered_set<const CPolyMaterial*> placed;
    const auto notePlaced = [&placed](const CPolyMaterial* m) { placed.insert(m); };
    for (const auto& mesh : m_meshes) {
        ISurface* picture = nullptr;
        const CPolyMaterial* material = AtlasCandidate(*this, *mesh, picture);
        if (!material) continue;
        if (FindAtlasPage(atlas, picture) >= 0 || atlas.AddTexture(picture)) notePlaced(material);
    }
    atlas.Finish();

    for (size_t k = 0; k < atlas.GetPageCount(); ++k) {
        const CTextureAtlas& page = atlas.GetPage(k);
        const common::CInterfacePtr<ISurface> picture = page.Compose(surfaceFactory, graph);
        if (!picture.IsValid()) return false;
        const std::string name = common::Format(kAtlasMaterialName, static_cast<int>(k),
                                                static_cast<int>(page.GetEntryCount()));
        auto material = std::make_unique<CPolyMaterial>(name, 0, std::vector<CPolyMaterial::STextureEntry>());
        auto texture = std::make_shared<CGameTexture>();
        if (!texture->Load(manager, picture.Get(), name)) return false;
        material->SetColourTexture(std::move(texture));
        InsertMaterial(kCombinedMaterialBase + static_cast<int32_t>(k), std::move(material));
    }

    for (const auto& mesh : m_meshes) {
        ISurface* picture = nullptr;
        if (!AtlasCandidate(*this, *mesh, picture)) continue;
        const int32_t page = FindAtlasPage(atlas, picture);
        if (page < 0) continue;
        float su = 1.0f, ou = 0.0f, sv = 1.0f, ov = 0.0f;
        if (!atlas.GetPage(static_cast<size_t>(page)).GetUVTransform(picture, su, ou, sv, ov)) continue;
        mesh->materialIndex = kCombinedMaterialBase + page;
        mesh->subMaterialIndex = 0;
        mesh->TransformUV1(su, ou, sv, ov);
    }

    // The placed materials no mesh uses any more leave in one walk of the
    // tree: a walk of the meshes and the tree for each of them was the
    // square of a model of many sub-materials.
    if (placed.empty()) return true;
    for (const auto& mesh : m_meshes) placed.erase(FindMaterial(mesh->materialIndex, mesh->subMaterialIndex));
    RemoveMaterials(placed);
    return true;
}

void CPolyData::MergeMeshes() {
    // Each mesh takes the later ones it can merge with, in order. Only meshes
    // of one key can merge, so each tries those of its own key alone: trying
    // every later mesh cost the square of the meshes (20,000 meshes of
    // sub-materials of their own spent a second in it).
    std::vector<std::pair<SMergeKey, size_t>> keyed;
    keyed.reserve(m_meshes.size());
    for (size_t i = 0; i < m_meshes.size(); ++i)
        if (m_meshes[i] && m_meshes[i]->mergeAllowed) keyed.emplace_back(MergeKeyOf(*m_meshes[i]), i);
    std::sort(keyed.begin(), keyed.end());
    int64_t work = 0;
    for (size_t first = 0; first < keyed.size();) {
        size_t last = first + 1;
        while (last < keyed.size() && keyed[last].first == keyed[first].first) ++last;
        for (size_t a = first; a < last && work < kMaxMergeWork; ++a) {
            CPolyMesh* mesh = m_meshes[keyed[a].second].get();
            if (!mesh) continue;
            for (size_t b = a + 1; b < last && work < kMaxMergeWork; ++b) {
                std::unique_ptr<CPolyMesh>& other = m_meshes[keyed[b].second];
                if (!other) continue;
                work += 1 + static_cast<int64_t>(other->bones.size());
                if (!mesh->CanMerge(*other, m_bonesPerMeshLimit)) continue;
                work += static_cast<int64_t>(mesh->bones.size() + other->faces.size());
                mesh->Merge(*other);
                other.reset();
            }
        }
        first = last;
    }
    std::erase_if(m_meshes, [](const std::unique_ptr<CPolyMesh>& mesh) { return !mesh; });
}

}  // namespace varrowengine
