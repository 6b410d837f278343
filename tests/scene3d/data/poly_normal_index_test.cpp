#include "scene3d/data/poly_normal_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

namespace normalindextest {

using varrowengine::CNormalPoolIndex;
using varrowengine::SPolyNormal;

// The lookup as first written: the first equal entry from the start.
int32_t LinearFindOrAdd(std::vector<SPolyNormal>& pool, const SPolyNormal& r) {
    for (size_t i = 0; i < pool.size(); ++i) {
        const SPolyNormal& p = pool[i];
        if (p.normal.x == r.normal.x && p.normal.y == r.normal.y && p.normal.z == r.normal.z &&
            p.vertexIndex == r.vertexIndex && p.objectIndex == r.objectIndex && p.subMaterialKey == r.subMaterialKey)
            return static_cast<int32_t>(i);
    }
    pool.push_back(r);
    return static_cast<int32_t>(pool.size() - 1);
}

// Records drawn from few values, so that equal ones come often: signed
// zeros, a NaN and ordinary components.
std::vector<SPolyNormal> DrawRecords(size_t count, uint32_t seed) {
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(seed);
    std::vector<SPolyNormal> records(count);
    for (SPolyNormal& r : records) {
        r.normal = Vector3{values[random() % 6], values[random() % 6], values[random() % 5]};
        r.vertexIndex = static_cast<int32_t>(random() % 40);
        r.objectIndex = static_cast<int32_t>(random() % 2);
        r.subMaterialKey = static_cast<int32_t>(random() % 2);
    }
    return records;
}

TEST(NormalPoolIndex, GivesTheIndexesOfTheLinearScan) {
    const std::vector<SPolyNormal> records = DrawRecords(20000, 7);
    std::vector<SPolyNormal> linearPool, hashedPool;
    CNormalPoolIndex index;
    size_t nanRecords = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const int32_t want = LinearFindOrAdd(linearPool, records[i]);
        ASSERT_EQ(index.FindOrAdd(hashedPool, records[i]), want) << i;
        nanRecords += std::isnan(records[i].normal.x) || std::isnan(records[i].normal.y) ? 1 : 0;
    }
    EXPECT_EQ(hashedPool.size(), linearPool.size());
    // Every NaN record is new; the rest repeat often.
    EXPECT_GT(nanRecords, 0u);
    EXPECT_LT(linearPool.size(), records.size());
}

TEST(NormalPoolIndex, APoolWithEqualEntriesIsIndexedToTheFirst) {
    // A pool grown elsewhere, holding an entry twice (as a merge of two
    // pools might): a later lookup finds the first.
    std::vector<SPolyNormal> pool(3);
    pool[0].vertexIndex = 5;
    pool[1].vertexIndex = 6;
    pool[2].vertexIndex = 5;
    pool[2].normal = Vector3{-0.0f, 0.0f, 0.0f};
    CNormalPoolIndex index;
    SPolyNormal probe;
    probe.vertexIndex = 5;
    EXPECT_EQ(index.FindOrAdd(pool, probe), 0);
    // Entries added behind its back are taken in before the next lookup.
    pool.push_back(SPolyNormal{Vector3{0, 1, 0}, 9, 0, 0});
    EXPECT_EQ(index.FindOrAdd(pool, SPolyNormal{Vector3{0, 1, 0}, 9, 0, 0}), 3);
    index.Clear();
    EXPECT_EQ(index.FindOrAdd(pool, SPolyNormal{Vector3{0, 1, 0}, 9, 0, 0}), 3);
    EXPECT_EQ(index.FindOrAdd(pool, SPolyNormal{Vector3{0, 1, 0}, 9, 0, 1}), 4);
    EXPECT_EQ(pool.size(), 5u);
}

}  // namespace normalindextest

}  // namespace
