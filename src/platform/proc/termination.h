// SIGTERM and SIGINT as a request to end in order. A player's desktop, a
// service manager or Ctrl+C in the terminal ends the runtime through the
// same orderly path as the window's close box, but without its question:
// nobody may be there to answer it.
//
// The handler only records the request; the message pump takes it. A second
// signal, once the first is recorded, ends the process at once, so that a
// runtime stuck outside its pump can still be stopped.
#pragma once

#include <spawn.h>

namespace platform::proc {

// Installs the handlers for SIGTERM and SIGINT (once per process; later
// calls re-arm them).
void CatchTerminationSignals();

// Records a request as the handler does, for a window system that reports
// one of its own.
void RequestTermination();

// True once per recorded request: the request is taken.
bool TakeTerminationRequest();

// A log read through a pipe whose reader went away (`| head`, a closed
// `less`) must not end the game without its saves: SIGPIPE is ignored, and
// such a write fails with EPIPE instead, for its writer to handle. Programs
// the process starts get the default action back (CChildSignals).
void IgnoreBrokenPipes();

// Spawn attributes for a program this process starts: an ignored signal stays
// ignored across exec, and a program that expects SIGPIPE to end it (a pipe
// of shell tools) would run on writing into nothing.
class CChildSignals {
public:
    CChildSignals();
    ~CChildSignals();
    CChildSignals(const CChildSignals&) = delete;
    CChildSignals& operator=(const CChildSignals&) = delete;

    // Null when the attributes could not be set up: the program starts with
    // the process's own dispositions.
    const posix_spawnattr_t* Get() const { return m_ready ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes;
    bool m_initialised = false;
    bool m_ready = false;
};

}  // namespace platform::proc
