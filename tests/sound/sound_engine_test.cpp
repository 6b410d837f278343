#include "sound/sound_engine.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_engine_fixtures.h"
#include "tools/qpk/counting_archive.h"
#include "tools/qpk/memory_archive.h"

namespace {

using soundenginetest::AsText;
using soundenginetest::CSoundEngineFixture;
using soundenginetest::ToneWav;
using soundenginetest::VolumeNear;
using soundtest::WaitUntil;

TEST(SoundEngine, InitOnceAndNeverAfterFinalize) {
    CSoundEngineFixture f;
    ASSERT_TRUE(f.Start());
    EXPECT_TRUE(f.engine->InitWith({}, {}, nullptr, "", "", false));
    EXPECT_NE(f.engine->Player(), nullptr);
    f.engine->Finalize();
    EXPECT_EQ(f.engine->Player(), nullptr);
    EXPECT_FALSE(f.engine->InitWith(soundenginetest::EXText("A = 1\n"), f.Factory(), &f.device.timer,
                                     f.dir.InternalPath(), "code.ain", false));
    // A failed start stays failed.
    murrin::CMurrinSoundEngine failed;
    EXPECT_FALSE(failed.InitWith(soundenginetest::EXText("A = 1\n"), {}, &f.device.timer, "", "code.ain", false));
    EXPECT_FALSE(failed.InitWith(soundenginetest::EXText("A = 1\n"), f.Factory(), &f.device.timer,
                                 f.dir.InternalPath(), "code.ain", false));
}

TEST(SoundEngine, VolumeFileIsLoadedSavedAndKeptWhenTheStartFails) {
    CSoundEngineFixture f;
    // A start that fails before the settings are read keeps the user's file.
    f.dir.WriteFile("save/Volume.sav", std::string("\0\2\x28\1\0\x32\0\0", 8));
    {
        murrin::CMurrinSoundEngine failed;
        EXPECT_FALSE(failed.InitWith({}, f.Factory(), &f.device.timer, f.dir.InternalPath(), "code.ain", false));
    }
    EXPECT_EQ(f.dir.ReadFile("save/Volume.sav"), std::string("\0\2\x28\1\0\x32\0\0", 8));
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.engine->VolumeSettings().GetGroupCount(), 8);
    EXPECT_EQ(f.engine->VolumeSettings().GetGroupVolume(0), 40);
    EXPECT_TRUE(f.engine->VolumeSettings().GetGroupMute(0));
    EXPECT_EQ(f.engine->VolumeSettings().GetGroupVolume(2), 60);  // the EX default
    f.engine->VolumeSettings().SetGroupVolume(7, 33);
    f.engine.reset();
    const std::string saved = f.dir.ReadFile("save/Volume.sav");
    ASSERT_EQ(saved.size(), 2u + 3u * 8u);
    EXPECT_EQ(saved[1], 8);
    EXPECT_EQ(saved[2 + 3 * 7], 33);
    // A broken file is reported, left alone, and the engine still starts.
    f.dir.WriteFile("save/Volume.sav", std::string("\0\5\1", 3));
    ASSERT_TRUE(f.Start());
    ASSERT_FALSE(f.capture.Notices().empty());
    EXPECT_NE(f.capture.Notices().back().find("Volume.sav"), std::string::npos);
    f.engine.reset();
    EXPECT_EQ(f.dir.ReadFile("save/Volume.sav"), std::string("\0\5\1", 3));
}

// The settings hold 64 groups: a table of more keeps the first 64, with a
// line naming the EX file, rather than losing every group.
TEST(SoundEngine, AGroupTableOfMoreGroupsThanTheSettingsHoldKeepsThoseThatFit) {
    const auto tableOf = [](int rows) {
        std::string text = "Ｅ＿声音グループ设置(key int id, float 默认音量大小, int 対応语音グループ编号) {\n";
        for (int g = 0; g < rows; ++g) text += std::to_string(g) + ", 0." + std::to_string(10 + g) + ", -1\n";
        return text + "}\n";
    };
    const struct {
        int rows, kept;
        bool told;
    } cases[] = {{8, 8, false}, {64, 64, false}, {65, 64, true}, {200, 64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        CSoundEngineFixture f;
        ASSERT_TRUE(f.Start(tableOf(c.rows)));
        auto& settings = f.engine->VolumeSettings();
        EXPECT_EQ(settings.GetGroupCount(), c.kept);
        EXPECT_EQ(settings.GetGroupVolume(c.kept - 1), 10 + c.kept - 1);
        const std::string log = platform::text::CodePageToUtf8Lossy(f.capture.Log());
        EXPECT_EQ(log.find("codeEX.ex") != std::string::npos, c.told) << log;
        if (c.told) EXPECT_NE(log.find(" " + std::to_string(c.rows) + " "), std::string::npos) << log;
        f.engine.reset();
        EXPECT_EQ(f.dir.ReadFile("save/Volume.sav").size(), 2u + 3u * static_cast<size_t>(c.kept));
    }
}

TEST(SoundEngine, LoadMemoryGroupsAndEffectiveVolumes) {
    CSoundEngineFixture f;
    ASSERT_TRUE(f.Start(std::string(soundenginetest::kGroupTableText) + "Ｅ＿声音＿内部音量大小＿影片 = 0.25\n"));
    auto& player = f.Player();
    const auto wav = ToneWav(500);
    const auto size = static_cast<uint32_t>(wav.size());
    ASSERT_TRUE(player.LoadMemory(1, wav.data(), size, -1));
    EXPECT_EQ(player.GetGroup(1), 1);
    // A streaming channel without a name is movie sound: default 1.0 x 0.8 x movie 0.25.
    murrin::ISoundBuffer* buffer = player.FindChannel(1)->Buffer();
    EXPECT_NEAR(buffer->GetVolume(), 0.8f * 0.25f, 1e-5);
    ASSERT_TRUE(player.PrepareByName(2, "", "", false) == false);
    ASSERT_NE(player.GetChannel(2, false), nullptr);
    ASSERT_TRUE(player.LoadMemory(2, wav.data(), size, -1));
    EXPECT_EQ(player.GetGroup(2), 2);
    EXPECT_NEAR(player.FindChannel(2)->Buffer()->GetVolume(), 0.6f * 0.5f, 1e-5);
    ASSERT_TRUE(player.LoadMemory(3, wav.data(), size, 7));
    EXPECT_EQ(player.GetGroup(3), 7);
    // Settings change the volume of every channel at once.
    f.engine->VolumeSettings().SetGroupVolume(3, 50);
    EXPECT_NEAR(player.FindChannel(3)->Buffer()->GetVolume(), 0.5f * 0.7f * 0.25f, 1e-5);
    // Window inactive with background sound off: silence; active again: back.
    f.engine->SetBackgroundSound(false);
    f.engine->SetWindowActive(false);
    EXPECT_EQ(player.FindChannel(3)->Buffer()->GetVolume(), 0.0f);
    f.engine->SetWindowActive(true);
    EXPECT_NEAR(player.FindChannel(3)->Buffer()->GetVolume(), 0.5f * 0.7f * 0.25f, 1e-5);
}

TEST(SoundEngine, PlayLeavesARunningFadeAloneAndResetsAnIdleChannel) {
    CSoundEngineFixture f;
    f.WriteArchive("codeSound.qpk", {{"bgm", AsText(ToneWav(3000))}});
    ASSERT_TRUE(f.Start("A = 1\n"));
    auto& player = f.Player();
    ASSERT_TRUE(player.PrepareByName(1, "bgm", "", true));
    EXPECT_EQ(player.GetGroup(1), 1);
    murrin::ISoundBuffer* buffer = player.FindChannel(1)->Buffer();
    EXPECT_NEAR(buffer->GetVolume(), 0.5f, 1e-5);  // the BGM inner volume's default
    ASSERT_TRUE(player.Play(1));
    ASSERT_TRUE(player.Fade(1, 1000, 0.0f, false, 0));
    f.device.Advance(500);
    ASSERT_TRUE(VolumeNear(buffer, 0.25f));
    ASSERT_TRUE(player.Play(1));
    EXPECT_TRUE(player.IsChannelFading(1));
    f.device.Advance(250);
    EXPECT_TRUE(VolumeNear(buffer, 0.125f));
    EXPECT_TRUE(player.StopChannelFade(1));
    EXPECT_FALSE(player.IsChannelFading(1));
    // Idle now: Play sets the channel's effective volume (its own volume is 0).
    buffer->SetVolume(0.9f);
    ASSERT_TRUE(player.Play(1));
    EXPECT_EQ(buffer->GetVolume(), 0.0f);
}

TEST(SoundEngine, SoundLengthsByName) {
    CSoundEngineFixture f;
    std::vector<int16_t> samples(2 * 22050, 0);
    const auto ogg = soundtools::MakeOgg(samples, 2, 44100);
    ASSERT_FALSE(ogg.empty());
    f.WriteArchive("codeSound.qpk", {{"wave", AsText(ToneWav(1500))}, {"vorbis", AsText(ogg)}, {"junk", "0123456789abcdef"}});
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.Player().GetSoundLength("wave"), 1500);
    EXPECT_EQ(f.Player().GetSoundLength("vorbis"), 500);
    EXPECT_EQ(f.Player().GetSoundLength("junk"), 0);
    EXPECT_EQ(f.Player().GetSoundLength("none"), 0);
    EXPECT_TRUE(f.Player().SoundExists("junk"));
    EXPECT_FALSE(f.Player().SoundExists("none"));
    EXPECT_EQ(f.Player().GetSoundGroup("none"), -1);
}

// Opening a sound for its length may cost half a second (an Ogg of many
// small links), and a game may ask each frame: a length is read once for
// the sound as it stands, under whatever spelling finds it, and a loose
// file written again is read again.
TEST(SoundEngine, ASoundsLengthIsReadOnceForTheSoundAsItStands) {
    CSoundEngineFixture f;
    std::vector<std::pair<std::string, std::string>> members = {{"BGM\\Title", AsText(ToneWav(1500))},
                                                                {"se", AsText(ToneWav(300))}};
    for (size_t i = 0; i < murrin::kKeptSounds; ++i)
        members.emplace_back("v" + std::to_string(i), AsText(ToneWav(10)));
    f.WriteArchive("codeSound.qpk", members);
    f.dir.WriteFile("DebugData/01_First/Sound/voice.wav", AsText(ToneWav(200)));
    ASSERT_TRUE(f.Start(soundenginetest::kGroupTableText, true));
    common::CInterfacePtr<qpktools::CCountingArchive> archive(
        new qpktools::CCountingArchive(qpkfactory::GetQPKFactory()->GetArchive(qpkfactory::kSlotSound)));
    f.Player().Index().SetArchive(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef));
    const struct {
        const char* name;
        int32_t ms;
        int loads;  // archive entries read for all the asks so far
    } asks[] = {{"bgm\\title", 1500, 1}, {"bgm\\title", 1500, 1}, {"BGM/Title.ogg", 1500, 1}, {"se", 300, 2},
                {"bgm/title", 1500, 2}, {"none", 0, 2}, {"voice", 200, 2}, {"voice", 200, 2}};
    for (const auto& a : asks) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(f.Player().GetSoundLength(a.name), a.ms);
        EXPECT_EQ(archive->AllLoads(), a.loads);
    }
    // A loose file written again gives its new length.
    f.dir.WriteFile("DebugData/01_First/Sound/voice.wav", AsText(ToneWav(700)));
    EXPECT_EQ(f.Player().GetSoundLength("voice"), 700);
    // What is kept is bounded: past as many other sounds the first is read again.
    for (size_t i = 0; i < murrin::kKeptSounds; ++i)
        EXPECT_EQ(f.Player().GetSoundLength("v" + std::to_string(i)), 10);
    const int loads = archive->AllLoads();
    EXPECT_EQ(f.Player().GetSoundLength("bgm\\title"), 1500);
    EXPECT_EQ(archive->AllLoads(), loads + 1);
}

// A Prepare knows a sound as it stands by its bytes' CRC, for both the
// opening and the decoding kept for it: a game preparing a large Ogg each
// frame reads its bytes for that once a Prepare, first or kept, held whole
// or streamed.
TEST(SoundEngine, APreparedOggsBytesAreReadOnceForTheirCrc) {
    CSoundEngineFixture f;
    const auto tone = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 9000, 22050, 44100, 2, 16));
    const std::string title = AsText(soundtools::MakeOgg(tone, 2, 44100));
    const std::string voice = AsText(soundtools::MakeOgg(tone, 2, 22050));
    f.WriteArchive("codeSound.qpk", {{"BGM\\Title", title}, {"v\\0001", voice}});
    ASSERT_TRUE(f.Start(soundenginetest::kGroupTableText, true));
    const struct {
        const char* name;
        bool streaming;
        size_t bytes;
        int32_t ms;
    } prepares[] = {{"bgm\\title", false, title.size(), 500}, {"bgm\\title", false, title.size(), 500},
                    {"bgm\\title", true, title.size(), 500},  {"v\\0001", true, voice.size(), 1000},
                    {"v\\0001", false, voice.size(), 1000},   {"v\\0001", false, voice.size(), 1000}};
    int32_t number = 0;
    for (const auto& p : prepares) {
        SCOPED_TRACE(std::string(p.name) + (p.streaming ? " streamed" : " whole") + ", prepare " +
                     std::to_string(number + 1));
        const uint64_t read = murrin::SoundBytesCrcRead();
        ASSERT_TRUE(f.Player().PrepareByName(++number, p.name, "", p.streaming));
        EXPECT_EQ(murrin::SoundBytesCrcRead() - read, p.bytes);
        ASSERT_TRUE(f.Player().Play(number));
        EXPECT_EQ(f.Player().GetLength(number), p.ms);
    }
}

// Opening an Ogg of many small links walks every link (half a second for a
// megabyte), and a game may prepare it each frame: what the open finds is
// kept for the sound as it stands, under whatever spelling finds it, held
// whole or streamed, and a loose file written again is opened anew.
TEST(SoundEngine, ASoundPreparedAgainWalksItsLinksOnceForTheSoundAsItStands) {
    CSoundEngineFixture f;
    const auto link = [](uint32_t frames) {
        const auto tone = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 9000, frames, 44100, 2, 16));
        return soundtools::MakeOgg(tone, 2, 44100);
    };
    f.WriteArchive("codeSound.qpk",
                   {{"BGM\\Title", AsText(soundtools::OggChain({link(300), link(44100), link(4410)}))}});
    f.dir.WriteFile("DebugData/01_First/Sound/voice.ogg", AsText(soundtools::OggChain({link(300), link(22050)})));
    ASSERT_TRUE(f.Start(soundenginetest::kGroupTableText, true));
    auto& player = f.Player();
    const struct {
        const char* name;
        bool streaming;
        int32_t ms;
        uint64_t walks;  // chains walked by this Prepare (a loose sound's first also reads its loop range)
    } prepares[] = {{"bgm\\title", false, 1106, 1}, {"BGM/Title.ogg", false, 1106, 0}, {"bgm/title", true, 1106, 0},
                    {"voice", true, 506, 2},          {"voice", false, 506, 0}};
    int32_t number = 0;
    for (const auto& p : prepares) {
        SCOPED_TRACE(p.name);
        const uint64_t walked = murrin::OggStreamsWalked();
        ASSERT_TRUE(player.PrepareByName(++number, p.name, "", p.streaming));
        EXPECT_EQ(murrin::OggStreamsWalked() - walked, p.walks);
        ASSERT_TRUE(player.Play(number));
        EXPECT_EQ(player.GetLength(number), p.ms);
    }
    // Written again, of another length: opened anew and heard as it now is.
    f.dir.WriteFile("DebugData/01_First/Sound/voice.ogg", AsText(soundtools::OggChain({link(300), link(44100)})));
    for (const bool streaming : {true, false}) {
        const uint64_t walked = murrin::OggStreamsWalked();
        ASSERT_TRUE(player.PrepareByName(++number, "voice", "", streaming));
        EXPECT_EQ(murrin::OggStreamsWalked() - walked, streaming ? 1u : 0u);
        ASSERT_TRUE(player.Play(number));
        EXPECT_EQ(player.GetLength(number), 1006);
    }
    // Other bytes under the kept name (another archive): opened anew, and
    // refused for their codebooks before the decoder reads them.
    common::CInterfacePtr<qpktools::CMemoryArchive> other(new qpktools::CMemoryArchive);
    other->Add("bgm\\title", soundtools::OggChain({link(300), link(22050)}));
    other->Add("se", soundtools::MakeOggOfBooks({soundtools::SVorbisBook{}}));
    player.Index().SetArchive(common::CInterfacePtr<IQPKFile>(other.Get(), common::kAddRef));
    const uint64_t walked = murrin::OggStreamsWalked();
    ASSERT_TRUE(player.PrepareByName(++number, "bgm\\title", "", false));
    EXPECT_EQ(murrin::OggStreamsWalked() - walked, 1u);
    ASSERT_TRUE(player.Play(number));
    EXPECT_EQ(player.GetLength(number), 506);
    ASSERT_TRUE(player.PrepareByName(++number, "se", "", false));
    other->Add("se",
               soundtools::MakeOggOfBooks({soundtools::SVorbisBook{}, soundtools::SVorbisBook{1, 65537, true, 0}}));
    EXPECT_FALSE(player.PrepareByName(++number, "se", "", false));
}

// A loose Ogg refused for what its codebooks would make is told once, not
// at every ask, and told again once it is written again.
TEST(SoundEngine, ARefusedLooseSoundsLengthIsToldOnceUntilItChanges) {
    CSoundEngineFixture f;
    const auto refused =
        soundtools::MakeOggOfBooks({soundtools::SVorbisBook{}, soundtools::SVorbisBook{1, 65537, true, 0}});
    f.dir.WriteFile("DebugData/02_Last/Sound/huge.ogg", AsText(refused));
    ASSERT_TRUE(f.Start(soundenginetest::kGroupTableText, true));
    const auto told = [&] {
        const std::string log = f.capture.Log();
        size_t n = 0;
        for (size_t at = log.find("huge"); at != std::string::npos; at = log.find("huge", at + 1)) ++n;
        return n;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.Player().GetSoundLength("huge"), 0);
    EXPECT_EQ(told(), 1u);
    auto longer = refused;
    longer.push_back(0);
    f.dir.WriteFile("DebugData/02_Last/Sound/huge.ogg", AsText(longer));
    EXPECT_EQ(f.Player().GetSoundLength("huge"), 0);
    EXPECT_EQ(told(), 2u);
}

TEST(SoundEngine, ProcessWideEngineAndSnapshot) {
    CSoundEngineFixture f;
    ASSERT_TRUE(murrin::CreateSoundEngine());
    murrin::CMurrinSoundEngine* engine = murrin::GetSoundEngine();
    ASSERT_TRUE(engine->InitWith(soundenginetest::EXText("A = 1\n"), f.Factory(), &f.device.timer,
                                 f.dir.InternalPath(), "code.ain", false));
    const auto wav = ToneWav(200);
    ASSERT_TRUE(engine->Player()->LoadMemory(4, wav.data(), static_cast<uint32_t>(wav.size()), -1));
    ASSERT_TRUE(engine->Player()->PlayMemoryMulti(9, wav.data(), static_cast<int32_t>(wav.size()), 0));
    murrin::TakeSoundChannelSnapshot();
    const auto& list = murrin::GetSoundChannelSnapshot();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(list[0].number, 4);
    EXPECT_EQ(list[1].kind, 0);
    EXPECT_EQ(list[1].number, 9);
    EXPECT_EQ(list[1].length, 200);
    // Its finalizer ends it once, when released.
    murrin::CreateSoundEngineFinalizer().Reset();
    EXPECT_EQ(engine->Player(), nullptr);
    EXPECT_FALSE(engine->InitWith(soundenginetest::EXText("A = 1\n"), f.Factory(), &f.device.timer,
                                  f.dir.InternalPath(), "code.ain", false));
    murrin::DestroySoundEngine();
    EXPECT_EQ(murrin::GetSoundEngine(), nullptr);
    EXPECT_TRUE(murrin::GetSoundChannelSnapshot().empty());
}

}  // namespace
