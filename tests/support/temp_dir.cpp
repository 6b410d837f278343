/*
 * Makes and removes the folders that tests write to, and changes process-wide settings for the
 * length of a scope. The run's folder comes first: making it redirects TMPDIR, which later fixture
 * folders take as their base. A fixture folder's path stays in a mutex-guarded set while its
 * object lives, and the check for leftovers subtracts that set from what the run's folder holds.
 * The guards for the file size limit and for environment variables save the old value and put it
 * back, so nested guards on one setting must end in reverse order.
 */
#include "support/temp_dir.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>

#include "platform/fs/path_map.h"
#include "platform/text/codepage.h"

namespace testsupport {
namespace {
namespace stdfs = std::filesystem;

// Never destroyed: static objects' folders go after main has returned.
struct STempDirState {
    std::mutex lock;
    // Canonical native paths, because they are compared as plain strings with the entries listed
    // below the canonical run folder.
    std::set<std::string> live;
    std::string runFolder;
    std::string givenFolder;
    // A forked child inherits this value but has another pid. The initial -1 matches no process,
    // so nothing is removed before a run folder exists.
    pid_t runFolderOwner = -1;
};

STempDirState& TempDirState() {
    static STempDirState* const state = new STempDirState;
    return *state;
}

}  // namespace

CTempDir::CTempDir() {
    std::random_device rd;
    std::mt19937_64 rng((uint64_t(rd()) << 32) ^ rd());
    std::error_code ec;
    const stdfs::path base = stdfs::temp_directory_path(ec);
    for (int attempt = 0; !ec && attempt < 100; ++attempt) {
        const stdfs::path p = base / ("tovar-test-" + std::to_string(rng() % 1000000000000ull));
        std::error_code made;
        // A name already taken gives false without an error, so the loop draws another; after 100
        // failures m_native is still empty and the process aborts below.
        if (stdfs::create_directory(p, made)) {
            m_native = stdfs::weakly_canonical(p).string();
            break;
        }
    }
    if (m_native.empty()) {
        std::fprintf(stderr, "cannot make a temporary folder in %s\n", base.empty() ? "TMPDIR" : base.c_str());
        std::abort();
    }
    m_internal = platform::fs::NativeToInternal(m_native);
    STempDirState& state = TempDirState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.live.insert(m_native);
}

CTempDir::~CTempDir() {
    std::error_code ec;
    // The folder goes before its entry in the set: the other way round, a check from another
    // thread could report it as left behind. A folder that could not be removed does show up there
    // afterwards.
    stdfs::remove_all(m_native, ec);
    STempDirState& state = TempDirState();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.live.erase(m_native);
}

std::string CTempDir::Native(std::string_view relative) const {
    return relative.empty() ? m_native : m_native + "/" + std::string(relative);
}

std::string CTempDir::Internal(std::string_view relative) const {
    return relative.empty() ? m_internal : m_internal + "\\" + std::string(relative);
}

void CTempDir::WriteFile(std::string_view relativeNative, std::string_view bytes) const {
    const stdfs::path p = Native(relativeNative);
    std::error_code ec;
    // Opening the stream creates only the file itself, so its folders must exist by then.
    stdfs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void CTempDir::MakeFolder(std::string_view relativeNative) const {
    std::error_code ec;
    stdfs::create_directories(Native(relativeNative), ec);
}

std::string CTempDir::ReadFile(std::string_view relativeNative) const {
    std::ifstream in(Native(relativeNative), std::ios::binary);
    // A file that cannot be opened reads as empty, just like an empty one; Exists tells the two
    // apart.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CTempDir::Exists(std::string_view relativeNative) const {
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling symbolic link counts as
    // existing.
    return stdfs::exists(stdfs::symlink_status(Native(relativeNative), ec));
}

std::vector<std::string> CTempDir::Names(std::string_view relativeNative) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(Native(relativeNative), ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Call it before threads start: it changes the environment, and the umask, which can only be read
// by setting it, is 0 for a moment. With a umask of 022 the folder ends up with mode 0755.
bool MakeRunFolder(std::string& error) {
    std::error_code ec;
    const stdfs::path given = stdfs::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder to make the run's own in (TMPDIR): " + ec.message();
        return false;
    }
    // The tests compare log lines, which name files in the game's code page,
    // with the paths of their fixtures as the system spells them: the two
    // agree only for a plain ASCII path. A given folder whose path is not is
    // passed over for /tmp, where one is at hand; the tests of folders with
    // other names make such folders themselves.
    stdfs::path base = given;
    if (!platform::text::IsAscii(given.string()) && ::access("/tmp", W_OK | X_OK) == 0) {
        std::fprintf(stderr, "the temporary folder %s is not a plain ASCII path; the run's folder is made in /tmp\n",
                     given.c_str());
        base = "/tmp";
    }
    std::string pattern = (base / "tovar-run-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so from here on pattern holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make the run's temporary folder in " + base.string() + ": " + std::strerror(errno);
        return false;
    }
    // Open as the folders made in it are (mkdtemp's are the owner's alone):
    // a test that acts as another user reaches what it made for that user.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(pattern.c_str(), 0777 & ~mask);
    const std::string folder = stdfs::weakly_canonical(pattern).string();
    STempDirState& state = TempDirState();
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        state.runFolder = folder;
        // Recorded before TMPDIR is redirected below; KeptFilesFolder could not find the outer
        // folder afterwards.
        state.givenFolder = given.string();
        state.runFolderOwner = ::getpid();
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv("TEST_TMPDIR", folder.c_str(), 1);
    return true;
}

std::vector<std::string> LeftInRunFolder() {
    STempDirState& state = TempDirState();
    std::string folder;
    std::set<std::string> live;
    {
        // Both values are copied under the lock, and the slower listing runs without it.
        const std::lock_guard<std::mutex> hold(state.lock);
        folder = state.runFolder;
        live = state.live;
    }
    std::vector<std::string> left;
    if (folder.empty()) return left;
    std::error_code ec;
    // Only direct entries count. If the folder holds tovar-test-7, whose object is alive, and
    // out.txt, the result is just out.txt.
    for (const auto& entry : stdfs::directory_iterator(folder, ec))
        if (live.count(entry.path().string()) == 0) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    return left;
}

void RemoveRunFolder() {
    STempDirState& state = TempDirState();
    std::string folder;
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        // This also keeps remove_all from being reached with an empty path when no run folder was
        // made.
        if (state.runFolderOwner != ::getpid()) return;
        folder = state.runFolder;
    }
    std::error_code ec;
    stdfs::remove_all(folder, ec);
}

bool KeepingFilesAsked() {
    const char* asked = std::getenv("TOVAR_SCREENSHOT_DIR");
    // A variable set to nothing counts as unset, so KeptFilesFolder then falls back to a temporary
    // folder.
    return asked != nullptr && *asked != '\0';
}

std::string KeptFilesFolder() {
    if (KeepingFilesAsked()) return std::getenv("TOVAR_SCREENSHOT_DIR");
    STempDirState& state = TempDirState();
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        // By now TMPDIR names the run's own folder, and a file kept there would be removed with
        // it.
        if (!state.givenFolder.empty()) return state.givenFolder;
    }
    std::error_code ec;
    const stdfs::path base = stdfs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : base.string();
}

void ExitRemovingRunFolder(int status) {
    // _Exit skips atexit handlers, so the removal has to be called here. In a forked child that
    // shares its parent's folder the call does nothing.
    RemoveRunFolder();
    std::_Exit(status);
}

CFileSizeLimit::CFileSizeLimit(unsigned long long bytes) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    m_oldSoft = old.rlim_cur;
    m_oldHard = old.rlim_max;
    // By default this signal ends the process; once it is ignored, the write fails with EFBIG
    // instead. It is ignored before the limit drops, so no write meets the new limit with the old
    // handler.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again, so
    // the destructor could not restore that one.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
    rlimit old{};
    old.rlim_cur = m_oldSoft;
    old.rlim_max = m_oldHard;
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The handler returns only after the limit is back, the reverse of the constructor's order.
    std::signal(SIGXFSZ, m_oldHandler);
}

CScopedEnv::CScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    // Kept apart from the value, since a variable set to an empty text must come back as empty,
    // not be removed. The value is copied because setenv may invalidate the pointer from getenv.
    m_had = old != nullptr;
    if (old) m_old = old;
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

CScopedEnv::~CScopedEnv() {
    if (m_had) {
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace testsupport
