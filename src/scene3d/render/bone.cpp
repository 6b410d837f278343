/*
 * Composes a bone's world matrix from its own transform and its parent's, and works out how far
 * one bone-mounted sphere must move to leave another. The push reads the world matrices that
 * composition leaves behind, so bones must be updated first, parents before children.
 */
#include "scene3d/render/bone.h"

#include "scene3d/vector_math.h"

namespace varrowengine {

CBone::CBone(int32_t boneIndex, int32_t parent) : index(boneIndex), parentIndex(parent) { world.SetIdentity(); }

void CBone::UpdateMatrix(const CBone* parent) {
    Matrix4 scaling, translation;
    scaling.MakeScaling(scale);
    translation.MakeTranslation(offset);
    world.Multiply(scaling, local.GetMatrix());
    world.Multiply(world, translation);
    if (parent) world.Multiply(world, parent->world);
}

namespace {

bool BoneShapeCentre(const CCollisionShape& shape, std::span<const CBone> bones, Vector3& centre) {
    if (shape.boneIndex < 0 || static_cast<size_t>(shape.boneIndex) >= bones.size()) return false;
    shape.offset.TransformCoord(bones[static_cast<size_t>(shape.boneIndex)].world, centre);
    return true;
}

}  // namespace

bool PushApartSpheres(const CCollisionShape& a, const CCollisionShape& b, std::span<const CBone> bones, Vector3& out) {
    Vector3 centreA, centreB;
    if (!BoneShapeCentre(a, bones, centreA) || !BoneShapeCentre(b, bones, centreB)) return false;
    const Vector3 d = Subtract(centreA, centreB);
    const float length = Length(d);
    const float reach = a.radius + b.radius;
    // Spheres that exactly touch pass this test and give true with a zero push.
    if (length > reach) return false;
    // Coincident centres give no direction to push in: d itself is then zero.
    if (length == 0.0f) {
        out = Scale(d, reach);
    } else {
        // The radii are used unscaled by the bones. With radii 2 and 1 and centres 2 apart, reach
        // is 3 and the push is 1 long.
        out = Scale(Vector3{d.x / length, d.y / length, d.z / length}, reach - length);
    }
    return true;
}

}  // namespace varrowengine
