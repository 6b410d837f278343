/*
 * Times a Lua function with one pair of steady-clock readings around the whole benchmark loop, so
 * pushing and checking count too.
 */
#include "lua_timing.h"

#if TOVAR_HAVE_LUA

#include <chrono>

extern "C" {
#include <lua.h>
}

namespace benchvm {

double TimeLuaFunction(benchmark::State& state, lua_State* lua, int32_t argument, int64_t expected, int64_t units,
                       const char* counter) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // lua_pcall pops the function it calls, so each iteration calls a copy.
        lua_pushvalue(lua, -1);
        lua_pushinteger(lua, argument);
        int isInteger = 0;
        // A failed conversion yields 0, which isInteger tells from an expected 0.
        if (lua_pcall(lua, 1, 1, 0) != LUA_OK || lua_tointegerx(lua, -1, &isInteger) != expected || !isInteger) {
            state.SkipWithError("the Lua function did not return its result");
            return -1;
        }
        lua_pop(lua, 1);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (state.iterations() == 0) return -1;
    state.SetItemsProcessed(state.iterations() * units);
    // For example, 0.5 s over 10 iterations of 1,000 units gives 50,000 ns.
    const double ns = seconds * 1e9 / static_cast<double>(state.iterations() * units);
    state.counters[counter] = ns;
    return ns;
}

}  // namespace benchvm

#endif
