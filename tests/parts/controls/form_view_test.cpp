// The form on components of the engine's current layer: the client area
// and its scroll bars against the content's size, the wheel, the two-step
// close, folding, a resize from the left grip, the title band's clipping of
// the form's own children, the icon's placeholder, and the shade of forms
// that hold or do not hold a focus deep below.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/form_view.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/linked_chain.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/noting_observer.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprites_fixture.h"

namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIFormView;
using partsengine::CGUIScrollbarView;
using spritestest::CSpritesFixture;

class FormViewTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        StartCGs({{"flat.png", cgtools::WritePNG(spritestest::Solid(24, 6, {1, 2, 3, 255}))}});
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        engine = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(engine->Init());
        engine->GetMainScene().GetStack().GetTopController();
        form = Component(5);
        form->CreateView(15, 1);
        form->AddObserver(&heard);
    }
    void TearDown() override {
        form.reset();
        engine.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    std::shared_ptr<CGUIComponent> Component(int32_t number) { return engine->GetMainScene().GetComponent(number); }
    CGUIFormView& View() { return *dynamic_cast<CGUIFormView*>(form->GetView()); }
    partsengine::CGUIFormModel& Model() { return View().Model(); }
    partsengine::CGUIScrollbarModel& Bar(CGUIComponent& bar) {
        return dynamic_cast<CGUIScrollbarView*>(bar.GetView())->Model();
    }
    void Update() {
        partsengine::SDrawState state;
        View().Update(0, state, 0, 0);
    }
    // A layout box (6) under the form holding a panel (7) of the size.
    void SetContent(int32_t w, int32_t h) {
        auto box = Component(6);
        if (box->GetViewType(1) != 8) {
            box->CreateView(8, 1);
            dynamic_cast<partsengine::CGUILayoutBoxView*>(box->GetView())->Model().type = 0;
            form->InsertChild(1 << 30, 6);
            Component(7)->CreateView(14, 1);
            box->InsertChild(1 << 30, 7);
        }
        dynamic_cast<partsengine::CGUIPanelView*>(Component(7)->GetView())->Model().SetSize(w, h);
    }
    void Send(CGUIComponent& from, partsengine::IEventArgs& args) { View().OnEvent(&from, &args); }
    int32_t ClientWidth() { return dynamic_cast<partsengine::CGUIPanelView*>(View().Client().GetView())->Model().width; }
    int32_t ClientHeight() {
        return dynamic_cast<partsengine::CGUIPanelView*>(View().Client().GetView())->Model().height;
    }
    // How many of the event heard since the last call.
    int32_t Heard(int32_t code) {
        int32_t n = 0;
        for (const int32_t c : heard.codes) n += c == code;
        heard.codes.clear();
        return n;
    }

    partstest::CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> engine;
    std::shared_ptr<CGUIComponent> form;
    partstest::CNotingObserver heard;
};

TEST_F(FormViewTest, FifteenChildrenInTheirPlaces) {
    Model().SetTitle("t");
    Update();
    EXPECT_EQ(View().Children().GetChildCount(), 15u);
    EXPECT_EQ(form->GetViewType(1), 15);
    EXPECT_EQ(View().GetWidth(7), 200);
    EXPECT_EQ(View().GetHeight(7), 200);
    EXPECT_FALSE(View().DragLine().GetModel().Show);
    EXPECT_FALSE(View().VHighlight().GetModel().Show);
    EXPECT_TRUE(View().VHighlight().GetModel().OnCursorPassThrough);
    EXPECT_TRUE(View().TitleBar().GetModel().Clickable);
    // Not resizable: the grips are hidden and let the cursor through.
    EXPECT_FALSE(View().LeftGrip().GetModel().Show);
    EXPECT_TRUE(View().LeftGrip().GetModel().OnCursorPassThrough);
    const struct {
        CGUIComponent* child;
        float x, y;
    } places[] = {{&View().Frame(), 0, 0},          {&View().Client(), 4, 20},     {&View().Title(), 24, 10},
                  {&View().VScrollBar(), 196, 20}, {&View().HScrollBar(), 4, 196}, {&View().CloseButton(), 200, 0},
                  {&View().LeftGrip(), -4, -4},    {&View().RightGrip(), 196, -4}, {&View().BottomGrip(), -4, 196},
                  {&View().Icon(), 4, 4},          {&View().TitleBar(), 0, 0}};
    for (const auto& p : places) {
        EXPECT_EQ(p.child->GetPosX(), p.x) << p.x << ", " << p.y;
        EXPECT_EQ(p.child->GetPosY(), p.y) << p.x << ", " << p.y;
    }
    EXPECT_EQ(View().CloseButton().GetModel().OriginType, 3);
    EXPECT_EQ(ClientWidth(), 192);
    EXPECT_EQ(ClientHeight(), 176);
    Model().SetCloseButtonEnabled(false);
    Update();
    EXPECT_FALSE(View().CloseButton().GetModel().Show);
}

TEST_F(FormViewTest, ScrollBarsFollowTheContentSize) {
    // 200 x 200 with a band of 20 + 10: the area is 192 x 166.
    Model().SetTitleBarIncrease(10);
    const struct {
        int32_t cw, ch;
        bool h, v;
        int32_t clientW, clientH;
    } rows[] = {
        {192, 166, false, false, 192, 166},  // exactly the area
        {193, 150, true, false, 192, 150},   // one wider, low enough for the bar
        {193, 151, true, true, 176, 150},    // one wider and higher than the area less a bar
        {100, 167, false, true, 176, 166},   // one higher, narrow
        {177, 167, true, true, 176, 150},    // the vertical bar makes room short in width
        {0, 0, false, false, 192, 166},
    };
    for (const auto& r : rows) {
        SetContent(r.cw, r.ch);
        Update();
        Update();
        const std::string at = std::to_string(r.cw) + " x " + std::to_string(r.ch);
        EXPECT_EQ(View().HScrollBar().GetModel().Show, r.h) << at;
        EXPECT_EQ(View().VScrollBar().GetModel().Show, r.v) << at;
        EXPECT_EQ(ClientWidth(), r.clientW) << at;
        EXPECT_EQ(ClientHeight(), r.clientH) << at;
        auto content = Component(6);
        EXPECT_EQ(content->GetModel().ClipWidth, r.clientW) << at;
        EXPECT_EQ(content->GetModel().ClipHeight, r.clientH) << at;
        EXPECT_EQ(content->GetLayoutOffsetY(), 30.0f) << at;
        if (r.v) {
            const auto& bar = Bar(View().VScrollBar());
            EXPECT_EQ(bar.length, r.clientH) << at;
            EXPECT_EQ(bar.display, r.clientH) << at;
            EXPECT_EQ(bar.total, r.ch) << at;
            EXPECT_EQ(bar.width, 16) << at;
            EXPECT_EQ(bar.totalLink, 6) << at;
        }
    }
}

TEST_F(FormViewTest, ASmallFormHidesTheBarsButKeepsTheClientReduced) {
    SetContent(300, 300);
    const struct {
        int32_t w, h;
        bool bars;
    } rows[] = {{59, 200, false}, {200, 59, false}, {60, 60, true}};
    for (const auto& r : rows) {
        Model().SetSize(r.w, r.h);
        Update();
        EXPECT_EQ(View().VScrollBar().GetModel().Show, r.bars) << r.w << " x " << r.h;
        EXPECT_EQ(View().HScrollBar().GetModel().Show, r.bars) << r.w << " x " << r.h;
        EXPECT_EQ(ClientWidth(), r.w - 8 - 16) << r.w << " x " << r.h;
        EXPECT_EQ(ClientHeight(), r.h - 24 - 16) << r.w << " x " << r.h;
    }
}

TEST_F(FormViewTest, TheWheelScrollsByHalfTheDisplay) {
    const struct {
        int32_t cw, ch;
        int32_t forward, backward;
        int32_t vertical, horizontal;
    } rows[] = {
        {100, 400, 0, 1, 88, 0},   // vertical only: half of 176
        {400, 100, 0, 1, 0, 96},   // horizontal only: half of 192
        {400, 400, 0, 1, 80, 0},   // both: vertical, half of 160
        {400, 400, 2, 0, 0, 0},    // backward past the top stays at 0
    };
    for (const auto& r : rows) {
        SetContent(r.cw, r.ch);
        Update();
        Bar(View().VScrollBar()).SetScrollPos(0);
        Bar(View().HScrollBar()).SetScrollPos(0);
        partsengine::SMouseWheelEventArgs wheel(r.forward, r.backward);
        Send(View().Client(), wheel);
        EXPECT_EQ(Bar(View().VScrollBar()).position, r.vertical) << r.cw << " x " << r.ch;
        EXPECT_EQ(Bar(View().HScrollBar()).position, r.horizontal) << r.cw << " x " << r.ch;
        Update();
        // The content moves against the bars.
        EXPECT_EQ(Component(6)->GetPosY(), float(-r.vertical));
        EXPECT_EQ(Component(6)->GetPosX(), float(-r.horizontal));
    }
}

TEST_F(FormViewTest, ClosingOncePerRequestThenHidden) {
    Update();
    Heard(30);
    partsengine::SMouseClickEventArgs click(0, 0, 0);
    Send(View().CloseButton(), click);
    EXPECT_EQ(Model().closeStep, 1);
    Update();
    EXPECT_EQ(Heard(30), 1);
    EXPECT_TRUE(form->GetModel().Show);
    Update();
    EXPECT_EQ(Heard(30), 0);
    EXPECT_FALSE(form->GetModel().Show);

    // Cancelled between Closing and the hiding update: the form stays.
    form->GetModel().Show = true;
    Model().RequestClose();
    Update();
    EXPECT_EQ(Heard(30), 1);
    Model().CancelClose();
    Update();
    Update();
    EXPECT_EQ(Heard(30), 0);
    EXPECT_TRUE(form->GetModel().Show);
    // A click anywhere else closes nothing.
    Send(View().Frame(), click);
    EXPECT_EQ(Model().closeStep, 0);
}

TEST_F(FormViewTest, TheTitleLaysOutWhatItsAreaShowsOfALongTitle) {
    // A title of 156 x 190 pixels at a 14-pixel cell: 157 characters of each
    // of 14 lines; a saved title may be of any length.
    const struct {
        std::string title;
        std::string shown;
    } cases[] = {
        {"t", "t"},
        {std::string(100000, 't'), std::string(157, 't')},
        {std::string(20, 'x') + "\n" + std::string(300, 'y'), std::string(20, 'x') + "\n" + std::string(157, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Model().SetTitle(c.title);
        Update();
        EXPECT_EQ(View().Title().ViewAs<partsengine::CGUIPartsView>()->GetText(1), c.shown);
    }
}

TEST_F(FormViewTest, DoubleClicksOnTheTitleBarFoldAndRestore) {
    Model().SetResizable(true);
    Model().SetSize(200, 150);
    Update();
    partsengine::SMouseDoubleClickEventArgs twice(0, 0, 0);
    Send(View().TitleBar(), twice);
    Update();
    EXPECT_EQ(View().GetHeight(1), 24);
    EXPECT_EQ(Model().height, 24);
    EXPECT_EQ(Model().foldHeight, 150);
    // Folded: the bottom and top grips go, the side grips stay.
    EXPECT_FALSE(View().TopGrip().GetModel().Show);
    EXPECT_FALSE(View().BottomGrip().GetModel().Show);
    EXPECT_TRUE(View().LeftGrip().GetModel().Show);
    // Several updates while folded keep the height to unfold to.
    Update();
    Send(View().TitleBar(), twice);
    Update();
    EXPECT_EQ(Model().height, 150);
    EXPECT_TRUE(View().BottomGrip().GetModel().Show);
    // A double click on the frame folds nothing.
    Send(View().Frame(), twice);
    EXPECT_FALSE(Model().folded);
}

TEST_F(FormViewTest, TheLeftGripMovesTheLeftEdgeWithinTheLimits) {
    Model().SetResizable(true);
    Model().SetMinSize(100, 50);
    form->SetPos(0.0f, 0.0f);
    Update();
    // The button goes down on the left grip, away from the others.
    host.input.x = 0;
    host.input.y = 100;
    partsengine::SKeyTriggerEventArgs press(1);
    Send(View().LeftGrip(), press);
    EXPECT_TRUE(View().DragsLeft());
    EXPECT_FALSE(View().DragsTop());
    EXPECT_FALSE(View().DragsRight());
    partsengine::SDragBeginEventArgs begin(1);
    Send(View().LeftGrip(), begin);
    const struct {
        int32_t to;
        float x;
        int32_t width;
    } steps[] = {{30, 30.0f, 170}, {-20, -20.0f, 220}, {150, 150.0f, 100}};
    for (const auto& s : steps) {
        partsengine::SDragingEventArgs drag;
        drag.pressX = 0;
        drag.pressY = 100;
        drag.x = s.to;
        drag.y = 130;
        Send(View().LeftGrip(), drag);
        EXPECT_EQ(form->GetPosX(), s.x) << s.to;
        EXPECT_EQ(form->GetPosY(), 0.0f) << "only the left edge moves";
        EXPECT_EQ(Model().width, s.width) << s.to << ": the minimum holds";
        EXPECT_EQ(Model().height, 200) << s.to;
    }
    // The button held keeps every grip shown, also over a folded form.
    host.input.down[1] = true;
    Model().SetFolded(true);
    Update();
    EXPECT_TRUE(View().TopGrip().GetModel().Show);
    host.input.down[1] = false;
    Update();
    EXPECT_FALSE(View().TopGrip().GetModel().Show);
    partsengine::SDragEndEventArgs end;
    Send(View().LeftGrip(), end);
    EXPECT_FALSE(View().DragsLeft());
}

TEST_F(FormViewTest, TheTitleBarDragMovesTheFormAndTheIconDrawsTheDockLine) {
    form->SetPos(100.0f, 50.0f);
    Update();
    partsengine::SDragBeginEventArgs begin(1);
    Send(View().TitleBar(), begin);
    EXPECT_EQ(View().GetDragChild(), &View().TitleBar());
    partsengine::SDragingEventArgs drag;
    drag.pressX = 110;
    drag.pressY = 55;
    drag.x = 140;
    drag.y = 15;
    Send(View().TitleBar(), drag);
    EXPECT_EQ(form->GetPosX(), 130.0f);
    EXPECT_EQ(form->GetPosY(), 10.0f);

    Send(View().Icon(), begin);
    drag.x = 113;
    drag.y = 59;
    Send(View().Icon(), drag);
    const partsengine::CGUIModel& line = View().DragLine().GetModel();
    EXPECT_TRUE(line.Show);
    EXPECT_FLOAT_EQ(line.ScaleX, 5.0f);
    EXPECT_NEAR(line.AngleZ, 53.1301f, 1e-3f);
    EXPECT_EQ(form->GetPosX(), 130.0f) << "the icon moves nothing";
    partsengine::SDragEndEventArgs end;
    Send(View().Icon(), end);
    EXPECT_FALSE(line.Show);
}

TEST_F(FormViewTest, TheTitleBandClipsTheFormsOwnChildrenButContainers) {
    Model().SetTitleBarIncrease(10);
    // A parts view and one child of each spared type, all at y 12.
    const struct {
        int32_t number;
        int32_t type;
        bool clipped;
    } rows[] = {{20, 18, true}, {21, 0, true}, {22, 8, false}, {23, 9, false},
                {24, 14, false}, {25, 15, false}, {26, 16, false}};
    for (const auto& r : rows) {
        auto child = Component(r.number);
        child->CreateView(r.type, 1);
        child->SetPos(10.0f, 12.0f);
        form->InsertChild(1 << 30, r.number);
    }
    Update();
    for (const auto& r : rows) {
        const partsengine::CGUIModel& m = Component(r.number)->GetModel();
        // The layout box is the content: its clip is the client area's.
        const bool bandClip = m.ClipEnable && m.ClipHeight == 18;
        EXPECT_EQ(bandClip, r.clipped) << r.type;
        if (!r.clipped) continue;
        EXPECT_EQ(m.ClipX, 0) << r.type;
        EXPECT_EQ(m.ClipY, 0) << r.type;
        EXPECT_EQ(m.ClipWidth, 190) << r.type;
        EXPECT_EQ(m.ClipHeight, 18) << r.type;
    }
    // Moved below the band, a clipped child keeps its clip; one placed
    // there from the start gets none.
    Component(20)->SetPos(10.0f, 80.0f);
    auto low = Component(27);
    low->CreateView(18, 1);
    low->SetPos(0.0f, 40.0f);
    form->InsertChild(1 << 30, 27);
    Model().SetTitle("again");
    Update();
    EXPECT_TRUE(Component(20)->GetModel().ClipEnable);
    EXPECT_EQ(Component(20)->GetModel().ClipHeight, 18);
    EXPECT_FALSE(low->GetModel().ClipEnable);
}

TEST_F(FormViewTest, TheHitAreaStaysAtTheOriginWithOriginModeFive) {
    form->GetModel().OriginType = 5;
    Model().SetSize(200, 100);
    Update();
    EXPECT_EQ(View().Frame().GetPosX(), -100.0f);
    EXPECT_EQ(View().Frame().GetPosY(), -50.0f);
    EXPECT_EQ(View().Icon().GetPosX(), -96.0f);
    EXPECT_EQ(View().CloseButton().GetPosX(), 100.0f);
    EXPECT_EQ(View().TitleBar().GetPosX(), 0.0f);
    EXPECT_EQ(View().TitleBar().GetPosY(), 0.0f);
    // Folded, the offset follows the shown height.
    Model().SetFolded(true);
    Update();
    EXPECT_EQ(View().Frame().GetPosY(), -12.0f);
}

TEST_F(FormViewTest, TheIconTakesItsPictureScaledOrThePlaceholder) {
    const struct {
        const char* icon;
        int32_t type;
        float scaleX, scaleY;
    } rows[] = {{"", 14, 1.0f, 1.0f},
                {"flat", 18, 0.5f, 2.0f},
                {"missing", 14, 1.0f, 1.0f}};
    for (const auto& r : rows) {
        Model().SetIcon(r.icon);
        Update();
        EXPECT_EQ(View().Icon().GetViewType(1) == 14 ? 14 : 18, r.type) << r.icon;
        EXPECT_FLOAT_EQ(View().Icon().GetModel().ScaleX, r.scaleX) << r.icon;
        EXPECT_FLOAT_EQ(View().Icon().GetModel().ScaleY, r.scaleY) << r.icon;
    }
}

// A chain of kDepth links hangs under form 10; link 500 is a form too and the
// deepest link has the focus. Forms 5 and 20.. stand beside the chain. Each
// form answers whether it holds the focus as the walk up from it finds, in
// a frame (its shade) and outside one, and a frame that lays every form out
// again walks the chain about once, not once a form.
TEST_F(FormViewTest, FormsKnowWhetherTheyHoldADeepFocusWithOneWalkAFrame) {
    constexpr int32_t kDepth = 3000;
    constexpr int32_t kFirstLink = 100;
    constexpr int32_t kBesideForms = 40;
    const auto makeForm = [this](int32_t number) {
        auto c = Component(number);
        c->CreateView(15, 1);
        dynamic_cast<CGUIFormView*>(c->GetView())->Model().SetSize(40, 40);
        return c;
    };
    std::vector<std::shared_ptr<CGUIComponent>> forms{form, makeForm(10)};
    for (int32_t i = 0; i < kBesideForms; ++i) forms.push_back(makeForm(20 + i));
    // Linked from the deepest end up, so that no link walks the chain made.
    for (int32_t i = kDepth - 1; i > 0; --i)
        ASSERT_TRUE(Component(kFirstLink + i - 1)->InsertChild(1 << 30, kFirstLink + i));
    ASSERT_TRUE(forms[1]->InsertChild(1 << 30, kFirstLink));
    forms.push_back(makeForm(kFirstLink + 500));
    Component(kFirstLink + kDepth - 1)->GetView()->SetFocus(true);
    const auto frame = [&](float x) {
        for (const auto& f : forms) f->SetPos(x, x);
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    };
    frame(1.0f);
    auto* layer = engine->GetMainScene().GetStack().GetTopController();
    ASSERT_EQ(layer->GetFocusNumber(), kFirstLink + kDepth - 1);

    const uint64_t before = partsengine::CGUIController::FocusWalkSteps();
    frame(2.0f);
    const uint64_t steps = partsengine::CGUIController::FocusWalkSteps() - before;
    // One walk from the focus to the root is kDepth + 2 steps; a walk a
    // form took some forty times that.
    EXPECT_GE(steps, uint64_t(kDepth));
    EXPECT_LE(steps, uint64_t(4 * kDepth));

    // Then the focus moves to a part under form 20.
    const struct {
        int32_t number;
        bool holdsDeep, holdsMoved;
    } rows[] = {{10, true, false},
                {kFirstLink + 500, true, false},
                {5, false, false},
                {20, false, true},
                {20 + kBesideForms - 1, false, false}};
    for (const bool moved : {false, true}) {
        if (moved) {
            Component(kFirstLink + kDepth - 1)->GetView()->SetFocus(false);
            ASSERT_TRUE(forms[2]->InsertChild(1 << 30, 19));
            Component(19)->GetView()->SetFocus(true);
            frame(3.0f);
            ASSERT_EQ(layer->GetFocusNumber(), 19);
        }
        for (const auto& r : rows) {
            const bool holds = moved ? r.holdsMoved : r.holdsDeep;
            auto& view = *dynamic_cast<CGUIFormView*>(Component(r.number)->GetView());
            EXPECT_EQ(std::as_const(view.Frame()).GetModel().AddColorR, holds ? 0 : 30) << r.number << moved;
            EXPECT_EQ(view.IsActive(), holds) << r.number << moved;
        }
    }
}

// Forms hung below a deep chain each ask for their layer's root as they
// work out their shade: a frame walks the chain once, not once a form.
TEST_F(FormViewTest, FormsHungBelowADeepChainFindTheirLayerWithOneWalkAFrame) {
    constexpr int32_t kDepth = 900;
    constexpr int32_t kFirstLink = 100;
    constexpr int32_t kForms = 60;
    constexpr int32_t kFirstForm = 2000;
    ASSERT_TRUE(controlstest::LinkChain([this](int32_t n) { return Component(n); }, kFirstLink, kDepth));
    ASSERT_TRUE(Component(1)->InsertChild(1 << 30, kFirstLink));
    const auto deepest = Component(kFirstLink + kDepth - 1);
    std::vector<std::shared_ptr<CGUIComponent>> forms;
    for (int32_t i = 0; i < kForms; ++i) {
        auto c = Component(kFirstForm + i);
        c->CreateView(15, 1);
        dynamic_cast<CGUIFormView*>(c->GetView())->Model().SetSize(40, 40);
        ASSERT_TRUE(deepest->InsertChild(1 << 30, kFirstForm + i));
        forms.push_back(c);
    }
    // A part under the eighth form holds the focus.
    ASSERT_TRUE(forms[7]->InsertChild(1 << 30, 19));
    Component(19)->GetView()->SetFocus(true);
    const auto frame = [&](float x) {
        for (const auto& f : forms) f->SetPos(x, x);
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    };
    frame(1.0f);
    auto* layer = engine->GetMainScene().GetStack().GetTopController();
    ASSERT_EQ(layer->GetFocusNumber(), 19);
    ASSERT_EQ(forms[0]->GetLayerRoot(), layer->GetLayerRoot());

    const uint64_t before = CGUIComponent::LayerRootSteps();
    frame(2.0f);
    const uint64_t steps = CGUIComponent::LayerRootSteps() - before;
    // A walk of its own for each form was kForms x kDepth steps.
    EXPECT_GE(steps, uint64_t(kDepth));
    EXPECT_LE(steps, uint64_t(4 * (kDepth + kForms)));

    // The shade each form took in the frame is what a walk outside it
    // answers, with the focus in one form and then in another.
    for (const int32_t holder : {7, 41}) {
        if (holder != 7) {
            Component(19)->GetView()->SetFocus(false);
            ASSERT_TRUE(forms[size_t(holder)]->InsertChild(1 << 30, 19));
            Component(19)->GetView()->SetFocus(true);
            frame(3.0f);
            ASSERT_EQ(layer->GetFocusNumber(), 19);
        }
        for (int32_t i = 0; i < kForms; ++i) {
            auto& view = *dynamic_cast<CGUIFormView*>(forms[size_t(i)]->GetView());
            EXPECT_EQ(std::as_const(view.Frame()).GetModel().AddColorR, i == holder ? 0 : 30) << i << " " << holder;
            EXPECT_EQ(view.IsActive(), i == holder) << i << " " << holder;
        }
    }
}

}  // namespace
