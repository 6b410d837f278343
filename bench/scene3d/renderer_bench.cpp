// The renderer's frame on the headless device (llvmpipe): Build + Draw +
// present of N instances of one 1,000-triangle textured model (a ball in a
// 256 x 256 picture from the bench's own archive, drawn instanced) at
// 1280 x 720, lit,
// with a 1024 x 1024 shadow map, for N = 64, 256 and 1,024. The scene drawn
// without shadows runs beside it in the same benchmark, and the ratio is the
// figure with the goal: at most 2.5 x at N = 256. Each frame time is also
// printed as a share of the 16.67 ms frame (for information), with the
// build and draw halves and the draw's stages (pass groups) as the renderer
// hands them to the device, and the present. The label names llvmpipe's
// rasteriser threads (LP_NUM_THREADS, or the cores when unset).
// Beside them, each a ratio measured in one run from a world of its own
// (new device, caches and scene, first drawn through a renderer that is then
// dropped, the two sides taking turns to go first): the 256 balls drawn
// instanced against the same balls drawn one call each (a device without
// instancing, as the renderer sees it), goal at most 0.5 x; 20 balls skinned
// to 60 bones playing a motion against the same 20 drawn unskinned, goal at
// most 1.5 x.
// The goals are on the submitting thread's processor time per frame (what
// instancing saves the caller); the wall-time ratios and each side's draw
// calls a frame are printed beside.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <sched.h>
#include <time.h>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/qpk/qpk_file.h"
#include "foundation/worker_queue.h"
#include "scene3d/data/motion_data.h"
#include "graphics/graph_engine.h"
#include "platform/gpu/gpu_device.h"
#include "graphics/shader_key.h"
#include "platform/fs/path_map.h"
#include "platform/window/window.h"
#include "scene3d/data/poly_data.h"
#include "exdata/ex_create.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/particles/particle_effect_view.h"
#include "scene3d/render/renderer.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/plugin_scene.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/scene3d/pol_writer.h"

#include "../cg/draw_recording_engine.h"
#include "../graphics/bench_shader_folder.h"
#include "bench_frame.h"
#include "bench_resources.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

using benchscene3d::kFrameBudgetMs;
using benchscene3d::ThreadCpuMs;
constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
constexpr int32_t kSkinnedModelBones = 60;

// The real device as the renderer would see it without instancing: every
// instance its own draw call.
class CSingleCallEngine final : public spritebench::CForwardingGraphEngine {
public:
    using CForwardingGraphEngine::CForwardingGraphEngine;
    bool HasCapabilityF() override { return false; }
};

// Every combination of the bits under the mask, over the base.
void AddKeyCombinations(std::vector<uint32_t>& keys, uint32_t base, uint32_t mask) {
    uint32_t subset = 0;
    do {
        keys.push_back(base | subset);
        subset = (subset - mask) & mask;
    } while (subset != 0);
}

// The keys of the programs this scene can ask for.
std::vector<uint32_t> SceneKeys() {
    using namespace graphengined3d11;
    std::vector<uint32_t> keys;
    AddKeyCombinations(keys, kKeyFamilyRenderer,
                       kKeyTexture | kKeyLighting | kKeyVertexOperation | kKeyShadowMode | kKeyDrawInstancing);
    AddKeyCombinations(keys, kKeyFamilyRenderer | kKeyPixel,
                       kKeyTexture | kKeyLighting | kKeyShadowMode | kKeyAlphaTest);
    AddKeyCombinations(keys, kKeyFamilyShadowMap, kKeyVertexOperation | kKeyDrawInstancing);
    AddKeyCombinations(keys, kKeyFamilyShadowMap | kKeyPixel, kKeyAlphaTest);
    keys.push_back(kKeyFamilyFilter);
    keys.push_back(FilterShaderKey("ps_shadeoff5g.fx"));
    return keys;
}

// The balls' picture: 256 x 256, squares of 32 in two colours.
constexpr const char* kPictureName = "skin.png";

std::string Picture() {
    cgtools::SPixels pixels;
    pixels.width = 256;
    pixels.height = 256;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const bool light = ((x / 32) + (y / 32)) % 2 == 0;
            pixels.rgba.insert(pixels.rgba.end(), {uint8_t(light ? 230 : 60), uint8_t(light ? 200 : 90),
                                                   uint8_t(light ? 120 : 200), 255});
        }
    const std::vector<uint8_t> bytes = cgtools::WriteQNT(pixels);
    return std::string(bytes.begin(), bytes.end());
}

// The height of bone b of a chain hanging down the ball's axis from its top
// to its foot, in the file's units (the ball is 2 model units high).
float BoneHeight(int32_t b, int32_t bones) {
    constexpr float kFileUnit = 1.0f / 0.0254f;
    return bones > 1 ? 2.0f * kFileUnit * static_cast<float>(bones - 1 - b) / static_cast<float>(bones - 1)
                     : 0.0f;
}

// A ball of radius 1 (model units) in 1,000 triangles: 21 stacks of 25
// slices, one material wrapping the picture round it; with bones, a chain of
// them from the top down, each stack weighted to the bones beside its height.
// With keys, the material has that many sub-materials of the picture and the
// triangles take them in turn, a mesh for each; stacks and slices give
// 2 x (stacks - 1) x slices triangles.
scene3dtools::SPolModel Ball(int32_t bones, int32_t keys = 1, int32_t stacks = 21, int32_t slices = 25) {
    const int32_t kStacks = stacks;
    const int32_t kSlices = slices;
    constexpr float kFileUnit = 1.0f / 0.0254f;
    constexpr float kPi = 3.14159265f;
    scene3dtools::SPolModel model;
    // Each bone's position in the file is the offset from its rest place on
    // the axis to the model's origin.
    for (int32_t b = 0; b < bones; ++b)
        model.bones.push_back({"bone" + std::to_string(b), b, b - 1, 0.0f, -BoneHeight(b, bones), 0.0f, 1.0f, 0.0f,
                               0.0f, 0.0f});
    model.materials.push_back({"material0", 0, {{kPictureName, 1}}, {}, {}, {}});
    if (keys > 1)
        model.materials[0].children.assign(static_cast<size_t>(keys), {"", 0, {{kPictureName, 1}}, {}, {}, {}});
    scene3dtools::SPolObject o;
    o.name = "ball";
    std::vector<Vector3> normals;
    for (int32_t i = 0; i <= kStacks; ++i) {
        const float theta = kPi * static_cast<float>(i) / kStacks;
        for (int32_t j = 0; j <= kSlices; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / kSlices;
            const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            normals.push_back(n);
            scene3dtools::SPolVertex v;
            v.x = n.x * kFileUnit;
            v.y = (n.y + 1.0f) * kFileUnit;
            v.z = n.z * kFileUnit;
            if (bones > 0) {
                const int32_t bone = i * (bones - 1) / kStacks;
                v.weights = {{bone, 0.7f}, {std::min(bone + 1, bones - 1), 0.3f}};
            }
            o.vertices.push_back(v);
            o.uv1.push_back({static_cast<float>(j) / kSlices, static_cast<float>(i) / kStacks});
            o.colours.push_back(0xFFC08040u);
        }
    }
    const auto corner = [kSlices](int32_t i, int32_t j) { return i * (kSlices + 1) + j; };
    const auto add = [&](int32_t a, int32_t b, int32_t c) {
        scene3dtools::SPolTriangle t;
        const int32_t ids[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            t.vertices[k] = t.uv1[k] = t.colours[k] = ids[k];
            const Vector3& n = normals[static_cast<size_t>(ids[k])];
            t.normals[3 * k] = n.x;
            t.normals[3 * k + 1] = n.y;
            t.normals[3 * k + 2] = n.z;
        }
        if (keys > 1) t.subMaterial = static_cast<int32_t>(o.triangles.size()) % keys;
        o.triangles.push_back(t);
    };
    for (int32_t i = 0; i < kStacks - 1; ++i)
        for (int32_t j = 0; j < kSlices; ++j) {
            add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
            add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
        }
    model.objects.push_back(std::move(o));
    return model;
}

// The skinned ball's motion: each bone of the chain stays in its place on
// the axis and turns a little about it, to and fro over the frames, so the
// ball twists its picture but keeps its outline. Every vertex goes through
// its bones' matrices while the models cover the same pixels as the
// unskinned ones: the comparison is of the skinning, not of a larger
// picture.
scene3dtools::SMotMotion Twist(uint32_t frames, int32_t bones) {
    constexpr float kPi = 3.14159265f;
    scene3dtools::SMotMotion motion;
    motion.frames = frames;
    for (int32_t t = 0; t < bones; ++t) {
        scene3dtools::SMotTrack track;
        track.name = "bone" + std::to_string(t);
        track.id = 10 + t;
        track.parentId = t == 0 ? -1 : 10 + t - 1;
        for (uint32_t f = 0; f < frames; ++f) {
            // Up to a degree a bone, so up to 60 degrees at the foot.
            const float half = 0.5f * (kPi / 180.0f) * std::sin(2.0f * kPi * static_cast<float>(f) / frames);
            scene3dtools::SMotKey key;
            key.y = BoneHeight(t, bones) - (t == 0 ? 0.0f : BoneHeight(t - 1, bones));
            key.qw = std::cos(half);
            key.qy = std::sin(half);
            track.keys.push_back(key);
        }
        motion.tracks.push_back(std::move(track));
    }
    return motion;
}

// The models' names: each reads its picture from the archive folder of its
// own name.
constexpr const char* kModelName = "bench\\thousand";
constexpr const char* kSkinnedName = "bench\\skinned";
// A figure skinned to two bones in four meshes of 250 triangles, one of as
// many meshes as a model may make, a triangle each, and a dense one of
// 100,000 triangles in one mesh (near a model's weight limit).
constexpr const char* kFigureName = "bench\\figure";
constexpr const char* kMeshLimitName = "bench\\meshlimit";
constexpr const char* kDenseName = "bench\\dense";
// A small ball skinned to a chain of as many bones as the device draws.
constexpr const char* kBonesName = "bench\\bones";
constexpr int32_t kBonesModelBones = 1024;
// An effect whose billboards show the picture, read from its own folder.
constexpr const char* kSparksName = "bench\\sparks";
constexpr const char* kSparkPicture = "dot";

// The archive of the balls' picture, written by our writers into the game
// folder (the shader folder's, made first) for as long as the bench runs;
// archives are opened by their names in the game folder.
struct SPictureArchive {
    static constexpr const char* kName = "bench_pictures.qpk";
    std::filesystem::path path{platform::fs::ToNativePath(filesystem::MakeFullPath(kName))};
    common::CInterfacePtr<qpkfactory::CQPKFile> file;

    SPictureArchive() {
        qpktools::CQPKWriter writer;
        const std::string picture = Picture();
        for (const char* model : {kModelName, kSkinnedName, kFigureName, kMeshLimitName, kDenseName, kBonesName})
            writer.Add(std::string(model) + "\\" + kPictureName + ".qnt", picture);
        writer.Add(std::string(kSparksName) + "\\" + kSparkPicture + ".png.qnt", picture);
        writer.Add(std::string(kSparksName) + "\\ball\\" + kPictureName + ".qnt", picture);
        if (!writer.WriteFile(path.string())) return;
        file.Attach(new qpkfactory::CQPKFile);
        if (!file->Open(kName)) file.Reset();
    }
    ~SPictureArchive() {
        file.Reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// The time from each stage of the renderer's drawing to the next, summed
// over the frames since the last Reset. These are the times the renderer
// takes to hand the stage to the device; llvmpipe rasterises a target's
// draws when the next target is bound or at the present, so its share of a
// stage shows in the stage after it or in the present.
class CStageTimer final : public varrowengine::IRenderStageHook {
public:
    static constexpr size_t kStages = static_cast<size_t>(varrowengine::ERenderStage::Count);

    void OnStage(varrowengine::ERenderStage stage) override {
        const Clock::time_point now = Clock::now();
        if (m_current < kStages) m_ms[m_current] += Milliseconds(now - m_started).count();
        m_current = stage == varrowengine::ERenderStage::End ? kStages : static_cast<size_t>(stage);
        m_started = now;
    }
    void Reset() {
        m_ms = {};
        m_current = kStages;
    }
    double Ms(varrowengine::ERenderStage stage) const { return m_ms[static_cast<size_t>(stage)]; }

private:
    std::array<double, kStages> m_ms{};
    size_t m_current = kStages;
    Clock::time_point m_started;
};

struct SRendererWorld : SBenchResources {
    benchshaders::CBenchShaderFolder shaders{SceneKeys()};
    SPictureArchive pictures;
    CStageTimer stages;
    platform::WindowHandle window = nullptr;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine;
    thread::CWorkerThreadQueue queue;
    std::unique_ptr<varrowengine::CPluginScene> scene;
    std::unique_ptr<varrowengine::CRenderer> renderer;
    common::CInterfacePtr<varrowengine::CPolyData> model, skinnedModel;
    common::CInterfacePtr<varrowengine::CMotionData> motion;
    common::CInterfacePtr<IGraphEngine> singleCalls;
    bool ok = false;

    SRendererWorld() {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "RendererBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, kScreenWidth,
                                          kScreenHeight, nullptr, nullptr, nullptr, nullptr);
        engine.Attach(new graphengined3d11::CGraphEngine(window, kScreenWidth, kScreenHeight));
        if (!pictures.file.IsValid() || !shaders.Ready() || !engine->Create()) return;
        OpenResources(pictures.file.Get());
        singleCalls.Attach(new CSingleCallEngine(engine.Get()));
        model = Model(kModelName, Ball(0));
        skinnedModel = Model(kSkinnedName, Ball(kSkinnedModelBones));
        const std::string walk = scene3dtools::WriteMot(Twist(60, kSkinnedModelBones));
        auto& motions = manager->GetMotionCache();
        motion = motions.GetOrLoad("bench\\skinned/walk", [&] {
            common::CInterfacePtr<varrowengine::CMotionData> data(
                new varrowengine::CMotionData("bench\\skinned/walk", &motions));
            if (!data->Load(walk.data(), walk.size(), nullptr)) data.Reset();
            return data;
        });
        // Both models hold the picture: 256 x 256 x 4 bytes and its smaller levels.
        if (!model.IsValid() || !skinnedModel.IsValid() || !motion.IsValid() || model->GetTextureMemory() < 262144 ||
            skinnedModel->GetTextureMemory() < 262144 || !queue.Start())
            return;
        scene = std::make_unique<varrowengine::CPluginScene>(nullptr, engine.Get(), textures.get(), manager.get(),
                                                             &queue);
        scene->SetThreadLoading(false);
        scene->SetDrawMode(2);
        scene->viewport = common::CRect(0, 0, kScreenWidth, kScreenHeight);
        scene->SetProjection(kScreenWidth, kScreenHeight, 1.0f, 1000.0f, 60.0f);
        auto block = std::make_shared<varrowengine::CLightParamList>();
        const float light[3] = {0.5f, -0.8f, 0.33f};
        for (int32_t i = 0; i < 3; ++i) block->Set(8 + i, light[i]);
        for (int32_t i = 11; i <= 13; ++i) block->Set(i, 0.7f);
        for (int32_t i = 14; i <= 16; ++i) block->Set(i, 0.3f);
        scene->lightParams = block;
        scene->shadow.lightDirection = Vector3{light[0], light[1], light[2]};
        scene->shadow.sizeLevel = 2;  // 1024 x 1024
        ok = UseEngine(engine.Get());
    }
    ~SRendererWorld() {
        renderer.reset();
        singleCalls.Reset();
        queue.Stop();
        scene.reset();
        model.Reset();
        skinnedModel.Reset();
        motion.Reset();
        textures.reset();
        manager.reset();
        engine.Reset();
        if (window) platform::DestroyWindow(window);
    }

    common::CInterfacePtr<varrowengine::CPolyData> Model(const std::string& name,
                                                         const scene3dtools::SPolModel& ball) {
        return CacheBenchModel(name, scene3dtools::WritePol(ball), *manager, *textures, factory.Get(), graph.Get());
    }

    // A new renderer drawing through the device given (its views are built
    // again for it).
    bool UseEngine(IGraphEngine* device) {
        renderer.reset();
        renderer = std::make_unique<varrowengine::CRenderer>(&surfaces);
        return renderer->Init(*scene, device);
    }

    // N instances of the ball on a square grid in front of the camera; the
    // skinned ones play the walk, each at its own frame.
    bool UseInstances(int32_t count, bool skinned = false) {
        return UseInstancesOf(skinned ? kSkinnedName : kModelName, count, skinned, skinned);
    }
    // The same of the model named, skinned or not, playing the walk or not.
    bool UseInstancesOf(const char* name, int32_t count, bool skinned, bool walking) {
        varrowengine::CInstanceList& list = scene->GetInstances();
        list.Clear();
        int32_t side = 1;
        while (side * side < count) ++side;
        constexpr float kSpacing = 3.0f;
        while (list.GetCount() < count) {
            const int32_t index = scene->AddInstance();
            varrowengine::CInstance& instance = *list.GetAt(index);
            instance.SetKind(skinned ? varrowengine::kInstanceSkinnedModel : varrowengine::kInstanceModel);
            if (!scene->LoadInstance(index, name)) return false;
            if (walking) {
                if (!scene->LoadMotion(index, "walk")) return false;
                instance.GetMotion().mode = varrowengine::kMotionLoop;
                instance.GetMotion().frame = static_cast<float>(index % 50);
            }
            instance.drawFlag = true;
            instance.sphereShadow = true;
            const float x = (static_cast<float>(index % side) - 0.5f * static_cast<float>(side - 1)) * kSpacing;
            const float z = static_cast<float>(index / side) * kSpacing;
            instance.SetPosition(Vector3{x, 0.0f, z});
        }
        // Looking down 40 degrees at the middle of the grid, far enough back
        // for the whole of it.
        const float middle = 0.5f * static_cast<float>(side - 1) * kSpacing;
        const float back = 1.3f * static_cast<float>(side) * kSpacing;
        scene->cameraPosition = Vector3{0.0f, back * 0.84f, middle - back};
        scene->cameraPitch = -40.0f;
        return true;
    }

    struct SFrame {
        double buildMs = 0.0;
        // Draw and present, then the present's own share of it.
        double drawMs = 0.0;
        double presentMs = 0.0;
        // The submitting thread's processor time over the whole frame.
        double cpuMs = 0.0;
        // The draw calls the device was handed.
        double drawCalls = 0.0;
        double totalMs() const { return buildMs + drawMs; }
    };

    // One frame: the views, the drawing and the present.
    // Frames until every view is up (two at least), then the frames timed
    // into one record, the device's calls counted from the first of them.
    bool SettleThenTime(SFrame& timed, int32_t frames) {
        SFrame warm;
        for (int32_t i = 0; i < 60 && (i < 2 || renderer->IsLoading()); ++i)
            if (!Frame(warm)) return false;
        engine->GetDevice()->ResetCalls();
        timed = SFrame{};
        for (int32_t i = 0; i < frames; ++i)
            if (!Frame(timed)) return false;
        return true;
    }

    bool Frame(SFrame& frame) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        const varrowengine::SRendererLoading loading{&queue, textures.get(), manager.get()};
        if (!scene->BuildModel() || !renderer->Build(16, loading)) return false;
        const auto built = Clock::now();
        if (!engine->BeginScene() || !engine->Clear(0xFF000000u, 1.0f) || !renderer->Draw()) return false;
        const auto handed = Clock::now();
        if (!engine->EndScene() || !engine->Present()) return false;
        const auto drawn = Clock::now();
        frame.cpuMs += ThreadCpuMs() - cpuStart;
        frame.buildMs += Milliseconds(built - start).count();
        frame.drawMs += Milliseconds(drawn - built).count();
        frame.presentMs += Milliseconds(drawn - handed).count();
        return true;
    }

    // The first renderer a process draws with runs three to four times
    // slower on llvmpipe, in the shadow and the opaque stages alike, for as
    // long as it lives, though it makes the same device calls as any later
    // one (counted call by call); a renderer made after it does not. So a
    // comparison draws its scene through a renderer it then drops, and
    // neither of its sides is that first renderer, alone or in the full run.
    bool Settle() {
        SFrame ignored;
        return UseEngine(engine.Get()) && Measure(true, 1, ignored) && UseEngine(engine.Get());
    }

    // Frames until every view and texture is up and the caches and the
    // driver have settled, then the mean of a few.
    bool Measure(bool shadows, int32_t frames, SFrame& mean) {
        constexpr int32_t kWarmFrames = 12;
        scene->shadow.enabled = shadows ? 1 : 0;
        SFrame warm;
        for (int32_t i = 0; i < 60 && (i < kWarmFrames || renderer->IsLoading()); ++i)
            if (!Frame(warm)) return false;
        mean = SFrame{};
        stages.Reset();
        platform::gpu::CGpuDevice& device = *engine->GetDevice();
        device.ResetCalls();
        for (int32_t i = 0; i < frames; ++i)
            if (!Frame(mean)) return false;
        using platform::gpu::ECall;
        mean.drawCalls = static_cast<double>(device.Calls()[ECall::Draw] + device.Calls()[ECall::DrawIndexed] +
                                             device.Calls()[ECall::DrawIndexedInstanced]) /
                         frames;
        mean.buildMs /= frames;
        mean.drawMs /= frames;
        mean.presentMs /= frames;
        mean.cpuMs /= frames;
        return shadows == renderer->AreShadowMapsOn();
    }
};

// The label names llvmpipe's rasteriser threads: LP_NUM_THREADS, or when
// it is unset llvmpipe's own choice, shown by the cores this process may
// run on (taskset narrows them; the machine's count would mislead).
void LabelThreads(benchmark::State& state) {
    const char* threads = std::getenv("LP_NUM_THREADS");
    const bool set = threads && *threads;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0
                          ? CPU_COUNT(&usable)
                          : static_cast<int>(std::thread::hardware_concurrency());
    state.SetLabel(std::string("llvmpipe threads ") +
                   (set ? std::string(threads) : "unset, llvmpipe's choice for " + std::to_string(cores) + " cores"));
    state.counters["llvmpipe_threads"] = set ? std::atof(threads) : -1.0;
    state.counters["usable_cores"] = cores;
}

std::unique_ptr<SRendererWorld>& WorldSlot() {
    static std::unique_ptr<SRendererWorld> world;
    return world;
}

// The world the frame benchmarks share. It goes at exit before the
// platform's statics that its making brought to life (its window needs
// them): an exit handler runs before the statics made before it was
// registered are destroyed, and the slot itself was made before them.
SRendererWorld& RendererWorld() {
    if (!WorldSlot()) {
        WorldSlot() = std::make_unique<SRendererWorld>();
        std::atexit([] { WorldSlot().reset(); });
    }
    return *WorldSlot();
}

// A world of its own for a comparison: the device, the caches and the scene
// start as in a run of that benchmark alone, whatever ran before it. The old
// world goes first, so that one device lives at a time.
SRendererWorld& FreshWorld() {
    WorldSlot().reset();
    return RendererWorld();
}

void BM_RendererFrameOfLitModelsWithAShadowMap(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) {
        state.SkipWithError("the renderer does not start");
        return;
    }
    const auto count = static_cast<int32_t>(state.range(0));
    if (!world.UseInstances(count)) {
        state.SkipWithError("the model does not load");
        return;
    }
    // The shadowed frames' stages, per frame.
    using varrowengine::ERenderStage;
    constexpr int32_t kFrames = 4;
    static constexpr struct {
        ERenderStage stage;
        const char* counter;
    } kStageCounters[] = {{ERenderStage::Sort, "pass_sort_ms"},
                          {ERenderStage::ShadowMaps, "pass_shadow_maps_ms"},
                          {ERenderStage::DepthMap, "pass_depth_map_ms"},
                          {ERenderStage::Occlusion, "pass_occlusion_ms"},
                          {ERenderStage::Opaque, "pass_opaque_ms"},
                          {ERenderStage::Edge, "pass_edge_ms"},
                          {ERenderStage::Translucent, "pass_translucent_ms"},
                          {ERenderStage::Composite, "pass_composite_ms"}};
    std::array<double, std::size(kStageCounters)> stageMs{};
    SRendererWorld::SFrame shadowed, plain;
    double shadowedMs = 0.0, plainMs = 0.0, buildMs = 0.0, drawMs = 0.0, presentMs = 0.0;
    for (auto _ : state) {
        world.renderer->SetStageHook(&world.stages);
        const bool measured = world.Measure(true, kFrames, shadowed);
        world.renderer->SetStageHook(nullptr);
        for (size_t i = 0; i < stageMs.size(); ++i) stageMs[i] += world.stages.Ms(kStageCounters[i].stage) / kFrames;
        if (!measured || !world.Measure(false, kFrames, plain)) {
            state.SkipWithError("a frame failed");
            return;
        }
        shadowedMs += shadowed.totalMs();
        plainMs += plain.totalMs();
        buildMs += shadowed.buildMs;
        drawMs += shadowed.drawMs;
        presentMs += shadowed.presentMs;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = shadowedMs / n;
    state.counters["build_ms"] = buildMs / n;
    state.counters["draw_present_ms"] = drawMs / n;
    for (size_t i = 0; i < stageMs.size(); ++i) state.counters[kStageCounters[i].counter] = stageMs[i] / n;
    state.counters["pass_present_ms"] = presentMs / n;
    state.counters["frame_share"] = shadowedMs / n / kFrameBudgetMs;
    state.counters["no_shadow_frame_ms"] = plainMs / n;
    state.counters["shadow_ratio"] = plainMs > 0.0 ? shadowedMs / plainMs : 0.0;
    if (count == 256) state.counters["goal_shadow_ratio"] = 2.5;
    LabelThreads(state);
}
BENCHMARK(BM_RendererFrameOfLitModelsWithAShadowMap)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frames timed for each side of a comparison: enough that a burst of
// other work on a shared machine moves the ratio little.
constexpr int32_t kComparedFrames = 10;

// The frame of one scene drawn two ways in the same run, as ratios of the
// first to the second: of the wall time, and of the submitting thread's
// processor time, which carries the goal.
void ReportRatio(benchmark::State& state, const std::string& first, const SRendererWorld::SFrame& firstSum,
                 const std::string& second, const SRendererWorld::SFrame& secondSum, const std::string& ratioName,
                 double goal) {
    const auto n = static_cast<double>(state.iterations());
    state.counters[first + "_ms"] = firstSum.totalMs() / n;
    state.counters[second + "_ms"] = secondSum.totalMs() / n;
    state.counters[first + "_cpu_ms"] = firstSum.cpuMs / n;
    state.counters[second + "_cpu_ms"] = secondSum.cpuMs / n;
    state.counters[first + "_draw_calls"] = firstSum.drawCalls / n;
    state.counters[second + "_draw_calls"] = secondSum.drawCalls / n;
    state.counters[ratioName + "_wall"] = secondSum.totalMs() > 0.0 ? firstSum.totalMs() / secondSum.totalMs() : 0.0;
    state.counters[ratioName + "_cpu"] = secondSum.cpuMs > 0.0 ? firstSum.cpuMs / secondSum.cpuMs : 0.0;
    state.counters["goal_" + ratioName + "_cpu"] = goal;
    LabelThreads(state);
}

void Add(SRendererWorld::SFrame& sum, const SRendererWorld::SFrame& frame) {
    sum.buildMs += frame.buildMs;
    sum.drawMs += frame.drawMs;
    sum.presentMs += frame.presentMs;
    sum.cpuMs += frame.cpuMs;
    sum.drawCalls += frame.drawCalls;
}

void BM_RendererInstancedAgainstOneCallEach(benchmark::State& state) {
    SRendererWorld& world = FreshWorld();
    if (!world.ok || !world.UseInstances(256) || !world.Settle()) {
        state.SkipWithError("the renderer or the model does not start");
        return;
    }
    SRendererWorld::SFrame frame, instanced, single;
    // The sides take turns to go first.
    bool singleFirst = true;
    const auto measure = [&](bool instancing) {
        if (!world.UseEngine(instancing ? world.engine.Get() : world.singleCalls.Get()) ||
            !world.Measure(true, kComparedFrames, frame))
            return false;
        Add(instancing ? instanced : single, frame);
        return true;
    };
    for (auto _ : state) {
        if (!measure(!singleFirst) || !measure(singleFirst)) break;
        singleFirst = !singleFirst;
    }
    if (!world.UseEngine(world.engine.Get()) || single.totalMs() == 0.0 || instanced.totalMs() == 0.0) {
        state.SkipWithError("a frame failed");
        return;
    }
    ReportRatio(state, "instanced", instanced, "one_call_each", single, "instanced_ratio", 0.5);
}
BENCHMARK(BM_RendererInstancedAgainstOneCallEach)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RendererSkinnedAgainstUnskinned(benchmark::State& state) {
    SRendererWorld& world = FreshWorld();
    if (!world.ok) {
        state.SkipWithError("the renderer does not start");
        return;
    }
    constexpr int32_t kModels = 20;
    if (!world.UseInstances(kModels, true) || !world.Settle()) {
        state.SkipWithError("the model does not start");
        return;
    }
    SRendererWorld::SFrame frame, skinned, rigid;
    // The sides take turns to go first.
    bool skinnedFirst = true;
    const auto measure = [&](bool skinning) {
        if (!world.UseInstances(kModels, skinning) || !world.Measure(true, kComparedFrames, frame)) return false;
        Add(skinning ? skinned : rigid, frame);
        return true;
    };
    for (auto _ : state) {
        if (!measure(skinnedFirst) || !measure(!skinnedFirst)) break;
        skinnedFirst = !skinnedFirst;
    }
    if (skinned.totalMs() == 0.0 || rigid.totalMs() == 0.0) {
        state.SkipWithError("a frame failed");
        return;
    }
    ReportRatio(state, "skinned", skinned, "unskinned", rigid, "skinned_ratio", 1.5);
}
BENCHMARK(BM_RendererSkinnedAgainstUnskinned)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the drawing of a saved scene's many instances

// n instances of a model, as a saved scene's state may name it in as many
// records (about 460 bytes each: 2,048 in a 940 KB save): the figure of four
// meshes (range 1: 0) for n = 64 to 4,096, the model at the mesh limit,
// 4,096 meshes (range 1: 1), for n up to the 63 a state's 262,144 bones and
// meshes allow, and the dense model (range 1: 2), whose triangles no bound
// of the state counts. Skinned, as such meshes are drawn one by one, each
// casting and taking the shadow of the scene's map. The frames until every
// view is up are not timed; then two. Printed: the submitting thread's
// processor time a frame (llvmpipe rasterises on it where LP_NUM_THREADS is
// 0, as the tests run), the wall time, the draw calls and the meshes the
// frame's instances hold.
void BM_RendererFrameOfManyInstancesGrowth(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) return state.SkipWithError("the renderer does not start");
    const auto count = static_cast<int32_t>(state.range(0));
    const char* const names[] = {kFigureName, kMeshLimitName, kDenseName};
    const char* name = names[state.range(1)];
    const common::CInterfacePtr<varrowengine::CPolyData> model =
        state.range(1) == 0   ? world.Model(name, Ball(2, 4))
        : state.range(1) == 1 ? world.Model(name, Ball(2, 4096, 33, 64))
                              : world.Model(name, Ball(2, 1, 201, 250));
    if (!model.IsValid() || !world.UseInstancesOf(name, count, true, false) || !world.Settle())
        return state.SkipWithError("the model does not load");
    world.scene->shadow.enabled = 1;
    constexpr int32_t kFrames = 2;
    SRendererWorld::SFrame frame;
    for (auto _ : state) {
        if (!world.SettleThenTime(frame, kFrames)) return state.SkipWithError("a frame failed");
        platform::gpu::CGpuDevice& device = *world.engine->GetDevice();
        using platform::gpu::ECall;
        frame.drawCalls = static_cast<double>(device.Calls()[ECall::Draw] + device.Calls()[ECall::DrawIndexed] +
                                              device.Calls()[ECall::DrawIndexedInstanced]);
    }
    state.counters["frame_cpu_ms"] = frame.cpuMs / kFrames;
    state.counters["frame_ms"] = frame.totalMs() / kFrames;
    state.counters["draw_calls"] = frame.drawCalls / kFrames;
    state.counters["meshes"] = double(count) * double(model->GetMeshes().size());
    state.counters["triangles"] = double(count) * double(model->GetFaceCount());
    state.counters["shadows_on"] = world.renderer->AreShadowMapsOn() ? 1.0 : 0.0;
    LabelThreads(state);
    world.scene->GetInstances().Clear();
}
BENCHMARK(BM_RendererFrameOfManyInstancesGrowth)
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({1024, 0})
    ->Args({4096, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Args({63, 1})
    ->Args({4, 2})
    ->Args({16, 2})
    ->Args({64, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// n instances of a small ball skinned to a chain of 1,024 bones (the most
// the device's skinning takes), each playing a motion of as many tracks (a
// saved scene's state names them in records of a few hundred bytes; a
// scene's models hold at most 262,144 bones and meshes, 256 such), or
// (range 1 1) the same number of the ball of 60 bones as a reference.
// Posed and drawn each frame; no shadow map. Printed: the processor time a
// frame.
void BM_RendererFrameOfManyBonesGrowth(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) return state.SkipWithError("the renderer does not start");
    const auto count = static_cast<int32_t>(state.range(0));
    const bool reference = state.range(1) != 0;
    const char* name = reference ? kSkinnedName : kBonesName;
    if (!reference) {
        if (!world.Model(kBonesName, Ball(kBonesModelBones, 1, 4, 6)).IsValid())
            return state.SkipWithError("the model does not load");
        static const std::string walk = scene3dtools::WriteMot(Twist(60, kBonesModelBones));
        auto& motions = world.manager->GetMotionCache();
        static common::CInterfacePtr<varrowengine::CMotionData> motion =
            motions.GetOrLoad(std::string(kBonesName) + "/walk", [&] {
                common::CInterfacePtr<varrowengine::CMotionData> data(
                    new varrowengine::CMotionData(std::string(kBonesName) + "/walk", &motions));
                if (!data->Load(walk.data(), walk.size(), nullptr)) data.Reset();
                return data;
            });
        if (!motion.IsValid()) return state.SkipWithError("the motion does not load");
    }
    if (!world.UseInstancesOf(name, count, true, true) || !world.Settle())
        return state.SkipWithError("the instances do not load");
    world.scene->shadow.enabled = 0;
    constexpr int32_t kFrames = 4;
    SRendererWorld::SFrame frame;
    for (auto _ : state)
        if (!world.SettleThenTime(frame, kFrames)) return state.SkipWithError("a frame failed");
    state.counters["frame_cpu_ms"] = frame.cpuMs / kFrames;
    state.counters["bones"] = double(count) * (reference ? kSkinnedModelBones : kBonesModelBones);
    LabelThreads(state);
    world.scene->GetInstances().Clear();
}
BENCHMARK(BM_RendererFrameOfManyBonesGrowth)
    ->Args({64, 0})
    ->Args({128, 0})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One instance of n debug lines, as a saved scene's state may keep them in
// its record (32 bytes a line: 32,768 in 1 MB), each across the viewport,
// or (range 1 1) each a point's length, the reference. Drawn each frame.
// Printed: the processor time a frame.
void BM_RendererFrameOfDebugLinesGrowth(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) return state.SkipWithError("the renderer does not start");
    const auto count = static_cast<int32_t>(state.range(0));
    const float length = state.range(1) ? 0.001f : 100.0f;
    varrowengine::CInstanceList& list = world.scene->GetInstances();
    list.Clear();
    varrowengine::CInstance& instance = *list.GetAt(world.scene->AddInstance());
    instance.SetKind(varrowengine::kInstanceLines);
    for (int32_t i = 0; i < count; ++i) {
        const float y = -1.0f + 2.0f * float(i) / float(count);
        instance.debugLines.push_back({{-length, y, 0.0f}, 0xFFFFFFFFu, {length, -y, 0.0f}, 0xFFFF0000u});
    }
    world.scene->cameraPosition = Vector3{0.0f, 0.0f, -10.0f};
    world.scene->cameraPitch = 0.0f;
    world.scene->shadow.enabled = 0;
    constexpr int32_t kFrames = 2;
    SRendererWorld::SFrame frame;
    for (auto _ : state)
        if (!world.SettleThenTime(frame, kFrames)) return state.SkipWithError("a frame failed");
    state.counters["frame_cpu_ms"] = frame.cpuMs / kFrames;
    state.counters["asked"] = double(world.renderer->GetViews().AskedWork());
    LabelThreads(state);
    list.Clear();
}
BENCHMARK(BM_RendererFrameOfDebugLinesGrowth)
    ->Args({4096, 0})
    ->Args({16384, 0})
    ->Args({32768, 0})
    ->Args({32768, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// n balls of 192 triangles scaled to 10 m across in one place, as a saved
// scene's state may place any model: range 1 0 sets the camera where each
// covers the viewport (the draw budget counts their pixels), 1 two
// kilometres away, where each is a few pixels on screen but still fills the
// shadow map fitted round the casters; range 2 1 draws that map, 2 turns
// it on at each timed frame after a frame without it (as a script may each
// other frame), the frame drawing a map before any is fitted, and 3 makes
// it 4,096 a side at each timed frame after a frame of 1,024 (as a state's
// load may ask). Printed: the processor time a frame.
void BM_RendererFrameOfLargeInstancesGrowth(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) return state.SkipWithError("the renderer does not start");
    const auto count = static_cast<int32_t>(state.range(0));
    const common::CInterfacePtr<varrowengine::CPolyData> model = world.Model(kFigureName, Ball(2, 1, 9, 12));
    if (!model.IsValid() || !world.UseInstancesOf(kFigureName, count, true, false) || !world.Settle())
        return state.SkipWithError("the model does not load");
    for (int32_t i = 0; i < world.scene->GetInstances().GetCount(); ++i) {
        varrowengine::CInstance& instance = *world.scene->GetInstances().GetAt(i);
        instance.SetPosition(Vector3{0.0f, 0.0f, 0.0f});
        for (int32_t axis = 0; axis < 3; ++axis) instance.SetScale(axis, 10.0f);
    }
    world.scene->cameraPosition = Vector3{0.0f, 0.0f, state.range(1) ? -2000.0f : -15.0f};
    world.scene->cameraPitch = 0.0f;
    world.scene->shadow.enabled = state.range(2) ? 1 : 0;
    constexpr int32_t kFrames = 2;
    SRendererWorld::SFrame frame;
    for (auto _ : state) {
        if (state.range(2) < 2) {
            if (!world.SettleThenTime(frame, kFrames)) return state.SkipWithError("a frame failed");
            continue;
        }
        if (!world.SettleThenTime(frame, 1)) return state.SkipWithError("a frame failed");
        frame = SRendererWorld::SFrame{};
        const bool resized = state.range(2) == 3;
        for (int32_t i = 0; i < kFrames; ++i) {
            SRendererWorld::SFrame before;
            world.scene->shadow.enabled = resized ? 1 : 0;
            world.scene->shadow.sizeLevel = 2;
            if (!world.Frame(before)) return state.SkipWithError("a frame failed");
            world.scene->shadow.enabled = 1;
            world.scene->shadow.sizeLevel = resized ? 0 : 2;
            if (!world.Frame(frame)) return state.SkipWithError("a frame failed");
        }
        world.scene->shadow.sizeLevel = 2;
    }
    state.counters["frame_cpu_ms"] = frame.cpuMs / kFrames;
    state.counters["shadows_on"] = world.renderer->AreShadowMapsOn() ? 1.0 : 0.0;
    state.counters["work_asked"] = double(world.renderer->GetViews().AskedWork());
    LabelThreads(state);
    world.scene->GetInstances().Clear();
}
BENCHMARK(BM_RendererFrameOfLargeInstancesGrowth)
    ->Args({64, 0, 1})
    ->Args({512, 0, 1})
    ->Args({2048, 0, 1})
    ->Args({64, 1, 1})
    ->Args({512, 1, 1})
    ->Args({2048, 1, 1})
    ->Args({2048, 1, 0})
    ->Args({512, 1, 2})
    ->Args({1024, 1, 2})
    ->Args({2048, 1, 2})
    ->Args({512, 1, 3})
    ->Args({2048, 1, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One particle instance of n billboards, all at the eye's target and each a
// quad 40 m across ten metres in front of it, so that every quad covers the
// viewport, as an effect's sizes (or a saved state naming it) may make them
// (a view shows up to 16,384). Range 1 0 draws them small and far away, a
// real game's kind of effect: a few pixels each. Range 2 1 makes them
// model particles of a ball of 64 meshes, small and far away (a view's
// models hold at most 262,144 meshes and bones: 4,096 such balls). The
// frames until the view is up are not timed; then two. Printed: the
// processor time a frame, the quads and models the view drew (none where
// the draw budget left it out) and the work the frame asked of the budget.
void BM_RendererFrameOfLargeParticlesGrowth(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) return state.SkipWithError("the renderer does not start");
    const auto count = static_cast<int32_t>(state.range(0));
    const bool large = state.range(1) != 0;
    const bool models = state.range(2) != 0;
    if (models && !world.Model(std::string(kSparksName) + "\\ball", Ball(0, 64, 5, 64)).IsValid())
        return state.SkipWithError("the model does not load");
    // An emitter shows at most 8,192.
    scene3dtools::SEffectText text;
    for (int32_t left = count; left > 0; left -= 8192) {
        scene3dtools::SEmitterText emitter(std::to_string(text.emitters.size()));
        if (models)
            emitter.Int("种类", 1).String("ポリゴン", "ball");
        else
            emitter.String("テクスチャ", kSparkPicture)
                .Int("ブレンド类型", 0)
                .Array("尺寸", {large ? 20.0 : 0.05, 0.0, large ? 20.0 : 0.05});
        text.emitters.push_back(std::move(emitter.Int("個数", std::min(left, 8192))
                                              .IntArray("寿命", {1000, 0})
                                              .Keys("位置列表", {{0, 1, 0, 0, 0}})));
    }
    const std::string ex = scene3dtools::WriteEffectEXText(text);
    using varrowengine::IParticleEffect;
    world.manager->SetParticleEffectMaker([&ex](const std::string& name) -> std::shared_ptr<IParticleEffect> {
        auto effect = std::make_shared<varrowengine::CParticleEffect>(name);
        const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
        effect->LoadFromEX(reader.Get());
        return effect;
    });
    varrowengine::SetParticleViewMaker(&varrowengine::MakeParticleEffectView);
    varrowengine::CInstanceList& list = world.scene->GetInstances();
    list.Clear();
    const int32_t index = world.scene->AddInstance();
    varrowengine::CInstance& instance = *list.GetAt(index);
    instance.SetKind(varrowengine::kInstanceParticles);
    const bool loaded = world.scene->LoadInstance(index, kSparksName);
    world.manager->SetParticleEffectMaker(nullptr);
    if (!loaded) return state.SkipWithError("the effect does not load");
    instance.drawFlag = true;
    instance.GetMotion().mode = varrowengine::kMotionStopped;
    instance.GetMotion().frame = 10.0f;
    world.scene->cameraPosition = Vector3{0.0f, 0.0f, large ? -10.0f : -100.0f};
    world.scene->cameraPitch = 0.0f;
    world.scene->shadow.enabled = 0;
    constexpr int32_t kFrames = 2;
    SRendererWorld::SFrame frame;
    double quads = 0.0, drawnModels = 0.0, asked = 0.0;
    // The view of thousands of particles is built on the worker over more
    // frames than a settling allows.
    SRendererWorld::SFrame building;
    for (int32_t i = 0; i < 60 && (i < 2 || world.renderer->IsLoading()); ++i) {
        if (!world.Frame(building)) return state.SkipWithError("a frame failed");
        world.queue.WaitIdle();
    }
    for (auto _ : state) {
        if (!world.SettleThenTime(frame, kFrames)) return state.SkipWithError("a frame failed");
        const varrowengine::CInstanceView* view = world.renderer->GetViews().GetAt(index);
        const auto* particles =
            view && !view->IsLeftOut() ? dynamic_cast<const varrowengine::CParticleEffectView*>(view->GetParticleView())
                                       : nullptr;
        quads = particles ? double(particles->GetBatches().GetRecords().size()) : 0.0;
        drawnModels = particles ? double(particles->GetDrawables().size()) : 0.0;
        asked = double(world.renderer->GetViews().AskedWork());
    }
    state.counters["frame_cpu_ms"] = frame.cpuMs / kFrames;
    state.counters["quads_drawn"] = quads;
    state.counters["models_drawn"] = drawnModels;
    state.counters["work_asked"] = asked;
    LabelThreads(state);
    list.Clear();
    varrowengine::SetParticleViewMaker(nullptr);
}
BENCHMARK(BM_RendererFrameOfLargeParticlesGrowth)
    ->Args({16, 1, 0})
    ->Args({32, 1, 0})
    ->Args({64, 1, 0})
    ->Args({256, 1, 0})
    ->Args({1024, 1, 0})
    ->Args({16384, 1, 0})
    ->Args({256, 0, 0})
    ->Args({4, 0, 1})
    ->Args({64, 0, 1})
    ->Args({256, 0, 1})
    ->Args({1024, 0, 1})
    ->Args({4096, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the render targets of many 3D layers of one saved GUI state

// Each scene's renderer, made as a state's load asks for it, as the game's
// are (the particle views and the render targets of all of them sharing the
// app's budgets).
std::unique_ptr<varrowengine::ISceneRenderer> MakeLayerRenderer() {
    static const auto particles = std::make_shared<varrowengine::CParticleSceneBudget>();
    static const auto targets = std::make_shared<varrowengine::CRenderTargetBudget>();
    return std::make_unique<varrowengine::CRenderer>(&RendererWorld().surfaces, particles, targets);
}

// k scenes, as the 3D layers of one GUI state would load them, each from the
// same small state of no instances asking for draw mode 3 with the depth of
// field, the depth map and the ambient occlusion (every target the mode
// builds but the shadow maps) in a viewport of side x side (0: the screen's
// 1280 x 720), and with shadow maps at the size level given (-1 none: level
// 0 is 4,096 a side). An iteration loads the k scenes and draws 8 frames of
// them. Printed: the state's bytes, the resident peak above the row's start,
// the process's processor time, a frame of the k scenes, the scenes that
// drew their depth of field and what their targets hold of the app's budget.
void BM_RenderTargetLayersGrowth(benchmark::State& state) {
    SRendererWorld& world = RendererWorld();
    if (!world.ok) return state.SkipWithError("the renderer does not start");
    const auto layers = static_cast<int32_t>(state.range(0));
    const auto side = static_cast<int32_t>(state.range(1));
    const auto shadowLevel = static_cast<int32_t>(state.range(2));
    fileimage::CFileImageMaker image;
    {
        varrowengine::CPluginScene saved(nullptr, world.engine.Get(), world.textures.get(), world.manager.get(),
                                         nullptr);
        saved.SetDrawMode(3);
        saved.viewport = side > 0 ? common::CRect(0, 0, side, side) : common::CRect(0, 0, kScreenWidth, kScreenHeight);
        saved.SetProjection(saved.viewport.size.width, saved.viewport.size.height, 1.0f, 1000.0f, 60.0f);
        saved.renderSettings.order[2] = 1;
        saved.renderSettings.values[6] = 1;
        saved.renderSettings.values[7] = 1;
        saved.dof.enabled = true;
        saved.shadow.enabled = shadowLevel >= 0 ? 1 : 0;
        saved.shadow.sizeLevel = std::max(shadowLevel, 0);
        saved.SaveState(image);
    }
    const varrowengine::SceneRendererMaker before = varrowengine::GetSceneRendererMaker();
    varrowengine::SetSceneRendererMaker(&MakeLayerRenderer);
    double peakMb = 0.0, cpuS = 0.0, frameMs = 0.0, dofScenes = 0.0, heldMb = 0.0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove peak;
        const double cpu0 = benchclock::ProcessorSeconds();
        std::vector<std::unique_ptr<varrowengine::CPluginScene>> scenes;
        for (int32_t k = 0; k < layers; ++k) {
            scenes.push_back(std::make_unique<varrowengine::CPluginScene>(
                nullptr, world.engine.Get(), world.textures.get(), world.manager.get(), nullptr));
            scenes.back()->SetThreadLoading(false);
            fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
            (void)scenes.back()->LoadState(reader);
        }
        constexpr int32_t kFrames = 8;
        const double frames0 = benchclock::ProcessorSeconds();
        for (int32_t f = 0; f < kFrames; ++f) {
            for (const auto& scene : scenes) (void)scene->BuildView();
            if (!world.engine->BeginScene() || !world.engine->Clear(0xFF000000u, 1.0f)) break;
            for (const auto& scene : scenes) (void)scene->Draw();
            if (!world.engine->EndScene() || !world.engine->Present()) break;
        }
        const double end = benchclock::ProcessorSeconds();
        dofScenes = heldMb = 0.0;
        for (const auto& scene : scenes) {
            const auto* renderer = dynamic_cast<const varrowengine::CRenderer*>(scene->GetRenderer());
            if (renderer && renderer->IsDepthOfFieldTargetMade()) dofScenes += 1.0;
            if (renderer) heldMb += double(renderer->HeldTargetBytes()) / 1048576.0;
        }
        frameMs = (end - frames0) * 1000.0 / kFrames;
        cpuS = end - cpu0;
        peakMb = peak.MegabytesAbove();
    }
    varrowengine::SetSceneRendererMaker(before);
    const std::pair<const char*, double> counters[] = {
        {"state_bytes", double(image.GetSize())}, {"peak_mb", peakMb}, {"cpu_s", cpuS},
        {"frame_ms", frameMs}, {"dof_scenes", dofScenes}, {"targets_mb", heldMb}};
    for (const auto& [name, value] : counters) state.counters[name] = value;
}
BENCHMARK(BM_RenderTargetLayersGrowth)
    ->Args({1, 0, -1})
    ->Args({2, 0, -1})
    ->Args({8, 0, -1})
    ->Args({1, 4096, -1})
    ->Args({1, 11585, -1})
    ->Args({1, 16384, -1})
    ->Args({4, 4096, -1})
    ->Args({1, 0, 2})
    ->Args({1, 0, 0})
    ->Args({4, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
