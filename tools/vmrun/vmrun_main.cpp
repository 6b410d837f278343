// vmrun FILE: runs a code file on stand-in services in log mode and prints
// the log (error notices, the script error dialog, everything the script
// writes to the log) to standard output as UTF-8. The run ends when the
// script halts: at the end of main or at a script error.
//
// Exit code: 0 after the run, 1 when the machine could not start, 2 for a
// wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "platform/text/codepage.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vmrun FILE.ain\n");
        return 2;
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(argv[1], error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        std::fprintf(stderr, "vmrun: no such file: %s\n", argv[1]);
        return 2;
    }

    vmhost::SHostServices services;
    services.ini.codeName = filesystem::NativeToInternalPath(file.string());
    services.paths.gameFolder = filesystem::NativeToInternalPath(file.parent_path().string()) + "\\";
    mainsystem::SetGameFolder(services.paths.gameFolder);

    vmhost::CHostOutputLog log;
    log.writer = [](const std::string& text) {
        std::fputs(platform::text::CodePageToUtf8Lossy(text).c_str(), stdout);
    };
    vmhost::CHostMainSystem system(services, &log);
    mainsystem::SetMainSystem(&system);
    usernotice::SetLogMode(true);

    int status = 1;
    {
        common::CInterfacePtr<vant3vm::CStrellVM> vm(new vant3vm::CStrellVM());
        // Without a window there is nothing to wait for once the script has
        // halted.
        vant3vm::CStrellVM* machine = vm.Get();
        services.winMsg.hook = [machine](bool) { return machine->IsRunning(); };
        if (vm->Init(&system, &services.initModules)) {
            vm->Run();
            status = 0;
        }
        services.winMsg.hook = nullptr;
    }
    std::fflush(stdout);
    ResetOutputLog();
    mainsystem::SetMainSystem(nullptr);
    return status;
}
