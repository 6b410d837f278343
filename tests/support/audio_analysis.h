// Reading back and measuring sound that the mixer wrote: a WAV file's PCM,
// and the frequency and level of a tone in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testaudio {

struct SWavPcm {
    uint32_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t bitsPerSample = 0;
    std::vector<int16_t> samples;  // interleaved, 16-bit files only
};

// A 16-bit PCM WAV with a 16-byte "fmt " chunk; false otherwise.
bool ReadWavFile(const std::string& path, SWavPcm& out);

// One channel of interleaved samples, frames [first, first + count).
std::vector<double> ChannelOf(const std::vector<int16_t>& interleaved, uint32_t channels, uint32_t channel,
                              size_t first = 0, size_t count = SIZE_MAX);

// The frequency (Hz) of a steady tone: the strongest of the candidates
// from..to in steps of stepHz, by the Goertzel power of each.
double DominantFrequency(const std::vector<double>& samples, double sampleRate, double fromHz, double toHz,
                         double stepHz);
// Peak amplitude of a sine estimated from its RMS (rms * sqrt 2).
double SineAmplitude(const std::vector<double>& samples);
double Rms(const std::vector<double>& samples);

// Where a tone of that frequency sounds: the samples cut into windows of
// `window` samples; a burst runs over the windows whose amplitude at hz is
// at least `threshold` (on the sample scale).
struct SToneBurst {
    size_t first = 0;  // sample where its first window starts
    size_t windows = 0;
    double peak = 0;   // the largest window amplitude in it
};
std::vector<SToneBurst> ToneBursts(const std::vector<double>& samples, double sampleRate, double hz, size_t window,
                                   double threshold);

}  // namespace testaudio
