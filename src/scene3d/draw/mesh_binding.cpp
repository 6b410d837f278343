/*
 * Turns model materials into trees of texture bindings and answers a draw's questions about them.
 * The factory copies a material's flag, UV scale, frames and maps into a CMeshDrawBinding and
 * recurses into its children. A draw then resolves a mesh's material number, sub-index and layer
 * flag to one or two nodes of that tree, while the readiness and normal-map queries walk down it.
 * The lookups hand out raw pointers into the tree, so these last only as long as the list that
 * owns it.
 */
#include "scene3d/draw/mesh_binding.h"

#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/render/surface_texture.h"

namespace varrowengine {

namespace {

// A missing texture counts as ready, since there is nothing to wait for. Otherwise a material
// without a light map would hold its model back forever.
bool SurfaceTextureReady(const std::shared_ptr<CSurfaceTexture>& texture) { return !texture || texture->IsReady(); }

}  // namespace

bool CMeshDrawBinding::IsReady() const {
    for (const auto& texture : textures)
        if (!SurfaceTextureReady(texture)) return false;
    if (!SurfaceTextureReady(lightMap) || !SurfaceTextureReady(normalMap)) return false;
    for (const auto& sub : subBindings)
        if (sub && !sub->IsReady()) return false;
    return true;
}

bool CMeshDrawBinding::HasNormalMap() const {
    if (normalMap) return true;
    for (const auto& sub : subBindings)
        if (sub && sub->HasNormalMap()) return true;
    return false;
}

CSurfaceTexture* CMeshDrawBinding::GetTexture(int32_t frame) const {
    if (textures.empty()) return nullptr;
    // With four textures, frames 0 to 3 pick their own entry, while -1 and 4 both fall back to
    // entry 0. The entry may itself be null, so callers test the result as GetDeviceTexture does.
    const bool inside = frame >= 0 && static_cast<size_t>(frame) < textures.size();
    return textures[inside ? static_cast<size_t>(frame) : 0].get();
}

ITexture* CMeshDrawBinding::GetDeviceTexture(int32_t frame) const {
    const CSurfaceTexture* texture = GetTexture(frame);
    return texture ? texture->GetTexture() : nullptr;
}

ITexture* CMeshDrawBinding::GetLightMapTexture() const { return lightMap ? lightMap->GetTexture() : nullptr; }

ITexture* CMeshDrawBinding::GetNormalMapTexture() const { return normalMap ? normalMap->GetTexture() : nullptr; }

bool LookupMeshBindings(CMeshDrawBinding* material, int32_t subIndex, bool twoLayer, CMeshDrawBinding*& outMain,
                        CMeshDrawBinding*& outSecond) {
    // Cleared before the first return, so a failed lookup leaves no pointer from an earlier mesh.
    outMain = nullptr;
    outSecond = nullptr;
    if (!material) return false;
    outMain = material;
    const auto& subs = material->subBindings;
    // An index out of range, or one whose entry is null, falls back to the first sub-binding. That
    // one may be null too, which the later tests allow for.
    if (material->kind != 0 && !subs.empty()) {
        if (subIndex >= 0 && static_cast<size_t>(subIndex) < subs.size() && subs[static_cast<size_t>(subIndex)])
            outMain = subs[static_cast<size_t>(subIndex)].get();
        else
            outMain = subs[0].get();
    }
    if (twoLayer && outMain) {
        // A plain choice has no layers of its own, so the layers come from the parent and subIndex
        // no longer matters: with three plain subs and subIndex 2, main is subs[0] and second is
        // subs[1]. If subs[2] is itself multi-part, its own first two entries are used instead.
        CMeshDrawBinding* layered = outMain->kind == 0 ? material : outMain;
        outSecond = layered->subBindings.size() >= 2 ? layered->subBindings[1].get() : nullptr;
        outMain = layered->subBindings.empty() ? nullptr : layered->subBindings[0].get();
    }
    return outMain != nullptr;
}

bool LookupMeshBindings(const CConstMeshList& list, int32_t materialNumber, int32_t subIndex, bool twoLayer,
                        CMeshDrawBinding*& outMain, CMeshDrawBinding*& outSecond) {
    const auto it = list.GetBindings().find(materialNumber);
    // An unknown number, or a binding of another type, becomes a null material, which the overload
    // above answers with false.
    auto* material = it == list.GetBindings().end() ? nullptr : dynamic_cast<CMeshDrawBinding*>(it->second.get());
    return LookupMeshBindings(material, subIndex, twoLayer, outMain, outSecond);
}

bool AnyNormalMap(const CConstMeshList& list) {
    for (const auto& [number, binding] : list.GetBindings()) {
        const auto* own = dynamic_cast<const CMeshDrawBinding*>(binding.get());
        if (own && own->HasNormalMap()) return true;
    }
    return false;
}

bool AreMeshBindingsReady(const CConstMeshList& list) {
    for (const auto& [number, binding] : list.GetBindings()) {
        const auto* own = dynamic_cast<const CMeshDrawBinding*>(binding.get());
        if (own && !own->IsReady()) return false;
    }
    return true;
}

// ---- the factory

std::shared_ptr<CSurfaceTexture> CMeshBindingFactory::TextureOf(const std::shared_ptr<CGameTexture>& texture) {
    if (!texture) return nullptr;
    return m_textures.Get(texture->GetSurfaceToDraw());
}

std::unique_ptr<CMeshDrawBinding> CMeshBindingFactory::Build(const CPolyMaterial& material) {
    auto binding = std::make_unique<CMeshDrawBinding>();
    binding->kind = material.GetFlag();
    material.GetTextureScale(binding->uvScale[0], binding->uvScale[1]);
    const CTextureFrameList& frames = material.GetColourTextures();
    binding->textures.reserve(frames.GetCount());
    // A frame without a texture is stored as null rather than left out, so an index here means the
    // same frame as in the material.
    for (size_t i = 0; i < frames.GetCount(); ++i)
        binding->textures.push_back(TextureOf(frames.GetFrame(static_cast<int32_t>(i))));
    binding->lightMap = TextureOf(material.GetLightMap());
    binding->normalMap = TextureOf(material.GetNormalMap());
    // A null child is kept as a null entry, because LookupMeshBindings picks sub-bindings by
    // position.
    for (const auto& child : material.GetChildren())
        binding->subBindings.push_back(child ? Build(*child) : nullptr);
    binding->name = material.GetName();
    return binding;
}

std::unique_ptr<IMeshDrawBinding> CMeshBindingFactory::MakeBinding(const CPolyMaterial* material,
                                                                   int32_t /*option*/) {
    if (!material) return nullptr;
    return Build(*material);
}

void CMeshBindingFactory::ResolveBindings(IMeshDrawBinding& material, int32_t subMaterial, bool uv3,
                                          IMeshDrawBinding*& primary, IMeshDrawBinding*& secondary) {
    // The interface's reference parameters cannot bind to derived pointers, hence the two locals.
    CMeshDrawBinding* outMain = nullptr;
    CMeshDrawBinding* outSecond = nullptr;
    LookupMeshBindings(dynamic_cast<CMeshDrawBinding*>(&material), subMaterial, uv3, outMain, outSecond);
    primary = outMain;
    secondary = outSecond;
}

}  // namespace varrowengine
