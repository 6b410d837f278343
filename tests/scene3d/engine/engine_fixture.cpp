/*
 * Sets up and tears down the surroundings of a 3D engine test, and builds the small models,
 * motions and definitions it loads. SetUp comes first and registers the graphics engine, the clock
 * and the debug switch. A test then calls WriteWorld and, once the archive is written,
 * StartEngine, which passes the fake supplier to the engine. CreateComponent hands out the
 * components asked for by id, among them the fake manager, which logs its calls. Counting
 * renderers share one process-wide log, which SetUp resets.
 */
#include "engine_fixture.h"

#include "cg/codecs/cg_decoder.h"
#include "platform/window/window.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/engine/tessik_model_engine.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/litp_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {

namespace {

// About 39.37. WalkMotion multiplies its step by the frame number, so the walk's root stands at x
// = 354.3 on frame 9.
constexpr float kFixtureFileUnit = 1.0f / 0.0254f;

// The counts live in the shared log, not in the object, so they outlast a renderer the scene has
// destroyed. Only Init and Draw can be made to fail, through the log's flags.
class CCountingRenderer final : public varrowengine::ISceneRenderer {
public:
    bool Init(varrowengine::CPluginScene&, IGraphEngine*) override { return !RendererLog().failInit; }
    void SetThreadLoading(bool) override {}
    bool BuildViews(int32_t, thread::CWorkerThreadQueue*, varrowengine::CGameTextureCache&,
                    varrowengine::CResourceManager&) override {
        ++RendererLog().builds;
        return true;
    }
    bool Draw() override {
        ++RendererLog().draws;
        return !RendererLog().failDraw;
    }
    bool IsLoading() override { return false; }
    void ReleaseDevice() override {}
    void MarkFullFrame() override { ++RendererLog().fullFrames; }
};

scene3dtools::SPolObject SkinnedMesh(const std::string& name, float x, int32_t boneId) {
    scene3dtools::SPolObject o = MeshObject(name, 0, {{x, 0, 0}, {x + 10, 0, 0}, {x, 0, 10}}, {{0, 1, 2}});
    // A single weight of 1 ties the whole mesh to one bone, named by its id and not by its place
    // in the bone list.
    for (auto& v : o.vertices) v.weights = {{boneId, 1.0f}};
    return o;
}

scene3dtools::SPolModel HeroModel() {
    scene3dtools::SPolModel m =
        PlainModel(1, {SkinnedMesh("body", 0, 1), SkinnedMesh("arm", 20, 2), SkinnedMesh("tail", 40, 3)});
    // The id follows the name, then the parent's id, with -1 for the root: 1, 2 and 3 form a
    // chain. WalkMotion repeats these names, ids and parents, so change both together.
    m.bones = {{"root", 1, -1, 0, 0, 0, 1, 0, 0, 0}, {"spine", 2, 1, 0, 0, 0, 1, 0, 0, 0},
               {"tail", 3, 2, 0, 0, 0, 1, 0, 0, 0}};
    return m;
}

// Ten frames; the root walks along x by one file unit a frame.
std::string WalkMotion(float step) {
    scene3dtools::SMotMotion motion;
    motion.frames = 10;
    for (int32_t t = 0; t < 3; ++t) {
        scene3dtools::SMotTrack track{t == 0 ? "root" : t == 1 ? "spine" : "tail", t + 1, t == 0 ? -1 : t, {}};
        // Only the root's keys move; the spine and tail keep zero offsets.
        for (int32_t f = 0; f < 10; ++f) track.keys.push_back({t == 0 ? step * static_cast<float>(f) : 0.0f, 0, 0});
        motion.tracks.push_back(track);
    }
    return scene3dtools::WriteMot(motion);
}

std::string HeroDefinition() {
    extools::SEXNode motions;
    // Each name is also the stem of its file, so walk points to the walk.mot that WriteWorld
    // stores. Frames 0 to 9 are WalkMotion's ten keys, and the loop from 2 to 8 must stay inside
    // them.
    for (const char* name : {"walk", "run"})
        motions.Add(name, extools::SEXNode()
                              .AddValue(Cp("モーション名"), extools::SEXValue::String(std::string(name) + ".mot"))
                              .AddValue(Cp("フレーム"),
                                        extools::SEXValue::Array({extools::SEXValue::Int(0), extools::SEXValue::Int(9)}))
                              .AddValue(Cp("循环フレーム"), extools::SEXValue::Array({extools::SEXValue::Int(2),
                                                                                        extools::SEXValue::Int(8)})));
    extools::CEXBinaryWriter writer;
    writer.Add(Cp("モーション"), extools::SEXValue::Tree(motions));
    return writer.Build();
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class CSilentEffect final : public varrowengine::IParticleEffect {
public:
    // Reports success without reading the tree, so a loaded effect proves nothing about its data.
    bool LoadFromTree(IEXTreeReader&) override { return true; }
    void SetSoundData(common::CInterfacePtr<IMemory>) override {}
};

}  // namespace

SRendererLog& RendererLog() {
    static SRendererLog log;
    return log;
}

std::unique_ptr<varrowengine::ISceneRenderer> MakeCountingRenderer() {
    ++RendererLog().made;
    return std::make_unique<CCountingRenderer>();
}

bool CFakePluginManager::BindDrawPlugin(int32_t number, IGraphPlugin* plugin) {
    // Logged before the range check, so a refused number such as 10 still leaves "bind 10" in the
    // calls.
    calls.push_back("bind " + std::to_string(number));
    if (number < 0 || number >= 10) return false;
    bound[number] = plugin;
    return true;
}

bool CFakePluginManager::UnbindDrawPlugin(int32_t number) {
    calls.push_back("unbind " + std::to_string(number));
    if (number < 0 || number >= 10) return false;
    bound[number] = nullptr;
    return true;
}

bool CFakePluginManager::RemoveDrawPlugin(IGraphPlugin* plugin) {
    calls.push_back("remove");
    // Stops at the first match: a plug-in bound to two parts stays in the later one.
    for (IGraphPlugin*& slot : bound)
        if (slot == plugin) {
            slot = nullptr;
            return true;
        }
    return false;
}

// Each pointer is cast to its interface before it becomes a void*, because the caller can only
// cast back to that same type and a base's address may differ from the object's.
void* CFakeSupplier::CreateComponent(const GUID& id) {
    if (IsEqualGUID(id, kIID_ITessikModelEngine))
        return offerModelEngine ? static_cast<ITessikModelEngine*>(tessik::GetTessikModelEngine()) : nullptr;
    if (IsEqualGUID(id, kIID_IDrawD3DPluginManager)) return static_cast<IDrawD3DPluginManager*>(&manager);
    // Detach keeps the temporary pointer from releasing the decoder as it goes; the caller
    // receives that reference.
    if (IsEqualGUID(id, kIID_IDecodeCG)) return static_cast<IDecodeCG*>(decodecg::GetDecodeCG().Detach());
    return nullptr;
}

void EngineFixture::SetUp() {
    ResourceFixture::SetUp();
    // An ASSERT that fails in the base's SetUp leaves only that function, so the failure has to be
    // checked here.
    if (HasFatalFailure()) return;
    RendererLog() = SRendererLog{};
    ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
    platform::SWindowClass windowClass;
    windowClass.name = "SceneEngineTestWindow";
    windowClass.procedure = &platform::DefWindowProc;
    // TearDown destroys the window but not its class, so a later test in the same process finds
    // the class registered.
    if (!platform::IsWindowClassRegistered(windowClass.name)) {
        ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
    }
    hwnd = platform::CreateWindowEx(0, windowClass.name, "3D", platform::WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    graphEngine.Attach(new graphengined3d11::CGraphEngine(hwnd, 64, 48));
    system.Register(kIID_IGraphEngine, static_cast<IGraphEngine*>(graphEngine.Get()));
    system.Register(kIID_ITimer, static_cast<ITimer*>(&clock));
    system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
    ASSERT_TRUE(tessik::CreateTessikModelEngine());
}

// The engines go before the graphics engine, and that before the window it was made with. Clearing
// the maker keeps one test's renderer out of the next.
void EngineFixture::TearDown() {
    varrowengine::DestroyVarrowEngine();
    tessik::DestroyTessikModelEngine();
    varrowengine::SetSceneRendererMaker(nullptr);
    graphEngine.Reset();
    // Still null when SetUp stopped early, since gtest runs TearDown even then.
    if (hwnd) platform::DestroyWindow(hwnd);
    ResourceFixture::TearDown();
}

void EngineFixture::WriteWorld() {
    AddPacked("chara\\hero\\hero.pol", scene3dtools::WritePol(HeroModel()));
    AddPacked("chara\\hero\\walk.mot", WalkMotion(kFixtureFileUnit));
    AddPacked("chara\\hero\\run.mot", WalkMotion(2.0f * kFixtureFileUnit));
    AddEntry("chara\\hero\\hero.txtex.ex", HeroDefinition());
    AddEntry("chara\\hero\\HasMotion", "");
    AddPacked("map\\ground\\ground.pol",
              scene3dtools::WritePol(PlainModel(1, {StripObject("floor", 0, 2), StripObject("collision", 0, 2)})));
    AddPacked("fx\\spark\\spark.png", "p");
    AddPacked("fx\\spark\\spark[1].png", "p");
    // There is no [2], so a count that stops at the first gap finds two frames and never reaches
    // this one.
    AddPacked("fx\\spark\\spark[3].png", "p");
    AddPacked("light\\sun.litp", Text(scene3dtools::WriteLitpBlock(scene3dtools::SLitpBlock{})));
    WriteArchive();
}

int32_t EngineFixture::StartEngine() {
    // EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(varrowengine::CreateVarrowEngine(&supplier));
    const int32_t plugin = App().CreatePlugin();
    if (plugin >= 0)
        Manager().SetParticleEffectMaker(
            [](const std::string&) -> std::shared_ptr<varrowengine::IParticleEffect> {
                return std::make_shared<CSilentEffect>();
            });
    return plugin;
}

}  // namespace scene3dtest
