// The component: its views, events, layer root, geometry and the model
// operations it adds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/alpha_clipper_manager.h"

#include "parts_core_fixture.h"

namespace partstest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIView;
using partstools::CTestView;

using PartsComponent = PartsCoreTest;

// Make(3) runs here with no test view registered, so these checks pin down what a bare component
// holds: a parts view (type 18) with no size, in state 1 and at scale 1.
TEST_F(PartsComponent, StartsWithAPlaceholderPartsView) {
    const auto c = Make(3);
    ASSERT_NE(c->GetView(), nullptr);
    EXPECT_EQ(c->GetView()->GetViewType(), 18);
    // The type is asked per state. A state without a sprite answers 18, the type of the parts view
    // itself.
    for (const int32_t state : {1, 2, 3}) EXPECT_EQ(c->GetViewType(state), 18);
    // Both start at 7, so the zeros below prove that GetSize writes its outputs and does not leave
    // them alone.
    int32_t w = 7, h = 7;
    c->GetView()->GetSize(w, h, 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(c->GetView()->GetScaleX(1), 1.0f);
    EXPECT_EQ(c->GetView()->GetState(), 1);
    EXPECT_FALSE(c->GetView()->HasFocus());
    EXPECT_FALSE(c->HitTest(0, 0, false));
    EXPECT_EQ(c->GetScreenKey().Component, c.get());
    EXPECT_EQ(c->GetOnCursorFadeTime(), 100);
    EXPECT_TRUE(c->InheritsClipping());
    // Every type has its placeholder until a module registers one.
    c->GetPanelView();
    // The placeholder takes on the type that was asked for: 14, the panel, although no panel view
    // is registered in this test.
    EXPECT_EQ(c->GetViewType(1), 14);
    // The placeholder refuses to write a model, and the caller sees that as false. The temporary
    // image maker lives until the end of this statement, which is long enough for the call.
    EXPECT_FALSE(c->GetView()->SaveModel(*std::make_unique<fileimage::CFileImageMaker>()));
}

TEST_F(PartsComponent, ViewFactoryCases) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    // A button asked for as a check box becomes a new check box.
    // A new view may take the freed one's address: the old one is marked.
    c->GetButtonView();
    TestView(c).label = "button";
    // Component 3 is the only one in this test, so a count that stays at 1 through the change from
    // button to check box means the replaced view is destroyed, not kept beside the new one.
    EXPECT_EQ(CTestView::LiveCount(), 1);
    c->GetCheckBoxView();
    EXPECT_EQ(c->GetViewType(1), 1);
    EXPECT_EQ(CTestView::LiveCount(), 1) << "the button view is released";
    EXPECT_EQ(TestView(c).label, "") << "a new view";

    // CG on state 1 asked for text on state 1 keeps the parts view.
    c->CreateView(19, 1);
    CGUIView* parts = c->GetView();
    // Two levels of type meet here. The view object is a parts view, 18, while GetViewType(1)
    // answers for what state 1 shows, 19. Asking for 21 next swaps the second and leaves the view
    // object alone.
    EXPECT_EQ(parts->GetViewType(), 18);
    EXPECT_EQ(c->GetViewType(1), 19);
    c->CreateView(21, 1);
    EXPECT_EQ(c->GetView(), parts);
    EXPECT_EQ(c->GetViewType(1), 21);
    EXPECT_TRUE(c->IsViewOfType(21, 1));
    EXPECT_FALSE(c->IsViewOfType(19, 1));
    // CreateView(18, 1) on a parts view with sprites changes nothing.
    c->CreateView(18, 1);
    EXPECT_EQ(c->GetView(), parts);
    EXPECT_EQ(c->GetViewType(1), 21);

    // (19, 2) on a button: a new parts view with a CG for state 2 only.
    c->GetButtonView();
    c->CreateView(19, 2);
    EXPECT_EQ(c->GetView()->GetViewType(), 18);
    EXPECT_EQ(c->GetViewType(2), 19);
    // State 1 got no sprite from the call for state 2, so it falls back to 18.
    EXPECT_EQ(c->GetViewType(1), 18);

    // Type 13 on a vertical slider makes a new slider.
    c->GetVSliderBarView();
    TestView(c).label = "vertical";
    c->GetHSliderBarView();
    EXPECT_EQ(TestView(c).label, "") << "a new view";
    // Vertical and horizontal sliders are separate types, 12 and 13. The empty label shows that
    // the vertical view was not turned round and reused.
    EXPECT_EQ(c->GetViewType(1), 13);

    // 31 and above: a parts view without a sprite, or the parts view kept.
    c->CreateView(31, 1);
    EXPECT_EQ(c->GetView()->GetViewType(), 18);
    EXPECT_EQ(c->GetViewType(1), 18);
    CGUIView* kept = c->GetView();
    c->CreateView(40, 1);
    EXPECT_EQ(c->GetView(), kept);
    // A negative type acts as 18: a parts view stays, another view is replaced.
    c->CreateView(-1, 1);
    EXPECT_EQ(c->GetView(), kept);
    c->GetListBoxView();
    // The view is a list box at this point, so the negative type has something to replace; on the
    // parts view above, the same kind of request changed nothing.
    c->CreateView(-7, 2);
    ASSERT_NE(c->GetView(), nullptr);
    EXPECT_EQ(c->GetView()->GetViewType(), 18);
}

// Each typed getter converts the component when its view has another type and hands back the
// present view when the type already fits. The second call in the loop checks that no new view is
// made.
TEST_F(PartsComponent, TypedGettersMakeSureOfTheirType) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    using Getter = CGUIView* (CGUIComponent::*)();
    // The order matters: the position of a getter in this array is the view type it must produce,
    // from 0 for the button to 18 for the parts view. The loop uses one number for both.
    const Getter getters[] = {
        &CGUIComponent::GetButtonView,        &CGUIComponent::GetCheckBoxView,     &CGUIComponent::GetVScrollbarView,
        &CGUIComponent::GetHScrollbarView,    &CGUIComponent::GetTextBoxView,      &CGUIComponent::GetListBoxView,
        &CGUIComponent::GetComboBoxView,      &CGUIComponent::GetMultiTextBoxView, &CGUIComponent::GetLayoutBoxView,
        &CGUIComponent::GetRadioButtonBoxView, &CGUIComponent::GetMessageWindowView, &CGUIComponent::GetSpinBoxView,
        &CGUIComponent::GetVSliderBarView,    &CGUIComponent::GetHSliderBarView,   &CGUIComponent::GetPanelView,
        &CGUIComponent::GetFormView,          &CGUIComponent::GetFormGroupView,    &CGUIComponent::GetUserComponentView,
        &CGUIComponent::GetPartsView,
    };
    for (int32_t type = 0; type < 19; ++type) {
        CGUIView* view = ((*c).*getters[type])();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetViewType(), type);
        EXPECT_EQ(c->GetView(), view);
        EXPECT_EQ(((*c).*getters[type])(), view) << "asked again, the same view";
    }
}

// Walks through types 0 to 30 on one component, so each step also replaces or reshapes what the
// step before left behind.
TEST_F(PartsComponent, HasOwnSizeByType) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(3);
    for (int32_t type = 0; type <= 30; ++type) {
        c->CreateView(type, 1);
        // Types 8, 9 and 10 (layout box, radio button box, message window), 16, 17 and the plain
        // parts view 18 have no size of their own. Above 18 the answer is yes for 25 alone.
        const bool own = (type <= 7) || (type >= 11 && type <= 15) || type == 25;
        EXPECT_EQ(c->HasOwnSize(), own) << type;
    }
}

// Raises one click at the bottom of the chain 1 > 2 > 3 > 4 and follows it upwards: first the
// component's own observers, then the view of each ancestor, nearest first.
TEST_F(PartsComponent, EventsBubbleToTheAncestorsViews) {
    partstools::RegisterTestViewsForAllTypes();
    const auto root = MakeRoot(1);
    const auto a = Make(2), b = Make(3), cc = Make(4);
    Link(root, 2);
    Link(a, 3);
    Link(b, 4);
    CNotingObserver own;
    cc->AddObserver(&own);
    // This runs while the click is still being delivered, so it can see that the parent's view has
    // not heard anything yet. Checking after Raise could not show the order.
    own.onEvent = [&] {
        EXPECT_TRUE(TestView(b).descendantEvents.empty()) << "the component's observers come first";
    };
    partsengine::SMouseClickEventArgs click(1, 2, 3);
    TestView(cc).Raise(click);

    EXPECT_EQ(own.codes, std::vector<int32_t>{4});
    EXPECT_EQ(own.senders, std::vector<partsengine::IEventSender*>{cc.get()});
    EXPECT_EQ(messages.codes, std::vector<int32_t>{4}) << "the registry's observer hears it too";
    const auto& atB = TestView(b).descendantEvents;
    const auto& atA = TestView(a).descendantEvents;
    const auto& atRoot = TestView(root).descendantEvents;
    ASSERT_EQ(atB.size(), 1u);
    ASSERT_EQ(atA.size(), 1u);
    ASSERT_EQ(atRoot.size(), 1u);
    // Each ancestor is told which of its direct children the event came through, so the component
    // changes on the way: 4 at part 3, 3 at part 2, 2 at the root. The sender stays part 4
    // throughout.
    EXPECT_EQ(atB[0].component, cc.get());
    EXPECT_EQ(atA[0].component, b.get());
    EXPECT_EQ(atRoot[0].component, a.get());
    for (const auto* e : {&atB[0], &atA[0], &atRoot[0]}) {
        EXPECT_EQ(e->sender, static_cast<partsengine::IEventSender*>(cc.get()));
        EXPECT_EQ(e->code, 4);
    }
    // The recorded sequence numbers rise from the nearest ancestor to the root, which shows the
    // order across separate views.
    EXPECT_LT(atB[0].sequence, atA[0].sequence);
    EXPECT_LT(atA[0].sequence, atRoot[0].sequence);
    // The view that raised the event is not among its own ancestors and gets no copy.
    EXPECT_TRUE(TestView(cc).descendantEvents.empty());
}

// The views a child's event went up to: each view on the way while some
// view of the map hears the event's code, as when every event went up;
// none otherwise, views that hear nothing being passed over by the walk.
TEST_F(PartsComponent, AnEventGoesUpWhileAViewOfTheMapHearsItsCode) {
    partstools::RegisterTestViewsForAllTypes();
    // A view's mask has one bit per event code: bit 1 stands for code 1, the mouse move, and bit 7
    // for code 7, the start of a drag.
    constexpr uint32_t kNone = 0;
    constexpr uint32_t kMove = 1u << 1;
    constexpr uint32_t kDragBegin = 1u << 7;
    enum class EAfter { kNothing, kHearerTypeChanged, kHearerGone };
    struct SCase {
        const char* name;
        uint32_t chainHears;  // the middle component of the chain
        uint32_t otherHears;  // a component of the map outside the chain
        EAfter after;
        int32_t code;
        bool goesUp;
    };
    const SCase cases[] = {
        {"no view hears", kNone, kNone, EAfter::kNothing, 1, false},
        {"a view on the way hears it", kDragBegin, kNone, EAfter::kNothing, 7, true},
        {"a view on the way hears another code", kDragBegin, kNone, EAfter::kNothing, 1, false},
        {"a view outside the chain hears it", kNone, kMove, EAfter::kNothing, 1, true},
        {"the hearing view was replaced", kMove, kNone, EAfter::kHearerTypeChanged, 1, false},
        {"the hearing component is gone", kNone, kMove, EAfter::kHearerGone, 1, false},
    };
    // This is a reference to the value that newly made test views take as their mask. Setting it
    // just before a Make decides what that one component hears, so the order of the assignments
    // and Make calls below is part of the setup.
    uint32_t& heard = CTestView::HeardByNewViews();
    // Views made by later tests hear every code again, however this one ends.
    const std::unique_ptr<uint32_t, void (*)(uint32_t*)> restore(&heard, [](uint32_t* h) {
        *h = CGUIView::kEveryDescendantEvent;
    });
    // Each case gets its own map, because a view left in the map by an earlier case could hear the
    // code and change the outcome.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
        heard = kNone;
        const auto root = MakeRoot(1);
        const auto b = Make(3);
        const auto leaf = Make(4);
        heard = c.chainHears;
        const auto a = Make(2);
        heard = c.otherHears;
        std::shared_ptr<CGUIComponent> other = Make(9);
        heard = kNone;
        Link(root, 2);
        Link(a, 3);
        Link(b, 4);
        // The mask is back at kNone by now, so the panel view that replaces the hearing view hears
        // nothing. What the old view heard must no longer count.
        if (c.after == EAfter::kHearerTypeChanged) a->GetPanelView();
        // Both references have to go, the map's and the one held by this test. Otherwise the
        // component and its hearing view would live on.
        if (c.after == EAfter::kHearerGone) {
            map->RemoveComponents({9});
            other.reset();
        }
        // The observer is shared by all cases and its list keeps growing, so the check at the end
        // compares against the length before this event.
        const size_t heardBeforeRaise = messages.codes.size();
        if (c.code == 1) {
            partsengine::SMouseMoveEventArgs move(5, 6);
            TestView(leaf).Raise(move);
        } else {
            partsengine::SDragBeginEventArgs begin(1);
            TestView(leaf).Raise(begin);
        }
        // One hearing view anywhere in the map sends the event to all three ancestors, including
        // those that do not listen. With only part 2 hearing code 7, parts 3 and 1 still record it
        // once each.
        const size_t expected = c.goesUp ? 1 : 0;
        EXPECT_EQ(TestView(b).descendantEvents.size(), expected);
        EXPECT_EQ(TestView(a).descendantEvents.size(), expected);
        EXPECT_EQ(TestView(root).descendantEvents.size(), expected);
        if (c.goesUp) {
            EXPECT_EQ(TestView(root).descendantEvents[0].component, a.get());
            EXPECT_EQ(TestView(root).descendantEvents[0].code, c.code);
        }
        ASSERT_EQ(messages.codes.size(), heardBeforeRaise + 1);
        EXPECT_EQ(messages.codes.back(), c.code) << "the component's observers hear it whatever goes up";
    }
}

TEST_F(PartsComponent, AComponentWithoutAParentBubblesToNobody) {
    partstools::RegisterTestViewsForAllTypes();
    const auto orphan = Make(5);
    // The number 77 names no component. The parent lookup must come back empty, and what would
    // come from a parent falls back to Z 0 and state 1.
    orphan->GetModel().ParentNumber = 77;
    EXPECT_EQ(orphan->FindParent(), nullptr);
    EXPECT_EQ(orphan->GetParentZ(), 0);
    EXPECT_EQ(orphan->GetParentViewState(), 1);
    CNotingObserver own;
    orphan->AddObserver(&own);
    partsengine::SFocusEventArgs focus;
    TestView(orphan).Raise(focus);
    EXPECT_EQ(own.codes.size(), 1u);
}

TEST_F(PartsComponent, FocusGoesThroughTheViewsTextInput) {
    partstools::RegisterTestViewsForAllTypes();
    const auto root = MakeRoot(1);
    const auto box = Make(2);
    Link(root, 2);
    CNotingObserver own;
    box->AddObserver(&own);
    // Gaining and losing the focus each do two things: they begin or end the view's text input,
    // and they raise an event (19, then 20) that goes up to the root like any other.
    box->GainFocus();
    box->LoseFocus();
    EXPECT_EQ(TestView(box).textInputBegun, 1);
    EXPECT_EQ(TestView(box).textInputEnded, 1);
    EXPECT_EQ(own.codes, (std::vector<int32_t>{19, 20}));
    ASSERT_EQ(TestView(root).descendantEvents.size(), 2u);
    EXPECT_EQ(TestView(root).descendantEvents[1].code, 20);

    TestView(box).focus = true;
    EXPECT_EQ(root->FindFocused(), box);
    // Switching input off takes the focus away from the view and also clears Focusable in the
    // model.
    box->SetInputEnabled(false);
    EXPECT_FALSE(TestView(box).focus);
    EXPECT_FALSE(box->GetModel().Focusable);
    TestView(root).focus = true;
    TestView(box).focus = true;
    // With both views focused, the search answers the component it started from before looking
    // below it.
    EXPECT_EQ(root->FindFocused(), root);
    // The reset covers the component and what lies below it, so afterwards the search finds
    // nobody.
    root->ResetViewStateTree();
    EXPECT_FALSE(TestView(root).focus);
    EXPECT_FALSE(TestView(box).focus);
    EXPECT_EQ(root->FindFocused(), nullptr);
}

// A component with a controller is the root of a layer. The others find theirs by climbing, and
// one that reaches no controller, such as a lone part 9, has none.
TEST_F(PartsComponent, LayerRoots) {
    const auto root = MakeRoot(1);
    CNotingController otherController;
    const auto other = Make(50);
    other->SetController(&otherController);
    const auto a = Make(2), b = Make(3);
    Link(root, 2);
    Link(a, 3);
    EXPECT_EQ(b->GetLayerRoot(), root.get());
    EXPECT_EQ(root->GetLayerRoot(), root.get());
    EXPECT_EQ(Make(9)->GetLayerRoot(), nullptr);
    // An owned component answers its owner's layer root, whatever its own
    // parent number names.
    const auto owned = CGUIComponent::Create(1, map.get(), nullptr, b.get());
    owned->GetModel().ParentNumber = 50;
    // Parent number 50 names a real layer root, so a lookup that followed it would answer 50's
    // component. The right answer goes through the owner, part 3, to root 1.
    EXPECT_EQ(owned->GetLayerRoot(), root.get());
    EXPECT_EQ(owned->GetTopOwnerNumber(), 3);
    const auto ownedTwice = CGUIComponent::Create(1, map.get(), nullptr, owned.get());
    // The climb passes the inner owned component and stops at part 3, the last owner, which is
    // itself not owned.
    EXPECT_EQ(ownedTwice->GetTopOwnerNumber(), 3);
    // The active layer is the one whose root tops the controller stack.
    CNotingStack stack;
    map->SetControllerStack(&stack);
    stack.topRoot = 1;
    EXPECT_TRUE(b->IsInActiveController());
    stack.topRoot = 50;
    EXPECT_FALSE(b->IsInActiveController());
    // A part without a layer root is not in the active layer, whichever root is on top.
    EXPECT_FALSE(Make(9)->IsInActiveController());
    // The map still holds component 50 and outlives this function's controller and stack, so both
    // are detached here before those locals are destroyed.
    other->SetController(nullptr);
    map->SetControllerStack(nullptr);
}

TEST_F(PartsComponent, DisplayStateOfPartsInsideParts) {
    partstools::RegisterTestViewsForAllTypes();
    const auto parent = Make(1);
    const auto child = Make(2);
    Link(parent, 2);
    TestView(parent).state = 2;
    TestView(child).state = 1;
    EXPECT_EQ(child->GetParentViewState(), 2);
    // The child's own state is 1, but a parts view inside a parts view is shown in its parent's
    // state, 2.
    EXPECT_EQ(child->GetDisplayState(), 2) << "a parts component inside a parts component";
    parent->GetButtonView();
    // The button is a new view and has lost the state set before, so it is set again. The child
    // then shows its own state 1, because its parent is no longer a parts view.
    TestView(parent).state = 2;
    EXPECT_EQ(child->GetDisplayState(), 1);
}

TEST_F(PartsComponent, ModelOperations) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(1);
    // The same rectangle leaves the clip switch as it was.
    c->SetClipArea(0, 0, 0, 0);
    EXPECT_FALSE(c->GetModel().ClipEnable);
    c->SetClipArea(1, 2, 3, 4);
    EXPECT_TRUE(c->GetModel().ClipEnable);
    c->GetModel().ClipEnable = false;
    // The switch was turned off by hand, and setting the rectangle it already has must not turn it
    // on again.
    c->SetClipArea(1, 2, 3, 4);
    EXPECT_FALSE(c->GetModel().ClipEnable);

    c->GetModel().SoundNames = {"0", "1", "on", "click"};
    EXPECT_EQ(c->GetSoundName(2), "on");
    EXPECT_EQ(c->GetSoundName(3), "click");
    EXPECT_EQ(c->GetSoundName(4), "");
    // An index past the end or below zero gives an empty name instead of reading outside the list.
    EXPECT_EQ(c->GetSoundName(-1), "");

    int32_t ox = 0, oy = 0;
    c->GetModel().OriginType = 6;
    c->GetOriginOffset(101, 51, ox, oy);
    // Origin type 6 is the middle of the right edge: the full width, 101, to the left and half the
    // height up. Half of 51 is cut to 25.
    EXPECT_EQ(ox, -101);
    EXPECT_EQ(oy, -25);
    // These origin types stand for no point of the rectangle, and the offset is then zero on both
    // axes. The outputs still hold -101 and -25 on entry, so the zeros must be written.
    for (const uint8_t mode : {0, 10, 255}) {
        c->GetModel().OriginType = mode;
        c->GetOriginOffset(101, 51, ox, oy);
        EXPECT_EQ(ox, 0);
        EXPECT_EQ(oy, 0);
    }

    host.SetDebugMode(false);
    c->SetNote("note");
    // Outside debug mode the note is dropped without an error, and the model keeps its empty
    // remark.
    EXPECT_EQ(c->GetModel().Remark, "");
    host.SetDebugMode(true);
    c->SetNote("note");
    EXPECT_EQ(c->GetModel().Remark, "note");
    c->SetDebugName("name");
    // Debug mode is on here and the name is still not kept: names depend on a separate switch.
    EXPECT_EQ(c->GetDebugName(), "");
    partsengine::SetDebugNamesKept(true);
    c->SetDebugName("name");
    // This switch belongs to the whole program, not to the fixture, so it is put back at once,
    // before the check, and does not leak into later tests.
    partsengine::SetDebugNamesKept(false);
    EXPECT_EQ(c->GetDebugName(), "name");
}

TEST_F(PartsComponent, WheelAndTextureSuspension) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(1);
    // A list box, a multi-line text box and a form take the wheel without having the focus.
    for (const int32_t type : {5, 7, 15}) {
        c->CreateView(type, 1);
        EXPECT_TRUE(c->IsWheelEnabled()) << type;
    }
    // Scroll bars, combo box, spin box and sliders take the wheel only while focused. Each
    // CreateView makes a view of another type, so the focus given in one round is gone in the
    // next.
    for (const int32_t type : {2, 3, 6, 11, 12, 13}) {
        c->CreateView(type, 1);
        EXPECT_FALSE(c->IsWheelEnabled()) << type;
        TestView(c).focus = true;
        EXPECT_TRUE(c->IsWheelEnabled()) << type << " with the focus";
    }
    c->GetButtonView();
    TestView(c).focus = true;
    // The focus does not help a button; the model's own switch does.
    EXPECT_FALSE(c->IsWheelEnabled());
    c->GetModel().WheelEnable = true;
    EXPECT_TRUE(c->IsWheelEnabled());
    // Turned off again so that the owner refuses the wheel at first. The checks below then show
    // the owned component gaining it through the owner, and later through its own switch.
    c->GetModel().WheelEnable = false;
    const auto owned = CGUIComponent::Create(1, map.get(), nullptr, c.get());
    owned->GetButtonView();
    EXPECT_FALSE(owned->IsWheelEnabled());
    c->GetListBoxView();
    EXPECT_TRUE(owned->IsWheelEnabled()) << "through the owner";
    owned->GetModel().WheelEnable = true;
    c->GetButtonView();
    EXPECT_TRUE(owned->IsWheelEnabled()) << "its own switch when the owner refuses";

    EXPECT_FALSE(owned->IsTextureSuspended());
    c->GetModel().TextureSuspend = true;
    // Suspension passes from the owner to what it owns, although the owned component's own flag
    // was not set.
    EXPECT_TRUE(owned->IsTextureSuspended());
    EXPECT_TRUE(c->IsTextureSuspended());
}

TEST_F(PartsComponent, DestructionLeavesTheLayerInOrder) {
    const auto root = MakeRoot(1);
    auto a = Make(2);
    Link(root, 2);
    Link(a, 3);
    a->GetModel().AlphaClipper = 9;
    map->GetAlphaClipperManager().AddUse(9);
    // The test lets go first, so that the map holds the last reference and the component is
    // destroyed within the call below.
    a.reset();
    map->RemoveComponents({2});
    EXPECT_EQ(controller.forgotten, std::vector<int32_t>{2});
    // The component gives back its use of clipper 9 when it goes, which takes the count from 1 to
    // 0.
    EXPECT_EQ(map->GetAlphaClipperManager().GetUseCount(9), 0);
    // The orphaned child is not lost: 2 leaves the root's list, 3 takes its place there, and its
    // parent number follows.
    EXPECT_EQ(root->GetModel().Children, std::vector<int32_t>{3});
    EXPECT_EQ(map->FindComponent(3)->GetModel().ParentNumber, 1);
}

TEST_F(PartsComponent, ZOrder) {
    const auto root = MakeRoot(1);
    const auto a = Make(2), b = Make(3), d = Make(4);
    Link(root, 2);
    Link(a, 3);
    Link(root, 4);
    root->GetModel().PosZ = 10;
    a->GetModel().PosZ = 5;
    b->GetModel().PosZ = -2;
    d->GetModel().PosZ = 1;
    // The absolute Z adds up the parents: 10 + 5 - 2 = 13. The parent's share alone is 15.
    EXPECT_EQ(b->GetAbsoluteZ(), 13);
    EXPECT_EQ(b->GetParentZ(), 15);
    // The maximum is the largest absolute Z in the subtree, the starting component included: 10,
    // 15, 13 and 11 give 15. Once part 3 has Z 7 it stands at 22 and becomes the largest.
    EXPECT_EQ(root->GetMaxZ(), 15);
    EXPECT_EQ(a->GetMaxZ(), 15);
    b->GetModel().PosZ = 7;
    EXPECT_EQ(root->GetMaxZ(), 22);
    // Owners do not count.
    const auto owned = CGUIComponent::Create(1, map.get(), nullptr, b.get());
    owned->GetModel().PosZ = 3;
    EXPECT_EQ(owned->GetAbsoluteZ(), 3);
}

TEST_F(PartsComponent, ScreenRecordsOfASubtree) {
    CPartsTestHost scaled(1280, 720, 2.0f);
    const auto root = MakeRoot(1);
    const auto a = Make(2), b = Make(3), d = Make(4);
    Link(root, 2);
    Link(a, 3);
    Link(root, 4);
    a->GetModel().PosZ = 4;
    b->GetModel().PosZ = 1;
    partsengine::SComposeValues v;
    v.x = 201.0f;
    v.y = 101.0f;
    partsengine::ComposeDrawState(b->GetDrawState(), v);
    std::vector<partsengine::SComponentScreenKey*> keys;
    root->CollectScreenRecords(keys);
    // The records come depth first, 2, 3, 4, and leave out the component asked, whose own record
    // is read separately below.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0]->Component, a.get());
    EXPECT_EQ(keys[1]->Component, b.get());
    EXPECT_EQ(keys[2]->Component, d.get());
    EXPECT_EQ(keys[1]->Z, 5);
    // At scale 2 the composed position 201, 101 becomes 100.5, 50.5 on the screen, recorded as the
    // whole numbers 100 and 50.
    EXPECT_EQ(keys[1]->ScreenX, 100);
    EXPECT_EQ(keys[1]->ScreenY, 50);
    EXPECT_EQ(root->GetScreenKey().Component, root.get());
}

TEST_F(PartsComponent, PositionsAsRatesAndOnTheScreen) {
    CPartsTestHost scaled(1280, 720, 2.0f);
    const auto c = Make(1);
    c->GetModel().PosByRate = true;
    c->SetPos(320.0f, 180.0f);
    // 1280 by 720 at scale 2 leaves a logical area of 640 by 360, so 320 is stored as 320 / 640 =
    // 0.5 and 180 as 180 / 360 = 0.5. Reading the position turns the rate back into units.
    EXPECT_EQ(c->GetModel().PosX, 0.5f);
    EXPECT_EQ(c->GetModel().PosY, 0.5f);
    EXPECT_EQ(c->GetPosX(), 320.0f);
    EXPECT_EQ(c->GetPosY(), 180.0f);
    c->GetModel().PosByRate = false;
    c->SetPos(320.0f, 180.0f);
    EXPECT_EQ(c->GetModel().PosX, 320.0f);

    partsengine::SComposeValues v;
    v.x = 100.0f;
    v.y = 60.0f;
    partsengine::ComposeDrawState(c->GetDrawState(), v);
    EXPECT_NEAR(c->GetScreenX(), 50.0f, 1e-3f);
    EXPECT_NEAR(c->GetScreenY(), 30.0f, 1e-3f);
}

TEST_F(PartsComponent, ScreenCornersOfTheView) {
    partstools::RegisterTestViewsForAllTypes();
    const auto c = Make(1);
    c->GetPanelView();
    TestView(c).width = 100;
    TestView(c).height = 50;
    c->GetModel().OriginType = 5;
    partsengine::SComposeValues v;
    v.x = 300.0f;
    v.y = 200.0f;
    partsengine::ComposeDrawState(c->GetDrawState(), v);
    float corners[8];
    c->GetScreenCorners(corners, 1);
    // The corners come as x, y pairs in the order top left, top right, bottom left, bottom right.
    // Origin type 5 is the centre, so the view of 100 by 50 starts at 300 - 50 and 200 - 25.
    const float expected[8] = {250, 175, 350, 175, 250, 225, 350, 225};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-2f) << i;
    float x = 0, y = 0;
    c->GetOriginScreenPos(x, y, c->GetDrawState(), 1);
    EXPECT_NEAR(x, 250.0f, 1e-2f);
    EXPECT_NEAR(y, 175.0f, 1e-2f);
}

TEST_F(PartsComponent, TransformsFromThePartToTheTop) {
    partstools::RegisterTestViewsForAllTypes();
    const auto root = MakeRoot(1);
    const auto a = Make(2);
    Link(root, 2);
    a->GetModel().PosX = 10.0f;
    a->GetModel().ReverseLR = true;
    a->GetModel().AngleZ = 30.0f;
    a->SetScriptOffset(1.0f, 2.0f);
    a->SetLayoutOffset(0.5f, 0.0f);
    // Scrolled by a linked scroll bar.
    const auto bar = Make(5);
    bar->GetVScrollbarView();
    TestView(bar).scrollPosition = 4;
    // The horizontal position is linked to part 5, which has a vertical scroll bar view. The link
    // takes either the way it is set up here, and the scroll position is subtracted from x.
    a->GetModel().ScrollXLink = 5;
    const auto owned = CGUIComponent::Create(1, map.get(), nullptr, a.get());
    owned->GetModel().PosY = 7.0f;
    owned->GetModel().OriginX = 3;
    std::vector<partsengine::STransformEntry> chain;
    owned->CollectTransforms(chain);
    // The entries run from the component asked up to the top: the owned one, its owner part 2,
    // then the root. An owned component therefore moves with its owner.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].y, 7.0f);
    EXPECT_EQ(chain[0].originX, 3);
    // The position less the scroll, plus the layout and script offsets: 10 - 4 + 0.5 + 1 = 7.5.
    EXPECT_EQ(chain[1].x, 10.0f - 4.0f + 0.5f + 1.0f);
    EXPECT_EQ(chain[1].y, 2.0f);
    EXPECT_TRUE(chain[1].flipHorizontal);
    EXPECT_EQ(chain[1].rotateZ, 30.0f);
    EXPECT_EQ(chain[2].x, 0.0f);
    // A scroll link to anything else subtracts nothing.
    bar->GetButtonView();
    // With a button in place of the scroll bar the link has no scroll position to give. The layout
    // and script offsets are not part of this value either, which is why it is exactly 10.
    EXPECT_EQ(a->GetDrawX(), 10.0f);
}

TEST_F(PartsComponent, AlphaClippersInASubtree) {
    const auto root = MakeRoot(1);
    const auto a = Make(2), b = Make(3);
    Link(root, 2);
    Link(a, 3);
    EXPECT_FALSE(root->HasAlphaClipperInSubtree());
    map->GetAlphaClipperManager().AddUse(3);
    EXPECT_TRUE(root->HasAlphaClipperInSubtree());
    // A component counts as part of its own subtree, so part 3 answers for itself.
    EXPECT_TRUE(b->HasAlphaClipperInSubtree());
    EXPECT_FALSE(Make(4)->HasAlphaClipperInSubtree());
}

// A component or one listed below it, met once each, is registered: the
// answer a walk of the lists gives (on trees without shared lists or rings).
bool ClipperBelow(const partsengine::CPartsListMap& map, int32_t number) {
    const partsengine::CAlphaClipperManager& clippers = map.GetAlphaClipperManager();
    std::vector<int32_t> open{number};
    while (!open.empty()) {
        const int32_t at = open.back();
        open.pop_back();
        const auto c = map.FindComponent(at);
        // A listed number without a component is passed over even when it is registered. In the
        // test below this keeps 7 from counting until a part is made for it.
        if (!c) continue;
        if (clippers.IsRegistered(at)) return true;
        // The const model is asked for because this walk is only a reader; it must not count as a
        // write to the tree between the two questions being compared.
        for (const int32_t child : std::as_const(*c).GetModel().Children) open.push_back(child);
    }
    return false;
}

// Every component's answer after each change that reshapes the tree
// matches a walk of the lists: answers kept from an earlier question hold
// only while nothing that shapes the tree has changed. Tree: 1 > 2 > 3 > 4,
// 1 > 5 > 6; clippers 8 (listed under 4), 9 (in no list) and 7 (listed
// under 6 before it is a part).
TEST_F(PartsComponent, AClippersAnswerFollowsEveryChangeOfTheTree) {
    struct SCase {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<SCase> cases = {
        {"a clipper registered", [this] { map->GetAlphaClipperManager().AddUse(6); }},
        {"a part moved into another subtree", [this] { Link(Make(6), 3); }},
        {"a clipper listed by a record", [this] { Make(6)->GetModel().Children.push_back(9); }},
        {"a clipper listed at an index", [this] { Make(5)->GetModel().Children.Insert(0, 9); }},
        {"a list assigned", [this] { Make(5)->GetModel().Children = partsengine::CChildNumbers{9}; }},
        {"a list emptied", [this] { Make(2)->GetModel().Children.clear(); }},
        {"a child taken out of its list", [this] { Make(3)->GetModel().RemoveChild(4); }},
        {"a listed clipper released", [this] { map->RemoveComponents({8}); }},
        {"a listed clipper number made a part", [this] { Make(7); }},
        {"the clipper table loaded anew",
         [this] {
             fileimage::CFileImageMaker table;
             table.WriteInt32(1);
             table.WriteInt32(6);
             table.WriteInt32(1);
             fileimage::CFileImageAnalyser reader(table.GetData(), table.GetSize());
             // A failing ASSERT_TRUE leaves only this lambda, so the comparisons in the loop below
             // would still run.
             ASSERT_TRUE(map->GetAlphaClipperManager().Load(reader));
         }},
    };
    for (const SCase& c : cases) {
        map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
        const auto root = MakeRoot(1);
        // Make hands back the existing component when the number is taken, which the Link calls
        // below rely on. Number 7 is missing here, so it ends up listed and registered without
        // being a part.
        for (const int32_t n : {2, 3, 4, 5, 6, 8, 9}) Make(n);
        Link(root, 2);
        Link(Make(2), 3);
        Link(Make(3), 4);
        Link(root, 5);
        Link(Make(5), 6);
        Make(4)->GetModel().Children.push_back(8);
        Make(6)->GetModel().Children.push_back(7);
        for (const int32_t n : {7, 8, 9}) map->GetAlphaClipperManager().AddUse(n);
        // This first round is needed for more than the check: it makes the components form answers
        // before the change, and without them an outdated answer could not show up afterwards.
        for (int32_t n = 1; n <= 9; ++n)
            if (const auto part = map->FindComponent(n))
                ASSERT_EQ(part->HasAlphaClipperInSubtree(), ClipperBelow(*map, n)) << c.name << ", before, " << n;
        c.change();
        // Making 7 a part, for example, must turn the answers of 5 and 6 from false to true, while
        // releasing 8 must turn those of 1 to 4 to false.
        for (int32_t n = 1; n <= 9; ++n)
            if (const auto part = map->FindComponent(n))
                EXPECT_EQ(part->HasAlphaClipperInSubtree(), ClipperBelow(*map, n)) << c.name << ", " << n;
    }
}

// Lists that make no tree are walked as before: a ring is followed to the
// walk's end before anything listed after it is met.
TEST_F(PartsComponent, AClipperPastARingIsNotMet) {
    // Parts 1 and 2 list each other. Part 2 lists the clipper 3 either before the 1 that closes
    // the ring, where it is found, or after it, where the walk has ended before reaching it.
    for (const bool clipperFirst : {false, true}) {
        map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
        const auto a = Make(1), b = Make(2), c = Make(3);
        a->GetModel().Children.push_back(2);
        if (clipperFirst) b->GetModel().Children.push_back(3);
        b->GetModel().Children.push_back(1);
        if (!clipperFirst) b->GetModel().Children.push_back(3);
        map->GetAlphaClipperManager().AddUse(3);
        EXPECT_EQ(a->HasAlphaClipperInSubtree(), clipperFirst) << clipperFirst;
        EXPECT_EQ(b->HasAlphaClipperInSubtree(), clipperFirst) << clipperFirst;
    }
}

// Each box of a chain with many parts below its last asks, top first, as a
// pass over the hidden boxes asks: the walks meet each part a few times in
// all, where each box walked all that was below it.
TEST_F(PartsComponent, NestedBoxesAskingForClippersMeetEachPartAFewTimes) {
    constexpr int32_t kBoxes = 200;
    constexpr int32_t kLeaves = 2000;
    // A registered clipper outside the chain keeps the table from being empty, so the false
    // answers below come from the shape of the tree and not from there being no clipper at all.
    map->GetAlphaClipperManager().AddUse(1);
    Make(1);
    std::vector<std::shared_ptr<CGUIComponent>> boxes;
    // The boxes take the numbers 10 to 209 and the leaves 1000 to 2999, so the two ranges do not
    // meet.
    for (int32_t i = 0; i < kBoxes; ++i) {
        boxes.push_back(Make(10 + i));
        if (i > 0) {
            boxes[size_t(i) - 1]->GetModel().Children.push_back(10 + i);
            boxes.back()->GetModel().ParentNumber = 10 + i - 1;
        }
    }
    for (int32_t i = 0; i < kLeaves; ++i) {
        Make(1000 + i)->GetModel().ParentNumber = boxes.back()->GetNumber();
        boxes.back()->GetModel().Children.push_back(1000 + i);
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        // As the first pass after a change.
        partsengine::MarkTreeShapeChanged();
        // The counter is not reset between questions or tests, so the cost of a pass is the
        // difference.
        const uint64_t before = CGUIComponent::ClipperWalkVisits();
        for (const auto& box : boxes) EXPECT_FALSE(box->HasAlphaClipperInSubtree());
        // The limit is 2 * (200 + 2000) = 4,400 visits. If each box walked everything below it,
        // the 200 questions would take about 420,000.
        EXPECT_LE(CGUIComponent::ClipperWalkVisits() - before, uint64_t(2) * (kBoxes + kLeaves)) << pass;
    }
    // A clipper at the bottom answers for every box.
    map->GetAlphaClipperManager().AddUse(1000 + kLeaves - 1);
    // The clipper is the last leaf, 2999. Its registration must discard the false answers kept
    // from the passes above, all the way up to the first box.
    for (const auto& box : boxes) EXPECT_TRUE(box->HasAlphaClipperInSubtree());
}

}  // namespace
}  // namespace partstest
