/*
 * Simulates and draws one instance's copy of a shared particle effect, and holds its share of the
 * scene's budget until Reset. BuildFrom makes the emitters, and FinishGpuObjects then sets
 * m_ready; before that, the per-frame steps succeed without doing anything. In a frame,
 * BuildCamera may step the emitters first, and Update steps them unless that was already done for
 * the same state. MakeFrame then gathers quads into m_batches and models into m_placements, and
 * FinishFrame turns those into sorted drawables, an uploaded buffer, bounds, sound and gizmo
 * lines. Draw and DrawShadow only submit what FinishFrame left.
 */
#include "scene3d/particles/particle_effect_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/float_to_int.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/particles/particle_gizmos.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/scene/instance.h"
#include "sound/sound_engine.h"

namespace varrowengine {

namespace {

// Sound positions are milliseconds of the frame at 30 frames a second.
constexpr float kSoundMsPerFrame = 33.333332f;
// The largest finite float: no frame number exceeds it, so the first PlaySound after a Reset
// starts the sound.
constexpr float kNoSoundYet = 3.4028235e38f;

class CSoundEngineOutput final : public IParticleSoundOutput {
public:
    void ConfigureSet(int32_t set, int32_t interval, bool overlap) override {
        murrin::ConfigureMultiChannelSet(set, interval, overlap);
    }
    void PlayMemory(int32_t set, const void* data, int32_t size, uint32_t startMs) override {
        // The engine and its player are looked up at each call, since either may be absent; the
        // sound is then dropped.
        murrin::CMurrinSoundEngine* engine = murrin::GetSoundEngine();
        if (murrin::CSoundPlayer* player = engine ? engine->Player() : nullptr)
            player->PlayMemoryMulti(set, data, size, startMs);
    }
};

// Every effect the engine loads is made by the particle module's maker.
const CParticleEffect* EffectOf(const CInstance& instance, std::shared_ptr<IParticleEffect>& hold) {
    // The caller's hold keeps the effect alive while it uses the raw pointer returned here. The
    // result is null for an instance without an effect or with another implementation of the
    // interface.
    hold = instance.GetParticleEffect();
    return dynamic_cast<const CParticleEffect*>(hold.get());
}

}  // namespace

// The app's share is twice what a scene's views hold.
static_assert(CParticleSceneBudget::kAppParticles == 2 * kMaxViewParticles);
static_assert(CParticleSceneBudget::kAppModelUnits == 2 * kMaxViewModelUnits);

IParticleSoundOutput& SoundEngineParticleOutput() {
    static CSoundEngineOutput output;
    return output;
}

// The output is kept as a plain pointer, so one passed in must outlive the view.
CParticleEffectView::CParticleEffectView(IParticleSoundOutput* sound)
    : m_soundOutput(sound ? sound : &SoundEngineParticleOutput()) {}

CParticleEffectView::~CParticleEffectView() { Reset(); }

// Reset comes first because the held amounts belong to the old budget; after the swap they would
// be given to the wrong one. The view is empty afterwards and has to be built again.
void CParticleEffectView::SetSceneBudget(std::shared_ptr<CParticleSceneBudget> budget) {
    Reset();
    m_sceneBudget = std::move(budget);
}

void CParticleEffectView::Reset() {
    if (m_sceneBudget) {
        m_sceneBudget->GiveParticles(m_heldParticles);
        m_sceneBudget->GiveModelUnits(m_heldModelUnits);
    }
    // Zeroed once given back, so that a second Reset, such as the destructor's, returns nothing
    // twice.
    m_heldParticles = 0;
    m_heldModelUnits = 0;
    m_sound.Reset();
    m_lastSoundTime = kNoSoundYet;
    m_bounds = CSphereVolume();
    m_lines.reset();
    m_name.clear();
    m_drawables.clear();
    m_placements.clear();
    m_emitters.clear();
    m_batches.Release();
    // A null here makes IsBuiltFrom false for every effect.
    m_builtFrom = nullptr;
    m_effectRevision = -1;
    m_hasCamera = false;
    m_cameraStep = SCameraStep();
    m_ready = false;
}

// A null or foreign effect also empties the view, so the previous effect does not stay on show
// after a failed build.
bool CParticleEffectView::Build(const std::shared_ptr<IParticleEffect>& effect, CGameTextureCache& textures,
                                CResourceManager& manager, int32_t bindingOption) {
    const auto* particles = dynamic_cast<const CParticleEffect*>(effect.get());
    if (!particles) {
        Reset();
        return false;
    }
    return BuildFrom(*particles, &textures, &manager, bindingOption);
}

bool CParticleEffectView::BuildFrom(const CParticleEffect& effect, CGameTextureCache* textures,
                                    CResourceManager* resources, int32_t bindingOption) {
    Reset();
    SParticleBuild build;
    build.effect = &effect;
    build.textures = textures;
    build.resources = resources;
    build.bindingOption = bindingOption;
    // Takes up to a whole view's maximum before the emitters are made, because what they need is
    // known only afterwards. If 1,000 particles are granted and 300 used, 700 go back below and
    // 300 stay held until Reset.
    if (m_sceneBudget) {
        m_heldParticles = m_sceneBudget->TakeParticles(kMaxViewParticles, kMaxViewParticles);
        m_heldModelUnits = m_sceneBudget->TakeModelUnits(kMaxViewModelUnits, kMaxViewModelUnits);
        build.particleRoom = static_cast<int32_t>(m_heldParticles);
        build.modelUnitRoom = m_heldModelUnits;
        build.sceneBudget = m_sceneBudget.get();
    }
    const bool created = CreateTopLevelEmitters(build, m_emitters);
    // Settled before the result is looked at, so a failed build also returns what it did not use.
    if (m_sceneBudget) {
        // What the build did not use goes back for the scene's other views.
        const int64_t particles = std::min<int64_t>(build.particles, m_heldParticles);
        // The smaller of the two keeps the amount given back from going negative: with 100 units
        // held and 120 counted, 100 stay held and 0 return.
        const int64_t units = std::min(build.modelUnits, m_heldModelUnits);
        m_sceneBudget->GiveParticles(m_heldParticles - particles);
        m_sceneBudget->GiveModelUnits(m_heldModelUnits - units);
        m_heldParticles = particles;
        m_heldModelUnits = units;
    }
    if (!created) return false;
    m_sound = effect.GetSound();
    m_name = effect.GetName();
    m_effectRevision = effect.GetRevision();
    m_builtFrom = &effect;
    m_hasCamera = std::any_of(effect.GetEmitters().begin(), effect.GetEmitters().end(),
                              [](const SParticleEmitterDef& def) { return def.kind == kEmitterCamera; });
    return true;
}

// m_builtFrom is compared as an address and never followed, so it may outlive its effect. The
// revision tells apart two states of one object at the same address.
bool CParticleEffectView::IsBuiltFrom(const IParticleEffect& effect) const {
    const auto* particles = dynamic_cast<const CParticleEffect*>(&effect);
    return particles && particles == m_builtFrom && particles->GetRevision() == m_effectRevision;
}

bool CParticleEffectView::FinishGpuObjects(IGraphEngine* device) {
    for (const std::unique_ptr<CEmitterInstance>& instance : m_emitters)
        if (!instance->FinishGpuObjects(device)) return false;
    m_ready = true;
    return true;
}

bool CParticleEffectView::Update(float frame, CInstance& instance) {
    m_placements.clear();
    if (!m_ready) return true;
    std::shared_ptr<IParticleEffect> hold;
    const CParticleEffect* effect = EffectOf(instance, hold);
    if (!effect) return false;
    // Negative when the motion jumps back: from frame 60 to frame 0 it is -60. The time is stored
    // before the early return below, so the next step counts from this frame even when BuildCamera
    // did the work.
    const float dt = frame - m_lastTime;
    m_lastTime = frame;
    SParticleOwner owner = MakeParticleOwner(instance);
    // Taking the record also clears it, so one camera step can stand in for one Update at most.
    const SCameraStep cameraStep = std::exchange(m_cameraStep, SCameraStep());
    // BuildCamera has already stepped the emitters for this frame, parent and world matrix; a
    // second step would simulate the frame twice. The matrices are compared byte by byte, so any
    // difference at all leads to a fresh step.
    if (cameraStep.made && cameraStep.t == frame && cameraStep.parent == owner.parent.get() &&
        std::memcmp(&cameraStep.world, &owner.world, sizeof(Matrix4)) == 0)
        return true;
    // The emitters share this flag through the owner, and SettleParentBones acts after the last of
    // them. It lives on the stack, so the owner must not be kept beyond this call.
    bool parentBonesStale = false;
    owner.parentBonesStale = &parentBonesStale;
    const Matrix4 parent = IdentityMatrix4();
    for (const std::unique_ptr<CEmitterInstance>& emitter : m_emitters)
        emitter->Update(frame, owner, *effect, dt, parent);
    SettleParentBones(owner);
    return true;
}

bool CParticleEffectView::BuildFrame(CInstance& instance, const Vector3& eye, const Vector3& up, const Vector3& right,
                                     const Matrix4& viewMatrix, float elapsedMs, IGraphEngine* device) {
    return MakeFrame(instance, eye, up, right, viewMatrix, elapsedMs, device) && FinishFrame(instance);
}

bool CParticleEffectView::MakeFrame(CInstance& instance, const Vector3& eye, const Vector3& up, const Vector3& right,
                                    const Matrix4& viewMatrix, float elapsedMs, IGraphEngine* device) {
    if (!m_ready) return true;
    m_batches.Clear();
    m_drawables.clear();
    m_placements.clear();
    const float t = instance.GetMotion().frame;
    std::shared_ptr<IParticleEffect> hold;
    const CParticleEffect* effect = EffectOf(instance, hold);
    if (!effect) return false;
    // Goals are applied to every emitter before the first draw item is built, so no item is made
    // while another emitter's goal is still pending.
    for (const std::unique_ptr<CEmitterInstance>& emitter : m_emitters) emitter->ApplyGoals(m_emitters);
    const SParticleOwner owner = MakeParticleOwner(instance);
    SParticleCamera camera;
    camera.eye = eye;
    camera.up = up;
    camera.right = right;
    // Kept as a member because FinishFrame needs the same device, view matrix and budget.
    m_modelFrame = SParticleModelFrame();
    m_modelFrame.drawables = &m_drawables;
    m_modelFrame.viewMatrix = viewMatrix;
    m_modelFrame.elapsedMs = elapsedMs;
    m_modelFrame.device = device;
    m_modelFrame.boneBudget = m_sceneBudget ? &m_sceneBudget->GetBoneBudget() : nullptr;
    // Only this copy carries the placement list. FinishFrame walks m_placements while it prepares
    // models with m_modelFrame, which must not lead back to the list being walked.
    SParticleModelFrame placing = m_modelFrame;
    placing.placements = &m_placements;
    if (!BuildTopLevelDrawItems(m_emitters, t, owner, *effect, camera, m_batches, &placing)) return false;
    // Sorted before they are counted: quads drawn together are a run.
    m_batches.Sort();
    return true;
}

bool CParticleEffectView::FinishFrame(CInstance& instance) {
    if (!m_ready) return true;
    const float t = instance.GetMotion().frame;
    std::shared_ptr<IParticleEffect> hold;
    const CParticleEffect* effect = EffectOf(instance, hold);
    if (!effect) return false;
    m_drawables.clear();
    for (const SParticleModelPlacement& placed : m_placements)
        if (!placed.model->Prepare(placed.pose, m_modelFrame)) return false;
    IGraphEngine* device = m_modelFrame.device;
    if (!m_batches.PrepareVertexBuffer(device) || !m_batches.Upload()) return false;
    // Larger depths come first, so far models are drawn before near ones. Equal depths keep their
    // order, which stops them swapping from frame to frame.
    std::stable_sort(m_drawables.begin(), m_drawables.end(),
                     [](const IDrawInstance* a, const IDrawInstance* b) { return a->GetDepth() > b->GetDepth(); });
    // Only model drawables count towards the bounds; the quads in m_batches do not. Without any
    // sphere the bounds return to the default instead of keeping the last frame's.
    std::vector<CSphereVolume> spheres;
    for (const IDrawInstance* drawable : m_drawables)
        if (drawable->HasBoundingSphere()) spheres.push_back(*drawable->GetBoundingSphere());
    m_bounds = spheres.empty() ? CSphereVolume() : MergeBoundingSpheres(spheres);
    if (instance.GetMotion().mode != kMotionStopped) PlaySound(t);
    // The selected emitters' gizmos, over everything (no depth test).
    LineList lines;
    if (!AppendEmitterGizmos(m_emitters, t, *effect, m_modelFrame.viewMatrix, lines)) return false;
    if (lines.empty()) {
        m_lines.reset();
        return true;
    }
    if (!m_lines) m_lines = std::make_unique<CLineListView>();
    return m_lines->UpdateLines(lines, Vector4{1.0f, 1.0f, 1.0f, 1.0f}, false, false, device);
}

int64_t CParticleEffectView::FrameDrawWork(const SViewFrame& frame) const {
    const std::vector<SParticleBillboard*>& quads = m_batches.GetRecords();
    double pixels = 0.0;
    int64_t runs = 0;
    for (size_t i = 0; i < quads.size(); ++i) {
        const std::array<Vector3, 4>& corners = quads[i]->corners;
        // The corners are the quad's (-1, 1), (1, 1), (-1, -1) and (1, -1):
        // the first and the last lie across its middle.
        const Vector3 centre{0.5f * (corners[0].x + corners[3].x), 0.5f * (corners[0].y + corners[3].y),
                             0.5f * (corners[0].z + corners[3].z)};
        // The distance to the farthest corner, so the disc covers the whole quad and overstates
        // its area: a 2 by 2 quad has a radius of about 1.41 and a disc of about 6.28 for an area
        // of 4.
        double radius = 0.0;
        for (const Vector3& corner : corners) {
            const double dx = double(corner.x) - centre.x, dy = double(corner.y) - centre.y,
                         dz = double(corner.z) - centre.z;
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        pixels += ScreenDiscPixels(centre, radius, frame);
        // Only neighbours are compared, which relies on MakeFrame having sorted the quads: kinds
        // A, A, B, A count as three runs, but A, A, A, B as two.
        if (i == 0 || !quads[i]->CanMergeWith(*quads[i - 1])) ++runs;
    }
    // 16,384 quads of a viewport near int's end each stay within int64.
    const double units = std::min(pixels / double(kDrawPixelsPerUnit), 0x1p52);
    int64_t work = runs * kDrawMeshWork + 2 * static_cast<int64_t>(quads.size()) + static_cast<int64_t>(units);
    // Each model is drawn as an instance's, in every pass: a view's models
    // may hold 262,144 meshes (4,096 models of 64 took 2.1 s a frame on the
    // headless device).
    for (const SParticleModelPlacement& placed : m_placements)
        if (const CPolyData* data = placed.model->GetPolyData())
            work += ModelDrawWork(*data, placed.pose.world, placed.pose.castsShadow, frame);
    return work;
}

bool CParticleEffectView::HasBoundingSphere() const {
    return std::any_of(m_emitters.begin(), m_emitters.end(),
                       [](const std::unique_ptr<CEmitterInstance>& emitter) { return emitter->HasBoundingSphere(); });
}

// Starts the sound only when time has not moved forward: on the first call, on a jump back or on a
// repeated frame. Frames 0, 1, 2, 0 start it at both zeros and leave it running between.
void CParticleEffectView::PlaySound(float t) {
    if (!m_sound.IsValid()) return;
    const float previous = m_lastSoundTime;
    m_lastSoundTime = t;
    if (t > previous) return;
    m_soundOutput->ConfigureSet(kParticleSoundSet, kParticleSoundInterval, kParticleSoundOverlap);
    // A frame before the start (or no number) starts the sound at its
    // beginning.
    const int32_t ms = common::FloatToInt(t * kSoundMsPerFrame);
    // Playback starts at the matching point in the sound: frame 15 begins about 500 ms in.
    m_soundOutput->PlayMemory(kParticleSoundSet, m_sound->GetBuffer(), m_sound->GetSize(),
                              static_cast<uint32_t>(std::max(ms, 0)));
}

// Returns true and leaves the caller's camera as it was when the view is not ready, the effect has
// no camera emitter or no particle is selected.
bool CParticleEffectView::BuildCamera(CInstance& instance, SParticleCamera& camera) {
    m_placements.clear();
    if (!m_ready) return true;
    std::shared_ptr<IParticleEffect> hold;
    const CParticleEffect* effect = EffectOf(instance, hold);
    if (!effect) return false;
    if (!m_hasCamera) return true;
    const float t = instance.GetMotion().frame;
    SParticleOwner owner = MakeParticleOwner(instance);
    bool parentBonesStale = false;
    owner.parentBonesStale = &parentBonesStale;
    const Matrix4 parent = IdentityMatrix4();
    // The step is measured from m_lastTime without storing the new time; Update does that, and
    // still gets the right step if it has to run the emitters itself.
    for (const std::unique_ptr<CEmitterInstance>& emitter : m_emitters)
        emitter->Update(t, owner, *effect, t - m_lastTime, parent);
    SettleParentBones(owner);
    owner.parentBonesStale = nullptr;
    m_cameraStep = SCameraStep{true, t, owner.world, owner.parent.get()};
    const CParticle* particle = SelectCameraParticle(m_emitters, t);
    if (!particle) return true;
    if (!effect->GetEmitter(particle->emitterIndex)) return false;
    const SParticleCameraRecord record = particle->BuildCamera(t, owner, *effect);
    // The renderer's camera is its eye and the orientation's first two rows.
    Matrix4 orientation;
    record.orientation.ToMatrix(orientation);
    // Identity orientation gives right (1, 0, 0) and up (0, 1, 0).
    camera.eye = record.eye;
    camera.right = Vector3{orientation.m[0][0], orientation.m[0][1], orientation.m[0][2]};
    camera.up = Vector3{orientation.m[1][0], orientation.m[1][1], orientation.m[1][2]};
    return true;
}

// Quads are drawn in the translucent pass alone, and the translucent depth pass draws nothing.
// Models and then gizmo lines are offered every other pass.
bool CParticleEffectView::Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) {
    if (pass == PassTranslucentDepth) return true;
    if (pass == PassTranslucent && !m_batches.Draw(context, device)) return false;
    for (IDrawInstance* drawable : m_drawables)
        if (!drawable->Draw(pass, context, device)) return false;
    return !m_lines || m_lines->Draw(pass, context, device);
}

bool CParticleEffectView::DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) {
    for (IDrawInstance* drawable : m_drawables)
        if (!drawable->DrawShadow(shadowMap, device)) return false;
    return true;
}

// The lowest finite float: in a sort that puts larger depths first, the effect comes last.
float CParticleEffectView::GetDepth() const { return -3.4028235e38f; }

std::unique_ptr<IParticleEffectView> MakeParticleEffectView() { return std::make_unique<CParticleEffectView>(); }

}  // namespace varrowengine
