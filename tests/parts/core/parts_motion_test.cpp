// Parts motions: the motion tree of the main EX data read into the store
// (frames that must go up by one, the log lines of what fails), the frame a
// time picks at a frame rate, the blend toward the next key and the key
// written into the model; and the engine's start-up and its ApplyMotion.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exdata/define_tree.h"
#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "support/log_capture.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_motion.h"
#include "parts_core_fixture.h"
#include "support/notice_capture.h"
#include "tools/parts/motion_table_writer.h"

namespace partstest {
namespace {

using namespace partsengine;
using partstools::SMotionRow;
using partstools::SMotionTable;
using testsupport::Cp;

// Key i of the test motions: every field distinct and moving with i.
SMotionFrame KeyAt(int32_t i) {
    SMotionFrame key;
    key.PosX = 10.0f * float(i);
    key.PosY = -2.0f * float(i);
    key.ScaleX = 1.0f + 0.5f * float(i);
    key.ScaleY = 2.0f;
    key.AngleX = 3.0f * float(i);
    key.AngleY = 4.0f;
    key.AngleZ = 45.0f * float(i);
    key.AreaX = 100 * i;
    key.AreaY = 7;
    key.AreaWidth = 50 + 10 * i;
    key.AreaHeight = 40;
    key.OriginX = 20 * i;
    key.OriginY = -20 * i;
    key.OriginType = 1 + i % 9;
    key.ReverseTB = i % 2;
    key.ReverseLR = i >= 7 ? 1 : 0;
    key.MulColorR = 250 - 20 * i;
    key.MulColorG = 100;
    key.MulColorB = 10 * i;
    key.AddColorR = 10 * i;
    key.AddColorG = 3;
    key.AddColorB = 200 - 10 * i;
    key.DrawFilterType = i % 3;
    key.TextureFilterType = i % 2;
    key.Alpha = 100 + 10 * i;
    return key;
}

SMotionTable Motion(const std::string& name, int32_t first, int32_t count) {
    SMotionTable table;
    table.name = name;
    for (int32_t i = 0; i < count; ++i) table.rows.push_back(SMotionRow{first + i, KeyAt(i)});
    return table;
}

// The main EX file holding the motion tree, for the life of a test.
class CMainEXWithMotions {
public:
    explicit CMainEXWithMotions(const std::vector<SMotionTable>& motions) {
        EXPECT_TRUE(mainexfile::CreateMainEXFile());
        if (motions.empty()) return;
        const std::string text = partstools::WriteMotionTreeEXText(motions);
        common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(text.data(), text.size());
        EXPECT_TRUE(source.IsValid()) << text;
        EXPECT_TRUE(mainexfile::GetMainEXFile()->AddFront(source.Get()));
    }
    ~CMainEXWithMotions() { mainexfile::DestroyMainEXFile(); }
    CMainEXWithMotions(const CMainEXWithMotions&) = delete;
    CMainEXWithMotions& operator=(const CMainEXWithMotions&) = delete;
};

void ExpectModelHoldsKey(const CGUIModel& m, const SMotionFrame& key, const std::string& what) {
    EXPECT_FLOAT_EQ(m.PosX, key.PosX) << what;
    EXPECT_FLOAT_EQ(m.PosY, key.PosY) << what;
    EXPECT_FLOAT_EQ(m.ScaleX, key.ScaleX) << what;
    EXPECT_FLOAT_EQ(m.ScaleY, key.ScaleY) << what;
    EXPECT_FLOAT_EQ(m.AngleX, key.AngleX) << what;
    EXPECT_FLOAT_EQ(m.AngleY, key.AngleY) << what;
    EXPECT_FLOAT_EQ(m.AngleZ, key.AngleZ) << what;
    EXPECT_EQ(m.AreaX, key.AreaX) << what;
    EXPECT_EQ(m.AreaY, key.AreaY) << what;
    EXPECT_EQ(m.AreaWidth, key.AreaWidth) << what;
    EXPECT_EQ(m.AreaHeight, key.AreaHeight) << what;
    EXPECT_EQ(m.OriginX, key.OriginX) << what;
    EXPECT_EQ(m.OriginY, key.OriginY) << what;
    EXPECT_EQ(m.OriginType, key.OriginType) << what;
    EXPECT_EQ(m.ReverseTB, key.ReverseTB != 0) << what;
    EXPECT_EQ(m.ReverseLR, key.ReverseLR != 0) << what;
    EXPECT_EQ(m.MulColorR, key.MulColorR) << what;
    EXPECT_EQ(m.MulColorG, key.MulColorG) << what;
    EXPECT_EQ(m.MulColorB, key.MulColorB) << what;
    EXPECT_EQ(m.AddColorR, key.AddColorR) << what;
    EXPECT_EQ(m.AddColorG, key.AddColorG) << what;
    EXPECT_EQ(m.AddColorB, key.AddColorB) << what;
    EXPECT_EQ(m.DrawFilterType, key.DrawFilterType) << what;
    EXPECT_EQ(m.TextureFilterType, key.TextureFilterType) << what;
    EXPECT_EQ(m.Alpha, key.Alpha) << what;
}

class PartsMotion : public PartsCoreTest {
protected:
    // The motion of `count` keys KeyAt(0..) starting at frame 0.
    static CPartsMotion Keys(int32_t count, int32_t start = 0) {
        CPartsMotion motion;
        motion.StartFrame = start;
        for (int32_t i = 0; i < count; ++i) motion.Frames.push_back(KeyAt(i));
        return motion;
    }
};

TEST_F(PartsMotion, TheTreeLoadsEveryMotionWithItsFirstFrameAndItsKeys) {
    SMotionTable partial;
    partial.name = "Fade";
    partial.columns = {"Alpha", "Frame"};
    partial.rows = {SMotionRow{0, KeyAt(1)}, SMotionRow{1, KeyAt(2)}};
    SMotionTable still;
    still.name = "Still";
    still.notATable = true;
    CMainEXWithMotions ex({Motion("Slide", 5, 3), partial, still});

    CPartsMotionStore store;
    ASSERT_TRUE(LoadPartsMotions(store));
    EXPECT_EQ(store.GetCount(), 3u);
    const CPartsMotion* slide = store.Find("Slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->StartFrame, 5);
    ASSERT_EQ(slide->Frames.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const auto c = Make(10 + i);
        ApplyMotionKey(slide->Frames[size_t(i)], *c);
        ExpectModelHoldsKey(c->GetModel(), KeyAt(i), "Slide key " + std::to_string(i));
    }
    // Columns missing from a table keep the key's defaults.
    const CPartsMotion* fade = store.Find("Fade");
    ASSERT_NE(fade, nullptr);
    ASSERT_EQ(fade->Frames.size(), 2u);
    EXPECT_EQ(fade->Frames[1].Alpha, KeyAt(2).Alpha);
    EXPECT_EQ(fade->Frames[1].ScaleX, 1.0f);
    EXPECT_EQ(fade->Frames[1].MulColorR, 255);
    EXPECT_EQ(fade->Frames[1].TextureFilterType, 1);
    EXPECT_EQ(fade->Frames[1].PosX, 0.0f);
    // A value that is not a table is a motion without frames.
    ASSERT_NE(store.Find("Still"), nullptr);
    EXPECT_TRUE(store.Find("Still")->Frames.empty());
    EXPECT_EQ(store.Find("Absent"), nullptr);
}

TEST_F(PartsMotion, BadFramesFailTheLoadWithTheirLogLines) {
    const std::string failed = Cp("【组件モーション】読み込みに失敗しました ");
    const std::string notByOne = Cp("【组件モーション】フレーム指定が不正です。フレームは１ずつ増やしてください。") + "\n";
    const std::string negative = Cp("【组件モーション】０フレーム以下の指定数据が有ます") + "\n";
    SMotionTable gap = Motion("Gap", 5, 2);
    gap.rows[1].frame = 7;
    SMotionTable below = Motion("Below", -1, 2);
    SMotionTable laterBelow = Motion("LaterBelow", 0, 3);
    laterBelow.rows[2].frame = -1;
    SMotionTable noFrame = Motion("NoFrame", 0, 2);
    noFrame.columns = {"PosX", "Alpha"};
    SMotionTable backwards = Motion("Backwards", 3, 2);
    backwards.rows[1].frame = 2;
    struct SCase {
        SMotionTable table;
        std::string log;
    };
    const SCase cases[] = {
        {gap, notByOne},         {below, negative},    {laterBelow, negative},
        {noFrame, negative},     {backwards, notByOne},
    };
    for (const SCase& c : cases) {
        testsupport::CLogCapture log;
        CMainEXWithMotions ex({Motion("Before", 0, 2), c.table});
        CPartsMotionStore store;
        EXPECT_FALSE(LoadPartsMotions(store)) << c.table.name;
        EXPECT_EQ(log.All(), c.log + failed + c.table.name + "\n") << c.table.name;
        EXPECT_NE(store.Find("Before"), nullptr) << "motions loaded before stay: " << c.table.name;
        EXPECT_EQ(store.Find(c.table.name), nullptr) << c.table.name;
    }
}

// The start-up's loop over the motion tree visits each motion once: asked by
// position from the first child each time, 100,000 motions took 12 s.
TEST_F(PartsMotion, AManyMotionTreeIsWalkedOnce) {
    constexpr int32_t kMotions = 20000;
    std::vector<SMotionTable> motions(static_cast<size_t>(kMotions));
    for (int32_t i = 0; i < kMotions; ++i) {
        motions[size_t(i)].name = "m" + std::to_string(i);
        motions[size_t(i)].notATable = true;
    }
    CMainEXWithMotions ex(motions);
    CPartsMotionStore store;
    const uint64_t before = exfile::OrdinalVisits();
    ASSERT_TRUE(LoadPartsMotions(store));
    EXPECT_LE(exfile::OrdinalVisits() - before, uint64_t(kMotions));
    EXPECT_EQ(store.GetCount(), size_t(kMotions));
    EXPECT_NE(store.Find("m19999"), nullptr);
}

TEST_F(PartsMotion, NoTreeLoadsNothingAndNoMainFileFails) {
    {
        CMainEXWithMotions ex({});
        CPartsMotionStore store;
        EXPECT_TRUE(LoadPartsMotions(store));
        EXPECT_EQ(store.GetCount(), 0u);
    }
    CPartsMotionStore store;
    EXPECT_FALSE(LoadPartsMotions(store));
}

TEST_F(PartsMotion, ATimeAtAFrameRatePicksItsKey) {
    const CPartsMotion motion = Keys(8);
    struct SCase {
        int32_t elapsed;
        int32_t fps;
        int32_t key;
    };
    const SCase cases[] = {
        {100, 60, 6},        // 6.0 frames: key 6 unblended
        {0, 60, 0},
        {10000, 60, 7},      // past the end: the last key, not blended
        {117, 60, 7},        // 7.02: the last key has nothing to blend toward
        {500, 0, 0},         // no frame rate: the first key
        {INT32_MAX, INT32_MAX, 7},
    };
    for (const SCase& c : cases) {
        const auto comp = Make(5);
        motion.Apply(c.elapsed, c.fps, *comp);
        ExpectModelHoldsKey(comp->GetModel(), KeyAt(c.key),
                            std::to_string(c.elapsed) + " ms at " + std::to_string(c.fps));
    }
    // 1000 ms at 60 fps is frame 60 in single precision (59.99... in double).
    const CPartsMotion long_ = Keys(62);
    const auto comp = Make(6);
    long_.Apply(1000, 60, *comp);
    EXPECT_EQ(comp->GetModel().AreaX, KeyAt(60).AreaX);
    EXPECT_FLOAT_EQ(comp->GetModel().PosX, KeyAt(60).PosX);
}

TEST_F(PartsMotion, StartFrameShiftsTheKeys) {
    const CPartsMotion motion = Keys(3, 5);
    const auto c = Make(5);
    motion.Apply(100, 60, *c);  // frame 6: the second key
    ExpectModelHoldsKey(c->GetModel(), KeyAt(1), "frame 6 of a motion from 5");
    motion.Apply(0, 60, *c);  // frame 0, before the start: the first key
    ExpectModelHoldsKey(c->GetModel(), KeyAt(0), "frame 0 of a motion from 5");
}

TEST_F(PartsMotion, BetweenTwoKeysTheKeyBlendsByTheFraction) {
    const CPartsMotion motion = Keys(8);
    const auto c = Make(5);
    motion.Apply(110, 60, *c);
    const float t = 110.0f / (1000.0f / 60.0f) - 6.0f;
    ASSERT_NEAR(t, 0.6f, 1e-5f);
    const CGUIModel& m = c->GetModel();
    EXPECT_NEAR(m.PosX, 66.0f, 1e-3f);
    EXPECT_NEAR(m.AngleZ, 297.0f, 1e-3f);
    EXPECT_NEAR(m.ScaleX, 4.3f, 1e-5f);
    EXPECT_EQ(m.AreaX, 660);
    EXPECT_EQ(m.AreaWidth, 116);
    EXPECT_EQ(m.OriginY, -132);
    EXPECT_EQ(m.MulColorR, 117);  // 130 toward 110: 117.99999 in single precision, truncated
    EXPECT_EQ(m.AddColorB, 134);  // 140 toward 130
    EXPECT_EQ(m.Alpha, 166);
    // The mode fields step: key 6's until key 7 is reached.
    EXPECT_EQ(m.OriginType, KeyAt(6).OriginType);
    EXPECT_EQ(m.ReverseTB, KeyAt(6).ReverseTB != 0);
    EXPECT_FALSE(m.ReverseLR) << "0 toward 1 keeps 0";
    EXPECT_EQ(m.DrawFilterType, KeyAt(6).DrawFilterType);
    EXPECT_EQ(m.TextureFilterType, KeyAt(6).TextureFilterType);
    motion.Apply(117, 60, *c);
    EXPECT_TRUE(m.ReverseLR) << "the key that holds 1";
}

TEST_F(PartsMotion, InterpolatedIntegersTruncateTowardZero) {
    SMotionFrame a, b;
    a.AreaX = 0;
    b.AreaX = -10;
    a.Alpha = 0;
    b.Alpha = 10;
    a.OriginType = 3;
    b.OriginType = 9;
    const SMotionFrame key = InterpolateMotionFrame(a, b, 0.55f);
    EXPECT_EQ(key.AreaX, -5);
    EXPECT_EQ(key.Alpha, 5);
    EXPECT_EQ(key.OriginType, 3);
}

TEST_F(PartsMotion, KeysWriteClampedAlphaAndColoursAndLeaveTheRestAlone) {
    const auto c = Make(5);
    CGUIModel& m = c->GetModel();
    m.PosZ = 42;
    m.Show = false;
    m.ReservedA = 7;
    SMotionFrame key;
    key.Alpha = 300;
    key.MulColorR = 999;
    key.AddColorG = -4;
    key.OriginType = 0x105;
    ApplyMotionKey(key, *c);
    EXPECT_EQ(m.Alpha, 255);
    EXPECT_EQ(m.MulColorR, 255);
    EXPECT_EQ(m.AddColorG, 0);
    EXPECT_EQ(m.OriginType, 5) << "the low byte";
    key.Alpha = -5;
    ApplyMotionKey(key, *c);
    EXPECT_EQ(m.Alpha, 0);
    key.Alpha = 0;
    ApplyMotionKey(key, *c);
    EXPECT_EQ(m.Alpha, 0);
    EXPECT_EQ(m.PosZ, 42);
    EXPECT_FALSE(m.Show);
    EXPECT_EQ(m.ReservedA, 7);
}

TEST_F(PartsMotion, AMotionWithoutFramesChangesNothing) {
    const CPartsMotion empty;
    const auto c = Make(5);
    c->GetModel().PosX = 12.5f;
    c->GetModel().Alpha = 17;
    for (const int32_t fps : {0, 60}) empty.Apply(100, fps, *c);
    EXPECT_EQ(c->GetModel().PosX, 12.5f);
    EXPECT_EQ(c->GetModel().Alpha, 17);
}

// The engine reads the motions at start and applies them by name.
class PartsMotionEngine : public ::testing::Test {
protected:
    void SetUp() override { partstools::RegisterTestViewsForAllTypes(); }
    void TearDown() override { ResetViewTypes(); }
    CPartsTestHost host;
};

TEST_F(PartsMotionEngine, StartUpReadsTheMotionsAndApplyMotionUsesThem) {
    CMainEXWithMotions ex({Motion("Slide", 0, 8)});
    CGUIEngine engine;
    ASSERT_TRUE(engine.Init());
    engine.ApplyMotion(5, "Slide", 100, 60);
    ExpectModelHoldsKey(engine.GetComponent(5)->GetModel(), KeyAt(6), "Slide at 100 ms");
    engine.ApplyMotion(6, "Absent", 100, 60);
    EXPECT_EQ(engine.GetComponent(6)->GetModel().Alpha, 255) << "an unknown name changes nothing";
}

TEST_F(PartsMotionEngine, AMotionThatFailsStopsTheStartWithTheNotice) {
    SMotionTable gap = Motion("Gap", 5, 2);
    gap.rows[1].frame = 7;
    const std::vector<std::vector<SMotionTable>> tables = {{gap}};
    for (const bool withMainFile : {true, false}) {
        testsupport::CNoticeCapture notices;
        std::unique_ptr<CMainEXWithMotions> ex;
        if (withMainFile) ex = std::make_unique<CMainEXWithMotions>(tables[0]);
        CGUIEngine engine;
        EXPECT_FALSE(engine.Init());
        EXPECT_EQ(notices.Notices(), std::vector<std::string>{Cp("モーション数据の初始化に失敗しました")});
        EXPECT_EQ(host.CallbackCount(), 0u);
    }
}

}  // namespace
}  // namespace partstest
