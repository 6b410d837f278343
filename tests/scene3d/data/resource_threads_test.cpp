// The caches, the definition store and the texture cache used by the main
// thread and a worker at once, as the 3D engine uses them: loads, releases,
// purges, reloads and reductions interleaved. Run under ThreadSanitizer as
// well; under AddressSanitizer a release racing a purge shows as a use after
// free.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "scene3d/data/cache_object_fixture.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/data/resource_manager.h"

namespace {

namespace threadtest {

using scene3dtest::CCachedThing;
using scene3dtest::CThingCache;
using scene3dtest::PngPicture;
using scene3dtest::Solid;
using scene3dtest::ThingPtr;

TEST(ResourceCacheThreads, ReleasesRacingPurgesNeverLoseOrFreeAnObjectTwice) {
    constexpr int kRounds = 100000;
    std::atomic<int> loads{0};
    std::atomic<int> deaths{0};
    {
        CThingCache cache;
        const auto load = [&](const std::string& name) {
            return cache.GetOrLoad(name, [&] {
                loads.fetch_add(1);
                return ThingPtr(new CCachedThing(name, &cache, 1, &deaths));
            });
        };
        std::latch start(3);
        std::thread worker([&] {
            start.arrive_and_wait();
            // Fetch, hold a second reference, let both go: each release that
            // leaves only the cache reports while the main thread purges.
            for (int i = 0; i < kRounds; ++i) {
                ThingPtr a = load("a");
                ThingPtr again = cache.Find("a");
                ThingPtr b = load(i % 2 ? "b" : "c");
            }
        });
        std::thread other([&] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                ThingPtr a = load("a");
                EXPECT_EQ(a->GetValue(), 1);
            }
        });
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) cache.PurgeUnused();
        worker.join();
        other.join();
        cache.PurgeUnused();
        EXPECT_EQ(cache.GetCount(), 0u);
    }
    EXPECT_GT(loads.load(), 0);
    EXPECT_EQ(deaths.load(), loads.load());
}

class ResourceThreads : public scene3dtest::ResourceFixture {};

TEST_F(ResourceThreads, SurfacesTexturesAndDefinitionsServeTwoThreadsAtOnce) {
    constexpr int kRounds = 60;
    for (int i = 0; i < 4; ++i)
        WriteLoose("tex/t" + std::to_string(i) + ".png", PngPicture(Solid(8, 8, uint8_t(10 * i), 0, 0, 255)));
    WriteLoose("tex/mask.png", PngPicture(Solid(8, 8, 7, 0, 0, 255)));
    WriteLoose("chara01/def.txtex", "Answer = 1\n");
    WriteLoose("chara02/def.txtex", "Answer = 2\n");
    const auto manager = OpenManager(true);
    varrowengine::CGameTextureCache textures(*manager);
    varrowengine::CDefinitionStore* store = manager->GetDefinitionStore();
    IEXReaderList* definitions = store->GetReaderList();

    std::atomic<int> failures{0};
    std::latch start(2);
    std::thread worker([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = "tex\\t" + std::to_string(i % 4) + ".png";
            // An instance load: surfaces, textures and the model's definition.
            const auto surface = manager->GetSurface(name);
            const auto combined = manager->GetCombinedSurface(name, "tex\\mask.png", i % 2 == 0);
            const auto texture = textures.GetOrLoad(name, i % 3 ? "" : "tex\\mask.png");
            const auto normal = textures.GetOrLoadNormalMap(name, "");
            const int answer = definitions->GetInt("chara02.Answer", -1);
            if (!surface.IsValid() || !combined.IsValid() || !texture || !normal || answer != 2) failures.fetch_add(1);
            const int first = definitions->GetInt("chara01.Answer", -1);
            if (first != 1 && first != 10) failures.fetch_add(1);
        }
    });
    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i) {
        // The main thread's frame: its own loads, the readiness purge, the
        // renderer's reduction, now and then a definition replaced and the
        // loose definitions reloaded.
        const auto surface = manager->GetSurface("tex\\t0.png");
        if (!surface.IsValid()) failures.fetch_add(1);
        manager->PurgeUnused();
        textures.PurgeUnused();
        if (!textures.SetReduction(i % 3)) failures.fetch_add(1);
        if (i % 10 == 0) {
            if (!store->AddDefinitionText("chara01", "Answer = 10\n")) failures.fetch_add(1);
            if (!store->GetMainReader()->Reload()) failures.fetch_add(1);
        }
    }
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    textures.PurgeUnused();
    manager->PurgeUnused();
    manager->PurgeUnused();
    EXPECT_EQ(textures.GetCount(), 0u);
    EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 0u);
    EXPECT_TRUE(TakeNotices().empty());
}

}  // namespace threadtest

}  // namespace
