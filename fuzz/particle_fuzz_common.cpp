/*
 * Builds the emitters of a loaded effect into one list of top instances, then drives that list
 * through simulation, drawing, camera and gizmo code. The creation step shares a single build
 * record, so the particle limit is checked over the whole effect. Frames must be handed out before
 * the draw items are built, and the list sorted before its records are read. An exceeded limit or
 * a wrong frame index aborts, while most other results are discarded because only running the code
 * matters.
 */
#include "particle_fuzz_common.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "scene3d/data/game_texture.h"
#include "scene3d/particles/emitter_tracks.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_gizmos.h"

namespace particlefuzz {

namespace {

// Particles sit in a tree: an instance has its own particles, each of these may have sub-emitters,
// and the instance may have copies. Both branches recurse, so every billboard ends up with exactly
// one frame, the same shared texture.
void GiveFrames(const varrowengine::CEmitterInstance& instance, const std::shared_ptr<varrowengine::CGameTexture>& frame) {
    for (const auto& particle : instance.particles) {
        particle->billboard.frames = {frame};
        for (const auto& sub : particle->subEmitters) GiveFrames(*sub, frame);
    }
    for (const auto& copy : instance.copies) GiveFrames(*copy, frame);
}

}  // namespace

void PlayEffect(varrowengine::CParticleEffect& effect) {
    int32_t first = 0, last = 0;
    effect.GetFrameRange(first, last);
    varrowengine::SParticleBuild build;
    build.effect = &effect;
    std::vector<std::unique_ptr<varrowengine::CEmitterInstance>> top;
    for (int32_t i = 0; i < effect.GetEmitterCount(); ++i) {
        (void)effect.IsEmitterShown(i);
        auto instance = std::make_unique<varrowengine::CEmitterInstance>();
        // An emitter that cannot be created is dropped, so a position in top may differ from the
        // emitter's index. Later code asks the instance for its index instead.
        if (!instance->Create(i, build)) continue;
        top.push_back(std::move(instance));
    }
    // The limit is tested twice: first on the builder's own tally, then on a count of the
    // instances that were kept. The second sum is 64-bit so that it cannot wrap and hide an
    // excess.
    if (build.particles > varrowengine::kMaxViewParticles) std::abort();
    int64_t total = 0;
    for (const auto& instance : top) total += instance->CountParticles();
    if (total > varrowengine::kMaxViewParticles) std::abort();
    varrowengine::SParticleOwner owner;
    Matrix4 identity;
    identity.SetIdentity();
    // With a range of 0 to 60 the times are 0, 0, 30, 60, 1 and -5, giving steps of 0, 0, 30, 30,
    // -59 and -6. This covers a zero step as well as backward ones.
    const float times[] = {0.0f, static_cast<float>(first), static_cast<float>(last) * 0.5f, static_cast<float>(last),
                           1.0f, -5.0f};
    float previous = 0.0f;
    for (const float t : times) {
        for (const auto& instance : top) instance->Update(t, owner, effect, t - previous, identity);
        // Goals get the whole list, so all instances are moved to time t first. Merging the loops
        // would let some see others still at the previous time.
        for (const auto& instance : top) instance->ApplyGoals(top);
        previous = t;
    }
    // Every emitter selected: the gizmos read the keys, ranges and angles of
    // the definitions and the particles' quads and motion.
    for (int32_t i = 0; i < effect.GetEmitterCount(); ++i) {
        effect.GetEmitter(i)->showGizmo = true;
        effect.GetEmitter(i)->showParticleOutlines = true;
    }
    const auto frame = std::make_shared<varrowengine::CGameTexture>();
    for (const auto& instance : top) GiveFrames(*instance, frame);
    varrowengine::SParticleCamera camera;
    camera.eye = Vector3{0.0f, 0.0f, -10.0f};
    varrowengine::CParticleBatchList list;
    const float middle = static_cast<float>(last) * 0.5f;
    // The clock was left at -5, so for a last frame of 60 this is a step of 35 to frame 30.
    for (const auto& instance : top) instance->Update(middle, owner, effect, middle - previous, identity);
    for (const auto& instance : top)
        (void)instance->BuildDrawItems(middle, effect.IsEmitterShown(instance->GetEmitterIndex()), owner, effect, camera,
                                       varrowengine::SParticleDrawContext{}, list);
    list.Sort();
    std::vector<uint8_t> vertices(varrowengine::kBillboardQuadVertices * varrowengine::kBillboardVertexBytes);
    for (const varrowengine::SParticleBillboard* record : list.GetRecords()) {
        // Each billboard was given a single frame, so 0 is the only valid index.
        if (record->frameIndex != 0) std::abort();
        record->WriteVertices(vertices.data());
    }
    // The selection may give null, in which case no camera is built.
    if (const varrowengine::CParticle* particle = varrowengine::SelectCameraParticle(top, 3.0f))
        (void)particle->BuildCamera(3.0f, owner, effect);
    varrowengine::LineList lines;
    (void)varrowengine::AppendEmitterGizmos(top, middle, effect, identity, lines);
    for (const auto& def : effect.GetEmitters()) {
        (void)varrowengine::EvaluateRotationTrack(def, 3.0f);
        varrowengine::SParticleDrawContext context;
        varrowengine::ApplyEmitterColorTracks(def, context, 3.0f);
    }
}

}  // namespace particlefuzz
