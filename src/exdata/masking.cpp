/*
 * Masks text byte by byte and numbers as whole 32-bit words; both agree whatever the byte order,
 * because the mask word's four bytes are all 0x3C.
 */
#include "exdata/masking.h"

#include <bit>

namespace exfile {

std::string MaskString(std::string_view text) {
    std::string out(text);
    // Ten bytes give 8, so the last two stay plain.
    const size_t masked = (out.size() / 4) * 4;
    for (size_t i = 0; i < masked; ++i) out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ 0x3Cu);
    return out;
}

int32_t MaskInt(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) ^ kMaskWord); }

float MaskFloat(float value) { return std::bit_cast<float>(std::bit_cast<uint32_t>(value) ^ kMaskWord); }

uint32_t MaskFloatBits(float value) { return std::bit_cast<uint32_t>(value) ^ kMaskWord; }

float UnmaskFloatBits(uint32_t masked) { return std::bit_cast<float>(masked ^ kMaskWord); }

}  // namespace exfile
