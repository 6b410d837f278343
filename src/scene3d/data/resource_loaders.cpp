// The typed getters of the resource manager: each cached kind goes through
// its cache's GetOrLoad with a loader that reads the resource's bytes (loose
// file in debug mode, else the archive's ZLB container) and builds the
// object with its own reader. The first load of a key decides the object
// every later request gets, until a purge drops it.
#include <utility>

#include "scene3d/data/definition_store.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/resource_manager.h"

namespace varrowengine {

common::CInterfacePtr<CMotionData> CResourceManager::GetMotion(const std::string& model, const std::string& motion) {
    const std::string key = model + "/" + motion;
    return m_motionCache.GetOrLoad(key, [&]() -> common::CInterfacePtr<CMotionData> {
        CResourceData data;
        if (!ReadResourceData(MakeMotionFileName(model, motion), data) || !data.IsPresent()) return {};
        common::CInterfacePtr<CMotionData> object(new CMotionData(key, &m_motionCache));
        IEXTreeReader* tree = m_definitions ? m_definitions->FindTree(model) : nullptr;
        if (!object->Load(data.GetData(), data.GetSize(), tree)) return {};
        return object;
    });
}

}  // namespace varrowengine
