/*
 * Keeps one process-wide table from type and name to a byte range, guarded by a mutex.
 * Registration and lookup both pass their texts through Key, so different spellings meet at one
 * entry. Only pointer and size are stored.
 */
#include "platform/services/resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform::services {
namespace {

struct SBytes {
    const uint8_t* data;
    size_t size;
};

std::mutex g_resourceLock;

// Built on first use, so a static initialiser elsewhere can already register. Callers hold
// g_resourceLock.
std::map<std::pair<std::string, std::string>, SBytes>& Table() {
    static std::map<std::pair<std::string, std::string>, SBytes> table;
    return table;
}

// "#0131" and "#131" are one number; other texts are names, upper-cased as
// Windows keeps them.
std::string Key(std::string_view text) {
    // At most ten digits follow the "#", so the 64-bit sum cannot overflow. "#0131" becomes
    // "#131"; "#70000" is past 16 bits and stays a name.
    if (text.size() > 1 && text[0] == '#' && text.size() <= 11) {
        uint64_t number = 0;
        bool digits = true;
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') {
                digits = false;
                break;
            }
            number = number * 10 + static_cast<uint64_t>(text[i] - '0');
        }
        if (digits && number <= 0xFFFF) return "#" + std::to_string(number);
    }
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

}  // namespace

std::string ResourceNumber(uint32_t number) { return "#" + std::to_string(number); }

bool RegisterResource(std::string_view type, std::string_view name, const void* data, size_t size) {
    if (type.empty() || name.empty()) return false;
    std::lock_guard lock(g_resourceLock);
    // emplace leaves an existing entry alone, so the first registration wins.
    return Table()
        .emplace(std::make_pair(Key(type), Key(name)), SBytes{static_cast<const uint8_t*>(data), size})
        .second;
}

bool FindResource(std::string_view type, std::string_view name, const uint8_t*& data, size_t& size) {
    std::lock_guard lock(g_resourceLock);
    const auto it = Table().find(std::make_pair(Key(type), Key(name)));
    if (it == Table().end()) return false;
    data = it->second.data;
    size = it->second.size;
    return true;
}

}  // namespace platform::services
