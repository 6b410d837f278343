/*
 * Opens a named lock through the platform layer and tells whether this object is its first holder.
 */
#include "foundation/win32only/dualboot.h"

namespace win32only {

CDualBoot::~CDualBoot() { platform::services::CloseInstanceLock(m_lock); }

bool CDualBoot::Create(const std::string& name) {
    platform::services::CloseInstanceLock(m_lock);
    bool alreadyHeld = false;
    m_lock = platform::services::OpenInstanceLock(name, alreadyHeld);
    // A handle to a lock held elsewhere stays in m_lock, though the result is false.
    return m_lock != nullptr && !alreadyHeld;
}

}  // namespace win32only
