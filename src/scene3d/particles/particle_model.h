// The model a model particle poses: a model of the effect's folder with its
// own skeleton and skinned drawable, and optionally one of the model's
// motions, played from the particle's birth. Each particle has its own, so
// that particles born at different times show different poses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_mesh.h"

class IGraphEngine;

namespace varrowengine {

class CGameTextureCache;
class CMotionObject;
class CPolyData;
class CResourceManager;
class IDrawInstance;

// What a model's pose in one frame is drawn with.
struct SParticleModelPose {
    Matrix4 world;
    Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 addColour;
    float alpha = 1.0f;
    // Frames since the particle's birth.
    float age = 0.0f;
    bool receivesShadow = false;
    bool castsShadow = false;
    bool drawsEdge = false;
};

class CParticleModel;

// A model placed for the frame and not yet posed.
struct SParticleModelPlacement {
    CParticleModel* model = nullptr;
    SParticleModelPose pose;
};

// What model particles need from the frame being prepared.
struct SParticleModelFrame {
    // Where the frame's posed models go; none are posed without a list.
    std::vector<CMotionObject*>* drawables = nullptr;
    // Where the models are placed instead, to be posed once the frame is
    // known to draw them: posing steps their bones and sets their drawables,
    // which a frame left out of the draw budget should not pay for.
    std::vector<SParticleModelPlacement>* placements = nullptr;
    Matrix4 viewMatrix;
    float elapsedMs = 0.0f;
    IGraphEngine* device = nullptr;
    // What the models' dynamic bones may work in the frame together; none:
    // each model's own step budget alone.
    CBoneStepBudget* boneBudget = nullptr;

    SParticleModelFrame() { viewMatrix.SetIdentity(); }
};

class CParticleModel {
public:
    CParticleModel();
    ~CParticleModel();
    CParticleModel(const CParticleModel&) = delete;
    CParticleModel& operator=(const CParticleModel&) = delete;

    // The model "<effect>\<polygon>", its bones and its drawable, and the
    // motion of the model's motion list named motion (none when the list has
    // no such entry; one that does not load is dropped). False when the
    // model, its bones or its drawable cannot be had. Runs where the view is
    // built (the 3D worker).
    bool Load(const std::string& effectName, const std::string& polygon, const std::string& motion,
              CResourceManager& resources, CGameTextureCache& textures, int32_t bindingOption);
    // The drawable's device objects, on the main thread.
    bool FinishGpuObjects(IGraphEngine* device);
    // Poses the model for the frame and appends its drawable (or, where the
    // frame keeps placements, only places it there); false when the drawable
    // cannot be updated.
    bool Prepare(const SParticleModelPose& pose, SParticleModelFrame& frame);
    bool HasBoundingSphere() const;

    const CPolyData* GetPolyData() const { return m_polyData.Get(); }
    CMotionObject* GetMotionObject() const { return m_object.get(); }
    const CBoneHierarchy& GetBones() const { return m_bones; }
    const CMotionRef& GetMotion() const { return m_motion; }
    // Null without a selected motion-list entry.
    const SPolyMotionEntry* GetMotionEntry() const { return m_hasEntry ? &m_entry : nullptr; }

private:
    common::CInterfacePtr<CPolyData> m_polyData;
    CBoneHierarchy m_bones;
    std::unique_ptr<CMotionObject> m_object;
    CMotionRef m_motion;
    SPolyMotionEntry m_entry;
    bool m_hasEntry = false;
};

}  // namespace varrowengine
