/*
 * Plays the tool's end of the link and takes apart the images that come back. The client pumps the
 * runtime around its own socket calls, so a request is taken and its reply fetched on one thread.
 * The reader walks an image once from front to back, lowest byte first; reading past the end
 * yields zero, or the text so far, and sets a failed mark that later reads leave set.
 */
#include "debugger/host/tool_client.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace debuggertest {

bool CToolTestClient::Send(uint32_t message, int64_t wParam, int64_t lParam, const std::vector<uint8_t>& image) {
    if (!m_socket.Send(message, wParam, lParam, image)) return false;
    // The frame has to be in the runtime's socket before one pump takes it.
    for (int i = 0; i < 3; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool CToolTestClient::Receive(platform::ipc::SToolFrame& frame, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pumps and tries at least once, even with a timeout of 0.
    do {
        Pump();
        if (m_socket.Receive(frame, 5)) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// The wait starts anew after each frame, so this returns once timeoutMs has passed without one.
std::vector<platform::ipc::SToolFrame> CToolTestClient::Drain(int timeoutMs) {
    std::vector<platform::ipc::SToolFrame> frames;
    platform::ipc::SToolFrame frame;
    while (Receive(frame, timeoutMs)) frames.push_back(std::move(frame));
    return frames;
}

int32_t CImageReader::I32() {
    // A number cut short is not consumed: the position stays where it was.
    if (m_bytes.size() - m_at < 4 || m_at > m_bytes.size()) {
        m_failed = true;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(m_bytes[m_at + static_cast<size_t>(i)]) << (8 * i);
    m_at += 4;
    return static_cast<int32_t>(value);
}

uint8_t CImageReader::U8() {
    if (m_at >= m_bytes.size()) {
        m_failed = true;
        return 0;
    }
    return m_bytes[m_at++];
}

float CImageReader::F32() {
    const int32_t bits = I32();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string CImageReader::Str() {
    std::string text;
    while (m_at < m_bytes.size() && m_bytes[m_at] != 0) text += static_cast<char>(m_bytes[m_at++]);
    if (m_at >= m_bytes.size()) {
        m_failed = true;
        return text;
    }
    ++m_at;
    return text;
}

}  // namespace debuggertest
