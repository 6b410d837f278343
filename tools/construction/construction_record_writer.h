// Writes the save record of a construction sprite (kind 26): the step count,
// the steps, the surface area. Steps come as a list, written in the current
// layout, and as bytes given as they stand (an older layout, a code outside
// the table, a step cut short); the count is the list's plus extraSteps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "parts/sprites/construction_process.h"

namespace constructiontools {

struct SConstructionRecordSpec {
    partsengine::CConstructionProcessList steps;
    // After the listed steps.
    std::vector<uint8_t> rawSteps;
    int32_t extraSteps = 0;
    std::array<int32_t, 4> area{};
    // Leaves the area out, as a record cut after its steps.
    bool withArea = true;
};

std::vector<uint8_t> ConstructionSpriteRecord(const SConstructionRecordSpec& spec);

// A small picture that builds where a CG of that name can be read: a 64 x 32
// surface, a fill, the CG drawn on it and a blur over the whole, with the
// whole surface as its area.
SConstructionRecordSpec SmallPictureRecord(const std::string& cgName);

}  // namespace constructiontools
