/*
 * Drives CProfiler with a clock that the tests set by hand, so that each expected time is exact. A
 * test builds the tables from a small code file, starts profiling, pairs Enter or EnterLibrary
 * with Leave while moving g_now, and then reads the entries or the report that Stop writes. The
 * fixture catches that report through the output-log interface of a fake main system. The number
 * formatting used for padded, comma-grouped values is tested separately, without the fixture.
 */
#include "vm/profiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "platform/ipc/ide_link.h"
#include "platform/text/codepage.h"
#include "support/await.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "vm/ain_file.h"

namespace {

using vant3vm::CProfiler;
using vant3vm::FormatGrouped;
using vant3vm::SProfileEntry;

// A clock tick is thus a nanosecond.
constexpr uint64_t kMs = 1000000;  // clock ticks per millisecond

using testsupport::Cp;

std::vector<std::string> Utf8(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) out.push_back(platform::text::CodePageToUtf8Lossy(text));
    return out;
}

// A global because the clock source is a plain function pointer that carries no state. SetUp puts
// it back to 0, so no test inherits the time of the one before.
uint64_t g_now = 0;
uint64_t TestClock() { return g_now; }

// The report is caught by the output-log sink, one text per write.
class Profiler : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 0;
        vant3vm::SetProfileClockSourceForTest(&TestClock);
        m_system.Register(kIID_IOutputLog, &m_log);
        mainsystem::SetMainSystem(&m_system);
    }
    // Runs before the fixture's members are destroyed, so the global main system pointer never
    // outlives m_system.
    void TearDown() override {
        vant3vm::SetProfileClockSourceForTest(nullptr);
        mainsystem::SetMainSystem(nullptr);
        ResetOutputLog();
    }

    // main(), f(int) and unused(); library "system" with Exit and Sleep.
    void BuildSample() {
        // This code file is gone when the function returns, so the profiler must have taken the
        // names it reports by then.
        vant3vm::CAinFile ain;
        for (const char* signature : {"main()", "f(int)", "unused()"}) {
            ain.functions.emplace_back();
            ain.functions.back().signature = signature;
        }
        ain.libraries.emplace_back();
        ain.libraries.back().name = "system";
        for (const char* name : {"Exit", "Sleep"}) {
            ain.libraries.back().functions.emplace_back();
            ain.libraries.back().functions.back().name = name;
        }
        m_profiler.Build(ain);
    }

    // The report turned back into UTF-8 for readable comparisons.
    std::vector<std::string> Report() const { return Utf8(m_log.texts); }

    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeOutputLog m_log;
    CProfiler m_profiler;
};

// The groups after the first take four characters each and the leading group is padded to what is
// left: 1000 in width 12 pads "1" to 8 and adds ",000". At most three groups are split off, so the
// largest 64-bit value keeps eleven digits in front. A width that is too small never cuts digits.
TEST(FormatGrouped, GroupsOfThreeWithTheLeadingGroupFillingTheWidth) {
    struct Case {
        uint64_t value;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {0, 12, "           0"},
        {999, 12, "         999"},
        {1000, 12, "       1,000"},
        {12345, 15, "         12,345"},
        {999999, 12, "     999,999"},
        {1000000, 12, "   1,000,000"},
        {1234567, 12, "   1,234,567"},
        {999999999, 12, " 999,999,999"},
        // Wider than the field: the leading group keeps at least its digits.
        {1000000000, 12, "1,000,000,000"},
        {1000000000, 15, "  1,000,000,000"},
        {4294967295u, 12, "4,294,967,295"},
        {std::numeric_limits<uint64_t>::max(), 12, "18446744073,709,551,615"},
        {1234, 3, "1,234"},
        {5, 0, "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGrouped(c.value, c.width), c.text) << c.value << " " << c.width;
}

// Each missing name is replaced by its number in brackets, separately for the library and for its
// function, so a nameless library can still show a named function as "HLL[1].Go".
TEST_F(Profiler, EntriesAreNamedBySignatureOrNumber) {
    vant3vm::CAinFile ain;
    ain.functions.resize(2);
    ain.functions[0].signature = Cp("开始(int, string)");
    ain.libraries.resize(2);
    ain.libraries[0].name = "Math";
    ain.libraries[0].functions.resize(2);
    ain.libraries[0].functions[0].name = "Sqrt";
    ain.libraries[1].functions.resize(1);
    ain.libraries[1].functions[0].name = "Go";
    m_profiler.Build(ain);

    const struct {
        SProfileEntry* entry;
        const char* name;
    } cases[] = {
        {m_profiler.FunctionEntry(0), "开始(int, string)"},
        {m_profiler.FunctionEntry(1), "函数[1]"},
        {m_profiler.LibraryEntry(0, 0), "Math.Sqrt"},
        {m_profiler.LibraryEntry(0, 1), "Math.[1]"},
        {m_profiler.LibraryEntry(1, 0), "HLL[1].Go"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.entry, nullptr) << c.name;
        // Expected names go through Cp as well, since an entry keeps the code page text and not
        // UTF-8.
        EXPECT_EQ(c.entry->name, Cp(c.name));
    }
}

TEST_F(Profiler, RecursionAddsEveryInvocationsOwnTime) {
    BuildSample();
    ASSERT_TRUE(m_profiler.Start(false));
    // Enter returns the entry that the matching Leave needs. Recursive calls share one entry and
    // differ just in their start times.
    SProfileEntry* outer = m_profiler.Enter(1);
    g_now = 1 * kMs;
    SProfileEntry* middle = m_profiler.Enter(1);
    g_now = 3 * kMs;
    SProfileEntry* inner = m_profiler.Enter(1);
    ASSERT_TRUE(outer != nullptr && outer == middle && middle == inner);
    // One start time for each open invocation, here 0, 1 and 3 ms. Leave takes the latest one, so
    // calls must be left in the reverse order of entering.
    EXPECT_EQ(inner->startTimes.size(), 3u);
    g_now = 6 * kMs;
    // The second argument is the caller's function number, which is f itself here, so these 3 ms
    // are also added to f's callee time.
    m_profiler.Leave(inner, 1);  // 3 ms
    g_now = 10 * kMs;
    m_profiler.Leave(middle, 1);  // 9 ms
    g_now = 15 * kMs;
    // A caller of -1 means that there is none to charge. The total is 3 + 9 + 15 = 27 ms.
    m_profiler.Leave(outer, -1);  // 15 ms

    const SProfileEntry& f = *m_profiler.FunctionEntry(1);
    EXPECT_EQ(f.calls, 3);
    EXPECT_EQ(f.totalTicks, static_cast<int64_t>(27 * kMs));
    // The inner invocations ran inside the outer ones: their time is callee
    // time, which leaves the 15 ms the function really ran.
    EXPECT_EQ(f.calleeTicks, static_cast<int64_t>(12 * kMs));
    EXPECT_TRUE(f.startTimes.empty());
}

TEST_F(Profiler, CalleeTimeGoesOnlyToAnActiveCaller) {
    BuildSample();
    // main was entered before profiling began: it has no active invocation.
    m_profiler.Enter(0);
    ASSERT_TRUE(m_profiler.Start(false));
    SProfileEntry* main = m_profiler.FunctionEntry(0);
    EXPECT_EQ(main->calls, 0);
    // Names main as the caller, but main has no open start time. Charging it would give it callee
    // time with no total to set it against.
    SProfileEntry* f = m_profiler.Enter(1);
    g_now = 5 * kMs;
    m_profiler.Leave(f, 0);
    EXPECT_EQ(main->calleeTicks, 0);
    // Its return is not timed either.
    m_profiler.Leave(main, -1);
    EXPECT_EQ(main->totalTicks, 0);

    // Entered at 5 ms and left at 20 ms, so 15 ms in total, of which Sleep takes 7 (5 to 12) and f
    // takes 3 (12 to 15).
    main = m_profiler.Enter(0);
    SProfileEntry* sleep = m_profiler.EnterLibrary(0, 1);
    g_now = 12 * kMs;
    m_profiler.Leave(sleep, 0);
    f = m_profiler.Enter(1);
    g_now = 15 * kMs;
    m_profiler.Leave(f, 0);
    g_now = 20 * kMs;
    m_profiler.Leave(main, -1);
    EXPECT_EQ(main->totalTicks, static_cast<int64_t>(15 * kMs));
    EXPECT_EQ(main->calleeTicks, static_cast<int64_t>(10 * kMs));
    EXPECT_EQ(sleep->calls, 1);
    EXPECT_EQ(sleep->totalTicks, static_cast<int64_t>(7 * kMs));
    // Both the call made under the untimed main and the later one count: 5 + 3 = 8 ms.
    EXPECT_EQ(f->calls, 2);
    EXPECT_EQ(f->totalTicks, static_cast<int64_t>(8 * kMs));
}

// The interpreter may hand over any number; those outside the tables, and a
// profiler whose tables were never built, count nothing and touch nothing.
TEST_F(Profiler, NumbersOutsideTheTablesAreIgnored) {
    CProfiler empty;
    EXPECT_EQ(empty.Enter(0), nullptr);
    EXPECT_EQ(empty.EnterLibrary(0, 0), nullptr);
    empty.Leave(nullptr, 0);
    EXPECT_TRUE(empty.Start(false));
    EXPECT_TRUE(empty.Stop());

    BuildSample();
    ASSERT_TRUE(m_profiler.Start(false));
    EXPECT_EQ(m_profiler.Enter(-1), nullptr);
    // The sample has functions 0 to 2, so 3 is the first number past the end. Library 0 likewise
    // ends at function 1.
    EXPECT_EQ(m_profiler.Enter(3), nullptr);
    EXPECT_EQ(m_profiler.Enter(std::numeric_limits<int32_t>::min()), nullptr);
    EXPECT_EQ(m_profiler.EnterLibrary(1, 0), nullptr);
    EXPECT_EQ(m_profiler.EnterLibrary(-1, 0), nullptr);
    EXPECT_EQ(m_profiler.EnterLibrary(0, 2), nullptr);
    EXPECT_EQ(m_profiler.EnterLibrary(0, -1), nullptr);
    SProfileEntry* f = m_profiler.Enter(1);
    g_now = kMs;
    // A caller outside the table gets no callee time, but the callee's own time is still counted.
    // The second Leave finds no open start time and adds nothing.
    m_profiler.Leave(f, 3);
    m_profiler.Leave(f, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(f->totalTicks, static_cast<int64_t>(kMs));
}

TEST_F(Profiler, StartAndStopReportTheirState) {
    BuildSample();
    EXPECT_FALSE(m_profiler.Stop());
    EXPECT_TRUE(m_log.texts.empty()) << "no report without a start";

    // Entered before the start, to give Start something to clear.
    m_profiler.Enter(1);
    EXPECT_TRUE(m_profiler.Start(true));
    EXPECT_TRUE(m_profiler.IsProfiling());
    EXPECT_TRUE(m_profiler.IsProfilingByHotKey());
    // Starting cleared what came before.
    EXPECT_EQ(m_profiler.FunctionEntry(1)->calls, 0);
    EXPECT_TRUE(m_profiler.FunctionEntry(1)->startTimes.empty());

    // A second Start is refused and must not overwrite how the running session was started.
    EXPECT_FALSE(m_profiler.Start(false));
    EXPECT_TRUE(m_profiler.IsProfilingByHotKey());

    EXPECT_TRUE(m_profiler.Stop());
    EXPECT_FALSE(m_profiler.IsProfiling());
    EXPECT_FALSE(m_profiler.IsProfilingByHotKey());
    EXPECT_FALSE(m_log.texts.empty());
    // Emptied so that a report from the second Stop could not hide behind the first one.
    m_log.texts.clear();
    EXPECT_FALSE(m_profiler.Stop());
    EXPECT_TRUE(m_log.texts.empty());
}

TEST_F(Profiler, ReportListsCalledEntriesByTime) {
    testsupport::CTempDir dir;
    const std::string socketPath = dir.Native("ide.sock");
    platform::ipc::CIdeLinkListener listener;
    // Must be listening before Stop is called, since the report is sent from there.
    ASSERT_TRUE(listener.Listen(socketPath));
    testsupport::CFakeIDEWnd ide;
    ide.path = socketPath.c_str();
    m_system.Register(kIID_IIDEWnd, &ide);

    BuildSample();
    ASSERT_TRUE(m_profiler.Start(false));
    SProfileEntry* main = m_profiler.Enter(0);
    g_now = 100 * kMs;
    SProfileEntry* f = m_profiler.Enter(1);
    g_now = 400 * kMs;
    m_profiler.Leave(f, 0);
    SProfileEntry* sleep = m_profiler.EnterLibrary(0, 1);
    g_now = 1400 * kMs;
    m_profiler.Leave(sleep, 0);
    // The result is not needed: it is the same entry f already points to.
    m_profiler.Enter(1);
    g_now = 1500 * kMs;
    m_profiler.Leave(f, 0);
    g_now = 2000 * kMs;
    m_profiler.Leave(main, -1);
    // The run goes on for 500 ms after main has returned. Shares are taken of the whole 2500 ms,
    // so main gets 80% and not 100%.
    g_now = 2500 * kMs;
    ASSERT_TRUE(m_profiler.Stop());

    // Entries come longest first, and those never called, unused() and Exit, are left out. The
    // per-call column divides the total: 400 ms over 2 calls is 200,000 μs. The last column first
    // takes off callee time: main's 2000 - 300 - 1000 - 100 leaves 600 ms.
    const std::vector<std::string> expected = {
        "総时间列表\n",
        "総时间 = 2500 ms\n\n",
        "           时间 | 割合 |            回数 |          １回の时间 |        函数単体の时间 | 函数名\n",
        std::string(95, '=') + "\n",
        "       2,000 ms |  80% |            1 回 |    2,000,000 μs/回 |     600,000,000 ns/回 | main()\n",
        "       1,000 ms |  40% |            1 回 |    1,000,000 μs/回 |   1,000,000,000 ns/回 | system.Sleep\n",
        "         400 ms |  16% |            2 回 |      200,000 μs/回 |     200,000,000 ns/回 | f(int)\n",
    };
    EXPECT_EQ(Report(), expected);

    // Only the two heading lines go to the development environment.
    for (const std::string& text : {expected[0], expected[1]}) {
        std::string got;
        ASSERT_TRUE(listener.Receive(got, testsupport::kAwaitPatienceMs));
        EXPECT_EQ(got, text);
    }
    std::string extra;
    // A wait of 0 takes just what has already arrived. Both headings have been read by now, so any
    // text found here is one too many.
    EXPECT_FALSE(listener.Receive(extra, 0)) << extra;
}

TEST_F(Profiler, ConsoleGetsTheSameReport) {
    BuildSample();
    ASSERT_TRUE(m_profiler.Start(false));
    SProfileEntry* f = m_profiler.Enter(1);
    g_now = 7 * kMs;
    m_profiler.Leave(f, -1);
    // Console mode is global, so it is switched back off before the checks, where a failure could
    // not leave it on for later tests.
    mainsystem::SetConsoleMode(true);
    ::testing::internal::CaptureStdout();
    m_profiler.Stop();
    // The capture ends before the comparisons, so that messages from failed checks are printed and
    // not swallowed.
    const std::string out = ::testing::internal::GetCapturedStdout();
    mainsystem::SetConsoleMode(false);
    std::string joined;
    // The console adds a line end after each text, even after those that already end with one.
    for (const std::string& text : Report()) joined += text + "\n";
    EXPECT_EQ(out, joined);
    EXPECT_NE(out.find("| f(int)\n"), std::string::npos) << out;
}

TEST_F(Profiler, RunWithinOneMillisecondShowsNoPercentages) {
    BuildSample();
    ASSERT_TRUE(m_profiler.Start(false));
    // Three nested invocations add up to more than a millisecond although the
    // whole run took less.
    g_now = 100000;
    SProfileEntry* f = m_profiler.Enter(1);
    g_now = 200000;
    m_profiler.Enter(1);
    g_now = 300000;
    m_profiler.Enter(1);
    g_now = 600000;
    m_profiler.Leave(f, 1);
    g_now = 800000;
    m_profiler.Leave(f, 1);
    g_now = 900000;
    m_profiler.Leave(f, -1);
    // Entered and left at the same tick. An entry with a call but no time is still listed.
    SProfileEntry* sleep = m_profiler.EnterLibrary(0, 1);
    m_profiler.Leave(sleep, -1);
    // One tick short of a millisecond, so the run's total rounds down to 0 ms and cannot serve as
    // a divisor for the shares.
    g_now = 999999;
    ASSERT_TRUE(m_profiler.Stop());

    const std::vector<std::string> report = Report();
    // Four heading texts and two entries, so the entry lines start at index 4.
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report[1], "総时间 = 0 ms\n\n");
    // The first 24 bytes cover the time and share columns. They are plain ASCII, so the cut cannot
    // split a character.
    EXPECT_EQ(report[4].substr(0, 24), "           1 ms |   0% |") << report[4];
    EXPECT_EQ(report[5].substr(0, 24), "           0 ms |   0% |") << report[5];
}

}  // namespace
