// Controls end to end on the headless window layer: a check box, a slider,
// a panel, a combo box, a spin box and two forms in a form group made in the
// real parts engine with the registered control views, events injected into
// the real main window (the drags as a headless input script) and read by
// the real input engine through the shell's host record, one engine frame per
// 16 ms, and the frames drawn by the sprite engine on a headless graphics
// engine and read back. With TOVAR_SCREENSHOT_DIR set the frames are kept as
// PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/main_system.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/combo_box_view.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/control_views.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_scene.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "platform/gpu/png_file.h"
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "shell/components.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "shell/mainwindow/services.h"

namespace {

namespace headless = platform::headless;
using Lines = std::vector<std::string>;
using Frame = std::vector<uint8_t>;
using Rgba = std::array<int32_t, 4>;
// Tables of columns of form numbers, as the form group keeps them.
using Tables = std::vector<std::vector<std::vector<int32_t>>>;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kCheckBox = 10;
constexpr int32_t kSlider = 20;
constexpr int32_t kPanel = 30;
constexpr int32_t kCheckBoxType = 1;
constexpr int32_t kVerticalSliderType = 12;
constexpr int32_t kPanelType = 14;
constexpr int32_t kComboBox = 40;
constexpr int32_t kComboBoxType = 6;
constexpr int32_t kSpinBox = 50;
constexpr int32_t kSpinBoxType = 11;
constexpr int32_t kFormGroup = 60;
constexpr int32_t kFormA = 61;
constexpr int32_t kFormB = 62;
constexpr int32_t kFormType = 15;
constexpr int32_t kFormGroupType = 16;

class CFrameTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 0;
};

class PartsControlsEndToEnd : public testsupport::CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(MakeWindow());
        headless::InjectSize(kWidth, kHeight);
        headless::InjectFocus(true);
        m_window->PumpMessages(false);
        mainsystem::SetMainSystem(&m_system);
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        ASSERT_TRUE(decodecg::CreateDecodeCG());
        ASSERT_TRUE(cgmanager::CreateCGManager());
        // Captions and typed text are drawn with the built-in faces.
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        ASSERT_TRUE(textsurface::LoadFontPack());

        // The pictures go to a window of their own, as the main view's would.
        platform::SWindowClass windowClass;
        windowClass.name = "PartsControlsFrames";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) {
            ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
        }
        m_frameWindow = platform::CreateWindowEx(0, windowClass.name, "frames", platform::WS_OVERLAPPEDWINDOW, 0, 0,
                                                 kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_frameWindow, nullptr);
        m_graphics = std::make_unique<graphengined3d11::CGraphEngine>(m_frameWindow, kWidth, kHeight, nullptr,
                                                                      [] { return 0; });
        ASSERT_TRUE(m_graphics->Create());
        ASSERT_TRUE(m_graphics->BeginScene());
        ASSERT_TRUE(dalvet::CreateSpriteEngine());
        dalvet::SSpriteEngineHost spriteHost;
        spriteHost.graphEngine = [this] { return static_cast<IGraphEngine*>(m_graphics.get()); };
        spriteHost.viewSize = [] { return common::CSize(kWidth, kHeight); };
        spriteHost.isActive = [] { return true; };
        spriteHost.timer = &m_timer;
        spriteHost.sleep = [this](uint32_t ms) { m_timer.now += ms; };
        ASSERT_TRUE(dalvet::InitSpriteEngine(std::move(spriteHost)));

        pomble::CreateInputEngine();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(kWidth, kHeight); };
        mainsystem::AddPartsEngineInput(host);
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterConstructionService();
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        engine = partsengine::GetPartsEngine();
        Step();
        engine->GetMainScene().GetStack().BeginInput();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::ClearPartsEngineHost();
        pomble::DestroyInputEngine();
        dalvet::DestroySpriteEngine();
        m_graphics.reset();
        if (m_frameWindow) platform::DestroyWindow(m_frameWindow);
        textsurface::DestroyTextSurfaceManager();
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        mainsystem::SetMainSystem(nullptr);
        CMainWindowTest::TearDown();
    }

    // The window takes its messages, then the engine runs its frame; the
    // wheel counts start again for the next, as a game's frame loop does.
    void Step() {
        m_window->PumpMessages(false);
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (auto* wheel = mainsystem::QueryService<mainwindow::IMouseWheel>(mainwindow::kIID_IMouseWheel))
            wheel->Reset();
        m_timer.now += 16;
    }
    // The frame the engine's last update handed over, read back (RGBA, rows
    // from the top); kept as name.png when asked.
    Frame Draw(const std::string& name) {
        dalvet::CSpriteEngine& sprites = *dalvet::GetSpriteEngine();
        EXPECT_TRUE(sprites.UpdateFrame());
        EXPECT_TRUE(sprites.Renderer()->Draw(m_graphics.get()));
        sprites.ClearDrawList();
        Frame rgba;
        EXPECT_TRUE(m_graphics->GetDevice()->ReadBack(m_graphics->Device().SwapChain()->GetBuffer(), rgba));
        const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
        if (folder && *folder)
            platform::gpu::WritePngRgba(std::string(folder) + "/controls_" + name + ".png", uint32_t(kWidth),
                                        uint32_t(kHeight), rgba);
        return rgba;
    }
    static Rgba At(const Frame& f, int32_t x, int32_t y) {
        const size_t i = (size_t(y) * size_t(kWidth) + size_t(x)) * 4;
        return {f[i], f[i + 1], f[i + 2], f[i + 3]};
    }

    // The main list's messages of one part since the last call.
    Lines Drain(int32_t number) {
        partsengine::CGUIMessageList& messages = engine->GetMainScene().GetMessages();
        Lines lines;
        for (const partsengine::CGUIMessage& m : messages.GetList(partsengine::CGUIMessageList::kMainList)) {
            if (m.Number != number) continue;
            std::string line = std::string(partsengine::GUIEventNames[m.Code]) + "(";
            for (size_t i = 0; i < m.Variables.size(); ++i) line += (i ? "," : "") + m.Variables[i].ToText();
            lines.push_back(line + ")");
        }
        messages.ClearAll();
        return lines;
    }
    static Lines Only(const Lines& lines, const std::string& name) {
        Lines out;
        for (const std::string& l : lines)
            if (l.rfind(name + "(", 0) == 0) out.push_back(l);
        return out;
    }
    std::shared_ptr<partsengine::CGUIComponent> Make(int32_t number, int32_t type, float x, float y) {
        const auto c = engine->GetComponent(number);
        c->CreateView(type, 1);
        c->GetModel().PosX = x;
        c->GetModel().PosY = y;
        return c;
    }
    void Click(int32_t x, int32_t y) {
        headless::InjectMouseMove(x, y);
        Step();
        headless::InjectMouseButton(0, true, x, y);
        Step();
        headless::InjectMouseButton(0, false, x, y);
        Step();
    }
    void Press(uint8_t key) {
        headless::InjectKey(key, true);
        Step();
        headless::InjectKey(key, false);
        Step();
    }
    // Pressed at the start, moved there in steps of a frame each, released:
    // a headless input script timed on the window layer's virtual clock, one
    // line a frame, the clock moved on by a frame before each.
    void DragTo(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        constexpr int32_t kSteps = 6;
        const uint64_t start = platform::clock::Milliseconds();
        std::string script = "# a drag\n";
        int32_t frame = 0;
        const auto line = [&](const std::string& event, int32_t x, int32_t y) {
            script += std::to_string(start + uint64_t(++frame) * 16) + " " + event + " " + std::to_string(x) + " " +
                      std::to_string(y) + "\n";
        };
        line("move", x0, y0);
        line("button left down", x0, y0);
        for (int32_t i = 1; i <= kSteps; ++i) line("move", x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
        line("button left up", x1, y1);
        std::string error;
        ASSERT_TRUE(headless::LoadInputScript(script, &error)) << error;
        for (int32_t i = 0; i <= frame; ++i) {
            platform::clock::Advance(16);
            Step();
        }
        EXPECT_EQ(headless::PendingInputCount(), 0u);
    }
    static int32_t Sum(const Rgba& c) { return c[0] + c[1] + c[2]; }
    // How many pixels of the rectangle differ between the frames.
    static int32_t Differing(const Frame& a, const Frame& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) n += At(a, x, y) != At(b, x, y) ? 1 : 0;
        return n;
    }

    partsengine::CGUIEngine* engine = nullptr;

private:
    CFrameTimer m_timer;
    platform::WindowHandle m_frameWindow = nullptr;
    std::unique_ptr<graphengined3d11::CGraphEngine> m_graphics;
};

TEST_F(PartsControlsEndToEnd, ACheckBoxClickedTwiceTellsItsOwnerAndItsObserver) {
    const auto box = Make(kCheckBox, kCheckBoxType, 100, 100);
    auto& view = *box->ViewAs<partsengine::CGUICheckBoxView>();
    partstest::CNotingObserver follower;
    std::vector<bool> heard;
    follower.onEvent = [&] { heard.push_back(follower.lastVariables.at(0).BoolValue); };
    view.AddChangedFlgObserver(&follower);
    Step();
    const Frame unchecked = Draw("check_box_unchecked");
    Drain(kCheckBox);

    Click(108, 108);
    EXPECT_TRUE(view.Model().checked);
    EXPECT_EQ(Only(Drain(kCheckBox), "ChangedFlg"), (Lines{"ChangedFlg(1)"}));
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    const Frame checked = Draw("check_box_checked");

    Click(108, 108);
    EXPECT_FALSE(view.Model().checked);
    EXPECT_EQ(Only(Drain(kCheckBox), "ChangedFlg"), (Lines{"ChangedFlg(0)"}));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // The drawn box shows its mark only while checked: the box's pixels
    // change and nothing outside it does.
    int32_t changedInside = 0, changedOutside = 0;
    for (int32_t y = 90; y < 130; ++y)
        for (int32_t x = 90; x < 130; ++x) {
            const bool differs = At(unchecked, x, y) != At(checked, x, y);
            const bool inside = x >= 100 && x < 116 && y >= 100 && y < 116;
            (inside ? changedInside : changedOutside) += differs ? 1 : 0;
        }
    EXPECT_GT(changedInside, 4);
    EXPECT_EQ(changedOutside, 0);
    const Rgba edge = At(unchecked, 100, 100);
    EXPECT_GT(edge[0] + edge[1] + edge[2], 0) << "the box is drawn";
}

TEST_F(PartsControlsEndToEnd, ASliderPressedOnItsStripAndDraggedScrollsOnceAFrame) {
    // 24 x 256 at (400, 100) over 100 with 1 shown: a bar of 16 travelling 240.
    const auto slider = Make(kSlider, kVerticalSliderType, 400, 100);
    auto& view = *slider->ViewAs<partsengine::CGUISliderBarView>();
    Step();
    Drain(kSlider);

    // The press centres the bar on the cursor: (128 - 8) / 240 = 0.5, 49.
    headless::InjectMouseMove(410, 228);
    Step();
    headless::InjectMouseButton(0, true, 410, 228);
    Step();
    Step();
    EXPECT_FLOAT_EQ(view.Model().rate, 0.5f);
    EXPECT_EQ(view.Model().position, 49);
    Lines scrolls = Only(Drain(kSlider), "Scroll");
    EXPECT_EQ(scrolls, (Lines{"Scroll(49,99)"}));

    // Dragged 60 down: 0.5 + 60 / 240 = 0.75, 74; then far past the end: 99.
    std::vector<Lines> perFrame;
    for (const int32_t y : {258, 288, 2000}) {
        headless::InjectMouseMove(410, y);
        Step();
        perFrame.push_back(Only(Drain(kSlider), "Scroll"));
    }
    Step();
    perFrame.push_back(Only(Drain(kSlider), "Scroll"));
    headless::InjectMouseButton(0, false, 410, 2000);
    Step();
    perFrame.push_back(Only(Drain(kSlider), "Scroll"));
    scrolls.clear();
    for (const Lines& frame : perFrame) {
        EXPECT_LE(frame.size(), 1u);
        scrolls.insert(scrolls.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(scrolls, (Lines{"Scroll(61,99)", "Scroll(74,99)", "Scroll(99,99)"}));
    EXPECT_FLOAT_EQ(view.Model().rate, 1.0f);
}

TEST_F(PartsControlsEndToEnd, APanelWithFourBandsShowsItsComputedAlphas) {
    const auto panel = Make(kPanel, kPanelType, 600, 100);
    auto& view = *panel->ViewAs<partsengine::CGUIPanelView>();
    view.Model().SetSize(200, 100);
    view.Model().SetColor(200, 100, 50, 255);
    view.Model().SetGradationTop(20);
    view.Model().SetGradationBottom(10);
    view.Model().SetGradationLeft(40);
    view.Model().SetGradationRight(30);
    Step();
    const Frame f = Draw("panel");
    // Each band scales the alpha from 0 at its edge up to the colour's; the
    // panel is drawn over the black clear colour.
    const auto ramp = [](int32_t i, int32_t n) { return i * 255 / n; };
    int32_t wrong = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            int32_t alpha = 255;
            if (y < 20) alpha = alpha * ramp(y, 20) / 255;
            if (y >= 90) alpha = alpha * (255 - ramp(y - 90, 10)) / 255;
            if (x < 40) alpha = alpha * ramp(x, 40) / 255;
            if (x >= 170) alpha = alpha * (255 - ramp(x - 170, 30)) / 255;
            const Rgba shown = At(f, 600 + x, 100 + y);
            const Rgba expected{200 * alpha / 255, 100 * alpha / 255, 50 * alpha / 255, 0};
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(shown[c] - expected[c]) > 2 && ++wrong < 5)
                    ADD_FAILURE() << x << "," << y << " channel " << c << ": " << shown[c] << " for " << expected[c];
        }
    EXPECT_EQ(wrong, 0);
    // Around the panel the clear colour stays.
    for (const int32_t x : {599, 800}) {
        const Rgba around = At(f, x, 150);
        EXPECT_EQ(around[0] + around[1] + around[2], 0) << x;
    }
}

TEST_F(PartsControlsEndToEnd, AComboBoxOpenedByAClickMovedWithDownAndChosenWithEnter) {
    const auto box = Make(kComboBox, kComboBoxType, 100, 300);
    auto& view = *box->ViewAs<partsengine::CGUIComboBoxView>();
    view.Model().SetSize(100, 16);
    view.Model().SetListHeight(64);
    // As the script adds them: to the model and to the list.
    for (const char* item : {"north", "south", "east"}) {
        view.Model().InsertItem(view.Model().GetItemCount(), item);
        view.List()->Model().AddItem(item);
    }
    Step();
    const Frame closed = Draw("combo_box_closed");
    Drain(kComboBox);

    Click(120, 308);
    EXPECT_TRUE(view.IsOpen());
    Step();
    Step();
    const Frame open = Draw("combo_box_open");
    // Opening selects the current selection (none) again first.
    EXPECT_EQ(Only(Drain(kComboBox), "Selected"), (Lines{"Selected(-1)"}));
    for (int i = 0; i < 2; ++i) {
        headless::InjectKey(0x28, true);
        Step();
        headless::InjectKey(0x28, false);
        Step();
    }
    EXPECT_EQ(view.List()->GetCursorRow(), 1);
    headless::InjectKey(0x0D, true);
    Step();
    headless::InjectKey(0x0D, false);
    Step();
    EXPECT_FALSE(view.IsOpen());
    EXPECT_EQ(view.Model().selectedIndex, 1);
    EXPECT_EQ(view.Model().text, "south");
    EXPECT_EQ(view.Label().ViewAs<partsengine::CGUIPartsView>()->GetText(1), "south");
    EXPECT_EQ(Only(Drain(kComboBox), "Selected"), (Lines{"Selected(1)"}));
    const Frame chosen = Draw("combo_box_chosen");

    // Closed, nothing shows below the box; open, the white list does.
    const auto sum = [](const Rgba& c) { return c[0] + c[1] + c[2]; };
    EXPECT_EQ(sum(At(closed, 140, 340)), 0);
    EXPECT_EQ(sum(At(open, 140, 340)), 3 * 255);
    EXPECT_EQ(sum(At(chosen, 140, 340)), 0);
    EXPECT_EQ(sum(At(closed, 110, 304)), 3 * 255) << "the white frame";
}

TEST_F(PartsControlsEndToEnd, ASpinBoxSteppedByTheWheelTheUpKeyAndItsButtonsAndTypedInto) {
    // 200 x 30 at (100, 500): the text box 172 wide, the buttons 30 x 15
    // at the right edge, up over down.
    const auto box = Make(kSpinBox, kSpinBoxType, 100, 500);
    auto& view = *box->ViewAs<partsengine::CGUISpinBoxView>();
    auto& text = *view.TextBox().ViewAs<partsengine::CGUITextBoxView>();
    view.Model().SetIncrement(0.5f);
    view.Model().SetDecimals(1);
    view.Model().SetMaxValue(2.0f);
    Step();
    Step();
    const Frame first = Draw("spin_box_first");
    EXPECT_EQ(text.Model().text, "0.0");
    Drain(kSpinBox);

    struct SRow {
        const char* what;
        std::function<void()> act;
        float value;
        const char* text;
        Lines heard;
    };
    const SRow rows[] = {
        {"a wheel notch over the box it focused", [&] { Click(150, 515); headless::InjectWheel(1); Step(); },
         0.5f, "0.5", {"Fixed()", "Changed()"}},
        {"the up button", [&] { Click(285, 505); }, 1.0f, "1.0", {"Fixed()", "Changed()"}},
        {"the down button", [&] { Click(285, 525); }, 0.5f, "0.5", {"Fixed()", "Changed()"}},
        {"the Up key", [&] { Press(0x26); }, 1.0f, "1.0", {"Fixed()", "Changed()"}},
        {"the Up key twice more", [&] { Press(0x26); Press(0x26); }, 2.0f, "2.0",
         {"Fixed()", "Changed()", "Fixed()", "Changed()"}},
        {"the Up key at the maximum", [&] { Press(0x26); }, 2.0f, "2.0", {"Fixed()"}},
    };
    for (const SRow& r : rows) {
        r.act();
        Step();
        EXPECT_FLOAT_EQ(view.Model().value, r.value) << r.what;
        EXPECT_EQ(text.Model().text, r.text) << r.what;
        Lines heard;
        for (const std::string& l : Drain(kSpinBox))
            if (l.rfind("Fixed(", 0) == 0 || l.rfind("Changed(", 0) == 0) heard.push_back(l);
        EXPECT_EQ(heard, r.heard) << r.what;
    }
    const Frame stepped = Draw("spin_box_stepped");

    // Typed into: the text box has the focus from the clicks; the old text
    // goes with backspaces. While typing the number is taken, not the text.
    Click(150, 515);
    for (int i = 0; i < 3; ++i) Press(0x08);
    headless::InjectText("1.3x");
    Step();
    Step();
    EXPECT_EQ(text.Model().text, "1.3x");
    EXPECT_FLOAT_EQ(view.Model().value, 1.3f);
    EXPECT_EQ(Only(Drain(kSpinBox), "Changed"), (Lines{"Changed()"}));
    Press(0x0D);
    Step();
    EXPECT_EQ(text.Model().text, "1.3");
    EXPECT_EQ(Only(Drain(kSpinBox), "Fixed"), (Lines{"Fixed()"}));
    const Frame typed = Draw("spin_box_typed");

    // The text box's white ground, the buttons beside it; only the digits
    // change between the frames, nothing outside the box does.
    EXPECT_EQ(Sum(At(first, 250, 515)), 3 * 255);
    EXPECT_GT(Differing(first, stepped, 100, 500, 272, 530), 4);
    EXPECT_GT(Differing(stepped, typed, 100, 500, 272, 530), 4);
    EXPECT_EQ(Differing(first, typed, 60, 460, 340, 500) + Differing(first, typed, 60, 530, 340, 570), 0);
    EXPECT_NE(At(first, 285, 505), At(first, 250, 515)) << "the up button is drawn";
    // The digits: dark on the white ground at the box's left.
    int32_t dark = 0;
    for (int32_t y = 502; y < 528; ++y)
        for (int32_t x = 102; x < 160; ++x) dark += Sum(At(typed, x, y)) < 3 * 100 ? 1 : 0;
    EXPECT_GT(dark, 20);
}

class PartsControlsFormsEndToEnd : public PartsControlsEndToEnd {
protected:
    void SetUp() override {
        PartsControlsEndToEnd::SetUp();
        group = Make(kFormGroup, kFormGroupType, 0, 0);
        // A 300 x 200 at (200, 100) with a blue client area, B 250 x 150 at
        // (700, 300) with a green one; both resizable, so their grips take
        // drops.
        const struct {
            int32_t number;
            float x, y;
            int32_t w, h, g, b;
        } forms[] = {{kFormA, 200, 100, 300, 200, 0, 200}, {kFormB, 700, 300, 250, 150, 200, 0}};
        for (const auto& f : forms) {
            Make(f.number, kFormType, f.x, f.y);
            Form(f.number).Model().SetSize(f.w, f.h);
            Form(f.number).Model().SetClientColor(0, f.g, f.b);
            Form(f.number).Model().SetResizable(true);
            group->InsertChild(1 << 30, f.number);
        }
        Step();
        Step();
    }
    // The group goes before the engine that holds its tree.
    void TearDown() override {
        group.reset();
        PartsControlsEndToEnd::TearDown();
    }
    partsengine::CGUIFormView& Form(int32_t number) {
        return *engine->GetComponent(number)->ViewAs<partsengine::CGUIFormView>();
    }
    partsengine::CGUIFormGroupView& Group() { return *group->ViewAs<partsengine::CGUIFormGroupView>(); }
    Tables TablesNow() {
        Tables out;
        for (const auto& t : Group().Model().tables) {
            out.emplace_back();
            for (const auto& c : t.columns) out.back().push_back(c.forms);
        }
        return out;
    }
    std::array<float, 2> Pos(int32_t number) {
        const auto c = engine->GetComponent(number);
        return {c->GetPosX(), c->GetPosY()};
    }
    // Every pixel of the client area of the form standing at (x, y) with
    // that size shows the colour (within 2 levels); counts those that do not.
    static int32_t OffClient(const Frame& f, int32_t x, int32_t y, int32_t w, int32_t h, const Rgba& colour) {
        int32_t wrong = 0;
        for (int32_t py = y + 20; py < y + h - 4; py += 3)
            for (int32_t px = x + 4; px < x + w - 4; px += 3) {
                const Rgba c = At(f, px, py);
                for (size_t i = 0; i < 3; ++i) wrong += std::abs(c[i] - colour[i]) > 2 ? 1 : 0;
            }
        return wrong;
    }

    std::shared_ptr<partsengine::CGUIComponent> group;
};

TEST_F(PartsControlsFormsEndToEnd, TwoFormsDockedByAnIconDragAndSnappedLeftByATitleDrag) {
    const Rgba blue{0, 0, 200, 0}, green{0, 200, 0, 0}, black{0, 0, 0, 0};
    EXPECT_EQ(TablesNow(), (Tables{{{kFormA}}, {{kFormB}}}));
    const Frame loose = Draw("forms_loose");
    EXPECT_EQ(OffClient(loose, 200, 100, 300, 200, blue), 0);
    EXPECT_EQ(OffClient(loose, 700, 300, 250, 150, green), 0);

    // B's icon (12 x 12 at its corner + 4) dropped on A's right grip (8 wide
    // round A's right edge at x 500): B becomes A's right column.
    DragTo(710, 310, 500, 200);
    EXPECT_EQ(TablesNow(), (Tables{{{kFormA}, {kFormB}}}));
    Step();
    EXPECT_EQ(Pos(kFormB), (std::array<float, 2>{500, 100}));
    EXPECT_EQ(Pos(kFormA), (std::array<float, 2>{200, 100}));
    const Frame docked = Draw("forms_docked");
    EXPECT_EQ(OffClient(docked, 200, 100, 300, 200, blue), 0);
    EXPECT_EQ(OffClient(docked, 500, 100, 250, 150, green), 0);
    EXPECT_EQ(OffClient(docked, 700, 300, 250, 150, black), 0) << "B left its old place";
    EXPECT_FALSE(Form(kFormB).DragLine().GetModel().Show);
    // B took the focus with the press on its icon: its title band has the
    // caption colour, A's is lighter by the inactive shade.
    const auto near = [](const Rgba& c, int32_t level) {
        return std::abs(c[0] - level) <= 2 && std::abs(c[1] - level) <= 2 && std::abs(c[2] - level) <= 2;
    };
    EXPECT_TRUE(near(At(docked, 600, 112), 50));
    EXPECT_TRUE(near(At(docked, 400, 112), 80));

    // B's title bar (away from its icon and close button) dragged to 20
    // pixels from the left edge: the table snaps there as a whole.
    DragTo(600, 110, 20, 110);
    EXPECT_TRUE(Group().Model().GetTableSnap(0).left);
    EXPECT_FALSE(Group().Model().GetTableSnap(0).top);
    Step();
    EXPECT_EQ(Pos(kFormA), (std::array<float, 2>{0, 100}));
    EXPECT_EQ(Pos(kFormB), (std::array<float, 2>{300, 100}));
    const Frame snapped = Draw("forms_snapped");
    EXPECT_EQ(OffClient(snapped, 0, 100, 300, 200, blue), 0);
    EXPECT_EQ(OffClient(snapped, 300, 100, 250, 150, green), 0);
    EXPECT_EQ(Sum(At(snapped, 700, 200)), 0) << "B's docked place is empty again";
}

TEST_F(PartsControlsFormsEndToEnd, AFormClosedByItsCloseButtonRaisesClosingThenHides) {
    const Rgba black{0, 0, 0, 0}, blue{0, 0, 200, 0}, green{0, 200, 0, 0};
    EXPECT_EQ(OffClient(Draw("form_open"), 700, 300, 250, 150, green), 0);
    Drain(kFormB);
    // B's close button: 20 x 20 at its top right corner.
    headless::InjectMouseMove(940, 310);
    Step();
    headless::InjectMouseButton(0, true, 940, 310);
    Step();
    headless::InjectMouseButton(0, false, 940, 310);
    std::vector<std::pair<Lines, bool>> frames;
    for (int i = 0; i < 4; ++i) {
        Step();
        frames.emplace_back(Only(Drain(kFormB), "Closing"), engine->GetComponent(kFormB)->GetModel().Show);
    }
    const std::vector<std::pair<Lines, bool>> expected{
        {{"Closing()"}, true}, {{}, false}, {{}, false}, {{}, false}};
    EXPECT_EQ(frames, expected);
    Step();
    const Frame closed = Draw("form_closed");
    EXPECT_EQ(OffClient(closed, 700, 300, 250, 150, black), 0);
    EXPECT_EQ(OffClient(closed, 200, 100, 300, 200, blue), 0) << "A stays";
    EXPECT_EQ(TablesNow(), (Tables{{{kFormA}}}));
}

}  // namespace
