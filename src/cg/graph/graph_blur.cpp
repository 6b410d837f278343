#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "cg/graph/graph_ops_internal.h"

namespace graph::detail {

namespace {

// Window sums to averages: a table of every possible sum while it is small
// and no larger than the averages it serves (a wide window over a thin
// strip made a table of up to 2^20 entries for a few thousand averages,
// 250 times the blur's own work), else the exact divider.
class CBlurAverage {
public:
    CBlurAverage(int32_t radius, uint64_t averages) : m_divider(uint64_t(2) * radius + 1) {
        const uint64_t window = uint64_t(2) * radius + 1;
        const uint64_t entries = 510 * uint64_t(radius) + 256;
        if (entries <= kMaxTableEntries && entries <= averages) {
            m_table.resize(entries);
            for (uint64_t k = 0; k < entries; ++k) m_table[k] = static_cast<uint8_t>(k / window);
        }
    }
    uint8_t operator()(uint64_t sum) const {
        return m_table.empty() ? static_cast<uint8_t>(m_divider.Divide(sum)) : m_table[sum];
    }

private:
    static constexpr uint64_t kMaxTableEntries = uint64_t(1) << 20;
    CExactDivider m_divider;
    std::vector<uint8_t> m_table;
};

// The pixels a blur reads: the source rectangle, or a copy of it when the
// destination rectangle shares memory with it (the writes would otherwise
// change samples still to be read).
struct SBlurSource {
    const uint8_t* origin;
    ptrdiff_t pitch;
};

bool BlurRangesOverlap(const SPixelRect& rect) {
    const size_t rowBytes = size_t(rect.width) * 4;
    const uint8_t* srcEnd = rect.src + (rect.height - 1) * rect.srcPitch + rowBytes;
    const uint8_t* dstEnd = rect.dst + (rect.height - 1) * rect.dstPitch + rowBytes;
    return std::less<const uint8_t*>()(rect.src, dstEnd) && std::less<const uint8_t*>()(rect.dst, srcEnd);
}

void BlurRows(const SPixelRect& rect, const SBlurSource& source, int32_t radius, const CBlurAverage& average) {
    const int32_t n = rect.width;
    for (int32_t row = 0; row < rect.height; ++row) {
        const uint8_t* line = source.origin + row * source.pitch;
        uint8_t* out = rect.dst + row * rect.dstPitch;
        uint64_t sums[3];
        // The window at 0 repeats the first pixel `radius` times to the left.
        for (int c = 0; c < 3; ++c) {
            sums[c] = uint64_t(radius) * line[c];
            for (int32_t k = 0; k <= radius; ++k) sums[c] += line[k * 4 + c];
        }
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* entering = line + size_t(std::min(i + radius + 1, n - 1)) * 4;
            const uint8_t* leaving = line + size_t(std::max(i - radius, 0)) * 4;
            for (int c = 0; c < 3; ++c) {
                out[i * 4 + c] = average(sums[c]);
                sums[c] += uint64_t(entering[c]) - leaving[c];
            }
        }
    }
}

// Columns side by side, a row at a time, so that memory is read in order.
void BlurColumns(const SPixelRect& rect, const SBlurSource& source, int32_t radius, const CBlurAverage& average) {
    const int32_t n = rect.height;
    const size_t width = size_t(rect.width);
    std::vector<uint64_t> sums(width * 3);
    const uint8_t* first = source.origin;
    for (size_t j = 0; j < width; ++j)
        for (int c = 0; c < 3; ++c) sums[j * 3 + c] = uint64_t(radius) * first[j * 4 + c];
    for (int32_t k = 0; k <= radius; ++k) {
        const uint8_t* line = source.origin + k * source.pitch;
        for (size_t j = 0; j < width; ++j)
            for (int c = 0; c < 3; ++c) sums[j * 3 + c] += line[j * 4 + c];
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* out = rect.dst + i * rect.dstPitch;
        const uint8_t* entering = source.origin + std::min(i + radius + 1, n - 1) * source.pitch;
        const uint8_t* leaving = source.origin + std::max(i - radius, 0) * source.pitch;
        for (size_t j = 0; j < width; ++j) {
            for (int c = 0; c < 3; ++c) {
                uint64_t& sum = sums[j * 3 + c];
                out[j * 4 + c] = average(sum);
                sum += uint64_t(entering[j * 4 + c]) - leaving[j * 4 + c];
            }
        }
    }
}

}  // namespace

void BoxBlur(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
             int32_t height, int32_t radius, bool alongY) {
    SPixelRect rect;
    if (!ClipCopyRect(dst, x, y, src, srcX, srcY, width, height, false, false, rect)) return;
    const int32_t extent = alongY ? rect.height : rect.width;
    int32_t r = std::max(radius, 1);
    if (r >= extent / 2) r = extent / 2 - 1;
    // A line of one pixel has no window.
    if (r < 0) return;

    std::vector<uint8_t> copy;
    SBlurSource source{rect.src, rect.srcPitch};
    if (BlurRangesOverlap(rect)) {
        const size_t rowBytes = size_t(rect.width) * 4;
        copy.resize(rowBytes * size_t(rect.height));
        for (int32_t row = 0; row < rect.height; ++row)
            std::memcpy(copy.data() + row * rowBytes, rect.src + row * rect.srcPitch, rowBytes);
        source = SBlurSource{copy.data(), static_cast<ptrdiff_t>(rowBytes)};
    }
    const CBlurAverage average(r, uint64_t(rect.width) * uint64_t(rect.height) * 3);
    if (alongY)
        BlurColumns(rect, source, r, average);
    else
        BlurRows(rect, source, r, average);
}

}  // namespace graph::detail
