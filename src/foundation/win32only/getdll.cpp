/*
 * Finds an already loaded module by its DLL name, then looks up exports in it.
 */
#include "foundation/win32only/getdll.h"

#include "platform/services/patch_module.h"

namespace win32only {

bool CGetDLL::Get(const std::string& name) {
    // A failed lookup replaces an earlier module with null, so GetExport then gives null too.
    m_module = platform::dl::FindModule(platform::services::SharedObjectNameForDll(name));
    return m_module != nullptr;
}

void* CGetDLL::GetExport(const std::string& name) const {
    return m_module ? platform::dl::FindExport(m_module, name) : nullptr;
}

}  // namespace win32only
