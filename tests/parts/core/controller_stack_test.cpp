// The layers of a scene and their stack: push, pop and move, the current
// layer, input begin and end, the refusal of the roots, where new components
// hang, the order a layer draws its components in, the focus, which
// components draw, and the stack record.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "support/log_capture.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_message_list.h"
#include "parts_core_fixture.h"
#include "support/frame_watch.h"

namespace partstest {
namespace {

using namespace partsengine;
using partstools::CTestView;

// These tests work on a whole stack instead of a single component tree. Most change it between
// calls of Frame and then look at the layers, the test views or the message list.
class ControllerStack : public ::testing::Test {
protected:
    void SetUp() override {
        // A stack has its base layer from the start, so the test view types have to be registered
        // before it is made.
        partstools::RegisterTestViewsForAllTypes();
        stack = std::make_unique<CGUIControllerStack>(&messages, nullptr);
    }
    void TearDown() override {
        // The components go with the stack, while the view types they were made from are still
        // registered.
        stack.reset();
        ResetViewTypes();
    }

    // Layers whose roots are numbered 100 + 2i (root) and 101 + 2i (aux).
    void PushLayers(int32_t count) {
        // The auxiliary root comes first in the call and the layer root second. The -1 puts the
        // new layer above the current one and makes it current, so a count of 3 gives the roots
        // 100, 102 and 104 from bottom to top.
        for (int32_t i = 0; i < count; ++i) stack->PushController(101 + 2 * i, 100 + 2 * i, -1);
    }
    std::vector<int32_t> RootsInOrder() const {
        std::vector<int32_t> roots;
        for (size_t i = 0; i < stack->GetCount(); ++i) roots.push_back(stack->GetAt(i)->GetRootNumber());
        return roots;
    }
    void Frame(int32_t time = 16) { stack->UpdateAll(time, time, SMessageWindowState()); }
    // The component must exist and carry a test view, as the result is dereferenced unchecked.
    CTestView& View(int32_t number) { return *stack->FindComponent(number)->ViewAs<CTestView>(); }

    CPartsTestHost host;
    // Declared before the stack, which is given its address, so that it is destroyed after it.
    CGUIMessageList messages;
    std::unique_ptr<CGUIControllerStack> stack;
};

TEST_F(ControllerStack, AFreshStackHasItsBaseLayerAndGetsATopOneAtTheFirstFrame) {
    ASSERT_NE(stack->GetBaseController(), nullptr);
    EXPECT_GE(stack->GetBaseController()->GetRootNumber(), kFirstSystemNumber);
    EXPECT_EQ(stack->GetCount(), 0u);
    // With no layer stacked there is no current one, and the id is -1. The base layer does not
    // count here.
    EXPECT_EQ(stack->GetControllerIdAt(-1), -1);
    Frame();
    ASSERT_EQ(stack->GetCount(), 1u);
    const int32_t top = stack->GetControllerIdAt(-1);
    EXPECT_GE(top, kFirstSystemNumber);
    EXPECT_EQ(stack->GetCurrent(), stack->GetAt(0));
    // Layer root first, then its auxiliary root: two fresh system numbers.
    EXPECT_EQ(stack->GetAt(0)->GetAuxRoot()->GetNumber(), top + 1);
    // A layer is there now, so a second frame must not add another.
    Frame();
    EXPECT_EQ(stack->GetCount(), 1u);
}

TEST_F(ControllerStack, PushPopAndMove) {
    PushLayers(5);
    EXPECT_EQ(RootsInOrder(), (std::vector<int32_t>{100, 102, 104, 106, 108}));
    EXPECT_EQ(stack->CurrentIndex(), 4);
    // One above the current one, or where asked.
    stack->PushController(201, 200, 0);
    EXPECT_EQ(RootsInOrder().front(), 200);
    EXPECT_EQ(stack->CurrentIndex(), 0);
    stack->PushController(203, 202, -1);
    EXPECT_EQ(RootsInOrder()[1], 202);
    // Starts with a value to show that a pop clears the list. These layers hold nothing but their
    // roots, which report no value.
    std::vector<int32_t> out{9};
    stack->PopControllerByRoot(out, 202);
    stack->PopControllerByRoot(out, 200);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(RootsInOrder(), (std::vector<int32_t>{100, 102, 104, 106, 108}));

    // From index 1 to 3 lands at 2; to 9 goes to the top; unknown roots and
    // the same place change nothing.
    stack->MoveController(102, 3);
    EXPECT_EQ(RootsInOrder(), (std::vector<int32_t>{100, 104, 102, 106, 108}));
    stack->MoveController(100, 9);
    EXPECT_EQ(RootsInOrder(), (std::vector<int32_t>{104, 102, 106, 108, 100}));
    stack->MoveController(555, 0);
    stack->MoveController(104, 0);
    // A negative target is taken as the bottom, just as one past the end is taken as the top.
    stack->MoveController(108, -4);
    EXPECT_EQ(RootsInOrder(), (std::vector<int32_t>{108, 104, 102, 106, 100}));
    EXPECT_EQ(stack->IndexOfController(106), 3);
    EXPECT_EQ(stack->IndexOfController(555), -1);
    // An index past the end gives the top layer, whose root is 100 after the moves above.
    EXPECT_EQ(stack->GetControllerIdAt(99), 100);
    // The base layer can be found by its root although it is not among the stacked layers.
    EXPECT_EQ(stack->FindController(stack->GetBaseController()->GetRootNumber()), stack->GetBaseController());
}

TEST_F(ControllerStack, PopNeverTakesTheLastLayerAndMovesTheCurrentOneDown) {
    PushLayers(2);
    // The current layer at index 0 is popped: index 0 stays current.
    stack->PushController(999, 998, 0);
    ASSERT_EQ(stack->CurrentIndex(), 0);
    std::vector<int32_t> out;
    // Here -1 means the current layer, which is the one at the bottom, not the top one.
    stack->PopController(out, -1);
    EXPECT_EQ(RootsInOrder(), (std::vector<int32_t>{100, 102}));
    EXPECT_EQ(stack->CurrentIndex(), 0);
    EXPECT_EQ(stack->GetCurrent()->GetRootNumber(), 100);
    // The top one, past the count; then the last one stays.
    stack->PopController(out, 7);
    stack->PopController(out, -1);
    stack->PopController(out, 0);
    EXPECT_EQ(RootsInOrder(), std::vector<int32_t>{100});
}

TEST_F(ControllerStack, APoppedLayerTakesItsTreeAndReportsItsUserValues) {
    PushLayers(2);
    // New components hang under the current layer's root.
    const auto a = stack->GetComponent(1);
    const auto b = stack->GetComponent(2);
    a->GetModel().ReservedA = 11;
    b->GetModel().ReservedA = 22;
    CGUIComponent* root = stack->GetCurrent()->GetLayerRoot();
    EXPECT_EQ(root->GetModel().Children, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(a->GetModel().ParentNumber, 102);
    const auto c = stack->GetComponent(3);
    c->GetModel().ReservedA = 33;
    // Together these two calls take 3 from the layer's root and hang it under 1, so the tree reads
    // 1, 3, 2 although 3 was made last.
    ASSERT_TRUE(a->AttachChild(3));
    a->GetModel().AddChild(3);
    // The roots hang nowhere.
    EXPECT_EQ(stack->GetCurrent()->GetAuxRoot()->GetModel().ParentNumber, 0);
    // The lower layer is not current and so got none of the new components.
    EXPECT_TRUE(stack->GetAt(0)->GetLayerRoot()->GetModel().Children.empty());

    std::vector<int32_t> out;
    stack->PopControllerByRoot(out, 102);
    // The values follow the tree, not the numbers: 11 from component 1, 33 from its child 3, then
    // 22 from component 2. The layer's two roots add nothing.
    EXPECT_EQ(out, (std::vector<int32_t>{11, 33, 22})) << "each component before its descendants";
    for (const int32_t number : {1, 2, 3, 102, 103}) EXPECT_EQ(stack->FindComponent(number), nullptr) << number;
}

TEST_F(ControllerStack, TheTenThousandAndFirstPushIsRefused) {
    // Filling the stack right up to its limit is still allowed; the push after that is the first
    // to be refused.
    PushLayers(int32_t(CGUIControllerStack::kMaxControllers));
    ASSERT_EQ(stack->GetCount(), CGUIControllerStack::kMaxControllers);
    stack->PushController(2, 1, -1);
    EXPECT_EQ(stack->GetCount(), CGUIControllerStack::kMaxControllers);
    EXPECT_EQ(stack->FindComponent(1), nullptr) << "no root is made for a refused push";
}

TEST_F(ControllerStack, PushesThatWouldShareARootAreRefused) {
    PushLayers(1);
    // Three ways to clash: the auxiliary number is already the first layer's, the root number is
    // already the first layer's, and both numbers of the new layer are the same.
    stack->PushController(101, 300, -1);
    stack->PushController(300, 100, -1);
    stack->PushController(300, 300, -1);
    EXPECT_EQ(stack->GetCount(), 1u);
    EXPECT_EQ(stack->FindComponent(101)->GetController(), stack->GetAt(0));
    // 300 was the free number in the first two pushes. It must not exist, so both numbers have to
    // be checked before either root is made.
    EXPECT_EQ(stack->FindComponent(300), nullptr);
}

TEST_F(ControllerStack, InputBeginAndEndNest) {
    PushLayers(2);
    // The flags of the stacked layers from bottom to top, then that of the base layer, which makes
    // three entries for two layers.
    const auto enabled = [&] {
        std::vector<bool> out;
        for (size_t i = 0; i < stack->GetCount(); ++i) out.push_back(stack->GetAt(i)->GetInput().enabled);
        out.push_back(stack->GetBaseController()->GetInput().enabled);
        return out;
    };
    const std::vector<bool> all(3, true), none(3, false);
    EXPECT_EQ(enabled(), none);
    struct SStep {
        bool begin;
        int32_t depth;
        bool on;
    };
    // The first end only takes the depth from 2 to 1 and input stays on; the second turns it off.
    // One end too many must leave the depth at 0, or the next begin would not turn input on.
    const SStep steps[] = {{true, 1, true}, {true, 2, true}, {false, 1, true}, {false, 0, false}, {false, 0, false}};
    for (const SStep& step : steps) {
        if (step.begin)
            stack->BeginInput();
        else
            stack->EndInput();
        EXPECT_EQ(stack->GetInputDepth(), step.depth);
        EXPECT_EQ(enabled(), step.on ? all : none) << "depth " << step.depth;
    }
    // A layer pushed while input is begun takes input at once.
    stack->BeginInput();
    stack->PushController(901, 900, -1);
    EXPECT_TRUE(stack->GetCurrent()->GetInput().enabled);
    // The depth is back at 0 here, so the layer pushed next starts without input.
    stack->EndInput();
    stack->PushController(903, 902, -1);
    EXPECT_FALSE(stack->GetCurrent()->GetInput().enabled);
}

TEST_F(ControllerStack, TheRootsAreRefusedToTheScriptWithALogLine) {
    const testsupport::CLogCapture log;
    PushLayers(1);
    const auto part = stack->GetComponent(5);
    EXPECT_FALSE(stack->IsAccessBlocked(5));
    // No component 6 exists. An unknown number is not blocked and writes no log line.
    EXPECT_FALSE(stack->IsAccessBlocked(6));
    EXPECT_TRUE(log.log.texts.empty());
    EXPECT_EQ(stack->GetComponentChecked(5), part);
    EXPECT_TRUE(stack->IsAccessBlocked(100));
    EXPECT_EQ(log.All(), testsupport::Cp("组件アクセスをブロックしました【100】\n  この组件は系统でロックしています\n"));
    // The auxiliary root is locked like the layer root. The checked lookup gives null and writes a
    // log line of its own, the second one.
    EXPECT_EQ(stack->GetComponentChecked(101), nullptr);
    EXPECT_EQ(log.log.texts.size(), 2u);
}

TEST_F(ControllerStack, ALayerDrawsByZThenScreenYThenScreenX) {
    PushLayers(1);
    struct SPlace {
        int32_t number;
        int32_t z;
        float x, y;
    };
    // Z sets 3 first and 5 last. Among the rest, at Z 0, component 1 comes last for its Y of 6
    // although its X of 2 is small; at Y 5, component 6 leads with X 1, and 2 and 4 tie on every
    // key.
    const SPlace places[] = {{1, 0, 2, 6}, {2, 0, 10, 5}, {3, -1, 50, 50}, {4, 0, 10, 5}, {5, 2, 0, 0}, {6, 0, 1, 5}};
    for (const SPlace& p : places) {
        const auto c = stack->GetComponent(p.number);
        c->GetModel().PosZ = p.z;
        c->SetPos(p.x, p.y);
    }
    // The keys come from the states of the frame before.
    Frame();
    Frame();
    std::vector<int32_t> order;
    for (const SComponentScreenKey* key : stack->GetCurrent()->GetOrder()) order.push_back(key->Component->GetNumber());
    EXPECT_EQ(order, (std::vector<int32_t>{3, 6, 2, 4, 1, 5})) << "equal keys keep the tree order";
}

// The order sorted in one frame is kept while the tree and the keys allow
// it: each step changes the components, runs two frames (the keys come from
// the frame before) and expects the order a fresh sort gives.
TEST_F(ControllerStack, ALayersOrderFollowsChangesBetweenFrames) {
    PushLayers(1);
    for (const int32_t number : {1, 2, 3}) stack->GetComponent(number);
    const auto order = [&] {
        std::vector<int32_t> numbers;
        for (const SComponentScreenKey* key : stack->GetCurrent()->GetOrder())
            numbers.push_back(key->Component->GetNumber());
        return numbers;
    };
    struct SStep {
        const char* what;
        std::function<void()> change;
        std::vector<int32_t> expected;
    };
    // The steps build on one another: each change is made to the tree and the keys that the steps
    // before it left behind.
    const SStep steps[] = {
        {"tree order", [] {}, {1, 2, 3}},
        {"a raised Z", [&] { stack->FindComponent(1)->GetModel().PosZ = 5; }, {2, 3, 1}},
        // Sorted as it stands under the new keys, but equal keys go back to
        // the tree order.
        {"the Z back", [&] { stack->FindComponent(1)->GetModel().PosZ = 0; }, {1, 2, 3}},
        {"a move down the screen", [&] { stack->FindComponent(1)->SetPos(0, 40); }, {2, 3, 1}},
        {"a new component", [&] { stack->GetComponent(4)->GetModel().PosZ = -1; }, {4, 2, 3, 1}},
        {"a child of 2 ahead in the tree",
         [&] {
             // The tree still reads 1, 2, 3, 4 from the top down once 3 hangs under 2, so the
             // expected order is the same as before. The kept order has to survive the change of
             // parent.
             stack->FindComponent(2)->AttachChild(3);
             stack->FindComponent(2)->GetModel().AddChild(3);
         },
         {4, 2, 3, 1}},
        {"a component gone", [&] { stack->GetRegistry().RemoveComponents({2}); }, {4, 3, 1}},
    };
    for (const SStep& step : steps) {
        // In the last step component 2 goes while 3 is its child. 3 stays in the order, and no key
        // of the removed component may be left in it.
        step.change();
        Frame();
        Frame();
        EXPECT_EQ(order(), step.expected) << step.what;
    }
}

TEST_F(ControllerStack, EveryLayerDrawsItsShownComponentsWhetherOrNotItTakesInput) {
    const testsupport::CFrameCheckOff off("counts each view's updates and hand-overs in a frame");
    stack->SetClickSoundName("click");
    PushLayers(2);
    for (const int32_t number : {1, 2, 3, 4}) stack->GetComponent(number);
    // Three separate ways to be hidden: the show flag, the editor's flag and an alpha of 0. Each
    // has a component to itself so that one cannot cover for another.
    stack->FindComponent(2)->GetModel().Show = false;
    stack->FindComponent(3)->GetModel().ShowOnEditor = false;
    stack->FindComponent(4)->GetModel().Alpha = 0;
    // The click sound's name is written to this slot as part of a layer's input work, so the slot
    // tells whether that work ran.
    const auto clickSound = [&](size_t i) { return stack->GetAt(i)->GetAuxRoot()->GetModel().SoundNames[3]; };
    for (const bool input : {true, false}) {
        stack->SetInputEnabled(input);
        // Emptied before each frame, or the name from the round with input would still be there in
        // the round without it.
        stack->GetAt(0)->GetAuxRoot()->GetModel().SoundNames[3].clear();
        stack->GetAt(1)->GetAuxRoot()->GetModel().SoundNames[3].clear();
        Frame();
        // The counters run on over both rounds, and the round with input comes first: 1 after it,
        // 2 after the other. Turning input off does not stop the drawing.
        EXPECT_EQ(View(1).partsDrawn, input ? 1 : 2);
        for (const int32_t hidden : {2, 3, 4}) {
            EXPECT_EQ(View(hidden).partsDrawn, 0) << hidden;
            EXPECT_EQ(View(hidden).updates, input ? 1 : 2) << "hidden components are still updated";
        }
        // Only the active layer's input side runs, and only with input on.
        EXPECT_EQ(clickSound(0), "");
        EXPECT_EQ(clickSound(1), input ? "click" : "");
    }
}

TEST_F(ControllerStack, TheFocusFollowsTheFirstFocusedView) {
    PushLayers(1);
    stack->GetComponent(1);
    stack->GetComponent(2);
    Frame();
    View(1).focus = true;
    Frame();
    EXPECT_EQ(stack->GetCurrent()->GetFocusNumber(), 1);
    EXPECT_EQ(View(1).textInputBegun, 1);
    View(1).focus = false;
    View(2).focus = true;
    // Both flags changed since the last frame, and one frame carries out the whole change: text
    // input ends at 1 and begins at 2.
    Frame();
    EXPECT_EQ(stack->GetCurrent()->GetFocusNumber(), 2);
    EXPECT_EQ(View(1).textInputEnded, 1);
    EXPECT_EQ(View(2).textInputBegun, 1);
    // The focus stays where it is, so text input must not begin a second time.
    Frame();
    EXPECT_EQ(View(2).textInputBegun, 1);
    std::vector<int32_t> codes;
    for (const CGUIMessage& m : messages.GetList(CGUIMessageList::kMainList)) codes.push_back(m.Code);
    // 19 tells of a focus gained and 20 of one lost: 1 gains it, 1 loses it, 2 gains it. The loss
    // is reported before the new gain.
    EXPECT_EQ(codes, (std::vector<int32_t>{19, 20, 19}));

    // A focused component that goes gives up its focus on the way out.
    CNotingObserver heard;
    stack->FindComponent(2)->AddObserver(&heard);
    // Emptied so that the check at the end sees only what the removal itself might add.
    messages.ClearAll();
    // The view still claims the focus at this moment. The layer has to let go of the number, or it
    // would go on naming a component that is gone.
    stack->GetRegistry().RemoveComponents({2});
    EXPECT_EQ(stack->GetCurrent()->GetFocusNumber(), 0);
    EXPECT_EQ(heard.codes, std::vector<int32_t>{20});
    EXPECT_FALSE(messages.HasMessage()) << "the list no longer hears it";
}

TEST_F(ControllerStack, TheStackRecordReadsBack) {
    PushLayers(3);
    stack->MoveController(104, 0);
    stack->BeginInput();
    stack->SetClickSoundName("click");
    stack->GetComponent(1)->GetModel().ReservedA = 5;
    // Put in at index 1, the current layer is neither the lowest nor the top one. A load that
    // simply took either end as current would be caught.
    stack->PushController(301, 300, 1);
    stack->GetComponent(2);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(stack->Save(maker, false));

    CGUIMessageList otherMessages;
    CGUIControllerStack other(&otherMessages, nullptr);
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    ASSERT_TRUE(other.Load(48, reader));
    // Loading must use up exactly what saving wrote, since a difference in length would shift
    // whatever follows in a larger record.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    std::vector<int32_t> roots;
    for (size_t i = 0; i < other.GetCount(); ++i) roots.push_back(other.GetAt(i)->GetRootNumber());
    EXPECT_EQ(roots, RootsInOrder());
    EXPECT_EQ(other.GetCurrent()->GetRootNumber(), 300);
    EXPECT_EQ(other.GetBaseController()->GetRootNumber(), stack->GetBaseController()->GetRootNumber());
    EXPECT_EQ(other.GetInputDepth(), 1);
    EXPECT_EQ(other.GetClickSoundName(), "click");
    EXPECT_TRUE(other.GetCurrent()->GetInput().enabled);
    EXPECT_EQ(other.FindComponent(1)->GetModel().ReservedA, 5);
    EXPECT_EQ(other.FindController(300)->GetLayerRoot()->GetModel().Children, std::vector<int32_t>{2});
    EXPECT_EQ(other.FindComponent(2)->GetModel().ParentNumber, 300);
    // The lock on the roots has to come back with the layers, or a loaded stack would give them
    // out to the script.
    EXPECT_TRUE(other.IsAccessBlocked(301));
    // New components hang under the loaded current layer.
    other.GetComponent(7);
    EXPECT_EQ(other.FindComponent(7)->GetModel().ParentNumber, 300);

    // A record without a stacked layer (saved before the first push) loads
    // as a fresh stack: the base layer alone.
    CGUIMessageList emptyMessages;
    CGUIControllerStack empty(&emptyMessages, nullptr);
    fileimage::CFileImageMaker none;
    ASSERT_TRUE(empty.Save(none, false));
    fileimage::CFileImageAnalyser noneReader(none.GetData(), none.GetSize());
    // Read into the stack that already holds four layers. They must all be dropped, which leaves
    // no current layer.
    EXPECT_TRUE(other.Load(48, noneReader));
    EXPECT_EQ(other.GetCount(), 0u);
    EXPECT_NE(other.GetBaseController(), nullptr);
    EXPECT_EQ(other.GetCurrent(), nullptr);

    // A negative count, and one above what the stack takes, are refused.
    for (const int32_t count : {-1, int32_t(CGUIControllerStack::kMaxControllers) + 1}) {
        std::vector<uint8_t> bytes = none.GetVector();
        // With no layer stacked the record ends in its four-byte layer count, so a bad count can
        // be written over the last four bytes, lowest byte first; -1 becomes four bytes of 255.
        const size_t at = bytes.size() - 4;
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(uint32_t(count) >> (8 * i));
        fileimage::CFileImageAnalyser badReader(bytes.data(), bytes.size());
        // The count has to be checked before it is used to make layers, as no layer data follows
        // it in these records.
        EXPECT_FALSE(other.Load(48, badReader)) << count;
    }
}

}  // namespace
}  // namespace partstest
