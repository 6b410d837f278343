// Flat animations on parts from scripts: the rows on a sprite without a
// flat and with one from the game's flat archive (our FLAT writer), seeks
// forward and back, named keys, name pairs, the rate on the play clock, the
// load on the flat worker and whether a flat exists.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/flat/flat_sprite_fixture.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Tests here start with an engine that can load two flats, walk (frames 0 to 39) and short (0 to
// 9), from an archive written in SetUp. Rows name a part and, as their last argument, the state
// whose sprite holds the flat; the sprite keeps its play position, name pairs and flags from row
// to row, so the order of a table matters. Rows of kFrame run the engine frames in between. The
// load on the worker is driven call by call instead, because that test has to wait between them.
class PartsFlatFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be asked for here before the rest builds on it.
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        qpktools::CQPKWriter writer;
        // 40 frames at 30 a second, a named script key at frame 10.
        writer.Add("walk", flattest::FlatSpriteFixture::FlatFile(40, {flattest::ScriptLayer("keys", {{10, -1, false, "mark"}})}));
        writer.Add("short", flattest::FlatSpriteFixture::FlatFile(10));
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        partsengine::RegisterFlatFileService();
        partsengine::RegisterFlatSprite();
        // Comes last so that the new engine starts with the archive, the interfaces and both
        // registrations in place.
        RestartEngine();
    }
    void TearDown() override {
        // The engine goes first, while the factory and the service maker it worked with are still
        // set; then both are cleared so that later tests do not inherit them.
        partsengine::DestroyPartsEngine();
        partsengine::SetFlatSpriteFactory(nullptr);
        partsengine::SetFlatFileServiceMaker(nullptr);
        CPartsScriptTest::TearDown();
    }
    // Runs one engine frame. The first two arguments are elapsed milliseconds: with 0 a frame
    // takes place without moving the play clock on.
    static constexpr const char* kFrame = "UpdateComponents";

    testsupport::CFakeDebugMode debugMode;
};

TEST_F(PartsFlatFunctions, WithoutAFlat) {
    // The end frame is the index of the last frame, 39 for a flat of 40, and -1 when there is
    // none. Results are compared as 32-bit words, so the default rate 1.0 is given by its bits.
    RunCalls({{{"5", "1"}, "IsPartsFlatEnd", {1}},
              {{"5", "1"}, "GetPartsFlatFrame", {0}},
              {{"5", "1"}, "GetPartsFlatEndFrame", {-1}},
              {{"5", "3", "1"}, "SetPartsFlatFrame", {0}},
              {{"5", "1"}, "SeekPartsFlatToEnd", {0}},
              {{"5", "\"mark\"", "1"}, "GetPartsFlatNamedKeyFrame", {0}},
              {{"5", "1"}, "GetPartsFlatCGNameCount", {0}},
              {{"5", "-1", "1"}, "GetPartsFlatCGName", {}, ""},
              {{"5", "1"}, "GetPartsFlatFPS", {0}},
              {{"5", "1"}, "GetPartsFlatViewWidth", {0}},
              {{"5", "1"}, "GetPartsFlatInfo", {}, ""},
              {{"5", "\"pic\"", "1"}, "IsPartsFlatLayerEnabled", {0}},
              {{"5", "1"}, "GetPartsFlatRateValue", {FloatWord(1.0f)}},
              {{"5", "1"}, "RestartPartsFlat", {1}}});
    // The rows on a part without a flat still left a flat sprite in its state 1.
    EXPECT_EQ(PartsViewOf(5).GetType(1), partsengine::kFlatSpriteKind);
}

TEST_F(PartsFlatFunctions, APlayingFlat) {
    // The missing flat returns 0 and leaves walk in place. An unknown key name gives -1, while
    // mark gives 10, its frame in the archive. CG names are counted from 0, so with one name the
    // indexes 1 and -1 give an empty text. A surface area with a negative first value is refused,
    // and the getter still writes 1, 2, 3, 4 through its references, which the slot check below
    // reads. A replacement that was removed or cleared reads as empty.
    RunCalls({{{"5", "\"walk\"", "1"}, "SetPartsFlat", {1}},
              {{"5", "\"walk\"", "1"}, "SetPartsFlat", {1}},
              {{"5", "\"none\"", "1"}, "SetPartsFlat", {0}},
              {{"5", "1"}, "GetPartsFlatName", {}, "walk"},
              {{"5", "1"}, "GetPartsFlatEndFrame", {39}},
              {{"5", "1"}, "IsPartsFlatEnd", {0}},
              {{"5", "1"}, "GetPartsFlatFPS", {30}},
              {{"5", "1"}, "GetPartsFlatViewWidth", {640}},
              {{"5", "1"}, "GetPartsFlatViewHeight", {480}},
              {{"5", "1"}, "GetPartsFlatCGNameCount", {1}},
              {{"5", "0", "1"}, "GetPartsFlatCGName", {}, "hero"},
              {{"5", "1", "1"}, "GetPartsFlatCGName", {}, ""},
              {{"5", "-1", "1"}, "GetPartsFlatCGName", {}, ""},
              {{"5", "-1", "1"}, "GetPartsFlatSoundName", {}, ""},
              {{"5", "\"mark\"", "1"}, "GetPartsFlatNamedKeyFrame", {10}},
              {{"5", "\"nope\"", "1"}, "GetPartsFlatNamedKeyFrame", {-1}},
              {{"0", "0", "1", "1.0", "1.0"}, kFrame, {}},
              // Forward: the target at once, stepped by the next frame.
              {{"5", "20", "1"}, "SetPartsFlatFrame", {1}},
              {{"5", "1"}, "GetPartsFlatFrame", {20}},
              {{"0", "0", "1", "1.0", "1.0"}, kFrame, {}},
              {{"5", "1"}, "GetPartsFlatFrame", {20}},
              // Back: set at once.
              {{"5", "4", "1"}, "SetPartsFlatFrame", {1}},
              {{"5", "1"}, "GetPartsFlatFrame", {4}},
              {{"0", "0", "1", "1.0", "1.0"}, kFrame, {}},
              {{"5", "\"mark\"", "1"}, "SeekPartsFlatToNamedKey", {}},
              {{"5", "1"}, "GetPartsFlatFrame", {10}},
              {{"0", "0", "1", "1.0", "1.0"}, kFrame, {}},
              {{"5", "1"}, "SeekPartsFlatToEnd", {1}},
              {{"5", "1"}, "GetPartsFlatFrame", {39}},
              {{"5", "1"}, "IsPartsFlatEnd", {1}},
              {{"5", "1"}, "PausePartsFlat", {1}},
              {{"5", "1"}, "IsPartsFlatPaused", {1}},
              {{"5", "1"}, "ResumePartsFlat", {1}},
              {{"5", "1"}, "IsPartsFlatPaused", {0}},
              {{"6", "\"short\"", "1"}, "SetPartsFlatPaused", {1}},
              {{"6", "1"}, "IsPartsFlatPaused", {1}},
              {{"5", "7", "1"}, "SetPartsFlatStartSeek", {}},
              {{"5", "1"}, "GetPartsFlatStartSeek", {7}},
              {{"5", "1", "2", "3", "4", "1"}, "SetPartsFlatSurfaceArea", {}},
              {{"5", "-1", "2", "3", "4", "1"}, "SetPartsFlatSurfaceArea", {}},
              {{"5", "&0", "&1", "&2", "&3", "1"}, "GetPartsFlatSurfaceArea", {}},
              {{"5", "\"hero\"", "\"red\"", "1"}, "AddPartsFlatCGNamePair", {}},
              {{"5", "\"hero\"", "1"}, "GetPartsFlatCGReplacement", {}, "red"},
              {{"5", "\"hero\"", "1"}, "RemovePartsFlatCGNamePair", {}},
              {{"5", "\"hero\"", "1"}, "GetPartsFlatCGReplacement", {}, ""},
              {{"5", "\"a\"", "\"b\"", "1"}, "AddPartsFlatCGNamePair", {}},
              {{"5", "1"}, "ClearPartsFlatCGNamePairs", {}},
              {{"5", "\"a\"", "1"}, "GetPartsFlatCGReplacement", {}, ""},
              {{"5", "\"click\"", "\"boom\"", "1"}, "AddPartsFlatSoundNamePair", {}},
              {{"5", "\"click\"", "1"}, "GetPartsFlatSoundReplacement", {}, "boom"},
              {{"5", "\"click\"", "1"}, "RemovePartsFlatSoundNamePair", {}},
              {{"5", "\"click\"", "1"}, "GetPartsFlatSoundReplacement", {}, ""},
              {{"5", "\"x\"", "\"y\"", "1"}, "AddPartsFlatSoundNamePair", {}},
              {{"5", "1"}, "ClearPartsFlatSoundNamePairs", {}},
              {{"5", "\"x\"", "1"}, "GetPartsFlatSoundReplacement", {}, ""},
              {{"5", "\"pic\"", "0", "1"}, "SetPartsFlatLayerEnabled", {}},
              {{"5", "\"pic\"", "1"}, "IsPartsFlatLayerEnabled", {0}},
              {{"5", "\"pic\"", "1", "1"}, "SetPartsFlatLayerEnabled", {}},
              {{"5", "\"pic\"", "1"}, "IsPartsFlatLayerEnabled", {1}},
              {{"5", "1"}, "RestartPartsFlat", {1}},
              // The empty name takes the flat away.
              {{"6", "\"\"", "1"}, "SetPartsFlat", {1}},
              {{"6", "1"}, "GetPartsFlatEndFrame", {-1}}});
    for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(vmtest::GlobalSlot(vm, slot), slot + 1);
    EXPECT_NE(TakeLog().find("【none】缺省文件が読み込めませんでした"), std::string::npos);
    auto* flat = dynamic_cast<partsengine::CFlatSprite*>(PartsViewOf(5).GetFlatSprite(1));
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->GetInfoText().empty());
}

TEST_F(PartsFlatFunctions, TheRateMultipliesThePlayClock) {
    // At 30 frames a second, 100 ms is 3 frames. At rate 2.5 it counts as 250 ms, which is 7.5
    // frames, and the fraction is dropped: 7. The 0 ms frame before it adds nothing to either
    // part.
    RunCalls({{{"5", "\"walk\"", "1"}, "SetPartsFlat", {1}},
              {{"6", "\"walk\"", "1"}, "SetPartsFlat", {1}},
              {{"6", "2.5", "1"}, "SetPartsFlatRateValue", {}},
              {{"6", "1"}, "GetPartsFlatRateValue", {FloatWord(2.5f)}},
              {{"0", "0", "1", "1.0", "1.0"}, kFrame, {}},
              {{"100", "100", "1", "1.0", "1.0"}, kFrame, {}},
              {{"5", "1"}, "GetPartsFlatFrame", {3}},
              {{"6", "1"}, "GetPartsFlatFrame", {7}}});
}

TEST_F(PartsFlatFunctions, ALoadOnTheFlatWorker) {
    RunCalls({{{"5", "\"walk\"", "1"}, "SetPartsFlatAsync", {1}}});
    // Row 853 answers true while a load is under way. The worker runs on its own time, so the test
    // has to wait for it instead of counting frames.
    testsupport::AwaitUntil([&] { return !BoolOf(CallRow(853, {})); }, std::chrono::milliseconds(1));
    EXPECT_FALSE(BoolOf(CallRow(853, {})));
    // The next frame takes the flat over.
    Engine().UpdateFrame(0, 0, true, 1.0f, 1.0f);
    // Row 852 asks about this one part's state, and row 806 returns its end frame: 39, the last of
    // 40, shows that walk itself arrived.
    EXPECT_FALSE(BoolOf(CallRow(852, {"5", "1"})));
    EXPECT_EQ(CallRow(806, {"5", "1"}).payload, 39);
}

TEST_F(PartsFlatFunctions, WhetherAFlatExistsMakesNothing) {
    // Rows that name a part can create it, as the tests above do with 5 and 6; this count shows
    // that asking about a flat by name does not.
    const size_t components = Engine().GetMainScene().GetStack().GetRegistry().GetComponentCount();
    RunCalls({{{"\"walk\""}, "IsFlatExist", {1}}, {{"\"none\""}, "IsFlatExist", {0}}, {{"\"\""}, "IsFlatExist", {0}}});
    EXPECT_EQ(Engine().GetMainScene().GetStack().GetRegistry().GetComponentCount(), components);
}

}  // namespace
}  // namespace partsscripttest
