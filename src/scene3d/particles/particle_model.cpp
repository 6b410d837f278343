/*
 * Loads a model with its skeleton, its drawable and an optional motion, and poses it for a frame.
 * Load must succeed before FinishGpuObjects makes the device objects. Prepare then works in two
 * stages: while the frame has a placement list it only records the pose, and a later call with a
 * frame without one steps the bones, sets the colours, updates the drawable and lists it.
 */
#include "scene3d/particles/particle_model.h"

#include <mutex>
#include <shared_mutex>

#include "foundation/float_to_int.h"
#include "foundation/strings.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/motion_object.h"

namespace varrowengine {

CParticleModel::CParticleModel() = default;

CParticleModel::~CParticleModel() = default;

bool CParticleModel::Load(const std::string& effectName, const std::string& polygon, const std::string& motion,
                          CResourceManager& resources, CGameTextureCache& textures, int32_t bindingOption) {
    // Everything is cleared first, and m_object is set only once its Build has succeeded, so a
    // failed load or an empty polygon name leaves it null, which the other methods take as no
    // model.
    m_object.reset();
    m_motion.Clear();
    m_hasEntry = false;
    m_bones.Clear();
    m_polyData.Reset();
    if (polygon.empty()) return true;
    const std::string path = common::AddSeparator(effectName) + polygon;
    m_polyData = resources.GetPolyData(path, textures);
    if (!m_polyData.IsValid()) return false;
    if (!m_bones.Load(m_polyData.Get(), resources)) return false;
    auto object = std::make_unique<CMotionObject>();
    if (!object->Build(m_polyData.Get(), false, false, resources, bindingOption)) return false;
    m_object = std::move(object);
    if (const SPolyMotionEntry* entry = m_polyData->FindMotion(motion, false)) {
        m_entry = *entry;
        m_hasEntry = true;
        // A motion that does not load leaves the model unposed.
        if (!m_motion.Load(path, entry->motionFileName, resources) || !m_motion.Get().IsValid()) {
            m_motion.Clear();
            m_hasEntry = false;
        }
    }
    return true;
}

bool CParticleModel::FinishGpuObjects(IGraphEngine* device) { return !m_object || m_object->BuildBuffers(device); }

bool CParticleModel::Prepare(const SParticleModelPose& pose, SParticleModelFrame& frame) {
    if (!m_polyData.IsValid() || !m_object) return true;
    if (frame.placements) {
        // The entry keeps a plain pointer to this model, so the list must be used or cleared
        // before the particle that owns it ends.
        frame.placements->push_back(SParticleModelPlacement{this, pose});
        return true;
    }
    const common::CInterfacePtr<CMotionData> animation = m_motion.Get();
    // Age counts from the birth, so a motion entry starting at frame 30 is at 42.5 when the
    // particle is 12.5 frames old.
    const float motionTime = (m_hasEntry ? m_entry.startFrame : 0.0f) + pose.age;
    if (animation.IsValid() && m_hasEntry)
        m_bones.ApplyMotion(motionTime, m_motion, common::FloatToInt(frame.elapsedMs), frame.boneBudget);
    CMotionObject& object = *m_object;
    object.drawState.receivesShadow = pose.receivesShadow;
    object.drawState.castsShadow = pose.castsShadow;
    object.drawState.drawsEdge = pose.drawsEdge;
    const SObjectColours colours{pose.colour, pose.addColour, pose.alpha, 0.0f};
    {
        // The motion's tables may be re-read from a replaced definition on
        // another thread.
        std::shared_lock<std::shared_mutex> lock;
        // Without a motion the lock stays empty and holds nothing. The scope ends before Update,
        // so the lock covers only the colour lookup.
        if (animation.IsValid()) lock = std::shared_lock(animation->GetLock());
        object.SetColours(colours, animation.Get(), pose.age);
    }
    if (!object.Update(m_bones.GetMatrices(), pose.world, frame.viewMatrix, frame.elapsedMs, 0.0f, frame.device))
        return false;
    if (frame.drawables) frame.drawables->push_back(&object);
    return true;
}

bool CParticleModel::HasBoundingSphere() const { return m_object && m_object->HasBoundingSphere(); }

}  // namespace varrowengine
