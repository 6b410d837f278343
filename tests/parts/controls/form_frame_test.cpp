// A form drawn by the sprite engine on the headless graphics engine: frame,
// client area, the content cut to the client area and moved by the
// horizontal scroll bar, and the frame shaded while the form is not
// active. The frames can be kept as PNG files (TOVAR_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/await.h"

#include "cg/text/text_surface_cache.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/controls/form_view.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/parts_view.h"

namespace {

using spritestest::FrameRgba;

class FormFrames : public spritestest::CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked about here before building on a half-made fixture.
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        ASSERT_TRUE(textsurface::LoadFontPack());
        StartCGs({});
        // View types and the construction service are registered before the engine starts and
        // before a test calls CreateView, which depends on them.
        partsengine::RegisterPartsView();
        partsengine::RegisterConstructionService();
        partsengine::RegisterControlViews();
        parts = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(parts->Init());
    }
    void TearDown() override {
        // The engine goes first, since its views may still use the view types and text surfaces
        // taken down after it. The two resets undo registrations that would otherwise carry over
        // into later tests.
        parts.reset();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::ResetViewTypes();
        textsurface::DestroyTextSurfaceManager();
        CPartsFrameTest::TearDown();
    }
    std::shared_ptr<partsengine::CGUIComponent> Component(int32_t number) {
        return parts->GetMainScene().GetComponent(number);
    }
    // Frames until the panels' pictures are built and in place.
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> frame;
        // Each pass updates, waits for pending loads and draws. A picture finished during one pass
        // can only be put in place by the next update, so a single pass could show an incomplete
        // form; only the last frame is returned.
        for (int i = 0; i < 3; ++i) {
            parts->UpdateFrame(16, 16, true, 1.0f, 1.0f);
            testsupport::AwaitUntil([&] { return !parts->IsAnyLoadPending(); }, std::chrono::milliseconds(1));
            frame = DrawFrame();
        }
        return frame;
    }

    // Declared before the engine, so it is constructed earlier and destroyed later.
    partstest::CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> parts;
};

TEST_F(FormFrames, FrameClientAndScrolledContent) {
    auto form = Component(5);
    form->CreateView(15, 1);
    form->SetPos(100.0f, 100.0f);
    auto& view = *dynamic_cast<partsengine::CGUIFormView*>(form->GetView());
    // At (100, 100) the form covers x 100 to 399. The 292 wide client area leaves a border of 4 on
    // each side, so the client runs from x 104 to 395.
    view.Model().SetSize(300, 200);
    view.Model().SetTitle("Form");
    // The content: a 400 x 100 panel, left half red, right half blue,
    // wider than the 292 x 160 client area.
    auto box = Component(6);
    box->CreateView(8, 1);
    dynamic_cast<partsengine::CGUILayoutBoxView*>(box->GetView())->Model().type = 0;
    // The index lies far past the end, which appends the child.
    form->InsertChild(1 << 30, 6);
    // Each tuple is component number, x, red and blue; the two panels meet at content x 200, which
    // is frame x 304 before scrolling.
    for (const auto& [number, x, r, b] : {std::tuple{7, 0, 200, 40}, std::tuple{8, 200, 40, 200}}) {
        auto half = Component(number);
        half->CreateView(14, 1);
        half->SetPos(float(x), 0.0f);
        auto& panel = *dynamic_cast<partsengine::CGUIPanelView*>(half->GetView());
        panel.Model().SetSize(200, 100);
        // Full alpha keeps the client's grey from mixing into the colours checked below.
        panel.Model().SetColor(r, 40, b, 255);
        box->InsertChild(1 << 30, number);
    }

    std::vector<uint8_t> frame = Frame();
    KeepFrame("form_frame", frame);
    // The form is never given the focus in this test, so its frame is expected in the shade of an
    // inactive one.
    const FrameRgba frameShaded{80, 80, 80, 255};
    const FrameRgba client{120, 120, 120, 255};
    const FrameRgba red{200, 40, 40, 255};
    const FrameRgba blue{40, 40, 200, 255};
    // Uncut, the content would reach x 104 + 400 = 504, so the point at x 398 would turn blue if
    // the clipping to the client area failed.
    const struct {
        int32_t x, y;
        FrameRgba colour;
        const char* what;
    } points[] = {
        {101, 200, frameShaded, "left border"},
        {250, 104, frameShaded, "title band"},
        {398, 150, frameShaded, "right border over the cut content"},
        {110, 130, red, "content"},
        {390, 130, blue, "content's right half"},
        {200, 250, client, "client below the content"},
        {50, 50, {0, 0, 0, 255}, "outside"},
    };
    for (const auto& p : points) EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, p.x, p.y), p.colour)) << p.what;
    // The content is wider than the client (400 over 292) but less high (100 under 160), so only
    // the horizontal bar shows.
    EXPECT_TRUE(view.HScrollBar().GetModel().Show);
    EXPECT_FALSE(view.VScrollBar().GetModel().Show);

    // Scrolled to its end, the content's blue right half fills the client.
    auto& bar = dynamic_cast<partsengine::CGUIScrollbarView*>(view.HScrollBar().GetView())->Model();
    // A position past the end is held at the furthest useful one: 400 - 292 = 108.
    bar.SetScrollPos(1000);
    EXPECT_EQ(bar.position, 108);
    // Setting the position only changes the bar's model; the content moves when the next frames
    // are updated and drawn.
    frame = Frame();
    KeepFrame("form_frame_scrolled", frame);
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 110, 130), red)) << "content x 114 is still red";
    // The seam between the panels now lies at 304 - 108 = 196, so x 200 has turned blue while x
    // 110 has not.
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 200, 130), blue));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 390, 130), blue));
    // The scrolled content ends at 504 - 108 = 396, just where the right border begins.
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 399, 130), frameShaded));
}

}  // namespace
