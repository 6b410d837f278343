// The loading side of an instance: resources by kind and name, at once or
// as jobs on the 3D worker, and unloading them again.
#include <memory>
#include <utility>

#include "foundation/strings.h"
#include "foundation/worker_queue.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/error_report.h"
#include "scene3d/scene/collision_polygon_set.h"
#include "scene3d/scene/instance.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/scene_texts.h"

namespace varrowengine {

namespace {

// The four kinds whose resource is poly data, the same four that Load sends to LoadPolyData.
bool IsModelKind(int32_t kind) {
    return kind == kInstanceModel || kind == kInstanceSkinnedModel || kind == kInstanceModelUncombined ||
           kind == kInstanceSkinnedModelUncombined;
}

// A lambda's type has no name, so the template deduces it to build the worker job around it. The
// plain pointer returned goes straight to the queue's Post or, for the batch form, to the caller
// that posts it.
template <class F>
IWorkerThread* MakeJob(F function) {
    return new thread::CWorkerThread<F>(std::move(function));
}

}  // namespace

// Jobs hold the instance by its plain address: the instance never goes
// before its jobs, because unloading (and so the destructor) waits for every
// job whose loading flag is set, and each job clears its flag last.
IWorkerThread* CInstance::MakePolyJob(CGameTextureCache& textures, CResourceManager& manager) {
    // The job carries plain addresses, so the texture cache and the resource manager must outlive
    // it, just as the instance must.
    CGameTextureCache* cache = &textures;
    CResourceManager* resources = &manager;
    return MakeJob([this, cache, resources] { RunPolyStep(*cache, *resources); });
}

// The kind must be set before the name, since it alone picks the loader. The name is stored before
// the load runs and stays after a failed one, so asking for the same name again returns true
// without another try.
bool CInstance::Load(const std::string& name, CGameTextureCache& textures, CResourceManager& manager) {
    if (name == m_name) return true;
    m_name = name;
    switch (m_kind) {
        case kInstanceModel:
        case kInstanceSkinnedModel:
        case kInstanceModelUncombined:
        case kInstanceSkinnedModelUncombined: return LoadPolyData(textures, manager);
        case kInstanceBillboard: return CountBillboardFrames(manager);
        case kInstanceLights: return LoadLightParams(manager);
        case kInstanceParticles: return LoadParticleEffect(manager);
        // Kinds such as none and lines have no resource to load by name.
        default: return false;
    }
}

IWorkerThread* CInstance::PrepareLoadJob(const std::string& name, CGameTextureCache& textures,
                                         CResourceManager& manager) {
    if (name == m_name) return nullptr;
    // Unload also clears m_name, so the new name can only be stored after it.
    Unload();
    m_name = name;
    const bool posted = !m_name.empty() && m_threadLoading && m_queue;
    if (IsModelKind(m_kind) && posted) {
        // The flag goes up here, not when the job starts: the instance counts as loading from the
        // moment the caller holds the job, even while it waits to be posted.
        m_polyLoading.store(true, std::memory_order_release);
        IWorkerThread* job = MakePolyJob(textures, manager);
        // A reference of the instance's own, beside the pointer handed to the caller, so that
        // Unload can still cancel this very job later.
        m_polyJob = common::CInterfacePtr<IWorkerThread>(job, common::kAddRef);
        return job;
    }
    // Counting frames is never made a job; it runs here on the calling thread, and its result is
    // not passed on.
    if (m_kind == kInstanceBillboard) {
        CountBillboardFrames(manager);
        return nullptr;
    }
    CResourceManager* resources = &manager;
    if (m_kind == kInstanceLights && posted) {
        m_lightLoading.store(true, std::memory_order_release);
        return MakeJob([this, resources] { RunLightStep(*resources); });
    }
    if (m_kind == kInstanceParticles && posted) {
        m_particleLoading.store(true, std::memory_order_release);
        return MakeJob([this, resources] { RunParticleStep(*resources); });
    }
    return nullptr;
}

// True means nothing to load, a job posted, or a step that succeeded at once. The failure of a
// posted job shows only through ReportError, as its result reaches nobody.
bool CInstance::LoadPolyData(CGameTextureCache& textures, CResourceManager& manager) {
    if (m_name.empty()) return true;
    m_polyLoading.store(true, std::memory_order_release);
    if (m_threadLoading && m_queue) {
        IWorkerThread* job = MakePolyJob(textures, manager);
        m_polyJob = common::CInterfacePtr<IWorkerThread>(job, common::kAddRef);
        m_queue->Post(job);
        return true;
    }
    return RunPolyStep(textures, manager);
}

bool CInstance::LoadLightParams(CResourceManager& manager) {
    if (m_name.empty()) return true;
    m_lightLoading.store(true, std::memory_order_release);
    if (m_threadLoading && m_queue) {
        CResourceManager* resources = &manager;
        m_queue->Post(MakeJob([this, resources] { RunLightStep(*resources); }));
        return true;
    }
    return RunLightStep(manager);
}

bool CInstance::LoadParticleEffect(CResourceManager& manager) {
    if (m_name.empty()) return true;
    m_particleLoading.store(true, std::memory_order_release);
    if (m_threadLoading && m_queue) {
        CResourceManager* resources = &manager;
        m_queue->Post(MakeJob([this, resources] { RunParticleStep(*resources); }));
        return true;
    }
    return RunParticleStep(manager);
}

// Runs on the worker or, without thread loading, directly in LoadPolyData. Poly data, skeleton and
// collision entry follow in that order, and the first that fails reports its own error and skips
// the rest.
bool CInstance::RunPolyStep(CGameTextureCache& textures, CResourceManager& manager) {
    const bool combine = m_kind == kInstanceModel || m_kind == kInstanceSkinnedModel;
    common::CInterfacePtr<CPolyData> polyData = manager.GetPolyData(m_name, combine, textures);
    // Held before the collision test below, because HasCollisionMesh takes no argument and has to
    // work from what the instance holds.
    m_polyData.Assign(polyData, m_name);
    bool ok = false;
    if (!polyData.IsValid()) {
        // The load that refused a texture of it names it.
        if (!IsTextureChargeRefused()) ReportError(texts::PolyDataLoadFailed(m_name));
    } else if (!m_bones.Load(polyData.Get(), manager))
        ReportError(texts::SkeletonFailed(m_name));
    else if (HasCollisionMesh() && (!m_collision || !m_collision->AddInstance(this)))
        ReportError(texts::CollisionMapFailed(m_name));
    else {
        m_sphereRadiusAdd = polyData->GetShadowBoneRadius();
        ok = true;
    }
    // The release store pairs with the acquire load in IsPolyLoading: a main thread that reads
    // false also sees the poly data, bones and radius written above.
    m_polyLoading.store(false, std::memory_order_release);
    return ok;
}

bool CInstance::RunLightStep(CResourceManager& manager) {
    m_lightParams = manager.ReadLightParams(m_name);
    const bool ok = m_lightParams != nullptr;
    if (!ok) ReportError(texts::LightParamsLoadFailed(m_name));
    m_lightLoading.store(false, std::memory_order_release);
    return ok;
}

bool CInstance::RunParticleStep(CResourceManager& manager) {
    m_particleEffect = manager.LoadParticleEffect(m_name);
    const bool ok = m_particleEffect != nullptr;
    if (ok) {
        // The effect's own range is taken only while start and end are both zero, so a range set
        // earlier survives the load.
        if (m_motion.start == 0.0f && m_motion.end == 0.0f) {
            float first = 0.0f, last = 0.0f, loopStart = -1.0f, loopEnd = -1.0f;
            m_particleEffect->GetFrameRange(first, last);
            m_particleEffect->GetLoopRange(loopStart, loopEnd);
            m_motion.start = first;
            m_motion.end = last;
            // A loop end still at -1 means the effect has none. With frames 0 to 120, a loop of 30
            // to 90 is kept, while 30 and -1 gives the whole 0 to 120.
            const bool ownLoop = loopStart != -1.0f && loopEnd != -1.0f;
            m_motion.loopStart = ownLoop ? loopStart : first;
            m_motion.loopEnd = ownLoop ? loopEnd : last;
        }
    } else {
        ReportError(texts::ParticleEffectLoadFailed(m_name));
    }
    // Taking the held mode and ending the load are one step for SetPlayMode.
    std::lock_guard lock(m_playLock);
    if (ok && (m_pendingPlay == kMotionPlayOnce || m_pendingPlay == kMotionLoop)) {
        m_motion.mode = m_pendingPlay;
        m_pendingPlay = 0;
    }
    m_particleLoading.store(false, std::memory_order_release);
    return ok;
}

// A stop during the load also drops a held mode. Loop while loading holds 2 and leaves the
// motion's mode alone; a stop after it sets mode 0 and clears the hold, so the end of the load
// starts nothing.
void CInstance::SetPlayMode(int32_t mode) {
    std::lock_guard lock(m_playLock);
    if (m_particleLoading.load(std::memory_order_acquire) && (mode == kMotionPlayOnce || mode == kMotionLoop)) {
        m_pendingPlay = mode;
        return;
    }
    m_motion.mode = mode;
    m_pendingPlay = 0;
}

bool CInstance::CountBillboardFrames(CResourceManager& manager) {
    if (m_name.empty()) return true;
    // The frames live in the billboard's folder, named after its last part.
    const std::string base = common::RemoveExtension(CResourceManager::MakePngFileName(common::RemoveExtension(m_name)));
    const int32_t frames = manager.CountBillboardFrames(base);
    // No frames is a failed load, and the count held is left as it was.
    if (frames == 0) return false;
    m_billboardFrames = frames;
    return true;
}

bool CInstance::MotionExists(const std::string& motionName, CResourceManager& manager) const {
    // A motion's file name is built from the model's name as well, so without one there is no file
    // to look for.
    if (m_name.empty()) return false;
    return manager.FileExists(CResourceManager::MakeMotionFileName(m_name, motionName));
}

bool CInstance::LoadMotion(const std::string& motionName, CResourceManager& manager) {
    return LoadMotionInto(false, motionName, manager);
}

bool CInstance::LoadNextMotion(const std::string& motionName, CResourceManager& manager) {
    return LoadMotionInto(true, motionName, manager);
}

bool CInstance::LoadMotionInto(bool next, const std::string& motionName, CResourceManager& manager) {
    // Waits for a job still loading this slot, because that job reads the slot's name and writes
    // its state, both replaced below.
    UnloadMotion(next);
    if (m_name.empty())
        return ReportError(next ? texts::NextMotionWithoutModel(motionName) : texts::MotionWithoutModel(motionName));
    (next ? m_nextMotionName : m_motionName) = motionName;
    // An empty name is the way to drop a motion: the slot was emptied above and nothing more is
    // loaded.
    if (motionName.empty()) return true;
    std::atomic<bool>& flag = next ? m_nextMotionLoading : m_motionLoading;
    flag.store(true, std::memory_order_release);
    if (m_threadLoading && m_queue) {
        CResourceManager* resources = &manager;
        // The job takes only the slot, not the name: RunMotionStep reads the name from the member,
        // which must therefore be stored before the post and stay unchanged until the flag clears.
        m_queue->Post(MakeJob([this, next, resources] { RunMotionStep(next, *resources); }));
        return true;
    }
    return RunMotionStep(next, manager);
}

bool CInstance::RunMotionStep(bool next, CResourceManager& manager) {
    SMotionState& state = next ? m_nextMotion : m_motion;
    const std::string& motionName = next ? m_nextMotionName : m_motionName;
    std::atomic<bool>& flag = next ? m_nextMotionLoading : m_motionLoading;
    // Loaded into a local first, so the slot receives the motion and its range only on success;
    // after a failure its ref stays null.
    auto ref = std::make_unique<CMotionRef>();
    const bool ok = ref->Load(m_name, motionName, manager);
    if (ok) {
        const common::CInterfacePtr<CMotionData> data = ref->Get();
        // The range defaults to the whole motion, and an entry of that name in the model replaces
        // all four values. A motion of 100 frames plays and loops 0 to 100; with an entry of 10,
        // 40, 20, 40 it plays 10 to 40 and loops 20 to 40.
        float start = 0.0f;
        float end = data.IsValid() ? static_cast<float>(data->GetFrameCount()) : 0.0f;
        float loopStart = start, loopEnd = end;
        if (const common::CInterfacePtr<CPolyData> polyData = GetPolyData(); polyData.IsValid()) {
            if (const SPolyMotionEntry* entry = polyData->FindMotion(motionName, true)) {
                start = entry->startFrame;
                end = entry->endFrame;
                loopStart = entry->loopStartFrame;
                loopEnd = entry->loopEndFrame;
            }
        }
        state.start = start;
        state.end = end;
        state.loopStart = loopStart;
        state.loopEnd = loopEnd;
        state.ref = std::move(ref);
    } else {
        ReportError(next ? texts::NextMotionLoadFailed(m_name, motionName) : texts::MotionLoadFailed(m_name, motionName));
    }
    flag.store(false, std::memory_order_release);
    return ok;
}

void CInstance::WaitForJob(std::atomic<bool>& flag) {
    if (!flag.load(std::memory_order_acquire)) return;
    // A stopped queue (the engine's teardown) runs nothing more: its jobs
    // were dropped, and waiting for them would never end.
    if (m_queue && m_queue->IsRunning()) m_queue->WaitIdle();
    // A job that ran has cleared the flag already; this is for one that was dropped and never
    // will.
    flag.store(false, std::memory_order_release);
}

void CInstance::UnloadMotion(bool next) {
    // The wait comes first, since the job may still be writing the ref and reading the name
    // released below.
    WaitForJob(next ? m_nextMotionLoading : m_motionLoading);
    (next ? m_nextMotion : m_motion).ref.reset();
    (next ? m_nextMotionName : m_motionName).clear();
}

// Builds on the calling thread, never as a job. Each failure undoes the steps before it, so the
// instance ends up empty. As the model has no name, LoadMotion and LoadNextMotion refuse it and
// MotionExists is false.
bool CInstance::CreatePolyData(const std::vector<Vector3>& vertices, const std::vector<Vector4>& colours,
                               bool collision, CGameTextureCache& textures, CResourceManager& manager) {
    Unload();
    common::CInterfacePtr<CPolyData> polyData = manager.CreatePolyDataFromTriangles(vertices, colours, collision, textures);
    if (!polyData.IsValid()) return false;
    m_polyData.Assign(polyData, std::string());
    if (!m_bones.Load(polyData.Get(), manager)) {
        m_polyData.Clear();
        return false;
    }
    if (HasCollisionMesh() && (!m_collision || !m_collision->AddInstance(this))) {
        m_polyData.Clear();
        m_bones.Clear();
        return false;
    }
    m_sphereRadiusAdd = polyData->GetShadowBoneRadius();
    return true;
}

void CInstance::Unload() {
    // Each resource is freed only after its own wait, or the running job could write into it
    // afterwards. The held play mode also goes after the wait, as the end of the load may still
    // read it.
    WaitForJob(m_particleLoading);
    m_particleEffect.reset();
    m_pendingPlay = 0;
    WaitForJob(m_lightLoading);
    m_lightParams.reset();
    m_billboardFrames = 0;
    UnloadMotion(false);
    UnloadMotion(true);
    m_motion.ClearValues();
    m_nextMotion.ClearValues();
    if (m_polyJob.IsValid()) {
        // The poly job is cancelled through the kept reference instead of waited for. A cancelled
        // job never reaches the end of its step, so the flag is cleared here by hand.
        if (m_queue) m_queue->Cancel(m_polyJob.Get());
        m_polyJob.Reset();
    }
    m_polyLoading.store(false, std::memory_order_release);
    // Must come before the poly data is cleared, while HasCollisionMesh can still tell that the
    // set may hold this instance. The set is rebuilt only when RemoveInstance returns true.
    if (m_collision && HasCollisionMesh() && m_collision->RemoveInstance(this)) {
        // The rebuild job captures the set and not this instance, which may be destroyed before
        // the job runs; no loading flag makes the destructor wait for it. The set itself must
        // outlive the job.
        CCollisionPolygonSet* collision = m_collision;
        if (m_queue && m_queue->IsRunning())
            m_queue->Post(MakeJob([collision] { collision->Rebuild(); }));
        else
            collision->Rebuild();
    }
    m_polyData.Clear();
    m_bones.Clear();
    // With the name gone, loading the same name again is a real load and not taken for one already
    // held.
    m_name.clear();
}

}  // namespace varrowengine
