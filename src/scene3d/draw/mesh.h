// The drawable of one mesh part of a loaded model, and the set of them that
// a model object owns. A mesh draws its part of the model's constant mesh
// list with the part's settings, its material's bindings, its owner's draw
// state and its own animated values; meshes that agree on everything but
// their owner's world matrix are drawn together, up to 64 per call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "scene3d/draw/draw_instance.h"

class IGraphEngine;

namespace varrowengine {

class CConstMeshList;
class CDrawParam;
class CMeshDrawBinding;
class CMeshPart;
class CMotionData;
class CPolyData;
class CPolyMesh;
class IMeshDrawRenderer;
struct SMotionColorKey;
struct SMotionValueKey;

// Opaque: alpha blending off and an alpha of exactly 1.
class CMesh final : public IDrawInstance {
public:
    static constexpr int32_t kMaxBatch = 64;
    // The reference of a sprite cut-out's alpha test, of 255.
    static constexpr uint32_t kCutOutReference = 192;

    CMesh(const CMeshPart& part, SObjectDrawState& drawState, CMeshDrawBinding* binding,
          CMeshDrawBinding* secondBinding, bool skinned);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override;
    bool DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) override;
    bool IsTranslucent() const override;
    float GetDepth() const override { return depth; }
    uint32_t GetSortKey(int32_t key) const override;
    bool HasBoundingSphere() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override { return EmptySphereVolume(); }

    bool WantsPass(int32_t pass) const;
    void FillDrawParam(int32_t pass, CDrawParam& draw, IGraphEngine* device) const;
    // Into a shadow map through its prepare and finish steps.
    bool DrawShadowWith(IMeshDrawRenderer& shadowMap);

    // The meshes share one batch key: drawn in chunks of at most 64
    // instances, the first mesh's state for all of them.
    static bool DrawBatch(const std::vector<CMesh*>& meshes, int32_t pass, CRenderContext& context,
                          IGraphEngine* device);
    static bool DrawShadowBatch(const std::vector<CMesh*>& meshes, IMeshDrawRenderer& shadowMap);
    static bool BatchLess(const CMesh* a, const CMesh* b);
    static bool BatchEqual(const CMesh* a, const CMesh* b);

    const CMeshPart& GetPart() const { return *m_part; }
    const CPolyMesh& GetSettings() const;
    const std::string& GetName() const { return m_name; }
    bool IsSkinned() const { return m_skinned; }
    bool HasFaces() const;
    CMeshDrawBinding* GetBinding() const { return m_binding; }
    CMeshDrawBinding* GetSecondBinding() const { return m_secondBinding; }
    const SObjectDrawState& GetDrawState() const { return *m_drawState; }

    Vector3 centre;
    float depth = 0.0f;
    Vector4 colourMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 colourOffset{0.0f, 0.0f, 0.0f, 0.0f};
    // Nothing draws until the owner sets it.
    float alpha = 0.0f;
    float shaderValue = 0.0f;
    int32_t textureFrame = 0;
    // Kept in [0, 1).
    float uvOffset[2] = {0.0f, 0.0f};

private:
    // Draw's first checks: faces, no collision part, the pass wanted.
    bool Drawable(int32_t pass) const;
    bool CastsShadowNow() const;
    void SetShadowDrawParam(CDrawParam& draw) const;

    const CMeshPart* m_part;
    SObjectDrawState* m_drawState;
    std::string m_name;
    bool m_skinned;
    CMeshDrawBinding* m_binding;
    CMeshDrawBinding* m_secondBinding;
};

// The drawables a model object hands the renderer: meshes drawn one by one
// and meshes that may be batched.
struct SDrawableLists {
    std::vector<IDrawInstance*> singles;
    std::vector<CMesh*> batchable;
};

// The value of a texture-frame track at a frame: the key whose frame is at
// or before it, the first before every key, the last at or after the last.
int32_t TextureFrameAt(const std::vector<SMotionValueKey>& keys, float frame);
// Alpha and colour tracks: linear between keys of interpolation 1, the
// earlier key's value otherwise; clamped at both ends.
float ValueTrackAt(const std::vector<SMotionValueKey>& keys, float frame);
Vector4 ColourTrackAt(const std::vector<SMotionColorKey>& keys, float frame);
// A UV offset advanced by speed units per second, brought back into [0, 1).
float AdvanceUVOffset(float offset, float speed, float elapsedMs);

class CMeshSet {
public:
    // What the back end's skinning holds.
    static constexpr size_t kMaxPalette = 256;
    static constexpr int32_t kMaxBoneNumber = 1023;

    CMeshSet() = default;
    CMeshSet(const CMeshSet&) = delete;
    CMeshSet& operator=(const CMeshSet&) = delete;
    ~CMeshSet();

    // One mesh per part of the list with its part's bindings. False, with
    // the meshes so far kept until Clear, when a part has no binding; false,
    // reported with the model's name, when a skinned part names a bone
    // number or more palette entries than the back end holds.
    bool Build(const CPolyData& polyData, SObjectDrawState& drawState, CConstMeshList* constMeshList);
    void Clear();

    void UpdateCentres(const CPolyData& polyData);
    void UpdateDepths(const Matrix4& viewProjection);
    void AdvanceUVScroll(float elapsedMs);

    // Per-mesh tracks of the motion, when it has them, apply at the frame.
    void SetColourMultiplier(const Vector4& value, const CMotionData* animation, float frame);
    void SetColourOffset(const Vector4& value, const CMotionData* animation, float frame);
    void SetAlpha(float value, const CMotionData* animation, float frame);
    void SetTextureFrame(const CMotionData* animation, float frame);
    void SetShaderValue(float value);

    bool WantsPass(int32_t pass) const;
    bool DrawAll(int32_t pass, CRenderContext& context, IGraphEngine* device);
    bool DrawShadowAll(CShadowMap& shadowMap, IGraphEngine* device);
    // An owner of the set sorts as translucent when any mesh is, and by the
    // first mesh that has the key.
    bool IsAnyTranslucent() const;
    uint32_t GetFirstSortKey(int32_t key) const;
    // Only once the list's buffers are ready; meshes without faces never.
    void CollectDrawables(SDrawableLists& lists);

    const std::vector<std::unique_ptr<CMesh>>& GetMeshes() const { return m_meshes; }
    CConstMeshList* GetConstMeshList() const { return m_constMeshList; }

private:
    CConstMeshList* m_constMeshList = nullptr;
    std::vector<std::unique_ptr<CMesh>> m_meshes;
};

}  // namespace varrowengine
