// Evaluation of an emitter's key tracks and timing curves at a time (a frame
// number held as a float). Pure functions of the definition and the time:
// the simulation, the gizmos and the script call them in any order and from
// the worker thread, so none of them keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/particles/particle_effect.h"

namespace varrowengine {

// A position key's five values at a time.
struct SPositionValue {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    float angle = 0.0f;

    Vector3 Position() const { return Vector3{x, y, z}; }
};

// What an emitter hands its particles when they become draw items.
struct SParticleDrawContext {
    Matrix4 world;
    Vector4 multiplyColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 addColour;
    float alpha = 1.0f;

    SParticleDrawContext() { world.SetIdentity(); }
};

// The key where the Bezier path segment that starts at key b ends the
// walk, or the next segment starts: a key of code 0 holds to the next key,
// any other starts a segment of up to four keys (the next one three keys
// on); the track's size after the last segment.
template <class Key>
size_t NextPathSegment(const std::vector<Key>& keys, size_t b) {
    const size_t n = keys.size();
    if (b + 1 >= n) return n;
    if (keys[b].interpolation != 0) return b + 3 < n ? b + 3 : n;
    return b + 1;
}

// Every segment start of the keys' Bezier path, for a path search.
template <class Key>
SParticleEmitterDef::SPathStarts FindPathStarts(const std::vector<Key>& keys) {
    SParticleEmitterDef::SPathStarts out;
    out.keyCount = keys.size();
    for (size_t b = 0; b < keys.size(); b = NextPathSegment(keys, b)) out.starts.push_back(static_cast<int32_t>(b));
    return out;
}

// moveType 0 key to key, 1 the keys as a Bezier path; disabled, empty or
// another move type: all zero.
SPositionValue EvaluatePositionTrack(const SParticleEmitterDef& def, float t);
// The unit direction of the path around t (a tenth of a frame either way);
// zero where the path stands still.
Vector3 EvaluatePathDirection(const SParticleEmitterDef& def, float t);
// The identity when disabled, empty or of another move type.
Quaternion EvaluateRotationTrack(const SParticleEmitterDef& def, float t);
Matrix4 EvaluateRotationTrackMatrix(const SParticleEmitterDef& def, float t);
// 1.0 when disabled or empty.
float EvaluateSizeTrack(const SParticleEmitterDef& def, float t);
float EvaluateSizeXTrack(const SParticleEmitterDef& def, float t);
float EvaluateSizeYTrack(const SParticleEmitterDef& def, float t);
float EvaluateSizeZTrack(const SParticleEmitterDef& def, float t);
// Key to key; 1.0 without keys.
float EvaluateScalarTrack(const std::vector<SScalarKey>& keys, float t);
// Key to key; (1, 1, 1, 1) and (0, 0, 0, 0) without keys.
Vector4 EvaluateMultiplyColorTrack(const std::vector<SColorKey>& keys, float t);
Vector4 EvaluateAddColorTrack(const std::vector<SColorKey>& keys, float t);
// The emitter's multiply, add and alpha tracks (those enabled) folded into
// the context.
void ApplyEmitterColorTracks(const SParticleEmitterDef& def, SParticleDrawContext& context, float t);

// The timing curve at x in [0, 1]; x itself for the all-zero curve.
float EvaluateBezierCurve(const SBezierCurve& curve, float x);
float BernsteinWeight(int32_t i, int32_t n, float u);
// Degrees; a row vector turns about Y, then X, then Z.
Matrix4 EulerToRotationMatrix(float x, float y, float z);
Quaternion EulerToQuaternion(float x, float y, float z);

}  // namespace varrowengine
