// The protocol test client: a stand-in for the developer tools, speaking the
// tool link's frames over the runtime's socket. In-process tests give it the
// runtime's pump, which it runs while it waits for replies, so that one
// thread plays both ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipc/tool_socket.h"
#include "support/await.h"

namespace debuggertest {

class CToolTestClient {
public:
    explicit CToolTestClient(std::function<void()> pump = {}) : m_pump(std::move(pump)) {}

    bool Connect(const std::string& path) { return m_socket.Connect(path); }
    void Disconnect() { m_socket.Close(); }
    // Sends the request and runs the pump once, so that the runtime takes it.
    bool Send(uint32_t message, int64_t wParam = 0, int64_t lParam = 0, const std::vector<uint8_t>& image = {});
    // The next frame from the runtime, waiting as long as a loaded machine
    // may need (pumping meanwhile); false when none came.
    bool Receive(platform::ipc::SToolFrame& frame, int timeoutMs = testsupport::kAwaitPatienceMs);
    // Every frame that comes within a short wait.
    std::vector<platform::ipc::SToolFrame> Drain(int timeoutMs = 100);
    platform::ipc::CToolSocketClient& Socket() { return m_socket; }

private:
    void Pump() {
        if (m_pump) m_pump();
    }

    std::function<void()> m_pump;
    platform::ipc::CToolSocketClient m_socket;
};

// Reads the runtime's images back.
class CImageReader {
public:
    explicit CImageReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    int32_t I32();
    uint32_t U32() { return static_cast<uint32_t>(I32()); }
    uint8_t U8();
    float F32();
    std::string Str();
    bool AtEnd() const { return m_at == m_bytes.size(); }
    bool Failed() const { return m_failed; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
    bool m_failed = false;
};

}  // namespace debuggertest
