#include "sound/decoded_sounds.h"

#include <memory>
#include <string>
#include <vector>

#include "exdata/define_tree.h"
#include "exdata/main_ex_file.h"
#include "filter_test_support.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"
#include "tools/qpk/memory_archive.h"

#include <gtest/gtest.h>

namespace {

using murrin::CDecodedSounds;
using murrin::kKeptDecodedBytes;
using murrin::kKeptDecodedSoundBytes;
using murrin::kKeptDecodedSounds;

// A WAV of this many bytes of mono 16-bit PCM, each sample its index.
std::vector<uint8_t> CountingWav(size_t pcmBytes) {
    soundtools::SWavSpec spec;
    spec.channels = 1;
    spec.pcm.resize(pcmBytes);
    for (size_t i = 0; i < pcmBytes; ++i) spec.pcm[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return soundtools::MakeWav(spec);
}

common::CInterfacePtr<ISoundData> SourceOf(const std::vector<uint8_t>& image) {
    common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    return murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), format.Get());
}

// Reads a source front to back in steps, as a buffer's fill does.
std::vector<uint8_t> ReadWhole(ISoundData& source) {
    std::vector<uint8_t> all, step(65536);
    const uint32_t size = murrin::BelievedSize(source);
    while (all.size() < size) {
        uint32_t delivered = 0;
        const auto want = static_cast<uint32_t>(std::min<size_t>(step.size(), size - all.size()));
        const bool read = source.Read(step.data(), want, &delivered);
        all.insert(all.end(), step.begin(), step.begin() + delivered);
        if (!read || delivered < want) break;
    }
    return all;
}

murrin::SDecodedSoundKey KeyOf(const std::string& place) {
    return murrin::SDecodedSoundKey{place, 1, 2, "", 0};
}

// What a fill read whole is kept and read back as it was decoded, for a
// sound of the most bytes kept; a frame more is decoded at every load, and
// never recorded.
TEST(DecodedSounds, ASoundOfTheMostBytesKeptIsKeptAndOneFrameMoreIsNot) {
    const struct {
        size_t bytes;
        bool kept;
    } cases[] = {{4096, true}, {kKeptDecodedSoundBytes, true}, {kKeptDecodedSoundBytes + 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8_t> wav = CountingWav(c.bytes);
        auto sounds = std::make_shared<CDecodedSounds>();
        const auto fresh = SourceOf(wav);
        const std::vector<uint8_t> decoded = ReadWhole(*fresh.Get());
        ASSERT_EQ(decoded.size(), c.bytes);
        for (int load = 0; load < 3; ++load) {
            const auto source = SourceOf(wav);
            const auto served = sounds->Serve(source.Get(), KeyOf("se"));
            EXPECT_EQ(served.Get() == source.Get(), !c.kept);
            EXPECT_EQ(served->GetSize(), c.bytes);
            EXPECT_TRUE(ReadWhole(*served.Get()) == decoded);
        }
        EXPECT_EQ(sounds->Decodings(), c.kept ? 1u : 0u);
        EXPECT_EQ(sounds->KeptCount(), c.kept ? 1u : 0u);
        EXPECT_EQ(sounds->KeptBytes(), c.kept ? c.bytes : 0u);
    }
}

// The sounds kept together stay within their bytes and their count, the
// least recently served forgotten first.
TEST(DecodedSounds, SoundsKeptTogetherStayWithinTheirBytesAndCount) {
    const struct {
        size_t bytes;
        size_t sounds;
        size_t kept;
    } cases[] = {{kKeptDecodedSoundBytes, kKeptDecodedBytes / kKeptDecodedSoundBytes + 1,
                  kKeptDecodedBytes / kKeptDecodedSoundBytes},
                 {4096, kKeptDecodedSounds + 1, kKeptDecodedSounds}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8_t> wav = CountingWav(c.bytes);
        auto sounds = std::make_shared<CDecodedSounds>();
        for (size_t i = 0; i < c.sounds; ++i) {
            const auto source = SourceOf(wav);
            ReadWhole(*sounds->Serve(source.Get(), KeyOf(std::to_string(i))).Get());
            // The first is served again before the last comes: it stays.
            if (i + 1 == c.sounds - 1) ReadWhole(*sounds->Serve(source.Get(), KeyOf("0")).Get());
        }
        EXPECT_EQ(sounds->KeptCount(), c.kept);
        EXPECT_LE(sounds->KeptBytes(), kKeptDecodedBytes);
        EXPECT_EQ(sounds->KeptBytes(), c.kept * c.bytes);
        const uint64_t decodings = sounds->Decodings();
        const auto source = SourceOf(wav);
        ReadWhole(*sounds->Serve(source.Get(), KeyOf("0")).Get());
        EXPECT_EQ(sounds->Decodings(), decodings);
        ReadWhole(*sounds->Serve(source.Get(), KeyOf("1")).Get());
        EXPECT_EQ(sounds->Decodings(), decodings + 1);
    }
}

// What the engine mixes of "tones" on channel 2 through the filter, while
// the decoding kept is counted.
std::vector<int16_t> MixOf(soundenginetest::CSoundEngineFixture& f, const std::string& filter) {
    std::vector<int16_t> mix = soundenginetest::PreparedMix(f, 2, "tones", filter, 30);
    // Letting the channel go waits for its fill, which keeps what it decoded.
    f.Player().ReleaseChannel(2);
    return mix;
}

// A script preparing a sound held whole every frame decoded it, through its
// chain, at every Prepare: what it decoded to is kept for its bytes and the
// chain as it stands, plays as a fresh decoding does, and is decoded again
// when the bytes or the chain's definition change.
TEST(DecodedSounds, ASoundHeldWholeIsDecodedOnceForItsBytesAndItsChain) {
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    // A low-pass chain "LowCut" at this frequency.
    const auto lowPass = [](const char* freq) {
        const std::string head = "Ｅ＿语音加工\n* LowCut\n** lp\n";
        const std::string kind = "*** 种类 = \"ローパスフィルタ\"\n";
        return filtertest::EffectText(head + kind + "*** freq = " + freq + "\n*** qFactor = 0.7071\n");
    };
    const auto lowCut = lowPass("1000.0");
    mainexfile::GetMainEXFile()->AddFront(lowCut.Get());
    {
        soundenginetest::CSoundEngineFixture f;
        soundtools::SWavSpec spec;
        spec.pcm = soundtools::MakeTonePcm(440, 8000, 22050, 44100, 2, 16);
        const auto wav = soundtools::MakeWav(spec);
        f.WriteArchive("codeSound.qpk", {{"tones", soundenginetest::AsText(wav)}});
        ASSERT_TRUE(f.Start());
        const murrin::CDecodedSounds& decoded = f.Player().DecodedSounds();
        const auto plain = MixOf(f, "");
        const auto cut = MixOf(f, "LowCut");
        ASSERT_GE(plain.size(), 2u * 4410);
        EXPECT_NE(plain, cut);
        EXPECT_EQ(decoded.Decodings(), 2u);
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(MixOf(f, ""), plain);
            EXPECT_EQ(MixOf(f, "LowCut"), cut);
        }
        EXPECT_EQ(decoded.Decodings(), 2u);
        EXPECT_EQ(f.Player().PrepareByName(3, "tones", "", true), true);
        EXPECT_EQ(decoded.Decodings(), 2u);

        // Another definition the name finds first, and any change to the
        // definitions: decoded again.
        const auto other = lowPass("200.0");
        mainexfile::GetMainEXFile()->AddFront(other.Get());
        EXPECT_NE(MixOf(f, "LowCut"), cut);
        EXPECT_EQ(decoded.Decodings(), 3u);
        exfile::CountDefinitionChange();
        MixOf(f, "LowCut");
        EXPECT_EQ(decoded.Decodings(), 4u);
        EXPECT_EQ(MixOf(f, ""), plain);
        EXPECT_EQ(decoded.Decodings(), 4u);

        // Other bytes of the same size under the name (another archive).
        std::vector<uint8_t> louder = wav;
        for (size_t i = 44; i + 1 < louder.size(); i += 2) louder[i] = static_cast<uint8_t>(louder[i] ^ 0x40);
        common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive);
        archive->Add("tones", louder);
        f.Player().Index().SetArchive(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef));
        EXPECT_NE(MixOf(f, ""), plain);
        EXPECT_EQ(decoded.Decodings(), 5u);
    }
    mainexfile::DestroyMainEXFile();
}

}  // namespace
