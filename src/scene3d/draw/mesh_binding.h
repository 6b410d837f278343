// The textures a mesh part binds for its material: one binding per material
// of a model, made when the model's constant mesh list is built (on the
// loading thread) and owned by that list. A multi-part material chooses a
// sub-binding per mesh; a two-layer mesh draws with the first two
// sub-bindings as its main and second layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/data/const_mesh_list.h"

class ISurface;

namespace varrowengine {

class CGameTexture;
class CSurfaceTexture;
class CSurfaceTextureCache;

class CMeshDrawBinding final : public IMeshDrawBinding {
public:
    // Every texture, the light map and the normal map are uploaded, and so
    // are those of the sub-bindings.
    bool IsReady() const;
    // This binding or one of its sub-bindings has a normal map.
    bool HasNormalMap() const;
    // The texture of the frame: the first one for a frame outside the list,
    // none for an empty list.
    CSurfaceTexture* GetTexture(int32_t frame) const;
    ITexture* GetDeviceTexture(int32_t frame) const;
    ITexture* GetLightMapTexture() const;
    ITexture* GetNormalMapTexture() const;

    // Non-zero: a multi-part material.
    int32_t kind = 0;
    float uvScale[2] = {1.0f, 1.0f};
    std::vector<std::shared_ptr<CSurfaceTexture>> textures;
    std::shared_ptr<CSurfaceTexture> lightMap;
    std::shared_ptr<CSurfaceTexture> normalMap;
    // Entries may be null (a removed sub-material keeps its place).
    std::vector<std::unique_ptr<CMeshDrawBinding>> subBindings;
    std::string name;
};

// The bindings of the material table of one list: the main binding of a
// mesh with its sub-material index and, for two-layer meshes, the second.
// False with main null when the material has none or a two-layer mesh's
// material has no sub-bindings.
bool LookupMeshBindings(CMeshDrawBinding* material, int32_t subIndex, bool twoLayer, CMeshDrawBinding*& outMain,
                        CMeshDrawBinding*& outSecond);
// The same through the list's table by material number.
bool LookupMeshBindings(const CConstMeshList& list, int32_t materialNumber, int32_t subIndex, bool twoLayer,
                        CMeshDrawBinding*& outMain, CMeshDrawBinding*& outSecond);
// Any binding or sub-binding of the list has a normal map.
bool AnyNormalMap(const CConstMeshList& list);
// Every binding of the list is ready.
bool AreMeshBindingsReady(const CConstMeshList& list);

// What the resource manager builds the lists' bindings with: each texture
// of a material becomes the shared surface texture of the picture it draws
// (its reduced copy while a reduction applies).
class CMeshBindingFactory final : public IMeshBindingFactory {
public:
    explicit CMeshBindingFactory(CSurfaceTextureCache& textures) : m_textures(textures) {}
    virtual ~CMeshBindingFactory() = default;

    std::unique_ptr<IMeshDrawBinding> MakeBinding(const CPolyMaterial* material, int32_t option) override;
    void ResolveBindings(IMeshDrawBinding& material, int32_t subMaterial, bool uv3, IMeshDrawBinding*& primary,
                         IMeshDrawBinding*& secondary) override;

    std::unique_ptr<CMeshDrawBinding> Build(const CPolyMaterial& material);

private:
    std::shared_ptr<CSurfaceTexture> TextureOf(const std::shared_ptr<CGameTexture>& texture);

    CSurfaceTextureCache& m_textures;
};

}  // namespace varrowengine
