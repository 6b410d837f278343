// Writes a sine tone as a 16-bit stereo 44100 Hz WAV file, for games that
// need a sound without shipping one (the demo).
//
//   tonewav OUT.wav HZ MILLISECONDS PEAK
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/sound/sound_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tonewav OUT.wav HZ MILLISECONDS PEAK\n");
        return 2;
    }
    const double hz = std::atof(argv[2]);
    const long ms = std::atol(argv[3]);
    const double peak = std::atof(argv[4]);
    if (hz <= 0 || ms <= 0 || ms > 600000 || peak <= 0 || peak > 32767) {
        std::fprintf(stderr, "tonewav: frequency, length (up to 10 minutes) or peak out of range\n");
        return 2;
    }
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(hz, peak, static_cast<uint32_t>(ms * 441 / 10), 44100, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!out) {
        std::fprintf(stderr, "tonewav: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
