// The first picture end to end: components of a registry map given CGs
// through the parts view's accessors (a QNT, PNGs with and without alpha,
// a PCF with margins, all in a generated CG archive), their draw states
// composed from their models, the views drawn and their sprites handed to
// the sprite engine, which draws the frame on a headless graphics engine;
// each part must show at its place in the frame read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts_frame_fixture.h"

namespace spritestest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIPartsView;

constexpr FrameRgba kRed{220, 20, 20, 255};
constexpr FrameRgba kBlue{20, 20, 220, 255};
constexpr FrameRgba kGreen{20, 220, 20, 255};
constexpr FrameRgba kWhite{250, 250, 250, 255};
constexpr FrameRgba kBlack{0, 0, 0, 255};

cgtools::SPixels FrameE2eDuo(int32_t width, int32_t height, bool leftRight) {
    return MakePixels(width, height, [=](int32_t x, int32_t y) {
        const bool first = leftRight ? x < width / 2 : y < height / 2;
        return first ? kRed : kBlue;
    });
}

class PartsFrameEndToEnd : public CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        const cgtools::SPixels bands = MakePixels(64, 32, [](int32_t x, int32_t) {
            const FrameRgba colours[] = {kRed, kGreen, kBlue, kWhite};
            return colours[x / 16];
        });
        const cgtools::SPixels halfAlpha =
            MakePixels(40, 20, [](int32_t x, int32_t) { return FrameRgba{200, 10, 10, uint8_t(x < 20 ? 255 : 0)}; });
        StartCGs({{"duo.png", cgtools::WritePNG(FrameE2eDuo(64, 32, true))},
                  {"tb.png", cgtools::WritePNG(FrameE2eDuo(32, 64, false))},
                  {"bands.png", cgtools::WritePNG(bands)},
                  {"white.png", cgtools::WritePNG(Solid(32, 32, kWhite))},
                  {"green.png", cgtools::WritePNG(Solid(40, 20, kGreen))},
                  {"half.png", cgtools::WritePNG(halfAlpha)},
                  {"glass.png", cgtools::WritePNG(Solid(32, 32, {250, 250, 250, 128}))},
                  {"pic.qnt", cgtools::WriteQNT(Solid(32, 32, {20, 220, 220, 255}))},
                  {"framed", PaddedCG("framed", 100, 50, 3, 1, 2, 2, Solid(95, 47, {230, 230, 20, 255}))}});
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        shown.clear();
        map.reset();
        partsengine::ResetViewTypes();
        partsengine::SetAlphaClipperSourceFunction(nullptr);
        CPartsFrameTest::TearDown();
    }

    // A part with the CG at (x, y), drawn in the order made.
    std::shared_ptr<CGUIComponent> Part(int32_t number, const std::string& cg, float x, float y, int32_t origin = 1) {
        auto c = map->GetOrCreateComponent(number);
        c->GetModel().PosX = x;
        c->GetModel().PosY = y;
        c->GetModel().OriginType = uint8_t(origin);
        if (!cg.empty()) {
            EXPECT_TRUE(View(c).SetCG(cg, 0, 1)) << cg;
        }
        shown.push_back(c);
        return c;
    }
    static CGUIPartsView& View(const std::shared_ptr<CGUIComponent>& c) { return *c->ViewAs<CGUIPartsView>(); }

    // The draw state from the parent's and the model, as the component
    // update composes it (the parts of it these parts use).
    static void Compose(CGUIComponent& c) {
        const partsengine::CGUIModel& m = c.GetModel();
        const std::shared_ptr<CGUIComponent> parent = c.GetParent();
        partsengine::SDrawState state = parent ? parent->GetDrawState() : partsengine::SDrawState{};
        partsengine::SComposeValues v;
        v.x = m.PosX;
        v.y = m.PosY;
        v.originType = m.OriginType;
        v.reverseLR = m.ReverseLR;
        v.reverseTB = m.ReverseTB;
        v.angleZ = m.AngleZ;
        v.alpha = m.Alpha;
        v.mulColorR = m.MulColorR;
        v.mulColorG = m.MulColorG;
        v.mulColorB = m.MulColorB;
        v.visible = m.Show;
        std::shared_ptr<CGUIComponent> clipper;
        if (m.AlphaClipper) clipper = c.GetMap()->GetOrCreateComponent(m.AlphaClipper);
        partsengine::ComposeDrawState(state, v, clipper);
        if (m.ClipEnable) state.IntersectClip(common::CRect(m.ClipX, m.ClipY, m.ClipWidth, m.ClipHeight));
        c.GetDrawState() = state;
    }

    // One frame of the shown parts, in order.
    std::vector<uint8_t> Frame(const std::string& keepAs = "") {
        for (const auto& c : shown) {
            Compose(*c);
            c->GetView()->Update(16, c->GetDrawState(), 0, 0);
        }
        std::vector<partsengine::CLLParts*> none;
        for (const auto& c : shown) c->GetView()->CollectParts(none, false);
        std::vector<uint8_t> frame = DrawFrame();
        if (!keepAs.empty()) KeepFrame(keepAs, frame);
        return frame;
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    std::vector<std::shared_ptr<CGUIComponent>> shown;
};

struct SProbe {
    const char* what;
    int32_t x, y;
    FrameRgba colour;
};

TEST_F(PartsFrameEndToEnd, PartsShowAtTheirPlaces) {
    Part(1, "duo", 40, 40, 1);
    Part(2, "duo", 200, 56, 5);
    Part(3, "duo", 360, 72, 9);
    Part(4, "duo", 500, 40)->GetModel().ReverseLR = true;
    Part(5, "tb", 700, 104)->GetModel().ReverseTB = true;
    const auto area = Part(6, "bands", 800, 40);
    ASSERT_TRUE(View(area).SetCGSurfaceArea(16, 0, 32, 32, 1));
    const auto tinted = Part(7, "white", 900, 40);
    tinted->GetModel().MulColorR = 128;
    tinted->GetModel().MulColorB = 64;
    tinted->GetModel().Alpha = 128;
    const auto clipped = Part(8, "white", 1000, 40);
    clipped->GetModel().ClipEnable = true;
    clipped->GetModel().ClipX = 1008;
    clipped->GetModel().ClipY = 48;
    clipped->GetModel().ClipWidth = 16;
    clipped->GetModel().ClipHeight = 16;
    Part(9, "half", 1100, 40);
    Part(10, "green", 1100, 40)->GetModel().AlphaClipper = 9;
    Part(11, "duo", 100, 200, 5)->GetModel().AngleZ = 90.0f;
    const auto clicked = Part(12, "white", 220, 200);
    ASSERT_TRUE(View(clicked).SetCG("green", 0, 2));
    clicked->GetModel().Clickable = true;
    View(clicked).SetState(2);
    Part(13, "duo", 400, 200)->GetModel().Show = false;
    const auto missing = Part(14, "", 500, 200);
    TakeLog();
    EXPECT_FALSE(View(missing).SetCG("nothing", 0, 1));
    EXPECT_EQ(TakeLog(), "ＣＧ文件が存在しませんでした。【nothing】\n\n");
    Part(15, "framed", 700, 200);
    Part(16, "glass", 850, 200);
    Part(17, "pic", 950, 200);

    const std::vector<uint8_t> frame = Frame("parts_first_picture");
    const float mulR = 250.0f * 128 / 255, mulB = 250.0f * 64 / 255, a = 128.0f / 255;
    const SProbe probes[] = {
        {"origin 1, left", 50, 56, kRed},
        {"origin 1, right", 94, 56, kBlue},
        {"origin 1, outside", 106, 56, kBlack},
        {"origin 5, left", 172, 44, kRed},
        {"origin 5, right", 228, 68, kBlue},
        {"origin 5, past the top", 200, 38, kBlack},
        {"origin 9, left", 300, 44, kRed},
        {"origin 9, right", 356, 68, kBlue},
        {"origin 9, past the bottom", 330, 74, kBlack},
        {"mirrored left-right, left", 440, 56, kBlue},
        {"mirrored left-right, right", 496, 56, kRed},
        {"mirrored top-bottom, top", 716, 46, kBlue},
        {"mirrored top-bottom, bottom", 716, 100, kRed},
        {"show area, first band", 806, 56, kGreen},
        {"show area, second band", 826, 56, kBlue},
        {"show area, past it", 836, 56, kBlack},
        {"multiply colour and alpha", 916, 56,
         {uint8_t(std::lround(mulR * a)), uint8_t(std::lround(250 * a)), uint8_t(std::lround(mulB * a)), 255}},
        {"inside the clip", 1016, 56, kWhite},
        {"left of the clip", 1004, 56, kBlack},
        {"below the clip", 1016, 68, kBlack},
        {"under the clipper's pixels", 1105, 50, kGreen},
        {"outside the clipper's pixels", 1130, 50, kBlack},
        {"turned: one end", 100, 174, kRed},
        {"turned: the other end", 100, 226, kBlue},
        {"turned: past its new width", 80, 200, kBlack},
        {"state 2 of a clickable part", 230, 210, kGreen},
        {"hidden part", 410, 210, kBlack},
        {"missing CG", 510, 210, kBlack},
        {"PCF content", 750, 225, {230, 230, 20, 255}},
        {"PCF left margin", 701, 225, kBlack},
        {"PCF top margin", 750, 200, kBlack},
        {"PNG with alpha", 866, 216,
         {uint8_t(std::lround(250 * a)), uint8_t(std::lround(250 * a)), uint8_t(std::lround(250 * a)), 255}},
        {"QNT", 966, 216, {20, 220, 220, 255}},
    };
    for (const SProbe& p : probes) EXPECT_TRUE(ColourNear(FramePixel(frame, p.x, p.y), p.colour)) << p.what;
}

TEST_F(PartsFrameEndToEnd, AChildThatCannotBeClickedShowsItsParentsState) {
    const auto parent = Part(1, "white", 100, 100);
    const auto child = Part(2, "white", 20, 20);
    ASSERT_TRUE(parent->AttachChild(2));
    parent->GetModel().AddChild(2);
    ASSERT_TRUE(View(child).SetCG("green", 0, 2));
    View(child).SetState(2);
    std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(ColourNear(FramePixel(frame, 125, 125), kWhite));
    // Clickable, it keeps its own state.
    child->GetModel().Clickable = true;
    View(child).SetState(2);
    frame = Frame();
    EXPECT_TRUE(ColourNear(FramePixel(frame, 125, 125), kGreen));
}

TEST_F(PartsFrameEndToEnd, APictureByNameShowsOnceDecoded) {
    const auto late = Part(1, "", 300, 300);
    ASSERT_TRUE(View(late).SetCGByName("pic", 1));
    WaitForLoads();
    EXPECT_FALSE(View(late).IsSurfaceEmpty(1));
    // A decode still running when the picture was asked for shows from the
    // frame after it ends; one that had already ended (the worker won the
    // race) skips that picture's first hand-off once.
    std::vector<uint8_t> frame = Frame("parts_picture_by_name");
    if (!ColourNear(FramePixel(frame, 316, 316), {20, 220, 220, 255})) frame = Frame("parts_picture_by_name");
    EXPECT_TRUE(ColourNear(FramePixel(frame, 316, 316), {20, 220, 220, 255}));
    EXPECT_EQ(View(late).GetWidth(1), 32);
}

}  // namespace
}  // namespace spritestest
