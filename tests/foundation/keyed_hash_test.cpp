#include "foundation/keyed_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/qpk/colliding_names.h"

namespace {

// The published SipHash-2-4 vectors: key 00 01 .. 0f, message 00 01 .. of
// the given length.
TEST(KeyedHash, SipHashAnswersTheReferenceVectors) {
    const uint64_t key0 = 0x0706050403020100ULL;
    const uint64_t key1 = 0x0f0e0d0c0b0a0908ULL;
    struct SCase {
        size_t length;
        uint64_t hash;
    };
    const SCase cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},
        {1, 0x74f839c593dc67fdULL},
        {8, 0x93f5f5799a932462ULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    std::string message;
    for (int i = 0; i < 64; ++i) message.push_back(static_cast<char>(i));
    for (const SCase& c : cases) {
        const uint64_t hash = common::SipHash<2, 4>(key0, key1, std::string_view(message).substr(0, c.length));
        EXPECT_EQ(hash, c.hash) << c.length << " bytes";
    }
}

TEST(KeyedHash, AKeyForTestsHashesUnderItAndGivesTheProcesssKeyBack) {
    const uint64_t own = common::KeyedHash("cg\\title");
    uint64_t underA = 0;
    {
        const common::CKeyedHashKeyForTests key(1, 2);
        underA = common::KeyedHash("cg\\title");
        EXPECT_EQ(underA, (common::SipHash<1, 3>(1, 2, "cg\\title")));
    }
    {
        const common::CKeyedHashKeyForTests key(3, 4);
        EXPECT_NE(common::KeyedHash("cg\\title"), underA);
    }
    EXPECT_EQ(common::KeyedHash("cg\\title"), own);
}

template <class Set>
size_t LargestBucket(const Set& set) {
    size_t largest = 0;
    for (size_t b = 0; b < set.bucket_count(); ++b) largest = std::max(largest, set.bucket_size(b));
    return largest;
}

// Names that all fall in one bucket of a standard table fall, in ours, about
// as names thrown at random do: 2,000 into as many buckets fill none past a
// handful.
TEST(KeyedHash, NamesChosenForOneStandardBucketSpreadOverOurTable) {
    constexpr size_t kCount = 2000;
    common::NameSet ours;
    ours.reserve(kCount);
    const size_t buckets = ours.bucket_count();
    const std::vector<std::string> names = qpktools::NamesInOneStandardBucket(kCount, buckets);

    std::unordered_set<std::string> standard;
    standard.reserve(kCount);
    ASSERT_EQ(standard.bucket_count(), buckets);
    for (const std::string& name : names) standard.insert(name);
    ASSERT_EQ(standard.size(), kCount);
    EXPECT_EQ(standard.bucket_size(standard.bucket(names.front())), kCount);

    for (const std::string& name : names) ours.insert(name);
    ASSERT_EQ(ours.size(), kCount);
    ASSERT_EQ(ours.bucket_count(), buckets);
    EXPECT_LE(LargestBucket(ours), 16u);
    // The same under other keys, not by luck of one.
    for (const uint64_t k : {1u, 2u, 3u}) {
        const common::CKeyedHashKeyForTests key(k, ~k);
        common::NameSet keyed;
        keyed.reserve(kCount);
        for (const std::string& name : names) keyed.insert(name);
        EXPECT_LE(LargestBucket(keyed), 16u) << "key " << k;
    }
}

// Numbers a bucket count apart all fall in one bucket of a standard table
// (the standard hash of an integer is the integer); in ours they spread.
TEST(KeyedHash, NumbersABucketCountApartSpreadOverOurTable) {
    constexpr size_t kCount = 2000;
    common::NumberSet<int32_t> ours;
    ours.reserve(kCount);
    const size_t buckets = ours.bucket_count();
    std::unordered_set<int32_t> standard;
    standard.reserve(kCount);
    ASSERT_EQ(standard.bucket_count(), buckets);
    for (size_t i = 0; i < kCount; ++i) {
        const auto number = static_cast<int32_t>(i * buckets);
        standard.insert(number);
        ours.insert(number);
    }
    EXPECT_EQ(standard.bucket_size(standard.bucket(0)), kCount);
    ASSERT_EQ(ours.size(), kCount);
    ASSERT_EQ(ours.bucket_count(), buckets);
    EXPECT_LE(LargestBucket(ours), 16u);
}

}  // namespace
