// Waiting in a test for what another process, a thread or an X server does:
// as long as a loaded machine may need, and no longer than it takes.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// A loaded two-core machine under the sanitizers may take many times what
// an idle one does to start a process or map a window; a wait that is met
// returns as soon as it is, so only a failing test waits this long.
inline constexpr int kAwaitPatienceMs = 60000;
inline constexpr std::chrono::milliseconds kAwaitPatience{kAwaitPatienceMs};

// Asks `met` every `step` until it answers true (true), or until the
// patience has passed (false).
template <class Met>
bool AwaitUntil(Met met, std::chrono::milliseconds step = std::chrono::milliseconds(10),
                std::chrono::milliseconds patience = kAwaitPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (met()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace testsupport
