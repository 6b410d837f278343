// One object of a 3D scene: a static or skinned model, a billboard, a light
// block, a particle effect or a debug line list, with its transform,
// colours, draw switches, motion playback and the resources it loaded.
// Instances live in a scene's instance list, addressed by slot index, and
// are shared: a view or a library call may hold one after its slot is
// emptied.
//
// Every operation runs on the main thread. Loads posted to the 3D worker
// write the poly data, bones, light block, particle effect and motions, and
// clear their loading flag as the very last thing they do; the main thread
// leaves a resource alone while its flag is set, and unloading waits for the
// queue (or cancels the kept poly job) before it frees anything a job could
// still write.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "foundation/thread.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_ref.h"

class IWorkerThread;

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace thread {
class CWorkerThreadQueue;
}

namespace varrowengine {

class CCollisionPolygonSet;
class CGameTextureCache;
class CInstanceList;
class CLightParamList;
class CResourceManager;
class IParticleEffect;

enum EInstanceKind : int32_t {
    kInstanceNone = 0,
    kInstanceModel = 1,
    kInstanceSkinnedModel = 2,
    kInstanceBillboard = 3,
    kInstanceLights = 4,
    kInstanceParticles = 8,
    kInstanceLines = 9,
    kInstanceModelUncombined = 10,
    kInstanceSkinnedModelUncombined = 11,
};

enum EMotionMode : int32_t { kMotionStopped = 0, kMotionPlayOnce = 1, kMotionLoop = 2 };

struct SMotionState {
    int32_t mode = kMotionStopped;
    float frame = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    // Null when no motion is loaded.
    std::unique_ptr<CMotionRef> ref;

    void ClearValues();
    // One step of t milliseconds at that many frames per second.
    void Advance(float milliseconds, float framesPerSecond);
};

struct SDebugLine {
    Vector3 start;
    uint32_t startColour = 0;
    Vector3 end;
    uint32_t endColour = 0;
};

// The poly data an instance holds.
class CPolyDataRef : public CResourceRef<CPolyData> {
public:
    void Assign(common::CInterfacePtr<CPolyData> polyData, const std::string& name) {
        Set(std::move(polyData), name);
    }
};

class CInstance {
public:
    static constexpr int32_t kLinkCount = 16;

    CInstance(CInstanceList* list, bool threadLoading, CCollisionPolygonSet* collision, thread::CWorkerThreadQueue* queue);
    // Unloads first, waiting for any pending job of this instance.
    ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    // ---- kind and transform
    int32_t GetKind() const { return m_kind; }
    // Another kind unloads everything and makes the instance visible.
    void SetKind(int32_t kind);
    const std::string& GetName() const { return m_name; }
    Vector3 GetPosition() const { return m_position.Get(); }
    // The collision set hears of a model with collision meshes that moved.
    bool SetPosition(const Vector3& position);
    float GetRotation(int32_t axis) const;
    // Axis 0 about Y, 1 about X, 2 about Z; an equal angle changes nothing.
    bool SetRotation(int32_t axis, float degrees);
    const Matrix4& GetRotationMatrix() const { return m_rotationMatrix; }
    float GetScale(int32_t axis) const;
    bool SetScale(int32_t axis, float value);
    // S(poly scale) × T(poly offset) of the loaded model; identity without.
    Matrix4 GetBaseMatrix() const;
    // base × S(scale) × rotation × T(position).
    Matrix4 GetWorldMatrix() const;

    // ---- appearance, kept for the views
    Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 addColour{0.0f, 0.0f, 0.0f, 1.0f};
    float alpha = 1.0f;
    float drawValue = 0.0f;
    bool visible = true;
    bool drawFlag = false;
    bool sphereShadow = false;
    std::vector<Vector3> corners = std::vector<Vector3>(4);
    std::vector<std::array<float, 2>> cornerUVs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    std::vector<int32_t> drawSwitches = {1, 1, 0};
    bool followTimeScale = true;
    float spare = 0.0f;
    bool extraFlag = false;
    std::vector<int32_t> links = std::vector<int32_t>(kLinkCount, -1);
    float framesPerSecond = 30.0f;
    std::vector<SDebugLine> debugLines;

    // ---- motion
    SMotionState& GetMotion() { return m_motion; }
    // The index of the bone's track in the loaded motion; -1 while none is
    // loaded or it has no such track.
    int32_t FindMotionTrack(const std::string& bone) const;
    SMotionState& GetNextMotion() { return m_nextMotion; }
    const std::string& GetMotionName() const { return m_motionName; }
    const std::string& GetNextMotionName() const { return m_nextMotionName; }
    bool blendMotions = false;
    float blendWeight = 0.0f;
    void SwapMotions();
    void ClearNextMotion();

    // ---- per frame
    // Advances the motions by t milliseconds and poses the bones, their
    // dynamic step's work taken from the budget when one is given.
    // Posed within poses (bones a frame) where one is given; false when it
    // had no room for the instance's bones, which then keep their pose.
    bool Update(int32_t milliseconds, CBoneStepBudget* bones = nullptr, CBoneStepBudget* poses = nullptr);
    CBoneHierarchy& GetBones() { return m_bones; }
    int32_t GetBoneCount() const;
    // The point unchanged without poly data or for a bone outside the
    // evaluated matrices.
    Vector3 GetBoneWorldPosition(const Vector3& point, int32_t bone) const;
    Matrix4 GetBoneWorldMatrix(int32_t bone) const;
    // The instance link 0 names in the scene's list; null when it is -1 or
    // the list has no such instance.
    std::shared_ptr<CInstance> GetParentInstance() const;

    // ---- resources
    common::CInterfacePtr<CPolyData> GetPolyData() const { return m_polyData.Get(); }
    int32_t GetBillboardFrames() const { return m_billboardFrames; }
    CLightParamList* GetLightParams() const { return m_lightParams.get(); }
    std::shared_ptr<IParticleEffect> GetParticleEffect() const { return m_particleEffect; }
    float GetSphereRadiusAdd() const { return m_sphereRadiusAdd; }
    void SetSphereRadiusAdd(float value) { m_sphereRadiusAdd = value; }
    // A block of its own (made when missing) with the scene's values.
    void CopySceneLightParams(const CLightParamList& scene);
    // The block of its own, made with the defaults when missing.
    CLightParamList& GetOrCreateLightParams();
    // Play once and loop wait while the particle effect loads; the end of
    // the load applies the mode held. Other modes apply at once.
    void SetPlayMode(int32_t mode);
    bool IsThreadLoading() const { return m_threadLoading; }
    void SetThreadLoading(bool on) { m_threadLoading = on; }

    bool IsLoading() const;
    bool IsPolyLoading() const { return m_polyLoading.load(std::memory_order_acquire); }
    bool IsMotionLoading() const { return m_motionLoading.load(std::memory_order_acquire); }
    bool IsNextMotionLoading() const { return m_nextMotionLoading.load(std::memory_order_acquire); }
    bool IsParticleLoading() const { return m_particleLoading.load(std::memory_order_acquire); }

    // Loading (instance_loading.cpp). The name already held is no load.
    bool Load(const std::string& name, CGameTextureCache& textures, CResourceManager& manager);
    // The batch form: the job to post, or null when there is none (then the
    // step, if any, already ran).
    IWorkerThread* PrepareLoadJob(const std::string& name, CGameTextureCache& textures, CResourceManager& manager);
    bool LoadMotion(const std::string& motionName, CResourceManager& manager);
    bool LoadNextMotion(const std::string& motionName, CResourceManager& manager);
    bool MotionExists(const std::string& motionName, CResourceManager& manager) const;
    bool CountBillboardFrames(CResourceManager& manager);
    // Everything held goes; then a model made of the triangles (three
    // positions each, a colour each) is held under no name, with a collision
    // object when asked. False, holding nothing, when it does not build.
    bool CreatePolyData(const std::vector<Vector3>& vertices, const std::vector<Vector4>& colours, bool collision,
                        CGameTextureCache& textures, CResourceManager& manager);
    void Unload();

    // The saved record (instance_record.cpp). Load reloads the resources at
    // once; false at the first short read or failed load.
    void Save(fileimage::CFileImageMaker& image) const;
    bool LoadRecord(fileimage::CFileImageAnalyser& image, CGameTextureCache& textures, CResourceManager& manager);

private:
    bool LoadPolyData(CGameTextureCache& textures, CResourceManager& manager);
    bool LoadLightParams(CResourceManager& manager);
    bool LoadParticleEffect(CResourceManager& manager);
    bool RunPolyStep(CGameTextureCache& textures, CResourceManager& manager);
    bool RunLightStep(CResourceManager& manager);
    bool RunParticleStep(CResourceManager& manager);
    bool RunMotionStep(bool next, CResourceManager& manager);
    bool LoadMotionInto(bool next, const std::string& motionName, CResourceManager& manager);
    void UnloadMotion(bool next);
    void WaitForJob(std::atomic<bool>& flag);
    IWorkerThread* MakePolyJob(CGameTextureCache& textures, CResourceManager& manager);
    bool HasCollisionMesh() const;
    bool PoseBones(int32_t milliseconds, CBoneStepBudget* budget, CBoneStepBudget* poses);
    void RebuildRotation();

    CInstanceList* m_list;
    int32_t m_kind = kInstanceNone;
    std::string m_name;
    thread::CCriticalObject<Vector3> m_position;
    float m_angles[3] = {0.0f, 0.0f, 0.0f};
    Matrix4 m_rotationMatrix;
    Vector3 m_scale{1.0f, 1.0f, 1.0f};
    CBoneHierarchy m_bones;
    std::string m_motionName;
    SMotionState m_motion;
    std::atomic<bool> m_motionLoading{false};
    std::string m_nextMotionName;
    SMotionState m_nextMotion;
    std::atomic<bool> m_nextMotionLoading{false};
    CPolyDataRef m_polyData;
    std::atomic<bool> m_polyLoading{false};
    common::CInterfacePtr<IWorkerThread> m_polyJob;
    CCollisionPolygonSet* m_collision;
    int32_t m_billboardFrames = 0;
    std::unique_ptr<CLightParamList> m_lightParams;
    std::atomic<bool> m_lightLoading{false};
    std::shared_ptr<IParticleEffect> m_particleEffect;
    std::atomic<bool> m_particleLoading{false};
    // The mode held for the end of the particle load. Looking whether the
    // load runs and holding the mode is one step under the lock, and so is
    // taking the mode and ending the load: a mode is never held for a load
    // already over.
    std::mutex m_playLock;
    int32_t m_pendingPlay = 0;
    float m_sphereRadiusAdd = 0.1f;
    bool m_threadLoading;
    thread::CWorkerThreadQueue* m_queue;
};

class CInstanceList {
public:
    explicit CInstanceList(thread::CWorkerThreadQueue* queue) : m_queue(queue) {}

    // A new empty instance in the lowest empty slot, or a new slot.
    int32_t Add(CCollisionPolygonSet* collision);
    // The slots Add looked at to find the lowest empty one (main thread).
    static uint64_t SlotLooks();
    std::shared_ptr<CInstance> GetAt(int32_t index) const;
    // Out of range does nothing.
    void ClearSlot(int32_t index);
    void Clear() {
        m_slots.clear();
        m_empty.clear();
        m_emptyStale = false;
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_slots.size()); }

    bool IsThreadLoading() const { return m_threadLoading; }
    void SetThreadLoading(bool on);
    bool IsLoading() const;
    // Every instance advances by elapsed, or by elapsed × timeScale when it
    // follows the scene's time scale, their dynamic bones within one step's
    // budget together. Always true.
    bool Update(int32_t elapsed, int32_t timeScale);
    const CBoneStepBudget& GetBoneBudget() const { return m_boneBudget; }
    // The app's budget, which the list's takes from as well (see
    // CBoneStepBudget::ShareWith); null: the list's own alone.
    void ShareBoneBudget(std::shared_ptr<CBoneStepBudget> app) {
        m_appBones = std::move(app);
        m_boneBudget.ShareWith(m_appBones.get());
    }
    // The app's budget of bones posed (see kAppPoseWork), which the list's
    // takes from; null: the list's own alone.
    void SharePoseBudget(std::shared_ptr<CBoneStepBudget> app) {
        m_appPoses = std::move(app);
        m_poseBudget.ShareWith(m_appPoses.get());
    }

    void Save(fileimage::CFileImageMaker& image) const;
    // False, with a notice naming the model, once the models of the records
    // read make more than mostBytes at kStateModelUnitBytes a unit (or pass
    // kMaxStateModelUnits); the floor of the instances is then built within
    // what they left, those past it left out of it (see
    // CCollisionPolygonSet::EndBatch).
    bool Load(fileimage::CFileImageAnalyser& image, CCollisionPolygonSet* collision, CGameTextureCache& textures,
              CResourceManager& manager, int64_t mostBytes = INT64_MAX);
    // The bones and meshes of the models of the list's instances, as a load
    // of its saved state counts them.
    int64_t ModelUnits() const;
    // The decoded bytes of the distinct textures of those models, each once
    // however many models and instances show it, as a load counts them. A
    // model's textures go to the 3D archive's ledger, which a real game's
    // archive of hundreds of MB leaves far above any state's share: a state
    // of a few KB naming eight models of one mesh and one 64 MiB texture
    // each held 512 MB. A state's load is charged them as well, refused past
    // its bytes naming the model and the texture.
    int64_t TextureBytes() const;
    // Every model instance holds a skeleton of its own, and its view a
    // drawable, about 350 bytes a bone and a mesh, each posed every frame: a
    // saved state may name one model in thousands of records (64 records of
    // a 16,384-bone model, 14 KB, made 360 MB). The bones and meshes of a
    // state's models together, a model at least one.
    static constexpr int64_t kMaxStateModelUnits = int64_t{1} << 18;
    // What a unit makes, measured: 64 records of a 4,096-bone model (24 KB
    // of state) made 57 MB, about 224 bytes a unit. A scene's state kept in
    // a saved GUI state is charged this to that image's load, so that many
    // scenes' states in one small image stay within its share.
    static constexpr int64_t kStateModelUnitBytes = 256;
    // Every instance poses its bones from its motion each frame, drawn or
    // not, and a scene's models may hold kMaxStateModelUnits bones: a scene
    // at that bound poses in about 23 ms a frame, and each 3D layer of a
    // saved GUI state makes a scene of its own (four at the bound took 143
    // ms a frame). The instances of the app's scenes pose within twice a
    // scene's bones a frame together, in slot order, the first past it and
    // those after it in its scene keeping the pose they had for that frame,
    // told once for the app naming its model. A scene alone never meets it.
    static constexpr int64_t kAppPoseWork = 2 * kMaxStateModelUnits;

private:
    std::vector<std::shared_ptr<CInstance>> m_slots;
    // The empty slots' indexes, lowest first: a script making and deleting
    // instances in a loop found each new one's slot by a scan from the
    // first. Stale after a state's load, which refills the slots; the next
    // Add finds them again.
    std::set<size_t> m_empty;
    bool m_emptyStale = false;
    thread::CWorkerThreadQueue* m_queue;
    bool m_threadLoading = true;
    // Held here as well: a scene's plug-in may outlive the app.
    std::shared_ptr<CBoneStepBudget> m_appBones;
    CBoneStepBudget m_boneBudget;
    std::shared_ptr<CBoneStepBudget> m_appPoses;
    CBoneStepBudget m_poseBudget{kMaxStateModelUnits};
};

}  // namespace varrowengine
