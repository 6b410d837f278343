/*
 * Builds a model's bone tree, moves it with motions and swings its dynamic bones under gravity,
 * drag, angle limits and sphere collisions. Load copies parents and order from the model, takes
 * the matching bone file from the resource manager and passes both to Build; Save writes the same
 * format back. Each frame ApplyMotion samples a pose, lets Step put it into the non-dynamic bones
 * and simulate the others, and only then recomputes the world matrices. Step and Solve therefore
 * read the world matrices of the previous update and write only local rotations. Colliders are
 * shared with the bone file that was read until GetColliders is asked for a list that can be
 * changed.
 */
#include "scene3d/data/bone_hierarchy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/draw/bone_nodes.h"
#include "scene3d/error_report.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

// ReadBoneFile demands exactly this tag followed by version 0, and Save writes the same pair, so
// changing either makes existing bone files unreadable.
constexpr char kBoneTag[] = "BON";
constexpr char kBoneExtension[] = ".bone";
// One int32 flag, two vectors and three floats: 4 + 12 + 12 + 4 + 4 + 4 = 40. It has to follow any
// change to the fields read per bone, because the count check in ReadBoneFile divides by it.
constexpr size_t kBoneRecordBytes = 40;
// Type, offset, second vector, radius, bone and id count: the least a
// collider takes.
constexpr size_t kColliderRecordBytes = 40;
constexpr float kDegreesPerRadian = 57.2957763671875f;
// Stands in for a zero cosine of the middle angle, where the other two
// angles are not separable.
constexpr float kSmallCosine = 0.0001f;

// Below the minimum becomes the minimum, then above the maximum the maximum.
float ClampAngle(float angle, float minimum, float maximum) {
    // The order matters only when the limits are crossed: with minimum 10 and maximum 5, an angle
    // of 7 becomes 10 and then 5, so the maximum wins. A NaN fails both comparisons and comes back
    // unchanged.
    if (angle < minimum) angle = minimum;
    if (angle > maximum) angle = maximum;
    return angle;
}

// The translation sits in the fourth row, as matrices here are laid out for row vectors.
Vector3 WorldPosition(const Matrix4& world) { return Vector3{world.m[3][0], world.m[3][1], world.m[3][2]}; }

// (a × b), a applied after b as rotations go.
Quaternion QuaternionProduct(const Quaternion& a, const Quaternion& b) {
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands by 2x2 minors: s0 to s5 come from the first two rows, c0 to c5 from the last two, and
// each s is paired with the c of the two columns it leaves out. Solve uses the result to tell
// whether a world matrix can be inverted.
float Determinant(const Matrix4& matrix) {
    const auto& m = matrix.m;
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// Stops at the first float that cannot be read, which may leave v partly filled; ReadBoneFile then
// gives up the whole file, so such a vector is not used.
bool ReadBoneVector(fileimage::CFileImageAnalyser& image, Vector3& v) {
    return image.ReadFloat(v.x) && image.ReadFloat(v.y) && image.ReadFloat(v.z);
}

// The image is given the float's bit pattern as an int32, not a converted number: 1.0f goes out as
// 0x3F800000. memcpy is the way to do this without breaking the aliasing rules.
void WriteBoneFloat(fileimage::CFileImageMaker& image, float f) {
    int32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(f));
    std::memcpy(&bits, &f, sizeof(f));
    image.WriteInt32(bits);
}

void WriteBoneVector(fileimage::CFileImageMaker& image, const Vector3& v) {
    WriteBoneFloat(image, v.x);
    WriteBoneFloat(image, v.y);
    WriteBoneFloat(image, v.z);
}

}  // namespace

// One empty list shared by all hierarchies without colliders. Step, Save and GetColliders
// dereference m_colliders without a null test, so "no colliders" has to be an empty list and not a
// null pointer.
std::shared_ptr<const std::vector<CCollisionShape>> CBoneHierarchy::NoColliders() {
    static const auto none = std::make_shared<const std::vector<CCollisionShape>>();
    return none;
}

// Copy on write: the first call copies the current list, which may belong to a bone file other
// hierarchies also use, and points m_colliders at the copy so that Step and Save see the edits.
// Later calls return that same copy until DropColliders lets it go, so the reference must not be
// kept across a Build, Load or Clear.
std::vector<CCollisionShape>& CBoneHierarchy::GetColliders() {
    if (!m_ownColliders) {
        m_ownColliders = std::make_shared<std::vector<CCollisionShape>>(*m_colliders);
        m_colliders = m_ownColliders;
    }
    return *m_ownColliders;
}

void CBoneHierarchy::DropColliders() {
    m_ownColliders.reset();
    m_colliders = NoColliders();
}

void CBoneHierarchy::Clear() {
    m_fileName.clear();
    ClearBones();
}

// Unlike Clear this keeps m_fileName, so a Build that fails does not forget which file the
// hierarchy belongs to; Load calls Clear itself when it fails.
void CBoneHierarchy::ClearBones() {
    m_initialPoseTaken = false;
    DropColliders();
    m_order.clear();
    m_bones.clear();
    m_matrices.clear();
    m_hasDynamicBones = false;
}

// Returns true for a model without bones, leaving an empty hierarchy with no file name, which Save
// then declines to write. Every failure leaves the hierarchy cleared.
bool CBoneHierarchy::Load(const CPolyData* polyData, CResourceManager& manager) {
    Clear();
    if (!polyData) return false;
    std::vector<int32_t> parents;
    std::vector<int32_t> order;
    std::string polFile;
    bool ordered = false;
    {
        // The model may be re-applied on the main thread meanwhile.
        std::shared_lock lock(polyData->GetLock());
        // All that is needed from the model is copied while the lock is held, so the bone file can
        // be read and the nodes built after it is released.
        for (const SPolyBone& bone : polyData->GetBones()) parents.push_back(bone.parentIndex);
        polFile = polyData->GetFilePath();
        ordered = parents.empty() || polyData->GetBoneOrder(order);
    }
    if (parents.empty()) return true;
    if (!ordered) {
        Clear();
        return false;
    }
    // The bone file lies beside the model under the same name: hero.pol gives hero.bone.
    m_fileName = common::ChangeExtension(polFile, kBoneExtension);
    // A bone file that cannot be read counts as none, like a missing one;
    // one refused was told when it was read.
    bool refused = false;
    std::shared_ptr<const SBoneFile> file = manager.ReadBoneFile(m_fileName, refused);
    // With a null file and no refusal Build still succeeds and the bones keep the settings
    // MakeBoneNodes gave them. A refused file fails the load instead of passing for a missing one.
    if (!refused && Build(parents, order, std::move(file))) return true;
    Clear();
    return false;
}

// ReadBoneFile stops at the first limit exceeded, so at most one of the two counts is set. An
// empty string means that no limit was the reason.
std::string CBoneHierarchy::RefusalNotice(const std::string& fileName, const SRefused& refused) {
    if (refused.colliders != 0)
        return common::Format(ResourceText(EResourceText::BonTooManyColliders), fileName.c_str(),
                              static_cast<long long>(refused.colliders), static_cast<long long>(kMaxColliders));
    if (refused.colliderIds != 0)
        return common::Format(ResourceText(EResourceText::BonTooManyColliderIds), fileName.c_str(),
                              static_cast<long long>(refused.colliderIds), static_cast<long long>(kMaxColliderIds));
    return {};
}

// A null pointer or a size of zero means there is no bone file, which is fine; bytes that are
// present but do not parse fail the build and clear the bones.
bool CBoneHierarchy::Build(std::span<const int32_t> parents, const void* boneFile, size_t size) {
    std::shared_ptr<const SBoneFile> file;
    if (boneFile && size != 0) {
        SRefused refused;
        file = ReadBoneFile(boneFile, size, refused);
        if (!file) {
            ClearBones();
            return false;
        }
    }
    return Build(parents, std::move(file));
}

bool CBoneHierarchy::Build(std::span<const int32_t> parents, std::shared_ptr<const SBoneFile> boneFile) {
    // Parents that are no bones or that come back to a bone fail: no order
    // would put every bone after its ancestors.
    std::vector<int32_t> order;
    if (!OrderBoneIndexes(parents, order)) {
        m_initialPoseTaken = false;
        DropColliders();
        m_matrices.clear();
        m_hasDynamicBones = false;
        m_order.clear();
        m_bones.clear();
        return false;
    }
    return Build(parents, order, std::move(boneFile));
}

// The order must list every parent before its children, as the other overload and Load make sure
// of; it is not checked again here.
bool CBoneHierarchy::Build(std::span<const int32_t> parents, std::span<const int32_t> order,
                           std::shared_ptr<const SBoneFile> boneFile) {
    m_initialPoseTaken = false;
    DropColliders();
    m_matrices.clear();
    m_hasDynamicBones = false;
    MakeBoneNodes(parents, order, m_bones, m_order);
    // Step takes velocity from the distance between the world position and this one, so starting
    // them equal keeps the first simulated step from seeing a jump.
    for (CBone& bone : m_bones) bone.previousPosition = WorldPosition(bone.world);
    if (!boneFile) return true;
    // A file for other bones than the model has is no file of this model.
    if (boneFile->bones.size() != m_bones.size()) {
        ClearBones();
        return false;
    }
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const SBoneFile::SBoneSettings& settings = boneFile->bones[i];
        CBone& bone = m_bones[i];
        bone.dynamic = settings.dynamic;
        bone.angleMin = settings.angleMin;
        bone.angleMax = settings.angleMax;
        bone.damping = settings.damping;
        bone.mass = settings.mass;
        bone.collisionFactor = settings.collisionFactor;
    }
    m_hasDynamicBones = std::any_of(m_bones.begin(), m_bones.end(), [](const CBone& b) { return b.dynamic; });
    // The aliasing constructor points at the colliders inside the file while sharing ownership of
    // the whole file, so nothing is copied and the list lives as long as it is used.
    m_colliders = std::shared_ptr<const std::vector<CCollisionShape>>(boneFile, &boneFile->colliders);
    return true;
}

// Returns null for anything malformed. Only when a collider limit is the reason does refused carry
// a count, which lets the caller tell a damaged file from one that is too large.
std::shared_ptr<const SBoneFile> CBoneHierarchy::ReadBoneFile(const void* data, size_t size, SRefused& refused) {
    refused = SRefused();
    fileimage::CFileImageAnalyser image(data, size);
    std::string tag;
    int32_t version = 0, count = 0;
    // No model has more bones than a POL model may: a file of more is no
    // model's, refused before its bones are sized.
    if (!image.ReadString(tag) || tag != kBoneTag || !image.ReadInt32(version) || version != 0 ||
        !image.ReadInt32(count) || count < 0 || static_cast<size_t>(count) > CPOLReader::kMaxBones ||
        static_cast<uint64_t>(count) > image.GetRemaining() / kBoneRecordBytes)
        return nullptr;
    // The count has been checked against the bytes left, so a short file cannot cause a large
    // allocation: with 100 bytes remaining at most 100 / 40 = 2 bones are accepted.
    auto file = std::make_shared<SBoneFile>();
    file->bones.resize(static_cast<size_t>(count));
    for (SBoneFile::SBoneSettings& bone : file->bones) {
        int32_t dynamic = 0;
        if (!image.ReadInt32(dynamic) || !ReadBoneVector(image, bone.angleMin) ||
            !ReadBoneVector(image, bone.angleMax) || !image.ReadFloat(bone.damping) || !image.ReadFloat(bone.mass) ||
            !image.ReadFloat(bone.collisionFactor))
            return nullptr;
        bone.dynamic = dynamic != 0;
    }
    int32_t colliders = 0;
    // The collider count is required even when there are no colliders; a file that ends after its
    // bones is malformed. Zero or a negative count gives a file with bones only.
    if (!image.ReadInt32(colliders)) return nullptr;
    if (colliders <= 0) return file;
    // This comes before the limit test so that a count the file could not hold is treated as
    // damage and reports no refusal.
    if (static_cast<uint64_t>(colliders) > image.GetRemaining() / kColliderRecordBytes) return nullptr;
    if (static_cast<size_t>(colliders) > kMaxColliders) {
        refused.colliders = static_cast<size_t>(colliders);
        return nullptr;
    }
    file->colliders.reserve(static_cast<size_t>(colliders));
    // Counts the ids of all colliders together, repeats included, since it is raised before they
    // are removed. On refusal it holds the total up to the shape that crossed the limit, not that
    // of the whole file.
    size_t ids = 0;
    for (int32_t c = 0; c < colliders; ++c) {
        CCollisionShape shape;
        int32_t idCount = 0;
        if (!image.ReadInt32(shape.type) || !ReadBoneVector(image, shape.offset) ||
            !ReadBoneVector(image, shape.secondVector) || !image.ReadFloat(shape.radius) ||
            !image.ReadInt32(shape.boneIndex) || !image.ReadInt32(idCount) || idCount < 0 ||
            static_cast<uint64_t>(idCount) > image.GetRemaining() / 4)
            return nullptr;
        ids += static_cast<size_t>(idCount);
        if (ids > kMaxColliderIds) {
            refused.colliderIds = ids;
            return nullptr;
        }
        // Kept sorted without repeats: sorted once when all are read, which
        // is the list that adding them one at a time in order would give.
        shape.ids.resize(static_cast<size_t>(idCount));
        // Reading unchecked is allowed because idCount was compared with the remaining bytes
        // divided by 4 just above.
        for (int32_t& id : shape.ids) id = image.ReadInt32Unchecked();
        // unique removes only neighbouring repeats, hence the sort first: 7, 3, 7 becomes 3, 7, 7
        // and then 3, 7.
        std::sort(shape.ids.begin(), shape.ids.end());
        shape.ids.erase(std::unique(shape.ids.begin(), shape.ids.end()), shape.ids.end());
        file->colliders.push_back(std::move(shape));
    }
    return file;
}

// Applies the same collider limits as ReadBoneFile before anything is written, so that it does not
// replace a file with one the next load would refuse.
bool CBoneHierarchy::Save(CResourceManager& manager) const {
    const std::vector<CCollisionShape>& colliders = *m_colliders;
    if (m_fileName.empty() || colliders.size() > kMaxColliders) return false;
    size_t ids = 0;
    for (const CCollisionShape& shape : colliders) ids += shape.ids.size();
    if (ids > kMaxColliderIds) return false;
    // The fields must go out in the order and widths ReadBoneFile takes them in; a change on one
    // side needs the same change on the other.
    fileimage::CFileImageMaker image;
    image.WriteString(kBoneTag);
    image.WriteInt32(0);
    image.WriteInt32(static_cast<int32_t>(m_bones.size()));
    for (const CBone& bone : m_bones) {
        image.WriteInt32(bone.dynamic ? 1 : 0);
        WriteBoneVector(image, bone.angleMin);
        WriteBoneVector(image, bone.angleMax);
        WriteBoneFloat(image, bone.damping);
        WriteBoneFloat(image, bone.mass);
        WriteBoneFloat(image, bone.collisionFactor);
    }
    image.WriteInt32(static_cast<int32_t>(colliders.size()));
    for (const CCollisionShape& shape : colliders) {
        image.WriteInt32(shape.type);
        WriteBoneVector(image, shape.offset);
        WriteBoneVector(image, shape.secondVector);
        WriteBoneFloat(image, shape.radius);
        image.WriteInt32(shape.boneIndex);
        image.WriteInt32(static_cast<int32_t>(shape.ids.size()));
        for (const int32_t id : shape.ids) image.WriteInt32(id);
    }
    std::string full;
    if (!filesystem::CheckNamedPath(manager.GetRootFolder() + m_fileName, filesystem::ENamedPathForm::Any, full))
        return false;
    // The next load of the file reads what was written, not the copy read
    // before, whether or not the write went through.
    const bool written = filesystem::WriteFileWhole(full, image.GetData(), image.GetSize());
    manager.ForgetBoneFile(m_fileName);
    return written;
}

// ---- evaluation

void CBoneHierarchy::UpdateWorldMatrices() {
    // Works through m_order, so a parent's world matrix is ready before its children use it.
    // m_matrices is then filled by bone index, not in that order.
    UpdateNodeMatrices(m_order, m_bones);
    m_matrices.resize(m_bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i) m_matrices[i] = m_bones[i].world;
}

// Only sets the fields; the world matrices stay as they are until UpdateWorldMatrices runs again.
void CBoneHierarchy::ResetBoneOffsets() {
    for (CBone& bone : m_bones) {
        bone.offset = Vector3{};
        bone.scale = Vector3{1.0f, 1.0f, 1.0f};
    }
}

// Step has to come before UpdateWorldMatrices: it measures motion on the old world matrices, and
// the update then makes its new local rotations visible. If the motion gives no pose for the
// frame, the step is skipped but the matrices are still refreshed.
void CBoneHierarchy::ApplyMotion(float frame, const CMotionRef& motion, int32_t elapsedMilliseconds,
                                 CBoneStepBudget* budget) {
    // Step does not copy the pose into dynamic bones, so they take their starting rotation and
    // position here, from frame 0. The flag is set only when the pose has one entry per bone;
    // otherwise the next call tries again.
    if (!m_initialPoseTaken) {
        motion.SamplePose(0.0f, m_bones.size(), m_pose);
        if (m_pose.size() == m_bones.size()) {
            for (size_t i = 0; i < m_bones.size(); ++i) {
                m_bones[i].local.rotation = m_pose[i].rotation;
                m_bones[i].local.position = m_pose[i].position;
            }
            m_initialPoseTaken = true;
        }
    }
    if (motion.SamplePose(frame, m_bones.size(), m_pose))
        Step(m_pose, static_cast<float>(elapsedMilliseconds) * 0.001f, budget);
    UpdateWorldMatrices();
}

// Writes the blended result straight into m_matrices. The bones' own local and world transforms do
// not change and no dynamics run, so a later ApplyMotion carries on from where the last one left
// them. Without a valid first motion the matrices stay as they were.
void CBoneHierarchy::ApplyBlendedMotion(float frameA, const CMotionRef& motionA, const CMotionRef& motionB,
                                        float frameB, float weight) {
    const common::CInterfacePtr<CMotionData> a = motionA.Get();
    if (!a.IsValid()) return;
    const common::CInterfacePtr<CMotionData> b = motionB.Get();
    a->SampleBlendedWorldMatrices(frameA, b.Get(), frameB, weight, m_matrices);
}

// Besides answering, it records in m_stepCut that work was left out, which Step needs for its
// report. It is asked before a piece of work begins, so with a limit of 100 a solve may start at
// 99 and end somewhat above.
bool CBoneHierarchy::StepBudgetSpent() {
    if (m_stepWork < m_stepWorkLimit) return false;
    m_stepCut = true;
    return true;
}

// Non-dynamic bones follow the pose; dynamic ones are driven by forces and collisions. A pose of
// another size than the bones is ignored, but the simulation still runs.
void CBoneHierarchy::Step(const std::vector<CTransform>& pose, float dt, CBoneStepBudget* budget) {
    m_solveVisits = 0;
    m_stepWork = 0;
    m_stepCut = false;
    if (!pose.empty() && pose.size() == m_bones.size()) {
        for (size_t i = 0; i < m_bones.size(); ++i) {
            if (m_bones[i].dynamic) continue;
            m_bones[i].local.rotation = pose[i].rotation;
            m_bones[i].local.position = pose[i].position;
        }
    }
    // No time passed: the velocities below would divide by zero. The pose
    // still applies.
    if (!m_hasDynamicBones || !(dt > 0.0f)) return;
    // Without a budget the limit is the largest int64, so the step is not cut short.
    m_stepWorkLimit = budget ? budget->GetLeft() : std::numeric_limits<int64_t>::max();

    // Forces add up in the bones, so they must be cleared before gravity and drag and complete
    // before the accelerations are computed from them.
    ClearForces(m_bones);
    AddGravity(m_bones);
    AddDrag(m_bones);
    ComputeAccelerations(m_bones);
    for (CBone& bone : m_bones) bone.velocity = Add(bone.velocity, Scale(bone.acceleration, dt));

    // Uses the velocity just updated. A bone moving at 2 units per second with dt 0.016 asks Solve
    // for a displacement of 0.032 units.
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].dynamic) Solve(static_cast<int32_t>(i), Scale(m_bones[i].velocity, dt));

    for (CBone& bone : m_bones) bone.collided = false;
    const std::vector<CCollisionShape>& colliders = *m_colliders;
    // Each shape is tested against the next one in the list, so the order of the colliders
    // matters: four shapes give the pairs 0-1, 1-2 and 2-3. Writing k + 1 < size keeps the
    // unsigned arithmetic from wrapping on an empty list.
    for (size_t k = 0; k + 1 < colliders.size(); ++k) {
        // Every pair looked at is work, those of other shapes too.
        if (StepBudgetSpent()) break;
        ++m_stepWork;
        const CCollisionShape& a = colliders[k];
        const CCollisionShape& b = colliders[k + 1];
        if (a.type != 0 || b.type != 0) continue;
        Vector3 push;
        // False also when either shape hangs on no bone.
        if (!PushApartSpheres(a, b, m_bones, push)) continue;
        m_bones[static_cast<size_t>(a.boneIndex)].collided = true;
        m_bones[static_cast<size_t>(b.boneIndex)].collided = true;
        Solve(a.boneIndex, push);
    }

    // The velocity is taken from how far the bone really moved, so motion stopped by the angle
    // limits does not build up. Moving 0.05 in 0.02 seconds gives 2.5 units per second; a
    // collision factor of 0.5 makes it 1.25 after a collision. The turns made in this step show
    // only in the next one, once the world matrices are updated.
    for (CBone& bone : m_bones) {
        if (!bone.dynamic) continue;
        bone.velocity = Scale(Subtract(WorldPosition(bone.world), bone.previousPosition), 1.0f / dt);
        if (bone.collided) bone.velocity = Scale(bone.velocity, bone.collisionFactor);
    }
    // Must come last, as both Solve and the velocities above need the old positions. Non-dynamic
    // bones are recorded too.
    for (CBone& bone : m_bones) bone.previousPosition = WorldPosition(bone.world);
    if (!budget) return;
    // The work is charged even when the step was cut. FirstNotice is asked only after a cut, so an
    // ordinary step does not use up the notice.
    budget->Spend(m_stepWork);
    if (m_stepCut && budget->FirstNotice())
        ReportError(common::Format(ResourceText(EResourceText::BonSceneStepWork), m_fileName.c_str(),
                                   static_cast<long long>(budget->GetWork())));
}

// Turns the dynamic ancestors of the bone so that it comes closer to its
// previous position moved by the displacement. The world matrices stay
// those of the last update, so every pass applies the turn again.
void CBoneHierarchy::Solve(int32_t boneIndex, const Vector3& displacement) {
    // The visit limit covers all solves of one step and is tested only on entry, so a call that
    // has begun finishes its passes. A bone already within tolerance of its target costs no work.
    if (boneIndex < 0 || static_cast<size_t>(boneIndex) >= m_bones.size()) return;
    const CBone& bone = m_bones[static_cast<size_t>(boneIndex)];
    if (!bone.dynamic || m_solveVisits >= kMaxSolveVisitsPerStep) return;
    const Vector3 target = Add(bone.previousPosition, displacement);
    const Vector3 position = WorldPosition(bone.world);
    if (Length(Subtract(position, target)) <= kSolveTolerance) return;
    if (StepBudgetSpent()) return;

    // The turn of each dynamic ancestor, nearest first.
    m_turns.clear();
    // Starts at the parent because a bone's own rotation does not move its own origin. The walk
    // ends at the root, at the first ancestor that is not dynamic or at the depth limit.
    for (int32_t g = bone.parentIndex; g != -1 && m_turns.size() < kMaxSolveDepth;) {
        const CBone& ancestor = m_bones[static_cast<size_t>(g)];
        if (!ancestor.dynamic) break;
        g = ancestor.parentIndex;
        // The entry is added before the tests that may skip it, so that entry k always belongs to
        // the k-th ancestor; the passes below walk the parents again and rely on that.
        SAncestorTurn& entry = m_turns.emplace_back();
        const Matrix4& world = ancestor.world;
        // A collapsed or broken matrix has no inverse: turning through it
        // would only put NaNs into the rotations and velocities.
        const float determinant = Determinant(world);
        if (determinant == 0.0f || !std::isfinite(determinant)) {
            entry.skip = true;
            continue;
        }
        Vector3 origin, toBone, toTarget;
        Vector3{}.TransformCoord(world, origin);
        Subtract(position, origin).Normalize(toBone);
        Subtract(target, origin).Normalize(toTarget);
        Matrix4 inverse;
        world.Inverse(inverse);
        Vector3 u, v;
        toBone.TransformCoord(inverse, u);
        toTarget.TransformCoord(inverse, v);
        u.Normalize(u);
        v.Normalize(v);
        // For unit vectors this is twice the cosine of half the angle between them, so the turn
        // needs no trigonometric call. With u = (1, 0, 0) and v = (0, 1, 0), s is 1.4142, the
        // cross product is (0, 0, 1) and the turn is (0, 0, 0.7071, 0.7071): 90 degrees about z.
        const float s = std::sqrt(2.0f * Dot(u, v) + 2.0f);
        // Opposite directions (or a rounding just past them) give no axis.
        if (!(s > 0.0f)) {
            entry.skip = true;
            continue;
        }
        const Vector3 axis = Cross(u, v);
        entry.turn = Quaternion{axis.x / s, axis.y / s, axis.z / s, s / 2.0f};
    }
    // Working out the turns counts as work as well, one unit per ancestor, skipped ones included.
    m_stepWork += static_cast<int64_t>(m_turns.size());

    for (int32_t pass = 0; pass < kSolvePasses; ++pass) {
        size_t k = 0;
        // Follows the same parent links as the walk that filled m_turns. Since k stays below its
        // size, g is a valid bone index whenever it is used.
        for (int32_t g = bone.parentIndex; k < m_turns.size(); ++k) {
            CBone& ancestor = m_bones[static_cast<size_t>(g)];
            g = ancestor.parentIndex;
            const SAncestorTurn& entry = m_turns[k];
            if (entry.skip) continue;
            ++m_solveVisits;
            ++m_stepWork;
            const Quaternion rotation = QuaternionProduct(ancestor.local.rotation, entry.turn);
            Matrix4 m;
            rotation.ToMatrix(m);
            // A product of unit quaternions can round just past 1 here.
            const float y = std::asin(std::clamp(-m.m[0][2], -1.0f, 1.0f));
            float c = std::cos(y);
            if (c == 0.0f) c = kSmallCosine;
            Vector3 angles{std::atan2(m.m[1][2] / c, m.m[2][2] / c) * kDegreesPerRadian, y * kDegreesPerRadian,
                           std::atan2(m.m[0][1] / c, m.m[0][0] / c) * kDegreesPerRadian};
            // The limits are in degrees and apply to each axis separately: with limits of -30 and
            // 30, an angle of 50 becomes 30.
            angles.x = ClampAngle(angles.x, ancestor.angleMin.x, ancestor.angleMax.x);
            angles.y = ClampAngle(angles.y, ancestor.angleMin.y, ancestor.angleMax.y);
            angles.z = ClampAngle(angles.z, ancestor.angleMin.z, ancestor.angleMax.z);
            // The rotation is rebuilt from the limited angles in every pass, so the next pass
            // starts from a pose within the limits and cannot wind up beyond them.
            ancestor.local.rotation = EulerDegreesToQuaternion(angles);
            // The walk would stop once the bone reached the target, but the
            // bone's position and the target are those of the last step:
            // the test above already said it has not.
        }
    }
}

}  // namespace varrowengine
