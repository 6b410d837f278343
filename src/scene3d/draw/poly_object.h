// The drawable of a static model: its meshes over the model's constant mesh
// list, the draw state they share, and a bounding sphere while it casts
// shadows. Built off the main thread; its buffers, updates and draws happen
// on the main thread.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "scene3d/draw/mesh.h"

namespace varrowengine {

class CResourceManager;

// The instance's colour block.
struct SObjectColours {
    Vector4 multiplier{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 offset{0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    float shaderValue = 0.0f;
};

class CPolyObject final : public IDrawInstance {
public:
    CPolyObject() = default;
    CPolyObject(const CPolyObject&) = delete;
    CPolyObject& operator=(const CPolyObject&) = delete;
    ~CPolyObject() override;

    bool Build(CPolyData* polyData, CResourceManager& resources, int32_t option);
    // The list's device buffers, once per list; main thread. With a budget
    // only that many bytes reach the device now (see ContinueUpload).
    bool BuildBuffers(IGraphEngine* device, int64_t* uploadBudget = nullptr);
    // The rest of the list's bytes to the device within budget, whichever
    // object of the list calls it; nothing draws before IsUploaded.
    bool ContinueUpload(int64_t& budget);
    bool IsUploaded() const;
    void Clear();
    void Update(const Matrix4& world, const Matrix4& viewProjection, float elapsedMs, float extraRadius);
    void SetColours(const SObjectColours& colours);
    void CollectDrawables(SDrawableLists& lists);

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

    // The owner sets the four flags.
    SObjectDrawState drawState;

private:
    bool m_built = false;
    common::CInterfacePtr<CPolyData> m_polyData;
    common::CInterfacePtr<CConstMeshList> m_constMeshList;
    CMeshSet m_meshes;
    float m_depth = 0.0f;
    CSphereVolume m_sphere;
};

}  // namespace varrowengine
