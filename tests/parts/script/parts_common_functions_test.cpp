// The 3D layer and the movie on parts from scripts, the loading questions
// and the part sounds: plug-in ids through a stand-in 3D engine (and none
// at all), a bind that fails giving its plug-in back, a movie made by our
// encoder, opened, rewound and released.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "foundation/draw_plugins.h"
#include "foundation/main_system.h"
#include "parts_script_fixture.h"
#include "parts/sprites/movie_sprite.h"
#include "parts/grey_movie.h"

namespace partsscripttest {
namespace {

// Plug-ins in slots, a free slot reused first; a bind can be made to fail.
class CStandIn3DEngine final : public I3DPluginHost {
public:
    // Ids are slot indexes and begin at 0, so 0 is a real plug-in and -1 is free to mean none.
    // With slots 0 and 1 in use, releasing 0 makes the next call return 0 again, not 2.
    int32_t CreatePlugin() override {
        for (size_t i = 0; i < live.size(); ++i)
            if (!live[i]) {
                live[i] = true;
                return int32_t(i);
            }
        live.push_back(true);
        return int32_t(live.size() - 1);
    }
    bool ReleasePlugin(int32_t plugin) override {
        if (!Valid(plugin)) return false;
        // The slot is only marked free. Erasing it would shift the later ones and change ids that
        // are still held.
        live[size_t(plugin)] = false;
        return true;
    }
    // A failed bind leaves the plug-in live; giving it back is up to the caller, and Live() shows
    // whether that was done.
    bool BindPlugin(int32_t plugin, int32_t) override { return !failBind && Valid(plugin); }
    bool UnbindPlugin(int32_t plugin) override { return Valid(plugin); }
    bool SavePluginState(int32_t, fileimage::CFileImageMaker&) override { return true; }
    bool LoadPluginState(int32_t, fileimage::CFileImageAnalyser&, int64_t) override { return true; }
    int64_t PluginStateBytes(int32_t) override { return 0; }

    // The test for a negative id has to come first: turned into size_t it would be a huge index.
    bool Valid(int32_t plugin) const { return plugin >= 0 && size_t(plugin) < live.size() && live[size_t(plugin)]; }
    size_t Live() const {
        size_t n = 0;
        for (const bool on : live) n += on ? 1 : 0;
        return n;
    }

    std::vector<bool> live;
    bool failBind = false;
};

class CMovieTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    // Atomic, so the test can move the clock on while another thread reads it.
    std::atomic<uint32_t> now{1000};
};

class PartsCommonFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        partsengine::ForgetUnopenedMovies();
        drawplugins::Set3DPluginHost(&engine3d);
        system.Register(kIID_ITimer, &timer);
        const std::vector<uint8_t> movie = partstest::GreyMovie();
        // The only movie on disk; "none.riri" is never written, which makes opening it fail.
        dir.WriteFile("grey.riri", std::string(movie.begin(), movie.end()));
    }
    // The order matters. The parts engine goes first, while the 3D host is still set, so whatever
    // it does with plug-ins on the way out reaches a living object. The host pointer is cleared
    // next, before the member it points to is destroyed.
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        drawplugins::Set3DPluginHost(nullptr);
        CPartsScriptTest::TearDown();
    }

    CStandIn3DEngine engine3d;
    CMovieTimer timer;
};

TEST_F(PartsCommonFunctions, ThreeDLayerIds) {
    // Number 5 gets plug-in 0 and number 6 gets plug-in 1. After 5 is released only 6's is left,
    // hence the count of 1 below. Part number 0 answers the neutral 0, not the -1 of a part
    // without a plug-in.
    RunCalls({{{"5", "1"}, "GetParts3DLayerPluginID", {-1}},
              {{"5", "1"}, "CreateParts3DLayer", {1}},
              {{"5", "1"}, "GetParts3DLayerPluginID", {0}},
              {{"6", "2"}, "CreateParts3DLayer", {1}},
              {{"6", "2"}, "GetParts3DLayerPluginID", {1}},
              {{"5", "1"}, "ReleaseParts3DLayer", {1}},
              {{"5", "1"}, "GetParts3DLayerPluginID", {-1}},
              // Nothing bound: true.
              {{"5", "1"}, "ReleaseParts3DLayer", {1}},
              {{"0", "1"}, "GetParts3DLayerPluginID", {0}}});
    EXPECT_EQ(engine3d.Live(), size_t(1));

    // A bind that fails gives the new plug-in back.
    engine3d.failBind = true;
    // Empties the log so that the message looked for next can only come from the failing call.
    TakeLog();
    EXPECT_FALSE(BoolOf(CallRow(842, {"5", "1"})));
    EXPECT_NE(TakeLog().find("【３Ｄレイヤ组件】プラグインのバインドに失敗しました。"), std::string::npos);
    // The failed call took the free slot 0 and returned it; a leak would make this 2.
    EXPECT_EQ(engine3d.Live(), size_t(1));
    EXPECT_EQ(CallRow(843, {"5", "1"}).payload, -1);

    // Without a 3D engine no plug-in is made.
    drawplugins::Set3DPluginHost(nullptr);
    EXPECT_FALSE(BoolOf(CallRow(842, {"7", "1"})));
    EXPECT_NE(TakeLog().find("【３Ｄレイヤ组件】プラグインの作成に失敗しました。"), std::string::npos);
    EXPECT_EQ(CallRow(843, {"7", "1"}).payload, -1);
}

TEST_F(PartsCommonFunctions, AMovieOpensRewindsAndGoes) {
    // A part without a movie counts as ended, with length and position 0, and can't be played.
    // Number 7 shows that a failed open leaves the same state behind.
    RunCalls({// Nothing set yet.
              {{"6", "1"}, "IsPartsMovieEnd", {1}},
              {{"6", "1"}, "GetPartsMovieLength", {0}},
              {{"6", "1"}, "GetPartsMoviePosition", {0}},
              {{"6", "0", "1"}, "PlayPartsMovie", {0}},
              {{"5", "\"grey.riri\"", "3", "1", "10", "20", "30", "1"}, "SetPartsMovie", {1}},
              {{"5", "1"}, "GetPartsMovieLength", {300}},
              {{"5", "0", "1"}, "PlayPartsMovie", {1}},
              {{"7", "\"none.riri\"", "3", "1", "0", "0", "0", "1"}, "SetPartsMovie", {0}},
              {{"7", "1"}, "GetPartsMovieLength", {0}}});
    EXPECT_NE(TakeLog().find("【影片组件】プレイヤーの作成に失敗しました。"), std::string::npos);
    // Less than the length of 300, so the movie is still running when its position is read.
    timer.now += 150;
    int32_t position = 0;
    // Asked repeatedly because the position may not have moved on by the first call.
    testsupport::AwaitUntil(
        [&] {
            position = CallRow(851, {"5", "1"}).payload;
            return position != 0;
        },
        std::chrono::milliseconds(1));
    EXPECT_GT(position, 0);
    // The same file again rewinds the movie instead of opening it anew.
    vant3vm::SVMValue result;
    {
        vant3vm::SHLLArg number, file, zero, state;
        number.type = zero.type = state.type = vant3vm::CObjType(vant3vm::kTypeInt);
        number.payload = 5;
        state.payload = 1;
        // A string argument is a page of the machine's heap.
        file.type = vant3vm::CObjType(vant3vm::kTypeString);
        file.page = vm.Vm().GetPageTable().CreateStringPage("grey.riri");
        // The same eight parameters as the SetPartsMovie row above. The five in the middle share
        // one int argument.
        vant3vm::SHLLArg* args[] = {&number, &file, &zero, &zero, &zero, &zero, &zero, &state};
        partsengine::PartsEngineDispatch(&result, 845, args);
    }
    EXPECT_TRUE(BoolOf(result));
    // The clock has not moved since the position was read as above 0, so 0 can only come from the
    // rewind.
    EXPECT_EQ(CallRow(851, {"5", "1"}).payload, 0);
    // Stopped at a position, it keeps that frame.
    static_cast<void>(CallRow(848, {"5", "100", "1"}));
    EXPECT_EQ(CallRow(851, {"5", "1"}).payload, 100);
    EXPECT_TRUE(BoolOf(CallRow(846, {"5", "1"})));
    EXPECT_TRUE(BoolOf(CallRow(849, {"5", "1"})));
    // Once row 849 has let the movie go, the answer is 0, as for a part that never had one.
    EXPECT_EQ(CallRow(850, {"5", "1"}).payload, 0);
}

TEST_F(PartsCommonFunctions, LoadingQuestionsAndSoundsChangeNoSprite) {
    RunCalls({{{"5", "\"green\"", "1"}, "SetPartsCGAsync", {1}},
              {{"6", "\"text\"", "1"}, "SetPartsText", {1}},
              {{"6", "1"}, "IsPartsLoading", {0}},
              {{"6", "2"}, "PlayPartsSound", {}},
              {{"6", "1"}, "PlayPartsSound", {}},
              {{"6", "9"}, "IsPartsLoading", {0}}});
    // Kind 21 is a text sprite: neither the loading question nor the sounds, with state 9 among
    // them, turned the part into something else.
    EXPECT_EQ(PartsViewOf(6).GetType(1), 21);
    // The picture loads in the background, so the test waits until nothing is loading. The frame
    // that follows comes before the part itself is asked.
    testsupport::AwaitUntil([&] { return !BoolOf(CallRow(853, {})); }, std::chrono::milliseconds(1));
    EXPECT_FALSE(BoolOf(CallRow(853, {})));
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    EXPECT_FALSE(BoolOf(CallRow(852, {"5", "1"})));
    EXPECT_EQ(PartsViewOf(5).GetCGName(1), "green");
}

}  // namespace
}  // namespace partsscripttest
