#include "platform/fs/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/fs/descriptor_io.h"
#include "platform/fs/path_map.h"

namespace platform::fs {
namespace {

std::string NameOf(const std::string& native) {
    std::string_view v = native;
    while (v.size() > 1 && v.back() == '/') v.remove_suffix(1);
    const size_t slash = v.rfind('/');
    return std::string(slash == std::string_view::npos ? v : v.substr(slash + 1));
}

void SyncFolder(const std::string& folder) {
    // Makes the rename itself durable. Some file systems refuse fsync on a
    // folder; the file is in place either way.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Temporary files are named "." + the file's name (its first kTempBaseBytes
// bytes, within the system's limit of 255 bytes a name) + ".tmp" + process
// + "." + a counter + "." + the clock in hex: a name no other writer picks.
constexpr size_t kTempBaseBytes = 160;

std::string TemporaryName(const std::string& folder, const std::string& name) {
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%d.%llu.%llx", int(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)),
                  static_cast<unsigned long long>(now.tv_nsec));
    std::string path = folder == "/" ? "/" : folder + "/";
    return path + "." + name.substr(0, kTempBaseBytes) + suffix;
}

// The temporary files this process's writers hold, by native path. A name
// goes in before its file is made and out once it is renamed or removed, so
// a sweep never takes one that a writer of this process still holds.
class CLiveTemporaries {
public:
    void Add(const std::string& temp) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.insert(temp);
    }
    void Remove(const std::string& temp) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.erase(temp);
    }
    bool Holds(const std::string& temp) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names.count(temp) != 0;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<std::string> m_names;
};

CLiveTemporaries& LiveTemporaries() {
    static CLiveTemporaries live;
    return live;
}

// Skips a run of the given digits; false when there is none.
bool SkipDigits(std::string_view& text, std::string_view digits) {
    const size_t n = std::min(text.find_first_not_of(digits), text.size());
    text.remove_prefix(n);
    return n != 0;
}

// The process of a temporary file of `name` (one of TemporaryName's, exactly),
// or -1 when `entry` is no such file.
int TemporaryWriterOf(std::string_view entry, const std::string& name) {
    const std::string head = "." + name.substr(0, kTempBaseBytes) + ".tmp";
    if (entry.substr(0, head.size()) != head) return -1;
    entry.remove_prefix(head.size());
    std::string_view rest = entry;
    constexpr std::string_view kDecimal = "0123456789";
    if (!SkipDigits(rest, kDecimal) || rest.empty() || rest.front() != '.') return -1;
    const std::string_view pid = entry.substr(0, entry.size() - rest.size());
    rest.remove_prefix(1);
    if (!SkipDigits(rest, kDecimal) || rest.empty() || rest.front() != '.') return -1;
    rest.remove_prefix(1);
    if (!SkipDigits(rest, "0123456789abcdef") || !rest.empty() || pid.size() > 9) return -1;
    return std::atoi(std::string(pid).c_str());
}

// Whether the process lives (a process of another user counts as living).
bool ProcessLives(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Removes the temporary files of the file `name` in `folder` that writers
// killed part way left: those of processes that are gone, and this
// process's own that no writer of it holds (a process before it may have
// had its number). One a living process's writer holds stays, and so does
// one locked by a writer this process cannot see as a process.
void SweepDeadTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    const std::string path = folder == "/" ? "/" : folder + "/";
    const int self = int(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.') continue;
        const int pid = TemporaryWriterOf(e->d_name, name);
        if (pid < 0 || (pid == self ? LiveTemporaries().Holds(path + e->d_name) : ProcessLives(pid))) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The absolute path with links resolved. The names past the part that exists
// are taken as the system would take them once the missing folders existed:
// "." is dropped and ".." takes back the name before it, so that a missing
// folder cannot hide a climb out of the folder above it. Empty when the path
// cannot be examined or goes through a link that leads nowhere (where such a
// link would lead once its target is made is anybody's guess).
std::string CanonicalPath(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    std::string head = native.empty() ? "." : native;
    std::vector<std::string> missing;  // the names past `head`, last first
    while (true) {
        if (char* resolved = ::realpath(head.c_str(), nullptr)) {
            std::string out = resolved;
            std::free(resolved);
            for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
                if (name->empty() || *name == ".") continue;
                if (*name == "..") {
                    const size_t slash = out.rfind('/');
                    out.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
                    continue;
                }
                if (out != "/") out += '/';
                out += *name;
            }
            return out;
        }
        if ((errno != ENOENT && errno != ENOTDIR) || head == "." || head == "/") return {};
        struct stat st;
        if (::lstat(head.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
        const size_t slash = head.rfind('/');
        missing.push_back(slash == std::string::npos ? head : head.substr(slash + 1));
        head = slash == std::string::npos ? "." : slash == 0 ? "/" : head.substr(0, slash);
    }
}

// A new hidden temporary file in the folder of `native`, open for writing;
// -1 when none can be made.
int CreateTemporaryBeside(const std::string& native, mode_t mode, std::string& temp) {
    const std::string folder = NativeParentOf(native);
    const std::string name = NameOf(native);
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TemporaryName(folder, name);
        LiveTemporaries().Add(temp);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            const int error = errno;
            LiveTemporaries().Remove(temp);
            errno = error;
            if (error != EEXIST) return -1;
        }
    }
    // Held while it is written: a writer that no process number shows (one
    // in another process namespace sharing the folder) is still seen.
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

void RemoveTemporary(const std::string& temp) {
    const int error = errno;
    ::unlink(temp.c_str());
    LiveTemporaries().Remove(temp);
    errno = error;
}

// Flushes and closes the temporary file and renames it over `native`. When
// anything fails (`written` false included) the temporary file is removed
// and the old file is untouched. Once replaced, the temporary files of that
// file which killed writers left are removed.
bool ReplaceWithTemporary(int fd, bool written, const std::string& temp, const std::string& native) {
    bool ok = written && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), native.c_str()) != 0) ok = false;
    if (!ok) {
        RemoveTemporary(temp);
        return false;
    }
    LiveTemporaries().Remove(temp);
    const std::string folder = NativeParentOf(native);
    SweepDeadTemporaries(folder, NameOf(native));
    ForgetFolderOf(native);
    SyncFolder(folder);
    return true;
}

bool CopyBytes(int in, int out) {
    std::vector<char> buffer(128 * 1024);
    for (;;) {
        const int64_t r = ReadFully(in, buffer.data(), buffer.size(), -1);
        if (r <= 0) return r == 0;
        if (!WriteFully(out, buffer.data(), static_cast<size_t>(r))) return false;
    }
}

}  // namespace

bool IsSameOrInside(const std::string& internalPath, const std::string& internalFolder) {
    const std::string folder = CanonicalPath(ToNativePath(internalFolder));
    const std::string path = CanonicalPath(ToNativePath(internalPath));
    if (folder.empty() || path.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

bool GetFileStatus(const std::string& internalPath, SFileStatus& out) {
    const std::string native = ToNativePath(internalPath);
    if (native.empty()) return false;
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return false;
    struct stat lst;
    out.isSymlink = ::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.size = static_cast<int64_t>(st.st_size);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    out.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

bool IsSymbolicLink(const std::string& internalPath) {
    const std::string native = ToNativePath(internalPath);
    struct stat lst;
    return !native.empty() && ::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
}

bool ListDirectory(const std::string& internalFolder, std::vector<SDirectoryEntry>& out) {
    out.clear();
    const std::string native = ToNativePath(internalFolder);
    if (native.empty()) return false;
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return false;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        SDirectoryEntry entry;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat lst;
            if (::fstatat(dfd, name, &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISLNK(lst.st_mode) ? DT_LNK : S_ISDIR(lst.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_LNK) {
            struct stat st;
            if (::fstatat(dfd, name, &st, 0) != 0) continue;
            entry.isSymlink = true;
            entry.isDirectory = S_ISDIR(st.st_mode);
        } else {
            entry.isDirectory = type == DT_DIR;
        }
        entry.isHidden = name[0] == '.';
        entry.name = NativeNameToInternal(name);
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool MakeDirectory(const std::string& internalPath) {
    const std::string native = ToNativePath(internalPath);
    if (native.empty() || ::mkdir(native.c_str(), 0777) != 0) return false;
    ForgetFolderOf(native);
    return true;
}

bool RemoveDirectory(const std::string& internalPath) {
    const std::string native = ToNativePath(internalPath);
    if (native.empty() || ::rmdir(native.c_str()) != 0) return false;
    ForgetFolderOf(native);
    return true;
}

bool RemoveFile(const std::string& internalPath) {
    const std::string native = ToNativePath(internalPath);
    if (native.empty() || ::unlink(native.c_str()) != 0) return false;
    ForgetFolderOf(native);
    return true;
}

bool RenameFile(const std::string& internalFrom, const std::string& internalTo) {
    const std::string from = ToNativePath(internalFrom);
    const std::string to = ToNativePath(internalTo);
    if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0) return false;
    ForgetFolderOf(from);
    ForgetFolderOf(to);
    return true;
}

bool CopyFile(const std::string& internalSource, const std::string& internalDestination, bool overwrite,
              ECopyLinks links) {
    const std::string source = ToNativePath(internalSource);
    const std::string destination = ToNativePath(internalDestination);
    if (source.empty() || destination.empty()) return false;
    const int sourceNoFollow = links == ECopyLinks::Neither ? O_NOFOLLOW : 0;
    const int destinationNoFollow = links == ECopyLinks::Follow ? 0 : O_NOFOLLOW;
    const int in =
        KeepRegularFile(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | sourceNoFollow));
    struct stat st;
    if (in < 0) return false;
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    // Truncating the destination would destroy the source when both are one file.
    struct stat dst;
    if (::stat(destination.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) {
        ::close(in);
        return false;
    }
    // A copy over a file is written as a save is, to a temporary file renamed
    // over it: one that fails part way (a full disk, a source that stops
    // reading) leaves the old file whole. A link there is written through
    // in place, when followed at all.
    struct stat there;
    const bool link = ::lstat(destination.c_str(), &there) == 0 && S_ISLNK(there.st_mode);
    if (overwrite && !link) {
        // Only a regular file is replaced, keeping its permissions.
        const bool replacing = ::stat(destination.c_str(), &there) == 0;
        std::string temp;
        const int out = replacing && !S_ISREG(there.st_mode)
                            ? -1
                            : CreateTemporaryBeside(destination, st.st_mode & 0777, temp);
        if (out < 0) {
            ::close(in);
            return false;
        }
        if (replacing) ::fchmod(out, there.st_mode & 07777);
        const bool copied = CopyBytes(in, out);
        ::close(in);
        return ReplaceWithTemporary(out, copied, temp, destination);
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | destinationNoFollow |
                      (overwrite ? O_TRUNC : O_EXCL);
    const int out = KeepRegularFile(::open(destination.c_str(), flags, st.st_mode & 0777));
    if (out < 0) {
        ::close(in);
        return false;
    }
    ForgetFolderOf(destination);
    bool ok = CopyBytes(in, out);
    ::close(in);
    if (::close(out) != 0) ok = false;
    // A file this copy made and could not fill is no copy.
    if (!ok && !overwrite) ::unlink(destination.c_str());
    return ok;
}

bool WriteFileAtomic(const std::string& internalPath, const void* data, size_t size, ELastName lastName) {
    CAtomicFileWriter writer;
    return writer.Begin(internalPath, lastName) && writer.Write(data, size) && writer.Commit();
}

CAtomicFileWriter::~CAtomicFileWriter() { Abandon(); }

bool CAtomicFileWriter::Begin(const std::string& internalPath, ELastName lastName) {
    Abandon();
    const std::string native =
        lastName == ELastName::AsWritten ? ToNativePathKeepingLastName(internalPath) : ToNativePath(internalPath);
    if (native.empty() || native.back() == '/') return false;
    m_fd = CreateTemporaryBeside(native, 0666, m_temp);
    if (m_fd < 0) return false;
    m_native = native;
    m_failed = false;
    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    if (::stat(native.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(m_fd, old.st_mode & 07777);
    return true;
}

bool CAtomicFileWriter::Write(const void* data, size_t size) {
    if (m_fd < 0) return false;
    if (size != 0 && !m_failed && !WriteFully(m_fd, data, size)) m_failed = true;
    return !m_failed;
}

bool CAtomicFileWriter::Commit() {
    if (m_fd < 0) return false;
    const int fd = m_fd;
    m_fd = -1;
    return ReplaceWithTemporary(fd, !m_failed, m_temp, m_native);
}

void CAtomicFileWriter::Abandon() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    RemoveTemporary(m_temp);
}

bool GetFileTime(const std::string& internalPath, EFileTime which, SCalendarTime& out) {
    out = SCalendarTime{};
    const std::string native = ToNativePath(internalPath);
    if (native.empty()) return false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct statx sx;
    const bool ok = ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) == 0;
    ::close(fd);
    if (!ok || !S_ISREG(sx.stx_mode)) return false;
    statx_timestamp stamp = sx.stx_mtime;
    if (which == EFileTime::Access) stamp = sx.stx_atime;
    if (which == EFileTime::Creation && (sx.stx_mask & STATX_BTIME)) stamp = sx.stx_btime;
    const time_t seconds = static_cast<time_t>(stamp.tv_sec);
    tm local{};
    if (!::localtime_r(&seconds, &local)) return false;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.weekday = local.tm_wday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return true;
}

}  // namespace platform::fs
