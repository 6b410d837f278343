#include "foundation/compression.h"
#include "platform/audio/flushed_subnormals.h"
#include "sound/sound_data.h"
#include "sound/sound_data_filtered.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_data_wav.h"
#include "support/audio_analysis.h"
#include "support/temp_dir.h"
#include "tools/sound/dense_books_ogg.h"
#include "tools/sound/sound_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using common::CInterfacePtr;
using murrin::CSoundDataFiltered;
using murrin::CSoundDataOgg;
using murrin::CSoundDataWav;
using murrin::CWaveFormat;
using soundtools::MakeWav;
using soundtools::SWavSpec;

std::vector<uint8_t> SourceBytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> ReadAllIn(ISoundData& source, uint32_t step) {
    std::vector<uint8_t> out, chunk(step);
    uint32_t got = 0;
    while (source.Read(chunk.data(), step, &got) && got > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    return out;
}

// ---- Conversions

TEST(SoundWaveFormat, MillisecondAndByteConversions) {
    struct SCase {
        int32_t channels, rate, bits, blockAlign, avgBytes;
        uint32_t ms, toBytes, bytes, toMs, toMsUp;
    };
    const SCase cases[] = {
        {2, 44100, 16, 4, 176400, 1000, 176400, 176400, 1000, 1000},
        {2, 44100, 16, 4, 176400, 10, 1764, 176399, 999, 1000},  // a partial frame rounds up
        {1, 22050, 8, 1, 22050, 3, 66, 22051, 1000, 1000},
        {1, 22050, 16, 2, 0, 1, 44, 44100, 1000, 1000},  // no average: rounded up
        {2, 0, 16, 4, 0, 1000, 176400, 4, 0, 0},          // rate 0 counts as 44100
        {0, 44100, 0, 0, 0, 1000, 176400, 8, 0, 0},       // no frame size: 4 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << "Hz " << c.bits << "bit " << c.ms << "ms");
        CWaveFormat f;
        f.SetChannels(c.channels);
        f.SetSamplesPerSec(c.rate);
        f.SetBitsPerSample(c.bits);
        f.SetBlockAlign(c.blockAlign);
        f.SetAvgBytesPerSec(c.avgBytes);
        EXPECT_EQ(murrin::MsToBytes(f, c.ms), c.toBytes);
        EXPECT_EQ(murrin::BytesToMs(f, c.bytes), c.toMs);
        EXPECT_EQ(murrin::BytesToMsRoundUp(f, c.bytes), c.toMsUp);
    }
    CWaveFormat f;
    f.SetBitsPerSample(16);
    f.SetChannels(2);
    EXPECT_EQ(murrin::GetFrameBytes(f), 4u);  // block align 0: from bits and channels
}

// ---- WAV

// What a holder may keep as refused for the file that gave the bytes: only
// what the bytes alone refuse, at the codebooks' bounds and past them, and a
// WAV whose header no channel takes.
TEST(SoundImage, RefusedOnlyForNoSoundFormatOrBooksPastTheirLimits) {
    const soundtools::SVorbisBook small;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool refused;
    } cases[] = {
        {"seven bytes", {'R', 'I', 'F', 'F', 1, 2, 3}, true},
        {"a megabyte of no format", std::vector<uint8_t>(size_t(1) << 20, 'X'), true},
        {"a WAV", MakeWav(SWavSpec{}), false},
        {"a WAV at 22050 Hz, one channel of 8 bits", MakeWav(SWavSpec{1, 1, 22050, 8, {0x80}}), false},
        {"a WAV at 48000 Hz", MakeWav(SWavSpec{1, 2, 48000, 16, {}}), true},
        {"a WAV of three channels", MakeWav(SWavSpec{1, 3, 44100, 16, {}}), true},
        {"a WAV of 24 bits", MakeWav(SWavSpec{1, 2, 44100, 24, {}}), true},
        {"a WAV of no chunk it reads", {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 'j', 'u', 'n', 'k', 0, 0,
                                        0, 0},
         true},
        {"an Ogg", soundtools::MakeOggOfBooks({small}), false},
        {"books at their bytes", soundtools::MakeOggOfDenseBooks(murrin::kVorbisCodebookBytes), false},
        {"books past their bytes", soundtools::MakeOggOfDenseBooks(2 * murrin::kVorbisCodebookBytes), true},
        {"a book at its entries", soundtools::MakeOggOfBooks({small, {1, murrin::kVorbisBookEntries, true, 0}}), false},
        {"a book past its entries",
         soundtools::MakeOggOfBooks({small, {1, murrin::kVorbisBookEntries + 1, true, 0}}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(murrin::SoundImageRefused(c.bytes.data(), uint32_t(c.bytes.size())), c.refused) << c.what;
}

TEST(SoundWav, MemoryImagesAcceptedAndRefused) {
    const std::vector<uint8_t> pcm = {1, 2, 3, 4, 5, 6, 7, 8};
    SWavSpec plain;
    plain.pcm = pcm;
    SWavSpec list = plain;
    list.listChunk = true;
    SWavSpec dataFirst = plain;
    dataFirst.dataBeforeFmt = true;
    SWavSpec fmt18 = plain;
    fmt18.fmtSize = 18;
    SWavSpec sampled = plain;
    sampled.smplLoop = true;
    struct SCase {
        const char* name;
        std::vector<uint8_t> image;
        bool opens;
        uint32_t size;
        int32_t channels;
    };
    const SCase cases[] = {
        {"plain", MakeWav(plain), true, 8, 2},
        {"odd LIST chunk skipped without a pad byte", MakeWav(list), true, 8, 2},
        {"smpl chunk skipped", MakeWav(sampled), true, 8, 2},
        {"data before fmt: zero format", MakeWav(dataFirst), true, 8, 0},
        {"fmt of 18 bytes refused", MakeWav(fmt18), false, 0, 0},
        {"12 bytes", SourceBytes(std::string("RIFF\0\0\0\0WAVE", 12)), false, 0, 0},
        {"16 bytes", SourceBytes(std::string("RIFF\0\0\0\0WAVEdata", 16)), false, 0, 0},
        {"not WAVE", SourceBytes(std::string("RIFF\0\0\0\0AVI data\0\0\0\0", 20)), false, 0, 0},
        {"no data chunk", SourceBytes(std::string("RIFF\0\0\0\0WAVEjunk\0\0\0\0", 20)), false, 0, 0},
        {"chunk size beyond the image", SourceBytes(std::string("RIFF\0\0\0\0WAVEjunk\xff\xff\xff\x7f", 20)), false, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInterfacePtr<ISoundData> wav(new CSoundDataWav());
        ASSERT_EQ(wav->OpenMemory(c.image.data(), static_cast<uint32_t>(c.image.size())), c.opens);
        EXPECT_EQ(wav->IsOpen(), c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(wav->GetSize(), c.size);
        CWaveFormat f;
        ASSERT_TRUE(wav->GetFormat(&f));
        EXPECT_EQ(f.GetChannels(), c.channels);
        EXPECT_EQ(ReadAllIn(*wav.Get(), 3), pcm);
    }
}

TEST(SoundWav, StatedDataSizeBeyondTheImageOpensAndTheFirstReadFails) {
    // 20 bytes: the header and a "data" id with its size, nothing more.
    const auto image = SourceBytes(std::string("RIFF\x0c\0\0\0WAVEdata\x00\x10\0\0", 20));
    CInterfacePtr<ISoundData> wav(new CSoundDataWav());
    ASSERT_TRUE(wav->OpenMemory(image.data(), 20));
    EXPECT_EQ(wav->GetSize(), 4096u);
    uint8_t out[16];
    uint32_t got = 77;
    EXPECT_FALSE(wav->Read(out, 16, &got));
    EXPECT_EQ(got, 0u);
    // Truncated PCM: reads up to the real end work, the one past it fails.
    SWavSpec cut;
    cut.pcm = std::vector<uint8_t>(100, 9);
    cut.keepDataBytes = 60;
    const auto cutImage = MakeWav(cut);
    ASSERT_TRUE(wav->OpenMemory(cutImage.data(), static_cast<uint32_t>(cutImage.size())));
    EXPECT_EQ(wav->GetSize(), 100u);
    EXPECT_TRUE(wav->Read(out, 16, &got));
    EXPECT_EQ(got, 16u);
    EXPECT_TRUE(wav->Seek(50));
    EXPECT_FALSE(wav->Read(out, 16, &got));
    EXPECT_EQ(got, 0u);
}

TEST(SoundWav, ReadSeekAndPositionFromMemoryAndFile) {
    SWavSpec spec;
    spec.channels = 1;
    spec.bitsPerSample = 8;
    spec.samplesPerSec = 22050;
    for (int i = 0; i < 50; ++i) spec.pcm.push_back(static_cast<uint8_t>(i));
    const auto image = MakeWav(spec);
    testsupport::CTempDir dir;
    dir.WriteFile("tone.wav", std::string(image.begin(), image.end()));
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        CInterfacePtr<ISoundData> wav(new CSoundDataWav());
        ASSERT_TRUE(fromFile ? wav->Open(dir.Internal("tone.wav").c_str(), 0, 0xFFFFFFFFu)
                             : wav->OpenMemory(image.data(), static_cast<uint32_t>(image.size())));
        CWaveFormat f;
        ASSERT_TRUE(wav->GetFormat(&f));
        EXPECT_EQ(f.GetFormatTag(), 1);
        EXPECT_EQ(f.GetSamplesPerSec(), 22050);
        EXPECT_EQ(f.GetBitsPerSample(), 8);
        EXPECT_EQ(wav->GetPosition(), 0);
        uint8_t out[64];
        uint32_t got = 0;
        ASSERT_TRUE(wav->Read(out, 10, &got));
        EXPECT_EQ(got, 10u);
        EXPECT_EQ(out[9], 9);
        ASSERT_TRUE(wav->Seek(45));
        EXPECT_EQ(wav->GetPosition(), 45);
        // A request larger than the rest delivers the rest.
        ASSERT_TRUE(wav->Read(out, 64, &got));
        EXPECT_EQ(got, 5u);
        EXPECT_EQ(out[0], 45);
        // At the end: false, nothing.
        EXPECT_FALSE(wav->Read(out, 64, &got));
        EXPECT_EQ(got, 0u);
        EXPECT_FALSE(wav->Seek(50));
        EXPECT_TRUE(wav->Close());
        EXPECT_FALSE(wav->IsOpen());
        EXPECT_EQ(wav->GetPosition(), -1);
        EXPECT_EQ(wav->GetSize(), 0u);
        EXPECT_FALSE(wav->GetFormat(&f));
    }
    CInterfacePtr<ISoundData> missing(new CSoundDataWav());
    EXPECT_FALSE(missing->Open(dir.Internal("none.wav").c_str(), 0, 0));
}

TEST(SoundWav, DetectionAndCreation) {
    SWavSpec spec;
    spec.pcm = {1, 2, 3, 4};
    const auto wav = MakeWav(spec);
    EXPECT_EQ(murrin::DetectSoundFormat(wav.data(), static_cast<uint32_t>(wav.size())), 0);
    EXPECT_EQ(murrin::DetectSoundFormat(wav.data(), 11), -1);
    EXPECT_EQ(murrin::DetectSoundFormat("OggS and more", 13), 1);
    EXPECT_EQ(murrin::DetectSoundFormat("RIFF....AVI ....", 16), -1);
    CWaveFormat f;
    auto source = murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), &f);
    ASSERT_TRUE(source.IsValid());
    EXPECT_EQ(f.GetChannels(), 2);
    EXPECT_EQ(f.GetAvgBytesPerSec(), 176400);
    EXPECT_FALSE(murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), nullptr).IsValid());
    EXPECT_FALSE(murrin::CreateSoundData("OggS but not a stream", 21, &f).IsValid());
}

// ---- Ogg

std::vector<int16_t> OggTestSignal(uint32_t frames, uint32_t channels) {
    // A short tone, then silence: sample counts stay checkable.
    const auto tone = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 12000, frames / 2, 44100, 1, 16));
    std::vector<int16_t> out(size_t{frames} * channels, 0);
    for (uint32_t i = 0; i < frames / 2; ++i)
        for (uint32_t c = 0; c < channels; ++c) out[i * channels + c] = tone[i];
    return out;
}

TEST(SoundOgg, DeliversExactlyItsTotalForEveryRequestSize) {
    for (uint32_t channels : {1u, 2u}) {
        const uint32_t frames = 30000;
        const auto ogg = soundtools::MakeOgg(OggTestSignal(frames, channels), channels, 44100);
        ASSERT_FALSE(ogg.empty());
        std::vector<uint8_t> reference;
        for (uint32_t step : {1u, 3u, 4096u, 10000u, 1000000u}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, requests of " << step);
            CInterfacePtr<ISoundData> source(new CSoundDataOgg());
            ASSERT_TRUE(source->OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size())));
            CWaveFormat f;
            ASSERT_TRUE(source->GetFormat(&f));
            EXPECT_EQ(f.GetChannels(), static_cast<int32_t>(channels));
            EXPECT_EQ(f.GetBitsPerSample(), 16);
            EXPECT_EQ(f.GetBlockAlign(), static_cast<int32_t>(channels * 2));
            EXPECT_EQ(f.GetAvgBytesPerSec(), static_cast<int32_t>(channels * 2 * 44100));
            EXPECT_EQ(source->GetSize(), frames * channels * 2);
            const auto all = ReadAllIn(*source.Get(), step);
            EXPECT_EQ(all.size(), source->GetSize());
            EXPECT_EQ(source->GetPosition(), static_cast<int32_t>(source->GetSize()));
            if (reference.empty())
                reference = all;
            else
                EXPECT_TRUE(all == reference);
        }
        // The tone is there, the silence after it too.
        const auto pcm = soundtools::Pcm16Of(reference);
        int peak = 0;
        for (uint32_t i = 0; i < frames / 2 * channels; ++i) peak = std::max(peak, std::abs(int{pcm[i]}));
        EXPECT_NEAR(peak, 12000, 1500);
        for (size_t i = (frames * 3 / 4) * channels; i < pcm.size(); ++i) ASSERT_LE(std::abs(int{pcm[i]}), 40) << i;
    }
}

TEST(SoundOgg, SeekRestartsDecodingAtTheByte) {
    const auto ogg = soundtools::MakeOgg(OggTestSignal(20000, 2), 2, 22050);
    CInterfacePtr<ISoundData> source(new CSoundDataOgg());
    ASSERT_TRUE(source->OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size())));
    const auto all = ReadAllIn(*source.Get(), 4000);
    ASSERT_TRUE(source->Seek(4 * 5000));
    EXPECT_EQ(source->GetPosition(), 20000);
    std::vector<uint8_t> part(4000);
    uint32_t got = 0;
    ASSERT_TRUE(source->Read(part.data(), 4000, &got));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + 20000));
}

TEST(SoundOgg, StreamShorterThanDeclaredEndsWhereItsDataEnds) {
    // A page in the middle damaged: the decoder gives out there, before the
    // length that the last page declares.
    // Noise on the tone: many pages.
    auto signal = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 9000, 100000, 44100, 1, 16));
    uint32_t noise = 12345;
    for (auto& v : signal) {
        noise = noise * 1103515245u + 12345u;
        v = static_cast<int16_t>(v + static_cast<int16_t>((noise >> 16) % 4001) - 2000);
    }
    auto ogg = soundtools::MakeOgg(signal, 1, 44100);
    size_t page = ogg.size() / 3;
    while (page < ogg.size() && std::memcmp(ogg.data() + page, "OggS", 4) != 0) ++page;
    ASSERT_LT(page + 100, ogg.size());
    ogg[page + 60] ^= 0xFF;
    CInterfacePtr<ISoundData> source(new CSoundDataOgg());
    ASSERT_TRUE(source->OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size())));
    const uint32_t total = source->GetSize();
    EXPECT_EQ(total, 200000u);
    for (uint32_t step : {4096u, 300000u}) {
        ASSERT_TRUE(source->Seek(0));
        const auto all = soundtools::Pcm16Of(ReadAllIn(*source.Get(), step));
        // What decodes, and no silence made up after it.
        ASSERT_GT(all.size(), 20000u);
        ASSERT_LT(all.size() * 2, total * 3 / 4);
        EXPECT_GT(testaudio::Rms(testaudio::ChannelOf(all, 1, 0, 10000, 5000)), 6000);
        EXPECT_GT(testaudio::Rms(testaudio::ChannelOf(all, 1, 0, all.size() - 1000, 1000)), 3000);
        uint32_t got = 1;
        uint8_t more[16];
        EXPECT_FALSE(source->Read(more, sizeof(more), &got));
        EXPECT_EQ(got, 0u);
    }
    EXPECT_FALSE(source->OpenMemory(nullptr, 0));
    EXPECT_FALSE(source->OpenMemory("OggS nothing", 12));
    EXPECT_FALSE(source->IsOpen());
}

// A last page whose granule states far more than the packets before it can
// decode to is believed only as far as they go; reads end where the decoded
// sound does, with no silence made up to the stated length.
TEST(SoundOgg, ALastGranuleIsBelievedOnlyAsFarAsItsPacketsGo) {
    // Noise, so that the stream has several pages: the decoder takes the
    // first audio page's granule as the stream's start.
    std::vector<int16_t> signal(44100 * 2);
    uint32_t noise = 777;
    for (auto& v : signal) {
        noise = noise * 1103515245u + 12345u;
        v = static_cast<int16_t>(static_cast<int32_t>((noise >> 16) % 16001) - 8000);
    }
    const auto honest = soundtools::MakeOgg(signal, 2, 44100);
    ASSERT_FALSE(honest.empty());
    CInterfacePtr<ISoundData> source(new CSoundDataOgg());
    ASSERT_TRUE(source->OpenMemory(honest.data(), static_cast<uint32_t>(honest.size())));
    EXPECT_EQ(source->GetSize(), 44100u * 4);
    EXPECT_EQ(murrin::BelievedSize(*source.Get()), 44100u * 4);
    // 25 minutes stated by a 1 s stream.
    const auto forged = soundtools::OggWithLastGranule(honest, int64_t{44100} * 60 * 25);
    ASSERT_TRUE(source->OpenMemory(forged.data(), static_cast<uint32_t>(forged.size())));
    EXPECT_EQ(source->GetSize(), 44100u * 60 * 25 * 4);
    const uint32_t held = source->GetHeldSize();
    EXPECT_GE(held, 44100u * 4);
    EXPECT_LE(held, 44100u * 4 * 4) << "a packet holds at most half a long block";
    // The forged granule trims nothing from the last packet: at most one
    // block more than the honest stream.
    const auto all = ReadAllIn(*source.Get(), 4096);
    EXPECT_GE(all.size(), 44100u * 4);
    EXPECT_LE(all.size(), 44100u * 4 + 4096u * 4);
    // At the bound the granule is believed; one frame past it, the bound is.
    for (int64_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        const auto at = soundtools::OggWithLastGranule(honest, held / 4 + extra);
        ASSERT_TRUE(source->OpenMemory(at.data(), static_cast<uint32_t>(at.size())));
        EXPECT_EQ(source->GetSize(), held + static_cast<uint32_t>(extra) * 4);
        EXPECT_EQ(murrin::BelievedSize(*source.Get()), held);
    }
}

// A setup header states its codebooks in a few bytes each, and the decoder
// makes them all as it opens the stream, every link's: a book's value
// vectors (32,768 floats for each of 255 entries from 177 bytes), its length
// list (millions of entries from 13 bytes), and a sort of its entries on the
// stack. What they cost is counted from the headers first; at the budget the
// stream opens and plays, one book, entry or link more and it is refused.
TEST(SoundOgg, CodebooksPastWhatTheDecoderMayMakeAreRefusedBeforeItParsesThem) {
    const soundtools::SVorbisBook small;
    const soundtools::SVorbisBook vectors{32768, 255, false, 1};
    const auto cost = [](const std::vector<uint8_t>& ogg) { return murrin::VorbisCodebookCost(ogg.data(), ogg.size()); };
    const uint64_t base = cost(soundtools::MakeOggOfBooks({small})).bytes;
    const uint64_t perBook = cost(soundtools::MakeOggOfBooks({small, vectors})).bytes - base;
    ASSERT_GT(perBook, uint64_t{255} * 32768 * 4);
    const auto fit = static_cast<uint32_t>((murrin::kVorbisCodebookBytes - base) / perBook);
    ASSERT_GE(fit, 1u);
    // Residues classifying through a book of 65,536 entries of 16
    // dimensions: a table of 65,536 classes each, made by every decoder.
    const soundtools::SVorbisBook group{16, 65536, true, 0};
    const auto residueCost = [&](uint32_t count) {
        return cost(soundtools::MakeOggOfBooks({small, group}, 1, 8, {count, 2, 1})).bytes;
    };
    const uint64_t perResidue = residueCost(2) - residueCost(1);
    ASSERT_GT(perResidue, uint64_t{65536} * 16 * 4);
    const auto fitResidues = static_cast<uint32_t>((murrin::kVorbisCodebookBytes - residueCost(1)) / perResidue);
    ASSERT_GE(fitResidues, 1u);
    struct SCase {
        const char* what;
        std::vector<soundtools::SVorbisBook> books;
        uint32_t links;
        soundtools::SVorbisResidues residues{};
    };
    const std::vector<soundtools::SVorbisBook> fitting(fit, vectors);
    std::vector<soundtools::SVorbisBook> booksAtBudget{small}, booksPast{small};
    booksAtBudget.insert(booksAtBudget.end(), fitting.begin(), fitting.end());
    booksPast = booksAtBudget;
    booksPast.push_back(vectors);
    const SCase cases[] = {
        {"value vectors", booksAtBudget, 1},
        {"value vectors", booksPast, 1},
        {"links", {small, vectors}, fit},
        {"links", {small, vectors}, fit + 1},
        {"entries", {small, {1, murrin::kVorbisBookEntries, true, 0}}, 1},
        {"entries", {small, {1, murrin::kVorbisBookEntries + 1, true, 0}}, 1},
        {"entries listed", {small, {1, murrin::kVorbisBookEntries, false, 0}}, 1},
        {"entries listed", {small, {1, murrin::kVorbisBookEntries + 1, false, 0}}, 1},
        {"residue classes", {small, group}, 1, {1 + fitResidues, 2, 1}},
        {"residue classes", {small, group}, 1, {2 + fitResidues, 2, 1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        const bool past = i % 2 == 1;
        SCOPED_TRACE(std::string(c.what) + (past ? " past the budget" : " at the budget"));
        const auto ogg = soundtools::MakeOggOfBooks(c.books, c.links, 8, c.residues);
        ASSERT_LT(ogg.size(), 64u * 1024);
        const murrin::SVorbisBookCost counted = cost(ogg);
        EXPECT_EQ(counted.bytes > murrin::kVorbisCodebookBytes || counted.largestBook > murrin::kVorbisBookEntries, past);
        CInterfacePtr<CSoundDataOgg> source(new CSoundDataOgg());
        EXPECT_EQ(source->OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size())), !past);
        if (past) {
            EXPECT_EQ(source->RefusedCodebooks().bytes, counted.bytes);
            EXPECT_FALSE(source->IsOpen());
            // An opening kept for bytes of the same size and CRC checks them
            // no less: a CRC is easily matched.
            murrin::SOggOpening claimed;
            claimed.channels = 1;
            claimed.rate = 44100;
            claimed.fileBytes = static_cast<uint32_t>(ogg.size());
            claimed.fileCrc = quibb::ComputeCrc32(ogg.data(), ogg.size());
            CInterfacePtr<CSoundDataOgg> known(new CSoundDataOgg());
            EXPECT_FALSE(known->OpenMemoryKnown(ogg.data(), static_cast<uint32_t>(ogg.size()), claimed));
            EXPECT_EQ(known->RefusedCodebooks().bytes, counted.bytes);
        } else {
            EXPECT_GT(ReadAllIn(*source.Get(), 65536).size(), 0u);
        }
    }
    // An encoder's stream costs a sliver of the budget.
    const auto real = soundtools::MakeOgg(OggTestSignal(44100, 2), 2, 44100, 1.0f);
    EXPECT_LT(cost(real).bytes, uint64_t{1} << 20);
    EXPECT_GT(cost(real).bytes, 0u);
}

// A chained stream plays every link, from its first: the library, opening
// one whose first link's sound fits a page (a short link, an encoder's or a
// hand-made one), stood at the second link, and the first was never heard
// until a seek back.
TEST(SoundOgg, EveryLinkOfAChainedStreamIsDelivered) {
    const auto tone = soundtools::MakeOgg(OggTestSignal(3000, 1), 1, 22050);
    const auto longTone = soundtools::MakeOgg(OggTestSignal(30000, 1), 1, 22050);
    const soundtools::SVorbisBook book;
    struct SCase {
        const char* what;
        std::vector<uint8_t> ogg;
        uint32_t bytes;
    };
    const SCase cases[] = {
        {"one link", soundtools::MakeOggOfBooks({book}, 1), 1792},
        {"two silent links", soundtools::MakeOggOfBooks({book}, 2), 2 * 1792},
        {"three silent links", soundtools::MakeOggOfBooks({book}, 3), 3 * 1792},
        {"two short tones", soundtools::OggChain({tone, tone}), 2 * 6000},
        {"a short tone, then a long one", soundtools::OggChain({tone, longTone}), 6000 + 60000},
        {"a long tone, then a short one", soundtools::OggChain({longTone, tone}), 60000 + 6000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInterfacePtr<CSoundDataOgg> source(new CSoundDataOgg());
        ASSERT_TRUE(source->OpenMemory(c.ogg.data(), static_cast<uint32_t>(c.ogg.size())));
        EXPECT_EQ(source->GetSize(), c.bytes);
        const auto first = ReadAllIn(*source.Get(), 4096);
        EXPECT_EQ(first.size(), c.bytes);
        // The same after a seek back to the start.
        ASSERT_TRUE(source->Seek(0));
        EXPECT_EQ(ReadAllIn(*source.Get(), 4096), first);
    }
    // The first link heard is the short tone's own sound, not the long one's.
    CInterfacePtr<CSoundDataOgg> source(new CSoundDataOgg());
    const auto chained = soundtools::OggChain({tone, longTone});
    ASSERT_TRUE(source->OpenMemory(chained.data(), static_cast<uint32_t>(chained.size())));
    CInterfacePtr<CSoundDataOgg> alone(new CSoundDataOgg());
    ASSERT_TRUE(alone->OpenMemory(tone.data(), static_cast<uint32_t>(tone.size())));
    auto head = ReadAllIn(*source.Get(), 4096);
    head.resize(6000);
    EXPECT_EQ(head, ReadAllIn(*alone.Get(), 4096));
}

// A loop passes as a seek back to its start and a read of its length, the
// stream's loop range from a sound archive's table: each pass gives what a
// decoder sought to that start gives, and the decoder is sought once for a
// loop within what is kept, once a pass for a longer one or for places taken
// in turn.
TEST(SoundOgg, PassesOfALoopGiveWhatASeekOfTheDecoderGives) {
    const auto ogg = soundtools::MakeOgg(OggTestSignal(60000, 2), 2, 44100);
    const auto size = static_cast<uint32_t>(ogg.size());
    // What a decoder sought to `at` gives for `bytes`, read in `piece`s.
    const auto soughtFresh = [&](uint32_t at, uint32_t bytes, uint32_t piece) {
        CInterfacePtr<ISoundData> fresh(new CSoundDataOgg());
        EXPECT_TRUE(fresh->OpenMemory(ogg.data(), size));
        EXPECT_TRUE(fresh->Seek(at));
        std::vector<uint8_t> out, chunk(piece);
        uint32_t got = 0;
        while (out.size() < bytes &&
               fresh->Read(chunk.data(), std::min<uint32_t>(piece, bytes - static_cast<uint32_t>(out.size())), &got) &&
               got > 0)
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        return out;
    };
    struct SCase {
        const char* what;
        std::vector<uint32_t> starts;  // taken in turn, one a pass
        uint32_t bytes;                // a pass
        uint32_t piece;                // a read
        int32_t passes;
        uint64_t seeks;
    };
    const uint32_t total = 60000 * 4;
    const SCase cases[] = {
        {"a loop of one frame at the start", {0}, 4, 4, 300, 1},
        {"a loop in the middle read in odd pieces", {4 * 20000}, 4 * 300, 7, 20, 1},
        {"a loop as long as what is kept", {4 * 1000}, murrin::kOggReplayBytes, 4096, 4, 1},
        {"a loop longer than what is kept", {4 * 1000}, murrin::kOggReplayBytes + 4, 4096, 4, 4},
        {"a loop running past the end", {total - 4 * 50}, 4 * 100, 64, 5, 1},
        {"two places in turn", {4 * 100, 4 * 30000}, 4 * 20, 4, 6, 6},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CInterfacePtr<CSoundDataOgg> source(new CSoundDataOgg());
        ASSERT_TRUE(source->OpenMemory(ogg.data(), size));
        ASSERT_EQ(source->GetSize(), total);
        // The first read since the open comes before any seek.
        std::vector<uint8_t> opening(4096);
        uint32_t got = 0;
        ASSERT_TRUE(source->Read(opening.data(), 4096, &got));
        for (int32_t pass = 0; pass < c.passes; ++pass) {
            const uint32_t start = c.starts[static_cast<size_t>(pass) % c.starts.size()];
            const std::vector<uint8_t> expected = soughtFresh(start, c.bytes, c.piece);
            ASSERT_TRUE(source->Seek(start));
            EXPECT_EQ(source->GetPosition(), static_cast<int32_t>(start));
            std::vector<uint8_t> heard, chunk(c.piece);
            while (heard.size() < c.bytes &&
                   source->Read(chunk.data(), std::min<uint32_t>(c.piece, c.bytes - static_cast<uint32_t>(heard.size())),
                                &got) &&
                   got > 0)
                heard.insert(heard.end(), chunk.begin(), chunk.begin() + got);
            ASSERT_TRUE(heard == expected) << "pass " << pass << ": " << heard.size() << " bytes";
            EXPECT_EQ(source->GetPosition(), static_cast<int32_t>(start + heard.size())) << "pass " << pass;
        }
        EXPECT_EQ(source->GetDecoderSeekCount(), c.seeks);
    }
}

// A stream opened again from what its first open found walks no chain, and
// plays what a fresh open plays: from its start, after a seek into it, and
// back at its start, read in odd pieces. A chain whose first link fits one
// page is where the decoder's own open left its start behind.
TEST(SoundOgg, AnOpenFromWhatAnEarlierOpenFoundPlaysWhatAFreshOpenPlays) {
    const auto link = [](uint32_t frames, uint32_t channels) {
        return soundtools::MakeOgg(OggTestSignal(frames, channels), channels, 44100);
    };
    const struct {
        const char* what;
        std::vector<uint8_t> ogg;
    } cases[] = {
        {"one link", link(30000, 2)},
        {"a chain whose first link fits a page", soundtools::OggChain({link(300, 2), link(20000, 2), link(9000, 2)})},
        {"links of one and two channels", soundtools::OggChain({link(8000, 1), link(12000, 2)})},
        {"many small links", soundtools::MakeOggOfBooks({soundtools::SVorbisBook{}}, 64, 2)},
    };
    // What the source gives from where it stands, then from each place sought.
    const auto play = [](ISoundData& source) {
        std::vector<std::vector<uint8_t>> heard;
        const uint32_t size = source.GetSize();
        for (const uint32_t at : {UINT32_MAX, 0u, size / 2 / 4 * 4}) {
            if (at != UINT32_MAX) EXPECT_TRUE(source.Seek(at));
            std::vector<uint8_t> out, chunk(777 * 4);
            uint32_t got = 0;
            while (source.Read(chunk.data(), static_cast<uint32_t>(chunk.size()), &got) && got > 0)
                out.insert(out.end(), chunk.begin(), chunk.begin() + got);
            heard.push_back(std::move(out));
        }
        return heard;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.ogg.empty());
        const auto size = static_cast<uint32_t>(c.ogg.size());
        CInterfacePtr<CSoundDataOgg> fresh(new CSoundDataOgg());
        ASSERT_TRUE(fresh->OpenMemory(c.ogg.data(), size));
        const murrin::SOggOpening found = fresh->Opening();
        ASSERT_GT(found.channels, 0);
        CInterfacePtr<CSoundDataOgg> again(new CSoundDataOgg());
        const uint64_t walked = murrin::OggStreamsWalked();
        ASSERT_TRUE(again->OpenMemoryKnown(c.ogg.data(), size, found));
        EXPECT_EQ(murrin::OggStreamsWalked(), walked);
        CWaveFormat a, b;
        fresh->GetFormat(&a);
        again->GetFormat(&b);
        EXPECT_EQ(a.GetChannels(), b.GetChannels());
        EXPECT_EQ(a.GetSamplesPerSec(), b.GetSamplesPerSec());
        EXPECT_EQ(again->GetSize(), fresh->GetSize());
        EXPECT_EQ(again->GetHeldSize(), fresh->GetHeldSize());
        EXPECT_EQ(again->GetDecoderBytes(), fresh->GetDecoderBytes());
        const auto expected = play(*fresh.Get());
        const auto heard = play(*again.Get());
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(expected[i].size(), 0u);
            EXPECT_TRUE(heard[i] == expected[i]) << heard[i].size() << " bytes beside " << expected[i].size();
        }
        // A seek to the start before any read stands where the decoder does.
        CInterfacePtr<CSoundDataOgg> started(new CSoundDataOgg());
        ASSERT_TRUE(started->OpenMemoryKnown(c.ogg.data(), size, found));
        EXPECT_TRUE(started->Seek(0));
        EXPECT_TRUE(play(*started.Get()) == expected);
    }
}

TEST(SoundOgg, OpensFromAFileRange) {
    const auto ogg = soundtools::MakeOgg(OggTestSignal(8000, 1), 1, 22050);
    testsupport::CTempDir dir;
    std::string file(100, 'x');
    file.append(ogg.begin(), ogg.end());
    dir.WriteFile("pack.bin", file);
    CInterfacePtr<ISoundData> source(new CSoundDataOgg());
    EXPECT_TRUE(source->Open(dir.Internal("pack.bin").c_str(), 100, static_cast<uint32_t>(ogg.size())));
    EXPECT_EQ(source->GetSize(), 16000u);
    EXPECT_FALSE(source->Open(dir.Internal("pack.bin").c_str(), 100, static_cast<uint32_t>(ogg.size() + 1)));
    EXPECT_FALSE(source->Open(dir.Internal("pack.bin").c_str(), static_cast<uint32_t>(file.size()), 0xFFFFFFFFu));
    EXPECT_FALSE(source->Open(dir.Internal("pack.bin").c_str(), 0, 0));
}

// ---- Filtered

// The test effect: multiplies by a gain; asks for stereo when told to; may
// append samples beyond the request.
class CTestGainEffect final : public murrin::CFilterProcess {
public:
    CTestGainEffect(float gain, bool stereo, uint32_t extra = 0) : m_gain(gain), m_stereo(stereo), m_extra(extra) {}
    void Process(std::vector<float>& block, uint32_t requested) override {
        for (float& v : block) v *= m_gain;
        block.resize(block.size() + m_extra, m_gain);
        lastRequested = requested;
    }
    bool NeedsStereo() override { return m_stereo; }
    uint32_t GetTailLength(uint32_t) override { return m_extra; }
    uint32_t lastRequested = 0;

private:
    float m_gain;
    bool m_stereo;
    uint32_t m_extra;
};

CInterfacePtr<ISoundData> WavSourceOf(const SWavSpec& spec, CWaveFormat& format) {
    const auto image = MakeWav(spec);
    return murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), &format);
}

murrin::CFilterChain ChainOf(murrin::IFilterProcess* effect) {
    murrin::CFilterChain chain;
    chain.emplace_back(effect);
    return chain;
}

TEST(SoundFiltered, MonoBehindAStereoEffectIsExpanded) {
    SWavSpec spec;
    spec.channels = 1;
    spec.pcm = soundtools::MakeTonePcm(1000, 9000, 100, 44100, 1, 16);
    CInterfacePtr<CWaveFormat> format(new CWaveFormat());
    auto source = WavSourceOf(spec, *format.Get());
    CInterfacePtr<ISoundData> filtered(
        new CSoundDataFiltered(source.Get(), format.Get(), ChainOf(new CTestGainEffect(1.0f, true))));
    CWaveFormat f;
    ASSERT_TRUE(filtered->GetFormat(&f));
    EXPECT_EQ(f.GetChannels(), 2);
    EXPECT_EQ(f.GetBlockAlign(), 4);
    EXPECT_EQ(f.GetAvgBytesPerSec(), 176400);
    EXPECT_EQ(filtered->GetSize(), 400u);
    std::vector<uint8_t> out(80);
    uint32_t got = 0;
    ASSERT_TRUE(filtered->Read(out.data(), 80, &got));
    EXPECT_EQ(got, 80u);
    EXPECT_EQ(filtered->GetPosition(), 80);
    EXPECT_EQ(source->GetPosition(), 40);
    const auto mono = soundtools::Pcm16Of(spec.pcm);
    const auto stereo = soundtools::Pcm16Of(out);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(stereo[2 * i], mono[i]);
        EXPECT_EQ(stereo[2 * i + 1], mono[i]);
    }
    ASSERT_TRUE(filtered->Seek(200));
    EXPECT_EQ(source->GetPosition(), 100);
    // The average rate is the file's, unchecked: the largest doubles by
    // wrapping, as any other.
    CInterfacePtr<CWaveFormat> odd(new CWaveFormat());
    auto oddSource = WavSourceOf(spec, *odd.Get());
    odd->SetAvgBytesPerSec(INT32_MAX);
    CInterfacePtr<ISoundData> oddFiltered(
        new CSoundDataFiltered(oddSource.Get(), odd.Get(), ChainOf(new CTestGainEffect(1.0f, true))));
    EXPECT_EQ(odd->GetAvgBytesPerSec(), -2);
}

TEST(SoundFiltered, SamplesComeBackInRange) {
    struct SCase {
        const char* name;
        uint16_t bits;
        std::vector<uint8_t> in;
        float gain;
        std::vector<uint8_t> expected;
    };
    auto s16 = [](std::initializer_list<int16_t> v) {
        std::vector<uint8_t> b(v.size() * 2);
        std::memcpy(b.data(), std::data(v), b.size());
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SCase cases[] = {
        {"8-bit identity unchanged", 8, {0x00, 0x7F, 0x80, 0x81, 0xFF, 0x10}, 1.0f, {0x00, 0x7F, 0x80, 0x81, 0xFF, 0x10}},
        // Centred on 128 before the effect: a gain moves away from 0x80.
        {"8-bit gain re-centred and saturated", 8, {0x90, 0x70, 0xF0, 0x08, 0x80, 0x80}, 2.0f,
         {0xA0, 0x60, 0xFF, 0x00, 0x80, 0x80}},
        {"16-bit saturated", 16, s16({20000, -20000, 100, -100}), 2.0f, s16({32767, -32768, 200, -200})},
        {"non-finite samples are silence", 16, s16({20000, -20000, 100, -100}), nan, s16({0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SWavSpec spec;
        spec.channels = 2;
        spec.bitsPerSample = c.bits;
        spec.pcm = c.in;
        CInterfacePtr<CWaveFormat> format(new CWaveFormat());
        auto source = WavSourceOf(spec, *format.Get());
        CInterfacePtr<ISoundData> filtered(
            new CSoundDataFiltered(source.Get(), format.Get(), ChainOf(new CTestGainEffect(c.gain, false))));
        std::vector<uint8_t> out(c.in.size());
        uint32_t got = 0;
        ASSERT_TRUE(filtered->Read(out.data(), static_cast<uint32_t>(out.size()), &got));
        EXPECT_EQ(got, c.in.size());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(SoundFiltered, NeverWritesMoreThanTheRequest) {
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(channels);
        SWavSpec spec;
        spec.channels = channels;
        spec.pcm = std::vector<uint8_t>(64, 1);
        CInterfacePtr<CWaveFormat> format(new CWaveFormat());
        auto source = WavSourceOf(spec, *format.Get());
        auto* effect = new CTestGainEffect(1.0f, false, 500);
        CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(source.Get(), format.Get(), ChainOf(effect)));
        // Room for 32 bytes and a guard after them.
        std::vector<uint8_t> out(32 + 16, 0xEE);
        uint32_t got = 0;
        ASSERT_TRUE(filtered->Read(out.data(), 32, &got));
        EXPECT_EQ(got, 32u);
        EXPECT_EQ(effect->lastRequested, 32u / (2u * channels));
        for (size_t i = 32; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
        // The tail the effect reports lengthens the size.
        EXPECT_EQ(filtered->GetSize(), 64u + 500u * 2u * channels);
    }
}

// Looks, as it runs, at what the thread makes of numbers below the smallest
// normal float: a product that falls below it, and one of them taken in.
class CSubnormalProbe final : public murrin::CFilterProcess {
public:
    void Process(std::vector<float>&, uint32_t) override { Look(); }
    void ProcessStereo(std::vector<float>&, std::vector<float>&, uint32_t) override { Look(); }
    static bool ResultsFlushed() {
        volatile float small = 1e-30f;
        return small * 1e-10f == 0.0f;
    }
    static bool InputsFlushed() {
        volatile float subnormal = 1e-40f;
        return subnormal * 1.0f == 0.0f;
    }
    int looks = 0;
    bool allFlushed = true;

private:
    void Look() {
        ++looks;
        allFlushed = allFlushed && ResultsFlushed() && InputsFlushed();
    }
};

// Feedback effects decay through subnormal numbers while a sound is silent,
// which many processors work on far slower: a read runs its chain with them
// taken as zero, and gives the thread its own mode back afterwards.
TEST(SoundFiltered, TheChainRunsWithSubnormalNumbersTakenAsZero) {
    if (!platform::audio::CFlushedSubnormals::kFlushes) GTEST_SKIP() << "no way to flush them in this build";
    const uint16_t channelCounts[] = {1, 2};
    for (const uint16_t channels : channelCounts) {
        SCOPED_TRACE(channels);
        SWavSpec spec;
        spec.channels = channels;
        spec.pcm = soundtools::MakeTonePcm(1000, 9000, 100, 44100, channels, 16);
        CInterfacePtr<CWaveFormat> format(new CWaveFormat());
        auto source = WavSourceOf(spec, *format.Get());
        auto* probe = new CSubnormalProbe();
        CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(source.Get(), format.Get(), ChainOf(probe)));
        ASSERT_FALSE(CSubnormalProbe::ResultsFlushed());
        std::vector<uint8_t> out(spec.pcm.size());
        uint32_t got = 0;
        ASSERT_TRUE(filtered->Read(out.data(), static_cast<uint32_t>(out.size()), &got));
        EXPECT_EQ(probe->looks, 1);
        EXPECT_TRUE(probe->allFlushed);
        EXPECT_FALSE(CSubnormalProbe::ResultsFlushed());
        EXPECT_FALSE(CSubnormalProbe::InputsFlushed());
        EXPECT_EQ(out, spec.pcm);
    }
}

TEST(SoundFiltered, EmptyNameIsTheSourceItself) {
    SWavSpec spec;
    spec.pcm = {1, 2, 3, 4};
    CWaveFormat format;
    auto source = WavSourceOf(spec, format);
    auto same = murrin::CreateFilteredSoundData(source.Get(), &format, "");
    EXPECT_EQ(same.Get(), source.Get());
    CInterfacePtr<ISoundData> filtered(new CSoundDataFiltered(source.Get(), &format, {}));
    EXPECT_FALSE(filtered->Open("x", 0, 0));
    EXPECT_FALSE(filtered->OpenMemory(spec.pcm.data(), 4));
    EXPECT_TRUE(filtered->Close());
    EXPECT_FALSE(filtered->IsOpen());
    EXPECT_EQ(filtered->GetPosition(), -1);
}

}  // namespace
