// EX names and values never sit in memory as plain text or numbers: each is
// XORed with one mask word, and lookups mask the probe and compare masked
// forms. The same operation masks and unmasks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace exfile {

inline constexpr uint32_t kMaskWord = 0x3C3C3C3Cu;

// Each complete 4-byte group is XORed with the mask word; the last length mod
// 4 bytes stay as they are. The length never changes, so equal texts mask
// equally and masked texts can be hashed and compared directly.
std::string MaskString(std::string_view text);
int32_t MaskInt(int32_t value);
// The float's bit pattern XOR the mask word.
float MaskFloat(float value);

// A masked float is kept as its bit pattern: a masked value may look like a
// signalling NaN, which must not go through floating-point registers.
uint32_t MaskFloatBits(float value);
float UnmaskFloatBits(uint32_t masked);

}  // namespace exfile
