// The first picture end to end: components of a registry map given CGs
// through the parts view's accessors (a QNT, PNGs with and without alpha,
// a PCF with margins, all in a generated CG archive), their draw states
// composed from their models, the views drawn and their sprites handed to
// the sprite engine, which draws the frame on a headless graphics engine;
// each part must show at its place in the frame read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "first_picture_scene.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts_frame_fixture.h"

namespace spritestest {
namespace {

class PartsFrameEndToEnd : public CPartsFrameTest {
protected:
    partstest::CMainEXFileScope mainEX;
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        StartCGs(CFirstPictureScene::Archive());
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        scene.shown.clear();
        map.reset();
        partsengine::ResetViewTypes();
        partsengine::SetAlphaClipperSourceFunction(nullptr);
        CPartsFrameTest::TearDown();
    }

    std::vector<uint8_t> Frame(const std::string& keepAs = "") {
        scene.HandOver();
        std::vector<uint8_t> frame = DrawFrame();
        if (!keepAs.empty()) KeepFrame(keepAs, frame);
        return frame;
    }
    static partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return CFirstPictureScene::View(c);
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    CFirstPictureScene scene{*map};
};

TEST_F(PartsFrameEndToEnd, PartsShowAtTheirPlaces) {
    TakeLog();
    ASSERT_TRUE(scene.Build());
    EXPECT_EQ(TakeLog(), "ＣＧ文件が存在しませんでした。【nothing】\n\n");
    const std::vector<uint8_t> frame = Frame("parts_first_picture");
    for (const SSceneProbe& p : CFirstPictureScene::Probes())
        EXPECT_TRUE(ColourNear(FramePixel(frame, p.x, p.y), p.colour)) << p.what;
}

TEST_F(PartsFrameEndToEnd, AChildThatCannotBeClickedShowsItsParentsState) {
    const auto parent = scene.Part(1, "white", 100, 100);
    const auto child = scene.Part(2, "white", 20, 20);
    ASSERT_TRUE(parent && child);
    ASSERT_TRUE(parent->AttachChild(2));
    parent->GetModel().AddChild(2);
    ASSERT_TRUE(View(child).SetCG("green", 0, 2));
    View(child).SetState(2);
    std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(ColourNear(FramePixel(frame, 125, 125), kSceneWhite));
    // Clickable, it keeps its own.
    child->GetModel().Clickable = true;
    View(child).SetState(2);
    frame = Frame();
    EXPECT_TRUE(ColourNear(FramePixel(frame, 125, 125), kSceneGreen));
}

// Only the shown state's picture is handed over; the hidden states' CG
// sprites come back as soon as their state shows, also when the state
// changes on a frame where nothing else did.
TEST_F(PartsFrameEndToEnd, OnlyTheShownStateIsHandedOverAndAStateChangeShowsAtOnce) {
    const auto part = scene.Part(1, "white", 100, 100);
    ASSERT_TRUE(part);
    ASSERT_TRUE(View(part).SetCG("green", 0, 2));
    ASSERT_TRUE(View(part).SetCG("pic", 0, 3));
    struct SCase {
        int32_t state;
        FrameRgba colour;
    };
    const SCase cases[] = {{1, kSceneWhite}, {2, kSceneGreen}, {3, kSceneCyan}, {3, kSceneCyan}, {1, kSceneWhite}};
    for (const SCase& c : cases) {
        View(part).SetState(c.state);
        scene.HandOver();
        EXPECT_EQ(Sprites().Renderer()->CurrentList().Sprites().size(), 1u) << c.state;
        const std::vector<uint8_t> frame = DrawFrame();
        EXPECT_TRUE(ColourNear(FramePixel(frame, 110, 110), c.colour)) << c.state;
    }
    // A slot given another kind between frames is handed over whole again.
    View(part).SetState(2);
    View(part).GetParts().PrepareSprite(partsengine::kConstructionSpriteKind, 2);
    scene.HandOver();
    const std::vector<uint8_t> frame = DrawFrame();
    EXPECT_TRUE(ColourNear(FramePixel(frame, 110, 110), kSceneWhite));
}

TEST_F(PartsFrameEndToEnd, APictureByNameShowsOnceDecoded) {
    const auto late = scene.Part(1, "", 300, 300);
    ASSERT_TRUE(View(late).SetCGByName("pic", 1));
    WaitForLoads();
    EXPECT_FALSE(View(late).IsSurfaceEmpty(1));
    // A decode still running when the picture was asked for shows from the
    // frame after it ends; one that had already ended (the worker won the
    // race) skips that picture's first hand-off once.
    std::vector<uint8_t> frame = Frame("parts_picture_by_name");
    if (!ColourNear(FramePixel(frame, 316, 316), kSceneCyan)) frame = Frame("parts_picture_by_name");
    EXPECT_TRUE(ColourNear(FramePixel(frame, 316, 316), kSceneCyan));
    EXPECT_EQ(View(late).GetWidth(1), 32);
}

TEST_F(PartsFrameEndToEnd, TheEnginesFrameShowsPartsMadeByNumber) {
    auto parts = std::make_unique<partsengine::CGUIEngine>();
    ASSERT_TRUE(parts->Init());
    const auto place = [&](int32_t number, const std::string& cg, float x, float y) {
        auto* view = static_cast<partsengine::CGUIPartsView*>(parts->GetPartsViewByNumber(number));
        EXPECT_TRUE(view && view->SetCG(cg, 0, 1)) << cg;
        partsengine::CGUIModel& model = parts->FindComponent(number)->GetModel();
        model.PosX = x;
        model.PosY = y;
        return &model;
    };
    place(5, "duo", 40, 40);
    place(7, "half", 200, 40)->PosZ = -1;
    place(6, "green", 200, 40)->AlphaClipper = 7;
    parts->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::vector<uint8_t> frame = DrawFrame();
    KeepFrame("parts_engine_frame", frame);
    EXPECT_TRUE(ColourNear(FramePixel(frame, 50, 56), kSceneRed));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 94, 56), kSceneBlue));
    EXPECT_FALSE(ColourNear(FramePixel(frame, 205, 50), kSceneBlack)) << "under the clipper's pixels";
    EXPECT_TRUE(ColourNear(FramePixel(frame, 230, 50), kSceneBlack)) << "masked by the clipper";
    parts.reset();
}

}  // namespace
}  // namespace spritestest
