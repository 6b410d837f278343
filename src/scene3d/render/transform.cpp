/*
 * Combines a quaternion and a position into one matrix for row vectors.
 */
#include "scene3d/render/transform.h"

namespace varrowengine {

Matrix4 CTransform::GetMatrix() const {
    Matrix4 m;
    rotation.ToMatrix(m);
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

}  // namespace varrowengine
