#include "debugger/host/log_viewer.h"

#include "debugger/host/plugin_texts.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"

namespace zelklogviewer {

namespace {

constexpr uint32_t kLogRequest = 0x602;
constexpr uint32_t kLogClear = 0x603;
constexpr char kBackupFileName[] = "Zelk/LogViewerBackup.txt";
// A backup lists channel names and file names; anything larger is no backup.
constexpr uint32_t kMaxBackupSize = 16u << 20;

}  // namespace

// ---- the store

CZelkLog::CZelkLog() : m_backupPath(debugplugin::ToolFilePath(kBackupFileName)) {
    m_scriptChannel = AddChannel(kScriptChannelName);
}

CZelkLog::~CZelkLog() {
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (!m_channels[i].fileName.empty()) {
            const std::string fileName = m_channels[i].fileName;
            (void)SaveToFile(static_cast<int>(i), fileName.c_str());
        }
}

int CZelkLog::AddChannel(const char* name) {
    m_channels.push_back({name ? name : "", "", ""});
    return static_cast<int>(m_channels.size() - 1);
}

void CZelkLog::Append(int index, const char* text) {
    if (!IsChannel(index) || !text) return;
    m_channels[static_cast<size_t>(index)].text +=
        common::ReplaceStrings(text, {{"\n", "\r\n"}, {"\r\r", "\r"}});
}

void CZelkLog::Clear(int index) {
    if (IsChannel(index)) m_channels[static_cast<size_t>(index)].text.clear();
}

std::string CZelkLog::LogFolder() {
    // Asked each time: the user-data root never changes while a game runs.
    auto* paths = mainsystem::QueryService<IDodudPath>(kIID_IDodudPath);
    const char* root = paths ? paths->GetUserDataFolder() : nullptr;
    return root && *root ? common::AddSeparator(root) + "LOG\\" : std::string();
}

bool CZelkLog::SaveToFile(int index, const char* fileName) {
    if (!IsChannel(index) || !fileName) return false;
    const std::string folder = LogFolder();
    if (folder.empty() || !filesystem::CreateFolderTree(folder)) return false;
    // The name comes from the script: it stays inside the log folder.
    std::string path;
    if (!filesystem::CheckNamedPath(fileName, filesystem::ENamedPathForm::Relative, path, folder)) return false;
    const std::string& text = m_channels[static_cast<size_t>(index)].text;
    return platform::fs::WriteFileAtomic(path, text.data(), text.size());
}

bool CZelkLog::SetFileName(int index, const char* fileName) {
    if (!IsChannel(index)) return false;
    m_channels[static_cast<size_t>(index)].fileName = fileName ? fileName : "";
    return true;
}

bool CZelkLog::ClearFileName(int index) {
    if (!IsChannel(index)) return false;
    m_channels[static_cast<size_t>(index)].fileName.clear();
    return true;
}

void CZelkLog::AppendToScriptChannel(const char* text) { Append(m_scriptChannel, text); }

void CZelkLog::SaveBackup() {
    std::string lines;
    for (const SLogChannel& channel : m_channels) {
        if (channel.name == kScriptChannelName) continue;
        lines += channel.name + "," + channel.fileName + "\r\n";
    }
    const std::string folder = common::RemoveSeparator(debugplugin::ToolFilePath("Zelk"));
    (void)filesystem::CreateFolderTree(folder);
    (void)platform::fs::WriteFileAtomic(m_backupPath, lines.data(), lines.size());
}

void CZelkLog::LoadBackup() {
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(m_backupPath, status) || status.isDirectory) return;
    std::vector<uint8_t> bytes;
    if (status.size <= kMaxBackupSize && filesystem::ReadFileAll(m_backupPath, bytes)) ReadBackup(bytes);
    (void)platform::fs::RemoveFile(m_backupPath);
}

void CZelkLog::ReadBackup(const std::vector<uint8_t>& bytes) {
    const std::string text =
        common::ReplaceStrings(std::string(bytes.begin(), bytes.end()), {{"\r\n", "\n"}});
    std::string token;
    int current = m_scriptChannel;
    for (const char c : text) {
        if (c == ',') {
            current = AddChannel(token.c_str());
            token.clear();
        } else if (c == '\n') {
            if (!token.empty()) (void)SetFileName(current, token.c_str());
            token.clear();
            current = -1;
        } else {
            token += c;
        }
    }
}

std::vector<uint8_t> CZelkLog::MakeImage() const {
    size_t bytes = 4;
    for (const SLogChannel& channel : m_channels) bytes += channel.name.size() + channel.text.size() + 2;
    fileimage::CFileImageMaker image;
    image.Reserve(bytes);
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(m_channels.size())));
    for (const SLogChannel& channel : m_channels) {
        image.WriteString(channel.name);
        image.WriteString(channel.text);
    }
    return image.GetVector();
}

// ---- the plug-in

CZelkLogViewer::CZelkLogViewer(platform::WindowHandle window) : m_window(window), m_log(new CZelkLog()) {}

bool CZelkLogViewer::Activate() {
    if (m_tool != 0)
        debugplugin::SendToTool(m_tool, platform::ipc::kToolRaiseMessage, 0, 0);
    else
        (void)m_start.Start(kLogViewerToolFile);
    return true;
}

bool CZelkLogViewer::Close() {
    if (m_tool != 0) {
        debugplugin::SendToTool(m_tool, debugplugin::kLogGoodbye, 0, 0);
        m_tool = 0;
    }
    return true;
}

std::string CZelkLogViewer::GetMenuText() { return debugplugin::Text(debugplugin::EText::MenuLogViewer); }

void* CZelkLogViewer::QueryInterface(const GUID& id) {
    if (!IsEqualGUID(id, kIID_IOutputLog) || !debugplugin::ToolFileExists(kLogViewerToolFile)) return nullptr;
    return static_cast<IOutputLog*>(m_log.Get());
}

void CZelkLogViewer::OnWindowMessage(platform::WindowHandle, uint32_t message, int64_t, int64_t lParam) {
    switch (message) {
    case debugplugin::kLogHello:
        m_tool = lParam;
        m_start.Reset();
        break;
    case debugplugin::kLogGoodbye:
        if (lParam == m_tool) m_tool = 0;
        break;
    case kLogRequest: debugplugin::SendToTool(m_tool, kLogRequest, 0, 0, m_log->MakeImage()); break;
    case kLogClear:
        if (lParam >= INT32_MIN && lParam <= INT32_MAX) m_log->Clear(static_cast<int>(lParam));
        break;
    default: break;
    }
}

}  // namespace zelklogviewer
