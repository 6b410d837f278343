// Writes the save records of the gauge sprites (kinds 22 and 23, one layout)
// and of the loop CG sprite (kind 20); neither layout changed between data
// versions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

struct SGaugeRecordSpec {
    std::string cgName;
    float numerator = 100.0f;
    float denominator = 100.0f;
    // Written as given: only 1 reads as reversed.
    uint8_t reverse = 0;
    std::array<int32_t, 4> area{};
};

struct SLoopCGRecordSpec {
    std::string pattern;
    int32_t first = 0;
    int32_t count = 0;
    int32_t milliseconds = 0;
    std::array<int32_t, 4> area{};
};

std::vector<uint8_t> GaugeSpriteRecord(const SGaugeRecordSpec& spec);
std::vector<uint8_t> LoopCGSpriteRecord(const SLoopCGRecordSpec& spec);

}  // namespace partstools
