// The small field writers the parts record writers share.
#pragma once

#include <bit>
#include <cstdint>

#include "foundation/fileimage.h"

namespace partstools {

// From this data version on, small fields are one byte; before, int32.
inline constexpr int32_t kByteFieldVersion = 39;

inline void WriteFloat(fileimage::CFileImageMaker& maker, float value) {
    maker.WriteInt32(std::bit_cast<int32_t>(value));
}

inline void WriteSmall(fileimage::CFileImageMaker& maker, int32_t value, int32_t version) {
    if (version >= kByteFieldVersion)
        maker.WriteUInt8(uint8_t(value));
    else
        maker.WriteInt32(value);
}

}  // namespace partstools
