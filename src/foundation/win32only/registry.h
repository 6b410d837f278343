// A registry key opened for reading. The keys come from the registry file of
// the platform layer (platform/services/registry.h).
#pragma once

#include <string>

#include "platform/services/registry.h"

namespace win32only {

inline constexpr platform::services::RegistryRoot HKEY_CLASSES_ROOT = platform::services::RegistryRoot::ClassesRoot;
inline constexpr platform::services::RegistryRoot HKEY_CURRENT_USER = platform::services::RegistryRoot::CurrentUser;
inline constexpr platform::services::RegistryRoot HKEY_LOCAL_MACHINE = platform::services::RegistryRoot::LocalMachine;
inline constexpr platform::services::RegistryRoot HKEY_USERS = platform::services::RegistryRoot::Users;

class CRegistry {
public:
    CRegistry() = default;
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;
    virtual ~CRegistry();

    // Closes an open key, then opens the sub-key (code-page text) for
    // reading; true when it exists.
    bool Open(platform::services::RegistryRoot root, const std::string& subKey);
    void Close();
    bool IsOpen() const { return m_key != nullptr; }

private:
    platform::services::RegistryKeyHandle m_key = nullptr;
};

}  // namespace win32only
