// The collision grid of a model: the upward-facing triangles of its
// collision meshes, binned into 128 × 128 cells over the X-Z plane, for the
// ground height under a point and the first triangle a segment hits.
// Coordinates are the model's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/math3d.h"

namespace varrowengine {

class CHeightGrid {
public:
    static constexpr int32_t kCells = 128;

    // A source triangle: three corners.
    struct STriangle {
        Vector3 a, b, c;
    };
    // A kept triangle with its plane: normal · p + d = 0.
    struct SPlaneTriangle {
        Vector3 a, b, c;
        Vector3 normal;
        float d = 0.0f;
    };

    // At most this many cell entries: a triangle is binned into every cell
    // of its bounds, so a few thousand triangles spanning the grid would
    // make gigabytes (a real floor makes a few entries a triangle).
    static constexpr int64_t kMaxEntries = int64_t{1} << 24;

    // Empties the grid and bins the triangles whose normal, (B - A) × (C - B),
    // points up. Triangles with a corner that is not finite are left out.
    // False, with the grid left empty, when the triangles would make more
    // than kMaxEntries cell entries; GetRefusedEntries tells how many.
    bool Build(std::span<const STriangle> triangles);
    int64_t GetRefusedEntries() const { return m_refusedEntries; }
    // What its triangles and cells hold.
    uint64_t GetHeldBytes() const {
        return m_triangles.capacity() * sizeof(SPlaneTriangle) + m_cellStart.capacity() * sizeof(size_t) +
               m_cellTriangles.capacity() * sizeof(uint32_t);
    }
    void Clear();

    // The greatest height of the triangles under (x, z). False when the grid
    // is empty, the point lies outside it (the maximum edge included) or over
    // none of them; y is written only on success.
    bool HeightAt(float x, float z, float& y) const;
    // The hit of the segment p0-p1 nearest to the camera (the smallest z / w
    // under viewMatrix). False when it hits nothing; point is written only on
    // success.
    bool IntersectSegment(const Vector3& p0, const Vector3& p1, const Matrix4& viewMatrix, Vector3& point) const;

    bool IsEmpty() const { return m_triangles.empty(); }
    const std::vector<SPlaneTriangle>& GetTriangles() const { return m_triangles; }
    // The triangles binned in cell (i, j), as indexes into GetTriangles();
    // empty outside the grid.
    std::span<const uint32_t> GetCell(int32_t i, int32_t j) const;

private:
    // Cell (i, j) holds m_cellTriangles[m_cellStart[c] .. m_cellStart[c + 1])
    // with c = i + j × kCells.
    std::vector<SPlaneTriangle> m_triangles;
    std::vector<size_t> m_cellStart;
    std::vector<uint32_t> m_cellTriangles;
    float m_minX = 0.0f, m_maxX = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
    int64_t m_refusedEntries = 0;
};

}  // namespace varrowengine
