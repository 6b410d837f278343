// The script machine's profiler: per script function and per native-library
// function, how often it was called, how long it ran in all and how long it
// ran outside its callees, between a start and a stop, reported sorted by
// time to the log.
//
// The interpreter calls Enter when a function's page is entered or a library
// function is called, and Leave when it returns. Both are cheap and never
// allocate once a function's deepest recursion has been seen; numbers
// outside the tables built from the code file are ignored, so a stray call
// can never touch memory it should not. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vant3vm {

class CAinFile;

// The profiler's clock: ticks at kProfileTicksPerSecond, any origin, never
// decreasing.
using ProfileClockSource = uint64_t (*)();
inline constexpr uint64_t kProfileTicksPerSecond = 1000000000;

// Replaces the clock every profiler reads; null restores the system's raw
// monotonic clock.
void SetProfileClockSourceForTest(ProfileClockSource source);

struct SProfileEntry {
    std::string name;
    int32_t calls = 0;
    int64_t totalTicks = 0;
    int64_t calleeTicks = 0;
    // One start time per active invocation, so that recursion is timed per
    // invocation.
    std::vector<uint64_t> startTimes;
};

class CProfiler {
public:
    // Sizes the tables from the code file and names every entry; the counts
    // start empty.
    void Build(const CAinFile& ain);
    // Every count back to zero and no invocation active; names and table
    // sizes stay.
    void ResetProfile();

    // Counts a call and starts its timer. Returns the entry to hand to Leave,
    // or null (and does nothing) for a number outside the tables.
    SProfileEntry* Enter(int32_t function);
    SProfileEntry* EnterLibrary(int32_t library, int32_t function);
    // Stops the entry's innermost timer and adds the time to it and, as
    // callee time, to the caller function's entry when that has an active
    // invocation. callerFunction is the script function current after the
    // return (the one that made a library call); negative for none. A null
    // entry or one without an active invocation is ignored.
    void Leave(SProfileEntry* entry, int32_t callerFunction);

    // The entries by number; null outside the tables.
    SProfileEntry* FunctionEntry(int32_t function);
    SProfileEntry* LibraryEntry(int32_t library, int32_t function);

    // False when already profiling; otherwise resets the counts and starts.
    bool Start(bool byHotKey);
    // False when not profiling; otherwise stops and writes the report.
    bool Stop();
    bool IsProfiling() const { return m_profiling; }
    bool IsProfilingByHotKey() const { return m_profilingByHotKey; }

    // Writes the report of the last start and stop to the log.
    void ReportProfile() const;

private:
    std::vector<SProfileEntry> m_functionEntries;
    std::vector<std::vector<SProfileEntry>> m_libraryEntries;
    uint64_t m_startTime = 0;
    uint64_t m_stopTime = 0;
    bool m_profiling = false;
    bool m_profilingByHotKey = false;
};

// The unsigned number with a comma between groups of three digits, the
// leading group right-aligned so that the whole fills width characters when
// it fits.
std::string FormatGrouped(uint64_t value, int width);

}  // namespace vant3vm
