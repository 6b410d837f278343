// Names inside FLAT files: the one-byte mask that scrambles library, atlas
// and emitter names, and the form every name lookup compares.
#pragma once

#include <cstdint>
#include <string>

namespace partsengine {

// Scrambled bytes are XOR-ed with this mask, unscrambled by the same XOR. The
// FLAT writer of tools/flat shares it: a file scrambled with another mask
// reads, but its library and atlas names come out wrong and are not found.
inline constexpr uint8_t kFlatNameMask = 0x73;

// The name with every '/' turned into a backslash, stepping over the second
// byte of each double-byte character, so that a trail byte equal to '/' stays.
std::string NormaliseFlatName(const std::string& name);

}  // namespace partsengine
