// The shared objects the runtime loaded itself, by name.
//
// Native-library, component and patch modules are loaded at start-up from
// explicit absolute paths only: a bare name would go through the system's
// search path, where anything planted earlier in it would be loaded instead.
// Later look-ups see only the modules registered here, never the rest of the
// process (the C library and its neighbours), so that a code file cannot
// name a system function and have it called.
//
// Main thread only: modules are loaded while the runtime boots and looked up
// while the script machine binds its libraries.
#pragma once

#include <string>

namespace platform::dl {

struct ModuleTag;
// A module of the registry; null means none.
using ModuleHandle = ModuleTag*;

// Loads the shared object at an absolute path (every symbol resolved now,
// none made visible to other modules) and registers it. False for a relative
// path, an empty one or one holding a 0 byte, and when the object does not
// load. Loading a registered module again changes nothing and succeeds;
// another file of the same name is registered beside the first. On failure
// `reason`, when given, gets why (the loader's own words when it refused).
bool LoadModule(const std::string& absolutePath, std::string* reason = nullptr);

// The registered module loaded from that path (or from another path to the
// same file); null when none was.
ModuleHandle FindModuleAt(const std::string& absolutePath);

// The registered module whose file name matches, ignoring the case of ASCII
// letters and a "lib" prefix or ".so" suffix on either side: "Foo",
// "foo.so", "libFoo" and "libfoo.so" all find libFoo.so. Null when none
// matches; the first loaded wins when several do.
ModuleHandle FindModule(const std::string& name);

// A function that the module itself defines and exports under the name;
// null when it exports no such function. A name that only the module's
// dependencies define is not found.
void* FindExport(ModuleHandle module, const std::string& name);

// Unloads every module, the last loaded first. Nothing found earlier may be
// used afterwards.
void UnloadAllModules();

}  // namespace platform::dl
