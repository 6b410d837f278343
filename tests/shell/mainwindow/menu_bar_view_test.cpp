// The menu bar drawn by the graphics engine over the picture while it is
// down, read back from a headless device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/clock.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/proc/clock.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_bar_view.h"

namespace {

using testsupport::CMainWindowTest;

// Drawing needs the surface factory, which is destroyed after the window. Engine, view and frame
// are locals of the test and are gone before TearDown starts.
class MenuBarViewTest : public CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    }
    void TearDown() override {
        CMainWindowTest::TearDown();
        surfacefactory::DestroySurfaceFactory();
    }
    // Rows of the frame that are the strip's light grey, and pixels of the
    // strip rows that are dark (text).
    struct SCount {
        int stripRows = 0;
        int darkPixels = 0;
    };
    // A row belongs to the strip when more than half of it is light in all three colour bytes; at
    // 320 wide that takes 161 pixels. Dark pixels are added for such rows alone, otherwise the
    // black picture below would count as text.
    static SCount Count(ISurface& frame) {
        SCount count;
        for (int32_t y = 0; y < frame.GetHeight(); ++y) {
            int light = 0, dark = 0;
            for (int32_t x = 0; x < frame.GetWidth(); ++x) {
                const uint8_t* p = frame.GetPixelAddress(x, y);
                if (p[0] >= 0xE8 && p[1] >= 0xE8 && p[2] >= 0xE8) ++light;
                if (p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60) ++dark;
            }
            if (light > frame.GetWidth() / 2) {
                ++count.stripRows;
                count.darkPixels += dark;
            }
        }
        return count;
    }
};

TEST_F(MenuBarViewTest, TheBarIsDrawnOverThePictureOnlyWhileDownAndSlidesIn) {
    ASSERT_TRUE(MakeWindow());
    // A quarter of 1280 x 720, which is the size given to the engine and the frame below.
    m_window->SetScale(0.25f);  // a 320 x 180 picture
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine(
        new graphengined3d11::CGraphEngine(Handle(), 320, 180));
    if (!engine->Create()) GTEST_SKIP() << "no headless graphics device";
    engine->SetViewSize(320, 180);
    common::CInterfacePtr<mainwindow::CMenuBarView> view(new mainwindow::CMenuBarView(m_window, engine.Get()));
    ASSERT_TRUE(engine->AddPlugin(view.Get()));
    common::CInterfacePtr<ISurface> frame(surfacefactory::GetSurfaceFactory()->CreateSurface(320, 180, 32));

    ASSERT_TRUE(engine->RenderToSurface(frame.Get()));
    EXPECT_EQ(Count(*frame.Get()).stripRows, 0) << "closed: nothing drawn";

    const uint32_t now = thread::GetMonotonicTime();
    ASSERT_TRUE(m_window->MenuBar().Show(now, 20));
    // Half of the slide: 10 of the 20 rows are down. The tolerance of 2 leaves room for rounding
    // and edge rows.
    platform::clock::Advance(75);
    ASSERT_TRUE(engine->RenderToSurface(frame.Get()));
    EXPECT_NEAR(Count(*frame.Get()).stripRows, 10, 2) << "half-way down";

    // 175 in all, past the end of the slide, so this also shows that the bar stops at its full 20
    // rows.
    platform::clock::Advance(100);
    ASSERT_TRUE(engine->RenderToSurface(frame.Get()));
    const SCount placed = Count(*frame.Get());
    EXPECT_NEAR(placed.stripRows, 20, 2) << "placed";
    EXPECT_GT(placed.darkPixels, 20) << "the titles are written on it";
    EXPECT_LT(frame->GetPixelAddress(160, 100)[0], 8) << "the picture below is untouched";

    // Detached while the engine is still alive, before the locals are released.
    EXPECT_TRUE(view->Detach());
}

// No window or engine is needed: the strip is drawn straight onto a surface, for which the test
// makes its own factory.
TEST(MenuBarStrip, TitlesDarkenTheStripFromTheLeft) {
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    common::CInterfacePtr<ISurface> strip(surfacefactory::GetSurfaceFactory()->CreateSurface(200, 20, 32));
    ASSERT_TRUE(mainwindow::DrawMenuBarStrip(*strip.Get(), {"系统(S)", "帮助(H)"}));
    int darkLeft = 0, darkRight = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const uint8_t v = strip->GetPixelAddress(x, y)[0];
            // Column 160 divides the strip. Both short titles have to end before it, so one dark
            // pixel from 160 to 199 fails the test.
            if (v < 0x60) (x < 160 ? darkLeft : darkRight)++;
        }
    EXPECT_GT(darkLeft, 20);
    EXPECT_EQ(darkRight, 0) << "nothing past the titles";
    // The top right corner shows the bare strip colour; 0xF0 is above the 0xE8 from which Count
    // takes a pixel as light.
    EXPECT_EQ(strip->GetPixelAddress(199, 0)[0], 0xF0);
    surfacefactory::DestroySurfaceFactory();
}

}  // namespace
