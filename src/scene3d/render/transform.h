// A rotation and a position: the local pose of a bone, the pose of a camera.
#pragma once

#include "foundation/math3d.h"

namespace varrowengine {

class CTransform {
public:
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 position;

    // The rotation by the quaternion followed by the translation: the
    // quaternion's rotation matrix with the position as its fourth row.
    Matrix4 GetMatrix() const;
};

}  // namespace varrowengine
