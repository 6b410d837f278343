// Activities from scripts: built from EX text with and without the parts
// hidden in the editor, written back and built again from that text, loaded
// from the activity archive and the loose debug folder, saved in debug mode,
// their names, sets and end keys, and deleted with the user ids of their
// components.
#include <string>
#include <vector>

#include "parts/core/activity_table.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_component.h"
#include "parts_script_fixture.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/qpk/qpk_writer.h"

namespace partsscripttest {
namespace {

// Converts a UTF-8 literal to the game's code page. Expected component names go through it because
// they are compared as strings with the names held by a built activity; plain ASCII names such as
// "A" are written as they are.
std::string Cp(const std::string& utf8) { return partsengine::ToGameText(utf8.c_str()); }
// A script string argument of UTF-8 text in the game's code page.
std::string Text(const std::string& utf8) { return vmtest::Literal(Cp(utf8)); }

// A root with the children A and B (B locked), a part hidden in the editor
// with a child of its own, end keys out of order, extension and background.
std::string MenuTemplate() {
    partstools::SActivityTemplateSpec spec;
    // Given in descending order on purpose: the tests read 13 at index 0 and 27 at index 1, so a
    // list kept in template order would fail.
    spec.endKeys = {27, 13};
    spec.extension = "x = 5";
    spec.background = "bg";
    partstools::SActivityComponentSpec root{Cp("ルート组件"), "低等级组件"};
    root.closed = true;
    root.children.push_back({"A", "低等级组件"});
    partstools::SActivityComponentSpec b{"B", "低等级组件"};
    b.locked = true;
    // Pushing copies b, so its locked flag has to be set before this line. The same holds for root
    // and hidden, which are copied into spec.components at the end.
    root.children.push_back(b);
    partstools::SActivityComponentSpec hidden{"H", "低等级组件"};
    // The flag is set on H alone, not on its child HC. A build without hidden parts still drops
    // both, leaving 3 names (root, A, B) of the 5, so the flag covers what lies under the part.
    hidden.hiddenInEditor = true;
    hidden.children.push_back({"HC", "低等级组件"});
    spec.components = {root, hidden};
    return partstools::WriteActivityTemplate(spec);
}

// Each test gives RunCalls a table of script calls: the arguments, the function, the expected
// result and, for functions that return text, the expected string. The rows of one table work on
// the same engine state, so their order matters: a row may rely on an activity or a global left by
// an earlier one. After the run the tests look at the engine, the log and the global slots
// directly.
class PartsActivityFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // The string global starts as an empty string.
        prepareGlobals = [](vant3vm::CPageTable& table) {
            // Slot 9 holds the number of a string page, not the text itself. The page has to exist
            // before the script passes "@9" by reference, so that the callee has a string to write
            // into.
            const int32_t page = table.CreateStringPage("");
            table.SetVariable(table.GetGlobalPageNumber(), 9, page);
        };
    }

    // A string global (slot 9) for the rows that write text.
    static std::string WithStringGlobal() { return "global string s0\n" + std::string(partsengine::PartsEngineDeclarations()); }

    // Looks up the engine's own entry, null when no activity has the name. The pointer leads into
    // the activity table, so fetch it again after a script deletes the activity instead of keeping
    // it.
    const partsengine::CActivityData* Activity(const std::string& name) {
        const partsengine::SActivityEntry* entry = Engine().GetMainScene().GetActivities().Find(name);
        return entry ? &entry->data : nullptr;
    }
    // Each named component with the name of its parent within the activity
    // ("-" for one whose parent has no name there), in the names' order.
    std::vector<std::string> Tree(const std::string& activity) {
        std::vector<std::string> out;
        // An unknown activity gives an empty list, the same as an activity without names. Two
        // missing activities would therefore compare equal, which is why the tests also check a
        // count or a spelled-out tree.
        const partsengine::CActivityData* data = Activity(activity);
        if (!data) return out;
        for (const auto& entry : data->GetNameMap().Entries()) {
            // A name may be registered for a number that has no component, as NamesSetsAndEndKeys
            // does with 5 and 6. Parent 0 then stands in, and the entry shows "-" instead of
            // dereferencing null.
            const auto component = Engine().FindComponent(entry.number);
            const int32_t parent = component ? component->GetModel().ParentNumber : 0;
            const std::string parentName = data->GetComponentName(parent);
            out.push_back(entry.name + "<" + (parentName.empty() ? "-" : parentName));
        }
        return out;
    }
    // The activity archive of the game and the loose debug template; the
    // activity files opened again in the mode.
    void OpenTemplates(bool debug) {
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        qpktools::CQPKWriter writer;
        writer.Add("Menu.pact", MenuTemplate());
        ASSERT_TRUE(writer.WriteFile(dir.Native("codePact.qpk")));
        partstools::SActivityTemplateSpec loose;
        // A single part L, in a file that is not in the archive, so finding Loose.pact shows that
        // the debug folder was searched.
        loose.components = {{"L", "低等级组件"}};
        dir.WriteFile("DebugData/01_First/Activity/Loose.pact", partstools::WriteActivityTemplate(loose));
        host.SetDebugMode(debug);
        // Comes last because the archive, the loose file and the mode must all be in place when
        // the activity files are opened.
        ASSERT_TRUE(Engine().GetActivityFiles().Open());
    }
};

// The last argument of CreateActivityFromEXText chooses whether parts hidden in the editor are
// built: "menu" with 0 gets 3 names, "all" with 1 gets 5. Both come from the same text, so the
// difference is the flag's alone.
TEST_F(PartsActivityFunctions, BuiltFromTextWrittenBackAndBuiltAgain) {
    const std::string menu = vmtest::Literal(MenuTemplate());
    RunCalls({{{"\"menu\"", menu, "0"}, "CreateActivityFromEXText", {1}},
              {{"\"menu\""}, "IsActivityExist", {1}},
              {{"\"none\""}, "IsActivityExist", {0}},
              {{"\"menu\""}, "GetActivityComponentNameCount", {3}},
              {{"\"menu\"", "\"H\""}, "IsActivityComponentName", {0}},
              // A taken name: logged, nothing built.
              {{"\"menu\"", menu, "1"}, "CreateActivityFromEXText", {0}},
              {{"\"menu\""}, "GetActivityComponentNameCount", {3}},
              // With the hidden parts.
              {{"\"all\"", menu, "1"}, "CreateActivityFromEXText", {1}},
              {{"\"all\""}, "GetActivityComponentNameCount", {5}},
              {{"\"all\"", "\"HC\""}, "IsActivityComponentName", {1}},
              // Text that does not parse.
              {{"\"bad\"", "\"x = [\"", "0"}, "CreateActivityFromEXText", {0}},
              {{"\"bad\""}, "IsActivityExist", {0}},
              {{"\"menu\"", "0"}, "GetActivityEndKey", {13}},
              {{"\"menu\"", "1"}, "GetActivityEndKey", {27}},
              {{"\"menu\""}, "GetActivityEndKeyCount", {2}},
              {{"\"menu\"", Text("ルート组件")}, "IsActivityClosedName", {1}},
              {{"\"menu\"", "\"B\""}, "IsActivityLockedName", {1}},
              {{"\"menu\"", "\"A\""}, "IsActivityLockedName", {0}},
              {{"\"menu\""}, "GetActivityBackgroundImage", {}, "bg"},
              {{"\"menu\""}, "GetActivityExtension", {}, "x = 5"},
              // Written back into the string global, then built again from it.
              {{"@9", "\"menu\""}, "GetActivityEXText", {1}},
              {{"@9", "\"none\""}, "GetActivityEXText", {0}},
              {{"\"copy\"", "@9", "1"}, "CreateActivityFromEXText", {1}},
              {{"\"copy\""}, "GetActivityEndKeyCount", {2}},
              {{"\"copy\""}, "GetActivityExtension", {}, "x = 5"}},
             WithStringGlobal());
    // The log is taken once for the whole table, so both messages are searched for in the same
    // text: this one is from the second attempt to create "menu".
    const std::string logged = TakeLog();
    EXPECT_NE(logged.find("【アクティビティ】同じ名字のアクティビティが既に存在しています。【menu】"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("【アクティビティ】外部定義数据读取失败。"), std::string::npos) << logged;
    // The names come in the template's order, root before its children. The root shows "-" because
    // its parent has no name in the activity.
    const std::vector<std::string> tree = {Cp("ルート组件") + "<-", "A<" + Cp("ルート组件"), "B<" + Cp("ルート组件")};
    EXPECT_EQ(Tree("menu"), tree);
    // "copy" was built with hidden parts allowed, yet it has no H or HC: its text was written from
    // "menu", which was built without them.
    EXPECT_EQ(Tree("copy"), tree);
    // Fresh components: no number is shared.
    EXPECT_NE(Activity("copy")->GetComponentNumber("A"), Activity("menu")->GetComponentNumber("A"));
    // The parent is compared by component number, since ParentNumber refers to the component built
    // for H in this activity and not to a position in the template.
    EXPECT_EQ(Engine().FindComponent(Activity("all")->GetComponentNumber("HC"))->GetModel().ParentNumber,
              Activity("all")->GetComponentNumber("H"));
}

// Works on the activity's name table alone: 5 and 6 are bare numbers for which no component is
// created here. The table is one to one, so a second name for a number and a second number for a
// name are both refused.
TEST_F(PartsActivityFunctions, NamesSetsAndEndKeys) {
    RunCalls({{{"\"a\""}, "CreateActivity", {1}},
              {{"\"a\""}, "CreateActivity", {0}},
              {{"\"a\"", "\"x\"", "5"}, "SetActivityComponentName", {1}},
              // A second name for 5, and a used name for another number.
              {{"\"a\"", "\"y\"", "5"}, "SetActivityComponentName", {0}},
              {{"\"a\"", "\"x\"", "6"}, "SetActivityComponentName", {0}},
              {{"\"a\"", "\"y\"", "6"}, "SetActivityComponentName", {1}},
              {{"\"a\"", "5"}, "IsActivityComponent", {1}},
              {{"\"a\"", "7"}, "IsActivityComponent", {0}},
              {{"\"a\"", "\"x\""}, "GetActivityComponentNumber", {5}},
              {{"\"a\"", "\"zz\""}, "GetActivityComponentNumber", {0}},
              {{"\"a\"", "6"}, "GetActivityComponentName", {}, "y"},
              {{"\"a\"", "7"}, "GetActivityComponentName", {}, ""},
              {{"1", "\"a\"", "@9", "&0"}, "GetActivityComponentNameAt", {1}},
              {{"\"a\"", "@9"}, "IsActivityComponentName", {1}},
              {{"2", "\"a\"", "@9", "&1"}, "GetActivityComponentNameAt", {0}},
              {{"-1", "\"a\"", "@9", "&1"}, "GetActivityComponentNameAt", {0}},
              {{"0", "\"none\"", "@9", "&1"}, "GetActivityComponentNameAt", {0}},
              // A name it does not have: true, nothing changes.
              {{"\"a\"", "\"zz\""}, "RemoveActivityComponentName", {1}},
              {{"\"a\""}, "GetActivityComponentNameCount", {2}},
              {{"\"a\"", "\"x\""}, "RemoveActivityComponentName", {1}},
              {{"\"a\""}, "GetActivityComponentNameCount", {1}},
              {{"\"a\""}, "ClearActivityComponentNames", {1}},
              {{"\"a\""}, "GetActivityComponentNameCount", {0}},
              {{"\"none\""}, "ClearActivityComponentNames", {0}},
              {{"\"none\"", "\"x\""}, "RemoveActivityComponentName", {0}},
              // End keys, listed ascending whatever the order of adding.
              {{"\"a\"", "0"}, "GetActivityEndKey", {0}},
              {{"\"a\"", "30"}, "AddActivityEndKey", {}},
              {{"\"a\"", "5"}, "AddActivityEndKey", {}},
              {{"\"a\"", "30"}, "AddActivityEndKey", {}},
              {{"\"a\"", "-2"}, "AddActivityEndKey", {}},
              {{"\"a\""}, "GetActivityEndKeyCount", {3}},
              {{"\"a\"", "0"}, "GetActivityEndKey", {-2}},
              {{"\"a\"", "1"}, "GetActivityEndKey", {5}},
              {{"\"a\"", "2"}, "GetActivityEndKey", {30}},
              {{"\"a\"", "3"}, "GetActivityEndKey", {0}},
              {{"\"a\"", "5"}, "RemoveActivityEndKey", {}},
              {{"\"a\"", "5"}, "IsActivityEndKey", {0}},
              {{"\"a\"", "30"}, "IsActivityEndKey", {1}},
              {{"\"none\""}, "GetActivityEndKeyCount", {0}},
              // Sets, background and extension.
              {{"\"a\"", "\"c\""}, "AddActivityClosedName", {}},
              {{"\"a\"", "\"c\""}, "IsActivityClosedName", {1}},
              {{"\"a\"", "\"c\""}, "IsActivityLockedName", {0}},
              {{"\"a\"", "\"k\""}, "AddActivityLockedName", {}},
              {{"\"a\"", "\"k\""}, "IsActivityLockedName", {1}},
              {{"\"a\"", "\"pic\""}, "SetActivityBackgroundImage", {}},
              {{"\"a\""}, "GetActivityBackgroundImage", {}, "pic"},
              {{"\"none\""}, "GetActivityBackgroundImage", {}, ""},
              {{"\"a\""}, "GetActivityExtensionId", {-1}},
              {{"\"a\"", "\"y = 7\""}, "SetActivityExtension", {}},
              {{"\"a\""}, "GetActivityExtension", {}, "y = 7"},
              {{"\"none\""}, "GetActivityExtensionId", {-1}},
              {{"\"none\""}, "GetActivityExtension", {}, ""}},
             WithStringGlobal());
    // Index 1 is the second name, "y", whose number is 6.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 6);
    // The three failing lookups (index 2 of two names, index -1, an unknown activity) were all
    // given slot 1 and must leave it as it was.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 0);
    // The id was -1 before the extension text was set and becomes a real one afterwards. Its exact
    // value is not part of the check.
    EXPECT_GE(Activity("a")->GetExtensionId(), 0);
}

// Redeclares the last parameter as a float reference, so the script compiles and calls the
// function with a reference of the wrong type. The call must return false and leave the variable
// alone.
TEST_F(PartsActivityFunctions, ANumberThatIsNoIntReferenceIsWrittenNothing) {
    std::string library = WithStringGlobal();
    const std::string declared =
        "function bool GetActivityComponentNameAt(int index, string activity, ref string name, ref int number)";
    // The text has to match the declaration letter for letter. If the declaration changes, the
    // test stops here, before replace is called with npos and throws.
    ASSERT_NE(library.find(declared), std::string::npos);
    library.replace(library.find(declared), declared.size(),
                    "function bool GetActivityComponentNameAt(int index, string activity, ref string name, ref float "
                    "number)");
    // Index 0 is valid and "x" has the number 5, so the reference's type is the one thing left
    // that can make the call return 0.
    RunCalls({{{"\"a\""}, "CreateActivity", {1}},
              {{"\"a\"", "\"x\"", "5"}, "SetActivityComponentName", {1}},
              {{"0", "\"a\"", "@9", "&0"}, "GetActivityComponentNameAt", {0}}},
             library);
    // A write would have left something of the 5 here.
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 0);
}

// DeleteActivity fills the array with one entry per named component: 7 for "p", whose component 40
// was given that user id, and -1 for "q". The second delete finds no activity and returns 0; the
// array is read after it, so a failed delete must not disturb the list.
TEST_F(PartsActivityFunctions, DeletingListsTheUserIdsOfTheNamedComponents) {
    RunCalls({{{"\"d\""}, "CreateActivity", {1}},
              {{"\"d\"", "\"p\"", "40"}, "SetActivityComponentName", {1}},
              {{"\"d\"", "\"q\"", "41"}, "SetActivityComponentName", {1}},
              {{"40", "7", "8"}, "SetComponentUserId", {}},
              {{"\"d\"", "@8"}, "DeleteActivity", {1}},
              {{"40"}, "IsComponentExist", {0}},
              {{"\"d\""}, "IsActivityExist", {0}},
              {{"\"d\"", "@8"}, "DeleteActivity", {0}}});
    // 41 never had a component.
    EXPECT_EQ(IdsWords(), (std::vector<int32_t>{7, -1}));
}

TEST_F(PartsActivityFunctions, DeletingABuiltActivityWithoutUserIds) {
    const std::string menu = vmtest::Literal(MenuTemplate());
    RunCalls({{{"\"menu\"", menu, "0"}, "CreateActivityFromEXText", {1}},
              {{"\"menu\"", "@8"}, "DeleteActivity", {1}},
              {{"\"menu\""}, "IsActivityExist", {0}}});
    // One -1 for each of the three named components (root, A and B): a component without a user id
    // still takes its place in the list.
    EXPECT_EQ(IdsWords(), (std::vector<int32_t>{-1, -1, -1}));
}

// With debug mode on, loose files are found beside the archive, whatever the case of the name
// ("LOOSE.pact" finds Loose.pact), and activities can be saved. A path that climbs out of the
// folder with ".." is refused.
TEST_F(PartsActivityFunctions, TemplateFilesInDebugMode) {
    OpenTemplates(true);
    RunCalls({{{"\"Menu.pact\""}, "IsActivityFileExist", {1}},
              {{"\"LOOSE.pact\""}, "IsActivityFileExist", {1}},
              {{"\"None.pact\""}, "IsActivityFileExist", {0}},
              {{"\"m\"", "\"Menu.pact\"", "0"}, "LoadActivity", {1}},
              {{"\"m\""}, "GetActivityComponentNameCount", {3}},
              {{"\"l\"", "\"Loose.pact\"", "0"}, "LoadActivity", {1}},
              {{"\"l\"", "\"L\""}, "IsActivityComponentName", {1}},
              {{"\"x\"", "\"None.pact\"", "0"}, "LoadActivity", {0}},
              {{"\"x\""}, "IsActivityExist", {0}},
              {{"\"m\"", "\"Saved.pact\""}, "SaveActivity", {1}},
              {{"\"none\"", "\"Other.pact\""}, "SaveActivity", {0}},
              {{"\"m\"", "\"../../outside.pact\""}, "SaveActivity", {0}},
              // The saved template builds again.
              {{"\"again\"", "\"Saved.pact\"", "0"}, "LoadActivity", {1}},
              {{"\"again\""}, "GetActivityComponentNameCount", {3}}});
    EXPECT_NE(TakeLog().find("アクティビティ文件が存在しません【None.pact】"), std::string::npos);
    std::string text;
    // The text is written again straight from the activity, so the saved file can be compared with
    // it byte for byte.
    ASSERT_TRUE(Activity("m")->WriteText(text, &Engine().GetMainScene()));
    EXPECT_EQ(dir.ReadFile("Saved.pact"), text);
    // A successful save moves the activity from Menu.pact to the new file name. The refused save
    // to "../../outside.pact" ran later and must not have changed it.
    EXPECT_EQ(Engine().GetMainScene().GetActivities().Find("m")->fileName, "Saved.pact");
    // The reloaded activity has to match in parents as well as names; the count of 3 in the rows
    // rules out two empty trees.
    EXPECT_EQ(Tree("again"), Tree("m"));
}

// The same files with debug mode off: the archive's template still loads, here with its hidden
// parts for 5 names, while the loose file is not found and saving is refused.
TEST_F(PartsActivityFunctions, TemplateFilesOutsideDebugMode) {
    OpenTemplates(false);
    RunCalls({{{"\"Menu.pact\""}, "IsActivityFileExist", {1}},
              {{"\"Loose.pact\""}, "IsActivityFileExist", {0}},
              {{"\"m\"", "\"Menu.pact\"", "1"}, "LoadActivity", {1}},
              {{"\"m\""}, "GetActivityComponentNameCount", {5}},
              {{"\"l\"", "\"Loose.pact\"", "0"}, "LoadActivity", {0}},
              {{"\"m\"", "\"Saved.pact\""}, "SaveActivity", {0}}});
    EXPECT_FALSE(dir.Exists("Saved.pact"));
    // The refused save leaves the name that LoadActivity recorded.
    EXPECT_EQ(Engine().GetMainScene().GetActivities().Find("m")->fileName, "Menu.pact");
}

}  // namespace
}  // namespace partsscripttest
