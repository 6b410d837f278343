// Emitter instances and their particles. An emitter instance creates its
// whole population when the view is built: nothing spawns later, time alone
// decides which particles live. Each instance draws from a generator of its
// own seeded with the emitter's seed, so a build is reproducible and the
// loop copies of an emitter repeat its particles exactly, shifted in time.
//
// Apart from the own clock of independent particles, a particle's position
// is a function of its drawn values and the time (the motion law below): a
// script may set the time backwards or forwards freely.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/math3d.h"
#include "foundation/shift_rand.h"
#include "scene3d/particles/particle_billboard.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/particles/particle_model.h"

namespace varrowengine {

class CEmitterInstance;
class CParticleSceneBudget;
class CGameTextureCache;
class CInstance;
class CResourceManager;
struct SLineRecord;
struct SParticleDrawContext;

// A view may hold at most this many particles, and so may the views of one
// scene together, and those of all the app's scenes twice as many (see
// CParticleSceneBudget); one emitter with its loop copies at most
// kMaxEmitterParticles. Sub-emitters nest at most kMaxEmitterDepth deep. Every live particle is placed, written and drawn
// each frame: a few hundred bytes of effect text stating 65,536 of them
// cost the game about 0.2 s a frame and 262,144 about a second, while
// 16,384 play 48 frames in about a second, as many as the flat player's
// slots.
inline constexpr int32_t kMaxEmitterParticles = 8192;
inline constexpr int32_t kMaxViewParticles = 16384;
inline constexpr int32_t kMaxEmitterDepth = 8;
// Emitter instances of a view (copies and sub-emitters included): emitters
// of no particles cost nothing else.
inline constexpr int64_t kMaxViewInstances = 262144;
// A model particle poses a skeleton and a drawable of its own, about 340
// bytes a bone and 170 a mesh of its model, each posed every frame: a view's
// model particles, and those of a scene's views together, hold at most this
// many bones and meshes (a model counts at least one), the particles past it
// shown without their model. 8,192 particles of a 256-bone model made 720
// MB; at this bound a view costs about 95 MB and 11 ms a frame.
inline constexpr int64_t kMaxViewModelUnits = int64_t{1} << 18;

// What one view build shares among the emitter instances it creates.
struct SParticleBuild {
    const CParticleEffect* effect = nullptr;
    // Null: billboards get no textures (a build without a renderer).
    CGameTextureCache* textures = nullptr;
    // Null (or no textures): model particles are simulated without their
    // models.
    CResourceManager* resources = nullptr;
    // The renderer's choice of material bindings for the models' meshes.
    int32_t bindingOption = 0;
    // Particles and emitter instances made so far in the view, and the
    // particles it may make: its scene's other views hold the rest.
    int32_t particles = 0;
    int32_t particleRoom = kMaxViewParticles;
    int64_t instances = 0;
    // Emitter indexes on the way from the view down to the instance being
    // built: a reference back to one of them would never end.
    std::vector<int32_t> chain;
    bool limitReported = false;
    // The scene's budget the view took its room from: its notices are
    // shown once for the scene, not once for each of its views. Null for
    // none.
    CParticleSceneBudget* sceneBudget = nullptr;
    // Bones and meshes of the model particles made so far in the view, and
    // those it may make.
    int64_t modelUnits = 0;
    int64_t modelUnitRoom = kMaxViewModelUnits;
    bool modelLimitReported = false;
    // The texture frames of each billboard emitter, found once per build
    // and shared by its particles.
    std::unordered_map<int32_t, SParticleBillboard> billboards;
    // A missing texture is reported once for its name (the build's file
    // report scope tells the first few names).
    std::unordered_set<std::string> missingTextures;
    // Each emitter's definition as it is at the build, copied once and
    // shared by all its instances: loop copies, up to the view's instance
    // limit, each held a copy of their own with all its key tracks.
    std::unordered_map<int32_t, std::shared_ptr<const SParticleEmitterDef>> definitions;

    // The effect's FindEmitterByName: every particle asks for its goal and
    // target.
    int32_t FindEmitterByName(const std::string& name) const { return effect->FindEmitterByName(name); }

    bool LoadTextures(int32_t emitterIndex);
    // Charges one particle of the emitter's model (path) against the view's
    // model units; false, saying so once, when it would pass them. A model
    // that does not load is charged nothing, its particle failing as before.
    bool ChargeModel(const SParticleEmitterDef& def, const std::string& path);
    // Null when the effect has no such emitter.
    std::shared_ptr<const SParticleEmitterDef> Definition(int32_t emitterIndex);
    // Null when none were loaded for the emitter.
    const SParticleBillboard* FindTextures(int32_t emitterIndex) const;
};

// What the owning model instance gives the simulation each frame.
struct SParticleOwner {
    // The instance's world matrix (base × scale × rotation × position).
    Matrix4 world;
    Matrix4 rotation;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    // Position and rotation angles (degrees), for the camera.
    Vector3 position;
    Vector3 angles;
    // The instance's colours and edge switch, for model particles.
    Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 addColour;
    bool drawEdge = false;
    // The instance its link 0 names: emitters follow its bones, bone
    // drivers move them. Null for none.
    std::shared_ptr<CInstance> parent;
    // While a pass of updates runs over an effect's emitters: set when a bone
    // driver has moved a bone of the parent and its matrices are not yet
    // worked out again. They are, once, before the next emitter reads them
    // and at the pass's end (SettleParentBones), where each driver worked
    // out every bone of the skeleton, so that n drivers over a skeleton of
    // m bones cost n m a frame. Null: each driver works them out at once.
    bool* parentBonesStale = nullptr;

    SParticleOwner() {
        world.SetIdentity();
        rotation.SetIdentity();
    }
};

// The owner's values as the instance has them now.
SParticleOwner MakeParticleOwner(CInstance& instance);
// The parent's matrices worked out if a bone driver of the pass left them
// stale.
void SettleParentBones(const SParticleOwner& owner);

// The renderer's camera vectors, for camera-facing particles and the depth
// sort.
struct SParticleCamera {
    Vector3 eye;
    Vector3 up{0.0f, 1.0f, 0.0f};
    Vector3 right{1.0f, 0.0f, 0.0f};
};

// What a camera emitter supplies: the orientation, then the eye.
struct SParticleCameraRecord {
    Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 eye;
};

// The emitter's position at one time, evaluated once for the particles of
// an instance that share the time and the definition (the depth sort key).
struct SEmitterPositionCache {
    const SParticleEmitterDef* def = nullptr;
    float time = 0.0f;
    Vector3 position;

    Vector3 At(const SParticleEmitterDef& d, float c);
};

class CParticle {
public:
    CParticle();
    ~CParticle();
    CParticle(const CParticle&) = delete;
    CParticle& operator=(const CParticle&) = delete;

    // Particle i of n of the emitter: its spawn time, drawn values and, by
    // kind, its textures or sub-emitters. False for an unknown kind or a
    // sub-emitter that cannot be made.
    bool Init(int32_t emitterIndex, int32_t i, int32_t n, math::CShiftRand& rng,
              const std::shared_ptr<const SParticleEmitterDef>& definition, SParticleBuild& build);

    // ---- the motion law (stateless in the time c)

    // Normalised age at c: 0 to 1; 0 when the particle has no life span.
    float GetAge(float c) const;
    // Distance covered along the direction, the extra distance of the curve
    // and the fall at c.
    Vector3 GetDisplacement(float c) const;
    // Alpha factor at an age of ageFrames frames since the spawn frame.
    float GetFade(float ageFrames) const;
    // The particle's position at c before the emitter's transform, by link
    // type; parent is the transform of a nested emitter's particle.
    Vector3 GetLocalPosition(float c, const Matrix4& parent) const;
    // Scale and rotation at c by kind (instanceScale: the owner's).
    Matrix4 GetLocalTransform(float c, const Vector3& instanceScale) const;
    // The clock of a particle that lives on its own after its spawn: t the
    // emitter's time, dt the step, loopLength the effect's loop; the
    // emitter's transform E is captured at the spawn.
    float AdvanceIndependentTime(float t, float dt, int32_t loopLength, const Matrix4& emitterTransform);
    // Positions of the frame at the emitter's time t.
    void Update(float t, const SParticleOwner& owner, const CParticleEffect& effect, float dt, const Matrix4& parent,
                const Matrix4& emitterTransform, bool outlines);
    // Alive at the particle's time c (always, without a life span).
    bool IsAliveAt(float c) const;
    // The orientation at c by posture type.
    Matrix4 GetOrientation(float c, const SParticleOwner& owner, const CParticleEffect& effect,
                           const SParticleCamera& camera) const;
    // The particle's quad (billboards), posed model or its sub-emitters'
    // items at the emitter's time t. Models are posed only with a model
    // frame; false when one cannot be.
    bool BuildDrawItems(float t, bool shown, const SParticleOwner& owner, const CParticleEffect& effect,
                        const SParticleCamera& camera, const SParticleDrawContext& context,
                        CParticleBatchList& batches, SEmitterPositionCache& positions,
                        SParticleModelFrame* models = nullptr);
    // Device objects of its billboard textures, its model or its
    // sub-emitters, on the main thread.
    bool FinishGpuObjects(IGraphEngine* device);
    // The camera of a camera emitter's particle at the instance's frame t.
    SParticleCameraRecord BuildCamera(float t, const SParticleOwner& owner, const CParticleEffect& effect) const;

    const SParticleEmitterDef& Def() const { return *def; }

    int32_t emitterIndex = -1;
    // The emitter's definition as it was when the instance was built,
    // shared by the particles of one instance.
    std::shared_ptr<const SParticleEmitterDef> def;
    bool visible = false;
    float sizeStart = 1.0f;
    float sizeEnd = 1.0f;
    Vector3 sizeXYZStart{1.0f, 1.0f, 1.0f};
    Vector3 sizeXYZEnd{1.0f, 1.0f, 1.0f};
    bool animateSize[4] = {true, true, true, true};
    Vector3 offset;
    Vector3 spawnPosition;
    Vector3 spawnOffset;
    float spawnFrame = 0.0f;
    float deathFrame = 0.0f;
    int32_t lifetime = 0;
    Vector3 direction;
    Vector3 pathTangent;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float moveDistance = 0.0f;
    float moveCurveExponent = 1.0f;
    float rotationXStart = 0.0f, rotationXEnd = 0.0f;
    float rotationYStart = 0.0f, rotationYEnd = 0.0f;
    float rotationZStart = 0.0f, rotationZEnd = 0.0f;
    bool animateRotation[3] = {true, true, true};
    float fadeInFrames = 0.0f;
    float fadeOutFrames = 0.0f;
    int32_t goalEmitterIndex = -1;
    int32_t targetEmitterIndex = -1;
    Vector3 worldPosition;
    float localTime = 0.0f;
    Matrix4 spawnMatrix;
    float age = 0.0f;
    Vector3 motionDirection;
    SParticleBillboard billboard;
    // A model particle's model; null for other kinds and without a model.
    std::unique_ptr<CParticleModel> model;
    std::vector<std::unique_ptr<CEmitterInstance>> subEmitters;

private:
    void Randomise(int32_t i, int32_t n, math::CShiftRand& rng);
    bool CreateSubEmitters(SParticleBuild& build);
};

class CEmitterInstance {
public:
    CEmitterInstance();
    ~CEmitterInstance();
    CEmitterInstance(const CEmitterInstance&) = delete;
    CEmitterInstance& operator=(const CEmitterInstance&) = delete;

    // The instance and its loop copies.
    bool Create(int32_t index, SParticleBuild& build);
    // The particles of this instance alone, seeded anew; count is how many
    // of the definition's particles to make (after the limits).
    bool Init(int32_t index, int32_t count, SParticleBuild& build);

    // The instance's own time: inside a loop window, shifted by the copy's
    // offset and wrapped into the window.
    float GetLocalTime(float t) const;
    // Advances the instance, its particles and its copies to time t.
    void Update(float t, const SParticleOwner& owner, const CParticleEffect& effect, float dt, const Matrix4& parent);
    // Pulls particles with a goal toward the goal emitter's position of
    // this update, by their age.
    void ApplyGoals(const std::vector<std::unique_ptr<CEmitterInstance>>& topLevel);

    // The draw items of the instance's live particles, then of its copies;
    // posed models go to the model frame's list. False when a model cannot
    // be posed.
    bool BuildDrawItems(float t, bool shown, const SParticleOwner& owner, const CParticleEffect& effect,
                        const SParticleCamera& camera, const SParticleDrawContext& context,
                        CParticleBatchList& batches, SParticleModelFrame* models = nullptr);
    // The device objects of its particles (billboard textures and models),
    // its sub-emitters and its copies, on the main thread after a build.
    // False at the first failure.
    bool FinishGpuObjects(IGraphEngine* device);
    // Some model particle here, in a sub-emitter or in a copy has a bounding
    // sphere.
    bool HasBoundingSphere() const;

    // The debug lines of a selected emitter at t and of its particles'
    // outlines (those the last draw-item pass made visible), then its
    // copies'. viewDirection: what the motion arrows are drawn across.
    bool DrawGizmos(float t, std::vector<SLineRecord>& list, const CParticleEffect& effect,
                    const Vector3& viewDirection) const;

    int32_t GetEmitterIndex() const { return emitterIndex; }
    // Particles here, in the copies and in sub-emitters, all the way down.
    int64_t CountParticles() const;

    std::vector<std::unique_ptr<CParticle>> particles;
    int32_t emitterIndex = -1;
    float loopOffset = 0.0f;
    int32_t loopStart = -1;
    int32_t loopEnd = -1;
    std::vector<std::unique_ptr<CEmitterInstance>> copies;
    Vector3 worldPosition;
};

// One instance for each emitter of the build's effect, in its order, as a
// view holds them. False at the first that cannot be built, with none kept.
bool CreateTopLevelEmitters(SParticleBuild& build, std::vector<std::unique_ptr<CEmitterInstance>>& topLevel);

// The draw items of every top-level instance at t, each told whether its
// emitter is shown; false at the first that fails.
bool BuildTopLevelDrawItems(const std::vector<std::unique_ptr<CEmitterInstance>>& topLevel, float t,
                            const SParticleOwner& owner, const CParticleEffect& effect, const SParticleCamera& camera,
                            CParticleBatchList& batches, SParticleModelFrame* models = nullptr);

// The camera emitter's particle that supplies the camera at t: the first
// whose keys still run, else the one whose keys ended last; null for none.
const CParticle* SelectCameraParticle(const std::vector<std::unique_ptr<CEmitterInstance>>& topLevel, float t);

}  // namespace varrowengine
