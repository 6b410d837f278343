/*
 * Groups a frame's meshes into instanced batches and walks them pass by pass, and holds the
 * geometry helpers that mesh building and culling need. Meshes enter through pending; SortAndBatch
 * empties it into singles and batches, and OrderSingles has to follow, since it sorts what
 * SortAndBatch has added. The draw walks then read both lists without changing them. On the
 * building side, the welder turns polygon corners into unique entries with stable indices, and the
 * writer lays those entries out as bytes in the same order, so the indices stay valid for the
 * buffer.
 */
#include "scene3d/draw/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <shared_mutex>
#include <tuple>

#include "scene3d/data/poly_data.h"
#include "scene3d/draw/camera.h"
#include "scene3d/render/shadow_map.h"
#include "scene3d/scene/scene_settings.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

// ---- the list

void CDrawList::SortAndBatch(bool instancingSupported) {
    // Without instancing each mesh is drawn alone, so sorting by batch key would gain nothing.
    if (!instancingSupported) {
        singles.insert(singles.end(), pending.begin(), pending.end());
        pending.clear();
        return;
    }
    // Sorting puts equal meshes next to each other, which the run search below depends on. Keys B
    // A B A A become A A A B B and give two batches; a key that occurs once goes to singles.
    // BatchEqual has to agree with BatchLess, or a run would be split.
    std::stable_sort(pending.begin(), pending.end(), CMesh::BatchLess);
    for (size_t start = 0; start < pending.size();) {
        size_t end = start + 1;
        while (end < pending.size() && CMesh::BatchEqual(pending[start], pending[end])) ++end;
        if (end - start == 1)
            singles.push_back(pending[start]);
        else
            batches.emplace_back(pending.begin() + static_cast<std::ptrdiff_t>(start),
                                 pending.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    pending.clear();
}

void CDrawList::OrderSingles() { std::stable_sort(singles.begin(), singles.end(), DrawOrderLess); }

bool CDrawList::DrawPass(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    for (const auto& batch : batches)
        if (!CMesh::DrawBatch(batch, pass, context, device)) return false;
    for (IDrawInstance* single : singles)
        if (!single->Draw(pass, context, device)) return false;
    return true;
}

bool CDrawList::DrawShadowPass(CShadowMap& shadowMap, IGraphEngine* device) {
    for (const auto& batch : batches)
        if (!CMesh::DrawShadowBatch(batch, shadowMap)) return false;
    for (IDrawInstance* single : singles)
        if (!single->DrawShadow(shadowMap, device)) return false;
    return true;
}

// ---- the frustum

void CViewFrustum::Build(const CCamera& camera, const CProjectionParam& projection) {
    // The rows of the orientation are the camera's right, up and forward axes in world space; the
    // plane normals are written in camera terms and turned into world space through them.
    const Matrix4 r = camera.GetOrientation();
    const Vector3 right{r.m[0][0], r.m[0][1], r.m[0][2]};
    const Vector3 up{r.m[1][0], r.m[1][1], r.m[1][2]};
    const Vector3 forward{r.m[2][0], r.m[2][1], r.m[2][2]};
    const Vector3& eye = camera.position;
    const auto plane = [&](int index, const Vector3& cameraNormal, const Vector3& point) {
        const Vector3 n = Add(Add(Scale(right, cameraNormal.x), Scale(up, cameraNormal.y)), Scale(forward, cameraNormal.z));
        // With d = -n · point, the plane's value at a position is its signed distance, positive on
        // the inner side. This holds because the normals passed in have unit length.
        planes[static_cast<size_t>(index)] = {n.x, n.y, n.z, -Dot(n, point)};
    };
    const float aspect = projection.height != 0 ? static_cast<float>(projection.width) / static_cast<float>(projection.height) : 0.0f;
    if (projection.fov > 0.0f) {
        // The field of view is horizontal and in degrees, and t is the tangent of its half. For 90
        // the angle is about 0.7854 and t is 1, so the side planes keep |x| <= z. With a width of
        // twice the height b is 2, and the top and bottom planes keep |y| <= z / 2.
        const float t = std::tan(projection.fov * 0.008726646f);
        const float a = 1.0f / t;
        const float b = a * aspect;
        const float na = std::sqrt(a * a + 1.0f);
        const float nb = std::sqrt(b * b + 1.0f);
        plane(0, Vector3{a / na, 0.0f, 1.0f / na}, eye);
        plane(1, Vector3{-a / na, 0.0f, 1.0f / na}, eye);
        plane(2, Vector3{0.0f, -b / nb, 1.0f / nb}, eye);
        plane(3, Vector3{0.0f, b / nb, 1.0f / nb}, eye);
    } else {
        // The orthographic matrix scales x by s and y by s x width / height
        // onto -1..1.
        const float s = -projection.fov;
        // A fov of -0.01 gives s = 0.01 and a half width of 100; at an aspect of 2 the half height
        // is 50. A zero scale or aspect gives an extent of 0 instead of a division by zero.
        const float halfWidth = s != 0.0f ? 1.0f / s : 0.0f;
        const float halfHeight = s != 0.0f && aspect != 0.0f ? 1.0f / (s * aspect) : 0.0f;
        plane(0, Vector3{1.0f, 0.0f, 0.0f}, Add(eye, Scale(right, -halfWidth)));
        plane(1, Vector3{-1.0f, 0.0f, 0.0f}, Add(eye, Scale(right, halfWidth)));
        plane(2, Vector3{0.0f, -1.0f, 0.0f}, Add(eye, Scale(up, halfHeight)));
        plane(3, Vector3{0.0f, 1.0f, 0.0f}, Add(eye, Scale(up, -halfHeight)));
    }
    plane(4, Vector3{0.0f, 0.0f, 1.0f}, Add(eye, Scale(forward, projection.nearZ)));
    plane(5, Vector3{0.0f, 0.0f, -1.0f}, Add(eye, Scale(forward, projection.farZ)));
}

bool CViewFrustum::Contains(const Vector3& p) const {
    // A point exactly on a plane counts as inside.
    for (const auto& q : planes)
        if (q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3] < 0.0f) return false;
    return true;
}

// ---- triangles

bool PointInTriangle(const STriangle& triangle, const Vector3& p) {
    for (int k = 0; k < 3; ++k) {
        const Vector3& start = triangle.corners[k];
        const Vector3& end = triangle.corners[(k + 1) % 3];
        // Each edge crossed with the vector to p points along the normal when p is on the inner
        // side. The corners must therefore run counter-clockwise seen from the normal's tip; the
        // opposite winding would reject inner points.
        if (Dot(Cross(Subtract(end, start), Subtract(p, start)), triangle.normal) < 0.0f) return false;
    }
    return true;
}

Vector3 TriangleTangent(const Vector3& p0, const Vector3& p1, const Vector3& p2, float v0, float v1, float v2) {
    // The weights cancel the change of v, so this is the direction in the triangle along which v
    // stays constant. With v = 0, 0, 1 at the corners it is p1 - p0.
    const Vector3 t = Add(Scale(Subtract(p1, p0), v2 - v0), Scale(Subtract(p2, p0), v0 - v1));
    if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f) return Vector3{1.0f, 0.0f, 0.0f};
    Vector3 unit;
    t.Normalize(unit);
    return unit;
}

// ---- welding and writing

bool CVertexWelder::SKeyLess::operator()(const SWeldVertex& a, const SWeldVertex& b) const {
    const SPolyFaceCorner& x = a.corner;
    const SPolyFaceCorner& y = b.corner;
    // The position's weights need no place in the key: they are looked up by vertexIndex, so equal
    // keys have equal weights.
    const auto key = [](const SPolyFaceCorner& c) {
        return std::make_tuple(c.vertexIndex, c.normalIndex, c.colour, c.blend, c.uv1.u, c.uv1.v, c.uv2.u, c.uv2.v,
                               c.uv3.u, c.uv3.v);
    };
    if (key(x) < key(y)) return true;
    if (key(y) < key(x)) return false;
    if (a.bones.size() != b.bones.size()) return a.bones.size() < b.bones.size();
    return a.bones < b.bones;
}

int32_t CVertexWelder::GetIndex(const SWeldVertex& entry) {
    // The next free index is offered to the map and taken only if the entry is new. Corners A, B,
    // A give 0, 1, 0, and an index once handed out does not change.
    const auto [it, added] = m_index.try_emplace(entry, static_cast<int32_t>(m_entries.size()));
    if (added) m_entries.push_back(entry);
    return it->second;
}

namespace {

void PutVertexFloat(uint8_t*& at, float f) {
    std::memcpy(at, &f, 4);
    at += 4;
}

void PutVertexWord(uint8_t*& at, uint32_t v) {
    std::memcpy(at, &v, 4);
    at += 4;
}

}  // namespace

std::vector<uint8_t> WriteMeshVertices(const std::vector<SWeldVertex>& entries, const CPolyData& polyData,
                                       const SMeshVertexFlags& flags) {
    // Nine floats for position, normal and tangent (36), two colours (8), three UV pairs (24),
    // four bone bytes (4) and four weights (16). Every path through the loop must advance by
    // exactly this much, or the following vertices shift and the last one runs past the buffer.
    constexpr size_t kVertexBytes = 88;
    // Held until the bytes are complete, because the references below point into the poly data's
    // own arrays.
    std::shared_lock lock(polyData.GetLock());
    const auto& positions = polyData.GetVertices();
    const auto& normals = polyData.GetNormals();
    const auto& tangents = polyData.GetTangents();
    std::vector<uint8_t> bytes(entries.size() * kVertexBytes, 0);
    uint8_t* at = bytes.data();
    for (const SWeldVertex& entry : entries) {
        const SPolyFaceCorner& c = entry.corner;
        const auto v = static_cast<size_t>(c.vertexIndex);
        // An index outside its array writes zeros instead of reading past the end.
        const bool known = c.vertexIndex >= 0 && v < positions.size();
        const auto n = static_cast<size_t>(c.normalIndex);
        const Vector3 position = known ? positions[v].position : Vector3{};
        const Vector3 normal = c.normalIndex >= 0 && n < normals.size() ? normals[n].normal : Vector3{};
        const Vector3 tangent = flags.tangents && known && v < tangents.size() ? tangents[v] : Vector3{};
        for (const Vector3* p : {&position, &normal, &tangent}) {
            PutVertexFloat(at, p->x);
            PutVertexFloat(at, p->y);
            PutVertexFloat(at, p->z);
        }
        PutVertexWord(at, c.colour);
        PutVertexWord(at, flags.alphaAndThirdUV ? static_cast<uint32_t>(c.blend) << 24 : 0xFFFFFFFFu);
        PutVertexFloat(at, c.uv1.u);
        PutVertexFloat(at, c.uv1.v);
        PutVertexFloat(at, flags.secondUV ? c.uv2.u : 0.0f);
        PutVertexFloat(at, flags.secondUV ? c.uv2.v : 0.0f);
        PutVertexFloat(at, flags.alphaAndThirdUV ? c.uv3.u : 0.0f);
        PutVertexFloat(at, flags.alphaAndThirdUV ? c.uv3.v : 0.0f);
        // A vertex without a weight list follows its first bone entirely.
        float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        if (flags.bones) {
            for (size_t i = 0; i < 4; ++i)
                *at++ = i < entry.bones.size() ? static_cast<uint8_t>(entry.bones[i] & 0xFF) : 0;
            const std::vector<float>* list = known ? &positions[v].weights : nullptr;
            if (list && !list->empty())
                for (size_t i = 0; i < 4; ++i) weights[i] = i < list->size() ? (*list)[i] : 0.0f;
        } else {
            // The bone bytes keep the zeros the buffer was created with.
            at += 4;
        }
        for (const float w : weights) PutVertexFloat(at, w);
    }
    return bytes;
}

}  // namespace varrowengine
