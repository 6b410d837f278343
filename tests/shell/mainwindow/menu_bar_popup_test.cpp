// Choosing from the menu bar with the pointer and the keys, through the
// headless back end's scripted input on the virtual clock; the popup's
// picture read back from the graphics engine's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/clock.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/proc/clock.h"
#include "platform/services/menu.h"
#include "platform/window/headless_input.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/menu_bar_view.h"
#include "shell/mainwindow/menu_resources.h"

namespace {

using namespace platform;
using testsupport::CMainWindowTest;

// Points come from the menu's layout functions instead of fixed pixels, so the tests follow the
// width of the text. Input is queued first and takes effect in the pump that follows; a command
// chosen that way is posted and needs one more pump, Deliver.
class MenuBarPopupTest : public CMainWindowTest {
protected:
    // The bar down and placed, by Alt alone.
    void BringBarDown() {
        // Both halves of the Alt stroke are queued before the single pump. The bar then slides in
        // on the virtual clock, so the time is moved on by a whole kSlideTime; a click before that
        // would meet a bar still on its way down.
        headless::InjectKey(VK_MENU, true);
        headless::InjectKey(VK_MENU, false);
        ASSERT_TRUE(m_window->PumpMessages(false));
        ASSERT_FALSE(m_window->MenuBar().IsClosed());
        clock::Advance(mainwindow::CMenuBar::kSlideTime);
    }
    int32_t BarHeight() { return m_window->MenuBar().GetHeight(); }
    // The middle of the title, in client coordinates (the view fills the
    // client area at scale 1).
    SPoint TitlePoint(int32_t title) {
        // The titles are laid out anew from the current menu, so a plug-in title added by the test
        // is counted. at() throws for an index without a title, which fails the test instead of
        // clicking somewhere else. A span from 60 to 100 gives x = 80.
        const auto spans =
            mainwindow::LayoutMenuBarTitles(mainwindow::MenuBarTitles(m_window->GetMainMenu()), BarHeight());
        const auto& span = spans.at(static_cast<size_t>(title));
        return {(span.left + span.right) / 2, BarHeight() / 2};
    }
    // Computed from the menu as it is at the call, whether or not the popup is open, so a test can
    // take the layout before the click. After a change to the menu's items it has to be taken
    // again.
    mainwindow::SMenuPopupLayout Popup(int32_t title) {
        return mainwindow::LayoutMenuPopup(m_window->GetMainMenu(), title, BarHeight(), BarHeight());
    }
    // The middle of the popup's row of the command.
    SPoint ItemPoint(int32_t title, uint32_t command) {
        const mainwindow::SMenuPopupLayout popup = Popup(title);
        for (const auto& row : popup.rows)
            if (!row.separator && row.id == command)
                return {popup.x + popup.width / 2, popup.y + row.top + row.height / 2};
        // FAIL would return without a value, which does not compile in a function that returns a
        // point. ADD_FAILURE marks the test as failed and lets it go on with a default point.
        ADD_FAILURE() << "no item " << command;
        return {};
    }
    // Press and release fall on the same point and are handled in one pump. A failed ASSERT in
    // here leaves this helper, not the test that called it.
    void Click(SPoint point) {
        headless::InjectMouseButton(0, true, point.x, point.y);
        headless::InjectMouseButton(0, false, point.x, point.y);
        ASSERT_TRUE(m_window->PumpMessages(false));
    }
    void Press(uint8_t key) {
        headless::InjectKey(key, true);
        headless::InjectKey(key, false);
        ASSERT_TRUE(m_window->PumpMessages(false));
    }
    // The pump that delivers a posted command.
    void Deliver() { ASSERT_TRUE(m_window->PumpMessages(false)); }
    size_t Boxes() const { return m_dialogs.ShownMessageBoxes().size(); }
};

TEST_F(MenuBarPopupTest, ClickingATitleOpensItsPopupAndAnItemRunsItsCommand) {
    ASSERT_TRUE(MakeWindow());
    BringBarDown();
    Click(TitlePoint(1));
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 1) << "Help";
    Click(TitlePoint(0));
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 0) << "another title switches";
    Click(TitlePoint(0));
    EXPECT_EQ(m_window->MenuBar().GetPopup(), -1) << "its own title folds it";
    EXPECT_FALSE(m_window->MenuBar().IsClosed());

    Click(TitlePoint(1));
    // The manual is missing: its item is grey and choosing it does nothing.
    Click(ItemPoint(1, mainwindow::kCommandManual));
    // Without this pump the count of boxes would be 0 even if the grey item had posted its
    // command.
    Deliver();
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 1) << "a grey item keeps the popup";
    EXPECT_EQ(Boxes(), 0u);

    // The popup is still open after the grey item, so the row can be clicked without opening Help
    // again. The bar closes in the click's own pump, before the command is delivered and the box
    // appears.
    Click(ItemPoint(1, mainwindow::kCommandVersion));
    EXPECT_TRUE(m_window->MenuBar().IsClosed()) << "choosing closes the bar";
    Deliver();
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(m_dialogs.ShownMessageBoxes()[0].request.text, "WindowTest\r\n\r\nVersion 1.00");
}

TEST_F(MenuBarPopupTest, TheBarStaysWhileThePointerIsInAPopupAndClicksElsewhereFoldItThenPutItAway) {
    ASSERT_TRUE(MakeWindow());
    BringBarDown();
    Click(TitlePoint(0));
    const mainwindow::SMenuPopupLayout popup = Popup(0);
    // Makes sure that the popup reaches well below the bar; otherwise the move to its lower edge
    // would not tell a popup from a bare bar.
    ASSERT_GT(popup.height, BarHeight() * 3) << "the System popup's five rows";
    // Far below the bar but inside the popup: a bare bar would close here.
    headless::InjectMouseMove(popup.x + 4, popup.y + popup.height - 4);
    ASSERT_TRUE(m_window->PumpMessages(false));
    EXPECT_FALSE(m_window->MenuBar().IsClosed());
    // GetItem counts rows with the separators included, so four pixels above the lower edge of a
    // five-row popup is item 4.
    EXPECT_EQ(m_window->MenuBar().GetItem(), static_cast<int32_t>(popup.rows.size()) - 1) << "hovered row lit";

    Click({popup.x + popup.width + 40, popup.y + popup.height + 40});
    EXPECT_EQ(m_window->MenuBar().GetPopup(), -1);
    EXPECT_FALSE(m_window->MenuBar().IsClosed()) << "Alt opened it: the first click folds the popup only";
    Click({popup.x + popup.width + 40, popup.y + popup.height + 40});
    EXPECT_TRUE(m_window->MenuBar().IsClosed()) << "the next puts the bar away";
    // A command posted by either click would show its box in this pump, so the zero below really
    // means that nothing was chosen.
    Deliver();
    EXPECT_EQ(Boxes(), 0u) << "nothing chosen";
}

TEST_F(MenuBarPopupTest, OnAnEnlargedPictureThePointerIsJudgedWhereTheBarIsDrawn) {
    ASSERT_TRUE(MakeWindow());
    // Full screen on the 1920 x 1080 headless screen: the 1280 x 720 view
    // is drawn half as large again.
    ASSERT_TRUE(m_window->EnterFullScreen());
    ASSERT_TRUE(m_window->PumpMessages(false));
    ASSERT_EQ(m_window->GetCurrentClientSize().height, 1080);
    const int32_t height = 20;
    // Client points are divided by 1080 / 720 = 1.5 before they are compared with the bar of 20.
    // 25 becomes 16.7, on the bar; 32 becomes 21.3, still near enough to keep it; 33 becomes 22
    // and closes it. Taken unscaled, all three would lie below the bar.
    const struct {
        int32_t clientY;
        bool closes;
    } cases[] = {{25, false}, {32, false}, {33, true}};
    for (const auto& c : cases) {
        // The bar is shown directly with a known height instead of by Alt, and closed at the end
        // of each round, so that every case starts from a freshly placed bar.
        ASSERT_TRUE(m_window->MenuBar().Show(static_cast<uint32_t>(clock::Milliseconds()), height));
        clock::Advance(mainwindow::CMenuBar::kSlideTime);
        headless::InjectMouseMove(100, c.clientY);
        ASSERT_TRUE(m_window->PumpMessages(false));
        EXPECT_EQ(m_window->MenuBar().IsClosed(), c.closes) << c.clientY;
        m_window->MenuBar().Close();
    }
    // A title is hit where it is drawn.
    ASSERT_TRUE(m_window->MenuBar().Show(static_cast<uint32_t>(clock::Milliseconds()), height));
    clock::Advance(mainwindow::CMenuBar::kSlideTime);
    const auto spans = mainwindow::LayoutMenuBarTitles(mainwindow::MenuBarTitles(m_window->GetMainMenu()), height);
    // Half the sum of the edges is the middle in view coordinates, and times 1.5 it is the client
    // point, hence 3 / 4. A title from 60 to 100 has its middle at 80 and is clicked at 160 * 3 /
    // 4 = 120. The 6 becomes row 4 of the bar.
    Click({(spans[1].left + spans[1].right) * 3 / 4, 6});
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 1);
}

TEST_F(MenuBarPopupTest, ArrowKeysMoveEnterChoosesEscapeFolds) {
    ASSERT_TRUE(MakeWindow());
    BringBarDown();
    Press(VK_DOWN);
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 0);
    EXPECT_EQ(m_window->MenuBar().GetItem(), 0) << "the first item lit";
    Press(VK_UP);
    EXPECT_EQ(m_window->MenuBar().GetItem(), 4) << "up wraps to End game past the separators";
    // There are two titles here, so left from title 0 arrives at 1.
    Press(VK_LEFT);
    EXPECT_EQ(m_window->MenuBar().GetPopup(), 1) << "left wraps to Help";
    Press(VK_ESCAPE);
    EXPECT_EQ(m_window->MenuBar().GetPopup(), -1);
    EXPECT_FALSE(m_window->MenuBar().IsClosed()) << "the first Escape folds the popup only";
    Press(VK_ESCAPE);
    EXPECT_TRUE(m_window->MenuBar().IsClosed());

    BringBarDown();
    // With the bar down and no popup open, the first Right opens title 0; the second moves on to
    // title 1.
    Press(VK_RIGHT);
    ASSERT_EQ(m_window->MenuBar().GetPopup(), 0);
    Press(VK_RIGHT);
    ASSERT_EQ(m_window->MenuBar().GetPopup(), 1);
    ASSERT_EQ(m_window->MenuBar().GetItem(), 0) << "the grey manual item is lit";
    // A grey item can be lit by the keys but not chosen. The popup has to stay open, since the
    // Down that follows moves on from this row: 0, past the separator at 1, to 2.
    Press(VK_RETURN);
    Deliver();
    EXPECT_EQ(Boxes(), 0u) << "Enter on a grey item";
    Press(VK_DOWN);
    EXPECT_EQ(m_window->MenuBar().GetItem(), 2) << "the separator is skipped";
    Press(VK_RETURN);
    EXPECT_TRUE(m_window->MenuBar().IsClosed());
    Deliver();
    EXPECT_EQ(Boxes(), 1u) << "the version box";
}

TEST_F(MenuBarPopupTest, DebugPluginItemsAndEndGameArriveAsMenuCommands) {
    m_system.debugMode = true;
    ASSERT_TRUE(MakeWindow());
    m_window->AddDebugMenuItems();
    ASSERT_TRUE(m_window->SetDebugPluginMenu({"Plug-in A", "Plug-in B"}));
    BringBarDown();
    // The titles: System, Help, then the plug-ins' popup.
    Click(TitlePoint(2));
    const mainwindow::SMenuPopupLayout plugins = Popup(2);
    ASSERT_EQ(plugins.rows.size(), 2u);
    EXPECT_EQ(plugins.rows[1].id, 40121u);
    EXPECT_EQ(plugins.rows[1].label, "Plug-in B");

    // The third title is the last, so Right wraps from 2 to 0. The popup that was open is replaced
    // without a click.
    Press(VK_RIGHT);
    ASSERT_EQ(m_window->MenuBar().GetPopup(), 0) << "past the last title";
    const mainwindow::SMenuPopupLayout system = Popup(0);
    ASSERT_EQ(system.rows.size(), 10u) << "with the debug items";
    EXPECT_EQ(system.rows[0].accelerator, "Alt+S");
    // The answer has to be queued before Deliver, because the box is asked for and answered inside
    // that pump. No keeps the window alive for the rest of the test.
    m_dialogs.QueueMessageBoxAnswer(IDNO);
    Click(ItemPoint(0, mainwindow::kCommandExit));
    Deliver();
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(m_dialogs.ShownMessageBoxes()[0].request.text, "要结束游戏吗？\n\n※未保存的数据将会丢失");
}

// Grey levels read back from the engine's frame.
class MenuBarPopupFrameTest : public MenuBarPopupTest {
protected:
    void SetUp() override {
        MenuBarPopupTest::SetUp();
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    }
    // The view is detached while the engine still exists, then view, frame and engine are let go
    // before the base class takes down the window they were made for. The surface factory goes
    // last. The view is empty when the engine could not be created, hence the check.
    void TearDown() override {
        if (m_view.IsValid()) m_view->Detach();
        m_view.Reset();
        m_frame.Reset();
        m_engine.Reset();
        MenuBarPopupTest::TearDown();
        surfacefactory::DestroySurfaceFactory();
    }
    // Engine, view size and frame are all 1280 x 720, so a point of the popup's layout is also a
    // pixel of the frame. False means that the device or the plug-in could not be set up, and the
    // test is skipped.
    bool MakeEngine() {
        m_engine = common::CInterfacePtr<graphengined3d11::CGraphEngine>(
            new graphengined3d11::CGraphEngine(Handle(), 1280, 720));
        if (!m_engine->Create()) return false;
        m_engine->SetViewSize(1280, 720);
        m_view = common::CInterfacePtr<mainwindow::CMenuBarView>(new mainwindow::CMenuBarView(m_window, m_engine.Get()));
        m_frame = common::CInterfacePtr<ISurface>(surfacefactory::GetSurfaceFactory()->CreateSurface(1280, 720, 32));
        return m_engine->AddPlugin(m_view.Get());
    }
    // Counts of a row's pixels (inside the popup's border) darker than
    // 0x60, between 0x60 and 0xC0, and lighter.
    struct SRowShades {
        int dark = 0;
        int mid = 0;
        int light = 0;
    };
    // Byte 1 of a pixel stands for its grey level. A negative toX means up to the right border: a
    // popup 200 wide is read from column 1 to 198. The first and last line of the row are left out
    // as well.
    SRowShades Shades(const mainwindow::SMenuPopupLayout& popup, size_t row, int32_t fromX = 1, int32_t toX = -1) {
        SRowShades shades;
        const auto& r = popup.rows.at(row);
        if (toX < 0) toX = popup.width - 1;
        for (int32_t y = r.top + 1; y < r.top + r.height - 1; ++y)
            for (int32_t x = fromX; x < toX; ++x) {
                // Exactly one counter grows per pixel: 0x5F is dark, 0x60 is mid and 0xC0 is
                // light.
                const uint8_t v = m_frame->GetPixelAddress(popup.x + x, popup.y + y)[1];
                (v < 0x60 ? shades.dark : v < 0xC0 ? shades.mid : shades.light)++;
            }
        return shades;
    }
    common::CInterfacePtr<graphengined3d11::CGraphEngine> m_engine;
    common::CInterfacePtr<mainwindow::CMenuBarView> m_view;
    common::CInterfacePtr<ISurface> m_frame;
};

TEST_F(MenuBarPopupFrameTest, ThePopupShowsGreyCheckedAndLitItemsBelowItsTitle) {
    ASSERT_TRUE(MakeWindow());
    if (!MakeEngine()) GTEST_SKIP() << "no headless graphics device";
    BringBarDown();
    ASSERT_TRUE(m_engine->RenderToSurface(m_frame.Get()));
    const mainwindow::SMenuPopupLayout help = Popup(1);
    // The starting point for the later checks: the picture is black where the popup will be, so
    // light pixels found there afterwards come from the popup.
    EXPECT_LT(m_frame->GetPixelAddress(help.x + 4, help.y + help.height / 2)[1], 8) << "no popup yet";

    services::SMenuItem checked;
    checked.state = services::MFS_CHECKED;
    // MIIM_STATE limits the change to the state, so the otherwise default item does not wipe the
    // text or the id.
    ASSERT_TRUE(services::SetMenuItemInfo(m_window->GetMainMenu(), mainwindow::kCommandVersion, false,
                                          services::MIIM_STATE, checked));
    Click(TitlePoint(1));
    ASSERT_TRUE(m_engine->RenderToSurface(m_frame.Get()));
    ASSERT_EQ(help.rows.size(), 3u);
    const SRowShades manual = Shades(help, 0);
    const SRowShades version = Shades(help, 2);
    EXPECT_GT(manual.mid, 20) << "grey text";
    EXPECT_EQ(manual.dark, 0) << "no black text on the grey item";
    EXPECT_GT(version.dark, 20) << "black text";
    // The tick is looked for in the columns left of help.em. The same columns of the unticked row
    // have to be free of dark and mid pixels, which shows that the text does not reach into them.
    EXPECT_GT(Shades(help, 2, 1, help.em).dark, 3) << "the tick";
    EXPECT_EQ(Shades(help, 0, 1, help.em).dark + Shades(help, 0, 1, help.em).mid, 0) << "no tick";
    EXPECT_GT(Shades(help, 1).mid, 0) << "the separator's line";

    // A popup opened by a click has no lit row, so the first Down lights 0 and the second skips
    // the separator to 2. Had row 0 been lit from the start, the second Down would have wrapped
    // back to it.
    Press(VK_DOWN);
    Press(VK_DOWN);
    ASSERT_EQ(m_window->MenuBar().GetItem(), 2) << "clicked open, nothing lit before";
    ASSERT_TRUE(m_engine->RenderToSurface(m_frame.Get()));
    const SRowShades lit = Shades(help, 2);
    EXPECT_GT(lit.dark, lit.light) << "the lit row is dark";
    EXPECT_GT(lit.light, 20) << "with light text";
    EXPECT_LT(m_frame->GetPixelAddress(help.x + help.width + 8, help.y + 8)[1], 8) << "the picture beside it";

    Press(VK_ESCAPE);
    ASSERT_TRUE(m_engine->RenderToSurface(m_frame.Get()));
    EXPECT_LT(m_frame->GetPixelAddress(help.x + 4, help.y + help.height / 2)[1], 8) << "folded";
}

// Fills the picture with one colour, as the game's plug-ins cover it.
class CMenuTestFillPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CMenuTestFillPlugin(IGraphEngine* engine) : m_engine(engine) {}
    bool Prepare() override { return true; }
    // Red 0x20 and blue 0xC0 are far apart, so the first and third byte of a pixel differ here but
    // are equal in the bar's greys.
    bool Draw() override { return m_engine->ClearColor(0xFF2060C0); }
    bool Detach() override { return m_engine->RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

private:
    // Held without a reference, so the engine has to outlive the plug-in's drawing.
    IGraphEngine* m_engine;
};

TEST_F(MenuBarPopupTest, TheWindowsViewDrawsTheBarOverPlugInsThatCameLater) {
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    ASSERT_TRUE(MakeWindow());
    auto* engine = static_cast<IGraphEngine*>(m_window->QueryService(mainwindow::kIID_IGraphEngine));
    if (!engine || (!engine->IsCreated() && !engine->Create())) {
        // GTEST_SKIP returns at once, so the factory is destroyed before it.
        surfacefactory::DestroySurfaceFactory();
        GTEST_SKIP() << "no headless graphics device";
    }
    BringBarDown();
    ASSERT_TRUE(m_window->PumpMessages(false));
    // The game's picture arrives after the bar's plug-in was registered.
    common::CInterfacePtr<CMenuTestFillPlugin> game(new CMenuTestFillPlugin(engine));
    ASSERT_TRUE(engine->AddPlugin(game.Get()));
    Click(TitlePoint(1));
    const mainwindow::SMenuPopupLayout help = Popup(1);
    {
        common::CInterfacePtr<ISurface> scene = m_window->View().Capture(0, 0, 1280, 720);
        ASSERT_TRUE(scene.IsValid());
        // Column 1000 lies far to the right of the titles, so the pixel is plain bar and no text.
        const uint8_t* bar = scene->GetPixelAddress(1000, BarHeight() / 2);
        EXPECT_EQ(bar[0], bar[2]) << "the bar's grey, not the game's blue";
        EXPECT_GE(bar[1], 0xE8);
        const uint8_t* popup = scene->GetPixelAddress(help.x + help.width - 4, help.y + help.height / 2);
        EXPECT_EQ(popup[0], popup[2]) << "the popup over the game";
        const uint8_t* below = scene->GetPixelAddress(640, 600);
        EXPECT_NE(below[0], below[2]) << "the game's picture below";
    }
    // The window lives until TearDown, after this function has ended. Its engine is therefore
    // released by hand while the factory still exists; the captured scene has already gone with
    // its block.
    m_window->View().ReleaseEngine();
    surfacefactory::DestroySurfaceFactory();
}

}  // namespace
