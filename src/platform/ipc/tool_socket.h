// The link between the runtime and its developer tools (the analysis
// debugger, the log, parts and sound viewers): one private stream socket per
// runtime, on which every tool keeps a connection of its own. What Windows
// does with window messages and named mappings travels here as frames:
//
//   uint32 message, int64 wParam, int64 lParam, uint32 image length, image
//
// all little-endian; the image is what would have been put into the mapping
// behind its length. A tool's connection stands in for its window: the
// runtime names it by a number of its own.
//
// Main thread only: nothing here starts a thread. Reads never wait; writes
// go through a queue that is flushed whenever the caller polls, so a tool
// that stops reading never holds the runtime.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform::ipc {

inline constexpr size_t kToolFrameHeaderSize = 24;
// An image beyond this is taken for a broken or hostile peer.
inline constexpr uint32_t kMaxToolImageSize = 256u << 20;
// The tools' side may hold this many connections at once by default.
inline constexpr size_t kDefaultMaxToolConnections = 16;
// A message of the runtime's own, outside every tool's range: the tool is
// asked to bring its window to the front (the runtime cannot do that for
// another process's window).
inline constexpr uint32_t kToolRaiseMessage = 0xA00;

struct SToolFrame {
    uint32_t message = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    std::vector<uint8_t> image;
};

// Appends the frame's bytes.
void EncodeToolFrame(uint32_t message, int64_t wParam, int64_t lParam, const void* image, size_t size,
                     std::vector<uint8_t>& out);

enum class EToolDecode { kFrame, kNeedMore, kOversize };
// The first frame of the bytes; `consumed` is its size when one was taken.
EToolDecode DecodeToolFrame(const uint8_t* data, size_t size, SToolFrame& frame, size_t& consumed);

// A tool's connection; 0 names none.
using ToolConnection = int64_t;

struct SToolEvent {
    enum EKind { kFrame, kClosed, kDropped };
    EKind kind = kFrame;
    ToolConnection connection = 0;
    SToolFrame frame;
    // Why a frame or a connection was dropped (kDropped), for the log.
    std::string reason;
    // The peer's process (kClosed), 0 when unknown.
    int64_t process = 0;
};

// The largest image a frame of this message may carry.
using ToolImageLimit = uint32_t (*)(uint32_t message);

// Only the runtime's own user may talk to it.
bool IsToolPeerAllowed(uid_t peer, uid_t self);

// The socket's path in the user's private runtime folder, named from the
// game and the process; empty when no folder private to the user exists.
std::string MakeToolSocketPath(const std::string& gameName, long processId);

class CToolSocketServer {
public:
    CToolSocketServer() = default;
    ~CToolSocketServer();
    CToolSocketServer(const CToolSocketServer&) = delete;
    CToolSocketServer& operator=(const CToolSocketServer&) = delete;

    // Listens at the path, made readable and writable by the user alone. A
    // file left there (by a dead process of the same id) is removed first.
    bool Open(const std::string& path);
    // Closes every connection and removes the socket file.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

    // Takes waiting connections (another user's is closed at once), reads
    // what has arrived and writes what is queued, without waiting. Events
    // come in arrival order per connection.
    void Poll(std::vector<SToolEvent>& events);
    // Queues the frame and writes what the socket takes now; false when the
    // connection is not there (or went away meanwhile).
    bool Send(ToolConnection connection, uint32_t message, int64_t wParam, int64_t lParam, const void* image,
              size_t size);
    void Disconnect(ToolConnection connection);
    bool IsConnected(ToolConnection connection) const { return m_connections.count(connection) != 0; }
    size_t GetConnectionCount() const { return m_connections.size(); }
    // The listening socket, for a caller that sleeps until something comes.
    int GetListenFd() const { return m_fd; }
    // A frame whose header announces more than the limit of its message
    // closes the connection before its image is read, so that nobody can
    // make the runtime hold what it would refuse anyway.
    void SetImageLimit(ToolImageLimit limit) { m_imageLimit = limit; }
    // Connections beyond this are refused as they come.
    void SetMaxConnections(size_t count) { m_maxConnections = count; }
    // The bytes read and not yet handed out as frames, over all connections.
    size_t GetHeldInput() const;

private:
    struct SConnection {
        int fd = -1;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;
        size_t outputSent = 0;
        int64_t process = 0;
    };
    void Accept(std::vector<SToolEvent>& events);
    // False when the connection ended.
    bool Read(ToolConnection id, SConnection& connection, std::vector<SToolEvent>& events);
    bool Flush(SConnection& connection);
    // Hands out the whole frames read so far; false when the next one is
    // over its limit.
    bool TakeFrames(ToolConnection id, SConnection& connection, std::vector<SToolEvent>& events);

    int m_fd = -1;
    std::string m_path;
    ToolConnection m_nextId = 1;
    ToolImageLimit m_imageLimit = nullptr;
    size_t m_maxConnections = kDefaultMaxToolConnections;
    std::map<ToolConnection, SConnection> m_connections;
};

// The tool's side, for tools and tests: blocking, one connection.
class CToolSocketClient {
public:
    CToolSocketClient() = default;
    ~CToolSocketClient();
    CToolSocketClient(const CToolSocketClient&) = delete;
    CToolSocketClient& operator=(const CToolSocketClient&) = delete;

    bool Connect(const std::string& path);
    void Close();
    bool Send(uint32_t message, int64_t wParam, int64_t lParam, const std::vector<uint8_t>& image = {});
    // The next frame, waiting at most timeoutMs; false on timeout, a closed
    // connection or a broken frame.
    bool Receive(SToolFrame& frame, int timeoutMs);
    // True when the runtime closed the connection within the wait.
    bool WaitClosed(int timeoutMs);
    int GetFd() const { return m_fd; }

private:
    int m_fd = -1;
    // The header read so far, then the frame's image as it fills.
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_body;
    size_t m_filled = 0;
    bool m_bodyStarted = false;
};

}  // namespace platform::ipc
