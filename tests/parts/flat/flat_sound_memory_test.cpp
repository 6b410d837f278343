// A flat's sound keys play from the flat's own memory: the sound engine takes
// a copy into its source, so a flat let go while its sound plays leaves
// nothing behind that the mix still reads (AddressSanitizer watches).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/flat/flat_player.h"
#include "sound/channel_list.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"

namespace flattest {
namespace {

class FlatSoundMemory : public PictureModules {
protected:
    void SetUp() override {
        PictureModules::SetUp();
        ASSERT_TRUE(murrin::CreateSoundEngine());
        ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(soundenginetest::EXText("A = 1\n"), sound.Factory(),
                                                       &sound.device.timer, sound.dir.InternalPath(), "code.ain",
                                                       false));
        ASSERT_TRUE(murrin::ConfigureMultiChannelSet(partsengine::kFlatSoundChannelSet, 50, true));
    }
    void TearDown() override {
        murrin::DestroySoundEngine();
        PictureModules::TearDown();
    }

    soundenginetest::CSoundEngineFixture sound;
    partsengine::CFlatNamePairTable pairs{nullptr};
};

TEST_F(FlatSoundMemory, AFlatLetGoWhileItsSoundPlaysLeavesTheMixNothingToReadOfIt) {
    auto flat = MakeFlat({SoundLayer("sound", "click", {0})},
                         {{"click", flattools::kEntrySound, soundenginetest::AsText(soundenginetest::ToneWav(300)), {}, {}}});
    ASSERT_NE(flat, nullptr);
    partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(flat));
    flat.reset();
    player.Update();
    ASSERT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == 1; }));
    // The player held the last reference: the flat and its sound bytes go.
    player.ClearData();
    for (int i = 0; i < 8; ++i) sound.device.Advance(50);
    EXPECT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == 0; }));
}

// Sound layers each naming a sound of their own start no more sounds on one
// frame than the set plays at once, and the line for the first left out
// names that sound of the flat.
TEST_F(FlatSoundMemory, SoundLayersPastWhatTheSetPlaysAreLeftOutNamingTheFirst) {
    constexpr size_t kMax = murrin::kMaxMultiChannels;
    std::vector<flattools::SLayerSpec> layers;
    std::vector<flattools::SLibraryEntrySpec> library;
    for (size_t i = 0; i <= kMax; ++i) {
        const std::string name = "snd" + std::to_string(i);
        layers.push_back(SoundLayer("layer" + std::to_string(i), name, {0}));
        library.push_back({name, flattools::kEntrySound,
                           soundenginetest::AsText(soundenginetest::ToneWav(100, 300.0 + double(i))), {}, {}});
    }
    auto flat = MakeFlat(layers, library);
    ASSERT_NE(flat, nullptr);
    partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(flat));
    player.Update();
    ASSERT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == kMax; }));
    EXPECT_EQ(sound.device.Playing(), kMax);
    const std::string log = sound.capture.Log();
    EXPECT_NE(log.find("snd" + std::to_string(kMax)), std::string::npos) << log;
    for (int i = 0; i < 4; ++i) sound.device.Advance(50);
    EXPECT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == 0; }));
}

}  // namespace
}  // namespace flattest
