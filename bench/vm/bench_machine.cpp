#include "bench_machine.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "tools/ain/assembler.h"
#include "vm/ain_file.h"
#include "vm/hll_values.h"

namespace benchvm {

CBenchMachine::CBenchMachine(const std::string& source, const char* tag, bool debugMode)
    : m_system(m_services, &m_log) {
    std::error_code error;
    // The object's address keeps the folders of machines alive together under one tag apart.
    m_folder = std::filesystem::temp_directory_path(error) /
               (std::string("tovar_") + tag + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(m_folder / "SaveData", error);
    std::vector<uint8_t> file;
    aintools::SAssembleError assembleError;
    if (!aintools::Assemble(source, file, assembleError)) {
        m_error = assembleError.ToString();
        return;
    }
    // The assembled bytes are loaded once more only to count their functions for the debug file.
    if (debugMode) {
        vant3vm::CAinFile counted;
        counted.LoadFromMemory(file.data(), file.size(), "count");
        m_services.debugMode.on = true;
        m_services.debugFile.functionCount = static_cast<int>(counted.functions.size());
    }
    const std::filesystem::path code = m_folder / "code.ain";
    if (std::FILE* out = std::fopen(code.string().c_str(), "wb")) {
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        // fclose flushes buffered bytes, so a full disk may show only here; it runs even after a
        // short write.
        if (std::fclose(out) != 0 || !written) m_error = "the code file was not written";
    }
    const std::string folder = filesystem::NativeToInternalPath(m_folder.string()) + "\\";
    m_services.ini.codeName = filesystem::NativeToInternalPath(code.string());
    m_services.paths.gameFolder = folder;
    m_services.paths.userDataFolder = folder;
    mainsystem::SetMainSystem(&m_system);
    mainsystem::SetGameFolder(folder);
    usernotice::SetLogMode(true);
    m_vm.Attach(new vant3vm::CStrellVM());
    m_vm->SetIdleWait([](int) {});
    if (m_error.empty() && !m_vm->Init(&m_system, &m_services.initModules)) m_error = "Init failed";
}

CBenchMachine::~CBenchMachine() {
    // The VM goes first, while the main system and the folder still exist.
    m_vm.Reset();
    ResetOutputLog();
    mainsystem::SetMainSystem(nullptr);
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

std::string CBenchMachine::LastLog() const {
    std::string all;
    for (const std::string& text : m_log.texts) all += text;
    return all;
}

// An unknown name leaves `result` untouched; a non-int return still overwrites it, so check the
// returned flag first.
bool CBenchMachine::Call(const char* name, int32_t argument, int32_t& result) {
    const vant3vm::SFunction* function = m_vm->GetAinFile().FindFunction(name);
    if (!function) return false;
    std::vector<vant3vm::SVMValue> args(1);
    args[0].SetInt(argument);
    const vant3vm::SHLLArg value = m_vm->RunMethod(function->number, -1, args);
    result = value.GetInt();
    return value.type.code == vant3vm::kTypeInt;
}

}  // namespace benchvm
