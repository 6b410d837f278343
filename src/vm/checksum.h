// The per-function checksum stored in the code file. Resume saves keep it
// beside every code position and refuse to resume into a function whose code
// has changed since; the loader itself never checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vant3vm {

class CAinFile;

// CRC-32 (the zlib polynomial) of a function's code bytes: from its address
// up to the next greater function address, or to the end of the code. 0 for
// a function number or address outside the code. addresses lists every
// function's address in function-number order.
int32_t ComputeFunctionChecksum(const uint8_t* code, size_t codeSize, const std::vector<int32_t>& addresses,
                                size_t functionNumber);
int32_t ComputeFunctionChecksum(const CAinFile& file, int32_t functionNumber);

}  // namespace vant3vm
