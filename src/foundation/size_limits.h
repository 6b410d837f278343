// Bounds that follow what a file stores (docs/hostile-files.md): a reader
// may make so many bytes for each byte stored, at least a floor, so that a
// small file stays readable, and never more than a cap.
#pragma once

#include <algorithm>
#include <cstdint>

namespace common {

// stored x perByte, at least `floor`, at most `cap`. The stored size is held
// to the cap first, so the product stays far inside the type.
constexpr uint64_t ProportionalLimit(uint64_t stored, uint64_t perByte, uint64_t floor, uint64_t cap) {
    return std::min(std::max(std::min(stored, cap) * perByte, floor), cap);
}

// A byte count in whole KiB for a refusal's log line, held inside its int.
constexpr int32_t KiBForLog(uint64_t bytes) {
    return static_cast<int32_t>(std::min<uint64_t>(bytes >> 10, INT32_MAX));
}

} // namespace common
