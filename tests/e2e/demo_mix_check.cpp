// Checks the demo's mix from two runs on the virtual clock: the files must
// be the same byte for byte, and the music's fade-out (the last second: a
// 1000 ms fade on curve 5, then the game ends) must be heard along its curve
// at every 10 ms step of the clock.
//
//   e2e_demo_mix_check FIRST.wav SECOND.wav
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "support/audio_analysis.h"

namespace demomixcheck {

constexpr size_t kDemoStepFrames = 441;  // 10 ms
constexpr size_t kDemoFadeSteps = 100;   // 1000 ms
// The fade starts with a click over the music; the steps it covers are left
// out.
constexpr size_t kDemoClickSteps = 5;
constexpr double kDemoTolerance = 0.01;

std::vector<char> DemoFileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Curve 5 of a fade: the share of the change made at progress x.
double DemoCurve5(double x) { return 0.5 - std::sin(x * std::numbers::pi + std::numbers::pi / 2) * 0.5; }

// The gain of samples against a reference of the same waveform (least
// squares).
double DemoGainAgainst(const std::vector<double>& samples, const std::vector<double>& reference) {
    double cross = 0, power = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        cross += samples[i] * reference[i];
        power += reference[i] * reference[i];
    }
    return power > 0 ? cross / power : 0;
}

int CheckDemoMixes(const char* first, const char* second) {
    const auto a = DemoFileBytes(first);
    const auto b = DemoFileBytes(second);
    if (a.size() <= 44 || a != b) {
        std::fprintf(stderr, "the two runs' mixes differ (%zu and %zu bytes)\n", a.size(), b.size());
        return 1;
    }
    testaudio::SWavPcm wav;
    if (!testaudio::ReadWavFile(first, wav) || wav.channels != 2 || wav.samplesPerSec != 44100) {
        std::fprintf(stderr, "no 16-bit stereo 44100 Hz WAV at %s\n", first);
        return 1;
    }
    const auto left = testaudio::ChannelOf(wav.samples, 2, 0);
    // The fade is the last second; the music a second before it has the
    // same phase (a 330 Hz tone) at full level.
    const size_t fadeFrames = kDemoFadeSteps * kDemoStepFrames;
    if (left.size() < 2 * fadeFrames) {
        std::fprintf(stderr, "the mix is %zu frames long\n", left.size());
        return 1;
    }
    const size_t fadeStart = left.size() - fadeFrames;
    const std::vector<double> before(left.begin() + std::ptrdiff_t(fadeStart - fadeFrames),
                                     left.begin() + std::ptrdiff_t(fadeStart));
    const double level = testaudio::SineAmplitude(before);
    if (level < 1000) {
        std::fprintf(stderr, "no music before the fade (level %.0f)\n", level);
        return 1;
    }
    double worst = 0;
    for (size_t step = kDemoClickSteps; step < kDemoFadeSteps; ++step) {
        const size_t at = fadeStart + step * kDemoStepFrames;
        const std::vector<double> heard(left.begin() + std::ptrdiff_t(at),
                                        left.begin() + std::ptrdiff_t(at + kDemoStepFrames));
        const std::vector<double> full(left.begin() + std::ptrdiff_t(at - fadeFrames),
                                       left.begin() + std::ptrdiff_t(at - fadeFrames + kDemoStepFrames));
        const double gain = DemoGainAgainst(heard, full);
        const double expected = 1.0 - DemoCurve5(double(step) / double(kDemoFadeSteps));
        worst = std::max(worst, std::abs(gain - expected));
        if (std::abs(gain - expected) > kDemoTolerance) {
            std::fprintf(stderr, "at %zu ms into the fade the music is at %.4f of its level, not %.4f\n", step * 10,
                         gain, expected);
            return 1;
        }
    }
    std::printf("%zu identical bytes; music at %.0f, faded along curve 5 within %.4f\n", a.size(), level, worst);
    return 0;
}

}  // namespace demomixcheck

int main(int argc, char** argv) {
    using namespace demomixcheck;
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_demo_mix_check FIRST.wav SECOND.wav\n");
        return 2;
    }
    return CheckDemoMixes(argv[1], argv[2]);
}
