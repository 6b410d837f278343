// Loading instances of every kind, at once and on the worker, unloading
// them, and the failures a player would see.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/worker_queue.h"
#include "scene3d/engine/engine_fixture.h"
#include "scene3d/scene/light_param_list.h"

namespace scene3dtest {
namespace {

using varrowengine::CInstance;

// Takes instances through load, unload and failure inside a running engine. A test writes the
// fixture's world, starts the engine, adds an instance to a scene and sets its kind before naming
// what to load, because a change of kind unloads. With thread loading on, models, lights and
// motions become jobs on the worker queue, so results are read only after WaitIdle; with it off,
// the call itself does the work. A failure met at once is a notice straight away, while one met on
// the worker waits for the main thread to show it. CGate holds the worker still where a test must
// act on jobs that are queued but not yet run.
struct SKindCase {
    int32_t kind;
    const char* name;
};

// The combined and uncombined kinds share a name, so both load the same data. Whatever is listed
// here must exist in the world the fixture writes, since the round trip expects each load to
// succeed and no notice to be left.
const SKindCase kKinds[] = {
    {varrowengine::kInstanceModel, "map\\ground"},
    {varrowengine::kInstanceSkinnedModel, "chara\\hero"},
    {varrowengine::kInstanceModelUncombined, "map\\ground"},
    {varrowengine::kInstanceSkinnedModelUncombined, "chara\\hero"},
    {varrowengine::kInstanceBillboard, "fx\\spark"},
    {varrowengine::kInstanceLights, "light\\sun.litp"},
    {varrowengine::kInstanceParticles, "fx\\smoke"},
    {varrowengine::kInstanceLines, ""},
};

// Each kind keeps its result behind a different getter, so the check goes by kind. Lines have no
// resource to ask for and always pass. The default takes the four model kinds; a new kind that
// holds no polygon data needs a case of its own, or it fails here.
bool HoldsItsResource(const CInstance& instance) {
    switch (instance.GetKind()) {
        case varrowengine::kInstanceBillboard: return instance.GetBillboardFrames() == 2;
        case varrowengine::kInstanceLights: return instance.GetLightParams() != nullptr;
        case varrowengine::kInstanceParticles: return instance.GetParticleEffect() != nullptr;
        case varrowengine::kInstanceLines: return true;
        default: return instance.GetPolyData().IsValid();
    }
}

using Loading = EngineFixture;

// The static model map\ground loaded at once, then its motion "walk", which
// it has not, asked of the worker, which fails it; returns once the worker
// is idle.
void FailAWalkOnTheWorker(varrowengine::CPluginScene& scene) {
    const int32_t index = scene.AddInstance();
    scene.GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceModel);
    scene.SetThreadLoading(false);
    // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(scene.LoadInstance(index, "map\\ground"));
    scene.SetThreadLoading(true);
    // The result is not checked: the motion is looked for on the worker, so the failure shows up
    // later as a notice.
    scene.LoadMotion(index, "walk");
    varrowengine::GetApp()->GetWorkerQueue().WaitIdle();
}

TEST_F(Loading, EveryKindLoadsAndUnloadsAtOnceAndOnTheWorker) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    for (const bool threaded : {false, true}) {
        scene.SetThreadLoading(threaded);
        for (const SKindCase& c : kKinds) {
            const int32_t index = scene.AddInstance();
            // This pointer keeps the instance within reach for the checks, whatever the slot does.
            std::shared_ptr<CInstance> instance = scene.GetInstances().GetAt(index);
            instance->SetKind(c.kind);
            ASSERT_TRUE(scene.LoadInstance(index, c.name)) << c.name;
            // Needed for the threaded round, where a true result from LoadInstance says only that
            // the load was accepted.
            App().GetWorkerQueue().WaitIdle();
            EXPECT_FALSE(instance->IsLoading());
            EXPECT_TRUE(HoldsItsResource(*instance)) << c.name << (threaded ? " on the worker" : " at once");
            if (c.kind == varrowengine::kInstanceSkinnedModel) {
                EXPECT_EQ(instance->GetBoneCount(), 3);
            }
            instance->Unload();
            // Every getter is checked for every kind, so an Unload that forgets one kind's
            // resource is caught.
            EXPECT_EQ(instance->GetName(), "");
            EXPECT_FALSE(instance->GetPolyData().IsValid());
            EXPECT_EQ(instance->GetLightParams(), nullptr);
            EXPECT_EQ(instance->GetParticleEffect(), nullptr);
            EXPECT_EQ(instance->GetBillboardFrames(), 0);
            EXPECT_EQ(instance->GetBoneCount(), 0);
            scene.GetInstances().ClearSlot(index);
        }
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Loading, TheNameAlreadyHeldIsNoLoadEvenWhileItLoads) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t index = scene.AddInstance();
    std::shared_ptr<CInstance> hero = scene.GetInstances().GetAt(index);
    hero->SetKind(varrowengine::kInstanceSkinnedModel);
    ASSERT_TRUE(scene.LoadInstance(index, "chara\\hero"));
    // Asked again with no wait in between, so the first job may still be queued or running; the
    // call must still succeed.
    ASSERT_TRUE(scene.LoadInstance(index, "chara\\hero"));
    App().GetWorkerQueue().WaitIdle();
    const auto model = hero->GetPolyData();
    ASSERT_TRUE(model.IsValid());
    ASSERT_TRUE(scene.LoadInstance(index, "chara\\hero"));
    // No WaitIdle comes before this: a repeated name must post nothing, so there is nothing to
    // wait for. The equal pointers below show that the model was kept rather than loaded afresh.
    EXPECT_FALSE(hero->IsLoading());
    EXPECT_EQ(hero->GetPolyData().Get(), model.Get());
    // The same kind again changes nothing; another kind unloads.
    hero->SetKind(varrowengine::kInstanceSkinnedModel);
    EXPECT_EQ(hero->GetName(), "chara\\hero");
    // Hidden first so that the reset shows: a change of kind puts visible back to true as well as
    // dropping the name.
    hero->visible = false;
    hero->SetKind(varrowengine::kInstanceModel);
    EXPECT_EQ(hero->GetName(), "");
    EXPECT_TRUE(hero->visible);
}

TEST_F(Loading, BillboardFramesCountUntilTheFirstMissingIndex) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t index = scene.AddInstance();
    CInstance& board = *scene.GetInstances().GetAt(index);
    board.SetKind(varrowengine::kInstanceBillboard);
    // The extension makes no difference: "fx\\spark" in the table above also gives 2 frames.
    ASSERT_TRUE(scene.LoadInstance(index, "fx\\spark.png"));
    EXPECT_EQ(board.GetBillboardFrames(), 2);
    // A failed billboard load returns false at once, drops the 2 frames held before and leaves no
    // notice, unlike a missing model or light file.
    EXPECT_FALSE(scene.LoadInstance(index, "fx\\nothing"));
    EXPECT_EQ(board.GetBillboardFrames(), 0);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Loading, FailuresAreReportedOnceAndLeaveNothingLoading) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t index = scene.AddInstance();
    CInstance& nobody = *scene.GetInstances().GetAt(index);
    nobody.SetKind(varrowengine::kInstanceSkinnedModel);
    // True although the model does not exist: the job was accepted, and only the worker finds the
    // file missing.
    ASSERT_TRUE(scene.LoadInstance(index, "chara\\nobody"));
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(nobody.IsLoading());
    // Shown by the next step's scope.
    EXPECT_TRUE(TakeNoticesShownSoFar().empty());
    ASSERT_TRUE(scene.BuildModel());
    // Notices that waited on the worker's side end in a newline; those raised at once, further
    // down, do not. The comparisons are exact, so the difference matters.
    EXPECT_EQ(TakeNoticesShownSoFar(),
              std::vector<std::string>{Cp("ポリゴン数据【 chara\\nobody 】\n读取失败") + "\n"});
    // A failed load must not count as one still running, or the scene could be held back from
    // suspending.
    EXPECT_TRUE(scene.Suspend());
    ASSERT_TRUE(scene.Resume());

    scene.SetThreadLoading(false);
    // This instance is never given a model, so a motion has nothing to attach to. The notice then
    // names only the motion, whereas a missing motion on a loaded model is reported as "model -
    // motion".
    const int32_t empty = scene.AddInstance();
    EXPECT_FALSE(scene.LoadMotion(empty, "walk"));
    EXPECT_FALSE(scene.LoadNextMotion(empty, "run"));
    EXPECT_EQ(TakeNotices(),
              (std::vector<std::string>{Cp("モーション【 walk 】の加载において、オブジェクトが加载されていませんでした"),
                                        Cp("ネクストモーション【 run 】の加载において、オブジェクトが加载されていませんでした")}));
    const int32_t other = scene.AddInstance();
    scene.GetInstances().GetAt(other)->SetKind(varrowengine::kInstanceSkinnedModel);
    ASSERT_TRUE(scene.LoadInstance(other, "chara\\hero"));
    EXPECT_FALSE(scene.LoadMotion(other, "fly"));
    EXPECT_FALSE(scene.LoadNextMotion(other, "fly"));
    EXPECT_EQ(TakeNotices(), (std::vector<std::string>{Cp("モーション【 chara\\hero - fly 】\n读取失败"),
                                                       Cp("ネクストモーション【 chara\\hero - fly 】\n读取失败")}));
    // Asks about motions without loading them: "walk" is there for the hero, "fly" is not, and the
    // instance whose model failed has none.
    EXPECT_TRUE(scene.MotionExists(other, "walk"));
    EXPECT_FALSE(scene.MotionExists(other, "fly"));
    EXPECT_FALSE(scene.MotionExists(index, "walk"));

    const int32_t lights = scene.AddInstance();
    scene.GetInstances().GetAt(lights)->SetKind(varrowengine::kInstanceLights);
    EXPECT_FALSE(scene.LoadInstance(lights, "light\\moon.litp"));
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("ライトパラメータ数据【 light\\moon.litp 】\n读取失败")});
    EXPECT_FALSE(scene.GetInstances().IsLoading());
}

TEST_F(Loading, BatchLoadPostsEveryJobAtOnceOrNothingForAnEmptySlot) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t a = scene.AddInstance();
    const int32_t b = scene.AddInstance();
    const int32_t c = scene.AddInstance();
    scene.GetInstances().GetAt(a)->SetKind(varrowengine::kInstanceSkinnedModel);
    scene.GetInstances().GetAt(b)->SetKind(varrowengine::kInstanceLights);
    scene.GetInstances().GetAt(c)->SetKind(varrowengine::kInstanceBillboard);
    // Slot 7 is empty, as only three instances were added. The good entry before it must stay
    // untouched too, so the list is checked as a whole before any instance is renamed.
    EXPECT_FALSE(scene.LoadInstances({{a, "chara\\hero"}, {7, "map\\ground"}}));
    EXPECT_EQ(scene.GetInstances().GetAt(a)->GetName(), "");
    EXPECT_FALSE(scene.GetInstances().IsLoading());
    // False here as well, though the batch is taken: the result does not tell a refused batch from
    // an accepted one, so the test looks at the instances instead.
    EXPECT_FALSE(scene.LoadInstances({{a, "chara\\hero"}, {b, "light\\sun.litp"}, {c, "fx\\spark"}}));
    // The billboard counts at once; the others come from the worker.
    EXPECT_EQ(scene.GetInstances().GetAt(c)->GetBillboardFrames(), 2);
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(scene.GetInstances().IsLoading());
    EXPECT_TRUE(scene.GetInstances().GetAt(a)->GetPolyData().IsValid());
    EXPECT_NE(scene.GetInstances().GetAt(b)->GetLightParams(), nullptr);
    // Without thread loading the model is released and renamed, not loaded.
    scene.SetThreadLoading(false);
    EXPECT_FALSE(scene.LoadInstances({{a, "map\\ground"}}));
    EXPECT_EQ(scene.GetInstances().GetAt(a)->GetName(), "map\\ground");
    EXPECT_FALSE(scene.GetInstances().GetAt(a)->GetPolyData().IsValid());
}

// Holds the worker until opened.
class CGate {
public:
    // The job captures this and uses the lock, condition and flag. All members are built before
    // the constructor body runs, so the worker may start the job as soon as it is posted.
    explicit CGate(thread::CWorkerThreadQueue& queue) : m_queue(queue) {
        queue.Post(new thread::CWorkerThread([this] {
            std::unique_lock lock(m_lock);
            // The predicate covers a gate opened before the worker gets here: m_open is already
            // true and the wait returns at once, so the notification cannot be missed.
            m_changed.wait(lock, [this] { return m_open; });
        }));
    }
    // The job is done with the gate before the gate goes.
    ~CGate() {
        // Opening must come first: WaitIdle would otherwise wait for a job that nothing releases.
        // It also waits for whatever was queued behind the gate.
        Open();
        m_queue.WaitIdle();
    }
    // May be called more than once; tests open the gate themselves and the destructor opens it
    // again.
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    thread::CWorkerThreadQueue& m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Guarded by m_lock. It goes from false to true once and never back, so a gate serves for one
    // hold.
    bool m_open = false;
};

TEST_F(Loading, UnloadingWaitsForAQueuedMotionJobAndCancelsAQueuedModel) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t index = scene.AddInstance();
    std::shared_ptr<CInstance> hero = scene.GetInstances().GetAt(index);
    hero->SetKind(varrowengine::kInstanceSkinnedModel);
    scene.SetThreadLoading(false);
    // The model is loaded at once so that the motion is the only job queued behind the gate.
    ASSERT_TRUE(scene.LoadInstance(index, "chara\\hero"));
    scene.SetThreadLoading(true);
    {
        CGate gate(App().GetWorkerQueue());
        ASSERT_TRUE(scene.LoadMotion(index, "walk"));
        EXPECT_TRUE(hero->IsMotionLoading());
        // Unload blocks until the motion job has run, and that job sits behind the gate, so
        // another thread has to open it. Opening it here after Unload would never be reached.
        std::thread opener([&gate] { gate.Open(); });
        hero->Unload();
        // Joined inside the block, because the thread uses the gate by reference.
        opener.join();
    }
    EXPECT_FALSE(hero->IsLoading());
    EXPECT_EQ(hero->GetMotion().ref, nullptr);
    EXPECT_EQ(hero->GetMotionName(), "");
    {
        CGate gate(App().GetWorkerQueue());
        hero->SetKind(varrowengine::kInstanceSkinnedModel);
        ASSERT_TRUE(scene.LoadInstance(index, "chara\\hero"));
        EXPECT_TRUE(hero->IsPolyLoading());
        // The queued model job is dropped unrun.
        hero->Unload();
        EXPECT_FALSE(hero->IsLoading());
        gate.Open();
    }
    App().GetWorkerQueue().WaitIdle();
    // With the queue drained, a job that had survived Unload would have filled this in.
    EXPECT_FALSE(hero->GetPolyData().IsValid());
}

// A batch naming an instance more than once loads its last name only: an
// earlier name's job, made before the batch posts any, is no job of the
// instance's any more, so unloading cannot drop it, and it would still run.
TEST_F(Loading, ABatchNamingAnInstanceAgainLoadsItsLastNameAlone) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t a = scene.AddInstance();
    const int32_t b = scene.AddInstance();
    std::shared_ptr<CInstance> first = scene.GetInstances().GetAt(a);
    std::shared_ptr<CInstance> second = scene.GetInstances().GetAt(b);
    first->SetKind(varrowengine::kInstanceSkinnedModel);
    second->SetKind(varrowengine::kInstanceModel);
    // Worked through: a is named hero, ground, hero and must end as the hero; b is named hero,
    // ground and must end as the ground. The entries are interleaved, so repeats are not
    // neighbours, and a's last name equals its first with another between.
    const std::vector<std::pair<int32_t, std::string>> list = {
        {a, "chara\\hero"}, {b, "chara\\hero"}, {a, "map\\ground"}, {b, "map\\ground"}, {a, "chara\\hero"}};
    {
        CGate gate(App().GetWorkerQueue());
        EXPECT_FALSE(scene.LoadInstances(list));
        EXPECT_EQ(first->GetName(), "chara\\hero");
        EXPECT_EQ(second->GetName(), "map\\ground");
        // Each instance's one queued job goes unrun.
        first->Unload();
        second->Unload();
        gate.Open();
    }
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(first->GetPolyData().IsValid());
    EXPECT_FALSE(second->GetPolyData().IsValid());
    // The step shows anything the worker left waiting, so a stray job that ran and failed would
    // appear in the notices below.
    ASSERT_TRUE(scene.BuildModel());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{});

    // The same list with the worker free to run: now the last names must really load, with 3 bones
    // proving that a holds the hero.
    EXPECT_FALSE(scene.LoadInstances(list));
    App().GetWorkerQueue().WaitIdle();
    EXPECT_EQ(first->GetName(), "chara\\hero");
    EXPECT_EQ(second->GetName(), "map\\ground");
    EXPECT_TRUE(first->GetPolyData().IsValid());
    EXPECT_TRUE(second->GetPolyData().IsValid());
    EXPECT_EQ(first->GetBoneCount(), 3);
    ASSERT_TRUE(scene.BuildModel());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Loading, TeardownWhileModelsLoadStopsTheWorkerFirst) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    for (int32_t p = 0; p < 2; ++p) {
        if (p == 1) {
            // The second plugin must get index 1, since Scene(p) looks it up by that number.
            ASSERT_EQ(App().CreatePlugin(), 1);
        }
        varrowengine::CPluginScene& scene = Scene(p);
        for (int i = 0; i < 4; ++i) {
            const int32_t index = scene.AddInstance();
            scene.GetInstances().GetAt(index)->SetKind(i % 2 ? varrowengine::kInstanceSkinnedModel
                                                              : varrowengine::kInstanceModel);
            // Results are ignored on purpose: with i = 0 and 2 the ground gets a "walk" it does
            // not have, so failing jobs are in the queue as well as good ones.
            scene.LoadInstance(index, i % 2 ? "chara\\hero" : "map\\ground");
            scene.LoadMotion(index, "walk");
        }
    }
    // No WaitIdle before this, so jobs may be queued or running while both plugins' scenes go. The
    // empty model list below shows that none of them left a model behind.
    varrowengine::DestroyVarrowEngine();
    EXPECT_EQ(varrowengine::GetApp(), nullptr);
    EXPECT_TRUE(tessik::GetTessikModelEngine()->GetModels().empty());
}

// A failure the worker reported waits for a report on the main thread; the
// engine shows it as it goes, never the next engine's first report.
TEST_F(Loading, AWorkersFailureIsShownAsTheEngineGoesNotByTheNextEngine) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_NO_FATAL_FAILURE(FailAWalkOnTheWorker(Scene(0)));
    // The worker is idle and has failed, yet nothing is shown until the main thread reports.
    EXPECT_TRUE(TakeNoticesShownSoFar().empty());
    varrowengine::DestroyVarrowEngine();
    const std::string walkFailed = Cp("モーション【 map\\ground - walk 】\n读取失败") + "\n";
    EXPECT_EQ(TakeNoticesShownSoFar(), std::vector<std::string>{walkFailed});

    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    const int32_t lights = scene.AddInstance();
    scene.GetInstances().GetAt(lights)->SetKind(varrowengine::kInstanceLights);
    scene.SetThreadLoading(false);
    EXPECT_FALSE(scene.LoadInstance(lights, "light\\moon.litp"));
    const std::string moonFailed = Cp("ライトパラメータ数据【 light\\moon.litp 】\n读取失败");
    // Exactly one notice: the walk's failure was shown when the first engine went and must not
    // turn up again here.
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{moonFailed});
}

// The fixture's notice taker shows what the worker left waiting, so a test
// that checks its loads ran clean sees a failure on the worker too.
TEST_F(Loading, TheNoticesTakenIncludeWhatTheWorkerLeftWaiting) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_NO_FATAL_FAILURE(FailAWalkOnTheWorker(Scene(0)));
    const std::string walkFailed = Cp("モーション【 map\\ground - walk 】\n读取失败") + "\n";
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{walkFailed});
    // Taking the notices also clears them, so the same failure is not handed out twice.
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Loading, LoadUnloadReloadOnTheWorkerRunsClean) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    varrowengine::CPluginScene& scene = Scene(0);
    std::vector<int32_t> indexes;
    for (int i = 0; i < 6; ++i) {
        indexes.push_back(scene.AddInstance());
        scene.GetInstances().GetAt(indexes.back())->SetKind(varrowengine::kInstanceSkinnedModel);
    }
    for (int round = 0; round < 20; ++round) {
        clock.now += 16;
        for (int32_t index : indexes) {
            // Each instance gets the ground one round in three and the hero in the two between, so
            // the rounds mix new names with names already held. For index 1, round 0 gives the
            // hero, round 1 the hero again, round 2 the ground.
            const bool hero = (round + index) % 3 != 0;
            scene.LoadInstance(index, hero ? "chara\\hero" : "map\\ground");
            // Only the hero is asked for a motion; the ground has no "walk", and its failure would
            // break the check for no notices at the end.
            if (hero) {
                scene.LoadMotion(index, round % 2 ? "walk" : "run");
            }
            // Rounds 3, 7, 11, 15 and 19 unload straight after asking, when the jobs may still be
            // queued or running. Round 19 is the last, so the test ends with every instance
            // unloaded.
            if (round % 4 == 3) scene.GetInstances().GetAt(index)->Unload();
        }
        // Stepping without waiting for the worker lets finished loads arrive in whichever round
        // they happen to.
        ASSERT_TRUE(scene.BuildModel());
    }
    App().GetWorkerQueue().WaitIdle();
    EXPECT_FALSE(scene.IsLoading());
    EXPECT_TRUE(TakeNotices().empty());
}

}  // namespace
}  // namespace scene3dtest
