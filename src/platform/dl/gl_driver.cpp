#include "platform/dl/gl_driver.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform::dl {

namespace {

int CollectDriverPaths(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/dri/") != nullptr)
        static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
    return 0;
}

}  // namespace

void KeepGlDriverLoaded() {
    // Collected first: dlopen must not run inside the iteration, which holds
    // the loader's lock.
    std::vector<std::string> paths;
    dl_iterate_phdr(&CollectDriverPaths, &paths);
    for (const std::string& path : paths) {
        // RTLD_NOLOAD takes a reference to the loaded object and loads
        // nothing; the handle is never closed, and RTLD_NODELETE keeps the
        // object (and what it needs) even past more closes than opens.
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace platform::dl
