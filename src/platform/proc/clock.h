// The runtime's millisecond clock, real or virtual.
//
// Real: milliseconds on the monotonic clock since the process started.
// Virtual: a count that moves only when told to (Advance, or Sleep, which
// returns at once after moving it), so that timers, frame pacing and fades
// run the same way on every test run. The environment variable
// TOVAR_CLOCK=virtual selects the virtual clock at start; tests may switch
// with SetVirtual. Everything that measures time in the runtime (the window
// layer's timers, the millisecond clock of the foundation) reads this clock.
#pragma once

#include <cstdint>

namespace platform::clock {

// Milliseconds since the start (real) or the virtual reading. Never decreases
// while the mode stays the same.
uint64_t Milliseconds();

bool IsVirtual();

// Switches the mode. The virtual clock then reads startMs; going back to the
// real clock resumes the real reading.
void SetVirtual(bool on, uint64_t startMs = 0);

// Moves the virtual clock on; does nothing on the real clock.
void Advance(uint64_t milliseconds);

// Waits: the real clock sleeps the thread, the virtual one advances.
void Sleep(uint32_t milliseconds);

// Called on the thread that moves the virtual clock, after every move, with
// the new reading: the headless audio output mixes up to it there, so that
// the mix keeps step with the clock. One listener; null removes it.
void SetAdvanceListener(void (*listener)(uint64_t nowMs));

}  // namespace platform::clock
