// The hand-off to an optional patch module in the game folder, run once at
// start-up. A missing module is the normal case and answers 0.
#pragma once

#include <string>

namespace win32only {

class CTovarRunPatch {
public:
    // The path: the game folder with one separator and "TovarRunPatch.dll".
    CTovarRunPatch();
    CTovarRunPatch(const CTovarRunPatch&) = delete;
    CTovarRunPatch& operator=(const CTovarRunPatch&) = delete;
    virtual ~CTovarRunPatch() = default;

    const std::string& GetPath() const { return m_path; }

    // Loads the module at the path (its ".so" form), calls its RunPatch with
    // the values, unloads it and returns RunPatch's result; 0 when the module
    // or its RunPatch is missing.
    int Run(void* instance, void* previousInstance, const char* commandLine, int showMode, const char* idText);

private:
    std::string m_path;
};

}  // namespace win32only
