// A stream of a few hundred bytes whose setup header states codebooks of
// value vectors up to a given cost, as the sound module counts it, and a
// few packets of silence: every decoder opened on it makes them again.
// Header-only: it counts with the sound module, which its users link.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_data_ogg.h"
#include "tools/sound/sound_fixtures.h"

namespace soundtools {

// Books of dim-float vectors for 255 entries each, as many as fit within
// bytes beside the first (small) book; at least one of them.
inline std::vector<uint8_t> MakeOggOfDenseBooks(uint64_t bytes, uint32_t dim = 32768) {
    const SVorbisBook small;
    const SVorbisBook vectors{dim, 255, false, 1};
    const auto cost = [](const std::vector<uint8_t>& ogg) {
        return murrin::VorbisCodebookCost(ogg.data(), ogg.size()).bytes;
    };
    const uint64_t base = cost(MakeOggOfBooks({small}));
    const uint64_t perBook = cost(MakeOggOfBooks({small, vectors})) - base;
    const uint64_t count = bytes > base + perBook ? (bytes - base) / perBook : 1;
    std::vector<SVorbisBook> books{small};
    books.insert(books.end(), static_cast<size_t>(count), vectors);
    return MakeOggOfBooks(books);
}

}  // namespace soundtools
