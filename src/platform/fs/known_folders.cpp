/*
 * Works out the user's documents and application-data folders from environment variables, falling
 * back on the password database and fixed subfolders of home, and asks the kernel for the
 * executable and the current folder. A relative path in HOME or an XDG variable counts as unset.
 * The public lookups assign the caller's string only on success, and nothing is remembered between
 * calls, so a changed environment shows at the next one. Changing the current folder also empties
 * the path map's folder cache.
 */
#include "platform/fs/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/fs/descriptor_io.h"
#include "platform/fs/path_map.h"

namespace platform::fs {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers test only for
// that.
std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The size check keeps the root: "/" and "//" both end as "/", never as an empty path.
std::string TrimTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool GetHomeFolder(std::string& home) {
    home = Environment("HOME");
    if (!home.empty() && home[0] == '/') {
        home = TrimTrailingSlashes(home);
        return true;
    }
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    // A user without an entry gives return value 0 with a null result, so both are checked. The
    // strings of pw point into buffer, so pw_dir must be copied before buffer goes.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir ||
        result->pw_dir[0] != '/')
        return false;
    home = TrimTrailingSlashes(result->pw_dir);
    return true;
}

// mkdir -p of a native absolute path.
bool MakeFolders(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // For "/home/u/Docs" the prefixes made are "/home", "/home/u" and "/home/u/Docs"; starting at
    // 1 skips the empty prefix before the leading slash.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back for a plain file of that name, so only this last check proves that a
    // folder is there.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of XDG_DOCUMENTS_DIR as xdg-user-dirs writes it: a double-quoted
// "$HOME/..." or absolute path, backslash escaping the next character. The
// file is a few lines: only a plain file of at most kMaxUserDirsBytes is read
// (a pipe there waited for a writer, a link to /dev/zero read one endless
// line); one refused reads as none.
bool ReadUserDirsDocuments(const std::string& home, std::string& folder) {
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::string text;
    if (!ReadSmallPlainFile(config + "/user-dirs.dirs", kMaxUserDirsBytes, text, nullptr)) return false;
    std::istringstream in(text);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    bool found = false;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        if (i >= line.size() || line[i] != '"') continue;
        std::string value;
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs". "$HOMEX/Docs" fails the test
        // of the sixth character and is then skipped as not absolute.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        folder = TrimTrailingSlashes(value);
        found = true;  // the last assignment wins, as in the shell
    }
    return found;
}

}  // namespace

bool GetDocumentsFolder(std::string& native, bool create) {
    std::string home;
    if (!GetHomeFolder(home)) return false;
    std::string folder;
    if (!ReadUserDirsDocuments(home, folder)) folder = home + "/Documents";
    if (create && !MakeFolders(folder)) return false;
    native = folder;
    return true;
}

bool GetAppDataFolder(std::string& native, bool create) {
    std::string folder = Environment("XDG_DATA_HOME");
    if (folder.empty() || folder[0] != '/') {
        std::string home;
        if (!GetHomeFolder(home)) return false;
        folder = home + "/.local/share";
    }
    folder = TrimTrailingSlashes(folder);
    if (create && !MakeFolders(folder)) return false;
    native = folder;
    return true;
}

bool GetExecutablePath(std::string& native) {
    std::vector<char> buffer(1024);
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return false;
        // readlink cuts a long path short without an error and adds no terminator, so a completely
        // filled buffer may hold a cut path and is doubled for another try, up to 1 MiB.
        if (static_cast<size_t>(n) < buffer.size()) {
            native.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        if (buffer.size() >= (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool GetCurrentFolder(std::string& native) {
    std::vector<char> buffer(1024);
    while (true) {
        if (::getcwd(buffer.data(), buffer.size())) {
            native = buffer.data();
            return true;
        }
        // Only ERANGE means the buffer was too small; another error, such as a deleted current
        // folder, would not go away with a larger one.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentFolder(const std::string& internalPath) {
    const std::string native = ToNativePath(internalPath);
    if (native.empty() || ::chdir(native.c_str()) != 0) return false;
    // The cache is keyed by folder path as given, so an entry for "." would otherwise still
    // describe the previous folder.
    ForgetAllFolders();
    return true;
}

}  // namespace platform::fs
