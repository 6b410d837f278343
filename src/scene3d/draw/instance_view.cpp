/*
 * Turns each scene instance into something that can be drawn and keeps it in step with the
 * instance. A build has three stages: Update stores the input in a pending field and raises a
 * building flag, a job creates the object on the worker or in place, and a later pass through
 * Update finds the flag down and finishes the device side. While a flag is up, the object and its
 * pending input belong to the job. Per frame the list runs BuildAll, EarlyBuild and Prepare, and
 * collecting comes last because Prepare decides which views are left out.
 */
#include "scene3d/draw/instance_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "foundation/format.h"
#include "foundation/worker_queue.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/draw_texts.h"
#include "scene3d/error_report.h"
#include "scene3d/scene/instance.h"

namespace varrowengine {

namespace {

// Null until a maker is set, and then no particle view is built. It is atomic because build jobs
// read it on the worker.
std::atomic<ParticleViewMaker> g_particleViewMaker{nullptr};

bool IsPolyKind(int32_t kind) { return kind == kInstanceModel || kind == kInstanceModelUncombined; }
bool IsMotionKind(int32_t kind) { return kind == kInstanceSkinnedModel || kind == kInstanceSkinnedModelUncombined; }

// A short switch list reads as the given value past its end.
int32_t SwitchAt(const std::vector<int32_t>& switches, size_t index, int32_t missing) {
    return index < switches.size() ? switches[index] : missing;
}

// An option past the end of the list counts as off.
bool OptionOn(const std::vector<int32_t>& options, size_t index) {
    return index < options.size() && options[index] != 0;
}

Vector4 Times(const Vector4& a, const Vector4& b) { return Vector4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
Vector4 Plus(const Vector4& a, const Vector4& b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

}  // namespace

void SetParticleViewMaker(ParticleViewMaker maker) { g_particleViewMaker.store(maker); }
ParticleViewMaker GetParticleViewMaker() { return g_particleViewMaker.load(); }

// ---- CInstanceView

CInstanceView::CInstanceView(CGameTextureCache* textures, thread::CWorkerThreadQueue* queue, bool threadLoading)
    : m_textures(textures), m_queue(queue), m_threadLoading(threadLoading) {}

// Jobs capture this, so none may outlive the view; ReleaseAll settles them before the members go.
CInstanceView::~CInstanceView() { ReleaseAll(); }

// The acquire loads pair with the release stores at the end of the jobs: whoever sees a flag down
// also sees the object the job wrote. An object whose buffers are still being uploaded counts as
// building as well.
bool CInstanceView::IsBuilding() const {
    return m_polyBuilding.load(std::memory_order_acquire) || m_motionBuilding.load(std::memory_order_acquire) ||
           m_billboardBuilding.load(std::memory_order_acquire) || m_particleBuilding.load(std::memory_order_acquire) ||
           m_uploading.load(std::memory_order_acquire);
}

void CInstanceView::WaitForBuilds() {
    if (!m_job.IsValid()) return;
    // Cancel waits for a running job and drops a queued one unrun, also on
    // a stopped queue (the engine's teardown), where waiting would not end.
    if (m_queue) m_queue->Cancel(m_job.Get());
    m_job.Reset();
    // A job dropped unrun does not get to lower its own flag. Left up, the flag would make each
    // later Update return at its first line, and the object would never be built.
    m_polyBuilding.store(false, std::memory_order_release);
    m_motionBuilding.store(false, std::memory_order_release);
    m_billboardBuilding.store(false, std::memory_order_release);
    m_particleBuilding.store(false, std::memory_order_release);
}

void CInstanceView::PurgeTextures() {
    if (m_textures) m_textures->PurgeUnused();
}

// Runs the job on the worker when threaded loading is on and there is a queue, otherwise right
// here before returning. Callers raise their building flag first, because the job lowers it as its
// last act and may finish before Launch returns. Afterwards they test the same condition: with a
// worker they come back in a later frame, without one they call their Update method again to
// collect the result at once.
template <class F>
void CInstanceView::Launch(F job) {
    if (m_threadLoading && m_queue) {
        IWorkerThread* posted = new thread::CWorkerThread<F>(std::move(job));
        // Taken before Post, since the worker may run the job as soon as it is queued;
        // WaitForBuilds needs this reference to cancel it.
        m_job = common::CInterfacePtr<IWorkerThread>(posted, common::kAddRef);
        m_queue->Post(posted);
    } else {
        job();
    }
}

void CInstanceView::ReleaseAll() {
    // Has to come first: a running job writes the objects and reads the pending fields that are
    // cleared below.
    WaitForBuilds();
    m_uploading.store(false, std::memory_order_release);
    m_polyObject.reset();
    m_pendingPoly.Reset();
    m_polyFailed.Reset();
    m_motionObject.reset();
    m_pendingMotion.Reset();
    m_motionFailed.Reset();
    m_shadowSphere.reset();
    m_billboard.reset();
    m_pendingBillboardName.clear();
    m_billboardFailed = false;
    m_particleView.reset();
    m_pendingEffect.reset();
    m_particleName.clear();
    m_particleEffect.reset();
    m_particleFailed.reset();
    m_lineList.reset();
}

// For a view updated on its own: it gets a frame's whole upload allowance, where the list shares
// one allowance among its views.
bool CInstanceView::Update(CInstance& instance, const std::vector<int32_t>& buildOptions,
                           const SViewBuildContext& context) {
    int64_t uploadBudget = context.uploadBytesPerFrame;
    return Update(instance, buildOptions, context, uploadBudget);
}

bool CInstanceView::Update(CInstance& instance, const std::vector<int32_t>& buildOptions,
                           const SViewBuildContext& context, int64_t& uploadBudget) {
    m_visible = instance.visible;
    const int32_t kind = instance.GetKind();
    // Objects, pending input and remembered failures all belong to the old kind, so a change of
    // kind starts from nothing.
    if (kind != m_kind) ReleaseAll();
    bool ok = true;
    switch (kind) {
        case kInstanceModel:
        case kInstanceModelUncombined: ok = UpdatePolyObject(instance, context, uploadBudget); break;
        case kInstanceSkinnedModel:
        case kInstanceSkinnedModelUncombined:
            ok = UpdateMotionObject(instance, buildOptions, context, uploadBudget);
            break;
        case kInstanceBillboard: ok = UpdateBillboard(instance, context); break;
        case kInstanceParticles: ok = UpdateParticleView(instance, context); break;
        // Nothing to build ahead: a line list is made from the instance's lines while the frame is
        // prepared, and the other two have no drawable here.
        case kInstanceNone:
        case kInstanceLights:
        case kInstanceLines: break;
        default: return false;
    }
    if (ok) m_kind = kind;
    return ok;
}

// ---- poly and motion objects' buffers

template <class Object>
bool CInstanceView::ContinueUpload(std::unique_ptr<Object>& object, common::CInterfacePtr<CPolyData>& failed,
                                   EDrawText message, int64_t& uploadBudget) {
    // Carries on with buffers that did not fit into an earlier frame's budget. True also covers an
    // upload that is still unfinished; the caller works out m_uploading again afterwards. False
    // means the object is gone and its model has been remembered as failed.
    if (!object || !m_uploading.load(std::memory_order_relaxed)) return true;
    if (object->ContinueUpload(uploadBudget)) return true;
    m_uploading.store(false, std::memory_order_release);
    // Taken before the object is released, because the message below still needs the model's name.
    failed = object->GetPolyDataRef();
    object.reset();
    ReportError(common::Format(DrawText(message), failed->GetCacheName().c_str()));
    return false;
}

// ---- poly objects

void CInstanceView::BuildPolyObject(CResourceManager* manager, int32_t bindingOption) {
    // Built in a local and handed over only on success, so an empty m_polyObject tells the
    // collecting side that the build failed. m_pendingPoly is left set as the sign that there is a
    // result to collect.
    auto object = std::make_unique<CPolyObject>();
    if (m_pendingPoly.IsValid() && manager && object->Build(m_pendingPoly.Get(), *manager, bindingOption)) {
        m_polyObject = std::move(object);
    }
    // Must stay the last statement: from here on the updating thread may touch the object and the
    // pending model.
    m_polyBuilding.store(false, std::memory_order_release);
}

bool CInstanceView::UpdatePolyObject(CInstance& instance, const SViewBuildContext& context,
                                     int64_t& uploadBudget) {
    // The job owns the object and the pending model until the flag drops, so nothing else may be
    // looked at before this test.
    if (m_polyBuilding.load(std::memory_order_acquire)) return true;
    if (!ContinueUpload(m_polyObject, m_polyFailed, EDrawText::PolyObjectBuildFailed, uploadBudget)) return false;
    // A pending model with the flag down means that a job has finished and its result has not been
    // taken yet. Moving the pointer out makes sure it is taken once.
    if (m_pendingPoly.IsValid()) {
        common::CInterfacePtr<CPolyData> built = std::move(m_pendingPoly);
        // The job leaves out the buffers because they need the device. What they use comes off the
        // shared budget, and the rest follows in later frames through ContinueUpload.
        const bool buffersFailed = m_polyObject && !m_polyObject->BuildBuffers(context.device, &uploadBudget);
        if (!m_polyObject || buffersFailed) {
            // Not tried again for this model. Reported here, on the main
            // thread, so that it is shown now and not with a later notice.
            m_polyObject.reset();
            m_polyFailed = std::move(built);
            ReportError(
                common::Format(DrawText(EDrawText::PolyObjectBuildFailed), m_polyFailed->GetCacheName().c_str()));
            // An object that could not be built is reported and the update goes on; failed buffers
            // end it with false.
            if (buffersFailed) return false;
        }
    }
    // Worked out afresh on each pass, which is also how the flag drops once the last bytes are up.
    m_uploading.store(m_polyObject && !m_polyObject->IsUploaded(), std::memory_order_release);
    // A load on the worker is replacing the model.
    if (instance.IsPolyLoading()) return true;
    common::CInterfacePtr<CPolyData> data = instance.GetPolyData();
    if (!data.IsValid()) {
        m_polyFailed.Reset();
        if (m_polyObject) {
            m_uploading.store(false, std::memory_order_release);
            m_polyObject.reset();
            PurgeTextures();
        }
        return true;
    }
    // The model's address is its identity: the same model needs no work, and one that has failed
    // is not tried again. The remembered reference keeps the failed model alive, so another model
    // cannot turn up at its address.
    if (m_polyObject && m_polyObject->GetPolyData() == data.Get()) return true;
    if (!m_polyObject && m_polyFailed.Get() == data.Get()) return true;
    m_polyFailed.Reset();
    m_uploading.store(false, std::memory_order_release);
    // Released before the purge, since its textures count as used for as long as the object holds
    // them.
    m_polyObject.reset();
    PurgeTextures();
    m_pendingPoly = std::move(data);
    m_polyBuilding.store(true, std::memory_order_release);
    CResourceManager* manager = context.manager;
    const int32_t option = context.bindingOption;
    Launch([this, manager, option] { BuildPolyObject(manager, option); });
    if (m_threadLoading && m_queue) return true;
    // The job has already run in place, so this second pass collects it. It goes no deeper,
    // because the model now matches either the new object or the remembered failure.
    return UpdatePolyObject(instance, context, uploadBudget);
}

// ---- motion objects

void CInstanceView::BuildMotionObject(CResourceManager* manager, int32_t bindingOption) {
    auto object = std::make_unique<CMotionObject>();
    // Both were stored by UpdateMotionObject before the launch, so the job sees the options it was
    // started for.
    const bool showBones = m_optionVariantA.load(std::memory_order_relaxed);
    const bool showNormals = m_optionVariantB.load(std::memory_order_relaxed);
    if (m_pendingMotion.IsValid() && manager &&
        object->Build(m_pendingMotion.Get(), showBones, showNormals, *manager, bindingOption)) {
        m_motionObject = std::move(object);
    }
    m_motionBuilding.store(false, std::memory_order_release);
}

bool CInstanceView::UpdateMotionObject(CInstance& instance, const std::vector<int32_t>& buildOptions,
                                       const SViewBuildContext& context, int64_t& uploadBudget) {
    if (m_motionBuilding.load(std::memory_order_acquire)) return true;
    // The options of the object held now or just built, not those wanted this frame; these are
    // compared further down.
    const bool optionA = m_optionVariantA.load(std::memory_order_relaxed);
    const bool optionB = m_optionVariantB.load(std::memory_order_relaxed);
    if (!ContinueUpload(m_motionObject, m_motionFailed, EDrawText::MotionObjectBuildFailed, uploadBudget)) {
        // A failure is remembered together with its options, so the same model gets another try
        // once one of them changes.
        m_motionFailedA = optionA;
        m_motionFailedB = optionB;
        return false;
    }
    if (m_pendingMotion.IsValid()) {
        common::CInterfacePtr<CPolyData> built = std::move(m_pendingMotion);
        const bool buffersFailed =
            m_motionObject && !m_motionObject->BuildBuffers(context.device, &uploadBudget);
        if (!m_motionObject || buffersFailed) {
            m_motionObject.reset();
            m_motionFailed = std::move(built);
            m_motionFailedA = optionA;
            m_motionFailedB = optionB;
            ReportError(
                common::Format(DrawText(EDrawText::MotionObjectBuildFailed), m_motionFailed->GetCacheName().c_str()));
            if (buffersFailed) return false;
        }
    }
    m_uploading.store(m_motionObject && !m_motionObject->IsUploaded(), std::memory_order_release);
    if (instance.IsPolyLoading()) return true;
    // Entries 6 and 0 of the build options go into the object as it is built, so a change of
    // either means building it again.
    const bool wantA = OptionOn(buildOptions, 6);
    const bool wantB = OptionOn(buildOptions, 0);
    common::CInterfacePtr<CPolyData> data = instance.GetPolyData();
    if (!data.IsValid()) {
        m_motionFailed.Reset();
        if (m_motionObject) {
            m_uploading.store(false, std::memory_order_release);
            m_motionObject.reset();
            PurgeTextures();
        }
        return true;
    }
    const bool sameOptions = optionA == wantA && optionB == wantB;
    // Suppose a model failed with both options off. Asking for it again that way returns at the
    // second test, while switching option 6 on passes both tests and starts a new build.
    if (m_motionObject && m_motionObject->GetPolyData() == data.Get() && sameOptions) return true;
    if (!m_motionObject && m_motionFailed.Get() == data.Get() && m_motionFailedA == wantA && m_motionFailedB == wantB)
        return true;
    m_motionFailed.Reset();
    m_uploading.store(false, std::memory_order_release);
    m_motionObject.reset();
    PurgeTextures();
    m_pendingMotion = std::move(data);
    // Stored before the launch, because the job reads them, and kept afterwards as the record of
    // what the object was built with.
    m_optionVariantA.store(wantA, std::memory_order_relaxed);
    m_optionVariantB.store(wantB, std::memory_order_relaxed);
    m_motionBuilding.store(true, std::memory_order_release);
    CResourceManager* manager = context.manager;
    const int32_t option = context.bindingOption;
    Launch([this, manager, option] { BuildMotionObject(manager, option); });
    if (m_threadLoading && m_queue) return true;
    return UpdateMotionObject(instance, buildOptions, context, uploadBudget);
}

// ---- billboards

void CInstanceView::BuildBillboard() {
    // Loads the pictures only; the device textures and the vertex buffer are made by
    // UpdateBillboard once the flag is down.
    auto billboard = std::make_unique<CBillboard>();
    const int32_t frames = m_pendingBillboardFrames.load(std::memory_order_relaxed);
    if (m_textures && billboard->LoadFrames(m_pendingBillboardName, frames, *m_textures)) {
        m_billboard = std::move(billboard);
    }
    m_billboardBuilding.store(false, std::memory_order_release);
}

bool CInstanceView::UpdateBillboard(CInstance& instance, const SViewBuildContext& context) {
    if (m_billboardBuilding.load(std::memory_order_acquire)) return true;
    // A pending name with the flag down marks a finished build that still has to be collected.
    if (!m_pendingBillboardName.empty()) {
        std::string name = std::move(m_pendingBillboardName);
        // A string that was moved from may hold anything, and a leftover name would be taken for
        // another finished build.
        m_pendingBillboardName.clear();
        const int32_t frames = m_pendingBillboardFrames.load(std::memory_order_relaxed);
        const bool gpuFailed = m_billboard && (!m_billboard->CreateDeviceTextures(context.device) ||
                                               !m_billboard->CreateVertexBuffer(context.device));
        if (!m_billboard || gpuFailed) {
            m_billboard.reset();
            m_billboardFailed = true;
            m_billboardFailedName = name;
            m_billboardFailedFrames = frames;
            ReportError(common::Format(DrawText(EDrawText::BillboardBuildFailed), name.c_str()));
            if (gpuFailed) return false;
        } else {
            // Preparing, counting and collecting all check this mark, so a billboard without its
            // device objects does not reach the draw lists.
            m_billboard->built = true;
        }
    }
    const std::string& name = instance.GetName();
    const int32_t frames = instance.GetBillboardFrames();
    // A picture is identified by its name together with its frame count; a change of either loads
    // it again.
    if (m_billboard && m_billboard->GetName() == name && m_billboard->GetFrameCount() == frames) return true;
    if (!m_billboard && m_billboardFailed && m_billboardFailedName == name && m_billboardFailedFrames == frames)
        return true;
    m_billboardFailed = false;
    if (m_billboard) {
        m_billboard.reset();
        PurgeTextures();
    }
    // No picture named: nothing to show.
    if (name.empty()) return true;
    // The name doubles as the mark of a build in progress, which an empty one could not be.
    m_pendingBillboardName = name;
    m_pendingBillboardFrames.store(frames, std::memory_order_relaxed);
    m_billboardBuilding.store(true, std::memory_order_release);
    Launch([this] { BuildBillboard(); });
    if (m_threadLoading && m_queue) return true;
    return UpdateBillboard(instance, context);
}

// ---- particle views

void CInstanceView::BuildParticleView(CResourceManager* manager, int32_t bindingOption,
                                      const std::shared_ptr<CParticleSceneBudget>& budget) {
    const ParticleViewMaker maker = GetParticleViewMaker();
    std::unique_ptr<IParticleEffectView> view = maker ? maker() : nullptr;
    // The budget is set before Build, so the view already has it while it is being built.
    if (view) view->SetSceneBudget(budget);
    if (view && m_textures && manager && view->Build(m_pendingEffect, *m_textures, *manager, bindingOption)) {
        m_particleView = std::move(view);
    }
    m_particleBuilding.store(false, std::memory_order_release);
}

bool CInstanceView::UpdateParticleView(CInstance& instance, const SViewBuildContext& context) {
    if (m_particleBuilding.load(std::memory_order_acquire)) return true;
    if (m_pendingEffect) {
        std::shared_ptr<IParticleEffect> built = std::move(m_pendingEffect);
        // A non-null pending effect keeps the view from being prepared and drawn, so it is cleared
        // before the device objects are finished.
        m_pendingEffect.reset();
        const bool gpuFailed = m_particleView && !m_particleView->FinishGpuObjects(context.device);
        if (!m_particleView || gpuFailed) {
            m_particleView.reset();
            m_particleFailed = std::move(built);
            ReportError(common::Format(DrawText(EDrawText::ParticleEffectBuildFailed), m_particleName.c_str()));
            if (gpuFailed) return false;
        }
        // A replaced view was dropped at its launch without a purge. Purging now, when the new
        // view already holds its textures, keeps those the two have in common from being loaded
        // twice.
        PurgeTextures();
    }
    std::shared_ptr<IParticleEffect> effect = instance.GetParticleEffect();
    // Without the particle module there is nothing to build an effect with.
    if (!effect || !GetParticleViewMaker()) {
        m_particleFailed.reset();
        m_particleView.reset();
        m_particleEffect.reset();
        return true;
    }
    // Name and pointer alone are not enough: IsBuiltFrom also asks the view whether it still fits
    // the effect in its present state.
    if (m_particleView && m_particleName == instance.GetName() && m_particleEffect == effect &&
        m_particleView->IsBuiltFrom(*effect))
        return true;
    if (!m_particleView && m_particleFailed == effect && m_particleName == instance.GetName()) return true;
    m_particleFailed.reset();
    m_particleView.reset();
    m_particleName = instance.GetName();
    m_particleEffect = effect;
    m_pendingEffect = std::move(effect);
    m_particleBuilding.store(true, std::memory_order_release);
    CResourceManager* manager = context.manager;
    const int32_t option = context.bindingOption;
    // Captured by value, so the budget outlives its owner for as long as the job is queued or
    // running.
    std::shared_ptr<CParticleSceneBudget> budget = context.particleBudget;
    Launch([this, manager, option, budget] { BuildParticleView(manager, option, budget); });
    if (m_threadLoading && m_queue) return true;
    return UpdateParticleView(instance, context);
}

bool CInstanceView::EarlyBuild(CInstance& instance) {
    // Clears last frame's mark, so that PrepareDraw does not take old quads for this frame's.
    // After that the particles are brought to the instance's current motion frame, from which
    // MakeFrame builds the quads.
    m_particleFrameMade = false;
    if (m_kind != kInstanceParticles || m_particleBuilding.load(std::memory_order_acquire) || !m_particleView)
        return true;
    return m_particleView->Update(instance.GetMotion().frame, instance);
}

bool CInstanceView::BuildParticleCamera(CInstance& instance, SParticleCamera& camera) {
    // A view that is not ready leaves the camera as it was and counts as success.
    if (m_kind != kInstanceParticles || m_particleBuilding.load(std::memory_order_acquire) || !m_particleView ||
        m_pendingEffect)
        return true;
    if (!m_particleView->BuildCamera(instance, camera))
        return ReportError(DrawText(EDrawText::ParticleCameraBuildFailed));
    return true;
}

// ---- the frame

bool CInstanceView::FollowShadowSphere(const IDrawInstance* drawable, const SViewFrame& frame) {
    if (!frame.showShadowSpheres || !drawable || !drawable->HasBoundingSphere()) {
        // A sphere that no longer follows anything would show a stale place.
        m_shadowSphere.reset();
        return true;
    }
    // Made the first time it is needed and kept only if its device objects could be created; after
    // that it just takes over the drawable's sphere.
    if (!m_shadowSphere) {
        auto sphere = std::make_unique<CMotionObjectShadowSphere>();
        if (!sphere->Rebuild(frame.device)) return false;
        m_shadowSphere = std::move(sphere);
    }
    return m_shadowSphere->SetSphere(*drawable->GetBoundingSphere());
}

bool CInstanceView::PreparePoly(CInstance& instance, const SViewFrame& frame) {
    // The building flag first: while it is set the worker writes the object.
    // A load on the worker is writing the model and its bones.
    if (m_polyBuilding.load(std::memory_order_acquire) || !m_polyObject || m_pendingPoly.IsValid() ||
        instance.IsPolyLoading())
        return true;
    CPolyObject& object = *m_polyObject;
    // The meshes point to this one state, so setting it here reaches all of them without a
    // rebuild.
    object.drawState.receivesShadow = instance.drawFlag;
    object.drawState.castsShadow = instance.sphereShadow;
    // Switch 2 turns the outlines on; an instance whose list is too short has none.
    object.drawState.drawsEdge = SwitchAt(instance.drawSwitches, 2, 0) != 0;
    object.SetColours(SObjectColours{instance.colour, instance.addColour, instance.alpha, instance.drawValue});
    object.Update(instance.GetWorldMatrix(), frame.viewMatrix, frame.elapsedMs, instance.GetSphereRadiusAdd());
    return FollowShadowSphere(&object, frame);
}

bool CInstanceView::PrepareMotion(CInstance& instance, const SViewFrame& frame) {
    if (m_motionBuilding.load(std::memory_order_acquire) || !m_motionObject || m_pendingMotion.IsValid() ||
        instance.IsPolyLoading())
        return true;
    CMotionObject& object = *m_motionObject;
    SMotionState& motion = instance.GetMotion();
    common::CInterfacePtr<CMotionData> animation;
    // A motion that is still loading is not touched, and the object is then posed without its
    // colour tracks. The local reference keeps the animation alive to the end of this method.
    if (!instance.IsMotionLoading() && motion.ref) animation = motion.ref->Get();
    // Neutral values: a track without keys leaves the instance's own colours as they are.
    Vector4 multiply{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 add{0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    if (animation.IsValid()) {
        std::shared_lock lock(animation->GetLock());
        if (!animation->GetObjectDiffuseKeys().empty())
            multiply = ColourTrackAt(animation->GetObjectDiffuseKeys(), motion.frame);
        if (!animation->GetObjectAmbientKeys().empty())
            add = ColourTrackAt(animation->GetObjectAmbientKeys(), motion.frame);
        if (!animation->GetObjectAlphaKeys().empty()) alpha = ValueTrackAt(animation->GetObjectAlphaKeys(), motion.frame);
    }
    object.drawState.receivesShadow = instance.drawFlag;
    object.drawState.castsShadow = instance.sphereShadow;
    object.drawState.drawsEdge = SwitchAt(instance.drawSwitches, 2, 0) != 0;
    // Diffuse and alpha tracks multiply, the ambient track adds: an instance alpha of 0.5 under a
    // track value of 0.5 draws at 0.25.
    const SObjectColours colours{Times(instance.colour, multiply), Plus(instance.addColour, add),
                                 instance.alpha * alpha, instance.drawValue};
    {
        // The earlier lock ended with its block, as a thread must not lock a shared_mutex it
        // already holds. This one starts empty and is taken only when there is an animation, whose
        // data SetColours reads.
        std::shared_lock<std::shared_mutex> lock;
        if (animation.IsValid()) lock = std::shared_lock(animation->GetLock());
        object.SetColours(colours, animation.Get(), motion.frame);
    }
    if (!object.Update(instance.GetBones().GetMatrices(), instance.GetWorldMatrix(), frame.viewMatrix,
                       frame.elapsedMs, instance.GetSphereRadiusAdd(), frame.device))
        return ReportError(DrawText(EDrawText::MotionObjectPrepareFailed));
    return FollowShadowSphere(&object, frame);
}

bool CInstanceView::PrepareBillboard(CInstance& instance, const SViewFrame& frame) {
    if (m_billboardBuilding.load(std::memory_order_acquire) || !m_billboard || !m_pendingBillboardName.empty())
        return true;
    // The loop below reads four corners and four UV pairs, so a shorter list fails the frame.
    if (instance.corners.size() < 4 || instance.cornerUVs.size() < 4) return false;
    CBillboard& billboard = *m_billboard;
    billboard.position = instance.GetPosition();
    for (size_t k = 0; k < 4; ++k) {
        billboard.corners[k] = CBillboard::SCorner{instance.corners[k].x, instance.corners[k].y, instance.corners[k].z};
        billboard.cornerUVs[k][0] = instance.cornerUVs[k][0];
        billboard.cornerUVs[k][1] = instance.cornerUVs[k][1];
    }
    billboard.alpha = instance.alpha;
    billboard.shaderValue = instance.drawValue;
    if (billboard.built) {
        // The fraction is cut off: motion frame 2.9 shows picture 2.
        billboard.frame = static_cast<int32_t>(instance.GetMotion().frame);
        const Vector3& p = billboard.position;
        const Matrix4& m = frame.viewMatrix;
        // The position goes through the matrix as a row vector, with the translation in row 3.
        // Dividing by w gives the depth under a projecting matrix; where w is 0 the undivided z
        // stands in.
        const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
        const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        billboard.depth = w != 0.0f ? z / w : z;
        // The quad faces the camera: its corners along the camera's right
        // and up axes, written afresh every frame.
        if (!billboard.UpdateVertices(frame.up, frame.right)) return false;
    }
    return true;
}

bool CInstanceView::PrepareLines(CInstance& instance, const SViewFrame& frame) {
    if (instance.debugLines.empty()) {
        // Without lines the list is dropped, so CollectDrawables has nothing left over to hand
        // out.
        m_lineList.reset();
        return true;
    }
    if (!m_lineList) m_lineList = std::make_unique<CLineListView>();
    std::vector<SLineRecord> lines;
    lines.reserve(instance.debugLines.size());
    for (const SDebugLine& line : instance.debugLines)
        lines.push_back(SLineRecord{line.start, line.startColour, line.end, line.endColour});
    // Missing switches read as on.
    return m_lineList->UpdateLines(lines, instance.colour, SwitchAt(instance.drawSwitches, 0, 1) != 0,
                                   SwitchAt(instance.drawSwitches, 1, 1) != 0, frame.device);
}

bool CInstanceView::MakeFrame(CInstance& instance, const SViewFrame& frame) {
    if (!m_visible || m_kind != kInstanceParticles || m_particleBuilding.load(std::memory_order_acquire) ||
        !m_particleView || m_pendingEffect)
        return true;
    if (!m_particleView->MakeFrame(instance, frame.eye, frame.up, frame.right, frame.viewMatrix, frame.elapsedMs,
                                   frame.device))
        return ReportError(DrawText(EDrawText::ParticleViewBuildFailed));
    // Kept for DrawWork, which the list asks before it decides whether the view may draw.
    m_particleWork = m_particleView->FrameDrawWork(frame);
    m_particleFrameMade = true;
    return true;
}

bool CInstanceView::PrepareDraw(CInstance& instance, const SViewFrame& frame) {
    if (!m_visible) return true;
    switch (m_kind) {
        case kInstanceModel:
        case kInstanceModelUncombined: return PreparePoly(instance, frame);
        case kInstanceSkinnedModel:
        case kInstanceSkinnedModelUncombined: return PrepareMotion(instance, frame);
        case kInstanceBillboard: return PrepareBillboard(instance, frame);
        case kInstanceParticles: {
            if (m_particleBuilding.load(std::memory_order_acquire) || !m_particleView || m_pendingEffect) return true;
            // The list's Prepare has normally made the quads already. Taking the mark here keeps
            // them from being made twice in a frame, and a caller that comes straight to
            // PrepareDraw gets them made now.
            if (!std::exchange(m_particleFrameMade, false) && !MakeFrame(instance, frame)) return false;
            if (!m_particleView->FinishFrame(instance))
                return ReportError(DrawText(EDrawText::ParticleViewBuildFailed));
            return FollowShadowSphere(m_particleView.get(), frame);
        }
        case kInstanceLines: return PrepareLines(instance, frame);
        default: return true;
    }
}

void CInstanceView::CollectVolumes(std::vector<const CSphereVolume*>& out) const {
    // m_leftOut comes from this frame's Prepare, so a view that will not draw adds no volume
    // either. The pointers handed out are borrowed from the view's objects and end with them.
    if (!m_visible || m_leftOut) return;
    const IDrawInstance* drawable = nullptr;
    // Nothing of an object whose buffers are still on their way.
    const bool uploading = m_uploading.load(std::memory_order_acquire);
    if (IsPolyKind(m_kind) && !m_polyBuilding.load(std::memory_order_acquire) && !uploading)
        drawable = m_polyObject.get();
    else if (IsMotionKind(m_kind) && !m_motionBuilding.load(std::memory_order_acquire) && !uploading)
        drawable = m_motionObject.get();
    else if (m_kind == kInstanceParticles && !m_particleBuilding.load(std::memory_order_acquire))
        drawable = m_particleView.get();
    if (drawable && drawable->HasBoundingSphere()) out.push_back(drawable->GetBoundingSphere());
}

namespace {

constexpr double kDiscPi = 3.14159265358979;

}  // namespace

// Estimates the pixels a sphere covers, at most the whole viewport. w grows with the distance in
// front of the eye: a sphere wholly behind gives 0, one that reaches the eye's plane gives the
// whole viewport, and one in front gives a disc. Radius 1 at w = 10 with a pixel scale of 1000 has
// a disc radius of 100 pixels and an area of about 31416.
double ScreenDiscPixels(const Vector3& centre, double radius, const SViewFrame& frame) {
    if (!(frame.pixelScale > 0.0f) || !(frame.viewportPixels > 0.0f)) return 0.0;
    const Matrix4& m = frame.viewMatrix;
    const double w =
        double(centre.x) * m.m[0][3] + double(centre.y) * m.m[1][3] + double(centre.z) * m.m[2][3] + m.m[3][3];
    const double viewport = frame.viewportPixels;
    double pixels = viewport;
    if (w <= -radius) {
        pixels = 0.0;
    } else if (w > radius) {
        const double side = radius * frame.pixelScale / w;
        pixels = kDiscPi * side * side;
    }
    // Written so that a result that is not a number comes out as the whole viewport and not as no
    // work.
    return pixels <= viewport ? pixels : viewport;
}

namespace {

// The pixels of a map the sphere at the world matrix's origin covers: its
// radius through the matrix's slopes at the centre, up to the map's; the
// whole map where the centre is at or behind the light's eye.
double ShadowMapPixels(const Matrix4& world, double radius, const SViewFrame::SShadowMapView& map) {
    const double whole = double(map.width) * double(map.height);
    if (!(whole > 0.0)) return 0.0;
    const Matrix4& m = map.toTexture;
    double at[4];
    // The centre in the map's homogeneous coordinates; u and v are the first two values divided by
    // the fourth.
    for (int c = 0; c < 4; ++c)
        at[c] = double(world.m[3][0]) * m.m[0][c] + double(world.m[3][1]) * m.m[1][c] +
                double(world.m[3][2]) * m.m[2][c] + m.m[3][c];
    if (!(at[3] > 0.0)) return whole;
    // How far u (and v) move for a unit step along each world axis.
    double slope[2] = {0.0, 0.0};
    for (int c = 0; c < 2; ++c) {
        const double u = at[c] / at[3];
        double squares = 0.0;
        for (int r = 0; r < 3; ++r) {
            // The quotient rule for u = x / w: moving along an axis changes both x and w. The root
            // of the summed squares is the steepest change of u over all directions.
            const double d = (m.m[r][c] - u * m.m[r][3]) / at[3];
            squares += d * d;
        }
        slope[c] = std::sqrt(squares);
    }
    // The area of an ellipse, pi times its two half axes in pixels. Radius 2 with slopes of 0.01
    // on a 1024 x 1024 map gives half axes of 20.48 and about 1318 pixels.
    const double pixels = kDiscPi * radius * slope[0] * map.width * radius * slope[1] * map.height;
    return pixels <= whole ? pixels : whole;
}

// The work of the pixels of the disc of a sphere at that centre.
int64_t ScreenDiscWork(const Vector3& centre, double radius, const SViewFrame& frame) {
    // The disc is capped at the viewport first, so a huge or infinite radius still converts to an
    // integer.
    return static_cast<int64_t>(ScreenDiscPixels(centre, radius, frame)) / kDrawPixelsPerUnit;
}

// The radius of the model's bounding sphere at the world matrix, round its
// origin there.
double ModelRadius(const CPolyData& model, const Matrix4& world) {
    float scale = 0.0f;
    // Each of the first three rows is a scaled axis, and the longest one counts: scales of 1, 3
    // and 2 give 3, so an uneven scale is estimated too large rather than too small.
    for (int r = 0; r < 3; ++r)
        scale = std::max(scale, std::sqrt(world.m[r][0] * world.m[r][0] + world.m[r][1] * world.m[r][1] +
                                          world.m[r][2] * world.m[r][2]));
    return double(model.GetRadius()) * model.GetModelScale() * scale;
}

// A model's meshes are drawn once, and again in each pass the frame adds.
int64_t MeshPasses(const SViewFrame& frame) { return 1 + std::clamp(frame.addedMeshPasses, 0, 2); }

// The work of the model's meshes and triangles, for each pass over the
// viewport.
int64_t MeshWork(const CPolyData& model, const SViewFrame& frame) {
    // Both the mesh count and the triangles are paid once per pass; a negative face count is taken
    // as 0 and cannot lower the sum.
    return (static_cast<int64_t>(model.GetMeshes().size()) * kDrawMeshWork + std::max(model.GetFaceCount(), 0)) *
           MeshPasses(frame);
}

// The work of the pixels the model's bounding sphere covers: its disc in
// the frame, for each pass over the viewport, and for a caster its part of
// each of the last frame's shadow maps.
int64_t CoveredPixelWork(const CPolyData& model, const Matrix4& world, bool caster, const SViewFrame& frame) {
    const bool onScreen = frame.pixelScale > 0.0f && frame.viewportPixels > 0.0f;
    // With no viewport and no shadow map to draw into there are no pixels to count, which saves
    // working out the radius.
    if (!onScreen && (frame.shadowMaps.empty() || !caster)) return 0;
    const double radius = ModelRadius(model, world);
    int64_t work =
        ScreenDiscWork(Vector3{world.m[3][0], world.m[3][1], world.m[3][2]}, radius, frame) * MeshPasses(frame);
    // The added passes multiply only the viewport's pixels; each shadow map is counted once.
    if (caster)
        for (const SViewFrame::SShadowMapView& map : frame.shadowMaps)
            work += static_cast<int64_t>(ShadowMapPixels(world, radius, map)) / kShadowPixelsPerUnit;
    return work;
}

// A billboard's quad faces the eye round its place, its corners as far from
// it as a saved state sets them: the disc through its farthest corner, as
// the instance holds them for the frame being prepared (an infinite corner
// counts the whole viewport; one that is not a number is passed over).
int64_t BillboardPixelWork(const CInstance& instance, const SViewFrame& frame) {
    double radius = 0.0;
    // radius has to stay the first argument of std::max: a comparison with a value that is not a
    // number is false, and std::max then returns its first argument.
    for (const Vector3& corner : instance.corners)
        radius = std::max(radius, std::sqrt(double(corner.x) * corner.x + double(corner.y) * corner.y));
    return ScreenDiscWork(instance.GetPosition(), radius, frame);
}

// The instance's debug lines as the view will draw them this frame: a mesh,
// and each line and its length on screen.
int64_t LinesWork(const CInstance& instance, const SViewFrame& frame) {
    if (instance.debugLines.empty()) return 0;
    double pixels = 0.0;
    for (const SDebugLine& line : instance.debugLines) {
        const Vector3 centre{0.5f * (line.start.x + line.end.x), 0.5f * (line.start.y + line.end.y),
                             0.5f * (line.start.z + line.end.z)};
        const double dx = double(line.end.x) - line.start.x, dy = double(line.end.y) - line.start.y,
                     dz = double(line.end.z) - line.start.z;
        // The line is measured by the sphere around its midpoint that touches both ends, so one
        // pointing at the eye counts with its full length.
        const double disc = ScreenDiscPixels(centre, 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz), frame);
        // Turns the area back into a diameter: 31416 pixels are a disc of radius 100, so the line
        // counts as 200 pixels long.
        pixels += 2.0 * std::sqrt(disc / kDiscPi);
    }
    // Lines of a viewport near int's end each stay within int64.
    const double units = std::min(pixels / double(kLinePixelsPerUnit), 0x1p52);
    return kDrawMeshWork + kDrawLineWork * static_cast<int64_t>(instance.debugLines.size()) +
           static_cast<int64_t>(units);
}

}  // namespace

int64_t ModelDrawWork(const CPolyData& model, const Matrix4& world, bool caster, const SViewFrame& frame) {
    return MeshWork(model, frame) + CoveredPixelWork(model, world, caster, frame);
}

// Answers a model only when its object will really be drawn: built, collected and fully uploaded.
// drawn is set only together with a model, so callers must check the result before using it.
const CPolyData* CInstanceView::DrawnModel(const SObjectDrawState*& drawn) const {
    const bool uploading = m_uploading.load(std::memory_order_acquire);
    if (IsPolyKind(m_kind)) {
        if (m_polyBuilding.load(std::memory_order_acquire) || !m_polyObject || m_pendingPoly.IsValid() || uploading)
            return nullptr;
        drawn = &m_polyObject->drawState;
        return m_polyObject->GetPolyData();
    }
    if (IsMotionKind(m_kind)) {
        if (m_motionBuilding.load(std::memory_order_acquire) || !m_motionObject || m_pendingMotion.IsValid() ||
            uploading)
            return nullptr;
        drawn = &m_motionObject->drawState;
        return m_motionObject->GetPolyData();
    }
    return nullptr;
}

const CPolyData* CInstanceView::DrawnModelAt(const CInstance& instance, Matrix4& world, bool& caster) const {
    const SObjectDrawState* drawn = nullptr;
    // An invisible view has no drawn model, so it costs no work and casts no shadow.
    const CPolyData* model = m_visible ? DrawnModel(drawn) : nullptr;
    if (!model) return nullptr;
    // A load on the worker is writing the model the world matrix reads; the
    // object the view still draws meanwhile draws where it was last
    // prepared.
    const bool loading = instance.IsPolyLoading();
    world = loading ? drawn->world : instance.GetWorldMatrix();
    caster = loading ? drawn->castsShadow : instance.sphereShadow;
    return model;
}

int64_t CInstanceView::DrawWork(const CInstance& instance, const SViewFrame& frame) const {
    // The conditions in each branch follow those of CollectDrawables: what would not reach the
    // draw lists costs nothing and takes no budget from the views after it.
    if (!m_visible) return 0;
    int64_t work = 0;
    if (IsPolyKind(m_kind) || IsMotionKind(m_kind)) {
        Matrix4 world;
        bool caster = false;
        const CPolyData* model = DrawnModelAt(instance, world, caster);
        if (!model) return 0;
        work = ModelDrawWork(*model, world, caster, frame);
    } else if (m_kind == kInstanceBillboard) {
        if (m_billboardBuilding.load(std::memory_order_acquire) || !m_billboard || !m_billboard->built) return 0;
        work = kDrawMeshWork + BillboardPixelWork(instance, frame);
    } else if (m_kind == kInstanceParticles) {
        if (m_particleBuilding.load(std::memory_order_acquire) || !m_particleView || m_pendingEffect) return 0;
        // The value stored by the last MakeFrame. Views behind the first one left out make no
        // quads, so theirs dates from an earlier frame.
        work = kDrawMeshWork + m_particleWork;
    } else if (m_kind == kInstanceLines) {
        // Counted from the instance's lines: the view makes its list of them
        // as it is prepared.
        return LinesWork(instance, frame);
    } else {
        return 0;
    }
    // The shadow sphere is one more mesh. It is the one from the last preparation, since the work
    // is counted before this frame's.
    return m_shadowSphere ? work + kDrawMeshWork : work;
}

// The sphere comes from the model and the world matrix, so it does not need the object to have
// been prepared for this frame. out stays untouched when the answer is false.
bool CInstanceView::CasterSphere(const CInstance& instance, CSphereVolume& out) const {
    Matrix4 world;
    bool caster = false;
    const CPolyData* model = DrawnModelAt(instance, world, caster);
    if (!model || !caster) return false;
    out = CSphereVolume(Vector3{world.m[3][0], world.m[3][1], world.m[3][2]},
                        static_cast<float>(ModelRadius(*model, world)));
    return true;
}

void CInstanceView::CollectDrawables(SDrawableLists& lists) {
    // The lists receive borrowed pointers; they are good only until the next update or release of
    // this view.
    if (!m_visible || m_leftOut) return;
    const bool uploading = m_uploading.load(std::memory_order_acquire);
    if (IsPolyKind(m_kind)) {
        if (!m_polyBuilding.load(std::memory_order_acquire) && m_polyObject && !m_pendingPoly.IsValid() && !uploading)
            m_polyObject->CollectDrawables(lists);
    } else if (IsMotionKind(m_kind)) {
        if (!m_motionBuilding.load(std::memory_order_acquire) && m_motionObject && !m_pendingMotion.IsValid() &&
            !uploading)
            m_motionObject->CollectDrawables(lists.singles);
    } else if (m_kind == kInstanceBillboard) {
        if (!m_billboardBuilding.load(std::memory_order_acquire) && m_billboard && m_billboard->built)
            lists.singles.push_back(m_billboard.get());
    } else if (m_kind == kInstanceParticles) {
        if (!m_particleBuilding.load(std::memory_order_acquire) && m_particleView && !m_pendingEffect)
            lists.singles.push_back(m_particleView.get());
    } else if (m_kind == kInstanceLines) {
        if (m_lineList) lists.singles.push_back(m_lineList.get());
        return;
    } else {
        return;
    }
    if (m_shadowSphere) lists.singles.push_back(m_shadowSphere.get());
}

// Tells whether the view still shows what the instance asks for. Where a build is running or there
// is no object, there is nothing to compare and the answer is true; IsBuilding is the separate
// question for unfinished work.
bool CInstanceView::Matches(CInstance& instance, const std::vector<int32_t>& buildOptions) const {
    if (instance.GetKind() != m_kind) return false;
    if (IsPolyKind(m_kind)) {
        if (m_polyBuilding.load(std::memory_order_acquire) || !m_polyObject) return true;
        const common::CInterfacePtr<CPolyData> data = instance.GetPolyData();
        // An instance that has lost its model no longer matches an object that still shows one.
        return data.IsValid() && data.Get() == m_polyObject->GetPolyData();
    }
    if (IsMotionKind(m_kind)) {
        if (m_motionBuilding.load(std::memory_order_acquire) || !m_motionObject) return true;
        const common::CInterfacePtr<CPolyData> data = instance.GetPolyData();
        return data.IsValid() && data.Get() == m_motionObject->GetPolyData() &&
               m_optionVariantA.load(std::memory_order_relaxed) == OptionOn(buildOptions, 6) &&
               m_optionVariantB.load(std::memory_order_relaxed) == OptionOn(buildOptions, 0);
    }
    if (m_kind == kInstanceBillboard) {
        if (m_billboardBuilding.load(std::memory_order_acquire) || !m_billboard) return true;
        return m_billboard->GetName() == instance.GetName() &&
               m_billboard->GetFrameCount() == instance.GetBillboardFrames();
    }
    if (m_kind == kInstanceParticles) {
        if (m_particleBuilding.load(std::memory_order_acquire) || !m_particleView) return true;
        const std::shared_ptr<IParticleEffect> effect = instance.GetParticleEffect();
        return effect && effect == m_particleEffect && m_particleName == instance.GetName() &&
               m_particleView->IsBuiltFrom(*effect);
    }
    return true;
}

// ---- CInstanceViewList

CInstanceView* CInstanceViewList::GetAt(int32_t index) const {
    // Null for an index outside the list; a valid index may also give null, where the instance is
    // missing.
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_views[static_cast<size_t>(index)].get();
}

bool CInstanceViewList::BuildAll(const CInstanceList& instances, const std::vector<int32_t>& buildOptions,
                                 const SViewBuildContext& context) {
    const auto count = static_cast<size_t>(instances.GetCount());
    if (m_views.size() > count) m_views.resize(count);
    m_views.resize(count);
    // One allowance for the whole list: the views draw on it in order, so early instances finish
    // uploading first.
    int64_t uploadBudget = context.uploadBytesPerFrame;
    // A copy, so that the list's own particle budget can be filled in without changing the
    // caller's context.
    SViewBuildContext shared = context;
    if (!shared.particleBudget) shared.particleBudget = m_particleBudget;
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<CInstance> instance = instances.GetAt(static_cast<int32_t>(i));
        if (!instance) {
            // The empty slot stays, because view i belongs to instance i throughout this class.
            m_views[i].reset();
            continue;
        }
        if (!m_views[i])
            m_views[i] = std::make_unique<CInstanceView>(context.textures, context.queue, m_threadLoading);
        // The first failure ends the call, and the views behind it are not updated this time.
        if (!m_views[i]->Update(*instance, buildOptions, shared, uploadBudget)) return false;
    }
    return true;
}

bool CInstanceViewList::EarlyBuild(const CInstanceList& instances) {
    for (size_t i = 0; i < m_views.size(); ++i) {
        const std::shared_ptr<CInstance> instance = instances.GetAt(static_cast<int32_t>(i));
        if (m_views[i] && instance && !m_views[i]->EarlyBuild(*instance)) return false;
    }
    return true;
}

bool CInstanceViewList::Prepare(const CInstanceList& instances, const SViewFrame& frame) {
    m_particleBudget->GetBoneBudget().BeginStep();
    // Both budgets start afresh each frame, before the first view is counted.
    CDrawWorkBudget& draws = m_particleBudget->GetDrawBudget();
    draws.BeginStep();
    // The first instance left out, and the work the frame's views asked.
    std::shared_ptr<CInstance> firstLeftOut;
    int64_t asked = 0;
    for (size_t i = 0; i < m_views.size(); ++i) {
        const std::shared_ptr<CInstance> instance = instances.GetAt(static_cast<int32_t>(i));
        if (!m_views[i] || !instance) continue;
        CInstanceView& view = *m_views[i];
        // A particle view makes its quads as it is prepared, from the
        // particles the early build brought to the frame: they are made
        // first and counted as they will draw, and the rest of its
        // preparation (its models posed, its sound started) waits for the
        // count (left out, it has only cost the quads' making and its models'
        // placing, which its particle limit bounds).
        if (!firstLeftOut && !view.MakeFrame(*instance, frame)) return false;
        const int64_t work = view.DrawWork(*instance, frame);
        // A viewport near int's end makes one model's pixels as large.
        asked = work > INT64_MAX - asked ? INT64_MAX : asked + work;
        // Once one is left out, so are those after it: the same instances
        // draw from frame to frame, in their order.
        if (!firstLeftOut && work > draws.GetLeft()) firstLeftOut = instance;
        // Set for every view in both directions, so one left out last frame draws again as soon as
        // the work fits.
        view.SetLeftOut(firstLeftOut != nullptr);
        if (firstLeftOut) continue;
        // Spent before the preparation, so the next view is measured against what is really left.
        draws.Spend(work);
        if (!view.PrepareDraw(*instance, frame)) return false;
    }
    m_askedWork = asked;
    // The order matters: the budget is asked for its first notice only when something was left
    // out.
    if (firstLeftOut && draws.FirstNotice())
        ReportError(common::Format(DrawText(EDrawText::SceneDrawWork), firstLeftOut->GetName().c_str(),
                                   static_cast<long long>(asked), static_cast<long long>(draws.GetWork())));
    return true;
}

bool CInstanceViewList::BuildParticleCameras(const CInstanceList& instances, SParticleCamera& camera) {
    for (size_t i = 0; i < m_views.size(); ++i) {
        const std::shared_ptr<CInstance> instance = instances.GetAt(static_cast<int32_t>(i));
        // The views get the same camera one after another, and the first failure stops the walk.
        if (m_views[i] && instance && !m_views[i]->BuildParticleCamera(*instance, camera)) return false;
    }
    return true;
}

void CInstanceViewList::CollectCasterSpheres(const CInstanceList& instances, std::vector<CSphereVolume>& out) const {
    for (size_t i = 0; i < m_views.size(); ++i) {
        const std::shared_ptr<CInstance> instance = instances.GetAt(static_cast<int32_t>(i));
        CSphereVolume sphere;
        // Copies go into the list, so unlike the pointers of CollectVolumes they stay valid when a
        // view changes.
        if (m_views[i] && instance && m_views[i]->CasterSphere(*instance, sphere)) out.push_back(sphere);
    }
}

void CInstanceViewList::CollectVolumes(std::vector<const CSphereVolume*>& out) const {
    for (const auto& view : m_views)
        if (view) view->CollectVolumes(out);
}

void CInstanceViewList::CollectDrawables(SDrawableLists& lists) {
    for (const auto& view : m_views)
        if (view) view->CollectDrawables(lists);
}

bool CInstanceViewList::IsBuilding() const {
    for (const auto& view : m_views)
        if (view && view->IsBuilding()) return true;
    return false;
}

// Every slot must agree both ways: an instance needs a matching view, and an empty slot must have
// none.
bool CInstanceViewList::Matches(const CInstanceList& instances, const std::vector<int32_t>& buildOptions) const {
    const auto count = static_cast<size_t>(instances.GetCount());
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<CInstance> instance = instances.GetAt(static_cast<int32_t>(i));
        CInstanceView* view = i < m_views.size() ? m_views[i].get() : nullptr;
        if (!instance) {
            if (view) return false;
            continue;
        }
        if (!view || !view->Matches(*instance, buildOptions)) return false;
    }
    // Views beyond the last instance belong to instances that are gone, so one of them is enough
    // for a mismatch.
    for (size_t i = count; i < m_views.size(); ++i)
        if (m_views[i]) return false;
    return true;
}

}  // namespace varrowengine
