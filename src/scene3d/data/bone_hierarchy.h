// The skeleton of one model instance: one bone per bone of the model's poly
// data, each with its local pose, world matrix and the parameters of a simple
// secondary motion (dynamic bones that swing under gravity and damping,
// limited by per-axis angle ranges and pushed apart by collision spheres),
// read from the bone file beside the model (N\B.bone, magic "BON").
//
// Every frame the instance applies its motion and reads one world matrix per
// bone for skinning. Loaded on the instance's loading thread, evaluated on
// the main thread afterwards; a hierarchy belongs to one instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/math3d.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/render/bone.h"
#include "scene3d/render/transform.h"

namespace varrowengine {

class CMotionRef;
class CPolyData;
class CResourceManager;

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

    // The motion at the frame with one simulation step of elapsed
    // milliseconds, then the world matrices.
    void ApplyMotion(float frame, const CMotionRef& motion, int32_t elapsedMilliseconds);
    // The blended world matrices of two motions straight into the output;
    // no simulation.
    void ApplyBlendedMotion(float frameA, const CMotionRef& motionA, const CMotionRef& motionB, float frameB,
                            float weight);
    // Every world matrix in evaluation order, copied to the output.
    void UpdateWorldMatrices();
    // Offsets back to 0 and scales to 1, before the instance's overrides.
    void ResetBoneOffsets();
    // The bone file written to the loose 3D folder the manager was opened
    // on, where Load reads it in debug mode; atomically. False when there is
    // no file name, the colliders the script added pass what Load takes (the
    // file is left as it was) or the write fails.
    bool Save() const;

    // Edited directly by the script interface.
    std::vector<CBone>& GetBones() { return m_bones; }
    const std::vector<CBone>& GetBones() const { return m_bones; }
    std::vector<CCollisionShape>& GetColliders() { return m_colliders; }
    const std::vector<CCollisionShape>& GetColliders() const { return m_colliders; }
    const std::vector<Matrix4>& GetMatrices() const { return m_matrices; }
    const std::string& GetFileName() const { return m_fileName; }
    bool HasDynamicBones() const { return m_hasDynamicBones; }
    // The ancestors the last step's solves visited (for measurements).
    int64_t GetLastSolveVisits() const { return m_solveVisits; }

    // Every bone, name, collider and matrix gone, as before Load.
    void Clear();

private:
    bool ReadBoneFile(const void* data, size_t size);
    void Step(const std::vector<CTransform>& pose, float dt);
    void Solve(int32_t bone, const Vector3& displacement);

    std::vector<CBone> m_bones;
    std::vector<CBone*> m_order;
    bool m_hasDynamicBones = false;
    std::vector<CCollisionShape> m_colliders;
    std::string m_fileName;
    // The loose 3D folder of the manager it was loaded through.
    std::string m_rootFolder;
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
    // What the last bone file read counted when it passed kMaxColliders or
    // kMaxColliderIds (0 when it did not), for Load's notice.
    size_t m_refusedColliders = 0;
    size_t m_refusedColliderIds = 0;
};

}  // namespace varrowengine
