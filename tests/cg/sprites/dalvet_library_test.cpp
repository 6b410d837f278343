// The script's DalvetSpriteEngine library, called from assembled code on the
// script machine against a sprite engine on a headless graphics engine, and
// the QNT writer the module offers other modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/sprites/dalvet_sprite_engine_library.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "sprite_draw_fixture.h"
#include "support/vm_fixture.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace spritetest {
namespace {

// Runs the script library end to end: the fixture registers it and starts the sprite engine over a
// headless graphics engine, then a table of calls becomes one assembled program of pushes and
// library calls. The words left on the machine's stack are compared in one go, so each row builds
// on the engine state left by the rows before it. The dispatcher is then called directly to check
// the type tags of its results. The second test needs no script: it saves a surface as QNT and
// decodes the file again. The clock stands still at 0, so the frame rate stays 0.
class CStillTimer final : public ITimer {
public:
    uint32_t GetTime() override { return 0; }
};

// Library 0's first two functions are the machine's own resume calls.
const char* const kDalvetDeclaration =
    "library system\n"
    "    function bool ResumeSave(string tag, string name, ref int result)\n"
    "    function void ResumeLoad(string tag, string name)\n"
    "end\n"
    "library DalvetSpriteEngine\n"
    "    function int UpdateFrame()\n"
    "    function float GetFPS()\n"
    "    function bool BeginTransition(int effect)\n"
    "    function bool UpdateTransition(float rate)\n"
    "    function bool EndTransition()\n"
    "    function void SetOrigin(int x, int y)\n"
    "    function bool SetKeepSnapshot(bool on)\n"
    "    function bool GetKeepSnapshot()\n"
    "    function void SetPacing(bool on)\n"
    "    function bool GetPacing()\n"
    "    function void SetSleepWhenInactive(bool on)\n"
    "    function bool GetSleepWhenInactive()\n"
    "    function void SetSkipEnabled(bool on)\n"
    "    function bool GetSkipEnabled()\n"
    "    function void SetSkipRequested(bool on)\n"
    "    function bool GetSkipRequested()\n"
    "    function void SetSkipSuppressed(bool on)\n"
    "    function bool GetSkipSuppressed()\n"
    "    function int Reserved()\n"
    "end\n";

class DalvetLibrary : public CSpriteDrawTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the graphics engine is used.
    void SetUp() override {
        CSpriteDrawTest::SetUp();
        if (HasFatalFailure()) return;
        dalvet::RegisterDalvetSpriteEngineLibrary();
        ASSERT_TRUE(dalvet::CreateSpriteEngine());
        dalvet::SSpriteEngineHost host;
        host.graphEngine = [this] { return static_cast<IGraphEngine*>(engine.get()); };
        host.viewSize = [] { return common::CSize(W, H); };
        host.timer = &timer;
        // Sleeping does nothing, so a paced frame neither delays the test nor moves the clock.
        host.sleep = [](uint32_t) {};
        ASSERT_TRUE(dalvet::InitSpriteEngine(host));
    }
    // The sprite engine goes first, while the graphics engine and the timer its host refers to
    // still exist.
    void TearDown() override {
        dalvet::DestroySpriteEngine();
        hllbinder::RegisterDispatcher("DalvetSpriteEngine", nullptr);
        CSpriteDrawTest::TearDown();
    }

    CStillTimer timer;
};

TEST_F(DalvetLibrary, EveryFunctionFromAScript) {
    struct SCall {
        const char* arguments;  // pushed before the call
        const char* function;
        std::vector<int32_t> result;  // words left on the stack
    };
    // Order matters: UpdateTransition gives 0 until effect 2 is accepted, and the second
    // EndTransition gives 0 because the first already ended the transition. Each getter is read
    // around its setter, so both the starting value and the change are seen.
    const SCall calls[] = {
        {"", "UpdateFrame", {1}},
        {"", "GetFPS", {0}},  // 0.0f: no second has passed
        {"0.5", "UpdateTransition", {0}},  // before a transition is begun
        {"53", "BeginTransition", {0}},
        {"2", "BeginTransition", {1}},
        {"0.5", "UpdateTransition", {1}},
        {"", "EndTransition", {1}},
        {"", "EndTransition", {0}},
        {"3 4", "SetOrigin", {}},
        {"", "GetKeepSnapshot", {1}},
        {"0", "SetKeepSnapshot", {1}},
        {"", "GetKeepSnapshot", {0}},
        {"", "GetPacing", {1}},
        {"0", "SetPacing", {}},
        {"", "GetPacing", {0}},
        {"", "GetSleepWhenInactive", {0}},
        {"1", "SetSleepWhenInactive", {}},
        {"", "GetSleepWhenInactive", {1}},
        {"", "GetSkipEnabled", {0}},
        {"1", "SetSkipEnabled", {}},
        {"", "GetSkipEnabled", {1}},
        {"", "GetSkipRequested", {1}},
        {"0", "SetSkipRequested", {}},
        {"", "GetSkipRequested", {0}},
        {"", "GetSkipSuppressed", {0}},
        {"1", "SetSkipSuppressed", {}},
        {"", "GetSkipSuppressed", {1}},
        {"", "Reserved", {0}},
        {"", "UpdateFrame", {1}},
    };
    std::string body;
    std::vector<int32_t> expected;
    for (const SCall& c : calls) {
        std::string words = c.arguments;
        // Empty arguments skip the loop and push nothing. For "3 4" the first pass finds the space
        // at 1 and pushes 3, the second starts at 2, finds no space, pushes 4 and leaves; substr
        // cuts the oversized length at the end of the string.
        for (size_t at = 0; !words.empty();) {
            const size_t space = words.find(' ', at);
            body += "    Push " + words.substr(at, space - at) + "\n";
            if (space == std::string::npos) break;
            at = space + 1;
        }
        body += std::string("    CallHll DalvetSpriteEngine.") + c.function + ", 0\n";
        // Void functions add no words, so a call that leaves one too many or too few shifts
        // everything after it and fails the comparison.
        expected.insert(expected.end(), c.result.begin(), c.result.end());
    }
    vmtest::CVMFixture f;
    f.WriteCode(std::string(kDalvetDeclaration) + vmtest::Program("", body));
    ASSERT_TRUE(f.Init());
    f.RunToHalt();
    EXPECT_EQ(f.Stack(), expected);
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});

    dalvet::CSpriteEngine* sprites = dalvet::GetSpriteEngine();
    // The script pushed 3 before 4, so this also proves that the arguments arrive in declared
    // order.
    EXPECT_EQ(sprites->origin.x, 3);
    EXPECT_EQ(sprites->origin.y, 4);
    // The UpdateTransition refused before any transition began is not counted.
    EXPECT_EQ(sprites->FrameCounter().frames, 3);  // two frame functions and one transition update

    vant3vm::SVMValue result;
    // The count is one past the last function index, and such an index is answered with type -1.
    dalvet::DalvetSpriteEngineDispatch(&result, dalvet::kDalvetFunctionCount, nullptr);
    EXPECT_EQ(result.type, -1);
    // The functions declared int, float, bool and void give tags 10, 11, 47 and 0. One result
    // variable serves all the calls, so each must overwrite the tag left by the last.
    dalvet::DalvetSpriteEngineDispatch(&result, dalvet::kDalvetReserved, nullptr);
    EXPECT_EQ(result.type, 10);
    EXPECT_EQ(result.payload, 0);
    dalvet::DalvetSpriteEngineDispatch(&result, dalvet::kDalvetGetFPS, nullptr);
    EXPECT_EQ(result.type, 11);
    dalvet::DalvetSpriteEngineDispatch(&result, dalvet::kDalvetGetPacing, nullptr);
    EXPECT_EQ(result.type, 47);
    dalvet::DalvetSpriteEngineDispatch(&result, dalvet::kDalvetSetPacing, nullptr);
    EXPECT_EQ(result.type, 0);
}

TEST_F(DalvetLibrary, SaveSurfaceQNTWritesInsideTheGameFolderOnly) {
    vmtest::CVMFixture f;  // its folder is the game folder
    ASSERT_TRUE(graph::CreateGraph());
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    // The largest values, 160 and 140, fit a byte, and all 15 pixels differ, so swapped rows or
    // columns would show.
    Held<ISurface> picture = MakeSurface(5, 3, [](int32_t x, int32_t y) {
        return Rgba{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 70), 9, 255};
    });

    EXPECT_FALSE(dalvet::SaveSurfaceQNT("null.qnt", nullptr));
    EXPECT_FALSE(f.dir.Exists("null.qnt"));
    // The first path lies inside the game folder and is refused all the same for being absolute;
    // the second climbs out of it.
    for (const std::string& refused : {f.dir.InternalPath() + "abs.qnt", std::string("..\\up.qnt")}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(dalvet::SaveSurfaceQNT(refused.c_str(), picture.Get()));
    }
    EXPECT_FALSE(f.dir.Exists("abs.qnt"));

    ASSERT_TRUE(dalvet::SaveSurfaceQNT("shot.qnt", picture.Get()));
    // Not const, because the decoder is handed a mutable byte pointer into it.
    std::string bytes = f.dir.ReadFile("shot.qnt");
    ASSERT_FALSE(bytes.empty());
    for (const std::string& name : f.dir.Names()) EXPECT_NE(name[0], '.') << "a temporary file was left";
    common::CInterfacePtr<ICGSurface> decoded(decodecg::GetDecodeCG()->Decode(
        reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(decoded.IsValid());
    // The size must match first, since the loop below reads both surfaces at the same coordinates.
    ASSERT_EQ(decoded->GetWidth(), 5);
    ASSERT_EQ(decoded->GetHeight(), 3);
    // Compared exactly, alpha included, because the round trip must lose nothing.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(SurfaceAt(decoded.Get(), x, y), SurfaceAt(picture.Get(), x, y));
    decodecg::DestroyDecodeCG();
    graph::DestroyGraph();
}

}  // namespace
}  // namespace spritetest
