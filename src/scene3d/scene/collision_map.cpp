#include "scene3d/scene/collision_map.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "scene3d/draw/geometry.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// Corners closer than this (squared) are one point when edges are matched.
constexpr float kCornerMatchSquared = 0.001f;
// Route smoothing keeps this far from every wall.
constexpr float kPathClearance = 0.5f;

float DistanceSquaredXZ(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The inward side of edge e0-e1 in the XZ plane, of length 1 (0 for an edge
// of no length).
Vector3 WallNormalXZ(const Vector3& e0, const Vector3& e1) {
    const float nx = e1.z - e0.z, nz = -(e1.x - e0.x);
    const float length = std::sqrt(nx * nx + nz * nz);
    if (length == 0.0f) return Vector3{nx, 0.0f, nz};
    return Vector3{nx / length, 0.0f, nz / length};
}

// Where the XZ segments a0-a1 and b0-b1 cross, as the parameter along a;
// parallel segments do not cross.
bool CrossXZ(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1, float& t) {
    const float d1x = a1.x - a0.x, d1z = a1.z - a0.z;
    const float d2x = b1.x - b0.x, d2z = b1.z - b0.z;
    const float denominator = d1x * d2z - d1z * d2x;
    if (denominator == 0.0f) return false;
    const float wx = b0.x - a0.x, wz = b0.z - a0.z;
    t = (wx * d2z - wz * d2x) / denominator;
    const float u = (wx * d1z - wz * d1x) / denominator;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// A side that runs parallel to the segment counts as crossed.
bool TouchesSideXZ(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1) {
    const float d1x = a1.x - a0.x, d1z = a1.z - a0.z;
    const float d2x = b1.x - b0.x, d2z = b1.z - b0.z;
    if (d1x * d2z - d1z * d2x == 0.0f) return true;
    float t = 0.0f;
    return CrossXZ(a0, a1, b0, b1, t);
}

bool ContainsXZ(const SDetectPolygon& polygon, float x, float z) {
    const Vector3& p = polygon.corner[0];
    const Vector3& q = polygon.corner[1];
    const Vector3& r = polygon.corner[2];
    if ((p.x - r.x) * (z - p.z) - (p.z - r.z) * (x - p.x) > 0.0f) return false;
    if ((q.x - p.x) * (z - q.z) - (q.z - p.z) * (x - q.x) > 0.0f) return false;
    if ((r.x - q.x) * (z - r.z) - (r.z - q.z) * (x - r.x) > 0.0f) return false;
    return true;
}

bool CornersMatch(const Vector3& a, const Vector3& b) {
    return LengthSquared(Subtract(a, b)) <= kCornerMatchSquared;
}

bool EdgesMatch(const SDetectPolygon& a, int i, const SDetectPolygon& b, int j) {
    const Vector3& a0 = a.corner[i];
    const Vector3& a1 = a.corner[(i + 1) % 3];
    const Vector3& b0 = b.corner[j];
    const Vector3& b1 = b.corner[(j + 1) % 3];
    return (CornersMatch(a0, b0) && CornersMatch(a1, b1)) || (CornersMatch(a0, b1) && CornersMatch(a1, b0));
}

// The cell of a bound along one axis, held inside the grid.
int32_t ClampCell(double position, int32_t cells) {
    if (!(position > 0.0)) return 0;
    if (position >= cells - 1) return cells - 1;
    return static_cast<int32_t>(position);
}

}  // namespace

Vector3 CalcTriangleNormal(const Vector3& p, const Vector3& q, const Vector3& r) {
    const Vector3 cross = Cross(Subtract(q, p), Subtract(r, q));
    Vector3 normal;
    cross.Normalize(normal);
    return normal;
}

SDetectPolygon MakeDetectPolygon(const Vector3& p, const Vector3& q, const Vector3& r) {
    SDetectPolygon polygon;
    polygon.corner[0] = p;
    polygon.corner[1] = q;
    polygon.corner[2] = r;
    polygon.normal = CalcTriangleNormal(p, q, r);
    polygon.d = -Dot(polygon.normal, p);
    polygon.centroid = Scale(Add(Add(p, q), r), 0.33333334f);
    return polygon;
}

// ---- building

bool CCollisionMap::Build(std::span<const std::shared_ptr<const CDetectPolygonList>> lists, int64_t mostBytes) {
    m_polygons.clear();
    m_cellStart.clear();
    m_cellPolygons.clear();
    m_path.clear();
    m_smoothedPath.clear();
    m_ranges.clear();
    m_onlyList.reset();
    m_refused = {0, 0};
    m_charge = 0;
    const auto refuse = [&](int64_t figure, int64_t limit) {
        m_polygons.clear();
        m_polygons.shrink_to_fit();
        m_cellStart.clear();
        m_refused = {figure, limit};
        return false;
    };
    size_t total = 0;
    for (const auto& list : lists)
        if (list) total += list->size();
    // Cells and neighbours point into this vector: it must not move.
    m_polygons.reserve(total);
    for (const auto& list : lists)
        if (list) m_polygons.insert(m_polygons.end(), list->begin(), list->end());
    if (m_polygons.empty()) return true;

    SetBounds(m_polygons);

    // Two passes over the polygons' cell ranges, count then place, into one
    // array: no list per cell to grow.
    std::vector<SCellRange> ranges;
    ranges.reserve(m_polygons.size());
    int64_t entries = 0;
    for (const SDetectPolygon& polygon : m_polygons) {
        // One cell of margin, so that queries near a cell border find it.
        const SCellRange cells = CellsOf(polygon);
        const SCellRange range{std::max(cells.c0 - 1, 0), std::min(cells.c1 + 1, kColumns - 1),
                               std::max(cells.r0 - 1, 0), std::min(cells.r1 + 1, kRows - 1)};
        ranges.push_back(range);
        entries += int64_t{range.c1 - range.c0 + 1} * (range.r1 - range.r0 + 1);
    }
    // Counted from the bounds before any cell is: the count itself walks
    // every entry.
    if (entries > kMaxEntries) return refuse(entries, kMaxEntries);
    if (ChargeOf(entries, 0) > mostBytes) return refuse(ChargeOf(entries, 0), mostBytes);
    m_cellStart.assign(size_t(kColumns) * kRows + 1, 0);
    for (const SCellRange& range : ranges)
        for (int32_t r = range.r0; r <= range.r1; ++r)
            for (int32_t c = range.c0; c <= range.c1; ++c) ++m_cellStart[size_t(c) + size_t(r) * kColumns + 1];
    int64_t pairs = 0;
    for (size_t cell = 1; cell < m_cellStart.size(); ++cell) {
        const int64_t held = m_cellStart[cell];
        pairs += held * (held - 1) / 2;
    }
    if (pairs > kMaxPairs) return refuse(pairs, kMaxPairs);
    if (ChargeOf(entries, pairs) > mostBytes) return refuse(ChargeOf(entries, pairs), mostBytes);
    for (size_t cell = 1; cell < m_cellStart.size(); ++cell) m_cellStart[cell] += m_cellStart[cell - 1];
    m_cellPolygons.resize(m_cellStart.back());
    std::vector<uint32_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t index = 0; index < ranges.size(); ++index) {
        const SCellRange& range = ranges[index];
        for (int32_t r = range.r0; r <= range.r1; ++r)
            for (int32_t c = range.c0; c <= range.c1; ++c)
                m_cellPolygons[next[size_t(c) + size_t(r) * kColumns]++] = static_cast<uint32_t>(index);
    }
    LinkNeighbours(ranges);
    m_ranges = std::move(ranges);
    if (lists.size() == 1) m_onlyList = lists[0];
    m_charge = ChargeOf(entries, pairs);
    return true;
}

void CCollisionMap::SetBounds(const std::vector<SDetectPolygon>& polygons) {
    m_minX = FLT_MAX, m_maxX = -FLT_MAX, m_minZ = FLT_MAX, m_maxZ = -FLT_MAX;
    for (const SDetectPolygon& polygon : polygons)
        for (const Vector3& c : polygon.corner) {
            m_minX = std::min(m_minX, c.x);
            m_maxX = std::max(m_maxX, c.x);
            m_minZ = std::min(m_minZ, c.z);
            m_maxZ = std::max(m_maxZ, c.z);
        }
}

CCollisionMap::SCellRange CCollisionMap::CellsOf(const SDetectPolygon& polygon) const {
    float x0 = polygon.corner[0].x, x1 = x0, z0 = polygon.corner[0].z, z1 = z0;
    for (const Vector3& c : polygon.corner) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        z0 = std::min(z0, c.z), z1 = std::max(z1, c.z);
    }
    return SCellRange{ClampCell(ColumnPosition(x0), kColumns), ClampCell(ColumnPosition(x1), kColumns),
                      ClampCell(RowPosition(z0), kRows), ClampCell(RowPosition(z1), kRows)};
}

bool CCollisionMap::Move(const std::shared_ptr<const CDetectPolygonList>& was,
                         const std::shared_ptr<const CDetectPolygonList>& now) {
    if (!was || !now || m_onlyList.lock() != was || m_cellStart.empty() || now->size() != m_polygons.size())
        return false;
    const float bounds[4] = {m_minX, m_maxX, m_minZ, m_maxZ};
    SetBounds(*now);
    // The grid moves with the floor only as far as rounding lets it: a
    // polygon that would leave the cells it was put in (its margin included)
    // would not be found where a query looks for it.
    for (size_t i = 0; i < now->size(); ++i) {
        const SCellRange cells = CellsOf((*now)[i]);
        const SCellRange& held = m_ranges[i];
        if (cells.c0 < held.c0 || cells.c1 > held.c1 || cells.r0 < held.r0 || cells.r1 > held.r1) {
            m_minX = bounds[0], m_maxX = bounds[1], m_minZ = bounds[2], m_maxZ = bounds[3];
            return false;
        }
    }
    for (size_t i = 0; i < now->size(); ++i) {
        SDetectPolygon& polygon = m_polygons[i];
        const SDetectPolygon& moved = (*now)[i];
        for (int k = 0; k < 3; ++k) polygon.corner[k] = moved.corner[k];
        polygon.normal = moved.normal;
        polygon.d = moved.d;
        polygon.centroid = moved.centroid;
    }
    m_onlyList = now;
    return true;
}

void CCollisionMap::LinkNeighbours(const std::vector<SCellRange>& ranges) {
    // Pairs of polygons are linked cell by cell, each cell's pairs in index
    // order, a linked edge of the first one kept and one of the second taken
    // over. A pair meets again in every further cell the two share, where it
    // can change nothing (an edge left open at the first meeting matched
    // nothing of the other), so each pair is tried only in the first cell of
    // the two ranges' overlap, and only when the two boxes come within a
    // corner match of each other: the links come out as the cell by cell
    // pass made them.
    for (SDetectPolygon& polygon : m_polygons) polygon.neighbour[0] = polygon.neighbour[1] = polygon.neighbour[2] = nullptr;
    struct SBox {
        float x0, x1, y0, y1, z0, z1;
    };
    // Wider than a corner match reaches, rounding included.
    constexpr float kBoxMargin = 0.1f;
    std::vector<SBox> boxes;
    boxes.reserve(m_polygons.size());
    for (const SDetectPolygon& polygon : m_polygons) {
        const Vector3* c = polygon.corner;
        boxes.push_back(SBox{std::min({c[0].x, c[1].x, c[2].x}) - kBoxMargin, std::max({c[0].x, c[1].x, c[2].x}) + kBoxMargin,
                             std::min({c[0].y, c[1].y, c[2].y}) - kBoxMargin, std::max({c[0].y, c[1].y, c[2].y}) + kBoxMargin,
                             std::min({c[0].z, c[1].z, c[2].z}) - kBoxMargin, std::max({c[0].z, c[1].z, c[2].z}) + kBoxMargin});
    }
    // Only a separation proves that no corners match: a box of a corner that
    // is not a number compares as overlapping.
    const auto apart = [&](uint32_t a, uint32_t b) {
        const SBox& p = boxes[a];
        const SBox& q = boxes[b];
        return p.x1 < q.x0 || q.x1 < p.x0 || p.z1 < q.z0 || q.z1 < p.z0 || p.y1 < q.y0 || q.y1 < p.y0;
    };
    const auto link = [&](SDetectPolygon& a, SDetectPolygon& b) {
        for (int i = 0; i < 3; ++i) {
            if (a.neighbour[i]) continue;
            for (int j = 0; j < 3; ++j)
                if (EdgesMatch(a, i, b, j)) {
                    a.neighbour[i] = &b;
                    b.neighbour[j] = &a;
                }
        }
    };
    // A pair's first shared cell is where both ranges have begun: there
    // each either starts its range's column or row, and of the two one
    // starts the column and one the row. So a member starting both meets
    // every later member first here, one starting only its column the later
    // ones starting their rows, one starting only its row the later ones
    // starting their columns, and one starting neither only the later ones
    // starting both. Each cell lists its members of each kind, and a member
    // walks only the lists it meets first here, merged in cell order: a
    // cell's work is its members and the pairs that first meet in it, not
    // all its pairs (128 triangles spanning the grid met each other 16,384
    // times).
    std::vector<uint32_t> columnStarts, rowStarts, bothStarts;
    const auto after = [](const std::vector<uint32_t>& positions, uint32_t at) {
        return std::upper_bound(positions.begin(), positions.end(), at);
    };
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            const std::span<const uint32_t> cell = CellAt(size_t(c) + size_t(r) * kColumns);
            columnStarts.clear(), rowStarts.clear(), bothStarts.clear();
            for (uint32_t at = 0; at < cell.size(); ++at) {
                const SCellRange& range = ranges[cell[at]];
                if (range.c0 == c) columnStarts.push_back(at);
                if (range.r0 == r) rowStarts.push_back(at);
                if (range.c0 == c && range.r0 == r) bothStarts.push_back(at);
            }
            if (columnStarts.empty() || rowStarts.empty()) continue;
            const auto pair = [&](uint32_t ia, uint32_t ib) {
                if (!apart(cell[ia], cell[ib])) link(m_polygons[cell[ia]], m_polygons[cell[ib]]);
            };
            for (uint32_t ia = 0; ia < cell.size(); ++ia) {
                const SCellRange& ra = ranges[cell[ia]];
                const bool columnA = ra.c0 == c, rowA = ra.r0 == r;
                if (columnA && rowA) {
                    for (uint32_t ib = ia + 1; ib < cell.size(); ++ib) pair(ia, ib);
                } else if (columnA || rowA) {
                    // The later members starting the other one, those
                    // starting both among them once.
                    for (auto ib = after(columnA ? rowStarts : columnStarts, ia);
                         ib != (columnA ? rowStarts : columnStarts).end(); ++ib)
                        pair(ia, *ib);
                } else {
                    for (auto ib = after(bothStarts, ia); ib != bothStarts.end(); ++ib) pair(ia, *ib);
                }
            }
        }
}

// ---- the grid

// (v - min) × cells / (max - min) in single precision as the grid is laid
// out; an axis of no extent is one cell wide. A coordinate that is not
// finite stays so and never reaches an integer conversion.
double CCollisionMap::ColumnPosition(float x) const {
    const float extent = m_maxX - m_minX;
    if (extent == 0.0f) return std::isfinite(x) ? 0.0 : double(x - m_minX);
    return double((x - m_minX) * float(kColumns) / extent);
}

double CCollisionMap::RowPosition(float z) const {
    const float extent = m_maxZ - m_minZ;
    if (extent == 0.0f) return std::isfinite(z) ? 0.0 : double(z - m_minZ);
    return double((z - m_minZ) * float(kRows) / extent);
}

int32_t CCollisionMap::QueryCell(float x, float z) const {
    if (m_cellStart.empty()) return -1;
    // Truncation toward zero: a coordinate less than a cell below the minimum
    // still falls into the first cell.
    const double c = ColumnPosition(x), r = RowPosition(z);
    if (!(c > -1.0 && c < kColumns && r > -1.0 && r < kRows)) return -1;
    return static_cast<int32_t>(c) + static_cast<int32_t>(r) * kColumns;
}

CCollisionMap::SCellRange CCollisionMap::BoxCells(float x0, float z0, float x1, float z1) const {
    SCellRange range;
    if (m_cellStart.empty()) return range;
    const double c0 = ColumnPosition(x0), c1 = ColumnPosition(x1);
    const double r0 = RowPosition(z0), r1 = RowPosition(z1);
    if (!(c1 > -1.0 && c0 < kColumns && r1 > -1.0 && r0 < kRows)) return range;
    return SCellRange{ClampCell(c0, kColumns), ClampCell(c1, kColumns), ClampCell(r0, kRows), ClampCell(r1, kRows)};
}

std::vector<uint32_t> CCollisionMap::CollectPolygons(const SCellRange& range) const {
    return CollectPolygons(range, [](int32_t, int32_t) { return true; });
}

template <typename KeepCell>
std::vector<uint32_t> CCollisionMap::CollectPolygons(const SCellRange& range, KeepCell keepCell) const {
    // A polygon sits in several cells (its box and a margin): the cells are
    // marked in a bit set and read back in index order, which costs far less
    // than sorting the duplicates away on every query. The set spans only
    // the words between the kept cells' lowest and highest index.
    std::vector<uint32_t> found;
    if (range.IsEmpty()) return found;
    std::vector<std::span<const uint32_t>> kept;
    kept.reserve(size_t(range.c1 - range.c0 + 1) * size_t(range.r1 - range.r0 + 1));
    size_t low = SIZE_MAX, high = 0;
    for (int32_t r = range.r0; r <= range.r1; ++r)
        for (int32_t c = range.c0; c <= range.c1; ++c) {
            const std::span<const uint32_t> cell = CellAt(size_t(c) + size_t(r) * kColumns);
            if (cell.empty() || !keepCell(c, r)) continue;
            // Cells are filled in index order.
            low = std::min(low, size_t(cell.front() / 64));
            high = std::max(high, size_t(cell.back() / 64));
            kept.push_back(cell);
        }
    if (kept.empty()) return found;
    std::vector<uint64_t> seen(high - low + 1, 0);
    for (const std::span<const uint32_t> cell : kept)
        for (uint32_t index : cell) seen[index / 64 - low] |= uint64_t(1) << (index % 64);
    for (size_t word = 0; word < seen.size(); ++word)
        for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1)
            found.push_back(static_cast<uint32_t>((word + low) * 64 + size_t(std::countr_zero(bits))));
    return found;
}

std::span<const uint32_t> CCollisionMap::GetCell(int32_t column, int32_t row) const {
    if (m_cellStart.empty() || column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
    return CellAt(size_t(column) + size_t(row) * kColumns);
}

// ---- queries

bool CCollisionMap::HeightAt(float x, float z, float& y) const {
    const int32_t cell = QueryCell(x, z);
    if (cell < 0) return false;
    bool found = false;
    float best = -FLT_MAX;
    for (uint32_t index : CellAt(size_t(cell))) {
        const SDetectPolygon& polygon = m_polygons[index];
        if (!ContainsXZ(polygon, x, z)) continue;
        const float height = (-polygon.normal.x * x - polygon.normal.z * z - polygon.d) / polygon.normal.y;
        if (!found || height > best) best = height;
        found = true;
    }
    if (found) y = best;
    return found;
}

const SDetectPolygon* CCollisionMap::FindPolygon(float x, float z) const {
    const int32_t cell = QueryCell(x, z);
    if (cell < 0) return nullptr;
    for (uint32_t index : CellAt(size_t(cell)))
        if (ContainsXZ(m_polygons[index], x, z)) return &m_polygons[index];
    return nullptr;
}

bool CCollisionMap::MoveTo(float radius, const Vector3& from, const Vector3& to, Vector3& out) const {
    out = to;
    const std::vector<uint32_t> crossed =
        CollectPolygons(BoxCells(std::min(from.x, to.x) - radius, std::min(from.z, to.z) - radius,
                                 std::max(from.x, to.x) + radius, std::max(from.z, to.z) + radius));
    // Stop in front of the first wall on the way.
    float best = FLT_MAX;
    for (uint32_t index : crossed) {
        const SDetectPolygon& polygon = m_polygons[index];
        for (int i = 0; i < 3; ++i) {
            if (polygon.neighbour[i]) continue;
            const Vector3& e0 = polygon.corner[i];
            const Vector3& e1 = polygon.corner[(i + 1) % 3];
            float t = 0.0f;
            if (!CrossXZ(from, to, e0, e1, t)) continue;
            const Vector3 hit{from.x + (to.x - from.x) * t, 0.0f, from.z + (to.z - from.z) * t};
            const float distance = DistanceSquaredXZ(from, hit);
            if (distance < best) {
                best = distance;
                const Vector3 n = WallNormalXZ(e0, e1);
                out = Vector3{hit.x + n.x * radius, 0.0f, hit.z + n.z * radius};
            }
        }
    }
    // Push the circle off every wall and wall corner it overlaps.
    const float radiusSquared = radius * radius;
    const std::vector<uint32_t> around =
        CollectPolygons(BoxCells(out.x - radius, out.z - radius, out.x + radius, out.z + radius));
    for (uint32_t index : around) {
        const SDetectPolygon& polygon = m_polygons[index];
        for (int i = 0; i < 3; ++i) {
            if (polygon.neighbour[i]) continue;
            const Vector3& e0 = polygon.corner[i];
            const Vector3& e1 = polygon.corner[(i + 1) % 3];
            const float ex = e1.x - e0.x, ez = e1.z - e0.z;
            const float lengthSquared = ex * ex + ez * ez;
            if (lengthSquared == 0.0f) continue;
            const float t = ((out.x - e0.x) * ex + (out.z - e0.z) * ez) / lengthSquared;
            if (t >= 0.0f && t <= 1.0f) {
                const Vector3 q{e0.x + ex * t, 0.0f, e0.z + ez * t};
                if (DistanceSquaredXZ(out, q) <= radiusSquared) {
                    const Vector3 n = WallNormalXZ(e0, e1);
                    out = Vector3{q.x + n.x * radius, 0.0f, q.z + n.z * radius};
                }
            }
            for (const Vector3* end : {&e0, &e1}) {
                if (DistanceSquaredXZ(out, *end) > radiusSquared) continue;
                const float dx = out.x - end->x, dz = out.z - end->z;
                const float length = std::sqrt(dx * dx + dz * dz);
                if (length == 0.0f)
                    out = Vector3{end->x, 0.0f, end->z};
                else
                    out = Vector3{end->x + dx / length * radius, 0.0f, end->z + dz / length * radius};
            }
        }
    }
    return HeightAt(out.x, out.z, out.y);
}

bool CCollisionMap::SegmentTouchesCell(int32_t column, int32_t row, const Vector3& from, const Vector3& to) const {
    const float cellWidth = (m_maxX - m_minX) / float(kColumns);
    const float cellDepth = (m_maxZ - m_minZ) / float(kRows);
    const float x0 = m_minX + cellWidth * float(column), x1 = m_minX + cellWidth * float(column + 1);
    const float z0 = m_minZ + cellDepth * float(row), z1 = m_minZ + cellDepth * float(row + 1);
    auto inside = [&](const Vector3& p) { return p.x >= x0 && p.x < x1 && p.z >= z0 && p.z < z1; };
    if (inside(from) && inside(to)) return true;
    const Vector3 corners[4] = {{x0, 0.0f, z0}, {x1, 0.0f, z0}, {x1, 0.0f, z1}, {x0, 0.0f, z1}};
    for (int k = 0; k < 4; ++k)
        if (TouchesSideXZ(from, to, corners[k], corners[(k + 1) % 4])) return true;
    return false;
}

bool CCollisionMap::SegmentMayTouchCell(int32_t column, int32_t row, const Vector3& from, const Vector3& to) const {
    // The corners as SegmentTouchesCell makes them; a side crossing the line
    // has corners on both sides of it. s below is, bit for bit, the numerator
    // of the crossing parameter along a side from that corner, so a cell
    // whose four corners all lie one side, further than any rounding reaches
    // (a ten-thousandth of the products' size), is crossed by none of its
    // sides. A side the segment runs parallel to (a product of 0) counts as
    // crossed there, and a value that is not a number never rejects.
    const float cellWidth = (m_maxX - m_minX) / float(kColumns);
    const float cellDepth = (m_maxZ - m_minZ) / float(kRows);
    const float x0 = m_minX + cellWidth * float(column), x1 = m_minX + cellWidth * float(column + 1);
    const float z0 = m_minZ + cellDepth * float(row), z1 = m_minZ + cellDepth * float(row + 1);
    const float dx = to.x - from.x, dz = to.z - from.z;
    if (dz * (x1 - x0) == 0.0f || dx * (z1 - z0) == 0.0f) return true;
    const float xs[4] = {x0, x1, x1, x0}, zs[4] = {z0, z0, z1, z1};
    float s[4];
    float size = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float a = (xs[k] - from.x) * dz, b = (zs[k] - from.z) * dx;
        s[k] = a - b;
        size = std::max(size, std::fabs(a) + std::fabs(b));
    }
    const float bound = size * 1.0e-4f;
    const bool above = s[0] > bound && s[1] > bound && s[2] > bound && s[3] > bound;
    const bool below = s[0] < -bound && s[1] < -bound && s[2] < -bound && s[3] < -bound;
    return !(above || below);
}

bool CCollisionMap::Pick(const Vector3& from, const Vector3& to, const Matrix4& viewProjection, Vector3& out) const {
    const SCellRange range = BoxCells(std::min(from.x, to.x), std::min(from.z, to.z), std::max(from.x, to.x),
                                      std::max(from.z, to.z));
    if (range.IsEmpty()) return false;
    const std::vector<uint32_t> candidates =
        CollectPolygons(range, [&](int32_t c, int32_t r) {
            return SegmentMayTouchCell(c, r, from, to) && SegmentTouchesCell(c, r, from, to);
        });

    const Vector3 segment = Subtract(to, from);
    bool found = false;
    float bestDepth = 0.0f;
    for (uint32_t index : candidates) {
        const SDetectPolygon& polygon = m_polygons[index];
        Vector3 hit;
        if (!SegmentHitsTriangle(polygon.corner[0], polygon.corner[1], polygon.corner[2], polygon.normal, polygon.d,
                                 from, segment, hit))
            continue;
        Vector3 projected;
        hit.TransformCoord(viewProjection, projected);
        if (!found || projected.z < bestDepth) {
            bestDepth = projected.z;
            out = hit;
            found = true;
        }
    }
    return found;
}

// ---- routes

bool CCollisionMap::FindPath(const Vector3& start, const Vector3& goal, const FrustumPlanes& frustum) {
    m_path.clear();
    m_smoothedPath.clear();
    SDetectPolygon* const first = const_cast<SDetectPolygon*>(FindPolygon(start.x, start.z));
    SDetectPolygon* const last = const_cast<SDetectPolygon*>(FindPolygon(goal.x, goal.z));
    if (!first || !last) return false;

    for (SDetectPolygon& polygon : m_polygons) {
        polygon.parent = nullptr;
        polygon.g = polygon.h = 0.0f;
        polygon.visible = false;
        for (const Vector3& c : polygon.corner) {
            bool inside = true;
            for (const auto& plane : frustum)
                if (plane[0] * c.x + plane[1] * c.y + plane[2] * c.z + plane[3] < 0.0f) {
                    inside = false;
                    break;
                }
            if (inside) {
                polygon.visible = true;
                break;
            }
        }
    }

    // The open polygons are taken cheapest first, ties to the one opened
    // first, as a scan of them in the order they were opened would take
    // them: one whose cost is not a number is taken when it is the first
    // open one, and passed over otherwise. A scan for each polygon taken
    // cost the square of the open ones; a polygon out of sight is never
    // taken and stays open to the end, and a corridor of them grew the list
    // with the route (187,000 triangles took 4.8 s a route). The heap holds
    // each polygon's entries with the cost it had; an entry whose polygon
    // has since been taken or costed anew is stale and passed.
    struct SOpen {
        float f;
        uint64_t order;
        uint32_t at;
        uint32_t stamp;
    };
    const auto later = [](const SOpen& a, const SOpen& b) { return a.f > b.f || (a.f == b.f && a.order > b.order); };
    const auto indexOf = [this](const SDetectPolygon* p) { return uint32_t(p - m_polygons.data()); };
    std::vector<uint8_t> inOpen(m_polygons.size(), 0), inClosed(m_polygons.size(), 0);
    std::vector<uint64_t> openedAs(m_polygons.size(), 0);
    std::vector<uint32_t> stamp(m_polygons.size(), 0);
    std::vector<SOpen> heap;
    // Every opening in order, those out of sight marked, for the first open
    // polygon in sight.
    std::vector<uint32_t> opened;
    size_t firstOpened = 0;
    const auto offer = [&](SDetectPolygon* p) {
        const uint32_t at = indexOf(p);
        ++stamp[at];
        const float f = p->g + p->h;
        if (p->visible && !std::isnan(f)) {
            heap.push_back(SOpen{f, openedAs[at], at, stamp[at]});
            std::push_heap(heap.begin(), heap.end(), later);
        }
    };
    const auto open = [&](SDetectPolygon* p) {
        const uint32_t at = indexOf(p);
        inOpen[at] = 1;
        openedAs[at] = opened.size();
        opened.push_back(p->visible ? at : UINT32_MAX);
        offer(p);
    };
    const auto live = [&](const SOpen& e) { return inOpen[e.at] && stamp[e.at] == e.stamp; };
    first->h = LengthSquared(Subtract(first->centroid, last->centroid));
    open(first);
    for (;;) {
        while (firstOpened < opened.size() &&
               (opened[firstOpened] == UINT32_MAX || !inOpen[opened[firstOpened]] ||
                openedAs[opened[firstOpened]] != firstOpened))
            ++firstOpened;
        if (firstOpened == opened.size()) return false;
        while (!heap.empty() && !live(heap.front())) {
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
        }
        SDetectPolygon* const firstInSight = &m_polygons[opened[firstOpened]];
        SDetectPolygon* const best = std::isnan(firstInSight->g + firstInSight->h) || heap.empty()
                                         ? firstInSight
                                         : &m_polygons[heap.front().at];
        if (best == last) break;
        for (SDetectPolygon* next : best->neighbour) {
            if (!next) continue;
            const uint32_t at = indexOf(next);
            const float cost = LengthSquared(Subtract(best->centroid, next->centroid)) + best->g;
            if ((inOpen[at] || inClosed[at]) && !(cost < next->g)) continue;
            next->parent = best;
            next->g = cost;
            next->h = LengthSquared(Subtract(next->centroid, last->centroid));
            inClosed[at] = 0;
            if (inOpen[at])
                offer(next);
            else
                open(next);
        }
        inOpen[indexOf(best)] = 0;
        inClosed[indexOf(best)] = 1;
    }

    std::vector<Vector3> centroids;
    for (const SDetectPolygon* p = last; p && centroids.size() <= m_polygons.size(); p = p->parent)
        centroids.push_back(p->centroid);
    m_path.push_back(start);
    m_path.insert(m_path.end(), centroids.rbegin(), centroids.rend());
    m_path.push_back(goal);
    Smooth();
    return true;
}

bool CCollisionMap::IsBlocked(const Vector3& a, const Vector3& b) const {
    const std::vector<uint32_t> near = CollectPolygons(
        BoxCells(std::min(a.x, b.x) - kPathClearance, std::min(a.z, b.z) - kPathClearance,
                 std::max(a.x, b.x) + kPathClearance, std::max(a.z, b.z) + kPathClearance));
    const float height = 0.25f;
    const Vector3 p1{a.x, height, a.z}, q1{b.x, height, b.z};
    for (uint32_t index : near) {
        const SDetectPolygon& polygon = m_polygons[index];
        for (int i = 0; i < 3; ++i) {
            if (polygon.neighbour[i]) continue;
            const Vector3& e0 = polygon.corner[i];
            const Vector3& e1 = polygon.corner[(i + 1) % 3];
            float s = 0.0f, t = 0.0f;
            Vector3 c1, c2;
            if (SegmentSegmentClosestPoints(p1, q1, Vector3{e0.x, height, e0.z}, Vector3{e1.x, height, e1.z}, s, t, c1,
                                            c2) <= kPathClearance * kPathClearance)
                return true;
        }
    }
    return false;
}

void CCollisionMap::Smooth() {
    m_smoothedPath.clear();
    if (m_path.empty()) return;
    m_smoothedPath.push_back(m_path.front());
    for (size_t i = 1; i + 1 < m_path.size(); ++i)
        if (IsBlocked(m_smoothedPath.back(), m_path[i + 1])) m_smoothedPath.push_back(m_path[i]);
    if (m_path.size() > 1) m_smoothedPath.push_back(m_path.back());
}

}  // namespace varrowengine
