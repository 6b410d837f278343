// The drawing side of a scene's instances: one view per instance slot, which
// builds the instance's drawables (on the 3D worker when thread loading is
// on), finishes their device objects on the main thread at the next update,
// prepares them every frame and hands them to the draw list.
//
// Threads: a build job touches only its view's pending members and the new
// drawable; while a kind's building flag is set the main thread leaves both
// alone. The flag is cleared by the job as the last thing it does. Releasing
// a view's drawables while a build is pending waits for the worker queue.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/draw/billboard.h"
#include "scene3d/draw/draw_texts.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/draw/motion_object.h"
#include "scene3d/draw/poly_object.h"

class IGraphEngine;
class IWorkerThread;

namespace thread {
class CWorkerThreadQueue;
}

namespace varrowengine {

class CGameTextureCache;
class CInstance;
class CInstanceList;
class CPolyData;
class CResourceManager;
class IParticleEffect;
struct SParticleCamera;
struct SViewFrame;

// What the views of a scene draw a frame, reckoned as the bones' step is: a
// budget of work begun anew for each frame prepared, the scene's and the
// app's. A saved scene's state may name thousands of instances of the
// game's models (2,048 records of a figure in a 940 KB save) and a model may
// make 4,096 meshes, each a draw of every pass: 63 instances of a model at
// the mesh limit took 2.9 to 5.4 s a frame on the headless device with a
// shadow map, 4,096 of a figure of four meshes 1.1 to 1.5 s, and 2,049
// records of a small figure in one place about 0.3 s, its pixels. A mesh
// drawn counts kDrawMeshWork and each of its triangles one (a draw costs
// about as much as 64 small triangles there, some 0.2 us each with the
// shadow pass), and a model's pixels on screen, the disc of its bounding
// sphere up to the viewport, one for kDrawPixelsPerUnit (the disc
// overstates the model's own pixels a few times; a viewport of 1280 x 720
// counts 14,400), again for each pass the settings add over the viewport
// (the depth map, the edges). A particle view's quads, as large as an
// effect makes them (1,024 over the viewport took 11 s a frame), count
// their discs as a billboard's corners do, and its model particles as
// instances of their models. The first instances in slot
// order take it; those past it are not drawn that frame. A scene's 524,288
// units (80 to 240 ms there, what 256 figures of a thousand triangles cost)
// hold a model at the mesh limit, a few hundred instances of a thousand
// triangles and a few meshes, a large map over the viewport with a few
// characters filling it, or effects of hundreds of small particles: a real
// game's scene draws as before.
using CDrawWorkBudget = CBoneStepBudget;
inline constexpr int64_t kDrawMeshWork = 64;
inline constexpr int64_t kDrawPixelsPerUnit = 64;
// Every shadow map draws each caster again, into the part of the map the
// caster's sphere covers there: a caster far from the eye is a few pixels
// on screen and may still fill a map fitted round it (2,048 such took 2.6
// s a frame there). A map's pixel costs about a third of a screen's (depth
// alone), so one unit counts kShadowPixelsPerUnit of them: a map of 4,096
// a side filled by one caster counts 65,536 units.
inline constexpr int64_t kShadowPixelsPerUnit = 256;
// A lines instance keeps its debug lines in a saved scene's state, 32 bytes
// a line (32,768 in 1 MB), each as long on screen as its ends make it: the
// headless device took 720 ms a frame for 32,768 across the viewport and 94
// ms for as many a point long. A line counts kDrawLineWork, and one more
// for kLinePixelsPerUnit of its length on screen (the diameter of the disc
// round its middle through its ends).
inline constexpr int64_t kDrawLineWork = 16;
inline constexpr int64_t kLinePixelsPerUnit = 16;
inline constexpr int64_t kSceneDrawWork = int64_t{1} << 19;
// Each 3D layer of a saved GUI state makes a scene of its own, while a game
// shows one or two at a time.
inline constexpr int64_t kAppDrawWork = 2 * kSceneDrawWork;

// What the particle views of one scene hold together. Every live particle
// and every bone of a model particle is worked on each frame, whichever view
// holds it, so a scene of many views (a saved scene's state may name one
// effect in thousands of instances) is held to what one view may hold. A
// view takes its room before it builds and gives back what it did not use,
// and the rest when it goes.
class CParticleSceneBudget {
public:
    // What the scenes of one app hold together, twice a scene's: each 3D
    // layer of a saved GUI state loads a scene of its own, each at its own
    // bound (a state of one effect instance, 866 bytes, holds a scene's
    // 16,384 particles, and 32 such layers cost 4.5 s over 48 frames; one of
    // 64 model particles of a 4,095-bone model a scene's 262,144 bones and
    // meshes, 88 MB, and 8 such layers 705 MB), while a game shows one or
    // two 3D layers at a time.
    static constexpr int64_t kAppParticles = int64_t{2} * 16384;
    static constexpr int64_t kAppModelUnits = int64_t{2} << 18;
    // And the dynamic bones of their model particles step within the app's
    // work a frame together.
    static constexpr int64_t kAppBoneWork = CBoneStepBudget::kAppWork;

    explicit CParticleSceneBudget(int64_t boneWork = CBoneStepBudget::kSceneWork,
                                  int64_t drawWork = kSceneDrawWork)
        : m_bones(boneWork), m_draws(drawWork) {}

    // The app's budget, which this scene's takes from as well, up to the
    // app's figures above; its notices are then told once for the app.
    void ShareWith(std::shared_ptr<CParticleSceneBudget> app) {
        m_app = std::move(app);
        m_bones.ShareWith(m_app ? &m_app->m_bones : nullptr);
        m_draws.ShareWith(m_app ? &m_app->m_draws : nullptr);
    }

    // Up to wanted of what limit leaves (and the app's share); what was taken.
    int64_t TakeParticles(int64_t wanted, int64_t limit) {
        return TakeShared(m_particles, wanted, limit, &CParticleSceneBudget::m_particles, kAppParticles);
    }
    int64_t TakeModelUnits(int64_t wanted, int64_t limit) {
        return TakeShared(m_modelUnits, wanted, limit, &CParticleSceneBudget::m_modelUnits, kAppModelUnits);
    }
    void GiveParticles(int64_t n) {
        m_particles.fetch_sub(n, std::memory_order_relaxed);
        if (m_app) m_app->GiveParticles(n);
    }
    void GiveModelUnits(int64_t n) {
        m_modelUnits.fetch_sub(n, std::memory_order_relaxed);
        if (m_app) m_app->GiveModelUnits(n);
    }
    int64_t GetParticles() const { return m_particles.load(std::memory_order_relaxed); }
    int64_t GetModelUnits() const { return m_modelUnits.load(std::memory_order_relaxed); }
    // True the first time only: a limit is told once for the scene, and
    // once for the app where the scene shares one.
    bool FirstParticleNotice() {
        return !m_particleNoticed.exchange(true) && (!m_app || m_app->FirstParticleNotice());
    }
    bool FirstModelNotice() { return !m_modelNoticed.exchange(true) && (!m_app || m_app->FirstModelNotice()); }
    // The dynamic bones of the model particles step within one budget of
    // work together, begun anew for each frame prepared (main thread only).
    CBoneStepBudget& GetBoneBudget() { return m_bones; }
    // And the scene's views draw within one budget of work a frame (see
    // CDrawWorkBudget), kept here to be shared with the app's as this is.
    CDrawWorkBudget& GetDrawBudget() { return m_draws; }

private:
    static int64_t Take(std::atomic<int64_t>& used, int64_t wanted, int64_t limit) {
        int64_t now = used.load(std::memory_order_relaxed);
        int64_t taken = 0;
        do {
            taken = std::max<int64_t>(std::min(wanted, limit - now), 0);
        } while (!used.compare_exchange_weak(now, now + taken, std::memory_order_relaxed));
        return taken;
    }
    // What the scene took that the app's share has no room for goes back.
    int64_t TakeShared(std::atomic<int64_t>& used, int64_t wanted, int64_t limit,
                       std::atomic<int64_t> CParticleSceneBudget::*appUsed, int64_t appLimit) {
        const int64_t taken = Take(used, wanted, limit);
        if (!m_app || taken == 0) return taken;
        const int64_t shared = Take(m_app.get()->*appUsed, taken, appLimit);
        used.fetch_sub(taken - shared, std::memory_order_relaxed);
        return shared;
    }

    std::shared_ptr<CParticleSceneBudget> m_app;
    std::atomic<int64_t> m_particles{0};
    std::atomic<int64_t> m_modelUnits{0};
    std::atomic<bool> m_particleNoticed{false};
    std::atomic<bool> m_modelNoticed{false};
    CBoneStepBudget m_bones;
    CDrawWorkBudget m_draws;
};

// The drawable of a particle-effect instance. The particle module supplies
// the class through SetParticleViewMaker; until it does, particle instances
// get no view drawable.
class IParticleEffectView : public IDrawInstance {
public:
    // The CPU side; on the 3D worker when thread loading is on.
    virtual bool Build(const std::shared_ptr<IParticleEffect>& effect, CGameTextureCache& textures,
                       CResourceManager& manager, int32_t bindingOption) = 0;
    // Every emitter's device objects, on the main thread, then ready.
    virtual bool FinishGpuObjects(IGraphEngine* device) = 0;
    // The early step: the emitters brought to the frame.
    virtual bool Update(float frame, CInstance& instance) = 0;
    // The frame's draw items, facing the camera.
    virtual bool BuildFrame(CInstance& instance, const Vector3& eye, const Vector3& up, const Vector3& right,
                            const Matrix4& viewMatrix, float elapsedMs, IGraphEngine* device) = 0;
    // The same in two steps, so that a frame the draw budget leaves the view
    // out of pays only for the first: MakeFrame makes what FrameDrawWork
    // counts, FinishFrame the rest (the models posed, their bones stepped,
    // the quads sent to the device, the sound started), and only after a
    // MakeFrame of the same frame. By default the first makes everything.
    virtual bool MakeFrame(CInstance& instance, const Vector3& eye, const Vector3& up, const Vector3& right,
                           const Matrix4& viewMatrix, float elapsedMs, IGraphEngine* device) {
        return BuildFrame(instance, eye, up, right, viewMatrix, elapsedMs, device);
    }
    virtual bool FinishFrame(CInstance& instance) {
        (void)instance;
        return true;
    }
    virtual bool BuildCamera(CInstance& instance, SParticleCamera& camera) = 0;
    // The work of what the last BuildFrame or MakeFrame made to draw (see
    // CDrawWorkBudget), its particles' quads and models at their places and
    // sizes in the frame. Read right after it: the next Update may end the
    // particles the quads belong to.
    virtual int64_t FrameDrawWork(const SViewFrame& frame) const {
        (void)frame;
        return 0;
    }
    // False once the effect was loaded again after the view was built from
    // it: the view is built anew.
    virtual bool IsBuiltFrom(const IParticleEffect& effect) const {
        (void)effect;
        return true;
    }
    // The scene's budget the next builds take their room from; none: the
    // view's own limits alone.
    virtual void SetSceneBudget(std::shared_ptr<CParticleSceneBudget> budget) { (void)budget; }
};

using ParticleViewMaker = std::unique_ptr<IParticleEffectView> (*)();
void SetParticleViewMaker(ParticleViewMaker maker);
ParticleViewMaker GetParticleViewMaker();

// What the renderer's view build hands every view.
inline constexpr int64_t kViewUploadBytesPerFrame = 256 * 1024;

struct SViewBuildContext {
    IGraphEngine* device = nullptr;
    CResourceManager* manager = nullptr;
    CGameTextureCache* textures = nullptr;
    thread::CWorkerThreadQueue* queue = nullptr;
    // The renderer's choice of material bindings for constant mesh lists.
    int32_t bindingOption = 0;
    // Bytes of new vertex and index buffers sent to the device by one
    // BuildAll, over every view: a large model reaches the device over
    // several frames, and no frame waits for all of it (the device's fresh
    // memory costs its page faults as the bytes arrive). Its drawables are
    // drawn, and the view counts as building, until every byte is there.
    int64_t uploadBytesPerFrame = kViewUploadBytesPerFrame;
    // What the scene's particle views hold together; the view list's own
    // when none is given.
    std::shared_ptr<CParticleSceneBudget> particleBudget;
};

// What the renderer hands every view for one frame.
struct SViewFrame {
    // View x projection: the objects' depths and the billboards' sort depth.
    Matrix4 viewMatrix = [] {
        Matrix4 m;
        m.SetIdentity();
        return m;
    }();
    Vector3 eye;
    Vector3 up{0.0f, 1.0f, 0.0f};
    Vector3 right{1.0f, 0.0f, 0.0f};
    float elapsedMs = 0.0f;
    IGraphEngine* device = nullptr;
    // Shadow spheres are shown: casters get their translucent red sphere.
    bool showShadowSpheres = false;
    // What a model's size on screen costs the draw budget: the projection's
    // scale from view units at depth 1 to pixels (its [1][1] times half the
    // viewport's height) and the viewport's pixels; 0: not counted.
    float pixelScale = 0.0f;
    float viewportPixels = 0.0f;
    // The shadow maps the frame before drew (or, in a frame that makes them,
    // as this frame will fit them), each with the matrix from world to its
    // texture's 0..1 and its size in pixels; none: not counted.
    struct SShadowMapView {
        Matrix4 toTexture;
        float width = 0.0f;
        float height = 0.0f;
    };
    std::vector<SShadowMapView> shadowMaps;
    // The passes the settings add that draw every model's meshes again over
    // the viewport (the depth map, the edges): each counts a model's meshes,
    // triangles and pixels on screen once more.
    int32_t addedMeshPasses = 0;
};

// The pixels of the disc of a sphere at that centre in the frame, up to the
// viewport's: the viewport's where the sphere reaches the eye's plane or its
// figures are not numbers, none where it lies wholly behind it, none when the
// frame counts no pixels.
double ScreenDiscPixels(const Vector3& centre, double radius, const SViewFrame& frame);

// The work of a model drawn at the world matrix (see CDrawWorkBudget): its
// meshes, its triangles and its bounding sphere's disc on screen, for each
// pass over the viewport, and for a caster its part of each of the frame's
// shadow maps.
int64_t ModelDrawWork(const CPolyData& model, const Matrix4& world, bool caster, const SViewFrame& frame);

// The scene's build options the views read: 0 and 6 pick motion-object
// variants (vertex normals and bone gizmos).
inline constexpr int32_t kBuildOptionCount = 7;

class CInstanceView {
public:
    CInstanceView(CGameTextureCache* textures, thread::CWorkerThreadQueue* queue, bool threadLoading);
    // Waits for a pending build of this view.
    ~CInstanceView();
    CInstanceView(const CInstanceView&) = delete;
    CInstanceView& operator=(const CInstanceView&) = delete;

    // Brings the drawables in line with the instance; false when a finished
    // build's device objects cannot be made or the kind is unknown.
    bool Update(CInstance& instance, const std::vector<int32_t>& buildOptions, const SViewBuildContext& context);
    // The same within a budget of buffer bytes shared with other views
    // (taken off it).
    bool Update(CInstance& instance, const std::vector<int32_t>& buildOptions, const SViewBuildContext& context,
                int64_t& uploadBudget);
    bool PrepareDraw(CInstance& instance, const SViewFrame& frame);
    // What DrawWork counts, made for the frame where the view makes it as it
    // is prepared (a particle view's quads and the places of its models);
    // the next PrepareDraw of the frame finishes it. Nothing for the other
    // kinds.
    bool MakeFrame(CInstance& instance, const SViewFrame& frame);
    bool EarlyBuild(CInstance& instance);
    bool BuildParticleCamera(CInstance& instance, SParticleCamera& camera);
    void CollectVolumes(std::vector<const CSphereVolume*>& out) const;
    void CollectDrawables(SDrawableLists& lists);
    // The work of what the view hands the draw list now (see
    // CDrawWorkBudget): its model's meshes, triangles and pixels in the
    // frame, again for each pass the frame adds, and in the shadow maps; a
    // mesh and its pixels for a billboard; a mesh and the work of the quads
    // a particle view last prepared (its frame's once prepared); a mesh
    // and its lines for a lines instance; 0 for what is not drawn.
    int64_t DrawWork(const CInstance& instance, const SViewFrame& frame) const;
    // The sphere of the model of a shadow caster round its place this frame,
    // as DrawWork counts it; false for a view that draws no caster's model.
    bool CasterSphere(const CInstance& instance, CSphereVolume& out) const;
    // Left out of the frame's drawing (past the scene's draw budget): it
    // collects no drawables and no volumes until set back.
    void SetLeftOut(bool leftOut) {
        m_leftOut = leftOut;
        if (leftOut) m_particleFrameMade = false;
    }
    bool IsLeftOut() const { return m_leftOut; }
    bool IsBuilding() const;
    bool Matches(CInstance& instance, const std::vector<int32_t>& buildOptions) const;
    // Every drawable gone, waiting for a pending build first.
    void ReleaseAll();

    int32_t GetKind() const { return m_kind; }
    bool IsVisible() const { return m_visible; }
    // Read only while the kind is not building.
    CPolyObject* GetPolyObject() const { return m_polyObject.get(); }
    CMotionObject* GetMotionObject() const { return m_motionObject.get(); }
    CBillboard* GetBillboard() const { return m_billboard.get(); }
    IParticleEffectView* GetParticleView() const { return m_particleView.get(); }
    CLineListView* GetLineList() const { return m_lineList.get(); }
    CMotionObjectShadowSphere* GetShadowSphere() const { return m_shadowSphere.get(); }

private:
    bool UpdatePolyObject(CInstance& instance, const SViewBuildContext& context, int64_t& uploadBudget);
    bool UpdateMotionObject(CInstance& instance, const std::vector<int32_t>& buildOptions,
                            const SViewBuildContext& context, int64_t& uploadBudget);
    // The next share of a finished object's buffers; false, the object
    // dropped and its model kept as failed, when the device refuses it.
    template <class Object>
    bool ContinueUpload(std::unique_ptr<Object>& object, common::CInterfacePtr<CPolyData>& failed, EDrawText message,
                        int64_t& uploadBudget);
    bool UpdateBillboard(CInstance& instance, const SViewBuildContext& context);
    bool UpdateParticleView(CInstance& instance, const SViewBuildContext& context);
    // The model of the poly or motion object the view draws, with its
    // object's draw state; null while there is none to draw.
    const CPolyData* DrawnModel(const SObjectDrawState*& drawn) const;
    // The same and where it draws this frame, and whether it casts a shadow.
    const CPolyData* DrawnModelAt(const CInstance& instance, Matrix4& world, bool& caster) const;
    bool PreparePoly(CInstance& instance, const SViewFrame& frame);
    bool PrepareMotion(CInstance& instance, const SViewFrame& frame);
    bool PrepareBillboard(CInstance& instance, const SViewFrame& frame);
    bool PrepareLines(CInstance& instance, const SViewFrame& frame);
    bool FollowShadowSphere(const IDrawInstance* drawable, const SViewFrame& frame);
    // Runs the job on the worker, or at once when thread loading is off.
    template <class F>
    void Launch(F job);
    void WaitForBuilds();
    void PurgeTextures();

    // The build steps; on the worker when thread loading is on.
    void BuildPolyObject(CResourceManager* manager, int32_t bindingOption);
    void BuildMotionObject(CResourceManager* manager, int32_t bindingOption);
    void BuildBillboard();
    void BuildParticleView(CResourceManager* manager, int32_t bindingOption,
                           const std::shared_ptr<CParticleSceneBudget>& budget);

    int32_t m_kind = 0;
    bool m_visible = true;
    bool m_leftOut = false;

    // The poly or motion object's buffers are still reaching the device.
    std::atomic<bool> m_uploading{false};

    std::unique_ptr<CPolyObject> m_polyObject;
    std::atomic<bool> m_polyBuilding{false};
    common::CInterfacePtr<CPolyData> m_pendingPoly;
    // The model whose build failed: not tried again until the model changes.
    common::CInterfacePtr<CPolyData> m_polyFailed;

    std::unique_ptr<CMotionObject> m_motionObject;
    std::atomic<bool> m_motionBuilding{false};
    std::atomic<bool> m_optionVariantA{false};  // option 6: bone gizmos
    std::atomic<bool> m_optionVariantB{false};  // option 0: vertex normals
    common::CInterfacePtr<CPolyData> m_pendingMotion;
    common::CInterfacePtr<CPolyData> m_motionFailed;
    bool m_motionFailedA = false;
    bool m_motionFailedB = false;

    std::unique_ptr<CMotionObjectShadowSphere> m_shadowSphere;

    std::unique_ptr<CBillboard> m_billboard;
    std::atomic<bool> m_billboardBuilding{false};
    std::string m_pendingBillboardName;
    std::atomic<int32_t> m_pendingBillboardFrames{0};
    // A billboard that failed to load, by name and frame count.
    bool m_billboardFailed = false;
    std::string m_billboardFailedName;
    int32_t m_billboardFailedFrames = 0;

    std::unique_ptr<IParticleEffectView> m_particleView;
    std::atomic<bool> m_particleBuilding{false};
    std::shared_ptr<IParticleEffect> m_pendingEffect;
    // What the particle view was built for, and the effect that failed.
    std::string m_particleName;
    std::shared_ptr<IParticleEffect> m_particleEffect;
    std::shared_ptr<IParticleEffect> m_particleFailed;
    // The work of the quads the particle view last prepared.
    int64_t m_particleWork = 0;
    // MakeFrame made the particle view's frame, which PrepareDraw finishes;
    // dropped at the next early build, which may end its particles.
    bool m_particleFrameMade = false;

    std::unique_ptr<CLineListView> m_lineList;

    // The build job on the worker, kept so that a release can cancel it.
    common::CInterfacePtr<IWorkerThread> m_job;

    CGameTextureCache* m_textures;
    thread::CWorkerThreadQueue* m_queue;
    bool m_threadLoading;
};

// The views of one scene, view n for instance slot n.
class CInstanceViewList {
public:
    explicit CInstanceViewList(bool threadLoading = true) : m_threadLoading(threadLoading) {}

    // False at the first view whose update fails.
    bool BuildAll(const CInstanceList& instances, const std::vector<int32_t>& buildOptions,
                  const SViewBuildContext& context);
    bool EarlyBuild(const CInstanceList& instances);
    // Every view prepared for the frame, in slot order, as long as the
    // scene's draw budget (and the app's) has room for its work; the views
    // past it are left out of the frame, told once with a notice naming the
    // first instance left out, the work the frame asked and the limit.
    bool Prepare(const CInstanceList& instances, const SViewFrame& frame);
    // The work the views asked at the last Prepare, drawn or not.
    int64_t AskedWork() const { return m_askedWork; }
    bool BuildParticleCameras(const CInstanceList& instances, SParticleCamera& camera);
    void CollectVolumes(std::vector<const CSphereVolume*>& out) const;
    // The spheres of the casters' models as the views draw them this frame
    // (see CInstanceView::CasterSphere), before they are prepared.
    void CollectCasterSpheres(const CInstanceList& instances, std::vector<CSphereVolume>& out) const;
    void CollectDrawables(SDrawableLists& lists);
    bool IsBuilding() const;
    bool Matches(const CInstanceList& instances, const std::vector<int32_t>& buildOptions) const;
    void Clear() { m_views.clear(); }
    // The app's particle budget, which this scene's views take from as well
    // (see CParticleSceneBudget); before the first build.
    void ShareParticleBudget(std::shared_ptr<CParticleSceneBudget> app) { m_particleBudget->ShareWith(std::move(app)); }

    // Views made from now on.
    void SetThreadLoading(bool on) { m_threadLoading = on; }
    bool IsThreadLoading() const { return m_threadLoading; }
    int32_t GetCount() const { return static_cast<int32_t>(m_views.size()); }
    // Null for an empty slot or an index out of range.
    CInstanceView* GetAt(int32_t index) const;

private:
    std::vector<std::unique_ptr<CInstanceView>> m_views;
    std::shared_ptr<CParticleSceneBudget> m_particleBudget = std::make_shared<CParticleSceneBudget>();
    int64_t m_askedWork = 0;
    bool m_threadLoading;
};

}  // namespace varrowengine
