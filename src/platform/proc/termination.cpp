#include "platform/proc/termination.h"

#include <signal.h>

#include <atomic>

namespace platform::proc {

namespace {

// Set from a signal handler: only a lock-free atomic may be touched there.
std::atomic<bool> g_terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnTerminationSignal(int) { g_terminationRequested.store(true); }

}  // namespace

void CatchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the next signal meets the default action and ends the
    // process. SA_RESTART: an interrupted read or wait goes on by itself.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void RequestTermination() { g_terminationRequested.store(true); }

bool TakeTerminationRequest() { return g_terminationRequested.exchange(false); }

CChildSignals::CChildSignals() {
    m_initialised = posix_spawnattr_init(&m_attributes) == 0;
    if (!m_initialised) return;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    m_ready = posix_spawnattr_setsigdefault(&m_attributes, &defaults) == 0 &&
              posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF) == 0;
}

CChildSignals::~CChildSignals() {
    if (m_initialised) posix_spawnattr_destroy(&m_attributes);
}

void IgnoreBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace platform::proc
