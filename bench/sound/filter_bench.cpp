// Each effect of the chain on one second of 44100 Hz stereo, in reads of
// 4096 frames as a buffer asks for them. The "x_realtime" counter is seconds
// of sound processed per second; items are frames. And a comb of a long
// delay in shorter reads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "platform/text/codepage.h"
#include "sound/filter_biquad.h"
#include "sound/filter_chain.h"
#include "sound/sound_data_filtered.h"
#include "tools/sound/sound_fixtures.h"

namespace {

struct SFilterBenchCase {
    const char* name;
    const char* body;  // the lines of tree "E", in UTF-8
};

// Parameters of the kind a game gives; the reverbs are Schroeder-style, four
// combs and two all-passes, with a multi-tap delay as early reflections.
const SFilterBenchCase kFilterBenchCases[] = {
    {"LowPass", "* 种类 = \"ローパスフィルタ\"\n* freq = 2000.0\n* qFactor = 0.7071"},
    {"HighPass", "* 种类 = \"ハイパスフィルタ\"\n* freq = 300.0\n* qFactor = 0.7071"},
    {"BandPass", "* 种类 = \"バンドパスフィルタ\"\n* freq = 1000.0\n* bandwidth = 2.0"},
    {"Equalizer", "* 种类 = \"イコライザ\"\n* freq = 1000.0\n* qFactor = 1.0\n* ratio = 2.0"},
    {"AllPass", "* 种类 = \"オールパスフィルタ\"\n* delayTime = 5\n* a = 0.7"},
    {"Comb", "* 种类 = \"コムフィルタ\"\n* delayTime = 30\n* feedbackRatio = 0.8"},
    {"MultiComb", "* 种类 = \"マルチコムフィルタ\"\n* tapL = [29, 37, 41, 43]\n* tapR = [31, 35, 39, 47]\n"
                  "* inputRatio = 0.25\n* feedbackRatio = 0.8"},
    {"MultiTapDelay", "* 种类 = \"マルチタップディレイ\"\n* tapL = [7, 13, 19, 29]\n* tapR = [11, 17, 23, 31]\n"
                      "* delaySignalRatio = 0.3"},
    {"Reverb", "* 种类 = \"リバーブ\"\n* preDelay = 20\n* reverbSignalRatio = 0.3\n"
               "* reverb\n** c1\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 29\n*** feedbackRatio = 0.8\n"
               "** c2\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 37\n*** feedbackRatio = 0.8\n"
               "** c3\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 41\n*** feedbackRatio = 0.8\n"
               "** c4\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 43\n*** feedbackRatio = 0.8\n"
               "** a1\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 5\n*** a = 0.7\n"
               "** a2\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 2\n*** a = 0.7\n"
               "* earlyReflection\n** m\n*** 种类 = \"マルチタップディレイ\"\n*** tapL = [7, 13, 19]\n"
               "*** tapR = [11, 17, 23]\n*** delaySignalRatio = 0.3\n"},
    {"ReverbNoER", "* 种类 = \"リバーブ（軽量）\"\n* preDelay = 20\n* reverbSignalRatio = 0.3\n"
                   "* reverb\n** c1\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 29\n*** feedbackRatio = 0.8\n"
                   "** c2\n*** 种类 = \"コムフィルタ\"\n*** delayTime = 37\n*** feedbackRatio = 0.8\n"
                   "** a1\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 5\n*** a = 0.7\n"},
    {"Gain", "* 种类 = \"ゲイン\"\n* ratio = 0.5"},
    {"Limit", "* 种类 = \"リミット\"\n* ratio = 0.5\n* returnTime = 50"},
    {"Clip", "* 种类 = \"クリップ\"\n* ratio = 0.5"},
    {"PitchShift", "* 种类 = \"ピッチシフト\"\n* stretch = 1.5"},
    {"Pitch", "* 种类 = \"ピッチ\"\n* ratio = 0.7\n"
              "* pitchShift\n** s\n*** 种类 = \"ピッチシフト\"\n*** stretch = 1.5\n"
              "* clip\n** c\n*** 种类 = \"クリップ\"\n*** ratio = 0.9\n"},
    {"PitchDual", "* 种类 = \"ピッチデュアル\"\n* ratio = 0.4\n* ratio1 = 0.3\n* ratio2 = 0.3\n"
                  "* pitch1\n** s\n*** 种类 = \"ピッチシフト\"\n*** stretch = 1.5\n"
                  "* pitch2\n** s\n*** 种类 = \"ピッチシフト\"\n*** stretch = 0.75\n"},
    {"Speed", "* 种类 = \"スピード\"\n* ratio = 1.5"},
    {"TimeStretch", "* 种类 = \"タイムストレッチ\"\n* ratio = 1.5"},
};

// 16-bit stereo at 44100 Hz, the format every effect here is built for.
common::CInterfacePtr<murrin::CWaveFormat> FilterBenchFormat() {
    common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    format->SetChannels(2);
    format->SetSamplesPerSec(44100);
    format->SetBitsPerSample(16);
    format->SetBlockAlign(4);
    return format;
}

void BM_FilterEffect(benchmark::State& state) {
    const SFilterBenchCase& c = kFilterBenchCases[state.range(0)];
    state.SetLabel(c.name);
    const std::string text = platform::text::Utf8ToCodePageLossy(std::string("E\n") + c.body);
    auto reader = exfile::CreateTextEXReader(text.data(), text.size());
    const auto format = FilterBenchFormat();
    auto effect = murrin::CreateFilterProcess(reader->Find("E"), format.Get());
    if (!effect.IsValid()) {
        state.SkipWithError("effect not built");
        return;
    }
    constexpr uint32_t kFilterBenchRead = 4096;
    constexpr uint32_t kFilterBenchSecond = 44100;
    std::vector<float> toneLeft(kFilterBenchSecond), toneRight(kFilterBenchSecond);
    for (uint32_t i = 0; i < kFilterBenchSecond; ++i) {
        toneLeft[i] = static_cast<float>(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
        toneRight[i] = static_cast<float>(9000.0 * std::sin(2.0 * M_PI * 660.0 * i / 44100.0));
    }
    std::vector<float> left, right;
    for (auto _ : state) {
        for (uint32_t at = 0; at < kFilterBenchSecond; at += kFilterBenchRead) {
            const uint32_t n = std::min(kFilterBenchRead, kFilterBenchSecond - at);
            left.assign(toneLeft.begin() + at, toneLeft.begin() + at + n);
            right.assign(toneRight.begin() + at, toneRight.begin() + at + n);
            effect->ProcessStereo(left, right, n);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilterBenchSecond);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilterEffect)->DenseRange(0, std::size(kFilterBenchCases) - 1)->Unit(benchmark::kMillisecond);

// A comb of ten seconds' delay on one second of stereo in reads of n
// frames: a stream's loop of n frames reads a block a pass. Each read moved
// the whole delay's history (882,000 samples) where it now writes its own.
void BM_CombOfTenSecondsInReadsGrowth(benchmark::State& state) {
    const auto read = static_cast<uint32_t>(state.range(0));
    murrin::CCombFilterProcess comb(441000, 0.8f, 0.5f);
    constexpr uint32_t kSecond = 44100;
    std::vector<float> tone(kSecond);
    for (uint32_t i = 0; i < kSecond; ++i) tone[i] = static_cast<float>(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    std::vector<float> left, right;
    for (auto _ : state) {
        for (uint32_t at = 0; at < kSecond; at += read) {
            const uint32_t n = std::min(read, kSecond - at);
            left.assign(tone.begin() + at, tone.begin() + at + n);
            right = left;
            comb.ProcessStereo(left, right, n);
            benchmark::DoNotOptimize(left.data());
        }
    }
    state.counters["reads"] = (kSecond + read - 1) / read;
}
BENCHMARK(BM_CombOfTenSecondsInReadsGrowth)->Arg(4096)->Arg(1024)->Arg(256)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A chain definition of n effects of no kind this runtime makes (about 12
// bytes each as text), built again as every Prepare naming it builds it:
// they cost the chain nothing, and are looked at by the first build only.
void BM_ChainOfUnknownEffectsBuildGrowth(benchmark::State& state) {
    std::string text = "C\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "* e" + std::to_string(i) + "\n** k = 1\n";
    auto reader = exfile::CreateTextEXReader(text.data(), text.size());
    const auto format = FilterBenchFormat();
    for (auto _ : state) benchmark::DoNotOptimize(murrin::BuildFilterChain(reader->Find("C"), format.Get()).size());
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ChainOfUnknownEffectsBuildGrowth)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

// The definition of 65,536 such effects (1.2 MB as text) newly read, then
// built n times, as a script preparing n channels with it does: one build
// beside 8.
void BM_ChainOfUnknownEffectsBuiltAgain(benchmark::State& state) {
    std::string text = "C\n";
    for (int64_t i = 0; i < 65536; ++i) text += "* e" + std::to_string(i) + "\n** k = 1\n";
    const auto format = FilterBenchFormat();
    common::CInterfacePtr<IEXReader> reader;
    for (auto _ : state) {
        // The last definition let go and the next read outside the time.
        state.PauseTiming();
        reader.Reset();
        reader = exfile::CreateTextEXReader(text.data(), text.size());
        IEXTreeReader* chain = reader->Find("C");
        state.ResumeTiming();
        size_t effects = 0;
        for (int64_t i = 0; i < state.range(0); ++i) effects += murrin::BuildFilterChain(chain, format.Get()).size();
        benchmark::DoNotOptimize(effects);
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ChainOfUnknownEffectsBuiltAgain)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A chain of the most effects its budget allows (128: low-passes of a low
// cutoff and all-passes in turn, each feeding back) on a stream of 50 ms of
// a tone and then silence, read in blocks of 4096 frames as a streaming
// buffer reads it. Argument 0 times the second right after the tone, while
// the effects ring; argument 4 the fifth second, when their tails have
// decayed below the smallest normal float. A low-pass of a low cutoff never
// leaves them on its own (its last output repeats itself exactly), so
// without them flushed to zero the decayed second and every one after it
// work on subnormal numbers, which many processors take tens of times
// longer over. "ms_per_block" is one read's time.
void BM_FeedbackChainTailSecond(benchmark::State& state) {
    const auto second = static_cast<uint32_t>(state.range(0));
    constexpr uint32_t kRate = 44100, kBlock = 4096;
    std::string text = "C\n";
    for (int i = 0; i < static_cast<int>(murrin::kMaxChainWork); ++i) {
        text += "* e" + std::to_string(i) + "\n";
        text += i % 2 == 0 ? "** 种类 = \"ローパスフィルタ\"\n** freq = 100.0\n** qFactor = 0.7071\n"
                           : "** 种类 = \"オールパスフィルタ\"\n** delayTime = 1\n** a = 0.5\n";
    }
    const std::string coded = platform::text::Utf8ToCodePageLossy(text);
    auto reader = exfile::CreateTextEXReader(coded.data(), coded.size());
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(440, 9000, kRate / 20, kRate, 2, 16);
    spec.pcm.resize(size_t{kRate} * 4 * (second + 2), 0);
    const auto wav = soundtools::MakeWav(spec);
    std::vector<uint8_t> block(kBlock * 4);
    double blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        auto source = murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), format.Get());
        common::CInterfacePtr<murrin::CSoundDataFiltered> filtered(new murrin::CSoundDataFiltered(
            source.Get(), format.Get(), murrin::BuildFilterChain(reader->Find("C"), format.Get())));
        uint32_t got = 0;
        const uint32_t skipped = kRate / 20 + second * kRate;
        for (uint32_t at = 0; at < skipped; at += got / 4)
            if (!filtered->Read(block.data(), std::min(kBlock, skipped - at) * 4, &got) || got == 0) break;
        state.ResumeTiming();
        for (uint32_t at = 0; at < kRate; at += kBlock, ++blocks)
            filtered->Read(block.data(), std::min(kBlock, kRate - at) * 4, &got);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["ms_per_block"] =
        benchmark::Counter(blocks * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(second == 0 ? "ringing" : "decayed");
}
BENCHMARK(BM_FeedbackChainTailSecond)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One second of stereo through a chain at its budget (128 effects, every
// kind that runs on its own, in turn) in reads of n frames: a stream's loop
// range of n frames reads a block a pass, so a loop of one frame runs the
// whole chain on one frame 44,100 times a second. "x_realtime" is seconds
// of sound filtered per second.
void BM_ChainAtItsBudgetInReadsGrowth(benchmark::State& state) {
    const auto read = static_cast<uint32_t>(state.range(0));
    constexpr uint32_t kRate = 44100;
    constexpr uint32_t kKinds = 10;  // the single effects of kFilterBenchCases before the reverbs
    std::string text = "C\n";
    for (uint32_t i = 0; i < murrin::kMaxChainWork;) {
        const SFilterBenchCase& c = kFilterBenchCases[i % kKinds < 8 ? i % kKinds : i % kKinds + 2];
        // The effect's lines one level down, under an entry of its own.
        std::string body = std::string("\n") + c.body;
        for (size_t at = body.find("\n* "); at != std::string::npos; at = body.find("\n* ", at + 2))
            body.replace(at, 3, "\n** ");
        const uint32_t units = std::string(c.name).rfind("Multi", 0) == 0 ? 9 : 1;
        if (i + units > murrin::kMaxChainWork) break;
        text += "* e" + std::to_string(i) + body + "\n";
        i += units;
    }
    const std::string coded = platform::text::Utf8ToCodePageLossy(text);
    auto reader = exfile::CreateTextEXReader(coded.data(), coded.size());
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(440, 9000, kRate, kRate, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    std::vector<uint8_t> block(size_t{read} * 4);
    size_t effects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
        auto source = murrin::CreateSoundData(wav.data(), static_cast<uint32_t>(wav.size()), format.Get());
        auto chain = murrin::BuildFilterChain(reader->Find("C"), format.Get());
        effects = chain.size();
        common::CInterfacePtr<murrin::CSoundDataFiltered> filtered(
            new murrin::CSoundDataFiltered(source.Get(), format.Get(), std::move(chain)));
        state.ResumeTiming();
        uint32_t got = 0;
        for (uint32_t at = 0; at < kRate; at += read) filtered->Read(block.data(), read * 4, &got);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["effects"] = static_cast<double>(effects);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChainAtItsBudgetInReadsGrowth)->Arg(4096)->Arg(16)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
