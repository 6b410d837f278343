// What one small sound costs when many holders load it at once: numbered
// streamed channels (a movie part's sound is one, on the channel its record
// names), starts on one multi-channel set (a flat's sound layers, by names
// or images of the same bytes), numbered channels holding it whole, and one
// effect chain built for each; and a streamed channel whose loop range is a
// few frames long. Rows give the resident peak beside what was there before
// and the processor time of the whole process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "foundation/main_system.h"
#include "platform/audio/audio_device.h"
#include "platform/text/codepage.h"
#include "sound/channel_list.h"
#include "sound/filter_chain.h"
#include "sound/sound_data.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_device.h"
#include "sound/sound_engine.h"
#include "tools/qpk/memory_archive.h"
#include "tools/sound/dense_books_ogg.h"
#include "tools/sound/sound_fixtures.h"

namespace {

class CHolderBenchTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{1000};
};

// An Ogg of 559 bytes whose codebooks come to what one sound may make.
std::vector<uint8_t> DenseBooksOgg() { return soundtools::MakeOggOfDenseBooks(murrin::kVorbisCodebookBytes); }

// 90 s of stereo silence: a few KB of Ogg that decodes to the most a sound
// held whole may come to from a small file.
std::vector<uint8_t> LongSilenceOgg() {
    const std::vector<int16_t> silence(size_t{44100} * 2 * 90, 0);
    return soundtools::MakeOgg(silence, 2, 44100, 0.0f);
}

struct SHolderBench {
    SHolderBench() : audio(platform::audio::CAudioDevice::OpenForTest()) {
        factory.Attach(new murrin::CDirectSound(&timer, audio));
        channels.Bind(common::CInterfacePtr<murrin::ISoundBufferFactory>(factory.Get(), common::kAddRef), &timer);
    }
    CHolderBenchTimer timer;
    std::shared_ptr<platform::audio::CAudioDevice> audio;
    common::CInterfacePtr<murrin::ISoundBufferFactory> factory;
    murrin::CSoundChannelList channels;
};

// Until the threads the loads started (a static sound's fill, a stream's
// first decoding) have done their work: the process's processor time moves
// no more than the threads' waking costs, or 30 s have passed.
void SettleThreads(int64_t threads) {
    const double waking = 0.002 + 0.0005 * static_cast<double>(threads);
    double last = -1.0;
    for (int quiet = 0, step = 0; quiet < 3 && step < 300; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = benchclock::ProcessorSeconds();
        quiet = now - last < waking ? quiet + 1 : 0;
        last = now;
    }
}

void Report(benchmark::State& state, const benchpeak::CPeakAbove& peak, double cpuStart, int64_t held) {
    state.counters["holders"] = static_cast<double>(state.range(0));
    state.counters["held"] = static_cast<double>(held);
    state.counters["peak_MB"] = peak.MegabytesAbove();
    state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpuStart;
}

// k channels of the list each loading the same sound, streamed (and
// started: a stream's thread decodes ahead as it starts) or held whole.
void ChannelsOfOneSound(benchmark::State& state, const std::vector<uint8_t>& sound, bool streaming) {
    for (auto _ : state) {
        SHolderBench bench;
        const benchpeak::CPeakAbove peak;
        const double cpu = benchclock::ProcessorSeconds();
        int64_t held = 0;
        for (int64_t i = 0; i < state.range(0); ++i) {
            murrin::CSoundChannel* channel = bench.channels.CreateChannel(streaming);
            held += channel && channel->Load(sound.data(), static_cast<uint32_t>(sound.size()), std::string()) &&
                    (!streaming || channel->Play());
        }
        SettleThreads(state.range(0));
        Report(state, peak, cpu, held);
    }
    state.SetLabel(std::to_string(sound.size()) + " bytes");
}

// k channels that stream the same dense-books Ogg from memory, as k movie
// parts of a saved state do with their movie's sound, each on the channel
// its record names: every channel's decoder keeps its own codebooks.
void BM_StreamedChannelsOfOneDenseOggGrowth(benchmark::State& state) { ChannelsOfOneSound(state, DenseBooksOgg(), true); }
BENCHMARK(BM_StreamedChannelsOfOneDenseOggGrowth)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// k starts on one set of the same dense-books Ogg under k keys (a flat's
// sound layers naming images or archive names of the same bytes), all on
// one frame: each start decodes the books again before its sound plays.
void BM_SetStartsOfOneDenseOggGrowth(benchmark::State& state) {
    const std::vector<uint8_t> ogg = DenseBooksOgg();
    std::vector<std::vector<uint8_t>> images(static_cast<size_t>(state.range(0)), ogg);
    for (auto _ : state) {
        SHolderBench bench;
        murrin::CMultiChannelSet set(&bench.channels);
        set.Configure(50, true);
        const benchpeak::CPeakAbove peak;
        const double cpu = benchclock::ProcessorSeconds();
        int64_t held = 0;
        for (const auto& image : images) {
            murrin::CSoundChannel* channel = set.AcquireByImage(image.data());
            held += channel &&
                    channel->Load(image.data(), static_cast<uint32_t>(image.size()), std::string(), std::string(),
                                  set.RoomBesides(channel)) &&
                    channel->Play();
        }
        // The frames go on until every sound has been filled and has ended.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (set.IsAnyPlaying() && std::chrono::steady_clock::now() < until) {
            bench.timer.now += 10;
            bench.audio->TestOutput()->Advance(441);
            bench.audio->TestOutput()->ClearSamples();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SettleThreads(0);
        Report(state, peak, cpu, held);
        set.DestroyAll();
    }
}
BENCHMARK(BM_SetStartsOfOneDenseOggGrowth)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// k numbered channels each holding the same small Ogg whole, as a script
// that prepares k channels of one sound makes them: the script's own count.
void BM_StaticChannelsOfOneSmallOggGrowth(benchmark::State& state) { ChannelsOfOneSound(state, LongSilenceOgg(), false); }
BENCHMARK(BM_StaticChannelsOfOneSmallOggGrowth)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// k instances of one chain at its delay memory, as k streamed channels the
// script names it for build them: the script's own count.
void BM_ChainsOfOneDefinitionGrowth(benchmark::State& state) {
    // Eight all-passes of 10 s at 44100 Hz, four rings of 2^19 floats each:
    // the chain's delay memory at its bound.
    std::string body = "E\n";
    for (int i = 0; i < 8; ++i)
        body += "* a" + std::to_string(i) + "\n** 种类 = \"オールパスフィルタ\"\n** delayTime = 10000\n** a = 0.5\n";
    const std::string text = platform::text::Utf8ToCodePageLossy(body);
    const auto reader = exfile::CreateTextEXReader(text.data(), text.size());
    common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    format->SetChannels(2);
    format->SetSamplesPerSec(44100);
    format->SetBitsPerSample(16);
    format->SetBlockAlign(4);
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double cpu = benchclock::ProcessorSeconds();
        std::vector<murrin::CFilterChain> chains;
        int64_t held = 0;
        for (int64_t i = 0; i < state.range(0); ++i) {
            chains.push_back(murrin::BuildFilterChain(reader->Find("E"), format.Get()));
            held += !chains.back().empty();
        }
        Report(state, peak, cpu, held);
    }
}
BENCHMARK(BM_ChainsOfOneDefinitionGrowth)
    ->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10 s of a stereo tone at 44100 Hz, as Ogg or WAV.
std::vector<uint8_t> LoopBenchTone(bool ogg) {
    const std::vector<uint8_t> pcm = soundtools::MakeTonePcm(440, 8000, 441000, 44100, 2, 16);
    if (!ogg) {
        soundtools::SWavSpec wav;
        wav.channels = 2;
        wav.samplesPerSec = 44100;
        wav.pcm = pcm;
        return soundtools::MakeWav(wav);
    }
    std::vector<int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return soundtools::MakeOgg(samples, 2, 44100, 0.4f);
}

// A streamed channel whose loop range (a sound archive's timemap gives it)
// is n frames long: its start fills the first second of its ring, a pass of
// the loop after another.
void StreamedLoopOf(benchmark::State& state, const std::vector<uint8_t>& sound, uint32_t frames) {
    for (auto _ : state) {
        SHolderBench bench;
        const double cpu = benchclock::ProcessorSeconds();
        murrin::CSoundChannel* channel = bench.channels.CreateChannel(true);
        const bool held = channel && channel->Load(sound.data(), static_cast<uint32_t>(sound.size()), std::string()) &&
                          channel->Buffer()->SetLoopRange(0, frames) && channel->Play();
        SettleThreads(1);
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        state.counters["held"] = held ? 1 : 0;
    }
}

void StreamedLoopOfFrames(benchmark::State& state, bool ogg) {
    StreamedLoopOf(state, LoopBenchTone(ogg), static_cast<uint32_t>(state.range(0)));
}

// Ogg, and the same sound as WAV, whose seeks move a read pointer.
void BM_StreamedOggLoopOfFramesGrowth(benchmark::State& state) { StreamedLoopOfFrames(state, true); }
BENCHMARK(BM_StreamedOggLoopOfFramesGrowth)
    ->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->Arg(44100)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_StreamedWavLoopOfFramesGrowth(benchmark::State& state) { StreamedLoopOfFrames(state, false); }
BENCHMARK(BM_StreamedWavLoopOfFramesGrowth)
    ->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->Arg(44100)->Iterations(1)->Unit(benchmark::kMillisecond);

// A WAV cut short (its header states 10 s, its data holds n frames) whose
// loop range, as a sound archive's timemap may give it, runs from the start
// to the stated end: every pass reads to where the data really ends.
void BM_StreamedCutWavLoopOfFramesGrowth(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, 441000, 44100, 2, 16);
    spec.keepDataBytes = size_t{frames} * 4;
    StreamedLoopOf(state, soundtools::MakeWav(spec), 441000);
}
BENCHMARK(BM_StreamedCutWavLoopOfFramesGrowth)
    ->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// An Ogg of n links whose setup headers hold, beside a book of 65,536
// entries of 16 dimensions, 8 residues that classify into two partitions
// through it (about 50 MB of tables): what one decoder makes as it opens
// the stream and reads every link, each link's tables made as it is met.
void BM_OggOfResidueTablesInLinksGrowth(benchmark::State& state) {
    const soundtools::SVorbisBook small;
    const soundtools::SVorbisBook group{16, 65536, true, 0};
    const std::vector<uint8_t> ogg =
        soundtools::MakeOggOfBooks({small, group}, static_cast<uint32_t>(state.range(0)), 8, {8, 2, 1});
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double cpu = benchclock::ProcessorSeconds();
        common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        const auto source = murrin::CreateSoundData(ogg.data(), static_cast<uint32_t>(ogg.size()), format.Get(), "bench");
        std::vector<uint8_t> pcm(65536);
        uint64_t total = 0;
        uint32_t delivered = 0;
        while (source.IsValid() && source->Read(pcm.data(), static_cast<uint32_t>(pcm.size()), &delivered) &&
               delivered > 0)
            total += delivered;
        state.counters["pcm_bytes"] = static_cast<double>(total);
        state.counters["peak_MB"] = peak.MegabytesAbove();
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
    }
    state.SetLabel(std::to_string(ogg.size()) + " bytes");
}
BENCHMARK(BM_OggOfResidueTablesInLinksGrowth)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// A script asking a sound's length n times, as one showing a music's
// progress does every frame: the dense-books Ogg of 559 bytes beside an
// encoder's Ogg of one second, both in the sound archive.
void SoundLengthAskedAgain(benchmark::State& state, const std::vector<uint8_t>& sound) {
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    archive->Add("music", sound);
    for (auto _ : state) {
        murrin::CSoundPlayer player(nullptr);
        player.Index().SetArchive(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef));
        const double cpu = benchclock::ProcessorSeconds();
        int64_t total = 0;
        for (int64_t i = 0; i < state.range(0); ++i) total += player.GetSoundLength("music");
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        state.counters["ms_each"] = static_cast<double>(total) / static_cast<double>(state.range(0));
    }
    state.SetLabel(std::to_string(sound.size()) + " bytes");
}
void BM_SoundLengthOfDenseBooksAskedAgain(benchmark::State& state) { SoundLengthAskedAgain(state, DenseBooksOgg()); }
BENCHMARK(BM_SoundLengthOfDenseBooksAskedAgain)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_SoundLengthOfAnOggAskedAgain(benchmark::State& state) {
    const std::vector<int16_t> tone(size_t{44100} * 2, 1000);
    SoundLengthAskedAgain(state, soundtools::MakeOgg(tone, 2, 44100, 0.4f));
}
BENCHMARK(BM_SoundLengthOfAnOggAskedAgain)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
// An Ogg of 5,000 links of 191 bytes (955 KB), the costliest open of a
// stream within a megabyte: it opens by walking every link for its headers
// and end. One ask beside 8.
void BM_SoundLengthOfManyLinksAskedAgain(benchmark::State& state) {
    const soundtools::SVorbisBook small;
    SoundLengthAskedAgain(state, soundtools::MakeOggOfBooks({small}, 5000, 2));
}
BENCHMARK(BM_SoundLengthOfManyLinksAskedAgain)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A script preparing the same sound n times on channel 1, as one doing it
// each frame does, through the named effect chain (none when empty).
void SoundPreparedAgain(benchmark::State& state, const std::vector<uint8_t>& sound, bool streaming,
                        const std::string& filter = std::string()) {
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    archive->Add("music", sound);
    for (auto _ : state) {
        SHolderBench bench;
        murrin::CSoundPlayer player(nullptr);
        player.Index().SetArchive(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef));
        player.Channels().Bind(common::CInterfacePtr<murrin::ISoundBufferFactory>(bench.factory.Get(), common::kAddRef),
                               &bench.timer);
        const double cpu = benchclock::ProcessorSeconds();
        int64_t prepared = 0;
        for (int64_t i = 0; i < state.range(0); ++i)
            prepared += player.PrepareByName(1, "music", filter, streaming) ? 1 : 0;
        SettleThreads(1);
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        state.counters["prepared"] = static_cast<double>(prepared);
        state.counters["decodings"] = static_cast<double>(player.DecodedSounds().Decodings());
    }
    state.SetLabel(std::to_string(sound.size()) + " bytes");
}

// The Ogg of 5,000 links of 193 bytes (965 KB), whose open walks every link
// for its headers and end, on a streamed channel (arg 1) or one holding it
// whole (arg 0), which decodes every link as it fills. One Prepare beside 8
// and 16.
void BM_OggOfManyLinksPreparedAgain(benchmark::State& state) {
    const soundtools::SVorbisBook small;
    SoundPreparedAgain(state, soundtools::MakeOggOfBooks({small}, 5000, 2), state.range(1) != 0);
}
BENCHMARK(BM_OggOfManyLinksPreparedAgain)
    ->Args({1, 1})->Args({8, 1})->Args({1, 0})->Args({8, 0})->Args({16, 0})->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A WAV of 12 s of mono (1 MB) held whole through a chain of 64 low-pass
// filters: its filtering is within what a sound held whole may cost, and is
// done again at every Prepare unless kept. One Prepare beside 8 and 16.
void BM_FilteredWavPreparedAgain(benchmark::State& state) {
    std::string body = "Ｅ＿语音加工\n* Heavy\n";
    for (int i = 0; i < 64; ++i)
        body += "** lp" + std::to_string(i) + "\n*** 种类 = \"ローパスフィルタ\"\n" +
                "*** freq = 4000.0\n*** qFactor = 0.7071\n";
    const std::string text = platform::text::Utf8ToCodePageLossy(body);
    mainexfile::CreateMainEXFile();
    const auto reader = exfile::CreateTextEXReader(text.data(), text.size());
    mainexfile::GetMainEXFile()->AddFront(reader.Get());
    soundtools::SWavSpec wav;
    wav.channels = 1;
    wav.samplesPerSec = 44100;
    wav.pcm = soundtools::MakeTonePcm(440, 8000, 524000, 44100, 1, 16);
    SoundPreparedAgain(state, soundtools::MakeWav(wav), false, "Heavy");
    mainexfile::DestroyMainEXFile();
}
BENCHMARK(BM_FilteredWavPreparedAgain)->Arg(1)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// What a Prepare asks of the index before it opens the sound, for one name
// of an archive of n entries: where the name finds the sound, then its
// bytes, group and loop range (each a lookup of the name).
void BM_PrepareLookupsOfOneName(benchmark::State& state) {
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    const std::vector<uint8_t> sound = soundtools::MakeWav(soundtools::SWavSpec{});
    for (int64_t i = 0; i < state.range(0); ++i) archive->Add("se\\" + std::to_string(i), sound);
    murrin::CSoundIndex index;
    index.SetArchive(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef));
    const std::string name = "se\\" + std::to_string(state.range(0) / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.Locate(name));
        benchmark::DoNotOptimize(index.Find(name));
        benchmark::DoNotOptimize(index.GetGroup(name) + index.GetLoopStart(name) + index.GetLoopEnd(name));
    }
}
BENCHMARK(BM_PrepareLookupsOfOneName)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// An Ogg of 965 KB held whole, prepared again as a script does each frame:
// after the first, its opening and its decoding are kept, known by its
// bytes' CRC. The bytes read for CRCs a Prepare, beside the sound's size:
// 1.93 MB before the opening was given the CRC the Prepare had, 965 KB now.
void BM_KeptOggPreparedAgainCrcs(benchmark::State& state) {
    const soundtools::SVorbisBook small;
    const std::vector<uint8_t> sound = soundtools::MakeOggOfBooks({small}, 5000, 2);
    const uint64_t before = murrin::SoundBytesCrcRead();
    SoundPreparedAgain(state, sound, false);
    state.counters["crcBytesAPrepare"] =
        static_cast<double>(murrin::SoundBytesCrcRead() - before) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_KeptOggPreparedAgainCrcs)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
