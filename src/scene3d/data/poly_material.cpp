/*
 * Loads the textures a material tree names, answers queries about that tree, and implements the
 * part of the poly data that owns the map of top-level materials. A material's texture entries are
 * fixed when it is made, and LoadTextures later turns them into shared texture handles that the
 * text, listing and memory queries read. The map methods find a top-level entry by key and leave
 * deeper levels to the material's own recursive methods. A removed child leaves a null in its
 * slot, so walks over children must test each entry. Adding or erasing a map entry marks the
 * key-order list stale, and MaterialInKeyOrder rebuilds it at the next ask.
 */
#include "scene3d/data/poly_material.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "foundation/format.h"
#include "foundation/strings.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

constexpr char kSpriteMark[] = "(sprite)";

// The texture's file beside the model: the folder and the name joined by
// one backslash; empty for an empty name.
std::string TexturePathIn(const std::string& folder, const std::string& name) {
    // An empty name must not become the bare folder: LoadTextures tests the joined alpha path for
    // emptiness to tell whether the normal map has an alpha picture.
    return name.empty() ? std::string() : common::AddSeparator(folder) + name;
}

void AppendTextureBlock(std::string& text, const std::shared_ptr<CGameTexture>& texture) {
    if (!texture) {
        // Four line ends, as many as a present texture writes, so every block takes four lines and
        // a reader can count its way to the next one.
        text += "\n\n\n\n";
        return;
    }
    // A texture without a source surface still writes its file name, with 0 for width, height and
    // alpha.
    ISurface* source = texture->GetSource();
    text += common::Format("%d\n%d\n%d\n%s\n", source ? source->GetWidth() : 0, source ? source->GetHeight() : 0,
                           source && source->HasAlpha() ? 1 : 0, common::GetFileName(texture->GetName()).c_str());
}

// The reader caps the depth of the tree, so these walks stay shallow.
void AppendMaterialText(std::string& text, const CPolyMaterial& material, int depth) {
    text += std::string(static_cast<size_t>(depth), '>');
    text += common::Format("%s\n", material.GetName().c_str());
    AppendTextureBlock(text, material.GetColourTextures().GetFrame(0));
    AppendTextureBlock(text, material.GetLightMap());
    AppendTextureBlock(text, material.GetNormalMap());
    for (const auto& child : material.GetChildren())
        if (child) AppendMaterialText(text, *child, depth + 1);
}

// In the materials' order, each once: the first a load refuses is the one
// its line names, whatever the set's order.
void CollectMaterialTextures(const CPolyMaterial& material, std::unordered_set<const CGameTexture*>& seen,
                             std::vector<const CGameTexture*>& textures) {
    const auto add = [&](const CGameTexture* texture) {
        // The set only decides whether a texture is new; the vector carries the order.
        if (texture && seen.insert(texture).second) textures.push_back(texture);
    };
    const CTextureFrameList& frames = material.GetColourTextures();
    for (size_t i = 0; i < frames.GetCount(); ++i) add(frames.GetFrame(static_cast<int32_t>(i)).get());
    add(material.GetLightMap().get());
    add(material.GetNormalMap().get());
    for (const auto& child : material.GetChildren())
        if (child) CollectMaterialTextures(*child, seen, textures);
}

}  // namespace

// The sprite flag is read from m_name because the parameter has already been moved from; this
// relies on m_name being declared before m_sprite.
CPolyMaterial::CPolyMaterial(std::string materialName, int32_t materialFlag, const std::vector<STextureEntry>& entries)
    : m_name(std::move(materialName)),
      m_flag(materialFlag),
      m_sprite(m_name.find(kSpriteMark) != std::string::npos) {
    // With empty names dropped here, an empty result from FindTextureName means no entry of that
    // kind, and an unnamed entry cannot hide a later named one.
    for (const STextureEntry& e : entries)
        if (!e.fileName.empty()) m_entries.push_back(e);
}

CPolyMaterial::~CPolyMaterial() = default;

std::string CPolyMaterial::FindTextureName(int32_t kind) const {
    for (const STextureEntry& e : m_entries)
        if (e.kind == kind) return e.fileName;
    return {};
}

void CPolyMaterial::GetTextureScale(float& scaleU, float& scaleV) const {
    scaleU = scaleV = 1.0f;
    for (const STextureEntry& e : m_entries) {
        if (e.kind != kColourTexture) continue;
        scaleU = e.scaleU;
        scaleV = e.scaleV;
        return;
    }
}

// Works through colour, light map, normal map and then the children, and stops at the first
// failure; what was loaded before it stays in place.
bool CPolyMaterial::LoadTextures(const std::string& folder, CGameTextureCache& cache) {
    // Dropped first, so that a load which stops early leaves no map from a previous load beside
    // the new colour textures.
    m_normalMap.reset();
    m_lightMap.reset();
    const std::string colour = TexturePathIn(folder, FindTextureName(kColourTexture));
    const std::string colourAlpha = TexturePathIn(folder, FindTextureName(kColourAlpha));
    if (!m_colourTextures.Load(colour, colourAlpha, cache)) return false;

    if (const std::string light = FindTextureName(kLightMap); !light.empty()) {
        const std::string path = TexturePathIn(folder, light);
        m_lightMap = cache.GetOrLoad(path, std::string());
        // A load refused for its charge fails without a report from here; other light map failures
        // are reported with the path.
        if (!m_lightMap && IsTextureChargeRefused()) return false;
        if (!m_lightMap) return ReportError(common::Format(ResourceText(EResourceText::LightMapReadFailed), path.c_str()));
    }
    if (const std::string normal = FindTextureName(kNormalMap); !normal.empty()) {
        const std::string path = TexturePathIn(folder, normal);
        const std::string alpha = TexturePathIn(folder, FindTextureName(kNormalMapAlpha));
        m_normalMap = cache.GetOrLoadNormalMap(path, alpha);
        if (!m_normalMap) {
            if (IsTextureChargeRefused()) return false;
            if (alpha.empty())
                return ReportError(common::Format(ResourceText(EResourceText::NormalMapReadFailed), path.c_str()));
            // Either picture may be the cause, so the message names both.
            return ReportError(common::Format(ResourceText(EResourceText::NormalMapWithAlphaReadFailed), path.c_str(),
                                              alpha.c_str()));
        }
    }
    for (const auto& child : m_children)
        if (child && !child->LoadTextures(folder, cache)) return false;
    return true;
}

bool CPolyMaterial::HasNormalMap() const {
    if (m_normalMap) return true;
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const std::unique_ptr<CPolyMaterial>& c) { return c && c->HasNormalMap(); });
}

bool CPolyMaterial::RemoveChild(const CPolyMaterial* material) {
    for (auto& child : m_children) {
        if (!child) continue;
        if (child.get() == material) {
            // Emptied, not erased, because sub-material indexes are positions in this list: with
            // child 1 of three gone, child 2 is still found at 2. The material's own children are
            // destroyed with it.
            child.reset();
            return true;
        }
        if (child->RemoveChild(material)) return true;
    }
    return false;
}

void CPolyMaterial::RemoveChildren(const std::unordered_set<const CPolyMaterial*>& materials) {
    // The reader bounds the depth, so this recursion is shallow.
    for (auto& child : m_children) {
        if (!child) continue;
        // A listed child takes its whole subtree along, so there is no descent into it. Pointers
        // in the set may then refer to destroyed materials, which is why they are only compared
        // and never followed.
        if (materials.count(child.get()) != 0)
            child.reset();
        else
            child->RemoveChildren(materials);
    }
}

// ---- the material map of a poly data

bool CPolyData::InsertMaterial(int32_t key, std::unique_ptr<CPolyMaterial> material) {
    // try_emplace leaves the argument unmoved when the key is taken, so the refused material is
    // destroyed with the parameter.
    if (!m_materials.try_emplace(key, std::move(material)).second) return false;
    m_materialOrderStale = true;
    return true;
}

bool CPolyData::MaterialInKeyOrder(size_t n, const CPolyMaterial*& material) const {
    // Lets several readers ask at once although the first may rebuild the list. Changes to the map
    // set the flag without this lock, so they must not overlap an ask.
    const std::lock_guard lock(m_materialOrderLock);
    if (m_materialOrderStale) {
        m_materialOrder.clear();
        m_materialOrder.reserve(m_materials.size());
        // Empty entries keep their place, so n counts them too.
        for (const auto& [key, entry] : m_materials) m_materialOrder.push_back(entry.get());
        m_materialOrderStale = false;
    }
    if (n >= m_materialOrder.size()) return false;
    material = m_materialOrder[n];
    return true;
}

CPolyMaterial* CPolyData::FindMaterial(int32_t materialIndex, int32_t subMaterialIndex) const {
    const auto it = m_materials.find(materialIndex);
    if (it == m_materials.end() || !it->second) return nullptr;
    CPolyMaterial* material = it->second.get();
    const auto& children = material->GetChildren();
    if (children.empty()) return material;
    if (subMaterialIndex >= 0 && static_cast<size_t>(subMaterialIndex) < children.size() &&
        children[static_cast<size_t>(subMaterialIndex)])
        return children[static_cast<size_t>(subMaterialIndex)].get();
    // With three children, index 5 or -1 gives child 0. The result is null when that first child
    // has been removed.
    return children.front().get();
}

int32_t CPolyData::ResolveSubMaterial(int32_t materialIndex, int32_t key) const {
    const auto it = m_materials.find(materialIndex);
    if (it == m_materials.end() || !it->second) return key;
    const auto& children = it->second->GetChildren();
    if (children.empty()) return key;
    // Matches the fallback in FindMaterial: with three children, key 2 stays 2 and key 5 becomes
    // 0. A childless material keeps key 5 as it is.
    if (key < 0 || static_cast<size_t>(key) >= children.size() || !children[static_cast<size_t>(key)]) return 0;
    return key;
}

bool CPolyData::AnyNormalMap() const {
    return std::any_of(m_materials.begin(), m_materials.end(),
                       [](const auto& entry) { return entry.second && entry.second->HasNormalMap(); });
}

bool CPolyData::RemoveMaterial(const CPolyMaterial* material) {
    for (auto it = m_materials.begin(); it != m_materials.end(); ++it) {
        if (!it->second) continue;
        if (it->second.get() == material) {
            m_materials.erase(it);
            m_materialOrderStale = true;
            return true;
        }
        // The map itself is unchanged when a child goes, so the key-order list stays valid.
        if (it->second->RemoveChild(material)) return true;
    }
    return false;
}

void CPolyData::RemoveMaterials(const std::unordered_set<const CPolyMaterial*>& materials) {
    if (materials.empty()) return;
    const auto listed = [&materials](const auto& entry) { return materials.count(entry.second.get()) != 0; };
    // Top-level materials go first, so the walk below covers only the trees that remain.
    if (std::erase_if(m_materials, listed) != 0) m_materialOrderStale = true;
    for (const auto& [key, material] : m_materials)
        if (material) material->RemoveChildren(materials);
}

std::string CPolyData::GetMaterialsText() const {
    std::string text;
    for (const auto& [key, material] : m_materials)
        if (material) AppendMaterialText(text, *material, 0);
    return text;
}

std::vector<const CGameTexture*> CPolyData::GetTextures() const {
    // One set serves the whole map, so a texture shared between materials is listed once.
    std::unordered_set<const CGameTexture*> seen;
    std::vector<const CGameTexture*> textures;
    for (const auto& [key, material] : m_materials)
        if (material) CollectMaterialTextures(*material, seen, textures);
    return textures;
}

int32_t CPolyData::GetTextureMemory() const {
    const std::vector<const CGameTexture*> textures = GetTextures();
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t total = 0;
    for (const CGameTexture* texture : textures) {
        ISurface* source = texture ? texture->GetSource() : nullptr;
        if (!source) continue;
        // 1.5 × w × h × 4, truncated: exactly 6 × w × h for whole sides.
        const int64_t term = int64_t{source->GetWidth()} * source->GetHeight() * 6;
        // Summed in 64 bits and clamped at each step, with a negative product counted as 0. A 2048
        // × 2048 texture adds 25,165,824, so 85 of them still fit and the 86th brings the total to
        // the limit of 2,147,483,647.
        total = std::min(kLimit, total + std::max<int64_t>(term, 0));
    }
    return static_cast<int32_t>(total);
}

}  // namespace varrowengine
