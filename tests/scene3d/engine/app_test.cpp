// The engine object: plug-in slots, the model engine, bindings by draw mode,
// resource tests and the 3D archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "scene3d/engine/tessik_model_engine.h"

namespace scene3dtest {
namespace {

using Engine = EngineFixture;

TEST_F(Engine, PluginNumbersReuseTheLowestFreeSlot) {
    WriteWorld();
    // StartEngine returns the number of the first plug-in, 0, or -1 on failure, so the next
    // CreatePlugin gives 1.
    ASSERT_EQ(StartEngine(), 0);
    EXPECT_EQ(App().CreatePlugin(), 1);
    EXPECT_EQ(App().CreatePlugin(), 2);
    EXPECT_TRUE(App().ReleasePlugin(0));
    EXPECT_EQ(App().CreatePlugin(), 0);
    EXPECT_TRUE(App().ReleasePlugin(0));
    EXPECT_TRUE(App().ReleasePlugin(2));
    // Slots 0 and 2 are free and 1 is in use: the numbers handed out are 0, then 2, and only then
    // a new one, 3.
    EXPECT_EQ(App().CreatePlugin(), 0);
    EXPECT_EQ(App().CreatePlugin(), 2);
    EXPECT_EQ(App().CreatePlugin(), 3);
    EXPECT_FALSE(App().ReleasePlugin(4));
    EXPECT_FALSE(App().ReleasePlugin(-1));
    EXPECT_TRUE(App().ReleasePlugin(1));
    // Releasing a slot that is already empty succeeds as long as its number is in range, whereas
    // binding or unbinding an empty slot fails.
    EXPECT_TRUE(App().ReleasePlugin(1));
    EXPECT_FALSE(App().BindPlugin(1, 3));
    EXPECT_FALSE(App().UnbindPlugin(1));
    // Registered with the model engine once, however many plug-ins.
    EXPECT_EQ(tessik::GetTessikModelEngine()->GetModels(), std::vector<ITessikModel*>{&App()});
    EXPECT_EQ(drawplugins::Get3DPluginHost(), &App());
}

TEST_F(Engine, CreationFailsWithoutTheModelEngineAndLeavesWhatWasSetUp) {
    WriteWorld();
    supplier.offerModelEngine = false;
    EXPECT_EQ(StartEngine(), -1);
    // The failed start keeps the resource manager and the running worker queue. It uses up no slot
    // either, so the later CreatePlugin gives 0.
    EXPECT_NE(App().GetResourceManager(), nullptr);
    EXPECT_TRUE(App().GetWorkerQueue().IsRunning());
    supplier.offerModelEngine = true;
    EXPECT_EQ(App().CreatePlugin(), 0);
}

TEST_F(Engine, BindingGoesThroughThePluginManager) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    ASSERT_TRUE(App().BindPlugin(0, 3));
    ASSERT_TRUE(App().BindPlugin(1, 5));
    EXPECT_EQ(supplier.manager.bound[3], App().GetPlugin(0));
    // Binding to a new number also gives up the old one, so a plug-in never holds 3 and 4
    // together.
    ASSERT_TRUE(App().BindPlugin(0, 4));
    EXPECT_EQ(supplier.manager.bound[3], nullptr);
    EXPECT_EQ(supplier.manager.bound[4], App().GetPlugin(0));
    EXPECT_TRUE(App().UnbindPlugin(0));
    EXPECT_EQ(supplier.manager.bound[4], nullptr);
    // The plug-in remembers its number after being unbound; the draw mode test below relies on
    // this when plug-ins return to their old places.
    EXPECT_EQ(App().GetPlugin(0)->GetPartsNumber(), 4);
    supplier.manager.calls.clear();
    EXPECT_TRUE(App().ReleasePlugin(1));
    // A bound plug-in is unbound before it is removed. The log was cleared above so that it holds
    // only the calls of this release.
    EXPECT_EQ(supplier.manager.calls, (std::vector<std::string>{"unbind 5", "remove"}));
    EXPECT_EQ(supplier.manager.bound[5], nullptr);
}

TEST_F(Engine, DrawModeZeroUnbindsEveryPluginAndTheNextDrawingModeBindsThemAll) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    App().BindPlugin(0, 3);
    App().BindPlugin(1, 5);
    // The first argument names a single plug-in, yet mode 0 unbinds them all.
    ASSERT_TRUE(App().SetDrawMode(0, 0));
    EXPECT_EQ(supplier.manager.bound[3], nullptr);
    EXPECT_EQ(supplier.manager.bound[5], nullptr);
    // Only plug-in 1 gets a mode, but both return to the numbers they had before, 3 and 5.
    ASSERT_TRUE(App().SetDrawMode(1, 1));
    EXPECT_EQ(Scene(1).GetDrawMode(), 1);
    EXPECT_EQ(supplier.manager.bound[3], App().GetPlugin(0));
    EXPECT_EQ(supplier.manager.bound[5], App().GetPlugin(1));
    // Registered once with the graphics engine, which now has its device.
    EXPECT_TRUE(graphEngine->IsCreated());
    // AddPlugin refuses an object it already has, so a false result here proves the registration.
    EXPECT_FALSE(graphEngine->AddPlugin(&App()));
    // A second drawing mode binds nothing again.
    supplier.manager.calls.clear();
    ASSERT_TRUE(App().SetDrawMode(1, 2));
    EXPECT_TRUE(supplier.manager.calls.empty());
    EXPECT_FALSE(App().SetDrawMode(7, 1));
    // Releasing the device drops the graphics engine and the registration.
    EXPECT_TRUE(App().OnReleaseDevice());
    // The same probe now succeeds, which shows that the registration was gone. It also registers
    // the object anew, so the next line has to take it out again.
    EXPECT_TRUE(graphEngine->AddPlugin(&App()));
    graphEngine->RemovePlugin(&App());
    // Without a graphics engine no drawing mode can be switched to.
    ASSERT_TRUE(App().SetDrawMode(0, 1));
    EXPECT_EQ(Scene(0).GetDrawMode(), 0);
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("绘制模式の切り替えに失敗しました")});
    // The next plug-in finds it again. Gone with the engine object, the
    // engine object is no longer called by it.
    ASSERT_EQ(App().CreatePlugin(), 2);
    ASSERT_TRUE(App().SetDrawMode(0, 1));
    EXPECT_FALSE(graphEngine->AddPlugin(&App()));
    varrowengine::DestroyVarrowEngine();
    // Had the registration outlived the engine object, this query could reach a destroyed object.
    EXPECT_FALSE(graphEngine->IsDrawingRequired());
}

TEST_F(Engine, ResourceExistsLooksInTheFolderOfTheName) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    // The type decides how a name is looked up, so one name can exist for some types and not for
    // others: "chara\hero" does for 1 and not for 4, which wants the full name with its extension,
    // as in "light\sun.litp".
    struct SCase {
        const char* name;
        int32_t type;
        bool exists;
    };
    const SCase cases[] = {
        {"chara\\hero", 1, true},          {"chara\\hero", 2, true},      {"chara\\hero", 10, true},
        {"chara\\hero", 11, true},         {"chara\\hero\\", 1, false},    {"chara\\nobody", 1, false},
        {"fx\\spark", 3, true},            {"fx\\spark", 1, false},       {"light\\sun.litp", 4, true},
        {"light\\sun", 4, false},          {"light\\sun.litp", 5, false}, {"chara\\hero", 8, true},
        {"chara\\hero\\hero.pol", 4, true}, {"chara\\hero", 6, false},  {"chara\\hero", 4, false},
    };
    // A name ending in a backslash has an empty last part: "chara\hero\.pol".
    // The definition is the compiled hero.txtex.ex of the archive.
    for (const SCase& c : cases)
        EXPECT_EQ(App().ResourceExists(c.name, c.type), c.exists) << c.name << " type " << c.type;
    EXPECT_EQ(App().GetMotionNames("chara\\hero"), (std::vector<std::string>{"walk", "run"}));
}

TEST_F(Engine, MissingArchiveIsShownOnceAndTheEngineRunsOnLooseFiles) {
    // No WriteWorld here, so there is no archive and this loose file is all the engine can find.
    WriteLoose("chara/hero/hero.txt", "x");
    ASSERT_EQ(StartEngine(), 0);
    EXPECT_EQ(App().CreatePlugin(), 1);
    // Two plug-ins have been made by now, but there is just one notice.
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("3DQPK文件读取失败")});
    EXPECT_TRUE(App().ResourceExists("chara\\hero\\hero.txt", 4));
}

TEST_F(Engine, ModelReadinessAdvancesEveryScenePurgesAndStopsAtAnEarlierModel) {
    WriteWorld();
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_EQ(App().CreatePlugin(), 1);
    clock.now = 5000;
    // The first call only sets the starting time. The second comes 40 ms later, and both scenes
    // advance by that difference.
    EXPECT_TRUE(tessik::GetTessikModelEngine()->IsAllModelReady());
    clock.now = 5040;
    EXPECT_TRUE(tessik::GetTessikModelEngine()->IsAllModelReady());
    EXPECT_EQ(Scene(0).GetElapsed(), 40);
    EXPECT_EQ(Scene(1).GetElapsed(), 40);

    struct SNotReady final : ITessikModel {
        bool IsReady() override { return false; }
    } notReady;
    // Models are asked in the order they were added, so the engine object is taken out and put
    // back behind the model that is not ready.
    tessik::GetTessikModelEngine()->RemoveModel(&App());
    tessik::GetTessikModelEngine()->AddModel(&notReady);
    tessik::GetTessikModelEngine()->AddModel(&App());
    clock.now = 5050;
    EXPECT_FALSE(tessik::GetTessikModelEngine()->IsAllModelReady());
    // The clock has moved on by 10, but the query stopped at notReady and the scenes did not
    // advance.
    EXPECT_EQ(Scene(0).GetElapsed(), 40);
    // notReady lives on the stack, so it has to leave the model engine's list before the test
    // returns.
    tessik::GetTessikModelEngine()->RemoveModel(&notReady);
}

}  // namespace
}  // namespace scene3dtest
