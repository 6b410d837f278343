// A script machine on stand-in services for the benchmarks: a temporary game
// folder with the assembled source as its code file, initialised and ready
// at main's first instruction, so that its functions run as nested calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/interface.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

namespace benchvm {

class CBenchMachine {
public:
    // `tag` names the temporary folder. Register the libraries the source
    // uses before constructing: its code file binds them during Init.
    // `debugMode` starts it as the debugger finds it: in debug mode, with a
    // debug file that names every function.
    CBenchMachine(const std::string& source, const char* tag, bool debugMode = false);
    ~CBenchMachine();
    CBenchMachine(const CBenchMachine&) = delete;
    CBenchMachine& operator=(const CBenchMachine&) = delete;

    // Empty when the machine is ready.
    const std::string& Error() const { return m_error; }
    vant3vm::CStrellVM& Vm() { return *m_vm.Get(); }
    // Everything the machine logged (its report of a failed call).
    std::string LastLog() const;

    // Runs the named function with one int argument; false when it did not
    // return an int (the machine's report is in the log).
    bool Call(const char* name, int32_t argument, int32_t& result);

private:
    std::filesystem::path m_folder;
    vmhost::SHostServices m_services;
    vmhost::CHostOutputLog m_log;
    vmhost::CHostMainSystem m_system;
    common::CInterfacePtr<vant3vm::CStrellVM> m_vm;
    std::string m_error;
};

}  // namespace benchvm
