/*
 * Spells a DLL's name as a shared object's and runs such an object's one entry point, with the
 * load and unload around the call.
 */
#include "platform/services/patch_module.h"

#include <dlfcn.h>

namespace platform::services {

std::string SharedObjectNameForDll(const std::string& name) {
    static constexpr char kDll[] = ".dll";
    // Too short for the suffix; size() - 4 below would wrap around.
    if (name.size() < 4) return name;
    const size_t at = name.size() - 4;
    for (size_t i = 0; i < 4; ++i) {
        char c = name[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kDll[i]) return name;
    }
    return name.substr(0, at) + ".so";
}

int RunPatchModule(const std::string& nativePath, void* instance, void* previousInstance, const char* commandLine,
                   int showMode, const char* idText) {
    // dlopen reads a C string, so a NUL inside the path would cut it short and name another file.
    if (nativePath.empty() || nativePath[0] != '/' || nativePath.find('\0') != std::string::npos) return 0;
    void* module = ::dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return 0;
    int result = 0;
    if (void* symbol = ::dlsym(module, "RunPatch")) {
        auto run = reinterpret_cast<RunPatchFunction>(symbol);
        result = run(instance, previousInstance, commandLine, showMode, idText);
    }
    ::dlclose(module);
    return result;
}

}  // namespace platform::services
