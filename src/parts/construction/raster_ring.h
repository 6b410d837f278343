// The sampled scans of turned ellipses and elliptic rings (outlines, arcs,
// fills and pies) row by row without counting every sample. Along one row
// of samples the sampled form is a convex quadratic, so the samples inside
// an ellipse are one stretch: its ends come from the form's roots and are
// proved on the samples beside them (a sample surely in on either side of a
// stretch makes the stretch surely in; one surely out with the form rising
// away from the ellipse makes every sample beyond it surely out). Samples on
// the margin are counted as the loops count them, so the coverage of every
// position is the loops' own; runs of one coverage go out at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "parts/sprites/shape_types.h"

namespace partsengine::rasteriser {

// Positions first..last of a row (scan indices) whose samples all count n.
struct SCountRun {
    int64_t first = 0, last = 0;
    int32_t count = 0;
};

class CEllipseRows {
public:
    // Position i of a row is offset double(i) - m from the centre; the scan
    // runs over [first, end). False when the scan has to count every sample
    // (literal sampling, or an ellipse too eccentric for the margin).
    bool Init(const SRingSampler& sampler, double m, int64_t first, int64_t end);
    // Lets a sample row reuse the solve of its mirror across the centre. The
    // forms and the sampler are even ((x, y) and (-x, -y) compute the same
    // values bit for bit), so where every offset is exact (m a multiple of
    // 1/16) sample k of offset y stands for sample s - k of offset -y. Rows
    // must then come in rising order.
    void ShareMirrorRows();
    // The runs of the row at offset dy, left to right; false (no runs) when
    // this row has to be counted sample by sample.
    bool Row(double dy, std::vector<SCountRun>& runs);

private:
    // Over one row of samples: every sample index k <= outLeft and
    // k >= outRight surely out, inFirst..inLast surely in, the rest unsure.
    struct SSpan {
        int64_t outLeft = -1, inFirst = 0, inLast = -1, outRight = 0;
    };
    // Where a sample row's proofs start: the samples beside the form's roots
    // (real false: no root, no sample in); finite false when the row has to
    // be counted.
    struct SRoots {
        int64_t left = 0, right = 0;
        bool real = false, finite = false;
    };
    SRoots Roots(const SEllipseForm& form, double inverseA, double y) const;
    // The span of sample row y, from its roots when given (else worked out).
    bool Solve(const SEllipseForm& form, double inverseA, double y, SSpan& span, const SRoots* roots) const;
    // Solve, or the span of its mirror row solved before (key: the sample
    // row's index from the scan's start, form 0 outer, 1 inner).
    bool SolveShared(int32_t form, double y, SSpan& span, const SRoots* roots);
    // What span says of sample row y, said of sample row -y.
    SSpan Mirrored(const SSpan& span) const;
    // Every sample of the span surely in or surely out.
    static bool Settled(const SSpan& span);
    double SampleX(int64_t k) const;
    // Sample columns [from, to) of one sample row, rising; (-2, -2) closes
    // the row. Inline: a row adds a few for each of its sample rows.
    void AddInterval(int64_t from, int64_t to) {
        if (m_openTo == from) {
            m_openTo = to;
            return;
        }
        if (m_openFrom < m_openTo) {
            m_events.push_back(m_openFrom * 2 + 1);
            m_events.push_back(m_openTo * 2);
        }
        m_openFrom = from;
        m_openTo = to;
    }
    static constexpr int32_t kSampleRows = 8;
    // The events of the row's sample rows (rising within each; sample row j
    // ends at rowEnds[j + 1]) as one rising list.
    const std::vector<int64_t>& MergeRows(const size_t (&rowEnds)[kSampleRows + 1]);

    SRingSampler m_sampler{1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    SEllipseForm m_outer, m_inner;
    double m_outerInverseA = 0.0, m_innerInverseA = 0.0;
    double m_m = 0.0, m_base = 0.0;
    int64_t m_first = 0, m_samples = 0;
    // Where the depth of the sample columns changes: the sample index
    // doubled, plus 1 where it grows (only the index orders them: events on
    // one index cancel out within one pixel).
    std::vector<int64_t> m_events, m_merged;
    int64_t m_openFrom = -1, m_openTo = -1;
    // The solves of the rows above the centre, rising; the rows below take
    // them in falling order, so the ones passed over are dropped.
    struct SSolved {
        int64_t row = 0;
        SSpan spans[2];
        // Per form: 0 not solved, 1 solved, 2 has to be counted.
        uint8_t state[2] = {0, 0};
    };
    bool m_mirror = false;
    // Sample row index doubled of the centre (16 m), and of sample columns
    // the index whose mirror is sample 0 (16 m - 16 first).
    int64_t m_rowMirror = 0, m_columnMirror = 0;
    int64_t m_sampleRow = 0;
    std::vector<SSolved> m_solved;
};

// The positions first..last of a row as pixels: their truncated pixel, the
// ones whose pixel lies in [-1, size], and neighbouring pixels grouped into
// runs (truncation gives pixel 0 to two positions, rounding may skip one).
class CScanPositions {
public:
    void Init(const std::function<double(int64_t)>& position, int64_t first, int64_t end, int32_t size);
    int64_t InRange() const { return m_inRange; }
    // Calls out(pixel, count) for the pixels of positions from..to, left to
    // right, a run of neighbours at once.
    template <typename Out>
    void Each(int64_t from, int64_t to, Out&& out) const {
        for (int64_t k = from; k <= to;) {
            const size_t i = size_t(k - m_first);
            if (!m_valid[i]) {
                ++k;
                continue;
            }
            const int64_t last = std::min<int64_t>(m_runEnd[i] + m_first, to);
            out(m_pixels[i], int32_t(last - k + 1));
            k = last + 1;
        }
    }

private:
    int64_t m_first = 0, m_inRange = 0;
    std::vector<int32_t> m_pixels;
    std::vector<char> m_valid;
    std::vector<int64_t> m_runEnd;
};

// The angle window of an arc or pie along one row: the positions first..last
// whose angle about the state's centre lies in the window, as ranges. The
// angle moves one way along a row, so both ends of a stretch clearly inside
// one piece of the window (or of its outside) settle the stretch; near a
// window edge each position is tested as the scan tests it. Off the centre's
// own row the pieces come from a pseudo-angle (one division, no atan2) that
// grows with the angle and never faster, so a margin in it is at least as
// wide in the angle.
class CWindowRow {
public:
    CWindowRow(const SArcState& state, double centreX, double m);
    // The row at position py; the window's edges stay from row to row.
    void SetRow(double py);
    // ranges is scratch storage, kept by the caller from row to row.
    template <typename Out>
    void Ranges(int64_t first, int64_t last, std::vector<std::pair<int64_t, int64_t>>& ranges, Out&& out) const {
        ranges.clear();
        Split(first, last, Piece(first), Piece(last), ranges);
        for (const auto& [from, to] : ranges) out(from, to);
    }

private:
    double Value(int64_t i) const;
    // 0 before the window's first edge, 1 between its edges, 2 past the
    // second; -1 too close to an edge to tell.
    int32_t Piece(int64_t i) const;
    int32_t PieceOfValue(double units) const;
    bool PieceIn(int32_t piece) const;
    bool LiteralIn(int64_t i) const;
    void Split(int64_t first, int64_t last, int32_t p0, int32_t p1,
               std::vector<std::pair<int64_t, int64_t>>& out) const;
    static void Add(int64_t from, int64_t to, std::vector<std::pair<int64_t, int64_t>>& out);

    const SArcState& m_state;
    double m_centreX, m_m, m_py = 0.0;
    // The row's offset from the centre, and the edges as pseudo-angles;
    // m_pseudo false on the centre's row, where the angle jumps.
    double m_dy = 0.0, m_edgeA = 0.0, m_edgeB = 0.0;
    bool m_pseudo = false;
};

// A sampled scan over the bounding square of side n about (cx, cy): row j
// (column i) at cy + double(j) - m, or cy + (double(j) - m) when grouped,
// each position's coverage counted by the sampler, and with a window only
// the positions whose angle lies in it.
struct SEllipseScan {
    IShapeTarget* surface = nullptr;
    double cx = 0.0, cy = 0.0, m = 0.0;
    int64_t n = 0;
    SRingSampler sampler{1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    bool grouped = false;
    const SArcState* window = nullptr;
};
// Takes count neighbouring pixels from (x, y) rightward of one coverage
// (count 1: a single position).
using RunPut = std::function<void(int32_t x, int32_t y, int32_t count, int32_t coverage)>;
// Puts what the scan's loops would put, position by position, in their order.
void ScanEllipse(const SEllipseScan& scan, const RunPut& put);
// The same put into the coverage map (a single position with Put, a run with
// PutRun), called directly.
void ScanEllipse(const SEllipseScan& scan, CCoverageMap& map);

}  // namespace partsengine::rasteriser
