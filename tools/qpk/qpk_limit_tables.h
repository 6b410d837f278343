// Entry tables that reach the reader's cap, for the memory tests and the
// benchmarks. They are written directly: a writer entry for each of millions
// of entries would cost more than what the reader builds from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qpktools {

// A version-2 entry table of at most `size` bytes, filled with entries of
// distinct three-byte names and no data: as many entries, and so as much
// memory, as a table of that size can give. `count` receives their number.
std::string DistinctNamesTableV2(size_t size, int32_t& count);

}  // namespace qpktools
