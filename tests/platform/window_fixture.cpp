/*
 * Runs window tests on the headless back end with a virtual clock and records what reaches the
 * window procedure. A sent or dispatched message enters RecordingProc, is stored, then goes to the
 * test's handler and, unless that answers it, to the default procedure. The log, handler and
 * window list are globals because a window procedure is a plain function with no fixture pointer;
 * SetUp and TearDown therefore reset them around each test.
 */
#include "platform/window_fixture.h"

#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

namespace testsupport {
namespace {

std::vector<platform::SMessage> g_received;
CWindowLayerTest::Handler g_handler;
std::vector<platform::WindowHandle> g_windows;

intptr_t RecordingProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Stored before the handler runs, so messages that the handler causes come after their cause.
    // The time is recorded as 0.
    g_received.push_back({window, message, wParam, lParam, 0});
    intptr_t result = 0;
    if (g_handler && g_handler(window, message, wParam, lParam, result)) return result;
    return platform::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void CWindowLayerTest::SetUp() {
    ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
    platform::clock::SetVirtual(true, kStartMs);
    platform::headless::ClearInput();
    g_received.clear();
    g_handler = nullptr;
    platform::SWindowClass recording;
    recording.name = kClassName;
    recording.procedure = &RecordingProc;
    platform::RegisterWindowClass(recording);
}

void CWindowLayerTest::TearDown() {
    // Dropped first: destroying the windows sends messages, and the handler may refer to locals of
    // the finished test.
    g_handler = nullptr;
    // The list still holds windows that a test destroyed itself, so DestroyWindow also gets
    // handles already gone.
    for (platform::WindowHandle window : g_windows) platform::DestroyWindow(window);
    g_windows.clear();
    platform::UnregisterWindowClass(kClassName);
    platform::headless::ClearInput();
    platform::SelectWindowBackend(platform::WindowBackend::Headless);
    platform::clock::SetVirtual(false);
    g_received.clear();
}

platform::WindowHandle CWindowLayerTest::MakeWindow(uint32_t style, int32_t width, int32_t height) {
    platform::WindowHandle window = platform::CreateWindowEx(0, kClassName, "test", style, 10, 20, width, height,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (window) g_windows.push_back(window);
    return window;
}

std::vector<platform::SMessage> CWindowLayerTest::TakeAll() {
    std::vector<platform::SMessage> taken;
    platform::SMessage message;
    // WM_PAINT stays until validated; a test that wants it asks for it.
    while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
        if (message.message == platform::WM_PAINT) {
            // Without this the paint stays pending and PeekMessage would return it forever.
            platform::ValidateRect(message.window, nullptr);
            continue;
        }
        taken.push_back(message);
    }
    return taken;
}

std::vector<platform::SMessage> CWindowLayerTest::Pump() {
    std::vector<platform::SMessage> taken;
    platform::SMessage message;
    while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
        taken.push_back(message);
        // Messages queued behind the quit stay in the queue for the test to look at.
        if (message.message == platform::WM_QUIT) break;
        platform::TranslateMessage(message);
        platform::DispatchMessage(message);
    }
    return taken;
}

std::vector<uint32_t> CWindowLayerTest::Seen() const {
    std::vector<uint32_t> seen;
    for (const platform::SMessage& message : g_received) seen.push_back(message.message);
    return seen;
}

void CWindowLayerTest::ForgetSeen() { g_received.clear(); }

void CWindowLayerTest::SetHandler(Handler handler) { g_handler = std::move(handler); }

const std::vector<platform::SMessage>& CWindowLayerTest::Received() { return g_received; }

}  // namespace testsupport
