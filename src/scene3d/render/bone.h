// One bone of a skeleton with the state of its secondary motion, and the
// collision shapes that hang on bones. The bone hierarchy keeps them in arrays
// in bone order; the node steps that run over such an array every frame are
// in draw/bone_nodes.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/render/transform.h"

namespace varrowengine {

class CBone {
public:
    CBone(int32_t boneIndex, int32_t parent);

    // scaling by scale × local × translation by offset, times the parent's
    // world matrix when there is a parent (row vectors: the scale applies
    // first, the parent last).
    void UpdateMatrix(const CBone* parent);

    int32_t index;
    int32_t parentIndex;  // -1 for a root
    CTransform local;     // rotation and position relative to the parent
    Vector3 offset;       // an extra translation after the local transform
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Matrix4 world;
    bool dynamic = false;  // swings under the bone simulation
    Vector3 angleMin{-180.0f, -180.0f, -180.0f};  // degrees about x, y, z
    Vector3 angleMax{180.0f, 180.0f, 180.0f};
    Vector3 force;
    float damping = 0.5f;
    Vector3 acceleration;
    float mass = 1.0f;
    Vector3 velocity;
    bool collided = false;          // a collider pair on this bone touched in the last step
    float collisionFactor = 0.2f;   // multiplies the velocity of a collided bone
    Vector3 previousPosition;       // world position at the end of the last step
};

// Type 0 is a sphere around offset; the other fields are carried for the
// script and the bone file.
class CCollisionShape {
public:
    int32_t type = 0;
    Vector3 offset;        // in the bone's space
    Vector3 secondVector;
    float radius = 0.0f;
    int32_t boneIndex = -1;  // -1: on no bone
    std::vector<int32_t> ids;
};

// The push that moves sphere a out of sphere b: each centre is the shape's
// offset through its bone's world matrix; when the centres lie farther apart
// than the two radii the result is false and out is left alone, otherwise out
// is the direction from b's centre to a's scaled by the overlap (the zero
// vector for coincident centres). A shape whose bone is not one of bones
// (-1 included) gives false and leaves out alone.
bool PushApartSpheres(const CCollisionShape& a, const CCollisionShape& b, std::span<const CBone> bones, Vector3& out);

}  // namespace varrowengine
