// The message window functions from assembled scripts: the plain setters
// and getters with their defaults, the read check against a read-message
// store with flags and named records, the text unfinished until it is
// applied, the flat wait frame against the window's flat, the reference
// getters writing all or nothing, a view of another kind replaced, numbers
// below 1, and the window through a saved and loaded GUI state.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "parts/controls/control_views.h"
#include "parts/controls/message_window_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/flat/flat_sprite_fixture.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Globals after the int array global: a string (9) and two floats (10, 11).
std::string WithMoreGlobals() {
    // These lines go in front of the engine's declarations and keep their order, because the tests
    // name globals by slot: "&10" is f0, "&11" is f1, and "@9" hands over s0.
    return "global string s0\nglobal float f0\nglobal float f1\n" + std::string(partsengine::PartsEngineDeclarations());
}

// Puts the component number in front of a shared argument list. The first vector is taken by
// value, so appending to it leaves the caller's list untouched.
std::vector<std::string> WindowArgs(std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Ten references in the order of the font getters' parameters: type, size, colour r, g, b, bold
// weight, edge colour r, g, b, edge weight. The two weights are floats, so they go to slots 10 and
// 11 while the eight integers fill slots 0 to 7 without a gap.
const std::vector<std::string> kWindowPropertyRefs = {"&0", "&1", "&2", "&3", "&4", "&10", "&5", "&6", "&7", "&11"};

// A read-message store as the main system keeps it: one flag a message
// number, and for a name the id and the furthest position read under it.
struct SReadStore {
    // Indexed by message number; a number outside the vector counts as unread.
    std::vector<bool> flags;
    std::map<std::string, std::pair<int32_t, int32_t>> records;

    // The sign is tested before the cast, since a negative number turned into size_t would become
    // a huge index.
    bool IsRead(int32_t number) const { return number >= 0 && size_t(number) < flags.size() && flags[size_t(number)]; }
    // The id has to match exactly, while any position up to the stored one is read. With "scene"
    // stored as {7, 12}, id 7 at position 12 is read, id 7 at 13 is not, and neither is id 8 at 1.
    bool IsReadByName(const std::string& name, int32_t id, int32_t position) const {
        const auto found = records.find(name);
        return found != records.end() && found->second.first == id && found->second.second >= position;
    }
};

// Runs message window calls from scripts against an engine that has the flat and control views
// registered, a 13-frame flat named "frame" in its archive, and a read-message store which each
// test fills for itself.
class PartsMessageWindowFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would carry on with a half-built fixture.
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        qpktools::CQPKWriter writer;
        // Frames 0 to 12.
        writer.Add("frame", flattest::FlatSpriteFixture::FlatFile(13));
        // The archive is written and the services and views are registered before RestartEngine,
        // so that the engine starts with all of them in place.
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        partsengine::RegisterFlatFileService();
        partsengine::RegisterFlatSprite();
        partsengine::RegisterControlViews();
        RestartEngine();
        // Gives string global 9 a page with an empty string, so "@9" can be passed as a string
        // from the first call and reads as empty until a getter writes to it.
        prepareGlobals = [](vant3vm::CPageTable& table) {
            table.SetVariable(table.GetGlobalPageNumber(), 9, table.CreateStringPage(""));
        };
        // Both callbacks look into the store at the moment of the call, so a test may fill it
        // after SetUp as long as it does so before running its script.
        host.messageRead = [this](int32_t number) { return store.IsRead(number); };
        host.messageReadByName = [this](const std::string& name, int32_t id, int32_t position) {
            return store.IsReadByName(name, id, position);
        };
    }
    // The engine goes first, while the flat factory and service maker it was started with are
    // still set. Clearing those two afterwards keeps them from reaching the next test.
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::SetFlatSpriteFactory(nullptr);
        partsengine::SetFlatFileServiceMaker(nullptr);
        CPartsScriptTest::TearDown();
    }
    // Finds the window without making one. Null means either that the number has no component or
    // that its view is of another kind. The pointer belongs to the component, so look it up again
    // after anything that replaces or reloads the component.
    partsengine::CGUIMessageWindowView* Window(int32_t number) {
        const auto component = Engine().FindComponent(number);
        return component ? dynamic_cast<partsengine::CGUIMessageWindowView*>(component->GetView()) : nullptr;
    }

    // Registered with the system by address, so it has to live as long as the fixture.
    testsupport::CFakeDebugMode debugMode;
    SReadStore store;
};

TEST_F(PartsMessageWindowFunctions, SettersAndGettersWithTheirDefaults) {
    // Each row holds the arguments, the function, the expected result and, for string getters, the
    // expected text. The rows run in order on window 5, so a getter sees what the rows above it
    // set. Inactive colours come back as given, even 300 and -1, but the text position keeps its
    // low byte: 260 reads as 260 - 256 = 4, and -1 as 255.
    RunCalls({{{"5"}, "GetMessageWindowInactiveColorR", {255}},
              {{"5", "300", "-1", "7"}, "SetMessageWindowInactiveColor", {}},
              {{"5"}, "GetMessageWindowInactiveColorR", {300}},
              {{"5"}, "GetMessageWindowInactiveColorG", {-1}},
              {{"5"}, "GetMessageWindowInactiveColorB", {7}},
              {{"5", "\"win\""}, "SetMessageWindowCGName", {}},
              {{"5"}, "GetMessageWindowCGName", {}, "win"},
              {{"5", "\"winf\""}, "SetMessageWindowFlatName", {}},
              {{"5"}, "GetMessageWindowFlatName", {}, "winf"},
              {{"5", "\"markf\""}, "SetMessageWindowKeyWaitMarkFlatName", {}},
              {{"5"}, "GetMessageWindowKeyWaitMarkFlatName", {}, "markf"},
              {{"5", "4", "-5", "6"}, "SetMessageWindowKeyWaitMarkPos", {}},
              {{"5"}, "GetMessageWindowKeyWaitMarkPosX", {4}},
              {{"5"}, "GetMessageWindowKeyWaitMarkPosY", {-5}},
              {{"5"}, "GetMessageWindowKeyWaitMarkPosZ", {6}},
              {{"5"}, "IsMessageWindowKeyWaitMarkShow", {0}},
              {{"5", "1"}, "SetMessageWindowKeyWaitMarkShow", {}},
              {{"5"}, "IsMessageWindowKeyWaitMarkShow", {1}},
              {{"5"}, "GetMessageWindowTextPosition", {1}},
              {{"5", "260"}, "SetMessageWindowTextPosition", {}},
              {{"5"}, "GetMessageWindowTextPosition", {4}},
              {{"5", "-1"}, "SetMessageWindowTextPosition", {}},
              {{"5"}, "GetMessageWindowTextPosition", {255}},
              {{"5"}, "GetMessageWindowCharSpeed", {23}},
              {{"5", "40"}, "SetMessageWindowCharSpeed", {}},
              {{"5"}, "GetMessageWindowCharSpeed", {40}},
              {{"5", "2"}, "SetMessageWindowRubyCharSpace", {}},
              {{"5"}, "GetMessageWindowRubyCharSpace", {2}},
              {{"5", "-3"}, "SetMessageWindowRubyLineSpace", {}},
              {{"5"}, "GetMessageWindowRubyLineSpace", {-3}},
              {{"5"}, "IsMessageWindowWrap", {0}},
              {{"5", "1"}, "SetMessageWindowWrap", {}},
              {{"5"}, "IsMessageWindowWrap", {1}},
              {{"5", "1"}, "SetMessageWindowActive", {}},
              // Numbers below 1: neutral values, nothing made; the wait for
              // a frame of no window is over.
              {{"0", "1"}, "SetMessageWindowActive", {}},
              {{"0"}, "GetMessageWindowCharSpeed", {0}},
              {{"-1"}, "GetMessageWindowText", {}, ""},
              {{"0"}, "IsMessageWindowTextFinished", {0}},
              {{"0"}, "IsMessageWindowFlatPastWaitFrame", {1}},
              {{"-4"}, "RestartMessageWindowFlat", {0}},
              {{"0"}, "SeekMessageWindowFlatToEnd", {0}}});
    // The rows set the active flag without reading it back, so it is checked on the model here.
    // Component 0 must still be absent after the calls made with that number.
    partsengine::CGUIMessageWindowView* shown = Window(5);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Model().active);
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsMessageWindowFunctions, AFreshWindowsSpacingAndTextArea) {
    // No setter runs before these getters: asking about number 5 is enough to make the window, and
    // the answers are its defaults.
    RunCalls({// A fresh window's spacing, text area and fonts.
              {{"5", "&0", "&1"}, "GetMessageWindowSpacing", {}},
              {{"5", "&2", "&3", "&4", "&5"}, "GetMessageWindowTextArea", {}}},
             WithMoreGlobals());
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 0);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 3);
    // Slots 2 to 5 hold x, y, width and height, so slot i is compared with entry i - 2.
    for (int32_t i = 2; i < 6; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), (std::vector<int32_t>{10, 15, 0, 0})[size_t(i - 2)]);
}

TEST_F(PartsMessageWindowFunctions, TheFontsAreClampedAndReadBack) {
    RunCalls({{WindowArgs({"5"}, kWindowPropertyRefs), "GetMessageWindowRubyTextProperty", {}}}, WithMoreGlobals());
    // The ruby font starts with type 0, size 10, white colour and black edge; the body font
    // differs in size, 26, which is checked on the model below.
    const std::vector<int32_t> ruby = {0, 10, 255, 255, 255, 0, 0, 0};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), ruby[size_t(i)]) << i;
    ASSERT_NE(Window(5), nullptr);
    // This reference points into the view, so the rows called below must not replace window 5 with
    // another kind.
    partsengine::CGUIMessageWindowModel& m = Window(5)->Model();
    EXPECT_EQ(m.textProperty.GetSize(), 26);
    // Set, then read back.
    CallRow(531, {"5", "3", "28", "-5", "300", "128", "1.5", "400", "-9", "12", "2.5"});
    // Row 531 sets the body font and row 537 the ruby font. Their arguments follow the order of
    // the ten references, after the component number.
    CallRow(537, {"5", "1", "12", "1", "2", "3", "0.5", "4", "5", "6", "0.25"});
    // Colour parts are clamped to 0 to 255: red -5 becomes 0 and green 300 becomes 255, then edge
    // red 400 becomes 255 and edge green -9 becomes 0. Alpha is no argument and stays 255. Size
    // and weights within range pass unchanged.
    EXPECT_EQ(m.textProperty.GetColor().r, 0);
    EXPECT_EQ(m.textProperty.GetColor().g, 255);
    EXPECT_EQ(m.textProperty.GetColor().a, 255);
    EXPECT_EQ(m.textProperty.GetEdgeColor().r, 255);
    EXPECT_EQ(m.textProperty.GetEdgeColor().g, 0);
    EXPECT_EQ(m.textProperty.GetEdgeWeight(), 2.5f);
    EXPECT_EQ(m.rubyProperty.GetSize(), 12);
    EXPECT_EQ(m.rubyProperty.GetBoldWeight(), 0.5f);
}

TEST_F(PartsMessageWindowFunctions, TheFontGettersWriteThroughTenReferences) {
    RunCalls({{{"5", "3", "28", "-5", "300", "128", "1.5", "400", "-9", "12", "2.5"},
               "SetMessageWindowTextProperty",
               {}},
              {WindowArgs({"5"}, kWindowPropertyRefs), "GetMessageWindowTextProperty", {}}},
             WithMoreGlobals());
    // The getter returns the clamped values rather than the arguments: -5, 300, 128 come back as
    // 0, 255, 128, and 400, -9, 12 as 255, 0, 12.
    const std::vector<int32_t> ints = {3, 28, 0, 255, 128, 255, 0, 12};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), ints[size_t(i)]) << i;
    // A global slot is read as an integer word, so a float is compared by its bit pattern.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 10), FloatWord(1.5f));
    EXPECT_EQ(vmtest::GlobalSlot(vm, 11), FloatWord(2.5f));
}

TEST_F(PartsMessageWindowFunctions, AWrongReferenceWritesNothing) {
    // Each reference getter declared with one reference of another kind.
    std::string library = WithMoreGlobals();
    // Changes one declaration in the script library, so that a script passing the wrong kind of
    // reference still assembles. The search is asserted because a signature that no longer matches
    // would leave the right declaration in place, and the test would then check nothing.
    const auto redeclare = [&](const std::string& from, const std::string& to) {
        ASSERT_NE(library.find(from), std::string::npos) << from;
        library.replace(library.find(from), from.size(), to);
    };
    // The wrong reference is the last one here, so a getter that wrote each value as it went would
    // already have filled char_space before reaching it.
    redeclare("GetMessageWindowSpacing(int number, ref int char_space, ref int line_space)",
              "GetMessageWindowSpacing(int number, ref int char_space, ref float line_space)");
    redeclare("GetMessageWindowTextArea(int number, ref int x, ref int y, ref int width, ref int height)",
              "GetMessageWindowTextArea(int number, ref float x, ref int y, ref int width, ref int height)");
    redeclare("GetMessageWindowKeyWaitMarkCG(int number, ref string name, ref int start, ref int count, ref int time)",
              "GetMessageWindowKeyWaitMarkCG(int number, ref string name, ref int start, ref int count, ref float time)");
    // Only the opening of this long declaration is matched; the other nine references keep their
    // kinds.
    redeclare("GetMessageWindowTextProperty(int number, ref int font_type",
              "GetMessageWindowTextProperty(int number, ref float font_type");
    // Slot 10 now stands in the list twice, as the font type and as the bold weight.
    std::vector<std::string> firstFloat = kWindowPropertyRefs;
    firstFloat[0] = "&10";
    // The mark first gets a name and non-zero numbers, so that a partial write by its getter would
    // show in string 9 or in slots 0 and 1. The string global is checked by copying it into the CG
    // name of window 6 and reading that back.
    RunCalls({{{"5", "\"mark\"", "1", "2", "3"}, "SetMessageWindowKeyWaitMarkCG", {}},
              {{"5", "&0", "&10"}, "GetMessageWindowSpacing", {}},
              {{"5", "&10", "&1", "&2", "&3"}, "GetMessageWindowTextArea", {}},
              {{"5", "@9", "&0", "&1", "&10"}, "GetMessageWindowKeyWaitMarkCG", {}},
              {WindowArgs({"5"}, firstFloat), "GetMessageWindowTextProperty", {}},
              // The name went nowhere: the string global is still empty.
              {{"6", "@9"}, "SetMessageWindowCGName", {}},
              {{"6"}, "GetMessageWindowCGName", {}, ""}},
             library);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(vmtest::GlobalSlot(vm, i), 0) << i;
    EXPECT_EQ(vmtest::GlobalSlot(vm, 10), 0);
}

TEST_F(PartsMessageWindowFunctions, TheKeyWaitMarkCGIsReadBackWithItsName) {
    // The counterpart with the right kinds of reference: the name lands in string global 9, and
    // window 6 is again used to read it back, this time as "mark".
    RunCalls({{{"5", "\"mark\"", "1", "2", "3"}, "SetMessageWindowKeyWaitMarkCG", {}},
              {{"5", "@9", "&0", "&1", "&2"}, "GetMessageWindowKeyWaitMarkCG", {}},
              {{"6", "@9"}, "SetMessageWindowCGName", {}},
              {{"6"}, "GetMessageWindowCGName", {}, "mark"}},
             WithMoreGlobals());
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 1);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 2);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 2), 3);
}

// A non-empty name makes its record decide alone, even against a flag that says read. With an
// empty name the flag of the number decides, and number 0 with an empty name leaves the earlier
// result standing. Repeating the same text and number skips the check altogether.
TEST_F(PartsMessageWindowFunctions, TheReadCheckTakesTheFlagThenTheNamedRecord) {
    // Message 3 is the one read; 4 is unread and 40 lies past the end.
    store.flags = {false, false, false, true, false};
    store.records["scene"] = {7, 12};
    // The calls of a case go to one window in order, and the expected flag is the one left after
    // the last of them.
    struct SCase {
        const char* what;
        std::vector<std::vector<std::string>> calls;
        bool read;
    };
    const SCase cases[] = {
        {"a read number", {{"\"a\"", "3", "\"\"", "0", "0"}}, true},
        {"an unread number", {{"\"a\"", "4", "\"\"", "0", "0"}}, false},
        {"a number past the flags", {{"\"a\"", "40", "\"\"", "0", "0"}}, false},
        {"a record reached", {{"\"a\"", "4", "\"scene\"", "7", "12"}}, true},
        {"a record not reached wins over the flag", {{"\"a\"", "3", "\"scene\"", "7", "13"}}, false},
        {"another id", {{"\"a\"", "0", "\"scene\"", "8", "1"}}, false},
        {"another name", {{"\"a\"", "3", "\"other\"", "7", "1"}}, false},
        {"neither keeps the flag", {{"\"a\"", "3", "\"\"", "0", "0"}, {"\"b\"", "0", "\"\"", "0", "0"}}, true},
        {"the same text and number change nothing",
         {{"\"a\"", "3", "\"\"", "0", "0"}, {"\"a\"", "3", "\"scene\"", "8", "99"}},
         true},
        {"the same text with another number is checked again",
         {{"\"a\"", "3", "\"\"", "0", "0"}, {"\"a\"", "4", "\"\"", "0", "0"}},
         false},
    };
    std::vector<SScriptCall> calls;
    // Each case gets a window number of its own, counted from 10, so no earlier text or flag
    // carries over. The checking loop below counts the same way.
    int32_t number = 10;
    for (const SCase& c : cases) {
        for (const std::vector<std::string>& arguments : c.calls)
            calls.push_back({WindowArgs({std::to_string(number)}, arguments), "SetMessageWindowText", {}});
        ++number;
    }
    RunCalls(calls);
    number = 10;
    for (const SCase& c : cases) {
        partsengine::CGUIMessageWindowView* shown = Window(number++);
        ASSERT_NE(shown, nullptr) << c.what;
        EXPECT_EQ(shown->Model().read, c.read) << c.what;
    }
    // Window 17 is the case that keeps its flag: the new text is taken all the same. Window 19
    // shows that a new number is stored even when the text is unchanged.
    EXPECT_EQ(Window(17)->Model().text, "b");
    EXPECT_EQ(Window(19)->Model().contentNumber, 4);
}

TEST_F(PartsMessageWindowFunctions, TheTextIsUnfinishedUntilTheModelIsApplied) {
    // Finishing applies the model, and a later setter undoes that only if it changes a field.
    // Spacing 0, 3 and area 10, 15, 0, 0 equal a fresh window's values, so the text stays
    // finished; spacing 1, 3 differs and makes it unfinished again.
    RunCalls({{{"5", "\"Hello\"", "0", "\"\"", "0", "0"}, "SetMessageWindowText", {}},
              {{"5"}, "GetMessageWindowText", {}, "Hello"},
              {{"5"}, "IsMessageWindowTextFinished", {0}},
              {{"5"}, "FinishMessageWindowText", {}},
              {{"5"}, "IsMessageWindowTextFinished", {1}},
              // The wait frame is no model change.
              {{"5", "9"}, "SetMessageWindowFlatWaitFrame", {}},
              {{"5"}, "GetMessageWindowFlatWaitFrame", {9}},
              {{"5"}, "IsMessageWindowTextFinished", {1}},
              // A setter that changes nothing leaves it finished; one that
              // changes a field does not.
              {{"5", "0", "3"}, "SetMessageWindowSpacing", {}},
              {{"5"}, "IsMessageWindowTextFinished", {1}},
              {{"5", "10", "15", "0", "0"}, "SetMessageWindowTextArea", {}},
              {{"5"}, "IsMessageWindowTextFinished", {1}},
              {{"5", "1", "3"}, "SetMessageWindowSpacing", {}},
              {{"5"}, "IsMessageWindowTextFinished", {0}},
              {{"5"}, "FinishMessageWindowText", {}},
              {{"5", "10", "20", "300", "40"}, "SetMessageWindowTextArea", {}},
              {{"5"}, "IsMessageWindowTextFinished", {0}}});
    partsengine::CGUIMessageWindowView* shown = Window(5);
    ASSERT_NE(shown, nullptr);
    // The window shows its text through a component of its own, so the string is looked up there,
    // in state 1.
    auto* text = dynamic_cast<partsengine::CGUIPartsView*>(shown->TextPart().GetView());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(1), "Hello");
    // The height was set after the last finish, so the model holds a new value before it is
    // applied.
    EXPECT_EQ(shown->Model().textArea[3], 40);
}

TEST_F(PartsMessageWindowFunctions, TheWaitFrameAgainstTheWindowsFlat) {
    // The frame counts as past once it is equal to or above the wait frame. Without a flat, 0
    // against 0 passes and 0 against 1 does not. At the last of 13 frames, 12 against 12 passes
    // and 12 against 13 does not; after a restart the flat is below 1 again. For window 6 the
    // finish comes between naming the flat and seeking, so that the name is applied first.
    RunCalls({// Without a flat the frame is 0.
              {{"5"}, "IsMessageWindowFlatPastWaitFrame", {1}},
              {{"5", "1"}, "SetMessageWindowFlatWaitFrame", {}},
              {{"5"}, "IsMessageWindowFlatPastWaitFrame", {0}},
              {{"5"}, "SeekMessageWindowFlatToEnd", {0}},
              {{"5"}, "RestartMessageWindowFlat", {1}},
              // The flat stands at its last frame, 12.
              {{"6", "\"frame\""}, "SetMessageWindowFlatName", {}},
              {{"6"}, "FinishMessageWindowText", {}},
              {{"6"}, "SeekMessageWindowFlatToEnd", {1}},
              {{"6", "12"}, "SetMessageWindowFlatWaitFrame", {}},
              {{"6"}, "IsMessageWindowFlatPastWaitFrame", {1}},
              {{"6", "13"}, "SetMessageWindowFlatWaitFrame", {}},
              {{"6"}, "IsMessageWindowFlatPastWaitFrame", {0}},
              {{"6"}, "RestartMessageWindowFlat", {1}},
              {{"6", "1"}, "SetMessageWindowFlatWaitFrame", {}},
              {{"6"}, "IsMessageWindowFlatPastWaitFrame", {0}}});
}

TEST_F(PartsMessageWindowFunctions, ARowOfAnotherKindMakesAFreshWindow) {
    // A call meant for another kind of view replaces the view but keeps the component. The check
    // box gives way to a window with the default speed 23 while alpha 44 survives, and the button
    // made by SetButtonLineSpace is in turn replaced by a window with empty text.
    RunCalls({{{"5", "1"}, "SetCheckBoxChecked", {}},
              {{"5", "44"}, "SetComponentAlpha", {}},
              {{"5"}, "GetMessageWindowCharSpeed", {23}},
              {{"5"}, "GetComponentAlpha", {44}},
              {{"5", "30"}, "SetButtonLineSpace", {}},
              {{"5"}, "GetMessageWindowText", {}, ""}});
    ASSERT_NE(Window(5), nullptr);
    EXPECT_EQ(Engine().FindComponent(5)->GetViewType(1), 10);
}

TEST_F(PartsMessageWindowFunctions, TheWindowComesBackFromASavedGUIState) {
    // The values set here differ from a fresh window's, so a field that was not restored would
    // fall back to its default and show in the dump.
    RunCalls({{{"5", "\"Saved text\"", "3", "\"\"", "0", "0"}, "SetMessageWindowText", {}},
              {{"5", "\"mark\"", "1", "2", "3"}, "SetMessageWindowKeyWaitMarkCG", {}},
              {{"5", "5", "6", "7"}, "SetMessageWindowKeyWaitMarkPos", {}},
              {{"5", "1", "20", "300", "40"}, "SetMessageWindowTextArea", {}},
              {{"5", "7"}, "SetMessageWindowTextPosition", {}},
              {{"5", "2", "5"}, "SetMessageWindowSpacing", {}},
              {{"5", "1"}, "SetMessageWindowWrap", {}},
              {{"5", "1", "12", "1", "2", "3", "0.5", "4", "5", "6", "0.25"}, "SetMessageWindowRubyTextProperty", {}},
              {{"5", "9", "8", "7"}, "SetMessageWindowInactiveColor", {}}});
    ASSERT_NE(Window(5), nullptr);
    std::string before;
    // The model is compared as dumped text, which covers its fields together instead of one getter
    // at a time.
    ASSERT_TRUE(Window(5)->DumpModel("", before, partsengine::SDumpContext{}));
    // Row 861 saves into the script's int array, global 8, which outlives the component. Row 0
    // then removes window 5, and the check after it proves that what row 863 brings back comes
    // from the array.
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    static_cast<void>(CallRow(0, {"5"}));
    ASSERT_EQ(Engine().FindComponent(5), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    ASSERT_NE(Window(5), nullptr);
    std::string after;
    // The window is looked up afresh, since loading built a new view and the one dumped before is
    // gone.
    ASSERT_TRUE(Window(5)->DumpModel("", after, partsengine::SDumpContext{}));
    EXPECT_EQ(after, before);
    // Restored whole: nothing left to reveal.
    EXPECT_TRUE(BoolOf(CallRow(526, {"5"})));
}

}  // namespace
}  // namespace partsscripttest
