// The mixer in multiples of real time, and the Ogg source beside
// libvorbisfile's ov_read alone on the same stream.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "sound/sound_data_ogg.h"
#include "tools/sound/sound_fixtures.h"

namespace {

// A buffer of the mixer holding pcm, playing it in a loop at the volume.
std::shared_ptr<platform::audio::CSecondaryBuffer> LoopingVoice(platform::audio::CMixer& mixer,
                                                                const platform::audio::SPcmFormat& format,
                                                                const std::vector<uint8_t>& pcm, int32_t volume) {
    auto voice = mixer.CreateBuffer(format, static_cast<uint32_t>(pcm.size()));
    void *p1, *p2;
    uint32_t n1, n2;
    voice->Lock(0, static_cast<uint32_t>(pcm.size()), &p1, &n1, &p2, &n2);
    std::memcpy(p1, pcm.data(), n1);
    voice->Unlock();
    voice->SetVolume(volume);
    voice->Play(true);
    return voice;
}

// A block of that many frames mixed at each iteration.
void MixEachIteration(benchmark::State& state, platform::audio::CMixer& mixer, uint32_t frames) {
    std::vector<int16_t> out(size_t{frames} * 2);
    for (auto _ : state) {
        mixer.Mix(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
}

// 64 looping voices of one second each: half at 22050 Hz mono (resampled),
// half at 44100 Hz stereo, each at its own volume. Items are mixed frames;
// the "x_realtime" counter is seconds of sound mixed per second.
void BM_Mix64Voices(benchmark::State& state) {
    auto mixer = platform::audio::CMixer::Create();
    std::vector<std::shared_ptr<platform::audio::CSecondaryBuffer>> voices;
    for (int i = 0; i < 64; ++i) {
        const bool resampled = i % 2 == 0;
        const platform::audio::SPcmFormat format{resampled ? 1u : 2u, resampled ? 22050u : 44100u, 16};
        const auto pcm = soundtools::MakeTonePcm(200.0 + 10 * i, 3000, format.samplesPerSec,
                                                 format.samplesPerSec, static_cast<uint16_t>(format.channels), 16);
        voices.push_back(LoopingVoice(*mixer, format, pcm, -100 * (i % 10)));
    }
    constexpr uint32_t kFrames = 1024;
    MixEachIteration(state, *mixer, kFrames);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix64Voices);

// n looping voices each playing a ring of the given frames, in the format
// the mixer does most work for (8-bit mono at 22050 Hz, resampled one frame
// at a time), mixed in blocks of 10 ms. The work of a block grows with its
// voices and its frames, never with how often a short ring loops within it:
// a ring of one frame costs a block what a ring of a second does.
// "us_per_block" beside the block's own 10 ms.
void BM_MixVoicesOfShortLoopsGrowth(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const auto ringFrames = static_cast<uint32_t>(state.range(1));
    auto mixer = platform::audio::CMixer::Create();
    std::vector<std::shared_ptr<platform::audio::CSecondaryBuffer>> voices;
    const platform::audio::SPcmFormat format{1, 22050, 8};
    std::vector<uint8_t> pcm(ringFrames);
    for (int i = 0; i < count; ++i) {
        for (uint32_t f = 0; f < ringFrames; ++f) pcm[f] = static_cast<uint8_t>(128 + (f * 7 + i) % 64);
        voices.push_back(LoopingVoice(*mixer, format, pcm, -100 * (i % 10)));
    }
    MixEachIteration(state, *mixer, 441);
    state.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixVoicesOfShortLoopsGrowth)
    ->Args({64, 1})
    ->Args({128, 1})
    ->Args({64, 2})
    ->Args({64, 22050})
    ->Args({128, 22050})
    ->Args({4096, 22050})
    ->Args({8192, 22050})
    ->Unit(benchmark::kMicrosecond);

const std::vector<uint8_t>& BenchOgg() {
    static const std::vector<uint8_t> ogg = [] {
        // Ten seconds of stereo: a tone with noise, so the stream is not trivial.
        auto pcm = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 9000, 441000, 44100, 2, 16));
        uint32_t noise = 1;
        for (auto& v : pcm) {
            noise = noise * 1103515245u + 12345u;
            v = static_cast<int16_t>(v + static_cast<int16_t>((noise >> 16) % 2001) - 1000);
        }
        return soundtools::MakeOgg(pcm, 2, 44100);
    }();
    return ogg;
}

struct SBenchMemory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

size_t BenchOggRead(void* to, size_t size, size_t count, void* source) {
    auto* m = static_cast<SBenchMemory*>(source);
    const size_t n = std::min(count, (m->bytes->size() - m->at) / size);
    std::memcpy(to, m->bytes->data() + m->at, n * size);
    m->at += n * size;
    return n;
}

// The reference: ov_read straight into a buffer, 4096 bytes a call.
void BM_OggOvReadAlone(benchmark::State& state) {
    const auto& ogg = BenchOgg();
    std::vector<char> out(4096);
    int64_t bytes = 0;
    for (auto _ : state) {
        SBenchMemory memory{&ogg, 0};
        OggVorbis_File file;
        const ov_callbacks hooks{&BenchOggRead, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&memory, &file, nullptr, 0, hooks) != 0) {
            state.SkipWithError("ov_open failed");
            return;
        }
        int section = 0;
        long got;
        while ((got = ov_read(&file, out.data(), 4096, 0, 2, 1, &section)) > 0) bytes += got;
        ov_clear(&file);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggOvReadAlone)->Unit(benchmark::kMillisecond);

// The Ogg source: its queue between the decoder and the reader, read in the
// half-second requests of a streaming refill.
void BM_OggSourceRead(benchmark::State& state) {
    const auto& ogg = BenchOgg();
    std::vector<uint8_t> out(88200);
    int64_t bytes = 0;
    for (auto _ : state) {
        murrin::CSoundDataOgg source;
        if (!source.OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size()))) {
            state.SkipWithError("open failed");
            return;
        }
        uint32_t got = 0;
        while (source.Read(out.data(), static_cast<uint32_t>(out.size()), &got) && got > 0) bytes += got;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggSourceRead)->Unit(benchmark::kMillisecond);

}  // namespace
