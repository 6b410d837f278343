// The random generators of flat emitters: a seed's sequence starts again
// whenever the seed is chosen, and the generators of the oldest created
// seeds are dropped first once the limit is reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/shift_rand.h"
#include "parts/core/rand_manager.h"

namespace partstest {
namespace {

using partsengine::CRandManager;

std::vector<uint32_t> Draw(CRandManager& manager, int count) {
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(manager.GetCurrent()->Next());
    return values;
}

std::vector<uint32_t> FreshSequence(int32_t seed, int count) {
    math::CShiftRand generator;
    generator.Seed(seed);
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(generator.Next());
    return values;
}

TEST(RandManager, ReselectingASeedRepeatsItsValues) {
    CRandManager manager;
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_EQ(manager.GetLimit(), 10);
    manager.Select(5);
    // Past a whole block, so that the rewind undoes a regeneration.
    const std::vector<uint32_t> first = Draw(manager, 600);
    EXPECT_EQ(first, FreshSequence(5, 600));
    manager.Select(9);
    EXPECT_EQ(Draw(manager, 3), FreshSequence(9, 3));
    manager.Select(5);
    EXPECT_EQ(Draw(manager, 600), first);
    EXPECT_EQ(manager.GetKeptCount(), 2u);
}

TEST(RandManager, TheEleventhSeedEvictsTheFirstCreated) {
    CRandManager manager;
    for (int32_t seed = 1; seed <= 10; ++seed) manager.Select(seed);
    EXPECT_EQ(manager.GetKeptCount(), 10u);
    manager.Select(11);
    EXPECT_EQ(manager.GetKeptCount(), 10u);
    EXPECT_FALSE(manager.Keeps(1));
    EXPECT_TRUE(manager.Keeps(2));
    // Seed 1 comes back with the same values, and seed 2 goes.
    manager.Select(1);
    EXPECT_EQ(Draw(manager, 5), FreshSequence(1, 5));
    EXPECT_FALSE(manager.Keeps(2));
    EXPECT_TRUE(manager.Keeps(11));
}

TEST(RandManager, AOftenReselectedSeedStillLeavesInCreationOrder) {
    CRandManager manager;
    manager.Select(3);
    for (int32_t seed = 100; seed < 109; ++seed) {
        manager.Select(seed);
        manager.Select(3);
    }
    EXPECT_TRUE(manager.Keeps(3));
    manager.Select(200);
    EXPECT_FALSE(manager.Keeps(3));
    EXPECT_TRUE(manager.Keeps(100));
    EXPECT_EQ(Draw(manager, 3), FreshSequence(200, 3));
}

TEST(RandManager, TheLimitIsSettableAndBelowOneActsAsOne) {
    struct SCase {
        int32_t set;
        int32_t limit;
    };
    for (const SCase c : {SCase{0, 1}, SCase{-7, 1}, SCase{1, 1}, SCase{3, 3}, SCase{25, 25}}) {
        CRandManager manager;
        manager.SetLimit(c.set);
        EXPECT_EQ(manager.GetLimit(), c.limit) << c.set;
        for (int32_t seed = 0; seed < 30; ++seed) {
            manager.Select(seed);
            ASSERT_NE(manager.GetCurrent(), nullptr);
            EXPECT_EQ(manager.GetCurrent()->GetSeed(), seed);
            EXPECT_LE(manager.GetKeptCount(), size_t(c.limit)) << c.set;
        }
        EXPECT_TRUE(manager.Keeps(29));
        EXPECT_EQ(manager.Keeps(29 - c.limit), false) << c.set;
    }
    // Lowering the limit drops the surplus at the next new seed.
    CRandManager manager;
    for (int32_t seed = 0; seed < 10; ++seed) manager.Select(seed);
    manager.SetLimit(2);
    manager.Select(50);
    EXPECT_EQ(manager.GetKeptCount(), 2u);
    EXPECT_TRUE(manager.Keeps(9));
    EXPECT_TRUE(manager.Keeps(50));
}

}  // namespace
}  // namespace partstest
