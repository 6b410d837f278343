/*
 * Shares one device texture among everyone who draws the same surface. GetTexture hands out a
 * CCachedTexture that forwards its calls to the device texture. When the proxy's count falls to 1,
 * the cache's own reference in m_entries, Notify lists it as a candidate, and Collect later drops
 * the entries that are still unheld.
 */
#include "graphics/texture_cache.h"

#include <algorithm>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/resource_registry.h"

namespace graphengine {

CCachedTexture::~CCachedTexture() { m_texture.Reset(); }

bool CCachedTexture::IsCreated() { return m_texture.Get() && m_texture.Get()->IsCreated(); }
bool CCachedTexture::HasPixels() { return m_texture.Get() && m_texture.Get()->HasPixels(); }
bool CCachedTexture::HasAlpha() { return m_texture.Get() && m_texture.Get()->HasAlpha(); }
int32_t CCachedTexture::GetWidth() { return m_texture.Get() ? m_texture.Get()->GetWidth() : 0; }
int32_t CCachedTexture::GetHeight() { return m_texture.Get() ? m_texture.Get()->GetHeight() : 0; }
int32_t CCachedTexture::GetImageWidth() { return m_texture.Get() ? m_texture.Get()->GetImageWidth() : 0; }
int32_t CCachedTexture::GetImageHeight() { return m_texture.Get() ? m_texture.Get()->GetImageHeight() : 0; }

bool CCachedTexture::SetToStage(int32_t stage, int32_t filter, int32_t unused, bool clamp) {
    ITexture* texture = m_texture.Get();
    return texture && texture->SetToStage(stage, filter, unused, clamp);
}

// After Clear m_cache is null, so a count of 1 does nothing and the release by the last outside
// holder deletes the proxy.
void CCachedTexture::Notify(int32_t newCount) {
    if (newCount == 0)
        delete this;
    else if (newCount == 1 && m_cache)
        m_cache->AddCandidate(this);
}

}  // namespace graphengine

namespace graphengined3d11 {

ITexture* CTextureCache::GetTexture(ISurface* surface, bool mipLevels) {
    if (!m_engine || !surface) return nullptr;
    auto it = m_entries.find(surface);
    if (it != m_entries.end()) {
        graphengine::CCachedTexture* cached = it->second.texture.Get();
        // A texture with mip levels also serves a request without them; the reverse needs a new
        // build.
        if (cached->HasMipLevels() || !mipLevels) {
            cached->AddRef();
            return cached;
        }
    }
    common::CInterfacePtr<ITexture> built(m_engine->CreateTexture());
    if (!built.Get() || !built.Get()->Create(surface, mipLevels)) return nullptr;
    if (it == m_entries.end()) {
        ITexture* texture = built.Detach();
        // The entry holds its own reference to the surface, so the address used as the key cannot
        // pass to another surface while the entry lives.
        SEntry entry{common::CInterfacePtr<ISurface>(surface, common::kAddRef),
                     common::CInterfacePtr<graphengine::CCachedTexture>(
                         new graphengine::CCachedTexture(this, texture, mipLevels))};
        it = m_entries.emplace(surface, std::move(entry)).first;
    } else {
        // Holders of the proxy draw the new texture from now on; the old one
        // goes to the engine's registry for collection.
        graphengine::CCachedTexture* cached = it->second.texture.Get();
        cached->m_texture = std::move(built);
        cached->m_mipLevels = 1;
    }
    graphengine::CCachedTexture* cached = it->second.texture.Get();
    cached->AddRef();
    return cached;
}

void CTextureCache::Collect() {
    const std::vector<graphengine::CCachedTexture*> unheld = TakeUnheldCandidates(m_candidates);
    if (unheld.empty()) return;
    // One pass over the entries, not a search of them for each proxy let go;
    // the entries are whole again before the proxies' last references go.
    std::vector<SEntry> dropped;
    dropped.reserve(unheld.size());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The binary search needs unheld in ascending pointer order, the order in which the
        // m_candidates set keeps its elements.
        if (std::binary_search(unheld.begin(), unheld.end(), it->second.texture.Get())) {
            // Moving the entry out keeps its references alive, so erase releases nothing while the
            // loop runs.
            dropped.push_back(std::move(it->second));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    dropped.clear();
}

void CTextureCache::Clear() {
    m_candidates.clear();
    // The links must go first: releasing an entry whose proxy is held once elsewhere brings the
    // count to 1, and with m_cache still set Notify would list a proxy the cache no longer owns.
    for (auto& [surface, entry] : m_entries) entry.texture.Get()->m_cache = nullptr;
    m_entries.clear();
    m_candidates.clear();
}

}  // namespace graphengined3d11
