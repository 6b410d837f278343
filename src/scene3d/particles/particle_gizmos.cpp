/*
 * Turns emitter definitions and their live particles into coloured debug lines, all appended to
 * the one list the caller passes down. AppendEmitterGizmos takes the view direction once and calls
 * DrawGizmos on each emitter instance, which draws the emitter's own shapes, then its particles,
 * then recurses into its copies; a reference particle leads back into DrawGizmos for its
 * sub-emitters. A false result stops the walk at once, and the lines added before it stay in the
 * list.
 */
#include "scene3d/particles/particle_gizmos.h"

#include <cmath>

#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

constexpr float kGizmoDegreesToRadians = 0.017453292f;
// A full turn of 2 pi divided by the 20 points, so a change to kCirclePoints needs a new step, or
// the ring no longer closes evenly.
constexpr float kCircleStep = 0.31415927f;
constexpr int32_t kCirclePoints = 20;

const Vector4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Vector4 kBezierEnd{0.0f, 0.8f, 0.8f, 1.0f};
const Vector4 kCurrent{1.0f, 1.0f, 0.0f, 1.0f};
const Vector4 kCone{1.0f, 0.5f, 1.0f, 1.0f};
const Vector4 kVolume{0.3f, 0.75f, 0.85f, 1.0f};
const Vector4 kOutlineHighlight{0.4f, 0.4f, 1.0f, 1.0f};

Matrix4 RotationOf(const Quaternion& q) {
    Matrix4 m;
    q.ToMatrix(m);
    return m;
}

Vector3 Placed(const Vector3& p, const Matrix4& rotation, const Vector3& centre) {
    Vector3 out;
    p.TransformCoord(rotation, out);
    return Add(out, centre);
}

// The shapes with the rotation as a matrix, so that the sphere's circles can
// turn a local rotation by the emitter's.
void CircleBy(LineList& list, const Vector3& centre, float radius, uint32_t colour, const Matrix4& rotation) {
    Vector3 points[kCirclePoints];
    for (int32_t k = 0; k < kCirclePoints; ++k) {
        const float a = static_cast<float>(k) * kCircleStep;
        points[k] = Placed(Vector3{radius * std::cos(a), 0.0f, radius * std::sin(a)}, rotation, centre);
    }
    for (int32_t k = 0; k + 1 < kCirclePoints; ++k) AddGizmoLine(list, points[k], points[k + 1], colour);
    AddGizmoLine(list, points[0], points[kCirclePoints - 1], colour);
}

void BoxBy(LineList& list, const Vector3& centre, const Vector3& size, uint32_t colour, const Matrix4& rotation) {
    const float hx = size.x * 0.5f;
    const float hy = size.y * 0.5f;
    const float hz = size.z * 0.5f;
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z.
    Vector3 corners[8];
    for (int32_t i = 0; i < 8; ++i)
        corners[i] = Placed(Vector3{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz}, rotation, centre);
    // An edge joins two corners that differ in one bit, and drawing it only from the corner where
    // that bit is clear gives each edge once. Corner 0 links to 1, 2 and 4, corner 5 only to 7,
    // corner 7 to none: 8 * 3 / 2 = 12 edges.
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) AddGizmoLine(list, corners[i], corners[i | bit], colour);
}

void CameraMarkerBy(LineList& list, const Vector3& centre, float s, uint32_t colour, const Matrix4& rotation) {
    BoxBy(list, centre, Vector3{s, s, s}, colour, rotation);
    // The +Z face and the lens square, corners in the order (-,-), (+,-),
    // (-,+), (+,+).
    Vector3 face[4];
    Vector3 lens[4];
    for (int32_t i = 0; i < 4; ++i) {
        const float sx = (i & 1) ? 1.0f : -1.0f;
        const float sy = (i & 2) ? 1.0f : -1.0f;
        face[i] = Placed(Vector3{sx * 0.5f * s, sy * 0.5f * s, 0.5f * s}, rotation, centre);
        // The lens square lies a quarter of s in front of the face and is half as wide again: with
        // s = 0.2 the face has its corners at 0.1 from the centre on each axis, the lens at 0.15.
        lens[i] = Placed(Vector3{sx * 0.75f * s, sy * 0.75f * s, 0.75f * s}, rotation, centre);
    }
    for (int32_t i = 0; i < 4; ++i) AddGizmoLine(list, face[i], lens[i], colour);
    AddGizmoLine(list, lens[0], lens[1], colour);
    // The corners are numbered row by row, so the ring must go 0, 1, 3, 2; index order would draw
    // the diagonal from 1 to 2.
    AddGizmoLine(list, lens[1], lens[3], colour);
    AddGizmoLine(list, lens[3], lens[2], colour);
    AddGizmoLine(list, lens[2], lens[0], colour);
}

// A box, or for a camera emitter its marker, of side s.
void MarkerBy(LineList& list, const SParticleEmitterDef& d, const Vector3& centre, float s, uint32_t colour,
              const Matrix4& rotation) {
    if (d.kind == kEmitterCamera)
        CameraMarkerBy(list, centre, s, colour, rotation);
    else
        BoxBy(list, centre, Vector3{s, s, s}, colour, rotation);
}

// The rotation that takes the world's up onto b (b of length 1).
Quaternion ShortestArcFromUp(const Vector3& b) {
    const Vector3 up{0.0f, 1.0f, 0.0f};
    // For an angle a between up and b, s is 2 cos(a/2). The cross product has length sin a, so
    // dividing it by s leaves sin(a/2) along the axis, and s / 2 is cos(a/2). With b = (1, 0, 0),
    // s is 1.414 and the result (0, 0, -0.707, 0.707), a quarter turn about Z.
    const float s = std::sqrt(2.0f * Dot(b, up) + 2.0f);
    if (s == 0.0f) return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector3 c = Cross(up, b);
    return Quaternion{c.x / s, c.y / s, c.z / s, s / 2.0f};
}

void DrawDirection(LineList& list, const SParticleEmitterDef& d, const Vector3& p) {
    const Quaternion q = ShortestArcFromUp(Normalised(d.direction));
    AddArrowWithCone(list, p, q);
    // Only an angle strictly between 0 and 90 degrees has a cone with a finite, positive base
    // radius; for other angles the arrow stands alone.
    if (!(d.directionAngle > 0.0f && d.directionAngle < 90.0f)) return;
    // The apex at the emitter, the base circle one unit along the direction.
    Matrix4 squash;
    squash.MakeScaling(Vector3{1.0f, 1.0f, d.directionAngleZScale});
    Matrix4 flip;
    flip.MakeRotationZ180();
    Matrix4 lift;
    lift.MakeTranslationMatrix(0.0f, 1.0f, 0.0f);
    Matrix4 at;
    at.MakeTranslation(p);
    // The factors apply from left to right: a point at height 1 is flipped to -1 and lifted to 0,
    // while one at height 0 ends at 1. The squash has to come before the turn by q, so that it
    // flattens the cone along its own Z, just as RandomDirectionInCone scales z before turning.
    const Matrix4 orientation = Product(Product(Product(Product(squash, flip), lift), RotationOf(q)), at);
    AddCone(list, std::tan(d.directionAngle * kGizmoDegreesToRadians), 1.0f, Vector3{}, kCone.ToARGB(), orientation);
}

void DrawSpawnVolume(LineList& list, const SParticleEmitterDef& d, const Vector3& p, const Matrix4& r) {
    const uint32_t colour = kVolume.ToARGB();
    const Vector3& range = d.spawnRange;
    switch (d.spawnShape) {
    case 1: {
        Matrix4 aboutZ;
        aboutZ.MakeRotationZMatrix(0.0f, -1.0f);
        Matrix4 aboutX;
        aboutX.MakeRotationX(90.0f);
        // The ring lies in the local XZ plane. The extra turns stand first in their products, so
        // they act in the emitter's frame and all three rings then follow its rotation.
        CircleBy(list, p, range.x, Vector4{1.0f, 0.25f, 0.25f, 1.0f}.ToARGB(), Product(aboutZ, r));
        CircleBy(list, p, range.x, Vector4{0.0f, 0.8f, 0.0f, 1.0f}.ToARGB(), r);
        CircleBy(list, p, range.x, Vector4{0.4f, 0.4f, 1.0f, 1.0f}.ToARGB(), Product(aboutX, r));
        break;
    }
    case 2: CircleBy(list, p, range.x, colour, r); break;
    case 3: BoxBy(list, p, range, colour, r); break;
    case 4: {
        CircleBy(list, p, range.x, colour, r);
        CircleBy(list, Add(p, Vector3{0.0f, range.y, 0.0f}), range.x, colour, r);
        // The sides stand straight up whatever the rotation.
        const Vector3 feet[4] = {{range.x, 0.0f, 0.0f}, {-range.x, 0.0f, 0.0f}, {0.0f, 0.0f, range.x},
                                 {0.0f, 0.0f, -range.x}};
        for (const Vector3& foot : feet) {
            const Vector3 base = Add(p, foot);
            AddGizmoLine(list, base, Add(base, Vector3{0.0f, range.y, 0.0f}), colour);
        }
        break;
    }
    default: break;
    }
}

void DrawEmitterGizmo(LineList& list, const CParticleEffect& effect, const SParticleEmitterDef& d, float t) {
    if (!d.shown) return;
    const uint32_t white = kWhite.ToARGB();
    const std::vector<SPositionKey>& keys = d.positionKeys;
    for (size_t k = 0; k < keys.size(); ++k) {
        const Vector3 at{keys[k].x, keys[k].y, keys[k].z};
        // The keys that end Bezier segments stand out from its control points.
        const uint32_t colour = d.moveType == 1 && k % 3 == 0 ? kBezierEnd.ToARGB() : white;
        const Matrix4 rotation = RotationOf(EmitterGizmoRotation(effect, d, static_cast<float>(keys[k].frame)));
        MarkerBy(list, d, at, 0.1f, colour, rotation);
        if (k > 0) AddGizmoLine(list, Vector3{keys[k - 1].x, keys[k - 1].y, keys[k - 1].z}, at, white);
    }
    const Vector3 p = EvaluatePositionTrack(d, t).Position();
    const Matrix4 r = RotationOf(EmitterGizmoRotation(effect, d, t));
    if (keys.size() >= 2 && static_cast<float>(d.GetFirstPositionKeyFrame()) <= t &&
        t <= static_cast<float>(d.GetLastPositionKeyFrame()))
        MarkerBy(list, d, p, 0.2f, kCurrent.ToARGB(), r);
    // The direction shows on the spawn frame only, where it is chosen.
    if (d.directionType == 1 && std::trunc(static_cast<double>(t)) == static_cast<double>(d.GetFirstPositionKeyFrame()))
        DrawDirection(list, d, p);
    DrawSpawnVolume(list, d, p, r);
}

// False comes only from a sub-emitter's gizmos; an invisible particle, or one of a kind not
// handled here, adds nothing and counts as success.
bool DrawParticleGizmo(LineList& list, const CParticle& particle, float t, const CParticleEffect& effect,
                       const Vector3& viewDirection, bool highlight) {
    if (!particle.visible) return true;
    switch (particle.Def().kind) {
    case kEmitterBillboard: {
        const SParticleBillboard& quad = particle.billboard;
        // Without a frame the particle drew no quad this time.
        if (quad.frameIndex >= 0) {
            const uint32_t colour = (highlight ? kOutlineHighlight : kWhite).ToARGB();
            const Vector3& c0 = quad.corners[0];
            const Vector3& c1 = quad.corners[1];
            const Vector3& c2 = quad.corners[2];
            const Vector3& c3 = quad.corners[3];
            // Corners 0 and 3 lie opposite each other, as do 1 and 2, so these four pairs are the
            // outline without a diagonal.
            AddGizmoLine(list, c0, c1, colour);
            AddGizmoLine(list, c0, c2, colour);
            AddGizmoLine(list, c1, c3, colour);
            AddGizmoLine(list, c2, c3, colour);
            // A small cross through the particle's place along the edges.
            const Vector3 edges[2] = {Subtract(c1, c0), Subtract(c2, c0)};
            for (const Vector3& edge : edges) {
                const Vector3 reach = Scale(Normalised(edge), Length(edge) / 8.0f);
                AddGizmoLine(list, Subtract(particle.worldPosition, reach), Add(particle.worldPosition, reach), colour);
            }
        }
        // This stands outside the frame test, so a billboard that drew no quad still shows its
        // motion.
        AddArrow(list, particle.worldPosition, particle.motionDirection, viewDirection);
        return true;
    }
    case kEmitterReference:
        for (const std::unique_ptr<CEmitterInstance>& sub : particle.subEmitters)
            if (!sub->DrawGizmos(t, list, effect, viewDirection)) return false;
        return true;
    default: return true;
    }
}

}  // namespace

void AddGizmoLine(LineList& list, const Vector3& a, const Vector3& b, uint32_t colour) {
    AddDebugLine(list, a, colour, b, colour);
}

void AddGizmoCircle(LineList& list, const Vector3& centre, float radius, uint32_t colour, const Quaternion& rotation) {
    CircleBy(list, centre, radius, colour, RotationOf(rotation));
}

void AddGizmoBox(LineList& list, const Vector3& centre, const Vector3& size, uint32_t colour,
                 const Quaternion& rotation) {
    BoxBy(list, centre, size, colour, RotationOf(rotation));
}

void AddGizmoCameraMarker(LineList& list, const Vector3& centre, float s, uint32_t colour,
                          const Quaternion& rotation) {
    CameraMarkerBy(list, centre, s, colour, RotationOf(rotation));
}

Quaternion EmitterGizmoRotation(const CParticleEffect& effect, const SParticleEmitterDef& d, float t) {
    Quaternion q = EvaluateRotationTrack(d, t);
    // Only postureType 4 looks for a target. When the index leads to no emitter, the rotation
    // track's value stands.
    const int32_t target = d.postureType == 4 ? effect.FindEmitterByName(d.targetName) : -1;
    if (const SParticleEmitterDef* aim = effect.GetEmitter(target)) {
        const Vector3 f = Normalised(
            Subtract(EvaluatePositionTrack(*aim, t).Position(), EvaluatePositionTrack(d, t).Position()));
        const Vector3 r = Normalised(Cross(Vector3{0.0f, 1.0f, 0.0f}, f));
        const Vector3 u = Cross(f, r);
        // r, u and f as the columns.
        Matrix4 columns;
        columns.MakeFromAxes(r, u, f);
        columns.Transpose(columns);
        columns.ToQuaternion(q);
    }
    if (d.kind == kEmitterCamera) {
        // Negating the vector part inverts a unit quaternion. It comes after the aim, so a camera
        // that looks at a target is inverted as well.
        q.x = -q.x;
        q.y = -q.y;
        q.z = -q.z;
    }
    return q;
}

Vector3 GizmoViewDirection(const Matrix4& viewMatrix) {
    return Vector3{viewMatrix.m[2][0], viewMatrix.m[2][1], viewMatrix.m[2][2]};
}

// An index the effect does not have draws nothing, for the copies either, and still counts as
// success. The two switches work separately: outlines alone come out white, and with showGizmo on
// as well in the highlight colour. Copies are visited even when both are off.
bool CEmitterInstance::DrawGizmos(float t, LineList& list, const CParticleEffect& effect,
                                  const Vector3& viewDirection) const {
    const SParticleEmitterDef* d = effect.GetEmitter(emitterIndex);
    if (!d) return true;
    const bool highlight = d->showGizmo;
    if (highlight) DrawEmitterGizmo(list, effect, *d, t);
    if (d->showParticleOutlines)
        for (const std::unique_ptr<CParticle>& particle : particles)
            if (!DrawParticleGizmo(list, *particle, t, effect, viewDirection, highlight)) return false;
    for (const std::unique_ptr<CEmitterInstance>& copy : copies)
        if (!copy->DrawGizmos(t, list, effect, viewDirection)) return false;
    return true;
}

bool AppendEmitterGizmos(const std::vector<std::unique_ptr<CEmitterInstance>>& emitters, float t,
                         const CParticleEffect& effect, const Matrix4& viewMatrix, LineList& list) {
    const Vector3 viewDirection = GizmoViewDirection(viewMatrix);
    for (const std::unique_ptr<CEmitterInstance>& emitter : emitters)
        if (!emitter->DrawGizmos(t, list, effect, viewDirection)) return false;
    return true;
}

}  // namespace varrowengine
