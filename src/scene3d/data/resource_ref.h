// The holder through which a model instance keeps a cached resource: the
// pointer and the name it was asked for. The main thread reads the pointer
// every frame while a worker may replace it, so reads take the shared side
// of the holder's lock and changes the exclusive side.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "foundation/interface.h"

namespace varrowengine {

template <class T>
class CResourceRef {
public:
    CResourceRef() = default;
    ~CResourceRef() { Clear(); }
    CResourceRef(const CResourceRef&) = delete;
    CResourceRef& operator=(const CResourceRef&) = delete;

    // Empties the name and lets the object go.
    void Clear() {
        common::CInterfacePtr<T> dropped;
        std::unique_lock lock(m_lock);
        m_name.clear();
        dropped = std::move(m_object);
    }

    // A reference of its own to the object held now; empty when none.
    common::CInterfacePtr<T> Get() const {
        std::shared_lock lock(m_lock);
        return m_object;
    }
    std::string GetName() const {
        std::shared_lock lock(m_lock);
        return m_name;
    }

protected:
    void Set(common::CInterfacePtr<T> object, std::string name) {
        std::unique_lock lock(m_lock);
        m_object = std::move(object);
        m_name = std::move(name);
    }
    std::shared_mutex& GetLock() const { return m_lock; }
    // Read under GetLock().
    T* Peek() const { return m_object.Get(); }

private:
    common::CInterfacePtr<T> m_object;
    std::string m_name;
    mutable std::shared_mutex m_lock;
};

}  // namespace varrowengine
