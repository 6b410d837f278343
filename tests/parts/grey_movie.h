// A small movie for the movie parts' tests: three 16 x 16 pictures 100 ms
// apart, each of one grey level (40, 120, 200), with the sound given (a WAV
// file's bytes) beside them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/riri/riri_encoder.h"

namespace partstest {

inline std::vector<uint8_t> GreyMovie(std::vector<uint8_t> sound = {}) {
    std::vector<riritools::SRiriYuv> frames;
    for (const uint8_t level : {40, 120, 200}) {
        std::vector<uint8_t> rgba(16 * 16 * 4, level);
        frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4));
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, 100, "I", 4);
    movie.sound = std::move(sound);
    return riritools::WriteRiriMovie(movie);
}

}  // namespace partstest
