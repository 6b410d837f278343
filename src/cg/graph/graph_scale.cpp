#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "cg/graph/graph_ops_internal.h"
#include "foundation/float_to_int.h"

namespace graph::detail {

namespace {

int64_t ScaleClamp(int64_t value, int64_t last) { return std::clamp<int64_t>(value, 0, last); }

// 16.16 fixed point: integer part and fraction, each truncated toward zero.
// Values beyond 2^40 clamp (every index they give clamps to an edge anyway).
int64_t ScaleFixed(float value) {
    const float limit = 1099511627776.0f;  // 2^40
    const float v = std::clamp(value, -limit, limit);
    const float whole = std::trunc(v);
    return static_cast<int64_t>(whole) * 65536 + static_cast<int64_t>((v - whole) * 65536.0f);
}

bool ScaleAllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Source index (start + i x step) >> 16, held inside [0, last]; 128-bit
// because step times the index may pass 64 bits.
int32_t ScaleNearestIndex(int64_t start, int64_t step, int64_t i, int64_t last) {
    const GraphWideInt position = static_cast<GraphWideInt>(start) + static_cast<GraphWideInt>(step) * i;
    const GraphWideInt index = position >> 16;
    return static_cast<int32_t>(index < 0 ? 0 : index > last ? last : index);
}

// Overlap of [c x unit, (c + 1) x unit) with [from, to).
int64_t ScaleOverlap(int64_t c, int64_t unit, int64_t from, int64_t to) {
    return std::max<int64_t>(0, std::min((c + 1) * unit, to) - std::max(c * unit, from));
}

// The source columns (or rows) of one destination column (or row) of an
// area resampling: `first` and `last` carry partial weights, the ones between
// the whole unit.
struct SAreaSpan {
    int64_t first = 0;
    int64_t last = 0;
    uint64_t firstWeight = 0;
    uint64_t lastWeight = 0;
};

// Destination index j of `extent` over a source of `sourceExtent`.
SAreaSpan AreaSpan(int64_t j, int64_t extent, int64_t sourceExtent) {
    SAreaSpan span;
    const int64_t from = j * sourceExtent, to = (j + 1) * sourceExtent;
    span.first = from / extent;
    span.last = to / extent;
    // The walk ends at the first source index without overlap.
    if (ScaleOverlap(span.last, extent, from, to) == 0) --span.last;
    span.firstWeight = static_cast<uint64_t>(ScaleOverlap(span.first, extent, from, to));
    span.lastWeight = static_cast<uint64_t>(ScaleOverlap(span.last, extent, from, to));
    return span;
}

// One source column (or row) inside the surface and its weight.
struct SAreaEntry {
    int32_t index;
    uint64_t weight;
};

// Appends `count` source indexes from `start` on, each of `weight`, held
// inside [0, last]: the indexes held at an edge become one entry there, so
// that a rectangle reaching far beyond the surface costs no more than the
// surface. Entries from groupStart on belong to one destination index.
void AreaAppendRun(std::vector<SAreaEntry>& out, size_t groupStart, int64_t start, int64_t count, uint64_t weight,
                   int64_t last) {
    if (count <= 0) return;
    auto add = [&](int64_t index, uint64_t w) {
        if (out.size() > groupStart && out.back().index == index)
            out.back().weight += w;
        else
            out.push_back(SAreaEntry{static_cast<int32_t>(index), w});
    };
    const int64_t end = start + count;
    const int64_t before = std::clamp<int64_t>(-start, 0, count);
    const int64_t after = std::clamp<int64_t>(end - (last + 1), 0, count);
    if (before > 0) add(0, static_cast<uint64_t>(before) * weight);
    for (int64_t c = std::max<int64_t>(start, 0); c < std::min(end, last + 1); ++c) add(c, weight);
    if (after > 0) add(last, static_cast<uint64_t>(after) * weight);
}

// The weighted source indexes of destination index j.
void AreaAppendSpan(std::vector<SAreaEntry>& out, int64_t j, int64_t extent, int64_t sourceExtent, int64_t origin,
                    int64_t last) {
    const size_t groupStart = out.size();
    const SAreaSpan span = AreaSpan(j, extent, sourceExtent);
    AreaAppendRun(out, groupStart, origin + span.first, 1, span.firstWeight, last);
    if (span.last == span.first) return;
    AreaAppendRun(out, groupStart, origin + span.first + 1, span.last - span.first - 1, static_cast<uint64_t>(extent),
                  last);
    AreaAppendRun(out, groupStart, origin + span.last, 1, span.lastWeight, last);
}

}  // namespace

void StretchCopyNearest(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src, float srcX,
                        float srcY, float srcWidth, float srcHeight, bool wholePixels) {
    if (width <= 0 || height <= 0 || !IsDrawableSurface(dst) || !IsDrawableSurface(src)) return;
    if (!ScaleAllFinite({srcX, srcY, srcWidth, srcHeight}) || srcWidth == 0.0f || srcHeight == 0.0f) return;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!ClipSpan(x, dst->GetWidth(), x, dst->GetWidth(), width, false, x0, x1)) return;
    if (!ClipSpan(y, dst->GetHeight(), y, dst->GetHeight(), height, false, y0, y1)) return;
    const int32_t sw = src->GetWidth(), sh = src->GetHeight();

    // Source column of each destination column, row of each row.
    std::vector<int32_t> columns(size_t(x1 - x0));
    std::vector<int32_t> rows(size_t(y1 - y0));
    const bool exactEnlargement = wholePixels && std::trunc(srcX) == 0.0f && std::trunc(srcY) == 0.0f &&
                                  srcWidth == static_cast<float>(sw) && srcHeight == static_cast<float>(sh) &&
                                  width > sw && height > sh && width % sw == 0 && height % sh == 0;
    if (exactEnlargement) {
        // Blocks of width / sw by height / sh pixels for each source pixel.
        for (int32_t j = x0; j < x1; ++j) columns[size_t(j - x0)] = j / (width / sw);
        for (int32_t i = y0; i < y1; ++i) rows[size_t(i - y0)] = i / (height / sh);
    } else {
        const int64_t stepX = ScaleFixed(srcWidth / static_cast<float>(width));
        const int64_t stepY = ScaleFixed(srcHeight / static_cast<float>(height));
        const int64_t startX = ScaleFixed(srcX), startY = ScaleFixed(srcY);
        for (int32_t j = x0; j < x1; ++j) columns[size_t(j - x0)] = ScaleNearestIndex(startX, stepX, j, sw - 1);
        for (int32_t i = y0; i < y1; ++i) rows[size_t(i - y0)] = ScaleNearestIndex(startY, stepY, i, sh - 1);
    }

    const size_t bytes = wholePixels ? 4 : 3;
    for (int32_t i = y0; i < y1; ++i) {
        uint8_t* d = dst->GetPixelAddress(x + x0, y + i);
        const uint8_t* s = src->GetPixelAddress(0, rows[size_t(i - y0)]);
        for (const int32_t column : columns) {
            std::memcpy(d, s + size_t(column) * 4, bytes);
            d += 4;
        }
    }
}

void ShrinkCopyArea(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src, int32_t srcX,
                    int32_t srcY, int32_t srcWidth, int32_t srcHeight, bool wholePixels) {
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    if (!IsDrawableSurface(dst) || !IsDrawableSurface(src)) return;
    const int64_t sourceArea = int64_t{srcWidth} * srcHeight;
    // Sums reach 255 x the source area: beyond this they would not fit 64 bits.
    if (sourceArea > (int64_t{1} << 55)) return;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!ClipSpan(x, dst->GetWidth(), x, dst->GetWidth(), width, false, x0, x1)) return;
    if (!ClipSpan(y, dst->GetHeight(), y, dst->GetHeight(), height, false, y0, y1)) return;
    const int64_t lastColumn = src->GetWidth() - 1, lastRow = src->GetHeight() - 1;
    const int channels = wholePixels ? 4 : 3;

    std::vector<SAreaEntry> columns;
    std::vector<size_t> columnStart;
    for (int32_t j = x0; j < x1; ++j) {
        columnStart.push_back(columns.size());
        AreaAppendSpan(columns, j, width, srcWidth, srcX, lastColumn);
    }
    columnStart.push_back(columns.size());
    const size_t count = size_t(x1 - x0);
    const CExactDivider divider(static_cast<uint64_t>(sourceArea));
    std::vector<uint64_t> sums(count * 4);
    std::vector<SAreaEntry> rows;

    for (int32_t i = y0; i < y1; ++i) {
        std::fill(sums.begin(), sums.end(), 0);
        rows.clear();
        AreaAppendSpan(rows, i, height, srcHeight, srcY, lastRow);
        for (const SAreaEntry& rowEntry : rows) {
            const uint8_t* row = src->GetPixelAddress(0, rowEntry.index);
            for (size_t j = 0; j < count; ++j) {
                uint64_t h0 = 0, h1 = 0, h2 = 0, h3 = 0;
                for (size_t e = columnStart[j]; e < columnStart[j + 1]; ++e) {
                    const uint8_t* p = row + size_t(columns[e].index) * 4;
                    const uint64_t w = columns[e].weight;
                    h0 += w * p[0];
                    h1 += w * p[1];
                    h2 += w * p[2];
                    h3 += w * p[3];
                }
                uint64_t* pixelSums = &sums[j * 4];
                pixelSums[0] += rowEntry.weight * h0;
                pixelSums[1] += rowEntry.weight * h1;
                pixelSums[2] += rowEntry.weight * h2;
                pixelSums[3] += rowEntry.weight * h3;
            }
        }
        uint8_t* d = dst->GetPixelAddress(x + x0, y + i);
        for (size_t j = 0; j < count; ++j, d += 4)
            for (int k = 0; k < channels; ++k) d[k] = static_cast<uint8_t>(divider.Divide(sums[j * 4 + k]));
    }
}

void BilinearStretch(ISurface* dst, float x, float y, float width, float height, ISurface* src, float srcX, float srcY,
                     float srcWidth, float srcHeight) {
    if (!IsDrawableSurface(dst) || !IsDrawableSurface(src)) return;
    if (!ScaleAllFinite({x, y, width, height, srcX, srcY, srcWidth, srcHeight})) return;
    const int32_t dx = common::FloatToInt(x), dy = common::FloatToInt(y);
    const int32_t w = common::FloatToInt(width), h = common::FloatToInt(height);
    const int32_t sx = common::FloatToInt(srcX), sy = common::FloatToInt(srcY);
    const int32_t sw = common::FloatToInt(srcWidth), sh = common::FloatToInt(srcHeight);
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!ClipSpan(dx, dst->GetWidth(), dx, dst->GetWidth(), w, false, x0, x1)) return;
    if (!ClipSpan(dy, dst->GetHeight(), dy, dst->GetHeight(), h, false, y0, y1)) return;
    const int32_t fx0 = static_cast<int32_t>((srcX - std::trunc(srcX)) * 256.0f);
    const int32_t fy0 = static_cast<int32_t>((srcY - std::trunc(srcY)) * 256.0f);

    // The two source indexes (inside the surface) and the weight of the
    // second for destination index j of `extent`.
    struct SSample {
        int32_t first, second, weight;
    };
    auto sample = [](int64_t j, int32_t fraction0, int32_t sourceExtent, int32_t extent, int32_t origin,
                     int32_t lastIndex) {
        const int64_t f = fraction0 + static_cast<int64_t>(static_cast<GraphWideInt>(j) * sourceExtent * 256 / extent);
        int64_t c0 = f >> 8, c1 = c0 + 1;
        if (f < 0) {
            c0 = c1 = 0;
        } else if (c0 >= sourceExtent - 1) {
            c0 = c1 = sourceExtent - 1;
        }
        return SSample{static_cast<int32_t>(ScaleClamp(origin + c0, lastIndex)),
                       static_cast<int32_t>(ScaleClamp(origin + c1, lastIndex)), static_cast<int32_t>(f & 255)};
    };
    std::vector<SSample> columns;
    columns.reserve(size_t(x1 - x0));
    for (int32_t j = x0; j < x1; ++j) columns.push_back(sample(j, fx0, sw, w, sx, src->GetWidth() - 1));

    // Source rows interpolated along x, kept for the next destination rows:
    // an enlargement reads each source row for several of them. Each value
    // lies between its two samples, so a byte holds it.
    const size_t rowBytes = columns.size() * 4;
    std::vector<uint8_t> lerped[2] = {std::vector<uint8_t>(rowBytes), std::vector<uint8_t>(rowBytes)};
    int32_t lerpedRow[2] = {-1, -1};
    auto lerpedSourceRow = [&](int32_t sourceRow, int32_t keep) -> const uint8_t* {
        for (int slot = 0; slot < 2; ++slot)
            if (lerpedRow[slot] == sourceRow) return lerped[slot].data();
        const int slot = lerpedRow[0] == keep ? 1 : 0;
        lerpedRow[slot] = sourceRow;
        const uint8_t* line = src->GetPixelAddress(0, sourceRow);
        uint8_t* out = lerped[slot].data();
        for (const SSample& column : columns) {
            const uint8_t* p0 = line + size_t(column.first) * 4;
            const uint8_t* p1 = line + size_t(column.second) * 4;
            for (int k = 0; k < 4; ++k) *out++ = static_cast<uint8_t>(p0[k] + (((p1[k] - p0[k]) * column.weight) >> 8));
        }
        return lerped[slot].data();
    };

    for (int32_t i = y0; i < y1; ++i) {
        const SSample row = sample(i, fy0, sh, h, sy, src->GetHeight() - 1);
        const uint8_t* upper = lerpedSourceRow(row.first, -1);
        const uint8_t* lower = lerpedSourceRow(row.second, row.first);
        uint8_t* d = dst->GetPixelAddress(dx + x0, dy + i);
        const int32_t weight = row.weight;
        for (size_t k = 0; k < rowBytes; ++k)
            d[k] = static_cast<uint8_t>(upper[k] + (((lower[k] - upper[k]) * weight) >> 8));
    }
}

}  // namespace graph::detail
