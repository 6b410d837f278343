// The update pass of components: the update lock, anchors under a growing
// form, the links to scroll bars, sliders, check boxes, the on-cursor state
// of another component and the message window, colours and alpha, alpha
// clippers, clip areas, the view's own scale and the depth limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "support/log_capture.h"
#include "parts/core/draw_state.h"
#include "parts_core_fixture.h"

namespace partstest {
namespace {

using partsengine::CGUIComponent;
using partsengine::SDrawState;
using partstools::CTestView;

// Each test builds a small tree with Make and Link, sets model or view fields directly, runs a
// pass and reads what came out: the draw state, the screen position and the counters of the test
// views.
class ComponentUpdate : public PartsCoreTest {
protected:
    void SetUp() override { partstools::RegisterTestViewsForAllTypes(); }

    // A component with a test view of the type.
    std::shared_ptr<CGUIComponent> MakeOfType(int32_t number, int32_t type) {
        auto c = Make(number);
        c->CreateView(type, 1);
        return c;
    }
    // The one time goes in as both the normal and the fast time, and the root gets a default state
    // in place of a parent's. Tests that need two different times or a special parent state call
    // Update themselves.
    void Pass(const std::shared_ptr<CGUIComponent>& root, int32_t time = 0, int32_t growWidth = 0,
              int32_t growHeight = 0) {
        root->Update(time, time, SDrawState(), growWidth, growHeight);
    }
};

TEST_F(ComponentUpdate, ALockOfOneBuysOneMoreUpdateForTheWholeSubtree) {
    const auto root = Make(1);
    const auto child = Make(2);
    Link(root, 2);
    // At 1 the next pass still runs in full and raises the lock to 2; from then on the passes stop
    // at this component. The position set before that pass therefore still reaches the child.
    root->GetModel().UpdateLock = 1;
    root->SetPos(10.0f, 0.0f);
    Pass(root);
    EXPECT_EQ(root->GetModel().UpdateLock, 2);
    EXPECT_EQ(TestView(root).updates, 1);
    EXPECT_EQ(TestView(child).updates, 1);
    EXPECT_FLOAT_EQ(child->GetScreenX(), 10.0f);

    // These changes land in the model while the lock stands at 2. Neither the child's screen
    // position nor the root's draw state may take them up, even after two passes.
    root->SetPos(50.0f, 0.0f);
    root->GetModel().Alpha = 3;
    Pass(root);
    Pass(root);
    EXPECT_EQ(TestView(root).updates, 1);
    EXPECT_EQ(TestView(child).updates, 1);
    EXPECT_FLOAT_EQ(child->GetScreenX(), 10.0f) << "the subtree keeps its state";
    EXPECT_EQ(root->GetDrawState().Alpha, 255);

    // Values above 2 hold as 2 does.
    root->GetModel().UpdateLock = 7;
    Pass(root);
    EXPECT_EQ(TestView(root).updates, 1);
    // Back at 0 the subtree moves again, and the position 50 stored during the lock arrives in
    // this one pass without being set anew.
    root->GetModel().UpdateLock = 0;
    Pass(root);
    EXPECT_EQ(TestView(child).updates, 2);
    EXPECT_FLOAT_EQ(child->GetScreenX(), 50.0f);
}

TEST_F(ComponentUpdate, AnchorsFollowOrStretchWithAGrowingForm) {
    const auto form = MakeOfType(1, 15);
    const auto follows = Make(2);
    const auto stretches = Make(3);
    Link(form, 2);
    Link(form, 3);
    // The four flags are a0 to a3 in order, so this sets a3 alone, and the next line sets a2 and
    // a3.
    follows->GetModel().Anchor = {false, false, false, true};
    stretches->GetModel().Anchor = {false, false, true, true};
    follows->SetPos(10.0f, 5.0f);
    stretches->SetPos(10.0f, 5.0f);
    TestView(form).width = 100;
    // Makes 100 the width that growth is measured from. Without it the first pass could take the
    // width just assigned for growth and move the children.
    form->RememberViewSize();

    Pass(form);
    EXPECT_FLOAT_EQ(follows->GetPosX(), 10.0f);
    TestView(form).width = 140;
    // The form grew by 140 - 100 = 40. The component with a3 alone moves from 10 to 10 + 40 = 50
    // and its view is told of no growth; the one with a2 and a3 stays at 10 and its view gets the
    // 40.
    Pass(form);
    EXPECT_FLOAT_EQ(follows->GetPosX(), 50.0f) << "a3 alone follows the growth";
    EXPECT_FLOAT_EQ(follows->GetPosY(), 5.0f);
    EXPECT_EQ(TestView(follows).lastGrowWidth, 0);
    EXPECT_FLOAT_EQ(stretches->GetPosX(), 10.0f);
    EXPECT_EQ(TestView(stretches).lastGrowWidth, 40) << "a2 with a3 stretches the view";
    // The screen position already shows the shift, so the anchors must be worked out before the
    // child's own state in the same pass.
    EXPECT_FLOAT_EQ(follows->GetScreenX(), 50.0f);

    // The growth is measured since the pass before: once.
    Pass(form);
    EXPECT_FLOAT_EQ(follows->GetPosX(), 50.0f);
    EXPECT_EQ(TestView(stretches).lastGrowWidth, 0);
}

TEST_F(ComponentUpdate, GrowthReachesChildrenOnlyThroughPanelsFormsAndPassingLayoutBoxes) {
    struct SCase {
        int32_t parentType;
        int32_t layoutType;
        int32_t childGrowth;
    };
    // Parent type, layout type and the growth expected at the child. Type 8 appears twice because
    // its layout type decides: 1 stops the growth, 0 lets the 40 through.
    const SCase cases[] = {{18, 1, 0}, {0, 1, 0}, {8, 1, 0}, {8, 0, 40}};
    for (const SCase& c : cases) {
        const auto parent = MakeOfType(1, c.parentType);
        const auto child = Make(2);
        Link(parent, 2);
        TestView(parent).layoutType = c.layoutType;
        // With all four anchors set the child would stretch by whatever growth reached it, so a 0
        // means that the parent stopped it.
        child->GetModel().Anchor = {true, true, true, true};
        // The growth comes in as an argument here, as if from a parent above, and not from a
        // change in the size of the view.
        Pass(parent, 0, 40, 0);
        EXPECT_EQ(TestView(child).lastGrowWidth, c.childGrowth) << "parent type " << c.parentType;
        // A layout box that passes the growth hands it to its view as well.
        EXPECT_EQ(TestView(parent).lastGrowWidth, c.childGrowth) << "parent type " << c.parentType;
        // Every round uses the numbers 1 and 2 again, so the components must go before the next
        // one.
        map->RemoveComponents({1, 2});
    }
}

TEST_F(ComponentUpdate, ColoursAlphaAndTheMessageWindow) {
    const auto c = Make(1);
    partsengine::CGUIModel& m = c->GetModel();
    m.AddColorR = 10;
    m.AddColorG = 20;
    m.AddColorB = 30;
    // Subtracting is carried in the state as a negative added colour: 10 becomes -10.
    m.SubColorMode = true;
    Pass(c);
    // A reference, not a copy: the checks further down read it again after later updates and
    // expect the new values.
    const SDrawState& s = c->GetDrawState();
    EXPECT_EQ(s.AddColorR, -10);
    EXPECT_EQ(s.AddColorG, -20);
    EXPECT_EQ(s.AddColorB, -30);

    // Components linked to the message window follow its show state and
    // factors, the others do not.
    SDrawState window;
    window.MessageWindowShow = false;
    window.MessageWindowAlphaRate = 0.5f;
    window.MessageWindowColorRate = 0.25f;
    m.SubColorMode = false;
    // Nothing is linked yet, so the hidden window and its rate of 0.5 leave the component visible
    // at alpha 255.
    c->Update(0, 0, window, 0, 0);
    EXPECT_TRUE(s.Visible);
    EXPECT_EQ(s.Alpha, 255);
    m.MessageWindowShowLink = true;
    m.MessageWindowEffectLink = true;
    m.MulColorR = 200;
    c->Update(0, 0, window, 0, 0);
    EXPECT_FALSE(s.Visible);
    // The factors truncate: 255 * 0.5 = 127.5 gives 127, 200 * 0.25 gives 50, and green, still at
    // its full 255, gives 63.75 and so 63.
    EXPECT_EQ(s.Alpha, 127);
    EXPECT_EQ(s.MulColorR, 50);
    EXPECT_EQ(s.MulColorG, 63);
}

TEST_F(ComponentUpdate, OnCursorFadeAndItsPace) {
    const auto c = Make(1);
    const auto linked = Make(2);
    c->GetModel().OnCursorShowLink = 2;
    c->GetModel().OnCursorShowRate = 0.0f;
    TestView(linked).cursorOn = true;
    // The time of a pass counts as time elapsed. Under the default fade time 50 moves the rate by
    // 0.5, so 100 is a whole fade.
    Pass(c, 50);
    EXPECT_FLOAT_EQ(c->GetModel().OnCursorShowRate, 0.5f);
    EXPECT_EQ(c->GetDrawState().Alpha, 127) << "255 at rate 0.5, truncated";
    // 0.5 + 0.8 would be 1.3; the rate stops at 1. The next pass, with the cursor away, takes 0.3
    // off again.
    Pass(c, 80);
    EXPECT_FLOAT_EQ(c->GetModel().OnCursorShowRate, 1.0f);
    TestView(linked).cursorOn = false;
    Pass(c, 30);
    EXPECT_FLOAT_EQ(c->GetModel().OnCursorShowRate, 0.7f);

    // A fade time of 0 or less jumps.
    for (const int32_t fade : {0, -5}) {
        c->SetOnCursorFadeTime(fade);
        TestView(linked).cursorOn = true;
        // A time of 1 would hardly move a fade, so reaching 1 and then 0 exactly shows the jump.
        Pass(c, 1);
        EXPECT_EQ(c->GetModel().OnCursorShowRate, 1.0f);
        TestView(linked).cursorOn = false;
        Pass(c, 1);
        EXPECT_EQ(c->GetModel().OnCursorShowRate, 0.0f);
        EXPECT_EQ(c->GetDrawState().Alpha, 0);
    }

    // Without a component behind the link the rate is 1.
    c->GetModel().OnCursorShowLink = 99;
    // The loop left the rate at 0, so the 1 read below cannot be a leftover.
    Pass(c, 1);
    EXPECT_EQ(c->GetModel().OnCursorShowRate, 1.0f);
}

TEST_F(ComponentUpdate, ScrollLinksCountOnlyForScrollBarsAndSliders) {
    struct SCase {
        int32_t type;
        float x;
        int32_t alpha;
    };
    // Position 7, rate 0.5 on every linked view; only types 2, 3, 12, 13 have them.
    const SCase cases[] = {{2, 3.0f, 127}, {3, 3.0f, 127}, {12, 3.0f, 127}, {13, 3.0f, 127},
                           {18, 10.0f, 255}, {1, 10.0f, 255}, {14, 10.0f, 255}};
    for (const SCase& k : cases) {
        const auto c = Make(1);
        const auto bar = MakeOfType(2, k.type);
        TestView(bar).scrollPosition = 7;
        TestView(bar).scrollRate = 0.5f;
        c->SetPos(10.0f, 0.0f);
        // The link takes the scroll position off the place, 10 - 7 = 3, and the alpha link
        // multiplies by the rate, 255 * 0.5 = 127 truncated. For the other types both links are
        // passed over, and 10 and 255 remain.
        c->GetModel().ScrollXLink = 2;
        c->GetModel().ScrollAlphaLink = 2;
        Pass(c);
        EXPECT_FLOAT_EQ(c->GetScreenX(), k.x) << "type " << k.type;
        EXPECT_EQ(c->GetDrawState().Alpha, k.alpha) << "type " << k.type;
        map->RemoveComponents({1, 2});
    }
}

TEST_F(ComponentUpdate, ACheckBoxLinkHidesOnlyWhileTheCheckBoxIsOff) {
    const auto c = Make(1);
    const auto box = MakeOfType(2, 1);
    c->GetModel().CheckBoxShowLink = 2;
    // The test view starts unchecked, which is enough to hide the linked component.
    Pass(c);
    EXPECT_FALSE(c->GetDrawState().Visible);
    TestView(box).checked = true;
    Pass(c);
    EXPECT_TRUE(c->GetDrawState().Visible);
    // Another kind of view has no say.
    TestView(box).checked = false;
    // The link still names component 2, but its view is now of type 18, so the component shows
    // although nothing is checked.
    box->CreateView(18, 1);
    Pass(c);
    EXPECT_TRUE(c->GetDrawState().Visible);
}

TEST_F(ComponentUpdate, AnAlphaClipperHiddenInTheEditorIsIgnored) {
    const auto c = Make(1);
    const auto clipper = MakeOfType(2, 14);
    const auto sprite = std::make_shared<dalvet::CSprite>();
    TestView(clipper).clipSprite = sprite;
    c->GetModel().AlphaClipper = 2;
    Pass(c);
    EXPECT_EQ(c->GetDrawState().AlphaClipper, clipper);
    EXPECT_EQ(c->GetDrawState().AlphaClipperSource, sprite);
    // The flag is set on the clipper, not on the clipped component. Both the clipper and its
    // sprite must leave the state, or drawing would go on with half of the pair.
    clipper->GetModel().ShowOnEditor = false;
    Pass(c);
    EXPECT_EQ(c->GetDrawState().AlphaClipper, nullptr);
    EXPECT_EQ(c->GetDrawState().AlphaClipperSource, nullptr);
    // A component that does not inherit clipping drops its parent's.
    const auto child = Make(3);
    Link(c, 3);
    // Shown again so that the parent has a clipper to hand down; the child's null then comes from
    // its own setting.
    clipper->GetModel().ShowOnEditor = true;
    child->SetInheritsClipping(false);
    Pass(c);
    EXPECT_EQ(child->GetDrawState().AlphaClipper, nullptr);
}

TEST_F(ComponentUpdate, ClipAreasGazePointsAndTheViewsOwnScale) {
    const auto c = Make(1);
    const auto child = Make(2);
    Link(c, 2);
    c->SetPos(100.0f, 0.0f);
    c->GetModel().ScaleX = 2.0f;
    c->GetModel().ScaleY = 0.5f;
    // The clip area is given in the component's own units and scaled with it: x is 100 + 10 * 2 =
    // 120, y is 20 * 0.5 = 10, and the size 30 by 40 becomes 60 by 20.
    c->SetClipArea(10, 20, 30, 40);
    child->SetPos(8.0f, 0.0f);
    Pass(c);
    const SDrawState& s = c->GetDrawState();
    ASSERT_TRUE(s.ClipValid);
    EXPECT_EQ(s.ClipX, 120);
    EXPECT_EQ(s.ClipY, 10);
    EXPECT_EQ(s.ClipWidth, 60);
    EXPECT_EQ(s.ClipHeight, 20);
    EXPECT_TRUE(child->GetDrawState().ClipValid) << "children inherit the clip";
    EXPECT_FLOAT_EQ(child->GetScreenX(), 116.0f);

    // The view's own scale reaches its drawing, not its children.
    TestView(c).scaleX = 3.0f;
    c->GetModel().GazePointUpdate = true;
    Pass(c);
    EXPECT_FLOAT_EQ(child->GetScreenX(), 116.0f);
    EXPECT_FLOAT_EQ(c->GetDrawState().Transform.CenterX, 100.0f);
    EXPECT_FLOAT_EQ(c->GetDrawState().Transform.CenterY, 0.0f);
    EXPECT_FLOAT_EQ(child->GetDrawState().Transform.CenterX, 100.0f) << "children take the gaze point";
    float corners[8] = {};
    TestView(c).width = 10;
    c->GetScreenCorners(corners, 1);
    // The right edge of a view 10 wide takes both scales, the model's 2 and the view's 3, and
    // comes to 160.
    EXPECT_FLOAT_EQ(corners[2], 100.0f + 10.0f * 2.0f * 3.0f);
}

TEST_F(ComponentUpdate, SpeedUpTakesTheFastTime) {
    const auto c = Make(1);
    const auto child = Make(2);
    Link(c, 2);
    // The root turns the fast time down and gets 10; the child keeps the default and gets 30. It
    // could not if the root handed on the time it chose.
    c->GetModel().SpeedUp = false;
    c->Update(10, 30, SDrawState(), 0, 0);
    EXPECT_EQ(TestView(c).lastTime, 10);
    EXPECT_EQ(TestView(child).lastTime, 30) << "both times go down untouched";
}

TEST_F(ComponentUpdate, APassStopsAtAThousandLevelsAndSaysSoOnce) {
    const testsupport::CLogCapture log;
    const auto root = Make(1);
    // A single chain in which a component's number is also its level: 1000 is the last one a pass
    // reaches and 1001 the first one left out.
    for (int32_t n = 2; n <= 2000; ++n) {
        Make(n)->GetModel().ParentNumber = n - 1;
        map->FindComponent(n - 1)->GetModel().AddChild(n);
    }
    Pass(root);
    // The second pass hits the limit again but must add no second log line.
    Pass(root);
    EXPECT_EQ(TestView(map->FindComponent(1000)).updates, 2);
    EXPECT_EQ(TestView(map->FindComponent(1001)).updates, 0);
    EXPECT_EQ(TestView(map->FindComponent(2000)).updates, 0);
    ASSERT_EQ(log.log.texts.size(), 1u) << log.All();
    EXPECT_NE(log.All().find("1000"), std::string::npos) << log.All();
}

}  // namespace
}  // namespace partstest
