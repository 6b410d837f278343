#include "platform/proc/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/proc/termination.h"

namespace platform::proc {
namespace {

constexpr int kWaitStepMs = 10;

uint64_t ReadClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// pid 0 and negative ids address process groups in kill(); they must never
// reach it.
bool CanNameProcess(int64_t pid) { return pid > 0 && pid <= INT_MAX; }

// An ended child stays in the process table until its parent reaps it; for
// a waiter it has ended all the same.
bool IsZombie(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    // The command name in parentheses may itself hold ") ".
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

enum class ProbeResult { Running, Gone, Failed };

ProbeResult Probe(pid_t pid) {
    if (kill(pid, 0) == 0 || errno == EPERM) return IsZombie(pid) ? ProbeResult::Gone : ProbeResult::Running;
    return errno == ESRCH ? ProbeResult::Gone : ProbeResult::Failed;
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// The started programs that ended and were reaped, until someone asks.
struct SEndedPrograms {
    std::mutex lock;
    std::set<int64_t> ids;
};

SEndedPrograms& EndedPrograms() {
    static SEndedPrograms* ended = new SEndedPrograms;  // reaper threads may outlive static destruction
    return *ended;
}

}  // namespace

uint64_t MonotonicNanoseconds() { return ReadClock(CLOCK_MONOTONIC); }

uint64_t MonotonicRawNanoseconds() { return ReadClock(CLOCK_MONOTONIC_RAW); }

bool WaitForProcessExit(int64_t pid64, PumpFunction pump, void* context) {
    if (!CanNameProcess(pid64)) return true;
    // This process could only end by waiting: it cannot be watched.
    if (pid64 == getpid()) return false;
    const auto pid = static_cast<pid_t>(pid64);
    const int fd = OpenPidFd(pid);
    if (fd < 0) {
        if (errno == ESRCH) return true;
        // No pidfd support (old kernel, sandbox) or no descriptor left.
        return WaitForProcessExitByPolling(pid64, pump, context);
    }
    pollfd pfd{fd, POLLIN, 0};
    while (true) {
        const int r = poll(&pfd, 1, kWaitStepMs);
        if (r > 0) break;  // readable once the process has ended
        if (r < 0 && errno != EINTR) {
            close(fd);
            return WaitForProcessExitByPolling(pid64, pump, context);
        }
        if (pump) pump(context);
    }
    close(fd);
    return true;
}

bool WaitForProcessExitByPolling(int64_t pid64, PumpFunction pump, void* context) {
    if (!CanNameProcess(pid64)) return true;
    if (pid64 == getpid()) return false;
    const auto pid = static_cast<pid_t>(pid64);
    while (true) {
        switch (Probe(pid)) {
        case ProbeResult::Gone: return true;
        case ProbeResult::Failed: return false;
        case ProbeResult::Running: break;
        }
        if (pump) pump(context);
        timespec step{0, kWaitStepMs * 1000000L};
        nanosleep(&step, nullptr);
    }
}

bool StartProgram(const std::vector<std::string>& argv, int64_t& processId) {
    processId = 0;
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<std::string> storage(argv);
    std::vector<char*> pointers;
    for (std::string& argument : storage) {
        // A 0 byte would cut the argument short without anyone seeing it.
        if (argument.find('\0') != std::string::npos) return false;
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const CChildSignals signals;
    const int spawned = ::posix_spawnp(&pid, storage[0].c_str(), &actions, signals.Get(), pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    processId = pid;
    {
        // An id reaped earlier may have come back for this program.
        std::lock_guard guard(EndedPrograms().lock);
        EndedPrograms().ids.erase(pid);
    }
    // The program may run as long as it likes (a browser started by the
    // opener); a thread of its own waits for it, so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard guard(EndedPrograms().lock);
        // Nobody asks after most programs (a browser, an opener): the oldest
        // ids go first rather than the set growing for ever.
        if (EndedPrograms().ids.size() >= 1024) EndedPrograms().ids.erase(EndedPrograms().ids.begin());
        EndedPrograms().ids.insert(pid);
    }).detach();
    return true;
}

bool StartProgram(const std::vector<std::string>& argv) {
    int64_t processId = 0;
    return StartProgram(argv, processId);
}

bool HasProgramEnded(int64_t processId) {
    std::lock_guard guard(EndedPrograms().lock);
    return EndedPrograms().ids.erase(processId) != 0;
}

}  // namespace platform::proc
