// A cached object for the tests of the resource caches: it carries a value
// and counts its deletions.
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "scene3d/data/resource_cache.h"

namespace scene3dtest {

class CCachedThing final : public varrowengine::CResourceCacheObject<CCachedThing> {
public:
    CCachedThing(std::string name, varrowengine::CResourceCache<CCachedThing>* owner, int value,
                 std::atomic<int>* deaths)
        : CResourceCacheObject(std::move(name), owner), m_value(value), m_deaths(deaths) {}
    ~CCachedThing() override {
        if (m_deaths) m_deaths->fetch_add(1);
    }

    int GetValue() const { return m_value; }

private:
    const int m_value;
    std::atomic<int>* m_deaths;
};

using CThingCache = varrowengine::CResourceCache<CCachedThing>;
using ThingPtr = common::CInterfacePtr<CCachedThing>;

}  // namespace scene3dtest
