/*
 * Checks how an effect is read from text into emitter definitions, and what the effect answers
 * about them: ids, names, visibility and frame ranges. Tests describe emitters in an SEffectText,
 * and Load writes it out, opens a reader on it and feeds that to the effect in SLoaded. A test
 * looks at ok before trusting the definitions, because a failed load can leave some emitters
 * behind. Loading into the same SLoaded again tests replacement, as its effect lives on between
 * loads. Two tests also evaluate position or rotation tracks, since the order of the keys shows in
 * their values.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle_effect.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace {

namespace particleeffecttest {

using scene3dtools::SEffectText;
using scene3dtools::SEmitterText;
using varrowengine::CParticleEffect;
using varrowengine::SParticleEmitterDef;

// The effect read from the writer's text; the load's result in ok.
struct SLoaded {
    CParticleEffect effect{"fx\\spark"};
    bool ok = false;
};

void Load(SLoaded& loaded, const SEffectText& text) {
    // The text is declared before the reader and so outlives it, whether or not the reader keeps
    // pointing into it.
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
    ASSERT_TRUE(reader.IsValid()) << ex;
    loaded.ok = loaded.effect.LoadFromEX(reader.Get());
}

// The strings are node names, from whose leading digits the load takes the ids; they are not the
// names that FindEmitterByName looks for.
SEffectText WithIds(const std::vector<std::string>& names) {
    SEffectText text;
    for (const std::string& name : names) text.emitters.emplace_back(name);
    return text;
}

// Gives the ids in list order, unsorted, so a comparison also checks which emitter got which id.
std::vector<int32_t> Ids(const CParticleEffect& effect) {
    std::vector<int32_t> ids;
    for (const SParticleEmitterDef& def : effect.GetEmitters()) ids.push_back(def.id);
    return ids;
}

TEST(ParticleEffect, AbsentKeysGiveTheDefaults) {
    SLoaded loaded;
    Load(loaded, WithIds({"0"}));
    ASSERT_TRUE(loaded.ok);
    const CParticleEffect& effect = loaded.effect;
    // The revision counts successful loads, so it is 1 after the first.
    EXPECT_EQ(effect.GetRevision(), 1);
    EXPECT_EQ(effect.GetLoopStartFrame(), -1);
    EXPECT_EQ(effect.GetLoopEndFrame(), -1);
    ASSERT_EQ(effect.GetEmitterCount(), 1);
    const SParticleEmitterDef& d = *effect.GetEmitter(0);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.count, 1);
    // Sizes, the curve exponent and the scales default to 1 and not 0, so an emitter that leaves
    // them out is neither shrunk to nothing nor bent in its motion.
    EXPECT_EQ(d.size.startCentre, 1.0f);
    EXPECT_EQ(d.size.endCentre, 1.0f);
    EXPECT_EQ(d.size.startSpread, 0.0f);
    EXPECT_TRUE(d.size.animate);
    EXPECT_EQ(d.sizeZ.endCentre, 1.0f);
    EXPECT_EQ(d.rotationX.startCentre, 0.0f);
    EXPECT_EQ(d.moveCurveExponent.centre, 1.0f);
    EXPECT_EQ(d.directionAngleZScale, 1.0f);
    EXPECT_EQ(d.goalInfluence, 1.0f);
    EXPECT_EQ(d.postureType, 1);
    EXPECT_EQ(d.blendType, 1);
    EXPECT_TRUE(d.softFogEdge);
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(d.parentFolderId, -1);
    EXPECT_EQ(d.randomSeed, 0);
    EXPECT_FALSE(d.freeFall);
    EXPECT_FALSE(d.showGizmo);
    for (int i = 0; i < varrowengine::kParticleTrackCount; ++i) EXPECT_TRUE(d.IsTrackEnabled(i)) << i;
    EXPECT_TRUE(d.positionKeys.empty());
    // With no keys there is no last key to ask, and the answer is 0.
    EXPECT_EQ(d.GetLastPositionKeyFrame(), 0);
}

TEST(ParticleEffect, ValuesArraysAndKeyTablesAreRead) {
    // The numbers are ones that a float holds exactly, which is why plain EXPECT_EQ works after
    // the trip through text.
    SEffectText text;
    text.loopStart = 10;
    text.loopEnd = 70;
    SEmitterText& e = text.emitters.emplace_back("4");
    e.Int("种类", 2)
        .String("エミッタ名", "火花")
        .Array("生成範囲", {1.5, 2.5})
        .Int("個数", 12)
        .IntArray("寿命", {30, 10})
        .Array("尺寸", {2.0, 0.5, 3.0})
        .Array("移动カーブ", {2.0})
        .Array("速度", {10.0, 4.0})
        .Int("自由落下", 5)
        .Int("ソフトフォグエッジ", 0)
        .Int("乱数の種", 7)
        .Int("ParentFolderUID", 9)
        .String("参照エミッタ", "煙")
        .Keys("位置列表", {{0, 1, 1.0, 2.0, 3.0, 4.0, 90.0}, {20, 0, 5.0, 6.0, 7.0, 8.0, 180.0}})
        .Keys("乗算カラー列表", {{0, 1, 0.25, 0.5, 0.75}})
        .Keys("アルファ列表", {{5, 2, 0.5}});
    SLoaded loaded;
    Load(loaded, text);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.effect.GetLoopStartFrame(), 10);
    EXPECT_EQ(loaded.effect.GetLoopEndFrame(), 70);
    const SParticleEmitterDef& d = *loaded.effect.GetEmitter(0);
    EXPECT_EQ(d.id, 4);
    EXPECT_EQ(d.kind, 2);
    // The name is looked up in the form it was read, so the check does not depend on how its
    // characters are encoded in memory.
    EXPECT_EQ(loaded.effect.FindEmitterByName(d.name), 0);
    EXPECT_EQ(d.spawnRange.x, 1.5f);
    EXPECT_EQ(d.spawnRange.y, 2.5f);
    EXPECT_EQ(d.spawnRange.z, 0.0f);  // two elements only
    EXPECT_EQ(d.count, 12);
    EXPECT_EQ(d.lifetimeBase, 30);
    EXPECT_EQ(d.lifetimeSpread, 10);
    EXPECT_EQ(d.size.startCentre, 2.0f);
    EXPECT_EQ(d.size.startSpread, 0.5f);
    // The elements go start centre, start spread, end centre, end spread. Only three were written,
    // so the end spread keeps 0.
    EXPECT_EQ(d.size.endCentre, 3.0f);
    EXPECT_EQ(d.size.endSpread, 0.0f);
    EXPECT_TRUE(d.size.animate);
    EXPECT_EQ(d.moveCurveExponent.centre, 2.0f);
    EXPECT_EQ(d.moveCurveExponent.spread, 0.0f);
    EXPECT_EQ(d.speed.centre, 10.0f);
    EXPECT_EQ(d.speed.spread, 4.0f);
    // The text holds 5: the flag is true for a number other than 1 too.
    EXPECT_TRUE(d.freeFall);
    EXPECT_FALSE(d.softFogEdge);
    EXPECT_EQ(d.randomSeed, 7);
    EXPECT_EQ(d.parentFolderId, 9);
    ASSERT_EQ(d.positionKeys.size(), 2u);
    // A row is frame, interpolation, x, y, z, radius, angle, so {20, 0, 5, 6, 7, 8, 180} ends in
    // an angle of 180.
    EXPECT_EQ(d.positionKeys[1].frame, 20);
    EXPECT_EQ(d.positionKeys[1].interpolation, 0);
    EXPECT_EQ(d.positionKeys[1].angle, 180.0f);
    EXPECT_EQ(d.positionKeys[0].radius, 4.0f);
    ASSERT_EQ(d.multiplyColorKeys.size(), 1u);
    EXPECT_EQ(d.multiplyColorKeys[0].b, 0.75f);
    EXPECT_EQ(d.multiplyColorKeys[0].a, 1.0f);  // rows of three values
    ASSERT_EQ(d.alphaKeys.size(), 1u);
    EXPECT_EQ(d.alphaKeys[0].interpolation, 2);
    EXPECT_TRUE(d.sizeKeys.empty());
}

TEST(ParticleEffect, SubTreeNamesGiveIdsAndANameWithoutDigitsFailsTheLoad) {
    SLoaded trailing;
    Load(trailing, WithIds({"12abc"}));
    ASSERT_TRUE(trailing.ok);
    // Reading stops at the first character that is no digit.
    EXPECT_EQ(Ids(trailing.effect), std::vector<int32_t>{12});

    SLoaded broken;
    // The bad name stands between two good ones: 5 is read before the failure, and 6 is never
    // reached.
    Load(broken, WithIds({"5", "abc", "6"}));
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(Ids(broken.effect), std::vector<int32_t>{5});  // what was read stays
    // A failed load does not count as a revision.
    EXPECT_EQ(broken.effect.GetRevision(), 0);
}

TEST(ParticleEffect, LaterHoldersOfAnIdGetTheLargestPlusOne) {
    // The largest id is taken over the whole list, so 3a becomes 8 although 7 comes after it. In
    // the second case the repeat of 3 is settled before the repeat of 5, despite the list order:
    // 3a gets 5 + 1 = 6, then 5a gets 7. In the last case adding one to the largest int32_t wraps
    // to the smallest, written as a subtraction because 2147483648 does not fit an int.
    const struct {
        std::vector<std::string> names;
        std::vector<int32_t> ids;
    } cases[] = {
        // Sibling names differ; the numbers they start with need not.
        {{"3", "3a", "7"}, {3, 8, 7}},
        {{"3", "5", "5a", "3a"}, {3, 5, 7, 6}},
        {{"1", "2", "3"}, {1, 2, 3}},
        {{"2147483647", "2147483647a"}, {2147483647, -2147483647 - 1}},
    };
    for (const auto& c : cases) {
        SLoaded loaded;
        Load(loaded, WithIds(c.names));
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(Ids(loaded.effect), c.ids) << c.names.size();
    }
}

TEST(ParticleEffect, ManyHoldersOfOneIdAreNumberedInListOrder) {
    SEffectText text;
    // Each name reads as 1, up to the underscore. The first holder keeps it and the other 4999
    // count on from there, so the last gets 1 + 4999 = 5000.
    for (int i = 0; i < 5000; ++i) text.emitters.emplace_back("1_" + std::to_string(i));
    SLoaded loaded;
    Load(loaded, text);
    ASSERT_TRUE(loaded.ok);
    const std::vector<int32_t> ids = Ids(loaded.effect);
    ASSERT_EQ(ids.size(), 5000u);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids.back(), 5000);
}

TEST(ParticleEffect, FoldersDecideWhetherAnEmitterIsShown) {
    // Ids run one ahead of indices here: emitters[2] has id 3. ParentFolderUID holds an id, so its
    // value 4 means emitters[3].
    SEffectText text = WithIds({"1", "2", "3", "4", "5", "6", "7"});
    text.emitters[1].Int("ParentFolderUID", 1);           // in a shown folder
    text.emitters[2].Int("ParentFolderUID", 4);           // in a hidden folder
    text.emitters[3].Int("显示フラグ", 0);
    text.emitters[4].Int("ParentFolderUID", 99);          // unknown folder
    text.emitters[5].Int("ParentFolderUID", 7);           // a cycle
    text.emitters[6].Int("ParentFolderUID", 6);
    SLoaded loaded;
    Load(loaded, text);
    ASSERT_TRUE(loaded.ok);
    const CParticleEffect& e = loaded.effect;
    EXPECT_TRUE(e.IsEmitterShown(0));
    EXPECT_TRUE(e.IsEmitterShown(1));
    // Its folder is an emitter of the default kind, so the parent is found by id whatever its
    // kind.
    EXPECT_FALSE(e.IsEmitterShown(2));
    EXPECT_FALSE(e.IsEmitterShown(3));
    // A parent id that no emitter has is ignored, and the emitter counts as shown.
    EXPECT_TRUE(e.IsEmitterShown(4));
    // Ids 6 and 7 are each other's parent. The walk up has to end by itself, and the answer for a
    // cycle is hidden.
    EXPECT_FALSE(e.IsEmitterShown(5));
    EXPECT_FALSE(e.IsEmitterShown(6));
    // An index past the end or below zero answers false.
    EXPECT_FALSE(e.IsEmitterShown(7));
    EXPECT_FALSE(e.IsEmitterShown(-1));
}

TEST(ParticleEffect, FrameRangesFollowPositionKeysAndLifetimes) {
    // The longest life is the base plus half the spread in whole numbers: 30 + 10 / 2 = 35, and 30
    // + 11 / 2 = 35 as well. A single particle is born at the first key, so the second case ends
    // at 10 + 35 = 45, while the third keeps the last key because 10 + 5 is less than 40. With
    // more particles the last birth is at the last key: 40 + 35 = 75. With none, lifetimes do not
    // count. An end before the start is raised to it, as in 50, 50.
    const struct {
        int32_t count;
        std::vector<int32_t> life;
        std::vector<std::vector<double>> keys;
        int32_t start, end;
    } cases[] = {
        {1, {30, 10}, {}, 0, 35},
        {1, {30, 11}, {{10, 1, 0, 0, 0}, {20, 0, 0, 0, 0}}, 10, 45},
        {1, {5, 0}, {{10, 1, 0, 0, 0}, {40, 0, 0, 0, 0}}, 10, 40},
        {3, {30, 10}, {{10, 1, 0, 0, 0}, {40, 0, 0, 0, 0}}, 10, 75},
        {0, {30, 10}, {{10, 1, 0, 0, 0}, {40, 0, 0, 0, 0}}, 10, 40},
        {0, {30, 10}, {{50, 1, 0, 0, 0}, {40, 0, 0, 0, 0}}, 50, 50},
    };
    for (const auto& c : cases) {
        SEffectText text = WithIds({"0"});
        text.emitters[0].Int("個数", c.count).IntArray("寿命", c.life);
        // Without rows no key table is written at all, which is the case of an emitter that starts
        // at frame 0.
        if (!c.keys.empty()) text.emitters[0].Keys("位置列表", c.keys);
        SLoaded loaded;
        Load(loaded, text);
        ASSERT_TRUE(loaded.ok);
        int32_t start = 0, end = 0;
        loaded.effect.GetEmitter(0)->GetFrameRange(start, end);
        EXPECT_EQ(start, c.start) << c.count;
        EXPECT_EQ(end, c.end) << c.count;
    }
    // The effect spans its emitters; without emitters it is (0, 0).
    SEffectText two = WithIds({"0", "1"});
    two.emitters[0].Keys("位置列表", {{5, 0, 0, 0, 0}, {15, 0, 0, 0, 0}});
    // Two particles put a birth at the last key, but no lifetime is set, so nothing is added and
    // the emitter ends at 30.
    two.emitters[1].Keys("位置列表", {{8, 0, 0, 0, 0}, {30, 0, 0, 0, 0}}).Int("個数", 2);
    SLoaded both;
    Load(both, two);
    int32_t first = -1, last = -1;
    both.effect.GetFrameRange(first, last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 30);
    SLoaded none;
    Load(none, SEffectText{});
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.effect.GetEmitterCount(), 0);
    // The variables still hold 5 and 30 from the call above, so the zeros show that both are
    // written even when there are no emitters.
    none.effect.GetFrameRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST(ParticleEffect, KeysListedOutOfOrderAreReadInFrameOrderAndTheRangeAsListed) {
    // Frames 40, 10, 20, 10 as listed; read as 10, 10, 20, 40, the two keys
    // of frame 10 in the order listed.
    SEffectText text = WithIds({"0"});
    // A count of 0 keeps lifetimes out of the range, leaving just the key frames.
    text.emitters[0].Int("個数", 0).Keys("位置列表",
                                        {{40, 1, 4, 0, 0}, {10, 1, 1, 0, 0}, {20, 1, 2, 0, 0}, {10, 1, 7, 0, 0}});
    SLoaded loaded;
    Load(loaded, text);
    ASSERT_TRUE(loaded.ok);
    const varrowengine::SParticleEmitterDef& d = *loaded.effect.GetEmitter(0);
    std::vector<float> read;
    // Packs frame and x into one number: frame 10 with x = 1 becomes 1001, and with x = 7 becomes
    // 1007, so the order of the two equal frames shows.
    for (const auto& key : d.positionKeys) read.push_back(float(key.frame) * 100.0f + key.x);
    EXPECT_EQ(read, (std::vector<float>{1001.0f, 1007.0f, 2002.0f, 4004.0f}));
    // Before the first key its value holds. At frame 10 exactly the later of the two keys counts,
    // so 15 lies halfway from 7 to 2, which is 4.5. After the last key its value stays.
    const struct {
        float t, x;
    } spans[] = {{5.0f, 1.0f}, {10.0f, 7.0f}, {15.0f, 4.5f}, {30.0f, 3.0f}, {40.0f, 4.0f}, {90.0f, 4.0f}};
    for (const auto& c : spans) EXPECT_FLOAT_EQ(varrowengine::EvaluatePositionTrack(d, c.t).x, c.x) << c.t;
    int32_t start = 0, end = 0;
    d.GetFrameRange(start, end);
    // The range uses the order as listed: the first row gives 40, and the last row's 10 is raised
    // to that start. Sorted keys would give 10 to 40.
    EXPECT_EQ(start, 40);
    EXPECT_EQ(end, 40);
}

TEST(ParticleEffect, APathReadIsSearchedToTheSegmentItsWalkFinds) {
    // Bezier paths of mixed codes (holds, four-key segments, a three- or
    // two-key tail), one key of each frame and two keys at one frame; what
    // the search gives at every time equals the walk from the first key
    // (the same definition without its segment starts).
    for (const int32_t keys : {1, 2, 3, 9, 10, 11, 40}) {
        std::vector<std::vector<double>> rows;
        // Keys are two frames apart, but key 5 is moved back to frame 8, where key 4 already is.
        // Keys 3, 8, 13 and so on get code 0, the others code 1.
        for (int32_t k = 0; k < keys; ++k)
            rows.push_back({double(2 * k - (k == 5 ? 2 : 0)), double(k % 5 == 3 ? 0 : 1), double(k * k % 7),
                            double(k % 3), 0});
        SEffectText text = WithIds({"0"});
        text.emitters[0].Int("移动类型", 1).Keys("位置列表", rows).Keys("回転列表", rows);
        SLoaded loaded;
        Load(loaded, text);
        ASSERT_TRUE(loaded.ok);
        const varrowengine::SParticleEmitterDef& searched = *loaded.effect.GetEmitter(0);
        // Guards the comparison: if the segment starts had not been made, both sides would take
        // the walk and agree without testing the search.
        ASSERT_EQ(searched.positionPathStarts.keyCount, size_t(keys));
        // This is a full copy, so clearing its starts leaves the searched definition as loaded.
        varrowengine::SParticleEmitterDef walked = searched;
        walked.positionPathStarts = {};
        walked.rotationPathStarts = {};
        // Steps of 0.25 add up exactly in a float, so t lands on each key frame as well as between
        // them. It begins before the first key and runs past the last.
        for (float t = -1.0f; t < float(2 * keys + 2); t += 0.25f) {
            const varrowengine::SPositionValue a = varrowengine::EvaluatePositionTrack(searched, t);
            const varrowengine::SPositionValue b = varrowengine::EvaluatePositionTrack(walked, t);
            // Equality is exact on purpose: the same segment leads to the same arithmetic, so even
            // a tiny difference means another segment was chosen.
            EXPECT_EQ((std::vector<float>{a.x, a.y, a.z}), (std::vector<float>{b.x, b.y, b.z})) << keys << " at " << t;
            const Quaternion p = varrowengine::EvaluateRotationTrack(searched, t);
            const Quaternion q = varrowengine::EvaluateRotationTrack(walked, t);
            EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, p.w}), (std::vector<float>{q.x, q.y, q.z, q.w}))
                << keys << " at " << t;
        }
    }
}

// Emitters are found by name through an index made as they are read: the
// first of those sharing a name, none for a name no emitter has, the
// emitters of the last load only, and those a failed load read before it
// failed.
TEST(ParticleEffect, EmittersAreFoundByNameWhereAScanInListOrderFindsThem) {
    // Each pair is the node name, which gives the id, and the emitter's own name, which the lookup
    // uses.
    const auto named = [](const std::vector<std::pair<std::string, std::string>>& emitters) {
        SEffectText text;
        for (const auto& [node, name] : emitters) text.emitters.push_back(SEmitterText(node).String("エミッタ名", name));
        return text;
    };
    // The plain rule that the index has to match: the first exact match in list order, or -1.
    const auto scanned = [](const CParticleEffect& effect, const std::string& name) {
        for (int32_t i = 0; i < effect.GetEmitterCount(); ++i)
            if (effect.GetEmitter(i)->name == name) return i;
        return -1;
    };
    SLoaded loaded;
    Load(loaded, named({{"1", "smoke"}, {"2", "spark"}, {"3", "smoke"}, {"4", ""}, {"5", "spark "}}));
    ASSERT_TRUE(loaded.ok);
    // The list includes near misses: "Smoke" differs from "smoke" by case and "spark " from
    // "spark" by a space, and neither may be taken for the other.
    for (const std::string name : {"smoke", "spark", "", "spark ", "Smoke", "fire"})
        EXPECT_EQ(loaded.effect.FindEmitterByName(name), scanned(loaded.effect, name)) << "'" << name << "'";
    // Fixed numbers besides the scan, so that a mistake shared by the scan and the index would
    // still show. Emitters 0 and 2 share this name, and the first wins.
    EXPECT_EQ(loaded.effect.FindEmitterByName("smoke"), 0);
    EXPECT_EQ(loaded.effect.FindEmitterByName("fire"), -1);
    // Loaded again, the names are the new load's alone.
    Load(loaded, named({{"1", "fire"}, {"2", "smoke"}}));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.effect.FindEmitterByName("spark"), -1);
    EXPECT_EQ(loaded.effect.FindEmitterByName("smoke"), 1);
    EXPECT_EQ(loaded.effect.FindEmitterByName("fire"), 0);
    // A load failing at its second emitter's name keeps the first one found.
    SLoaded broken;
    // The node name "x" has no digits, so the load stops before it adds "ember".
    Load(broken, named({{"1", "ash"}, {"x", "ember"}}));
    ASSERT_FALSE(broken.ok);
    ASSERT_EQ(broken.effect.GetEmitterCount(), 1);
    EXPECT_EQ(broken.effect.FindEmitterByName("ash"), 0);
}

TEST(ParticleEffect, AReloadReplacesTheEmittersAndDropsTheSound) {
    SLoaded loaded;
    Load(loaded, WithIds({"1", "2"}));
    loaded.effect.SetSoundData(common::CInterfacePtr<IMemory>());
    // The same SLoaded is used, so this load runs over an effect that already holds two emitters.
    Load(loaded, WithIds({"9"}));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.effect.GetRevision(), 2);
    EXPECT_EQ(Ids(loaded.effect), std::vector<int32_t>{9});
    EXPECT_FALSE(loaded.effect.GetSound().IsValid());
    // Loading from a null reader is refused and leaves the emitters alone: id 9 is still found
    // below.
    EXPECT_FALSE(loaded.effect.LoadFromEX(nullptr));
    // Index 1 was valid before the reload; now it is out of range and gives null.
    EXPECT_EQ(loaded.effect.GetEmitter(1), nullptr);
    EXPECT_EQ(loaded.effect.FindEmitterByName("nothing"), -1);
    // The result is the index in the list, 0, and not the id.
    EXPECT_EQ(loaded.effect.FindEmitterById(9), 0);
}

}  // namespace particleeffecttest

}  // namespace
