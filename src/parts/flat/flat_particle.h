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

// An older file (version below 14) spreads a direction by trying random
// directions until one lies in the cone, at most this many a particle; and
// all the particles of one emission frame together try at most
// kFlatOldSpreadFrameCandidates, shared evenly (at least one each), so that a
// frame of thousands of particles of a narrow spread does not try millions.
// Both depend only on the emitter's schedule: a particle reached by seeking
// is the particle played.
inline constexpr int32_t kFlatOldSpreadCandidates = 1000;
inline constexpr int32_t kFlatOldSpreadFrameCandidates = 65536;
// The candidates each particle of an emission frame of `count` may try.
int32_t FlatOldSpreadCandidates(int32_t count);

// Particles emitted on each of the first `frames` frames of the layer; empty
// when nothing is emitted (no frames, no count).
std::vector<int32_t> BuildFlatEmissionSchedule(int32_t count, int32_t frames);
// One entry of that schedule (0 outside it), without building the rest.
int32_t FlatEmissionCountAt(int32_t count, int32_t frames, int32_t k);

// A quadratic Bezier curve measured for a walk along it: its length in x
// plus y over 1024 samples, with the length walked kept at every 32nd
// sample. A point by its length then costs a look at those 32 and at most 32
// samples, where walking from the start cost all 1024 at every step of every
// particle; the points found are the same to the bit, as the walk resumes
// from the very sums it kept.
class CFlatBezierPath {
public:
    static constexpr int32_t kSamples = 1024;
    static constexpr int32_t kStride = 32;

    CFlatBezierPath() = default;
    // Measures the curve: kSamples samples.
    CFlatBezierPath(const Vector3& start, const Vector3& middle, const Vector3& end);
    bool IsMeasured() const { return m_measured; }
    // Whether it was measured with exactly these points.
    bool IsOf(const Vector3& start, const Vector3& middle, const Vector3& end) const;
    // The point reached after n / 1024 of the length; (0, 0, 0) for n of
    // 1025 or more and when the walk falls short. Adds the samples it worked
    // out to samples, when given.
    Vector3 PointAtLength(int32_t n, int64_t* samples = nullptr) const;

private:
    static constexpr int32_t kMarks = kSamples / kStride;
    // Sample k's x and y (z only where asked), by one expression everywhere.
    Vector3 Sample(int32_t k, bool withZ) const;

    Vector3 m_start;
    Vector3 m_middle;
    Vector3 m_end;
    // The length walked up to samples 32, 64, ..., 992 and 1023 (the whole
    // length), summed one segment after another from the start.
    float m_walked[kMarks] = {};
    bool m_measured = false;
};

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
    // The most spread directions an older file's particle may try.
    int32_t spreadCandidates = kFlatOldSpreadCandidates;
};

struct SFlatParticle {
    // Samples of its path worked out to place it (work, for tests).
    int64_t pathSamples = 0;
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
    // Spread directions tried (work, for tests).
    int32_t spreadTries = 0;
    // The curve of a path mode other than 0, measured once for the
    // particle's life: its points do not change with the age, nor with the
    // emitter's place when the path follows the emitter (position mode 1).
    CFlatBezierPath path;
};

// Takes the particle's words in their fixed order: six scale draws, the
// shape, six rotation draws, the direction and its spread, the speed factor,
// then the mask tries of path mode 2; and measures its curve. The age is not
// read, the origin only for the curve of position mode 2.
void DrawFlatParticle(const SFlatParticleInput& input, IFlatParticleWords& words, SFlatParticleDraws& out);
// The drawn particle at the input's age and origin.
void PlaceFlatParticle(const SFlatParticleInput& input, const SFlatParticleDraws& draws, SFlatParticle& out);
// Draws and places.
void SimulateFlatParticle(const SFlatParticleInput& input, IFlatParticleWords& words, SFlatParticle& out);

}  // namespace partsengine
