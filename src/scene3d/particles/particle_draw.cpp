// The draw side of particles: orientations by posture, the items a frame
// draws, and the camera a camera emitter supplies.
#include <cmath>

#include "scene3d/error_report.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// Writes to a separate vector, so the argument keeps its length.
Vector3 UnitVector(const Vector3& v) {
    Vector3 out;
    v.Normalize(out);
    return out;
}

// The arguments become the x, y and z axes in that order; BuildCamera relies on them being rows
// when it transposes the result into columns.
Matrix4 Rows(const Vector3& a, const Vector3& b, const Vector3& c) {
    Matrix4 m;
    m.MakeFromAxes(a, b, c);
    return m;
}

// Rows V1 × V2, V1, (V1 × V2) × V1, not normalised: a flight axis parallel
// to the second vector gives a quad of no width.
Matrix4 AxisBillboard(const Vector3& v1, const Vector3& v2) {
    // With a unit v1 the first and third rows have the length of the part of v2 across v1. At 30
    // degrees between unit vectors both are 0.5 long, so the quad narrows as the axis turns
    // towards v2.
    const Vector3 across = Cross(v1, v2);
    return Rows(across, v1, Cross(across, v1));
}

// Componentwise and without clamping, so colours may leave the range 0 to 1 on their way down
// nested emitters.
Vector4 Multiplied(const Vector4& a, const Vector4& b) { return Vector4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
Vector4 Summed(const Vector4& a, const Vector4& b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

}  // namespace

// Holds one entry, keyed by the definition's address and the exact time. Particles that follow the
// emitter's time ask with the same pair and share one evaluation; those with a local time of their
// own evaluate again whenever it differs. A change to the definition's keys would go unnoticed, so
// a cache must not outlive the draw pass that made it.
Vector3 SEmitterPositionCache::At(const SParticleEmitterDef& d, float c) {
    if (def != &d || time != c) {
        def = &d;
        time = c;
        position = EvaluatePositionTrack(d, c).Position();
    }
    return position;
}

Matrix4 CParticle::GetOrientation(float c, const SParticleOwner& owner, const CParticleEffect& effect,
                                  const SParticleCamera& camera) const {
    const SParticleEmitterDef& d = *def;
    // For a camera with up (0,1,0) and right (1,0,0) this gives (0,0,-1), and its negation (0,0,1)
    // serves as the third row of a facing quad.
    const Vector3 side = UnitVector(Cross(camera.up, camera.right));
    const Vector3 minusSide = Scale(side, -1.0f);
    // The particle's direction turned by the owner and made unit length. The test for an exact
    // zero vector comes first because such a vector has no direction to normalise; the camera's up
    // stands in for it.
    const auto flightAxis = [&] {
        if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return camera.up;
        Vector3 turned;
        direction.TransformCoord(owner.rotation, turned);
        return UnitVector(turned);
    };
    const auto facing = [&] { return Rows(camera.right, camera.up, minusSide); };
    switch (d.postureType) {
    case 0: return owner.rotation;
    case 1: return facing();
    case 2: return AxisBillboard(flightAxis(), minusSide);
    case 3: return AxisBillboard(flightAxis(), Scale(UnitVector(d.direction), -1.0f));
    case 4: {
        // A target that does not exist, or that is the particle's own emitter, gives no line to
        // orient by, so the quad faces the camera instead.
        const SParticleEmitterDef* target = effect.GetEmitter(targetEmitterIndex);
        if (!target || targetEmitterIndex == emitterIndex) return facing();
        // Points from the target to the particle and becomes the third row. The second row needs
        // no normalising, being the cross product of two perpendicular unit vectors.
        const Vector3 away = UnitVector(Subtract(worldPosition, EvaluatePositionTrack(*target, c).Position()));
        const Vector3 first = UnitVector(Cross(camera.up, away));
        return Rows(first, Cross(away, first), away);
    }
    case 5: return AxisBillboard(flightAxis(), Scale(pathTangent, -1.0f));
    // The left matrix acts first: the track's rotation, then the owner's.
    case 6: return Product(EvaluateRotationTrackMatrix(d, c), owner.rotation);
    // Unlike the flight axis, the motion direction is used as it stands, with neither the owner's
    // rotation nor a normalisation applied here.
    case 7: return AxisBillboard(motionDirection, minusSide);
    default: {
        Matrix4 identity;
        identity.SetIdentity();
        return identity;
    }
    }
}

bool CParticle::BuildDrawItems(float t, bool shown, const SParticleOwner& owner, const CParticleEffect& effect,
                               const SParticleCamera& camera, const SParticleDrawContext& context,
                               CParticleBatchList& batches, SEmitterPositionCache& positions,
                               SParticleModelFrame* models) {
    // Being hidden is no failure: the flag is cleared and the caller goes on to the next particle.
    if (!shown) {
        visible = false;
        return true;
    }
    const SParticleEmitterDef& d = *def;
    // An independent particle runs on its own clock, the others on the time passed in by their
    // emitter. Lifetime, tracks and age below must all use this one value.
    const float c = d.independentAfterSpawn ? localTime : t;
    visible = d.kind <= kEmitterDummy && d.kind >= 0 && IsAliveAt(c);
    if (!visible) return true;
    // Scale first, then orientation, then the surrounding matrix, since the left factor acts
    // first.
    Matrix4 m = Product(Product(GetLocalTransform(c, owner.scale), GetOrientation(c, owner, effect, camera)),
                              context.world);
    // The position is appended last, so neither the orientation nor the surrounding matrix turns
    // or scales it. A reference emitter's matrix skips this and is handed down to its sub-emitters
    // as their surrounding matrix.
    if (d.kind != kEmitterReference) {
        Matrix4 at;
        at.MakeTranslation(worldPosition);
        m = Product(m, at);
    }
    const float ageFrames = c - spawnFrame;
    const float alpha = GetFade(ageFrames) * context.alpha;
    // The particle colour tracks start at the first position key when the particle is born. With a
    // first key at 10, a spawn at 25 and a time of 31, the age is 6 and the track is read at 16.
    const float trackTime = static_cast<float>(d.GetFirstPositionKeyFrame()) + ageFrames;
    // A disabled track counts as white, leaving the inherited colour as it is.
    const Vector4 multiply = Multiplied(d.IsTrackEnabled(kTrackParticleMultiplyColor)
                                           ? EvaluateMultiplyColorTrack(d.particleMultiplyColorKeys, trackTime)
                                           : Vector4{1.0f, 1.0f, 1.0f, 1.0f},
                                       context.multiplyColour);
    const Vector4 add = Summed(context.addColour, d.IsTrackEnabled(kTrackParticleAddColor)
                                                      ? EvaluateAddColorTrack(d.particleAddColorKeys, trackTime)
                                                      : Vector4{});
    switch (d.kind) {
    case kEmitterBillboard: {
        const Vector3 normal = UnitVector(Cross(camera.up, camera.right));
        // The squared distance of the emitter, not of the particle. Quads built for the same time
        // thus get equal depth keys and can stay neighbours in the sorted list, where they merge
        // into one draw.
        const float depth = LengthSquared(Subtract(camera.eye, positions.At(d, c)));
        billboard.AddQuad(m, normal, multiply, add, alpha, d.softFogEdge, depth, ageFrames, batches);
        return true;
    }
    case kEmitterModel: {
        // A particle without a model, or a caller that collects no models, draws nothing and still
        // succeeds.
        if (!model || !models) return true;
        SParticleModelPose pose;
        pose.world = m;
        // The owner's colours enter here for models only; the quad of a billboard gets the colours
        // without them.
        pose.colour = Multiplied(owner.colour, multiply);
        pose.addColour = Summed(owner.addColour, add);
        pose.alpha = alpha;
        pose.age = ageFrames;
        pose.receivesShadow = d.drawShadow;
        pose.castsShadow = d.castShadow;
        pose.drawsEdge = owner.drawEdge;
        return model->Prepare(pose, *models);
    }
    case kEmitterReference: {
        // The sub-emitters inherit this particle's matrix, colours and faded alpha, so a fade of
        // the outer particle dims all that is nested in it. Their time is the particle's age,
        // which starts their tracks at its birth.
        SParticleDrawContext nested;
        nested.world = m;
        nested.multiplyColour = multiply;
        nested.addColour = add;
        nested.alpha = alpha;
        for (const std::unique_ptr<CEmitterInstance>& sub : subEmitters)
            if (!sub->BuildDrawItems(ageFrames, true, owner, effect, camera, nested, batches, models)) return false;
        return true;
    }
    default: return true;
    }
}

// Works from the emitter's tracks at t, not from the particle's own position or age. An unknown
// emitter index yields the default record.
SParticleCameraRecord CParticle::BuildCamera(float t, const SParticleOwner& owner, const CParticleEffect& effect) const {
    SParticleCameraRecord record;
    const SParticleEmitterDef* d = effect.GetEmitter(emitterIndex);
    if (!d) return record;
    const Vector3 p = EvaluatePositionTrack(*d, t).Position();
    Vector3 turned;
    // Only the x scale of the owner counts. With a track position of (0,0,10), a scale of 2, no
    // rotation and the owner at (5,0,0), the eye lands at (5,0,20).
    Scale(p, owner.scale.x).TransformCoord(owner.rotation, turned);
    record.eye = Add(owner.position, turned);
    const Matrix4 r0 = EulerToRotationMatrix(-owner.angles.x, -owner.angles.y, -owner.angles.z);
    Matrix4 view;
    const SParticleEmitterDef* target = effect.GetEmitter(targetEmitterIndex);
    // Aims at the target under the same conditions as posture 4 of GetOrientation; otherwise the
    // rotation track decides.
    if (d->postureType == 4 && target && targetEmitterIndex != emitterIndex) {
        // Both positions are plain track positions, before the owner's scale and rotation; the
        // owner's angles come in through r0. For f = (0,0,1) the axes are r = (1,0,0) and u =
        // (0,1,0).
        const Vector3 f = UnitVector(Subtract(EvaluatePositionTrack(*target, t).Position(), p));
        const Vector3 r = UnitVector(Cross(Vector3{0.0f, 1.0f, 0.0f}, f));
        const Vector3 u = Cross(f, r);
        // The three as columns.
        Matrix4 columns = Rows(r, u, f);
        columns.Transpose(columns);
        view = Product(r0, columns);
    } else {
        view = Product(r0, EvaluateRotationTrackMatrix(*d, t));
    }
    view.ToQuaternion(record.orientation);
    return record;
}

bool CEmitterInstance::BuildDrawItems(float t, bool shown, const SParticleOwner& owner, const CParticleEffect& effect,
                                      const SParticleCamera& camera, const SParticleDrawContext& context,
                                      CParticleBatchList& batches, SParticleModelFrame* models) {
    // Without particles of its own the emitter returns before its copies are reached.
    if (particles.empty()) return true;
    const SParticleEmitterDef* d = effect.GetEmitter(emitterIndex);
    if (!d) return true;
    const float local = GetLocalTime(t);
    // A private copy takes this emitter's colour tracks. The copies below get the untouched
    // context and the unconverted time, because each call applies its own tracks and local time;
    // passing these on would apply them twice.
    SParticleDrawContext own = context;
    ApplyEmitterColorTracks(*d, own, local);
    SEmitterPositionCache positions;
    for (const std::unique_ptr<CParticle>& particle : particles)
        if (!particle->BuildDrawItems(local, shown, owner, effect, camera, own, batches, positions, models))
            return false;
    for (const std::unique_ptr<CEmitterInstance>& copy : copies)
        if (!copy->BuildDrawItems(t, shown, owner, effect, camera, context, batches, models)) return false;
    return true;
}

bool CreateTopLevelEmitters(SParticleBuild& build, std::vector<std::unique_ptr<CEmitterInstance>>& topLevel) {
    // An effect of 16,384 emitters, each naming a texture of its own that
    // is not there, raised 16,384 notices a build.
    const CFileReportScope reports(build.effect->GetName());
    // All or nothing: the old instances go first, and a failed Create empties the list again, so
    // callers never see a partial set.
    topLevel.clear();
    topLevel.reserve(static_cast<size_t>(build.effect->GetEmitterCount()));
    for (int32_t i = 0; i < build.effect->GetEmitterCount(); ++i) {
        auto instance = std::make_unique<CEmitterInstance>();
        if (!instance->Create(i, build)) {
            topLevel.clear();
            return false;
        }
        topLevel.push_back(std::move(instance));
    }
    return true;
}

bool BuildTopLevelDrawItems(const std::vector<std::unique_ptr<CEmitterInstance>>& topLevel, float t,
                            const SParticleOwner& owner, const CParticleEffect& effect, const SParticleCamera& camera,
                            CParticleBatchList& batches, SParticleModelFrame* models) {
    const SParticleDrawContext context;
    // Fetched once for the whole pass, as the answer depends on chains of parents.
    const std::vector<uint8_t> shown = effect.ShownEmitters();
    for (const std::unique_ptr<CEmitterInstance>& emitter : topLevel) {
        const int32_t index = emitter->GetEmitterIndex();
        // Hidden emitters are still visited with a false flag, so that their particles clear the
        // visible flag left from an earlier frame.
        const bool isShown = index >= 0 && static_cast<size_t>(index) < shown.size() && shown[static_cast<size_t>(index)];
        if (!emitter->BuildDrawItems(t, isShown, owner, effect, camera, context, batches, models)) return false;
    }
    return true;
}

// The first camera particle in list order whose keys span t, the last key excluded, wins at once.
// Failing that, the camera that ended latest is held, a tie going to the later first key and then
// to the one found first. With cameras over 0 to 30 and 30 to 60, t = 30 and t = 70 both pick the
// second. Cameras that have not started are skipped; null when none is left.
const CParticle* SelectCameraParticle(const std::vector<std::unique_ptr<CEmitterInstance>>& topLevel, float t) {
    const CParticle* best = nullptr;
    for (const std::unique_ptr<CEmitterInstance>& instance : topLevel) {
        for (const std::unique_ptr<CParticle>& particle : instance->particles) {
            const SParticleEmitterDef& d = particle->Def();
            if (d.kind != kEmitterCamera) continue;
            const float first = static_cast<float>(d.GetFirstPositionKeyFrame());
            const float last = static_cast<float>(d.GetLastPositionKeyFrame());
            if (t < first) continue;
            if (t < last) return particle.get();
            if (!best) {
                best = particle.get();
                continue;
            }
            const int32_t bestLast = best->Def().GetLastPositionKeyFrame();
            const int32_t bestFirst = best->Def().GetFirstPositionKeyFrame();
            if (d.GetLastPositionKeyFrame() > bestLast ||
                (d.GetLastPositionKeyFrame() == bestLast && d.GetFirstPositionKeyFrame() > bestFirst))
                best = particle.get();
        }
    }
    return best;
}

}  // namespace varrowengine
