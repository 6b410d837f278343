#include "foundation/win32only/registry.h"

#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/told_lines.h"
#include "platform/text/codepage.h"

namespace win32only {

CRegistry::~CRegistry() { Close(); }

bool CRegistry::Open(platform::services::RegistryRoot root, const std::string& subKey) {
    Close();
    std::string utf8;
    // A key name that has no UTF-8 form cannot be listed in the file.
    if (!platform::text::CodePageToUtf8(subKey, utf8)) return false;
    std::string refused;
    m_key = platform::services::OpenRegistryKey(root, utf8, &refused);
    // A refused file is told once, not at each of the keys a game asks for.
    static common::CToldLines told;
    const std::string file = platform::services::RegistryFilePath();
    if (refused.empty()) {
        told.Forget(file);
    } else if (told.First(file, refused)) {
        WriteLogLine(filesystem::ReadFailureLine(filesystem::NativeToInternalPath(file), refused));
    }
    return m_key != nullptr;
}

void CRegistry::Close() {
    platform::services::CloseRegistryKey(m_key);
    m_key = nullptr;
}

}  // namespace win32only
