/*
 * Draws coloured debug lines from a vertex buffer and computes two sets of them: the gizmos of a
 * model's bones and its vertex normals. UpdateLines turns line records into vertices, and Draw
 * later issues them under the world matrix set on the view. The gizmo pool holds one view per bone
 * with the same shape in each, so a new pose changes only the matrices. Normal lines follow the
 * pose differently: the skinning functions move their ends on the CPU, and the vertices are
 * written again at each call.
 */
#include "scene3d/draw/line_list.h"

#include <cfloat>
#include <cstring>
#include <shared_mutex>

#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"

namespace varrowengine {

// Multiplies two packed colours channel by channel, with 255 standing for one: 0x80 by 0x80 gives
// 128 * 128 / 255 = 64, and 0xFF leaves the other channel as it is. A quotient never exceeds 255,
// so no channel spills into the next.
uint32_t Modulate(uint32_t x, uint32_t y) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (x >> shift) & 0xFFu;
        const uint32_t b = (y >> shift) & 0xFFu;
        out |= (a * b / 255u) << shift;
    }
    return out;
}

namespace {

// The offsets must agree with the vertex layout of CConstMeshList: position at 0, the two colours
// at 36 and 40. Clearing first leaves every byte in between zero.
void PutLineVertex(uint8_t* at, const Vector3& p, uint32_t colour) {
    std::memset(at, 0, CConstMeshList::kVertexBytes);
    std::memcpy(at, &p.x, 4);
    std::memcpy(at + 4, &p.y, 4);
    std::memcpy(at + 8, &p.z, 4);
    const uint32_t second = 0xFFFFFFFFu;
    std::memcpy(at + 36, &colour, 4);
    std::memcpy(at + 40, &second, 4);
}

}  // namespace

// ---- CLineListView

bool CLineListView::UpdateLines(const std::vector<SLineRecord>& lines, const Vector4& colour, bool depthTest,
                                bool depthWrite, IGraphEngine* device) {
    const auto count = static_cast<int32_t>(lines.size());
    // An empty list keeps the buffer but zeroes the count, so Draw has nothing to do and the next
    // filled list goes through Create again.
    if (count == 0) {
        m_lineCount = 0;
        return true;
    }
    // An unchanged line count rewrites the existing buffer in place; another count creates it at
    // the new size, two vertices a line, so 10 lines ask for 20.
    if (count != m_lineCount || !m_vertices.IsValid()) {
        if (!m_vertices.IsValid()) {
            if (!device) return false;
            m_vertices = common::CInterfacePtr<IVertexBuffer>(device->CreateVertexBuffer());
            if (!m_vertices.IsValid()) return false;
        }
        if (!m_vertices->Create(2 * count, CConstMeshList::kVertexCodes,
                                static_cast<int32_t>(std::size(CConstMeshList::kVertexCodes)), true))
            return false;
        m_lineCount = count;
    }
    const uint32_t c = colour.ToARGB();
    auto* at = static_cast<uint8_t*>(m_vertices->Lock());
    if (!at) return false;
    for (const SLineRecord& line : lines) {
        PutLineVertex(at, line.a, Modulate(c, line.colourA));
        at += CConstMeshList::kVertexBytes;
        PutLineVertex(at, line.b, Modulate(c, line.colourB));
        at += CConstMeshList::kVertexBytes;
    }
    if (!m_vertices->Unlock()) return false;
    m_depthTest = depthTest;
    m_depthWrite = depthWrite;
    return true;
}

void CLineListView::Release() {
    m_vertices.Reset();
    m_lineCount = 0;
}

float CLineListView::GetDepth() const { return FLT_MAX; }

bool CLineListView::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    const bool depth = m_depthTest || m_depthWrite;
    // A view belongs to exactly one pass: opaque if it tests or writes depth, overlay if it does
    // neither. Being called for another pass is no failure, hence true.
    if (m_lineCount <= 0 || pass != (depth ? PassOpaque : PassOverlay)) return true;
    IVertexBuffer* vertices = m_vertices.Get();
    if (!vertices || !vertices->IsCreated() || !vertices->IsFilled()) return true;
    CDrawParam draw;
    draw.world = m_world;
    draw.lit = false;
    if (device) {
        device->SetDepthTest(m_depthTest);
        device->SetDepthWrite(m_depthWrite);
        device->SetBlendMode(0);
    }
    if (!context.ApplyShader(draw) || !vertices->Bind()) return false;
    return vertices->DrawLines();
}

// ---- bone gizmos

const std::vector<SLineRecord>& BoneGizmoLines() {
    // Built once and shared by every caller. The shape runs one unit along x from the origin, with
    // a four-cornered waist at x = 0.1: the axis, two coloured diagonals and twelve edges make 15
    // lines.
    static const std::vector<SLineRecord> lines = [] {
        constexpr uint32_t grey = 0xFF808080u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
        const Vector3 o{0, 0, 0}, tip{1, 0, 0}, up{0.1f, 0.1f, 0}, down{0.1f, -0.1f, 0}, front{0.1f, 0, 0.1f},
            back{0.1f, 0, -0.1f};
        const struct {
            Vector3 a, b;
            uint32_t colour;
        } table[] = {{o, tip, grey},     {up, down, green},   {front, back, blue}, {o, up, grey},
                     {up, tip, grey},    {o, down, grey},     {down, tip, grey},   {o, front, grey},
                     {front, tip, grey}, {o, back, grey},     {back, tip, grey},   {up, front, grey},
                     {front, down, grey}, {down, back, grey}, {back, up, grey}};
        std::vector<SLineRecord> out;
        for (const auto& row : table) out.push_back({row.a, row.colour, row.b, row.colour});
        return out;
    }();
    return lines;
}

// The views start without matrices, so Draw shows nothing until SetMatrices has been called. A
// negative count is taken as zero.
bool CBoneGizmoPool::Build(int32_t boneCount, IGraphEngine* device) {
    Clear();
    m_views.resize(static_cast<size_t>(std::max(boneCount, 0)));
    for (CLineListView& view : m_views)
        if (!view.UpdateLines(BoneGizmoLines(), Vector4{1.0f, 1.0f, 1.0f, 1.0f}, false, false, device)) return false;
    return true;
}

void CBoneGizmoPool::SetMatrices(const std::vector<Matrix4>& gizmoMatrices, const CPolyData& polyData,
                                 const Matrix4& world) {
    // A list of another length than the pool is ignored, and the views keep the places they had.
    if (gizmoMatrices.size() != m_views.size()) return;
    m_matrices = gizmoMatrices;
    const size_t bones = polyData.GetBones().size();
    for (size_t i = 0; i < m_views.size(); ++i) {
        // Gizmos past the model's last bone shrink to a point instead of being removed: with 5
        // views and 3 bones, views 3 and 4 get scale 0.
        const float s = i < bones ? 0.1f : 0.0f;
        Matrix4 m;
        m.MakeScaling(Vector3{s, s, s});
        // Scale comes first, then the gizmo matrix, then the world, so the 0.1 shrinks the shape
        // about its own origin and not its distance from the model's.
        m.Multiply(m, gizmoMatrices[i]);
        m.Multiply(m, world);
        m_views[i].SetWorld(m);
    }
}

bool CBoneGizmoPool::Draw(CRenderContext& context, IGraphEngine* device) {
    if (m_matrices.empty()) return true;
    for (CLineListView& view : m_views)
        if (view.GetLineCount() > 0 && !view.Draw(PassOverlay, context, device)) return false;
    return true;
}

void CBoneGizmoPool::Clear() {
    m_views.clear();
    m_matrices.clear();
}

// ---- skinning on the CPU

namespace {

// A bone without a matrix in the palette leaves the point where it is.
Vector3 TransformByPalette(const Vector3& p, const IMatrixList& palette, int32_t bone) {
    const Matrix4* m = palette.GetMatrix(bone);
    if (!m) return p;
    Vector3 out;
    p.TransformCoord(*m, out);
    return out;
}

Vector3 RotateByPalette(const Vector3& n, const IMatrixList& palette, int32_t bone) {
    const Matrix4* m = palette.GetMatrix(bone);
    if (!m) return n;
    // Only the upper 3x3 part is used, with the vector as a row, so the translation in the fourth
    // row has no effect on a direction. Normalizing then takes out the matrix's scale.
    const Vector3 r{n.x * m->m[0][0] + n.y * m->m[1][0] + n.z * m->m[2][0],
                    n.x * m->m[0][1] + n.y * m->m[1][1] + n.z * m->m[2][1],
                    n.x * m->m[0][2] + n.y * m->m[1][2] + n.z * m->m[2][2]};
    Vector3 unit;
    r.Normalize(unit);
    return unit;
}

}  // namespace

// A single bone moves the point fully, whatever its weight. With several, the moved points are
// blended, stopping at the shorter list: x of 0 and 4 at weights 0.75 and 0.25 gives 1. The
// weights are not rescaled, so they need to add up to one.
Vector3 SkinPosition(const Vector3& p, const std::vector<int32_t>& bones, const std::vector<float>& weights,
                     const IMatrixList& palette) {
    if (bones.empty()) return p;
    if (bones.size() == 1) return TransformByPalette(p, palette, bones[0]);
    Vector3 sum;
    for (size_t k = 0; k < bones.size() && k < weights.size(); ++k) {
        const Vector3 q = TransformByPalette(p, palette, bones[k]);
        sum = Vector3{sum.x + weights[k] * q.x, sum.y + weights[k] * q.y, sum.z + weights[k] * q.z};
    }
    return sum;
}

Vector3 SkinNormal(const Vector3& n, const std::vector<int32_t>& bones, const std::vector<float>& weights,
                   const IMatrixList& palette) {
    if (bones.empty()) return n;
    if (bones.size() == 1) return RotateByPalette(n, palette, bones[0]);
    Vector3 sum;
    for (size_t k = 0; k < bones.size() && k < weights.size(); ++k) {
        const Vector3 q = RotateByPalette(n, palette, bones[k]);
        sum = Vector3{sum.x + weights[k] * q.x, sum.y + weights[k] * q.y, sum.z + weights[k] * q.z};
    }
    // A blend of unit vectors is usually shorter than one: two at right angles, weighted 0.5 each,
    // give a length of about 0.71.
    Vector3 unit;
    sum.Normalize(unit);
    return unit;
}

bool BuildNormalLines(CLineListView& view, const Matrix4& world, const IMatrixList& palette,
                      const CPolyData& polyData, IGraphEngine* device) {
    // Held to the end of the function, because the vertices and normals are read by reference from
    // the model.
    std::shared_lock lock(polyData.GetLock());
    const auto& vertices = polyData.GetVertices();
    const auto& normals = polyData.GetNormals();
    if (normals.empty()) {
        view.Release();
        return true;
    }
    std::vector<SLineRecord> lines;
    lines.reserve(normals.size());
    for (const SPolyNormal& normal : normals) {
        const auto v = static_cast<size_t>(normal.vertexIndex);
        // A normal naming a vertex outside the model is skipped, so there may be fewer lines than
        // normals.
        if (normal.vertexIndex < 0 || v >= vertices.size()) continue;
        const SPolyVertex& vertex = vertices[v];
        const Vector3 p = SkinPosition(vertex.position, vertex.boneIndexes, vertex.weights, palette);
        const Vector3 n = SkinNormal(normal.normal, vertex.boneIndexes, vertex.weights, palette);
        // Green at the vertex, red at the tip. The 0.05 is measured before the world matrix, so a
        // scaled instance scales its normals' length too.
        lines.push_back({p, 0xFF00FF00u, Vector3{p.x + n.x * 0.05f, p.y + n.y * 0.05f, p.z + n.z * 0.05f},
                         0xFFFF0000u});
    }
    view.SetWorld(world);
    return view.UpdateLines(lines, Vector4{1.0f, 1.0f, 1.0f, 1.0f}, true, true, device);
}

}  // namespace varrowengine
