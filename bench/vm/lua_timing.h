// The timed loop of the Lua references: the same work the script rows do,
// measured the same way.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

struct lua_State;

namespace benchvm {

// Calls the Lua function on top of the stack with the argument once per
// iteration and checks that it returns the expected integer. Reports
// `units` items per call and the counter `counter` (nanoseconds per unit);
// returns those nanoseconds, or -1 when a call failed (the run is marked
// skipped) or nothing ran. The function stays on the stack.
double TimeLuaFunction(benchmark::State& state, lua_State* lua, int32_t argument, int64_t expected, int64_t units,
                       const char* counter);

}  // namespace benchvm
