#include "scene3d/scene/height_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "scene3d/draw/geometry.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

constexpr int32_t kGridCells = CHeightGrid::kCells;

// The cell coordinate of v along one axis before truncation,
// (v - lo) × cells / (hi - lo). A span of zero (which upward-facing triangles
// cannot have, but a grid must not divide by) puts every stored value into
// cell 0 and everything else outside.
float GridAxisPosition(float v, float lo, float hi) {
    const float extent = hi - lo;
    if (extent == 0.0f) {
        if (v == lo) return 0.0f;
        return v < lo ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return (v - lo) * float(kGridCells) / extent;
}

// The same in double for the segment walk, where the end points may lie
// far outside the grid: there it must not overflow to infinity.
double GridWalkPosition(float v, float lo, float hi) {
    const float extent = hi - lo;
    if (extent == 0.0f) return GridAxisPosition(v, lo, hi);
    return (double(v) - double(lo)) * kGridCells / double(extent);
}

// The cell of a stored value: the position truncated, held inside the grid.
int32_t GridBinIndex(double position) {
    if (!(position > 0.0)) return 0;
    if (position >= kGridCells - 1) return kGridCells - 1;
    return static_cast<int32_t>(position);
}

// The cell of a queried value, truncated toward zero; -1 when that lies
// outside the grid (NaN and infinities included).
int32_t GridQueryIndex(double position) {
    if (!(position > -1.0 && position < kGridCells)) return -1;
    return static_cast<int32_t>(position);
}

// Per thread, one stamp per triangle: a segment query tests each triangle
// once however many of its cells the segment crosses, without clearing a set
// for every query.
struct SGridVisitStamps {
    std::vector<uint32_t> stamps;
    uint32_t generation = 0;

    uint32_t Begin(size_t triangleCount) {
        if (stamps.size() < triangleCount) stamps.resize(triangleCount, 0);
        if (++generation == 0) {
            std::fill(stamps.begin(), stamps.end(), 0);
            generation = 1;
        }
        return generation;
    }
};

float GridViewDepth(const Vector3& p, const Matrix4& view) {
    const auto& m = view.m;
    const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    return z / w;
}

bool GridIsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void CHeightGrid::Clear() {
    m_triangles.clear();
    m_cellStart.clear();
    m_cellTriangles.clear();
    m_minX = m_maxX = m_minZ = m_maxZ = 0.0f;
    m_refusedEntries = 0;
}

bool CHeightGrid::Build(std::span<const STriangle> triangles) {
    Clear();
    for (const STriangle& source : triangles) {
        // A corner at infinity has no plane to stand on.
        if (!GridIsFinite(source.a) || !GridIsFinite(source.b) || !GridIsFinite(source.c)) continue;
        SPlaneTriangle tri{source.a, source.b, source.c, {}, 0.0f};
        Cross(Subtract(source.b, source.a), Subtract(source.c, source.b)).Normalize(tri.normal);
        if (!(tri.normal.y > 0.0f)) continue;
        tri.d = -Dot(tri.normal, tri.a);
        m_triangles.push_back(tri);
    }
    if (m_triangles.empty()) return true;

    m_minX = m_minZ = FLT_MAX;
    m_maxX = m_maxZ = -FLT_MAX;
    for (const SPlaneTriangle& tri : m_triangles) {
        for (const Vector3* v : {&tri.a, &tri.b, &tri.c}) {
            m_minX = std::min(m_minX, v->x);
            m_maxX = std::max(m_maxX, v->x);
            m_minZ = std::min(m_minZ, v->z);
            m_maxZ = std::max(m_maxZ, v->z);
        }
    }

    // Two passes over the triangles' cell ranges: count, then place.
    struct SCellRange {
        int32_t i0, i1, j0, j1;
    };
    std::vector<SCellRange> ranges;
    ranges.reserve(m_triangles.size());
    int64_t entries = 0;
    for (const SPlaneTriangle& tri : m_triangles) {
        const float x0 = std::min({tri.a.x, tri.b.x, tri.c.x}), x1 = std::max({tri.a.x, tri.b.x, tri.c.x});
        const float z0 = std::min({tri.a.z, tri.b.z, tri.c.z}), z1 = std::max({tri.a.z, tri.b.z, tri.c.z});
        const SCellRange r{GridBinIndex(GridAxisPosition(x0, m_minX, m_maxX)),
                           GridBinIndex(GridAxisPosition(x1, m_minX, m_maxX)),
                           GridBinIndex(GridAxisPosition(z0, m_minZ, m_maxZ)),
                           GridBinIndex(GridAxisPosition(z1, m_minZ, m_maxZ))};
        ranges.push_back(r);
        entries += int64_t{r.i1 - r.i0 + 1} * (r.j1 - r.j0 + 1);
    }
    // Counted from the bounds before any cell is: the count itself walks
    // every entry.
    if (entries > kMaxEntries) {
        Clear();
        m_refusedEntries = entries;
        return false;
    }
    m_cellStart.assign(size_t{kCells} * kCells + 1, 0);
    for (const SCellRange& r : ranges)
        for (int32_t j = r.j0; j <= r.j1; ++j)
            for (int32_t i = r.i0; i <= r.i1; ++i) ++m_cellStart[size_t(i + j * kCells) + 1];
    for (size_t c = 1; c < m_cellStart.size(); ++c) m_cellStart[c] += m_cellStart[c - 1];
    m_cellTriangles.resize(m_cellStart.back());
    std::vector<size_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t t = 0; t < ranges.size(); ++t) {
        const SCellRange& r = ranges[t];
        for (int32_t j = r.j0; j <= r.j1; ++j)
            for (int32_t i = r.i0; i <= r.i1; ++i) m_cellTriangles[next[size_t(i + j * kCells)]++] = uint32_t(t);
    }
    return true;
}

std::span<const uint32_t> CHeightGrid::GetCell(int32_t i, int32_t j) const {
    if (m_triangles.empty() || i < 0 || i >= kCells || j < 0 || j >= kCells) return {};
    const size_t c = size_t(i + j * kCells);
    return std::span<const uint32_t>(m_cellTriangles).subspan(m_cellStart[c], m_cellStart[c + 1] - m_cellStart[c]);
}

bool CHeightGrid::HeightAt(float x, float z, float& y) const {
    if (m_triangles.empty()) return false;
    const int32_t i = GridQueryIndex(GridAxisPosition(x, m_minX, m_maxX));
    const int32_t j = GridQueryIndex(GridAxisPosition(z, m_minZ, m_maxZ));
    if (i < 0 || j < 0) return false;
    float best = -FLT_MAX;
    bool found = false;
    for (const uint32_t t : GetCell(i, j)) {
        const SPlaneTriangle& tri = m_triangles[t];
        const Vector3 &a = tri.a, &b = tri.b, &c = tri.c;
        // The point lies over the triangle when it is on the inner side of
        // all three edges (edges included).
        if ((z - a.z) * (a.x - c.x) - (x - a.x) * (a.z - c.z) > 0.0f) continue;
        if ((b.x - a.x) * (z - b.z) - (b.z - a.z) * (x - b.x) > 0.0f) continue;
        if ((c.x - b.x) * (z - c.z) - (x - c.x) * (c.z - b.z) > 0.0f) continue;
        const float height = (-tri.normal.x * x - tri.normal.z * z - tri.d) / tri.normal.y;
        if (!found || height > best) best = height;
        found = true;
    }
    if (!found) return false;
    y = best;
    return true;
}

bool CHeightGrid::IntersectSegment(const Vector3& p0, const Vector3& p1, const Matrix4& viewMatrix,
                                   Vector3& point) const {
    // A segment with an end at infinity or NaN cannot meet a triangle: its
    // parameter or its point is NaN for every plane.
    if (m_triangles.empty() || !GridIsFinite(p0) || !GridIsFinite(p1)) return false;

    // The walk over the cells is conservative: the margin keeps cells the
    // segment only touches, and absorbs the rounding between this walk and
    // the binning; a cell too many costs nothing but a look.
    constexpr double kMargin = 1e-3;
    const double u0 = GridWalkPosition(p0.x, m_minX, m_maxX), u1 = GridWalkPosition(p1.x, m_minX, m_maxX);
    const double w0 = GridWalkPosition(p0.z, m_minZ, m_maxZ), w1 = GridWalkPosition(p1.z, m_minZ, m_maxZ);
    // Both ends on one side outside the grid: no cell to look at.
    const auto outside = [](double a, double b) {
        return (a <= -1.0 - kMargin && b <= -1.0 - kMargin) || (a >= kGridCells + kMargin && b >= kGridCells + kMargin);
    };
    if (outside(u0, u1) || outside(w0, w1)) return false;
    const int32_t iLo = GridBinIndex(std::min(u0, u1) - kMargin), iHi = GridBinIndex(std::max(u0, u1) + kMargin);
    const int32_t jLo = GridBinIndex(std::min(w0, w1) - kMargin), jHi = GridBinIndex(std::max(w0, w1) + kMargin);

    thread_local SGridVisitStamps visits;
    const uint32_t stamp = visits.Begin(m_triangles.size());
    const Vector3 segment = Subtract(p1, p0);
    bool found = false;
    float bestDepth = 0.0f;
    Vector3 best;
    const auto visitCells = [&](int32_t i, int32_t jFirst, int32_t jLast) {
        for (int32_t j = std::max(jFirst, jLo); j <= std::min(jLast, jHi); ++j) {
            for (const uint32_t t : GetCell(i, j)) {
                if (visits.stamps[t] == stamp) continue;
                visits.stamps[t] = stamp;
                const SPlaneTriangle& tri = m_triangles[t];
                Vector3 hit;
                if (!SegmentHitsTriangle(tri.a, tri.b, tri.c, tri.normal, tri.d, p0, segment, hit)) continue;
                const float depth = GridViewDepth(hit, viewMatrix);
                if (!found || depth < bestDepth) {
                    best = hit;
                    bestDepth = depth;
                    found = true;
                }
            }
        }
    };

    const double du = u1 - u0, dw = w1 - w0;
    if (!std::isfinite(du) || !std::isfinite(dw) || du == 0.0) {
        // A grid flat along an axis, or a segment along Z: every cell of the
        // range (in the flat case all but one column or row are empty).
        for (int32_t i = iLo; i <= iHi; ++i) visitCells(i, jLo, jHi);
    } else {
        // Column by column, the rows the segment covers there.
        for (int32_t i = iLo; i <= iHi; ++i) {
            const double a = i == 0 ? -std::numeric_limits<double>::infinity() : i - kMargin;
            const double b = i == kGridCells - 1 ? std::numeric_limits<double>::infinity() : i + 1 + kMargin;
            double tA = (a - u0) / du, tB = (b - u0) / du;
            if (tA > tB) std::swap(tA, tB);
            tA = std::max(tA, 0.0);
            tB = std::min(tB, 1.0);
            if (tA > tB) continue;
            const double wA = w0 + tA * dw, wB = w0 + tB * dw;
            visitCells(i, GridBinIndex(std::floor(std::min(wA, wB) - kMargin)),
                       GridBinIndex(std::floor(std::max(wA, wB) + kMargin)));
        }
    }
    if (!found) return false;
    point = best;
    return true;
}

}  // namespace varrowengine
