// Device textures made from system-memory surfaces, shared by the drawables
// of a scene: one texture per surface, made on the main thread by the
// renderer's upload while drawables ask for them from the loading thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "foundation/thread.h"

class IGraphEngine;
class ITexture;

namespace varrowengine {

class CSurfaceTexture {
public:
    // The texture exists and holds its picture.
    bool IsReady() const;
    ITexture* GetTexture() const { return m_texture.Get(); }
    void SetTexture(ITexture* texture);

private:
    common::CInterfacePtr<ITexture> m_texture;
};

class CSurfaceTextureCache {
public:
    CSurfaceTextureCache() = default;
    CSurfaceTextureCache(const CSurfaceTextureCache&) = delete;
    CSurfaceTextureCache& operator=(const CSurfaceTextureCache&) = delete;

    // The surface's shared entry, made empty (not yet uploaded) the first
    // time; the cache keeps the surface until the entry goes. Null for no
    // surface.
    std::shared_ptr<CSurfaceTexture> Get(ISurface* surface);
    // Drops every entry that only the cache still holds.
    void PurgeUnused();
    // Makes a texture for each entry that has no ready one, the first only
    // with onePerCall; false at the first texture that cannot be made,
    // leaving that entry without one.
    bool Upload(IGraphEngine* device, bool onePerCall);
    bool AllUploaded();
    void Clear();
    size_t Size();

private:
    struct SEntry {
        common::CInterfacePtr<ISurface> surface;
        std::shared_ptr<CSurfaceTexture> texture;
    };

    thread::CCriticalSection m_section;
    std::map<ISurface*, SEntry> m_entries;
};

// The texture lists drawables keep: a number and a shared texture per entry.
using SurfaceTextureList = std::vector<std::pair<int32_t, std::shared_ptr<CSurfaceTexture>>>;

// New entries are (0, none).
void ResizeSurfaceTextureList(SurfaceTextureList& list, size_t count);
// Entry i takes the pair; the texture it held goes after the new one is in.
// False for an index outside the list.
bool SetSurfaceTextureListEntry(SurfaceTextureList& list, size_t index, int32_t number,
                                std::shared_ptr<CSurfaceTexture> texture);
// Every texture the list holds is ready; an entry without one waits for
// nothing.
bool AreSurfaceTexturesReady(const SurfaceTextureList& list);

}  // namespace varrowengine
