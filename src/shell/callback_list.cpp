#include "shell/callback_list.h"

#include <utility>

namespace mainsystem {

CSetCallback::~CSetCallback() { ReleaseAll(); }

void CSetCallback::Add(IInterface* object) {
    if (object) m_objects.push_back(object);
}

void CSetCallback::ReleaseAll() {
    // The list is taken first: a release that registers a new object (or
    // releases the list again) must not disturb the walk.
    std::vector<IInterface*> objects;
    objects.swap(m_objects);
    for (IInterface* object : objects) object->Release();
}

}  // namespace mainsystem
