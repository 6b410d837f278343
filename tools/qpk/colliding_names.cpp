/*
 * Finds colliding names by brute force, hashing prefix plus counter and keeping those that land in
 * bucket 0; `buckets` must not be 0.
 */
#include "tools/qpk/colliding_names.h"

#include <cstdint>
#include <functional>

namespace qpktools {

std::vector<std::string> NamesInOneStandardBucket(size_t count, size_t buckets, std::string_view prefix) {
    std::vector<std::string> names;
    names.reserve(count);
    std::string name(prefix);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (uint64_t i = 0; names.size() < count; ++i) {
        name.resize(prefix.size());
        // Hex digits go out lowest first, so 0x1a gives "a1"; each counter still has its own
        // spelling.
        for (uint64_t n = i;; n >>= 4) {
            name.push_back(kDigits[n & 15]);
            if (n < 16) break;
        }
        if (std::hash<std::string_view>{}(name) % buckets == 0) names.push_back(name);
    }
    return names;
}

}  // namespace qpktools
