/*
 * Breaks debug shapes into coloured line segments. The shape functions append to the caller's list
 * without clearing it, so several shapes can share one list, and their segments all enter through
 * AddDebugLine. AddBoneDebugLines sits on top: it outlines the collision shapes of one instance in
 * a local list, then replaces the debug lines of another instance with the result.
 */
#include "scene3d/draw/debug_shapes.h"

#include <cmath>
#include <utility>

#include "scene3d/render/bone.h"
#include "scene3d/scene/instance.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// A step of pi / 10 in radians: 20 segments of it make one full turn, so the two constants must
// change together.
constexpr float kShapeStep = 0.31415927f;
constexpr int32_t kShapeSegments = 20;

}  // namespace

void AddDebugLine(LineList& list, const Vector3& start, uint32_t startColour, const Vector3& end,
                  uint32_t endColour) {
    list.push_back({start, startColour, end, endColour});
}

void AddSphere(LineList& list, float radius, const Vector3& centre, uint32_t colour) {
    // Each start point is perpendicular to the axis it is turned about (Y, X, then Z). A point on
    // its own axis would not move, and its circle would shrink to a dot.
    const Vector3 axisPoints[3] = {{radius, 0, 0}, {0, radius, 0}, {radius, 0, 0}};
    for (int axis = 0; axis < 3; ++axis) {
        const auto point = [&](int32_t k) {
            const float a = static_cast<float>(k) * kShapeStep;
            Matrix4 r;
            if (axis == 0)
                r.MakeRotationYMatrix(std::cos(a), std::sin(a));
            else if (axis == 1)
                r.MakeRotationXMatrix(std::cos(a), std::sin(a));
            else
                r.MakeRotationZMatrix(std::cos(a), std::sin(a));
            return Add(centre, Transformed(axisPoints[axis], r));
        };
        // The last end point is k = 20, a full turn, which closes the circle without a special
        // case. A sphere comes to 3 * 20 = 60 lines.
        for (int32_t k = 0; k < kShapeSegments; ++k) AddDebugLine(list, point(k), colour, point(k + 1), colour);
    }
}

void AddCone(LineList& list, float radius, float height, const Vector3& baseCentre, uint32_t colour,
             const Matrix4& orientation) {
    Vector3 base[kShapeSegments];
    for (int32_t k = 0; k < kShapeSegments; ++k) {
        const float a = static_cast<float>(k) * kShapeStep;
        // The circle is laid out in the cone's own XZ plane and turned before the centre is added,
        // so the cone pivots about its base centre.
        base[k] = Add(baseCentre, Transformed(Vector3{radius * std::cos(a), 0.0f, radius * std::sin(a)}, orientation));
    }
    const Vector3 apex = Add(baseCentre, Transformed(Vector3{0.0f, height, 0.0f}, orientation));
    for (int32_t k = 0; k + 1 < kShapeSegments; ++k) AddDebugLine(list, base[k], colour, base[k + 1], colour);
    // The loop above joins neighbours only, giving 19 lines; this one closes the ring.
    AddDebugLine(list, base[0], colour, base[kShapeSegments - 1], colour);
    for (const Vector3& p : base) AddDebugLine(list, apex, colour, p, colour);
}

void AddArrow(LineList& list, const Vector3& start, const Vector3& direction, const Vector3& up) {
    const uint32_t red = Vector4{1.0f, 0.0f, 0.0f, 1.0f}.ToARGB();
    Vector3 n;
    // The side direction of the head. direction and up must not be parallel, or their cross
    // product is zero and names no side.
    Cross(direction, up).Normalize(n);
    // direction is not normalised, so its length scales the arrow: at length 2 the tip lies 0.8
    // from start and the head base 0.64, while the head stays 0.05 wide on each side.
    const Vector3 tip = Add(start, Scale(direction, 0.4f));
    const Vector3 headBase = Add(start, Scale(direction, 0.32f));
    AddDebugLine(list, start, red, tip, red);
    AddDebugLine(list, tip, red, Add(headBase, Scale(n, 0.05f)), red);
    AddDebugLine(list, tip, red, Subtract(headBase, Scale(n, 0.05f)), red);
}

void AddArrowWithCone(LineList& list, const Vector3& point, const Quaternion& rotation) {
    const uint32_t magenta = Vector4{1.0f, 0.0f, 1.0f, 1.0f}.ToARGB();
    Matrix4 r;
    rotation.ToMatrix(r);
    // This is the end of the shaft and the centre of the cone's base. The cone adds 0.25 to the
    // shaft's 0.75, so the whole arrow is 1 long.
    const Vector3 tip = Add(point, Transformed(Vector3{0.0f, 0.75f, 0.0f}, r));
    AddCone(list, 0.125f, 0.25f, tip, magenta, r);
    AddDebugLine(list, point, magenta, tip, magenta);
}

void AddBoneDebugLines(CInstance& lineInstance, CInstance& target, int32_t highlightA, int32_t highlightB) {
    constexpr int32_t kSphereShape = 0;
    constexpr int32_t kCapsuleShape = 1;
    LineList lines;
    const int32_t boneCount = target.GetBoneCount();
    const std::vector<CCollisionShape>& shapes = std::as_const(target.GetBones()).GetColliders();
    for (size_t i = 0; i < shapes.size(); ++i) {
        const CCollisionShape& shape = shapes[i];
        // Shapes tied to no bone of the target are skipped, since world below needs a valid bone
        // index.
        if (shape.boneIndex < 0 || shape.boneIndex >= boneCount) continue;
        const auto index = static_cast<int32_t>(i);
        // A highlight of -1 matches no shape, and highlightA wins when both name the same one.
        const uint32_t colour = index == highlightA ? 0x40FFFFu : index == highlightB ? 0xFFFF40u : 0xFF40FFu;
        const auto world = [&](const Vector3& p) { return target.GetBoneWorldPosition(p, shape.boneIndex); };
        if (shape.type == kSphereShape) {
            AddSphere(lines, shape.radius * lineInstance.GetScale(0), world(shape.offset), colour);
        } else if (shape.type == kCapsuleShape) {
            const float r = shape.radius;
            AddSphere(lines, r, world(shape.offset), colour);
            AddSphere(lines, r, world(shape.secondVector), colour);
            // The offsets are taken in bone space, so the four lines turn
            // with the bone.
            const Vector3 sides[4] = {{0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
            for (const Vector3& side : sides)
                AddDebugLine(lines, world(Add(shape.offset, side)), colour, world(Add(shape.secondVector, side)),
                             colour);
        }
    }
    // Replaced even when no shape was drawn, so outlines from an earlier call do not linger.
    lineInstance.debugLines.clear();
    lineInstance.debugLines.reserve(lines.size());
    for (const SLineRecord& line : lines)
        lineInstance.debugLines.push_back(SDebugLine{line.a, line.colourA, line.b, line.colourB});
}

}  // namespace varrowengine
