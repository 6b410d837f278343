// A clean headless window layer for each test: the virtual clock, no input
// pending, and a window class whose procedure records every message it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "platform/window/win_messages.h"

namespace testsupport {

class CWindowLayerTest : public ::testing::Test {
public:
    // Answers a message instead of the default procedure when it returns true.
    using Handler = std::function<bool(platform::WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&)>;

protected:

    void SetUp() override;
    void TearDown() override;

    // A window of the recording class (visible, so active and focused).
    platform::WindowHandle MakeWindow(uint32_t style = platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                                      int32_t width = 400, int32_t height = 300);
    // Takes every queued message without dispatching it.
    std::vector<platform::SMessage> TakeAll();
    // Takes and dispatches like a plain message loop; returns what was taken.
    std::vector<platform::SMessage> Pump();
    // The message numbers the procedure has seen, in order.
    std::vector<uint32_t> Seen() const;
    void ForgetSeen();

    static void SetHandler(Handler handler);
    static const std::vector<platform::SMessage>& Received();

    static constexpr uint64_t kStartMs = 1000;
    static constexpr std::string_view kClassName = "TestRecordingWindow";
};

}  // namespace testsupport
