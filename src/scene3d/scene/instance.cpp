/*
 * Holds a scene's instances in numbered slots and, for each, its transform, its current and next
 * motion and the state of its loads. A frame runs from the list's Update into each instance's,
 * which advances both motions and then poses the bones within the budgets the list shares out.
 * Loads run beside this and are seen through atomic flags: queries answer a neutral value while a
 * flag is set, and methods that replace what a job writes wait for it first.
 */
#include "scene3d/scene/instance.h"

#include <algorithm>
#include <cmath>

#include "foundation/worker_queue.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/error_report.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/scene/collision_polygon_set.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/scene_texts.h"

namespace varrowengine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// Leaves ref alone, so a caller that wants the motion itself gone resets that as well, as
// ClearNextMotion does.
void SMotionState::ClearValues() {
    mode = kMotionStopped;
    frame = start = end = loopStart = loopEnd = 0.0f;
}

void SMotionState::Advance(float milliseconds, float framesPerSecond) {
    if (mode == kMotionStopped) return;
    frame += milliseconds * framesPerSecond * 0.001f;
    if (mode == kMotionLoop) {
        const float span = loopEnd - loopStart;
        // The loop's end is exclusive: a frame exactly on loopEnd goes back to loopStart. A long
        // step takes off as many whole spans as it needs: with a loop of 10 to 20 and frame 47,
        // floor(27 / 10 + 1) = 3 spans go and 17 is left. An empty or reversed span would divide
        // by zero or run backwards, so it holds loopStart.
        if (span <= 0.0f)
            frame = loopStart;
        else if (frame >= loopEnd)
            frame -= std::floor((frame - loopEnd) / span + 1.0f) * span;
    }
    // Looping frames are clamped too, so a loop range reaching outside start and end is cut to
    // them.
    if (frame < start)
        frame = start;
    else if (frame > end)
        frame = end;
    // Tested after the clamp, so a motion played once stops with its frame exactly on end and
    // keeps that last pose.
    if (mode == kMotionPlayOnce && frame >= end) mode = kMotionStopped;
}

// The owning list is not kept: nothing an instance does reaches back to it.
CInstance::CInstance(CInstanceList* list, bool threadLoading, CCollisionPolygonSet* collision,
                     thread::CWorkerThreadQueue* queue)
    : m_list(list), m_collision(collision), m_threadLoading(threadLoading), m_queue(queue) {
    // RebuildRotation runs when an angle changes; until then GetWorldMatrix multiplies by this
    // matrix.
    m_rotationMatrix.SetIdentity();
}

CInstance::~CInstance() { Unload(); }

// Setting the same kind again keeps what is loaded. On a change, Unload runs while m_kind still
// holds the old kind, and a hidden instance becomes visible again.
void CInstance::SetKind(int32_t kind) {
    if (kind == m_kind) return;
    Unload();
    m_kind = kind;
    visible = true;
}

// An unchanged position returns early, which spares remaking the floor. The new one is stored
// before UpdateInstance, because the floor is made at the instance's position. A failed update is
// reported, but the move stands and the answer is still true.
bool CInstance::SetPosition(const Vector3& position) {
    const Vector3 current = m_position.Get();
    if (current.x == position.x && current.y == position.y && current.z == position.z) return true;
    m_position.Set(position);
    // During a poly load the floor is left to that load, which registers the instance itself;
    // testing the flag first also keeps HasCollisionMesh off data still being loaded.
    if (m_collision && !IsPolyLoading() && HasCollisionMesh() && !m_collision->UpdateInstance(this))
        ReportError(texts::CollisionUpdateFailed());
    return true;
}

float CInstance::GetRotation(int32_t axis) const { return axis >= 0 && axis < 3 ? m_angles[axis] : 0.0f; }

bool CInstance::SetRotation(int32_t axis, float degrees) {
    if (axis < 0 || axis >= 3) return false;
    if (m_angles[axis] == degrees) return true;
    m_angles[axis] = degrees;
    RebuildRotation();
    return true;
}

// The angles are stored in the order Y, X, Z, so axis 0 of SetRotation turns about Y, and the
// matrices are multiplied in that same order. Another order gives a different orientation as soon
// as two angles are set.
void CInstance::RebuildRotation() {
    const float y = m_angles[0] * kDegreesToRadians;
    const float x = m_angles[1] * kDegreesToRadians;
    const float z = m_angles[2] * kDegreesToRadians;
    Matrix4 ry, rx, rz;
    ry.MakeRotationYMatrix(std::cos(y), std::sin(y));
    rx.MakeRotationXMatrix(std::cos(x), std::sin(x));
    rz.MakeRotationZMatrix(std::cos(z), std::sin(z));
    m_rotationMatrix.Multiply(ry, rx);
    m_rotationMatrix.Multiply(m_rotationMatrix, rz);
}

float CInstance::GetScale(int32_t axis) const {
    switch (axis) {
        case 0: return m_scale.x;
        case 1: return m_scale.y;
        case 2: return m_scale.z;
        default: return 1.0f;
    }
}

bool CInstance::SetScale(int32_t axis, float value) {
    switch (axis) {
        case 0: m_scale.x = value; return true;
        case 1: m_scale.y = value; return true;
        case 2: m_scale.z = value; return true;
        default: return false;
    }
}

Matrix4 CInstance::GetBaseMatrix() const {
    const common::CInterfacePtr<CPolyData> polyData = IsPolyLoading() ? common::CInterfacePtr<CPolyData>() : GetPolyData();
    if (!polyData.IsValid()) return IdentityMatrix4();
    const float s = polyData->GetModelScale();
    Matrix4 scale, offset, base;
    scale.MakeScaling(Vector3{s, s, s});
    offset.MakeTranslation(polyData->GetModelOffset());
    // The offset comes after the scale and is not scaled by it: a coordinate of 10 with scale 0.1
    // and offset 5 lands on 6.
    base.Multiply(scale, offset);
    return base;
}

// Scaling comes before the rotation so that it follows the model's own axes, and the translation
// comes last so that the position is neither scaled nor turned.
Matrix4 CInstance::GetWorldMatrix() const {
    Matrix4 scale, translation, world;
    scale.MakeScaling(m_scale);
    translation.MakeTranslation(m_position.Get());
    world.Multiply(GetBaseMatrix(), scale);
    world.Multiply(world, m_rotationMatrix);
    world.Multiply(world, translation);
    return world;
}

void CInstance::SwapMotions() {
    // A pending motion job writes the reference of the motion it was posted
    // for; it finishes before the references change hands.
    WaitForJob(m_motionLoading);
    WaitForJob(m_nextMotionLoading);
    std::swap(m_motion.mode, m_nextMotion.mode);
    std::swap(m_motion.frame, m_nextMotion.frame);
    std::swap(m_motion.start, m_nextMotion.start);
    std::swap(m_motion.end, m_nextMotion.end);
    std::swap(m_motion.loopStart, m_nextMotion.loopStart);
    std::swap(m_motion.loopEnd, m_nextMotion.loopEnd);
    // The reference moves together with its frame and ranges; left behind, each motion would play
    // within the other's limits.
    std::swap(m_motion.ref, m_nextMotion.ref);
}

// Without the wait, a job still running could fill the reference again after it was cleared.
void CInstance::ClearNextMotion() {
    WaitForJob(m_nextMotionLoading);
    m_nextMotion.ClearValues();
    m_nextMotion.ref.reset();
}

// False means that the pose budget refused the instance; one still loading answers true and so
// does not count as unposed. The motions advance before the pose is tried, so a refused instance
// keeps its timing and takes up the right frame once it is posed again.
bool CInstance::Update(int32_t milliseconds, CBoneStepBudget* bones, CBoneStepBudget* poses) {
    // A load on the worker is writing the bones or a motion's ranges: the
    // instance waits for it.
    if (IsPolyLoading()) return true;
    const float t = static_cast<float>(milliseconds);
    if (!IsMotionLoading() && !m_particleLoading.load(std::memory_order_acquire))
        m_motion.Advance(t, framesPerSecond);
    // Checked by its own flag, so the next motion can go on while the current one loads.
    if (!m_nextMotionLoading.load(std::memory_order_acquire)) m_nextMotion.Advance(t, framesPerSecond);
    return PoseBones(milliseconds, bones, poses);
}

bool CInstance::PoseBones(int32_t milliseconds, CBoneStepBudget* budget, CBoneStepBudget* poses) {
    if (!visible || IsMotionLoading() || !m_motion.ref || !m_motion.ref->Get().IsValid()) {
        // A hidden or motionless instance takes nothing from the pose budget.
        m_bones.ResetBoneOffsets();
        return true;
    }
    bool blend = false;
    size_t blendTracks = 0;
    if (blendMotions && !m_nextMotionLoading.load(std::memory_order_acquire) && m_nextMotion.ref) {
        const common::CInterfacePtr<CMotionData> a = m_motion.ref->Get();
        const common::CInterfacePtr<CMotionData> b = m_nextMotion.ref->Get();
        // Motions with different track counts are not blended; the current one then plays alone.
        blend = b.IsValid() && a->GetTracks().size() == b->GetTracks().size();
        if (blend) blendTracks = a->GetTracks().size();
    }
    // A skeleton counts one at least, as a model does in a state's bound. A
    // blend makes a matrix for every track of the motions, whatever bones
    // the model has (16,384 tracks for a model of one bone), and counts them.
    const int64_t bones = std::max<int64_t>(static_cast<int64_t>(std::max(m_bones.GetBones().size(), blendTracks)), 1);
    // No pose budget means no limit. The whole cost is compared before any is spent: 40 bones with
    // 30 left are refused and the 30 stay.
    if (poses) {
        if (bones > poses->GetLeft()) return false;
        poses->Spend(bones);
    }
    // An instance left unposed keeps its bones as they were, offsets too:
    // clearing them costs a pass over its bones as well.
    m_bones.ResetBoneOffsets();
    if (blend) {
        m_bones.ApplyBlendedMotion(m_motion.frame, *m_motion.ref, *m_nextMotion.ref, m_nextMotion.frame, blendWeight);
        return true;
    }
    m_bones.ApplyMotion(m_motion.frame, *m_motion.ref, milliseconds, budget);
    return true;
}

int32_t CInstance::GetBoneCount() const {
    if (IsPolyLoading() || !GetPolyData().IsValid()) return 0;
    return static_cast<int32_t>(m_bones.GetBones().size());
}

// The bone's matrix is applied first, then the world matrix. A point whose bone cannot be resolved
// comes back untransformed, not moved to the instance.
Vector3 CInstance::GetBoneWorldPosition(const Vector3& point, int32_t bone) const {
    if (IsPolyLoading() || !GetPolyData().IsValid()) return point;
    const std::vector<Matrix4>& matrices = m_bones.GetMatrices();
    if (bone < 0 || bone >= static_cast<int32_t>(matrices.size())) return point;
    Matrix4 m;
    m.Multiply(matrices[static_cast<size_t>(bone)], GetWorldMatrix());
    Vector3 out;
    point.TransformCoord(m, out);
    return out;
}

int32_t CInstance::FindMotionTrack(const std::string& bone) const {
    if (IsMotionLoading() || !m_motion.ref) return -1;
    return m_motion.ref->FindMotionIndex(bone);
}

Matrix4 CInstance::GetBoneWorldMatrix(int32_t bone) const {
    if (IsPolyLoading() || !GetPolyData().IsValid()) return IdentityMatrix4();
    const std::vector<Matrix4>& matrices = m_bones.GetMatrices();
    if (bone < 0 || bone >= static_cast<int32_t>(matrices.size())) return IdentityMatrix4();
    Matrix4 m;
    m.Multiply(matrices[static_cast<size_t>(bone)], GetWorldMatrix());
    return m;
}

// The first link is a slot index, with -1 for no parent, and does not hold the parent. An emptied
// or out-of-range slot gives null, and a slot refilled by Add gives its new occupant.
std::shared_ptr<CInstance> CInstance::GetParentInstance() const {
    if (!m_list || links.empty() || links[0] == -1) return nullptr;
    return m_list->GetAt(links[0]);
}

void CInstance::CopySceneLightParams(const CLightParamList& scene) {
    // A light load on the worker writes the block.
    WaitForJob(m_lightLoading);
    // An existing block is overwritten in place, so a reference handed out by
    // GetOrCreateLightParams still points at it after the copy.
    if (!m_lightParams) m_lightParams = std::make_unique<CLightParamList>();
    *m_lightParams = scene;
}

CLightParamList& CInstance::GetOrCreateLightParams() {
    WaitForJob(m_lightLoading);
    if (!m_lightParams) m_lightParams = std::make_unique<CLightParamList>();
    return *m_lightParams;
}

// The flags are read one after another, not as a snapshot: false says that each was clear at the
// moment it was read.
bool CInstance::IsLoading() const {
    return m_polyLoading.load(std::memory_order_acquire) || m_motionLoading.load(std::memory_order_acquire) ||
           m_nextMotionLoading.load(std::memory_order_acquire) || m_lightLoading.load(std::memory_order_acquire) ||
           m_particleLoading.load(std::memory_order_acquire);
}

bool CInstance::HasCollisionMesh() const {
    const common::CInterfacePtr<CPolyData> polyData = GetPolyData();
    if (!polyData.IsValid()) return false;
    for (const auto& mesh : polyData->GetMeshes())
        if (mesh && mesh->collision) return true;
    return false;
}

// ---- the list

namespace {

// One count for all lists: Add charges one per call, plus the number of slots whenever it has to
// scan them.
uint64_t g_slotLooks = 0;

}  // namespace

uint64_t CInstanceList::SlotLooks() { return g_slotLooks; }

// Fills the lowest empty slot before growing the list: with slots 0 to 4 and 1 and 3 empty, three
// calls return 1, 3 and 5. The set of empty slots is rebuilt by a full scan when marked stale and
// otherwise used as it stands.
int32_t CInstanceList::Add(CCollisionPolygonSet* collision) {
    auto instance = std::make_shared<CInstance>(this, m_threadLoading, collision, m_queue);
    if (m_emptyStale) {
        m_empty.clear();
        g_slotLooks += m_slots.size();
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (!m_slots[i]) m_empty.insert(m_empty.end(), i);
        m_emptyStale = false;
    }
    ++g_slotLooks;
    if (!m_empty.empty()) {
        const size_t i = *m_empty.begin();
        m_empty.erase(m_empty.begin());
        m_slots[i] = std::move(instance);
        return static_cast<int32_t>(i);
    }
    m_slots.push_back(std::move(instance));
    return static_cast<int32_t>(m_slots.size() - 1);
}

std::shared_ptr<CInstance> CInstanceList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_slots[static_cast<size_t>(index)];
}

// The slot stays in place, so the indexes of the other instances, and links that name them, remain
// valid. While the empty set is stale the index is not noted, since Add's scan will find it.
void CInstanceList::ClearSlot(int32_t index) {
    if (index < 0 || index >= GetCount()) return;
    const auto at = static_cast<size_t>(index);
    if (!m_slots[at]) return;
    if (!m_emptyStale) m_empty.insert(at);
    // Drops the list's own hold; an instance that someone else still shares lives on.
    m_slots[at].reset();
}

void CInstanceList::SetThreadLoading(bool on) {
    m_threadLoading = on;
    for (const auto& instance : m_slots)
        if (instance) instance->SetThreadLoading(on);
}

bool CInstanceList::IsLoading() const {
    for (const auto& instance : m_slots)
        if (instance && instance->IsLoading()) return true;
    return false;
}

bool CInstanceList::Update(int32_t elapsed, int32_t timeScale) {
    m_boneBudget.BeginStep();
    m_poseBudget.BeginStep();
    // Once one is left unposed, so are those after it: the same instances
    // pose from frame to frame, in their order.
    CBoneStepBudget none(0);
    const CInstance* firstUnposed = nullptr;
    for (const auto& instance : m_slots) {
        if (!instance) continue;
        // With elapsed 16 and timeScale 2, an instance that follows the scale advances by 32 and
        // the others by 16.
        const int32_t ms = instance->followTimeScale ? elapsed * timeScale : elapsed;
        // After the first refusal the rest get the empty budget, which refuses any pose because
        // each costs at least one. Otherwise a small model further on could still fit into what a
        // large one left. Their motions advance all the same.
        if (!instance->Update(ms, &m_boneBudget, firstUnposed ? &none : &m_poseBudget) && !firstUnposed)
            firstUnposed = instance.get();
    }
    if (firstUnposed && m_poseBudget.FirstNotice())
        ReportError(texts::ScenePoseWork(firstUnposed->GetName(),
                                         m_appPoses ? m_appPoses->GetWork() : m_poseBudget.GetWork()));
    return true;
}

}  // namespace varrowengine
