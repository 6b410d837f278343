// The sampled scans' clipping: a shape scans its whole bounding square, which
// a radius from data can make far larger than the target. Only positions
// whose pixel lies in [-1, size] are visited; the callback would drop the
// others anyway, so the output is that of the whole scan.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/float_to_int.h"

namespace partsengine::rasteriser {

void AddScannedPixels(int64_t count);

// The positions one scan visits, added to the process-wide count once when
// the scan ends rather than one atomic add a position.
class CScanCount {
public:
    CScanCount() = default;
    ~CScanCount() { AddScannedPixels(m_count); }
    CScanCount(const CScanCount&) = delete;
    CScanCount& operator=(const CScanCount&) = delete;
    void Count() { ++m_count; }
    void Count(int64_t positions) { m_count += positions; }

private:
    int64_t m_count = 0;
};

// The first position start + k (k = 0, 1, ...) that may reach pixel -1:
// the start phase is kept.
inline double FirstScanPosition(double start) {
    if (!(start < -2.0)) return start;
    return start + std::ceil(-2.0 - start);
}

// Whether a position's pixel lies in [-1, size].
inline bool InScanRange(double position, int32_t size) { return position > -2.0 && position < size + 1.0; }

// Index range [first, end) of base + i (i in [0, n)) that may reach pixels
// -1 to size; one index of margin on each side.
inline void ClipScanIndexes(double base, int64_t n, int32_t size, int64_t& first, int64_t& end) {
    const double lo = std::floor(-2.0 - base) - 1.0;
    const double hi = std::ceil(size + 1.0 - base) + 1.0;
    first = lo <= 0.0 ? 0 : (lo >= double(n) ? n : int64_t(lo));
    end = hi <= 0.0 ? 0 : (hi >= double(n) ? n : int64_t(hi));
}

// trunc(2 m) of a bounding square, in 64 bits: radii near the int range
// would overflow an int.
inline int64_t ScanSize(double m) {
    const double n = std::trunc(2.0 * m);
    return n > 0.0 ? int64_t(std::min(n, 9.0e18)) : 0;
}

// trunc of a position inside the scan range.
inline int32_t ScanPixel(double position) { return common::DoubleToInt(position); }

}  // namespace partsengine::rasteriser
