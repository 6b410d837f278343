// The link to the development environment that started the runtime: a local
// socket (SOCK_SEQPACKET) whose path the command line gives. Every text goes
// as one message on a connection of its own: the text's bytes and a
// terminating zero, so an empty text is still one (one-byte) message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::ipc {

// Best effort: false when the text could not be delivered (no such path,
// nobody listening, a peer that stays busy beyond a short timeout, a text too
// large for one message). Never raises a signal and never blocks for long.
bool SendIdeText(const std::string& socketPath, std::string_view text);

// The second form, a command for the environment's window: the tag
// "\0CMD" (no text message begins so: a text ends at its first 0 byte),
// uint32 message, int32 wParam, then the text and its 0 byte. The debugger
// asks the environment to open a source file with it.
bool SendIdeCommand(const std::string& socketPath, uint32_t message, int32_t wParam, std::string_view text);

struct SIdeMessage {
    bool isCommand = false;
    uint32_t message = 0;
    int32_t wParam = 0;
    std::string text;
};

// The receiving side, for the development environment's tools and tests.
class CIdeLinkListener {
public:
    CIdeLinkListener() = default;
    ~CIdeLinkListener();
    CIdeLinkListener(const CIdeLinkListener&) = delete;
    CIdeLinkListener& operator=(const CIdeLinkListener&) = delete;

    // Binds and listens at the path; false when the path is taken or too long.
    // Up to backlog senders may wait to be received.
    bool Listen(const std::string& socketPath, int backlog = 16);

    // Takes the next sender's text, waiting at most timeoutMs for it (0: only
    // what is already there). False on timeout or a malformed message.
    bool Receive(std::string& text, int timeoutMs);
    // Either form.
    bool Receive(SIdeMessage& message, int timeoutMs);

    // Stops listening and removes the socket file.
    void Close();

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace platform::ipc
