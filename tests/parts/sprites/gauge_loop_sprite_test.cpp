// The gauge sprites (kinds 22 and 23) and the loop CG sprite (kind 20) over
// generated CGs: the cut of a gauge and where it is placed, the loop's time
// steps, names from format patterns, sequences that fail to load or are too
// long, the save records, EX definitions and dumps, and the parts view's
// accessors of the three kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/parts_view.h"
#include "sprites_fixture.h"
#include "support/fake_main_system.h"
#include "tools/parts/gauge_record_writer.h"

namespace spritestest {
namespace {

using partsengine::CHGaugeSprite;
using partsengine::CLoopCGSprite;
using partsengine::CVGaugeSprite;
using partsengine::SDrawState;
using testsupport::Cp;
using CSpriteSurfacePtrs = std::vector<const partsengine::CSpriteSurface*>;

bool SameMatrix(const SDrawState& a, const SDrawState& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.Transform.Matrix.m[r][c] - b.Transform.Matrix.m[r][c]) > 1e-4f) return false;
    return true;
}

class GaugeLoopSpriteTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        if (HasFatalFailure()) return;
        // Frames 1 to 3 are 10, 20 and 30 pixels wide; "p%s" and "q" carry
        // the names that format patterns give.
        StartCGs({{"g200.png", cgtools::WritePNG(Solid(200, 20, {200, 30, 30, 255}))},
                  {"v100.png", cgtools::WritePNG(Solid(20, 100, {30, 200, 30, 255}))},
                  {"f1.png", cgtools::WritePNG(Solid(10, 8, {255, 0, 0, 255}))},
                  {"f2.png", cgtools::WritePNG(Solid(20, 8, {0, 255, 0, 255}))},
                  {"f3.png", cgtools::WritePNG(Solid(30, 8, {0, 0, 255, 255}))},
                  {"p%s.png", cgtools::WritePNG(Solid(7, 7, {9, 9, 9, 255}))},
                  {"q.png", cgtools::WritePNG(Solid(5, 5, {9, 9, 9, 255}))}});
    }
    void TearDown() override {
        hgauge.Reset();
        vgauge.Reset();
        loop.Reset();
        CSpritesFixture::TearDown();
    }

    template <class Sprite>
    static bool LoadRecord(Sprite& sprite, const std::vector<uint8_t>& bytes) {
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        return sprite.Load(48, reader, false);
    }
    template <class Sprite>
    static std::vector<uint8_t> SaveRecord(Sprite& sprite) {
        fileimage::CFileImageMaker maker;
        EXPECT_TRUE(sprite.Save(maker));
        return maker.GetVector();
    }
    template <class Sprite>
    static bool LoadText(Sprite& sprite, const std::string& utf8) {
        const std::string cp = Cp(utf8);
        const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
        return sprite.LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false);
    }
    // The steps, and the index after each.
    std::vector<int32_t> Steps(const std::vector<int32_t>& elapsed) {
        std::vector<int32_t> indices;
        for (const int32_t e : elapsed) {
            L().Advance(e);
            indices.push_back(L().GetCurrentIndex());
        }
        return indices;
    }

    CSpriteSurfacePtrs Pointers() {
        CSpriteSurfacePtrs pointers;
        for (const auto& frame : L().Frames()) pointers.push_back(frame.get());
        return pointers;
    }

    CHGaugeSprite& H() { return *hgauge.Get(); }
    CVGaugeSprite& V() { return *vgauge.Get(); }
    CLoopCGSprite& L() { return *loop.Get(); }

    common::CInterfacePtr<CHGaugeSprite> hgauge{new CHGaugeSprite};
    common::CInterfacePtr<CVGaugeSprite> vgauge{new CVGaugeSprite};
    common::CInterfacePtr<CLoopCGSprite> loop{new CLoopCGSprite};
};

TEST(GaugeCut, TruncatesClampsAndKeepsTheWholeWhereTheValueSaysNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SCase {
        int32_t length;
        float numerator, denominator;
        int32_t cut;
    };
    const SCase cases[] = {
        {100, 1, 3, 33},     {200, 30, 100, 60},  {100, -5, 100, 0},   {100, 150, 100, 100},
        {100, 5, 0, 100},    {100, 5, -2, 100},   {100, 100, 100, 100}, {100, 0, 100, 0},
        {100, nan, 100, 0},  {100, 5, nan, 100},  {100, inf, 100, 100}, {100, 5, inf, 0},
        // A product past the float range still gives the ratio's part.
        {200, 1.5e38f, 3e38f, 100},
    };
    for (const SCase& k : cases)
        EXPECT_EQ(partsengine::GaugeCutLength(k.length, k.numerator, k.denominator), k.cut)
            << k.length << " " << k.numerator << "/" << k.denominator;
}

TEST_F(GaugeLoopSpriteTest, GaugesShowTheCutWhereItStoodInTheFullPicture) {
    struct SCase {
        bool vertical, reverse;
        float numerator;
        // The show area, and the shift of the transform; hidden without size.
        common::CRect area;
        float dx, dy;
        bool visible;
    };
    const SCase cases[] = {
        {false, false, 30, {0, 0, 60, 20}, 0, 0, true},
        {false, true, 30, {140, 0, 60, 20}, 140, 0, true},
        {false, false, 150, {0, 0, 200, 20}, 0, 0, true},
        {false, false, -5, {0, 0, 0, 0}, 0, 0, false},
        {false, true, -5, {0, 0, 0, 0}, 200, 0, false},
        {true, false, 50, {0, 50, 20, 50}, 0, 50, true},
        {true, true, 50, {0, 0, 20, 50}, 0, 0, true},
        {true, false, 100, {0, 0, 20, 100}, 0, 0, true},
    };
    ASSERT_TRUE(H().SetCG("g200"));
    ASSERT_TRUE(V().SetCG("v100"));
    for (const SCase& k : cases) {
        CHGaugeSprite& g = k.vertical ? static_cast<CHGaugeSprite&>(V()) : H();
        g.SetValue(k.numerator, 100);
        g.SetReverse(k.reverse);
        SDrawState state;
        SDrawState expected;
        if (k.dx != 0 || k.dy != 0) expected.Translate(k.dx, k.dy);
        g.Draw(state);
        EXPECT_EQ(state.Visible, k.visible) << k.vertical << k.reverse << k.numerator;
        if (k.visible) {
            EXPECT_EQ(common::CRect(state.AreaX, state.AreaY, state.AreaWidth, state.AreaHeight), k.area)
                << k.vertical << k.reverse << k.numerator;
        }
        EXPECT_TRUE(SameMatrix(state, expected)) << k.vertical << k.reverse << k.numerator;
        // The size is the full rectangle's, whatever the value.
        EXPECT_EQ(g.GetWidth(), k.vertical ? 20 : 200);
        EXPECT_EQ(g.GetHeight(), k.vertical ? 100 : 20);
    }
    // An area cuts the full rectangle at the CG's edge; the cut is of what
    // it leaves.
    H().SetReverse(false);
    H().SetValue(50, 100);
    H().SetSurfaceArea(100, 0, 500, 20);
    EXPECT_EQ(H().GetWidth(), 100);
    SDrawState state;
    H().Draw(state);
    EXPECT_EQ(common::CRect(state.AreaX, state.AreaY, state.AreaWidth, state.AreaHeight),
              common::CRect(100, 0, 50, 20));
    // Without a CG nothing is placed.
    common::CInterfacePtr<CHGaugeSprite> empty(new CHGaugeSprite);
    SDrawState untouched;
    untouched.AreaX = 7;
    empty->Draw(untouched);
    EXPECT_EQ(untouched.AreaX, 7);
    EXPECT_TRUE(untouched.Visible);
    EXPECT_FALSE(empty->HitTest(0, 0, SDrawState(), false));
}

TEST_F(GaugeLoopSpriteTest, GaugeSettersMarkOnlyChanges) {
    ASSERT_TRUE(H().SetCG("g200"));
    const auto shown = H().Surface().sprite;
    H().ClearDirty();
    EXPECT_TRUE(H().SetCG("g200"));
    EXPECT_EQ(H().Surface().sprite, shown);
    EXPECT_FALSE(H().IsDirty());
    // A CG that is not there keeps the name and the picture.
    EXPECT_FALSE(H().SetCG("gone"));
    EXPECT_EQ(H().GetCGName(), "g200");
    EXPECT_EQ(H().Surface().sprite, shown);
    EXPECT_NE(TakeLog().find("gone"), std::string::npos);
    H().SetValue(100, 100);
    EXPECT_FALSE(H().IsDirty());
    H().SetValue(30, 100);
    EXPECT_TRUE(H().IsDirty());
    H().ClearDirty();
    H().SetValue(30, 100);
    EXPECT_FALSE(H().IsDirty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    H().SetValue(nan, 100);
    H().ClearDirty();
    H().SetValue(nan, 100);
    EXPECT_TRUE(H().IsDirty());
    H().ClearDirty();
    H().SetReverse(false);
    H().SetSurfaceArea(0, 0, 0, 0);
    EXPECT_FALSE(H().IsDirty());
    H().SetSurfaceArea(-1, 0, -5, 0);
    EXPECT_TRUE(H().IsDirty());
    EXPECT_EQ(H().GetSurfaceArea(), common::CRect(-1, 0, -5, 0));
}

TEST_F(GaugeLoopSpriteTest, GaugeRecordsRoundTripAndFailuresKeepWhatWasRead) {
    partstools::SGaugeRecordSpec spec;
    spec.cgName = "g200";
    spec.numerator = 12.5f;
    spec.denominator = 50.0f;
    spec.reverse = 1;
    spec.area = {1, 2, 30, 4};
    ASSERT_TRUE(LoadRecord(V(), partstools::GaugeSpriteRecord(spec)));
    EXPECT_EQ(V().GetNumerator(), 12.5f);
    EXPECT_EQ(V().GetDenominator(), 50.0f);
    EXPECT_TRUE(V().GetReverse());
    EXPECT_EQ(SaveRecord(V()), partstools::GaugeSpriteRecord(spec));
    // Only the byte 1 reads as reversed.
    spec.reverse = 2;
    ASSERT_TRUE(LoadRecord(V(), partstools::GaugeSpriteRecord(spec)));
    EXPECT_FALSE(V().GetReverse());
    // A CG that is gone fails after the area and the flag, before the value.
    spec.cgName = "gone";
    spec.reverse = 1;
    spec.numerator = 1;
    spec.area = {5, 5, 5, 5};
    EXPECT_FALSE(LoadRecord(V(), partstools::GaugeSpriteRecord(spec)));
    EXPECT_EQ(V().GetCGName(), "g200");
    EXPECT_TRUE(V().GetReverse());
    EXPECT_EQ(V().GetSurfaceArea(), common::CRect(5, 5, 5, 5));
    EXPECT_EQ(V().GetNumerator(), 12.5f);
    TakeLog();
    // Every cut record fails.
    spec.cgName = "g200";
    const std::vector<uint8_t> full = partstools::GaugeSpriteRecord(spec);
    for (size_t n = 0; n < full.size(); ++n)
        EXPECT_FALSE(LoadRecord(H(), std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(n)))) << n;
}

TEST_F(GaugeLoopSpriteTest, GaugeEXAndDump) {
    ASSERT_TRUE(LoadText(H(), "S\n*\tＣＧ名 = \"g200\"\n*\t分子 = 30\n*\t反转 = 5\n*\tサーフェイス区域 = [0, 0, 150]\n"));
    EXPECT_EQ(H().GetCGName(), "g200");
    EXPECT_TRUE(H().GetReverse());
    // Without a denominator it is 0, so the gauge shows full.
    EXPECT_EQ(H().GetDenominator(), 0.0f);
    EXPECT_EQ(H().GetSurfaceArea(), common::CRect(0, 0, 150, 0));
    std::string dump;
    ASSERT_TRUE(H().DumpText("\t", dump));
    EXPECT_EQ(dump, Cp("\tＣＧ名 = \"g200\"\r\n\t分母 = 0.000000\r\n\t分子 = 30.000000\r\n\t反转 = 1\r\n"
                       "\tサーフェイス区域 = [0, 0, 150, 0]\r\n"));
    // A CG that cannot be found does not stop the definition.
    EXPECT_TRUE(LoadText(H(), "S\n*\tＣＧ名 = \"gone\"\n*\t分母 = 4\n"));
    EXPECT_EQ(H().GetCGName(), "g200");
    EXPECT_EQ(H().GetDenominator(), 4.0f);
    EXPECT_FALSE(H().GetReverse());
    EXPECT_EQ(H().GetSurfaceArea(), common::CRect());
    TakeLog();
}

TEST_F(GaugeLoopSpriteTest, LoopStepsCarryTimeAndDropTheFirstStep) {
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 100));
    ASSERT_EQ(L().Frames().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(L().Frames()[i]->GetWidth(), int32_t(10 * (i + 1))) << i;
    EXPECT_EQ(Steps({0, 150, 150, 150, 50}), (std::vector<int32_t>{0, 1, 0, 1, 2}));
    // The size and scale follow the current picture.
    EXPECT_EQ(L().GetWidth(), 30);
    EXPECT_EQ(L().GetHeight(), 8);
    // The same values reload nothing but start again at the first picture.
    const CSpriteSurfacePtrs before = Pointers();
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 100));
    EXPECT_EQ(Pointers(), before);
    EXPECT_EQ(Steps({1000, 1000}), (std::vector<int32_t>{0, 1}));
    // Switching to the state keeps the picture and drops the next step.
    L().Restart();
    EXPECT_EQ(Steps({500, 100}), (std::vector<int32_t>{1, 2}));
    // A negative step changes nothing, not even the dropped step.
    L().Restart();
    EXPECT_EQ(Steps({-50, 100, 100}), (std::vector<int32_t>{2, 2, 0}));
    // A huge step wraps without overflowing the carried time.
    EXPECT_EQ(Steps({std::numeric_limits<int32_t>::max()}).back(), int32_t((0 + 2147483647 / 100) % 3));
    // No time per picture freezes the sequence on its first picture.
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 0));
    EXPECT_EQ(Steps({0, 500, 500}), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(GaugeLoopSpriteTest, LoopDrawShowsOnlyTheCurrentPictureInTheArea) {
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 100));
    L().SetSurfaceArea(2, 0, 5, 5);
    L().Advance(0);
    L().Advance(100);
    SDrawState state;
    L().Draw(state);
    EXPECT_EQ(common::CRect(state.AreaX, state.AreaY, state.AreaWidth, state.AreaHeight), common::CRect(2, 0, 5, 5));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(L().Frames()[i]->shown, i == 1) << i;
        EXPECT_EQ(L().Frames()[i]->sprite->Shown(), i == 1 ? 1 : 0) << i;
    }
    EXPECT_EQ(L().GetWidth(), 5);
    std::vector<dalvet::CSprite*> list;
    L().CollectSprites(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], L().Frames()[2]->sprite.get());
    // Suspension reaches every picture, and pictures loaded later.
    L().SuspendTexture();
    ASSERT_TRUE(L().SetLoopCG("f%d", 2, 2, 100));
    for (const auto& frame : L().Frames()) EXPECT_TRUE(frame->textureSuspended);
    L().ResumeTexture();
    for (const auto& frame : L().Frames()) EXPECT_FALSE(frame->textureSuspended);
    // An empty sequence has nothing to show or hit.
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 0, 100));
    EXPECT_FALSE(L().HasSprite());
    EXPECT_FALSE(L().HitTest(0, 0, SDrawState(), false));
    EXPECT_EQ(L().GetWidth(), 0);
    EXPECT_EQ(L().GetScaleX(), 1.0f);
}

// The corners a picture's sprite was last placed at.
std::vector<float> Corners(const partsengine::CSpriteSurface& frame) {
    std::vector<float> corners;
    for (int32_t k = 0; k < 4; ++k) {
        const auto& c = frame.sprite->ProjectedCorner(k);
        corners.insert(corners.end(), {c.x, c.y, c.z, c.w});
    }
    return corners;
}

SDrawState StateAt(float x, float y) {
    SDrawState state;
    state.Translate(x, y);
    return state;
}

// A frame of a long sequence places only the picture it shows; what it
// shows, and what a listing of the sprites reads, are what placing every
// picture from the frame's state gives.
TEST_F(GaugeLoopSpriteTest, AFramePlacesOnlyTheShownPictureAndShowsWhatAWholePlacementShows) {
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 100));
    L().SetSurfaceArea(1, 0, 6, 6);
    struct SStep {
        int32_t elapsed;
        float x, y;
    };
    // The first step is dropped; then pictures 1, 2, 2 (not moved), 0 and 1.
    const SStep steps[] = {{0, 10, 20}, {100, 40, 20}, {100, 40, 60}, {0, 40, 60}, {100, 5, 5}, {100, 7, 9}};
    std::vector<std::vector<float>> firstPlaced;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const SStep& k = steps[i];
        L().Advance(k.elapsed);
        SDrawState state = StateAt(k.x, k.y);
        L().Draw(state);
        // The whole placement: a fresh sequence at the same picture, drawn once.
        common::CInterfacePtr<CLoopCGSprite> whole(new CLoopCGSprite);
        ASSERT_TRUE(whole->SetLoopCG("f%d", 1, 3, 100));
        whole->SetSurfaceArea(1, 0, 6, 6);
        whole->Advance(0);
        whole->Advance(100 * L().GetCurrentIndex());
        ASSERT_EQ(whole->GetCurrentIndex(), L().GetCurrentIndex());
        SDrawState same = StateAt(k.x, k.y);
        whole->Draw(same);
        const size_t shown = size_t(L().GetCurrentIndex());
        for (size_t f = 0; f < 3; ++f) {
            EXPECT_EQ(L().Frames()[f]->shown, whole->Frames()[f]->shown) << i << " " << f;
            EXPECT_EQ(L().Frames()[f]->sprite->Shown(), whole->Frames()[f]->sprite->Shown()) << i << " " << f;
        }
        EXPECT_EQ(Corners(*L().Frames()[shown]), Corners(*whole->Frames()[shown])) << i;
        if (i == 0) {
            for (const auto& frame : L().Frames()) firstPlaced.push_back(Corners(*frame));
            continue;
        }
        // Picture 0 is hidden from the second step to the fifth and stays
        // where the first frame placed it.
        if (i < 4) EXPECT_EQ(Corners(*L().Frames()[0]), firstPlaced[0]) << i;
        // A listing places the others as the whole placement did.
        std::vector<dalvet::CSprite*> list;
        L().CollectSprites(list);
        ASSERT_EQ(list.size(), 3u);
        for (size_t f = 0; f < 3; ++f) {
            EXPECT_EQ(list[f], L().Frames()[f]->sprite.get());
            EXPECT_EQ(Corners(*L().Frames()[f]), Corners(*whole->Frames()[f])) << i << " " << f;
            EXPECT_EQ(L().Frames()[f]->sprite->Shown(), whole->Frames()[f]->sprite->Shown()) << i << " " << f;
        }
        if (i < 4) firstPlaced[0] = Corners(*L().Frames()[0]);
    }
    // The mip-map setting asked at every frame reaches every picture of a
    // sequence loaded since.
    L().SetMipmap(true);
    ASSERT_TRUE(L().SetLoopCG("f%d", 2, 2, 100));
    L().SetMipmap(true);
    for (const auto& frame : L().Frames()) EXPECT_EQ(frame->sprite->MipMap(), 1);
    L().SetMipmap(false);
    for (const auto& frame : L().Frames()) EXPECT_EQ(frame->sprite->MipMap(), 0);
}

TEST_F(GaugeLoopSpriteTest, LoopNamesComeOnlyFromTheFormatter) {
    struct SCase {
        const char* pattern;
        int32_t width;
    };
    // "%s" with a number stays as written; "%n" writes nothing.
    const SCase cases[] = {{"p%s", 7}, {"q%n", 5}, {"f%i", 10}};
    for (const SCase& k : cases) {
        ASSERT_TRUE(L().SetLoopCG(k.pattern, 1, 2, 100)) << k.pattern;
        ASSERT_EQ(L().Frames().size(), 2u);
        EXPECT_EQ(L().Frames()[0]->GetWidth(), k.width) << k.pattern;
    }
    EXPECT_EQ(L().Frames()[1]->GetWidth(), 20);
}

TEST_F(GaugeLoopSpriteTest, AFailedSequenceLeavesTheOldOneWhole) {
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 100));
    EXPECT_EQ(Steps({0, 100}), (std::vector<int32_t>{0, 1}));
    const CSpriteSurfacePtrs before = Pointers();
    // Picture 4 is missing; a count past the limit loads nothing at all; the
    // numbers of the last may pass the int32 range.
    struct SCase {
        const char* pattern;
        int32_t first, count;
        const char* logged;
    };
    const SCase cases[] = {{"f%d", 2, 3, "f4"},
                           {"f%d", 1, 10001, "10001"},
                           {"f%d", 1, std::numeric_limits<int32_t>::max(), "2147483647"},
                           {"f%d", std::numeric_limits<int32_t>::max(), 2, "f2147483647"}};
    for (const SCase& k : cases) {
        EXPECT_FALSE(L().SetLoopCG(k.pattern, k.first, k.count, 50)) << k.logged;
        EXPECT_EQ(Pointers(), before) << k.logged;
        EXPECT_EQ(L().GetFirst(), 1);
        EXPECT_EQ(L().GetCount(), 3);
        EXPECT_EQ(L().GetMilliseconds(), 100);
        EXPECT_EQ(L().GetCurrentIndex(), 1);
        EXPECT_NE(TakeLog().find(k.logged), std::string::npos) << k.logged;
    }
    // The timing went on as it was: no step is dropped.
    EXPECT_EQ(Steps({100}), (std::vector<int32_t>{2}));
    // The limit itself is allowed (the same missing CG stops it early).
    EXPECT_FALSE(L().SetLoopCG("gone%d", 1, 10000, 50));
    EXPECT_EQ(TakeLog().find("10000 pictures"), std::string::npos);
}

// A script may set its sequence at every frame: one refused for its count is
// told once until another is asked or a sequence loads.
TEST_F(GaugeLoopSpriteTest, ASequenceRefusedForItsCountIsToldOnceUntilAnotherIsAsked) {
    const auto lines = [&] {
        const std::string log = TakeLog();
        size_t n = 0;
        for (size_t at = log.find("pictures are more than"); at != std::string::npos;
             at = log.find("pictures are more than", at + 1))
            ++n;
        return n;
    };
    TakeLog();
    for (int frame = 0; frame < 8; ++frame) EXPECT_FALSE(L().SetLoopCG("f%d", 1, 10001, 50));
    EXPECT_EQ(lines(), 1u);
    for (int frame = 0; frame < 8; ++frame) EXPECT_FALSE(L().SetLoopCG("f%d", 1, 10002 + frame % 2, 50));
    EXPECT_EQ(lines(), 8u);
    ASSERT_TRUE(L().SetLoopCG("f%d", 1, 3, 100));
    for (int frame = 0; frame < 8; ++frame) EXPECT_FALSE(L().SetLoopCG("f%d", 1, 10003, 50));
    EXPECT_EQ(lines(), 1u);
}

// A loop CG record of a few dozen bytes names up to 10,000 pictures: a GUI
// state load charges them before any is loaded, as its writer counted them,
// their sprites first and then each of the game's CGs they show, and
// refuses the record one byte short of either.
TEST_F(GaugeLoopSpriteTest, ALoopRecordLoadsWithinItsChargeAndIsRefusedOneByteShort) {
    for (const int32_t count : {3, 2, 1}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(L().SetLoopCG("f%d", 1, count, 100));
        std::vector<uint8_t> record;
        int64_t charge = 0;
        {
            const partsengine::CStateChargeScope counting;
            record = SaveRecord(L());
            charge = counting.Total();
        }
        const int64_t sprites = count * partsengine::kLoopCGPictureCharge;
        int64_t cgs = 0;
        for (int32_t n = 1; n <= count; ++n) cgs += partsengine::ShownCGCharge(common::Format("f%d", n));
        EXPECT_GT(cgs, 0);
        EXPECT_EQ(charge, sprites + cgs);
        const std::string spritesLine = common::Format("loop CG sprite record: %d pictures refused", count);
        const std::string lastLine = common::Format("loop CG sprite record: f%d refused", count);
        for (const int64_t limit : {charge, charge - 1, sprites - 1}) {
            SCOPED_TRACE(limit);
            const common::CInterfacePtr<CLoopCGSprite> loaded{new CLoopCGSprite};
            const partsengine::CStateChargeScope scope(limit);
            EXPECT_EQ(LoadRecord(*loaded.Get(), record), limit == charge);
            EXPECT_EQ(loaded->GetCount(), limit == charge ? count : 0);
            const std::string log = TakeLog();
            if (limit == charge)
                EXPECT_EQ(log, "");
            else
                EXPECT_EQ(log.rfind(limit < sprites ? spritesLine : lastLine, 0), 0u) << log;
        }
    }
}

TEST_F(GaugeLoopSpriteTest, LoopRecordsEXAndDump) {
    partstools::SLoopCGRecordSpec spec;
    spec.pattern = "f%d";
    spec.first = 2;
    spec.count = 2;
    spec.milliseconds = 40;
    spec.area = {-1, 0, 3, -4};
    ASSERT_TRUE(LoadRecord(L(), partstools::LoopCGSpriteRecord(spec)));
    EXPECT_EQ(L().Frames().size(), 2u);
    EXPECT_EQ(L().GetSurfaceArea(), common::CRect(-1, 0, 3, -4));
    EXPECT_EQ(SaveRecord(L()), partstools::LoopCGSpriteRecord(spec));
    // A record the CGs do not satisfy fails and keeps the loaded sequence.
    spec.count = 5;
    EXPECT_FALSE(LoadRecord(L(), partstools::LoopCGSpriteRecord(spec)));
    EXPECT_EQ(L().GetCount(), 2);
    TakeLog();
    const std::vector<uint8_t> full = partstools::LoopCGSpriteRecord(spec);
    for (size_t n = 0; n < full.size(); ++n)
        EXPECT_FALSE(LoadRecord(L(), std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(n)))) << n;
    // A suspended load suspends the pictures it makes.
    spec.count = 1;
    const std::vector<uint8_t> one = partstools::LoopCGSpriteRecord(spec);
    fileimage::CFileImageAnalyser oneReader(one.data(), one.size());
    ASSERT_TRUE(L().Load(48, oneReader, true));
    EXPECT_TRUE(L().Frames()[0]->textureSuspended);

    ASSERT_TRUE(LoadText(L(), "S\n*\tＣＧ名 = \"f%d\"\n*\t开始编号 = 1\n*\t张数 = 3\n*\t显示ミリ秒 = 70\n"
                              "*\tサーフェイス区域 = [1, 2]\n"));
    EXPECT_EQ(L().Frames().size(), 3u);
    EXPECT_FALSE(L().Frames()[0]->textureSuspended);
    std::string dump;
    ASSERT_TRUE(L().DumpText("", dump));
    EXPECT_EQ(dump, Cp("ＣＧ名 = \"f%d\"\r\n开始编号 = 1\r\n张数 = 3\r\n显示ミリ秒 = 70\r\n"
                       "サーフェイス区域 = [1, 2, 0, 0]\r\n"));
    // A sequence that cannot load does not stop the definition.
    EXPECT_TRUE(LoadText(L(), "S\n*\tＣＧ名 = \"gone%d\"\n*\t张数 = 3\n"));
    EXPECT_EQ(L().GetPattern(), "f%d");
    EXPECT_EQ(L().GetSurfaceArea(), common::CRect());
    TakeLog();
}

class GaugeLoopViewTest : public GaugeLoopSpriteTest {
protected:
    void SetUp() override {
        GaugeLoopSpriteTest::SetUp();
        if (HasFatalFailure()) return;
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        map.reset();
        partsengine::ResetViewTypes();
        GaugeLoopSpriteTest::TearDown();
    }
    std::shared_ptr<partsengine::CGUIComponent> Make(int32_t number) { return map->GetOrCreateComponent(number); }
    static partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return *c->ViewAs<partsengine::CGUIPartsView>();
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
};

TEST_F(GaugeLoopViewTest, AccessorsPrepareTheirKindAndForward) {
    const auto c = Make(1);
    partsengine::CGUIPartsView& v = View(c);
    ASSERT_TRUE(v.SetHGaugeCG("g200", 1));
    EXPECT_EQ(v.GetType(1), 22);
    EXPECT_TRUE(v.SetHGaugeValue(30, 100, 1));
    EXPECT_TRUE(v.SetHGaugeReverse(true, 1));
    EXPECT_FALSE(v.SetHGaugeReverse(false, 1));
    EXPECT_TRUE(v.SetHGaugeSurfaceArea(-1, 2, 3, 4, 1));
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(v.GetHGaugeSurfaceArea(x, y, w, h, 1));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(-1, 2, 3, 4));
    EXPECT_EQ(v.GetHGaugeCGName(1), "g200");
    // The vertical accessors turn the state into a fresh vertical gauge.
    EXPECT_EQ(v.GetVGaugeCGName(1), "");
    EXPECT_EQ(v.GetType(1), 23);
    EXPECT_FALSE(v.SetVGaugeCG("gone", 1));
    TakeLog();
    ASSERT_TRUE(v.SetVGaugeCG("v100", 2));
    EXPECT_TRUE(v.SetVGaugeReverse(true, 2));
    EXPECT_TRUE(v.GetVGaugeReverse(2));
    EXPECT_EQ(v.GetHeight(2), 100);

    ASSERT_TRUE(v.SetLoopCG("f%d", 1, 3, 100, 3));
    EXPECT_EQ(v.GetType(3), 20);
    EXPECT_EQ(v.GetLoopCGName(3), "f%d");
    EXPECT_EQ(v.GetLoopCGStart(3), 1);
    EXPECT_EQ(v.GetLoopCGCount(3), 3);
    EXPECT_EQ(v.GetLoopCGTime(3), 100);
    // The loop's area is stored even with a negative width.
    EXPECT_TRUE(v.SetLoopCGSurfaceArea(0, 0, -5, 3, 3));
    EXPECT_TRUE(v.GetLoopCGSurfaceArea(x, y, w, h, 3));
    EXPECT_EQ(w, -5);
    // States outside the slots reach nothing.
    EXPECT_FALSE(v.SetLoopCG("f%d", 1, 3, 100, 4));
    EXPECT_FALSE(v.SetHGaugeCG("g200", -1));
    EXPECT_EQ(v.GetLoopCGCount(9), 0);
    EXPECT_FALSE(v.GetVGaugeSurfaceArea(x, y, w, h, 4));
    // The view's time steps the loop of every state.
    v.Update(0, c->GetDrawState(), 0, 0);
    v.Update(250, c->GetDrawState(), 0, 0);
    EXPECT_EQ(static_cast<CLoopCGSprite*>(v.GetParts().GetSprite(3))->GetCurrentIndex(), 2);
}

TEST_F(GaugeLoopViewTest, PartsWithGaugesAndLoopsSaveLoadAndDump) {
    const auto c = Make(1);
    partsengine::CGUIPartsView& v = View(c);
    ASSERT_TRUE(v.SetHGaugeCG("g200", 1));
    v.SetHGaugeValue(25, 50, 1);
    ASSERT_TRUE(v.SetVGaugeCG("v100", 2));
    ASSERT_TRUE(v.SetLoopCG("f%d", 1, 2, 30, 3));
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(v.GetParts().Save(maker));
    const std::vector<uint8_t> image = maker.GetVector();
    const auto d = Make(2);
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(View(d).GetParts().Load(48, reader));
    EXPECT_EQ(View(d).GetType(1), 22);
    EXPECT_EQ(View(d).GetType(2), 23);
    EXPECT_EQ(View(d).GetType(3), 20);
    EXPECT_EQ(static_cast<CHGaugeSprite*>(View(d).GetParts().GetSprite(1))->GetNumerator(), 25.0f);
    EXPECT_EQ(View(d).GetLoopCGCount(3), 2);
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(View(d).GetParts().Save(again));
    EXPECT_EQ(again.GetVector(), image);
    std::string out;
    ASSERT_TRUE(View(d).DumpModel("", out, partsengine::SDumpContext{}));
    for (const char* line : {"组件类型 = \"横进度槽组件\"", "组件类型 = \"縦进度槽组件\"", "组件类型 = \"循环ＣＧ组件\"",
                             "分子 = 25.000000", "张数 = 2"})
        EXPECT_NE(out.find(Cp(line)), std::string::npos) << line;
}

}  // namespace
}  // namespace spritestest
