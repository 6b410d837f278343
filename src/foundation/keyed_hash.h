// The hash of the tables that find a name read from a file, a save or a
// script's data. The standard string hash is the same in every run and a
// table's bucket is that hash modulo its size, so a file could hold names
// chosen to fall in one bucket, each found by a walk of all the others
// (40,000 such names, 630 KB, took 3.6 s to insert where ordinary ones take
// 12 ms). This one is SipHash-1-3 under a 128-bit key drawn once a process
// from the system's random source: what falls together cannot be worked out
// from outside.
//
// The order in which such a table walks its entries therefore changes from
// run to run: nothing the runtime writes, draws, plays or lets a script see
// may follow it. Walk a sorted copy of the keys, or keep the order of
// insertion beside the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace common {

uint64_t KeyedHash(std::string_view bytes) noexcept;

// SipHash-c-d of the bytes under a given key: the keyed hash is
// SipHash-1-3 under the process's key; 2-4 is the published reference.
template <int CompressionRounds, int FinalRounds>
uint64_t SipHash(uint64_t key0, uint64_t key1, std::string_view bytes) noexcept;

struct SKeyedNameHash {
    using is_transparent = void;
    // Not noexcept on purpose: the standard library then keeps each node's
    // hash beside it, so a bucket's walk and a rehash compare stored hashes
    // instead of hashing every key they pass again.
    size_t operator()(std::string_view name) const { return static_cast<size_t>(KeyedHash(name)); }
};

// Tables of names from outside: looked up by std::string_view or text
// without a copy.
template <class T>
using NameMap = std::unordered_map<std::string, T, SKeyedNameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, SKeyedNameHash, std::equal_to<>>;
// Keys that view names held elsewhere.
template <class T>
using NameViewMap = std::unordered_map<std::string_view, T, SKeyedNameHash, std::equal_to<>>;
using NameViewSet = std::unordered_set<std::string_view, SKeyedNameHash, std::equal_to<>>;

// A table's entries in the byte order of their keys, for whatever a file,
// a save or a script sees of it: the table's own order follows the
// process's key.
template <class Map>
std::vector<const typename Map::value_type*> EntriesInKeyOrder(const Map& map) {
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

// Numbers read from files: the standard hash of an integer is the integer
// itself, so numbers a bucket count apart fall in one bucket.
struct SKeyedNumberHash {
    // Not noexcept, as SKeyedNameHash.
    size_t operator()(int64_t number) const {
        char bytes[sizeof(number)];
        std::memcpy(bytes, &number, sizeof(number));
        return static_cast<size_t>(KeyedHash(std::string_view(bytes, sizeof(bytes))));
    }
};

template <class Number, class T>
using NumberMap = std::unordered_map<Number, T, SKeyedNumberHash>;
template <class Number>
using NumberSet = std::unordered_set<Number, SKeyedNumberHash>;

// Tests only: hashes under a key of the test's choosing while it lives, then
// the process's own again. Tables built under one key must not be used
// under another.
class CKeyedHashKeyForTests {
public:
    CKeyedHashKeyForTests(uint64_t key0, uint64_t key1);
    ~CKeyedHashKeyForTests();
    CKeyedHashKeyForTests(const CKeyedHashKeyForTests&) = delete;
    CKeyedHashKeyForTests& operator=(const CKeyedHashKeyForTests&) = delete;

private:
    uint64_t m_saved[2];
};

}  // namespace common
