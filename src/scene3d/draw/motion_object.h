// The drawable of a skinned, animated model: its meshes skinned by the
// palette the frame's bone matrices give, a bounding sphere from the bones
// while it casts shadows. And the translucent red sphere that shows an
// instance's shadow sphere.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/interface.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/draw/mesh.h"
#include "scene3d/draw/poly_object.h"

namespace varrowengine {

class CResourceManager;

class CMotionObject final : public IDrawInstance {
public:
    CMotionObject();
    CMotionObject(const CMotionObject&) = delete;
    CMotionObject& operator=(const CMotionObject&) = delete;
    ~CMotionObject() override;

    bool Build(CPolyData* polyData, bool showBones, bool showNormals, CResourceManager& resources, int32_t option);
    // The list's device buffers, once per list; main thread. With a budget
    // only that many bytes reach the device now (see ContinueUpload).
    bool BuildBuffers(IGraphEngine* device, int64_t* uploadBudget = nullptr);
    // The rest of the list's bytes to the device within budget, whichever
    // object of the list calls it; nothing draws before IsUploaded.
    bool ContinueUpload(int64_t& budget);
    bool IsUploaded() const;
    void Clear();
    // The palette is bind offset x bone matrix while the frame gives one
    // matrix per bone, identity for every entry otherwise.
    bool Update(const std::vector<Matrix4>& boneMatrices, const Matrix4& world, const Matrix4& viewProjection,
                float elapsedMs, float extraRadius, IGraphEngine* device);
    // Update's palette step; true when the frame gave one matrix per bone.
    bool UpdatePalette(const std::vector<Matrix4>& boneMatrices);
    void SetColours(const SObjectColours& colours, const CMotionData* animation, float frame);
    // The object itself, drawn as one.
    void CollectDrawables(std::vector<IDrawInstance*>& singles);
    // The sphere around the bones (the model's radius without them),
    // widened by extraRadius, through the world.
    CSphereVolume ComputeBoundingSphere(float extraRadius, const std::vector<Matrix4>& boneMatrices) const;

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override;
    bool DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) override;
    bool IsTranslucent() const override;
    float GetDepth() const override { return m_depth; }
    uint32_t GetSortKey(int32_t key) const override;
    bool HasBoundingSphere() const override { return drawState.castsShadow && m_sphere.radius > 0.0f; }
    const CSphereVolume* GetBoundingSphere() const override { return &m_sphere; }

    bool IsBuilt() const { return m_built; }
    CMeshSet& GetMeshes() { return m_meshes; }
    CConstMeshList* GetConstMeshList() const { return m_constMeshList.Get(); }
    // The model it was built from; null before a build.
    const CPolyData* GetPolyData() const { return m_polyData.Get(); }
    // The model held: a view keeps it as failed when the buffers fail.
    const common::CInterfacePtr<CPolyData>& GetPolyDataRef() const { return m_polyData; }
    const CMatrixList& GetPalette() const { return m_palette; }
    const std::vector<Matrix4>& GetBindOffsets() const { return m_bindOffsets; }
    const Vector3& GetRootPosition() const { return m_rootPosition; }
    int32_t GetRootBone() const { return m_rootBone; }
    const CBoneGizmoPool& GetBoneGizmos() const { return m_boneGizmos; }
    const CLineListView& GetNormalLines() const { return m_normalLines; }

    SObjectDrawState drawState;

private:
    bool m_built = false;
    common::CInterfacePtr<CPolyData> m_polyData;
    CMatrixList m_palette;
    common::CInterfacePtr<CConstMeshList> m_constMeshList;
    CMeshSet m_meshes;
    float m_depth = 0.0f;
    int32_t m_rootBone = -1;
    Vector3 m_rootPosition;
    std::vector<Matrix4> m_bindOffsets;
    bool m_showBones = false;
    bool m_showNormals = false;
    CBoneGizmoPool m_boneGizmos;
    CLineListView m_normalLines;
    CSphereVolume m_sphere;
};

// A unit sphere of 16 rings and 16 segments, half-transparent red, drawn in
// the translucent pass scaled and moved onto a sphere volume.
class CSphere final : public IDrawInstance {
public:
    static constexpr int32_t kRings = 16;
    static constexpr int32_t kSegments = 16;
    static constexpr int32_t kVertexCount = (kRings - 2) * kSegments + 2;
    static constexpr int32_t kIndexCount = (kRings - 2) * kSegments * 6;

    bool Build(IGraphEngine* device);
    void Release();
    bool SetSphere(const CSphereVolume& sphere);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override;
    bool DrawShadow(CShadowMap&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override { return 0.0f; }
    uint32_t GetSortKey(int32_t) const override { return 0; }
    bool HasBoundingSphere() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override { return EmptySphereVolume(); }

    // The 88-byte vertices and 16-bit indexes of the geometry.
    static std::vector<uint8_t> MakeVertices();
    static std::vector<uint16_t> MakeIndexes();
    const Matrix4& GetWorld() const { return m_world; }

private:
    common::CInterfacePtr<IVertexBuffer> m_vertices;
    common::CInterfacePtr<IIndexBuffer> m_indexes;
    bool m_built = false;
    Matrix4 m_world = IdentityMatrix4Value();
    static Matrix4 IdentityMatrix4Value() {
        Matrix4 m;
        m.SetIdentity();
        return m;
    }
};

// An instance's shadow sphere as a drawable: after every other translucent
// one.
class CMotionObjectShadowSphere final : public IDrawInstance {
public:
    bool Rebuild(IGraphEngine* device);
    bool SetSphere(const CSphereVolume& sphere) { return m_sphere.SetSphere(sphere); }

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override {
        return m_sphere.Draw(pass, context, device);
    }
    bool DrawShadow(CShadowMap& map, IGraphEngine* device) override { return m_sphere.DrawShadow(map, device); }
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override;
    uint32_t GetSortKey(int32_t) const override { return 0; }
    bool HasBoundingSphere() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override { return EmptySphereVolume(); }

private:
    CSphere m_sphere;
};

}  // namespace varrowengine
