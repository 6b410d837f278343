// The order in which a save reaches the disk: the data written and flushed
// to a temporary file, that file closed, renamed over the old one, and the
// folder flushed so that the rename itself survives a power cut. A save that
// skipped a step would still read back in every other test, so this program
// stands in for fsync and rename and records what each saw.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/file_ops.h"
#include "support/temp_dir.h"

namespace {

std::mutex g_syncCallsLock;
std::string g_syncCallsFolder;  // empty: nothing is recorded
std::vector<std::string> g_syncCalls;

std::string FdPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Whether any descriptor of this process is open on `path`.
bool IsOpen(const std::string& path) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return false;
    bool open = false;
    while (dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        if (FdPath(std::atoi(entry->d_name)) == path) open = true;
    }
    ::closedir(fds);
    return open;
}

// A path inside the recorded folder, relative to it ("" for the folder
// itself), with a temporary name's varying suffix cut off; false outside.
bool Relative(const std::string& path, std::string& out) {
    if (g_syncCallsFolder.empty() || path.compare(0, g_syncCallsFolder.size(), g_syncCallsFolder) != 0) return false;
    out = path.substr(g_syncCallsFolder.size());
    if (!out.empty() && out[0] == '/') out.erase(0, 1);
    if (const size_t tmp = out.find(".tmp"); tmp != std::string::npos) out = out.substr(0, tmp) + ".tmp";
    return true;
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    {
        std::lock_guard<std::mutex> lock(g_syncCallsLock);
        std::string name;
        struct stat st;
        if (Relative(FdPath(fd), name) && ::fstat(fd, &st) == 0) {
            g_syncCalls.push_back(S_ISDIR(st.st_mode) ? "fsync folder"
                                                      : "fsync " + name + " of " + std::to_string(st.st_size));
        }
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    {
        std::lock_guard<std::mutex> lock(g_syncCallsLock);
        std::string fromName, toName;
        if (Relative(from, fromName) && Relative(to, toName)) {
            g_syncCalls.push_back("rename " + fromName + (IsOpen(from) ? " (still open)" : "") + " to " + toName);
        }
    }
    return real(from, to);
}

namespace {

using testsupport::CTempDir;

std::vector<std::string> RecordedWrite(CTempDir& dir, const std::string& name, const std::string& bytes) {
    {
        std::lock_guard<std::mutex> lock(g_syncCallsLock);
        g_syncCalls.clear();
        char real[PATH_MAX];
        g_syncCallsFolder = ::realpath(dir.NativePath().c_str(), real) ? real : dir.NativePath();
    }
    EXPECT_TRUE(platform::fs::WriteFileAtomic(dir.Internal(name), bytes.data(), bytes.size()));
    std::lock_guard<std::mutex> lock(g_syncCallsLock);
    g_syncCallsFolder.clear();
    return g_syncCalls;
}

TEST(FsAtomicWrite, WritesFlushesClosesRenamesThenFlushesTheFolder) {
    CTempDir dir;
    const std::vector<std::string> expected = {"fsync .s.dat.tmp of 5", "rename .s.dat.tmp to s.dat", "fsync folder"};
    EXPECT_EQ(RecordedWrite(dir, "s.dat", "first"), expected);  // a new file
    dir.WriteFile("s.dat", "older contents");
    EXPECT_EQ(RecordedWrite(dir, "s.dat", "again"), expected);  // one replaced
    EXPECT_EQ(dir.ReadFile("s.dat"), "again");
}

}  // namespace
