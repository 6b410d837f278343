/*
 * Supplies the rules the renderer relies on when it gathers drawables: one sphere around many, the
 * order two drawables go in, and a bone palette that answers out-of-range indices. The shared
 * empty sphere is a single static object, so its address stays valid for the whole run. The
 * palette has one storage and two read paths: the pointer path reports a bad index as null, and
 * the by-value path builds on it and turns that null into identity.
 */
#include "scene3d/draw/draw_instance.h"

#include <algorithm>
#include <cfloat>

#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

Matrix4 DrawIdentityMatrix() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

}  // namespace

CSphereVolume MergeBoundingSpheres(const std::vector<CSphereVolume>& spheres) {
    if (spheres.empty()) return CSphereVolume();
    Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const CSphereVolume& s : spheres) {
        low.x = std::min(low.x, s.centre.x - s.radius);
        low.y = std::min(low.y, s.centre.y - s.radius);
        low.z = std::min(low.z, s.centre.z - s.radius);
        high.x = std::max(high.x, s.centre.x + s.radius);
        high.y = std::max(high.y, s.centre.y + s.radius);
        high.z = std::max(high.z, s.centre.z + s.radius);
    }
    CSphereVolume merged;
    merged.centre = Vector3{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    // Starts below any real radius, so the first sphere replaces it. Spheres of radius 1 at x = 0
    // and x = 4 span -1..5, which gives centre 2 and radius 2 + 1 = 3.
    merged.radius = -FLT_MAX;
    for (const CSphereVolume& s : spheres)
        merged.radius = std::max(merged.radius, Length(Subtract(s.centre, merged.centre)) + s.radius);
    return merged;
}

const CSphereVolume* EmptySphereVolume() {
    static const CSphereVolume empty;
    return &empty;
}

bool DrawOrderLess(const IDrawInstance* a, const IDrawInstance* b) {
    const bool translucentA = a->IsTranslucent();
    const bool translucentB = b->IsTranslucent();
    if (translucentA) return translucentB && a->GetDepth() > b->GetDepth();
    if (translucentB) return true;
    const uint32_t lightMapA = a->GetSortKey(0);
    const uint32_t lightMapB = b->GetSortKey(0);
    if (lightMapA != 0 && lightMapB != 0 && lightMapA != lightMapB) return lightMapA < lightMapB;
    return a->GetSortKey(1) < b->GetSortKey(1);
}

// ---- CMatrixList

int32_t CMatrixList::GetCount() const { return static_cast<int32_t>(m_matrices.size()); }

const Matrix4* CMatrixList::GetMatrix(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_matrices.size()) return nullptr;
    return &m_matrices[static_cast<size_t>(index)];
}

int32_t CMatrixList::GetCount() { return static_cast<int32_t>(m_matrices.size()); }

Matrix4 CMatrixList::GetMatrix(int32_t index) {
    // The cast to const picks the pointer overload, which does the range check; without it the
    // call would resolve to this same method and recurse.
    const Matrix4* m = static_cast<const CMatrixList*>(this)->GetMatrix(index);
    return m ? *m : DrawIdentityMatrix();
}

void CMatrixList::Resize(int32_t count) {
    // A negative count empties the palette; entries that survive a resize keep their values.
    m_matrices.resize(static_cast<size_t>(std::max(count, 0)), DrawIdentityMatrix());
}

void CMatrixList::Reset() {
    for (Matrix4& m : m_matrices) m.SetIdentity();
}

}  // namespace varrowengine
