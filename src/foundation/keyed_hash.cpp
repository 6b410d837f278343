/*
 * Hashes byte strings with SipHash under a 128-bit key drawn once per process, so equal bytes hash
 * alike within one run but not predictably across runs. KeyedHash fetches that key and runs the
 * 1-3 variant. The test class swaps the same key for its lifetime without a lock, so no other
 * thread may hash during a swap.
 */
#include "foundation/keyed_hash.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/sysinfo/random.h"

namespace common {

namespace {

struct SHashKey {
    uint64_t words[2];
};

SHashKey DrawKey() {
    SHashKey key{};
    if (platform::sysinfo::FillRandom(key.words, sizeof(key.words))) return key;
    // No random source: still nothing a file could foresee in advance.
    std::random_device device;
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.words[0] = (static_cast<uint64_t>(device()) << 32 | device()) ^ now;
    key.words[1] = (static_cast<uint64_t>(device()) << 32 | device()) ^ reinterpret_cast<uintptr_t>(&key);
    return key;
}

// Drawn on first use, not at static initialisation: tables built by other
// files' initialisers must hash under the same key as every later lookup.
SHashKey& ProcessKey() {
    // Returned by reference so that the test class can overwrite it; concurrent first calls wait
    // for a single draw.
    static SHashKey key = DrawKey();
    return key;
}

// Copying allows any alignment, and the swap gives the same word on either byte order.
inline uint64_t LoadLittle64(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

struct SSipState {
    uint64_t v0, v1, v2, v3;

    void Round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
};

}  // namespace

template <int CompressionRounds, int FinalRounds>
uint64_t SipHash(uint64_t key0, uint64_t key1, std::string_view bytes) noexcept {
    SSipState s{key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL, key0 ^ 0x6c7967656e657261ULL,
             key1 ^ 0x7465646279746573ULL};
    const char* p = bytes.data();
    const size_t size = bytes.size();
    const char* const wholeEnd = p + (size & ~size_t{7});
    for (; p != wholeEnd; p += 8) {
        const uint64_t m = LoadLittle64(p);
        s.v3 ^= m;
        for (int i = 0; i < CompressionRounds; ++i) s.Round();
        s.v0 ^= m;
    }
    // The top byte holds the size modulo 256, the low ones the 0 to 7 leftover bytes: for 11
    // bytes, three fill bits 0 to 23 and the number 11 sits in bits 56 to 63.
    uint64_t last = static_cast<uint64_t>(size) << 56;
    for (size_t i = 0; i < (size & 7); ++i) last |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    s.v3 ^= last;
    for (int i = 0; i < CompressionRounds; ++i) s.Round();
    s.v0 ^= last;
    s.v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i) s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The template body is here, so other files can link only to the variants instantiated below.
template uint64_t SipHash<1, 3>(uint64_t, uint64_t, std::string_view) noexcept;
template uint64_t SipHash<2, 4>(uint64_t, uint64_t, std::string_view) noexcept;

uint64_t KeyedHash(std::string_view bytes) noexcept {
    const SHashKey& key = ProcessKey();
    return SipHash<1, 3>(key.words[0], key.words[1], bytes);
}

// A table filled before the swap cannot be searched reliably until the old key is back.
CKeyedHashKeyForTests::CKeyedHashKeyForTests(uint64_t key0, uint64_t key1) {
    SHashKey& key = ProcessKey();
    m_saved[0] = key.words[0];
    m_saved[1] = key.words[1];
    key.words[0] = key0;
    key.words[1] = key1;
}

// Nested instances must end in reverse order, since each puts back the key it found.
CKeyedHashKeyForTests::~CKeyedHashKeyForTests() {
    SHashKey& key = ProcessKey();
    key.words[0] = m_saved[0];
    key.words[1] = m_saved[1];
}

}  // namespace common
