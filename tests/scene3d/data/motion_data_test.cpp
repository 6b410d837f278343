// The MOT reader and the motion's additional data, pose sampling and the
// blended world matrices, from images our MotWriter makes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exdata/ex_interfaces.h"
#include "foundation/fileimage.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/mesh.h"
#include "tools/scene3d/mot_writer.h"

namespace scene3dtest {
namespace {

using scene3dtools::MakeSampleMotMotion;
using scene3dtools::SMotKey;
using scene3dtools::SMotMotion;
using scene3dtools::SMotTrack;
using scene3dtools::WriteMot;
using varrowengine::CMotionData;
using varrowengine::CTransform;
using MotionPtr = common::CInterfacePtr<CMotionData>;

MotionPtr NewMotion(const std::string& name = "chara\\hero/walk") { return MotionPtr(new CMotionData(name, nullptr)); }

MotionPtr Loaded(const SMotMotion& motion, IEXTreeReader* tree = nullptr,
                 const std::string& name = "chara\\hero/walk") {
    MotionPtr data = NewMotion(name);
    const std::string image = WriteMot(motion);
    return data->Load(image.data(), image.size(), tree) ? data : MotionPtr();
}

void ExpectNear(const Vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// A bone's track by name is the first of that name, as a walk of the tracks
// in file order finds it, through the motion and through a holder of it.
TEST(MotionFile, ATrackIsFoundByNameWhereAWalkInFileOrderFindsIt) {
    SMotMotion motion;
    motion.frames = 1;
    const std::vector<std::string> names{"hip", "arm", "hip", "", "Arm", "arm2", "arm"};
    for (size_t t = 0; t < names.size(); ++t)
        motion.tracks.push_back(SMotTrack{names[t], int32_t(t) + 1, -1, {SMotKey{}}});
    const MotionPtr data = Loaded(motion);
    ASSERT_TRUE(data.IsValid());
    struct SHolder final : varrowengine::CMotionRef {
        explicit SHolder(MotionPtr held) { Set(std::move(held), "walk"); }
    } holder(data);
    for (const std::string wanted : {"hip", "arm", "", "Arm", "arm2", "ar", "arm ", "leg"}) {
        SCOPED_TRACE(wanted);
        int32_t walk = -1;
        for (size_t k = 0; k < data->GetTracks().size() && walk == -1; ++k)
            if (data->GetTracks()[k].name == wanted) walk = int32_t(k);
        EXPECT_EQ(data->FindTrack(wanted), walk);
        EXPECT_EQ(holder.FindMotionIndex(wanted), walk);
    }
    // A motion read again answers for its new tracks only.
    SMotMotion other;
    other.frames = 1;
    other.tracks.push_back(SMotTrack{"arm", 1, -1, {SMotKey{}}});
    const std::string image = WriteMot(other);
    ASSERT_TRUE(data->Load(image.data(), image.size(), nullptr));
    EXPECT_EQ(data->FindTrack("arm"), 0);
    EXPECT_EQ(data->FindTrack("hip"), -1);
}

TEST(MotionFile, RefusedImagesLeaveTheMotionEmpty) {
    const SMotMotion good = MakeSampleMotMotion(3, 2);
    const std::string goodImage = WriteMot(good);
    struct SCase {
        const char* what;
        SMotMotion motion;
    } cases[] = {
        {"version 1", [&] { SMotMotion m = good; m.version = 1; return m; }()},
        {"another tag", [&] { SMotMotion m = good; m.tag = "MOX"; return m; }()},
        {"cut in a key", [&] { SMotMotion m = good; m.truncateTo = goodImage.size() - 10; return m; }()},
        {"cut in a name", [&] { SMotMotion m = good; m.truncateTo = 18; return m; }()},
        {"header only", [&] { SMotMotion m = good; m.truncateTo = 12; return m; }()},
        {"more frames than keys", [&] { SMotMotion m = good; m.frameCount = 4; return m; }()},
        {"tracks past the bytes", [&] { SMotMotion m = good; m.trackCount = 3; return m; }()},
        {"2^31 tracks", [&] { SMotMotion m = good; m.trackCount = 0x80000000u; return m; }()},
        {"every frame count", [&] { SMotMotion m = good; m.frameCount = 0xFFFFFFFFu; return m; }()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        MotionPtr data = NewMotion();
        const std::string image = WriteMot(c.motion);
        EXPECT_FALSE(data->Load(image.data(), image.size(), nullptr));
        EXPECT_TRUE(data->GetTracks().empty());
        EXPECT_EQ(data->GetFrameCount(), 0);
    }
    // Bytes after the last track are ignored; no tracks at all is a motion.
    SMotMotion trailing = good;
    trailing.trailingBytes = "xyz";
    EXPECT_TRUE(Loaded(trailing).IsValid());
    SMotMotion empty;
    empty.frames = 0x7FFFFFFF;
    const MotionPtr none = Loaded(empty);
    ASSERT_TRUE(none.IsValid());
    EXPECT_TRUE(none->SamplePose(3.0f).empty());
}

// The room a motion's archive gives it: tracks whose keys would pass it are
// refused before any is made, as a refusal for the room telling what they
// would hold; at the room exactly the motion loads and holds the room.
TEST(MotionFile, ARoomRefusesTracksPastItBeforeMakingThem) {
    const std::string image = WriteMot(MakeSampleMotMotion(30, 100));
    MotionPtr whole(new CMotionData("m/whole", nullptr));
    ASSERT_TRUE(whole->Load(image.data(), image.size(), nullptr));
    const uint64_t charge = whole->GetHeldCharge();
    EXPECT_GE(charge, uint64_t{100} * 30 * sizeof(CTransform));
    for (const uint64_t room : {charge, charge - 1}) {
        SCOPED_TRACE(room);
        MotionPtr motion(new CMotionData("m/walk", nullptr));
        motion->SetRoom(room);
        const bool fits = room == charge;
        EXPECT_EQ(motion->Load(image.data(), image.size(), nullptr), fits);
        EXPECT_EQ(motion->IsRefusedForRoom(), !fits);
        EXPECT_EQ(motion->GetHeldCharge(), charge);
        EXPECT_EQ(motion->GetTracks().size(), fits ? 100u : 0u);
        EXPECT_EQ(motion->GetRefusedTrackCount(), 0u);
    }
}

TEST(MotionFile, KeysAreScaledReorderedAndFoundInSequence) {
    SMotMotion motion;
    motion.frames = 3;
    for (int t = 0; t < 2; ++t) {
        SMotTrack track{"t" + std::to_string(t), 7 + t, t == 0 ? -1 : 7, {}};
        for (int f = 0; f < 3; ++f) {
            SMotKey key;
            key.x = 100.0f * static_cast<float>(t * 3 + f);
            key.y = -50.0f;
            key.qw = 1.0f;
            track.keys.push_back(key);
        }
        motion.tracks.push_back(track);
    }
    motion.tracks[1].keys[2] = SMotKey{0, 0, 0, 0.5f, 0.5f, -0.5f, 0.5f};
    const MotionPtr data = Loaded(motion);
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(data->GetFrameCount(), 3);
    const auto& tracks = data->GetTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].name, "t1");
    EXPECT_EQ(tracks[1].id, 8);
    EXPECT_EQ(tracks[1].parentIndex, 0);
    // Track 1's keys start after track 0's three keys: its first is 300.
    ExpectNear(tracks[0].keys[1].position, 2.54f, -1.27f, 0.0f);
    ExpectNear(tracks[1].keys[0].position, 7.62f, -1.27f, 0.0f);
    const Quaternion identity = tracks[0].keys[0].rotation;
    EXPECT_EQ((std::vector<float>{identity.x, identity.y, identity.z, identity.w}),
              (std::vector<float>{0, 0, 0, 1}));
    const Quaternion q = tracks[1].keys[2].rotation;
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.z, q.w}), (std::vector<float>{0.5f, -0.5f, 0.5f, 0.5f}));
}

TEST(MotionFile, ParentsResolveToTheFirstTrackOfTheirId) {
    SMotMotion motion;
    motion.frames = 1;
    const struct {
        int32_t id, parentId, parentIndex;
    } tracks[] = {{5, -1, -1}, {5, 9, -1}, {6, 5, 0}, {7, 6, 2}, {8, 8, 8}};
    for (const auto& t : tracks) motion.tracks.push_back({"b", t.id, t.parentId, {SMotKey{}}});
    const MotionPtr data = Loaded(motion);
    ASSERT_TRUE(data.IsValid());
    // Id 8 naming itself resolves to itself: the world matrices treat it as
    // a root.
    for (size_t k = 0; k < std::size(tracks); ++k) {
        SCOPED_TRACE(k);
        const int32_t want = k == 4 ? 4 : tracks[k].parentIndex;
        EXPECT_EQ(data->GetTracks()[k].parentIndex, want);
    }
}

// Parents of many small motions in awkward orders (children before their
// parents, repeated ids, ids naming no track, a track its own parent) are
// those a scan of the tracks for the first of the id gives.
TEST(MotionFile, ParentsMatchAScanForTheFirstTrackOfTheId) {
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> cases = {
        {},
        {{0, -1}},
        {{3, 2}, {2, 1}, {1, -1}},
        {{1, 1}, {1, 1}, {2, 1}},
        {{4, 7}, {7, 4}, {9, 12}, {-1, -1}, {5, -1}},
        {{2, 0}, {0, 2}, {2, 0}, {0, 2}, {-7, 2147483647}, {2147483647, -7}, {-2147483647 - 1, 0}},
    };
    std::vector<std::vector<std::pair<int32_t, int32_t>>> all = cases;
    // And lists of up to 40 tracks whose ids and parents come from a few
    // values, so that repeats and misses are common.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % range);
    };
    for (int n = 0; n < 60; ++n) {
        std::vector<std::pair<int32_t, int32_t>> tracks(static_cast<size_t>(next(40)));
        for (auto& [id, parent] : tracks) id = next(12) - 1, parent = next(14) - 2;
        all.push_back(tracks);
    }
    for (size_t c = 0; c < all.size(); ++c) {
        SCOPED_TRACE(c);
        SMotMotion motion;
        for (const auto& [id, parent] : all[c]) motion.tracks.push_back({"b", id, parent, {}});
        const MotionPtr data = Loaded(motion);
        ASSERT_TRUE(data.IsValid());
        const auto& tracks = data->GetTracks();
        ASSERT_EQ(tracks.size(), all[c].size());
        for (size_t k = 0; k < tracks.size(); ++k) {
            int32_t want = -1;
            if (all[c][k].second != -1)
                for (size_t i = 0; i < all[c].size() && want == -1; ++i)
                    if (all[c][i].first == all[c][k].second) want = static_cast<int32_t>(i);
            EXPECT_EQ(tracks[k].parentIndex, want) << "track " << k;
        }
    }
}

TEST(MotionSampling, FramesBetweenBeforeAndPastTheKeys) {
    SMotMotion motion;
    motion.frames = 10;
    SMotTrack track{"b", 1, -1, {}};
    for (int f = 0; f < 10; ++f) {
        const float half = static_cast<float>(f) * 10.0f * 3.14159265f / 360.0f;
        track.keys.push_back(SMotKey{static_cast<float>(f) * 100.0f, 0, 0, std::cos(half), 0, std::sin(half), 0});
    }
    motion.tracks.push_back(track);
    motion.tracks.push_back(SMotTrack{"c", 2, 1, {}});
    motion.tracks.back().keys.assign(10, SMotKey{});
    const MotionPtr data = Loaded(motion);
    ASSERT_TRUE(data.IsValid());
    const struct {
        float frame;
        float x;
        float yDegrees;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 1.27f, 5.0f}, {-3.0f, 0.0f, 0.0f},
                 {1000.0f, 22.86f, 90.0f}, {8.25f, 20.955f, 82.5f}, {std::nanf(""), 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::vector<CTransform> pose = data->SamplePose(c.frame);
        ASSERT_EQ(pose.size(), 2u);
        ExpectNear(pose[0].position, c.x, 0.0f, 0.0f);
        EXPECT_NEAR(2.0f * std::asin(pose[0].rotation.y) * 180.0f / 3.14159265f, c.yDegrees, 0.1f);
        EXPECT_FLOAT_EQ(pose[1].rotation.w, 1.0f);
    }
}

TEST(MotionSampling, BlendedWorldMatricesComputeParentsFirstAndTakeMissingTracksUnblended) {
    // Track 0 is the child of track 2, which comes later; 3 and 4 name each
    // other, so the walk that reaches the cycle treats its closing parent as
    // none.
    SMotMotion a;
    a.frames = 2;
    const int32_t parentIds[] = {3, -1, -1, 5, 4};
    for (int32_t t = 0; t < 5; ++t) {
        SMotTrack track{"b" + std::to_string(t), t + 1, parentIds[t], {}};
        track.keys = {SMotKey{static_cast<float>(t + 1) * 100.0f, 0, 0}, SMotKey{0, 100.0f, 0}};
        a.tracks.push_back(track);
    }
    SMotMotion b = a;
    b.tracks.resize(2);
    for (auto& track : b.tracks) track.keys = {SMotKey{0, 0, 1000.0f}, SMotKey{0, 0, 1000.0f}};
    const MotionPtr motionA = Loaded(a);
    const MotionPtr motionB = Loaded(b);
    ASSERT_TRUE(motionA.IsValid() && motionB.IsValid());
    std::vector<Matrix4> world;
    motionA->SampleBlendedWorldMatrices(0.0f, motionB.Get(), 0.0f, 0.5f, world);
    ASSERT_EQ(world.size(), 5u);
    const auto at = [&](size_t k) { return Vector3{world[k].m[3][0], world[k].m[3][1], world[k].m[3][2]}; };
    // Blended: half of A's x, half of B's z.
    ExpectNear(at(1), 2.54f, 0.0f, 12.7f);
    // Unblended tracks of A: 2 is a root; 0 hangs on 2.
    ExpectNear(at(2), 7.62f, 0.0f, 0.0f);
    ExpectNear(at(0), 1.27f + 7.62f, 0.0f, 12.7f);
    // 3 -> 4 -> 3: the walk from 3 reaches 4, whose parent 3 closes the
    // cycle; 4 is a root and 3 its child.
    ExpectNear(at(4), 12.7f, 0.0f, 0.0f);
    ExpectNear(at(3), 12.7f + 10.16f, 0.0f, 0.0f);
    // Negative frames clamp to key 0 with a negative t: -1 leans past key 0.
    motionA->SampleBlendedWorldMatrices(-1.0f, nullptr, 0.0f, 0.0f, world);
    ExpectNear(at(1), 10.16f, -2.54f, 0.0f);
}

// ---- additional data

class MotionAdditionalData : public PolyFixture {};

TEST_F(MotionAdditionalData, EveryListIsSortedByFrame) {
    const auto tree = Definition(
        "モーション添加数据\n* walk\n"
        "** \"20\"\n*** オブジェクトディフューズ乗算カラー = [0.2, 0.3, 0.4]\n*** オブジェクトアルファ乗算カラー = 0.5\n"
        "*** メッシュディフューズ乗算カラー\n**** body = [1, 0.5, 0.25]\n**** hair = 3\n"
        "*** メッシュテクスチャアニメーション\n**** body = 7\n"
        "** \"5\"\n*** オブジェクトディフューズ乗算カラー = [1, 1, 1]\n*** オブジェクトアンビエント加算カラー = [0.1]\n"
        "*** メッシュアルファ乗算カラー\n**** body = 0.75\n*** メッシュテクスチャアニメーション\n**** body = 2\n"
        "*** メッシュアンビエント加算カラー\n**** face = [0, 0, 1]\n"
        "** \"10\"\n*** オブジェクトディフューズ乗算カラー = [0, 0, 0]\n*** オブジェクトアルファ乗算カラー = 1\n"
        "*** メッシュディフューズ乗算カラー\n**** body = [0, 1, 0]\n*** メッシュアルファ乗算カラー\n**** body = 0.25\n"
        "*** メッシュテクスチャアニメーション\n**** body = 5\n"
        "* run\n** \"1\"\n*** オブジェクトアルファ乗算カラー = 0.5\n");
    const MotionPtr data = Loaded(MakeSampleMotMotion(2, 1), tree.Get());
    ASSERT_TRUE(data.IsValid());
    const auto frames = [](const auto& keys) {
        std::vector<int32_t> out;
        for (const auto& key : keys) out.push_back(key.frame);
        return out;
    };
    const std::vector<int32_t> all = {5, 10, 20};
    EXPECT_EQ(frames(data->GetObjectDiffuseKeys()), all);
    EXPECT_EQ(frames(data->GetObjectAmbientKeys()), std::vector<int32_t>{5});
    EXPECT_EQ(frames(data->GetObjectAlphaKeys()), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(frames(data->GetMeshDiffuseKeys().at("body")), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(frames(data->GetMeshAlphaKeys().at("body")), (std::vector<int32_t>{5, 10}));
    EXPECT_EQ(frames(data->GetMeshTextureKeys().at("body")), all);
    const auto& diffuse = data->GetObjectDiffuseKeys()[2];
    EXPECT_EQ(diffuse.interpolation, 1);
    EXPECT_EQ((std::vector<float>{diffuse.colour.x, diffuse.colour.y, diffuse.colour.z, diffuse.colour.w}),
              (std::vector<float>{0.2f, 0.3f, 0.4f, 0.0f}));
    const auto& ambient = data->GetObjectAmbientKeys()[0].colour;
    EXPECT_EQ((std::vector<float>{ambient.x, ambient.y, ambient.z}), (std::vector<float>{0.1f, 0.0f, 0.0f}));
    // A mesh value that is no array gives black.
    const auto& hair = data->GetMeshDiffuseKeys().at("hair")[0].colour;
    EXPECT_EQ((std::vector<float>{hair.x, hair.y, hair.z}), (std::vector<float>{0, 0, 0}));
    EXPECT_FLOAT_EQ(data->GetMeshAmbientKeys().at("face")[0].colour.z, 1.0f);
    EXPECT_FLOAT_EQ(data->GetObjectAlphaKeys()[1].alpha, 0.5f);
    EXPECT_EQ(data->GetMeshTextureKeys().at("body")[0].interpolation, 0);
    EXPECT_EQ(data->GetMeshTextureKeys().at("body")[0].textureFrame, 2);
    EXPECT_EQ(data->GetMeshTextureKeys().at("body")[2].textureFrame, 7);

    // A reload with a tree of other keys replaces every list; the tracks stay.
    EXPECT_TRUE(data->ReloadAdditionalData(Definition("モーション添加数据\n* walk\n** \"3\"\n"
                                                      "*** オブジェクトアルファ乗算カラー = 0.25\n")
                                               .Get()));
    EXPECT_EQ(frames(data->GetObjectAlphaKeys()), std::vector<int32_t>{3});
    EXPECT_TRUE(data->GetObjectDiffuseKeys().empty());
    EXPECT_TRUE(data->GetMeshTextureKeys().empty());
    EXPECT_EQ(data->GetTracks().size(), 1u);
    EXPECT_TRUE(data->ReloadAdditionalData(nullptr));
    EXPECT_TRUE(data->GetObjectAlphaKeys().empty());
}

TEST_F(MotionAdditionalData, AFrameNameThatIsNoNumberStopsTheReadingButNotTheLoad) {
    const auto tree = Definition(
        "モーション添加数据\n* walk\n"
        "** \"20\"\n*** オブジェクトアルファ乗算カラー = 0.5\n** \"4\"\n*** オブジェクトアルファ乗算カラー = 0.25\n"
        "** x\n*** オブジェクトアルファ乗算カラー = 1\n** \"1\"\n*** オブジェクトアルファ乗算カラー = 1\n");
    const MotionPtr data = Loaded(MakeSampleMotMotion(2, 1), tree.Get());
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("フレーム编号の解析に失敗しました")});
    // The keys read so far stay, in the order read.
    ASSERT_EQ(data->GetObjectAlphaKeys().size(), 2u);
    EXPECT_EQ(data->GetObjectAlphaKeys()[0].frame, 20);
    EXPECT_EQ(data->GetObjectAlphaKeys()[1].frame, 4);
    EXPECT_FALSE(data->ReloadAdditionalData(tree.Get()));
    TakeNotices();
    // Names read as "%d" reads them.
    const auto lenient = Definition("モーション添加数据\n* walk\n** \"  -3abc\"\n*** オブジェクトアルファ乗算カラー = 1\n");
    EXPECT_TRUE(data->ReloadAdditionalData(lenient.Get()));
    ASSERT_EQ(data->GetObjectAlphaKeys().size(), 1u);
    EXPECT_EQ(data->GetObjectAlphaKeys()[0].frame, -3);
}

// The key a frame's lookup takes is the one a walk from the first key finds
// (the last before the first later key past the frame), in lists read in
// frame order with keys sharing a frame and in lists left in the order read
// by a frame name that is no number, where later keys may come before those
// ahead of them. A model looks a key up for each of its meshes every frame,
// and such lists may hold thousands of keys at one frame.
TEST_F(MotionAdditionalData, AKeyIsFoundWhereAWalkFromTheFirstKeyFindsIt) {
    const auto entry = [](const std::string& frame, int value) {
        const std::string v = std::to_string(value);
        return "** \"" + frame + "\"\n*** メッシュアルファ乗算カラー\n**** body = 0." + v +
               "\n*** メッシュテクスチャアニメーション\n**** body = " + v + "\n";
    };
    const auto definition = [&](const std::vector<std::string>& frames) {
        std::string text = "モーション添加数据\n* walk\n";
        for (size_t k = 0; k < frames.size(); ++k) text += entry(frames[k], static_cast<int>(k) + 1);
        return text;
    };
    const struct {
        const char* what;
        std::vector<std::string> frames;
        bool read;
    } lists[] = {
        {"in frame order, keys sharing frames", {"7", "0a", "3", "0b", "3a", "12", "0c"}, true},
        {"as read, first key the latest", {"20", "4", "1", "9", "6", "x"}, false},
        {"as read, a key ahead past the rest", {"0", "2", "15", "3", "4", "5", "6", "x"}, false},
    };
    // The walk the lookups keep to.
    const auto walk = [](const std::vector<varrowengine::SMotionValueKey>& keys, float frame) {
        size_t i = 0;
        while (i + 1 < keys.size() && static_cast<float>(keys[i + 1].frame) <= frame) ++i;
        return i;
    };
    const float frames[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 3.5f, 4.0f, 5.0f, 5.5f, 6.0f, 7.0f, 9.0f,
                            12.0f, 15.0f, 16.0f, 20.0f, 25.0f, std::numeric_limits<float>::quiet_NaN()};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.what);
        const auto tree = Definition(definition(list.frames));
        const MotionPtr data = Loaded(MakeSampleMotMotion(2, 1), tree.Get());
        ASSERT_TRUE(data.IsValid());
        TakeNotices();
        const auto& alpha = data->GetMeshAlphaKeys().at("body");
        const auto& texture = data->GetMeshTextureKeys().at("body");
        ASSERT_EQ(alpha.size(), list.frames.size() - (list.read ? 0 : 1));
        for (const float frame : frames) {
            SCOPED_TRACE(frame);
            const size_t i = walk(alpha, frame);
            float expected = alpha[i].alpha;
            if (!(i + 1 >= alpha.size() || frame <= static_cast<float>(alpha[i].frame))) {
                const float span = static_cast<float>(alpha[i + 1].frame - alpha[i].frame);
                const float t = span > 0.0f ? (frame - static_cast<float>(alpha[i].frame)) / span : 0.0f;
                if (t != 0.0f) expected = alpha[i].alpha + (alpha[i + 1].alpha - alpha[i].alpha) * t;
            }
            const float found = varrowengine::ValueTrackAt(alpha, frame);
            EXPECT_TRUE(found == expected || (std::isnan(found) && std::isnan(expected))) << found << " " << expected;
            EXPECT_EQ(varrowengine::TextureFrameAt(texture, frame), texture[walk(texture, frame)].textureFrame);
        }
    }
}

TEST_F(MotionAdditionalData, AHolderWithAnEmptyNameHoldsNothing) {
    OpenStore();
    varrowengine::CMotionRef ref;
    EXPECT_TRUE(ref.Load("chara\\hero", "", *manager));
    EXPECT_FALSE(ref.Get().IsValid());
    EXPECT_EQ(ref.FindMotionIndex("bone0"), -1);
    EXPECT_TRUE(ref.SamplePose(1.0f).empty());
    EXPECT_FALSE(ref.Load("chara\\hero", "missing", *manager));
    EXPECT_EQ(ref.GetName(), "");
}

}  // namespace
}  // namespace scene3dtest
