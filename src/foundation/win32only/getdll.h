// A module the runtime has loaded already, found by its name to look up its
// exports. The module is neither loaded nor freed here.
#pragma once

#include <string>

#include "platform/dl/module_registry.h"

namespace win32only {

class CGetDLL {
public:
    CGetDLL() = default;
    CGetDLL(const CGetDLL&) = delete;
    CGetDLL& operator=(const CGetDLL&) = delete;
    virtual ~CGetDLL() = default;

    // The loaded module of the name ("Name.dll" finds Name.so and
    // libName.so); false when none is loaded.
    bool Get(const std::string& name);
    // The export of the module; null without a module or export.
    void* GetExport(const std::string& name) const;
    platform::dl::ModuleHandle GetHandle() const { return m_module; }

private:
    platform::dl::ModuleHandle m_module = nullptr;
};

}  // namespace win32only
