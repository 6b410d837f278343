/*
 * Turns a model's parts into drawables, decides per pass which of them draw, and fills the draw
 * parameters and device state they are submitted with. The owner builds the set from a constant
 * mesh list, then sets the animated values (alpha, colours, texture frame, UV offset, depth)
 * before drawing. Alpha steers much of the flow: it picks the passes, blocks shadows and separates
 * single from batched drawing. The meshes hold plain pointers to the list's parts, the bindings
 * and the owner's draw state, so all of these must outlive them.
 */
#include "scene3d/draw/mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "foundation/format.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/draw/draw_texts.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/error_report.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/render/shadow_map.h"

namespace varrowengine {

namespace {

// Passes that use the material's extra textures and the animated colours; in the others
// FillDrawParam sets neutral colours.
bool ShadedPass(int32_t pass) { return pass == PassOpaque || pass == PassTranslucent || pass == PassAdditive; }

bool BlendedPass(int32_t pass) { return pass == PassTranslucent || pass == PassAdditive; }

// Null for a missing list, an empty one or one of another type. Callers then leave the draw
// unskinned, placed by the world matrix alone.
IBoneMatrixList* BonesOf(const SObjectDrawState& state) {
    if (!state.matrixList || state.matrixList->GetCount() < 1) return nullptr;
    return dynamic_cast<IBoneMatrixList*>(state.matrixList);
}

// The test is device state that outlasts the draw, so whoever switches it on through FillDrawParam
// has to switch it off after submitting, as Draw and DrawBatch do.
void SetMeshAlphaTest(IGraphEngine* device, bool on) {
    if (device) device->SetAlphaFactor(on ? 1 : 0, on ? CMesh::kCutOutReference : 0);
}

// Compares the batch key component by component; negative, 0 or positive.
template <class T>
int CompareKey(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Orders first by the part's address, then by each value that FillDrawParam takes from the mesh
// itself. The order has no meaning beyond placing equal keys side by side. Two meshes of one part
// with shader values 0 and 0.5 differ and stay in separate batches. Alpha is left out because
// CollectDrawables offers only opaque meshes for batching, whose alpha is exactly 1. A new
// per-mesh value that reaches the draw parameters must be added here, or a batch would draw it
// with the first mesh's value.
int CompareBatchKeys(const CMesh* a, const CMesh* b) {
    if (int c = CompareKey(reinterpret_cast<uintptr_t>(&a->GetPart()), reinterpret_cast<uintptr_t>(&b->GetPart())))
        return c;
    const float* ka[] = {&a->colourMultiplier.x, &a->colourMultiplier.y, &a->colourMultiplier.z,
                         &a->colourMultiplier.w, &a->colourOffset.x,     &a->colourOffset.y,
                         &a->colourOffset.z,     &a->colourOffset.w,     &a->shaderValue};
    const float* kb[] = {&b->colourMultiplier.x, &b->colourMultiplier.y, &b->colourMultiplier.z,
                         &b->colourMultiplier.w, &b->colourOffset.x,     &b->colourOffset.y,
                         &b->colourOffset.z,     &b->colourOffset.w,     &b->shaderValue};
    for (size_t i = 0; i < std::size(ka); ++i)
        if (int c = CompareKey(*ka[i], *kb[i])) return c;
    if (int c = CompareKey(a->textureFrame, b->textureFrame)) return c;
    if (int c = CompareKey(a->uvOffset[0], b->uvOffset[0])) return c;
    return CompareKey(a->uvOffset[1], b->uvOffset[1]);
}

}  // namespace

// ---- CMesh

CMesh::CMesh(const CMeshPart& part, SObjectDrawState& drawState, CMeshDrawBinding* binding,
             CMeshDrawBinding* secondBinding, bool skinned)
    : m_part(&part),
      m_drawState(&drawState),
      m_name(part.GetName()),
      m_skinned(skinned),
      m_binding(binding),
      m_secondBinding(secondBinding) {}

const CPolyMesh& CMesh::GetSettings() const { return m_part->GetMesh(); }

bool CMesh::HasFaces() const { return m_part->GetTriangleCount() > 0; }

// The comparison is exact: an alpha of 0.999 already moves the mesh from the opaque pass to a
// blended one and ends its shadow.
bool CMesh::IsTranslucent() const { return GetSettings().alphaBlend || alpha != 1.0f; }

// Gives the low 32 bits of the address of the light map (key 0) or of the current texture frame
// (key 1), so meshes sharing a texture get equal keys. The number serves grouping only and can
// change between runs. 0 stands for no binding, no such texture or an unknown key.
uint32_t CMesh::GetSortKey(int32_t key) const {
    if (!m_binding) return 0;
    const void* identity = nullptr;
    if (key == 0)
        identity = m_binding->lightMap.get();
    else if (key == 1)
        identity = m_binding->GetTexture(textureFrame);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(identity));
}

// An alpha of 0 counts as translucent yet fails each translucent case, so such a mesh is in no
// pass. The additive setting matters only once the mesh is translucent: with blending off and
// alpha 1 it still draws as opaque, and at alpha 0.5 it moves to the additive pass.
bool CMesh::WantsPass(int32_t pass) const {
    const bool translucent = IsTranslucent();
    switch (pass) {
        case PassOpaque:
        case PassZMap:
            return !translucent;
        case PassEdge:
            return m_drawState->drawsEdge && !translucent;
        case PassTranslucentDepth:
            return translucent && alpha > 0.0f && m_drawState->translucentDepth;
        case PassTranslucent:
            return translucent && alpha > 0.0f && !GetSettings().additiveBlend;
        case PassAdditive:
            return translucent && alpha > 0.0f && GetSettings().additiveBlend;
        default:
            return false;
    }
}

bool CMesh::Drawable(int32_t pass) const {
    // Collision parts only answer rays; they are never seen.
    return HasFaces() && !GetSettings().collision && WantsPass(pass);
}

// Sets the parameters and also the device's blend, depth and alpha test state, so it has to run
// right before the submission it belongs to. A null device leaves the state untouched and still
// fills the parameters.
void CMesh::FillDrawParam(int32_t pass, CDrawParam& draw, IGraphEngine* device) const {
    const CPolyMesh& settings = GetSettings();
    draw.depthOnly = pass == PassZMap;
    draw.textures = {};
    draw.samplerFlags = {};
    // The range check relies on the numeric order of the pass constants; inserting or moving one
    // changes which passes get the base texture.
    if (pass >= PassOpaque && pass <= PassAdditive && m_binding)
        draw.textures[kBaseTextureSlot] = m_binding->GetDeviceTexture(textureFrame);
    const bool normalMap = m_binding && m_binding->HasNormalMap();
    if (ShadedPass(pass)) {
        if (m_secondBinding) {
            draw.textures[kLayerTexture1Slot] = m_secondBinding->GetDeviceTexture(textureFrame);
            draw.textures[kLayerTexture2Slot] = m_secondBinding->GetNormalMapTexture();
        }
        if (normalMap) draw.textures[kNormalMapSlot] = m_binding->GetNormalMapTexture();
        if (m_binding) draw.textures[kLightMapSlot] = m_binding->GetLightMapTexture();
        draw.diffuse = {colourMultiplier.x, colourMultiplier.y, colourMultiplier.z, colourMultiplier.w};
        draw.ambient = {colourOffset.x, colourOffset.y, colourOffset.z, colourOffset.w};
    } else {
        // A multiplier of 1 and an offset of 0 keep animated colours out of passes that don't
        // shade.
        draw.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        draw.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    draw.alpha = 1.0f;
    if (BlendedPass(pass)) {
        if (device) device->SetBlendMode(settings.additiveBlend ? 3 : 1);
        draw.alpha = alpha;
    } else {
        if (device) device->SetBlendMode(0);
        // A sprite outside the blended passes is cut out by the alpha test instead of being
        // blended. The test stays on when this method returns, and the caller clears it after
        // drawing.
        if (settings.sprite && pass != PassZMap) SetMeshAlphaTest(device, true);
    }
    if (device) {
        device->SetDepthTest(true);
        // Blended surfaces are tested against depth but don't write it, so they can't hide other
        // blended surfaces drawn later behind them.
        device->SetDepthWrite(settings.depthWrite && !BlendedPass(pass));
    }
    draw.world = m_drawState->world;
    draw.skinned = false;
    draw.boneMatrices = nullptr;
    // A skinned mesh whose owner has no usable bone list falls back to an unskinned draw.
    if (IBoneMatrixList* bones = m_skinned ? BonesOf(*m_drawState) : nullptr) {
        draw.skinned = true;
        draw.boneMatrices = bones;
    }
    draw.bumpMap = normalMap;
    draw.parallaxScale = settings.parallaxScale;
    draw.reliefScale = settings.reliefScale;
    draw.envMapping = settings.environmentMapping;
    draw.uvOffset = {uvOffset[0], uvOffset[1]};
    const float* mainScale = m_binding ? m_binding->uvScale : nullptr;
    const bool secondLayer = settings.hasUV3 && m_secondBinding;
    // The first pair scales the main layer's texture coordinates, the second pair the second
    // layer's. The second pair stays 1 unless the part has a third UV set and a second binding.
    draw.texCoordFactor = {mainScale ? mainScale[0] : 1.0f, mainScale ? mainScale[1] : 1.0f,
                           secondLayer ? m_secondBinding->uvScale[0] : 1.0f,
                           secondLayer ? m_secondBinding->uvScale[1] : 1.0f};
    draw.specular = {settings.specularColour[0], settings.specularColour[1], settings.specularColour[2], 1.0f};
    draw.specularPower = settings.specularPower;
    draw.lit = settings.lighting && pass != PassTranslucentDepth && pass != PassZMap;
    // The owner's state and the part's settings must both allow it; a strength of 0 turns
    // receiving off as well.
    draw.receivesShadow = m_drawState->receivesShadow && settings.shadowDraw && settings.shadowStrength > 0.0f;
    draw.shadowDensity = settings.shadowStrength;
    draw.edge = m_drawState->drawsEdge && settings.depthWrite;
    draw.skyDome = settings.skyDome;
    draw.grayscale = shaderValue;
}

// A mesh the pass doesn't want reports success, so false means that the submission itself failed
// and DrawAll can stop on it.
bool CMesh::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    if (!Drawable(pass)) return true;
    CDrawParam draw;
    FillDrawParam(pass, draw, device);
    const bool drawn = m_part->Draw(draw, context);
    // Undoes what FillDrawParam switched on, before the result is returned, so that the next mesh
    // isn't cut out too. After a blended pass it merely repeats the off state.
    if (GetSettings().sprite && pass != PassZMap) SetMeshAlphaTest(device, false);
    return drawn;
}

bool CMesh::CastsShadowNow() const { return alpha == 1.0f && m_drawState->castsShadow; }

// Fills only what a shadow needs: the base texture, the world matrix and the bones. Other
// parameters keep the defaults of CDrawParam, and no device state is touched.
void CMesh::SetShadowDrawParam(CDrawParam& draw) const {
    if (m_binding) draw.textures[kBaseTextureSlot] = m_binding->GetDeviceTexture(textureFrame);
    draw.world = m_drawState->world;
    if (IBoneMatrixList* bones = m_skinned ? BonesOf(*m_drawState) : nullptr) {
        draw.skinned = true;
        draw.boneMatrices = bones;
    }
}

// Parts that cast nothing return true, as in Draw. Blended materials cast no shadow whatever their
// alpha, and other meshes lose theirs once alpha leaves 1.
bool CMesh::DrawShadowWith(IMeshDrawRenderer& shadowMap) {
    const CPolyMesh& settings = GetSettings();
    if (!HasFaces() || !settings.makeShadow || settings.alphaBlend) return true;
    if (!CastsShadowNow()) return true;
    CDrawParam draw;
    SetShadowDrawParam(draw);
    return m_part->DrawWithRenderer(draw, shadowMap);
}

bool CMesh::DrawShadow(CShadowMap& shadowMap, IGraphEngine* /*device*/) { return DrawShadowWith(shadowMap); }

bool CMesh::BatchLess(const CMesh* a, const CMesh* b) { return CompareBatchKeys(a, b) < 0; }

bool CMesh::BatchEqual(const CMesh* a, const CMesh* b) { return CompareBatchKeys(a, b) == 0; }

bool CMesh::DrawBatch(const std::vector<CMesh*>& meshes, int32_t pass, CRenderContext& context,
                      IGraphEngine* device) {
    // Only the first mesh is asked, which is enough because a batch shares one part and its
    // members are opaque. Passing meshes with differing keys would draw them all with the first
    // one's state.
    if (meshes.empty() || !meshes.front()->Drawable(pass)) return true;
    const CMesh& first = *meshes.front();
    CDrawParam draw;
    first.FillDrawParam(pass, draw, device);
    // Each instance brings its own world matrix, so the shared one must be identity or the first
    // owner's placement would apply as well.
    draw.world = IdentityMatrix4();
    // 150 meshes go out as 64, 64 and 22. The matrices are cleared for each chunk, while the
    // remaining parameters are filled once and reused.
    for (size_t start = 0; start < meshes.size(); start += kMaxBatch) {
        const size_t end = std::min(meshes.size(), start + kMaxBatch);
        draw.instanceMatrices.clear();
        for (size_t i = start; i < end; ++i) draw.instanceMatrices.push_back(meshes[i]->m_drawState->world);
        if (!first.m_part->DrawInstanced(draw, context)) return false;
    }
    if (first.GetSettings().sprite && pass != PassZMap) SetMeshAlphaTest(device, false);
    return true;
}

bool CMesh::DrawShadowBatch(const std::vector<CMesh*>& meshes, IMeshDrawRenderer& shadowMap) {
    if (meshes.empty()) return true;
    const CMesh& first = *meshes.front();
    const CPolyMesh& settings = first.GetSettings();
    // The same conditions as in DrawShadowWith, tested on the first mesh for the whole batch.
    if (!first.HasFaces() || !settings.makeShadow || settings.alphaBlend || !first.CastsShadowNow()) return true;
    CDrawParam draw;
    first.SetShadowDrawParam(draw);
    draw.world = IdentityMatrix4();
    for (size_t start = 0; start < meshes.size(); start += kMaxBatch) {
        const size_t end = std::min(meshes.size(), start + kMaxBatch);
        draw.instanceMatrices.clear();
        for (size_t i = start; i < end; ++i) draw.instanceMatrices.push_back(meshes[i]->m_drawState->world);
        if (!first.m_part->DrawInstancedWithRenderer(draw, shadowMap)) return false;
    }
    return true;
}

// ---- tracks

namespace {

// The key at or before the frame, of a list of at least one: the last
// before the first key after the first that is past the frame, as a walk
// from the first finds it. Every frame of a model looks a key up for each
// of its meshes, and a definition may give a list thousands of keys at one
// frame, so the keys are searched by their reach (their own frame in a
// list in frame order), which never falls from key to key.
template <class Key>
size_t KeyBefore(const std::vector<Key>& keys, float frame) {
    // The search starts at the second key, so the result is at least 0 even for a frame before the
    // first key. With keys at 0, 10 and 20, frame 12 stops at the third key and yields index 1. An
    // empty list must be ruled out by the caller.
    const auto past = std::partition_point(keys.begin() + 1, keys.end(), [frame](const Key& key) {
        return static_cast<float>(std::max(key.frame, key.reach)) <= frame;
    });
    return static_cast<size_t>(past - keys.begin()) - 1;
}

// The key span the frame falls in: i the key at or before it, t the share
// of the way to the next key (0 outside the keys).
template <class Key>
void FindKeySpan(const std::vector<Key>& keys, float frame, size_t& i, float& t) {
    i = KeyBefore(keys, frame);
    t = 0.0f;
    // Past the last key there is no next one, and before the first key the share would be
    // negative; in both cases t stays 0 and the key's own value holds.
    if (i + 1 >= keys.size() || frame <= static_cast<float>(keys[i].frame)) return;
    const float span = static_cast<float>(keys[i + 1].frame - keys[i].frame);
    // For keys at 10 and 20, frame 15 gives 0.5. The check keeps keys at equal or falling frames
    // from causing a division by zero or a negative share.
    if (span > 0.0f) t = (frame - static_cast<float>(keys[i].frame)) / span;
}

}  // namespace

int32_t TextureFrameAt(const std::vector<SMotionValueKey>& keys, float frame) {
    if (keys.empty()) return 0;
    return keys[KeyBefore(keys, frame)].textureFrame;
}

float ValueTrackAt(const std::vector<SMotionValueKey>& keys, float frame) {
    // 1 is the neutral factor for SetAlpha, which multiplies the track by the owner's alpha.
    if (keys.empty()) return 1.0f;
    size_t i = 0;
    float t = 0.0f;
    FindKeySpan(keys, frame, i, t);
    // Testing t first also protects the read of the next key below, since t is 0 whenever that key
    // doesn't exist. From 1 at frame 0 to 0 at frame 10, frame 4 gives 0.6 with interpolation 1
    // and 1 with any other kind.
    if (t == 0.0f || keys[i].interpolation != 1) return keys[i].alpha;
    return keys[i].alpha + (keys[i + 1].alpha - keys[i].alpha) * t;
}

Vector4 ColourTrackAt(const std::vector<SMotionColorKey>& keys, float frame) {
    if (keys.empty()) return Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    size_t i = 0;
    float t = 0.0f;
    FindKeySpan(keys, frame, i, t);
    const Vector4& a = keys[i].colour;
    // The same rule as in ValueTrackAt, applied to all four components with one share.
    if (t == 0.0f || keys[i].interpolation != 1) return a;
    const Vector4& b = keys[i + 1].colour;
    return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

float AdvanceUVOffset(float offset, float speed, float elapsedMs) {
    if (speed == 0.0f) return offset;
    // Speed is per second and time in milliseconds: a speed of 0.5 over 500 ms adds 0.25.
    offset += elapsedMs * speed * 0.001f;
    // Drops whole turns however many one step covers, so 2.25 becomes 0.25.
    if (offset >= 1.0f) offset = offset - std::trunc(offset);
    // Negative speeds wrap from the other end: -0.25 becomes 0.75, and so does -1.25.
    if (offset < 0.0f) offset = 1.0f - (std::trunc(offset) - offset);
    return offset;
}

// ---- CMeshSet

CMeshSet::~CMeshSet() { Clear(); }

// Destroys the meshes, so pointers handed out by CollectDrawables are invalid afterwards. The mesh
// list is only forgotten, since the set doesn't own it.
void CMeshSet::Clear() {
    m_meshes.clear();
    m_constMeshList = nullptr;
}

namespace {

// A skinned part names bones the back end can hold: numbers up to 1023 (-1
// is a weight that matched no bone) and at most 256 palette entries.
bool SkinnedPartFits(const CMeshPart& part) {
    // Exactly 256 entries still fit.
    if (part.GetPalette().GetIndexes().size() > CMeshSet::kMaxPalette) return false;
    for (const int32_t bone : part.GetMesh().bones)
        if (bone < -1 || bone > CMeshSet::kMaxBoneNumber) return false;
    return true;
}

}  // namespace

// The old meshes go first, so a failed build never leaves the previous model in place. The list is
// remembered only at the end; until then CollectDrawables hands out nothing, even if some meshes
// were already made.
bool CMeshSet::Build(const CPolyData& polyData, SObjectDrawState& drawState, CConstMeshList* constMeshList) {
    Clear();
    if (!constMeshList) return false;
    const auto& parts = constMeshList->GetParts();
    // All skinned parts are checked before a mesh is made, so a model that doesn't fit leaves the
    // set empty. Null parts are passed over here and fail the build in the next loop.
    if (constMeshList->IsSkinned()) {
        for (const auto& part : parts) {
            if (part && !SkinnedPartFits(*part))
                return ReportError(
                    common::Format(DrawText(EDrawText::MotionObjectBuildFailed), polyData.GetCacheName().c_str()));
        }
    }
    m_meshes.reserve(parts.size());
    for (const auto& part : parts) {
        if (!part) return false;
        // Skipped before the bindings are looked at, so an empty part without a material doesn't
        // fail the build. Mesh indices can therefore differ from part indices.
        if (part->GetTriangleCount() == 0) continue;
        auto* binding = dynamic_cast<CMeshDrawBinding*>(part->GetPrimaryBinding());
        auto* second = dynamic_cast<CMeshDrawBinding*>(part->GetSecondaryBinding());
        if (!binding)
            return ReportError(common::Format(ResourceText(EResourceText::MeshMaterialMissing), part->GetName().c_str()));
        // Each mesh is allocated on its own, which keeps its address stable for the draw lists. A
        // null second binding is accepted and means there is no second layer.
        m_meshes.push_back(std::make_unique<CMesh>(*part, drawState, binding, second, constMeshList->IsSkinned()));
    }
    m_constMeshList = constMeshList;
    return true;
}

// The centre is the middle of the box around the vertices the part's triangles use: x from -1 to 3
// gives 1. It uses the stored positions, without any skinning. The model's lock is held for
// reading throughout, because the vertex array is read in place.
void CMeshSet::UpdateCentres(const CPolyData& polyData) {
    std::shared_lock lock(polyData.GetLock());
    const auto& vertices = polyData.GetVertices();
    for (auto& mesh : m_meshes) {
        float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        float high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (const SMeshTriangle& triangle : mesh->GetPart().GetTriangles()) {
            for (const SMeshVertexRef& corner : triangle.corners) {
                const int32_t v = corner.corner.vertexIndex;
                // Corners that refer to no existing vertex are ignored. If none remains, the two
                // starting extremes cancel out and the centre becomes 0, 0, 0.
                if (v < 0 || static_cast<size_t>(v) >= vertices.size()) continue;
                const Vector3& p = vertices[static_cast<size_t>(v)].position;
                const float xyz[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) {
                    if (xyz[k] < low[k]) low[k] = xyz[k];
                    if (xyz[k] > high[k]) high[k] = xyz[k];
                }
            }
        }
        mesh->centre = Vector3{(low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f, (low[2] + high[2]) * 0.5f};
    }
}

// Needs centres from UpdateCentres, and a matrix that starts from the space of the stored
// positions. The centre is multiplied as a row vector and only z and w are worked out: z 5 and w
// 10 give a depth of 0.5. With w at 0 the undivided z is used.
void CMeshSet::UpdateDepths(const Matrix4& m) {
    for (auto& mesh : m_meshes) {
        const Vector3& c = mesh->centre;
        const float z = c.x * m.m[0][2] + c.y * m.m[1][2] + c.z * m.m[2][2] + m.m[3][2];
        const float w = c.x * m.m[0][3] + c.y * m.m[1][3] + c.z * m.m[2][3] + m.m[3][3];
        mesh->depth = w != 0.0f ? z / w : z;
    }
}

void CMeshSet::AdvanceUVScroll(float elapsedMs) {
    for (auto& mesh : m_meshes)
        for (int k = 0; k < 2; ++k)
            mesh->uvOffset[k] = AdvanceUVOffset(mesh->uvOffset[k], mesh->GetSettings().uvScroll[k], elapsedMs);
}

// A track found under the mesh's name is multiplied by the given value; other meshes take the
// value as it is.
void CMeshSet::SetColourMultiplier(const Vector4& value, const CMotionData* animation, float frame) {
    std::shared_lock<std::shared_mutex> lock;
    // The lock stays empty without a motion. With one it must last through the loop, since the
    // tracks are read in place and not copied.
    if (animation) lock = std::shared_lock(animation->GetLock());
    const auto* tracks = animation ? &animation->GetMeshDiffuseKeys() : nullptr;
    for (auto& mesh : m_meshes) {
        // The default iterator is only a placeholder; the null check on tracks comes first in the
        // condition below, so it is never compared.
        const auto it = tracks ? tracks->find(mesh->GetName()) : decltype(tracks->end()){};
        if (!tracks || it == tracks->end()) {
            mesh->colourMultiplier = value;
            continue;
        }
        const Vector4 t = ColourTrackAt(it->second, frame);
        mesh->colourMultiplier = Vector4{t.x * value.x, t.y * value.y, t.z * value.z, t.w * value.w};
    }
}

// Works like SetColourMultiplier, except that the track is added to the value: a track of 0.2 and
// a value of 0.1 give 0.3.
void CMeshSet::SetColourOffset(const Vector4& value, const CMotionData* animation, float frame) {
    std::shared_lock<std::shared_mutex> lock;
    if (animation) lock = std::shared_lock(animation->GetLock());
    const auto* tracks = animation ? &animation->GetMeshAmbientKeys() : nullptr;
    for (auto& mesh : m_meshes) {
        const auto it = tracks ? tracks->find(mesh->GetName()) : decltype(tracks->end()){};
        if (!tracks || it == tracks->end()) {
            mesh->colourOffset = value;
            continue;
        }
        const Vector4 t = ColourTrackAt(it->second, frame);
        mesh->colourOffset = Vector4{t.x + value.x, t.y + value.y, t.z + value.z, t.w + value.w};
    }
}

// Track and value multiply, so 0.5 and 0.5 give 0.25. The result also decides passes, shadows and
// batching, so it has to be set before the drawables are collected or drawn.
void CMeshSet::SetAlpha(float value, const CMotionData* animation, float frame) {
    std::shared_lock<std::shared_mutex> lock;
    if (animation) lock = std::shared_lock(animation->GetLock());
    const auto* tracks = animation ? &animation->GetMeshAlphaKeys() : nullptr;
    for (auto& mesh : m_meshes) {
        const auto it = tracks ? tracks->find(mesh->GetName()) : decltype(tracks->end()){};
        mesh->alpha = !tracks || it == tracks->end() ? value : ValueTrackAt(it->second, frame) * value;
    }
}

// Meshes without a track return to texture frame 0, so a frame from an earlier motion doesn't
// linger.
void CMeshSet::SetTextureFrame(const CMotionData* animation, float frame) {
    std::shared_lock<std::shared_mutex> lock;
    if (animation) lock = std::shared_lock(animation->GetLock());
    const auto* tracks = animation ? &animation->GetMeshTextureKeys() : nullptr;
    for (auto& mesh : m_meshes) {
        const auto it = tracks ? tracks->find(mesh->GetName()) : decltype(tracks->end()){};
        mesh->textureFrame = !tracks || it == tracks->end() ? 0 : TextureFrameAt(it->second, frame);
    }
}

void CMeshSet::SetShaderValue(float value) {
    for (auto& mesh : m_meshes) mesh->shaderValue = value;
}

// Asks about passes alone. Collision parts are sorted out later in Draw, so true doesn't promise
// that something is drawn.
bool CMeshSet::WantsPass(int32_t pass) const {
    return std::any_of(m_meshes.begin(), m_meshes.end(), [pass](const auto& mesh) { return mesh->WantsPass(pass); });
}

// Stops at the first mesh that fails, leaving the ones after it undrawn.
bool CMeshSet::DrawAll(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    for (auto& mesh : m_meshes)
        if (!mesh->Draw(pass, context, device)) return false;
    return true;
}

bool CMeshSet::DrawShadowAll(CShadowMap& shadowMap, IGraphEngine* device) {
    for (auto& mesh : m_meshes)
        if (!mesh->DrawShadow(shadowMap, device)) return false;
    return true;
}

bool CMeshSet::IsAnyTranslucent() const {
    return std::any_of(m_meshes.begin(), m_meshes.end(), [](const auto& mesh) { return mesh->IsTranslucent(); });
}

// 0 means no key, so meshes without the texture are passed over until one has it.
uint32_t CMeshSet::GetFirstSortKey(int32_t key) const {
    for (const auto& mesh : m_meshes)
        if (const uint32_t k = mesh->GetSortKey(key)) return k;
    return 0;
}

void CMeshSet::CollectDrawables(SDrawableLists& lists) {
    if (!m_constMeshList || !m_constMeshList->IsReady()) return;
    for (auto& mesh : m_meshes) {
        if (!mesh->HasFaces()) continue;
        // Skinned meshes go alone because a batch varies only the world matrix, and its bones
        // would all be the first mesh's. Translucent ones go alone because they have their own
        // alpha, which the batch key doesn't compare.
        if (mesh->IsTranslucent() || mesh->IsSkinned())
            lists.singles.push_back(mesh.get());
        else
            lists.batchable.push_back(mesh.get());
    }
}

}  // namespace varrowengine
