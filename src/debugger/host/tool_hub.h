// The runtime's end of the link to its developer tools, shared by the four
// plug-ins: the private socket, the tools' start and the delivery of what
// they send as main-window messages. A tool's connection takes the place of
// its window: the hello message of each tool arrives with the connection in
// lParam, and replies go to that connection. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipc/tool_socket.h"

namespace debugplugin {

// A tool's connection; 0 while a plug-in knows none.
using ToolHandle = platform::ipc::ToolConnection;

// The tools' hello and goodbye messages: a tool that disconnects has said
// goodbye to every hello it said.
inline constexpr uint32_t kAnalysisHello = 0x900;
inline constexpr uint32_t kAnalysisGoodbye = 0x901;
inline constexpr uint32_t kPartsHello = 0x500;
inline constexpr uint32_t kPartsGoodbye = 0x506;
inline constexpr uint32_t kLogHello = 0x600;
inline constexpr uint32_t kLogGoodbye = 0x601;
inline constexpr uint32_t kSoundHello = 0x700;
inline constexpr uint32_t kSoundGoodbye = 0x701;

// The message numbers the tools may send.
bool IsToolMessage(uint32_t message);

// Listens at the path (debug mode only); false when it cannot.
bool OpenToolLink(const std::string& socketPath);
// Drops every tool's connection and removes the socket.
void CloseToolLink();
bool IsToolLinkOpen();
const std::string& GetToolLinkPath();

// The tool's file under the folder the runtime was started in ("Zelk/..."),
// in the runtime's path form.
std::string ToolFilePath(const std::string& relativeName);
// The tool's file exists and is no folder.
bool ToolFileExists(const std::string& relativeName);
// Starts the tool, never through a shell, with the socket's path as its
// argument; only a regular executable file is started.
bool StartTool(const std::string& relativeName);

// A plug-in's start of its tool: the tool announces itself some time after
// its start, and an activation meanwhile (the A switch, then the tools of
// the last run reopening) must not start a second one. A tool that has not
// said hello within a few seconds may be started again.
//
// A started tool that ends, or whose connection closes, before its hello
// will never say it: the start is over, and `onGone` (when set) lets its
// plug-in undo what it did for the tool (the analysis plug-in's hold on the
// machine).
class CToolStart {
public:
    static constexpr uint64_t kPendingNanoseconds = 10'000'000'000;

    CToolStart() = default;
    ~CToolStart();
    CToolStart(const CToolStart&) = delete;
    CToolStart& operator=(const CToolStart&) = delete;

    bool Start(const std::string& relativeName);
    // The tool's hello came, or it went.
    void Reset();
    bool IsPending() const;
    void SetOnGone(std::function<void()> onGone) { m_onGone = std::move(onGone); }

    // For the pump: the started process ended, or a connection of it closed
    // before the hello.
    void CheckGone(const std::vector<int64_t>& closedProcesses);

private:
    uint64_t m_startedAt = 0;
    int64_t m_process = 0;
    // In the pump's list of starts to watch.
    bool m_listed = false;
    std::function<void()> m_onGone;
};

bool SendToTool(ToolHandle tool, uint32_t message, int64_t wParam, int64_t lParam, const void* image = nullptr,
                size_t size = 0);
inline bool SendToTool(ToolHandle tool, uint32_t message, int64_t wParam, int64_t lParam,
                       const std::vector<uint8_t>& image) {
    return SendToTool(tool, message, wParam, lParam, image.data(), image.size());
}

// Reads what the tools sent and hands each message to `deliver`, in order;
// a hello or goodbye carries its connection in lParam. Unknown messages and
// broken frames are dropped with a log line (a few a second per connection
// at most, with a count of those not logged); the analysis tool's requests
// are taken only from a connection that said the analysis hello.
using DeliverFunction = std::function<void(uint32_t message, int64_t wParam, int64_t lParam)>;
void PumpToolLink(const DeliverFunction& deliver);
// One frame of the connection, as the pump hands it on.
void DeliverToolFrame(ToolHandle connection, platform::ipc::SToolFrame& frame, const DeliverFunction& deliver);
// The image of the message being delivered; empty outside a delivery.
const std::vector<uint8_t>& GetDeliveredImage();

// The largest image a tool's frame of this message may carry.
uint32_t ToolImageLimit(uint32_t message);
// Connections the link takes at once: one per tool and a few to spare.
inline constexpr size_t kMaxToolConnections = 8;
// Bad frames of one connection logged per second.
inline constexpr int kBadFrameLogsPerSecond = 5;

// For tests: the server itself.
platform::ipc::CToolSocketServer& ToolLinkServer();

}  // namespace debugplugin
