// The byte form of a short step list that the construction fuzz target
// decodes and its seed writer encodes: a code byte per step, then every field
// of the record in order, each value a class byte and its bytes (a small
// signed byte, one of a table of extremes, or four raw bytes). Fields that
// size what a build allocates (W, H, SW, SH, font size, weights, character
// spacing) fold raw values into -64..256 so that no input asks for more than
// the fuzzer's memory; their extremes stay, because the surface factory
// refuses them whole. Values in range survive encoding unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parts/sprites/construction_process.h"

namespace constructionfuzz {

inline constexpr int32_t kMaxSteps = 8;

// The CG names a step can name, by index; the fuzz archive holds all but
// the last two.
extern const char* const kCGNames[6];

partsengine::CConstructionProcessList DecodeSteps(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeSteps(const partsengine::CConstructionProcessList& steps);

}  // namespace constructionfuzz
