// The camera of a scene: a position and two angles, turned into the view
// matrix, the camera-to-world rotation and a pose.
#pragma once

#include "foundation/math3d.h"
#include "scene3d/render/transform.h"

namespace varrowengine {

class CCamera {
public:
    Vector3 position;
    float yaw = 0.0f;    // degrees about Y
    float pitch = 0.0f;  // degrees about X

    // World to camera: translation by -position × Ry(yaw) × Rx(pitch).
    Matrix4 GetViewMatrix() const;
    // Camera to world, without translation: Rx(-pitch) × Ry(-yaw). Billboard
    // axes, picking rays and the view frustum take their directions from it.
    Matrix4 GetOrientation() const;
    // The rotation Ry(yaw) × Rx(pitch) as a quaternion, with the position.
    CTransform GetPose() const;
};

}  // namespace varrowengine
