/*
 * Builds the module's path once, in the constructor; each Run turns it into a native shared-object
 * path for the platform layer to load.
 */
#include "foundation/win32only/tovar_run_patch.h"

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "platform/fs/path_map.h"
#include "platform/services/patch_module.h"

namespace win32only {

CTovarRunPatch::CTovarRunPatch() {
    filesystem::CFilePath path(mainsystem::GetGameFolder());
    // Removing first gives the same path whether or not the game folder already ends in a
    // separator.
    path.RemoveSeparator();
    path.AddSeparator();
    path.Append("TovarRunPatch.dll");
    m_path = path.GetPath();
}

int CTovarRunPatch::Run(void* instance, void* previousInstance, const char* commandLine, int showMode,
                        const char* idText) {
    const std::string native = platform::fs::ToNativePath(platform::services::SharedObjectNameForDll(m_path));
    return platform::services::RunPatchModule(native, instance, previousInstance, commandLine, showMode, idText);
}

}  // namespace win32only
