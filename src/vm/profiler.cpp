/*
 * Measures how often script functions and native library functions run and how long they take,
 * then logs a table of the results. Build creates one entry per function of a code file and must
 * run before anything can be counted. Start clears the counts, Enter or EnterLibrary pushes a
 * start time onto the entry, and Leave pops it and adds the interval to the entry and to its
 * caller. Stop takes the closing time and writes the report. Enter and Leave do not look at the
 * profiling flag themselves, so whoever calls them decides when to measure.
 */
#include "vm/profiler.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "platform/proc/process.h"
#include "vm/ain_file.h"

namespace vant3vm {
namespace {

std::atomic<ProfileClockSource> g_clockSource{nullptr};

// The pointer is loaded once into a local, so the null test and the call see the same source even
// if another thread swaps it in between.
uint64_t Now() {
    const ProfileClockSource source = g_clockSource.load(std::memory_order_relaxed);
    return source != nullptr ? source() : platform::proc::MonotonicRawNanoseconds();
}

// Split so that ticks × 1000 cannot overflow however long the run was.
int64_t TicksToMilliseconds(int64_t ticks) {
    // Also keeps the cast to unsigned below from turning a negative count into a huge one.
    if (ticks <= 0) return 0;
    const uint64_t t = static_cast<uint64_t>(ticks);
    const uint64_t whole = t / kProfileTicksPerSecond * 1000;
    // The remainder is less than one second of ticks, so this product stays small. The result is
    // rounded down to whole milliseconds.
    const uint64_t part = t % kProfileTicksPerSecond * 1000 / kProfileTicksPerSecond;
    return static_cast<int64_t>(whole + part);
}

// The clock never goes back; an injected one might, and then the interval
// counts as nothing rather than as a huge number.
int64_t Elapsed(uint64_t from, uint64_t to) {
    if (to <= from) return 0;
    const uint64_t d = to - from;
    return d > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(d);
}

void BeginInvocation(SProfileEntry& entry) {
    // A count that reached the top stays there instead of turning negative.
    if (entry.calls != std::numeric_limits<int32_t>::max()) ++entry.calls;
    // The start times form a stack with one item per open invocation, so a recursive function
    // keeps a separate start for each level.
    entry.startTimes.push_back(Now());
}

// The name is left alone, since only Build sets it.
void ClearCounts(SProfileEntry& entry) {
    entry.calls = 0;
    entry.totalTicks = 0;
    entry.calleeTicks = 0;
    // clear keeps the capacity: the next run reuses it without allocating.
    entry.startTimes.clear();
}

}  // namespace

// Null brings back the platform's monotonic clock.
void SetProfileClockSourceForTest(ProfileClockSource source) {
    g_clockSource.store(source, std::memory_order_relaxed);
}

// Replaces all entries, so a pointer returned earlier by Enter or EnterLibrary must not be used
// after this. Entry positions match the code file's function and library tables, which is what
// lets the lookups index directly.
void CProfiler::Build(const CAinFile& ain) {
    m_functionEntries.assign(ain.functions.size(), SProfileEntry{});
    for (size_t n = 0; n < ain.functions.size(); ++n) {
        const std::string& signature = ain.functions[n].signature;
        m_functionEntries[n].name = !signature.empty()
                                        ? signature
                                        : common::Format(messages::Text(messages::Id::ProfileUnnamedFunction),
                                                         static_cast<int32_t>(n));
    }
    m_libraryEntries.assign(ain.libraries.size(), std::vector<SProfileEntry>{});
    for (size_t l = 0; l < ain.libraries.size(); ++l) {
        const SHLLLibrary& library = ain.libraries[l];
        const std::string base =
            !library.name.empty()
                ? library.name
                : common::Format(messages::Text(messages::Id::ProfileUnnamedLibrary), static_cast<int32_t>(l));
        std::vector<SProfileEntry>& entries = m_libraryEntries[l];
        entries.assign(library.functions.size(), SProfileEntry{});
        for (size_t f = 0; f < library.functions.size(); ++f) {
            const std::string& name = library.functions[f].name;
            // An unnamed function shows its index instead: number 2 of library "Foo" becomes
            // "Foo.[2]".
            entries[f].name =
                base + "." + (!name.empty() ? name : common::Format("[%d]", static_cast<int32_t>(f)));
        }
    }
}

void CProfiler::ResetProfile() {
    for (SProfileEntry& entry : m_functionEntries) ClearCounts(entry);
    for (std::vector<SProfileEntry>& library : m_libraryEntries)
        for (SProfileEntry& entry : library) ClearCounts(entry);
}

SProfileEntry* CProfiler::FunctionEntry(int32_t function) {
    if (function < 0 || static_cast<size_t>(function) >= m_functionEntries.size()) return nullptr;
    return &m_functionEntries[static_cast<size_t>(function)];
}

SProfileEntry* CProfiler::LibraryEntry(int32_t library, int32_t function) {
    if (library < 0 || static_cast<size_t>(library) >= m_libraryEntries.size()) return nullptr;
    std::vector<SProfileEntry>& entries = m_libraryEntries[static_cast<size_t>(library)];
    if (function < 0 || static_cast<size_t>(function) >= entries.size()) return nullptr;
    return &entries[static_cast<size_t>(function)];
}

SProfileEntry* CProfiler::Enter(int32_t function) {
    SProfileEntry* entry = FunctionEntry(function);
    if (entry != nullptr) BeginInvocation(*entry);
    return entry;
}

SProfileEntry* CProfiler::EnterLibrary(int32_t library, int32_t function) {
    SProfileEntry* entry = LibraryEntry(library, function);
    if (entry != nullptr) BeginInvocation(*entry);
    return entry;
}

// The caller is looked up among script functions only, so library time is charged to the script
// function that made the call. A caller index outside the table, such as -1, charges nobody.
void CProfiler::Leave(SProfileEntry* entry, int32_t callerFunction) {
    // An invocation entered before the profiler started has no start time.
    if (entry == nullptr || entry->startTimes.empty()) return;
    const int64_t elapsed = Elapsed(entry->startTimes.back(), Now());
    // Popped before the caller is examined: in direct recursion both are the same entry, and its
    // stack must then show only the outer invocations.
    entry->startTimes.pop_back();
    // Recursion counts nested time again here, but calleeTicks grows by the same amount. An outer
    // call of 10 ticks around an inner one of 4 gives a total of 14 and a callee time of 4, so
    // self time is still 10.
    entry->totalTicks += elapsed;
    SProfileEntry* caller = FunctionEntry(callerFunction);
    if (caller != nullptr && !caller->startTimes.empty()) caller->calleeTicks += elapsed;
}

bool CProfiler::Start(bool byHotKey) {
    if (m_profiling) return false;
    m_profiling = true;
    m_profilingByHotKey = byHotKey;
    ResetProfile();
    // Read after the reset, so that clearing the entries is not part of the measured time.
    m_startTime = Now();
    return true;
}

bool CProfiler::Stop() {
    if (!m_profiling) return false;
    // Taken before the report, which needs it for the total and whose own writing must not count.
    m_stopTime = Now();
    ReportProfile();
    m_profiling = false;
    m_profilingByHotKey = false;
    return true;
}

void CProfiler::ReportProfile() const {
    const int64_t totalMs = TicksToMilliseconds(Elapsed(m_startTime, m_stopTime));
    WriteLogString(messages::Text(messages::Id::ProfileTitle));
    WriteLogString(common::Format(messages::Text(messages::Id::ProfileTotalTime), totalMs));

    std::vector<const SProfileEntry*> called;
    auto collect = [&called](const std::vector<SProfileEntry>& entries) {
        // Skipping entries without calls also protects the divisions by the call count below.
        for (const SProfileEntry& entry : entries)
            if (entry.calls != 0) called.push_back(&entry);
    };
    collect(m_functionEntries);
    for (const std::vector<SProfileEntry>& library : m_libraryEntries) collect(library);
    // Compares the rounded milliseconds that the table prints. Entries that tie keep table order,
    // script functions before library functions.
    std::stable_sort(called.begin(), called.end(), [](const SProfileEntry* a, const SProfileEntry* b) {
        return TicksToMilliseconds(a->totalTicks) > TicksToMilliseconds(b->totalTicks);
    });

    // The table can be long; it stays out of the development environment.
    WriteLogStringLocal(messages::Text(messages::Id::ProfileHeader));
    WriteLogStringLocal(std::string(95, '=') + "\n");
    for (const SProfileEntry* entry : called) {
        const int64_t ms = TicksToMilliseconds(entry->totalTicks);
        // Can exceed 100 for a recursive function, whose nested time is counted more than once.
        const int64_t percent = totalMs > 0 ? ms * 100 / totalMs : 0;
        // Callee time can exceed the total when a function is still open at Stop: its finished
        // callees have been charged to it, but its own interval was never added.
        const int64_t selfMs =
            entry->calleeTicks > entry->totalTicks ? 0 : TicksToMilliseconds(entry->totalTicks - entry->calleeTicks);
        const uint64_t calls = static_cast<uint64_t>(entry->calls);
        // The per-call columns are microseconds for total time and nanoseconds for self time, both
        // derived from whole milliseconds: 5 ms over 2 calls gives 2500 microseconds.
        WriteLogStringLocal(common::Format(
            messages::Text(messages::Id::ProfileRow), FormatGrouped(static_cast<uint64_t>(ms), 12), percent,
            FormatGrouped(calls, 12), FormatGrouped(static_cast<uint64_t>(ms) * 1000 / calls, 12),
            FormatGrouped(static_cast<uint64_t>(selfMs) * 1000000 / calls, 15), entry->name));
    }
}

// The width covers the whole text, and each ",ddd" group takes 4 characters of it. For 1234567 at
// width 12 the leading 1 gets 4 columns, followed by ",234,567". The leading width is held to at
// least 1, so a number too long for the field widens it instead of being cut.
std::string FormatGrouped(uint64_t value, int width) {
    const auto group = [value](uint64_t scale) { return static_cast<uint32_t>(value / scale % 1000); };
    if (value < 1000) return common::Format("%*u", width, value);
    if (value < 1000000)
        return common::Format("%*u,%03u", std::max(width - 4, 1), value / 1000, group(1));
    if (value < 1000000000)
        return common::Format("%*u,%03u,%03u", std::max(width - 8, 1), value / 1000000, group(1000), group(1));
    // The leading part takes all remaining digits without further grouping: 1234567890123 prints
    // as 1234,567,890,123.
    return common::Format("%*u,%03u,%03u,%03u", std::max(width - 12, 1), value / 1000000000, group(1000000),
                          group(1000), group(1));
}

}  // namespace vant3vm
