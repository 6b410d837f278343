// A main system for benchmarks and fuzz targets that run modules without the
// shell: it answers the start-up settings it is given, and an output log
// when given one, and nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/main_system.h"

namespace toolsupport {

struct SStartSettings {
    int iniVersion = 0;
    std::string gameName;
    std::string codeName = "code.ain";
    int viewWidth = 640;
    int viewHeight = 480;
    int subViewWidth = 0;
    int subViewHeight = 0;
};

class CSettingsIni final : public IVant0Ini2 {
public:
    explicit CSettingsIni(SStartSettings settings) : m_settings(std::move(settings)) {}
    int GetIniFileVersion() override { return m_settings.iniVersion; }
    const char* GetGameName() override { return m_settings.gameName.c_str(); }
    const char* GetRegName() override { return ""; }
    const char* GetCodeName() override { return m_settings.codeName.c_str(); }
    const char* GetDLLFolder() override { return ""; }
    const char* GetLoadDLL(int) override { return nullptr; }
    const char* GetSaveFolder() override { return ""; }
    bool IsUseJoypad() override { return false; }
    int GetViewWidth() override { return m_settings.viewWidth; }
    int GetViewHeight() override { return m_settings.viewHeight; }
    int GetSubViewWidth() override { return m_settings.subViewWidth; }
    int GetSubViewHeight() override { return m_settings.subViewHeight; }

private:
    SStartSettings m_settings;
};

// An output log that keeps every text written to it and counts its
// references; the writer, when set, gets each text as it comes.
class CRecordingOutputLog final : public IOutputLog {
public:
    int32_t refs = 1;
    std::vector<std::string> texts;
    std::function<void(const std::string&)> writer;

    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    int AddChannel(const char*) override { return 0; }
    void Append(int, const char*) override {}
    void Clear(int) override {}
    bool SaveToFile(int, const char*) override { return true; }
    bool SetFileName(int, const char*) override { return true; }
    bool ClearFileName(int) override { return true; }
    void AppendToScriptChannel(const char* text) override {
        texts.emplace_back(text ? text : "");
        if (writer) writer(texts.back());
    }
    void SaveBackup() override {}
    void LoadBackup() override {}

    // Every text joined.
    std::string Joined() const {
        std::string all;
        for (const std::string& text : texts) all += text;
        return all;
    }
};

class CSettingsMainSystem : public IMainSystem {
public:
    // The output log, when given, is answered too.
    explicit CSettingsMainSystem(SStartSettings settings, IOutputLog* log = nullptr)
        : m_ini(std::move(settings)), m_log(log) {}
    void* QueryInterface(const GUID& id) override {
        if (m_log && IsEqualGUID(id, kIID_IOutputLog)) return m_log;
        return IsEqualGUID(id, kIID_IVant0Ini2) ? static_cast<IVant0Ini2*>(&m_ini) : nullptr;
    }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

private:
    CSettingsIni m_ini;
    IOutputLog* m_log;
};

}  // namespace toolsupport
