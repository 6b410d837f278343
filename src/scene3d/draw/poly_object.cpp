/*
 * Turns a loaded model into something drawable in two stages: Build makes the meshes and the
 * buffer bytes without a device, then BuildBuffers hands the bytes over and sets m_built. Until
 * then Update and CollectDrawables do nothing. Update refreshes the matrix, depth and shadow
 * sphere that later draws and sorting read. The constant mesh list can be shared between objects,
 * so its buffers are built by the first object that asks.
 */
#include "scene3d/draw/poly_object.h"

#include <algorithm>
#include <cmath>

#include "graphics/graph_interfaces.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"

namespace varrowengine {

CPolyObject::~CPolyObject() { Clear(); }

void CPolyObject::Clear() {
    m_polyData.Reset();
    m_meshes.Clear();
    m_constMeshList.Reset();
    m_sphere = CSphereVolume();
    m_built = false;
}

bool CPolyObject::Build(CPolyData* polyData, CResourceManager& resources, int32_t option) {
    Clear();
    if (!polyData) return false;
    m_constMeshList = resources.GetConstMeshList(*polyData, false, option);
    if (!m_constMeshList.IsValid()) return false;
    // A failure here leaves m_constMeshList set but m_polyData empty, which is why BuildBuffers
    // tests both.
    if (!m_meshes.Build(*polyData, drawState, m_constMeshList.Get())) return false;
    m_meshes.UpdateCentres(*polyData);
    // The buffers' bytes here, where the build runs (the loading thread),
    // so that BuildBuffers on the main thread only hands them to the device.
    CConstMeshList& list = *m_constMeshList.Get();
    list.MakeBufferData(*polyData, AnyNormalMap(list), list.IsSkinned());
    m_polyData = common::CInterfacePtr<CPolyData>(polyData, common::kAddRef);
    return true;
}

bool CPolyObject::BuildBuffers(IGraphEngine* device, int64_t* uploadBudget) {
    CConstMeshList* list = m_constMeshList.Get();
    if (!list || !m_polyData.IsValid()) return false;
    // A second object on the same list skips this block and only sets its own m_built. After a
    // failure the list stays unmarked, so the next call tries both buffers again.
    if (!list->AreBuffersBuilt()) {
        if (!list->BuildVertexBuffer(*m_polyData.Get(), AnyNormalMap(*list), list->IsSkinned(), device,
                                     uploadBudget) ||
            !list->BuildIndexBuffer(device, uploadBudget))
            return false;
        list->SetBuffersBuilt(true);
    }
    m_built = true;
    return true;
}

bool CPolyObject::ContinueUpload(int64_t& budget) {
    CConstMeshList* list = m_constMeshList.Get();
    return list && list->ContinueUpload(budget);
}

bool CPolyObject::IsUploaded() const {
    const CConstMeshList* list = m_constMeshList.Get();
    return list && list->IsUploaded();
}

void CPolyObject::Update(const Matrix4& world, const Matrix4& viewProjection, float elapsedMs, float extraRadius) {
    // m_built is true only while m_polyData is held, so the dereference further down needs no test
    // of its own.
    if (!m_built) return;
    m_meshes.AdvanceUVScroll(elapsedMs);
    drawState.world = world;
    Matrix4 m;
    m.Multiply(world, viewProjection);
    // Row 3 holds the translation, so this is the projected z of the object's origin, before any
    // divide by w.
    m_depth = m.m[3][2];
    m_meshes.UpdateDepths(m);
    if (!drawState.castsShadow) {
        m_sphere = CSphereVolume();
        return;
    }
    // The longest axis row stands for the whole scale, so an uneven scale does not shrink the
    // sphere too far: rows of length 1, 2 and 1 give 2, and a radius of 10 at model scale 1 with
    // no extra becomes 20.
    float scale = 0.0f;
    for (int r = 0; r < 3; ++r)
        scale = std::max(scale, std::sqrt(world.m[r][0] * world.m[r][0] + world.m[r][1] * world.m[r][1] +
                                          world.m[r][2] * world.m[r][2]));
    const CPolyData& data = *m_polyData.Get();
    m_sphere.radius = (data.GetRadius() + extraRadius) * data.GetModelScale() * scale;
    m_sphere.centre = Vector3{world.m[3][0], world.m[3][1], world.m[3][2]};
}

void CPolyObject::SetColours(const SObjectColours& colours) {
    m_meshes.SetColourMultiplier(colours.multiplier, nullptr, 0.0f);
    m_meshes.SetColourOffset(colours.offset, nullptr, 0.0f);
    m_meshes.SetAlpha(colours.alpha, nullptr, 0.0f);
    m_meshes.SetShaderValue(colours.shaderValue);
}

void CPolyObject::CollectDrawables(SDrawableLists& lists) {
    CConstMeshList* list = m_constMeshList.Get();
    if (!m_built || !list || !AreMeshBindingsReady(*list)) return;
    m_meshes.CollectDrawables(lists);
}

bool CPolyObject::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    // True also means there was nothing to draw; false is left for lists that are not ready and
    // for draws that fail.
    if (pass > PassAdditive || pass < PassOpaque) return true;
    if (!m_meshes.WantsPass(pass)) return true;
    CConstMeshList* list = m_constMeshList.Get();
    if (!list || !list->IsReady()) return false;
    if (pass == PassTranslucent || pass == PassAdditive) {
        if (device) device->SetColorWrite(false);
        const bool depthDrawn = m_meshes.DrawAll(PassTranslucentDepth, context, device);
        // Colour writes come back on before the result is tested, or a failed depth pass would
        // leave later draws without colour.
        if (device) device->SetColorWrite(true);
        if (!depthDrawn) return false;
    }
    return m_meshes.DrawAll(pass, context, device);
}

bool CPolyObject::DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) {
    return m_meshes.DrawShadowAll(shadowMap, device);
}

bool CPolyObject::IsTranslucent() const { return m_meshes.IsAnyTranslucent(); }

uint32_t CPolyObject::GetSortKey(int32_t key) const { return m_meshes.GetFirstSortKey(key); }

}  // namespace varrowengine
