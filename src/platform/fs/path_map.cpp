#include "platform/fs/path_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text/codepage.h"

namespace platform::fs {
namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits an internal path into its names. Separators are single-byte '\' or
// '/'. A lead byte takes the next byte as its second only when that byte can
// be one (0x40 and above), so the 0x5C inside a double-byte character never
// separates, while a '/' after a stray lead byte separates here as it does in
// the system's path. Empty names (doubled separators) are dropped: the system
// treats "a//b" as "a/b".
struct SSplitPath {
    bool absolute = false;
    bool trailingSeparator = false;
    std::vector<std::string_view> names;
};

bool LeadPairsWithNextInPath(std::string_view path, size_t i) {
    return IsLead(static_cast<unsigned char>(path[i])) && i + 1 < path.size() &&
           static_cast<unsigned char>(path[i + 1]) >= 0x40;
}

SSplitPath SplitInternal(std::string_view path) {
    SSplitPath out;
    size_t start = 0;
    size_t i = 0;
    bool lastWasSeparator = false;
    while (i < path.size()) {
        if (LeadPairsWithNextInPath(path, i)) {
            i += 2;
            lastWasSeparator = false;
            continue;
        }
        if (IsSeparator(path[i])) {
            if (i == 0) out.absolute = true;
            if (i > start) out.names.push_back(path.substr(start, i - start));
            start = i + 1;
            lastWasSeparator = true;
        } else {
            lastWasSeparator = false;
        }
        ++i;
    }
    if (start < path.size()) out.names.push_back(path.substr(start));
    out.trailingSeparator = lastWasSeparator && !out.names.empty();
    return out;
}

// True when the name's last byte is a lead byte without its second byte: a
// backslash written after it would be taken as that second byte.
bool PathNameEndsWithLoneLead(std::string_view name) {
    size_t i = 0;
    while (i < name.size()) {
        if (i + 1 == name.size()) return IsLead(static_cast<unsigned char>(name[i]));
        i += LeadPairsWithNextInPath(name, i) ? 2 : 1;
    }
    return false;
}

// Code-page text first, whatever else the bytes might also be: a game names
// its files in its code page. Only a name that is no code-page text keeps its
// bytes, as a name listed from the system without a code-page form does. A
// file that exists under such a raw name (listed, or made by an earlier
// version that preferred the raw reading of bytes that are also UTF-8) is
// still found through the case-insensitive lookup, which matches names by
// their internal form.
std::string InternalNameToNative(std::string_view name) {
    std::string out;
    if (platform::text::CodePageToUtf8(name, out)) return out;
    return std::string(name);
}

// In place: a path is built a name at a time, and a copy at each name made
// a script's path of 300,000 levels (600 KB) cost minutes to convert.
void AppendNative(std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder.append(name);
}

std::string JoinNative(const std::string& folder, std::string_view name) {
    std::string out = folder;
    AppendNative(out, name);
    return out;
}

bool EntryExists(const std::string& native) {
    struct stat st;
    return ::lstat(native.c_str(), &st) == 0;
}

int64_t ToNanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// What one folder holds, by case-folded internal name. Kept until the folder's
// modification time changes or we change the folder ourselves.
struct SFolderEntry {
    std::string folded;
    std::string internal;
    std::string native;
};

struct SFolderListing {
    int64_t modified = 0;  // the folder's mtime when listed
    int64_t listedAt = 0;  // wall-clock time of the listing
    std::vector<SFolderEntry> entries;  // sorted by (folded, native)
};

// Time stamps of some file systems are coarse (up to two seconds); a listing
// taken that close to the folder's last change may miss a change made in the
// same tick, so a miss in such a listing is checked by listing again.
constexpr int64_t kRacyWindowNs = 2'000'000'000;
// Folders remembered at most; the whole cache is dropped beyond that.
constexpr size_t kMaxFolders = 512;

class CFolderCache {
public:
    bool Lookup(const std::string& folder, std::string_view internalName, std::string& nativeName) {
        std::lock_guard lock(m_mutex);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            m_folders.erase(folder);
            return false;
        }
        const int64_t modified = ToNanoseconds(st.st_mtim);
        auto it = m_folders.find(folder);
        bool fresh = false;
        if (it == m_folders.end() || it->second.modified != modified) {
            if (m_folders.size() >= kMaxFolders) m_folders.clear();
            it = m_folders.insert_or_assign(folder, List(folder, modified)).first;
            fresh = true;
        }
        if (Find(it->second, internalName, nativeName)) {
            // The folder may have changed behind our back within one time stamp.
            if (fresh || EntryExists(JoinNative(folder, nativeName))) return true;
        } else if (fresh || modified + kRacyWindowNs < it->second.listedAt) {
            return false;
        }
        it->second = List(folder, modified);
        return Find(it->second, internalName, nativeName);
    }

    void Forget(const std::string& folder) {
        std::lock_guard lock(m_mutex);
        m_folders.erase(folder);
    }

    void ForgetAll() {
        std::lock_guard lock(m_mutex);
        m_folders.clear();
    }

private:
    static SFolderListing List(const std::string& folder, int64_t modified) {
        SFolderListing listing;
        listing.modified = modified;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        listing.listedAt = ToNanoseconds(now);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return listing;
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            SFolderEntry entry;
            entry.internal = NativeNameToInternal(name);
            entry.folded = FoldCase(entry.internal);
            entry.native = std::string(name);
            listing.entries.push_back(std::move(entry));
        }
        ::closedir(dir);
        std::sort(listing.entries.begin(), listing.entries.end(), [](const SFolderEntry& a, const SFolderEntry& b) {
            return a.folded != b.folded ? a.folded < b.folded : a.native < b.native;
        });
        return listing;
    }

    // Among names equal but for case, the one equal as written wins, else the
    // first by byte order, so the choice does not depend on the listing order.
    static bool Find(const SFolderListing& listing, std::string_view internalName, std::string& nativeName) {
        const std::string key = FoldCase(internalName);
        auto lo = std::lower_bound(listing.entries.begin(), listing.entries.end(), key,
                                   [](const SFolderEntry& e, const std::string& k) { return e.folded < k; });
        if (lo == listing.entries.end() || lo->folded != key) return false;
        for (auto it = lo; it != listing.entries.end() && it->folded == key; ++it) {
            if (it->internal == internalName) {
                nativeName = it->native;
                return true;
            }
        }
        nativeName = lo->native;
        return true;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, SFolderListing> m_folders;
};

CFolderCache& Cache() {
    static CFolderCache cache;
    return cache;
}

}  // namespace

std::string NativeParentOf(std::string_view native) {
    while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
    const size_t slash = native.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(native.substr(0, slash));
}

std::string FoldCase(std::string_view internalName) {
    std::string out(internalName);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsLead(c)) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string NativeNameToInternal(std::string_view name) {
    std::string out;
    if (platform::text::Utf8ToCodePage(name, out)) return out;
    return std::string(name);
}

bool IsNameKeptAsUtf8(std::string_view internalName) {
    std::string unused;
    return platform::text::IsUtf8(internalName) && !platform::text::Utf8ToCodePage(internalName, unused);
}

std::string NativeToInternal(std::string_view native) {
    std::string out;
    out.reserve(native.size());
    size_t start = 0;
    while (start <= native.size()) {
        size_t slash = native.find('/', start);
        if (slash == std::string_view::npos) slash = native.size();
        const std::string name = NativeNameToInternal(native.substr(start, slash - start));
        out += name;
        if (slash == native.size()) break;
        out += PathNameEndsWithLoneLead(name) ? '/' : '\\';
        start = slash + 1;
    }
    return out;
}

bool NormaliseInternalPath(std::string_view path, std::string& out) {
    if (path.find('\0') != std::string_view::npos) return false;
    const SSplitPath split = SplitInternal(path);
    std::vector<std::string_view> names;
    for (std::string_view name : split.names) {
        if (name == ".") continue;
        if (name == "..") {
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
                continue;
            }
            if (split.absolute) continue;  // the root is its own parent
        }
        names.push_back(name);
    }
    auto separatorAfter = [](std::string_view name) { return PathNameEndsWithLoneLead(name) ? '/' : '\\'; };
    std::string result = split.absolute ? "\\" : "";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) result += separatorAfter(names[i - 1]);
        result.append(names[i]);
    }
    if (split.trailingSeparator && !names.empty()) result += separatorAfter(names.back());
    out = std::move(result);
    return true;
}

std::string ToNativePath(std::string_view internal) {
    const SSplitPath split = SplitInternal(internal);
    std::vector<std::string> converted;
    converted.reserve(split.names.size());
    for (std::string_view name : split.names) converted.push_back(InternalNameToNative(name));

    const std::string root = split.absolute ? "/" : "";
    auto finish = [&](std::string path) {
        if (split.trailingSeparator && !path.empty() && path.back() != '/') path += '/';
        return path;
    };

    std::string exact = root;
    for (const std::string& name : converted) AppendNative(exact, name);
    if (converted.empty() || EntryExists(exact)) return finish(exact);

    std::string path = root;
    bool resolving = true;
    for (size_t i = 0; i < converted.size(); ++i) {
        const std::string& name = converted[i];
        if (!resolving || name == "." || name == "..") {
            AppendNative(path, name);
            continue;
        }
        std::string candidate = JoinNative(path, name);
        if (EntryExists(candidate)) {
            path = std::move(candidate);
            continue;
        }
        std::string found;
        if (Cache().Lookup(path.empty() ? "." : path, split.names[i], found)) {
            AppendNative(path, found);
            continue;
        }
        // Nothing of that name: the rest of the path cannot exist either.
        resolving = false;
        path = std::move(candidate);
    }
    return finish(path);
}

std::string ToNativePathKeepingLastName(std::string_view internal) {
    const SSplitPath split = SplitInternal(internal);
    if (split.names.empty() || split.trailingSeparator) return ToNativePath(internal);
    const std::string_view last = split.names.back();
    if (last == "." || last == "..") return ToNativePath(internal);
    std::string path = ToNativePath(internal.substr(0, size_t(last.data() - internal.data())));
    AppendNative(path, InternalNameToNative(last));
    return path;
}

void ForgetFolderOf(std::string_view nativePath) { Cache().Forget(NativeParentOf(nativePath)); }

void ForgetAllFolders() { Cache().ForgetAll(); }

}  // namespace platform::fs
