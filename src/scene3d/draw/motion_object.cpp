/*
 * Draws an animated model skinned by one matrix per bone, and a see-through sphere for looking at
 * shadow volumes. CMotionObject::Build prepares meshes, bytes and bind offsets without a device;
 * BuildBuffers then creates the device buffers and sets m_built, before which Update does nothing
 * and CollectDrawables adds nothing. Each frame, Update fills the palette that the meshes read
 * through drawState, and from it the depth, bounding sphere and debug views. CSphere generates its
 * own geometry, and SetSphere only changes its world matrix once its buffers are filled.
 */
#include "scene3d/draw/motion_object.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// The rows are the images of the three axes, so their lengths are the scales along them: a scaling
// by 1, 2 and 3 gives 3. Taking the largest lets a bounding radius cover the longest axis.
float LargestRowLength(const Matrix4& m) {
    float s = 0.0f;
    for (int r = 0; r < 3; ++r)
        s = std::max(s, std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]));
    return s;
}

Vector3 TranslationOf(const Matrix4& m) { return Vector3{m.m[3][0], m.m[3][1], m.m[3][2]}; }

}  // namespace

// ---- CMotionObject

CMotionObject::CMotionObject() {
    drawState.translucentDepth = true;
    // This points into the object itself, so a copied object would read the other one's palette;
    // the header deletes copying for that reason. Clear empties the palette but never replaces it,
    // so the pointer stays good across rebuilds.
    drawState.matrixList = &m_palette;
}

CMotionObject::~CMotionObject() { Clear(); }

void CMotionObject::Clear() {
    m_normalLines.Release();
    m_boneGizmos.Clear();
    m_palette.Resize(0);
    m_bindOffsets.clear();
    // The meshes were built from the list, so they go before the reference to it is dropped.
    m_meshes.Clear();
    m_constMeshList.Reset();
    m_sphere = CSphereVolume();
    m_showBones = false;
    m_showNormals = false;
    m_polyData.Reset();
    m_rootBone = -1;
    m_rootPosition = Vector3{};
    m_built = false;
}

bool CMotionObject::Build(CPolyData* polyData, bool showBones, bool showNormals, CResourceManager& resources,
                          int32_t option) {
    Clear();
    if (!polyData) return false;
    m_constMeshList = resources.GetConstMeshList(*polyData, true, option);
    if (!m_constMeshList.IsValid()) return false;
    if (!m_meshes.Build(*polyData, drawState, m_constMeshList.Get())) return false;
    m_meshes.UpdateCentres(*polyData);
    // The buffers' bytes here, where the build runs (the loading thread),
    // so that BuildBuffers on the main thread only hands them to the device.
    CConstMeshList& list = *m_constMeshList.Get();
    // BuildBuffers passes the same normal-map and skinning flags to BuildVertexBuffer. Change both
    // calls together, or the bytes made here will not fit the buffer asked for there.
    list.MakeBufferData(*polyData, AnyNormalMap(list), list.IsSkinned());
    m_rootBone = polyData->FindRootBone();
    const auto& bones = polyData->GetBones();
    m_palette.Resize(static_cast<int32_t>(bones.size()));
    m_bindOffsets.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        Matrix4 translation, rotation;
        translation.MakeTranslation(bones[i].position);
        bones[i].rotation.ToMatrix(rotation);
        // Translation first, then rotation: a bind-pose vertex is moved by the bone's stored
        // position and then turned, which takes it into the bone's space. UpdatePalette appends
        // the animated bone matrix to this.
        m_bindOffsets[i].Multiply(translation, rotation);
    }
    // Takes a reference of its own, and only after every step that can fail. BuildBuffers tests
    // this pointer, so a failed Build cannot be carried on.
    m_polyData = common::CInterfacePtr<CPolyData>(polyData, common::kAddRef);
    m_showBones = showBones;
    m_showNormals = showNormals;
    return true;
}

bool CMotionObject::BuildBuffers(IGraphEngine* device, int64_t* uploadBudget) {
    CConstMeshList* list = m_constMeshList.Get();
    if (!list || !m_polyData.IsValid()) return false;
    // The flag lives on the list, so a second object with the same list skips this step. It is set
    // only after both buffers succeed, so a failure is tried again on the next call.
    if (!list->AreBuffersBuilt()) {
        if (!list->BuildVertexBuffer(*m_polyData.Get(), AnyNormalMap(*list), list->IsSkinned(), device,
                                     uploadBudget) ||
            !list->BuildIndexBuffer(device, uploadBudget))
            return false;
        list->SetBuffersBuilt(true);
    }
    // A gizmo is a device buffer for each bone, and creating buffers costs
    // the driver more the more it holds: a model of 16,384 bones took 8 s to
    // show once. Only a drawable that shows its bones needs them.
    if (m_showBones && !m_boneGizmos.Build(static_cast<int32_t>(m_bindOffsets.size()), device)) return false;
    // With a budget, bytes may still be waiting at this point. CollectDrawables therefore also
    // asks the list whether it is ready.
    m_built = true;
    return true;
}

bool CMotionObject::ContinueUpload(int64_t& budget) {
    CConstMeshList* list = m_constMeshList.Get();
    return list && list->ContinueUpload(budget);
}

bool CMotionObject::IsUploaded() const {
    const CConstMeshList* list = m_constMeshList.Get();
    return list && list->IsUploaded();
}

bool CMotionObject::Update(const std::vector<Matrix4>& boneMatrices, const Matrix4& world,
                           const Matrix4& viewProjection, float elapsedMs, float extraRadius, IGraphEngine* device) {
    // Not being built yet is no failure; false is kept for normal lines that could not be built.
    if (!m_built) return true;
    m_meshes.AdvanceUVScroll(elapsedMs);
    const bool match = UpdatePalette(boneMatrices);
    const std::vector<Matrix4>& palette = m_palette.GetMatrices();
    drawState.world = world;
    Matrix4 m;
    m.Multiply(world, viewProjection);
    // The z of the object's origin after view and projection, without the divide by w.
    m_depth = m.m[3][2];
    m_meshes.UpdateDepths(m);
    const bool rootKnown = m_rootBone >= 0 && static_cast<size_t>(m_rootBone) < boneMatrices.size();
    m_rootPosition = rootKnown ? TranslationOf(boneMatrices[static_cast<size_t>(m_rootBone)]) : Vector3{};
    // Reads drawState.world, so it must come after the assignment above.
    m_sphere = drawState.castsShadow ? ComputeBoundingSphere(extraRadius, boneMatrices) : CSphereVolume();
    if (m_showBones && match) {
        std::vector<Matrix4> gizmos(palette.size());
        for (size_t i = 0; i < palette.size() && i < m_bindOffsets.size(); ++i) {
            Matrix4 inverse;
            m_bindOffsets[i].Inverse(inverse);
            // The palette entry is offset x bone, so multiplying by the inverse offset in front
            // gives back the bare bone matrix, which is where the gizmo belongs.
            gizmos[i].Multiply(inverse, palette[i]);
        }
        m_boneGizmos.SetMatrices(gizmos, *m_polyData.Get(), world);
    }
    // Needs this frame's palette, and is skipped on a count mismatch, when the palette holds no
    // pose.
    if (m_showNormals && match && !BuildNormalLines(m_normalLines, world, m_palette, *m_polyData.Get(), device))
        return false;
    return true;
}

bool CMotionObject::UpdatePalette(const std::vector<Matrix4>& boneMatrices) {
    std::vector<Matrix4>& palette = m_palette.GetMatrices();
    const bool match = boneMatrices.size() == palette.size();
    // A palette of 40 entries given 39 matrices is reset as a whole rather than partly filled, so
    // the model stands in its bind pose instead of tearing between posed and unposed bones.
    if (match && m_bindOffsets.size() == palette.size()) {
        for (size_t i = 0; i < palette.size(); ++i) palette[i].Multiply(m_bindOffsets[i], boneMatrices[i]);
    } else {
        m_palette.Reset();
    }
    return match;
}

CSphereVolume CMotionObject::ComputeBoundingSphere(float extraRadius, const std::vector<Matrix4>& boneMatrices) const {
    const Matrix4& world = drawState.world;
    const float s = LargestRowLength(world);
    const CPolyData* data = m_polyData.Get();
    const float modelScale = data ? data->GetModelScale() : 1.0f;
    // Must return before the box below, whose FLT_MAX start values make sense only once a bone has
    // narrowed them.
    if (boneMatrices.empty())
        return CSphereVolume(TranslationOf(world), ((data ? data->GetRadius() : 0.0f) + extraRadius) * modelScale * s);
    Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Matrix4& bone : boneMatrices) {
        const Vector3 p = TranslationOf(bone);
        low = Vector3{std::min(low.x, p.x - extraRadius), std::min(low.y, p.y - extraRadius),
                      std::min(low.z, p.z - extraRadius)};
        high = Vector3{std::max(high.x, p.x + extraRadius), std::max(high.y, p.y + extraRadius),
                       std::max(high.z, p.z + extraRadius)};
    }
    const Vector3 c{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    float r = 0.0f;
    // Measured from the box's centre to the farthest bone. For bones at x = 0 and x = 4 with
    // extraRadius 1, the box runs from -1 to 5, the centre is 2 and r is 2 + 1 = 3; a world scale
    // of 2 with model scale 1 makes it 6.
    for (const Matrix4& bone : boneMatrices) r = std::max(r, Length(Subtract(TranslationOf(bone), c)) + extraRadius);
    Vector3 centre;
    c.TransformCoord(world, centre);
    return CSphereVolume(centre, modelScale * r * s);
}

void CMotionObject::SetColours(const SObjectColours& colours, const CMotionData* animation, float frame) {
    m_meshes.SetColourMultiplier(colours.multiplier, animation, frame);
    m_meshes.SetColourOffset(colours.offset, animation, frame);
    m_meshes.SetAlpha(colours.alpha, animation, frame);
    m_meshes.SetTextureFrame(animation, frame);
    m_meshes.SetShaderValue(colours.shaderValue);
}

void CMotionObject::CollectDrawables(std::vector<IDrawInstance*>& singles) {
    CConstMeshList* list = m_constMeshList.Get();
    // All or nothing: one texture still loading keeps the whole object out, so it never shows half
    // textured.
    if (!m_built || !list || !AreMeshBindingsReady(*list) || !list->IsReady()) return;
    singles.push_back(this);
}

bool CMotionObject::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    // A pass with nothing to draw returns true here and below; false means that drawing failed.
    if (pass < PassOpaque || pass > PassOverlay) return true;
    if (pass == PassOverlay) {
        if (device) device->SetBlendMode(0);
        return m_boneGizmos.Draw(context, device);
    }
    if (!m_meshes.WantsPass(pass)) return true;
    if (device) device->SetBlendMode(0);
    CConstMeshList* list = m_constMeshList.Get();
    if (!list || !list->IsReady() || !m_meshes.DrawAll(pass, context, device)) return false;
    if (pass == PassOpaque && m_showNormals && m_normalLines.GetLineCount() > 0)
        return m_normalLines.Draw(PassOpaque, context, device);
    return true;
}

bool CMotionObject::DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) {
    return m_meshes.DrawShadowAll(shadowMap, device);
}

bool CMotionObject::IsTranslucent() const { return m_meshes.IsAnyTranslucent(); }

uint32_t CMotionObject::GetSortKey(int32_t key) const { return m_meshes.GetFirstSortKey(key); }

// ---- CSphere

namespace {

void PutSphereFloat(uint8_t*& at, float f) {
    std::memcpy(at, &f, 4);
    at += 4;
}

// Writes one vertex and moves the cursor to the next. On a unit sphere the outward direction at a
// point equals the point, so the same three floats go in twice. Bytes that are not written keep
// the zeros MakeVertices filled in.
void PutSphereVertex(uint8_t*& at, const Vector3& p) {
    uint8_t* start = at;
    for (int k = 0; k < 2; ++k) {
        PutSphereFloat(at, p.x);
        PutSphereFloat(at, p.y);
        PutSphereFloat(at, p.z);
    }
    at = start + 36;
    const uint32_t colours[2] = {0x80FF0000u, 0xFFFFFFFFu};
    std::memcpy(at, colours, 8);
    at = start + CConstMeshList::kVertexBytes;
}

}  // namespace

std::vector<uint8_t> CSphere::MakeVertices() {
    std::vector<uint8_t> bytes(static_cast<size_t>(kVertexCount) * CConstMeshList::kVertexBytes, 0);
    uint8_t* at = bytes.data();
    // Order matters to MakeIndexes: the top pole is vertex 0, point j of ring i is (i - 1) * 16 +
    // j + 1, and the bottom pole is 225, the last of 226.
    PutSphereVertex(at, Vector3{0.0f, 1.0f, 0.0f});
    for (int32_t i = 1; i <= kRings - 2; ++i) {
        const float theta = static_cast<float>(i) / static_cast<float>(kRings - 1) * 3.1415927f;
        const float y = std::cos(theta);
        // Equals sin(theta), the ring's radius at height y. For ring 1, theta is 12 degrees, y
        // about 0.978 and the radius about 0.208.
        const float ring = std::sqrt(1.0f - y * y);
        for (int32_t j = 0; j < kSegments; ++j) {
            const float phi = static_cast<float>(j) * 6.2831855f / static_cast<float>(kSegments);
            Vector3 p{ring * std::sin(phi), y, ring * std::cos(phi)}, unit;
            p.Normalize(unit);
            PutSphereVertex(at, unit);
        }
    }
    PutSphereVertex(at, Vector3{0.0f, -1.0f, 0.0f});
    return bytes;
}

std::vector<uint16_t> CSphere::MakeIndexes() {
    constexpr int32_t s = kSegments;
    std::vector<uint16_t> out;
    out.reserve(kIndexCount);
    const auto put = [&out](int32_t a, int32_t b, int32_t c) {
        for (const int32_t v : {a, b, c}) out.push_back(static_cast<uint16_t>(v));
    };
    // The modulo closes the ring: the last segment, j = 15, gives 0, 16, 1.
    for (int32_t j = 0; j < s; ++j) put(0, j + 1, (j + 1) % s + 1);
    // Fourteen rings leave 13 bands, k = 0 to 12, of 16 quads with two triangles each. Together
    // with the two caps that is 13 * 96 + 2 * 48 = 1344 indexes, which is kIndexCount.
    for (int32_t k = 0; k <= kRings - 4; ++k) {
        for (int32_t j = 0; j < s; ++j) {
            const int32_t next = (j + 1) % s;
            put(k * s + j + 1, (k + 1) * s + j + 1, (k + 1) * s + next + 1);
            put(k * s + j + 1, (k + 1) * s + next + 1, k * s + next + 1);
        }
    }
    const int32_t bottom = kVertexCount - 1;
    const int32_t lastRing = (kRings - 3) * s + 1;
    // The ring points run in the opposite order to the top cap, so that these triangles wind the
    // same way seen from outside.
    for (int32_t j = 0; j < s; ++j) put(bottom, lastRing + (j + 1) % s, lastRing + j);
    return out;
}

void CSphere::Release() {
    m_vertices.Reset();
    m_indexes.Reset();
    m_built = false;
}

bool CSphere::Build(IGraphEngine* device) {
    Release();
    if (!device) return false;
    m_vertices = common::CInterfacePtr<IVertexBuffer>(device->CreateVertexBuffer());
    m_indexes = common::CInterfacePtr<IIndexBuffer>(device->CreateIndexBuffer());
    if (!m_vertices.IsValid() || !m_indexes.IsValid()) return false;
    const std::vector<uint8_t> vertices = MakeVertices();
    const std::vector<uint16_t> indexes = MakeIndexes();
    if (!m_vertices->CreateStatic(kVertexCount, CConstMeshList::kVertexCodes,
                                  static_cast<int32_t>(std::size(CConstMeshList::kVertexCodes)), vertices.data()) ||
        !m_indexes->CreateStatic(kIndexCount, false, indexes.data()))
        return false;
    m_built = m_vertices->IsFilled() && m_indexes->IsFilled();
    return m_built;
}

bool CSphere::SetSphere(const CSphereVolume& sphere) {
    // A buffer that exists but holds no data is filled again before the sphere moves. If that
    // fails, m_world keeps its previous value.
    if (m_vertices.IsValid() && !m_vertices->IsFilled()) {
        const std::vector<uint8_t> vertices = MakeVertices();
        if (!m_vertices->CreateStatic(kVertexCount, CConstMeshList::kVertexCodes,
                                      static_cast<int32_t>(std::size(CConstMeshList::kVertexCodes)), vertices.data()))
            return false;
    }
    if (m_indexes.IsValid() && !m_indexes->IsFilled()) {
        const std::vector<uint16_t> indexes = MakeIndexes();
        if (!m_indexes->CreateStatic(kIndexCount, false, indexes.data())) return false;
    }
    Matrix4 scale, move;
    scale.MakeScaling(Vector3{sphere.radius, sphere.radius, sphere.radius});
    move.MakeTranslation(sphere.centre);
    // Scale before move, or the centre would be scaled as well: radius 2 at x = 5 would land at x
    // = 10.
    m_world.Multiply(scale, move);
    return true;
}

bool CSphere::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    if (!m_vertices.IsValid() || !m_indexes.IsValid() || pass != PassTranslucent || !m_built) return true;
    if (!m_vertices->IsCreated() || !m_indexes->IsFilled()) return false;
    CDrawParam draw;
    draw.world = m_world;
    draw.alpha = 0.5f;
    if (device) {
        device->SetBlendMode(1);
        device->SetDepthTest(true);
        // Depth is tested but not written, so nearer solid objects hide the sphere while the
        // sphere itself hides nothing drawn after it.
        device->SetDepthWrite(false);
    }
    if (!context.ApplyShader(draw)) return false;
    if (!m_indexes->Bind() || !m_vertices->Bind()) return false;
    return m_vertices->DrawIndexedTriangles(0, 0, kVertexCount, 0, kIndexCount / 3);
}

// ---- CMotionObjectShadowSphere

bool CMotionObjectShadowSphere::Rebuild(IGraphEngine* device) {
    m_sphere.Release();
    return m_sphere.Build(device);
}

// The lowest finite float puts it last when translucent objects are drawn from the largest depth
// down. The inner sphere's own depth of 0 plays no part, since this wrapper is the drawable.
float CMotionObjectShadowSphere::GetDepth() const { return -FLT_MAX; }

}  // namespace varrowengine
