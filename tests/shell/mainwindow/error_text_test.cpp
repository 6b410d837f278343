// The error text over the window: its box laid out and drawn for the view,
// the wait for a click in the active window, a quit that leaves it shown,
// and its picture through the window's overlay plug-in.
#include <gtest/gtest.h>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/error_text_view.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_bar_view.h"

namespace {

using mainwindow::CMessageTextView;
using namespace platform;

// The em is the view height divided by 36 in whole numbers: 600 / 36 is 16.67 and gives 16, and 35
// gives 0, the height at which no text can be drawn and Build refuses.
TEST(ErrorTextView, FontIsOneThirtySixthOfTheHeightTruncated) {
    const struct {
        int32_t height;
        int32_t em;
    } cases[] = {{720, 20}, {600, 16}, {1080, 30}, {36, 1}, {35, 0}};
    for (const auto& c : cases) EXPECT_EQ(CMessageTextView::FontHeight(c.height), c.em) << c.height;
}

// The expected box is built up from the em of 20: text of 100 by 40, a margin of one em on each
// side, and a frame of 3 pixels around that, so 146 by 86.
TEST(ErrorTextView, BoxIsCentredWithAFrameAWhiteFieldAndTheTextInside) {
    CMessageTextView view;
    // em 20: "ABC" 30 wide, five full-width characters 100, two lines 40.
    ASSERT_TRUE(view.Build("ABC\r\n漢字テスト", 1280, 720));
    EXPECT_EQ(view.GetWidth(), 100 + 40 + 6);
    EXPECT_EQ(view.GetHeight(), 40 + 40 + 6);
    EXPECT_EQ(view.GetLeft(), (1280 - 146) / 2);
    EXPECT_EQ(view.GetTop(), (720 - 86) / 2);
    int textPixels = 0, strayPixels = 0;
    for (int32_t y = 0; y < view.GetHeight(); ++y)
        for (int32_t x = 0; x < view.GetWidth(); ++x) {
            // The field ends 3 pixels short of each far edge: 146 - 3 = 143 and 86 - 3 = 83.
            const bool frame = x < 3 || y < 3 || x >= 143 || y >= 83;
            const uint8_t shade = view.At(x, y);
            if (frame) {
                EXPECT_EQ(shade, CMessageTextView::kFrameShade) << x << "," << y;
                continue;
            }
            // The text starts at 3 + 20 = 23 and runs 100 across and 40 down, to 123 and 63, both
            // exclusive.
            const bool textArea = x >= 23 && x < 123 && y >= 23 && y < 63;
            // Only shades darker than the middle count as ink, so faint smoothing at the edge of a
            // glyph is not taken for a stray pixel.
            if (shade < 0x80) (textArea ? textPixels : strayPixels)++;
        }
    EXPECT_GT(textPixels, 100);
    EXPECT_EQ(strayPixels, 0) << "the margin of one em stays white";

    // The last row has a width and a height, but its em is 35 / 36 = 0. The box built above is
    // still in the view when the first row is tried.
    const struct {
        const char* text;
        int32_t width, height;
    } refused[] = {{"", 1280, 720}, {"x", 0, 720}, {"x", 1280, 0}, {"x", 640, 35}};
    for (const auto& r : refused) {
        EXPECT_FALSE(view.Build(r.text, r.width, r.height)) << r.text << " " << r.width << "x" << r.height;
        EXPECT_FALSE(view.HasPicture()) << "an earlier box is dropped";
    }
}

class ErrorTextWindowTest : public testsupport::CMainWindowTest {};

TEST_F(ErrorTextWindowTest, AQuitWhileWaitingLeavesTheTextShownAndTheOverlayDrawsIt) {
    ASSERT_TRUE(MakeWindow());
    // The request is set before the call, so the wait ends without a click and the text stays up
    // for the overlay to draw.
    m_system.reloadRequested = true;
    m_window->ShowErrorText("broken.ain: code file damaged");
    ASSERT_TRUE(m_window->ErrorText().HasPicture());
    EXPECT_EQ(CMessageTextView::FontHeight(720), 20);

    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    {
        // The inner scope lets the view, the frame and the engine go before the surface factory is
        // destroyed below.
        common::CInterfacePtr<graphengined3d11::CGraphEngine> engine(
            new graphengined3d11::CGraphEngine(Handle(), 1280, 720));
        // Without a graphics device the drawing checks are passed over, while the factory is still
        // destroyed at the end.
        if (engine->Create()) {
            engine->SetViewSize(1280, 720);
            common::CInterfacePtr<mainwindow::CMenuBarView> view(new mainwindow::CMenuBarView(m_window, engine.Get()));
            ASSERT_TRUE(engine->AddPlugin(view.Get()));
            EXPECT_TRUE(view->RequiresDrawing());
            common::CInterfacePtr<ISurface> frame(surfacefactory::GetSurfaceFactory()->CreateSurface(1280, 720, 32));
            ASSERT_TRUE(engine->RenderToSurface(frame.Get()));
            const auto& text = m_window->ErrorText();
            // One pixel in lies within the frame of 3, and five pixels in lies past it but still
            // in the margin of 20, where no glyph can darken it.
            EXPECT_NEAR(frame->GetPixelAddress(text.GetLeft() + 1, text.GetTop() + 1)[1], 64, 2) << "frame";
            EXPECT_GE(frame->GetPixelAddress(text.GetLeft() + 5, text.GetTop() + 5)[1], 0xF8) << "white field";
            EXPECT_LT(frame->GetPixelAddress(10, 10)[1], 4) << "black around";
            EXPECT_TRUE(view->Detach());
        }
    }
    surfacefactory::DestroySurfaceFactory();
}

TEST_F(ErrorTextWindowTest, ThePressAndReleaseOfTheLeftButtonPutTheTextAway) {
    ASSERT_TRUE(MakeWindow());
    mainsystem::SetMainSystem(&m_system);
    ASSERT_TRUE(pomble::CreateInputEngine());
    ASSERT_TRUE(pomble::GetInputEngine()->Bind());
    const uint64_t start = clock::Milliseconds();
    // Both events carry times ahead of the clock, so the wait has to run on to 200 ms for the
    // press and to 400 ms for the release. Ending on the press would fail the lower bound below.
    headless::InjectMouseButton(0, true, 640, 360, start + 200);
    headless::InjectMouseButton(0, false, 640, 360, start + 400);
    m_window->ShowErrorText("error");
    const uint64_t waited = clock::Milliseconds() - start;
    EXPECT_FALSE(m_window->ErrorText().HasPicture());
    EXPECT_GE(waited, 400u) << "until the release";
    EXPECT_LT(waited, 500u);
    // Both halves of the click have been taken, so neither is left for whatever reads the input
    // next.
    EXPECT_EQ(headless::PendingInputCount(), 0u);
    // Taken down in the reverse order of the set-up, so the main system is still in place while
    // the input engine goes.
    pomble::DestroyInputEngine();
    mainsystem::SetMainSystem(nullptr);
}

TEST_F(ErrorTextWindowTest, HeadlessWithNoInputLeftTheTextIsLoggedAndPutAway) {
    ASSERT_TRUE(MakeWindow());
    mainsystem::SetMainSystem(&m_system);
    ASSERT_TRUE(pomble::CreateInputEngine());
    ASSERT_TRUE(pomble::GetInputEngine()->Bind());
    // An event left in the queue could end the wait as a click, and the case of no input at all
    // would not be reached.
    headless::ClearInput();
    // The capture spans just this call, so the text searched for below comes from it. That the
    // call returns at all is part of the check.
    testing::internal::CaptureStderr();
    m_window->ShowErrorText("nobody to click");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m_window->ErrorText().HasPicture());
    EXPECT_NE(logged.find("nobody to click"), std::string::npos) << logged;
    pomble::DestroyInputEngine();
    mainsystem::SetMainSystem(nullptr);
}

}  // namespace
