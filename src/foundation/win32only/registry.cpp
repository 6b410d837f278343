#include "foundation/win32only/registry.h"

#include "platform/text/codepage.h"

namespace win32only {

CRegistry::~CRegistry() { Close(); }

bool CRegistry::Open(platform::services::RegistryRoot root, const std::string& subKey) {
    Close();
    std::string utf8;
    // A key name that has no UTF-8 form cannot be listed in the file.
    if (!platform::text::CodePageToUtf8(subKey, utf8)) return false;
    m_key = platform::services::OpenRegistryKey(root, utf8);
    return m_key != nullptr;
}

void CRegistry::Close() {
    platform::services::CloseRegistryKey(m_key);
    m_key = nullptr;
}

}  // namespace win32only
