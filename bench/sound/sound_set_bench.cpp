// What a frame costs when many sounds start on it through one multi-channel
// set, as a flat's sound layers do when each names its own sound (a sound of
// a few frames is about 64 bytes of a flat, so a 1 MB flat holds about
// 16,384), and what a mixed block costs while they all play.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

}  // namespace
