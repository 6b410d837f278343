// Writes the save records of the two detection sprite kinds, for the part
// record's slots (SPartSlotSpec::otherRecord) in tests and fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

struct SRectangleDetectionRecord {
    // Written as it stands; only 1 reads as rectangle mode.
    uint8_t rectangleMode = 1;
    // Top left, top right, bottom left, bottom right; x then y.
    std::array<float, 8> corners{};
    std::array<int32_t, 4> area{};
};

std::vector<uint8_t> RectangleDetectionRecord(const SRectangleDetectionRecord& spec);
std::vector<uint8_t> CGDetectionRecord(const std::string& cgName, const std::array<int32_t, 4>& area);

}  // namespace partstools
