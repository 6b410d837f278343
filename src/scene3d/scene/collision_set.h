// The registration side of a scene's collision polygons: which instances
// bring collision meshes. The polygons themselves are made by the collision
// set's rebuild, which unloading posts to the worker queue. Add, Update and
// Remove run on the main thread and on the worker (a poly-data load
// registers its instance there), so the list has its own lock.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/thread.h"

namespace varrowengine {

class CInstance;

class CCollisionSet {
public:
    // An instance is listed once; a second Add keeps the first.
    bool AddInstance(const CInstance* instance);
    // The instance moved; false when it is not listed.
    bool UpdateInstance(const CInstance* instance);
    void RemoveInstance(const CInstance* instance);
    // Remakes the polygons of the listed instances.
    void Rebuild();
    void Clear();

    bool Contains(const CInstance* instance) const;
    int32_t GetRebuildCount() const;
    int32_t GetUpdateCount() const;

private:
    mutable thread::CCriticalSection m_lock;
    std::vector<const CInstance*> m_instances;
    int32_t m_rebuilds = 0;
    int32_t m_updates = 0;
};

}  // namespace varrowengine
