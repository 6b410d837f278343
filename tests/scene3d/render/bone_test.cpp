// The bone record and the collision shape: their defaults, the bone's matrix
// and the push that moves two spheres apart.
#include <gtest/gtest.h>

#include <vector>

#include "scene3d/render/bone.h"
#include "scene3d/render/transform.h"

namespace {

using varrowengine::CBone;
using varrowengine::CCollisionShape;

// The tolerance holds for each component separately; the child bone checks widen it to 1e-5
// because their values pass through a rotation and several matrix products.
void ExpectRecordVector(const Vector3& v, float x, float y, float z, float eps = 1e-6f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// A new bone is neutral: with no rotation, unit scale and an identity world matrix it leaves
// points unmoved even before UpdateMatrix runs. Angle limits of -180 to 180 span the full turn.
TEST(BoneRecordTest, NewBoneAndShapeDefaults) {
    const CBone bone(4, 2);
    EXPECT_EQ(bone.index, 4);
    EXPECT_EQ(bone.parentIndex, 2);
    EXPECT_EQ(bone.local.rotation.x, 0.0f);
    EXPECT_EQ(bone.local.rotation.y, 0.0f);
    EXPECT_EQ(bone.local.rotation.z, 0.0f);
    EXPECT_EQ(bone.local.rotation.w, 1.0f);
    ExpectRecordVector(bone.local.position, 0, 0, 0);
    ExpectRecordVector(bone.offset, 0, 0, 0);
    ExpectRecordVector(bone.scale, 1, 1, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(bone.world.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_FALSE(bone.dynamic);
    ExpectRecordVector(bone.angleMin, -180, -180, -180);
    ExpectRecordVector(bone.angleMax, 180, 180, 180);
    ExpectRecordVector(bone.force, 0, 0, 0);
    EXPECT_EQ(bone.damping, 0.5f);
    ExpectRecordVector(bone.acceleration, 0, 0, 0);
    EXPECT_EQ(bone.mass, 1.0f);
    ExpectRecordVector(bone.velocity, 0, 0, 0);
    EXPECT_FALSE(bone.collided);
    EXPECT_EQ(bone.collisionFactor, 0.2f);
    ExpectRecordVector(bone.previousPosition, 0, 0, 0);

    const CCollisionShape shape;
    EXPECT_EQ(shape.type, 0);
    ExpectRecordVector(shape.offset, 0, 0, 0);
    ExpectRecordVector(shape.secondVector, 0, 0, 0);
    EXPECT_EQ(shape.radius, 0.0f);
    // -1 names no bone, and PushApartSpheres reports no contact for such a shape.
    EXPECT_EQ(shape.boneIndex, -1);
    EXPECT_TRUE(shape.ids.empty());
}

// Vectors are rows, so the translation sits in row 3. (1, 0, 0) turned by 90 degrees about z is
// (0, 1, 0), and moved it is (1, 3, 3). Translating first would end at (-2, 2, 3).
TEST(BoneRecordTest, TransformIsRotationThenTranslation) {
    varrowengine::CTransform t;
    t.rotation = EulerDegreesToQuaternion(Vector3{0.0f, 0.0f, 90.0f});
    t.position = Vector3{1.0f, 2.0f, 3.0f};
    const Matrix4 m = t.GetMatrix();
    Vector3 p;
    Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(m, p);
    ExpectRecordVector(p, 1.0f, 3.0f, 3.0f);
    EXPECT_EQ(m.m[3][0], 1.0f);
    EXPECT_EQ(m.m[3][1], 2.0f);
    EXPECT_EQ(m.m[3][2], 3.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
}

TEST(BoneRecordTest, MatrixIsScaleLocalOffsetThenParent) {
    // A root scaled by 2 with offset (1, 0, 0): diag(2, 2, 2, 1), translated by (1, 0, 0).
    CBone root(0, -1);
    root.scale = Vector3{2.0f, 2.0f, 2.0f};
    root.offset = Vector3{1.0f, 0.0f, 0.0f};
    root.UpdateMatrix(nullptr);
    // The offset comes after the scale, so the last row keeps 1 in x; the other order would double
    // it to 2.
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(root.world.m[r][c], expected[r][c]) << "m" << r << c;

    // A child: its scale, then its rotation and position, then its offset,
    // then the parent.
    CBone parent(0, -1);
    parent.local.position = Vector3{10.0f, 0.0f, 0.0f};
    // The parent goes first, so that the child is combined with the moved parent and not with an
    // identity matrix.
    parent.UpdateMatrix(nullptr);
    CBone child(1, 0);
    child.scale = Vector3{2.0f, 1.0f, 1.0f};
    child.local.rotation = EulerDegreesToQuaternion(Vector3{0.0f, 0.0f, 90.0f});
    child.local.position = Vector3{0.0f, 1.0f, 0.0f};
    child.offset = Vector3{0.0f, 0.0f, 3.0f};
    child.UpdateMatrix(&parent);
    Vector3 p;
    Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(child.world, p);
    // Step by step: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), moved to (0, 3, 0),
    // offset to (0, 3, 3), and the parent adds 10 in x. Turning before scaling would give y = 2.
    ExpectRecordVector(p, 10.0f, 3.0f, 3.0f, 1e-5f);
    // Without the parent the same bone stays where its own transform puts it.
    child.UpdateMatrix(nullptr);
    Vector3{1.0f, 0.0f, 0.0f}.TransformCoord(child.world, p);
    // UpdateMatrix replaces the world matrix instead of adding to it, so the parent's 10 is gone.
    ExpectRecordVector(p, 0.0f, 3.0f, 3.0f, 1e-5f);
}

TEST(BoneRecordTest, PushApartSpheres) {
    std::vector<CBone> bones{CBone(0, -1), CBone(1, -1)};
    bones[1].world.MakeTranslationMatrix(0.0f, 0.0f, 10.0f);
    struct Case {
        const char* what;
        int32_t boneA, boneB;
        Vector3 offsetA, offsetB;
        float radiusA, radiusB;
        bool touches;
        Vector3 push;
    };
    // The push points from b towards a, with the length of the radii's sum minus the distance: 2 -
    // 1.5 = 0.5. Contact at exactly the sum counts as touching with a zero push. Coincident
    // centres give no direction to divide out, so they touch with a zero push too. Through the
    // matrices, a lies at z = 10 - 9 = 1 and is pushed by 2 - 1 = 1.
    const Case cases[] = {
        {"3 apart", 0, 0, {3, 0, 0}, {0, 0, 0}, 1, 1, false, {}},
        {"1.5 apart: 0.5 from b towards a", 0, 0, {1.5f, 0, 0}, {0, 0, 0}, 1, 1, true, {0.5f, 0, 0}},
        {"the other way round", 0, 0, {0, 0, 0}, {0, 1.5f, 0}, 1, 1, true, {0, -0.5f, 0}},
        {"just touching", 0, 0, {2, 0, 0}, {0, 0, 0}, 1, 1, true, {0, 0, 0}},
        {"coincident", 0, 0, {1, 1, 1}, {1, 1, 1}, 1, 2, true, {0, 0, 0}},
        {"through the bones' matrices", 1, 0, {0, 0, -9}, {0, 0, 0}, 1, 1, true, {0, 0, 1}},
        {"a's bone missing", -1, 0, {0, 0, 0}, {0, 0, 0}, 1, 1, false, {}},
        {"b's bone past the end", 0, 2, {0, 0, 0}, {0, 0, 0}, 1, 1, false, {}},
    };
    for (const Case& c : cases) {
        CCollisionShape a, b;
        a.boneIndex = c.boneA;
        b.boneIndex = c.boneB;
        a.offset = c.offsetA;
        b.offset = c.offsetB;
        a.radius = c.radiusA;
        b.radius = c.radiusB;
        // The odd starting value shows that a call without contact, or with a bad bone index,
        // leaves the output untouched.
        Vector3 out{42.0f, 42.0f, 42.0f};
        EXPECT_EQ(varrowengine::PushApartSpheres(a, b, bones, out), c.touches) << c.what;
        const Vector3 expected = c.touches ? c.push : Vector3{42.0f, 42.0f, 42.0f};
        EXPECT_NEAR(out.x, expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(out.y, expected.y, 1e-6f) << c.what;
        EXPECT_NEAR(out.z, expected.z, 1e-6f) << c.what;
    }
}

}  // namespace
