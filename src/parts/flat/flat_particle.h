// The arithmetic of one particle, apart from the emitter that owns it: the
// emission schedule, the flight distance and curve, the fade and the fall,
// and the order in which a particle takes its random words. Everything here
// depends only on its arguments, so that a particle drawn at a frame reached
// by seeking is the particle drawn when the frame is played.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d.h"

class ISurface;

namespace partsengine {

class CFlatEmitterData;

// Particles emitted on each of the first `frames` frames of the layer; empty
// when nothing is emitted (no frames, no count).
std::vector<int32_t> BuildFlatEmissionSchedule(int32_t count, int32_t frames);
// One entry of that schedule (0 outside it), without building the rest.
int32_t FlatEmissionCountAt(int32_t count, int32_t frames, int32_t k);

// The point reached after n / 1024 of the curve's length, the length being
// measured in x plus y over 1024 samples; (0, 0, 0) for n of 1025 or more
// and when the walk falls short.
Vector3 QuadraticBezierPointAtLength(const Vector3& start, const Vector3& middle, const Vector3& end, int32_t n);

// v turned by the angle about the axis (normalised first; a zero axis turns
// through a zero quaternion).
Vector3 TurnAboutAxis(const Vector3& v, const Vector3& axis, float degrees);

// Metres flown at the age with speed factor k.
float FlatParticleDistance(const CFlatEmitterData& emitter, float frameTime, float k, int32_t age);
// Alpha at the age, from the fade-in and fade-out frames.
int32_t FlatParticleAlpha(const CFlatEmitterData& emitter, int32_t age);
// Metres fallen at the age (0 without gravity).
float FlatParticleFall(const CFlatEmitterData& emitter, float frameTime, int32_t age);

// Where a particle takes its random words: the emitter's current generator,
// or a test's own words.
class IFlatParticleWords {
public:
    virtual uint32_t NextWord() = 0;
    // The word over 2^32 - 1, as the generators scale it.
    float NextFloat();
    // The word modulo 360, in degrees.
    float NextAngle();

protected:
    ~IFlatParticleWords() = default;
};

// What a particle's simulation needs besides its random words.
struct SFlatParticleInput {
    const CFlatEmitterData* emitter = nullptr;
    int32_t version = 0;
    float frameTime = 0.0f;
    float pixelsPerMetre = 0.0f;
    float metresPerPixel = 0.0f;
    int32_t age = 0;
    // The emitter's normalised movement at the emission frame (z 0).
    Vector3 movement;
    // Pixels: the particles' origin from the position mode.
    Vector3 origin;
    // The mask picture of path mode 2, when there is one.
    ISurface* mask = nullptr;
};

struct SFlatParticle {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotateX = 0.0f;
    float rotateY = 0.0f;
    float rotateZ = 0.0f;
    // Metres.
    Vector3 shape;
    Vector3 direction;
    float speedFactor = 1.0f;
    // Metres from the shape offset.
    Vector3 offset;
    int32_t alpha = 255;
};

// What a particle takes from its words, which its age does not change: an
// emitter draws a particle once and places it again on every later frame.
struct SFlatParticleDraws {
    float scaleWords[6] = {};
    Vector3 shape;
    float rotateWords[6] = {};
    // Normalised; turned by the spread.
    Vector3 direction;
    float speedFactor = 1.0f;
    // Metres added to the target when a mask try of path mode 2 hit.
    bool maskHit = false;
    float targetX = 0.0f;
    float targetY = 0.0f;
};

// Takes the particle's words in their fixed order: six scale draws, the
// shape, six rotation draws, the direction and its spread, the speed factor,
// then the mask tries of path mode 2. The age and origin of the input are
// not read.
void DrawFlatParticle(const SFlatParticleInput& input, IFlatParticleWords& words, SFlatParticleDraws& out);
// The drawn particle at the input's age and origin.
void PlaceFlatParticle(const SFlatParticleInput& input, const SFlatParticleDraws& draws, SFlatParticle& out);
// Draws and places.
void SimulateFlatParticle(const SFlatParticleInput& input, IFlatParticleWords& words, SFlatParticle& out);

}  // namespace partsengine
