/*
 * Answers two script questions afresh on each call: whether a game's registry key opens under one
 * of four folders, and which edition is running, judged from the start-up ini's registry name.
 */
#include "shell/libraries/os/install_info_library.h"

#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "foundation/win32only/registry.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace installinfo {

bool IsInstalled(const std::string& gameKey) {
    using win32only::HKEY_CURRENT_USER;
    using win32only::HKEY_LOCAL_MACHINE;
    const struct {
        platform::services::RegistryRoot root;
        const char* folder;
    } places[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\BrimwellGames\\"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Brimwell\\"},
        {HKEY_CURRENT_USER, "SOFTWARE\\BrimwellGames\\"},
        {HKEY_CURRENT_USER, "SOFTWARE\\Brimwell\\"},
    };
    // The first key that opens settles the answer. The game key is appended straight to the
    // folder, which is why the folders end in a backslash.
    for (const auto& place : places) {
        win32only::CRegistry key;
        if (key.Open(place.root, place.folder + gameKey)) return true;
    }
    return false;
}

int32_t GetEditionKind() {
    IVant0Ini2* ini = mainsystem::QueryService<IVant0Ini2>(kIID_IVant0Ini2);
    if (!ini) return 0;
    const char* name = ini->GetRegName();
    const std::string last = common::GetFileName(name ? name : "");
    // A last part of "DLGame" matches in its first two letters and gives 2; "Game" gives 1. A null
    // name is taken as empty, and an empty or one-letter name compares unequal to the prefix, so
    // it gives 1 as well.
    return last.compare(0, 2, "DL") == 0 ? 2 : 1;
}

void InstallInfoDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    switch (index) {
    case kInstallIsInstalled: result->SetBool(IsInstalled(vant3vm::StringArg(args, 0))); return;
    case kInstallGetEditionKind: result->SetInt(GetEditionKind()); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterInstallInfoLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("InstallInfo", &InstallInfoDispatch));
}

}  // namespace installinfo
