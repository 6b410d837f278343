/*
 * Parses a WAV file into 16-bit PCM and measures the tones in sample data. Samples can pass from
 * ReadWavFile to ChannelOf, which turns one channel into doubles without rescaling, and on to the
 * measuring functions. DominantFrequency and ToneBursts both rest on GoertzelPower, SineAmplitude
 * on Rms. No state is kept between calls.
 */
#include "support/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace testaudio {
namespace {

// Little-endian, as RIFF stores numbers; the caller must have checked that at + 3 lies inside b.
uint32_t WavU32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

uint16_t WavU16At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Runs the Goertzel recurrence over the samples: s1 and s2 hold the last two states, and the
// return line combines them into the squared magnitude at hz, unnormalised, so it grows with the
// sample count.
double GoertzelPower(const std::vector<double>& samples, double sampleRate, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

bool ReadWavFile(const std::string& path, SWavPcm& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= b.size()) {
        const uint32_t size = WavU32At(b, at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // 24 is the 8-byte chunk header plus the 16-byte body; the fields read below end
            // exactly there.
            if (size != 16 || at + 24 > b.size()) return false;
            out.channels = WavU16At(b, at + 10);
            out.samplesPerSec = WavU32At(b, at + 12);
            out.bitsPerSample = WavU16At(b, at + 22);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The format must come before the data, because the sample width is checked here.
            if (!haveFormat || out.bitsPerSample != 16 || at + 8 + size > b.size()) return false;
            out.samples.resize(size / 2);
            std::memcpy(out.samples.data(), b.data() + at + 8, out.samples.size() * 2);
            return true;
        }
        at += 8 + size;
    }
    return false;
}

std::vector<double> ChannelOf(const std::vector<int16_t>& interleaved, uint32_t channels, uint32_t channel,
                              size_t first, size_t count) {
    const size_t frames = interleaved.size() / channels;
    std::vector<double> out;
    // Comparing f - first avoids first + count, which would wrap with the default count: 10 +
    // SIZE_MAX is 9, and no frame would be taken.
    for (size_t f = first; f < frames && f - first < count; ++f) out.push_back(interleaved[f * channels + channel]);
    return out;
}

double DominantFrequency(const std::vector<double>& samples, double sampleRate, double fromHz, double toHz,
                         double stepHz) {
    // Powers are not negative beyond rounding, so -1 lets the first candidate win; on a tie the
    // lower frequency stays. stepHz must be positive for the loop to end.
    double best = fromHz, bestPower = -1;
    for (double hz = fromHz; hz <= toHz; hz += stepHz) {
        const double p = GoertzelPower(samples, sampleRate, hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

double Rms(const std::vector<double>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (double x : samples) sum += x * x;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double SineAmplitude(const std::vector<double>& samples) { return Rms(samples) * std::sqrt(2.0); }

std::vector<SToneBurst> ToneBursts(const std::vector<double>& samples, double sampleRate, double hz, size_t window,
                                   double threshold) {
    std::vector<SToneBurst> bursts;
    bool inBurst = false;
    // A tail shorter than a window is ignored: 1050 samples with a window of 100 give 10 windows.
    for (size_t at = 0; window > 0 && at + window <= samples.size(); at += window) {
        // For amplitude 1000 over 100 samples the power is 50000 squared, and 2 * 50000 / 100
        // gives 1000 back. The clamp to zero keeps a rounding error below zero from turning the
        // root into NaN.
        const std::vector<double> part(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + window));
        // A sine of amplitude A over N samples has Goertzel power (A N / 2)^2.
        const double amplitude = 2.0 * std::sqrt(std::max(0.0, GoertzelPower(part, sampleRate, hz))) / double(window);
        if (amplitude < threshold) {
            inBurst = false;
            continue;
        }
        if (!inBurst) bursts.push_back({at, 0, 0});
        inBurst = true;
        ++bursts.back().windows;
        bursts.back().peak = std::max(bursts.back().peak, amplitude);
    }
    return bursts;
}

}  // namespace testaudio
