// Polygon scan fill and the sampled circles and ellipses.
#include <algorithm>
#include <bit>
#include <atomic>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parts/construction/raster_ring.h"
#include "parts/construction/raster_scan.h"
#include "parts/construction/rasteriser.h"

namespace partsengine::rasteriser {

namespace {

std::atomic<int64_t> g_scanned{0};

bool HasTarget(const IShapeTarget* surface) { return surface && surface->HasSprite(); }

RunPut RunCallback(const PixelCallback& callback) {
    return [&callback](int32_t x, int32_t y, int32_t count, int32_t coverage) {
        if (count == 1)
            callback(x, y, coverage);
        else
            callback.Run(x, y, count, coverage);
    };
}

}  // namespace

void BuildCrossings(const CPointList& points, double s, double spanStart, double spanEnd,
                    std::vector<double>& crossings) {
    crossings.clear();
    const int32_t n = points.Count();
    const auto y = [&](int64_t i) { return points.ys[size_t(i % n)]; };
    const auto x = [&](int64_t i) { return points.xs[size_t(i % n)]; };
    const auto clamped = [&](double v) { return std::clamp(v, spanStart, spanEnd); };
    for (int64_t i = 0; i < n; ++i) {
        const double x0 = x(i), y0 = y(i), x1 = x(i + 1), y1 = y(i + 1);
        if (y0 != y1) {
            if (y1 == s) {
                const double before = y1 - y0, after = y(i + 2) - y1;
                // The chain goes on through the vertex: the next edge adds it.
                if ((before < 0 && after < 0) || (before > 0 && after > 0)) continue;
            }
            if (s < std::min(y0, y1) || s > std::max(y0, y1)) continue;
            const bool firstIsLow = !(y0 > y1);
            const double xl = firstIsLow ? x0 : x1, yl = firstIsLow ? y0 : y1;
            const double xh = firstIsLow ? x1 : x0, yh = firstIsLow ? y1 : y0;
            crossings.push_back(clamped(xl + (xh - xl) * (s - yl) / (yh - yl)));
            continue;
        }
        if (y0 != s) continue;
        // A run of horizontal edges on s gives one crossing, on the side the
        // outline leaves it.
        double low = std::min(x0, x1), high = std::max(x0, x1);
        bool left = false;
        for (int32_t further = 0; further < n - 2; ++further) {
            const int64_t next = i + 2;
            if (y(next) != s) {
                crossings.push_back(clamped(x(next) > high ? high : low));
                left = true;
                break;
            }
            low = std::min(low, x(next));
            high = std::max(high, x(next));
            ++i;
        }
        if (!left) break;
    }
    SortCrossings(crossings);
}

void SortCrossings(std::vector<double>& crossings) {
    std::sort(crossings.begin(), crossings.end());
    RemoveEqualPairs(crossings);
}

void RemoveEqualPairs(std::vector<double>& crossings) {
    // Most sub-scanlines hold no equal neighbours at all.
    if (std::adjacent_find(crossings.begin(), crossings.end()) == crossings.end()) return;
    // One pass: the crossings kept so far, the one at hand and the next. Of
    // an equal pair the one at hand goes alone while nothing is kept before
    // it or the next is the last, both otherwise; the one after them is
    // then at hand. An erase for each pair moved the rest of the list each
    // time: a polygon whose every edge lies left of the surface clamps all
    // its crossings to one value, and a row cost the square of its edges.
    const size_t n = crossings.size();
    size_t kept = 0;
    double current = crossings[0];
    size_t next = 1;
    while (next < n) {
        const double after = crossings[next];
        if (current != after) {
            crossings[kept++] = current;
            current = after;
            ++next;
        } else if (kept == 0 || next == n - 1) {
            current = after;
            ++next;
        } else {
            current = crossings[next + 1];
            next += 2;
        }
    }
    crossings[kept++] = current;
    crossings.resize(kept);
}

namespace {

// The polygon's sloped edges sorted by their low end, for sub-scanlines
// taken top to bottom: each visits only the edges that cross it. A
// sub-scanline through a vertex (where an edge may pass on through it, or
// horizontal edges lie on it) is left to the crossings of every edge.
class CEdgeTable {
public:
    bool Build(const CPointList& points) {
        const int32_t n = points.Count();
        for (int32_t i = 0; i < n; ++i) {
            const double x0 = points.xs[size_t(i)], y0 = points.ys[size_t(i)];
            const double x1 = points.xs[size_t((i + 1) % n)], y1 = points.ys[size_t((i + 1) % n)];
            if (!std::isfinite(x0) || !std::isfinite(y0)) return false;
            m_vertexYs.push_back(y0);
            if (y0 == y1) continue;
            const bool firstIsLow = !(y0 > y1);
            const double xl = firstIsLow ? x0 : x1, yl = firstIsLow ? y0 : y1;
            const double xh = firstIsLow ? x1 : x0, yh = firstIsLow ? y1 : y0;
            m_edges.push_back({xl, yl, yh, xh - xl, yh - yl});
        }
        std::sort(m_vertexYs.begin(), m_vertexYs.end());
        std::sort(m_edges.begin(), m_edges.end(), [](const SEdge& a, const SEdge& b) { return a.yl < b.yl; });
        return true;
    }
    bool OnVertex(double s) const { return std::binary_search(m_vertexYs.begin(), m_vertexYs.end(), s); }
    // The crossings of the eight sub-scanlines of row y at once, edge by
    // edge (eight each, RowXs), when no vertex lies on or between them, so
    // that the same edges cross all eight. Answers whether there are pairs of
    // them and every sub-scanline's crossings lie in the edges' order, each
    // strictly right of the one before: then the pairs of neighbouring edges
    // are the spans the sorted crossings give, and no two are equal. Rows
    // must grow from call to call, as the sub-scanlines of Crossings do.
    bool RowCrossings(int32_t y, double spanStart, double spanEnd) {
        double s[8];
        for (int32_t k = 0; k < 8; ++k) s[k] = y + k * 0.125;
        while (m_vertexCursor < m_vertexYs.size() && m_vertexYs[m_vertexCursor] < s[0]) ++m_vertexCursor;
        if (m_vertexCursor < m_vertexYs.size() && !(s[7] < m_vertexYs[m_vertexCursor])) return false;
        // No edge begins or ends between the sub-scanlines: those that cross
        // the first cross all eight.
        while (m_next < m_edges.size() && m_edges[m_next].yl < s[0]) m_active.push_back(m_next++);
        size_t kept = 0;
        for (const size_t e : m_active)
            if (s[0] < m_edges[e].yh) m_active[kept++] = e;
        m_active.resize(kept);
        if (kept % 2 != 0) return false;
        m_rowXs.resize(kept * 8);
        for (size_t i = 0; i < kept; ++i)
            EdgeRowCrossings(m_edges[m_active[i]], s, spanStart, spanEnd, &m_rowXs[i * 8]);
        // New edges came in at the end: put them in the first sub-scanline's
        // order.
        for (size_t i = 1; i < kept; ++i) {
            if (!(m_rowXs[i * 8] < m_rowXs[(i - 1) * 8])) continue;
            double moved[8];
            std::copy_n(&m_rowXs[i * 8], 8, moved);
            const size_t e = m_active[i];
            size_t j = i;
            for (; j > 0 && m_rowXs[(j - 1) * 8] > moved[0]; --j) {
                std::copy_n(&m_rowXs[(j - 1) * 8], 8, &m_rowXs[j * 8]);
                m_active[j] = m_active[j - 1];
            }
            std::copy_n(moved, 8, &m_rowXs[j * 8]);
            m_active[j] = e;
        }
        for (size_t i = 1; i < kept; ++i)
            if (!AllLess(&m_rowXs[(i - 1) * 8], &m_rowXs[i * 8])) return false;
        return true;
    }
    const std::vector<double>& RowXs() const { return m_rowXs; }
    // s must grow from call to call and lie on no vertex. The active edges
    // stay in the order of their last crossings, so from one sub-scanline to
    // the next they are nearly sorted: an insertion sort of the crossings,
    // with the edges beside them, gives what sorting them afresh gives.
    void Crossings(double s, double spanStart, double spanEnd, std::vector<double>& crossings) {
        crossings.clear();
        while (m_next < m_edges.size() && m_edges[m_next].yl < s) m_active.push_back(m_next++);
        size_t kept = 0;
        for (const size_t e : m_active) {
            const SEdge& edge = m_edges[e];
            if (!(s < edge.yh)) continue;
            m_active[kept++] = e;
            // The all-edge crossings' own arithmetic.
            crossings.push_back(std::clamp(edge.xl + edge.dx * (s - edge.yl) / edge.dy, spanStart, spanEnd));
        }
        m_active.resize(kept);
        for (size_t i = 1; i < kept; ++i) {
            const double x = crossings[i];
            const size_t e = m_active[i];
            size_t j = i;
            for (; j > 0 && crossings[j - 1] > x; --j) {
                crossings[j] = crossings[j - 1];
                m_active[j] = m_active[j - 1];
            }
            crossings[j] = x;
            m_active[j] = e;
        }
        RemoveEqualPairs(crossings);
    }

private:
    // dx and dy are xh - xl and yh - yl, as the crossings take them.
    struct SEdge {
        double xl, yl, yh, dx, dy;
    };

    // The all-edge crossings' own arithmetic on the eight sub-scanlines s,
    // clamped into the span.
    static void EdgeRowCrossings(const SEdge& edge, const double* s, double spanStart, double spanEnd, double* xs) {
#if defined(__SSE2__)
        // Two at a time: each lane takes the same IEEE operations in the same
        // order, so gives the same bits. The bounds are taken as std::clamp
        // takes them: the low one only below it, the high one only above.
        const __m128d xl = _mm_set1_pd(edge.xl), yl = _mm_set1_pd(edge.yl);
        const __m128d dx = _mm_set1_pd(edge.dx), dy = _mm_set1_pd(edge.dy);
        const __m128d low = _mm_set1_pd(spanStart), high = _mm_set1_pd(spanEnd);
        for (int32_t k = 0; k < 8; k += 2) {
            const __m128d x = _mm_add_pd(xl, _mm_div_pd(_mm_mul_pd(dx, _mm_sub_pd(_mm_loadu_pd(s + k), yl)), dy));
            _mm_storeu_pd(xs + k, _mm_min_pd(high, _mm_max_pd(low, x)));
        }
#else
        for (int32_t k = 0; k < 8; ++k)
            xs[k] = std::clamp(edge.xl + edge.dx * (s[k] - edge.yl) / edge.dy, spanStart, spanEnd);
#endif
    }
    // Whether each of eight values lies below the other's.
    static bool AllLess(const double* a, const double* b) {
#if defined(__SSE2__)
        const __m128d less = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(_mm_loadu_pd(a), _mm_loadu_pd(b)),
                                                   _mm_cmplt_pd(_mm_loadu_pd(a + 2), _mm_loadu_pd(b + 2))),
                                        _mm_and_pd(_mm_cmplt_pd(_mm_loadu_pd(a + 4), _mm_loadu_pd(b + 4)),
                                                   _mm_cmplt_pd(_mm_loadu_pd(a + 6), _mm_loadu_pd(b + 6))));
        return _mm_movemask_pd(less) == 3;
#else
        for (int32_t k = 0; k < 8; ++k)
            if (!(a[k] < b[k])) return false;
        return true;
#endif
    }
    std::vector<SEdge> m_edges;
    std::vector<double> m_vertexYs;
    std::vector<size_t> m_active;
    size_t m_next = 0;
    size_t m_vertexCursor = 0;
    std::vector<double> m_rowXs;
};

// Adds the spans of the pairs of crossings to the row's accumulators and
// widens the range of indexes written. With steps, the insides of the spans
// go there as a rise at the first column and a fall after the last, summed
// into the row once it is complete: the sums are the same while no cell can
// reach the int range.
// The indexes of a row's cells that its spans wrote, one bit each: the
// cells between two of them all hold the inside sum of the span they lie in.
class CTouchedCells {
public:
    void Reset(size_t cells) { m_words.assign(cells / 64 + 1, 0); }
    void Mark(int64_t index) { m_words[size_t(index) >> 6] |= uint64_t{1} << (index & 63); }
    // Calls visit(index) for each marked index, ascending, and unmarks it.
    template <typename Visit>
    void Take(Visit&& visit) {
        for (size_t w = 0; w < m_words.size(); ++w) {
            for (uint64_t bits = m_words[w]; bits != 0; bits &= bits - 1)
                visit(int64_t(w * 64 + size_t(std::countr_zero(bits))));
            m_words[w] = 0;
        }
    }

private:
    std::vector<uint64_t> m_words;
};

void AddSpans(const std::vector<double>& crossings, int32_t spanStart, std::vector<int32_t>& row, int64_t& low,
              int64_t& high, std::vector<int32_t>* steps, CTouchedCells* touched) {
    const int64_t count = int64_t(row.size());
    // Overlapping spans add up; a hostile outline with millions of them
    // stops at the int range instead of overflowing.
    const auto add = [&](int64_t column, int32_t value) {
        const int64_t index = column - spanStart;
        if (index < 0 || index >= count) return;
        // A row read at its touched cells needs no written range.
        if (touched) {
            touched->Mark(index);
        } else {
            low = std::min(low, index);
            high = std::max(high, index);
        }
        int32_t& cell = row[size_t(index)];
        cell = int32_t(std::min<int64_t>(int64_t{cell} + value, INT32_MAX));
    };
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const double a = crossings[k], b = crossings[k + 1];
        const int64_t ja = common::DoubleToInt(a), jb = common::DoubleToInt(b);
        if (ja == jb) {
            add(ja, common::DoubleToInt((b - a) * 255));
            continue;
        }
        add(ja, common::DoubleToInt(255 - (a - double(ja)) * 255));
        const int64_t from = std::max<int64_t>(ja + 1, spanStart);
        const int64_t to = std::min<int64_t>(jb, spanStart + count - 1);
        if (steps && from <= to) {
            (*steps)[size_t(from - spanStart)] += 255;
            (*steps)[size_t(to - spanStart + 1)] -= 255;
            if (touched) {
                touched->Mark(from - spanStart);
                touched->Mark(to - spanStart + 1);
            } else {
                low = std::min(low, from - spanStart);
                high = std::max(high, to - spanStart);
            }
        } else {
            for (int64_t column = from; column <= to; ++column) add(column, 255);
        }
        add(jb + 1, common::DoubleToInt((b - double(jb)) * 255));
    }
}

}  // namespace

void AddScannedPixels(int64_t count) {
    if (count != 0) g_scanned.fetch_add(count, std::memory_order_relaxed);
}
int64_t ScannedPixelCount() { return g_scanned.load(std::memory_order_relaxed); }
void ResetScannedPixelCount() { g_scanned.store(0, std::memory_order_relaxed); }

namespace {

// Writes one row's coverages left to right, from cell indexes: neighbours of
// one coverage (the inside of a span) go at once, and so do neighbouring
// single pixels, each of its own coverage (the edges), in pieces of a fixed
// size. Cells of coverage 0 are not written.
class CRowWriter {
public:
    CRowWriter(const PixelCallback& callback, int32_t spanStart, int32_t y)
        : m_callback(callback), m_spanStart(spanStart), m_y(y) {}
    // Cells [first, end) hold coverage.
    void Add(int64_t first, int64_t end, int32_t coverage) {
        if (coverage <= 0 || first >= end) return;
        if (m_runEnd != first || coverage != m_runCoverage) {
            FlushRun();
            m_runFirst = first;
            m_runCoverage = coverage;
        }
        m_runEnd = end;
    }
    void Finish() {
        FlushRun();
        FlushPiece();
    }

private:
    static constexpr int32_t kPiece = 64;

    void FlushPiece() {
        if (m_pieceCount == 1)
            m_callback(m_pieceX, m_y, m_pieceCoverages[0]);
        else if (m_pieceCount > 1)
            m_callback.Span(m_pieceX, m_y, m_pieceCount, m_pieceCoverages);
        m_pieceCount = 0;
    }
    void FlushRun() {
        if (m_runEnd - m_runFirst == 1) {
            const int32_t x = m_spanStart + int32_t(m_runFirst);
            if (m_pieceCount == kPiece || (m_pieceCount > 0 && int64_t{x} != int64_t{m_pieceX} + m_pieceCount))
                FlushPiece();
            if (m_pieceCount == 0) m_pieceX = x;
            m_pieceCoverages[m_pieceCount++] = m_runCoverage;
        } else if (m_runEnd > m_runFirst) {
            FlushPiece();
            m_callback.Run(m_spanStart + int32_t(m_runFirst), m_y, int32_t(m_runEnd - m_runFirst), m_runCoverage);
        }
        m_runFirst = m_runEnd;
    }

    const PixelCallback& m_callback;
    const int32_t m_spanStart, m_y;
    int64_t m_runFirst = 0, m_runEnd = 0;
    int32_t m_runCoverage = 0;
    int32_t m_pieceX = 0, m_pieceCount = 0;
    int32_t m_pieceCoverages[kPiece];
};

// Writes one row from its touched cells, clearing them (and only they were
// written): a touched cell holds its own sum, the cells up to the next one
// the inside sum alone.
void EmitTouchedRow(CTouchedCells& touched, std::vector<int32_t>& row, std::vector<int32_t>& steps,
                    int32_t spanStart, int32_t y, const PixelCallback& callback) {
    CRowWriter writer(callback, spanStart, y);
    int32_t inside = 0;
    int64_t next = 0;
    touched.Take([&](int64_t j) {
        writer.Add(next, j, inside / 8);
        inside += steps[size_t(j)];
        steps[size_t(j)] = 0;
        if (size_t(j) < row.size()) {
            writer.Add(j, j + 1, (row[size_t(j)] + inside) / 8);
            row[size_t(j)] = 0;
        }
        next = j + 1;
    });
    writer.Finish();
}

// The shares AddSpans gives a pair of crossings a and b on each of a row's
// eight sub-scanlines: a's cell ja, b's cell jb, a's share of ja, b's share of
// jb + 1 and, where ja and jb are one cell, that cell's share; the lowest and
// highest cells, and whether any pair lies in one cell.
struct SPairRow {
    int32_t ja[8], jb[8], left[8], right[8], inside[8];
    int32_t leftLow, leftHigh, rightLow, rightHigh;
    bool narrow;

    void Take(const double* a, const double* b) {
#if defined(__SSE2__)
        // Two at a time, each lane as the scalar arithmetic; the conversion
        // gives what common::DoubleToInt gives, the lowest int for NaN and
        // values out of range included.
        const __m128d full = _mm_set1_pd(255);
        __m128d aLow = _mm_loadu_pd(a), aHigh = aLow, bLow = _mm_loadu_pd(b), bHigh = bLow;
        int32_t same = 0;
        for (size_t k = 0; k < 8; k += 2) {
            const __m128d va = _mm_loadu_pd(a + k), vb = _mm_loadu_pd(b + k);
            const __m128i ia = _mm_cvttpd_epi32(va), ib = _mm_cvttpd_epi32(vb);
            const __m128d da = _mm_cvtepi32_pd(ia), db = _mm_cvtepi32_pd(ib);
            const auto store = [](int32_t* to, __m128i two) { _mm_storel_epi64(reinterpret_cast<__m128i*>(to), two); };
            store(ja + k, ia);
            store(jb + k, ib);
            store(left + k, _mm_cvttpd_epi32(_mm_sub_pd(full, _mm_mul_pd(_mm_sub_pd(va, da), full))));
            store(right + k, _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(vb, db), full)));
            store(inside + k, _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(vb, va), full)));
            same |= _mm_movemask_pd(_mm_cmpeq_pd(da, db));
            aLow = _mm_min_pd(aLow, va);
            aHigh = _mm_max_pd(aHigh, va);
            bLow = _mm_min_pd(bLow, vb);
            bHigh = _mm_max_pd(bHigh, vb);
        }
        narrow = same != 0;
        // Truncation keeps the order: the lowest cell is the lowest value's.
        const auto lowest = [](__m128d v) { return _mm_min_pd(v, _mm_unpackhi_pd(v, v)); };
        const auto highest = [](__m128d v) { return _mm_max_pd(v, _mm_unpackhi_pd(v, v)); };
        leftLow = _mm_cvttsd_si32(lowest(aLow));
        leftHigh = _mm_cvttsd_si32(highest(aHigh));
        rightLow = _mm_cvttsd_si32(lowest(bLow));
        rightHigh = _mm_cvttsd_si32(highest(bHigh));
#else
        narrow = false;
        leftLow = rightLow = INT32_MAX;
        leftHigh = rightHigh = INT32_MIN;
        for (size_t k = 0; k < 8; ++k) {
            ja[k] = common::DoubleToInt(a[k]);
            jb[k] = common::DoubleToInt(b[k]);
            left[k] = common::DoubleToInt(255 - (a[k] - double(ja[k])) * 255);
            right[k] = common::DoubleToInt((b[k] - double(jb[k])) * 255);
            inside[k] = common::DoubleToInt((b[k] - a[k]) * 255);
            narrow = narrow || ja[k] == jb[k];
            leftLow = std::min(leftLow, ja[k]);
            leftHigh = std::max(leftHigh, ja[k]);
            rightLow = std::min(rightLow, jb[k]);
            rightHigh = std::max(rightHigh, jb[k]);
        }
#endif
    }
};

// Adds the spans of a row whose sub-scanlines cross the same edges in the
// same order (xs: eight crossings an edge, RowCrossings), pair by pair, as
// AddSpans adds them, and writes the row. A pair's cells lie in two ranges,
// from the lowest to one past the highest cell of its left crossings and of
// its right ones; cells between the ranges keep the inside sum. Answers
// false, having added nothing, when a span reaches the last cell of the row,
// where AddSpans cuts it.
bool FillRowAtOnce(const std::vector<double>& xs, int32_t spanStart, int32_t spanEnd, std::vector<int32_t>& row,
                   std::vector<int32_t>& steps, std::vector<int64_t>& ranges, int32_t y,
                   const PixelCallback& callback) {
    const size_t edges = xs.size() / 8;
    if (edges == 0) return true;
    // The crossings lie in the edges' order: the last edge's are the
    // rightmost of every sub-scanline.
    for (size_t k = 0; k < 8; ++k)
        if (!(xs[(edges - 1) * 8 + k] < spanEnd - 1.0)) return false;
    ranges.clear();
    for (size_t pair = 0; pair < edges; pair += 2) {
        SPairRow p;
        p.Take(&xs[pair * 8], &xs[pair * 8 + 8]);
        const int64_t leftLow = p.leftLow, leftHigh = p.leftHigh, rightLow = p.rightLow, rightHigh = p.rightHigh;
        if (!p.narrow) {
            // Where all eight crossings of a side lie in one cell, their
            // shares go in at once.
            if (leftLow == leftHigh) {
                const size_t ia = size_t(leftLow - spanStart);
                int32_t sum = 0;
                for (size_t k = 0; k < 8; ++k) sum += p.left[k];
                row[ia] += sum;
                steps[ia + 1] += 8 * 255;
            } else {
                for (size_t k = 0; k < 8; ++k) {
                    const size_t ia = size_t(p.ja[k] - spanStart);
                    row[ia] += p.left[k];
                    steps[ia + 1] += 255;
                }
            }
            if (rightLow == rightHigh) {
                const size_t ib = size_t(rightLow - spanStart);
                int32_t sum = 0;
                for (size_t k = 0; k < 8; ++k) sum += p.right[k];
                row[ib + 1] += sum;
                steps[ib + 1] -= 8 * 255;
            } else {
                for (size_t k = 0; k < 8; ++k) {
                    const size_t ib = size_t(p.jb[k] - spanStart);
                    row[ib + 1] += p.right[k];
                    steps[ib + 1] -= 255;
                }
            }
        } else {
            for (size_t k = 0; k < 8; ++k) {
                const size_t ia = size_t(p.ja[k] - spanStart), ib = size_t(p.jb[k] - spanStart);
                if (ia == ib) {
                    row[ia] += p.inside[k];
                    continue;
                }
                row[ia] += p.left[k];
                steps[ia + 1] += 255;
                steps[ib + 1] -= 255;
                row[ib + 1] += p.right[k];
            }
        }
        ranges.push_back(leftLow - spanStart);
        ranges.push_back(leftHigh + 1 - spanStart);
        ranges.push_back(rightLow - spanStart);
        ranges.push_back(rightHigh + 1 - spanStart);
    }
    // The ranges start and end in order: a pair's crossings lie left of the
    // next pair's on every sub-scanline. Where they overlap, the cells go
    // once.
    CRowWriter writer(callback, spanStart, y);
    int32_t inside = 0;
    int64_t next = 0;
    for (size_t r = 0; r < ranges.size(); r += 2) {
        const int64_t first = std::max(ranges[r], next), last = ranges[r + 1];
        if (last < first) continue;
        writer.Add(next, first, inside / 8);
        for (int64_t j = first; j <= last; ++j) {
            inside += steps[size_t(j)];
            steps[size_t(j)] = 0;
            writer.Add(j, j + 1, (row[size_t(j)] + inside) / 8);
            row[size_t(j)] = 0;
        }
        next = last + 1;
    }
    writer.Finish();
    return true;
}

}  // namespace

bool FillPolygon(SPolygonRasterState& state, const PixelCallback& callback) {
    if (!HasTarget(state.surface) || state.points.Count() < 3) return false;
    const int32_t width = state.surface->GetWidth();
    const int32_t height = state.surface->GetHeight();
    const common::CRect rect = state.points.GetClippedBounds(width, height);
    if (rect.size.width <= 0 || rect.size.height <= 0) return false;
    state.spanStart = std::max(rect.pos.x - 1, 0);
    state.spanEnd = std::min(rect.pos.x + rect.size.width + 1, width);
    if (state.spanStart >= state.spanEnd) return false;
    state.coverageRow.assign(size_t(state.spanEnd - state.spanStart), 0);
    std::vector<double> crossings;
    const bool literal = LiteralSampling();
    CEdgeTable edges;
    const bool table = !literal && edges.Build(state.points);
    // Every edge adds at most one crossing a sub-scanline, and a cell at most
    // 255 a pair of crossings: below this many edges no cell of a row can
    // reach the int range, and the insides of the spans may be summed apart.
    constexpr int32_t kMostSummedEdges = 1 << 20;
    std::vector<int32_t> steps;
    if (!literal && state.points.Count() <= kMostSummedEdges) steps.assign(state.coverageRow.size() + 1, 0);
    std::vector<int32_t>* const stepsUsed = steps.empty() ? nullptr : &steps;
    // With the insides summed apart and no clip, a row is read at its
    // touched cells only: between two of them the coverage stays the same.
    CTouchedCells touchedCells;
    CTouchedCells* const touched = stepsUsed && !state.clip ? &touchedCells : nullptr;
    if (touched) touched->Reset(steps.size());
    std::vector<int64_t> rowRanges;
    // The rows' written indexes: only they need clearing and reading.
    int64_t low = 0, high = int64_t(state.coverageRow.size()) - 1;
    for (int32_t y = rect.pos.y; y < rect.pos.y + rect.size.height; ++y) {
        if (low <= high)
            std::fill(state.coverageRow.begin() + std::ptrdiff_t(low), state.coverageRow.begin() + std::ptrdiff_t(high + 1),
                      0);
        low = int64_t(state.coverageRow.size());
        high = -1;
        if (table && touched && edges.RowCrossings(y, state.spanStart, state.spanEnd) &&
            FillRowAtOnce(edges.RowXs(), state.spanStart, state.spanEnd, state.coverageRow, steps, rowRanges, y,
                          callback))
            continue;
        for (int32_t k = 0; k < 8; ++k) {
            const double s = y + k * 0.125;
            if (table && !edges.OnVertex(s))
                edges.Crossings(s, state.spanStart, state.spanEnd, crossings);
            else
                BuildCrossings(state.points, s, state.spanStart, state.spanEnd, crossings);
            AddSpans(crossings, state.spanStart, state.coverageRow, low, high, stepsUsed, touched);
        }
        if (touched) {
            EmitTouchedRow(*touched, state.coverageRow, steps, state.spanStart, y, callback);
            low = int64_t(state.coverageRow.size());
            high = -1;
            continue;
        }
        if (stepsUsed && low <= high) {
            int32_t inside = 0;
            for (int64_t j = low; j <= high; ++j) {
                inside += steps[size_t(j)];
                steps[size_t(j)] = 0;
                state.coverageRow[size_t(j)] += inside;
            }
            steps[size_t(high + 1)] = 0;
        }
        const std::vector<int32_t>& row = state.coverageRow;
        const size_t rowEnd = size_t(high + 1);
        for (size_t j = size_t(std::max<int64_t>(low, 0)); j < rowEnd;) {
            const int32_t coverage = row[j] / 8;
            const int32_t x = state.spanStart + int32_t(j);
            if (coverage <= 0) {
                ++j;
                continue;
            }
            if (state.clip) {
                ++j;
                const int32_t m = state.clip->Coverage(x, y);
                if (m < 0) continue;
                callback(x, y, std::min(coverage, m));
                continue;
            }
            // Neighbours of one coverage (the inside of a span) go at once.
            size_t next = j + 1;
            if (!literal)
                while (next < rowEnd && row[next] / 8 == coverage) ++next;
            if (next - j == 1)
                callback(x, y, coverage);
            else
                callback.Run(x, y, int32_t(next - j), coverage);
            j = next;
        }
    }
    std::vector<int32_t>().swap(state.coverageRow);
    return true;
}

bool DrawCircleOutline(const SCircleOutlineParams& params, const PixelCallback& callback) {
    if (!HasTarget(params.surface) || !(params.radius > 0.0)) return false;
    const double h = params.width * 0.5;
    const double inner = std::max(params.radius - h, 0.0);
    const double outer = params.radius + h;
    const double reach = params.radius + h;
    const int32_t width = params.surface->GetWidth(), height = params.surface->GetHeight();
    const double yEnd = params.cy + reach, xEnd = params.cx + reach;
    CScanCount scanned;
    for (double y = FirstScanPosition(params.cy - reach); y <= yEnd && y < height + 1.0; y += 1.0) {
        if (!InScanRange(y, height)) continue;
        for (double x = FirstScanPosition(params.cx - reach); x <= xEnd && x < width + 1.0; x += 1.0) {
            if (!InScanRange(x, width)) continue;
            scanned.Count();
            const int32_t c = RingCoverage(x - params.cx, y - params.cy, inner * inner, outer * outer);
            if (c > 0) callback(ScanPixel(x), ScanPixel(y), c);
        }
    }
    return true;
}

bool DrawEllipseOutline(const SEllipseOutlineParams& params, const PixelCallback& callback) {
    if (!HasTarget(params.surface) || !(params.rx > 0.0) || !(params.ry > 0.0)) return false;
    const double a = DegreesToRadians(360 - int64_t{params.rotation});
    const double c = std::cos(a), s = std::sin(a);
    const double h = params.width * 0.5;
    const double orx = params.rx + h, ory = params.ry + h;
    const double irx = std::max(params.rx - h, 0.0), iry = std::max(params.ry - h, 0.0);
    SEllipseScan scan;
    scan.surface = params.surface;
    scan.cx = params.cx;
    scan.cy = params.cy;
    scan.m = std::max(orx, ory);
    scan.n = ScanSize(scan.m);
    scan.sampler = SRingSampler(orx, ory, c, s, irx, iry);
    ScanEllipse(scan, RunCallback(callback));
    return true;
}

namespace {

// The disc pixel by pixel: with a clip shape, whose coverage limits every
// pixel apart, and for the literal count.
void FillCirclePixels(const SCircleFillParams& params, const PixelCallback& callback) {
    const double r = params.radius;
    const int32_t width = params.surface->GetWidth(), height = params.surface->GetHeight();
    const double yEnd = params.cy + r, xEnd = params.cx + r;
    CScanCount scanned;
    for (double y = FirstScanPosition(params.cy - r); y <= yEnd && y < height + 1.0; y += 1.0) {
        if (!InScanRange(y, height)) continue;
        for (double x = FirstScanPosition(params.cx - r); x <= xEnd && x < width + 1.0; x += 1.0) {
            if (!InScanRange(x, width)) continue;
            scanned.Count();
            int32_t c = DiscCoverage(x - params.cx, y - params.cy, r * r);
            if (c <= 0) continue;
            if (params.clip) {
                const int32_t m = params.clip->Coverage(ScanPixel(x), ScanPixel(y));
                if (m < 0) continue;
                c = std::min(c, m);
            }
            callback(ScanPixel(x), ScanPixel(y), c);
        }
    }
}

// The columns of a scan, the same on every row: each position's offset from
// the centre, its pixel, the square range of its samples' offsets, and the
// last column of the run of neighbouring pixels it starts (positions step by
// one, but their truncation gives pixel 0 twice and rounding may skip one).
struct SScanColumns {
    std::vector<double> offsets;
    std::vector<int32_t> pixels;
    std::vector<double> lows, highs;
    std::vector<size_t> runEnds;

    void Add(double position, double centre) {
        const double d = position - centre;
        double low, high;
        SampleSquareRange(d, low, high);
        offsets.push_back(d);
        pixels.push_back(ScanPixel(position));
        lows.push_back(low);
        highs.push_back(high);
    }
    void FindRuns() {
        runEnds.assign(pixels.size(), 0);
        for (size_t k = pixels.size(); k-- > 0;)
            runEnds[k] = k + 1 < pixels.size() && pixels[k + 1] == int64_t{pixels[k]} + 1 ? runEnds[k + 1] : k;
    }
};

}  // namespace

bool FillCircle(const SCircleFillParams& params, const PixelCallback& callback) {
    if (!HasTarget(params.surface) || !(params.radius > 0.0)) return false;
    if (params.clip || LiteralSampling()) {
        FillCirclePixels(params, callback);
        return true;
    }
    // Each row is edge pixels, a run of wholly covered ones and edge pixels
    // again: a pixel is whole when its farthest samples are in, and that
    // distance falls and then grows along a row. Only the edges are counted;
    // the run goes to the callback at once.
    const double r = params.radius, r2 = r * r;
    const int32_t width = params.surface->GetWidth(), height = params.surface->GetHeight();
    const double yEnd = params.cy + r, xEnd = params.cx + r;
    SScanColumns columns;
    for (double x = FirstScanPosition(params.cx - r); x <= xEnd && x < width + 1.0; x += 1.0)
        if (InScanRange(x, width)) columns.Add(x, params.cx);
    columns.FindRuns();
    const size_t n = columns.pixels.size();
    CScanCount scanned;
    for (double y = FirstScanPosition(params.cy - r); y <= yEnd && y < height + 1.0; y += 1.0) {
        if (!InScanRange(y, height)) continue;
        scanned.Count(int64_t(n));
        const double dy = y - params.cy;
        const int32_t py = ScanPixel(y);
        double yLow, yHigh;
        SampleSquareRange(dy, yLow, yHigh);
        const auto whole = [&](size_t k) {
            return WholePixelRange(columns.lows[k] + yLow, columns.highs[k] + yHigh, -1.0, r2);
        };
        const auto edge = [&](size_t k) {
            const int32_t c = DiscCoverage(columns.offsets[k], dy, r2);
            if (c > 0) callback(columns.pixels[k], py, c);
        };
        size_t first = 0;
        for (; first < n; ++first) {
            const int32_t w = whole(first);
            if (w == 255) break;
            if (w != 0) edge(first);
        }
        size_t end = n;
        while (end > first + 1 && whole(end - 1) != 255) --end;
        for (size_t k = first; k < end;) {
            const size_t last = std::min(columns.runEnds[k], end - 1);
            callback.Run(columns.pixels[k], py, int32_t(int64_t{columns.pixels[last]} - columns.pixels[k] + 1), 255);
            k = last + 1;
        }
        for (size_t k = end; k < n; ++k)
            if (whole(k) != 0) edge(k);
    }
    return true;
}

bool FillEllipse(const SEllipseFillParams& params, const PixelCallback& callback) {
    if (!HasTarget(params.surface) || !(params.rx > 0.0) || !(params.ry > 0.0)) return false;
    const double a = DegreesToRadians(360 - int64_t{params.rotation});
    const double c = std::cos(a), s = std::sin(a);
    SEllipseScan scan;
    scan.surface = params.surface;
    scan.cx = params.cx;
    scan.cy = params.cy;
    scan.m = std::max(params.rx, params.ry);
    scan.n = ScanSize(scan.m);
    scan.sampler = SRingSampler(params.rx, params.ry, c, s, 0.0, 0.0);
    ScanEllipse(scan, RunCallback(callback));
    return true;
}

}  // namespace partsengine::rasteriser
