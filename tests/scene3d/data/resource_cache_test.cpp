#include "scene3d/data/resource_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "scene3d/data/cache_object_fixture.h"

namespace {

namespace cachetest {

using scene3dtest::CCachedThing;
using scene3dtest::CThingCache;
using scene3dtest::ThingPtr;

class ResourceCache : public ::testing::Test {
protected:
    // A loader that makes a thing of that value and counts its runs.
    auto Loader(const std::string& name, int value) {
        return [this, name, value] {
            ++loads;
            return ThingPtr(new CCachedThing(name, &cache, value, &deaths));
        };
    }
    ThingPtr Get(const std::string& name, int value = 1) { return cache.GetOrLoad(name, Loader(name, value)); }

    std::atomic<int> deaths{0};
    int loads = 0;
    CThingCache cache;
};

TEST_F(ResourceCache, ANameIsLoadedOnceAndSharedByteForByte) {
    const ThingPtr first = Get("chara\\hero", 1);
    const ThingPtr second = Get("chara\\hero", 2);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(second->GetValue(), 1);
    EXPECT_EQ(loads, 1);
    // Keys are bytes: no case folding, no separator folding.
    EXPECT_NE(Get("Chara\\Hero").Get(), first.Get());
    EXPECT_NE(Get("chara/hero").Get(), first.Get());
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(cache.Find("chara\\hero").Get(), first.Get());
    EXPECT_FALSE(cache.Find("nobody").IsValid());
    // Holders: the cache, first, second.
    EXPECT_EQ(first->GetRefCount(), 3);
}

TEST_F(ResourceCache, ALoaderThatMakesNothingLeavesNoEntry) {
    int runs = 0;
    const auto nothing = [&runs] {
        ++runs;
        return ThingPtr();
    };
    EXPECT_FALSE(cache.GetOrLoad("missing", nothing).IsValid());
    EXPECT_FALSE(cache.GetOrLoad("missing", nothing).IsValid());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_TRUE(Get("missing").IsValid());
}

TEST_F(ResourceCache, ObjectsReportAtOneAndThePurgeDropsOnlyWhatTheCacheAloneHolds) {
    const struct {
        const char* what;
        // The steps before the purge: r release the holder, g get it again.
        const char* steps;
        bool heldAtPurge;
        bool purged;
    } cases[] = {
        {"released", "r", false, true},
        {"released, fetched again and held", "rg", true, false},
        {"released, fetched again, released again", "rgr", false, true},
        {"never released", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CThingCache local;
        std::atomic<int> died{0};
        ThingPtr holder = local.GetOrLoad("x", [&] { return ThingPtr(new CCachedThing("x", &local, 1, &died)); });
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'r') {
                holder.Reset();
                EXPECT_TRUE(local.IsMarkedUnused("x"));
            } else {
                holder = local.Find("x");
            }
        }
        EXPECT_EQ(holder.IsValid(), c.heldAtPurge);
        local.PurgeUnused();
        EXPECT_EQ(local.Find("x").IsValid(), !c.purged);
        EXPECT_EQ(died.load(), c.purged ? 1 : 0);
        // The purge forgets every report, kept objects' included.
        EXPECT_FALSE(local.IsMarkedUnused("x"));
        if (holder.IsValid()) {
            // A kept object reports again when it falls to 1 once more.
            holder.Reset();
            EXPECT_TRUE(local.IsMarkedUnused("x"));
            local.PurgeUnused();
            EXPECT_EQ(died.load(), 1);
        }
    }
    // A reported name that is not cached is skipped.
    cache.MarkUnused("ghost");
    cache.PurgeUnused();
    EXPECT_FALSE(cache.IsMarkedUnused("ghost"));
}

TEST_F(ResourceCache, ClearLetsHoldersKeepTheirObjectsUncached) {
    ThingPtr held = Get("a", 1);
    Get("b", 2);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(deaths.load(), 1);  // b, which only the cache held
    EXPECT_EQ(held->GetOwner(), nullptr);
    // The same name loads a second object while the first lives on.
    const ThingPtr again = Get("a", 3);
    EXPECT_NE(again.Get(), held.Get());
    EXPECT_EQ(again->GetValue(), 3);
    // The detached one's last release reports nothing to the cache.
    held.Reset();
    EXPECT_EQ(deaths.load(), 2);
    EXPECT_FALSE(cache.IsMarkedUnused("a"));
}

TEST_F(ResourceCache, TwoThreadsLoadingOneNewNameBothRunTheLoaderAndShareTheFirstInsert) {
    // Both loaders wait until both are running; the first thread's loader
    // returns first.
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    bool firstInserted = false;
    const auto loaderOf = [&](int value) {
        return [&, value] {
            std::unique_lock guard(lock);
            ++running;
            changed.notify_all();
            changed.wait(guard, [&] { return running == 2 && (value == 1 || firstInserted); });
            ++loads;
            return ThingPtr(new CCachedThing("shared", &cache, value, &deaths));
        };
    };
    ThingPtr fromFirst;
    ThingPtr fromSecond;
    std::thread first([&] {
        fromFirst = cache.GetOrLoad("shared", loaderOf(1));
        std::lock_guard guard(lock);
        firstInserted = true;
        changed.notify_all();
    });
    std::thread second([&] { fromSecond = cache.GetOrLoad("shared", loaderOf(2)); });
    first.join();
    second.join();
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(fromFirst.IsValid());
    EXPECT_EQ(fromFirst.Get(), fromSecond.Get());
    EXPECT_EQ(fromFirst->GetValue(), 1);
    // The second thread's object never entered the cache and is gone.
    EXPECT_EQ(deaths.load(), 1);
    EXPECT_EQ(fromFirst->GetRefCount(), 3);
}

}  // namespace cachetest

}  // namespace
