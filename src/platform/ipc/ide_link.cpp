/*
 * Passes texts and commands between processes over Unix sockets that keep message borders, one
 * message for each connection. Sending connects, writes the payload with a closing zero and
 * closes. A command is packed into such a payload, so both forms leave through SendIdeText. The
 * listener takes one connection for each Receive and checks size and terminator before the command
 * form is unpacked.
 */
#include "platform/ipc/ide_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::ipc {
namespace {

// A development environment that stops reading must not stall the script
// machine; a log text is not worth more than this wait.
constexpr long kSendTimeoutMicroseconds = 50'000;

// A receiver accepts no message larger than this.
constexpr size_t kMaxMessageSize = 16u << 20;

// Five bytes with the literal's own zero; users subtract 1 to get the four that are sent.
constexpr char kIdeCommandTag[] = "\0CMD";

// The path has to leave room for the zero that the memset put behind it. An embedded zero would
// cut the name short, and an empty path names no file.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path) || path.find('\0') != std::string::npos)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// A negative wait counts as 0, where poll itself would take it as endless. A hang-up counts as
// readable too, so recv gets to find the end.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

}  // namespace

bool SendIdeText(const std::string& socketPath, std::string_view text) {
    sockaddr_un address;
    if (!MakeAddress(socketPath, address)) return false;
    CFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return false;
    // Bounds both the connect (a full backlog) and the send.
    timeval timeout{0, kSendTimeoutMicroseconds};
    if (::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) return false;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;

    // The kernel joins both parts into one message, so the text isn't copied to gain its zero:
    // "hi" leaves as 3 bytes.
    char terminator = '\0';
    iovec parts[2];
    parts[0].iov_base = const_cast<char*>(text.data());
    parts[0].iov_len = text.size();
    parts[1].iov_base = &terminator;
    parts[1].iov_len = 1;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    // A peer that went away must not kill the runtime with SIGPIPE.
    const ssize_t sent = ::sendmsg(fd.Get(), &message, MSG_NOSIGNAL);
    return sent >= 0 && static_cast<size_t>(sent) == text.size() + 1;
}

bool SendIdeCommand(const std::string& socketPath, uint32_t message, int32_t wParam, std::string_view text) {
    // The length is given because the tag starts with a zero byte, where a plain C string would
    // end.
    std::string bytes(kIdeCommandTag, sizeof kIdeCommandTag - 1);
    // Low byte first on any host: 0x0102 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(message >> (8 * i)));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(static_cast<uint32_t>(wParam) >> (8 * i)));
    bytes.append(text.substr(0, text.find('\0')));
    // SendIdeText adds the closing 0 byte.
    return SendIdeText(socketPath, bytes);
}

CIdeLinkListener::~CIdeLinkListener() { Close(); }

bool CIdeLinkListener::Listen(const std::string& socketPath, int backlog) {
    Close();
    sockaddr_un address;
    if (!MakeAddress(socketPath, address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    // From here on the socket file is ours and Close removes it; a failed bind leaves the path
    // alone.
    m_fd = fd;
    m_path = socketPath;
    if (::listen(fd, backlog < 0 ? 0 : backlog) != 0) {
        Close();
        return false;
    }
    return true;
}

bool CIdeLinkListener::Receive(std::string& text, int timeoutMs) {
    if (m_fd < 0) return false;
    if (!WaitReadable(m_fd, timeoutMs)) return false;
    CFd connection(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.Get() < 0) return false;
    // The sender writes right after connecting; allow it the same wait.
    if (!WaitReadable(connection.Get(), timeoutMs)) return false;

    // A peek that takes nothing but tells the full length, so the buffer can be sized before the
    // real read.
    const ssize_t size = ::recv(connection.Get(), nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size <= 0 || static_cast<size_t>(size) > kMaxMessageSize) return false;
    std::string buffer(static_cast<size_t>(size), '\0');
    const ssize_t got = ::recv(connection.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got != size || buffer.back() != '\0') return false;
    buffer.pop_back();
    text = std::move(buffer);
    return true;
}

bool CIdeLinkListener::Receive(SIdeMessage& message, int timeoutMs) {
    std::string bytes;
    if (!Receive(bytes, timeoutMs)) return false;
    constexpr size_t kTagSize = sizeof kIdeCommandTag - 1;
    message = SIdeMessage();
    // The tag and two words take 4 + 8 = 12 bytes; anything shorter or without the tag is handed
    // on as plain text.
    if (bytes.size() < kTagSize + 8 || bytes.compare(0, kTagSize, kIdeCommandTag, kTagSize) != 0) {
        message.text = std::move(bytes);
        return true;
    }
    // Each byte passes through uint8_t first, as a negative char would spread its sign over the
    // higher bytes.
    uint32_t word[2] = {0, 0};
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 4; ++i)
            word[w] |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[kTagSize + 4 * w + i])) << (8 * i);
    message.isCommand = true;
    message.message = word[0];
    message.wParam = static_cast<int32_t>(word[1]);
    message.text = bytes.substr(kTagSize + 8);
    return true;
}

// Does nothing when already closed, so the destructor may follow an explicit call.
void CIdeLinkListener::Close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_path.c_str());
    m_path.clear();
}

}  // namespace platform::ipc
