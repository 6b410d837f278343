// Writes the save records of the movie sprite (kind 30) and of the 3D layer
// sprite (kind 29); neither layout changed between data versions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

struct SMovieRecordSpec {
    // Written as given: only 1 reads as a movie to open.
    uint8_t created = 1;
    std::string file;
    int32_t soundID = 0;
    int32_t soundGroup = 0;
    std::array<int32_t, 3> colour{};
    // -1: standing at the end.
    int32_t position = 0;
};

std::vector<uint8_t> MovieSpriteRecord(const SMovieRecordSpec& spec);

// The bound byte, then (when it is 1) the 3D engine's plug-in state as given.
std::vector<uint8_t> Layer3DSpriteRecord(uint8_t bound, const std::vector<uint8_t>& pluginState);

}  // namespace partstools
