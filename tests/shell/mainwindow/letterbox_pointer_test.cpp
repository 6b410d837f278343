// The pointer over a letterboxed picture: full screen on a screen of another
// shape than the view, the picture scaled and centred between black bars.
#include <gtest/gtest.h>

#include "graphics/graph_engine.h"
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_bar_view.h"
#include "shell/mainwindow/menu_resources.h"
#include "shell/mainwindow/services.h"

namespace {

using namespace platform;

// Covers the picture, so that every frame is drawn.
class CLetterboxFillPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CLetterboxFillPlugin(IGraphEngine* engine) : m_engine(engine) {}
    bool Prepare() override { return true; }
    bool Draw() override { return m_engine->ClearColor(0xFF40A060); }
    bool Detach() override { return m_engine->RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

private:
    // Held without a reference, so the engine must still exist when Detach uses it.
    IGraphEngine* m_engine;
};

// The 1280 x 720 view on a 1920 x 1200 screen: drawn 1920 x 1080 with bars
// of 60 rows above and below.
class LetterboxPointerTest : public testsupport::CMainWindowTest {
protected:
    // The engine goes first, while the fixture still holds the plug-in it may call, then the
    // plug-in, then the window. The window is null when its creation failed.
    void TearDown() override {
        if (m_window) m_window->View().ReleaseEngine();
        m_plugin = {};
        CMainWindowTest::TearDown();
        // The screen size is set outside the fixture's own objects, so it is cleared here to keep
        // it from reaching later tests.
        headless::SetScreenSize(0, 0);
    }
    // False without a headless graphics device.
    bool FullScreenWithAFrame() {
        headless::SetScreenSize(1920, 1200);
        // Messages are pumped after the switch to full screen, so that the window has handled its
        // new size before the size is checked.
        if (!MakeWindow() || !m_window->EnterFullScreen() || !m_window->PumpMessages(false)) {
            // The callers skip on false, and a recorded failure outweighs the skip, so a missing
            // window is not reported as a missing graphics device.
            ADD_FAILURE() << "no full-screen window";
            return false;
        }
        EXPECT_EQ(m_window->GetCurrentClientSize().width, 1920);
        EXPECT_EQ(m_window->GetCurrentClientSize().height, 1200);
        auto* engine = static_cast<IGraphEngine*>(m_window->QueryService(mainwindow::kIID_IGraphEngine));
        if (!engine || (!engine->IsCreated() && !engine->Create())) return false;
        m_plugin.Attach(new CLetterboxFillPlugin(engine));
        EXPECT_TRUE(engine->AddPlugin(m_plugin.Get()));
        // One frame has to be presented before the letterbox counts: until then points are mapped
        // as if the picture filled the client area, as the first test below shows.
        EXPECT_TRUE(m_window->Present());
        EXPECT_EQ(m_window->View().GetOutputSize(), (mainwindow::SViewSize{1920, 1080}));
        return true;
    }
    // The first client pixel of the view pixel, scaled by 1.5 below the top bar.
    static SPoint ClientOf(SPoint view) { return {(view.x * 3 + 1) / 2, (view.y * 3 + 1) / 2 + 60}; }

    // Held by the fixture so that TearDown can decide when the plug-in goes in relation to the
    // engine.
    common::CInterfacePtr<CLetterboxFillPlugin> m_plugin;
};

TEST_F(LetterboxPointerTest, BeforeAFrameThePictureFillsTheClientArea) {
    headless::SetScreenSize(1920, 1200);
    ASSERT_TRUE(MakeWindow());
    ASSERT_TRUE(m_window->EnterFullScreen());
    ASSERT_TRUE(m_window->PumpMessages(false));
    // Each axis has its own scale here, 1920 / 1280 = 1.5 and 1200 / 720 = 1.67, with no bars: 30
    // / 1.5 = 20 and 40 / 1.67 = 24.
    SPoint point{30, 40};
    EXPECT_TRUE(m_window->ClientToView(point));
    EXPECT_EQ(point.x, 20);
    EXPECT_EQ(point.y, 24);
    // The way back truncates: 1279 * 1.5 = 1918.5 gives 1918, and 719 * 1200 / 720 = 1198.3 gives
    // 1198.
    point = {1279, 719};
    EXPECT_TRUE(m_window->ViewToClient(point));
    EXPECT_EQ(point.x, 1918);
    EXPECT_EQ(point.y, 1198);
}

TEST_F(LetterboxPointerTest, ViewPixelsAndTheirClientPositionsMapBothWays) {
    if (!FullScreenWithAFrame()) GTEST_SKIP() << "no headless graphics device";
    auto* device = static_cast<mainwindow::IInputDevice*>(m_system.QueryInterface(mainwindow::kIID_IInputDevice));
    ASSERT_NE(device, nullptr);
    // Odd coordinates show why the client position is rounded up: 1279 maps to 1918.5, and 1919
    // leads back to 1279, while 1918 would lead back to 1278.
    for (const SPoint view : {SPoint{0, 0}, SPoint{640, 360}, SPoint{1279, 719}, SPoint{100, 50}, SPoint{1279, 0}}) {
        SCOPED_TRACE(testing::Message() << view.x << "," << view.y);
        SPoint point = view;
        ASSERT_TRUE(m_window->ViewToClient(point));
        EXPECT_EQ(point.x, ClientOf(view).x);
        EXPECT_EQ(point.y, ClientOf(view).y);
        EXPECT_TRUE(m_window->ClientToView(point));
        EXPECT_EQ(point.x, view.x);
        EXPECT_EQ(point.y, view.y);
        // The pointer the game reads.
        headless::InjectMouseMove(ClientOf(view).x, ClientOf(view).y);
        ASSERT_TRUE(m_window->PumpMessages(false));
        // Starting outside the view keeps a call that leaves them unset from passing for the point
        // (0, 0).
        int x = -1, y = -1;
        EXPECT_TRUE(device->GetCursorPos(&x, &y));
        EXPECT_EQ(x, view.x);
        EXPECT_EQ(y, view.y);
    }
}

TEST_F(LetterboxPointerTest, TheBarsLieOutsideThePicture) {
    if (!FullScreenWithAFrame()) GTEST_SKIP() << "no headless graphics device";
    // The rows on either side of each border are tried: 59 and 60 at the top, 1139 and 1140 at the
    // bottom.
    const struct {
        SPoint client;
        bool inside;
    } cases[] = {
        {{0, 0}, false},     {{1919, 0}, false},     {{0, 59}, false},       {{1919, 59}, false},
        {{0, 1140}, false},  {{1919, 1199}, false},  {{0, 1199}, false},     {{1919, 1140}, false},
        {{0, 60}, true},     {{1919, 1139}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.x << "," << c.client.y);
        SPoint point = c.client;
        EXPECT_EQ(m_window->ClientToView(point), c.inside);
    }
}

TEST_F(LetterboxPointerTest, AMenuTitleIsHitWhereItIsDrawnBelowTheTopBar) {
    if (!FullScreenWithAFrame()) GTEST_SKIP() << "no headless graphics device";
    const int32_t height = 20;
    ASSERT_TRUE(m_window->MenuBar().Show(static_cast<uint32_t>(clock::Milliseconds()), height));
    // The bar slides in over time, so the clock is moved on by the whole slide to have it fully
    // down before the click.
    clock::Advance(mainwindow::CMenuBar::kSlideTime);
    // Laid out from the window's own menu and the same height as the bar shown, so the spans match
    // the titles on the screen.
    const auto spans = mainwindow::LayoutMenuBarTitles(mainwindow::MenuBarTitles(m_window->GetMainMenu()), height);
    ASSERT_GE(spans.size(), 2u);
    // The spans are in view pixels but mouse input comes in client pixels, so the middle of the
    // title is converted first.
    const SPoint title = ClientOf({(spans[1].left + spans[1].right) / 2, height / 2});
    // The pointer resting on the title keeps the bar down.
    headless::InjectMouseMove(title.x, title.y);
    ASSERT_TRUE(m_window->PumpMessages(false));
    ASSERT_FALSE(m_window->MenuBar().IsClosed());
    headless::InjectMouseButton(0, true, title.x, title.y);
    headless::InjectMouseButton(0, false, title.x, title.y);
    ASSERT_TRUE(m_window->PumpMessages(false));
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 1);
}

TEST_F(LetterboxPointerTest, TheCompositionWindowFollowsThePicture) {
    if (!FullScreenWithAFrame()) GTEST_SKIP() << "no headless graphics device";
    mainwindow::CInputString& input = m_window->InputString();
    // Of 24 the scale makes 36. The minus sign expected below is the Windows font convention for a
    // character height rather than a cell height.
    input.SetFont(24, "Face", 400);
    input.SetPosition(100, 50);
    // The timer message is sent directly, so the composition window is brought up to date at once,
    // without waiting for a real tick.
    SendMessage(Handle(), WM_TIMER, 0, 0);
    // Scaled by 1.5 and moved below the top bar of 60 rows.
    EXPECT_EQ(input.GetCompositionFont().height, -36);
    EXPECT_EQ(input.GetCompositionPoint().x, 150);
    EXPECT_EQ(input.GetCompositionPoint().y, 75 + 60);
}

}  // namespace
