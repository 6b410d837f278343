// The hit shapes of kinds 25 and 27 over a generated CG archive: sizes and
// area cuts, rectangle and quadrilateral hits (crossing corners, the window
// scale, a turned part), the CG's alpha as the shape, the save records,
// dumps and EX keys, the parts view's accessors, the part object's refit of
// a sized rectangle, and a layer of real parts views whose auxiliary root
// catches what no part does.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/input_controller.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "sprites_fixture.h"
#include "support/fake_main_system.h"
#include "tools/parts/detection_record_writer.h"
#include "tools/parts/part_record_writer.h"

namespace spritestest {
namespace {

using partsengine::CCGDetectionSprite;
using partsengine::CGUIComponent;
using partsengine::CGUIPartsView;
using partsengine::CRectangleDetectionSprite;
using partsengine::SDrawState;
using testsupport::Cp;

SDrawState DetectionStateAt(float x, float y, float angleZ = 0.0f, float scale = 1.0f) {
    SDrawState state;
    partsengine::SComposeValues v;
    v.x = x;
    v.y = y;
    v.angleZ = angleZ;
    v.scaleX = v.scaleY = scale;
    partsengine::ComposeDrawState(state, v);
    return state;
}

common::CEXTreeReader DetectionTree(const common::CInterfacePtr<IEXReader>& source, const char* name) {
    return common::CEXTreeReader(common::FindEXData(source, name));
}

class DetectionSpriteTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        // 40 x 20, opaque on its left half only.
        StartCGs({{"half.png", cgtools::WritePNG(MakePixels(40, 20,
                                                            [](int32_t x, int32_t) {
                                                                return std::array<uint8_t, 4>{
                                                                    9, 9, 9, uint8_t(x < 20 ? 255 : 0)};
                                                            }))},
                  {"square.png", cgtools::WritePNG(Solid(30, 30, {0, 0, 200, 255}))}});
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        map.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }

    std::shared_ptr<CGUIComponent> Make(int32_t number) { return map->GetOrCreateComponent(number); }
    static CGUIPartsView& View(const std::shared_ptr<CGUIComponent>& c) { return *c->ViewAs<CGUIPartsView>(); }
    common::CInterfacePtr<IEXReader> EX(const std::string& utf8) {
        m_exText = Cp(utf8);
        return exfile::CreateTextEXReader(m_exText.data(), m_exText.size());
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);

private:
    std::string m_exText;
};

TEST_F(DetectionSpriteTest, RectangleSizesAreCutByTheSurfaceArea) {
    CRectangleDetectionSprite sprite;
    sprite.SetRectangle(100, 40);
    EXPECT_EQ(sprite.GetWidth(), 100);
    EXPECT_EQ(sprite.GetHeight(), 40);
    struct SCase {
        common::CRect area;
        int32_t width, height;
    };
    const SCase cases[] = {
        {{10, 0, 50, 40}, 50, 40}, {{80, 0, 50, 40}, 20, 40}, {{-5, 30, 20, 20}, 20, 10},
        {{10, 0, 0, 40}, 100, 40},  // an area without width leaves the whole
        {{150, 0, 10, 10}, -50, 10},
    };
    for (const SCase& k : cases) {
        sprite.SetSurfaceArea(k.area.pos.x, k.area.pos.y, k.area.size.width, k.area.size.height);
        EXPECT_EQ(sprite.GetWidth(), k.width) << k.area.pos.x;
        EXPECT_EQ(sprite.GetHeight(), k.height) << k.area.pos.x;
    }
    // Setting the size keeps the area; the quadrilateral ignores it and
    // measures its corners.
    sprite.SetRectangle(100, 40);
    EXPECT_EQ(sprite.GetSurfaceArea(), common::CRect(150, 0, 10, 10));
    sprite.SetCorners(-3, 2, 10, -4, 0, 9, 12, 12);
    EXPECT_FALSE(sprite.IsRectangleMode());
    EXPECT_EQ(sprite.GetWidth(), 15);
    EXPECT_EQ(sprite.GetHeight(), 16);
    // Shows nothing, yet always counts as something to show.
    EXPECT_TRUE(sprite.HasSprite());
    EXPECT_FALSE(sprite.IsDirty());
    std::vector<dalvet::CSprite*> collected;
    sprite.CollectSprites(collected);
    EXPECT_TRUE(collected.empty());
}

TEST_F(DetectionSpriteTest, RectanglesHitWhereThePartsRectangleLies) {
    CRectangleDetectionSprite sprite;
    sprite.SetRectangle(100, 40);
    const SDrawState at = DetectionStateAt(100, 100);
    struct SCase {
        int32_t x, y;
        bool hit;
    };
    for (const SCase& k : {SCase{100, 100, true}, SCase{199, 139, true}, SCase{150, 141, false}, SCase{99, 120, false},
                           SCase{202, 120, false}})
        EXPECT_EQ(sprite.HitTest(k.x, k.y, at, false), k.hit) << k.x << "," << k.y;
    // A part scaled by 2 has its rectangle scaled too.
    EXPECT_TRUE(sprite.HitTest(290, 170, DetectionStateAt(100, 100, 0.0f, 2.0f), false));
    // The area cut is what is hit; nothing without width.
    sprite.SetSurfaceArea(80, 0, 50, 40);
    EXPECT_TRUE(sprite.HitTest(119, 120, at, false));
    EXPECT_FALSE(sprite.HitTest(125, 120, at, false));
    sprite.SetSurfaceArea(0, 0, 0, 0);
    sprite.SetRectangle(0, 40);
    EXPECT_FALSE(sprite.HitTest(100, 100, at, false));
}

TEST_F(DetectionSpriteTest, QuadrilateralsHitAroundTheProjectedOrigin) {
    CRectangleDetectionSprite sprite;
    sprite.SetCorners(0, 0, 10, 0, 0, 10, 10, 10);
    // The origin lands on (100, 100) once truncated, whatever the rounding of
    // the projection.
    const SDrawState at = DetectionStateAt(100.5f, 100.5f);
    struct SCase {
        int32_t x, y;
        bool hit;
    };
    for (const SCase& k : {SCase{105, 105, true}, SCase{110, 100, true}, SCase{111, 100, false},
                           SCase{100, 110, true}, SCase{99, 100, false}})
        EXPECT_EQ(sprite.HitTest(k.x, k.y, at, true), k.hit) << k.x << "," << k.y;
    // The part's turn and scale move only the origin: the shape stays.
    EXPECT_TRUE(sprite.HitTest(110, 110, DetectionStateAt(100.5f, 100.5f, 45.0f, 3.0f), false));
    EXPECT_FALSE(sprite.HitTest(111, 100, DetectionStateAt(100.5f, 100.5f, 45.0f, 3.0f), false));
    // Corners are scaled by the window scale.
    host.SetScale(0.5f);
    EXPECT_TRUE(sprite.HitTest(105, 105, at, false));
    EXPECT_FALSE(sprite.HitTest(106, 100, at, false));
    EXPECT_FALSE(sprite.HitTest(105, 106, at, false));
    host.SetScale(1.0f);
    // Crossing corners (top right given below bottom right): the union of
    // (top left, top right, bottom left) and (bottom left, top right, bottom
    // right).
    sprite.SetCorners(0, 0, 10, 10, 0, 10, 10, 0);
    for (const SCase& k : {SCase{101, 108, true}, SCase{109, 109, true}, SCase{109, 101, true},
                           SCase{103, 101, false}, SCase{105, 104, false}, SCase{100, 100, true}})
        EXPECT_EQ(sprite.HitTest(k.x, k.y, at, false), k.hit) << k.x << "," << k.y;
}

TEST_F(DetectionSpriteTest, RectangleRecordsRoundTripAndStopAtTheEnd) {
    CRectangleDetectionSprite sprite;
    sprite.SetCorners(1, 2, 3, 4, 5, 6, 7, 8);
    sprite.SetSurfaceArea(9, -10, 11, 12);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(sprite.Save(maker));
    partstools::SRectangleDetectionRecord spec;
    spec.rectangleMode = 0;
    spec.corners = {1, 2, 3, 4, 5, 6, 7, 8};
    spec.area = {9, -10, 11, 12};
    const std::vector<uint8_t> record = partstools::RectangleDetectionRecord(spec);
    EXPECT_EQ(maker.GetVector(), record);

    CRectangleDetectionSprite copy;
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    ASSERT_TRUE(copy.Load(48, reader, true));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_FALSE(copy.IsRectangleMode());
    EXPECT_EQ(copy.GetCorners()[3].y, 8.0f);
    EXPECT_EQ(copy.GetSurfaceArea(), common::CRect(9, -10, 11, 12));

    // Only the byte 1 is rectangle mode. A short record fails, keeping what
    // it read: here the mode and the first corner.
    spec.rectangleMode = 2;
    std::vector<uint8_t> cut = partstools::RectangleDetectionRecord(spec);
    cut.resize(1 + 8 + 2);
    CRectangleDetectionSprite partial;
    fileimage::CFileImageAnalyser shortReader(cut.data(), cut.size());
    EXPECT_FALSE(partial.Load(48, shortReader, false));
    EXPECT_FALSE(partial.IsRectangleMode());
    EXPECT_EQ(partial.GetCorners()[0].x, 1.0f);
    EXPECT_EQ(partial.GetCorners()[0].y, 2.0f);
    EXPECT_EQ(partial.GetCorners()[1].x, 0.0f);
    fileimage::CFileImageAnalyser empty(cut.data(), 0);
    EXPECT_FALSE(partial.Load(48, empty, false));
}

TEST_F(DetectionSpriteTest, RectangleDumpsAndEXKeys) {
    CRectangleDetectionSprite sprite;
    sprite.SetRectangle(100, 40);
    sprite.SetSurfaceArea(1, 2, 3, 4);
    std::string out;
    ASSERT_TRUE(sprite.DumpText("\t", out));
    EXPECT_EQ(out, Cp("\t矩形模式 = 1\r\n\t左上 = [0.000000, 0.000000]\r\n\t右上 = [100.000000, 0.000000]\r\n"
                      "\t左下 = [0.000000, 40.000000]\r\n\t右下 = [100.000000, 40.000000]\r\n"
                      "\tサーフェイス区域 = [1, 2, 3, 4]\r\n"));

    struct SCase {
        const char* text;
        bool rectangleMode;
        float topRightX, bottomLeftY;
        common::CRect area;
    };
    const SCase cases[] = {
        // Corners without the mode key: a quadrilateral.
        {"S\n* 左上 = [1.5, 2]\n* 右上 = [30, 0]\n* 左下 = [0, 20]\n", false, 30.0f, 20.0f, common::CRect()},
        {"S\n* 矩形模式 = 1\n* 右上 = [64, 0]\n* 左下 = [0, 32]\n* サーフェイス区域 = [1, 2, 3, 4]\n", true, 64.0f,
         32.0f, common::CRect(1, 2, 3, 4)},
        {"S\n* 矩形模式 = 2\n* 右上 = [7]\n", false, 7.0f, 0.0f, common::CRect()},
        {"S\n* 他 = 0\n", false, 0.0f, 0.0f, common::CRect()},
    };
    for (const SCase& k : cases) {
        const auto source = EX(k.text);
        ASSERT_TRUE(source.IsValid()) << k.text;
        ASSERT_TRUE(sprite.LoadEX(48, DetectionTree(source, "S"), false)) << k.text;
        EXPECT_EQ(sprite.IsRectangleMode(), k.rectangleMode) << k.text;
        EXPECT_EQ(sprite.GetCorners()[1].x, k.topRightX) << k.text;
        EXPECT_EQ(sprite.GetCorners()[2].y, k.bottomLeftY) << k.text;
        EXPECT_EQ(sprite.GetSurfaceArea(), k.area) << k.text;
    }
    const auto source = EX(cases[0].text);
    ASSERT_TRUE(sprite.LoadEX(48, DetectionTree(source, "S"), false));
    EXPECT_EQ(sprite.GetCorners()[0].x, 1.5f);
    out.clear();
    ASSERT_TRUE(sprite.DumpText("", out));
    EXPECT_NE(out.find(Cp("左上 = [1.500000, 2.000000]")), std::string::npos);
}

TEST_F(DetectionSpriteTest, ACGShapeHitsOnlyItsOpaquePixelsAndNeverShows) {
    CCGDetectionSprite sprite;
    EXPECT_TRUE(sprite.HasSprite());
    EXPECT_FALSE(sprite.HitTest(0, 0, DetectionStateAt(0, 0), true));  // no picture yet
    ASSERT_TRUE(sprite.SetCG("half"));
    EXPECT_EQ(sprite.GetWidth(), 40);
    EXPECT_EQ(sprite.GetHeight(), 20);
    const SDrawState at = DetectionStateAt(100, 50);
    struct SCase {
        int32_t x, y;
        bool hit;
    };
    // Whatever the flag says, the alpha decides.
    for (const bool flag : {false, true})
        for (const SCase& k : {SCase{100, 50, true}, SCase{119, 69, true}, SCase{120, 50, false},
                               SCase{139, 60, false}, SCase{99, 50, false}, SCase{110, 70, false}})
            EXPECT_EQ(sprite.HitTest(k.x, k.y, at, flag), k.hit) << k.x << "," << k.y << " " << flag;
    // The area moves the shape: from x 15 on, the opaque part is 5 wide.
    sprite.SetSurfaceArea(15, 0, 25, 20);
    EXPECT_EQ(sprite.GetWidth(), 25);
    EXPECT_TRUE(sprite.HitTest(104, 50, at, false));
    EXPECT_FALSE(sprite.HitTest(105, 50, at, false));
    // Never handed to the frame: nothing to collect.
    sprite.Update();
    std::vector<dalvet::CSprite*> collected;
    sprite.CollectSprites(collected);
    EXPECT_TRUE(collected.empty());
}

TEST_F(DetectionSpriteTest, ACGShapeKeepsNameAndPictureTogether) {
    CCGDetectionSprite sprite;
    ASSERT_TRUE(sprite.SetCG("square"));
    sprite.ClearDirty();
    // The same name loads nothing; the same area changes nothing.
    const auto shown = sprite.Surface().sprite;
    EXPECT_TRUE(sprite.SetCG("square"));
    EXPECT_EQ(sprite.Surface().sprite, shown);
    sprite.SetSurfaceArea(0, 0, 0, 0);
    EXPECT_FALSE(sprite.IsDirty());
    sprite.SetSurfaceArea(0, 0, 0, 1);
    EXPECT_TRUE(sprite.IsDirty());
    // A CG that cannot be loaded: false, the old name and picture stay.
    TakeLog();
    EXPECT_FALSE(sprite.SetCG("gone"));
    EXPECT_NE(TakeLog(), "");
    EXPECT_EQ(sprite.GetCGName(), "square");
    EXPECT_EQ(sprite.Surface().sprite, shown);
    EXPECT_TRUE(sprite.HitTest(5, 5, DetectionStateAt(0, 0), false));
    // An empty name drops the picture: nothing hits, still "shown".
    EXPECT_TRUE(sprite.SetCG(""));
    EXPECT_FALSE(sprite.HitTest(5, 5, DetectionStateAt(0, 0), false));
    EXPECT_TRUE(sprite.HasSprite());
}

TEST_F(DetectionSpriteTest, CGShapeRecordsDumpsAndEXKeys) {
    CCGDetectionSprite sprite;
    ASSERT_TRUE(sprite.SetCG("half"));
    sprite.SetSurfaceArea(1, 2, 3, 4);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(sprite.Save(maker));
    const std::vector<uint8_t> record = partstools::CGDetectionRecord("half", {1, 2, 3, 4});
    EXPECT_EQ(maker.GetVector(), record);

    CCGDetectionSprite copy;
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    ASSERT_TRUE(copy.Load(48, reader, false));
    EXPECT_EQ(copy.GetCGName(), "half");
    EXPECT_EQ(copy.GetSurfaceArea(), common::CRect(1, 2, 3, 4));
    EXPECT_EQ(copy.GetWidth(), 3);
    // A CG that is gone does not fail the record; a short record does.
    const std::vector<uint8_t> gone = partstools::CGDetectionRecord("gone", {5, 6, 7, 8});
    fileimage::CFileImageAnalyser goneReader(gone.data(), gone.size());
    EXPECT_TRUE(copy.Load(48, goneReader, false));
    EXPECT_EQ(copy.GetCGName(), "half");
    EXPECT_EQ(copy.GetSurfaceArea(), common::CRect(5, 6, 7, 8));
    TakeLog();
    for (const size_t cut : {size_t(0), size_t(4), record.size() - 1}) {
        fileimage::CFileImageAnalyser shortReader(record.data(), cut);
        EXPECT_FALSE(copy.Load(48, shortReader, false)) << cut;
    }

    std::string out;
    copy.SetCG("");
    ASSERT_TRUE(copy.SetCG("square"));
    ASSERT_TRUE(copy.DumpText("\t", out));
    EXPECT_EQ(out, Cp("\tＣＧ名 = \"square\"\r\n\tサーフェイス区域 = [5, 6, 7, 8]\r\n"));

    const auto source = EX("S\n* ＣＧ名 = \"half\"\n* サーフェイス区域 = [2, 0, 10, 20]\nT\n* ＣＧ名 = \"gone\"\n");
    ASSERT_TRUE(copy.LoadEX(48, DetectionTree(source, "S"), false));
    EXPECT_EQ(copy.GetCGName(), "half");
    EXPECT_EQ(copy.GetWidth(), 10);
    // Without an area the area becomes all 0; a CG that is gone is no error.
    EXPECT_TRUE(copy.LoadEX(48, DetectionTree(source, "T"), false));
    EXPECT_EQ(copy.GetCGName(), "half");
    EXPECT_EQ(copy.GetSurfaceArea(), common::CRect());
    TakeLog();
}

TEST_F(DetectionSpriteTest, TheViewsAccessorsMakeTheKindAndForwardToIt) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    ASSERT_TRUE(view.SetRectangleDetection(64, 32, 2));
    EXPECT_EQ(view.GetType(2), 25);
    EXPECT_EQ(view.GetWidth(2), 64);
    EXPECT_TRUE(view.SetRectangleDetectionCorners(1, 2, 3, 4, 5, 6, 7, 8, 2));
    EXPECT_EQ(view.GetRectangleDetectionCorners(2), (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Stored as given, negative values too.
    EXPECT_TRUE(view.SetRectangleDetectionSurfaceArea(-1, 2, -3, 4, 2));
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(view.GetRectangleDetectionSurfaceArea(x, y, w, h, 2));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(-1, 2, -3, 4));
    // Fractional corners read truncated.
    const auto source = EX("S\n* 左上 = [1.9, -2.9]\n");
    view.GetRectangleDetectionSprite(2)->LoadEX(48, DetectionTree(source, "S"), false);
    EXPECT_EQ(view.GetRectangleDetectionCorners(2)[0], 1);
    EXPECT_EQ(view.GetRectangleDetectionCorners(2)[1], -2);

    ASSERT_TRUE(view.SetCGDetection("half", 3));
    EXPECT_EQ(view.GetType(3), 27);
    EXPECT_EQ(view.GetCGDetectionName(3), "half");
    EXPECT_TRUE(view.SetCGDetectionSurfaceArea(0, 0, 10, 10, 3));
    EXPECT_TRUE(view.GetCGDetectionSurfaceArea(x, y, w, h, 3));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(0, 0, 10, 10));
    EXPECT_FALSE(view.SetCGDetection("gone", 3));
    TakeLog();
    // A getter of the other kind replaces the sprite with a fresh one.
    EXPECT_EQ(view.GetRectangleDetectionCorners(3), (std::array<int32_t, 8>{}));
    EXPECT_EQ(view.GetType(3), 25);
    // Outside the states nothing is made.
    EXPECT_FALSE(view.SetRectangleDetection(1, 1, 4));
    EXPECT_FALSE(view.SetCGDetection("half", -1));
    EXPECT_EQ(view.GetCGDetectionName(7), "");
    EXPECT_FALSE(view.GetCGDetectionSurfaceArea(x, y, w, h, 4));
}

TEST_F(DetectionSpriteTest, ThePartGrowsASizedRectangleWithItsPanel) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    ASSERT_TRUE(view.SetRectangleDetection(100, 40, 1));
    ASSERT_TRUE(view.SetRectangleDetectionCorners(0, 0, 5, 0, 0, 5, 5, 5, 2));
    CRectangleDetectionSprite& sized = *view.GetRectangleDetectionSprite(1);
    view.GetParts().Draw(*c, SDrawState(), 5, -3);
    EXPECT_TRUE(sized.IsRectangleMode());
    EXPECT_EQ(view.GetRectangleDetectionCorners(1), (std::array<int32_t, 8>{0, 0, 105, 0, 0, 37, 105, 37}));
    view.GetParts().Draw(*c, SDrawState(), 5, -3);
    EXPECT_EQ(sized.GetWidth(), 110);
    EXPECT_EQ(sized.GetHeight(), 34);
    // A quadrilateral keeps its corners.
    EXPECT_EQ(view.GetRectangleDetectionCorners(2), (std::array<int32_t, 8>{0, 0, 5, 0, 0, 5, 5, 5}));
    // A detection state is the shown state, with nothing to draw.
    EXPECT_EQ(view.GetParts().ResolveState(1), 1);
}

TEST_F(DetectionSpriteTest, PartRecordsCarryBothKinds) {
    const auto c = Make(1);
    CGUIPartsView& view = View(c);
    ASSERT_TRUE(view.SetRectangleDetectionCorners(1, 2, 3, 4, 5, 6, 7, 8, 1));
    ASSERT_TRUE(view.SetCGDetection("half", 2));
    ASSERT_TRUE(view.SetCGDetectionSurfaceArea(0, 0, 20, 20, 2));
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(view.GetParts().Save(maker));

    partstools::SPartRecordSpec spec;
    partstools::SRectangleDetectionRecord rectangle;
    rectangle.rectangleMode = 0;
    rectangle.corners = {1, 2, 3, 4, 5, 6, 7, 8};
    spec.slots[1].kind = 25;
    spec.slots[1].otherRecord = partstools::RectangleDetectionRecord(rectangle);
    spec.slots[2].kind = 27;
    spec.slots[2].otherRecord = partstools::CGDetectionRecord("half", {0, 0, 20, 20});
    EXPECT_EQ(maker.GetVector(), partstools::PartRecord(spec, 48));

    const auto copy = Make(2);
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    ASSERT_TRUE(View(copy).GetParts().Load(48, reader));
    EXPECT_EQ(View(copy).GetType(1), 25);
    EXPECT_EQ(View(copy).GetRectangleDetectionCorners(1)[7], 8);
    EXPECT_EQ(View(copy).GetCGDetectionName(2), "half");
    std::string out;
    EXPECT_TRUE(View(copy).DumpModel("", out, partsengine::SDumpContext{}));
    EXPECT_NE(out.find(Cp("组件类型 = \"ＣＧ判定组件\"")), std::string::npos);
    EXPECT_NE(out.find(Cp("*\t矩形模式 = 0")), std::string::npos);
}

// A layer of real parts views: the auxiliary root's state 1 is a rectangle
// of the picture, so that presses on empty space and drops there find it.
TEST_F(DetectionSpriteTest, TheAuxiliaryRootCoversThePictureAndCatchesWhatNoPartDoes) {
    for (const float scale : {1.0f, 0.5f}) {
        host.SetScale(scale);
        partsengine::CGUIMessageList list;
        auto stack = std::make_unique<partsengine::CGUIControllerStack>(&list, nullptr);
        partsengine::CGUIInputController& input = stack->GetBaseController()->GetInput();
        CGUIComponent& aux = *input.GetAuxRoot();
        auto& auxView = *aux.ViewAs<CGUIPartsView>();
        EXPECT_EQ(auxView.GetType(1), 25);
        EXPECT_EQ(auxView.GetWidth(1), 1280);
        EXPECT_EQ(auxView.GetHeight(1), 720);
        for (const auto& [x, y] : {std::pair{0, 0}, {1279, 719}, {640, 360}})
            EXPECT_TRUE(input.GetAuxController()->IsHit(x, y)) << x << "," << y << " " << scale;
        EXPECT_FALSE(input.GetAuxController()->IsHit(1281, 0));
        EXPECT_FALSE(input.GetAuxController()->IsHit(0, -1));

        // A dragged CG part let go over empty space lands on the auxiliary
        // root (end code 1).
        const auto part = stack->GetComponent(5);
        part->GetModel().Clickable = true;
        part->GetModel().Drag = true;
        part->GetModel().PosX = 10;
        part->GetModel().PosY = 10;
        ASSERT_TRUE(part->ViewAs<CGUIPartsView>()->SetCG("square", 0, 1));
        const auto frame = [&] {
            stack->UpdateAll(16, 16, partsengine::SMessageWindowState());
            list.MergeEnterList();
        };
        frame();
        stack->BeginInput();
        // Inside the part at both scales.
        host.input.x = 12;
        host.input.y = 12;
        frame();
        host.input.down[1] = true;
        frame();
        host.input.x = 400;
        frame();
        host.input.down[1] = false;
        frame();
        std::vector<std::string> dropped;
        for (const partsengine::CGUIMessage& m : list.GetList(partsengine::CGUIMessageList::kMainList)) {
            const std::string name = partsengine::GUIEventNames[m.Code];
            if (name != "Dragged" && name != "DragEnd") continue;
            std::string line = std::to_string(m.Number) + " " + name + "(";
            for (size_t i = 0; i < m.Variables.size(); ++i) line += (i ? "," : "") + m.Variables[i].ToText();
            dropped.push_back(line + ")");
        }
        // Events carry view coordinates.
        const std::string auxNumber = std::to_string(stack->GetCurrent()->GetAuxRoot()->GetNumber());
        const std::string at = std::to_string(int32_t(400 / scale)) + "," + std::to_string(int32_t(12 / scale));
        EXPECT_EQ(dropped, (std::vector<std::string>{"5 Dragged(" + auxNumber + "," + at + ")", "5 DragEnd(1,1)"}))
            << scale;
    }
    host.SetScale(1.0f);
}

}  // namespace
}  // namespace spritestest
