// The random samples of particle spawning. Each draws from the emitter's
// generator in a fixed order (x, then y, then z of every try): the order is
// part of what a seed reproduces, so these never draw a word more or less.
#pragma once

#include <cstdint>

#include "foundation/math3d.h"
#include "foundation/shift_rand.h"

namespace varrowengine {

struct SRandomValue;

// centre + spread × (u − 0.5); no draw when the spread is 0.
float DrawRandomValue(math::CShiftRand& rng, const SRandomValue& value);
// (u − 0.5) per axis, normalised: not uniform over the sphere, which is the
// distribution the effects were made with.
Vector3 RandomDirection(math::CShiftRand& rng);
// distribution: the emitter's radial distribution (0 uniform in the volume,
// 1 and 2 toward the centre, 3 and 4 toward the surface).
Vector3 RandomPointInSphere(math::CShiftRand& rng, float radius, int32_t distribution);
Vector3 RandomPointInDisc(math::CShiftRand& rng, float radius, int32_t distribution);
Vector3 RandomPointInBox(math::CShiftRand& rng, const Vector3& size, int32_t distribution);
// Standing on the origin, up to the height.
Vector3 RandomPointInCylinder(math::CShiftRand& rng, float radius, float height, int32_t distribution);
// p moved to the radius factor of the distribution (l: p's squared length).
Vector3 ApplySpawnDistribution(math::CShiftRand& rng, const Vector3& p, float l, int32_t distribution);
// A direction inside the cone of half-angle degrees about the axis, its z
// scaled; the axis itself for an angle of 0 or less.
Vector3 RandomDirectionInCone(math::CShiftRand& rng, const Vector3& axis, float degrees, float zScale);
Vector3 RandomPerpendicular(math::CShiftRand& rng, const Vector3& axis);

}  // namespace varrowengine
