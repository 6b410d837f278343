/*
 * Subtracts the mark that Start sets from the monotonic clock's current reading.
 */
#include "shell/game_timer.h"

#include "foundation/clock.h"

namespace mainsystem {

void CTimer::Start() { m_start = thread::GetMonotonicTime(); }

uint32_t CTimer::GetTime() { return thread::GetMonotonicTime() - m_start; }

}  // namespace mainsystem
