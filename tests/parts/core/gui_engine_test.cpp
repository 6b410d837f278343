// The parts engine object: its start-up and its finalizer, lookups in both
// scenes, the current message's parameters, layers and user values, script
// numbers, 3D draw plug-ins through its manager, the debugger's message
// text, the reset of its scenes, screen bounds from sprites, and the frame,
// which hands the second scene's sprites to the draw list before the main
// scene's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/clock.h"
#include "graphics/graph_engine_test_fixture.h"
#include "graphics/graph_interfaces.h"
#include "parts/core/construction_service.h"
#include "parts/core/event_args.h"
#include "parts/core/flat_file_service.h"
#include "parts/core/gui_engine.h"
#include "main_ex_scope.h"
#include "parts_core_fixture.h"
#include "support/fake_int_array.h"
#include "support/notice_capture.h"

namespace partstest {
namespace {

using namespace partsengine;
using partstools::CTestView;

// Runs the parts engine with fake plug-ins, services and views, and checks what it answers from
// outside. The first fixture makes an engine for each test and puts the replaced makers and view
// types back afterwards; a test that changes a maker or the debug mode makes the engine anew to
// pick the change up. Components live in a main and a second scene, events become the current
// message of a scene, and UpdateFrame moves both on. The second fixture adds a sprite engine over
// a headless graphics engine, so that the draw list itself can be read.
class CFakePlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Prepare() override { return true; }
    bool Draw() override { return true; }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }
};

// The two flags are plain switches that a test flips between frames, and the texts are kept in the
// order of sending.
class CFakeZelkParts final : public common::SuicideRefCounter<IZelkParts> {
public:
    bool IsFlagASet() override { return wantsText; }
    bool IsFlagBSet() override { return withUserValues; }
    void SendText(const char* text) override { texts.emplace_back(text); }
    bool wantsText = false;
    bool withUserValues = false;
    std::vector<std::string> texts;
};

// Builds nothing: it reports a failure or returns an empty surface, and only its busy answer
// matters to the tests.
class CBusyConstruction final : public IConstructionService {
public:
    common::CInterfacePtr<ISurface> ExecuteConstruction(const partsengine::CConstructionProcessList&,
                                                        bool& failed) override {
        failed = true;
        return {};
    }
    common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(
        const partsengine::CConstructionProcessList&) override {
        return {};
    }
    bool IsBusy() const override { return busy; }
    // Static because the engine owns the instance its maker returns, and the test has no pointer
    // to it.
    static bool busy;
};
bool CBusyConstruction::busy = false;

// Opening fails while size queries still answer 12 by 34, so a test can tell that this service is
// in use even though the start-up fails.
class CFailingFlatFiles final : public IFlatFileService {
public:
    bool Open() override { return false; }
    void Close() override {}
    bool IsBusy() const override { return false; }
    bool GetFlatPartSize(const std::string&, int32_t& width, int32_t& height) override {
        width = 12;
        height = 34;
        return true;
    }
};

class PartsEngine : public ::testing::Test {
protected:
    void SetUp() override {
        partstools::RegisterTestViewsForAllTypes();
        engine = std::make_unique<CGUIEngine>();
    }
    void TearDown() override {
        // The engine goes first, while the services and view types it was built with are still
        // set. The makers and types are shared by the whole process, so leaving them set would
        // reach into the next test.
        engine.reset();
        SetConstructionServiceMaker(nullptr);
        SetFlatFileServiceMaker(nullptr);
        ResetViewTypes();
    }
    void MakeEngine() {
        // The old engine is destroyed before the new one is built, so the two never exist side by
        // side.
        engine.reset();
        engine = std::make_unique<CGUIEngine>();
    }
    // The cast's result is dereferenced unchecked, so the component must already have a test view.
    CTestView& View(const std::shared_ptr<CGUIComponent>& c) { return *c->ViewAs<CTestView>(); }

    CPartsTestHost host;
    CMainEXFileScope mainEX;
    std::unique_ptr<CGUIEngine> engine;
};

TEST_F(PartsEngine, StartsWithItsStandInsAndItsFinalizerInTheCallbackSet) {
    ASSERT_TRUE(engine->Init());
    // The one entry is the finalizer that Init registered.
    EXPECT_EQ(host.CallbackCount(), 1u);
    EXPECT_FALSE(engine->KeepsDebugNames());
    EXPECT_TRUE(engine->GetMainScene().GetStack().GetBaseController()->GetLayerRoot()->GetDebugName().empty());
    // Starting from non-zero sizes shows that a failed lookup leaves the outputs alone instead of
    // writing zeros.
    int32_t w = 1, h = 2;
    engine->GetPartsContext().GetFlatSize("any", w, h);
    EXPECT_EQ(w, 1) << "without flat files nothing is found";
    EXPECT_FALSE(engine->IsAnyLoadPending());
    EXPECT_FALSE(engine->RemoveActivity("menu", nullptr));
    engine->ApplyMotion(5, "Slide", 100, 0);
    EXPECT_NE(engine->FindComponent(5), nullptr) << "the component is made, the motion found nowhere";
}

TEST_F(PartsEngine, InDebugModeTheLayerRootsCarryTheirNames) {
    // Set before the engine is made again, because the one from SetUp was built without debug
    // mode.
    host.SetDebugMode(true);
    MakeEngine();
    ASSERT_TRUE(engine->Init());
    EXPECT_TRUE(engine->KeepsDebugNames());
    for (CGUIScene* scene : {&engine->GetMainScene(), &engine->GetSecondScene()}) {
        const CGUIController* base = scene->GetStack().GetBaseController();
        EXPECT_EQ(base->GetLayerRoot()->GetDebugName(), testsupport::Cp("[Fesk] レイヤルート组件"));
        EXPECT_EQ(base->GetAuxRoot()->GetDebugName(), testsupport::Cp("[Fesk] レイヤ補助组件"));
    }
}

TEST_F(PartsEngine, StartUpFailures) {
    // Flat files that cannot open: the notice, and no finalizer registered.
    {
        testsupport::CNoticeCapture notices;
        SetFlatFileServiceMaker([]() -> std::unique_ptr<IFlatFileService> { return std::make_unique<CFailingFlatFiles>(); });
        MakeEngine();
        int32_t w = 0, h = 0;
        // The size comes through before Init has run, so the failing Open below is not needed for
        // the maker's service to be in place.
        engine->GetPartsContext().GetFlatSize("flat", w, h);
        EXPECT_EQ(w, 12);
        EXPECT_EQ(h, 34);
        EXPECT_FALSE(engine->Init());
        EXPECT_EQ(notices.Notices(), std::vector<std::string>{testsupport::Cp("缺省エンジンの初始化に失敗しました")});
        // A failed start must leave nothing behind in the callback set, which would otherwise call
        // into an engine that never came up.
        EXPECT_EQ(host.CallbackCount(), 0u);
    }
    // No callback set: false without a notice.
    testsupport::CNoticeCapture notices;
    // Without the failing service the start-up gets past the flat files, so this failure comes
    // from the missing callback set alone.
    SetFlatFileServiceMaker(nullptr);
    host.SetHasCallbackSet(false);
    MakeEngine();
    EXPECT_FALSE(engine->Init());
    EXPECT_TRUE(notices.Shown().empty());
}

TEST_F(PartsEngine, TheFinalizerResetsTheScenesOnceAndOutlivesTheEngine) {
    ASSERT_TRUE(engine->Init());
    engine->GetComponent(5);
    IInterface* finalizer = engine->GetFinalizer();
    // The test's own reference keeps the finalizer valid through the callback runs and past the
    // end of the engine.
    finalizer->AddRef();
    host.RunCallbacks();
    EXPECT_EQ(engine->FindComponent(5), nullptr);
    // Component 6 is made after the first reset, so its survival shows that later runs and
    // releases leave the scenes alone.
    engine->GetComponent(6);
    host.RunCallbacks();
    finalizer->AddRef();
    finalizer->Release();
    EXPECT_NE(engine->FindComponent(6), nullptr) << "a second release resets nothing";
    // Kept past the engine, it does nothing when let go.
    engine.reset();
    // Gives back the reference taken at the start. The engine is gone by now, so the finalizer
    // must not reach for it.
    finalizer->Release();
}

TEST_F(PartsEngine, AResetLeavesBothScenesEmptyButForFreshBaseLayers) {
    CGUIScene& main = engine->GetMainScene();
    // A weak pointer, so that the test does not itself keep the old root alive; it expires once
    // the last owner has let go.
    const std::weak_ptr<CGUIComponent> oldRoot =
        main.FindComponent(main.GetStack().GetBaseController()->GetRootNumber());
    engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    for (const int32_t number : {1, 2, 3}) engine->GetComponent(number);
    engine->GetSecondScene().GetComponent(4);
    SMouseClickEventArgs click(1, 2, 3);
    // The click goes straight into the scene's messages, so there is a current message for the
    // reset to clear.
    main.GetMessages().OnEvent(nullptr, &click);
    // FindComponentByNumber looks in the second scene: it finds 4, and not 1, which exists in the
    // main scene.
    ASSERT_NE(engine->FindComponentByNumber(4), nullptr);
    EXPECT_EQ(engine->FindComponentByNumber(1), nullptr) << "the second scene's alone";

    engine->ResetScene();
    for (const int32_t number : {1, 2, 3, 4}) {
        EXPECT_EQ(engine->FindComponent(number), nullptr) << number;
        EXPECT_EQ(engine->FindComponentByNumber(number), nullptr) << number;
    }
    EXPECT_FALSE(main.GetMessages().HasMessage());
    for (CGUIScene* scene : {&main, &engine->GetSecondScene()}) {
        ASSERT_NE(scene->GetStack().GetBaseController(), nullptr);
        // The base controller is not part of this count, so a stack with nothing pushed gives 0
        // although the base is there.
        EXPECT_EQ(scene->GetStack().GetCount(), 0u);
        // The two are the layer root and the auxiliary root of the fresh base controller.
        EXPECT_EQ(scene->GetStack().GetRegistry().GetComponentCount(), 2u) << "the base layer's roots alone";
    }
    EXPECT_TRUE(oldRoot.expired()) << "the old base layer went with its roots";
    // Frames and new components carry on.
    engine->GetComponent(1);
    engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    // With no layer pushed, a new component must hang under the id found at index -1, that of the
    // fresh base and not of the one dropped.
    EXPECT_EQ(engine->FindComponent(1)->GetModel().ParentNumber, main.GetStack().GetControllerIdAt(-1));
}

TEST_F(PartsEngine, LookupsUserValuesAndScriptNumbers) {
    // Component numbers start at 1; asking for 0 or a negative number makes nothing.
    EXPECT_EQ(engine->GetComponent(0), nullptr);
    EXPECT_EQ(engine->GetComponent(-3), nullptr);
    CGUIScene& main = engine->GetMainScene();
    // -1 stands for a component that does not exist. Reading must not create it, while
    // SetUserValues below does.
    EXPECT_EQ(main.GetUserValue(7), -1);
    EXPECT_EQ(engine->FindComponent(7), nullptr) << "asking made nothing";
    main.SetUserValues(7, 70, 71);
    EXPECT_EQ(main.GetUserValue(7), 70);
    EXPECT_EQ(engine->FindComponent(7)->GetModel().ReservedB, 71);
    // Number 8 is asked for as a button, a spin box and a parts view in turn. Each call answers
    // with its own type, 0, 11 and 18, although the component already had a view of another kind.
    ASSERT_NE(engine->GetButtonViewByNumber(8), nullptr);
    EXPECT_EQ(engine->FindComponent(8)->GetViewType(1), 0);
    EXPECT_EQ(engine->GetSpinBoxViewByNumber(8)->GetViewType(), 11);
    EXPECT_EQ(engine->GetPartsViewByNumber(8)->GetViewType(), 18);
    const int32_t root = main.GetStack().GetBaseController()->GetRootNumber();
    // The base root exists under this number, but the checked lookup does not hand it out.
    EXPECT_EQ(engine->GetComponentChecked(root), nullptr);

    EXPECT_EQ(engine->CreateScriptId(), 1);
    EXPECT_EQ(engine->CreateScriptId(), 2);
    // Releasing 1 makes it the next number given out. Releasing 0 or a number never handed out
    // must change nothing, so after 1 comes 3, as 2 is still taken.
    engine->ReleaseScriptId(1);
    engine->ReleaseScriptId(0);
    engine->ReleaseScriptId(999999999);
    EXPECT_EQ(engine->CreateScriptId(), 1);
    EXPECT_EQ(engine->CreateScriptId(), 3);
}

TEST_F(PartsEngine, TheCurrentMessagesParameters) {
    // Without a current message each getter answers the zero of its type.
    EXPECT_EQ(engine->GetMessageVariableInt(0), 0);
    EXPECT_EQ(engine->GetMessageVariableFloat(0), 0.0f);
    EXPECT_FALSE(engine->GetMessageVariableFlag(0));
    const auto c = engine->GetComponent(3);
    SMouseClickEventArgs click(5, 6, 2);
    c->OnEvent(nullptr, &click);
    EXPECT_EQ(engine->GetMessageVariableInt(0), 5);
    EXPECT_EQ(engine->GetMessageVariableInt(2), 2);
    EXPECT_EQ(engine->GetMessageVariableInt(-1), 0);
    // The click has three parameters at indices 0 to 2, so an index equal to the count is already
    // outside.
    EXPECT_EQ(engine->GetMessageVariableInt(3), 0) << "the count is past the last";
    EXPECT_FALSE(engine->GetMessageVariableFlag(3));
}

TEST_F(PartsEngine, PopLayerReportsTheUserValuesOfTheLayer) {
    CGUIControllerStack& stack = engine->GetMainScene().GetStack();
    // Position -1 appends, so layer 10 ends up at index 0 and layer 20 at index 1.
    stack.PushController(11, 10, -1);
    stack.PushController(21, 20, -1);
    // Layer 20 is on top when these components are made, so they belong to it and layer 10 stays
    // empty.
    for (const int32_t number : {1, 2}) engine->GetMainScene().SetUserValues(number, number * 10, 0);
    ASSERT_TRUE(engine->GetComponent(1)->AttachChild(2));
    // The child is recorded in the parent's model as well as in the tree of components.
    engine->GetComponent(1)->GetModel().AddChild(2);
    EXPECT_EQ(engine->IndexOfLayer(20), 1);
    testsupport::CFakeIntArray array;
    array.items = {7, 7, 7};
    // A layer without components leaves the array as it was.
    EXPECT_TRUE(engine->PopLayer(10, &array));
    EXPECT_EQ(array.items, (std::vector<int32_t>{7, 7, 7}));
    // Puts layer 10 back at the bottom, so layer 20 is again at index 1 when it is popped.
    stack.PushController(11, 10, 0);
    EXPECT_TRUE(engine->PopLayer(20, &array));
    // The old three sevens are replaced, not added to: the array takes the size of the layer's
    // component list, with the parent's value before the child's.
    EXPECT_EQ(array.items, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(engine->IndexOfLayer(20), -1);
}

TEST_F(PartsEngine, PendingLoadsIncludeTheConstructionWorker) {
    SetConstructionServiceMaker([]() -> std::unique_ptr<IConstructionService> {
        return std::make_unique<CBusyConstruction>();
    });
    // The engine from SetUp was built before the maker was set, so a new one is needed to get the
    // fake service.
    MakeEngine();
    CBusyConstruction::busy = false;
    EXPECT_FALSE(engine->IsAnyLoadPending());
    CBusyConstruction::busy = true;
    EXPECT_TRUE(engine->IsAnyLoadPending());
    // The flag is static and outlives the test, so it is put back for the next one.
    CBusyConstruction::busy = false;
}

TEST_F(PartsEngine, DrawPluginsReachOnly3DLayerParts) {
    IDrawD3DPluginManager* manager = engine->GetDrawPluginManager();
    common::CInterfacePtr<CFakePlugin> plugin(new CFakePlugin());
    // Making component 5 brings its block of slots into being: 6 is then an empty slot in it, and
    // 70000 lies far beyond. Both have to be refused without a component being made.
    engine->GetComponent(5);
    EXPECT_FALSE(manager->BindDrawPlugin(6, plugin.Get())) << "an empty slot of a block that exists";
    EXPECT_FALSE(manager->BindDrawPlugin(70000, plugin.Get()));
    EXPECT_FALSE(manager->UnbindDrawPlugin(6));
    EXPECT_EQ(engine->FindComponent(6), nullptr);

    // A button placeholder takes nothing and answers true.
    ResetViewTypes();
    // With the view types reset, the button gets a placeholder instead of a test view. Binding
    // then answers true although nothing holds the plug-in.
    engine->GetButtonViewByNumber(7);
    EXPECT_TRUE(manager->BindDrawPlugin(7, plugin.Get()));
    EXPECT_TRUE(manager->UnbindDrawPlugin(7));
    partstools::RegisterTestViewsForAllTypes();

    // Two 3D layer parts show the plug-in: removing it takes it from the first.
    const auto first = engine->GetComponent(8);
    const auto second = engine->GetComponent(9);
    // 29 is the type of the 3D layer part, the kind of view that takes a plug-in.
    first->CreateView(29, 1);
    second->CreateView(29, 1);
    EXPECT_TRUE(manager->BindDrawPlugin(8, plugin.Get()));
    EXPECT_TRUE(manager->BindDrawPlugin(9, plugin.Get()));
    EXPECT_EQ(View(first).plugin, plugin.Get());
    // Removal searches by plug-in and stops at the first part that shows it, so the second keeps
    // its binding and has to be unbound by number.
    EXPECT_TRUE(manager->RemoveDrawPlugin(plugin.Get()));
    EXPECT_EQ(View(first).plugin, nullptr);
    EXPECT_EQ(View(second).plugin, plugin.Get());
    EXPECT_TRUE(manager->UnbindDrawPlugin(9));
    EXPECT_EQ(View(second).plugin, nullptr);
    // After the removal from 8 and the unbinding of 9 no part shows the plug-in, so there is
    // nothing left to remove.
    EXPECT_FALSE(manager->RemoveDrawPlugin(plugin.Get()));
}

TEST_F(PartsEngine, TheModulesEngineAnswersTheComponentSupplier) {
    // The engine made by the fixture is not the module's own, so the module has no object to
    // supply yet.
    EXPECT_EQ(GetPartsEngineObject(kIID_IDrawD3DPluginManager), nullptr);
    ASSERT_TRUE(CreatePartsEngine());
    ASSERT_NE(GetPartsEngine(), nullptr);
    EXPECT_EQ(GetPartsEngineObject(kIID_IDrawD3DPluginManager), GetPartsEngine()->GetDrawPluginManager());
    // An interface the engine does not supply gives null even while the engine exists.
    EXPECT_EQ(GetPartsEngineObject(kIID_ISetCallback), nullptr);
    EXPECT_EQ(GetGlobalProjection().Width, 1280);
    // Every start makes a new engine.
    CGUIEngine* first = GetPartsEngine();
    // Component 5 marks this engine; not finding it after the next start shows that nothing was
    // carried over.
    first->GetComponent(5);
    ASSERT_TRUE(CreatePartsEngine());
    EXPECT_EQ(GetPartsEngine()->FindComponent(5), nullptr);
    EXPECT_TRUE(InitPartsEngine());
    DestroyPartsEngine();
    EXPECT_EQ(GetPartsEngine(), nullptr);
    EXPECT_FALSE(InitPartsEngine());
}

TEST_F(PartsEngine, TheDebuggerHearsTheMessagesAfterEachFrame) {
    common::CInterfacePtr<CFakeZelkParts> plugin(new CFakeZelkParts());
    engine->SetDebugPartsPlugin(plugin.Get());
    const auto c = engine->GetComponent(3);
    c->GetModel().ReservedA = 9;
    SMouseClickEventArgs click(1, 2, 1);
    c->OnEvent(nullptr, &click);
    // The message is already current, but the plug-in does not want text yet, so nothing may be
    // sent.
    engine->UpdateFrame(0, 0, true, 1.0f, 1.0f);
    EXPECT_TRUE(plugin->texts.empty());
    plugin->wantsText = true;
    engine->UpdateFrame(0, 0, true, 1.0f, 1.0f);
    plugin->withUserValues = true;
    // The same click is sent again: a frame does not use up the current message. Numbers are
    // padded to ten columns, and the user value follows in brackets once its flag is set.
    engine->UpdateFrame(0, 0, true, 1.0f, 1.0f);
    EXPECT_EQ(plugin->texts, (std::vector<std::string>{"         3 : MouseClick(1, 2, 1)\r\n",
                                                        "         3(         9) : MouseClick(1, 2, 1)\r\n"}));
    // Both flags are still set, so the unchanged count of two shows that null detached the
    // plug-in.
    engine->SetDebugPartsPlugin(nullptr);
    engine->UpdateFrame(0, 0, true, 1.0f, 1.0f);
    EXPECT_EQ(plugin->texts.size(), 2u);
}

TEST_F(PartsEngine, EachFrameMergesTheEnterListsOfBothScenes) {
    for (CGUIScene* scene : {&engine->GetMainScene(), &engine->GetSecondScene()}) {
        SMouseEnterEventArgs enter(1, 1);
        // Unlike a click, an enter event does not become the current message at once; it waits in
        // a list until the next frame.
        scene->GetComponent(3)->OnEvent(nullptr, &enter);
        EXPECT_FALSE(scene->GetMessages().HasMessage());
    }
    engine->UpdateFrame(0, 0, true, 1.0f, 1.0f);
    for (CGUIScene* scene : {&engine->GetMainScene(), &engine->GetSecondScene()})
        EXPECT_EQ(scene->GetMessages().GetCode(), 0);
}

// A sprite whose four corners are the given screen points.
std::shared_ptr<dalvet::CSprite> SpriteOver(const float (&points)[8]) {
    auto sprite = std::make_shared<dalvet::CSprite>();
    Vector4 corners[4];
    // Turns pixels into normalised coordinates for a 1280 by 720 view by dividing by half its
    // size: (10, 20) becomes (0.015625, -0.0556). The sign of y flips because screen y grows
    // downwards, and w = 1 leaves the values unchanged by the perspective division.
    for (int i = 0; i < 4; ++i) corners[i] = Vector4{points[2 * i] / 640.0f, -points[2 * i + 1] / 360.0f, 0.0f, 1.0f};
    const float uv[8] = {};
    sprite->SetProjection(corners, corners, uv, common::CSize(1280, 720));
    return sprite;
}

TEST_F(PartsEngine, ScreenBoundsOfAStatesSprites) {
    // Starting from 9 shows that a missing component writes zeros and does not just leave the
    // outputs alone.
    int32_t top = 9, bottom = 9, left = 9, right = 9;
    engine->GetComponentScreenBounds(5, top, bottom, left, right, 1);
    EXPECT_EQ(std::vector<int32_t>({top, bottom, left, right}), std::vector<int32_t>(4, 0));
    EXPECT_EQ(engine->FindComponent(5), nullptr);

    const auto c = engine->GetComponent(5);
    // The null entry between the two sprites has to be skipped, not followed.
    View(c).sprites[2] = {SpriteOver({10, 20, 30, 20, 10, 40, 30, 40}), nullptr,
                          SpriteOver({5.5f, 50, 15, 50, 5.5f, 60.9f, 15, 60.9f})};
    View(c).sprites[1] = {SpriteOver({7, 9, 7, 9, 7, 9, 7, 9})};
    engine->GetComponentScreenBounds(5, top, bottom, left, right, 2);
    // The bounds span both sprites, with fractions dropped: the left edge 5.5 becomes 5 and the
    // bottom edge 60.9 becomes 60, while top 20 and right 30 come from the first sprite.
    EXPECT_EQ(std::vector<int32_t>({top, bottom, left, right}), (std::vector<int32_t>{20, 60, 5, 30}));
    engine->GetComponentScreenBounds(5, top, bottom, left, right, 1);
    // State 1 has its own sprite, shrunk to one point, so top equals bottom and left equals right;
    // nothing of state 2 may leak in.
    EXPECT_EQ(std::vector<int32_t>({top, bottom, left, right}), (std::vector<int32_t>{9, 9, 7, 7}));
    // State 3 has no sprites and answers zeros, just as a missing component does.
    engine->GetComponentScreenBounds(5, top, bottom, left, right, 3);
    EXPECT_EQ(std::vector<int32_t>({top, bottom, left, right}), std::vector<int32_t>(4, 0));
}

// The frame on a sprite engine with its draw list, over a headless graphics engine.
class PartsEngineFrame : public graphicstest::CGraphEngineTest {
protected:
    // Time stands still, so no result here can depend on how long the test takes.
    class CStillTimer final : public ITimer {
    public:
        uint32_t GetTime() override { return 0; }
    };

    void SetUp() override {
        graphicstest::CGraphEngineTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before its engine is used.
        if (HasFatalFailure()) return;
        partstools::RegisterTestViewsForAllTypes();
        ASSERT_TRUE(dalvet::CreateSpriteEngine());
        dalvet::SSpriteEngineHost spriteHost;
        // Here engine is the graphics engine of the base fixture; the parts engine of this fixture
        // is called parts.
        spriteHost.graphEngine = [this] { return static_cast<IGraphEngine*>(engine.get()); };
        spriteHost.viewSize = [] { return common::CSize(kWidth, kHeight); };
        spriteHost.isActive = [] { return true; };
        spriteHost.timer = &timer;
        ASSERT_TRUE(dalvet::InitSpriteEngine(spriteHost));
        // The draw list is reached through the renderer, so without one the tests could not go on.
        ASSERT_NE(dalvet::GetSpriteEngine()->Renderer(), nullptr);
        parts = std::make_unique<CGUIEngine>();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the parts engine lets go of its sprites before
        // the sprite engine goes, and that before the graphics engine below it.
        parts.reset();
        dalvet::DestroySpriteEngine();
        ResetViewTypes();
        graphicstest::CGraphEngineTest::TearDown();
    }
    // Returns the live list by reference, so its contents change with the next frame.
    std::vector<std::shared_ptr<dalvet::CSprite>>& DrawList() {
        return dalvet::GetSpriteEngine()->Renderer()->CurrentList().Sprites();
    }

    CStillTimer timer;
    CPartsTestHost host{kWidth, kHeight};
    std::unique_ptr<CGUIEngine> parts;
};

TEST_F(PartsEngineFrame, TheSecondScenesSpritesComeFirst) {
    const auto mainPart = parts->GetComponent(3);
    // Both components have the number 3: the scenes number their components separately.
    const auto secondPart = parts->GetSecondScene().GetComponent(3);
    const auto mainSprite = std::make_shared<dalvet::CSprite>();
    const auto secondSprite = std::make_shared<dalvet::CSprite>();
    mainPart->ViewAs<CTestView>()->sprites[1] = {mainSprite};
    secondPart->ViewAs<CTestView>()->sprites[1] = {secondSprite};
    const auto stale = std::make_shared<dalvet::CSprite>();
    // Drawn before the frame starts, so it is in the list when UpdateFrame begins and must be gone
    // afterwards.
    dalvet::DrawSprite(stale);
    parts->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    EXPECT_EQ(DrawList(), (std::vector<std::shared_ptr<dalvet::CSprite>>{secondSprite, mainSprite}))
        << "what was drawn before the frame is dropped";
    // Hiding the main part must also drop its sprite left from the last frame, since the list is
    // built afresh by each update.
    mainPart->GetModel().Show = false;
    parts->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    EXPECT_EQ(DrawList(), std::vector<std::shared_ptr<dalvet::CSprite>>{secondSprite});
}

}  // namespace
}  // namespace partstest
