// Gauges and a loop CG on the screen end to end: parts given gauges and a
// loop CG through the parts view's accessors, drawn by the views with their
// composed draw states, handed to the sprite engine and drawn on a headless
// graphics engine; the frames read back must show exactly the kept part of
// each gauge where it stood in the full picture, and the loop's pictures in
// the order its time steps give. With TOVAR_SCREENSHOT_DIR set the frames
// are kept as PNGs.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "first_picture_scene.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts_frame_fixture.h"

namespace spritestest {
namespace {

using Frame = std::vector<uint8_t>;

// Every column (row) of the gauge CGs has its own colour, so that a frame
// pixel tells which source pixel it shows.
FrameRgba ColumnColour(int32_t x) { return {uint8_t(20 + x), 120, 60, 255}; }
FrameRgba RowColour(int32_t y) { return {60, uint8_t(20 + 2 * y), 120, 255}; }
constexpr FrameRgba kLoopColours[] = {{230, 30, 30, 255}, {30, 230, 30, 255}, {30, 30, 230, 255}};

class GaugeLoopFrameEndToEnd : public CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        StartCGs({{"hbar.png", cgtools::WritePNG(MakePixels(200, 20, [](int32_t x, int32_t) { return ColumnColour(x); }))},
                  {"vbar.png", cgtools::WritePNG(MakePixels(20, 100, [](int32_t, int32_t y) { return RowColour(y); }))},
                  {"loop1.png", cgtools::WritePNG(Solid(40, 40, kLoopColours[0]))},
                  {"loop2.png", cgtools::WritePNG(Solid(40, 40, kLoopColours[1]))},
                  {"loop3.png", cgtools::WritePNG(Solid(40, 40, kLoopColours[2]))}});
        partsengine::RegisterPartsView();
    }
    void TearDown() override {
        m_shown.clear();
        map.reset();
        partsengine::ResetViewTypes();
        CPartsFrameTest::TearDown();
    }

    std::shared_ptr<partsengine::CGUIComponent> Part(int32_t number, float x, float y) {
        auto c = map->GetOrCreateComponent(number);
        c->GetModel().PosX = x;
        c->GetModel().PosY = y;
        m_shown.push_back(c);
        return c;
    }
    static partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return CFirstPictureScene::View(c);
    }
    // Each view drawn after the given milliseconds, then the frame.
    Frame Draw(int32_t elapsed, const std::string& keepAs) {
        for (const auto& c : m_shown) {
            CFirstPictureScene::Compose(*c);
            c->GetView()->Update(elapsed, c->GetDrawState(), 0, 0);
        }
        std::vector<partsengine::CLLParts*> none;
        for (const auto& c : m_shown) c->GetView()->CollectParts(none, false);
        Frame frame = DrawFrame();
        KeepFrame(keepAs, frame);
        return frame;
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);

private:
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> m_shown;
};

constexpr FrameRgba kBlack{0, 0, 0, 255};

TEST_F(GaugeLoopFrameEndToEnd, GaugesShowTheirKeptPartWhereItStood) {
    const auto plain = Part(1, 100, 100);
    ASSERT_TRUE(View(plain).SetHGaugeCG("hbar", 1));
    ASSERT_TRUE(View(plain).SetHGaugeValue(30, 100, 1));
    const auto reversed = Part(2, 100, 200);
    ASSERT_TRUE(View(reversed).SetHGaugeCG("hbar", 1));
    ASSERT_TRUE(View(reversed).SetHGaugeValue(30, 100, 1));
    ASSERT_TRUE(View(reversed).SetHGaugeReverse(true, 1));
    const auto vertical = Part(3, 400, 100);
    ASSERT_TRUE(View(vertical).SetVGaugeCG("vbar", 1));
    ASSERT_TRUE(View(vertical).SetVGaugeValue(50, 100, 1));
    const auto top = Part(4, 500, 100);
    ASSERT_TRUE(View(top).SetVGaugeCG("vbar", 1));
    ASSERT_TRUE(View(top).SetVGaugeValue(50, 100, 1));
    ASSERT_TRUE(View(top).SetVGaugeReverse(true, 1));
    const Frame f = Draw(16, "gauges");

    // The horizontal pair: 60 columns each, from the left and from the right.
    for (int32_t x = -2; x < 202; ++x) {
        const bool inside = x >= 0 && x < 200;
        const FrameRgba left = inside && x < 60 ? ColumnColour(x) : kBlack;
        const FrameRgba right = inside && x >= 140 ? ColumnColour(x) : kBlack;
        for (const int32_t y : {0, 10, 19}) {
            ASSERT_TRUE(ColourNear(FramePixel(f, 100 + x, 100 + y), left)) << "plain at " << x << ", " << y;
            ASSERT_TRUE(ColourNear(FramePixel(f, 100 + x, 200 + y), right)) << "reversed at " << x << ", " << y;
        }
    }
    // The vertical pair: the bottom half, and reversed the top half.
    for (int32_t y = -2; y < 102; ++y) {
        const bool inside = y >= 0 && y < 100;
        const FrameRgba bottom = inside && y >= 50 ? RowColour(y) : kBlack;
        const FrameRgba upper = inside && y < 50 ? RowColour(y) : kBlack;
        for (const int32_t x : {0, 10, 19}) {
            ASSERT_TRUE(ColourNear(FramePixel(f, 400 + x, 100 + y), bottom)) << "vertical at " << x << ", " << y;
            ASSERT_TRUE(ColourNear(FramePixel(f, 500 + x, 100 + y), upper)) << "reversed at " << x << ", " << y;
        }
    }

    // A new value shows on the next frame; below 0 the gauge is gone.
    ASSERT_TRUE(View(plain).SetHGaugeValue(150, 100, 1));
    ASSERT_TRUE(View(reversed).SetHGaugeValue(-5, 100, 1));
    const Frame g = Draw(16, "gauges_full_and_empty");
    EXPECT_TRUE(ColourNear(FramePixel(g, 299, 110), ColumnColour(199)));
    EXPECT_TRUE(ColourNear(FramePixel(g, 100, 110), ColumnColour(0)));
    EXPECT_TRUE(ColourNear(FramePixel(g, 299, 210), kBlack));
    EXPECT_TRUE(ColourNear(FramePixel(g, 250, 210), kBlack));
}

TEST_F(GaugeLoopFrameEndToEnd, ALoopCGStepsThroughItsPicturesOnTheClock) {
    const auto loop = Part(1, 600, 100);
    ASSERT_TRUE(View(loop).SetLoopCG("loop%d", 1, 3, 100, 1));
    // The first step after setting is dropped; the carried time counts.
    const int32_t steps[] = {0, 150, 150, 150, 50};
    const int32_t expected[] = {0, 1, 0, 1, 2};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Frame f = Draw(steps[i], "loop_" + std::to_string(i));
        const FrameRgba& colour = kLoopColours[expected[i]];
        for (const auto& [x, y] : {std::pair{600, 100}, std::pair{620, 120}, std::pair{639, 139}})
            EXPECT_TRUE(ColourNear(FramePixel(f, x, y), colour)) << "step " << i << " at " << x << ", " << y;
        EXPECT_TRUE(ColourNear(FramePixel(f, 641, 120), kBlack)) << "step " << i;
        EXPECT_TRUE(ColourNear(FramePixel(f, 620, 141), kBlack)) << "step " << i;
    }
}

// A loop moved between its steps: each frame shows the picture due where
// the part stands now, and nothing where it stood or of the picture before.
TEST_F(GaugeLoopFrameEndToEnd, ALoopCGMovedBetweenStepsShowsOnlyItsCurrentPictureWhereItStands) {
    const auto loop = Part(1, 600, 100);
    ASSERT_TRUE(View(loop).SetLoopCG("loop%d", 1, 3, 100, 1));
    struct SStep {
        int32_t elapsed;
        float x, y;
        int32_t picture;
    };
    const SStep steps[] = {{0, 600, 100, 0},   {100, 300, 200, 1}, {100, 300, 200, 2},
                           {0, 100, 400, 2},   {100, 100, 400, 0}, {250, 700, 300, 2}};
    std::pair<float, float> before{600, 100};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const SStep& k = steps[i];
        loop->GetModel().PosX = k.x;
        loop->GetModel().PosY = k.y;
        const Frame f = Draw(k.elapsed, "loop_moved_" + std::to_string(i));
        const auto x = int32_t(k.x), y = int32_t(k.y);
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{20, 20}, std::pair{39, 39}})
            EXPECT_TRUE(ColourNear(FramePixel(f, x + dx, y + dy), kLoopColours[k.picture])) << "step " << i;
        if (before.first != k.x || before.second != k.y)
            EXPECT_TRUE(ColourNear(FramePixel(f, int32_t(before.first) + 20, int32_t(before.second) + 20), kBlack))
                << "step " << i;
        before = {k.x, k.y};
    }
}

}  // namespace
}  // namespace spritestest
