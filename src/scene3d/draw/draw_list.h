// The frame's draw list: meshes that agree on their batch key grouped into
// instanced batches, everything else ordered opaque first and translucent
// far to near, walked once per pass. And the geometry the 3D code shares
// with it: the view frustum, the point-in-triangle test, a triangle's
// tangent, and the welding and writing of the 88-byte mesh vertices.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/data/poly_mesh.h"
#include "scene3d/draw/mesh.h"

namespace varrowengine {

class CCamera;
struct CProjectionParam;

class CDrawList {
public:
    // Moves pending into singles and batches: with instancing, runs of two
    // or more equal meshes (in batch order) become batches.
    void SortAndBatch(bool instancingSupported);
    // Stable, by DrawOrderLess.
    void OrderSingles();
    // Batches first, then singles; the first failure stops the walk.
    bool DrawPass(int32_t pass, CRenderContext& context, IGraphEngine* device);
    bool DrawShadowPass(CShadowMap& shadowMap, IGraphEngine* device);

    std::vector<IDrawInstance*> singles;
    std::vector<CMesh*> pending;
    std::vector<std::vector<CMesh*>> batches;
};

// Six planes (a, b, c, d), normals inwards: left, right, top, bottom, near,
// far.
class CViewFrustum {
public:
    // A perspective projection (fov > 0) gives the pyramid of its field of
    // view; an orthographic one the box its matrix maps to the clip volume.
    void Build(const CCamera& camera, const CProjectionParam& projection);
    bool Contains(const Vector3& p) const;

    std::array<std::array<float, 4>, 6> planes{};
};

struct STriangle {
    Vector3 corners[3];
    Vector3 normal;
};

// p lies in the triangle's prism; points on an edge are inside.
bool PointInTriangle(const STriangle& triangle, const Vector3& p);
// The unit tangent along v; (1, 0, 0) when the v coordinates give none.
Vector3 TriangleTangent(const Vector3& p0, const Vector3& p1, const Vector3& p2, float v0, float v1, float v2);

// A polygon vertex as the welder and writer see it.
struct SWeldVertex {
    SPolyFaceCorner corner;
    std::vector<int32_t> bones;
};

class CVertexWelder {
public:
    // The index of the equal entry, appended when there is none.
    int32_t GetIndex(const SWeldVertex& entry);
    const std::vector<SWeldVertex>& GetEntries() const { return m_entries; }

private:
    struct SKeyLess {
        bool operator()(const SWeldVertex& a, const SWeldVertex& b) const;
    };
    std::map<SWeldVertex, int32_t, SKeyLess> m_index;
    std::vector<SWeldVertex> m_entries;
};

struct SMeshVertexFlags {
    bool secondUV = false;
    bool tangents = false;
    // Colour 1 carries the alpha byte and the third UV set is written.
    bool alphaAndThirdUV = false;
    bool bones = false;
};

// 88 bytes per entry, in entry order. A vertex naming more than four bones
// or weights keeps its first four.
std::vector<uint8_t> WriteMeshVertices(const std::vector<SWeldVertex>& entries, const CPolyData& polyData,
                                       const SMeshVertexFlags& flags);

}  // namespace varrowengine
