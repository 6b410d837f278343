// The skeleton of one model instance: one bone per bone of the model's poly
// data, each with its local pose, world matrix and the parameters of a simple
// secondary motion (dynamic bones that swing under gravity and damping,
// limited by per-axis angle ranges and pushed apart by collision spheres),
// read from the bone file beside the model (N\B.bone, magic "BON").
//
// Every frame the instance applies its motion and reads one world matrix per
// bone for skinning. Loaded on the instance's loading thread, evaluated on
// the main thread afterwards; a hierarchy belongs to one instance, the bone
// file it was read from to every hierarchy of the models that name it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/render/bone.h"
#include "scene3d/render/transform.h"

namespace varrowengine {

class CMotionRef;
class CPolyData;
class CResourceManager;

// A bone file as read: what it sets for each bone and its colliders. Read
// once and shared, never changed, by the skeletons of every instance of the
// models that name it (a saved scene may make thousands of instances of one
// model, and a packed file of a few KB inflates to 32 MiB).
struct SBoneFile {
    struct SBoneSettings {
        bool dynamic = false;
        Vector3 angleMin, angleMax;
        float damping = 0.0f;
        float mass = 0.0f;
        float collisionFactor = 0.0f;
    };
    std::vector<SBoneSettings> bones;
    std::vector<CCollisionShape> colliders;
};

// What the dynamic bones of a whole scene may work in one step: every
// instance of a model whose bone file is dynamic solves in each step, so a
// saved scene of thousands of instances of one model cost each one's budget
// of solve visits again (16,384 touching colliders on two dynamic bones in
// 2,048 instances, a 940 KB state, took 7 s a frame). Work is a solve's
// visit, an ancestor's turn worked out and a pair of colliders tested; the
// first skeletons of the step take it, the solves and collider tests of the
// rest are left out for the step (a solve begun ends). 2^16 units take
// about 7.2 ms; a chain of 80 dynamic bones solved whole takes 18,240, the
// hair and tails of a character a few thousand.
class CBoneStepBudget {
public:
    static constexpr int64_t kSceneWork = int64_t{1} << 16;
    // What all the scenes of one app work together, twice a scene's: each 3D
    // layer of a saved GUI state makes a scene of its own, each at its own
    // budget (32 layers took 247 ms a frame for their model particles and
    // 222 ms for their instances), while a game shows one or two at a time.
    static constexpr int64_t kAppWork = 2 * kSceneWork;

    explicit CBoneStepBudget(int64_t work = kSceneWork) : m_work(work), m_left(work) {}
    // The app's budget, which this scene's takes from as well: each 3D layer
    // of a saved GUI state makes a scene of its own, each stepping at its own
    // budget. The app's begins anew when a scene that already stepped within
    // it begins again, a new frame of the app's; running out is then told
    // once for the app. Null: the scene's own alone.
    void ShareWith(CBoneStepBudget* app) {
        m_app = app;
        m_appStep = app ? app->m_steps - 1 : 0;
    }
    // A new step of the scene: the whole budget again.
    void BeginStep() {
        m_left = m_work;
        ++m_steps;
        if (!m_app) return;
        if (m_appStep == m_app->m_steps) m_app->BeginStep();
        m_appStep = m_app->m_steps;
    }
    int64_t GetWork() const { return m_work; }
    int64_t GetLeft() const { return m_app ? std::min(m_left, m_app->GetLeft()) : m_left; }
    void Spend(int64_t work) {
        m_left -= std::min(work, m_left);
        if (m_app) m_app->Spend(work);
    }
    // True the first time only: running out is told once for the scene.
    bool FirstNotice() { return !std::exchange(m_noticed, true) && (!m_app || m_app->FirstNotice()); }

private:
    int64_t m_work;
    int64_t m_left;
    int64_t m_steps = 0;
    CBoneStepBudget* m_app = nullptr;
    // The app's step this scene last stepped in.
    int64_t m_appStep = 0;
    bool m_noticed = false;
};

class CBoneHierarchy {
public:
    static constexpr float kGravity = -9.8f;
    static constexpr int32_t kSolvePasses = 5;
    static constexpr float kSolveTolerance = 0.00001f;
    // A solve turns at most the 64 nearest dynamic ancestors of its bone, and
    // one step's solves visit at most 2^14 ancestors in all (about 3 ms),
    // the rest of the step's solves left out: a chain of n dynamic bones
    // cost 2.5 n^2 visits a step, and so may a bone file's colliders of two
    // bones (2^18 visits took about 45 ms, most of a frame and more). Real
    // rigs (hair, cloth and tails of a few dozen bones at most, a chain of 80
    // fully) stay within both.
    static constexpr size_t kMaxSolveDepth = 64;
    static constexpr int64_t kMaxSolveVisitsPerStep = int64_t{1} << 14;
    // Every step tests each collider against the next and solves the bone of
    // a pair that touches, so a bone file holds at most a collider for each
    // bone a model may have, and the ids its colliders carry (read, sorted
    // and saved back, nothing more) at most 262,144 together; past either it
    // is refused before any collider is made, with a notice naming the file.
    // A 114 KB container of 838,858 touching colliders on a two-bone figure
    // (32 MiB unpacked) made 83 MB and took 72 ms a frame. Real models carry
    // a few dozen colliders of a few ids each.
    static constexpr size_t kMaxColliders = CPOLReader::kMaxBones;
    static constexpr size_t kMaxColliderIds = size_t{1} << 18;

    CBoneHierarchy() = default;
    CBoneHierarchy(const CBoneHierarchy&) = delete;
    CBoneHierarchy& operator=(const CBoneHierarchy&) = delete;

    // The bones of the model and its bone file read through the manager. A
    // missing or empty bone file leaves every bone at its defaults. False for
    // no model, parent indexes that are no bones or form a cycle, and a bone
    // file that does not parse or counts other bones than the model has; a
    // bone file past kMaxColliders or kMaxColliderIds with a notice naming it.
    bool Load(const CPolyData* polyData, CResourceManager& manager);
    // The step behind Load: one bone per parent index and the bone file's
    // bytes (none when size is 0). The file name stays as it is.
    bool Build(std::span<const int32_t> parents, const void* boneFile, size_t size);
    // The same with a bone file already read (none when null), shared.
    bool Build(std::span<const int32_t> parents, std::shared_ptr<const SBoneFile> boneFile);
    // With the evaluation order OrderBoneIndexes gave for those parents.
    bool Build(std::span<const int32_t> parents, std::span<const int32_t> order,
               std::shared_ptr<const SBoneFile> boneFile);

    // The bone file's bytes read; null when they do not parse or pass
    // kMaxColliders or kMaxColliderIds (what it counted then in refused, 0
    // otherwise). The bones are those the file counts, at most a model's.
    struct SRefused {
        size_t colliders = 0;
        size_t colliderIds = 0;
    };
    static std::shared_ptr<const SBoneFile> ReadBoneFile(const void* data, size_t size, SRefused& refused);
    // The notice of a file refused so, naming it; empty when nothing was.
    static std::string RefusalNotice(const std::string& fileName, const SRefused& refused);

    // The motion at the frame with one simulation step of elapsed
    // milliseconds, then the world matrices. The step's work is taken from
    // the scene's budget when one is given, and its solves and collider
    // tests past what is left are left out.
    void ApplyMotion(float frame, const CMotionRef& motion, int32_t elapsedMilliseconds,
                     CBoneStepBudget* budget = nullptr);
    // The blended world matrices of two motions straight into the output;
    // no simulation.
    void ApplyBlendedMotion(float frameA, const CMotionRef& motionA, const CMotionRef& motionB, float frameB,
                            float weight);
    // Every world matrix in evaluation order, copied to the output.
    void UpdateWorldMatrices();
    // Offsets back to 0 and scales to 1, before the instance's overrides.
    void ResetBoneOffsets();
    // The bone file written to the manager's loose 3D folder, where Load
    // reads it in debug mode, atomically, and the manager's copy of it
    // forgotten. False when there is no file name, the colliders the script
    // added pass what Load takes (the file is left as it was) or the write
    // fails.
    bool Save(CResourceManager& manager) const;

    // Edited directly by the script interface. The colliders are the bone
    // file's, shared, until the first call that may edit them makes them
    // the hierarchy's own.
    std::vector<CBone>& GetBones() { return m_bones; }
    const std::vector<CBone>& GetBones() const { return m_bones; }
    std::vector<CCollisionShape>& GetColliders();
    const std::vector<CCollisionShape>& GetColliders() const { return *m_colliders; }
    const std::vector<Matrix4>& GetMatrices() const { return m_matrices; }
    const std::string& GetFileName() const { return m_fileName; }
    bool HasDynamicBones() const { return m_hasDynamicBones; }
    // The ancestors the last step's solves visited (for measurements), and
    // the work it took from the scene's budget.
    int64_t GetLastSolveVisits() const { return m_solveVisits; }
    int64_t GetLastStepWork() const { return m_stepWork; }

    // Every bone, name, collider and matrix gone, as before Load.
    void Clear();

private:
    void Step(const std::vector<CTransform>& pose, float dt, CBoneStepBudget* budget);
    void Solve(int32_t bone, const Vector3& displacement);
    // Whether the step's work reached what the scene left it.
    bool StepBudgetSpent();
    void DropColliders();
    // Every bone, collider and matrix gone; the file name stays.
    void ClearBones();
    static std::shared_ptr<const std::vector<CCollisionShape>> NoColliders();

    std::vector<CBone> m_bones;
    std::vector<CBone*> m_order;
    bool m_hasDynamicBones = false;
    // The bone file's colliders, or m_ownColliders once the script may have
    // edited them; never null.
    std::shared_ptr<const std::vector<CCollisionShape>> m_colliders = NoColliders();
    std::shared_ptr<std::vector<CCollisionShape>> m_ownColliders;
    std::string m_fileName;
    bool m_initialPoseTaken = false;
    std::vector<Matrix4> m_matrices;
    // Reused every frame, so that a frame allocates nothing.
    std::vector<CTransform> m_pose;
    // The turn each ancestor of the bone being solved gives: the same in
    // every pass, since neither the matrices nor the target change.
    struct SAncestorTurn {
        Quaternion turn;
        bool skip = false;
    };
    std::vector<SAncestorTurn> m_turns;
    int64_t m_solveVisits = 0;
    int64_t m_stepWork = 0;
    // What the scene's budget left the step, and whether a solve or a
    // collider test was left out for it.
    int64_t m_stepWorkLimit = 0;
    bool m_stepCut = false;
};

}  // namespace varrowengine
