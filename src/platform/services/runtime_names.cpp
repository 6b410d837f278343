/*
 * Picks folders from the environment and spells object names as single file names. The folder
 * functions try their candidates in order and return an empty string when none serves. A lock
 * folder must pass a check of owner and mode and may be created on the way, while the
 * configuration folder is only named, neither checked nor created.
 */
#include "platform/services/runtime_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace platform::services {
namespace {

// Below NAME_MAX with room for a ".lock" suffix and the "/" of a
// shared-memory name.
constexpr size_t kMaxFileName = 200;
// The prefix, "~" and 16 hex digits make 177 bytes. A "~" in a name is escaped, so a hashed result
// never equals an unhashed one.
constexpr size_t kHashedPrefix = 160;

// A leading dot is escaped so that no result is "." or "..": the latter becomes "%2E.".
bool IsKept(char c, size_t index) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c == '-' || c == '_') return true;
    return c == '.' && index != 0;
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string AbsoluteFromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return v;
}

// A folder of ours that nobody else can write into; a link does not count.
bool IsOwnFolder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

// A folder that already exists must pass the check too, since another user may have made it.
bool MakeOwnFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsOwnFolder(path);
}

}  // namespace

std::string ObjectNameToFileName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (IsKept(c, i)) {
            out += c;
        } else {
            // Room for "%", two digits and the NUL. The unsigned cast stops a byte such as 0xE9
            // from being sign-extended; it gives "%E9".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        }
    }
    if (out.size() > kMaxFileName) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        out.resize(kHashedPrefix);
        out += hash;
    }
    return out;
}

std::string LockFolder() {
    const std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && IsOwnFolder(runtime)) return runtime;

    std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = AbsoluteFromEnvironment("HOME");
        if (!home.empty()) cache = home + "/.cache";
    }
    // Makes the last level only; if its parent is missing, mkdir fails and /tmp is tried.
    if (!cache.empty() && (::mkdir(cache.c_str(), 0700) == 0 || errno == EEXIST)) {
        const std::string own = cache + "/tovar";
        if (MakeOwnFolder(own)) return own;
    }
    // /tmp is shared with every user: a folder of our own there, so that
    // nobody else can take our names.
    const std::string own = "/tmp/tovar-" + std::to_string(::geteuid());
    return MakeOwnFolder(own) ? own : std::string();
}

std::string ConfigFolder() {
    std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!config.empty()) return config;
    const std::string home = AbsoluteFromEnvironment("HOME");
    return home.empty() ? std::string() : home + "/.config";
}

}  // namespace platform::services
