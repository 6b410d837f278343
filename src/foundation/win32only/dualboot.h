// The single-instance guard: a named lock held for the life of the object.
#pragma once

#include <string>

#include "platform/services/instance_lock.h"

namespace win32only {

class CDualBoot {
public:
    CDualBoot() = default;
    CDualBoot(const CDualBoot&) = delete;
    CDualBoot& operator=(const CDualBoot&) = delete;
    virtual ~CDualBoot();

    // Lets a held lock go, then asks for the named one. True when this is
    // the first holder; false when another holder (in this process or
    // another) has it, or the lock cannot be made. What was obtained is
    // kept until the object goes or Create is called again.
    bool Create(const std::string& name);

private:
    platform::services::InstanceLockHandle m_lock = nullptr;
};

}  // namespace win32only
