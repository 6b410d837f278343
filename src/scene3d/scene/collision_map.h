// The walkable floor of a scene: the upward-facing triangles of the models'
// "collision" parts, merged into one map whose shared edges link neighbouring
// triangles and whose unlinked edges are walls. Characters ask it for the
// floor height, for a move that stops at walls and slides along them, for the
// floor point under a screen ray and for a route between two points.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "foundation/math3d.h"

namespace varrowengine {

struct SDetectPolygon {
    Vector3 corner[3];
    // Across edge i, from corner[i] to corner[(i + 1) % 3]; null is a wall.
    SDetectPolygon* neighbour[3] = {nullptr, nullptr, nullptr};
    Vector3 normal;
    float d = 0.0f;
    Vector3 centroid;
    // Route search state, valid during one FindPath.
    SDetectPolygon* parent = nullptr;
    float g = 0.0f;
    float h = 0.0f;
    bool visible = false;
};

// The floor triangles of one instance, shared between the set and the
// rebuilds that copy them.
using CDetectPolygonList = std::vector<SDetectPolygon>;

// normalize((q - p) × (r - q)); the cross product as it is when its length
// is 0.
Vector3 CalcTriangleNormal(const Vector3& p, const Vector3& q, const Vector3& r);
// A floor triangle with its plane and centroid; no neighbours yet.
SDetectPolygon MakeDetectPolygon(const Vector3& p, const Vector3& q, const Vector3& r);

// Six planes (a, b, c, d), normals inward: left, right, top, bottom, near,
// far. A point is inside a plane when a·x + b·y + c·z + d >= 0.
using FrustumPlanes = std::array<std::array<float, 4>, 6>;

class CCollisionMap {
public:
    static constexpr int32_t kColumns = 128;
    static constexpr int32_t kRows = 128;

    CCollisionMap() = default;
    CCollisionMap(const CCollisionMap&) = delete;
    CCollisionMap& operator=(const CCollisionMap&) = delete;

    // A polygon is binned into every cell of its bounds, and neighbours are
    // sought among the pairs of a cell: at most this many cell entries and
    // this many pairs in the cells together (a real floor makes a few
    // entries a polygon and a few dozen pairs a cell; two thousand polygons
    // spanning the grid made 33 billion pairs).
    static constexpr int64_t kMaxEntries = int64_t{1} << 24;
    static constexpr int64_t kMaxPairs = int64_t{1} << 27;
    // What a floor costs, as the load of a saved GUI state that keeps its
    // scene is charged: its cell entries, and the pairs it links as it
    // builds, in bytes. Three models of 40 triangles spanning the grid made
    // 2 million entries (+7.5 MB) and 117 million pairs in 0.12 s; a pair is
    // charged a quarter byte, as 2 s of them are about what 256 MiB is to a
    // load.
    static constexpr int64_t kEntryBytes = 4;
    static constexpr int64_t kPairsAByte = 4;
    static int64_t ChargeOf(int64_t entries, int64_t pairs) { return entries * kEntryBytes + pairs / kPairsAByte; }

    // Copies the polygons of every list in order, bins them into the grid
    // and links the neighbours. False, with the map left empty, when the
    // polygons would pass kMaxEntries or kMaxPairs, or their charge
    // mostBytes; GetRefused tells the figure that passed and its limit.
    bool Build(std::span<const std::shared_ptr<const CDetectPolygonList>> lists, int64_t mostBytes = INT64_MAX);
    std::pair<int64_t, int64_t> GetRefused() const { return m_refused; }
    // A map built from one list alone, that list moved: now is was's
    // polygons each shifted by one offset, in the same order. The polygons
    // take now's corners, planes and centroids and the grid spans their
    // bounds; the cells and the links stay, as each polygon still lies
    // within the cells it was put in. False, the map untouched, when the map
    // was not built from was alone or a polygon leaves its cells (the caller
    // builds anew then). A move costs the polygons, not the cell entries and
    // pairs a build walks.
    bool Move(const std::shared_ptr<const CDetectPolygonList>& was, const std::shared_ptr<const CDetectPolygonList>& now);
    // What the map built charges (0 when empty or refused).
    int64_t GetCharge() const { return m_charge; }

    bool IsEmpty() const { return m_polygons.empty(); }
    const std::vector<SDetectPolygon>& GetPolygons() const { return m_polygons; }

    // The highest floor under (x, z); y is written only on success.
    bool HeightAt(float x, float z, float& y) const;
    // The first polygon of the point's cell that holds the point.
    const SDetectPolygon* FindPolygon(float x, float z) const;
    // A circle of the radius moved from from to to: stopped radius in front
    // of the nearest wall it crosses, pushed off walls it ends up touching,
    // then set on the floor. False when no floor lies under the end point.
    bool MoveTo(float radius, const Vector3& from, const Vector3& to, Vector3& out) const;
    // The floor point on the segment nearest to the camera (smallest z / w
    // under viewProjection).
    bool Pick(const Vector3& from, const Vector3& to, const Matrix4& viewProjection, Vector3& out) const;
    // A* over the visible polygons from start's polygon to goal's, then the
    // corners cut where no wall comes within 0.5. False when either point has
    // no polygon or the goal cannot be reached; the paths stay empty then.
    bool FindPath(const Vector3& start, const Vector3& goal, const FrustumPlanes& frustum);

    const std::vector<Vector3>& GetPath() const { return m_path; }
    const std::vector<Vector3>& GetSmoothedPath() const { return m_smoothedPath; }

    // Cell (column, row) as indexes into GetPolygons(); empty outside.
    std::span<const uint32_t> GetCell(int32_t column, int32_t row) const;

private:
    struct SCellRange {
        int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
        bool IsEmpty() const { return c1 < c0 || r1 < r0; }
    };

    void SetBounds(const std::vector<SDetectPolygon>& polygons);
    // The cells of the polygon's XZ box, clamped to the grid; no margin.
    SCellRange CellsOf(const SDetectPolygon& polygon) const;
    double ColumnPosition(float x) const;
    double RowPosition(float z) const;
    int32_t QueryCell(float x, float z) const;
    // The cells of an XZ box, clamped to the grid; empty when the box lies
    // wholly outside it or a bound is not a number.
    SCellRange BoxCells(float x0, float z0, float x1, float z1) const;
    // The polygons of the range's cells (those the filter keeps, when
    // given), each once, in index order.
    std::vector<uint32_t> CollectPolygons(const SCellRange& range) const;
    template <typename KeepCell>
    std::vector<uint32_t> CollectPolygons(const SCellRange& range, KeepCell keepCell) const;
    bool SegmentTouchesCell(int32_t column, int32_t row, const Vector3& from, const Vector3& to) const;
    // False only for a cell the segment's line passes well clear of, where
    // SegmentTouchesCell is false too; true leaves the question to it.
    bool SegmentMayTouchCell(int32_t column, int32_t row, const Vector3& from, const Vector3& to) const;
    bool IsBlocked(const Vector3& a, const Vector3& b) const;
    void Smooth();
    // The polygons' cell ranges (the margin included), one per polygon.
    void LinkNeighbours(const std::vector<SCellRange>& ranges);
    std::span<const uint32_t> CellAt(size_t cell) const {
        return std::span<const uint32_t>(m_cellPolygons).subspan(m_cellStart[cell], m_cellStart[cell + 1] - m_cellStart[cell]);
    }

    std::vector<SDetectPolygon> m_polygons;
    // Each polygon's cells, its margin included, as Build put it in them.
    std::vector<SCellRange> m_ranges;
    // The list the map was built from when it was built from one alone.
    std::weak_ptr<const CDetectPolygonList> m_onlyList;
    // Cell c holds m_cellPolygons[m_cellStart[c] .. m_cellStart[c + 1]), in
    // index order; no starts at all while the map is empty.
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_cellPolygons;
    std::pair<int64_t, int64_t> m_refused{0, 0};
    int64_t m_charge = 0;
    float m_minX = 0.0f, m_maxX = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
    std::vector<Vector3> m_path;
    std::vector<Vector3> m_smoothedPath;
};

}  // namespace varrowengine
