/*
 * Checks how lists of construction steps are turned into surfaces and how the results are shared,
 * with the list itself as the key. A synchronous build returns the kept surface for an equal list,
 * and otherwise runs the steps and reports failure through a flag. A threaded build hands back an
 * empty surface at once, and a worker fills it later through the same cache. Where the order
 * matters, a test blocks the worker with a job that waits on a future, queues builds behind it,
 * opens the gate and waits for the worker to go idle before looking at pixels or entries.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "construction_fixture.h"
#include "foundation/worker_queue.h"
#include "parts/core/gui_engine.h"

namespace constructiontest {

namespace {

using CacheTest = CConstructionFixture;

}  // namespace

TEST_F(CacheTest, AnEmptyListBuildsNothingAndCachesNothing) {
    // Set beforehand, so the false below shows that the build itself wrote the flag: an empty list
    // gives no surface, yet it does not count as a failure.
    failed = true;
    EXPECT_FALSE(Build(CConstructionProcessList()).IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(cache->GetEntryCount(), 0u);
}

TEST_F(CacheTest, AnEqualListGetsTheSameSurfaceWithoutBuilding) {
    const CConstructionProcessList steps = List({Create(4, 2), Fill(0, 0, 4, 2, 10, 20, 30)});
    const common::CInterfacePtr<ISurface> first = Build(steps);
    ASSERT_TRUE(first.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(first.Get(), 3, 1), (Pixel{10, 20, 30, 255}));
    // A surface drawn on again would be a new object with new pixels.
    const common::CInterfacePtr<ISurface> second = Build(CConstructionProcessList(steps));
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    // A list that differs in a field no fill reads is another key.
    CConstructionProcessList other = steps;
    other.Get(1).cgName = "unused";
    EXPECT_NE(Build(other).Get(), first.Get());
}

TEST_F(CacheTest, AFailingStepKeepsWhatWasDrawnAndARebuildReportsNoFailure) {
    // The surface is 4 wide, so the fill at x 10 misses it and fails. The last fill would cover
    // everything with 7, 7, 7; finding 1, 2, 3 shows that the build stopped at the failure.
    const CConstructionProcessList steps =
        List({Create(4, 2), Fill(0, 0, 4, 2, 1, 2, 3), Fill(10, 0, 4, 2, 9, 9, 9), Fill(0, 0, 4, 2, 7, 7, 7)});
    const common::CInterfacePtr<ISurface> built = Build(steps);
    ASSERT_TRUE(built.IsValid());
    EXPECT_TRUE(failed);
    EXPECT_EQ(At(built.Get(), 0, 0), (Pixel{1, 2, 3, 255})) << "the step after the failure ran";
    EXPECT_NE(TakeLog().find("【構築手順】塗りつぶしに失敗しました。Ｘ：10"), std::string::npos);
    // The partly drawn surface was cached in spite of the failure, so the second build is a plain
    // hit: the same object, the flag reset to false and no step run. A caller therefore learns of
    // the failure from the first build alone.
    const common::CInterfacePtr<ISurface> again = Build(steps);
    EXPECT_EQ(again.Get(), built.Get());
    EXPECT_FALSE(failed);
    EXPECT_EQ(TakeLog(), "") << "a handler ran again";
}

TEST_F(CacheTest, CodesOutsideTheTableArePassedOverWithoutChangingFailed) {
    const common::CInterfacePtr<ISurface> built =
        Build({Create(2, 2), Code(133), Code(-1), Code(10), Fill(0, 0, 2, 2, 5, 6, 7)});
    ASSERT_TRUE(built.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(built.Get(), 1, 1), (Pixel{5, 6, 7, 255}));
    // A fill at 5, 5 lies outside the 2 by 2 surface and fails; the unknown code behind it must
    // leave that result standing.
    Build({Create(2, 2), Fill(5, 5, 1, 1, 0, 0, 0), Code(133)});
    EXPECT_TRUE(failed) << "a passed-over step cleared the failure";
}

TEST_F(CacheTest, AListWithoutASurfaceFailsEmpty) {
    // Order matters: the fill comes before any surface exists and fails, and the create after it
    // does not rescue the list.
    EXPECT_FALSE(Build({Fill(0, 0, 2, 2, 1, 1, 1), Create(2, 2)}).IsValid());
    EXPECT_TRUE(failed);
    EXPECT_EQ(TakeLog(), "") << "a fill without a surface writes no text";
    // A passed-over code is no failure in itself, but a list with steps that ends without a
    // surface is one, unlike the empty list.
    EXPECT_FALSE(Build({Code(133)}).IsValid());
    EXPECT_TRUE(failed);
    EXPECT_EQ(cache->GetEntryCount(), 0u);
}

TEST_F(CacheTest, AnUnusedEntryStaysUntilTheNextInsert) {
    common::CInterfacePtr<ISurface> first = Build({Create(2, 2)});
    ASSERT_EQ(cache->GetEntryCount(), 1u);
    first.Reset();
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    // Still found: the cache's own reference keeps it.
    EXPECT_TRUE(cache->Find(List({Create(2, 2)})).IsValid());
    // The reference returned by the lookup above is gone by the end of its statement, so the 2 by
    // 2 entry is unused again when this insert clears it out. The count stays at 1 because one
    // entry leaves as another comes in.
    const common::CInterfacePtr<ISurface> kept = Build({Create(3, 3)});
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    EXPECT_FALSE(cache->Find(List({Create(2, 2)})).IsValid());
}

TEST_F(CacheTest, ASharedSurfaceIsCopiedBeforeAPartDrawsOnIt) {
    const common::CInterfacePtr<ISurface> shared = Build({Create(2, 2), Fill(0, 0, 2, 2, 1, 1, 1)});
    partsengine::CSpriteSurface part;
    // The part now holds the very surface the cache keeps. Drawing straight on it would change the
    // pixels for each later build of an equal list, so the fill has to give the part its own copy
    // first.
    part.SetSurface(shared.Get());
    ASSERT_TRUE(part.Fill(0, 0, 2, 2, 200, 200, 200));
    EXPECT_EQ(At(shared.Get(), 0, 0), (Pixel{1, 1, 1, 255}));
    EXPECT_EQ(At(part.GetSurface().Get(), 0, 0), (Pixel{200, 200, 200, 255}));
}

TEST_F(CacheTest, AThreadSurfaceIsEmptyUntilItsJobHasRun) {
    // A first build starts the worker.
    const common::CInterfacePtr<ISurface> warm = cache->CreateConstructionThreadSurface(List({Create(1, 1)}));
    ASSERT_TRUE(warm.IsValid());
    cache->GetWorker().WaitIdle();
    EXPECT_FALSE(cache->IsBusy());

    // The gate that holds the worker. Should an assertion leave the test early, destroying the
    // promise also makes the future ready, so the blocking job still ends.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    cache->GetWorker().Post(new thread::CWorkerThread([released] { released.wait(); }));
    const common::CInterfacePtr<ISurface> later =
        cache->CreateConstructionThreadSurface(List({Create(6, 3), Fill(0, 0, 6, 3, 4, 5, 6)}));
    ASSERT_TRUE(later.IsValid());
    EXPECT_TRUE(cache->IsBusy());
    EXPECT_EQ(later->GetWidth(), 0);
    EXPECT_EQ(later->GetHeight(), 0);
    EXPECT_EQ(later->GetPixelAddress(0, 0), nullptr);
    EXPECT_EQ(later->GetBitsPerPixel(), 0);
    EXPECT_FALSE(later->HasPixels());
    release.set_value();
    cache->GetWorker().WaitIdle();
    EXPECT_FALSE(cache->IsBusy());
    EXPECT_EQ(later->GetWidth(), 6);
    EXPECT_EQ(later->GetHeight(), 3);
    EXPECT_EQ(At(later.Get(), 5, 2), (Pixel{4, 5, 6, 255}));
    // The build went through the cache.
    bool syncFailed = true;
    // Pixel addresses are compared, not surface pointers: the threaded surface existed before its
    // build ran, so it is a different object from the cached one and merely shows the same pixels.
    const common::CInterfacePtr<ISurface> same =
        cache->ExecuteConstruction(List({Create(6, 3), Fill(0, 0, 6, 3, 4, 5, 6)}), syncFailed);
    EXPECT_EQ(same->GetPixelAddress(0, 0), later->GetPixelAddress(0, 0));
}

// A sprite given new steps, or released, while its build waited lets go of
// its surface: the worker builds only what someone still holds when its
// turn comes, and nothing of the rest reaches the cache.
TEST_F(CacheTest, AQueuedBuildWhoseSurfaceWasLetGoIsNotBuilt) {
    // Each width makes a different list and so a key of its own, which lets the lookups at the end
    // tell which builds ran.
    const struct {
        int32_t width;
        bool kept;
    } cases[] = {{2, true}, {3, false}, {4, true}, {5, false}, {6, false}};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // No build in this test has started the worker yet, so it is started by hand before the
    // blocking job is posted.
    ASSERT_TRUE(cache->GetWorker().Start());
    cache->GetWorker().Post(new thread::CWorkerThread([released] { released.wait(); }));
    std::vector<common::CInterfacePtr<ISurface>> kept;
    for (const auto& c : cases) {
        common::CInterfacePtr<ISurface> later = cache->CreateConstructionThreadSurface(List({Create(c.width, 1)}));
        ASSERT_TRUE(later.IsValid());
        // A surface that is not moved into the vector loses the test's reference when this pass of
        // the loop ends, while its job is still waiting behind the gate.
        if (c.kept) kept.push_back(std::move(later));
    }
    release.set_value();
    cache->GetWorker().WaitIdle();
    for (const auto& c : cases)
        EXPECT_EQ(cache->Find(List({Create(c.width, 1)})).IsValid(), c.kept) << c.width;
    EXPECT_EQ(kept[0]->GetWidth(), 2);
    EXPECT_EQ(kept[1]->GetWidth(), 4);
}

TEST_F(CacheTest, AWorkerThatHasEndedIsStartedAgain) {
    ASSERT_TRUE(cache->CreateConstructionThreadSurface(List({Create(1, 1)})).IsValid());
    cache->GetWorker().WaitIdle();
    // With the worker stopped, the next threaded build has to start it again, or its job would
    // stay queued and the surface empty.
    cache->GetWorker().Stop();
    ASSERT_FALSE(cache->GetWorker().IsRunning());
    const common::CInterfacePtr<ISurface> later = cache->CreateConstructionThreadSurface(List({Create(2, 1)}));
    ASSERT_TRUE(later.IsValid());
    cache->GetWorker().WaitIdle();
    EXPECT_EQ(later->GetWidth(), 2);
}

TEST_F(CacheTest, AFailedThreadBuildStaysEmpty) {
    // The threaded call has no failure flag, so a create of width 0 still yields a valid surface
    // object. The failure shows in its size staying 0 and in the log.
    const common::CInterfacePtr<ISurface> never = cache->CreateConstructionThreadSurface(List({Create(0, 1)}));
    cache->GetWorker().WaitIdle();
    EXPECT_EQ(never->GetWidth(), 0);
    EXPECT_NE(TakeLog().find("サーフェイスの作成に失敗しました。幅：0 高さ：1"), std::string::npos);
}

TEST_F(CacheTest, DestroyingTheCacheRunsNoQueuedJob) {
    ASSERT_TRUE(cache->CreateConstructionThreadSurface(List({Create(1, 1)})).IsValid());
    cache->GetWorker().WaitIdle();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    cache->GetWorker().Post(new thread::CWorkerThread([released] { released.wait(); }));
    const common::CInterfacePtr<ISurface> queued = cache->CreateConstructionThreadSurface(List({Create(5, 5)}));
    // The reset gets its own thread because this one opens the gate: a destructor waiting here for
    // the blocked job would never return.
    std::thread destroyer([this] { cache.reset(); });
    // The destructor asks the worker to stop while the blocking job runs;
    // the queued build must not run once that job returns. The pause only
    // gives the destroyer time to ask; were it too short the test would fail,
    // never pass wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    release.set_value();
    destroyer.join();
    // The surface outlives the cache through the test's own reference and must still answer, as
    // empty, once the cache is gone.
    EXPECT_EQ(queued->GetWidth(), 0);
}

TEST_F(CacheTest, TwoThreadsBuildingEqualListsBothGetASurface) {
    const CConstructionProcessList steps = List({Create(64, 64), Fill(0, 0, 64, 64, 1, 2, 3)});
    common::CInterfacePtr<ISurface> a, b;
    bool failedA = true, failedB = true;
    std::thread one([&] { a = cache->ExecuteConstruction(steps, failedA); });
    std::thread two([&] { b = cache->ExecuteConstruction(steps, failedB); });
    one.join();
    two.join();
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    EXPECT_FALSE(failedA);
    EXPECT_FALSE(failedB);
    // Both threads may miss and build before either inserts, so the two surfaces can differ, but
    // equal lists must still end up as one entry holding one of them.
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    const common::CInterfacePtr<ISurface> kept = cache->Find(steps);
    EXPECT_TRUE(kept.Get() == a.Get() || kept.Get() == b.Get());
}

TEST_F(CacheTest, TheEngineBuildsThroughTheRegisteredService) {
    partsengine::RegisterConstructionService();
    const std::unique_ptr<partsengine::IConstructionService> made = partsengine::GetConstructionServiceMaker()();
    // The maker is global state, so it is cleared once it has been used and does not reach other
    // tests.
    partsengine::SetConstructionServiceMaker(nullptr);
    ASSERT_NE(dynamic_cast<partsengine::CConstructionSurfaceCache*>(made.get()), nullptr);
    bool built = true;
    EXPECT_TRUE(made->ExecuteConstruction(List({Create(1, 1)}), built).IsValid());
}

}  // namespace constructiontest

namespace constructiontest {

TEST_F(CacheTest, AWorkerBuildRunsBesideMainThreadDashesAndCGs) {
    StartText();
    StartCGs({{"pic.png", cgtools::WritePNG(spritestest::Solid(8, 8, {9, 8, 7, 255}))}});
    CConstructionProcess text;
    text.command = 24;
    text.text = testsupport::Cp("―――");
    text.textProperty = textsurface::CTextSurfaceProperty(0, 16, 255, 255, 255, 0.0f, 0.0f, 0, 0, 0);
    CConstructionProcess cg;
    cg.command = 29;
    cg.cgName = "pic";
    cg.dest.x = 50;
    std::vector<common::CInterfacePtr<ISurface>> built;
    for (int i = 0; i < 4; ++i) {
        // Widths 60 to 63 make four different lists, so none of the builds is answered from the
        // cache and the worker has text and a CG to draw each time.
        CConstructionProcess sized = Create(60 + i, 20);
        built.push_back(cache->CreateConstructionThreadSurface(List({sized, text, cg})));
    }
    partsengine::CSpriteSurface dash;
    dash.textProperty = text.textProperty;
    // Meanwhile this thread draws dashes with the same text property and loads the same CG, so
    // both threads use the text and CG code at once.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(dash.CreateDashSurface(30 + i, 16));
        ASSERT_TRUE(cgmanager::LoadCG("pic").IsValid());
    }
    cache->GetWorker().WaitIdle();
    for (int i = 0; i < 4; ++i) {
        // Column 52 lies inside the picture, which is 8 wide from x 50. Its 9, 8, 7 come out one
        // lower each: 9 * 255 / 256 is 8.96, cut to 8, and likewise 7 and 6.
        ASSERT_EQ(built[size_t(i)]->GetWidth(), 60 + i);
        // Blended: c + (9 - c) * 255 / 256 over black.
        EXPECT_EQ(At(built[size_t(i)].Get(), 52, 2), (Pixel{8, 7, 6, 255}));
    }
}

}  // namespace constructiontest
