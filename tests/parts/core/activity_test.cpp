// Activities: templates built into a scene in their three passes, the name
// map and its sets, the template text written back, the state record, the
// reload after a GUI state load, the release of an activity's components,
// and the template files found in the debug folders, the activity archive
// and the plain path.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "exdata/ex_shells.h"
#include "graphics/surface_factory.h"
#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_factory.h"
#include "parts/core/activity_files.h"
#include "parts/core/activity_table.h"
#include "parts/core/gui_engine.h"
#include "support/log_capture.h"
#include "main_ex_scope.h"
#include "parts_core_fixture.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_line_sprite.h"
#include "tools/construction/step_list_writer.h"
#include "tools/parts/activity_template_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"
#include "tools/qpk/qpk_writer.h"

namespace partstest {
namespace {

using namespace partsengine;
using partstools::CTestView;
using testsupport::Cp;

// One component subtree at a depth of stars, with the test view's value.
std::string Component(const std::string& stars, const std::string& name, int value, const std::string& extra = "") {
    // The type and value lines stand two stars deeper than the name, so Component("***", "A", 2)
    // gives "*** A", "**** 种类別信息" and "***** value = 2". The extra text is appended as it is and
    // must bring its own stars, one more than the name has, and its own line ends.
    return stars + " " + name + "\n" + stars + "* 种类別信息\n" + stars + "** 组件类型 = \"按钮\"\n" + stars +
           "** value = " + std::to_string(value) + "\n" + extra;
}

// A root with the children B and A (listed in that order), a component hidden
// in the editor with a child of its own, end keys, extension and background.
std::string MenuTemplate() {
    // The children stand at three stars because their heading "子组件" is itself a property of the
    // parent at two. A is written before B while the list names B first, so a test can tell the
    // list's order from the order in the text.
    return "组件バージョン = 48\nバージョン = 6\n结束キー = [27, 13]\nアクティビティ\n" +
           Component("*", "ルート组件", 1,
                     "** 子组件列表 = [\"B\", \"A\"]\n** 閉じている = 1\n** 子组件\n" + Component("***", "A", 2) +
                         Component("***", "B", 3, "**** ロックしている = 1\n")) +
           Component("*", "Hidden", 4, "** エディタ上显示 = 0\n** 子组件列表 = [\"HiddenChild\"]\n** 子组件\n" +
                                           Component("***", "HiddenChild", 5)) +
           "拡張 = \"x = 5\"\n背景图像 = \"bg\"\n";
}

// Gives the tests an engine whose components carry test views, and short ways to ask an activity
// for its names and for the value behind a name. The helpers need the engine, so they work from
// the end of SetUp until TearDown.
class Activities : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine is made after the view types are registered, so components it makes from the
        // start already find them.
        partstools::RegisterTestViewsForAllTypes();
        engine = std::make_unique<CGUIEngine>();
    }
    void TearDown() override {
        // Components end with the engine, and that has to come before the types of their views are
        // reset.
        engine.reset();
        ResetViewTypes();
    }
    CGUIScene& Scene() { return engine->GetMainScene(); }
    size_t ComponentCount() { return Scene().GetStack().GetRegistry().GetComponentCount(); }
    int ValueOf(const CActivityData& data, const std::string& name) {
        // An unknown name leads to number 0 and so to no component, which is told as -1. The cast
        // to CTestView is not checked: a test that registers another view for the type must not
        // use this helper.
        const auto component = Scene().FindComponent(data.GetComponentNumber(Cp(name)));
        return component ? component->ViewAs<CTestView>()->value : -1;
    }
    std::vector<std::string> Names(const CActivityData& data) {
        // The names come in the order of the name map's entries, which the tests compare with the
        // order the components were made in.
        std::vector<std::string> names;
        for (const auto& entry : data.GetNameMap().Entries()) names.push_back(entry.name);
        return names;
    }

    CPartsTestHost host;
    CMainEXFileScope mainEX;
    std::unique_ptr<CGUIEngine> engine;
};

TEST_F(Activities, ATemplateBuildsItsComponentsInChildOrder) {
    // The switch is global and not tied to the engine, so the test turns it off again once the
    // names have been compared.
    SetDebugNamesKept(true);
    CActivityTable& table = Scene().GetActivities();
    ASSERT_TRUE(table.LoadFromText("menu", Cp(MenuTemplate()), &Scene(), false));
    const SActivityEntry* entry = table.Find("menu");
    ASSERT_NE(entry, nullptr);
    const CActivityData& data = entry->data;
    // Text given directly has no file behind it, so the file name stays empty. LoadFromFile is
    // what fills it in.
    EXPECT_EQ(entry->fileName, "");
    // The root comes first, then its children by its list: B before A, though A stands first in
    // the text. Hidden has 显示 = 0 and is left out together with its child.
    EXPECT_EQ(Names(data), (std::vector<std::string>{Cp("ルート组件"), "B", "A"})) << "hidden ones are not made";
    const int32_t root = data.GetComponentNumber(Cp("ルート组件"));
    EXPECT_GE(root, kFirstSystemNumber);
    const auto rootComponent = Scene().FindComponent(root);
    // The link is held on both sides, the parent's list of children and the child's parent number,
    // and both have to agree.
    EXPECT_EQ(rootComponent->GetModel().Children,
              (std::vector<int32_t>{data.GetComponentNumber("B"), data.GetComponentNumber("A")}));
    EXPECT_EQ(Scene().FindComponent(data.GetComponentNumber("A"))->GetModel().ParentNumber, root);
    EXPECT_EQ(ValueOf(data, "A"), 2);
    EXPECT_EQ(ValueOf(data, "B"), 3);
    // The root of an activity loaded from text carries a fixed debug name in place of its own,
    // while a child keeps the name from the template.
    EXPECT_EQ(rootComponent->GetDebugName(), Cp("EXText直読み"));
    EXPECT_EQ(Scene().FindComponent(data.GetComponentNumber("A"))->GetDebugName(), "A");
    EXPECT_TRUE(data.IsClosedName(Cp("ルート组件")));
    EXPECT_FALSE(data.IsClosedName("B"));
    EXPECT_TRUE(data.IsLockedName("B"));
    // The template lists 27 before 13. The keys are held as an ordered set, so the order in the
    // text is lost.
    EXPECT_EQ(data.GetEndKeys(), (std::set<int32_t>{13, 27}));
    EXPECT_EQ(data.GetBackgroundImage(), "bg");
    EXPECT_EQ(data.GetExtension(), "x = 5");
    // The extension text is bound as an EX reader of its own and found by this id from outside the
    // activity. A negative id means that nothing is bound.
    ASSERT_GE(data.GetExtensionId(), 0);
    IEXReader* extension = mainexfile::FindEXReader(data.GetExtensionId());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->GetInt("x", 0), 5);

    std::string name;
    int32_t number = 0;
    // Valid indexes run from 0 to the count less one. Three components were made, so 2 is the last
    // and gives A, while -1 and 3 are refused.
    EXPECT_TRUE(data.GetEntry(2, name, number));
    EXPECT_EQ(name, "A");
    EXPECT_FALSE(data.GetEntry(-1, name, number));
    EXPECT_FALSE(data.GetEntry(3, name, number));
    // A miss is told by 0 for a number and by an empty string for a name, so 0 cannot stand for a
    // real component.
    EXPECT_EQ(data.GetComponentNumber("nobody"), 0);
    EXPECT_EQ(data.GetComponentName(12345), "");

    // With createAll every component is made, the hidden one's child too.
    ASSERT_TRUE(table.LoadFromText("all", Cp(MenuTemplate()), &Scene(), true));
    EXPECT_EQ(Names(table.Find("all")->data),
              (std::vector<std::string>{Cp("ルート组件"), "B", "A", "Hidden", "HiddenChild"}));
    SetDebugNamesKept(false);

    // The entry going takes its extension's binding with it.
    const int32_t id = data.GetExtensionId();
    std::vector<int32_t> tags;
    EXPECT_TRUE(table.Remove("menu", &Scene(), tags));
    EXPECT_EQ(mainexfile::FindEXReader(id), nullptr);
}

// Names are found through the table's index: an erased name is free again
// and the others keep their entries and their order.
TEST_F(Activities, TheTableFindsEntriesByNameThroughErasesAndClears) {
    CActivityTable& table = Scene().GetActivities();
    // Four names are needed so that entries stand behind the erased one: when b goes, c and d move
    // up and their places in the index have to follow.
    for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(table.Create(name)) << name;
    EXPECT_FALSE(table.Create("c"));
    // The file name marks the entry, so the later look-up shows that c still leads to its own
    // entry and not to a neighbour that took its old place.
    table.Find("c")->fileName = "c.file";
    EXPECT_TRUE(table.Erase("b"));
    // A second erase of the same name reports that there was nothing to take.
    EXPECT_FALSE(table.Erase("b"));
    EXPECT_EQ(table.Find("b"), nullptr);
    ASSERT_NE(table.Find("c"), nullptr);
    EXPECT_EQ(table.Find("c")->fileName, "c.file");
    // The freed name can be used again, but it goes to the end and not to its old place: a, c, d,
    // b.
    ASSERT_TRUE(table.Create("b"));
    std::vector<std::string> order;
    for (size_t i = 0; i < table.GetCount(); ++i) order.push_back(table.GetNameAt(i));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "d", "b"}));
    // Clear has to empty the index along with the entries. A name left in the index would make the
    // Create below fail as taken.
    table.Clear();
    EXPECT_EQ(table.Find("a"), nullptr);
    EXPECT_TRUE(table.Create("a"));
}

TEST_F(Activities, FailuresAreLoggedAndLeaveNoComponents) {
    testsupport::CLogCapture log;
    CActivityTable& table = Scene().GetActivities();
    // The first component made pushes a layer: push it before counting.
    Scene().GetStack().GetTopController();
    const size_t before = ComponentCount();
    // Y is made as X's listed child, then again at the top.
    const std::string twice = "バージョン = 6\nアクティビティ\n" +
                              Component("*", "X", 1, "** 子组件列表 = [\"Y\"]\n** 子组件\n" + Component("***", "Y", 2)) +
                              Component("*", "Y", 3);
    // X and its child Y are already made when the second Y is refused for its name. The load must
    // then undo the earlier ones as well, which the count compared with the one before shows.
    EXPECT_FALSE(table.LoadFromText("twice", Cp(twice), &Scene(), false));
    EXPECT_EQ(log.All(), Cp("【アクティビティ】组件の注册に失敗しました。【Y】\n"));
    EXPECT_EQ(ComponentCount(), before);
    EXPECT_EQ(table.Find("twice"), nullptr);

    // A component whose properties do not read.
    log.log.texts.clear();
    // The type is given as a string that names no known type, so the failure comes from reading
    // the properties and not from the tree's structure.
    const std::string badType = "バージョン = 6\nアクティビティ\n* Z\n** 种类別信息\n*** 组件类型 = \"?\"\n";
    EXPECT_FALSE(table.LoadFromText("bad", Cp(badType), &Scene(), false));
    EXPECT_EQ(log.All(), Cp("【アクティビティ】组件【Z】の加载に失敗しました。（组件类型错误）\n"));
    EXPECT_EQ(ComponentCount(), before);

    // Unparseable data, a taken name, no scene.
    log.log.texts.clear();
    EXPECT_FALSE(table.LoadFromText("short", "abc", &Scene(), false));
    // The line is looked for inside the log and not compared as a whole, so further lines next to
    // it do not fail the test.
    EXPECT_NE(log.All().find(Cp("【アクティビティ】外部定義数据读取失败。")), std::string::npos);
    ASSERT_TRUE(table.Create("taken"));
    EXPECT_FALSE(table.Create("taken"));
    log.log.texts.clear();
    // The name was taken by an entry made empty. The template itself is sound, so the refusal is
    // due to the name alone.
    EXPECT_FALSE(table.LoadFromText("taken", Cp(MenuTemplate()), &Scene(), false));
    EXPECT_EQ(log.All(), Cp("【アクティビティ】同じ名字のアクティビティが既に存在しています。【taken】\n"));
    // Components need a scene to be made in, so a null scene is a plain failure and not a crash.
    EXPECT_FALSE(table.LoadFromText("noscene", Cp(MenuTemplate()), nullptr, false));
}

// A restored state or a script may link an activity's components into a
// chain of any depth. Its template's text grows with the square of the depth
// and past 31 levels never reads back: written to that depth, and refused
// with a line one level past it (1,000 levels wrote 105 MB before).
TEST_F(Activities, ATemplateIsWrittenToTheDepthItReadsBackFromAndRefusedPastIt) {
    CActivityTable& table = Scene().GetActivities();
    // 31 is the deepest chain that is written, 32 the first that is refused, and 1000 shows that a
    // much deeper one is refused in the same way.
    for (const int levels : {31, 32, 1000}) {
        SCOPED_TRACE(levels);
        const auto nameOf = [](int k) { return "N" + std::to_string(k); };
        // The components are written side by side at one star, so loading them meets no depth
        // limit. The chain is made afterwards by hand.
        std::string text = "アクティビティ\n";
        for (int k = 0; k < levels; ++k) text += Component("*", nameOf(k), k);
        const std::string name = "chain" + std::to_string(levels);
        ASSERT_TRUE(table.LoadFromText(name, Cp(text), &Scene(), false));
        CActivityData& data = table.Find(name)->data;
        // Each component takes the next as its child, so a chain of 31 levels needs 30 links and
        // the last one gets no child.
        for (int k = 0; k + 1 < levels; ++k)
            ASSERT_TRUE(Scene()
                            .FindComponent(data.GetComponentNumber(nameOf(k)))
                            ->InsertChild(0, data.GetComponentNumber(nameOf(k + 1))));
        // The capture starts after the loading and linking and is made anew for each depth, so it
        // holds just what this depth's writing logs.
        testsupport::CLogCapture log;
        std::string written;
        if (levels <= 31) {
            ASSERT_TRUE(data.WriteText(written, &Scene()));
            EXPECT_EQ(log.All(), "");
            ASSERT_TRUE(table.LoadFromText(name + "again", written, &Scene(), false));
            // The value of a component is its position, so for 31 levels N30 must come back with
            // 30. That shows the deepest level was read and not just the top ones.
            EXPECT_EQ(ValueOf(table.Find(name + "again")->data, nameOf(levels - 1)), levels - 1);
        } else {
            EXPECT_FALSE(data.WriteText(written, &Scene()));
            // A refusal leaves the text empty and not cut off at the limit.
            EXPECT_EQ(written, "");
            // Names count from 0, so N0 to N30 fill the 31 levels and N31 is the first one past
            // them. The line is the same for 32 and for 1000 levels, as the writing stops at N31
            // and does not go on to the end of the chain.
            EXPECT_EQ(log.All(), common::Format(messages::Text(messages::Id::PartsActivityTooDeepToWrite),
                                                "N31", 31) + "\n");
        }
    }
}

TEST_F(Activities, ATemplateWithoutTheActivityTreeLoadsEmptyAndDoesNotReload) {
    CActivityTable& table = Scene().GetActivities();
    const std::string text = Cp("バージョン = 6\n结束キー = [4]\n背景图像 = \"b\"\n");
    // The header fields are read without the tree: the end key and the background arrive although
    // no component is made.
    ASSERT_TRUE(table.LoadFromText("empty", text, &Scene(), false));
    CActivityData& data = table.Find("empty")->data;
    EXPECT_EQ(data.GetComponentCount(), 0);
    EXPECT_TRUE(data.HasEndKey(4));
    EXPECT_EQ(data.GetBackgroundImage(), "b");
    // A first load accepts a text without the tree, but a reload of the very same bytes fails.
    EXPECT_FALSE(data.Reload(std::vector<uint8_t>(text.begin(), text.end()), &Scene()));
}

TEST_F(Activities, WrittenTextIsExactAndReadsBackTheSame) {
    CActivityTable& table = Scene().GetActivities();
    const std::string text = "アクティビティ\n" +
                             Component("*", "P", 7, "** 子组件列表 = [\"C\"]\n** 子组件\n" + Component("***", "C", 8));
    ASSERT_TRUE(table.LoadFromText("w", Cp(text), &Scene(), false));
    CActivityData& data = table.Find("w")->data;
    // The keys are added in falling order to show that the text lists them in rising order, as 13,
    // 27.
    data.AddEndKey(27);
    data.AddEndKey(13);
    data.AddLockedName("C");
    // The quotes here and the backslash below have to be escaped in the text, or it would not read
    // back as the same strings.
    data.SetExtension("say \"hi\"");
    data.SetBackgroundImage("back\\ground");
    std::string written;
    ASSERT_TRUE(data.WriteText(written, &Scene()));

    // Components refer to each other by number, while the template needs names. This function
    // translates them, and it holds data by reference, so it must not be used after the entry is
    // gone.
    const SDumpContext context{[&](int32_t n) { return data.GetComponentName(n); }};
    std::string p, c;
    // The prefix is that of the properties and one star deeper than the name. P stands at one
    // star, so its lines take two. C stands at three, so its lines take four.
    ASSERT_TRUE(Scene().FindComponent(data.GetComponentNumber("P"))->DumpText("*\t*\t", p, context));
    ASSERT_TRUE(Scene().FindComponent(data.GetComponentNumber("C"))->DumpText("*\t*\t*\t*\t", c, context));
    // The components' own dumps are put in as they come, and the rest is what WriteText adds
    // around them: the version lines, which the source text did not have, the names, the closed
    // and locked flags, the child lists with their trailing comma, and the escaped strings at the
    // end.
    const std::string expected = Cp("组件バージョン = 48\r\n\r\nバージョン = 6\r\n\r\n结束キー = [13, 27, ]\r\n\r\n"
                                    "アクティビティ\r\n\r\n*\t\"P\"\r\n") +
                                 p + Cp("*\t*\t閉じている = 0\r\n*\t*\tロックしている = 0\r\n") +
                                 Cp("*\t*\t子组件列表 = [\"C\", ]\r\n*\t*\t子组件\r\n\r\n*\t*\t*\t\"C\"\r\n") + c +
                                 Cp("*\t*\t*\t*\t閉じている = 0\r\n*\t*\t*\t*\tロックしている = 1\r\n\r\n"
                                    "拡張 = \"say \\\"hi\\\"\"\r\n背景图像 = \"back\\\\ground\"\r\n");
    EXPECT_EQ(written, expected);

    // Read back through the EX text reader: the same activity, the same text.
    ASSERT_TRUE(table.LoadFromText("again", written, &Scene(), false));
    const CActivityData& again = table.Find("again")->data;
    EXPECT_EQ(again.GetExtension(), "say \"hi\"");
    EXPECT_EQ(again.GetBackgroundImage(), "back\\ground");
    EXPECT_TRUE(again.IsLockedName("C"));
    EXPECT_EQ(ValueOf(again, "C"), 8);
    std::string rewritten;
    ASSERT_TRUE(again.WriteText(rewritten, &Scene()));
    // Equal text after a second pass shows that nothing is added, lost or escaped twice between
    // writing and reading.
    EXPECT_EQ(rewritten, written);

    // Without end keys there is no end key line; a component gone fails.
    CActivityData plain;
    std::string out;
    ASSERT_TRUE(plain.WriteText(out, &Scene()));
    EXPECT_EQ(out.find(Cp("结束キー")), std::string::npos);
    // Registering does not ask whether the number has a component. 999 has none in the scene, so
    // the lack shows when the text is written, and the writing fails.
    ASSERT_TRUE(plain.RegisterComponent("ghost", 999));
    EXPECT_FALSE(plain.WriteText(out, &Scene()));
}

TEST_F(Activities, TheStateRecordRoundTripsAndReadsOlderVersions) {
    CActivityData data;
    ASSERT_TRUE(data.RegisterComponent("a", 11));
    ASSERT_TRUE(data.RegisterComponent("b", 12));
    // Both sides of the map are unique: here the name is taken and in the next line the number is.
    EXPECT_FALSE(data.RegisterComponent("a", 13));
    EXPECT_FALSE(data.RegisterComponent("c", 12));
    EXPECT_TRUE(data.UnregisterComponent("b"));
    // Taking out a name that was not registered succeeds as well, but it leaves no trace. The
    // saved record below holds just b among the unregistered names.
    EXPECT_TRUE(data.UnregisterComponent("never"));
    data.AddEndKey(5);
    // A negative key is kept like the others and has to come back from the record with its sign.
    data.AddEndKey(-1);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(data.SaveState(maker));
    CActivityData copy;
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    ASSERT_TRUE(copy.LoadState(reader));
    // With nothing left over, the reader has taken exactly what the writer wrote, so data stored
    // behind the record would still be read from the right place.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(copy.GetComponentNumber("a"), 11);
    EXPECT_FALSE(copy.IsNameRegistered("b"));
    EXPECT_EQ(copy.GetUnregisteredNames(), (std::set<std::string>{"b"}));
    EXPECT_EQ(copy.GetEndKeys(), (std::set<int32_t>{-1, 5}));
    // Every shorter record fails.
    for (size_t n = 0; n < maker.GetSize(); ++n) {
        CActivityData cut;
        fileimage::CFileImageAnalyser shortReader(maker.GetData(), n);
        EXPECT_FALSE(cut.LoadState(shortReader)) << n;
    }
    // Version 2: no unregistered names, an older block that is skipped.
    fileimage::CFileImageMaker old;
    // The numbers in order are the version, one name with its component number 11, then the older
    // block from the count 1 to the 9, and last the end key count.
    old.WriteInt32(2);
    old.WriteInt32(1);
    old.WriteString("a");
    old.WriteInt32(11);
    old.WriteInt32(1);
    old.WriteString("x");
    old.WriteInt32(2);
    old.WriteString("y");
    old.WriteString("z");
    old.WriteInt32(9);
    // A negative count is taken as no keys and not as a damaged record.
    old.WriteInt32(-3);  // no end keys
    CActivityData older;
    fileimage::CFileImageAnalyser oldReader(old.GetData(), old.GetSize());
    ASSERT_TRUE(older.LoadState(oldReader));
    // Nothing remains, so the older block was passed over at its exact length. A wrong length
    // would have misread the end key count behind it.
    EXPECT_EQ(oldReader.GetRemaining(), 0u);
    EXPECT_EQ(older.GetComponentNumber("a"), 11);
    EXPECT_TRUE(older.GetEndKeys().empty());
}

// The key at an index is the one a walk from the first key finds, however
// the reads before it went and whatever changed the keys between them.
TEST(ActivityEndKeys, TheKeyAtAnIndexIsTheOneAWalkFromTheFirstFinds) {
    // The steps with Out set the keys aside and those with In bring them back, by copy or by move.
    // Together they show whether what is remembered about the last read goes along with the right
    // keys.
    enum EStep { kRead, kInsert, kErase, kClear, kCopyOut, kCopyIn, kMoveOut, kMoveIn };
    struct SStep {
        EStep step;
        int32_t value = 0;  // an index to read, a key to insert or erase
    };
    std::vector<SStep> ascending, descending;
    for (int32_t i = 0; i < 50; ++i) ascending.push_back({kRead, i});
    // The test comes before the decrement takes effect in the body, so i runs from 49 down to 0.
    for (int32_t i = 50; i-- > 0;) descending.push_back({kRead, i});
    // The start is 50 keys, 0, 3, 6 up to 147, so index 20 reads 60. With -5 inserted below it the
    // keys move up by one: index 20 reads 57 and 21 reads 60. In the case with 91, index 30 reads
    // 90, 31 reads 91, and after 91 is erased 31 reads 93, so the key read last was itself the one
    // taken.
    const std::vector<std::vector<SStep>> cases = {
        ascending,
        descending,
        {{kRead, 10}, {kRead, 11}, {kRead, 40}, {kRead, 2}, {kRead, 48}, {kRead, 25}, {kRead, 24}, {kRead, 0},
         {kRead, 49}, {kRead, 26}, {kRead, 13}},
        // Keys added or taken below and above the last one read.
        {{kRead, 20}, {kInsert, -5}, {kRead, 20}, {kRead, 21}, {kInsert, 1000}, {kRead, 50}, {kRead, 21}},
        {{kRead, 30}, {kErase, 9}, {kRead, 30}, {kRead, 29}, {kErase, 147}, {kRead, 47}, {kErase, 3}, {kRead, 29}},
        {{kRead, 30}, {kInsert, 91}, {kRead, 30}, {kRead, 31}, {kErase, 91}, {kRead, 31}},
        {{kRead, 10}, {kClear}, {kInsert, 7}, {kInsert, 4}, {kRead, 0}, {kRead, 1}},
        // A copy and a move read on, the keys of each their own.
        {{kRead, 40}, {kCopyOut}, {kInsert, -1}, {kRead, 40}, {kCopyIn}, {kRead, 40}, {kRead, 41}},
        {{kRead, 12}, {kMoveOut}, {kInsert, 2}, {kRead, 0}, {kMoveIn}, {kRead, 12}, {kRead, 13}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        CActivityEndKeys keys;
        std::set<int32_t> expected;
        // The multiples of 3 leave gaps, so a case can insert a key such as 91 between two present
        // ones.
        for (int32_t i = 0; i < 50; ++i) {
            keys.Insert(i * 3);
            expected.insert(i * 3);
        }
        CActivityEndKeys aside;
        std::set<int32_t> expectedAside;
        for (size_t s = 0; s < cases[c].size(); ++s) {
            const SStep& step = cases[c][s];
            switch (step.step) {
            case kRead:
                // A guard for the cases themselves: a walk past the end of the set would be
                // undefined, so a badly written index stops the test here.
                ASSERT_LT(size_t(step.value), expected.size());
                // The expected value is found by a plain walk over a std::set that receives the
                // same changes and so does not depend on how At finds its key.
                EXPECT_EQ(keys.At(size_t(step.value)), *std::next(expected.begin(), step.value)) << "step " << s;
                break;
            case kInsert: keys.Insert(step.value), expected.insert(step.value); break;
            // The result is checked against that of std::set, which is 1 for a key taken and 0 for
            // one not present.
            case kErase: EXPECT_EQ(keys.Erase(step.value), expected.erase(step.value)); break;
            case kClear: keys.Clear(), expected.clear(); break;
            case kCopyOut: aside = keys, expectedAside = expected; break;
            case kCopyIn: keys = aside, expected = expectedAside; break;
            // The set is copied before it is cleared, and the moved-from keys are replaced by a
            // new object, so later steps do not rest on the state a move leaves behind.
            case kMoveOut: aside = std::move(keys), expectedAside = expected, keys = CActivityEndKeys(), expected.clear(); break;
            case kMoveIn: keys = std::move(aside), expected = expectedAside; break;
            }
            // The whole set is compared after each step, reads included, so a read that changed
            // the keys would be seen as well.
            EXPECT_EQ(keys.Keys(), expected) << "step " << s;
        }
    }
}

TEST_F(Activities, ReleasingTakesTheComponentsButLayerRootsAndKeepsTheEndKeys) {
    testsupport::CLogCapture log;
    CActivityData data;
    const auto a = Scene().GetComponent(21);
    // The first of the two values, 7, is the one the release hands back as this component's tag.
    Scene().SetUserValues(21, 7, 8);
    // The base layer's root is registered like an ordinary component, to show that the release
    // does not take a layer apart.
    const int32_t root = Scene().GetStack().GetBaseController()->GetRootNumber();
    ASSERT_TRUE(data.RegisterComponent("a", 21));
    ASSERT_TRUE(data.RegisterComponent("root", root));
    // No component 22 was made. Registering accepts the number all the same, and the release has
    // to cope with it.
    ASSERT_TRUE(data.RegisterComponent("gone", 22));
    data.AddClosedName("a");
    data.AddEndKey(3);
    data.SetExtension("k = 1");
    std::vector<int32_t> tags;
    data.ReleaseComponents(&Scene(), tags);
    // There is one tag for each registered name, in the order of registering: 7 for a, and -1 for
    // both the root and the number without a component.
    EXPECT_EQ(tags, (std::vector<int32_t>{7, -1, -1}));
    EXPECT_FALSE(Scene().IsNumberInUse(21));
    EXPECT_TRUE(Scene().IsNumberInUse(root)) << "a layer's root stays";
    EXPECT_FALSE(log.All().empty()) << "the refusal is logged";
    // The names, the closed names and the extension's binding are gone even though the root itself
    // was not released. The end keys stay, as they do not belong to a component.
    EXPECT_EQ(data.GetComponentCount(), 0);
    EXPECT_FALSE(data.IsClosedName("a"));
    EXPECT_EQ(data.GetExtensionId(), -1);
    EXPECT_TRUE(data.HasEndKey(3));
}

TEST_F(Activities, OurWritersTemplatesBuildNestedTrees) {
    partstools::SActivityTemplateSpec spec;
    spec.endKeys = {3};
    spec.extension = "e = \"q\"";
    partstools::SActivityComponentSpec top{"T"};
    top.value = 1;
    top.locked = true;
    partstools::SActivityComponentSpec mid{"M"};
    mid.value = 2;
    // The child is added before mid is copied into top. A child added to mid after that copy would
    // not reach the template.
    mid.children.push_back({"L"});
    top.children.push_back(mid);
    spec.components = {top};
    CActivityTable& table = Scene().GetActivities();
    ASSERT_TRUE(table.LoadFromText("w", partstools::WriteActivityTemplate(spec), &Scene(), false));
    const CActivityData& data = table.Find("w")->data;
    // A component comes before its children and the tree is followed downwards: T, then M, then L.
    EXPECT_EQ(Names(data), (std::vector<std::string>{"T", "M", "L"}));
    EXPECT_EQ(Scene().FindComponent(data.GetComponentNumber("L"))->GetModel().ParentNumber,
              data.GetComponentNumber("M"));
    EXPECT_TRUE(data.IsLockedName("T"));
    EXPECT_EQ(data.GetExtension(), "e = \"q\"");
    EXPECT_TRUE(data.HasEndKey(3));
}

// ---- template files

const char* const kPlaceFolders[] = {"DebugData/01_First/Activity/", "", "DebugData/02_Last/Activity/", ""};

// Runs the activity tests on a game folder of their own, with a fake main system, ini and output
// log and a manager for the template files. The game folder and the main system are global, so
// SetUp keeps the old ones and TearDown puts them back.
class ActivityFiles : public Activities {
protected:
    void SetUp() override {
        Activities::SetUp();
        // The old folder and system are read before they are replaced, as nothing else here
        // remembers them.
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSystem = mainsystem::GetMainSystem();
        mainsystem::SetGameFolder(dir.InternalPath());
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
        // The log is acquired after the fake system is in place, so that the lines the tests look
        // at arrive in the fake log.
        AcquireOutputLog();
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    }
    void TearDown() override {
        // The manager goes first and the engine next, while the factory, the log and the system
        // are still there. The order from then on is the reverse of the setting up: factory, log,
        // system, folder.
        files.reset();
        Activities::TearDown();
        qpkfactory::ReleaseQPKFactory();
        ResetOutputLog();
        mainsystem::SetMainSystem(m_oldSystem);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }
    void WriteArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
        // A fatal check in a helper leaves just the helper. The test is marked as failed but goes
        // on in the caller.
        ASSERT_TRUE(writer.WriteFile(dir.Native("codePact.qpk")));
    }
    bool Open(bool debug) {
        // The mode is set on the host before the manager is made, so a test that wants the other
        // mode calls Open again instead of switching it later.
        host.SetDebugMode(debug);
        // A second call replaces the manager made before, and Read and Exists then ask the new
        // one.
        files = std::make_unique<CActivityFileManager>();
        return files->Open();
    }
    std::string Read(const std::string& name) {
        std::vector<uint8_t> bytes;
        // "none" stands for a failed read, so the contents the tests write must differ from it.
        if (!files->ReadFile(name, bytes)) return "none";
        return std::string(bytes.begin(), bytes.end());
    }

    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakeIni ini;
    testsupport::CFakeOutputLog log;
    std::unique_ptr<CActivityFileManager> files;

private:
    std::string m_oldGameFolder;
    IMainSystem* m_oldSystem = nullptr;
};

TEST_F(ActivityFiles, LookupGoesFirstFolderArchiveLastFolderPlainPath) {
    const std::string places[] = {"first", "archive", "last", "plain"};
    // The places from the top: each case removes the one before.
    for (int from = 0; from <= 4; ++from) {
        // The places are cleared completely and filled again for each case. Removing something
        // that is not there is no error, so the first round needs no special handling.
        std::filesystem::remove_all(dir.NativePath() + "/DebugData");
        std::filesystem::remove(dir.Native("Menu.pact"));
        std::filesystem::remove(dir.Native("codePact.qpk"));
        // The archive slot keeps what was opened into it while the factory lives.
        qpkfactory::ReleaseQPKFactory();
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
        for (int place = from; place < 4; ++place) {
            // The archive has to be written as a packed file. The other three places are plain
            // files, and an empty folder name puts the file into the game folder itself.
            if (place == 1)
                WriteArchive({{"Menu.pact", "archive"}});
            else
                dir.WriteFile(std::string(kPlaceFolders[place]) + "Menu.pact", places[place]);
        }
        for (const bool debug : {true, false}) {
            // Opening succeeds with the archive or the debug folders missing. That shows up when a
            // file is read and not here.
            ASSERT_TRUE(Open(debug));
            log.texts.clear();
            // In debug mode the topmost filled place wins. Without it the archive alone counts:
            // from = 2 reads "last" in debug mode but "none" outside it, even though the plain
            // file is there.
            const std::string expected = debug ? (from < 4 ? places[from] : "none") : (from <= 1 ? "archive" : "none");
            EXPECT_EQ(Read("Menu.pact"), expected) << from << " debug " << debug;
            EXPECT_EQ(files->Exists("Menu.pact"), expected != "none") << from << " debug " << debug;
            if (expected == "none") {
                // Read and Exists were both asked by now, and there is a single line: the failed
                // read logs and the question whether the file exists does not.
                EXPECT_EQ(log.texts.size(), 1u);
            }
        }
    }
    ASSERT_TRUE(Open(true));
    log.texts.clear();
    EXPECT_EQ(Read("nothing"), "none");
    std::string all;
    for (const std::string& text : log.texts) all += text;
    EXPECT_EQ(all, Cp("アクティビティ文件が存在しません【nothing】\n"));
}

TEST_F(ActivityFiles, DebugFolderNamesTakeTheTemplateExtensionAndStayInside) {
    dir.WriteFile("DebugData/01_First/Activity/Title.pact", "title");
    // From the folder Activity, two steps up lead to DebugData, so "..\\..\\x" with the extension
    // added would be exactly this file. It has to exist, or the refusal below would prove nothing.
    dir.WriteFile("DebugData/x.pact", "outside");
    // Writing a file inside makes Dir.pact a folder whose name is the one a look-up of "Dir"
    // forms.
    dir.WriteFile("DebugData/01_First/Activity/Dir.pact/inner", "a folder");
    ASSERT_TRUE(Open(true));
    // Another extension is replaced by that of the templates and a missing one is added, so both
    // names lead to Title.pact.
    EXPECT_EQ(Read("Title.txt"), "title");
    EXPECT_EQ(Read("Title"), "title");
    EXPECT_EQ(Read("..\\..\\x"), "none");
    EXPECT_FALSE(files->Exists("..\\..\\x"));
    EXPECT_EQ(Read("Dir"), "none") << "a folder is no file";
    EXPECT_NE(files->GetFirstDebugPath("Title.txt").find("01_First\\Activity\\Title.pact"), std::string::npos);
    // The path is formed from the name alone: no file a.pact was written in the last folder.
    EXPECT_NE(files->GetLastDebugPath("a").find("02_Last\\Activity\\a.pact"), std::string::npos);
}

// A template of one part whose state is a construction 4096 wide and that
// high, filled, and what a script's build of it charges: the template read
// and parsed, the part with a fresh view, its build.
std::string ConstructionTemplate(int32_t height, int64_t& charge) {
    const std::string text = constructiontools::WriteFilledConstructionTemplate(1, 4096, height);
    // The text's length goes into the charge as well as into the limit, so a charge must be
    // compared with the limit of its own text and not with a fixed figure.
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + ComponentRecordCharge(kPartsViewType, 0) +
             ConstructionListWork(constructiontools::FilledSurfaceSteps(4096, height, 0)) * kConstructionChargePerUnit;
    return text;
}

TEST_F(ActivityFiles, ABuildAtItsTemplatesShareLoadsAndOneRowMoreIsRefusedWithALineNamingTheFile) {
    // The base fixture has put test views in place for the types. The real parts view is needed
    // here, as it is the one that builds the construction.
    RegisterPartsView();
    // The tallest part whose build fits the template's share.
    int32_t height = 8192;
    int64_t charge = 0;
    std::string text;
    // The height falls row by row until the charge fits. After the loop, height and text belong to
    // the tallest template that is allowed, and one row more is past the limit.
    for (; height > 0; --height) {
        text = ConstructionTemplate(height, charge);
        if (charge <= TemplateBuildLimit(int64_t(text.size()))) break;
    }
    // Without a lower bound, a search that ran down to 0 or met a tiny limit would still go on and
    // test next to nothing.
    ASSERT_GT(height, 1000);
    const struct {
        int32_t height;
        bool built;
    } kCases[] = {{height, true}, {height + 1, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "4096 x " << c.height);
        // The call also sets charge to this case's figure, which the expected log line below
        // needs.
        dir.WriteFile("DebugData/01_First/Activity/Big.pact", ConstructionTemplate(c.height, charge));
        ASSERT_TRUE(Open(true));
        // The scene takes the manager's pointer, so it is made after Open has put the new manager
        // in place.
        CGUIScene scene(files.get(), &engine->GetPartsContext());
        log.texts.clear();
        // The template is asked for as "Big" and the log line names it in that form, without
        // folder or extension.
        EXPECT_EQ(scene.GetActivities().LoadFromFile("big", "Big", &scene, false), c.built);
        std::string all;
        for (const std::string& line : log.texts) all += line;
        if (c.built) {
            ASSERT_NE(scene.GetActivities().Find("big"), nullptr);
            EXPECT_NE(scene.FindComponent(scene.GetActivities().Find("big")->data.GetComponentNumber("P0")), nullptr);
            // A build exactly within the share must not log anything, not even a warning.
            EXPECT_EQ(all, "");
            continue;
        }
        // The line names the file, the figure and the limit.
        EXPECT_EQ(scene.GetActivities().Find("big"), nullptr);
        // The charge is that of the refused height, while text still comes from the search and so
        // belongs to the height that fits. The two texts therefore have to be equally long, or at
        // least give the same limit in KiB.
        EXPECT_NE(all.find(common::Format("activity template Big: its build refused at %d KiB, past what the "
                                          "template may make (%d KiB)",
                                          common::KiBForLog(uint64_t(charge)),
                                          common::KiBForLog(uint64_t(TemplateBuildLimit(int64_t(text.size())))))),
                  std::string::npos)
            << all;
    }
}

// A template of one numeral of seven distinct digits at that font size, and
// what a script's build of it charges: the template read and parsed, the
// part with a fresh view, each digit's sprite and each glyph's picture (the
// font's first build draws a 0 before the value is set).
std::string NumeralTemplate(int32_t size, int64_t& charge) {
    const std::string text = partstools::WriteNumeralTemplate({{size, 0.0f, 0.0f, 1234567}});
    // The picture charge depends on the font, so a property with the same size as the template's
    // numeral is handed to the charging function.
    textsurface::CTextSurfaceProperty font;
    font.SetSize(size);
    // The digits 1 to 7 are seven sprites, but with the 0 drawn first there are eight pictures.
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + ComponentRecordCharge(kPartsViewType, 0) +
             7 * kTextCharCharge + 8 * TextPictureCharge(font);
    return text;
}

// Six loop CGs of the most pictures and one of that many, and what a
// script's build of it charges: the template, the parts, their pictures.
std::string LoopCGTemplate(int32_t pictures, int64_t& charge) {
    // The six full ones use up a fixed part of the share, and the last count is what the search
    // moves. That makes seven parts in the template.
    std::vector<int32_t> counts(6, int32_t(kMaxLoopCGPictures));
    counts.push_back(pictures);
    // A CG the archive lacks: the charge comes before any is looked for.
    const std::string text = partstools::WriteLoopCGTemplate(counts, "frame");
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + 7 * ComponentRecordCharge(kPartsViewType, 0) +
             (6 * kMaxLoopCGPictures + pictures) * kLoopCGPictureCharge;
    return text;
}

// That many parts, each the 512 x 512 picture mirrored, and what a
// script's build of them charges: the template, the parts, a copy each.
std::string MirroredPictureTemplate(int32_t parts, int64_t& charge) {
    const std::string text = partstools::WritePictureTemplate(parts, "picture", 1);
    // A mirrored picture needs a copy of its own for each part, so the pixels are charged per
    // part: 512 x 512 is 262,144, and 200 parts come to 52,428,800.
    charge = ActivityEntryCharge(0, int64_t(text.size()), 0) + parts * ComponentRecordCharge(kPartsViewType, 0) +
             parts * 512 * 512 * kMirroredPictureChargePerPixel;
    return text;
}

// The picture modules and the CG manager on an archive of one 512 x 512
// picture.
class CPictureModules {
public:
    CPictureModules() {
        // The modules are global. They are made with the CG manager last and destroyed in the
        // reverse order, so the manager is gone before the modules that were there ahead of it.
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        cgtools::SPixels pixels;
        pixels.width = 512;
        pixels.height = 512;
        // Four bytes a pixel make 1,048,576 bytes. The same value throughout is enough, as the
        // tests look at the size and not at the image.
        pixels.rgba.assign(size_t(512) * 512 * 4, 200);
        // The archive is handed on in an interface pointer at Init, so this class keeps no pointer
        // to it and does not delete it.
        auto* archive = new qpktools::CMemoryArchive;
        archive->Add("picture", cgtools::WritePNG(pixels));
        // A fatal check cannot be used in a constructor, so the result is kept for the test to
        // assert.
        ok = cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false);
    }
    ~CPictureModules() {
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    // The destructor ends global modules, so a copy would end them a second time.
    CPictureModules(const CPictureModules&) = delete;
    CPictureModules& operator=(const CPictureModules&) = delete;

    bool ok = false;
};

TEST_F(ActivityFiles, APartsDrawingAtItsTemplatesShareLoadsAndOneUnitMoreIsRefusedWithALineNamingTheFile) {
    RegisterPartsView();
    // It is declared ahead of the scenes and so outlives them. The sprites can use the modules
    // until their scene is gone.
    const CPictureModules pictures;
    ASSERT_TRUE(pictures.ok);
    // Each row is one kind of drawing: how its template is made and charged, where the search
    // starts, how far down it may go, and which line the part itself logs on refusal.
    const struct {
        const char* what;
        std::string (*make)(int32_t, int64_t&);
        // Down from the first by the step to the largest that fits, which
        // the unit more passes.
        int32_t first;
        // The numeral steps by 2 and stays on even sizes. One unit more is then an odd size, which
        // is charged like the next even one, already found too large. With a step of 1 the search
        // could stop on an odd size whose neighbour above costs the same.
        int32_t step;
        int32_t least;
        const char* firstPart;
        std::string (*partLine)(int32_t);  // of the unit more
    } kKinds[] = {
        // An odd size draws in the cell of the even one above it.
        {"a numeral's font size", NumeralTemplate, 1024, 2, 900, "N0",
         [](int32_t size) {
             return common::Format(
                 "numeral sprite data: 7 glyphs at size %d refused: drawing them passes what the template may make",
                 size);
         }},
        {"a loop CG's pictures", LoopCGTemplate, int32_t(kMaxLoopCGPictures), 1, 1000, "L0",
         [](int32_t pictures) {
             return common::Format("loop CG sprite data: %d pictures refused: past what the template may make",
                                   pictures);
         }},
        {"mirrored pictures", MirroredPictureTemplate, 200, 1, 50, "P0",
         [](int32_t) {
             return std::string(
                 "CG sprite data: a mirrored copy of picture, 512 x 512, refused: past what the template may make");
         }},
    };
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        int32_t units = kind.first;
        int64_t charge = 0;
        std::string text;
        // The search leaves units at the largest count that fits and text at its template. The
        // loop below uses both.
        for (; units > 0; units -= kind.step) {
            text = kind.make(units, charge);
            if (charge <= TemplateBuildLimit(int64_t(text.size()))) break;
        }
        // The bound differs by kind and makes sure that the limit leaves room for content of a
        // useful size.
        ASSERT_GT(units, kind.least);
        for (const int32_t at : {units, units + 1}) {
            SCOPED_TRACE(testing::Message() << at);
            const bool fits = at == units;
            // Making the template again sets charge to the figure for this count, so on the second
            // round it is the refused one.
            dir.WriteFile("DebugData/01_First/Activity/Score.pact", kind.make(at, charge));
            ASSERT_TRUE(Open(true));
            CGUIScene scene(files.get(), &engine->GetPartsContext());
            log.texts.clear();
            EXPECT_EQ(scene.GetActivities().LoadFromFile("score", "Score", &scene, false), fits);
            std::string all;
            for (const std::string& line : log.texts) all += line;
            // Looked up before the branch because both outcomes need it: the line must be missing
            // when the build fits and present when it does not.
            const size_t part = all.find(kind.partLine(at));
            if (fits) {
                ASSERT_NE(scene.GetActivities().Find("score"), nullptr);
                EXPECT_NE(scene.FindComponent(scene.GetActivities().Find("score")->data.GetComponentNumber(kind.firstPart)),
                          nullptr);
                EXPECT_EQ(part, std::string::npos) << all;
                continue;
            }
            // The part's line, then the template's with the figure and the
            // limit.
            EXPECT_EQ(scene.GetActivities().Find("score"), nullptr);
            // As the limit is worked out from the text of the fitting count, the template of one
            // unit more must give the same limit in KiB.
            const size_t refused = all.find(common::Format(
                "activity template Score: its build refused at %d KiB, past what the template may make (%d KiB)",
                common::KiBForLog(uint64_t(charge)),
                common::KiBForLog(uint64_t(TemplateBuildLimit(int64_t(text.size()))))));
            EXPECT_NE(part, std::string::npos) << all;
            EXPECT_NE(refused, std::string::npos) << all;
            // Both lines are wanted in this order: the part's tells what was too large, and the
            // template's then tells which file it came from.
            EXPECT_LT(part, refused) << all;
        }
    }
}

TEST_F(ActivityFiles, ALoadedSceneReloadsItsActivitiesFromTheTemplates) {
    const std::string before = "バージョン = 6\nアクティビティ\n" +
                               Component("*", "ルート组件", 1,
                                         "** 子组件列表 = [\"A\", \"B\"]\n** 子组件\n" + Component("***", "A", 2) +
                                             Component("***", "B", 3));
    dir.WriteFile("DebugData/01_First/Activity/Menu.pact", Cp(before));
    ASSERT_TRUE(Open(true));
    CGUIScene scene(files.get(), &engine->GetPartsContext());
    CActivityTable& table = scene.GetActivities();
    // The file is asked for without its extension, and the entry keeps the name in just that form.
    // The reload looks the template up again by it.
    ASSERT_TRUE(table.LoadFromFile("menu", "Menu", &scene, false));
    EXPECT_EQ(table.Find("menu")->fileName, "Menu");
    // An activity made by Create has no file name, which the first load below depends on.
    ASSERT_TRUE(table.Create("made"));
    CActivityData& data = table.Find("menu")->data;
    // The numbers are noted now: once B is unregistered, its name no longer leads to its
    // component.
    const int32_t a = data.GetComponentNumber("A");
    const int32_t b = data.GetComponentNumber("B");
    // This takes the name out of the activity but leaves the component in the scene. The name is
    // remembered as unregistered and saved with the state.
    ASSERT_TRUE(data.UnregisterComponent("B"));
    // A change made by a script that the template does not hold. The reload takes the extension
    // from the template, so this text must not come back.
    data.SetExtension("dropped = 1");
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(scene.Save(maker, false));

    // The template loses A and gains C; B was taken out by the script.
    const std::string after = "バージョン = 6\n结束キー = [9]\nアクティビティ\n" +
                              Component("*", "ルート组件", 1,
                                        "** 子组件列表 = [\"B\", \"C\"]\n** 閉じている = 1\n** 子组件\n" +
                                            Component("***", "B", 3) + Component("***", "C", 4)) +
                              "拡張 = \"e = 2\"\n背景图像 = \"bg2\"\n";
    // The file is replaced after the scene was saved, so the saved state and the template now
    // differ, and the load has to bring them together.
    dir.WriteFile("DebugData/01_First/Activity/Menu.pact", Cp(after));
    CGUIScene loaded(files.get(), &engine->GetPartsContext());
    {
        fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
        // The reader gets a scope of its own, as the name is used again for the second image
        // below.
        EXPECT_FALSE(loaded.Load(kGUIDataVersion, reader)) << "the activity made empty has no file";
    }
    // With the activity that has no file gone, the same scene is saved again and then loaded into
    // the scene whose first load failed. A failed load thus does not prevent a later one.
    ASSERT_TRUE(table.Erase("made"));
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(scene.Save(again, false));
    fileimage::CFileImageAnalyser reader(again.GetData(), again.GetSize());
    ASSERT_TRUE(loaded.Load(kGUIDataVersion, reader));
    const SActivityEntry* entry = loaded.GetActivities().Find("menu");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fileName, "Menu");
    const CActivityData& reloaded = entry->data;
    // B is missing even though the new template lists it, because its name was saved as
    // unregistered. A is missing because the template no longer has it.
    EXPECT_EQ(Names(reloaded), (std::vector<std::string>{Cp("ルート组件"), "C"}));
    bool aFound = false;
    loaded.ForEachComponent([&](const std::shared_ptr<CGUIComponent>& component) {
        // A is looked for by its value 2 and not by its number, so the result holds even if the
        // number has been given to another component.
        if (component->GetView()->GetViewType() == 0 && component->ViewAs<CTestView>()->value == 2) aFound = true;
    });
    EXPECT_FALSE(aFound) << "A is gone from the template and the scene";
    EXPECT_NE(a, 0);
    // The component keeps the number it had before saving, so numbers that a script has stored
    // still lead to it.
    EXPECT_TRUE(loaded.IsNumberInUse(b)) << "B stays as the script left it";
    EXPECT_FALSE(reloaded.IsNameRegistered("B")) << "and is not made again";
    const int32_t root = reloaded.GetComponentNumber(Cp("ルート组件"));
    const int32_t c = reloaded.GetComponentNumber("C");
    EXPECT_EQ(loaded.FindComponent(c)->GetModel().ParentNumber, root);
    EXPECT_EQ(loaded.FindComponent(c)->ViewAs<CTestView>()->value, 4);
    // The new component is added behind the children the root already has.
    EXPECT_EQ(loaded.FindComponent(root)->GetModel().Children.back(), c);
    // The end keys, the extension, the background and the closed names come from the new template.
    // The first template had none of these.
    EXPECT_EQ(reloaded.GetEndKeys(), (std::set<int32_t>{9}));
    EXPECT_EQ(reloaded.GetExtension(), "e = 2");
    ASSERT_GE(reloaded.GetExtensionId(), 0);
    // The extension is bound anew: its reader answers with the value of the new text.
    EXPECT_EQ(mainexfile::FindEXReader(reloaded.GetExtensionId())->GetInt("e", 0), 2);
    EXPECT_EQ(reloaded.GetBackgroundImage(), "bg2");
    EXPECT_TRUE(reloaded.IsClosedName(Cp("ルート组件")));
}

TEST_F(ActivityFiles, SavingATemplateNeedsDebugModeAndAPathInsideTheGame) {
    ASSERT_TRUE(Open(false));
    CGUIScene scene(files.get(), &engine->GetPartsContext());
    CActivityTable& table = scene.GetActivities();
    ASSERT_TRUE(table.LoadFromText("t", Cp("アクティビティ\n" + Component("*", "P", 1)), &scene, false));
    // Outside debug mode saving is refused although the activity exists and the path is a valid
    // one.
    EXPECT_FALSE(table.SaveToFile("t", "Saved.pact", &scene));
    // The mode belongs to the opening of the manager, so the second half makes a new one, and a
    // new scene that uses it.
    ASSERT_TRUE(Open(true));
    CGUIScene debugScene(files.get(), &engine->GetPartsContext());
    CActivityTable& debugTable = debugScene.GetActivities();
    ASSERT_TRUE(debugTable.LoadFromText("t", Cp("アクティビティ\n" + Component("*", "P", 1)), &debugScene, false));
    // The three calls differ in one point each: an unknown activity, a path that leaves the game
    // folder, and then the valid case.
    EXPECT_FALSE(debugTable.SaveToFile("missing", "Saved.pact", &debugScene));
    EXPECT_FALSE(debugTable.SaveToFile("t", "../../outside.pact", &debugScene));
    ASSERT_TRUE(debugTable.SaveToFile("t", "Saved.pact", &debugScene));
    // After saving, the entry is tied to the file, so an activity that came from text now has a
    // file name.
    EXPECT_EQ(debugTable.Find("t")->fileName, "Saved.pact");
    std::string text;
    ASSERT_TRUE(debugTable.Find("t")->data.WriteText(text, &debugScene));
    // The file holds exactly what WriteText gives, and it is found again through the normal
    // look-up under the name it was saved by.
    EXPECT_EQ(Read("Saved.pact"), text);
}

}  // namespace
}  // namespace partstest
