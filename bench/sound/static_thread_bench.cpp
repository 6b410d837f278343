// What a playing sound's thread costs while the sound plays: processor time
// of the whole process over seconds of the clock with 16 sounds, held whole
// or streamed, playing in an endless loop, beside the same device with none
// playing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "../bench_clock.h"
#include "foundation/main_system.h"
#include "platform/audio/audio_device.h"
#include "platform/proc/clock.h"
#include "sound/sound_data.h"
#include "sound/sound_device.h"
#include "tools/sound/sound_fixtures.h"

namespace {

class CClockTimer final : public ITimer {
public:
    uint32_t GetTime() override { return static_cast<uint32_t>(platform::clock::Milliseconds()); }
};

// Sounds of a second each, started looping on their own buffers (streamed
// or held whole).
std::vector<common::CInterfacePtr<murrin::ISoundBuffer>> StartLoops(murrin::ISoundBufferFactory& factory,
                                                                    int count, bool streamed = false) {
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(440, 8000, 44100, 44100, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    std::vector<common::CInterfacePtr<murrin::ISoundBuffer>> buffers;
    for (int i = 0; i < count; ++i) {
        common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        auto source = murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), format.Get());
        auto buffer = factory.CreateBuffer(streamed);
        buffer->Create(source.Get(), format.Get());
        buffer->SetLoopCount(0);
        buffer->Play();
        buffers.push_back(buffer);
    }
    return buffers;
}

// On the virtual clock: range(0) sounds over 10 s of clock a run. The
// counter is processor milliseconds per second of clock.
void LoopsOnTheVirtualClock(benchmark::State& state, bool streamed) {
    platform::clock::SetVirtual(true, 10000);
    {
        auto device = platform::audio::CAudioDevice::OpenClocked(std::string());
        CClockTimer timer;
        common::CInterfacePtr<murrin::ISoundBufferFactory> factory(new murrin::CDirectSound(&timer, device));
        auto buffers = StartLoops(*factory.Get(), static_cast<int>(state.range(0)), streamed);
        platform::clock::Advance(100);
        double spent = 0;
        for (auto _ : state) {
            const double before = benchclock::ProcessorSeconds();
            platform::clock::Advance(10000);
            const double used = benchclock::ProcessorSeconds() - before;
            spent += used;
            state.SetIterationTime(used);
        }
        state.counters["cpu_ms_per_clock_s"] = spent * 1000.0 / (10.0 * static_cast<double>(state.iterations()));
        for (auto& b : buffers) b->Stop();
    }
    platform::clock::SetVirtual(false);
}
void BM_StaticLoopsOnTheVirtualClock(benchmark::State& state) { LoopsOnTheVirtualClock(state, false); }
void BM_StreamLoopsOnTheVirtualClock(benchmark::State& state) { LoopsOnTheVirtualClock(state, true); }
BENCHMARK(BM_StreamLoopsOnTheVirtualClock)->Arg(0)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticLoopsOnTheVirtualClock)->Arg(0)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

// On the real clock, with nothing mixing (a test output that is never
// moved): what is left is the play threads' own waking. range(0) sounds
// over 200 ms of real time a run.
void LoopsOnTheRealClock(benchmark::State& state, bool streamed) {
    auto device = platform::audio::CAudioDevice::OpenForTest();
    CClockTimer timer;
    common::CInterfacePtr<murrin::ISoundBufferFactory> factory(new murrin::CDirectSound(&timer, device));
    auto buffers = StartLoops(*factory.Get(), static_cast<int>(state.range(0)), streamed);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double spent = 0;
    for (auto _ : state) {
        const double before = benchclock::ProcessorSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double used = benchclock::ProcessorSeconds() - before;
        spent += used;
        state.SetIterationTime(used);
    }
    state.counters["cpu_ms_per_real_s"] = spent * 1000.0 / (0.2 * static_cast<double>(state.iterations()));
    for (auto& b : buffers) b->Stop();
}
void BM_StaticLoopsOnTheRealClock(benchmark::State& state) { LoopsOnTheRealClock(state, false); }
void BM_StreamLoopsOnTheRealClock(benchmark::State& state) { LoopsOnTheRealClock(state, true); }
BENCHMARK(BM_StreamLoopsOnTheRealClock)->Arg(0)->Arg(16)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticLoopsOnTheRealClock)->Arg(0)->Arg(16)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The clock jumping range(0) seconds ahead in one step (the process stopped
// and continued: the clocked output meets such a jump on the real clock as
// on the virtual one) under 16 streamed sounds looping, the mix written to a
// file: the processor time of the whole process for the step that follows,
// the milliseconds of sound it mixed and the bytes it wrote. The gap is
// heard as a pause: mixing it all made a minute's gap cost what a minute of
// sound costs, written at once.
void BM_ClockOutputStepAfterAJump(benchmark::State& state) {
    const std::filesystem::path wav = std::filesystem::temp_directory_path() / "clock_jump_bench.wav";
    const uint64_t jumpMs = static_cast<uint64_t>(state.range(0)) * 1000;
    double mixedMs = 0, writtenBytes = 0;
    for (auto _ : state) {
        platform::clock::SetVirtual(true, 10000);
        {
            auto device = platform::audio::CAudioDevice::OpenClocked(wav.string());
            CClockTimer timer;
            common::CInterfacePtr<murrin::ISoundBufferFactory> factory(new murrin::CDirectSound(&timer, device));
            auto buffers = StartLoops(*factory.Get(), 16, true);
            platform::clock::Advance(100);
            const uint64_t mixedBefore = device->Mixer().MixedFrames();
            const auto bytesBefore = std::filesystem::file_size(wav);
            platform::clock::SetVirtual(true, 10100 + jumpMs);
            const double before = benchclock::ProcessorSeconds();
            platform::clock::Advance(10);
            state.SetIterationTime(benchclock::ProcessorSeconds() - before);
            mixedMs += static_cast<double>(device->Mixer().MixedFrames() - mixedBefore) / 44.1;
            writtenBytes += static_cast<double>(std::filesystem::file_size(wav) - bytesBefore);
            for (auto& b : buffers) b->Stop();
        }
        platform::clock::SetVirtual(false);
    }
    std::filesystem::remove(wav);
    state.counters["mixed_ms"] = mixedMs / static_cast<double>(state.iterations());
    state.counters["written_bytes"] = writtenBytes / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClockOutputStepAfterAJump)
    ->Arg(5)
    ->Arg(60)
    ->Arg(120)
    ->Arg(600)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A counted play without a device over one frame of the virtual clock
// (16 ms): range(0) frames a pass (4 is under a millisecond, 45 just
// over), a million passes asked. The processor time of the whole process
// a frame, the play's start and stop included.
void BM_StaticCountedShortPassesWithoutADevice(benchmark::State& state) {
    platform::clock::SetVirtual(true, 10000);
    {
        CClockTimer timer;
        common::CInterfacePtr<murrin::ISoundBufferFactory> factory(new murrin::CDirectSound(&timer, nullptr));
        soundtools::SWavSpec spec;
        spec.pcm.assign(static_cast<size_t>(state.range(0)) * 4, 0);
        const auto wav = soundtools::MakeWav(spec);
        for (auto _ : state) {
            const double before = benchclock::ProcessorSeconds();
            common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
            auto source = murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), format.Get());
            auto buffer = factory->CreateBuffer(false);
            buffer->Create(source.Get(), format.Get());
            buffer->SetLoopCount(1000000);
            buffer->Play();
            platform::clock::Advance(16);
            benchmark::DoNotOptimize(buffer->IsPlaying());
            buffer->Stop();
            state.SetIterationTime(benchclock::ProcessorSeconds() - before);
        }
    }
    platform::clock::SetVirtual(false);
}
BENCHMARK(BM_StaticCountedShortPassesWithoutADevice)->Arg(4)->Arg(45)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
