// The allocations of the parts benchmark program so far: the program
// replaces operator new with one that counts.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> g_libraryBenchAllocations;
