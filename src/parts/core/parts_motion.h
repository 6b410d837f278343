// The named parts motions of the game's main EX data: key-framed states that
// the script applies to a component at a time. Until they are read, the
// store loads with no motion, and a motion applied by name finds none and
// changes nothing.
#pragma once

#include <cstdint>
#include <string>

namespace partsengine {

class CGUIComponent;

class CPartsMotionStore {
public:
    CPartsMotionStore() = default;
    virtual ~CPartsMotionStore() = default;
    CPartsMotionStore(const CPartsMotionStore&) = delete;
    CPartsMotionStore& operator=(const CPartsMotionStore&) = delete;

    bool Load() { return true; }
    // False when no motion has the name.
    bool Apply(CGUIComponent& component, const std::string& name, int32_t time, int32_t option) {
        (void)component;
        (void)name;
        (void)time;
        (void)option;
        return false;
    }
};

}  // namespace partsengine
