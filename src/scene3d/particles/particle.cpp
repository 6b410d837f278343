/*
 * Rolls an emitter's particles once, with their random values, and then works out their positions
 * for a given effect time. CEmitterInstance::Create sizes the population and has Init seed one
 * generator from which CParticle::Init draws; a particle of a reference emitter builds further
 * emitter instances, so the whole is a tree. SParticleBuild travels through that recursion with
 * the shared budgets, textures and definitions. Update walks the finished tree with the time, and
 * ApplyGoals has to come after it, since it reads the world positions Update writes. Particles
 * with a clock of their own also carry state from one Update to the next.
 */
#include "scene3d/particles/particle.h"

#include <algorithm>
#include <cmath>

#include "foundation/strings.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/error_report.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle_sampling.h"
#include "scene3d/particles/particle_texts.h"
#include "scene3d/scene/instance.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

constexpr float kParticleDegreesToRadians = 0.017453292f;
// Frames to seconds: the effects were timed at 30 frames a second.
constexpr float kFrameSeconds = 30.0f * 0.001f;
constexpr float kGravity = 9.80665f;
constexpr float kHalfGravity = 4.903325f;

// Keeps the low 32 bits, so a sum or difference worked out in 64 bits wraps around instead of
// overflowing a signed int: 2147483648 becomes -2147483648.
int32_t WrapInt(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

Matrix4 Translation(const Vector3& v) {
    Matrix4 m;
    m.MakeTranslation(v);
    return m;
}

Matrix4 Scaling(float x, float y, float z) {
    Matrix4 m;
    m.MakeScaling(Vector3{x, y, z});
    return m;
}

// Without animation the end value is ignored, though Randomise has still drawn it.
float Animated(float start, float end, bool animate, float f) { return animate ? start + (end - start) * f : start; }

// A bone-driver emitter places the parent's bone at its position p and
// scales it by its size tracks at t.
void DriveBone(CInstance* parent, const SParticleEmitterDef& d, float t, const Vector3& p, bool* stale) {
    // A missing parent, an unknown bone name or an index beyond the skeleton leaves the parent
    // untouched.
    if (!parent) return;
    const int32_t i = parent->FindMotionTrack(d.referenceBone);
    if (i < 0 || i >= parent->GetBoneCount()) return;
    CBoneHierarchy& bones = parent->GetBones();
    CBone& bone = bones.GetBones()[static_cast<size_t>(i)];
    bone.local.position = p;
    const float size = EvaluateSizeTrack(d, t);
    // The uniform size track multiplies each axis track: size 2 with an X track of 0.5 gives an X
    // scale of 1.
    bone.scale = Vector3{EvaluateSizeXTrack(d, t) * size, EvaluateSizeYTrack(d, t) * size,
                         EvaluateSizeZTrack(d, t) * size};
    // With a flag the refresh of the world matrices is put off until SettleParentBones, so several
    // bone drivers in a row cost one refresh. Without a flag nobody would do it later, so it
    // happens here.
    if (stale)
        *stale = true;
    else
        bones.UpdateWorldMatrices();
}

}  // namespace

// Copies the instance's state by value, so a change to the instance after this call reaches the
// particles only through a new owner. The parent is the exception, being held as the instance
// itself.
SParticleOwner MakeParticleOwner(CInstance& instance) {
    SParticleOwner owner;
    owner.world = instance.GetWorldMatrix();
    owner.rotation = instance.GetRotationMatrix();
    owner.scale = Vector3{instance.GetScale(0), instance.GetScale(1), instance.GetScale(2)};
    owner.position = instance.GetPosition();
    // The instance keeps its angles about Y, X and Z in that order.
    owner.angles = Vector3{instance.GetRotation(1), instance.GetRotation(0), instance.GetRotation(2)};
    owner.colour = instance.colour;
    owner.addColour = instance.addColour;
    // A switch list of two entries or fewer means no edges.
    owner.drawEdge = instance.drawSwitches.size() > 2 && instance.drawSwitches[2] != 0;
    owner.parent = instance.GetParentInstance();
    return owner;
}

// Does the refresh that DriveBone put off, and nothing when no bone has moved since the last one.
// It has to run before a parent bone's world matrix is read, and after the last emitter too if the
// flag is still set, or the parent's world matrices lag behind its local ones.
void SettleParentBones(const SParticleOwner& owner) {
    if (!owner.parentBonesStale || !*owner.parentBonesStale) return;
    *owner.parentBonesStale = false;
    if (owner.parent) owner.parent->GetBones().UpdateWorldMatrices();
}

// ---- CParticle

CParticle::CParticle() { spawnMatrix.SetIdentity(); }

CParticle::~CParticle() = default;

// Starts by clearing what an earlier Init left. The definition must be in place before Randomise,
// which reads it, and the result is false only for a missing definition, an unknown kind or a
// failed load; a particle that merely lacks its texture or model still counts as made.
bool CParticle::Init(int32_t index, int32_t i, int32_t n, math::CShiftRand& rng,
                     const std::shared_ptr<const SParticleEmitterDef>& definition, SParticleBuild& build) {
    subEmitters.clear();
    model.reset();
    billboard = SParticleBillboard();
    goalEmitterIndex = -1;
    targetEmitterIndex = -1;
    age = 0.0f;
    visible = false;
    const CParticleEffect& effect = *build.effect;
    if (!effect.GetEmitter(index) || !definition) return false;
    emitterIndex = index;
    def = definition;
    // Drawn before the kind is looked at, so the random values do not depend on whether a texture
    // or model could be had.
    Randomise(i, n, rng);
    // Goals and targets are kept as emitter indices, so the name search happens once here and not
    // on each Update.
    if (def->goalType == 1) goalEmitterIndex = build.FindEmitterByName(def->goalEmitterName);
    if (def->postureType == 4) targetEmitterIndex = build.FindEmitterByName(def->targetName);
    switch (def->kind) {
    case kEmitterBillboard:
        // Relies on CEmitterInstance::Init having loaded the emitter's textures before its first
        // particle.
        if (const SParticleBillboard* textures = build.FindTextures(index)) {
            billboard.frames = textures->frames;
            billboard.deviceTextures = textures->deviceTextures;
            billboard.blendType = textures->blendType;
        }
        return true;
    case kEmitterModel: {
        // A build without resources simulates model particles without models.
        if (def->polygon.empty() || !build.resources || !build.textures) return true;
        const std::string path = common::AddSeparator(effect.GetName()) + def->polygon;
        // Past the view's model units the particle lives on without its model.
        if (!build.ChargeModel(*def, path)) return true;
        auto loaded = std::make_unique<CParticleModel>();
        // A model that fits the budget but does not load fails the particle, and with it the
        // emitter instance and whatever Create call is building it.
        if (!loaded->Load(effect.GetName(), def->polygon, def->motion, *build.resources, *build.textures,
                          build.bindingOption))
            return false;
        model = std::move(loaded);
        return true;
    }
    case kEmitterReference: return CreateSubEmitters(build);
    case kEmitterBoneDriver:
    case kEmitterCamera:
    case kEmitterDummy:
    case kEmitterFolder: return true;
    default: return false;
    }
}

// The order and number of draws are part of the result. One generator serves the emitter's
// particles in turn, so a draw that is added, dropped or moved changes the later values of this
// particle and those of the particles after it.
void CParticle::Randomise(int32_t i, int32_t n, math::CShiftRand& rng) {
    const SParticleEmitterDef& d = *def;
    // 1. Spawn time, spread along the position keys.
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    // Particle i of n spawns at an even step between the first and last position key: keys from
    // frame 0 to 60 with n = 4 give 0, 20, 40 and 60. A single particle spawns on the first key.
    const int32_t first = d.GetFirstPositionKeyFrame();
    const int32_t last = d.GetLastPositionKeyFrame();
    lifetime = d.lifetimeBase;
    // The spread is centred on the base: base 30 with spread 10 draws 0 to 9 and takes off 5,
    // giving 25 to 34. The test also prevents a remainder by zero, and without a spread no number
    // is drawn.
    if (d.lifetimeSpread > 0) {
        const uint32_t w = rng.Next();
        const int64_t drawn = w % static_cast<uint32_t>(d.lifetimeSpread);
        lifetime = WrapInt(int64_t{d.lifetimeBase} + drawn - d.lifetimeSpread / 2);
    }
    spawnFrame = static_cast<float>(first) + static_cast<float>(int64_t{last} - first) * t;
    deathFrame = spawnFrame + static_cast<float>(lifetime);
    // 2. The emitter at the spawn frame.
    const SPositionValue p = EvaluatePositionTrack(d, spawnFrame);
    // 3. Sizes.
    sizeStart = DrawRandomValue(rng, SRandomValue{d.size.startCentre, d.size.startSpread});
    sizeEnd = DrawRandomValue(rng, SRandomValue{d.size.endCentre, d.size.endSpread});
    sizeXYZStart.x = DrawRandomValue(rng, SRandomValue{d.sizeX.startCentre, d.sizeX.startSpread});
    sizeXYZEnd.x = DrawRandomValue(rng, SRandomValue{d.sizeX.endCentre, d.sizeX.endSpread});
    sizeXYZStart.y = DrawRandomValue(rng, SRandomValue{d.sizeY.startCentre, d.sizeY.startSpread});
    sizeXYZEnd.y = DrawRandomValue(rng, SRandomValue{d.sizeY.endCentre, d.sizeY.endSpread});
    sizeXYZStart.z = DrawRandomValue(rng, SRandomValue{d.sizeZ.startCentre, d.sizeZ.startSpread});
    sizeXYZEnd.z = DrawRandomValue(rng, SRandomValue{d.sizeZ.endCentre, d.sizeZ.endSpread});
    animateSize[0] = d.size.animate;
    animateSize[1] = d.sizeX.animate;
    animateSize[2] = d.sizeY.animate;
    animateSize[3] = d.sizeZ.animate;
    // 4. Pivot offset.
    offset.x = DrawRandomValue(rng, d.offsetX);
    offset.y = DrawRandomValue(rng, d.offsetY);
    offset.z = DrawRandomValue(rng, d.offsetZ);
    // 5. The polar offset of the key plus the spawn volume.
    const float angle = p.angle * kParticleDegreesToRadians;
    // Angle 0 lies along +X and 90 degrees along -Z, so radius 2 at 90 degrees gives (0, 0, -2).
    Vector3 o{p.radius * std::cos(angle), 0.0f, -p.radius * std::sin(angle)};
    // Any other shape leaves the bare polar offset and takes no number from the generator.
    switch (d.spawnShape) {
    case 1: o = Add(o, RandomPointInSphere(rng, d.spawnRange.x, d.spawnDistribution)); break;
    case 2: o = Add(o, RandomPointInDisc(rng, d.spawnRange.x, d.spawnDistribution)); break;
    case 3: o = Add(o, RandomPointInBox(rng, d.spawnRange, d.spawnDistribution)); break;
    case 4: o = Add(o, RandomPointInCylinder(rng, d.spawnRange.x, d.spawnRange.y, d.spawnDistribution)); break;
    default: break;
    }
    spawnOffset = o;
    // 6, 7.
    spawnPosition = Add(p.Position(), spawnOffset);
    pathTangent = EvaluatePathDirection(d, spawnFrame);
    // 8. Flight direction.
    const Vector3 base = Normalised(d.direction);
    const float a = d.directionAngle;
    const float z = d.directionAngleZScale;
    // The direction is fixed here for the particle's life; GetDisplacement only scales it. Types 2
    // and 3 aim a cone along or against the path, type 4 turns the cone by the rotation track at
    // the spawn frame, type 5 opens it around a random perpendicular, and type 6 flies outward
    // from the key's position.
    switch (d.directionType) {
    case 1: direction = RandomDirectionInCone(rng, base, a, z); break;
    case 2: direction = RandomDirectionInCone(rng, pathTangent, a, z); break;
    case 3: direction = RandomDirectionInCone(rng, Scale(pathTangent, -1.0f), a, z); break;
    case 4:
        direction = Transformed(RandomDirectionInCone(rng, base, a, z), EvaluateRotationTrackMatrix(d, spawnFrame));
        break;
    case 5: direction = RandomDirectionInCone(rng, RandomPerpendicular(rng, base), a, z); break;
    case 6: direction = Normalised(spawnOffset); break;
    default: direction = RandomDirection(rng); break;
    }
    // 9. A draw the sequence has always had in this place.
    (void)rng.NextFloat();
    // 10 to 12.
    speed = DrawRandomValue(rng, d.speed);
    acceleration = DrawRandomValue(rng, d.acceleration);
    moveDistance = DrawRandomValue(rng, d.moveDistance);
    moveCurveExponent = DrawRandomValue(rng, d.moveCurveExponent);
    rotationXStart = DrawRandomValue(rng, SRandomValue{d.rotationX.startCentre, d.rotationX.startSpread});
    rotationXEnd = DrawRandomValue(rng, SRandomValue{d.rotationX.endCentre, d.rotationX.endSpread});
    rotationYStart = DrawRandomValue(rng, SRandomValue{d.rotationY.startCentre, d.rotationY.startSpread});
    rotationYEnd = DrawRandomValue(rng, SRandomValue{d.rotationY.endCentre, d.rotationY.endSpread});
    rotationZStart = DrawRandomValue(rng, SRandomValue{d.rotationZ.startCentre, d.rotationZ.startSpread});
    rotationZEnd = DrawRandomValue(rng, SRandomValue{d.rotationZ.endCentre, d.rotationZ.endSpread});
    animateRotation[0] = d.rotationX.animate;
    animateRotation[1] = d.rotationY.animate;
    animateRotation[2] = d.rotationZ.animate;
    fadeInFrames = DrawRandomValue(rng, d.fadeInFrames);
    fadeOutFrames = DrawRandomValue(rng, d.fadeOutFrames);
    // Written as a negated test so that NaN also becomes 0. GetFade can then take any non-zero
    // value as a positive length to divide by.
    if (!(fadeInFrames > 0.0f)) fadeInFrames = 0.0f;
    if (!(fadeOutFrames > 0.0f)) fadeOutFrames = 0.0f;
}

// Runs once for each particle, so each one owns separate instances of the emitters it refers to.
// An unknown name or a reference to itself is no error and leaves the particle without any.
bool CParticle::CreateSubEmitters(SParticleBuild& build) {
    const CParticleEffect& effect = *build.effect;
    const int32_t r = build.FindEmitterByName(def->referenceEmitter);
    if (r == -1 || r == emitterIndex) return true;
    // A reference back up the chain (directly, through other emitters or
    // through a folder that holds the referrer) would build forever; it
    // gets no sub-emitter, and neither does one nested too deep.
    const auto createOne = [&](int32_t index) {
        // True means skipped here, not failed; only a Create that fails stops the build. The chain
        // holds the emitters now under construction, so if A refers to B and B back to A, the
        // chain is A, B when A comes up again and is left out.
        if (static_cast<int32_t>(build.chain.size()) >= kMaxEmitterDepth) return true;
        if (build.instances >= kMaxViewInstances) return true;
        if (std::find(build.chain.begin(), build.chain.end(), index) != build.chain.end()) return true;
        auto sub = std::make_unique<CEmitterInstance>();
        if (!sub->Create(index, build)) return false;
        subEmitters.push_back(std::move(sub));
        return true;
    };
    const SParticleEmitterDef& referenced = *effect.GetEmitter(r);
    if (referenced.kind != kEmitterFolder) return createOne(r);
    // A folder's members are taken as the unbroken run right after it; the first emitter with
    // another parent folder ends the search, even if a member follows later.
    for (int32_t k = r + 1; k < effect.GetEmitterCount(); ++k) {
        if (effect.GetEmitter(k)->parentFolderId != referenced.id) break;
        if (!createOne(k)) return false;
    }
    return true;
}

// The end is exclusive: spawn 10 with lifetime 5 lives from 10 up to, but not at, 15. A base
// lifetime of 0 means alive at all times, before the spawn frame too; the drawn lifetime plays no
// part in that test.
bool CParticle::IsAliveAt(float c) const { return def->lifetimeBase == 0 || (spawnFrame <= c && c < deathFrame); }

// The share of life used, from 0 to 1: spawn 10, death 30 and time 25 give 0.75. A life of no
// length stays at 0, so its animated sizes and rotations keep their start values. NaN is caught
// first because clamp would let it through.
float CParticle::GetAge(float c) const {
    if (!(deathFrame > spawnFrame)) return 0.0f;
    const float a = (c - spawnFrame) / (deathFrame - spawnFrame);
    return std::clamp(std::isnan(a) ? 0.0f : a, 0.0f, 1.0f);
}

// A closed formula of the time and not a step-by-step sum, so frames may be skipped or evaluated
// twice, as Update does when it looks one frame ahead.
Vector3 CParticle::GetDisplacement(float c) const {
    const SParticleEmitterDef& d = *def;
    const float a = GetAge(c);
    const float s = (c - spawnFrame) * kFrameSeconds;
    float tau = s;
    // A braking particle stops where its speed reaches zero instead of flying back: speed 6 and
    // acceleration -2 hold the time at 3, for a distance of 18 - 9 = 9.
    if (acceleration < 0.0f && s > -speed / acceleration) tau = -speed / acceleration;
    float m = speed * tau + acceleration * tau * tau * 0.5f;
    if (moveDistance != 0.0f) {
        if (!d.moveCurve.IsZero()) {
            m += EvaluateBezierCurve(d.moveCurve, a) * moveDistance;
        } else {
            // Above 1 the exponent starts slowly, below -1 it starts fast, and anything between is
            // linear. Halfway through life, 2 gives 0.25 of the distance, -2 gives 0.75 and 1
            // gives 0.5.
            const float e = moveCurveExponent;
            if (e > 1.0f)
                m += std::pow(a, e) * moveDistance;
            else if (e < -1.0f)
                m += (1.0f - std::pow(1.0f - a, -e)) * moveDistance;
            else
                m += a * moveDistance;
        }
    }
    Vector3 displacement = Scale(direction, m);
    if (d.freeFall) {
        // Fall with drag proportional to speed, which levels off at the speed mass × gravity /
        // resistance. Both divisors must be non-zero; otherwise the plain fall of half gravity
        // times time squared applies.
        if (d.mass != 0.0f && d.airResistance != 0.0f) {
            const float k = d.airResistance;
            const float mu = d.mass;
            displacement.y -= (s - (1.0f - std::exp(-k * s / mu)) * mu / k) * (mu * kGravity / k);
        } else {
            displacement.y -= kHalfGravity * s * s;
        }
    }
    return displacement;
}

// Here t counts frames since the spawn, as it is held against the lifetime. With a lifetime of 30
// and both fades 10 long, frame 5 gives 0.5, frame 15 gives 1 and frame 25 gives 0.5. Where the
// two fades overlap, the fade-in wins.
float CParticle::GetFade(float t) const {
    float f = 1.0f;
    const float life = static_cast<float>(lifetime);
    if (fadeInFrames != 0.0f && fadeInFrames > t)
        f = t / fadeInFrames;
    else if (fadeOutFrames == 0.0f)
        f = 1.0f;
    else if (t >= life - fadeOutFrames)
        f = (life - t) / fadeOutFrames;
    return std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f);
}

// The link type decides what a particle keeps following after its spawn: 0 nothing but the parent
// matrix, 1 the position track, 2 the rotation track, 3 both. Only type 0 uses the parent matrix
// here. The result is still in the emitter's space; Update applies the emitter's matrix.
Vector3 CParticle::GetLocalPosition(float c, const Matrix4& parent) const {
    const SParticleEmitterDef& d = *def;
    const Vector3 displacement = GetDisplacement(c);
    switch (d.linkType) {
    case 0: return Transformed(Add(spawnPosition, displacement), parent);
    case 1: return Add(Add(EvaluatePositionTrack(d, c).Position(), spawnOffset), displacement);
    case 2:
        // Taking the offset off again gives back the key's position at the spawn, so the rotation
        // turns the particle about that point and not about the origin.
        return Add(Subtract(spawnPosition, spawnOffset),
                   Transformed(Add(spawnOffset, displacement), EvaluateRotationTrackMatrix(d, c)));
    case 3:
        return Add(EvaluatePositionTrack(d, c).Position(),
                   Transformed(Add(spawnOffset, displacement), EvaluateRotationTrackMatrix(d, c)));
    default: return Vector3{};
    }
}

// Size has three factors: the particle's own value, which runs with its age, the emitter's tracks,
// which run with the time c, and the instance's scale. The position is not included; Update adds
// it for sub-emitters.
Matrix4 CParticle::GetLocalTransform(float c, const Vector3& instanceScale) const {
    const SParticleEmitterDef& d = *def;
    const float a = GetAge(c);
    const float g = Animated(sizeStart, sizeEnd, animateSize[0], a) * EvaluateSizeTrack(d, c);
    const float gx = Animated(sizeXYZStart.x, sizeXYZEnd.x, animateSize[1], a) * EvaluateSizeXTrack(d, c);
    const float gy = Animated(sizeXYZStart.y, sizeXYZEnd.y, animateSize[2], a) * EvaluateSizeYTrack(d, c);
    const float gz = Animated(sizeXYZStart.z, sizeXYZEnd.z, animateSize[3], a) * EvaluateSizeZTrack(d, c);
    const float x = gx * g * instanceScale.x;
    const float y = gy * g * instanceScale.y;
    const float z = gz * g * instanceScale.z;
    const auto curveOf = [](const SBezierCurve& curve, float at) { return EvaluateBezierCurve(curve, at); };
    // The curve reshapes the age before the blend, and an all-zero curve passes the age through
    // unchanged.
    const float rx = Animated(rotationXStart, rotationXEnd, animateRotation[0], curveOf(d.rotationCurveX, a));
    const float ry = Animated(rotationYStart, rotationYEnd, animateRotation[1], curveOf(d.rotationCurveY, a));
    const float rz = Animated(rotationZStart, rotationZEnd, animateRotation[2], curveOf(d.rotationCurveZ, a));
    Matrix4 link;
    link.SetIdentity();
    // Must match the link types for which GetLocalPosition turns the offset, so that a particle's
    // orientation and its place turn together.
    if (d.linkType == 2 || d.linkType == 3) link = EvaluateRotationTrackMatrix(d, c);
    Matrix4 m;
    switch (d.kind) {
    case kEmitterReference:
        // The leftmost factor acts first: the pivot offset is applied, then scaled, then rotated,
        // then turned with the emitter. Swapping offset and scaling would stop the offset from
        // growing with the particle.
        m = Product(Product(Product(Translation(offset), Scaling(x, y, z)), EulerToRotationMatrix(rx, ry, rz)), link);
        break;
    case kEmitterBillboard: {
        // A billboard turns about Z, then X, then Y, unlike EulerToRotationMatrix with its Y, X,
        // Z, so the two cannot be exchanged. Its pivot offset is also subtracted, not added, and
        // has no depth.
        Matrix4 rotZ, rotX, rotY;
        rotZ.MakeRotationZMatrix(std::cos(rz * kParticleDegreesToRadians), std::sin(rz * kParticleDegreesToRadians));
        rotX.MakeRotationXMatrix(std::cos(rx * kParticleDegreesToRadians), std::sin(rx * kParticleDegreesToRadians));
        rotY.MakeRotationYMatrix(std::cos(ry * kParticleDegreesToRadians), std::sin(ry * kParticleDegreesToRadians));
        m = Product(Translation(Vector3{-offset.x, -offset.y, 0.0f}), Scaling(x, y, 1.0f));
        m = Product(Product(Product(Product(m, rotZ), rotX), rotY), link);
        break;
    }
    case kEmitterModel: {
        const CPolyData* data = model ? model->GetPolyData() : nullptr;
        if (!data) {
            m.SetIdentity();
            return m;
        }
        // The model's own scale and centre first; a model keeps its
        // rotation whatever the posture.
        const float k = data->GetModelScale();
        m = Product(Product(Scaling(k, k, k), Translation(Add(offset, data->GetModelOffset()))), Scaling(x, y, z));
        return Product(Product(m, EulerToRotationMatrix(rx, ry, rz)), link);
    }
    default:
        // Kinds that draw nothing.
        m.SetIdentity();
        return m;
    }
    // Only references and billboards get this far; models and the kinds that draw nothing have
    // already returned.
    if (d.postureType == 1) {
        // Camera-facing: the posture supplies the rotation.
        Matrix4 flat;
        flat.m[0][0] = m.m[0][0];
        flat.m[1][1] = m.m[1][1];
        flat.m[2][2] = 1.0f;
        for (int i = 0; i < 4; ++i) {
            flat.m[i][3] = m.m[i][3];
            flat.m[3][i] = m.m[3][i];
        }
        return flat;
    }
    return m;
}

// Returns the next value of the particle's own clock, which runs on when the effect loops back.
// Update has to store the result in localTime, from which the following call continues.
float CParticle::AdvanceIndependentTime(float t, float dt, int32_t loopLength, const Matrix4& emitterTransform) {
    if (dt < 0.0f) {
        const bool aliveOnOwnClock = spawnFrame <= localTime && localTime < deathFrame;
        // Adding the loop length turns the backward jump into the real step: in a loop of 60
        // frames, going from 59 to 1 gives -58 + 60 = 2.
        if (def->lifetimeBase == 0 || aliveOnOwnClock) return localTime + dt + static_cast<float>(loopLength);
        // Dead on its own clock: it stays dead until the effect has left
        // its life span.
        if (t < spawnFrame || t >= deathFrame) return t;
        // The largest float lies past any death frame, and adding a frame step to it does not
        // change it, so the particle stays dead until the effect crosses its spawn frame again.
        return 3.4028235e38f;
    }
    // The window leaves out its start and includes its end, so steps that follow on from one
    // another hit a spawn frame once: spawn 10 is met at t = 11 with dt = 2, but not at the next
    // step. The emitter's matrix is frozen at that moment.
    if (spawnFrame <= t && spawnFrame > t - dt) {
        spawnMatrix = emitterTransform;
        return t;
    }
    return localTime + dt;
}

// The clock has to be settled first, because age, position and sub-emitters all use c and not t.
// The world position is written afresh, which also wipes any pull ApplyGoals gave it before.
void CParticle::Update(float t, const SParticleOwner& owner, const CParticleEffect& effect, float dt,
                       const Matrix4& parent, const Matrix4& emitterTransform, bool outlines) {
    const SParticleEmitterDef& d = *def;
    float c = t;
    if (d.independentAfterSpawn) {
        const int32_t loopLength = WrapInt(int64_t{effect.GetLoopEndFrame()} - effect.GetLoopStartFrame());
        c = AdvanceIndependentTime(t, dt, loopLength, emitterTransform);
        localTime = c;
    }
    age = GetAge(c);
    const Vector3 q = GetLocalPosition(c, parent);
    // With its own clock a particle keeps the matrix saved at its spawn, so it no longer moves
    // with the emitter or the instance.
    const Matrix4& e = d.independentAfterSpawn ? spawnMatrix : emitterTransform;
    worldPosition = Transformed(q, e);
    // The direction comes from comparing this position with the one a frame later. Without posture
    // 7 or outlines the second evaluation is saved and motionDirection keeps its old value.
    if (d.postureType == 7 || outlines) {
        const Vector3 next = Transformed(GetLocalPosition(c + 1.0f, parent), e);
        motionDirection = Normalised(Subtract(next, worldPosition));
    }
    if (!subEmitters.empty()) {
        const Matrix4 m = Product(GetLocalTransform(c, owner.scale), Translation(q));
        // Sub-emitters count time from this particle's spawn, so their frame 0 is the moment it
        // appears, and they receive its transform and position as their parent matrix.
        for (const std::unique_ptr<CEmitterInstance>& sub : subEmitters) sub->Update(c - spawnFrame, owner, effect, dt, m);
    }
}

// ---- SParticleBuild

bool SParticleBuild::LoadTextures(int32_t index) {
    // Loads once per emitter. The map entry is made before loading, so an emitter whose base
    // texture is missing is not tried again either.
    if (!textures || billboards.count(index)) return true;
    SParticleBillboard& loaded = billboards[index];
    bool baseMissing = false;
    if (!loaded.LoadTextures(*effect, index, *textures, baseMissing)) return false;
    if (!baseMissing) return true;
    const std::string& name = effect->GetEmitter(index)->texture;
    // The set of names limits this to one report per texture, even if several emitters use the
    // same missing one.
    if (missingTextures.insert(name).second) ReportError(texts::BillboardTextureLoadFailed(effect->GetName(), name));
    return true;
}

// Charged for each particle, even when many show the same model: 12 bones and 3 meshes cost 15
// units apiece. A model that cannot be had is let through uncharged, so that the load itself
// decides the outcome.
bool SParticleBuild::ChargeModel(const SParticleEmitterDef& def, const std::string& path) {
    const common::CInterfacePtr<CPolyData> model = resources->GetPolyData(path, *textures);
    if (!model.IsValid()) return true;
    const int64_t units =
        std::max<int64_t>(static_cast<int64_t>(model->GetBones().size() + model->GetMeshes().size()), 1);
    if (units <= modelUnitRoom - modelUnits) {
        modelUnits += units;
        return true;
    }
    // A refusal uses up no room, so a smaller model may still fit later. The notice appears once
    // per build, and with a scene budget only if that budget has not given it yet.
    if (!modelLimitReported) {
        modelLimitReported = true;
        if (!sceneBudget || sceneBudget->FirstModelNotice())
            ReportError(texts::ParticleModelLimitReached(effect->GetName(), def.name, model->GetFilePath(),
                                                         static_cast<int32_t>(kMaxViewModelUnits)));
    }
    return false;
}

// Hands out one copy of the definition per emitter. Particles share its ownership, so they can go
// on reading it without depending on the effect's own storage.
std::shared_ptr<const SParticleEmitterDef> SParticleBuild::Definition(int32_t index) {
    std::shared_ptr<const SParticleEmitterDef>& shared = definitions[index];
    if (!shared) {
        const SParticleEmitterDef* source = effect->GetEmitter(index);
        if (!source) {
            // The lookup above has already put an empty entry in the map. Erasing it invalidates
            // the reference, hence the plain null as the result.
            definitions.erase(index);
            return nullptr;
        }
        shared = std::make_shared<const SParticleEmitterDef>(*source);
    }
    return shared;
}

// Null until LoadTextures has run for the emitter; the map keeps ownership of the result.
const SParticleBillboard* SParticleBuild::FindTextures(int32_t index) const {
    const auto found = billboards.find(index);
    return found == billboards.end() ? nullptr : &found->second;
}

// ---- CEmitterInstance

CEmitterInstance::CEmitterInstance() = default;

CEmitterInstance::~CEmitterInstance() = default;

bool CEmitterInstance::Create(int32_t index, SParticleBuild& build) {
    const CParticleEffect& effect = *build.effect;
    const SParticleEmitterDef* def = effect.GetEmitter(index);
    if (!def) return false;
    // The population: count × (copies + 1), held to the emitter's and the
    // view's limits. Copies keep the instance's count, so that they stay
    // exact time-shifted repeats of it.
    int32_t start = 0, end = 0;
    def->GetFrameRange(start, end);
    const bool loops = def->loopCopies >= 1 && start >= 0 && end >= 0 && start < end;
    // Stopping one short of the limit keeps copies + 1 within it, so the division below leaves
    // each instance room for at least one particle.
    int64_t copyCount = loops ? std::min<int64_t>(def->loopCopies, kMaxEmitterParticles - 1) : 0;
    const int64_t wanted = std::max<int64_t>(def->count, 0);
    const int64_t emitterRoom = kMaxEmitterParticles / (copyCount + 1);
    // The room left is shared equally among the instance and its copies: with 100 particles left
    // and 3 copies each gets 25, so a count of 40 is cut to 25. A view that is already full gives
    // 0, not a negative number.
    const int64_t viewRoom = std::max<int64_t>(int64_t{build.particleRoom} - build.particles, 0) / (copyCount + 1);
    const int64_t perInstance = std::min({wanted, emitterRoom, viewRoom});
    // Copies that were dropped because the frame range does not loop do not count as capped and
    // cause no report.
    const bool capped = perInstance < wanted || copyCount < (loops ? def->loopCopies : 0);
    if (capped && !build.limitReported) {
        build.limitReported = true;
        const int32_t limit = viewRoom < emitterRoom ? kMaxViewParticles : kMaxEmitterParticles;
        if (!build.sceneBudget || build.sceneBudget->FirstParticleNotice())
            ReportError(texts::ParticleLimitReached(effect.GetName(), def->name, limit));
    }
    // Copies of nothing would be nothing.
    if (perInstance == 0) copyCount = 0;
    // Charged before the particles are made, since Init may create sub-emitters that draw on the
    // same room.
    build.particles += static_cast<int32_t>(perInstance * (copyCount + 1));
    build.instances += copyCount + 1;
    // While the particles are built, this entry lets CreateSubEmitters recognise a reference back
    // to this emitter. The matching pop below is reached on failure too, so the chain is always
    // balanced.
    build.chain.push_back(index);
    bool ok = Init(index, static_cast<int32_t>(perInstance), build);
    if (ok) {
        for (int64_t i = 1; i <= copyCount && ok; ++i) {
            auto copy = std::make_unique<CEmitterInstance>();
            // A copy is built in full with the same seed and count, including its own
            // sub-emitters, which are charged again.
            ok = copy->Init(index, static_cast<int32_t>(perInstance), build);
            const int64_t shift = i * (int64_t{end} - start);
            // Spreads the copies evenly over the loop: a range of 0 to 60 with 2 copies gives
            // offsets of 20 and 40.
            copy->loopOffset = static_cast<float>(shift) / static_cast<float>(copyCount + 1);
            copy->loopStart = start;
            copy->loopEnd = end;
            copies.push_back(std::move(copy));
        }
    }
    build.chain.pop_back();
    return ok;
}

// The emitter index stays -1 until the last particle has succeeded, so an instance that failed
// halfway does not pass for a finished one.
bool CEmitterInstance::Init(int32_t index, int32_t count, SParticleBuild& build) {
    emitterIndex = -1;
    copies.clear();
    particles.clear();
    const std::shared_ptr<const SParticleEmitterDef> def = build.Definition(index);
    if (!def) return false;
    if (def->kind == kEmitterBillboard && count > 0 && !build.LoadTextures(index)) return false;
    math::CShiftRand rng;
    // Seeding from the definition makes repeated builds draw the same numbers and makes the copies
    // match the instance they repeat.
    rng.Seed(def->randomSeed);
    // Spawn times spread over the definition's count even when the limits
    // leave fewer particles.
    const int32_t n = std::max(def->count, 0);
    particles.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        auto particle = std::make_unique<CParticle>();
        if (!particle->Init(index, i, n, rng, def, build)) return false;
        particles.push_back(std::move(particle));
    }
    emitterIndex = index;
    return true;
}

// Only copies are given a loop range, so the original instance returns t as it is. Inside the loop
// the shifted time wraps: range 0 to 60 with offset 20 turns 50 into 70 and then 10. Times outside
// the loop are not shifted.
float CEmitterInstance::GetLocalTime(float t) const {
    if (loopStart == -1 || loopEnd == -1) return t;
    if (!(static_cast<float>(loopStart) <= t && t < static_cast<float>(loopEnd))) return t;
    float shifted = t + loopOffset;
    if (shifted >= static_cast<float>(loopEnd)) shifted = shifted - static_cast<float>(loopEnd) + static_cast<float>(loopStart);
    return shifted;
}

// Places the emitter first and its particles after, because they need its matrix. Emitters should
// be updated in effect order: a bone driver changes the parent's skeleton, and an emitter attached
// to a bone sees only the changes made before its turn.
void CEmitterInstance::Update(float t, const SParticleOwner& owner, const CParticleEffect& effect, float dt,
                              const Matrix4& parent) {
    const SParticleEmitterDef* def = effect.GetEmitter(emitterIndex);
    if (!def) return;
    const float local = GetLocalTime(t);
    const SPositionValue p = EvaluatePositionTrack(*def, local);
    CInstance* parentInstance = owner.parent.get();
    Matrix4 e = owner.world;
    if (def->kind == kEmitterBoneDriver)
        DriveBone(parentInstance, *def, local, p.Position(), owner.parentBonesStale);
    else if (!def->referenceBone.empty() && parentInstance) {
        // An earlier bone driver may have moved the skeleton without refreshing it, and the matrix
        // read next would then be out of date.
        SettleParentBones(owner);
        e = parentInstance->GetBoneWorldMatrix(parentInstance->FindMotionTrack(def->referenceBone));
    }
    worldPosition = Transformed(p.Position(), e);
    for (const std::unique_ptr<CParticle>& particle : particles)
        particle->Update(local, owner, effect, dt, parent, e, def->showParticleOutlines);
    // Copies receive t and not the local time, since each applies its own offset.
    for (const std::unique_ptr<CEmitterInstance>& copy : copies) copy->Update(t, owner, effect, dt, parent);
}

// Needs every top-level emitter's Update to be complete, as the goals' world positions are read
// here. It must run once per Update: the pull is added to the current position, so a second call
// would pull again.
void CEmitterInstance::ApplyGoals(const std::vector<std::unique_ptr<CEmitterInstance>>& topLevel) {
    for (const std::unique_ptr<CParticle>& particle : particles) {
        if (particle->Def().goalType != 0) {
            // The top-level list holds emitter i at i; the walk is for a list
            // that does not.
            const int32_t g = particle->goalEmitterIndex;
            const CEmitterInstance* goal =
                g >= 0 && static_cast<size_t>(g) < topLevel.size() && topLevel[static_cast<size_t>(g)]->emitterIndex == g
                    ? topLevel[static_cast<size_t>(g)].get()
                    : nullptr;
            for (size_t k = 0; !goal && g >= 0 && k < topLevel.size(); ++k)
                if (topLevel[k]->emitterIndex == g) goal = topLevel[k].get();
            if (goal) {
                // The pull grows with age: at influence 1 a particle is halfway to the goal at age
                // 0.5 and reaches it at the end of its life.
                const Vector3 pull = Scale(Subtract(goal->worldPosition, particle->worldPosition),
                                           particle->age * particle->Def().goalInfluence);
                particle->worldPosition = Add(particle->worldPosition, pull);
            }
        }
        // Nested emitters look for their goals in the same top-level list, so a goal is never a
        // sub-emitter's own instance.
        for (const std::unique_ptr<CEmitterInstance>& sub : particle->subEmitters) sub->ApplyGoals(topLevel);
    }
    for (const std::unique_ptr<CEmitterInstance>& copy : copies) copy->ApplyGoals(topLevel);
}

// Makes the device objects as a separate step after the build, for which Init needs no device. The
// first failure ends the walk and leaves the rest of the tree without them.
bool CParticle::FinishGpuObjects(IGraphEngine* device) {
    // The particles of an emitter share their device textures: the first
    // makes them, the others find them made.
    if (!billboard.frames.empty() && !billboard.CreateDeviceTextures(device)) return false;
    if (model && !model->FinishGpuObjects(device)) return false;
    for (const std::unique_ptr<CEmitterInstance>& sub : subEmitters)
        if (!sub->FinishGpuObjects(device)) return false;
    return true;
}

bool CEmitterInstance::FinishGpuObjects(IGraphEngine* device) {
    for (const std::unique_ptr<CParticle>& particle : particles)
        if (!particle->FinishGpuObjects(device)) return false;
    for (const std::unique_ptr<CEmitterInstance>& copy : copies)
        if (!copy->FinishGpuObjects(device)) return false;
    return true;
}

// True as soon as one model anywhere in the tree, sub-emitters and copies included, has a sphere.
bool CEmitterInstance::HasBoundingSphere() const {
    for (const std::unique_ptr<CParticle>& particle : particles) {
        if (particle->model && particle->model->HasBoundingSphere()) return true;
        for (const std::unique_ptr<CEmitterInstance>& sub : particle->subEmitters)
            if (sub->HasBoundingSphere()) return true;
    }
    for (const std::unique_ptr<CEmitterInstance>& copy : copies)
        if (copy->HasBoundingSphere()) return true;
    return false;
}

// Counts the particles that exist, alive at the moment or not. Ten particles with five
// sub-particles each make 60, and one copy of the emitter doubles that to 120.
int64_t CEmitterInstance::CountParticles() const {
    int64_t total = static_cast<int64_t>(particles.size());
    for (const std::unique_ptr<CParticle>& particle : particles)
        for (const std::unique_ptr<CEmitterInstance>& sub : particle->subEmitters) total += sub->CountParticles();
    for (const std::unique_ptr<CEmitterInstance>& copy : copies) total += copy->CountParticles();
    return total;
}

}  // namespace varrowengine
