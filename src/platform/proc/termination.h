// SIGTERM and SIGINT as a request to end in order. A player's desktop, a
// service manager or Ctrl+C in the terminal ends the runtime through the
// same orderly path as the window's close box, but without its question:
// nobody may be there to answer it.
//
// The handler only records the request; the message pump takes it. A second
// signal, once the first is recorded, ends the process at once, so that a
// runtime stuck outside its pump can still be stopped.
#pragma once

namespace platform::proc {

// Installs the handlers for SIGTERM and SIGINT (once per process; later
// calls re-arm them).
void CatchTerminationSignals();

// Records a request as the handler does, for a window system that reports
// one of its own.
void RequestTermination();

// True once per recorded request: the request is taken.
bool TakeTerminationRequest();

}  // namespace platform::proc
