// Writes the part object's save record (the fallback flag, the slot count
// and each slot's kind and record) at any data version from 34 to 48, with
// the layout each version had; CG sprite records are written in full, other
// kinds as the bytes given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

struct SPartSlotSpec {
    int32_t kind = 19;
    // Kind 19 (and kinds outside 19..30, which read as CG sprites).
    std::string cgName;
    // Below version 39 written as this int32, from 39 as its low byte.
    int32_t transform = 0;
    int32_t area[4] = {0, 0, 0, 0};
    // The record of any other kind, as it stands.
    std::vector<uint8_t> otherRecord;
};

struct SPartRecordSpec {
    uint8_t fallback = 1;
    // Written as the count (an int32 below version 39, one byte from 39);
    // the slots follow whatever it says.
    int32_t count = 4;
    std::vector<SPartSlotSpec> slots = std::vector<SPartSlotSpec>(4);
};

std::vector<uint8_t> PartRecord(const SPartRecordSpec& spec, int32_t version);

}  // namespace partstools
