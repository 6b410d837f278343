/*
 * Tells whether a registry key exists by scanning the section headers of an ini text.
 * OpenRegistryKey reads the user's file and passes its text to OpenRegistryKeyIn, which brings the
 * wanted path and each section name to one lowered form and compares them. The values below a
 * header are not looked at. A handle is a heap object holding root and path, and CloseRegistryKey
 * deletes it.
 */
#include "platform/services/registry.h"

#include <vector>

#include "platform/fs/descriptor_io.h"
#include "platform/services/runtime_names.h"

namespace platform::services {

struct RegistryKeyTag {
    RegistryRoot root;
    std::string path;
};

namespace {

const char* RootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
        case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
        case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::Users: return "HKEY_USERS";
    }
    // Reached when a number outside the enumerators was cast to the enum; the open then refuses
    // it.
    return nullptr;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The lowered names of a key path joined by single backslashes; false when a
// name is empty. Leading and trailing backslashes are ignored.
bool NormaliseKeyPath(std::string_view path, std::string& out) {
    out.clear();
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    // An empty path is well formed. The callers differ on it: an open takes it as the root,
    // SectionKeys drops it.
    if (path.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        // Past the last backslash the count runs beyond the end, which substr cuts.
        const std::string_view part = path.substr(start, end - start);
        // Two backslashes in a row inside the path leave an empty part; those at the ends are
        // already gone.
        if (part.empty()) return false;
        if (!out.empty()) out += '\\';
        out += Lower(part);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::vector<std::string> SectionKeys(std::string_view text) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line = Trim(text.substr(start, end - start));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string key;
            if (NormaliseKeyPath(Trim(line.substr(1, line.size() - 2)), key) && !key.empty()) keys.push_back(key);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return keys;
}

}  // namespace

std::string RegistryFilePath() {
    const std::string config = ConfigFolder();
    return config.empty() ? std::string() : config + "/tovar/registry.ini";
}

RegistryKeyHandle OpenRegistryKeyIn(std::string_view iniText, RegistryRoot root, std::string_view subKey) {
    const char* rootName = RootName(root);
    if (!rootName) return nullptr;
    std::string path;
    if (!NormaliseKeyPath(subKey, path)) return nullptr;
    // A root needs no listing, so it opens even from an empty text.
    if (path.empty()) return new RegistryKeyTag{root, path};

    const std::string wanted = Lower(rootName) + "\\" + path;
    for (const std::string& key : SectionKeys(iniText)) {
        if (key.size() < wanted.size() || key.compare(0, wanted.size(), wanted) != 0) continue;
        // A match must end at a whole name: "hkey_users\a" finds "hkey_users\a" and
        // "hkey_users\a\b", but not "hkey_users\ab".
        if (key.size() == wanted.size() || key[wanted.size()] == '\\') return new RegistryKeyTag{root, path};
    }
    return nullptr;
}

RegistryKeyHandle OpenRegistryKey(RegistryRoot root, std::string_view subKey, std::string* refused) {
    if (refused) refused->clear();
    const std::string file = RegistryFilePath();
    std::string text;
    // The read's result is not checked, because a root opens without any file; the reason for a
    // refusal travels in refused.
    if (!file.empty()) fs::ReadSmallPlainFile(file, kMaxRegistryFileBytes, text, refused);
    return OpenRegistryKeyIn(text, root, subKey);
}

void CloseRegistryKey(RegistryKeyHandle key) { delete key; }

}  // namespace platform::services
