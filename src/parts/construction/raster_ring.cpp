#include "parts/construction/raster_ring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "foundation/float_to_int.h"
#include "parts/construction/raster_scan.h"

namespace partsengine::rasteriser {

namespace {

constexpr double kSampleStep = 0.125;
// Samples a proof may step over before the row is counted the long way.
constexpr int32_t kProofSteps = 16;
// Unsure samples of one sample row before the row is counted the long way.
constexpr int64_t kMostUnsure = 64;

enum class ESide { kOut, kIn, kUnsure };

// Of a finite value within the int64 range.
int64_t Floor(double v) {
    const int64_t i = int64_t(v);
    return double(i) > v ? i - 1 : i;
}
int64_t Ceil(double v) {
    const int64_t i = int64_t(v);
    return double(i) < v ? i + 1 : i;
}

}  // namespace

bool CEllipseRows::Init(const SRingSampler& sampler, double m, int64_t first, int64_t end) {
    if (LiteralSampling() || end <= first) return false;
    m_sampler = sampler;
    m_outer.Make(sampler.iox, sampler.ioy, sampler.cosine, sampler.sine);
    if (!m_outer.usable) return false;
    if (sampler.hasInner) {
        m_inner.Make(sampler.iix, sampler.iiy, sampler.cosine, sampler.sine);
        if (!m_inner.usable) return false;
    }
    m_outerInverseA = 1.0 / m_outer.a;
    m_innerInverseA = sampler.hasInner ? 1.0 / m_inner.a : 0.0;
    m_m = m;
    m_first = first;
    m_samples = (end - first) * kSampleRows;
    m_base = double(first) - m;
    m_mirror = false;
    m_solved.clear();
    return std::isfinite(m_base);
}

void CEllipseRows::ShareMirrorRows() {
    // Offsets stay multiples of 1/16 well inside a double's integers, so
    // negating one gives another offset of the scan exactly.
    const double rowMirror = m_m * 16.0;
    if (!(std::fabs(rowMirror) < 0x1p40) || rowMirror != std::floor(rowMirror)) return;
    if (m_first < -(int64_t{1} << 36) || m_first > (int64_t{1} << 36)) return;
    m_rowMirror = int64_t(rowMirror);
    m_columnMirror = m_rowMirror - 16 * m_first;
    m_mirror = true;
}

CEllipseRows::SSpan CEllipseRows::Mirrored(const SSpan& span) const {
    // Sample k's claim becomes sample s - k's. An out bound left unproved
    // at the scan's edge (-1 or the sample count) proves nothing across.
    const int64_t s = m_columnMirror, n = m_samples;
    SSpan mirrored;
    mirrored.outRight = span.outLeft < 0 ? n : std::clamp<int64_t>(s - span.outLeft, 0, n);
    mirrored.outLeft = span.outRight >= n ? -1 : std::clamp<int64_t>(s - span.outRight, -1, n - 1);
    if (span.inFirst <= span.inLast) {
        const int64_t first = std::max<int64_t>(s - span.inLast, 0), last = std::min<int64_t>(s - span.inFirst, n - 1);
        if (first <= last) {
            mirrored.inFirst = first;
            mirrored.inLast = last;
        }
    }
    return mirrored;
}

bool CEllipseRows::SolveShared(int32_t form, double y, SSpan& span, const SRoots* roots) {
    const SEllipseForm& f = form == 0 ? m_outer : m_inner;
    const double inverseA = form == 0 ? m_outerInverseA : m_innerInverseA;
    if (!m_mirror) return Solve(f, inverseA, y, span, roots);
    const int64_t row = m_sampleRow;
    if (2 * row < m_rowMirror) {
        if (m_solved.empty() || m_solved.back().row != row) m_solved.push_back({row, {}, {0, 0}});
        SSolved& solved = m_solved.back();
        const bool ok = Solve(f, inverseA, y, span, roots);
        solved.spans[form] = span;
        solved.state[form] = ok ? 1 : 2;
        return ok;
    }
    if (2 * row > m_rowMirror) {
        const int64_t mirror = m_rowMirror - row;
        while (!m_solved.empty() && m_solved.back().row > mirror) m_solved.pop_back();
        if (!m_solved.empty() && m_solved.back().row == mirror && m_solved.back().state[form] != 0) {
            if (m_solved.back().state[form] == 2) return false;
            span = Mirrored(m_solved.back().spans[form]);
            return true;
        }
    }
    return Solve(f, inverseA, y, span, roots);
}

double CEllipseRows::SampleX(int64_t k) const {
    // The loops' own sums: the position's offset, then the sample's step.
    const double dx = double(m_first + (k >> 3)) - m_m;
    return dx + int32_t(k & 7) * kSampleStep;
}

bool CEllipseRows::Settled(const SSpan& span) {
    if (span.inFirst <= span.inLast) return span.outLeft + 1 == span.inFirst && span.inLast + 1 == span.outRight;
    return span.outLeft + 1 >= span.outRight;
}

CEllipseRows::SRoots CEllipseRows::Roots(const SEllipseForm& form, double inverseA, double y) const {
    // The roots only place the proofs: a rounded inverse does.
    const double by = form.b * y;
    const double vertex = -by * inverseA;
    const double disc = by * by - form.a * (form.c * y * y - 1.0);
    const double half = disc > 0.0 ? std::sqrt(disc) * inverseA : 0.0;
    SRoots roots;
    if (!std::isfinite(vertex) || !std::isfinite(half)) return roots;
    const double top = double(m_samples) + 4.0;
    const auto index = [&](double x) { return std::clamp((x - m_base) * 8.0, -4.0, top); };
    const double t1 = index(vertex - half), t2 = index(vertex + half);
    roots.left = Floor(t1);
    roots.right = Ceil(t2);
    if (roots.right <= roots.left) roots.right = roots.left + 1;
    roots.real = disc > 0.0;
    roots.finite = true;
    return roots;
}

bool CEllipseRows::Solve(const SEllipseForm& form, double inverseA, double y, SSpan& span,
                         const SRoots* given) const {
    const SRoots roots = given ? *given : Roots(form, inverseA, y);
    if (!roots.finite) return false;
    const bool real = roots.real;
    int64_t left = roots.left, right = roots.right;
    // The form is convex along the row: two samples surely in hold every
    // sample between them in.
    span.inFirst = 0;
    span.inLast = -1;
    if (real) {
        int64_t first = std::max<int64_t>(left + 1, 0), last = std::min<int64_t>(right - 1, m_samples - 1);
        for (int32_t steps = 0; first <= last && !form.SurelyIn(form.At(SampleX(first), y)); ++steps) {
            if (steps == kProofSteps) return false;
            ++first;
        }
        for (int32_t steps = 0; first <= last && !form.SurelyIn(form.At(SampleX(last), y)); ++steps) {
            if (steps == kProofSteps) return false;
            --last;
        }
        if (first <= last) {
            span.inFirst = first;
            span.inLast = last;
        }
    }
    const bool held = span.inFirst <= span.inLast;
    // A sample surely out with one surely in beyond it (or with the form
    // falling toward the ellipse): every sample farther out lies higher
    // still.
    if (left < 0) {
        left = -1;
    } else {
        for (int32_t steps = 0;; ++steps) {
            if (held && left >= span.inFirst) return false;
            const double x = SampleX(left);
            if (form.SurelyOut(form.At(x, y)) && (held || form.SlopeSign(x, y) < 0)) break;
            if (--left < 0 || steps == kProofSteps) return false;
        }
    }
    if (right >= m_samples) {
        right = m_samples;
    } else {
        for (int32_t steps = 0;; ++steps) {
            if (held && right <= span.inLast) return false;
            const double x = SampleX(right);
            if (form.SurelyOut(form.At(x, y)) && (held || form.SlopeSign(x, y) > 0)) break;
            if (++right >= m_samples || steps == kProofSteps) return false;
        }
    }
    span.outLeft = left;
    span.outRight = right;
    return true;
}

const std::vector<int64_t>& CEllipseRows::MergeRows(const size_t (&rowEnds)[kSampleRows + 1]) {
    // Mostly every sample row has as many events, the e-th of each lying
    // near the others' e-th (the same edge of the ring, a little further on
    // from one sample row to the next). Then sorting each e-th apart, and
    // finding no e-th above any (e + 1)-th, sorts the whole.
    const size_t count = rowEnds[1];
    bool columns = count <= 8;
    for (int32_t j = 1; columns && j < kSampleRows; ++j) columns = rowEnds[j + 1] - rowEnds[j] == count;
    if (columns) {
        m_merged.resize(count * kSampleRows);
        int64_t* out = m_merged.data();
        const int64_t* in = m_events.data();
        int64_t below = INT64_MIN;
        for (size_t e = 0; columns && e < count; ++e, out += kSampleRows) {
            // An edge moves one way over a few sample rows: rising or
            // falling as they come, else sorted.
            int64_t v[kSampleRows];
            bool rising = true, falling = true;
            for (int32_t j = 0; j < kSampleRows; ++j) {
                v[j] = in[size_t(j) * count + e];
                if (j > 0) {
                    rising &= v[j - 1] <= v[j];
                    falling &= v[j - 1] >= v[j];
                }
            }
            if (rising) {
                std::copy(v, v + kSampleRows, out);
            } else if (falling) {
                std::reverse_copy(v, v + kSampleRows, out);
            } else {
                std::sort(v, v + kSampleRows);
                std::copy(v, v + kSampleRows, out);
            }
            columns = out[0] >= below;
            below = out[kSampleRows - 1];
        }
        if (columns) return m_merged;
    }
    std::sort(m_events.begin(), m_events.end());
    return m_events;
}

bool CEllipseRows::Row(double dy, std::vector<SCountRun>& runs) {
    runs.clear();
    m_events.clear();
    const auto side = [](const SSpan& span, int64_t k) {
        if (k <= span.outLeft || k >= span.outRight) return ESide::kOut;
        if (span.inFirst <= k && k <= span.inLast) return ESide::kIn;
        return ESide::kUnsure;
    };
    // A row clear of an ellipse leaves its sample rows unsolved.
    const double x0 = SampleX(0), x1 = SampleX(m_samples - 1), y1 = dy + (kSampleRows - 1) * kSampleStep;
    if (m_outer.SurelyOut(m_outer.MinOver(x0, x1, dy, y1))) return true;
    const bool clearOfInner = m_sampler.hasInner && m_inner.SurelyOut(m_inner.MinOver(x0, x1, dy, y1));
    const int64_t firstSampleRow = m_mirror ? int64_t((dy + m_m) * 8.0) : 0;
    const bool solveInner = m_sampler.hasInner && !clearOfInner;
    // Rows that solve every sample row work out all their roots first: the
    // square roots then overlap instead of each waiting on the last proof.
    SRoots roots[2][kSampleRows];
    const bool batch = !m_mirror || 2 * (firstSampleRow + kSampleRows - 1) < m_rowMirror;
    if (batch) {
        for (int32_t j = 0; j < kSampleRows; ++j) {
            const double y = dy + j * kSampleStep;
            roots[0][j] = Roots(m_outer, m_outerInverseA, y);
            if (solveInner) roots[1][j] = Roots(m_inner, m_innerInverseA, y);
        }
    }
    // Each sample row's events come out rising; where each one's end.
    size_t rowEnds[kSampleRows + 1] = {0};
    for (int32_t j = 0; j < kSampleRows; ++j) {
        const double y = dy + j * kSampleStep;
        m_sampleRow = firstSampleRow + j;
        SSpan outer, inner;
        inner.outLeft = m_samples;
        if (!SolveShared(0, y, outer, batch ? &roots[0][j] : nullptr)) return false;
        if (solveInner && !SolveShared(1, y, inner, batch ? &roots[1][j] : nullptr)) return false;
        m_openFrom = m_openTo = -1;
        if (Settled(outer) && Settled(inner)) {
            // No sample to count: the outer stretch less the inner one.
            const int64_t oa = outer.inFirst, ob = outer.inLast + 1;
            const int64_t ia = inner.inFirst, ib = inner.inLast + 1;
            if (ib <= ia || ib <= oa || ob <= ia) {
                if (oa < ob) AddInterval(oa, ob);
            } else {
                if (oa < ia) AddInterval(oa, ia);
                if (ib < ob) AddInterval(ib, ob);
            }
            AddInterval(-2, -2);
            rowEnds[j + 1] = m_events.size();
            continue;
        }
        // Where either span changes side; between two cuts both keep theirs.
        int64_t cuts[10];
        int32_t count = 0;
        const auto cut = [&](int64_t k) { cuts[count++] = std::clamp<int64_t>(k, 0, m_samples); };
        const auto cutSpan = [&](const SSpan& span) {
            cut(span.outLeft + 1);
            cut(span.inFirst);
            cut(span.inLast + 1);
            cut(span.outRight);
        };
        cut(0);
        cut(m_samples);
        cutSpan(outer);
        if (m_sampler.hasInner) cutSpan(inner);
        for (int32_t c = 1; c < count; ++c) {
            const int64_t v = cuts[c];
            int32_t d = c;
            for (; d > 0 && cuts[d - 1] > v; --d) cuts[d] = cuts[d - 1];
            cuts[d] = v;
        }
        int64_t unsure = 0;
        for (int32_t c = 0; c + 1 < count; ++c) {
            const int64_t from = cuts[c], to = cuts[c + 1];
            if (from == to) continue;
            const ESide o = side(outer, from);
            const ESide i = m_sampler.hasInner ? side(inner, from) : ESide::kOut;
            if (o == ESide::kOut || i == ESide::kIn) continue;
            if (o == ESide::kIn && i == ESide::kOut) {
                AddInterval(from, to);
                continue;
            }
            unsure += to - from;
            if (unsure > kMostUnsure) return false;
            for (int64_t k = from; k < to; ++k)
                if (m_sampler.In(SampleX(k), y)) AddInterval(k, k + 1);
        }
        AddInterval(-2, -2);
        rowEnds[j + 1] = m_events.size();
    }
    // The sample columns' depth (how many of the 8 rows hold them) changes
    // only at the events: a pixel holding none has 8 x depth samples.
    const std::vector<int64_t>& events = MergeRows(rowEnds);
    const auto push = [&](int64_t from, int64_t to, int32_t n) {
        if (!runs.empty() && runs.back().count == n && runs.back().last + 1 == m_first + from) {
            runs.back().last = m_first + to;
            return;
        }
        runs.push_back({m_first + from, m_first + to, n});
    };
    int32_t depth = 0;
    size_t e = 0;
    while (e < events.size()) {
        const int64_t pixel = events[e] >> 4;
        const int64_t end = pixel * 8 + 8;
        int64_t at = pixel * 8;
        int32_t n = 0;
        for (; e < events.size() && (events[e] >> 1) < end; ++e) {
            const int64_t k = events[e] >> 1;
            n += depth * int32_t(k - at);
            at = k;
            depth += (events[e] & 1) ? 1 : -1;
        }
        n += depth * int32_t(end - at);
        if (n > 0) push(pixel, pixel, n);
        if (depth > 0) {
            const int64_t next = e < events.size() ? (events[e] >> 4) : pixel + 1;
            if (next > pixel + 1) push(pixel + 1, next - 1, 8 * depth);
        }
    }
    return true;
}

void CScanPositions::Init(const std::function<double(int64_t)>& position, int64_t first, int64_t end,
                          int32_t size) {
    m_first = first;
    m_inRange = 0;
    const size_t n = size_t(std::max<int64_t>(end - first, 0));
    m_pixels.assign(n, 0);
    m_valid.assign(n, 0);
    m_runEnd.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const double p = position(first + int64_t(i));
        if (!InScanRange(p, size)) continue;
        m_valid[i] = 1;
        m_pixels[i] = ScanPixel(p);
        ++m_inRange;
    }
    for (size_t i = n; i-- > 0;) {
        const bool joined = i + 1 < n && m_valid[i] && m_valid[i + 1] && m_pixels[i + 1] == int64_t{m_pixels[i]} + 1;
        m_runEnd[i] = joined ? m_runEnd[i + 1] : int64_t(i);
    }
}

namespace {

// A turn in pseudo-angle units 0..4, rising with the screen angle as the
// angle units do (0 along +x, 1 along +y, 2 along -x, 3 along -y): one
// quadrant's r sin t / (r sin t + r cos t) has a slope 1 / (1 + sin 2t) in
// t, between 1/2 and 1.
double PseudoAngle(double x, double y) {
    if (y >= 0.0) return x >= 0.0 ? y / (x + y) : 1.0 - x / (y - x);
    return x < 0.0 ? 2.0 - y / (-x - y) : 3.0 + x / (x - y);
}

// A window edge (whole units, up to a turn and one unit) as a pseudo-angle;
// past a whole turn it stays past every point's.
double PseudoEdge(double units) {
    if (units <= 0.0) return units;
    if (units >= 65536.0) return 4.0 + (units - 65536.0);
    const double radians = units * (2.0 * 3.141592653589793 / 65536.0);
    return PseudoAngle(std::cos(radians), std::sin(radians));
}

// Half a unit in radians. A pseudo-angle this far from an edge's lies at
// least as far in angle (its slope is at most 1), well past the quarter unit
// the truncated units need and the rounding of atan2 and of these sums.
constexpr double kPseudoMargin = 0.5 * 2.0 * 3.141592653589793 / 65536.0;

}  // namespace

CWindowRow::CWindowRow(const SArcState& state, double centreX, double m)
    : m_state(state), m_centreX(centreX), m_m(m) {
    m_edgeA = PseudoEdge(state.startUnits);
    m_edgeB = PseudoEdge(double(state.endUnits) + 1.0);
}

void CWindowRow::SetRow(double py) {
    m_py = py;
    m_dy = py - m_state.cy;
    // On the centre's row the angle jumps from a half turn to 0. Rows so
    // near it that atan2 could round to -0 (a whole turn taken for 0), or
    // offsets whose sums could overflow, keep atan2 too.
    const double size = std::fabs(m_dy);
    m_pseudo = size > 1e-100 && size < 1e300;
}

double CWindowRow::Value(int64_t i) const {
    return PixelAngleValue(m_centreX + (double(i) - m_m), m_py, m_state.cx, m_state.cy);
}

int32_t CWindowRow::PieceOfValue(double units) const {
    // The window's edges in units before truncation; a value clearly
    // between two of them keeps one side of the window.
    const double a = m_state.startUnits, b = double(m_state.endUnits) + 1.0;
    if (std::fabs(units - a) < 0.25 || std::fabs(units - b) < 0.25 || !std::isfinite(units)) return -1;
    return int32_t(units > a) + int32_t(units > b);
}

int32_t CWindowRow::Piece(int64_t i) const {
    if (!m_pseudo) return PieceOfValue(Value(i));
    // The offset atan2 would be given, as it would be given it.
    const double dx = (m_centreX + (double(i) - m_m)) - m_state.cx;
    if (!(std::fabs(dx) < 1e300)) return PieceOfValue(Value(i));
    const double p = PseudoAngle(dx, m_dy);
    if (!(std::fabs(p - m_edgeA) > kPseudoMargin) || !(std::fabs(p - m_edgeB) > kPseudoMargin)) return -1;
    return int32_t(p > m_edgeA) + int32_t(p > m_edgeB);
}

bool CWindowRow::PieceIn(int32_t piece) const {
    // What the truncated units of any value in the piece give the window:
    // between the edges when the window does not wrap, outside them when it
    // does.
    const int32_t start = m_state.startUnits, end = m_state.endUnits;
    if (start < 0 || end < 0) return false;
    return end >= start ? piece == 1 : piece != 1;
}

bool CWindowRow::LiteralIn(int64_t i) const {
    return IsInAngleWindow(common::DoubleToInt(Value(i)), m_state.startUnits, m_state.endUnits);
}

void CWindowRow::Add(int64_t from, int64_t to, std::vector<std::pair<int64_t, int64_t>>& out) {
    if (!out.empty() && out.back().second + 1 == from) {
        out.back().second = to;
        return;
    }
    out.emplace_back(from, to);
}

void CWindowRow::Split(int64_t first, int64_t last, int32_t p0, int32_t p1,
                       std::vector<std::pair<int64_t, int64_t>>& out) const {
    if (p0 >= 0 && p0 == p1) {
        if (PieceIn(p0)) Add(first, last, out);
        return;
    }
    if (last - first <= 1) {
        for (int64_t i = first; i <= last; ++i)
            if (LiteralIn(i)) Add(i, i, out);
        return;
    }
    const int64_t mid = first + (last - first) / 2;
    Split(first, mid, p0, Piece(mid), out);
    Split(mid + 1, last, Piece(mid + 1), p1, out);
}

namespace {

template <typename Put>
void ScanEllipseWith(const SEllipseScan& scan, const Put& put) {
    IShapeTarget* surface = scan.surface;
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    const auto at = [&](double centre, int64_t i) {
        return scan.grouped ? centre + (double(i) - scan.m) : centre + double(i) - scan.m;
    };
    int64_t rowFirst, rowEnd, colFirst, colEnd;
    ClipScanIndexes(scan.cy - scan.m, scan.n, height, rowFirst, rowEnd);
    ClipScanIndexes(scan.cx - scan.m, scan.n, width, colFirst, colEnd);
    CScanCount scanned;
    CEllipseRows rows;
    const bool fast = rows.Init(scan.sampler, scan.m, colFirst, colEnd) && (!scan.window || scan.grouped);
    if (fast) rows.ShareMirrorRows();
    CScanPositions columns;
    if (fast) columns.Init([&](int64_t i) { return at(scan.cx, i); }, colFirst, colEnd, width);
    std::vector<SCountRun> runs;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::optional<CWindowRow> window;
    if (fast && scan.window) window.emplace(*scan.window, scan.cx, scan.m);
    for (int64_t j = rowFirst; j < rowEnd; ++j) {
        const double y = at(scan.cy, j);
        if (!InScanRange(y, height)) continue;
        const double dy = double(j) - scan.m;
        const int32_t py = ScanPixel(y);
        if (fast && rows.Row(dy, runs)) {
            scanned.Count(columns.InRange());
            const auto write = [&](int64_t from, int64_t to, int32_t n) {
                const int32_t coverage = SampleCountToCoverage(n);
                columns.Each(from, to, [&](int32_t px, int32_t count) { put(px, py, count, coverage); });
            };
            if (runs.empty()) continue;
            if (!scan.window) {
                for (const SCountRun& run : runs) write(run.first, run.last, run.count);
                continue;
            }
            // Each stretch of neighbouring runs apart: a window edge across
            // the ring's hole needs no settling.
            window->SetRow(y);
            for (size_t g = 0; g < runs.size();) {
                size_t end = g + 1;
                while (end < runs.size() && runs[end].first == runs[end - 1].last + 1) ++end;
                size_t r = g;
                window->Ranges(runs[g].first, runs[end - 1].last, ranges, [&](int64_t from, int64_t to) {
                    while (r < end && runs[r].last < from) ++r;
                    for (size_t q = r; q < end && runs[q].first <= to; ++q)
                        write(std::max(from, runs[q].first), std::min(to, runs[q].last), runs[q].count);
                });
                g = end;
            }
            continue;
        }
        for (int64_t i = colFirst; i < colEnd; ++i) {
            const double x = at(scan.cx, i);
            if (!InScanRange(x, width)) continue;
            scanned.Count();
            if (scan.window && !scan.window->IsInWindow(x, y)) continue;
            const int32_t coverage = SampledCoverage(scan.sampler, double(i) - scan.m, dy);
            if (coverage > 0) put(ScanPixel(x), py, 1, coverage);
        }
    }
}

}  // namespace

void ScanEllipse(const SEllipseScan& scan, const RunPut& put) { ScanEllipseWith(scan, put); }

void ScanEllipse(const SEllipseScan& scan, CCoverageMap& map) {
    ScanEllipseWith(scan, [&map](int32_t x, int32_t y, int32_t count, int32_t coverage) {
        if (count == 1)
            map.Put(x, y, coverage);
        else
            map.PutRun(x, y, count, coverage);
    });
}

}  // namespace partsengine::rasteriser
