/*
 * Derives each form of the camera afresh from position and angles, so a changed field needs no
 * update call.
 */
#include "scene3d/draw/camera.h"

namespace varrowengine {

Matrix4 CCamera::GetViewMatrix() const {
    Matrix4 view, rotation;
    view.MakeTranslationMatrix(-position.x, -position.y, -position.z);
    rotation.MakeRotationY(yaw);
    view.Multiply(view, rotation);
    rotation.MakeRotationX(pitch);
    view.Multiply(view, rotation);
    return view;
}

Matrix4 CCamera::GetOrientation() const {
    Matrix4 orientation, rotation;
    // Undoing the view's Ry(yaw) × Rx(pitch) takes both the negated angles and the reverse order,
    // hence pitch first.
    orientation.MakeRotationX(-pitch);
    rotation.MakeRotationY(-yaw);
    orientation.Multiply(orientation, rotation);
    return orientation;
}

CTransform CCamera::GetPose() const {
    Matrix4 r, x;
    r.MakeRotationY(yaw);
    x.MakeRotationX(pitch);
    r.Multiply(r, x);
    CTransform pose;
    r.ToQuaternion(pose.rotation);
    pose.position = position;
    return pose;
}

}  // namespace varrowengine
