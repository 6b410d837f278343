// A texture picture as the 3D resource manager caches it: a decoded or
// combined 32-bit surface shared by every holder of its cache key.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "scene3d/data/resource_cache.h"

namespace varrowengine {

class CResourceSurface final : public common::NotifyRefCounter<ISurface> {
public:
    CResourceSurface(common::CInterfacePtr<ISurface> wrapped, std::string cacheName,
                     CResourceCache<CResourceSurface>* owner)
        : m_wrapped(std::move(wrapped)), m_cacheName(std::move(cacheName)), m_cacheKey(m_cacheName), m_owner(owner) {}

    // A fall to 1 reports the key to the cache (see ReleaseCachedObject).
    int32_t Release() override { return ReleaseCachedObject(this); }

    // Every query goes to the wrapped surface.
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return m_wrapped->GetPixelAddress(x, y); }
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override { return m_wrapped->GetExtraPlaneAddress(x, y); }
    int32_t GetWidth() override { return m_wrapped->GetWidth(); }
    int32_t GetHeight() override { return m_wrapped->GetHeight(); }
    int32_t GetBitsPerPixel() override { return m_wrapped->GetBitsPerPixel(); }
    int32_t GetPitch() override { return m_wrapped->GetPitch(); }
    int32_t GetExtraPlanePitch() override { return m_wrapped->GetExtraPlanePitch(); }
    bool HasPixels() override { return m_wrapped->HasPixels(); }
    bool HasAlpha() override { return m_wrapped->HasAlpha(); }

    // Reached with 0 only.
    void Notify(int32_t newCount) override {
        if (newCount == 0) delete this;
    }
    int32_t DecrementForCache() { return DecrementCount(); }

    ISurface* GetWrapped() const { return m_wrapped.Get(); }
    const std::string& GetCacheName() const { return m_cacheName; }
    // Under the cache's lock only (see CResourceCacheObject).
    const std::string& GetCacheKey() const { return m_cacheKey; }
    void SetCacheKey(const std::string& key) { m_cacheKey = key; }
    CResourceCache<CResourceSurface>* GetOwner() const { return m_owner.load(std::memory_order_acquire); }
    using common::NotifyRefCounter<ISurface>::GetRefCount;
    void DetachFromCache() { m_owner.store(nullptr, std::memory_order_release); }

private:
    ~CResourceSurface() override = default;

    // Never null: the manager wraps only surfaces it has.
    const common::CInterfacePtr<ISurface> m_wrapped;
    const std::string m_cacheName;
    std::string m_cacheKey;
    std::atomic<CResourceCache<CResourceSurface>*> m_owner;
};

}  // namespace varrowengine
