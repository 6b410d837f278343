#include "debugger/host/tool_hub.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "platform/fs/path_map.h"
#include "platform/proc/process.h"

namespace debugplugin {

namespace {

struct SToolHub {
    platform::ipc::CToolSocketServer server;
    // The goodbye each connection's hello stands for.
    std::map<ToolHandle, uint32_t> goodbyes;
    std::vector<uint8_t> deliveredImage;
    bool delivering = false;
};

SToolHub& Hub() {
    static SToolHub hub;
    return hub;
}

uint32_t GoodbyeOf(uint32_t hello) {
    switch (hello) {
    case kAnalysisHello: return kAnalysisGoodbye;
    case kPartsHello: return kPartsGoodbye;
    case kLogHello: return kLogGoodbye;
    case kSoundHello: return kSoundGoodbye;
    default: return 0;
    }
}

bool IsGoodbye(uint32_t message) {
    return message == kAnalysisGoodbye || message == kPartsGoodbye || message == kLogGoodbye ||
           message == kSoundGoodbye;
}

void LogToolLink(const std::string& text) { WriteLogLine("tool link: " + text); }

}  // namespace

bool IsToolMessage(uint32_t message) {
    return (message >= 0x500 && message <= 0x506) || (message >= 0x600 && message <= 0x603) ||
           (message >= 0x700 && message <= 0x702) || (message >= 0x900 && message <= 0x913);
}

bool OpenToolLink(const std::string& socketPath) { return Hub().server.Open(socketPath); }

void CloseToolLink() {
    Hub().server.Close();
    Hub().goodbyes.clear();
}

bool IsToolLinkOpen() { return Hub().server.IsOpen(); }

const std::string& GetToolLinkPath() { return Hub().server.GetPath(); }

platform::ipc::CToolSocketServer& ToolLinkServer() { return Hub().server; }

std::string ToolFilePath(const std::string& relativeName) {
    std::string name = relativeName;
    for (char& c : name)
        if (c == '/') c = '\\';
    return common::AddSeparator(common::RemoveSeparator(mainsystem::GetGameFolder())) + name;
}

bool ToolFileExists(const std::string& relativeName) {
    struct stat st;
    const std::string native = platform::fs::ToNativePath(ToolFilePath(relativeName));
    return ::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool StartTool(const std::string& relativeName) {
    if (!IsToolLinkOpen()) return false;
    const std::string native = platform::fs::ToNativePath(ToolFilePath(relativeName));
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.c_str(), X_OK) != 0) return false;
    // An absolute path is never looked up in PATH.
    std::string program = native;
    if (program.empty() || program[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        program = std::string(cwd) + "/" + program;
    }
    return platform::proc::StartProgram({program, GetToolLinkPath()});
}

bool CToolStart::IsPending() const {
    return m_startedAt != 0 && platform::proc::MonotonicNanoseconds() - m_startedAt < kPendingNanoseconds;
}

bool CToolStart::Start(const std::string& relativeName) {
    if (IsPending()) return true;
    if (!StartTool(relativeName)) return false;
    m_startedAt = platform::proc::MonotonicNanoseconds();
    if (m_startedAt == 0) m_startedAt = 1;
    return true;
}

bool SendToTool(ToolHandle tool, uint32_t message, int64_t wParam, int64_t lParam, const void* image, size_t size) {
    if (tool == 0) return false;
    return Hub().server.Send(tool, message, wParam, lParam, image, size);
}

void PumpToolLink(const DeliverFunction& deliver) {
    SToolHub& hub = Hub();
    // A plug-in that pumps inside a delivery must not take the frames after
    // the one it is handling out of order.
    if (!hub.server.IsOpen() || hub.delivering) return;
    hub.delivering = true;
    std::vector<platform::ipc::SToolEvent> events;
    hub.server.Poll(events);
    for (platform::ipc::SToolEvent& event : events) {
        switch (event.kind) {
        case platform::ipc::SToolEvent::kDropped:
            LogToolLink(event.reason);
            break;
        case platform::ipc::SToolEvent::kClosed: {
            auto it = hub.goodbyes.find(event.connection);
            if (it == hub.goodbyes.end()) break;
            const uint32_t goodbye = it->second;
            hub.goodbyes.erase(it);
            deliver(goodbye, 0, event.connection);
            break;
        }
        case platform::ipc::SToolEvent::kFrame: DeliverToolFrame(event.connection, event.frame, deliver); break;
        }
    }
    hub.delivering = false;
}

void DeliverToolFrame(ToolHandle connection, platform::ipc::SToolFrame& frame, const DeliverFunction& deliver) {
    SToolHub& hub = Hub();
    if (!IsToolMessage(frame.message)) {
        LogToolLink("an unknown message " + std::to_string(frame.message) + " dropped");
        return;
    }
    if (const uint32_t goodbye = GoodbyeOf(frame.message)) {
        hub.goodbyes[connection] = goodbye;
        frame.lParam = connection;
    } else if (IsGoodbye(frame.message)) {
        hub.goodbyes.erase(connection);
        frame.lParam = connection;
    }
    hub.deliveredImage = std::move(frame.image);
    deliver(frame.message, frame.wParam, frame.lParam);
    hub.deliveredImage.clear();
}

const std::vector<uint8_t>& GetDeliveredImage() { return Hub().deliveredImage; }

}  // namespace debugplugin
