/*
 * Assembles a small script into a code file in a new temporary folder and starts a virtual machine
 * on it. Both entry points share one start routine. One keeps a single machine for the whole
 * process and hands it out started, without running the script; the other runs the script on a
 * temporary machine, copies out the image it saved to memory storage, then releases the machine
 * and deletes its folder.
 */
#include "resume_image_machine.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "ain/assembler.h"
#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "vm/memory_storage.h"
#include "vm/vm.h"
#include "vmrun/host_services.h"

namespace resumefuzz {
namespace {

// main calls work with 3 on the stack, so the save happens one call deep, while main's local t is
// still live. The global page and index 0 together form the reference argument, naming result, the
// first global.
const char* const kProgram = R"(
struct P
    member int x = 0
    member string s = ""
end
global int result
global P p
global array<int> list
library system
    function int ResumeSave(string tag, string name, ref int result)
    function int ResumeLoad(string tag, string name)
end
function int main()
    var string t = "local"
    Push 3
    CallFunc work
    Push 0
    Return
end
function int work(int n)
    var P q
    NewString "key"
    NewString "<memory>seed"
    PushGlobalPage
    Push 0
    CallHll system.ResumeSave, 0
    Return
end
)";

// One machine with its services and code folder.
struct SMachine {
    vmhost::SHostServices services;
    // Built from services, so it must stay declared after it; vm comes later still and is
    // therefore destroyed before both.
    vmhost::CHostMainSystem system{services};
    common::CInterfacePtr<vant3vm::CStrellVM> vm;
    std::filesystem::path folder;
};

bool Start(SMachine& m) {
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    aintools::SAssembleOptions options;
    options.codePage = 936;
    if (!aintools::Assemble(kProgram, file, error, options)) return false;
    std::error_code failure;
    m.folder = std::filesystem::temp_directory_path(failure) /
                                         ("resume-fuzz-" + std::to_string(std::random_device()()));
    // A folder that is there already is another's: it is neither used nor removed.
    if (failure || !std::filesystem::create_directories(m.folder, failure)) {
        // Both cleanups skip an empty path, so clearing it keeps them from deleting the other
        // folder.
        m.folder.clear();
        return false;
    }
    const std::string internal = filesystem::NativeToInternalPath(m.folder.string());
    const std::string code = internal + "\\code.ain";
    if (!filesystem::WriteFileAll(code, file.data(), static_cast<uint32_t>(file.size()))) return false;
    m.services.ini.codeName = code;
    m.services.paths.gameFolder = internal + "\\";
    m.services.paths.userDataFolder = internal + "\\";
    mainsystem::SetGameFolder(m.services.paths.gameFolder);
    usernotice::SetLogMode(false);
    m.vm = common::CInterfacePtr<vant3vm::CStrellVM>(new vant3vm::CStrellVM());
    vant3vm::CStrellVM* machine = m.vm.Get();
    // Without a window nothing is waited for once the script has halted.
    m.services.winMsg.hook = [machine](bool) { return machine->IsRunning(); };
    return m.vm->Init(&m.system, &m.services.initModules);
}

// The process's machine, never destroyed; its folder goes at exit all the same.
SMachine* g_processMachine = nullptr;

void RemoveProcessMachineFolder() {
    std::error_code ignored;
    if (!g_processMachine->folder.empty()) std::filesystem::remove_all(g_processMachine->folder, ignored);
}

}  // namespace

vant3vm::CStrellVM* GetMachine() {
    // Runs once, so a failed start is remembered and later calls return null without retrying.
    static SMachine* machine = [] {
        g_processMachine = new SMachine();
        const bool started = Start(*g_processMachine);
        // Registered even after a failed start, which may already have created the folder.
        std::atexit(RemoveProcessMachineFolder);
        return started ? g_processMachine : nullptr;
    }();
    return machine ? machine->vm.Get() : nullptr;
}

std::vector<uint8_t> RunAndTakeSavedImage() {
    SMachine m;
    std::vector<uint8_t> image;
    if (Start(m)) {
        m.vm->Run();
        if (!m.vm->GetMemoryStorage().Read("<memory>seed", image, false)) image.clear();
    }
    // The hook captured a raw pointer to the machine, so it goes before the machine is released.
    m.services.winMsg.hook = nullptr;
    m.vm.Reset();
    std::error_code ignored;
    if (!m.folder.empty()) std::filesystem::remove_all(m.folder, ignored);
    return image;
}

}  // namespace resumefuzz
