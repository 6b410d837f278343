/*
 * Checks how sound groups pass volume down a parent chain, and how user volumes are clamped,
 * announced and stored as bytes. A group tree reads its table and inner volumes from EX text and
 * answers with fallbacks where data is absent. A group volume object works on such a tree and
 * multiplies each group's own factor with those of its ancestors. The volume settings are tested
 * apart from the tree, with a listener that records calls in order and with file images parsed and
 * built again.
 */
#include "sound/sound_engine_fixtures.h"
#include "sound/sound_group.h"
#include "sound/volume_settings.h"

namespace {

using soundenginetest::EXText;
using soundenginetest::kGroupTableText;

murrin::CGroupTree GroupTreeOf(const std::string& text) {
    murrin::CGroupTree tree;
    tree.SetReader(EXText(text));
    return tree;
}

TEST(SoundGroupTree, CountParentsAndDefaults) {
    // The appended line is what makes group 1's inner volume 0.25 below; a tree without data gives
    // 0.5.
    murrin::CGroupTree tree = GroupTreeOf(std::string(kGroupTableText) + "Ｅ＿声音＿内部音量大小＿ＢＧＭ = 0.25\n");
    EXPECT_EQ(tree.GetGroupCount(), 8);
    const struct {
        // Group 0 is its own parent, so a walk up the chain has to stop there. Ids outside the
        // table still get a parent: -4 goes to 0 and 40 to 3.
        int32_t group, parent;
    } parents[] = {{-4, 0}, {0, 0}, {3, 0}, {5, 0}, {6, 5}, {7, 3}, {40, 3}};
    for (const auto& c : parents) EXPECT_EQ(tree.GetParentGroup(c.group), c.parent) << c.group;
    EXPECT_FLOAT_EQ(tree.GetDefaultVolume(2), 0.6f);
    EXPECT_FLOAT_EQ(tree.GetDefaultVolume(40), 0.8f);
    EXPECT_FLOAT_EQ(tree.GetInnerVolume(0), 1.0f);
    EXPECT_FLOAT_EQ(tree.GetInnerVolume(1), 0.25f);
    EXPECT_FLOAT_EQ(tree.GetInnerVolume(2), 0.5f);
    EXPECT_FLOAT_EQ(tree.GetInnerVolume(9), 1.0f);
    EXPECT_FLOAT_EQ(tree.GetMovieInnerVolume(), 0.5f);
}

TEST(SoundGroupTree, CountStopsAtTheFirstGapAndMissingDataHasItsDefaults) {
    murrin::CGroupTree gap = GroupTreeOf(
        "Ｅ＿声音グループ设置(key int id, float 默认音量大小) {\n0, 1\n1, 1\n2, 1\n4, 1\n}\n");
    // Id 3 is absent, so counting ends after 0, 1 and 2, and the row for 4 adds nothing.
    EXPECT_EQ(gap.GetGroupCount(), 3);
    // EX data without the table: count 0, every group above 5 a voice group, default 0.
    murrin::CGroupTree noTable = GroupTreeOf("A = 1\n");
    EXPECT_EQ(noTable.GetGroupCount(), 0);
    EXPECT_EQ(noTable.GetParentGroup(9), 5);
    EXPECT_FLOAT_EQ(noTable.GetDefaultVolume(1), 0.0f);
    // No EX data at all: the callers' defaults.
    murrin::CGroupTree none;
    EXPECT_EQ(none.GetGroupCount(), 0);
    EXPECT_EQ(none.GetParentGroup(9), 3);
    EXPECT_FLOAT_EQ(none.GetDefaultVolume(1), 0.8f);
    EXPECT_FLOAT_EQ(none.GetInnerVolume(1), 0.5f);
    EXPECT_FLOAT_EQ(none.GetInnerVolume(2), 0.5f);
    EXPECT_FLOAT_EQ(none.GetInnerVolume(4), 1.0f);
    EXPECT_FLOAT_EQ(none.GetMovieInnerVolume(), 0.5f);
}

TEST(SoundGroupVolume, FactorsMultiplyAlongTheChain) {
    murrin::CGroupTree tree = GroupTreeOf(kGroupTableText);
    murrin::CGroupVolume volumes(&tree);
    EXPECT_FLOAT_EQ(volumes.GetFactor(7), 1.0f);
    volumes.SetVolume(0, 0.5f);
    volumes.SetVolume(3, 0.5f);
    volumes.SetVolume(5, 0.8f);
    volumes.SetVolume(7, 0.4f);
    EXPECT_FLOAT_EQ(volumes.GetFactor(0), 0.5f);
    EXPECT_FLOAT_EQ(volumes.GetFactor(2), 0.5f);
    // Group 7 sits under 3, which sits under 0: 0.4 * 0.5 * 0.5 = 0.1. Group 9 has no volume of
    // its own, counts as 1 and ends at its ancestors' 0.25.
    EXPECT_FLOAT_EQ(volumes.GetFactor(7), 0.5f * 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(volumes.GetFactor(6), 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(volumes.GetFactor(9), 0.25f);
    volumes.SetMute(0, true);
    for (int32_t g : {0, 1, 6, 7}) EXPECT_EQ(volumes.GetFactor(g), 0.0f) << g;
}

class CVolumeListenerLog final : public murrin::IChangeVolumeCallback {
public:
    void OnVolumeChanged(int32_t group, int32_t value) override { volumes.emplace_back(group, value); }
    void OnMuteChanged(int32_t group, bool mute) override { mutes.emplace_back(group, mute); }
    std::vector<std::pair<int32_t, int32_t>> volumes;
    std::vector<std::pair<int32_t, bool>> mutes;
};

TEST(SoundVolumeSettings, SettersClampAndListenersHearTheStoredValue) {
    murrin::CSoundVolumeManager settings;
    CVolumeListenerLog listener;
    settings.AddVolumeCallback(&listener);
    settings.SetGroupVolume(3, 200);
    settings.SetGroupVolume(4, -5);
    settings.SetGroupVolume(70, 50);
    settings.SetGroupMute(2, true);
    EXPECT_EQ(settings.GetGroupVolume(3), 100);
    EXPECT_EQ(settings.GetGroupVolume(4), 0);
    EXPECT_EQ(settings.GetGroupVolume(70), 0);
    EXPECT_TRUE(settings.GetGroupMute(2));
    // Clamping comes before the callback, so 200 is heard as 100 and -5 as 0. Group 70 reads back
    // as 0, yet its change is still announced with 50.
    const std::vector<std::pair<int32_t, int32_t>> heard = {{3, 100}, {4, 0}, {70, 50}};
    EXPECT_EQ(listener.volumes, heard);
    EXPECT_EQ(listener.mutes.size(), 1u);
    // A count above the limit is refused, not cut down to 64: it stays 0.
    settings.SetGroupCount(65);
    EXPECT_EQ(settings.GetGroupCount(), 0);
    settings.SetGroupCount(-1);
    EXPECT_EQ(settings.GetGroupCount(), 0);
    EXPECT_EQ(settings.GetGroupName(64), nullptr);
}

TEST(SoundVolumeSettings, VolumeFileImages) {
    murrin::CSoundVolumeManager settings;
    EXPECT_TRUE(settings.ParseVolumeFile({0, 0}));
    EXPECT_EQ(settings.GetGroupVolume(0), 100);
    EXPECT_FALSE(settings.ParseVolumeFile({0}));
    // Three entries announced, two and a bit present: the two stay applied.
    EXPECT_FALSE(settings.ParseVolumeFile({0, 3, 40, 1, 0, 200, 0, 0}));
    EXPECT_EQ(settings.GetGroupVolume(0), 40);
    EXPECT_TRUE(settings.GetGroupMute(0));
    EXPECT_EQ(settings.GetGroupVolume(1), 100);
    settings.SetGroupCount(2);
    settings.SetGroupVolume(1, 55);
    const std::vector<uint8_t> image = settings.BuildVolumeFile();
    // The second byte is the count, then come three bytes per group, starting with volume and mute
    // flag. Group 0's 40 and mute come from the parse that returned false.
    EXPECT_EQ(image, (std::vector<uint8_t>{0, 2, 40, 1, 0, 55, 0, 0}));
    murrin::CSoundVolumeManager again;
    ASSERT_TRUE(again.ParseVolumeFile(image));
    EXPECT_EQ(again.GetGroupVolume(1), 55);
    EXPECT_TRUE(again.GetGroupMute(0));
}

}  // namespace
