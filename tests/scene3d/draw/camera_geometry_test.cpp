// The camera's matrices and pose, and the closest points of two segments.
#include <gtest/gtest.h>

#include <cmath>

#include "scene3d/draw/camera.h"
#include "scene3d/draw/geometry.h"

namespace {

using varrowengine::CCamera;

// Compares a camera's view matrix, orientation and pose with hand-worked points, or with rotations
// composed from the same angles. Matrices here follow the row-vector convention, p × M, so the
// left factor of a product acts first. The segment routine is checked apart from the camera,
// against a table of degenerate, parallel and skew pairs. No state passes from one test to
// another.
void ExpectCameraMatrix(const Matrix4& actual, const Matrix4& expected, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], eps) << "m" << r << c;
}

Vector3 CameraTransform(const Vector3& p, const Matrix4& m) {
    Vector3 out;
    p.TransformCoord(m, out);
    return out;
}

TEST(CameraTest, ViewOfAnUnturnedCameraIsAPureTranslation) {
    CCamera camera;
    camera.position = Vector3{1.0f, 2.0f, 3.0f};
    Matrix4 expected;
    expected.MakeTranslationMatrix(-1.0f, -2.0f, -3.0f);
    const Matrix4 view = camera.GetViewMatrix();
    // With both angles 0 no rounding enters, so the entries are compared exactly, without a
    // tolerance.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(view.m[r][c], expected.m[r][c]) << "m" << r << c;
}

// The test points each lie one unit from the camera, so the view must subtract the position before
// it turns; turning first would leave an offset in the result.
TEST(CameraTest, ViewTurnsByYawThenPitchAroundThePosition) {
    struct Case {
        float yaw, pitch;
        Vector3 world;  // a point, seen from a camera at (1, 2, 3)
        Vector3 view;
    };
    // (1, 2, 4) lies at (0, 0, 1) from the camera. Yaw 90 turns that to (1, 0, 0), which pitch, a
    // turn about x, leaves alone. Pitching first would give (0, 1, 0), so the combined cases fix
    // the order.
    const Case cases[] = {
        // Yaw 90: the world's +z becomes the view's +x (row vectors: p × Ry).
        {90.0f, 0.0f, {1.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 0.0f}},
        {90.0f, 0.0f, {2.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}},
        // Pitch -90: the world's down is the view's forward.
        {0.0f, -90.0f, {1.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 1.0f}},
        // Yaw first, then pitch.
        {90.0f, -90.0f, {1.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 0.0f}},
        {90.0f, -90.0f, {1.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        CCamera camera;
        camera.position = Vector3{1.0f, 2.0f, 3.0f};
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        const Vector3 v = CameraTransform(c.world, camera.GetViewMatrix());
        EXPECT_NEAR(v.x, c.view.x, 1e-5f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(v.y, c.view.y, 1e-5f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(v.z, c.view.z, 1e-5f) << c.yaw << " " << c.pitch;
    }
}

TEST(CameraTest, OrientationUndoesTheViewRotationAndPoseHoldsIt) {
    const float angles[][2] = {{0, 0}, {30, 0}, {0, 45}, {-70, 20}, {180, 10}, {135, -80}, {270, 89}};
    for (const auto& a : angles) {
        CCamera camera;
        camera.position = Vector3{4.0f, -5.0f, 6.0f};
        camera.yaw = a[0];
        camera.pitch = a[1];
        Matrix4 rotation, x;
        rotation.MakeRotationY(camera.yaw);
        x.MakeRotationX(camera.pitch);
        // The product overwrites its own left operand, which Multiply must allow.
        rotation.Multiply(rotation, x);

        // Camera to world and back: the identity, with no translation.
        Matrix4 product;
        product.Multiply(rotation, camera.GetOrientation());
        Matrix4 identity;
        identity.SetIdentity();
        ExpectCameraMatrix(product, identity);

        // The pose's quaternion is the same rotation (checked as a matrix:
        // a quaternion and its negation are one rotation).
        const varrowengine::CTransform pose = camera.GetPose();
        Matrix4 fromPose;
        pose.rotation.ToMatrix(fromPose);
        // The quaternion is held to the world-to-view rotation, the same sense as the view matrix
        // and the inverse of GetOrientation.
        ExpectCameraMatrix(fromPose, rotation);
        EXPECT_EQ(pose.position.x, 4.0f);
        EXPECT_EQ(pose.position.y, -5.0f);
        EXPECT_EQ(pose.position.z, 6.0f);
    }
}

TEST(SegmentClosestPointsTest, Cases) {
    struct Case {
        const char* what;
        Vector3 p1, q1, p2, q2;
        float distanceSquared, s, t;
        Vector3 c1, c2;
    };
    // s and t run from 0 to 1 along their segments, and a segment of no length reports 0. Parallel
    // segments have many nearest pairs; the table fixes the one at s = 0. In the last case the
    // lines come nearest at s = 1.5 and t = 1.5, both clamped to 1, which leaves (2, 0, 0) and (3,
    // 1, 0): squared distance 1 + 1 = 2.
    const Case cases[] = {
        {"parallel unit segments 1 apart", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1.0f, 0.0f, 0.0f, {0, 0, 0},
         {0, 1, 0}},
        {"two points", {1, 2, 3}, {1, 2, 3}, {4, 6, 3}, {4, 6, 3}, 25.0f, 0.0f, 0.0f, {1, 2, 3}, {4, 6, 3}},
        {"first a point", {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, 1.0f, 0.0f, 0.5f, {1, 1, 0}, {1, 0, 0}},
        {"first a point beyond the end", {5, 1, 0}, {5, 1, 0}, {0, 0, 0}, {2, 0, 0}, 10.0f, 0.0f, 1.0f, {5, 1, 0},
         {2, 0, 0}},
        {"second a point", {0, 0, 0}, {4, 0, 0}, {1, 0, 2}, {1, 0, 2}, 4.0f, 0.25f, 0.0f, {1, 0, 0}, {1, 0, 2}},
        {"skew, crossing in the middle", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 1.0f, 0.5f, 0.5f, {1, 0, 0},
         {1, 0, 1}},
        {"second ends before the first's line", {0, 0, 0}, {2, 0, 0}, {1, 1, 1}, {1, 3, 1}, 2.0f, 0.5f, 0.0f,
         {1, 0, 0}, {1, 1, 1}},
        {"second starts past the first's line", {0, 0, 0}, {2, 0, 0}, {3, 3, 0}, {3, 1, 0}, 2.0f, 1.0f, 1.0f,
         {2, 0, 0}, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        // Starting outside 0 to 1 exposes an output that the routine leaves unwritten.
        float s = -9.0f, t = -9.0f;
        Vector3 c1, c2;
        const float d = varrowengine::SegmentSegmentClosestPoints(c.p1, c.q1, c.p2, c.q2, s, t, c1, c2);
        EXPECT_NEAR(d, c.distanceSquared, 1e-5f) << c.what;
        EXPECT_NEAR(s, c.s, 1e-6f) << c.what;
        EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
        EXPECT_NEAR(c1.x, c.c1.x, 1e-6f) << c.what;
        EXPECT_NEAR(c1.y, c.c1.y, 1e-6f) << c.what;
        EXPECT_NEAR(c1.z, c.c1.z, 1e-6f) << c.what;
        EXPECT_NEAR(c2.x, c.c2.x, 1e-6f) << c.what;
        EXPECT_NEAR(c2.y, c.c2.y, 1e-6f) << c.what;
        EXPECT_NEAR(c2.z, c.c2.z, 1e-6f) << c.what;
    }
}

}  // namespace
