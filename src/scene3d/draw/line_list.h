// Coloured line segments as a drawable: an instance's debug lines, the bone
// gizmos and vertex normals of skinned models. Lines are 32-byte records
// (A, colour A, B, colour B) and reach the device as 88-byte mesh vertices
// whose first colour is the record's, modulated by the list's colour.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/draw/draw_instance.h"

namespace varrowengine {

class CPolyData;

struct SLineRecord {
    Vector3 a;
    uint32_t colourA = 0;
    Vector3 b;
    uint32_t colourB = 0;
};
static_assert(sizeof(SLineRecord) == 32);

// Per 8-bit channel (x x y) / 255.
uint32_t Modulate(uint32_t x, uint32_t y);

// Drawn in the opaque pass while either depth switch is on, in the overlay
// with both off.
class CLineListView final : public IDrawInstance {
public:
    // An empty list keeps the buffer and draws nothing.
    bool UpdateLines(const std::vector<SLineRecord>& lines, const Vector4& colour, bool depthTest, bool depthWrite,
                     IGraphEngine* device);
    void SetWorld(const Matrix4& world) { m_world = world; }
    void Release();

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override;
    bool DrawShadow(CShadowMap&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return false; }
    float GetDepth() const override;
    uint32_t GetSortKey(int32_t) const override { return 0; }
    bool HasBoundingSphere() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override { return EmptySphereVolume(); }

    int32_t GetLineCount() const { return m_lineCount; }
    const Matrix4& GetWorld() const { return m_world; }
    IVertexBuffer* GetVertexBuffer() const { return m_vertices.Get(); }

private:
    common::CInterfacePtr<IVertexBuffer> m_vertices;
    int32_t m_lineCount = 0;
    bool m_depthTest = true;
    bool m_depthWrite = true;
    Matrix4 m_world = [] {
        Matrix4 m;
        m.SetIdentity();
        return m;
    }();
};

// The 15 lines of one bone's gizmo, in bone space.
const std::vector<SLineRecord>& BoneGizmoLines();

// One gizmo view per bone, drawn in the overlay.
class CBoneGizmoPool {
public:
    bool Build(int32_t boneCount, IGraphEngine* device);
    // Only when there is one matrix per view: views of the model's bones are
    // scaled by 0.1, any beyond its bone count by 0.
    void SetMatrices(const std::vector<Matrix4>& gizmoMatrices, const CPolyData& polyData, const Matrix4& world);
    bool Draw(CRenderContext& context, IGraphEngine* device);
    void Clear();

    const std::deque<CLineListView>& GetViews() const { return m_views; }

private:
    std::deque<CLineListView> m_views;
    std::vector<Matrix4> m_matrices;
};

// The skinning the vertex program does, for the CPU's needs: a position by
// the weighted palette matrices (each divided by its w), a normal by their
// rotation parts, normalised.
Vector3 SkinPosition(const Vector3& p, const std::vector<int32_t>& bones, const std::vector<float>& weights,
                     const IMatrixList& palette);
Vector3 SkinNormal(const Vector3& n, const std::vector<int32_t>& bones, const std::vector<float>& weights,
                   const IMatrixList& palette);
// A line of 0.05 along each skinned normal from its skinned position, green
// to red.
bool BuildNormalLines(CLineListView& view, const Matrix4& world, const IMatrixList& palette,
                      const CPolyData& polyData, IGraphEngine* device);

}  // namespace varrowengine
