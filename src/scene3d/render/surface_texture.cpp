/*
 * Hands out one shared holder per surface and fills it with a device texture later. Get may return
 * a holder that is still empty, Upload creates the missing textures, and drawables see them
 * through the same pointer. One lock guards the map, so Get waits while Upload runs.
 */
#include "scene3d/render/surface_texture.h"

#include "graphics/graph_interfaces.h"

namespace varrowengine {

bool CSurfaceTexture::IsReady() const {
    ITexture* texture = m_texture.Get();
    return texture && texture->IsCreated();
}

void CSurfaceTexture::SetTexture(ITexture* texture) {
    common::CInterfacePtr<ITexture> held(texture, common::kAddRef);
    m_texture.MoveAssign(held);
}

std::shared_ptr<CSurfaceTexture> CSurfaceTextureCache::Get(ISurface* surface) {
    if (!surface) return nullptr;
    thread::CCriticalLock lock(m_section);
    SEntry& entry = m_entries[surface];
    if (!entry.texture) {
        // The map is keyed by raw address; this reference keeps the surface alive, so no other
        // surface can take that address while the entry exists.
        entry.surface = common::CInterfacePtr<ISurface>(surface, common::kAddRef);
        entry.texture = std::make_shared<CSurfaceTexture>();
    }
    return entry.texture;
}

void CSurfaceTextureCache::PurgeUnused() {
    thread::CCriticalLock lock(m_section);
    // A count of 1 is the map's own pointer; Get needs this lock, so it cannot hand the holder out
    // meanwhile.
    std::erase_if(m_entries, [](const auto& item) { return item.second.texture.use_count() == 1; });
}

bool CSurfaceTextureCache::Upload(IGraphEngine* device, bool onePerCall) {
    thread::CCriticalLock lock(m_section);
    for (auto& [surface, entry] : m_entries) {
        if (entry.texture->IsReady()) continue;
        // A null device fails only when some entry still needs a texture.
        if (!device) return false;
        common::CInterfacePtr<ITexture> texture(device->CreateTexture());
        if (!texture.IsValid() || !texture->Create(entry.surface.Get(), true)) return false;
        entry.texture->SetTexture(texture.Get());
        // True here does not mean that all are done; AllUploaded tells.
        if (onePerCall) break;
    }
    return true;
}

bool CSurfaceTextureCache::AllUploaded() {
    thread::CCriticalLock lock(m_section);
    for (const auto& item : m_entries)
        if (!item.second.texture->IsReady()) return false;
    return true;
}

void CSurfaceTextureCache::Clear() {
    thread::CCriticalLock lock(m_section);
    // Holders already handed out survive, but Upload no longer reaches them.
    m_entries.clear();
}

size_t CSurfaceTextureCache::Size() {
    thread::CCriticalLock lock(m_section);
    return m_entries.size();
}

void ResizeSurfaceTextureList(SurfaceTextureList& list, size_t count) { list.resize(count); }

bool SetSurfaceTextureListEntry(SurfaceTextureList& list, size_t index, int32_t number,
                                std::shared_ptr<CSurfaceTexture> texture) {
    if (index >= list.size()) return false;
    std::shared_ptr<CSurfaceTexture> previous = std::move(list[index].second);
    list[index] = {number, std::move(texture)};
    return true;
}

bool AreSurfaceTexturesReady(const SurfaceTextureList& list) {
    for (const auto& [number, texture] : list)
        if (texture && !texture->IsReady()) return false;
    return true;
}

}  // namespace varrowengine
