// The control view framework on a small control of two children: hover
// bookkeeping across children, which child events reach the owner, the mute
// sets of every control type, Created once, sizes by state 1, focus, and the
// cursor space of a control's hover events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "parts/controls/control_view.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_component.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_core_fixture.h"
#include "parts/core/view_factory.h"
#include "tools/parts/test_views.h"

namespace partstest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIControlView;

// Two children; its update is the hover step and Created.
class CTwoChildControl final : public CGUIControlView {
public:
    CTwoChildControl(CGUIComponent& owner, int32_t type) : CGUIControlView(owner, type) {
        // The order of these two calls matters: the focus test expects SetFocus on the control to
        // reach the child added first, and it tells the two apart by these members.
        first = AddChild();
        second = AddChild();
    }
    void Update(int32_t, const partsengine::SDrawState&, int32_t, int32_t) override {
        // Child events only leave their mark until this step turns them into the control's own
        // hover events, so a test hears no Enter, on-cursor or Leave before it calls Update.
        Children().UpdateHover();
        // Called on every update without a check here; raising Created a single time is left to
        // the base class, which is what the Created test probes.
        RaiseCreated();
    }
    // The size depends on the state asked for, so a wrong state shows up as a wrong number: state
    // 1 gives 41 x 11, state 3 would give 43 x 13.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override {
        askedStates.push_back(state);
        width = 40 + state;
        height = 10 + state;
    }
    // The control has no model of its own to write, so both calls report success and leave their
    // output untouched.
    bool SaveModel(fileimage::CFileImageMaker&) override { return true; }
    bool DumpModel(const std::string&, std::string&, const partsengine::SDumpContext&) override { return true; }

    // Kept as AddChild returned them; nothing in this class deletes them.
    CGUIComponent* first;
    CGUIComponent* second;
    std::vector<int32_t> askedStates;
};

// The raw view passes to whoever calls the registered entry; the tests never delete it.
partsengine::CGUIView* CreateTwoChild(CGUIComponent& component, int32_t type) {
    return new CTwoChildControl(component, type);
}

class ControlViewTest : public PartsCoreTest {
protected:
    void SetUp() override {
        // Both types have to be registered before CreateView below, which needs the entry for type
        // 0 to run the control's constructor, where the children are made.
        partsengine::SViewType entry;
        entry.create = CreateTwoChild;
        partsengine::RegisterViewType(0, entry);
        partstools::RegisterTestViews({18});
        owner = Make(5);
        owner->CreateView(0, 1);
        owner->AddObserver(&heard);
        // Created has a test of its own.
        View().Subject().SetCreated();
    }
    // The component and its view go first, while what the base fixture set up still stands.
    void TearDown() override {
        owner.reset();
        PartsCoreTest::TearDown();
    }
    // Looks the view up on each call instead of caching it, because several tests replace the
    // owner's view midway. The result is dereferenced unchecked, so the current view must be a
    // CTwoChildControl.
    CTwoChildControl& View() { return *owner->ViewAs<CTwoChildControl>(); }
    void Update() { View().Update(0, partsengine::SDrawState(), 0, 0); }
    // Sends the event straight to the child with the fixed position (1, 2). The tests expect the
    // host's pointer position at the owner instead, so a control that merely passed the child's
    // coordinates on would fail them.
    static void OnCursor(CGUIComponent* child, int32_t time) {
        partsengine::SMouseOnCursorEventArgs args(1, 2, time);
        child->OnEvent(nullptr, &args);
    }
    static void Leave(CGUIComponent* child) {
        partsengine::SMouseLeaveEventArgs args(1, 2);
        child->OnEvent(nullptr, &args);
    }

    std::shared_ptr<CGUIComponent> owner;
    CNotingObserver heard;
};

TEST_F(ControlViewTest, HoverEntersOnceKeepsCountingAcrossChildrenAndLeavesOnce) {
    // A known pointer position alone must not start a hover; that takes an on-cursor event at a
    // child.
    host.input.x = 300;
    host.input.y = 200;
    Update();
    EXPECT_TRUE(heard.codes.empty()) << "no child under the cursor raises nothing";
    EXPECT_EQ(View().GetState(), 1);

    OnCursor(View().first, 40);
    Update();
    // Entering gives two events in one update: Enter (0), then on-cursor (6), whose third variable
    // is the hover time so far.
    ASSERT_EQ(heard.codes, (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(heard.lastVariables[2].IntValue, 40);
    EXPECT_EQ(View().GetState(), 2);
    EXPECT_TRUE(View().IsCursorOn());

    // Onto the second child: its time adds to the first one's.
    Leave(View().first);
    OnCursor(View().second, 10);
    // The leave of one child and the hover of the other fall between two updates, so the control
    // sees an unbroken hover: no Leave and no second Enter, and the time is 40 + 10 = 50.
    heard.codes.clear();
    Update();
    ASSERT_EQ(heard.codes, (std::vector<int32_t>{6}));
    EXPECT_EQ(heard.lastVariables[2].IntValue, 50);
    EXPECT_EQ(heard.lastVariables[0].IntValue, 300);
    EXPECT_EQ(heard.lastVariables[1].IntValue, 200);

    Leave(View().second);
    heard.codes.clear();
    // The second update shows that Leave (2) is not repeated while the cursor stays away.
    Update();
    Update();
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{2}));
    // The running total falls back to -1, not to 0, once the hover is over.
    EXPECT_EQ(View().Children().GetCursorTotal(), -1);
    EXPECT_FALSE(View().IsCursorOn());
}

TEST_F(ControlViewTest, AChildLeavingBeforeTheControlEnteredRaisesNoLeave) {
    // Both events arrive before any update, so when the hover step runs no child is under the
    // cursor and the control has never entered; a Leave without an Enter would be unbalanced.
    OnCursor(View().first, 30);
    Leave(View().first);
    Update();
    EXPECT_TRUE(heard.codes.empty());
}

TEST_F(ControlViewTest, ChildEventsReachTheOwnerOnlyWhenTheyAreTheControls) {
    // Enter, leave, on-cursor, focus, lost focus and Created are the child's
    // own business; clicks, drags and keys are the control's.
    partsengine::SMouseEnterEventArgs enter(1, 1);
    partsengine::SMouseLeaveEventArgs leave(1, 1);
    partsengine::SMouseOnCursorEventArgs on(1, 1, 5);
    partsengine::SFocusEventArgs focus;
    partsengine::SLostFocusEventArgs lost;
    partsengine::SCreatedEventArgs created;
    partsengine::SMouseClickEventArgs click(1, 2, 3);
    partsengine::SDragingEventArgs drag;
    partsengine::SKeyDownEventArgs key(13);
    partsengine::SScrollEventArgs scroll(1, 2);
    // Every event goes to one child and no Update follows, so whatever the observer hears was
    // forwarded within OnEvent itself, in the order sent here.
    for (partsengine::IEventArgs* args : std::initializer_list<partsengine::IEventArgs*>{
             &enter, &leave, &on, &focus, &lost, &created, &click, &drag, &key, &scroll})
        View().second->OnEvent(nullptr, args);
    // Scroll is muted for a button.
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{4, 8, 16}));
}

TEST_F(ControlViewTest, MuteSetsOfEveryControlType) {
    // Event code c becomes bit c, so {21, 22, 23, 25} makes 0x2E00000.
    const auto bits = [](std::initializer_list<int32_t> codes) {
        uint32_t b = 0;
        for (const int32_t c : codes) b |= 1u << c;
        return b;
    };
    // Bits 0 to 30, or 0x7FFFFFFF. Rows built as all & ~bits(...) therefore list the codes that
    // get through, while the other rows list the codes that are muted.
    const uint32_t all = (1u << 31) - 1;
    const struct {
        int32_t type;
        uint32_t muted;
    } rows[] = {
        {16, bits({21, 22, 23, 25})}, {15, bits({21, 22, 23, 25})}, {14, bits({21, 22, 23, 25})},
        {0, bits({21, 22, 23, 25})},  {1, bits({21, 22, 25})},      {6, bits({21, 22, 23})},
        {11, bits({21, 23, 25})},     {10, bits({21, 23, 25})},     {12, bits({22, 23, 25})},
        {13, bits({22, 23, 25})},     {17, all & ~bits({9, 24, 26, 30})}, {2, bits({22, 23, 25})},
        {3, bits({22, 23, 25})},      {4, bits({21, 23, 25})},      {5, bits({21, 22, 23})},
        {7, bits({21, 23, 25})},      {8, all & ~bits({9, 24, 26, 30})},
        {9, all & ~bits({9, 22, 23, 24, 26, 30})},
    };
    // The type is printed on failure because all rows share this one check.
    for (const auto& row : rows) EXPECT_EQ(partsengine::GetControlMuteSet(row.type), row.muted) << row.type;
    EXPECT_EQ(partsengine::GetControlMuteSet(18), 0u);

    // The set is the view subject's: a type-10 view passes Changed.
    partsengine::RegisterViewType(10, partsengine::GetViewTypeEntry(0));
    // Type 10 now borrows the creator of type 0, so View() still finds a CTwoChildControl; only
    // the type number given to the base class differs, and the mute set with it.
    owner->CreateView(10, 1);
    owner->AddObserver(&heard);
    partsengine::SChangedEventArgs changed;
    partsengine::SSelectedEventArgs selected(1);
    // Row 10 above does not mute 22, so Changed arrives as 22 while Selected is held back.
    View().first->OnEvent(nullptr, &changed);
    View().first->OnEvent(nullptr, &selected);
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{22}));
}

TEST_F(ControlViewTest, CreatedOnceAndNeverAfterTheSubjectWasMarked) {
    // The view from SetUp is already marked as created and would stay silent, so it is exchanged
    // by way of type -1 for an unmarked one.
    owner->CreateView(-1, 1);
    owner->CreateView(0, 1);
    Update();
    Update();
    EXPECT_EQ(heard.codes, (std::vector<int32_t>{24}));

    owner->CreateView(-1, 1);
    owner->CreateView(0, 1);
    // Marked before the first update, so RaiseCreated finds nothing left to raise.
    View().Subject().SetCreated();
    heard.codes.clear();
    Update();
    EXPECT_TRUE(heard.codes.empty());
}

TEST_F(ControlViewTest, SizesAskStateOneAndScalesAreOne) {
    // States 3 and 2 are asked for, yet the answers are those of state 1: 40 + 1 and 10 + 1.
    EXPECT_EQ(View().GetWidth(3), 41);
    EXPECT_EQ(View().GetHeight(2), 11);
    EXPECT_EQ(View().askedStates, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(View().GetScaleX(2), 1.0f);
    EXPECT_EQ(View().GetScaleY(3), 1.0f);
    // Setting a state from outside has no effect here; the hover test shows the state following
    // the cursor instead.
    View().SetState(3);
    EXPECT_EQ(View().GetState(), 1);
    EXPECT_EQ(View().GetType(2), 0);
    EXPECT_EQ(View().GetViewType(), 0);
}

TEST_F(ControlViewTest, FocusGoesToTheFirstChildAndNeverReachesTheOwner) {
    View().SetFocus(true);
    EXPECT_TRUE(View().first->GetView()->HasFocus());
    EXPECT_FALSE(View().second->GetView()->HasFocus());
    EXPECT_TRUE(View().HasFocus());
    // Taking the focus away is also part of the check below, which looks for both focus codes, 19
    // and 20, among all that was heard.
    View().SetFocus(false);
    EXPECT_FALSE(View().HasFocus());
    for (const int32_t code : heard.codes) {
        EXPECT_NE(code, 19);
        EXPECT_NE(code, 20);
    }
}

TEST_F(ControlViewTest, HoverCarriesThePointerInWindowPixels) {
    // With a scale other than 1, a position converted by it would come out halved or doubled; the
    // expected values are the host's own 200 and 100.
    host.SetScale(0.5f);
    host.input.x = 200;
    host.input.y = 100;
    OnCursor(View().first, 1);
    Update();
    ASSERT_EQ(heard.codes.front(), 0);
    EXPECT_EQ(heard.lastVariables[0].IntValue, 200);
    EXPECT_EQ(heard.lastVariables[1].IntValue, 100);

    // Without a pointer position the control reads (0, 0).
    host.input.known = false;
    // No Leave was sent, so the hover goes on and this update raises another on-cursor event,
    // whose x is 0 although host.input.x still holds 200.
    Update();
    EXPECT_EQ(heard.lastVariables[0].IntValue, 0);
}

TEST_F(ControlViewTest, ChildrenAreOwnedAndUnnumbered) {
    EXPECT_EQ(View().first->GetNumber(), 1);
    EXPECT_EQ(View().first->GetOwner(), owner.get());
    EXPECT_EQ(View().Children().GetChildCount(), 2u);
    View().Children().RemoveChild(View().first);
    EXPECT_EQ(View().Children().GetChildCount(), 1u);
    // The owner is a component but no child of its own view, so the call must match nothing and
    // leave the count at 1.
    View().Children().RemoveChild(owner.get());
    EXPECT_EQ(View().Children().GetChildCount(), 1u);
}

TEST(StatePictureNames, SuffixesFollowTheBaseAndTheEnabledFlag) {
    partsengine::SStatePictureNames names;
    names.Derive("btn");
    EXPECT_EQ(names.ForState(1, true), names.normal);
    EXPECT_EQ(names.ForState(2, true), names.cursorOn);
    EXPECT_EQ(names.ForState(3, true), names.pressed);
    // The enabled flag outweighs the state: a disabled control under the cursor still gets its
    // disabled picture.
    EXPECT_EQ(names.ForState(2, false), names.disabled);
    // Only the base as prefix and the presence of some suffix are checked, not the suffix text.
    EXPECT_EQ(names.normal.substr(0, 3), "btn");
    EXPECT_GT(names.normal.size(), 3u);
    EXPECT_NE(names.normal, names.disabled);
    // An empty base has to clear all four names, neither keeping those of "btn" nor leaving bare
    // suffixes.
    names.Derive("");
    EXPECT_TRUE(names.normal.empty() && names.cursorOn.empty() && names.pressed.empty() && names.disabled.empty());
    // Without flat files or CG manager a plain frame is painted.
    EXPECT_EQ(partsengine::ChooseStatePicture(nullptr, "a", "b"), partsengine::EStatePicture::PlainFrame);
    EXPECT_EQ(partsengine::PlainFrameGrey(true), 150);
    EXPECT_EQ(partsengine::PlainFrameGrey(false), 200);
}

}  // namespace
}  // namespace partstest
