// The script's "InstallInfo" library: whether another game of the maker is
// installed (its key in the registry file), and the edition of the running
// game, read from its registry name in the start-up ini.
#pragma once

#include <string>

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace installinfo {

enum EInstallInfoFunction : unsigned {
    kInstallIsInstalled = 0,
    kInstallGetEditionKind = 1,
    kInstallFunctionCount = 2,
};

// True when the game's key exists under the maker's names, for the machine
// or the user.
bool IsInstalled(const std::string& gameKey);
// 2 for a registry name whose last part begins with "DL", else 1; 0 without
// the start-up settings.
int32_t GetEditionKind();

void InstallInfoDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterInstallInfoLibrary();

}  // namespace installinfo
