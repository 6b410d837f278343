#include "tools/qpk/qpk_limit_tables.h"

#include <algorithm>
#include <vector>

namespace qpktools {

std::string DistinctNamesTableV2(size_t size, int32_t& count) {
    // Name bytes that every step of the listed form keeps as they are: ASCII
    // digits and small letters, and the high bytes.
    std::vector<char> alphabet;
    for (char c = '0'; c <= '9'; ++c) alphabet.push_back(c);
    for (char c = 'a'; c <= 'z'; ++c) alphabet.push_back(c);
    for (int b = 0x80; b <= 0xFF; ++b) alphabet.push_back(static_cast<char>(b));
    const size_t n = alphabet.size();

    // Name length and field size 3, the name, then reserved A and B, offset
    // and size, all 0.
    constexpr size_t kEntrySize = 8 + 3 + 16;
    const size_t entries = std::min(size / kEntrySize, n * n * n);
    std::string table(entries * kEntrySize, '\0');
    for (size_t i = 0; i < entries; ++i) {
        char* entry = table.data() + i * kEntrySize;
        entry[0] = 3;
        entry[4] = 3;
        entry[8] = alphabet[i % n];
        entry[9] = alphabet[i / n % n];
        entry[10] = alphabet[i / n / n];
    }
    count = static_cast<int32_t>(entries);
    return table;
}

}  // namespace qpktools
