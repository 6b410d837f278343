// Part sounds on the process-wide sound engine over the test audio output:
// the part object's sound objects made once per name, plays overlapping on
// channels of set 3, flat sounds on set 2, and what plays nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_test_host.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/part_sound.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"

namespace spritestest {
namespace {

using soundenginetest::AsText;
using soundenginetest::ToneWav;

class PartSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        sound.WriteArchive("codeSound.qpk", {{"click", AsText(ToneWav(400))}, {"hover", AsText(ToneWav(400))}});
        ASSERT_TRUE(murrin::CreateSoundEngine());
        ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(soundenginetest::EXText("A = 1\n"), sound.Factory(),
                                                       &sound.device.timer, sound.dir.InternalPath(), "code.ain",
                                                       false));
        ASSERT_TRUE(murrin::ConfigureMultiChannelSet(partsengine::kPartSoundChannelSet, 50, true));
        ASSERT_TRUE(murrin::ConfigureMultiChannelSet(partsengine::kFlatSoundChannelSet, 50, true));
    }
    void TearDown() override { murrin::DestroySoundEngine(); }

    // The playing channels of a set.
    static int32_t PlayingIn(int32_t set) {
        std::vector<murrin::SSoundChannelState> states;
        murrin::GetSoundEngine()->Player()->RecordMultiChannelEvents(states);
        int32_t count = 0;
        for (const auto& s : states) count += s.kind == 0 && s.number == set && s.playing ? 1 : 0;
        return count;
    }

    soundenginetest::CSoundEngineFixture sound;
};

TEST_F(PartSoundTest, ANameMakesOneObjectWhosePlaysOverlapInSetThree) {
    partsengine::CLLParts parts(1, nullptr, nullptr);
    // Handed over every frame: made once.
    parts.SetSound("click", 3);
    partsengine::ISound* made = parts.GetClickSound();
    ASSERT_NE(made, nullptr);
    parts.SetSound("click", 3);
    EXPECT_EQ(parts.GetClickSound(), made);
    EXPECT_TRUE(parts.PlayClickSound());
    ASSERT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == 1; }));
    // Past the set's 50 ms re-trigger interval the second play overlaps.
    sound.device.Advance(60);
    EXPECT_TRUE(parts.PlayClickSound());
    EXPECT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == 2; }));
    EXPECT_EQ(PlayingIn(3), 2);
    EXPECT_EQ(PlayingIn(2), 0);

    // State 2 is the cursor-over sound; a state-1 name is kept, never made.
    parts.SetSound("hover", 2);
    ASSERT_NE(parts.GetCursorOnSound(), nullptr);
    parts.SetSound("hover", 1);
    EXPECT_EQ(parts.GetSoundName(1), "hover");
    // An empty name lets the object go; nothing plays without it.
    parts.SetSound("", 3);
    EXPECT_EQ(parts.GetClickSound(), nullptr);
    EXPECT_FALSE(parts.PlayClickSound());
    // A name the sound index lacks is made but its play fails.
    parts.SetSound("none", 3);
    ASSERT_NE(parts.GetClickSound(), nullptr);
    EXPECT_FALSE(parts.PlayClickSound());
}

TEST_F(PartSoundTest, TheViewTakesTheModelsNamesEachFrameAndPlaysTheCursorOverSound) {
    partstest::CPartsTestHost host;
    partsengine::RegisterPartsView();
    {
        partsengine::CPartsListMap map(nullptr, nullptr);
        const auto c = map.GetOrCreateComponent(1);
        auto& view = *c->ViewAs<partsengine::CGUIPartsView>();
        EXPECT_FALSE(view.PlayCursorOnSound());
        c->GetModel().SoundNames = {"", "click", "hover", "click"};
        view.Update(16, partsengine::SDrawState{}, 0, 0);
        partsengine::ISound* hover = view.GetParts().GetCursorOnSound();
        ASSERT_NE(hover, nullptr);
        view.Update(16, partsengine::SDrawState{}, 0, 0);
        EXPECT_EQ(view.GetParts().GetCursorOnSound(), hover);
        EXPECT_TRUE(view.PlayCursorOnSound());
        EXPECT_TRUE(soundtest::WaitUntil([&] { return PlayingIn(3) == 1; }));
        c->GetModel().SoundNames[2].clear();
        view.Update(16, partsengine::SDrawState{}, 0, 0);
        EXPECT_FALSE(view.PlayCursorOnSound());
    }
    partsengine::ResetViewTypes();
    partsengine::SetAlphaClipperSourceFunction(nullptr);
}

TEST_F(PartSoundTest, FlatSoundsPlayInSetTwoByNameOrFromMemory) {
    const std::vector<uint8_t> wav = ToneWav(300);
    const auto byName = partsengine::CreateSoundByName("hover");
    const auto fromMemory = partsengine::CreateSoundFromMemory(wav.data(), int32_t(wav.size()));
    EXPECT_TRUE(byName->Play());
    EXPECT_TRUE(fromMemory->Play());
    EXPECT_EQ(PlayingIn(2), 2);
    EXPECT_EQ(PlayingIn(3), 0);
    EXPECT_FALSE(partsengine::CreateSoundFromMemory(wav.data(), 0)->Play());
    EXPECT_FALSE(partsengine::CreateSoundFromMemory(nullptr, 10)->Play());
    // Without the engine nothing plays.
    murrin::DestroySoundEngine();
    EXPECT_FALSE(partsengine::CreatePartSound("click")->Play());
}

}  // namespace
}  // namespace spritestest
