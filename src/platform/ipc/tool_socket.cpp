/*
 * Exchanges framed messages with tools over Unix stream sockets: a little-endian header, then an
 * image of the length it announces. The server works without waiting. Poll accepts, reads, cuts
 * the input into frames and flushes queued output, reporting it all as events, while Send writes
 * what the socket takes and queues the rest. Partial input and output stay with their connection
 * until a later poll. The client blocks while sending and gathers one frame at a time in Receive.
 * Several functions read header fields by offset, so a change to EncodeToolFrame's layout must
 * reach them all.
 */
#include "platform/ipc/tool_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/services/runtime_names.h"

namespace platform::ipc {

namespace {

// A tool that reads nothing for this long has hung; the runtime lets it go
// rather than hold its images for ever.
constexpr size_t kMaxQueuedOutput = 1024u << 20;
// Also the measure by which TakeFrames decides to give input memory back.
constexpr size_t kReadChunk = 64 * 1024;
// What one poll reads of one connection: a tool that never stops writing
// neither holds the runtime in its read loop nor piles up frames.
constexpr size_t kReadPerPoll = 1024 * 1024;

// Lowest byte first, whatever the host: 0x0102 in 4 bytes becomes 02 01 00 00.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The reverse of PutLE. The caller must have checked that the bytes are there.
uint64_t GetLE(const uint8_t* data, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(data[i]) << (8 * i);
    return value;
}

// The memset supplies the path's closing zero, so the length must stay below the size of sun_path.
// A zero inside the path would make the kernel use a shorter name.
bool MakeToolAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path) || path.find('\0') != std::string::npos)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A wait of zero or less only looks. Poll also reports hang-ups and errors that were not asked
// for, so true means that a read will not block, not that data has come.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

}  // namespace

// Appends to out and keeps what is there. With size 0 the image pointer is never read and may be
// null, which the server's Send uses to build a bare header.
void EncodeToolFrame(uint32_t message, int64_t wParam, int64_t lParam, const void* image, size_t size,
                     std::vector<uint8_t>& out) {
    out.reserve(out.size() + kToolFrameHeaderSize + size);
    PutLE(out, message, 4);
    PutLE(out, static_cast<uint64_t>(wParam), 8);
    PutLE(out, static_cast<uint64_t>(lParam), 8);
    PutLE(out, static_cast<uint32_t>(size), 4);
    if (size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(image);
        out.insert(out.end(), bytes, bytes + size);
    }
}

// Frame and consumed are written only when a whole frame is present, so a caller can try again
// with more bytes. An oversize length is told from the header alone.
EToolDecode DecodeToolFrame(const uint8_t* data, size_t size, SToolFrame& frame, size_t& consumed) {
    if (size < kToolFrameHeaderSize) return EToolDecode::kNeedMore;
    const uint32_t length = static_cast<uint32_t>(GetLE(data + 20, 4));
    if (length > kMaxToolImageSize) return EToolDecode::kOversize;
    // The header size is subtracted from a size known to be no smaller, so this can't wrap. With
    // 60 bytes present, a 24-byte header and a length of 100, 36 is below 100 and more is needed.
    if (size - kToolFrameHeaderSize < length) return EToolDecode::kNeedMore;
    frame.message = static_cast<uint32_t>(GetLE(data, 4));
    frame.wParam = static_cast<int64_t>(GetLE(data + 4, 8));
    frame.lParam = static_cast<int64_t>(GetLE(data + 12, 8));
    frame.image.assign(data + kToolFrameHeaderSize, data + kToolFrameHeaderSize + length);
    consumed = kToolFrameHeaderSize + length;
    return EToolDecode::kFrame;
}

// Equality only: even root is refused when the runtime belongs to another user.
bool IsToolPeerAllowed(uid_t peer, uid_t self) { return peer == self; }

std::string MakeToolSocketPath(const std::string& gameName, long processId) {
    const std::string folder = services::LockFolder();
    if (folder.empty()) return {};
    // The game's name is cut so that the path fits a socket address.
    std::string name = services::ObjectNameToFileName(gameName);
    // Only the name is cut. The process id stays whole, since it keeps two running copies of one
    // game apart.
    if (name.size() > 40) name.resize(40);
    std::string path = folder + "/tovar-tools-" + name + "-" + std::to_string(processId) + ".sock";
    sockaddr_un address;
    return MakeToolAddress(path, address) ? path : std::string();
}

// ---- server

CToolSocketServer::~CToolSocketServer() { Close(); }

bool CToolSocketServer::Open(const std::string& path) {
    Close();
    sockaddr_un address;
    if (!MakeToolAddress(path, address)) return false;
    // Our name holds our process id: a file there is a dead process's.
    struct stat st;
    // lstat judges a symbolic link as itself, so a link is refused like any other file that is not
    // a socket, and is left in place.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        ::unlink(path.c_str());
    }
    // Non-blocking, so that the loop in Accept ends when nobody is waiting.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Bound under a mask that leaves nobody else a moment to connect.
    const mode_t oldMask = ::umask(0177);
    // The mask leaves 0777 & ~0177 = 0600. It belongs to the whole process, so it is put back
    // straight after the bind.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(oldMask);
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        // Only a successful bind made the file; after a failed one the path may be someone else's.
        if (bound == 0) ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

// Connections closed here get no kClosed event. The id counter is not reset, so an id kept from
// before does not name a connection made after reopening.
void CToolSocketServer::Close() {
    for (auto& [id, connection] : m_connections) ::close(connection.fd);
    m_connections.clear();
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_path.c_str());
    m_path.clear();
}

// Takes everyone who is waiting. A refused connection is closed and reported without ending the
// loop, and its event carries no id because none was given out.
void CToolSocketServer::Accept(std::vector<SToolEvent>& events) {
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // The kernel recorded these credentials when the peer connected, so they are not the
        // peer's own claim. A failed query counts as a refusal.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            !IsToolPeerAllowed(credentials.uid, ::geteuid())) {
            ::close(fd);
            SToolEvent event;
            event.kind = SToolEvent::kDropped;
            event.reason = "a connection of another user (uid " + std::to_string(credentials.uid) + ") refused";
            events.push_back(std::move(event));
            continue;
        }
        if (m_connections.size() >= m_maxConnections) {
            ::close(fd);
            SToolEvent event;
            event.kind = SToolEvent::kDropped;
            event.reason = "a connection over the limit of " + std::to_string(m_maxConnections) + " refused";
            events.push_back(std::move(event));
            continue;
        }
        SConnection connection;
        connection.fd = fd;
        connection.process = credentials.pid;
        m_connections.emplace(m_nextId++, std::move(connection));
    }
}

// False tells Poll to close the connection. The budget allows 1 MiB / 64 KiB = 16 full chunks;
// what is left waits in the socket for the next poll.
bool CToolSocketServer::Read(ToolConnection id, SConnection& connection, std::vector<SToolEvent>& events) {
    bool ended = false;
    size_t budget = kReadPerPoll;
    while (budget > 0) {
        const size_t want = std::min(kReadChunk, budget);
        const size_t old = connection.input.size();
        // The buffer grows by the most that may arrive and is cut back to what did, so a failed
        // read leaves it at its old length.
        connection.input.resize(old + want);
        const ssize_t got = ::recv(connection.fd, connection.input.data() + old, want, MSG_DONTWAIT);
        connection.input.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got > 0) {
            budget -= static_cast<size_t>(got);
            // Frames are taken as they complete, and an announced length
            // is judged before its image arrives.
            if (!TakeFrames(id, connection, events)) return false;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Zero is the peer's orderly close. Would-block only means that nothing more is there for
        // now; other errors end the connection.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
        break;
    }
    // Complete frames were already taken out, so leftover bytes can only be the start of an
    // unfinished one.
    if (ended && !connection.input.empty()) {
        SToolEvent event;
        event.kind = SToolEvent::kDropped;
        event.connection = id;
        event.reason = "a short frame at the end of the connection";
        events.push_back(std::move(event));
    }
    return !ended;
}

// Moves an offset over the input and erases once at the end, so a chunk full of small frames
// doesn't shift the buffer for each. False means that a length was over its limit; the frames
// before it are still delivered.
bool CToolSocketServer::TakeFrames(ToolConnection id, SConnection& connection, std::vector<SToolEvent>& events) {
    size_t offset = 0;
    bool over = false;
    for (;;) {
        const uint8_t* data = connection.input.data() + offset;
        const size_t size = connection.input.size() - offset;
        if (size >= kToolFrameHeaderSize) {
            const auto message = static_cast<uint32_t>(GetLE(data, 4));
            const auto length = static_cast<uint32_t>(GetLE(data + 20, 4));
            // The limit for one message can lower the general one but never raise it. The decoder
            // below therefore finds no oversize frame, and its refusal means that bytes are still
            // to come.
            const uint32_t limit = m_imageLimit ? std::min(m_imageLimit(message), kMaxToolImageSize) : kMaxToolImageSize;
            if (length > limit) {
                SToolEvent event;
                event.kind = SToolEvent::kDropped;
                event.connection = id;
                event.reason = "a frame of message " + std::to_string(message) + " announcing " +
                               std::to_string(length) + " bytes, over its limit of " + std::to_string(limit) +
                               "; the connection is closed";
                events.push_back(std::move(event));
                over = true;
                break;
            }
        }
        SToolEvent event;
        event.connection = id;
        size_t consumed = 0;
        if (DecodeToolFrame(data, size, event.frame, consumed) != EToolDecode::kFrame) break;
        offset += consumed;
        events.push_back(std::move(event));
    }
    connection.input.erase(connection.input.begin(), connection.input.begin() + static_cast<ptrdiff_t>(offset));
    // A frame's image is read into a buffer of its own size, not into one
    // that grew for the largest frame ever seen.
    if (connection.input.capacity() > 2 * kReadChunk && connection.input.size() < kReadChunk)
        connection.input.shrink_to_fit();
    return !over;
}

// Counts capacity rather than size, so memory kept after frames were taken shows up as well.
size_t CToolSocketServer::GetHeldInput() const {
    size_t held = 0;
    for (const auto& [id, connection] : m_connections) held += connection.input.capacity();
    return held;
}

// True also when the socket is full and bytes remain; false only when the connection is broken.
bool CToolSocketServer::Flush(SConnection& connection) {
    while (connection.outputSent < connection.output.size()) {
        const ssize_t sent = ::send(connection.fd, connection.output.data() + connection.outputSent,
                                    connection.output.size() - connection.outputSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.outputSent += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;
    }
    // A sent prefix is dropped when everything is out or when it has passed 1 MiB. Until then
    // outputSent marks where the rest begins, since each erase moves all the remaining bytes.
    if (connection.outputSent == connection.output.size()) {
        connection.output.clear();
        connection.outputSent = 0;
    } else if (connection.outputSent > (1u << 20)) {
        connection.output.erase(connection.output.begin(),
                                connection.output.begin() + static_cast<ptrdiff_t>(connection.outputSent));
        connection.outputSent = 0;
    }
    return true;
}

void CToolSocketServer::Poll(std::vector<SToolEvent>& events) {
    if (m_fd < 0) return;
    Accept(events);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        const ToolConnection id = it->first;
        // Flush is skipped once Read has found the end. Frames read in this pass were already
        // added to events, so they come before the connection's kClosed.
        const bool open = Read(id, it->second, events) && Flush(it->second);
        if (open) {
            ++it;
            continue;
        }
        // Copied now, because the entry is gone by the time the event is filled.
        const int64_t process = it->second.process;
        ::close(it->second.fd);
        it = m_connections.erase(it);
        SToolEvent event;
        event.kind = SToolEvent::kClosed;
        event.connection = id;
        event.process = process;
        events.push_back(std::move(event));
    }
}

// True means that the frame was sent or queued, not that the tool has read it; the image may be
// freed after the call either way. On a full queue or a broken socket the connection is only shut
// down, and its entry stays for Poll to remove and report.
bool CToolSocketServer::Send(ToolConnection id, uint32_t message, int64_t wParam, int64_t lParam, const void* image,
                             size_t size) {
    auto it = m_connections.find(id);
    if (it == m_connections.end() || size > kMaxToolImageSize) return false;
    SConnection& connection = it->second;
    const size_t queued = connection.output.size() - connection.outputSent;
    if (queued + size > kMaxQueuedOutput) {
        // Closed at the next poll, which reports it.
        ::shutdown(connection.fd, SHUT_RDWR);
        return false;
    }
    std::vector<uint8_t> header;
    // Built with length 0 and patched below, so that the image need not be copied behind it. A
    // size of 0x012345 puts 45 23 01 00 at bytes 20 to 23.
    EncodeToolFrame(message, wParam, lParam, nullptr, 0, header);
    header[20] = static_cast<uint8_t>(size);
    header[21] = static_cast<uint8_t>(size >> 8);
    header[22] = static_cast<uint8_t>(size >> 16);
    header[23] = static_cast<uint8_t>(size >> 24);
    // Nothing waiting: the socket takes what it can straight from the
    // image, and only the rest is copied into the queue.
    size_t sent = 0;
    // With older bytes still queued a direct write would overtake them and break the order of the
    // stream.
    if (queued == 0) {
        iovec parts[2] = {{header.data(), header.size()}, {const_cast<void*>(image), size}};
        msghdr out{};
        out.msg_iov = parts;
        out.msg_iovlen = size > 0 ? 2 : 1;
        ssize_t written;
        do {
            written = ::sendmsg(connection.fd, &out, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (written < 0 && errno == EINTR);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ::shutdown(connection.fd, SHUT_RDWR);
            return false;
        }
        sent = written > 0 ? static_cast<size_t>(written) : 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(image);
    // Queues what the socket left. If 10 bytes of a 24-byte header went out, the other 14 are
    // queued and the image follows from its start; if 124 went out, the image continues from byte
    // 100.
    if (sent < header.size()) {
        connection.output.insert(connection.output.end(), header.begin() + static_cast<ptrdiff_t>(sent), header.end());
        sent = header.size();
    }
    if (sent - header.size() < size)
        connection.output.insert(connection.output.end(), bytes + (sent - header.size()), bytes + size);
    if (!Flush(connection)) {
        ::shutdown(connection.fd, SHUT_RDWR);
        return false;
    }
    return true;
}

// The entry is removed here, so Poll reports no kClosed for it. An unknown id is ignored.
void CToolSocketServer::Disconnect(ToolConnection id) {
    auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    // What is queued still goes out as far as the socket takes it.
    (void)Flush(it->second);
    ::close(it->second.fd);
    m_connections.erase(it);
}

// ---- client

CToolSocketClient::~CToolSocketClient() { Close(); }

bool CToolSocketClient::Connect(const std::string& path) {
    Close();
    sockaddr_un address;
    if (!MakeToolAddress(path, address)) return false;
    // A blocking socket, unlike the server's: Send relies on waiting until there is room.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// Half-read frame data goes too, or the next connection would start in the middle of a frame.
// m_filled needs no reset, as Receive sets it when a body begins.
void CToolSocketClient::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_input.clear();
    m_body.clear();
    m_bodyStarted = false;
}

// Loops until the kernel has the whole frame. After false a part of it may already be out, so the
// connection should be closed before anything else is sent.
bool CToolSocketClient::Send(uint32_t message, int64_t wParam, int64_t lParam, const std::vector<uint8_t>& image) {
    if (m_fd < 0) return false;
    std::vector<uint8_t> bytes;
    EncodeToolFrame(message, wParam, lParam, image.data(), image.size(), bytes);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Progress lives in m_input (the header) and m_body (the image), so a timeout halfway loses
// nothing and the next call goes on from there. The timeout bounds each wait for bytes, not the
// frame as a whole.
bool CToolSocketClient::Receive(SToolFrame& frame, int timeoutMs) {
    if (m_fd < 0) return false;
    // The header first, then the image read straight into its own buffer:
    // a large image is copied once, by the socket.
    for (;;) {
        const bool inHeader = m_input.size() < kToolFrameHeaderSize;
        if (!inHeader) {
            if (!m_bodyStarted) {
                const uint32_t length = static_cast<uint32_t>(GetLE(m_input.data() + 20, 4));
                if (length > kMaxToolImageSize) return false;
                m_body.assign(length, 0);
                m_filled = 0;
                m_bodyStarted = true;
            }
            // Tested before any wait, so a frame without an image is complete at once. A recv of 0
            // bytes would return 0 and look like a closed connection.
            if (m_filled == m_body.size()) {
                frame.message = static_cast<uint32_t>(GetLE(m_input.data(), 4));
                frame.wParam = static_cast<int64_t>(GetLE(m_input.data() + 4, 8));
                frame.lParam = static_cast<int64_t>(GetLE(m_input.data() + 12, 8));
                frame.image = std::move(m_body);
                m_body = {};
                m_input.clear();
                m_bodyStarted = false;
                return true;
            }
        }
        if (!WaitFor(m_fd, POLLIN, timeoutMs)) return false;
        if (inHeader) {
            uint8_t header[kToolFrameHeaderSize];
            // Asks only for the missing header bytes, so nothing of the image ends up in m_input.
            const ssize_t got = ::recv(m_fd, header, kToolFrameHeaderSize - m_input.size(), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            m_input.insert(m_input.end(), header, header + got);
            continue;
        }
        const ssize_t got = ::recv(m_fd, m_body.data() + m_filled, m_body.size() - m_filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        m_filled += static_cast<size_t>(got);
    }
}

// Reads and throws away what arrives until the peer closes, so it is meant for when no more frames
// are wanted. Each arrival starts the wait afresh, and the descriptor stays open until Close.
bool CToolSocketClient::WaitClosed(int timeoutMs) {
    if (m_fd < 0) return true;
    while (WaitFor(m_fd, POLLIN, timeoutMs)) {
        char buffer[4096];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
    return false;
}

}  // namespace platform::ipc
