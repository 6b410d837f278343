// A script making a multi-channel set or a numbered channel for each row of
// a list (a sound test's list of voices), each at the lowest free number it
// asks the player for, and letting the channels go again: rows at n and 2n,
// whose time should grow no faster than n log n. The reference row fills a
// hashed map of as many numbers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

#include "foundation/id_manager.h"
#include "foundation/main_system.h"
#include "platform/audio/audio_device.h"
#include "sound/channel_list.h"
#include "sound/sound_device.h"
#include "sound/sound_engine.h"

namespace {

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

class CNumbersBenchTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{1000};
};

struct SNumbersBench {
    SNumbersBench() : audio(platform::audio::CAudioDevice::OpenForTest()), player(nullptr) {
        factory.Attach(new murrin::CDirectSound(&timer, audio));
        player.Channels().Bind(common::CInterfacePtr<murrin::ISoundBufferFactory>(factory.Get(), common::kAddRef),
                               &timer);
    }
    CNumbersBenchTimer timer;
    std::shared_ptr<platform::audio::CAudioDevice> audio;
    common::CInterfacePtr<murrin::ISoundBufferFactory> factory;
    murrin::CSoundPlayer player;
};

// What `run` costs on a fresh player, its making and release left out.
template <class Run>
void TimeOnAFreshPlayer(benchmark::State& state, Run run) {
    const uint64_t before = common::CIDManager::RunVisits();
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<SNumbersBench>();
        state.ResumeTiming();
        run(bench->player);
        state.PauseTiming();
        if (bench->player.Channels().Count() != 0) state.SkipWithError("a channel was left");
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["runVisits"] =
        static_cast<double>(common::CIDManager::RunVisits() - before) / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}

// n sets, each configured at the lowest free number from 1.
void BM_SoundSetsAtTheLowestFreeNumberGrowth(benchmark::State& state) {
    TimeOnAFreshPlayer(state, [&state](murrin::CSoundPlayer& player) {
        for (int64_t i = 0; i < state.range(0); ++i) player.ConfigureSet(player.GetFreeSetNumber(1, kTop), 0, true);
    });
}
BENCHMARK(BM_SoundSetsAtTheLowestFreeNumberGrowth)
    ->Arg(1 << 13)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// n numbered channels, each prepared at the lowest free number from 1 with a
// name the archive lacks (a channel is made all the same), then each let go
// in the order they were made.
void BM_NumberedChannelsMadeAndLetGoGrowth(benchmark::State& state) {
    TimeOnAFreshPlayer(state, [&state](murrin::CSoundPlayer& player) {
        for (int64_t i = 0; i < state.range(0); ++i)
            player.PrepareByName(player.GetFreeChannelNumber(1, kTop), "missing", "", false);
        for (int64_t i = 0; i < state.range(0); ++i) player.ReleaseChannel(static_cast<int32_t>(i + 1));
    });
}
BENCHMARK(BM_NumberedChannelsMadeAndLetGoGrowth)
    ->Arg(1 << 13)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The reference: as many numbers put into a hashed map and taken out again.
void BM_SoundNumbersHashedMapReference(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<int32_t, int32_t> numbers;
        for (int32_t i = 1; i <= state.range(0); ++i) numbers.emplace(i, i);
        for (int32_t i = 1; i <= state.range(0); ++i) numbers.erase(i);
        benchmark::DoNotOptimize(numbers.size());
    }
}
BENCHMARK(BM_SoundNumbersHashedMapReference)->Arg(1 << 13)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

}  // namespace
