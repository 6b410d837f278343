// The VarrowEngine functions of one instance: transform, appearance,
// motions, links and debug lines.
#include "varrow_script_fixture.h"

#include <condition_variable>
#include <mutex>

#include "foundation/worker_queue.h"

namespace scene3dtest {

namespace {

// Holds the 3D worker until it is opened, so that a load stays pending.
class CHeldWorker {
public:
    // The posted job may start at once on the worker thread. That is fine because the lock, the
    // condition and the flag are members, already initialised when the constructor's body runs.
    explicit CHeldWorker(thread::CWorkerThreadQueue& queue) : m_queue(queue) {
        queue.Post(new thread::CWorkerThread([this] {
            std::unique_lock lock(m_lock);
            // The predicate covers a gate opened before the worker gets here, as well as spurious
            // wake-ups.
            m_changed.wait(lock, [this] { return m_open; });
        }));
    }
    // The inner block releases the lock before WaitIdle; held any longer, it would keep the job
    // from leaving its wait and both threads would hang. WaitIdle must come before the members go,
    // as the job still uses them through this.
    ~CHeldWorker() {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
            m_changed.notify_all();
        }
        m_queue.WaitIdle();
    }
    // The job holds this object's address, so a copy would not be the gate the worker waits on.
    CHeldWorker(const CHeldWorker&) = delete;
    CHeldWorker& operator=(const CHeldWorker&) = delete;

private:
    // A reference only: the queue must outlive the gate.
    thread::CWorkerThreadQueue& m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Read and written under m_lock.
    bool m_open = false;
};

// Modes 1 and 2 are accepted with 1, yet GetMotionMode goes on answering 0 because the load is
// still pending.
TEST_F(VarrowEngineLibraryTest, PlayModesWaitWhileTheParticleEffectLoads) {
    // Must stand before the script runs, so that its job is ahead of the load in the queue. Its
    // destructor lets the load finish before the test ends.
    CHeldWorker gate(App().GetWorkerQueue());
    RunCalls({
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "8"}, "SetInstanceKind", {1}},
        {{"0", "0", vmtest::Literal("fx\\smoke")}, "LoadInstance", {1}},
        {{"0", "0"}, "IsInstanceLoading", {1}},
        {{"0", "0", "1"}, "SetMotionMode", {1}},
        {{"0", "0"}, "GetMotionMode", {0}},
        {{"0", "0", "2"}, "SetMotionMode", {1}},
        {{"0", "0"}, "GetMotionMode", {0}},
        // Any other mode is applied at once.
        {{"0", "0", "3"}, "SetMotionMode", {1}},
        {{"0", "0"}, "GetMotionMode", {3}},
        {{"0", "0", "&0", "&1"}, "GetParticleFrameRange", {0}},
    });
}

TEST_F(VarrowEngineLibraryTest, APlayModeSetJustAfterTheEffectsLoadIsPostedIsThePlayModeOnceItHasLoaded) {
    // The mode follows the posted load at once: held while the worker still
    // loads, applied at once after, and now and then set while the worker
    // ends the load. Every time the load's end leaves that mode.
    varrowengine::CPluginScene& scene = Scene(0);
    // Works on the scene directly instead of through a script, which keeps the gap between posting
    // the load and setting the mode short.
    const int32_t index = scene.AddInstance();
    varrowengine::CInstance& instance = *scene.GetInstances().GetAt(index);
    instance.SetKind(varrowengine::kInstanceParticles);
    for (int32_t i = 0; i < 300; ++i) {
        // The mode alternates, so one left over from the round before cannot pass for this
        // round's.
        const int32_t mode = i % 2 == 0 ? varrowengine::kMotionPlayOnce : varrowengine::kMotionLoop;
        instance.SetPlayMode(0);
        ASSERT_TRUE(scene.LoadInstance(index, "fx\\smoke"));
        instance.SetPlayMode(mode);
        // After this the load has ended, so the mode read below is the one it left behind.
        App().GetWorkerQueue().WaitIdle();
        ASSERT_FALSE(instance.IsParticleLoading());
        ASSERT_EQ(instance.GetMotion().mode, mode) << i;
    }
}

// Checks limits from both sides: corner 3 is taken and 4 refused, draw switch 2 is answered and 3
// refused. SetLink answers 1 even for link 16, but only link 15 reads back its 5. Copying the
// instance's light parameters fails until the scene's have been copied, so the order of those
// three calls matters.
TEST_F(VarrowEngineLibraryTest, InstanceProperties) {
    RunCalls({
        {{"0"}, "CreateInstance", {0}},
        {{"0", "0", "1.0", "2.0", "3.0"}, "SetPosition", {1}},
        {{"0", "0", "&8", "&9", "&10"}, "GetPosition", {1}},
        {{"0", "0", "90.0"}, "SetRotationX", {1}},
        {{"0", "0", "&11"}, "GetRotationX", {1}},
        {{"0", "0", "&12"}, "GetRotationY", {1}},
        {{"0", "0", "2.0"}, "SetScaleY", {1}},
        {{"0", "0"}, "GetScaleY", {Word(2.0f)}},
        {{"0", "0"}, "GetScaleZ", {Word(1.0f)}},
        {{"0", "0", "3", "1.0", "1.0", "1.0"}, "SetCorner", {1}},
        {{"0", "0", "4", "1.0", "1.0", "1.0"}, "SetCorner", {0}},
        {{"0", "0", "4", "1.0", "1.0"}, "SetCornerUV", {0}},
        {{"0", "0", "0.5", "0.5", "0.5"}, "SetAddColour", {1}},
        {{"0", "0", "0.5", "0.25", "0.125"}, "SetColour", {1}},
        {{"0", "0", "&13", "&14", "&15"}, "GetColour", {1}},
        {{"0", "0", "16", "5"}, "SetLink", {1}},
        {{"0", "0", "16"}, "GetLink", {-1}},
        {{"0", "0", "15", "5"}, "SetLink", {1}},
        {{"0", "0", "15"}, "GetLink", {5}},
        {{"0", "0", "3", "1"}, "SetDrawSwitch", {0}},
        {{"0", "0", "3", "&0"}, "GetDrawSwitch", {0}},
        {{"0", "0", "2", "&1"}, "GetDrawSwitch", {1}},
        {{"0", "0", "0"}, "SetVisible", {1}},
        {{"0", "0"}, "IsVisible", {0}},
        // No particle effect loads: every mode is applied at once.
        {{"0", "0", "3"}, "SetMotionMode", {1}},
        {{"0", "0"}, "GetMotionMode", {3}},
        {{"0", "0", "4.5"}, "SetMotionFrame", {1}},
        {{"0", "0"}, "GetMotionFrame", {Word(4.5f)}},
        {{"0", "0", "\"walk\""}, "FindMotionEntry", {-1}},
        {{"0", "0", "1", "2"}, "Reserved69", {Word(0.0f)}},
        {{"0", "0"}, "GetMaterialCount", {0}},
        {{"0", "0", "0", "&2"}, "GetBoneID", {0}},
        {{"0", "0", "1.0", "2.0", "3.0", "-1", "4.0", "5.0", "6.0", "-1"}, "AddDebugLine", {1}},
        {{"0", "0"}, "CopyInstanceLightParams", {0}},
        {{"0", "0"}, "CopySceneLightParams", {1}},
        {{"0", "0"}, "CopyInstanceLightParams", {1}},
        {{"0", "0", "0.25"}, "SetSphereRadiusAdd", {1}},
        {{"0", "0"}, "GetSphereRadiusAdd", {Word(0.25f)}},
        {{"0", "0", "&3", "&4"}, "GetParticleFrameRange", {0}},
        {{"0", "0", "0", "0", "0"}, "AddSkeletonDebugLines", {0}},
    });
    EXPECT_EQ(FloatGlobal(0), 1.0f);
    EXPECT_EQ(FloatGlobal(1), 2.0f);
    EXPECT_EQ(FloatGlobal(2), 3.0f);
    EXPECT_EQ(FloatGlobal(3), 90.0f);
    EXPECT_EQ(FloatGlobal(4), 0.0f);
    EXPECT_EQ(FloatGlobal(5), 0.5f);
    EXPECT_EQ(FloatGlobal(6), 0.25f);
    EXPECT_EQ(FloatGlobal(7), 0.125f);
    // Draw switch 3 does not exist, so its reference keeps the sentinel, while switch 2 wrote its
    // 0 into the next global.
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 0), kSentinel);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 1), 0);
    // The instance has no model and so no bone 0; the reference stays unwritten.
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 2), kSentinel);
    varrowengine::CInstance& instance = *App().GetInstance(0, 0);
    // The script passes three colour parts; the fourth stays at 1 for the colour and 0 for the
    // added colour.
    EXPECT_EQ(instance.colour.w, 1.0f);
    EXPECT_EQ(instance.addColour.w, 0.0f);
    ASSERT_EQ(instance.debugLines.size(), 1u);
    // The script's -1 is a signed number whose 32 bits are all set, which reads as 0xFFFFFFFF
    // here.
    EXPECT_EQ(instance.debugLines[0].startColour, 0xFFFFFFFFu);
    EXPECT_EQ(instance.debugLines[0].end.z, 6.0f);
}

}  // namespace

}  // namespace scene3dtest
