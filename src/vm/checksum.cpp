/*
 * Computes a CRC-32 over the code bytes of one function. The overload taking a CAinFile gathers
 * the function addresses and passes them to the raw-buffer one, which works out where the function
 * ends.
 */
#include "vm/checksum.h"

#include <array>
#include <bit>

#include "vm/ain_file.h"

namespace vant3vm {
namespace {

// Each entry is the remainder of one byte value after its eight bit steps, so Crc32 needs one
// lookup per byte.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Crc32(const uint8_t* bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

int32_t ComputeFunctionChecksum(const uint8_t* code, size_t codeSize, const std::vector<int32_t>& addresses,
                                size_t functionNumber) {
    if (!code || functionNumber >= addresses.size()) return 0;
    const int64_t begin = addresses[functionNumber];
    if (begin < 0 || static_cast<uint64_t>(begin) >= codeSize) return 0;
    int64_t end = static_cast<int64_t>(codeSize);
    // The addresses may come in any order, so the whole list is scanned. With addresses 0, 40, 16
    // and 100 bytes of code, function 0 covers bytes 0 to 15 and function 1 covers 40 to 99.
    // Functions that share an address get the same range.
    for (int32_t address : addresses) {
        if (address > begin && address < end) end = address;
    }
    return std::bit_cast<int32_t>(Crc32(code + begin, static_cast<size_t>(end - begin)));
}

int32_t ComputeFunctionChecksum(const CAinFile& file, int32_t functionNumber) {
    if (functionNumber < 0) return 0;
    std::vector<int32_t> addresses;
    addresses.reserve(file.functions.size());
    for (const SFunction& function : file.functions) addresses.push_back(function.address);
    return ComputeFunctionChecksum(file.code.GetData(), file.code.GetSize(), addresses,
                                   static_cast<size_t>(functionNumber));
}

}  // namespace vant3vm
