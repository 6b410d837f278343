#include "platform/dl/module_registry.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <memory>
#include <utility>
#include <vector>

namespace platform::dl {

namespace {

struct SModule {
    std::string path;  // as loaded
    std::string fileName;
    std::string key;  // the file name as names are matched against it
    void* handle = nullptr;
    link_map* map = nullptr;
};

std::vector<std::unique_ptr<SModule>>& Modules() {
    static std::vector<std::unique_ptr<SModule>> modules;
    return modules;
}

bool HasZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string LowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Lower case, without a ".so" suffix; a "lib" prefix is dealt with when two
// keys are compared, since "lib" may be part of a name on either side.
std::string MatchKey(const std::string& name) {
    std::string key = LowerAscii(name);
    if (EndsWith(key, ".so")) key.resize(key.size() - 3);
    return key;
}

bool KeysMatch(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    return a == b || "lib" + a == b || a == "lib" + b;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SModule* FindByHandle(void* handle) {
    for (const auto& module : Modules())
        if (module->handle == handle) return module.get();
    return nullptr;
}

}  // namespace

bool LoadModule(const std::string& absolutePath, std::string* reason) {
    const auto refuse = [reason](std::string text) {
        if (reason) *reason = std::move(text);
        return false;
    };
    if (absolutePath.empty() || absolutePath.front() != '/' || HasZeroByte(absolutePath))
        return refuse("not an absolute path");
    const std::string fileName = FileNameOf(absolutePath);
    if (fileName.empty()) return refuse("no file name");
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's own words, without the path the caller already has.
        const char* error = dlerror();
        std::string text = error ? error : "the loader gives no reason";
        if (text.compare(0, absolutePath.size() + 2, absolutePath + ": ") == 0) text.erase(0, absolutePath.size() + 2);
        return refuse(std::move(text));
    }
    if (FindByHandle(handle) != nullptr) {
        // Already ours: give back the count this dlopen added.
        dlclose(handle);
        return true;
    }
    // Another file of the same name is a module of its own: both are kept,
    // and a look-up by name finds the first.
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        dlclose(handle);
        return refuse("the loader gives no link map for it");
    }
    auto module = std::make_unique<SModule>();
    module->path = absolutePath;
    module->fileName = fileName;
    module->key = MatchKey(fileName);
    module->handle = handle;
    module->map = map;
    Modules().push_back(std::move(module));
    return true;
}

ModuleHandle FindModule(const std::string& name) {
    if (HasZeroByte(name)) return nullptr;
    const std::string key = MatchKey(name);
    for (const auto& module : Modules())
        if (KeysMatch(key, module->key)) return reinterpret_cast<ModuleHandle>(module.get());
    return nullptr;
}

ModuleHandle FindModuleAt(const std::string& absolutePath) {
    for (const auto& module : Modules())
        if (module->path == absolutePath) return reinterpret_cast<ModuleHandle>(module.get());
    // The same file loaded under another path is the same module.
    void* handle = absolutePath.empty() || absolutePath.front() != '/' || HasZeroByte(absolutePath)
                       ? nullptr
                       : dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    dlclose(handle);
    return reinterpret_cast<ModuleHandle>(FindByHandle(handle));
}

void* FindExport(ModuleHandle handle, const std::string& name) {
    if (handle == nullptr || name.empty() || HasZeroByte(name)) return nullptr;
    const SModule* module = nullptr;
    for (const auto& candidate : Modules())
        if (reinterpret_cast<ModuleHandle>(candidate.get()) == handle) module = candidate.get();
    if (module == nullptr) return nullptr;

    dlerror();
    void* address = dlsym(module->handle, name.c_str());
    if (address == nullptr) return nullptr;
    // dlsym searches the module's dependencies too, so the C library's
    // functions would be found through any module; only a function the
    // module defines itself counts.
    Dl_info info{};
    void* owner = nullptr;
    if (dladdr1(address, &info, &owner, RTLD_DL_LINKMAP) == 0 || owner != module->map) return nullptr;
    // A data export of that name would be "called" as code.
    void* entry = nullptr;
    if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr || info.dli_saddr != address) {
        return nullptr;
    }
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
#if __ELF_NATIVE_CLASS == 64
    if (ELF64_ST_TYPE(symbol->st_info) != STT_FUNC) return nullptr;
#else
    if (ELF32_ST_TYPE(symbol->st_info) != STT_FUNC) return nullptr;
#endif
    return address;
}

void UnloadAllModules() {
    auto& modules = Modules();
    while (!modules.empty()) {
        dlclose(modules.back()->handle);
        modules.pop_back();
    }
}

}  // namespace platform::dl
