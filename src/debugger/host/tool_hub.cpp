/*
 * Keeps one process-wide hub of tool connections and started tools, and turns what the socket
 * server polls into calls of the caller's deliver function. The pump takes one batch of events:
 * dropped frames are logged, a closed connection yields the goodbyes it still owes, and a frame is
 * checked and delivered with its image parked in the hub for the receiver. After the batch it ends
 * the starts whose process is gone. The link must be open before a tool is started, because the
 * socket's path is the tool's argument.
 */
#include "debugger/host/tool_hub.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "platform/fs/path_map.h"
#include "platform/proc/process.h"

namespace debugplugin {

namespace {

// A value edit's image: three words and the new value's text, which a
// tool's entry field keeps far below this.
constexpr uint32_t kMaxValueEditImage = 1u << 20;
// Every other message carries no image; a few bytes are forgiven.
constexpr uint32_t kMaxOtherImage = 256;
constexpr uint64_t kSecond = 1'000'000'000;

// Created by the first good or bad frame of a connection; erased when its close is pumped or the
// link is closed.
struct SConnectionState {
    // The goodbyes that the connection's hellos stand for, in their order.
    std::vector<uint32_t> owed;
    // Stays true after a goodbye, so a tool that left in good order does not count as a start that
    // ended before its hello.
    bool greeted = false;
    // The bad frames' log: the second it counts in, lines written in it,
    // frames not logged since the last line.
    uint64_t logSecond = 0;
    int logged = 0;
    uint64_t notLogged = 0;
};

struct SToolHub {
    platform::ipc::CToolSocketServer server;
    std::map<ToolHandle, SConnectionState> connections;
    // The tools started and not yet heard from.
    std::vector<CToolStart*> starts;
    std::vector<uint8_t> deliveredImage;
    bool delivering = false;
};

SToolHub& Hub() {
    static SToolHub hub;
    return hub;
}

// 0 means that the message is no hello, which DeliverToolFrame uses as its test.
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

// A broken or flooding tool must not fill the log (which the log viewer
// keeps whole) with a line per frame.
void LogBadFrame(ToolHandle connection, std::string text) {
    SConnectionState& state = Hub().connections[connection];
    const uint64_t now = platform::proc::MonotonicNanoseconds();
    // A fresh state has logged nothing, so its first bad frame opens a second at once. With six
    // bad frames at 0.2 s, five are logged and one counted; the next one at 1.2 s opens a new
    // second and its line ends with "(1 more not logged)".
    if (state.logged == 0 || now - state.logSecond >= kSecond) {
        state.logSecond = now;
        state.logged = 0;
    }
    if (state.logged >= kBadFrameLogsPerSecond) {
        ++state.notLogged;
        return;
    }
    ++state.logged;
    if (state.notLogged != 0) text += " (" + std::to_string(state.notLogged) + " more not logged)";
    state.notLogged = 0;
    LogToolLink(text);
}

// The goodbye 0x901 lies inside the range, so it is also refused from a connection without the
// hello; 0x900 itself lies outside, or no connection could ever get in.
bool IsAnalysisRequest(uint32_t message) { return message > kAnalysisHello && message <= 0x913; }

}  // namespace

bool IsToolMessage(uint32_t message) {
    return (message >= 0x500 && message <= 0x506) || (message >= 0x600 && message <= 0x603) ||
           (message >= 0x700 && message <= 0x702) || (message >= 0x900 && message <= 0x913);
}

uint32_t ToolImageLimit(uint32_t message) { return message == 0x910 ? kMaxValueEditImage : kMaxOtherImage; }

bool OpenToolLink(const std::string& socketPath) {
    if (!Hub().server.Open(socketPath)) return false;
    Hub().server.SetImageLimit(&ToolImageLimit);
    Hub().server.SetMaxConnections(kMaxToolConnections);
    return true;
}

// Delivers no goodbyes: those still owed are forgotten with the states.
void CloseToolLink() {
    Hub().server.Close();
    Hub().connections.clear();
}

bool IsToolLinkOpen() { return Hub().server.IsOpen(); }

const std::string& GetToolLinkPath() { return Hub().server.GetPath(); }

platform::ipc::CToolSocketServer& ToolLinkServer() { return Hub().server; }

std::string ToolFilePath(const std::string& relativeName) {
    std::string name = relativeName;
    // Slashes become backslashes here; the callers that touch the disk pass the result through
    // ToNativePath first.
    for (char& c : name)
        if (c == '/') c = '\\';
    return common::AddSeparator(common::RemoveSeparator(mainsystem::GetGameFolder())) + name;
}

bool ToolFileExists(const std::string& relativeName) {
    struct stat st;
    const std::string native = platform::fs::ToNativePath(ToolFilePath(relativeName));
    return ::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// The process id is 0 when the start fails before the launch itself.
bool StartTool(const std::string& relativeName, int64_t& processId) {
    processId = 0;
    if (!IsToolLinkOpen()) return false;
    const std::string native = platform::fs::ToNativePath(ToolFilePath(relativeName));
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.c_str(), X_OK) != 0) return false;
    // An absolute path is never looked up in PATH.
    std::string program = native;
    // A relative path is completed with the working directory: "Zelk/tool" under /games becomes
    // /games/Zelk/tool.
    if (program.empty() || program[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        program = std::string(cwd) + "/" + program;
    }
    return platform::proc::StartProgram({program, GetToolLinkPath()}, processId);
}

}  // namespace

bool StartTool(const std::string& relativeName) {
    int64_t processId = 0;
    return StartTool(relativeName, processId);
}

CToolStart::~CToolStart() { Reset(); }

// The hub lists raw pointers, so the destructor comes through here to leave none behind. The
// onGone callback is kept for the next start.
void CToolStart::Reset() {
    m_startedAt = 0;
    m_process = 0;
    if (m_listed) std::erase(Hub().starts, this);
    m_listed = false;
}

// A start time of 0 means no start. After ten seconds the start no longer blocks another, but it
// stays listed, so the end of its process is still noticed.
bool CToolStart::IsPending() const {
    return m_startedAt != 0 && platform::proc::MonotonicNanoseconds() - m_startedAt < kPendingNanoseconds;
}

bool CToolStart::Start(const std::string& relativeName) {
    // Reports success without a launch, as the tool is already on its way.
    if (IsPending()) return true;
    int64_t process = 0;
    if (!StartTool(relativeName, process)) return false;
    // Only a successful launch replaces the old start; a failed one leaves an expired start
    // watched as before. The reset also unlists this object, so it is never listed twice.
    Reset();
    m_process = process;
    m_startedAt = platform::proc::MonotonicNanoseconds();
    // 0 is taken as the mark for no start.
    if (m_startedAt == 0) m_startedAt = 1;
    Hub().starts.push_back(this);
    m_listed = true;
    return true;
}

void CToolStart::CheckGone(const std::vector<int64_t>& closedProcesses) {
    if (m_startedAt == 0) return;
    const bool closed = std::find(closedProcesses.begin(), closedProcesses.end(), m_process) != closedProcesses.end();
    // A connection closed before its hello ends the start even while the process is still running.
    if (!closed && !platform::proc::HasProgramEnded(m_process)) return;
    // Reset comes before the callback, which may start the tool again; the other way round would
    // wipe out that new start.
    Reset();
    if (m_onGone) m_onGone();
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
    // The processes whose connection closed before any hello.
    std::vector<int64_t> closedProcesses;
    for (platform::ipc::SToolEvent& event : events) {
        switch (event.kind) {
        case platform::ipc::SToolEvent::kDropped:
            LogBadFrame(event.connection, event.reason);
            break;
        case platform::ipc::SToolEvent::kClosed: {
            auto it = hub.connections.find(event.connection);
            // Without a state the connection never sent a frame, so it cannot have said hello.
            if (it == hub.connections.end()) {
                closedProcesses.push_back(event.process);
                break;
            }
            // The state leaves the map before any goodbye is delivered, so the handlers run with
            // the connection already forgotten.
            SConnectionState state = std::move(it->second);
            hub.connections.erase(it);
            if (state.notLogged != 0)
                LogToolLink(std::to_string(state.notLogged) + " more bad frames of a closed connection not logged");
            if (!state.greeted) closedProcesses.push_back(event.process);
            // Each plug-in the connection said hello to lets it go.
            for (auto goodbye = state.owed.rbegin(); goodbye != state.owed.rend(); ++goodbye)
                deliver(*goodbye, 0, event.connection);
            break;
        }
        case platform::ipc::SToolEvent::kFrame: DeliverToolFrame(event.connection, event.frame, deliver); break;
        }
    }
    // A copy: a plug-in told that its tool is gone may end another start.
    const std::vector<CToolStart*> starts = hub.starts;
    // Each copied pointer is looked up in the live list again, because an earlier callback may
    // have reset or destroyed that start.
    for (CToolStart* start : starts)
        if (std::find(hub.starts.begin(), hub.starts.end(), start) != hub.starts.end())
            start->CheckGone(closedProcesses);
    hub.delivering = false;
}

void DeliverToolFrame(ToolHandle connection, platform::ipc::SToolFrame& frame, const DeliverFunction& deliver) {
    SToolHub& hub = Hub();
    if (!IsToolMessage(frame.message)) {
        LogBadFrame(connection, "an unknown message " + std::to_string(frame.message) + " dropped");
        return;
    }
    SConnectionState& state = hub.connections[connection];
    if (IsAnalysisRequest(frame.message) &&
        std::find(state.owed.begin(), state.owed.end(), kAnalysisGoodbye) == state.owed.end()) {
        LogBadFrame(connection, "an analysis request " + std::to_string(frame.message) +
                                    " from a connection without the analysis hello dropped");
        return;
    }
    // A hello said twice owes one goodbye. The tool's own lParam is replaced, so a receiver can
    // rely on it to name the connection the frame came from.
    if (const uint32_t goodbye = GoodbyeOf(frame.message)) {
        state.greeted = true;
        if (std::find(state.owed.begin(), state.owed.end(), goodbye) == state.owed.end())
            state.owed.push_back(goodbye);
        frame.lParam = connection;
    } else if (IsGoodbye(frame.message)) {
        // The debt is settled here, so the later close does not deliver this goodbye a second
        // time.
        std::erase(state.owed, frame.message);
        frame.lParam = connection;
    }
    // Receivers read the image through GetDeliveredImage during the call; a reference kept beyond
    // it finds the vector empty.
    hub.deliveredImage = std::move(frame.image);
    deliver(frame.message, frame.wParam, frame.lParam);
    hub.deliveredImage.clear();
}

const std::vector<uint8_t>& GetDeliveredImage() { return Hub().deliveredImage; }

}  // namespace debugplugin
