/*
 * Puts both ways of waiting for a process through the same cases, so that they must answer alike
 * for absent processes, the caller itself and real children. The children are started here with
 * posix_spawnp, and the tests reap them, since the wait only reports an end. The later tests start
 * programs through the platform layer and ask it about their end. Two clock sources are checked
 * for never running backwards.
 */
#include "platform/proc/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/proc/termination.h"
#include "support/await.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using WaitFunction = bool (*)(int64_t, platform::proc::PumpFunction, void*);

struct SWay {
    const char* name;
    WaitFunction wait;
};
const SWay kWays[] = {
    {"pidfd", &platform::proc::WaitForProcessExit},
    {"polling", &platform::proc::WaitForProcessExitByPolling},
};

// Gives -1 when nothing could be started; otherwise the caller owns the child and must reap it.
// argv wants writable strings, hence the local array for the name.
pid_t Spawn(const char* seconds) {
    char sleepName[] = "sleep";
    char* argv[] = {sleepName, const_cast<char*>(seconds), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// True when the child has ended; reaps it.
bool HasEnded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void CountPump(void* context) { ++*static_cast<int*>(context); }

TEST(ProcessClock, MonotonicSourcesNeverGoBack) {
    for (auto read : {&platform::proc::MonotonicNanoseconds, &platform::proc::MonotonicRawNanoseconds}) {
        uint64_t previous = read();
        for (int i = 0; i < 1000; ++i) {
            const uint64_t now = read();
            ASSERT_GE(now, previous);
            previous = now;
        }
    }
}

TEST(ProcessWait, AbsentProcessReturnsAtOnce) {
    for (const SWay& way : kWays) {
        // None of these names a process to wait for. -1 and 0 mean groups of processes to kill and
        // waitpid, and 1 << 40 cut down to 32 bits would become 0, so the value must be judged at
        // its full width.
        for (int64_t pid : {int64_t{-1}, int64_t{0}, int64_t{0x7FFFFFFF}, int64_t{1} << 40}) {
            SCOPED_TRACE(::testing::Message() << way.name << " pid " << pid);
            int pumps = 0;
            EXPECT_TRUE(way.wait(pid, &CountPump, &pumps));
            EXPECT_EQ(pumps, 0);
        }
    }
}

TEST(ProcessWait, WaitingForItselfIsRefusedAtOnce) {
    for (const SWay& way : kWays) {
        SCOPED_TRACE(way.name);
        int pumps = 0;
        // A process waiting for its own end would never return, so the answer is false, before any
        // pump runs.
        EXPECT_FALSE(way.wait(getpid(), &CountPump, &pumps));
        EXPECT_EQ(pumps, 0);
    }
}

TEST(ProcessWait, ReturnsAfterChildExits) {
    for (const SWay& way : kWays) {
        SCOPED_TRACE(way.name);
        const pid_t pid = Spawn("0.05");
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(way.wait(pid, nullptr, nullptr));
        EXPECT_TRUE(HasEnded(pid));
        if (!HasEnded(pid)) waitpid(pid, nullptr, 0);
    }
}

struct SKillOnPump {
    pid_t pid;
    int pumps = 0;
};

void KillOnFirstPump(void* context) {
    auto* k = static_cast<SKillOnPump*>(context);
    // The count goes up at every pump, but the signal is sent only when the old value was 0, so
    // later pumps cannot signal again.
    if (k->pumps++ == 0) kill(k->pid, SIGKILL);
}

TEST(ProcessWait, PumpsWhileWaitingAndSeesUnreapedChildAsEnded) {
    for (const SWay& way : kWays) {
        SCOPED_TRACE(way.name);
        SKillOnPump k{Spawn("30")};
        ASSERT_GT(k.pid, 0);
        // The child lives until the pump kills it, and is not reaped before
        // the wait returns.
        EXPECT_TRUE(way.wait(k.pid, &KillOnFirstPump, &k));
        EXPECT_GE(k.pumps, 1);
        // If no pump ran, the child may still be sleeping; without this kill the blocking waitpid
        // below could last the full 30 seconds.
        if (k.pumps == 0) kill(k.pid, SIGKILL);
        waitpid(k.pid, nullptr, 0);
    }
}

}  // namespace

namespace {

// A started program's end is told once; one still running is not ended.
TEST(ProcessStart, AStartedProgramsEndIsToldOnce) {
    int64_t quick = 0;
    ASSERT_TRUE(platform::proc::StartProgram({"/bin/sh", "-c", "exit 3"}, quick));
    int64_t slow = 0;
    ASSERT_TRUE(platform::proc::StartProgram({"/bin/sh", "-c", "sleep 2"}, slow));
    EXPECT_GT(quick, 0);
    EXPECT_FALSE(platform::proc::HasProgramEnded(slow));
    EXPECT_TRUE(testsupport::AwaitUntil([&] { return platform::proc::HasProgramEnded(quick); }));
    // The first true used up the news of the end, so the same id now gives false, just as a
    // running program does. A caller has to remember the true.
    EXPECT_FALSE(platform::proc::HasProgramEnded(quick));
    int64_t none = 0;
    EXPECT_FALSE(platform::proc::StartProgram({"/nonexistent/program"}, none));
    EXPECT_EQ(none, 0);
}

// The runtime ignores SIGPIPE for its log; a program it starts gets the
// default back, so that a SIGPIPE still ends it: the shell below never
// reaches the file it would write after the signal.
TEST(ProcessStart, AStartedProgramIsEndedBySigpipeThoughTheRuntimeIgnoresIt) {
    struct sigaction before {};
    sigaction(SIGPIPE, nullptr, &before);
    platform::proc::IgnoreBrokenPipes();
    testsupport::CTempDir dir;
    const std::string marker = dir.NativePath() + "/went_on";
    int64_t child = 0;
    // After -c and the script, the next argument becomes $0, so the marker path needs no quoting
    // inside the script text.
    const bool started = platform::proc::StartProgram({"/bin/sh", "-c", "kill -PIPE $$; : > \"$0\"", marker}, child);
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // keep SIGPIPE ignored for the tests after it.
    sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(started);
    // The end must be seen first: a missing marker proves nothing while the shell could still be
    // about to write it.
    ASSERT_TRUE(testsupport::AwaitUntil([&] { return platform::proc::HasProgramEnded(child); }));
    EXPECT_FALSE(dir.Exists("went_on"));
}

}  // namespace
