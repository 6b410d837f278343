// Binding the native libraries a code file names: each one is either a
// built-in library of the runtime, found by name in a fixed table and served
// by one dispatcher, or a shared object the runtime loaded at start-up, whose
// functions are then found one by one by name.
//
// Every name of the table is served from the start: a library whose module
// is not built yet answers every function with the invalid value, which the
// CallHll instruction reports as a failed call. A module serves its library
// by registering its dispatcher here at start-up, before the script machine
// loads its code file.
#pragma once

#include <string>

#include "vm/ain_file.h"  // HLLDispatcher

namespace hllbinder {

// One library name while the code file's libraries are bound.
class CHLLBinder {
public:
    explicit CHLLBinder(std::string name);
    virtual ~CHLLBinder();

    // The dispatcher of the built-in library whose name equals the binder's
    // (exact bytes, case included); null for any other name.
    vant3vm::HLLDispatcher FindDispatcher() const;

private:
    std::string m_name;
};

// Serves the built-in library of that name (one of the table's names) with
// the dispatcher from now on; null puts the placeholder back. False, with
// nothing changed, for a name outside the table. Libraries already bound keep
// the dispatcher they were bound to.
bool RegisterDispatcher(const std::string& name, vant3vm::HLLDispatcher dispatcher);

// The placeholder of libraries whose module is not built yet: the invalid
// value for every function.
void UnservedLibraryDispatcher(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

// While one lives, loading a code file binds nothing and every dispatcher
// and function address stays null. For tools that only read code files (a
// dumper, a disassembler), which run where no game module is loaded.
class CSkipLibraryBinding {
public:
    CSkipLibraryBinding();
    ~CSkipLibraryBinding();
    CSkipLibraryBinding(const CSkipLibraryBinding&) = delete;
    CSkipLibraryBinding& operator=(const CSkipLibraryBinding&) = delete;
};

}  // namespace hllbinder

namespace vant3vm {

// Binds every library of the file in file order. All are bound before
// anything is reported, so that one notice lists every library that no
// loaded module serves and every function its module lacks; that notice
// makes the binding fail. Called at the end of loading.
bool BindLibraries(CAinFile& file);

// Runs a built-in library's function: its dispatcher writes a fresh value,
// which is then moved into `result` (the temporary is left empty, so nothing
// it held is released twice). False, with `result` untouched, when the
// library has no dispatcher.
bool CallDispatcher(const SHLLLibrary& library, SVMValue& result, unsigned index, SHLLArg** args);

}  // namespace vant3vm
