// The engine's texture cache: one device texture per system-memory surface,
// shared by everyone who draws that surface, behind a proxy whose device
// texture can be exchanged under it (a later request with mip levels builds
// a new one in place). A proxy nobody but the cache holds is collected at
// the next garbage collection, unless asked for again before.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/graph_interfaces.h"

namespace graphengined3d11 {
class CGraphEngine;
class CTextureCache;
}  // namespace graphengined3d11

namespace graphengine {

class CCachedTexture final : public common::NotifyRefCounter<ITexture> {
public:
    CCachedTexture(graphengined3d11::CTextureCache* cache, ITexture* deviceTexture, bool mipLevels)
        : m_cache(cache), m_texture(deviceTexture), m_mipLevels(mipLevels ? 1 : 0) {}

    // A cached texture is built by the cache only.
    bool Create(ISurface*, bool) override { return false; }
    void ReleaseResources() override {}
    bool IsCreated() override;
    bool HasPixels() override;
    bool HasAlpha() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetImageWidth() override;
    int32_t GetImageHeight() override;
    bool SetToStage(int32_t stage, int32_t filter, int32_t unused, bool clamp) override;
    void Notify(int32_t newCount) override;

    bool HasMipLevels() const { return m_mipLevels != 0; }
    ITexture* DeviceTexture() const { return m_texture.Get(); }

private:
    friend class graphengined3d11::CTextureCache;
    ~CCachedTexture() override;

    graphengined3d11::CTextureCache* m_cache;
    common::CInterfacePtr<ITexture> m_texture;
    uint8_t m_mipLevels;
};

}  // namespace graphengine

namespace graphengined3d11 {

class CTextureCache {
public:
    explicit CTextureCache(CGraphEngine* engine) : m_engine(engine) {}
    ~CTextureCache() { Clear(); }
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    // The surface's cached texture with a reference for the caller; null
    // when no device texture can be built from it (an entry that existed
    // then keeps what it had).
    ITexture* GetTexture(ISurface* surface, bool mipLevels);
    // Erases the entries whose texture only the cache holds.
    void Collect();
    // Teardown: every entry goes; proxies still held elsewhere forget the cache.
    void Clear();

    void AddCandidate(graphengine::CCachedTexture* texture) { m_candidates.insert(texture); }
    size_t EntryCount() const { return m_entries.size(); }
    size_t CandidateCount() const { return m_candidates.size(); }

private:
    struct SEntry {
        common::CInterfacePtr<ISurface> surface;
        common::CInterfacePtr<graphengine::CCachedTexture> texture;
    };

    CGraphEngine* m_engine;
    std::map<ISurface*, SEntry> m_entries;  // by the surface's address
    std::set<graphengine::CCachedTexture*> m_candidates;
};

}  // namespace graphengined3d11
