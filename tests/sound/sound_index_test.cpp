#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "sound/sound_engine_fixtures.h"
#include "sound/sound_index.h"

namespace {

using soundenginetest::AsText;
using soundenginetest::CSoundEngineFixture;
using soundenginetest::TimemapImage;
using soundenginetest::ToneWav;

TEST(SoundIndex, WithoutArchivesTheIndexIsEmpty) {
    CSoundEngineFixture f;
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", false));
    EXPECT_FALSE(index.Exists("bgm01"));
    EXPECT_EQ(index.GetGroup("bgm01"), -1);
    EXPECT_FALSE(index.Find("bgm01").IsValid());
    // Built once: a second build is refused.
    EXPECT_FALSE(index.Build(f.dir.InternalPath(), "code.ain", false));
}

TEST(SoundIndex, TimemapTablesOfBothArchivesNameSoundsWithoutCase) {
    CSoundEngineFixture f;
    f.WriteArchive("codeSound.qpk", {{"BGM01", AsText(ToneWav(50))},
                                     {"timemap_bgm", TimemapImage({{"BGM01", 1, 100, 2000}, {"Se01", 2, 0, 0}})}});
    f.WriteArchive("codeVoice.qpk", {{"v001", AsText(ToneWav(50))}, {"timemap_voice", TimemapImage({{"V001", 6, 0, 9}})}});
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", false));
    EXPECT_TRUE(index.Exists("BGM01"));
    EXPECT_TRUE(index.Exists("v001"));
    EXPECT_TRUE(index.Find("v001").IsValid());
    const struct {
        const char* name;
        int32_t group, start, end;
    } cases[] = {{"bgm01", 1, 100, 2000}, {"BgM01", 1, 100, 2000}, {"SE01", 2, 0, 0}, {"v001", 6, 0, 9},
                 {"other", -1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.GetGroup(c.name), c.group);
        EXPECT_EQ(index.GetLoopStart(c.name), c.start);
        EXPECT_EQ(index.GetLoopEnd(c.name), c.end);
    }
}

TEST(SoundIndex, ABrokenTimemapOrAnArchiveWithoutSoundInfoFailsTheBuild) {
    {
        CSoundEngineFixture f;
        f.WriteArchive("codeSound.qpk", {{"timemap_a", TimemapImage({{"a", 1, 0, 0}})}, {"timemap_b", "HEADjunk"}});
        murrin::CSoundIndex index;
        EXPECT_FALSE(index.Build(f.dir.InternalPath(), "code.ain", false));
    }
    {
        CSoundEngineFixture f;
        extools::CEXBinaryWriter other;
        other.Add("Other", extools::SEXValue::Int(1));
        f.WriteArchive("codeSound.qpk", {{"timemap_a", other.Build()}});
        murrin::CSoundIndex index;
        EXPECT_FALSE(index.Build(f.dir.InternalPath(), "code.ain", false));
    }
    {
        CSoundEngineFixture f;
        f.dir.WriteFile("codeSound.qpk", "not an archive at all");
        murrin::CSoundIndex index;
        EXPECT_FALSE(index.Build(f.dir.InternalPath(), "code.ain", false));
        ASSERT_FALSE(f.capture.Notices().empty());
        EXPECT_NE(f.capture.Notices().back().find("codeSound.qpk"), std::string::npos);
    }
}

// A table may list any number of names over one member's bytes, each read
// and parsed whole: the members read stay within the archive file's size,
// and those past it are left with one line naming the archive and how many.
// The sound archives' slot is the script's too: reading the timemaps leaves
// the script's last search of the slot as it found it.
TEST(SoundIndex, ReadingTimemapsLeavesTheScriptsSearchOfTheSlot) {
    CSoundEngineFixture f;
    f.WriteArchive("codeSound.qpk", {{"timemap_bgm", TimemapImage({{"BGM01", 1, 100, 2000}})}});
    f.WriteArchive("extra.qpk", {{"se01", "x"}, {"se02", "x"}});
    IQPKFile* slot = qpkfactory::GetQPKFactory()->GetArchive(qpkfactory::kSlotSound);
    ASSERT_TRUE(qpkfactory::GetQPKFactory()->Open(qpkfactory::kSlotSound, "extra"));
    ASSERT_EQ(slot->SearchPrefix("se"), 2);
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", false));
    EXPECT_EQ(index.GetGroup("BGM01"), 1);
    EXPECT_EQ(slot->GetResultCount(), 2);
    common::CStringWrapper name;
    slot->GetResultName(&name, 1);
    EXPECT_STREQ(name.GetString(), "se02");
}

TEST(SoundIndex, TimemapsReadTogetherStayWithinTheArchivesSize) {
    CSoundEngineFixture f;
    const std::string image = TimemapImage({{"a", 1, 5, 6}, {"b", 2, 0, 0}});
    constexpr int kNames = 200;
    qpktools::CQPKWriter writer;
    writer.Add("timemap_0", image);
    for (int i = 1; i < kNames; ++i) {
        qpktools::SQPKEntrySpec& alias = writer.Add("timemap_" + std::to_string(i), "");
        alias.offsetOverride = 0;
        alias.sizeOverride = uint32_t(image.size());
    }
    ASSERT_TRUE(writer.WriteFile(f.dir.Native("codeSound.qpk")));
    const auto fileSize = uint64_t(std::filesystem::file_size(f.dir.Native("codeSound.qpk")));
    ASSERT_LT(fileSize, image.size() * kNames);
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", false));
    EXPECT_EQ(index.GetGroup("a"), 1);
    EXPECT_EQ(index.GetLoopStart("a"), 5);
    EXPECT_EQ(index.GetGroup("b"), 2);
    // As many as the file holds are read; the first one past it is named.
    const uint64_t read = fileSize / image.size();
    const std::string log = f.capture.Log();
    EXPECT_NE(log.find("codeSound.qpk"), std::string::npos) << log;
    EXPECT_NE(log.find(" " + std::to_string(kNames - read) + " "), std::string::npos) << log;
    EXPECT_EQ(log.find("codeSound.qpk", log.find("codeSound.qpk") + 1), std::string::npos) << "one line";
}

// A member of a hundred bytes may unpack to a million rows: what the
// members read make together stays within what the archive's size allows
// (here the floor, one image at its most), and the member that would pass it
// and those after it are left with one line naming the archive, that member
// and how many.
TEST(SoundIndex, TimemapsMakingMoreThanTheArchivesSizeAllowsAreLeftWithALine) {
    extools::SEXValue table = extools::SEXValue::Table(
        {extools::SEXColumn::Plain(3, "name"), extools::SEXColumn::Plain(1, "group"),
         extools::SEXColumn::Plain(1, "start"), extools::SEXColumn::Plain(1, "end")},
        {});
    // Rows that hold no cells take no bytes; two such members pass the floor.
    table.rowCountOverride = 600000;
    table.cellCountOverride = 0;
    extools::CEXBinaryWriter writer;
    writer.Add("SoundInfo", std::move(table));
    const std::string emptyRows = writer.Build();
    ASSERT_LT(emptyRows.size(), 200u);
    const struct {
        int members;  // of empty rows, between a first and a last small one
        const char* left;
    } cases[] = {{1, nullptr}, {3, "【timemap_2】以降の 3 個"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        CSoundEngineFixture f;
        std::vector<std::pair<std::string, std::string>> members = {{"timemap_0", TimemapImage({{"a", 1, 5, 6}})}};
        for (int m = 1; m <= c.members; ++m) members.emplace_back("timemap_" + std::to_string(m), emptyRows);
        members.emplace_back("timemap_" + std::to_string(c.members + 1), TimemapImage({{"z", 3, 0, 0}}));
        f.WriteArchive("codeSound.qpk", members);
        murrin::CSoundIndex index;
        ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", false));
        EXPECT_EQ(index.GetGroup("a"), 1);
        EXPECT_EQ(index.GetGroup("z"), c.left ? -1 : 3);
        const std::string log = f.capture.Log();
        if (!c.left) {
            EXPECT_EQ(log.find("codeSound.qpk"), std::string::npos) << log;
            continue;
        }
        EXPECT_NE(log.find("codeSound.qpk"), std::string::npos) << log;
        EXPECT_NE(log.find(platform::text::Utf8ToCodePageLossy(c.left)), std::string::npos) << log;
        EXPECT_EQ(log.find("codeSound.qpk", log.find("codeSound.qpk") + 1), std::string::npos) << "one line";
    }
}

TEST(SoundIndex, DebugFoldersGiveGroupsByFolderNumberAndComeBeforeAndAfterTheArchive) {
    CSoundEngineFixture f;
    soundtools::SWavSpec looped;
    looped.pcm = soundtools::MakeTonePcm(440, 1000, 4410, 44100, 2, 16);
    looped.smplLoop = true;
    looped.loopStart = 10;
    looped.loopEnd = 300;
    f.dir.WriteFile("DebugData/01_First/Sound/root.wav", AsText(ToneWav(100)));
    f.dir.WriteFile("DebugData/01_First/Sound/3 voices/inner.wav", AsText(soundtools::MakeWav(looped)));
    f.dir.WriteFile("DebugData/01_First/Sound/3 voices/x/deep.wav", AsText(ToneWav(10)));
    f.dir.WriteFile("DebugData/01_First/Sound/3 voices/x/Root.wav", AsText(ToneWav(10)));
    f.dir.WriteFile("DebugData/02_Last/Sound/root.ogg", AsText(ToneWav(10)));
    f.dir.WriteFile("DebugData/02_Last/Sound/last.wav", AsText(ToneWav(20)));
    // A link back up is not followed (the walk would never end).
    std::filesystem::create_directory_symlink("..", f.dir.Native("DebugData/01_First/Sound/3 voices/x/up"));
    f.WriteArchive("codeSound.qpk", {{"last", AsText(ToneWav(30))}, {"timemap_x", TimemapImage({{"last", 4, 1, 2}})}});
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", true));
    const struct {
        const char* name;
        int32_t group, start, end;
    } cases[] = {{"root", -1, 0, 4410}, {"inner", 3, 10, 300}, {"deep", 3, 0, 441}, {"Root", 3, 0, 441},
                 {"last", 4, 1, 2}, {"ROOT", -1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.GetGroup(c.name), c.group);
        EXPECT_EQ(index.GetLoopStart(c.name), c.start);
        EXPECT_EQ(index.GetLoopEnd(c.name), c.end);
    }
    // The first map before the archive; the archive before the last map.
    EXPECT_EQ(index.Find("root")->GetSize(), static_cast<int>(ToneWav(100).size()));
    EXPECT_EQ(index.Find("last")->GetSize(), static_cast<int>(ToneWav(30).size()));
    EXPECT_EQ(index.FirstFolder().Count(), 4u);
    // The same name in the last folder is a duplicate there only when it repeats within it.
    EXPECT_EQ(f.capture.Log().find("【root】"), std::string::npos);
}

// Reading a loose Ogg's length opens its decoder, whose setup a few hundred
// crafted bytes may make cost tens of milliseconds: the scan reads no file,
// a sound's group is known from its folder, and its loop range is read from
// the file once, when it is first asked for.
TEST(SoundIndex, ADebugSoundsLoopRangeIsReadOnceWhenFirstAskedFor) {
    CSoundEngineFixture f;
    const std::vector<int16_t> silence(2 * 4410, 0);
    const auto ogg = soundtools::MakeOgg(silence, 2, 44100);
    for (int i = 0; i < 3; ++i) {
        f.dir.WriteFile("DebugData/01_First/Sound/2/o" + std::to_string(i) + ".ogg", AsText(ogg));
        f.dir.WriteFile("DebugData/02_Last/Sound/w" + std::to_string(i) + ".wav", AsText(ToneWav(10)));
    }
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", true));
    const auto read = [&] { return index.FirstFolder().LoopRangesRead() + index.LastFolder().LoopRangesRead(); };
    EXPECT_EQ(read(), 0u);
    EXPECT_EQ(index.GetGroup("o1"), 2);
    EXPECT_EQ(index.GetGroup("w1"), -1);
    EXPECT_EQ(read(), 0u);
    const struct {
        const char* name;
        int32_t start, end;
        size_t readAfter;
    } asks[] = {{"o1", 0, 4410, 1}, {"o1", 0, 4410, 1}, {"w2", 0, 441, 2}, {"o1", 0, 4410, 2}, {"none", -1, -1, 2}};
    for (const auto& a : asks) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(index.GetLoopStart(a.name), a.start);
        EXPECT_EQ(index.GetLoopEnd(a.name), a.end);
        EXPECT_EQ(read(), a.readAfter);
    }
    // What the file holds when first asked is what stays.
    f.dir.WriteFile("DebugData/02_Last/Sound/w0.wav", AsText(ToneWav(30)));
    EXPECT_EQ(index.GetLoopEnd("w0"), 1323);
    f.dir.WriteFile("DebugData/02_Last/Sound/w0.wav", AsText(ToneWav(10)));
    EXPECT_EQ(index.GetLoopEnd("w0"), 1323);
}

// The debug folder is walked as every tree walk is: the deepest folder the
// depth cap allows is read (its group from the numbered folder above) and
// the one below it is not; past the entry cap (lowered to meet it cheaply;
// files count) the walk stops. Each cut is one log line naming the folder.
TEST(SoundIndex, DebugFolderWalkStopsAtTheTreeWalkCaps) {
    CSoundEngineFixture f;
    std::string deepest = "DebugData/01_First/Sound/7 deep";
    for (int level = 1; level < filesystem::kMaxTreeDepth; ++level) deepest += "/d";
    f.dir.WriteFile(deepest + "/reached.wav", AsText(ToneWav(10)));
    f.dir.WriteFile(deepest + "/d/past.wav", AsText(ToneWav(10)));
    for (int i = 0; i < 50; ++i)
        f.dir.WriteFile("DebugData/02_Last/Sound/f" + std::to_string(100 + i) + ".wav", AsText(ToneWav(10)));
    murrin::CSoundIndex index;
    // Above the deep tree's 33 entries, below the last folder's 50 files.
    filesystem::SetTreeEntryCapForTest(40);
    const bool built = index.Build(f.dir.InternalPath(), "code.ain", true);
    filesystem::SetTreeEntryCapForTest(0);
    ASSERT_TRUE(built);
    EXPECT_EQ(index.GetGroup("reached"), 7);
    EXPECT_FALSE(index.Find("past").IsValid());
    EXPECT_TRUE(index.Find("f139").IsValid());
    EXPECT_FALSE(index.Find("f140").IsValid());
    for (const char* folder : {"01_First/Sound", "02_Last/Sound"}) {
        size_t at = f.capture.Log().find(folder), lines = 0;
        for (; at != std::string::npos; at = f.capture.Log().find(folder, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << folder << ": " << f.capture.Log();
    }
}

TEST(SoundIndex, DuplicateDebugNamesAreLoggedAndTheFirstStays) {
    CSoundEngineFixture f;
    f.dir.WriteFile("DebugData/01_First/Sound/a/same.wav", AsText(ToneWav(100)));
    f.dir.WriteFile("DebugData/01_First/Sound/b/same.ogg", AsText(ToneWav(10)));
    murrin::CSoundIndex index;
    ASSERT_TRUE(index.Build(f.dir.InternalPath(), "code.ain", true));
    EXPECT_NE(f.capture.Log().find("same"), std::string::npos);
    EXPECT_EQ(index.GetLoopEnd("same"), 4410);
}

TEST(SoundLoopPoints, WavLayoutsAndFaults) {
    const auto pcm = soundtools::MakeTonePcm(440, 1000, 1000, 44100, 2, 16);
    struct SCase {
        const char* what;
        soundtools::SWavSpec spec;
        int32_t start, end;
    };
    std::vector<SCase> cases;
    soundtools::SWavSpec plain;
    plain.pcm = pcm;
    cases.push_back({"whole sound", plain, 0, 1000});
    soundtools::SWavSpec mono8 = plain;
    mono8.channels = 1;
    mono8.bitsPerSample = 8;
    mono8.pcm = soundtools::MakeTonePcm(440, 1000, 1000, 44100, 1, 8);
    cases.push_back({"8-bit mono", mono8, 0, 1000});
    soundtools::SWavSpec smpl = plain;
    smpl.smplLoop = true;
    smpl.loopStart = 5;
    smpl.loopEnd = 700;
    cases.push_back({"smpl", smpl, 5, 700});
    soundtools::SWavSpec listFirst = plain;
    listFirst.listChunk = true;
    cases.push_back({"odd LIST chunk first", listFirst, 0, 1000});
    soundtools::SWavSpec dataFirst = plain;
    dataFirst.dataBeforeFmt = true;
    cases.push_back({"data before fmt: no divisor", dataFirst, 0, 0});
    soundtools::SWavSpec zeroChannels = plain;
    zeroChannels.channels = 0;
    cases.push_back({"0 channels", zeroChannels, 0, 0});
    soundtools::SWavSpec fourBits = plain;
    fourBits.bitsPerSample = 4;
    cases.push_back({"4 bits", fourBits, 0, 0});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t start = -1, end = -1;
        murrin::ReadLoopPointsFromImage(soundtools::MakeWav(c.spec), start, end);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    std::vector<int16_t> samples(2 * 4410, 0);
    const auto ogg = soundtools::MakeOgg(samples, 2, 44100);
    ASSERT_FALSE(ogg.empty());
    int32_t start = -1, end = -1;
    murrin::ReadLoopPointsFromImage(ogg, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4410);
    murrin::ReadLoopPointsFromImage({'J', 'U', 'N', 'K'}, start, end);
    EXPECT_EQ(end, 0);
}

}  // namespace
