// The log viewer plug-in and its store of named log channels, which is also
// the system's output-log service while the viewer's file exists: the log
// line writes into the script channel "Fesk", and the script's OutputLog
// library creates, fills, clears and saves channels. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/host/debug_plugin.h"
#include "debugger/host/tool_hub.h"
#include "foundation/main_system.h"

namespace zelklogviewer {

inline constexpr char kLogViewerToolFile[] = "Zelk/ZelkLogViewer";
inline constexpr char kScriptChannelName[] = "Fesk";

struct SLogChannel {
    std::string name;
    std::string fileName;
    std::string text;
    // Made by a backup and not written to, cleared or bound since: its file
    // holds what the session before wrote, which an empty text would wipe.
    bool restored = false;
};

// A backup restores at most this many channels: a script keeps a handful,
// and each bound one is a file written when the store goes.
inline constexpr size_t kMaxBackupChannels = 1024;

// The texts of all channels together keep at most this many bytes. Past it
// each channel's oldest whole lines go until the texts hold three quarters
// of it, the room shared as a log image shares its own (from the smallest
// channel up, so a small channel keeps all it has): what the tool is shown
// still ends with each channel's newest lines. A line written every frame
// otherwise grew the store for as long as the game ran.
inline constexpr size_t kMaxLogTextSize = 64u << 20;

class CZelkLog final : public common::SuicideRefCounter<IOutputLog> {
public:
    // The script channel first; the backup file beside the tools.
    CZelkLog();
    // Saves the bound channels, but those restored that nothing touched.
    ~CZelkLog() override;
    CZelkLog(const CZelkLog&) = delete;
    CZelkLog& operator=(const CZelkLog&) = delete;

    int AddChannel(const char* name) override;
    void Append(int index, const char* text) override;
    void Clear(int index) override;
    bool SaveToFile(int index, const char* fileName) override;
    bool SetFileName(int index, const char* fileName) override;
    bool ClearFileName(int index) override;
    void AppendToScriptChannel(const char* text) override;
    void SaveBackup() override;
    void LoadBackup() override;

    const std::vector<SLogChannel>& GetChannels() const { return m_channels; }
    // The log image: uint32 count, then each channel's name and text. An
    // image over `limit` keeps of each channel the most recent whole lines
    // that fit, sharing the room evenly among the channels that need it;
    // when not even the names fit, it holds no channel. `cut` tells whether
    // anything was left out.
    std::vector<uint8_t> MakeImage(size_t limit, bool* cut = nullptr) const;
    // The largest image the viewer sends its tool; tests make it small.
    size_t GetImageLimit() const { return m_imageLimit; }
    void SetImageLimit(size_t limit) { m_imageLimit = limit; }
    // What the texts may hold together (kMaxLogTextSize); tests make it small.
    size_t GetTextLimit() const { return m_textLimit; }
    void SetTextLimit(size_t limit) { m_textLimit = limit; }
    // The folder SaveToFile writes into, ending with a backslash.
    static std::string LogFolder();
    // Restores channels and bindings from a backup's bytes: at most
    // kMaxBackupChannels channels, the rest left out with a log line
    // naming the backup file and how many.
    void ReadBackup(const std::vector<uint8_t>& bytes);

private:
    bool IsChannel(int index) const { return index >= 0 && static_cast<size_t>(index) < m_channels.size(); }
    // Each channel's oldest whole lines out, down to its share of three
    // quarters of the text limit; the first time, a log line says so.
    void DropOldestLines();

    std::vector<SLogChannel> m_channels;
    int32_t m_scriptChannel = 0;
    std::string m_backupPath;
    size_t m_imageLimit = platform::ipc::kMaxToolImageSize;
    // The bytes of all texts.
    size_t m_textSize = 0;
    size_t m_textLimit = kMaxLogTextSize;
    bool m_droppedLines = false;
};

class CZelkLogViewer final : public common::SuicideRefCounter<IStrellDebugPlugin> {
public:
    explicit CZelkLogViewer(platform::WindowHandle window);
    ~CZelkLogViewer() override = default;

    bool Initialize() override { return true; }
    bool IsToolRunning() override { return m_tool != 0; }
    bool Activate() override;
    bool Close() override;
    std::string GetMenuText() override;
    void* QueryInterface(const GUID& id) override;
    void OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam) override;

    CZelkLog* GetLog() const { return m_log.Get(); }
    debugplugin::ToolHandle GetTool() const { return m_tool; }
private:
    platform::WindowHandle m_window;
    debugplugin::ToolHandle m_tool = 0;
    debugplugin::CToolStart m_start;
    common::CInterfacePtr<CZelkLog> m_log;
};

}  // namespace zelklogviewer
