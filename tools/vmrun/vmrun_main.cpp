// vmrun [--load MODULE]... FILE: runs a code file on stand-in services in
// log mode and prints the log (error notices, the script error dialog,
// everything the script writes to the log) to standard output as UTF-8. The
// run ends when the script halts: at the end of main or at a script error.
//
// The code file's folder is the game folder and its "SaveData" folder the
// save folder. The machine's own libraries are served; each --load names a
// native-library module (a shared object, by absolute path) that serves the
// library of its name. Log mode answers every error dialog with "continue".
//
// Exit code: 0 after the run, 1 when the machine could not start or a
// module did not load, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/usernotice.h"
#include "platform/dl/module_registry.h"
#include "platform/text/codepage.h"
#include "vm/hashmap_library.h"
#include "vm/math_library.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vmrun [--load MODULE.so]... FILE.ain\n");
    return 2;
}

// The process-wide state the shell's components would make: the archive
// factory, the random generators and the hash maps, for as long as the run.
class CRunState {
public:
    CRunState() {
        (void)qpkfactory::CreateQPKFactory();
        math::CreateRandomGenerators();
        vant3vm::CreateHashMapLibrary();
    }
    ~CRunState() {
        vant3vm::DestroyHashMapLibrary();
        math::DestroyRandomGenerators();
        qpkfactory::ReleaseQPKFactory();
        platform::dl::UnloadAllModules();
    }
    CRunState(const CRunState&) = delete;
    CRunState& operator=(const CRunState&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> modules;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--load" && i + 1 < argc) {
            modules.emplace_back(argv[++i]);
        } else if (program.empty() && !arg.starts_with("--")) {
            program = arg;
        } else {
            return Usage();
        }
    }
    if (program.empty()) return Usage();
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(program, error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        std::fprintf(stderr, "vmrun: no such file: %s\n", program.c_str());
        return 2;
    }

    CRunState state;
    for (const std::string& module : modules) {
        if (!platform::dl::LoadModule(module)) {
            std::fprintf(stderr, "vmrun: cannot load %s\n", module.c_str());
            return 1;
        }
    }

    vmhost::SHostServices services;
    services.ini.codeName = filesystem::NativeToInternalPath(file.string());
    services.paths.gameFolder = filesystem::NativeToInternalPath(file.parent_path().string()) + "\\";
    services.paths.userDataFolder = services.paths.gameFolder;
    mainsystem::SetGameFolder(services.paths.gameFolder);
    const std::string saveFolder = services.paths.userDataFolder + services.ini.saveFolder + "\\";
    mainsystem::SetSaveFolder(saveFolder);
    // A folder that cannot be made shows up as the failure of the first save.
    (void)filesystem::CreateFolderTree(saveFolder);

    vmhost::CHostOutputLog log;
    log.writer = [](const std::string& text) {
        std::fputs(platform::text::CodePageToUtf8Lossy(text).c_str(), stdout);
    };
    vmhost::CHostMainSystem system(services, &log);
    mainsystem::SetMainSystem(&system);
    usernotice::SetLogMode(true);
    vant3vm::RegisterVMLibraries();

    int status = 1;
    {
        common::CInterfacePtr<vant3vm::CStrellVM> vm(new vant3vm::CStrellVM());
        // The libraries reach the machine as the process's running one.
        vant3vm::SetRunningVM(vm.Get());
        // Without a window there is nothing to wait for once the script has
        // halted.
        vant3vm::CStrellVM* machine = vm.Get();
        services.winMsg.hook = [machine](bool) { return machine->IsRunning(); };
        if (vm->Init(&system, &services.initModules)) {
            vm->Run();
            status = 0;
        }
        services.winMsg.hook = nullptr;
        vant3vm::SetRunningVM(nullptr);
    }
    std::fflush(stdout);
    ResetOutputLog();
    mainsystem::SetMainSystem(nullptr);
    mainsystem::SetSaveFolder(std::string());
    return status;
}
