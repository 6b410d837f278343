// The VarrowEngine functions of a model's bone settings and bone collision
// shapes, kept in the instance's bone hierarchy, and the questions a model
// tool asks of its poly data: counts, objects, texture memory, texts and
// bounds.
#include <algorithm>
#include <cfloat>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/data/poly_data.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/varrow_engine_call.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/render/bone.h"

namespace varrowengine {

namespace {

// Bone n of the instance's hierarchy, or null.
CBone* BoneAt(CInstance& instance, int32_t n) {
    std::vector<CBone>& bones = instance.GetBones().GetBones();
    return InRange(n, bones.size()) ? &bones[static_cast<size_t>(n)] : nullptr;
}

// The shapes are the bone file's, shared by every instance of the model,
// until the instance's are edited: reading them makes no copy.
const CCollisionShape* ShapeAt(const CBoneHierarchy& bones, int32_t n) {
    const std::vector<CCollisionShape>& shapes = bones.GetColliders();
    return InRange(n, shapes.size()) ? &shapes[static_cast<size_t>(n)] : nullptr;
}

CCollisionShape* ShapeAt(CBoneHierarchy& bones, int32_t n) {
    std::vector<CCollisionShape>& shapes = bones.GetColliders();
    return InRange(n, shapes.size()) ? &shapes[static_cast<size_t>(n)] : nullptr;
}

void HandleBone(SVarrowCall& call, CBone& bone) {
    switch (call.index) {
    case 82: return call.ReturnBool(bone.dynamic);
    case 83: bone.dynamic = call.Bool(3); break;
    case 84: call.WriteVector(3, bone.local.rotation.ToEulerDegrees()); break;
    case 85: call.WriteVector(3, bone.angleMin); break;
    case 86: call.WriteVector(3, bone.angleMax); break;
    case 87: bone.angleMin = call.Vector(3); break;
    case 88: bone.angleMax = call.Vector(3); break;
    case 89: bone.mass = call.Float(3); break;
    case 90: bone.damping = call.Float(3); break;
    case 91: bone.collisionFactor = call.Float(3); break;
    case 92: return call.ReturnFloat(bone.mass);
    case 93: return call.ReturnFloat(bone.damping);
    case 94: return call.ReturnFloat(bone.collisionFactor);
    default: return;
    }
    call.ReturnBool(true);
}

void ReadShape(SVarrowCall& call, const CCollisionShape& shape) {
    switch (call.index) {
    case 96: return call.ReturnInt(shape.type);
    case 97: call.WriteVector(3, shape.offset); break;
    case 98: call.WriteVector(3, shape.secondVector); break;
    case 99: return call.ReturnFloat(shape.radius);
    case 100: return call.ReturnInt(shape.boneIndex);
    default: return;
    }
    call.ReturnBool(true);
}

void EditShape(SVarrowCall& call, CCollisionShape& shape) {
    switch (call.index) {
    case 101: shape.type = call.Int(3); break;
    case 102: shape.offset = call.Vector(3); break;
    case 103: shape.secondVector = call.Vector(3); break;
    case 104: shape.radius = call.Float(3); break;
    // Any number: a shape on no bone of the hierarchy is neither drawn nor
    // pushed apart.
    case 105: shape.boneIndex = call.Int(3); break;
    default: return;
    }
    call.ReturnBool(true);
}

// An object of the poly data is one of its meshes.
void HandleObject(SVarrowCall& call, const CPolyMesh& mesh) {
    switch (call.index) {
    case 112:
        call.WriteString(3, mesh.name);
        return call.ReturnBool(true);
    case 113: return call.ReturnInt(mesh.materialIndex);
    case 114: return call.ReturnInt(mesh.subMaterialIndex);
    case 115: return call.ReturnInt(static_cast<int32_t>(std::min<size_t>(mesh.faces.size(), INT32_MAX)));
    case 116: return call.ReturnBool(mesh.alphaBlend);
    default: return;
    }
}

int32_t ClampedCount(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); }

// Each corner goes through the base matrix on its own, so a mirroring base
// may leave min above max.
bool WritePolyBounds(SVarrowCall& call, const CInstance& instance, const CPolyData& polyData) {
    Vector3 minimum;
    Vector3 maximum;
    if (!polyData.GetBoundingBox(minimum, maximum)) return false;
    const Matrix4 base = instance.GetBaseMatrix();
    minimum.TransformCoordInPlace(base);
    maximum.TransformCoordInPlace(base);
    call.WriteVector(2, minimum);
    call.WriteVector(5, maximum);
    return true;
}

// The box the emitters' position keys span, each widened by its spawn
// range (at least 1); the extremes as they start when there is no key.
bool WriteParticleBounds(SVarrowCall& call, const CInstance& instance) {
    if (instance.IsParticleLoading()) return false;
    const auto* effect = dynamic_cast<const CParticleEffect*>(instance.GetParticleEffect().get());
    if (!effect || effect->GetEmitters().empty()) return false;
    Vector3 minimum{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 maximum{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const SParticleEmitterDef& def : effect->GetEmitters()) {
        const float e = std::max(def.spawnRange.x, 1.0f);
        for (const SPositionKey& key : def.positionKeys) {
            minimum = Vector3{std::min(minimum.x, key.x - e), std::min(minimum.y, key.y - e), std::min(minimum.z, key.z - e)};
            maximum = Vector3{std::max(maximum.x, key.x + e), std::max(maximum.y, key.y + e), std::max(maximum.z, key.z + e)};
        }
    }
    call.WriteVector(2, minimum);
    call.WriteVector(5, maximum);
    return true;
}

void HandlePolyData(SVarrowCall& call, CInstance& instance) {
    const common::CInterfacePtr<CPolyData> held = instance.GetPolyData();
    const bool loading = instance.IsPolyLoading();
    if (call.index == 120 && !held.IsValid() && !loading) return call.ReturnBool(WriteParticleBounds(call, instance));
    if (!held.IsValid() || loading) return;
    const CPolyData& polyData = *held.Get();
    std::shared_lock lock(polyData.GetLock());
    switch (call.index) {
    case 108: return call.ReturnInt(polyData.GetFaceCount());
    case 109: return call.ReturnInt(ClampedCount(polyData.GetVertices().size()));
    case 110: return call.ReturnInt(ClampedCount(polyData.GetNormals().size()));
    case 111: return call.ReturnInt(ClampedCount(polyData.GetMeshes().size()));
    case 112:
    case 113:
    case 114:
    case 115:
    case 116: {
        const int32_t n = call.Int(2);
        const auto& meshes = polyData.GetMeshes();
        if (InRange(n, meshes.size()) && meshes[static_cast<size_t>(n)])
            HandleObject(call, *meshes[static_cast<size_t>(n)]);
        return;
    }
    case 117: return call.ReturnInt(polyData.GetTextureMemory());
    case 118: return call.ReturnString(polyData.GetStatisticsText());
    case 119: return call.ReturnString(polyData.GetMaterialsText());
    case 120: return call.ReturnBool(WritePolyBounds(call, instance, polyData));
    default: return;
    }
}

}  // namespace

void HandleBones(SVarrowCall& call) {
    CInstance* found = call.Instance();
    if (!found) return;
    CInstance& instance = *found;
    if (call.index >= 108) return HandlePolyData(call, instance);
    // A load on the worker is writing the bones and their shapes.
    if (instance.IsPolyLoading()) return;
    if (call.index <= 94) {
        if (CBone* bone = BoneAt(instance, call.Int(2))) HandleBone(call, *bone);
        return;
    }
    CBoneHierarchy& bones = instance.GetBones();
    if (call.index == 95) return call.ReturnInt(ClampedCount(std::as_const(bones).GetColliders().size()));
    if (call.index <= 100) {
        if (const CCollisionShape* shape = ShapeAt(std::as_const(bones), call.Int(2))) ReadShape(call, *shape);
        return;
    }
    std::vector<CCollisionShape>& shapes = bones.GetColliders();
    switch (call.index) {
    case 106:
        shapes.emplace_back();
        return call.ReturnBool(true);
    case 107: {
        const int32_t n = call.Int(2);
        if (!InRange(n, shapes.size())) return;
        shapes.erase(shapes.begin() + n);
        return call.ReturnBool(true);
    }
    default:
        if (CCollisionShape* shape = ShapeAt(bones, call.Int(2))) EditShape(call, *shape);
        return;
    }
}

}  // namespace varrowengine
