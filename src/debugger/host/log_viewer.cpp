#include "debugger/host/log_viewer.h"

#include <algorithm>
#include <numeric>

#include "debugger/host/plugin_texts.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/logline.h"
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

// How much of each text's end fits in `room`: all when everything does,
// else the room shared out from the smallest text up, so that a small
// channel keeps all it has and a flooded one takes the rest.
std::vector<size_t> ShareRoom(const std::vector<SLogChannel>& channels, size_t room) {
    std::vector<size_t> kept(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) kept[i] = channels[i].text.size();
    if (std::accumulate(kept.begin(), kept.end(), size_t{0}) <= room) return kept;
    std::vector<size_t> order(channels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return kept[a] < kept[b]; });
    for (size_t n = 0; n < order.size(); ++n) {
        const size_t share = room / (order.size() - n);
        kept[order[n]] = std::min(kept[order[n]], share);
        room -= kept[order[n]];
    }
    return kept;
}

// Where the whole lines among a text's last `kept` bytes start: a cut
// inside a line starts after its end.
size_t WholeLinesFrom(const std::string& text, size_t kept) {
    size_t from = text.size() - kept;
    if (from > 0 && text[from - 1] != '\n') {
        const size_t lineEnd = text.find('\n', from);
        from = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    }
    return from;
}

}  // namespace

// ---- the store

CZelkLog::CZelkLog() : m_backupPath(debugplugin::ToolFilePath(kBackupFileName)) {
    m_scriptChannel = AddChannel(kScriptChannelName);
}

CZelkLog::~CZelkLog() {
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (!m_channels[i].fileName.empty() && !m_channels[i].restored) {
            const std::string fileName = m_channels[i].fileName;
            (void)SaveToFile(static_cast<int>(i), fileName.c_str());
        }
}

int CZelkLog::AddChannel(const char* name) {
    m_channels.push_back({name ? name : "", "", ""});
    return static_cast<int>(m_channels.size() - 1);
}

void CZelkLog::Append(int index, const char* text) {
    if (!IsChannel(index) || !text || !*text) return;
    SLogChannel& channel = m_channels[static_cast<size_t>(index)];
    const std::string added = common::ReplaceStrings(text, {{"\n", "\r\n"}, {"\r\r", "\r"}});
    // Room is made before the text goes in, so that no text grows past
    // the limit; a text larger than all the room is cut once it is in.
    if (m_textSize + added.size() > m_textLimit) DropOldestLines();
    channel.text += added;
    m_textSize += added.size();
    channel.restored = false;
    if (m_textSize > m_textLimit) DropOldestLines();
}

void CZelkLog::DropOldestLines() {
    const std::vector<size_t> kept = ShareRoom(m_channels, m_textLimit / 4 * 3);
    m_textSize = 0;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        std::string& text = m_channels[i].text;
        text.erase(0, WholeLinesFrom(text, kept[i]));
        // A text that was large and is now small gives its room back.
        if (text.capacity() / 2 > text.size()) text.shrink_to_fit();
        m_textSize += text.size();
    }
    if (m_droppedLines) return;
    m_droppedLines = true;
    WriteLogLine("log viewer: the log keeps at most " + std::to_string(m_textLimit) +
                 " bytes; the oldest lines of its channels are dropped as it grows");
}

void CZelkLog::Clear(int index) {
    if (!IsChannel(index)) return;
    m_textSize -= m_channels[static_cast<size_t>(index)].text.size();
    m_channels[static_cast<size_t>(index)].text.clear();
    m_channels[static_cast<size_t>(index)].restored = false;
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
    return filesystem::WriteFileWhole(path, text.data(), text.size());
}

bool CZelkLog::SetFileName(int index, const char* fileName) {
    if (!IsChannel(index)) return false;
    m_channels[static_cast<size_t>(index)].fileName = fileName ? fileName : "";
    m_channels[static_cast<size_t>(index)].restored = false;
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
    // A backup not written restores nothing at the next start: the line says why.
    (void)filesystem::WriteFileWhole(m_backupPath, lines.data(), lines.size());
}

void CZelkLog::LoadBackup() {
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(m_backupPath, status) || status.isDirectory) return;
    std::vector<uint8_t> bytes;
    const bool tooLarge = status.size > kMaxBackupSize;
    if (!tooLarge && filesystem::ReadFileAll(m_backupPath, bytes)) {
        ReadBackup(bytes);
        (void)platform::fs::RemoveFile(m_backupPath);
        return;
    }
    // A backup not read is the developer's all the same: kept aside, never
    // removed unread nor replaced by the next backup.
    std::string aside;
    const bool kept = filesystem::MoveFileAside(m_backupPath, aside);
    WriteLogLine("log viewer: " + filesystem::PrintablePath(m_backupPath) + ": " +
                 (tooLarge ? "larger than the " + std::to_string(kMaxBackupSize >> 20) + " MiB a backup may be"
                           : std::string("cannot be read")) +
                 (kept ? "; nothing restored, kept as " + filesystem::PrintablePath(aside) : "; nothing restored"));
}

void CZelkLog::ReadBackup(const std::vector<uint8_t>& bytes) {
    const std::string text =
        common::ReplaceStrings(std::string(bytes.begin(), bytes.end()), {{"\r\n", "\n"}});
    std::string token;
    int current = m_scriptChannel;
    size_t restored = 0;
    size_t leftOut = 0;
    for (const char c : text) {
        if (c == ',') {
            // Every comma names a channel, so that is what is counted.
            if (restored < kMaxBackupChannels) {
                current = AddChannel(token.c_str());
                m_channels[static_cast<size_t>(current)].restored = true;
                ++restored;
            } else {
                current = -1;
                ++leftOut;
            }
            token.clear();
        } else if (c == '\n') {
            // The binding the channel was saved with: no change of it, as a
            // script's SetFileName is.
            if (!token.empty() && IsChannel(current)) m_channels[static_cast<size_t>(current)].fileName = token;
            token.clear();
            current = -1;
        } else {
            token += c;
        }
    }
    if (leftOut > 0)
        WriteLogLine("log viewer: " + filesystem::PrintablePath(m_backupPath) + ": a backup restores at most " +
                     std::to_string(kMaxBackupChannels) + " channels; the " + std::to_string(leftOut) +
                     " after them were left out");
}

std::vector<uint8_t> CZelkLog::MakeImage(size_t limit, bool* cut) const {
    if (cut) *cut = false;
    // Each name with its NUL, each text's NUL and the count.
    size_t fixed = 4;
    size_t texts = 0;
    for (const SLogChannel& channel : m_channels) {
        fixed += channel.name.size() + 2;
        texts += channel.text.size();
    }
    fileimage::CFileImageMaker image;
    if (fixed > limit) {
        if (cut) *cut = true;
        image.WriteInt32(0);
        return image.GetVector();
    }
    const std::vector<size_t> kept = ShareRoom(m_channels, limit - fixed);
    if (fixed + texts > limit && cut) *cut = true;
    image.Reserve(fixed + std::accumulate(kept.begin(), kept.end(), size_t{0}));
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(m_channels.size())));
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const std::string& text = m_channels[i].text;
        image.WriteString(m_channels[i].name);
        image.WriteString(std::string_view(text).substr(WholeLinesFrom(text, kept[i])));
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
    case kLogRequest: {
        bool cut = false;
        const std::vector<uint8_t> image = m_log->MakeImage(m_log->GetImageLimit(), &cut);
        // The tool waits for its reply: a log too large for one gets what
        // fits rather than nothing.
        if (cut)
            WriteLogLine("log viewer: the log is larger than a reply may be (" + std::to_string(m_log->GetImageLimit()) +
                         " bytes); only its most recent lines were sent");
        debugplugin::SendToTool(m_tool, kLogRequest, 0, 0, image);
        break;
    }
    case kLogClear:
        if (lParam >= INT32_MIN && lParam <= INT32_MAX) m_log->Clear(static_cast<int>(lParam));
        break;
    default: break;
    }
}

}  // namespace zelklogviewer
