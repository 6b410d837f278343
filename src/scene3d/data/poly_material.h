// A material of a poly data: the POL material's name, flag and texture
// entries, the textures they name loaded through the game-texture cache
// from the model's folder, and its sub-materials.
//
// Only the first entry of each kind counts: 1 the colour texture (its
// scales are the material's texture scale), 6 the colour's alpha picture,
// 7 the light map, 8 the normal map, 11 the normal map's alpha picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene3d/data/game_texture.h"

namespace varrowengine {

class CGameTexture;
class CGameTextureCache;

class CPolyMaterial {
public:
    enum ETextureKind : int32_t {
        kColourTexture = 1,
        kColourAlpha = 6,
        kLightMap = 7,
        kNormalMap = 8,
        kNormalMapAlpha = 11,
    };

    struct STextureEntry {
        std::string fileName;
        int32_t kind = 0;
        float scaleU = 1.0f;
        float scaleV = 1.0f;
    };

    // Entries with an empty file name are left out.
    CPolyMaterial(std::string materialName, int32_t materialFlag, const std::vector<STextureEntry>& entries);
    ~CPolyMaterial();
    CPolyMaterial(const CPolyMaterial&) = delete;
    CPolyMaterial& operator=(const CPolyMaterial&) = delete;

    // The first entry of the kind; empty when there is none.
    std::string FindTextureName(int32_t kind) const;
    // The first colour entry's scales; (1, 1) without one.
    void GetTextureScale(float& scaleU, float& scaleV) const;
    // Loads this material's textures and then its children's from the
    // folder (names joined to it by one backslash). A texture that cannot be
    // loaded is reported and fails the material.
    bool LoadTextures(const std::string& folder, CGameTextureCache& cache);
    // This material or a child at any depth has a normal map.
    bool HasNormalMap() const;
    // Searches the children depth first; the entry found is emptied.
    bool RemoveChild(const CPolyMaterial* material);
    // Empties the entry of every child at any depth that is in the set, in
    // one walk.
    void RemoveChildren(const std::unordered_set<const CPolyMaterial*>& materials);
    void AddChild(std::unique_ptr<CPolyMaterial> child) { m_children.push_back(std::move(child)); }
    // An atlas page: the material's only colour texture.
    void SetColourTexture(std::shared_ptr<CGameTexture> texture) { m_colourTextures.SetSingle(std::move(texture)); }

    const std::string& GetName() const { return m_name; }
    int32_t GetFlag() const { return m_flag; }
    const std::vector<STextureEntry>& GetTextureEntries() const { return m_entries; }
    const CTextureFrameList& GetColourTextures() const { return m_colourTextures; }
    const std::shared_ptr<CGameTexture>& GetLightMap() const { return m_lightMap; }
    const std::shared_ptr<CGameTexture>& GetNormalMap() const { return m_normalMap; }
    bool IsSprite() const { return m_sprite; }
    // Entries may be null after RemoveChild.
    const std::vector<std::unique_ptr<CPolyMaterial>>& GetChildren() const { return m_children; }

private:
    std::string m_name;
    int32_t m_flag;
    std::vector<STextureEntry> m_entries;
    CTextureFrameList m_colourTextures;
    std::shared_ptr<CGameTexture> m_lightMap;
    std::shared_ptr<CGameTexture> m_normalMap;
    bool m_sprite;
    std::vector<std::unique_ptr<CPolyMaterial>> m_children;
};

}  // namespace varrowengine
