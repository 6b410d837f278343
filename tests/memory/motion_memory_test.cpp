// A skeleton allocates nothing after its first frame: every later
// ApplyMotion, dynamic steps and colliders included, reuses what the first
// one made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_meter.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/motion_data.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/mot_writer.h"

namespace {

using MotionPtr = common::CInterfacePtr<varrowengine::CMotionData>;

class CHeldMotion final : public varrowengine::CMotionRef {
public:
    // The pointer comes by value and is moved on, so the caller's own pointer stays usable.
    explicit CHeldMotion(MotionPtr motion) { Set(std::move(motion), "walk"); }
};

TEST(MotionMemory, ApplyMotionAllocatesNothingAfterTheFirstFrame) {
    constexpr int32_t kBones = 100;
    const std::string image = scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(30, kBones));
    MotionPtr motion(new varrowengine::CMotionData("hero/walk", nullptr));
    ASSERT_TRUE(motion->Load(image.data(), image.size(), nullptr));
    CHeldMotion ref(motion);

    // A chain whose second half swings, with two colliders that touch.
    scene3dtools::SBonFile file;
    file.bones.resize(kBones);
    for (int32_t b = kBones / 2; b < kBones; ++b) file.bones[static_cast<size_t>(b)].dynamic = 1;
    // The two entries differ only in 99 and 98, the last two bone numbers, which lie in the
    // swinging half.
    file.colliders = {{0, {0, 0, 0}, {0, 0, 0}, 1.0f, kBones - 1, {}, {}},
                      {0, {0, 0, 0}, {0, 0, 0}, 1.0f, kBones - 2, {}, {}}};
    const std::string bones = scene3dtools::WriteBon(file);
    std::vector<int32_t> parents;
    // Bone 0 gets parent -1 and every other bone hangs from the one before it, so bone 99 has
    // parent 98.
    for (int32_t b = 0; b < kBones; ++b) parents.push_back(b - 1);
    varrowengine::CBoneHierarchy hierarchy;
    ASSERT_TRUE(hierarchy.Build(parents, bones.data(), bones.size()));
    // Must run before the meter starts, or the buffers made by the first frame would count against
    // the zero below.
    hierarchy.ApplyMotion(0.0f, ref, 16);

    allocmeter::CPeakMeter meter;
    // Times run from 0.7 to 27.3, mostly fractional.
    for (int f = 1; f < 40; ++f) hierarchy.ApplyMotion(static_cast<float>(f) * 0.7f, ref, 16);
    EXPECT_EQ(meter.PeakBytes(), 0u);
    // Without this, zero allocation could also mean that the dynamic solve had never run.
    EXPECT_GT(hierarchy.GetLastSolveVisits(), 0);
}

}  // namespace
