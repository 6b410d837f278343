// The main system a benchmark sets up so that the text service can load the
// installed font pack: it answers only the start-up settings, for a game
// whose code file is "bench.ain".
#pragma once

#include "foundation/main_system.h"

namespace benchparts {

class CFontBenchIni final : public IVant0Ini2 {
public:
    int GetIniFileVersion() override { return 1; }
    const char* GetGameName() override { return "bench"; }
    const char* GetRegName() override { return ""; }
    const char* GetCodeName() override { return "bench.ain"; }
    const char* GetDLLFolder() override { return ""; }
    const char* GetLoadDLL(int) override { return nullptr; }
    const char* GetSaveFolder() override { return ""; }
    bool IsUseJoypad() override { return false; }
    int GetViewWidth() override { return 1024; }
    int GetViewHeight() override { return 768; }
    int GetSubViewWidth() override { return 1024; }
    int GetSubViewHeight() override { return 768; }
};

class CFontBenchSystem final : public IMainSystem {
public:
    void* QueryInterface(const GUID& id) override {
        return IsEqualGUID(id, kIID_IVant0Ini2) ? static_cast<IVant0Ini2*>(&m_ini) : nullptr;
    }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    CFontBenchIni m_ini;
};

}  // namespace benchparts
