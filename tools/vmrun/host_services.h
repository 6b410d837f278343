// Stand-ins for the main system's services that the script machine looks up,
// for running a code file without the shell: the command-line runner uses
// them, and the tests reuse them through their fake main system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/main_system.h"
#include "settings_main_system.h"

namespace vmhost {

// Answers true `trueAnswers` times, then false for good (the window is
// quitting); a negative count answers true for ever. The hook, when set, is
// called before each answer and may end the answers early by returning false.
class CScriptedWinMsg final : public IWinMsg {
public:
    int trueAnswers = -1;
    std::function<bool(bool breakOnInput)> hook;
    int calls = 0;
    int callsWithBreakOnInput = 0;

    bool Pump(bool breakOnInput) override;

private:
    bool m_quit = false;
};

// Counts the shutdowns; afterwards the linked pump answers false.
class CHostShutdown final : public IShutdown {
public:
    int calls = 0;
    CScriptedWinMsg* pump = nullptr;

    void Shutdown() override;
};

class CHostPaths final : public IDodudPath {
public:
    std::string gameFolder;
    std::string userDataFolder;

    const char* GetGameFolder() override { return gameFolder.c_str(); }
    const char* GetGameFolder2() override { return gameFolder.c_str(); }
    const char* GetUserDataFolder() override { return userDataFolder.c_str(); }
};

class CHostIni final : public IVant0Ini2 {
public:
    std::string gameName;
    std::string codeName = "code.ain";
    std::string saveFolder = "SaveData";

    int GetIniFileVersion() override { return 1; }
    const char* GetGameName() override { return gameName.c_str(); }
    const char* GetRegName() override { return ""; }
    const char* GetCodeName() override { return codeName.c_str(); }
    const char* GetDLLFolder() override { return "DLL"; }
    const char* GetLoadDLL(int) override { return nullptr; }
    const char* GetSaveFolder() override { return saveFolder.c_str(); }
    bool IsUseJoypad() override { return false; }
    int GetViewWidth() override { return 1280; }
    int GetViewHeight() override { return 720; }
    int GetSubViewWidth() override { return 1280; }
    int GetSubViewHeight() override { return 720; }
};

class CHostDebugMode final : public IDebugMode {
public:
    bool on = false;
    bool IsDebugMode() override { return on; }
};

// Debug information with a chosen function count and nothing else.
class CHostDebugFile final : public IDebugFile {
public:
    int functionCount = 0;
    int32_t GetFunctionCount() const override { return functionCount; }

    void GetSourcePosition(int32_t, int32_t* file, int32_t* line) const override {
        if (file) *file = -1;
        if (line) *line = -1;
    }
    bool GetCodeAddress(int32_t, int32_t, int32_t*) const override { return false; }
    int32_t GetStructCount() const override { return 0; }
    const IDebugFileStruct* GetStruct(int32_t) const override { return nullptr; }
    const IDebugFileFunction* FindFunction(const char*) const override { return nullptr; }
    const IDebugFileFunction* GetFunction(int32_t) const override { return nullptr; }
    int32_t GetFileCount() const override { return 0; }
    const char* GetFileName(int32_t) const override { return nullptr; }
    IMemory* GetFileText(int32_t) const override { return nullptr; }
    int32_t GetVarSourceCount(int32_t) const override { return 0; }
    const IDebugFileVarSource* GetVarSource(int32_t, int32_t) const override { return nullptr; }
    bool HasIntConstant(const char*) const override { return false; }
    int32_t GetIntConstant(const char*) const override { return 0; }
    bool HasFloatConstant(const char*) const override { return false; }
    float GetFloatConstant(const char*) const override { return 0.0f; }
    bool HasStringConstant(const char*) const override { return false; }
    const char* GetStringConstant(const char*) const override { return nullptr; }
    bool HasBoolConstant(const char*) const override { return false; }
    bool GetBoolConstant(const char*) const override { return false; }
};

class CHostGameVersion final : public IGameVersion {
public:
    int version = 100;
    std::vector<int> setVersions;

    void SetVersion(int value) override;
    int GetVersion() override { return version; }
};

class CHostTimer final : public ITimer {
public:
    uint32_t now = 0;
    uint32_t GetTime() override { return now; }
};

class CHostInitModules final : public IInitMainSystem {
public:
    bool result = true;
    int calls = 0;

    bool InitModules() override;
};

// The output-log sink: every text of the log line, in order; the writer,
// when set, gets each text as it comes.
using CHostOutputLog = toolsupport::CRecordingOutputLog;

// Every service the machine looks up, ready to be offered under its GUID.
struct SHostServices {
    CScriptedWinMsg winMsg;
    CHostShutdown shutdown;
    CHostPaths paths;
    CHostIni ini;
    CHostDebugMode debugMode;
    CHostDebugFile debugFile;
    CHostGameVersion gameVersion;
    CHostTimer timer;
    CHostInitModules initModules;

    SHostServices() { shutdown.pump = &winMsg; }
    SHostServices(const SHostServices&) = delete;
    SHostServices& operator=(const SHostServices&) = delete;

    // Each service with its GUID, in the order the machine looks them up.
    std::vector<std::pair<GUID, void*>> List();
};

// A main system offering the host services and, when given, the output-log
// sink.
class CHostMainSystem final : public IMainSystem {
public:
    explicit CHostMainSystem(SHostServices& services, CHostOutputLog* log = nullptr);

    void* QueryInterface(const GUID& id) override;
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    std::vector<std::pair<GUID, void*>> m_services;
};

}  // namespace vmhost
