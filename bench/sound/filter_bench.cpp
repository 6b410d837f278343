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
