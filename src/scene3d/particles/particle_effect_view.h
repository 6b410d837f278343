// The drawable of a particle-effect instance: one emitter instance per
// emitter of the effect, brought to the instance's frame, turned into the
// frame's billboard batches, and the effect's sound started whenever the
// effect starts over. Always translucent and drawn after every other
// translucent drawable, so that the particles blend over the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/particles/particle.h"

namespace varrowengine {

// Where an effect's sound goes. The view's own is the process-wide sound
// engine; tests hand a view one that records.
class IParticleSoundOutput {
public:
    virtual ~IParticleSoundOutput() = default;
    // The multi-channel set gets its re-trigger interval (ms) and overlap,
    // made when it does not exist.
    virtual void ConfigureSet(int32_t set, int32_t interval, bool overlap) = 0;
    // The sound image on a free channel of the set, from startMs.
    virtual void PlayMemory(int32_t set, const void* data, int32_t size, uint32_t startMs) = 0;
};

// The sound engine of this run (nothing happens without one).
IParticleSoundOutput& SoundEngineParticleOutput();

// The sound's set, its re-trigger interval and overlap.
inline constexpr int32_t kParticleSoundSet = 4;
inline constexpr int32_t kParticleSoundInterval = 200;
inline constexpr bool kParticleSoundOverlap = true;

class CParticleEffectView final : public IParticleEffectView {
public:
    // Null: the sound engine.
    explicit CParticleEffectView(IParticleSoundOutput* sound = nullptr);
    ~CParticleEffectView() override;
    CParticleEffectView(const CParticleEffectView&) = delete;
    CParticleEffectView& operator=(const CParticleEffectView&) = delete;

    // ---- the instance view's steps
    bool Build(const std::shared_ptr<IParticleEffect>& effect, CGameTextureCache& textures, CResourceManager& manager,
               int32_t bindingOption) override;
    bool FinishGpuObjects(IGraphEngine* device) override;
    bool Update(float frame, CInstance& instance) override;
    // MakeFrame and FinishFrame together.
    bool BuildFrame(CInstance& instance, const Vector3& eye, const Vector3& up, const Vector3& right,
                    const Matrix4& viewMatrix, float elapsedMs, IGraphEngine* device) override;
    // The quads made and sorted, and the model particles placed.
    bool MakeFrame(CInstance& instance, const Vector3& eye, const Vector3& up, const Vector3& right,
                   const Matrix4& viewMatrix, float elapsedMs, IGraphEngine* device) override;
    // The model particles posed far to near, the quads sent to the device,
    // the sound started and the gizmos made.
    bool FinishFrame(CInstance& instance) override;
    bool BuildCamera(CInstance& instance, SParticleCamera& camera) override;
    // A draw for each run of quads drawn together, two triangles a quad, and
    // each quad's pixels: the disc through its farthest corner, as a
    // billboard's (a quad covers two thirds of it), summed before they
    // make units, so that a swarm of small quads counts its pixels; and each
    // model particle posed for the frame as an instance of its model counts.
    int64_t FrameDrawWork(const SViewFrame& frame) const override;
    bool IsBuiltFrom(const IParticleEffect& effect) const override;
    void SetSceneBudget(std::shared_ptr<CParticleSceneBudget> budget) override;

    // The build without a texture cache (no billboard gets frames) or
    // without resources (model particles without their models).
    bool BuildFrom(const CParticleEffect& effect, CGameTextureCache* textures, CResourceManager* resources = nullptr,
                   int32_t bindingOption = 0);
    // The start of the sound at frame t: at the first call, and whenever t
    // does not lie after the previous call's frame.
    void PlaySound(float t);

    // ---- the drawable
    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* device) override;
    bool DrawShadow(CShadowMap& shadowMap, IGraphEngine* device) override;
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override;
    uint32_t GetSortKey(int32_t) const override { return 0; }
    // Some model particle of the view has one (bounds: those of this
    // frame's models).
    bool HasBoundingSphere() const override;
    const CSphereVolume* GetBoundingSphere() const override { return &m_bounds; }

    bool IsReady() const { return m_ready; }
    const std::string& GetName() const { return m_name; }
    int32_t GetRevision() const { return m_effectRevision; }
    bool HasCamera() const { return m_hasCamera; }
    const std::vector<std::unique_ptr<CEmitterInstance>>& GetEmitters() const { return m_emitters; }
    const CParticleBatchList& GetBatches() const { return m_batches; }
    // The model drawables of this frame, far to near.
    const std::vector<CMotionObject*>& GetDrawables() const { return m_drawables; }
    const CLineListView* GetLines() const { return m_lines.get(); }

private:
    void Reset();

    // The scene's budget and what this view holds of it.
    std::shared_ptr<CParticleSceneBudget> m_sceneBudget;
    int64_t m_heldParticles = 0;
    int64_t m_heldModelUnits = 0;

    IParticleSoundOutput* m_soundOutput;
    bool m_ready = false;
    std::string m_name;
    int32_t m_effectRevision = -1;
    // The effect built from; compared only, never read through.
    const IParticleEffect* m_builtFrom = nullptr;
    bool m_hasCamera = false;
    std::vector<std::unique_ptr<CEmitterInstance>> m_emitters;
    float m_lastTime = 0.0f;
    // The camera build steps the emitters to the frame before the frame's
    // update does: the step it made, which the update then does not make
    // again (an independent particle's clock went on twice a frame).
    struct SCameraStep {
        bool made = false;
        float t = 0.0f;
        Matrix4 world;
        const CInstance* parent = nullptr;
    };
    SCameraStep m_cameraStep;
    CParticleBatchList m_batches;
    std::vector<CMotionObject*> m_drawables;
    // What MakeFrame placed and the frame FinishFrame poses it in, kept for
    // FrameDrawWork; cleared at every Update and camera build, which may
    // end the particles that own the models.
    std::vector<SParticleModelPlacement> m_placements;
    SParticleModelFrame m_modelFrame;
    CSphereVolume m_bounds;
    common::CInterfacePtr<IMemory> m_sound;
    float m_lastSoundTime = 3.4028235e38f;
    std::unique_ptr<CLineListView> m_lines;
};

// The maker the instance views use for particle instances.
std::unique_ptr<IParticleEffectView> MakeParticleEffectView();

}  // namespace varrowengine
