// The hand-off to an optional patch module in the game folder.
//
// A patch DLL of the Windows runtime cannot run here; a patch module written
// for this runtime is a shared object named as the DLL with ".so" in place
// of ".dll", loaded by its absolute path only (a bare name would search the
// system's paths, where anything planted earlier would be loaded instead),
// and unloaded again after the call.
#pragma once

#include <string>

namespace platform::services {

// "Name.dll" → "Name.so" (any case of ".dll"); other names unchanged.
std::string SharedObjectNameForDll(const std::string& name);

// The patch entry point: int RunPatch(void* instance, void* previousInstance,
// const char* commandLine, int showMode, const char* idText).
using RunPatchFunction = int (*)(void*, void*, const char*, int, const char*);

// Loads the shared object at the native absolute path, calls its "RunPatch"
// with the values and unloads it. 0 when the path is not absolute, the
// object does not load or it has no "RunPatch"; else what RunPatch returned.
int RunPatchModule(const std::string& nativePath, void* instance, void* previousInstance, const char* commandLine,
                   int showMode, const char* idText);

}  // namespace platform::services
