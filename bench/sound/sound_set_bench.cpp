// What a frame costs when many sounds start on it through one multi-channel
// set, as a flat's sound layers do when each names its own sound (a sound of
// a few frames is about 64 bytes of a flat, so a 1 MB flat holds about
// 16,384), and what a mixed block costs while they all play.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_peak.h"
#include "foundation/main_system.h"
#include "platform/audio/audio_device.h"
#include "sound/channel_list.h"
#include "sound/sound_device.h"
#include "tools/sound/sound_fixtures.h"

namespace {

class CBenchTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{1000};
};

// Distinct 16-bit mono sounds of a few frames each, as a flat's library holds them.
std::vector<std::vector<uint8_t>> ShortSounds(int count) {
    std::vector<std::vector<uint8_t>> sounds;
    sounds.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        soundtools::SWavSpec spec;
        spec.channels = 1;
        spec.pcm = soundtools::MakeTonePcm(200.0 + i, 3000, 8, 44100, 1, 16);
        sounds.push_back(soundtools::MakeWav(spec));
    }
    return sounds;
}

struct SSoundSetBench {
    SSoundSetBench() : audio(platform::audio::CAudioDevice::OpenForTest()) {
        factory.Attach(new murrin::CDirectSound(&timer, audio));
        channels.Bind(common::CInterfacePtr<murrin::ISoundBufferFactory>(factory.Get(), common::kAddRef), &timer);
        set.Configure(50, true);
    }
    // One frame: every sound started as the player starts a memory image on a set.
    int StartAll(const std::vector<std::vector<uint8_t>>& sounds) {
        int started = 0;
        for (const auto& sound : sounds) {
            murrin::CSoundChannel* channel = set.AcquireByImage(sound.data());
            if (channel && channel->Load(sound.data(), static_cast<uint32_t>(sound.size()), std::string()) &&
                channel->Play())
                ++started;
        }
        return started;
    }
    // Time passes until every sound has ended.
    void PlayOut() {
        for (int i = 0; i < 2000 && set.IsAnyPlaying(); ++i) {
            timer.now += 10;
            audio->TestOutput()->Advance(441);
            audio->TestOutput()->ClearSamples();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    CBenchTimer timer;
    std::shared_ptr<platform::audio::CAudioDevice> audio;
    common::CInterfacePtr<murrin::ISoundBufferFactory> factory;
    murrin::CSoundChannelList channels;
    murrin::CMultiChannelSet set{&channels};
};

// The frame that starts n sounds, then the same frame again once they have
// ended (a looping flat): its channels from the last loop go as it starts.
void BM_SoundSetStartsOnOneFrameGrowth(benchmark::State& state) {
    const auto sounds = ShortSounds(static_cast<int>(state.range(0)));
    const bool again = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<SSoundSetBench>();
        if (again) {
            bench->StartAll(sounds);
            bench->PlayOut();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench->StartAll(sounds));
        state.PauseTiming();
        bench->PlayOut();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundSetStartsOnOneFrameGrowth)
    ->ArgsProduct({{64, 256, 1024, 4096, 16384}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A game playing a sound on a channel it makes, then stopping it and letting
// the channel go, over and over, each time a sound of another name (a voice
// a line), static or streamed: the heap the list and the device still hold
// after n and 2n cycles, above what they held after the first (kept_MB),
// and the time of a cycle (us_per_cycle). 5,000 and 10,000 cycles kept
// nothing measurable (under 0.0001 MB) either way; a cycle is the wait for
// its buffer's thread, 0.26 to 0.32 ms.
void SoundChannelsPlayedAndLetGo(benchmark::State& state, bool streaming) {
    const int cycles = static_cast<int>(state.range(0));
    const auto sounds = ShortSounds(16);
    double kept = 0;
    double cycleUs = 0;
    for (auto _ : state) {
        SSoundSetBench bench;
        const auto cycle = [&](int i) {
            const auto& sound = sounds[static_cast<size_t>(i) % sounds.size()];
            murrin::CSoundChannel* channel = bench.channels.CreateChannel(streaming);
            if (!channel || !channel->Load(sound.data(), static_cast<uint32_t>(sound.size()), std::string(),
                                           "voice" + std::to_string(i) + ".ogg") ||
                !channel->Play())
                state.SkipWithError("the sound did not play");
            bench.timer.now += 10;
            bench.audio->TestOutput()->Advance(441);
            bench.audio->TestOutput()->ClearSamples();
            if (channel) bench.channels.DestroyChannel(channel);
        };
        cycle(0);
        const double before = benchpeak::HeapMegabytes();
        const auto first = std::chrono::steady_clock::now();
        for (int i = 1; i <= cycles; ++i) cycle(i);
        cycleUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - first).count() / cycles;
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["cycles"] = cycles;
    state.counters["kept_MB"] = kept;
    state.counters["us_per_cycle"] = cycleUs;
}
void BM_SoundChannelsPlayedAndLetGoCyclesGrowth(benchmark::State& state) { SoundChannelsPlayedAndLetGo(state, false); }
BENCHMARK(BM_SoundChannelsPlayedAndLetGoCyclesGrowth)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
void BM_StreamedSoundChannelsPlayedAndLetGoCyclesGrowth(benchmark::State& state) {
    SoundChannelsPlayedAndLetGo(state, true);
}
BENCHMARK(BM_StreamedSoundChannelsPlayedAndLetGoCyclesGrowth)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
