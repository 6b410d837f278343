// The GUI events and the message queue the script polls: the parameters of
// all 31 events, messages from components and from layers, the enter list
// and its merge, the current message, BringToFront, the dump text, and the
// message list record at every layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/input_controller.h"
#include "parts_core_fixture.h"
#include "support/fake_main_system.h"
#include "tools/parts/message_list_writer.h"

namespace partstest {
namespace {

using namespace partsengine;

// Kind and value, as text: "i5", "b1", "f1.5".
std::vector<std::string> Parameters(const IEventArgs& args) {
    // Turns an event's parameters into short text, so that kind, value and order can be checked in
    // a single comparison.
    std::vector<CGUIMessageVariable> variables;
    args.GetVariables(variables);
    std::vector<std::string> out;
    for (const CGUIMessageVariable& v : variables) {
        switch (v.Kind) {
        case CGUIMessageVariable::kInt: out.push_back("i" + std::to_string(v.IntValue)); break;
        case CGUIMessageVariable::kBool: out.push_back(v.BoolValue ? "b1" : "b0"); break;
        // None of the expected lists holds a "?", so a parameter of a kind other than int or bool
        // fails the comparison and shows the kind it had.
        default: out.push_back("?" + std::to_string(v.Kind)); break;
        }
        // Only the field of the kind is set.
        if (v.Kind != CGUIMessageVariable::kInt) {
            EXPECT_EQ(v.IntValue, 0);
        }
        if (v.Kind != CGUIMessageVariable::kBool) {
            EXPECT_FALSE(v.BoolValue);
        }
        // No event carries a float or a string, so these two fields have to stay empty whatever
        // the kind.
        EXPECT_EQ(v.FloatValue, 0.0f);
        EXPECT_TRUE(v.StringValue.empty());
    }
    return out;
}

TEST(GUIEvents, EveryEventGivesItsParametersInOrder) {
    SDragingEventArgs draging;
    draging.pressX = 1, draging.pressY = 2, draging.x = 3, draging.y = 4, draging.button = 1;
    // This flag is not among the parameters: the expected list for code 8 has five ints and
    // nothing for it.
    draging.final = true;
    // DragEnd folds three flags into one number: 0 with none set, 2 for cancelled, 3 when the
    // position was lost as well. A missing drop target gives 1 and wins over both, as the row with
    // all three set shows.
    const auto dragEnd = [](bool cancelled, bool lost, bool noTarget) {
        SDragEndEventArgs e;
        e.button = 4, e.cancelled = cancelled, e.positionLost = lost, e.noDropTarget = noTarget;
        return e;
    };
    SSwipingEventArgs swiping;
    swiping.pressX = 5, swiping.pressY = 6, swiping.x = 7, swiping.y = 8, swiping.inertia = true;
    struct SCase {
        int32_t code;
        std::function<std::vector<std::string>()> parameters;
        std::vector<std::string> expected;
    };
    // Copies the record into the closure under its own type. The temporaries in the table die with
    // the full expression, long before the loop calls the closures.
    const auto of = [](auto args) { return [args] { return Parameters(args); }; };
    // Keeps only a reference, so it is for the named records above, which outlive the table.
    const auto with = [](const IEventArgs& args) { return [&args] { return Parameters(args); }; };
    const SDragEndEventArgs endNormal = dragEnd(false, false, false), endNoTarget = dragEnd(true, true, true),
                            endCancelled = dragEnd(true, false, false), endLost = dragEnd(true, true, false);
    const std::vector<SCase> cases = {
        {0, of(SMouseEnterEventArgs(10, 20)), {"i10", "i20"}},
        {1, of(SMouseMoveEventArgs(11, 21)), {"i11", "i21"}},
        {2, of(SMouseLeaveEventArgs(12, 22)), {"i12", "i22"}},
        {3, of(SMouseWheelEventArgs(2, 1)), {"i2", "i1"}},
        {4, of(SMouseClickEventArgs(1, 2, 4)), {"i1", "i2", "i4"}},
        {5, of(SMouseDoubleClickEventArgs(1, 2, 1)), {"i1", "i2", "i1"}},
        {6, of(SMouseOnCursorEventArgs(1, 2, 300)), {"i1", "i2", "i300"}},
        {7, of(SDragBeginEventArgs(2)), {"i2"}},
        {8, with(draging), {"i1", "i2", "i3", "i4", "i1"}},
        {9, of(SDraggedEventArgs(77, 5, 6)), {"i77", "i5", "i6"}},
        {10, with(endNormal), {"i4", "i0"}},
        {10, with(endNoTarget), {"i4", "i1"}},
        {10, with(endCancelled), {"i4", "i2"}},
        {10, with(endLost), {"i4", "i3"}},
        {11, of(SDropEnterEventArgs(77)), {"i77"}},
        {12, of(SDropOnEventArgs(77, 5, 6)), {"i77", "i5", "i6"}},
        {13, of(SDroppedEventArgs(77, 5, 6)), {"i77", "i5", "i6"}},
        {14, of(SDropLeaveEventArgs(77)), {"i77"}},
        {15, of(SKeyTriggerEventArgs(13)), {"i13"}},
        {16, of(SKeyDownEventArgs(13)), {"i13"}},
        {17, of(SKeyPressEventArgs(13)), {"i13"}},
        {18, of(SKeyUpEventArgs(13)), {"i13"}},
        {19, of(SFocusEventArgs()), {}},
        {20, of(SLostFocusEventArgs()), {}},
        {21, of(SScrollEventArgs(30, 90)), {"i30", "i90"}},
        {22, of(SChangedEventArgs()), {}},
        {23, of(SChangedFlgEventArgs(true)), {"b1"}},
        {24, of(SCreatedEventArgs()), {}},
        {25, of(SSelectedEventArgs(3)), {"i3"}},
        {26, of(SFixedEventArgs()), {}},
        {27, of(SSwipeBeginEventArgs()), {}},
        {28, with(swiping), {"i5", "i6", "i7", "i8", "b1"}},
        {29, of(SSwipeEndEventArgs()), {}},
        {30, of(SClosingEventArgs()), {}},
    };
    // Guards the table itself: an event code from 0 to 30 without a row fails below. Code 10 has
    // four rows, which is why a plain count of rows would not do.
    std::vector<bool> seen(31, false);
    for (const SCase& c : cases) {
        EXPECT_EQ(c.parameters(), c.expected) << "code " << c.code;
        seen[size_t(c.code)] = true;
    }
    for (int32_t code = 0; code < 31; ++code) EXPECT_TRUE(seen[size_t(code)]) << "code " << code;
    // Each record answers its own code.
    EXPECT_EQ(draging.GetType(), 8);
    EXPECT_EQ(swiping.GetType(), 28);
    EXPECT_EQ(SChangedFlgEventArgs().GetType(), 23);
    EXPECT_EQ(SScrollEventArgs(0, 0).GetType(), 21);
}

// Components of a registry whose observer is a message list.
class MessageQueue : public ::testing::Test {
protected:
    // Asking for a number again gives the existing component and resets its two reserved values,
    // to -1 unless others are passed. Messages carry ReservedA as UserValue1 and ReservedB as
    // UserValue2.
    std::shared_ptr<CGUIComponent> Make(int32_t number, int32_t a = -1, int32_t b = -1) {
        auto c = map.GetOrCreateComponent(number);
        c->GetModel().ReservedA = a;
        c->GetModel().ReservedB = b;
        return c;
    }
    // Takes the event as an rvalue so that a test can pass a temporary; it lives until the call
    // returns.
    static void Raise(const std::shared_ptr<CGUIComponent>& c, IEventArgs&& args) { c->OnEvent(nullptr, &args); }
    std::vector<int32_t> Numbers(CGUIMessageList::EList list) const {
        std::vector<int32_t> out;
        for (const CGUIMessage& m : messages.GetList(list)) out.push_back(m.Number);
        return out;
    }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> out;
        for (const CGUIMessage& m : messages.GetList(CGUIMessageList::kMainList)) out.push_back(m.Code);
        return out;
    }

    CPartsTestHost host;
    // Has to stand before the map, which is given its address: members are built in this order and
    // destroyed in reverse, so the list outlives the components that report to it.
    CGUIMessageList messages;
    CPartsListMap map{&messages, nullptr};
};

TEST_F(MessageQueue, EntriesComeAfterTheLeavesOfTheSameUpdate) {
    const auto a = Make(1, 7, 8);
    const auto b = Make(2);
    // The enter events are raised first on purpose. Codes 0 and 11 go to the enter list while 2
    // and 14 go straight to the main list, so the leaves end up ahead whatever the order of
    // raising.
    Raise(b, SMouseEnterEventArgs(5, 5));
    Raise(b, SDropEnterEventArgs(1));
    Raise(a, SMouseLeaveEventArgs(4, 4));
    Raise(a, SDropLeaveEventArgs(1));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 14}));
    EXPECT_EQ(messages.GetList(CGUIMessageList::kEnterList).size(), 2u);
    // The merge appends the entries behind the main list in their own order and leaves the enter
    // list empty.
    messages.MergeEnterList();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 14, 0, 11}));
    EXPECT_TRUE(messages.GetList(CGUIMessageList::kEnterList).empty());

    // The current message carries its component's number and user values.
    EXPECT_EQ(messages.GetNumber(), 1);
    EXPECT_EQ(messages.GetUserValue1(), 7);
    EXPECT_EQ(messages.GetUserValue2(), 8);
    EXPECT_EQ(messages.GetCode(), 2);
    EXPECT_EQ(messages.GetIntParam(0), 4);
    EXPECT_EQ(messages.GetIntParam(1), 4);
    // Removing takes the message at the front, so the next one in the main list becomes current.
    messages.RemoveCurrent();
    EXPECT_EQ(messages.GetCode(), 14);
}

TEST_F(MessageQueue, ALayersOwnEventsHaveNoComponent) {
    CGUIInputController input(map.GetOrCreateComponent(5));
    input.Subject().AddObserver(&messages);
    // Only the layer-wide kinds pass the layer's subject.
    std::vector<int32_t> passed;
    for (int32_t code = 0; code < 31; ++code)
        if (!input.Subject().IsMuted(code)) passed.push_back(code);
    // Ten of the 31 codes pass. Enter, leave, focus and most drag events concern a single part and
    // are muted here.
    EXPECT_EQ(passed, (std::vector<int32_t>{1, 3, 4, 5, 9, 15, 16, 17, 18, 30}));
    SMouseClickEventArgs click(3, 4, 1);
    // With no component given, the message gets number 0 and user values of -1, which is how a
    // script can tell a layer's event from a part's.
    input.Subject().Notify(&click, nullptr);
    SMouseEnterEventArgs enter(3, 4);
    // Muted by the subject, so it must not reach the enter list either.
    input.Subject().Notify(&enter, nullptr);
    ASSERT_TRUE(messages.HasMessage());
    EXPECT_EQ(messages.GetNumber(), 0);
    EXPECT_EQ(messages.GetUserValue1(), -1);
    EXPECT_EQ(messages.GetUserValue2(), -1);
    EXPECT_EQ(messages.GetCode(), 4);
    EXPECT_TRUE(messages.GetList(CGUIMessageList::kEnterList).empty());
}

TEST_F(MessageQueue, ParameterReadsAndAnEmptyQueue) {
    EXPECT_FALSE(messages.HasMessage());
    // An empty queue answers with fixed values: number 0, which a layer's own message has too, but
    // code -1, which no event uses.
    EXPECT_EQ(messages.GetNumber(), 0);
    EXPECT_EQ(messages.GetUserValue1(), -1);
    EXPECT_EQ(messages.GetUserValue2(), -1);
    EXPECT_EQ(messages.GetCode(), -1);
    EXPECT_EQ(messages.GetIntParam(0), 0);
    EXPECT_EQ(messages.GetFloatParam(0), 0.0f);
    EXPECT_FALSE(messages.GetFlagParam(0));
    EXPECT_EQ(messages.GetStringParam(0), "");
    // Removing from an empty queue has to be harmless.
    messages.RemoveCurrent();

    Raise(Make(3), SChangedFlgEventArgs(true));
    // The event has a single parameter, so -1 and 1 lie just outside on either side; both read as
    // the default value.
    for (const int32_t index : {-1, 1}) {
        EXPECT_FALSE(messages.GetFlagParam(index));
        EXPECT_EQ(messages.GetIntParam(index), 0);
    }
    EXPECT_TRUE(messages.GetFlagParam(0));
    // Reads do not convert: the flag is true, but its int field was never set and stays 0.
    EXPECT_EQ(messages.GetIntParam(0), 0) << "a flag read as an int is the int field";
}

TEST_F(MessageQueue, BringToFrontMovesOneComponentsMessagesFirst) {
    const auto a = Make(1);
    const auto x = Make(2);
    // Each message has a different first parameter from 1 to 5, so the order can be read from x
    // alone.
    Raise(a, SMouseClickEventArgs(1, 0, 1));
    Raise(x, SMouseClickEventArgs(2, 0, 1));
    Raise(a, SMouseClickEventArgs(3, 0, 1));
    Raise(a, SMouseEnterEventArgs(4, 0));
    Raise(x, SMouseEnterEventArgs(5, 0));

    // The dump covers both lists, so comparing the text shows that neither of them changed.
    const std::string before = messages.Dump(true);
    messages.BringToFront(99);
    EXPECT_EQ(messages.Dump(true), before) << "an unknown number changes nothing";

    messages.BringToFront(1);
    std::vector<int32_t> xs;
    for (const CGUIMessage& m : messages.GetList(CGUIMessageList::kMainList)) xs.push_back(m.Variables[0].IntValue);
    // Component 1's messages keep their order, 1 then 3. Its waiting entry 4 is pulled out of the
    // enter list and placed behind them, ahead of the other component's 2. Entry 5 belongs to
    // component 2 and stays where it was.
    EXPECT_EQ(xs, (std::vector<int32_t>{1, 3, 4, 2}));
    EXPECT_EQ(Numbers(CGUIMessageList::kEnterList), std::vector<int32_t>{2});

    // With an empty main list nothing moves, entries or not.
    messages.Clear(CGUIMessageList::kMainList);
    // Component 2 does have a waiting entry, but with an empty main list it is not brought over.
    messages.BringToFront(2);
    EXPECT_FALSE(messages.HasMessage());
    EXPECT_EQ(Numbers(CGUIMessageList::kEnterList), std::vector<int32_t>{2});
}

TEST_F(MessageQueue, DumpLines) {
    Raise(Make(12, 7), SMouseClickEventArgs(1, 2, 1));
    Raise(Make(3), SFocusEventArgs());
    Raise(Make(4), SMouseEnterEventArgs(5, 6));
    CGUIMessage odd;
    odd.Number = -1;
    // One past the last event code, 30, so there is no event name and a fixed text is printed in
    // its place.
    odd.Code = 31;
    CGUIMessageVariable f, s, k;
    f.Kind = CGUIMessageVariable::kFloat;
    f.FloatValue = 1.5f;
    s.Kind = CGUIMessageVariable::kString;
    s.StringValue = "text";
    // A kind without a text form prints as nothing, but its comma stays: "(1.500000, text, )".
    k.Kind = 9;
    odd.Variables = {f, s, k};
    // The number and the first user value are each padded to a width of 10, and lines end in CR
    // LF. Entries not yet merged are listed after the main list. With false the user value is left
    // out.
    EXPECT_EQ(messages.Dump(true), "        12(         7) : MouseClick(1, 2, 1)\r\n"
                                   "         3(        -1) : Focus()\r\n"
                                   "         4(        -1) : MouseEnter(5, 6)\r\n");
    EXPECT_EQ(messages.Dump(false), "        12 : MouseClick(1, 2, 1)\r\n"
                                    "         3 : Focus()\r\n"
                                    "         4 : MouseEnter(5, 6)\r\n");
    EXPECT_EQ(odd.ToText(false), "        -1 : " + testsupport::Cp("不明な事件") + "(1.500000, text, )");
}

// Messages with every kind of parameter, and one of a kind no event has.
std::vector<CGUIMessage> SampleMessages() {
    // The three messages differ in shape: one with five mixed parameters, one with none and
    // default numbers, and one with two equal ints.
    std::vector<CGUIMessage> out(3);
    out[0].Number = 5, out[0].UserValue1 = 7, out[0].UserValue2 = 8, out[0].Code = 4;
    CGUIMessageVariable i, f, b, s, other;
    i.IntValue = -3;
    f.Kind = CGUIMessageVariable::kFloat, f.FloatValue = 0.25f;
    b.Kind = CGUIMessageVariable::kBool, b.BoolValue = true;
    s.Kind = CGUIMessageVariable::kString, s.StringValue = "name";
    other.Kind = 9;
    out[0].Variables = {i, f, b, s, other};
    out[1].Code = 19;
    out[2].Number = 6, out[2].UserValue1 = 1, out[2].UserValue2 = 2, out[2].Code = 0;
    out[2].Variables = {i, i};
    return out;
}

TEST(MessageRecords, RoundTripAndOlderLayouts) {
    // 41 and 40 lie on either side of the layout step that brought in UserValue2; a record older
    // than 41 has no such field, and it loads as -1.
    for (const int32_t version : {48, 41, 40, 39, 38, 34}) {
        const std::vector<uint8_t> record = partstools::MessageListRecord(SampleMessages(), version);
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        CGUIMessageList list;
        ASSERT_TRUE(list.LoadList(CGUIMessageList::kEnterList, version, reader)) << version;
        // Each layout has to be read to its exact end. A byte too many or too few would shift
        // whatever follows the list in a larger record.
        EXPECT_EQ(reader.GetRemaining(), 0u) << version;
        const CGUIMessageList::SList& loaded = list.GetList(CGUIMessageList::kEnterList);
        const std::vector<CGUIMessage> sample = SampleMessages();
        // An ASSERT, because the loop below indexes the loaded list by the sample's size.
        ASSERT_EQ(loaded.size(), sample.size());
        for (size_t n = 0; n < sample.size(); ++n) {
            EXPECT_EQ(loaded[n].Number, sample[n].Number);
            EXPECT_EQ(loaded[n].UserValue1, sample[n].UserValue1);
            EXPECT_EQ(loaded[n].UserValue2, version >= 41 ? sample[n].UserValue2 : -1) << version;
            // This text does not show UserValue2, so it can be compared at every version.
            EXPECT_EQ(loaded[n].ToText(true), sample[n].ToText(true)) << version;
        }
        // Written back, the record is the current layout's.
        fileimage::CFileImageMaker maker;
        list.SaveList(CGUIMessageList::kEnterList, maker);
        // Saving writes the current layout, so only a record that was in that layout to begin with
        // can come back byte for byte.
        if (version == 48) {
            EXPECT_EQ(maker.GetVector(), record);
        }
    }
}

TEST(MessageRecords, DamagedRecords) {
    const std::vector<uint8_t> record = partstools::MessageListRecord(SampleMessages(), 48);
    // Cut anywhere: false, with the whole messages before the cut kept.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        fileimage::CFileImageAnalyser reader(record.data(), cut);
        CGUIMessageList list;
        EXPECT_FALSE(list.LoadList(CGUIMessageList::kMainList, 48, reader)) << cut;
        EXPECT_LT(list.GetList(CGUIMessageList::kMainList).size(), 3u);
    }
    // A count of 0 or below reads as an empty list.
    for (const int32_t count : {0, -1, INT32_MIN}) {
        // A negative count must not be taken for a huge unsigned one: INT32_MIN would become 2^31.
        fileimage::CFileImageMaker maker;
        maker.WriteInt32(count);
        fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
        CGUIMessageList list;
        EXPECT_TRUE(list.LoadList(CGUIMessageList::kMainList, 48, reader));
        EXPECT_FALSE(list.HasMessage());
    }
    // A message claiming 2^31-1 parameters in 8 bytes fails at once.
    fileimage::CFileImageMaker maker;
    // The six ints are a count of one message, its number, two user values, its code 4 and the
    // parameter count.
    for (const int32_t value : {1, 5, -1, -1, 4, INT32_MAX}) maker.WriteInt32(value);
    for (int i = 0; i < 8; ++i) maker.WriteUInt8(0);
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    CGUIMessageList list;
    EXPECT_FALSE(list.LoadList(CGUIMessageList::kMainList, 48, reader));
    // The message whose parameters failed is dropped, not kept half read.
    EXPECT_FALSE(list.HasMessage());
    // All 8 bytes are still there, so the count was refused before the first parameter was read.
    EXPECT_EQ(reader.GetRemaining(), 8u) << "nothing of the parameters was read";
}

}  // namespace
}  // namespace partstest
