// The mask over the first 16 bytes of each part of an AJP file. Masking is its
// own inverse: the decoder unmasks a part in place, decodes it and masks it
// again, so the caller's bytes end as they began.
#pragma once

#include <cstdint>

namespace decodecg {

// The key, as four 32-bit words stored little-endian one after the other. An
// AJP masked with another key decodes to wrong colours or not at all.
inline constexpr uint32_t kAJPMaskKeyWords[4] = {0x5D3A91C7u, 0x2B8E64F1u, 0xA4176C39u, 0x0FD2B85Eu};

// XORs the first min(size, 16) bytes of the part with the key; nothing for a
// size below 1.
inline void ToggleAJPMask(uint8_t* part, int32_t size) {
    for (int32_t i = 0; i < size && i < 16; ++i) part[i] ^= uint8_t(kAJPMaskKeyWords[i / 4] >> (8 * (i % 4)));
}

}  // namespace decodecg
