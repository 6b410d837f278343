#include "sound/channel_list.h"

#include <functional>
#include <set>
#include <string>

#include "platform/text/codepage.h"
#include "sound/sound_data.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_engine_fixtures.h"
#include "tools/sound/dense_books_ogg.h"

namespace {

using soundenginetest::AsText;
using soundenginetest::CSoundEngineFixture;
using soundenginetest::ToneWav;
using soundtest::WaitUntil;

murrin::CSoundNumbers NumbersTaken(int32_t from, int32_t to) {
    murrin::CSoundNumbers numbers;
    for (int32_t n = from; n < to; ++n) numbers.Take(n);
    return numbers;
}

TEST(SoundFreeNumbers, FirstFreeInTheRange) {
    const murrin::CSoundNumbers takenBelow4 = NumbersTaken(1, 4);
    const murrin::CSoundNumbers takenAll = NumbersTaken(1, 100);
    const murrin::CSoundNumbers none;
    EXPECT_EQ(none.LowestFree(5, 5), 0);
    EXPECT_EQ(takenBelow4.LowestFree(1, 10), 4);
    EXPECT_EQ(takenBelow4.LowestFree(1, 4), 0);
    EXPECT_EQ(takenAll.LowestFree(1, 100), 0);
    // Backwards ranges answer at once instead of wrapping round.
    EXPECT_EQ(none.LowestFree(10, 1), 0);
    EXPECT_EQ(takenAll.LowestFree(INT32_MAX, INT32_MIN), 0);
}

// Numbers taken and given back in a fixed pseudo-random order, negative ones
// and those at the ends of the int32 range too, each answer checked against a
// scan from the start over the numbers taken.
TEST(SoundFreeNumbers, TheLowestFreeIsWhatAScanFromTheStartFinds) {
    const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX};
    murrin::CSoundNumbers numbers;
    std::set<int32_t> taken;
    const auto scan = [&taken](int32_t from, int32_t to) {
        for (int64_t n = from; n < to; ++n)
            if (taken.count(static_cast<int32_t>(n)) == 0) return static_cast<int32_t>(n);
        return 0;
    };
    uint32_t seed = 777;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int step = 0; step < 6000; ++step) {
        const uint32_t pick = next(40);
        const int32_t number = pick < 4 ? edges[pick] : static_cast<int32_t>(pick) - 12;
        if (next(3) != 0) {
            numbers.Take(number);
            taken.insert(number);
        } else {
            numbers.Give(number);
            taken.erase(number);
        }
        for (const int32_t from : {-12, -3, 0, 1, 7, 27, INT32_MIN, INT32_MAX - 2}) {
            const int32_t to = from >= INT32_MAX - 2 ? INT32_MAX : (from == INT32_MIN ? INT32_MIN + 3 : from + 20);
            ASSERT_EQ(numbers.LowestFree(from, to), scan(from, to)) << "step " << step << ", from " << from;
        }
    }
}

class SoundSets : public ::testing::Test {
protected:
    void SetUp() override {
        f.WriteArchive("codeSound.qpk", {{"click", AsText(ToneWav(1000))}, {"pop", AsText(ToneWav(1000))}});
        ASSERT_TRUE(f.Start());
    }
    size_t Channels() { return f.Player().Channels().Count(); }

    CSoundEngineFixture f;
};

TEST_F(SoundSets, RetriggerIntervalRefusesYoungRestartsThenOverlaps) {
    ASSERT_TRUE(f.Player().ConfigureSet(1, 500, true));
    ASSERT_TRUE(f.Player().PlayMulti(1, "click", ""));
    ASSERT_TRUE(WaitUntil([&] { return f.device.Playing() == 1; }));
    f.device.Advance(100);
    EXPECT_FALSE(f.Player().PlayMulti(1, "click", ""));
    EXPECT_EQ(Channels(), 1u);
    f.device.Advance(450);
    ASSERT_TRUE(f.Player().PlayMulti(1, "click", ""));
    EXPECT_EQ(Channels(), 2u);
    EXPECT_TRUE(f.Player().IsMultiChannelSetPlaying(1));
}

TEST_F(SoundSets, WithoutOverlapTheSoundsChannelRestartsAndIdleOnesGo) {
    ASSERT_TRUE(f.Player().ConfigureSet(2, 500, false));
    ASSERT_TRUE(f.Player().PlayMulti(2, "pop", ""));
    ASSERT_TRUE(f.Player().PlayMulti(2, "click", ""));
    ASSERT_TRUE(WaitUntil([&] { return f.device.Playing() == 2; }));
    f.device.Advance(600);
    EXPECT_EQ(Channels(), 2u);
    ASSERT_TRUE(f.Player().PlayMulti(2, "click", ""));
    EXPECT_EQ(Channels(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return f.device.Playing() == 2; }));
    // Both end; the next start keeps the sound's own channel and drops the other.
    f.device.Advance(1100);
    ASSERT_TRUE(WaitUntil([&] { return !f.Player().IsMultiChannelSetPlaying(2); }));
    ASSERT_TRUE(f.Player().PlayMulti(2, "click", ""));
    EXPECT_EQ(Channels(), 1u);
}

// How often the log holds the text (UTF-8 here, the code page there).
size_t Occurrences(const std::string& log, const std::string& utf8) {
    const std::string text = platform::text::Utf8ToCodePageLossy(utf8);
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// A set holds at most kMaxMultiChannels sounds that play; a start past them
// is refused with one line for the run of refusals, and once they end the
// set starts sounds again. Sounds started by name and from memory alike.
TEST(SoundSetLimit, AFullSetRefusesStartsWithOneLineARunUntilItsSoundsEnd) {
    constexpr size_t kMax = murrin::kMaxMultiChannels;
    std::vector<std::pair<std::string, std::string>> members;
    std::vector<std::vector<uint8_t>> images;
    for (size_t i = 0; i <= kMax; ++i) {
        images.push_back(ToneWav(100, 300.0 + static_cast<double>(i)));
        members.emplace_back("s" + std::to_string(i), AsText(images.back()));
    }
    struct SCase {
        const char* what;
        std::function<bool(murrin::CSoundPlayer&, size_t)> start;
        const char* shown;
    };
    const SCase cases[] = {
        {"by name", [](murrin::CSoundPlayer& p, size_t i) { return p.PlayMulti(5, "s" + std::to_string(i), ""); },
         "s64"},
        {"from memory",
         [&](murrin::CSoundPlayer& p, size_t i) {
             return p.PlayMemoryMulti(5, images[i].data(), static_cast<int32_t>(images[i].size()), 0,
                                      "m" + std::to_string(i));
         },
         "m64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSoundEngineFixture f;
        f.WriteArchive("codeSound.qpk", members);
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(f.Player().ConfigureSet(5, 50, true));
        const auto lines = [&] { return Occurrences(f.capture.Log(), "個のサウンドを鳴らしているため"); };
        for (size_t i = 0; i < kMax; ++i) ASSERT_TRUE(c.start(f.Player(), i)) << i;
        EXPECT_EQ(f.Player().Channels().Count(), kMax);
        EXPECT_EQ(lines(), 0u);
        EXPECT_FALSE(c.start(f.Player(), kMax));
        EXPECT_FALSE(c.start(f.Player(), kMax));
        EXPECT_EQ(f.Player().Channels().Count(), kMax);
        EXPECT_EQ(lines(), 1u) << f.capture.Log();
        EXPECT_NE(f.capture.Log().find(c.shown), std::string::npos) << f.capture.Log();
        ASSERT_TRUE(WaitUntil([&] { return f.device.Playing() == kMax; }));
        f.device.Advance(200);
        ASSERT_TRUE(WaitUntil([&] { return !f.Player().IsMultiChannelSetPlaying(5); }));
        // The idle ones go as the next sound starts.
        ASSERT_TRUE(c.start(f.Player(), kMax));
        EXPECT_EQ(f.Player().Channels().Count(), 1u);
        for (size_t i = 0; i + 1 < kMax; ++i) ASSERT_TRUE(c.start(f.Player(), i)) << i;
        EXPECT_FALSE(c.start(f.Player(), kMax - 1));
        EXPECT_EQ(lines(), 2u) << f.capture.Log();
    }
}

// What a set's sounds hold whole together stays within its bytes: a start
// whose sound would pass them is refused with one line a run, while smaller
// ones that fit still start, and once a sound ends its room is free again.
TEST(SoundSetLimit, SoundsHeldWholeTogetherStayWithinTheSetsBytes) {
    constexpr uint32_t kMiB = 1u << 20;
    const auto silence = [](uint32_t bytes) {
        soundtools::SWavSpec spec;
        spec.pcm.assign(bytes, 0);
        return spec;
    };
    // 34 MiB fits, 34 MiB more would pass 64 MiB, 20 MiB more fits.
    const std::vector<std::vector<uint8_t>> images{soundtools::MakeWav(silence(34 * kMiB)),
                                                   soundtools::MakeWav(silence(34 * kMiB)),
                                                   soundtools::MakeWav(silence(20 * kMiB))};
    ASSERT_EQ(murrin::kMaxMultiChannelBytes, uint64_t{64} * kMiB);
    CSoundEngineFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(f.Player().ConfigureSet(5, 50, true));
    const auto start = [&](size_t i) {
        return f.Player().PlayMemoryMulti(5, images[i].data(), static_cast<int32_t>(images[i].size()), 0,
                                          "w" + std::to_string(i));
    };
    const auto lines = [&] { return Occurrences(f.capture.Log(), "バイトを超えるため"); };
    ASSERT_TRUE(start(0));
    EXPECT_FALSE(start(1));
    EXPECT_FALSE(start(1));
    EXPECT_EQ(lines(), 1u) << f.capture.Log();
    EXPECT_NE(f.capture.Log().find("w1"), std::string::npos) << f.capture.Log();
    ASSERT_TRUE(start(2));
    ASSERT_TRUE(WaitUntil([&] { return f.device.Playing() == 2; }));
    // Once both end (202 s), the second fits, and the first then does not.
    for (int second = 0; second < 203; ++second) {
        f.device.Advance(1000);
        f.device.Output().ClearSamples();
    }
    ASSERT_TRUE(WaitUntil([&] { return !f.Player().IsMultiChannelSetPlaying(5); }));
    ASSERT_TRUE(start(1));
    EXPECT_FALSE(start(0));
    EXPECT_EQ(lines(), 2u) << f.capture.Log();
}

// Each start of a set decodes its sound whole, and an Ogg's decoder makes
// the codebooks its headers state, megabytes from a few hundred bytes:
// names of one such sound started together count those books in the set's
// bytes with their sounds, so as many start as fit and the next is refused
// with the set's line, and starts again once the others have ended.
TEST(SoundSetLimit, WhatEachStartsDecoderMakesCountsInTheSetsBytes) {
    const std::vector<uint8_t> ogg = soundtools::MakeOggOfDenseBooks(uint64_t{6} << 20, 4096);
    common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    const auto source = murrin::CreateSoundData(ogg.data(), static_cast<uint32_t>(ogg.size()), format.Get());
    ASSERT_TRUE(source.IsValid());
    const uint64_t books = murrin::VorbisCodebookCost(ogg.data(), ogg.size()).bytes;
    const uint64_t each = books + murrin::BelievedSize(*source.Get());
    ASSERT_GT(books, uint64_t{3} << 20);
    const size_t fit = static_cast<size_t>(murrin::kMaxMultiChannelBytes / each);
    ASSERT_GE(fit, 2u);
    ASSERT_LT(fit, murrin::kMaxMultiChannels);
    std::vector<std::pair<std::string, std::string>> members;
    for (size_t i = 0; i <= fit; ++i) members.emplace_back("d" + std::to_string(i), AsText(ogg));
    CSoundEngineFixture f;
    f.WriteArchive("codeSound.qpk", members);
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(f.Player().ConfigureSet(5, 50, true));
    const auto start = [&](size_t i) { return f.Player().PlayMulti(5, "d" + std::to_string(i), ""); };
    const auto lines = [&] { return Occurrences(f.capture.Log(), "バイトを超えるため"); };
    for (size_t i = 0; i < fit; ++i) ASSERT_TRUE(start(i)) << i;
    EXPECT_EQ(lines(), 0u) << f.capture.Log();
    EXPECT_FALSE(start(fit));
    EXPECT_EQ(lines(), 1u) << f.capture.Log();
    EXPECT_NE(f.capture.Log().find("d" + std::to_string(fit)), std::string::npos) << f.capture.Log();
    ASSERT_TRUE(WaitUntil([&] { return f.device.Playing() == fit; }));
    f.device.Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return !f.Player().IsMultiChannelSetPlaying(5); }));
    EXPECT_TRUE(start(fit));
}

TEST_F(SoundSets, ClearAndSetQueries) {
    EXPECT_FALSE(f.Player().ClearMultiChannelSet(7));
    EXPECT_FALSE(f.Player().SetExists(7));
    EXPECT_EQ(f.Player().GetFreeSetNumber(7, 9), 7);
    ASSERT_TRUE(f.Player().PlayMulti(7, "click", ""));
    EXPECT_TRUE(f.Player().SetExists(7));
    EXPECT_EQ(f.Player().GetFreeSetNumber(7, 9), 8);
    EXPECT_FALSE(f.Player().PlayMulti(7, "missing", ""));
    EXPECT_TRUE(f.Player().ClearMultiChannelSet(7));
    EXPECT_EQ(Channels(), 0u);
    EXPECT_TRUE(f.Player().SetExists(7));
    const auto wav = ToneWav(100);
    EXPECT_FALSE(f.Player().PlayMemoryMulti(8, wav.data(), 0, 0));
    EXPECT_FALSE(f.Player().SetExists(8));
    EXPECT_TRUE(f.Player().PlayMemoryMulti(8, wav.data(), static_cast<int32_t>(wav.size()), 0));
    EXPECT_EQ(Channels(), 1u);
}

// A script making a set and a numbered channel for each of many rows, each at
// the lowest free number, then letting the channels go in the order made:
// each call looks for one number or one channel, where a scan from the first
// number asked about every one taken and a release searched every channel.
TEST_F(SoundSets, ManySetsAndChannelsAtTheLowestFreeNumbersCostALookEach) {
    constexpr int32_t kCount = 2048;
    const uint64_t numbers = murrin::SoundNumbersLookedAt();
    const uint64_t channels = murrin::SoundChannelsLookedAt();
    for (int32_t i = 1; i <= kCount; ++i) {
        const int32_t set = f.Player().GetFreeSetNumber(1, INT32_MAX);
        ASSERT_EQ(set, i);
        ASSERT_TRUE(f.Player().ConfigureSet(set, 0, true));
        const int32_t channel = f.Player().GetFreeChannelNumber(1, INT32_MAX);
        ASSERT_EQ(channel, i);
        EXPECT_FALSE(f.Player().PrepareByName(channel, "missing", "", false));
    }
    EXPECT_EQ(Channels(), static_cast<size_t>(kCount));
    // A channel let go frees its number for the next ask.
    ASSERT_TRUE(f.Player().ReleaseChannel(kCount / 2));
    EXPECT_EQ(f.Player().GetFreeChannelNumber(1, INT32_MAX), kCount / 2);
    for (int32_t i = 1; i <= kCount; ++i) EXPECT_EQ(f.Player().ReleaseChannel(i), i != kCount / 2) << i;
    EXPECT_EQ(Channels(), 0u);
    EXPECT_EQ(f.Player().GetFreeChannelNumber(1, INT32_MAX), 1);
    EXPECT_EQ(f.Player().GetFreeSetNumber(1, INT32_MAX), kCount + 1);
    EXPECT_LE(murrin::SoundNumbersLookedAt() - numbers, uint64_t{2} * kCount + 8);
    EXPECT_LE(murrin::SoundChannelsLookedAt() - channels, uint64_t{2} * kCount);
}

TEST_F(SoundSets, NumberedChannelsAndTheirSnapshot) {
    EXPECT_FALSE(f.Player().ReleaseChannel(3));
    EXPECT_EQ(f.Player().GetFreeChannelNumber(5, 5), 0);
    ASSERT_TRUE(f.Player().PrepareByName(5, "click", "", false));
    ASSERT_TRUE(f.Player().PrepareByName(6, "pop", "", true));
    EXPECT_EQ(f.Player().GetFreeChannelNumber(5, 8), 7);
    ASSERT_TRUE(f.Player().PrepareByName(7, "pop", "", true));
    EXPECT_EQ(f.Player().GetFreeChannelNumber(5, 8), 0);
    EXPECT_EQ(f.Player().GetFreeChannelNumber(8, 5), 0);
    ASSERT_TRUE(f.Player().PlayMulti(4, "click", ""));
    std::vector<murrin::SSoundChannelState> states;
    f.Player().RecordChannelEvents(states);
    f.Player().RecordMultiChannelEvents(states);
    ASSERT_EQ(states.size(), 4u);
    int numbered = 0;
    for (const auto& s : states) {
        numbered += s.kind;
        if (s.kind == 0) {
            EXPECT_EQ(s.number, 4);
            EXPECT_EQ(s.name, "click");
            EXPECT_EQ(s.group, 2);
            EXPECT_EQ(s.length, 1000);
        }
    }
    EXPECT_EQ(numbered, 3);
    EXPECT_TRUE(f.Player().ReleaseChannel(6));
    EXPECT_FALSE(f.Player().ChannelExists(6));
    EXPECT_EQ(Channels(), 3u);
}

}  // namespace

namespace {

// A 16-bit stereo WAV of 10 ms at the rate, stating the data size given (0:
// what it holds).
std::vector<uint8_t> StatedWav(int32_t rate, int64_t statedDataSize) {
    soundtools::SWavSpec spec;
    spec.samplesPerSec = rate;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, static_cast<uint32_t>(rate / 100), rate, 2, 16);
    if (statedDataSize != 0) spec.statedDataSize = statedDataSize;
    return soundtools::MakeWav(spec);
}

}  // namespace

// A flat's sound layer starts its sound at every lap, a part its click at
// every click: what a load refuses, or holds to what the file holds, is told
// once a name however often it starts, for every channel of the engine,
// numbered or of a set, and again once the name loaded with nothing to tell.
TEST(SoundLoadLines, WhatALoadTellsIsToldOnceANameUntilItLoadsCleanly) {
    const std::vector<uint8_t> clean = StatedWav(44100, 0);
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        bool plays;
        const char* said;
    } cases[] = {
        {"a format no buffer plays", StatedWav(48000, 0), false, "は再生できません"},
        {"a claim past its data", StatedWav(44100, 0x0FFFFFFC), true, "しかないため"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSoundEngineFixture f;
        f.WriteArchive("codeSound.qpk", {{"se_named", AsText(c.image)}});
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(f.Player().ConfigureSet(5, 0, true));
        const auto lines = [&](const char* name) {
            return Occurrences(f.capture.Log(), std::string("【") + name + "】");
        };
        const auto fromMemory = [&](const std::vector<uint8_t>& image, const char* name) {
            return f.Player().PlayMemoryMulti(5, image.data(), static_cast<int32_t>(image.size()), 0, name);
        };
        for (int lap = 0; lap < 8; ++lap) {
            EXPECT_EQ(fromMemory(c.image, "se_layer"), c.plays) << lap;
            EXPECT_EQ(f.Player().PrepareByName(lap % 2, "se_named", "", false), c.plays) << lap;
            EXPECT_EQ(f.Player().PlayMulti(6, "se_named", ""), c.plays) << lap;
        }
        EXPECT_EQ(lines("se_layer"), 1u) << f.capture.Log();
        EXPECT_EQ(lines("se_named"), 1u) << f.capture.Log();
        EXPECT_EQ(Occurrences(f.capture.Log(), c.said), 2u) << f.capture.Log();
        // Another name is told for itself.
        EXPECT_EQ(fromMemory(c.image, "se_other"), c.plays);
        EXPECT_EQ(lines("se_other"), 1u) << f.capture.Log();
        // The name loads with nothing to tell: its next refusal is news.
        EXPECT_TRUE(fromMemory(clean, "se_layer"));
        EXPECT_EQ(fromMemory(c.image, "se_layer"), c.plays);
        EXPECT_EQ(fromMemory(c.image, "se_layer"), c.plays);
        EXPECT_EQ(lines("se_layer"), 2u) << f.capture.Log();
    }
}
