// The debug lines an effect editor sees for the emitters it selected: the
// path of the position keys with a marker per key, the emitter where it is
// now, its spawn volume and direction cone, and the outlines and motion
// arrows of its particles. Lines are appended to a list of line records that
// the effect view hands to its line-list drawable once a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/draw/debug_shapes.h"

namespace varrowengine {

class CEmitterInstance;
class CParticleEffect;
struct SParticleEmitterDef;

// A rotation turns the shape's points through the quaternion's matrix
// before they are moved to the centre.
void AddGizmoLine(LineList& list, const Vector3& a, const Vector3& b, uint32_t colour);
// 20 points round the Y axis joined into a closed ring (20 records).
void AddGizmoCircle(LineList& list, const Vector3& centre, float radius, uint32_t colour, const Quaternion& rotation);
// The 12 edges of the box of that size about the centre.
void AddGizmoBox(LineList& list, const Vector3& centre, const Vector3& size, uint32_t colour,
                 const Quaternion& rotation);
// A box of side s with a lens square in front of its +Z face (20 records).
void AddGizmoCameraMarker(LineList& list, const Vector3& centre, float s, uint32_t colour,
                          const Quaternion& rotation);

// The emitter's rotation at a frame as its gizmos show it: the rotation
// track, or the look at the target of a posture-4 emitter; mirrored for a
// camera.
Quaternion EmitterGizmoRotation(const CParticleEffect& effect, const SParticleEmitterDef& def, float t);

// The view direction the particles' motion arrows are drawn across: the
// third row of the view matrix.
Vector3 GizmoViewDirection(const Matrix4& viewMatrix);

// The gizmos of every selected emitter of a view's emitter instances at t,
// appended to the list. False when an emitter's gizmos fail.
bool AppendEmitterGizmos(const std::vector<std::unique_ptr<CEmitterInstance>>& emitters, float t,
                         const CParticleEffect& effect, const Matrix4& viewMatrix, LineList& list);

}  // namespace varrowengine
