/*
 * Draws the random values, directions and spawn points of particles from a generator the caller
 * passes in. The sphere, disc and cone draw candidates until one falls inside, at most
 * kSampleTries times, then return a fixed fallback. Points are made in a unit shape, reshaped by
 * ApplySpawnDistribution and only then scaled to size. Each draw advances the generator, so
 * changing the number or order of draws changes the values that follow.
 */
#include "scene3d/particles/particle_sampling.h"

#include <cmath>

#include "scene3d/particles/particle_effect.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

constexpr int kSampleTries = 100;
constexpr float kSamplingDegreesToRadians = 0.017453292f;

float SignedUnit(math::CShiftRand& rng) { return 2.0f * rng.NextFloat() - 1.0f; }

Vector3 UnitOf(const Vector3& v) {
    Vector3 out;
    v.Normalize(out);
    return out;
}

}  // namespace

float DrawRandomValue(math::CShiftRand& rng, const SRandomValue& value) {
    // A spread of 0 takes no draw. Otherwise spread is the full width about the centre: centre 5
    // and spread 2 give values from 4 to 6.
    if (value.spread == 0.0f) return value.centre;
    return value.centre + value.spread * (rng.NextFloat() - 0.5f);
}

Vector3 RandomDirection(math::CShiftRand& rng) {
    const float x = rng.NextFloat() - 0.5f;
    const float y = rng.NextFloat() - 0.5f;
    const float z = rng.NextFloat() - 0.5f;
    return UnitOf(Vector3{x, y, z});
}

// Keeps the direction of p and replaces its length by f; l is the squared length of p. Cases 1 and
// 2 multiply draws and crowd points towards the centre, 3 and 4 mirror them towards the rim: with
// every draw 0.5, f is 0.25, 0.125, 0.75 and 0.875. Other distributions return p unchanged and
// draw nothing.
Vector3 ApplySpawnDistribution(math::CShiftRand& rng, const Vector3& p, float l, int32_t distribution) {
    float f = 0.0f;
    switch (distribution) {
    case 1: f = rng.NextFloat(); f *= rng.NextFloat(); break;
    case 2: f = rng.NextFloat(); f *= rng.NextFloat(); f *= rng.NextFloat(); break;
    case 3: f = rng.NextFloat(); f = 1.0f - f * rng.NextFloat(); break;
    case 4: {
        float product = rng.NextFloat();
        product *= rng.NextFloat();
        product *= rng.NextFloat();
        f = 1.0f - product;
        break;
    }
    default: return p;
    }
    const float length = std::sqrt(l);
    if (!(length > 0.0f)) return p;
    return Scale(Scale(p, 1.0f / length), f);
}

Vector3 RandomPointInSphere(math::CShiftRand& rng, float radius, int32_t distribution) {
    for (int i = 0; i < kSampleTries; ++i) {
        const float x = SignedUnit(rng);
        const float y = SignedUnit(rng);
        const float z = SignedUnit(rng);
        const Vector3 p{x, y, z};
        const float l = LengthSquared(p);
        if (l > 1.0f) continue;
        return Scale(ApplySpawnDistribution(rng, p, l, distribution), radius);
    }
    return Vector3{radius, 0.0f, 0.0f};
}

Vector3 RandomPointInDisc(math::CShiftRand& rng, float radius, int32_t distribution) {
    for (int i = 0; i < kSampleTries; ++i) {
        const float x = SignedUnit(rng);
        const float z = SignedUnit(rng);
        const float l = x * x + z * z;
        if (l > 1.0f) continue;
        return Scale(ApplySpawnDistribution(rng, Vector3{x, 0.0f, z}, l, distribution), radius);
    }
    return Vector3{radius, 0.0f, 0.0f};
}

Vector3 RandomPointInBox(math::CShiftRand& rng, const Vector3& size, int32_t distribution) {
    const float x = SignedUnit(rng);
    const float y = SignedUnit(rng);
    const float z = SignedUnit(rng);
    const float px = ApplySpawnDistribution(rng, Vector3{x, 0.0f, 0.0f}, x * x, distribution).x;
    const float py = ApplySpawnDistribution(rng, Vector3{0.0f, y, 0.0f}, y * y, distribution).y;
    const float pz = ApplySpawnDistribution(rng, Vector3{0.0f, 0.0f, z}, z * z, distribution).z;
    // Each axis is reshaped by itself and runs from -1 to 1, so halving keeps the point within
    // size about the centre: size.x 4 and px -0.5 give -1.
    return Vector3{size.x * px / 2.0f, size.y * py / 2.0f, size.z * pz / 2.0f};
}

Vector3 RandomPointInCylinder(math::CShiftRand& rng, float radius, float height, int32_t distribution) {
    const float y0 = SignedUnit(rng);
    const float y = ApplySpawnDistribution(rng, Vector3{0.0f, y0, 0.0f}, y0 * y0, distribution).y;
    const Vector3 d = RandomPointInDisc(rng, radius, distribution);
    // Moves y from -1..1 to 0..height, so the cylinder stands on the origin and is not centred on
    // it.
    return Vector3{d.x, height / 2.0f + y * height / 2.0f, d.z};
}

// Candidates are tested against the world's up, where the cone test is one dot product, and then
// turned onto the axis, which must have length 1 for the arc to hold. zScale acts after the test
// and nothing normalises the result, so its length can differ from 1.
Vector3 RandomDirectionInCone(math::CShiftRand& rng, const Vector3& axis, float degrees, float zScale) {
    if (!(degrees > 0.0f)) return axis;
    const Vector3 up{0.0f, 1.0f, 0.0f};
    // The shortest arc from up to the axis.
    Quaternion q{0.0f, 0.0f, 0.0f, 1.0f};
    const float s = std::sqrt(2.0f * Dot(axis, up) + 2.0f);
    if (s != 0.0f) {
        const Vector3 c = Cross(up, axis);
        q = Quaternion{c.x / s, c.y / s, c.z / s, s / 2.0f};
    }
    const float limit = std::cos(degrees * kSamplingDegreesToRadians);
    for (int i = 0; i < kSampleTries; ++i) {
        Vector3 v = RandomDirection(rng);
        if (!(Dot(v, up) >= limit)) continue;
        v.z *= zScale;
        Matrix4 m;
        q.ToMatrix(m);
        Vector3 out;
        v.TransformCoord(m, out);
        return out;
    }
    return axis;
}

Vector3 RandomPerpendicular(math::CShiftRand& rng, const Vector3& axis) {
    // The cross product with any direction not parallel to the axis is at right angles to it, so
    // one random direction is enough.
    return UnitOf(Cross(axis, RandomDirection(rng)));
}

}  // namespace varrowengine
