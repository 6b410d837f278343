/*
 * Checks definitions held in memory, from the splitting of dotted paths up to the reader that
 * answers queries over a whole set. The fixture fills a reader's set directly through the factory,
 * so nothing is parsed, and the reader cases then ask for values by path or by position. The later
 * cases ask a node or a set for its names once, change it and ask again, so an answer kept between
 * calls has to follow the change. Visit and change counters are compared with a value taken just
 * beforehand, not with fixed totals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ex_test_support.h"
#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/define_path.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/ex_reader.h"
#include "foundation/strings.h"

namespace {

using exfile::CDefineDataTree;
using Names = std::vector<std::string>;

TEST(DefinePath, SplitsAtFullStopsOutsideQuotesAndKeepsTwoByteCharactersWhole) {
    struct Case {
        std::string path;
        Names parts;
    };
    // A path with n separators gives n + 1 parts, so "a." ends in an empty part and the empty path
    // gives one empty part rather than none. The enclosing quotes are dropped, but an escaped
    // quote keeps its backslash and does not close the run. An unclosed quote runs to the end of
    // the path, and a lead byte with nothing after it is kept as it is.
    const Case cases[] = {
        {"a.b", {"a", "b"}},
        {"a..b", {"a", "", "b"}},
        {"a.", {"a", ""}},
        {"", {""}},
        {"\"a.b\".c", {"a.b", "c"}},
        {"\"a\\\".b\"", {"a\\\".b"}},
        {"\"open.end", {"open.end"}},
        // 0x2E as the second byte of a two-byte character is no separator.
        {"\x81\x2E.x", {"\x81\x2E", "x"}},
        // Inside quotes a two-byte character ending in a backslash escapes
        // nothing: the quote after it closes the run.
        {"\"\x95\x5C\".y", {"\x95\x5C", "y"}},
        {"end\x81", {"end\x81"}},
    };
    for (const Case& c : cases) EXPECT_EQ(exfile::SplitDefinePath(c.path), c.parts) << c.path;
}

// Only the outer pair of quotes goes. The backslashes before inner quotes stay, which matches the
// parts that SplitDefinePath gives for the same text.
TEST(DefinePath, RemoveQuotesKeepsEscapedQuotes) {
    EXPECT_EQ(exfile::RemoveQuotes("plain"), "plain");
    EXPECT_EQ(exfile::RemoveQuotes("\"a.b\""), "a.b");
    EXPECT_EQ(exfile::RemoveQuotes("\"say \\\"hi\\\"\""), "say \\\"hi\\\"");
}

// A = 5; T { x = 1.5; s { u = "deep" } }; Tab (table), Arr (array).
class ReaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        exfile::CDefineDataFactory& set = m_reader->GetDefinitions();
        set.GetOrCreate("A", 1)->SetInt(5);
        // Below T, x gets a value while s gets only a child. That difference makes x count as a
        // value and s as a sub-tree in the cases that follow.
        CDefineDataTree* t = set.GetOrCreate("T", 2)->CreateTree();
        t->AddChild("x")->GetOrCreateValue(3)->SetFloat(1.5f);
        t->AddChild("s")->AddChild("u")->GetOrCreateValue(4)->SetStringValue("deep");
        set.GetOrCreate("Tab", 5)->CreateTable()->AddRow();
        set.GetOrCreate("Arr", 6)->CreateArray()->AddElement(6)->SetInt(1);
    }

    // Kept as the concrete type because the cases need GetDefinitions as well as the interface. It
    // has to be declared before m_holder, which is initialised from it; the fixture itself never
    // deletes the reader and leaves its lifetime to the holder.
    exfile::CEXReader* m_reader = new exfile::CEXReader();
    common::CInterfacePtr<IEXReader> m_holder{m_reader};
};

TEST_F(ReaderFixture, TypesOfValuesTreesAndPaths) {
    IEXTreeReader* tree = m_reader;
    struct Case {
        const char* name;
        int type;
    };
    // The codes seen here are 1 for an integer, 2 for a float, 3 for a string, 4 for a table, 5
    // for an array, 6 for a top-level tree and 7 for a node below it without a value. Anything not
    // found gives 0, and so does A.x, because A holds a number and has nothing beneath it.
    const Case cases[] = {{"A", 1}, {"T", 6}, {"T.x", 2}, {"T.s", 7}, {"T.s.u", 3}, {"T.q", 0},
                          {"B", 0}, {"A.x", 0}, {"Tab", 4}, {"Arr", 5}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(tree->GetType(c.name), c.type) << c.name;
    // Numbers convert both ways, 1.5 being cut to 1 and 5 read as 5.0. A node without a value
    // gives the caller's default, here 9.
    EXPECT_EQ(tree->GetInt("T.x", 9), 1);
    EXPECT_EQ(tree->GetInt("T.s", 9), 9);
    EXPECT_EQ(tree->GetFloat("A", 0.0f), 5.0f);
    EXPECT_TRUE(tree->Exists("T.s"));
    EXPECT_FALSE(tree->Exists("T.q"));
    common::CStringWrapper text;
    tree->GetString(&text, "T.s.u", "d");
    EXPECT_STREQ(text.GetString(), "deep");
    // A number is not turned into text. The default "d" replaces the "deep" left in the wrapper by
    // the call before, so old content cannot pass for an answer.
    tree->GetString(&text, "A", "d");
    EXPECT_STREQ(text.GetString(), "d");
    EXPECT_NE(tree->GetTable("Tab"), nullptr);
    EXPECT_EQ(tree->GetTable("Arr"), nullptr);
    EXPECT_NE(tree->GetArray("Arr"), nullptr);
}

TEST_F(ReaderFixture, FindOnTheReaderTakesPathsButOnANodeOnlyChildNames) {
    IEXTreeReader* root = m_reader->Find("T");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType("x"), 2);
    IEXTreeReader* s = m_reader->Find("T.s");
    ASSERT_NE(s, nullptr);
    // Both routes must give the same object, so a node found by path can be compared by pointer
    // with one reached step by step.
    EXPECT_EQ(root->Find("s"), s);
    EXPECT_EQ(root->Find("s.u"), nullptr);
    // GetType on a node does walk a path, unlike Find on the same node, which looks for a direct
    // child called "s.u" and finds none.
    EXPECT_EQ(root->GetType("s.u"), 3);
    // A exists but holds a number, and Find gives only trees.
    EXPECT_EQ(m_reader->Find("A"), nullptr);
}

TEST_F(ReaderFixture, CountsAndNamesOfTreesAndValues) {
    // T is the one tree. A, Tab and Arr make three values, since tables and arrays count as values
    // here.
    EXPECT_EQ(m_reader->GetTreeCount(), 1);
    EXPECT_EQ(m_reader->GetValueCount(), 3);
    common::CStringWrapper text;
    EXPECT_TRUE(m_reader->GetTreeName(&text, 0));
    EXPECT_STREQ(text.GetString(), "T");
    EXPECT_FALSE(m_reader->GetTreeName(&text, 1));
    EXPECT_FALSE(m_reader->GetValueName(&text, -1));
    // Position 0 is valid, so the refusal comes from the missing output object alone.
    EXPECT_FALSE(m_reader->GetValueName(nullptr, 0));

    IEXTreeReader* root = m_reader->Find("T");
    EXPECT_EQ(root->GetTreeCount(), 1);
    EXPECT_EQ(root->GetValueCount(), 1);
    EXPECT_TRUE(root->GetValueName(&text, 0));
    EXPECT_STREQ(text.GetString(), "x");
    EXPECT_TRUE(root->GetTreeName(&text, 0));
    EXPECT_STREQ(text.GetString(), "s");
}

TEST_F(ReaderFixture, NameListsAppendToTheScriptArray) {
    extest::CFakeStringArray array;
    // The two items already present show that names are added after what the array holds. The
    // array is not reset between the calls below, so the expected list grows from two to four.
    array.items = {"kept0", "kept1"};
    EXPECT_TRUE(m_reader->GetTreeNames(&array, ""));
    EXPECT_EQ(array.items, (Names{"kept0", "kept1", "T"}));
    EXPECT_TRUE(m_reader->GetValueNames(&array, "T"));
    EXPECT_EQ(array.items, (Names{"kept0", "kept1", "T", "x"}));
    // A value node without children succeeds with no names.
    EXPECT_TRUE(m_reader->GetTreeNames(&array, "T.x"));
    EXPECT_EQ(array.items.size(), 4u);
    EXPECT_FALSE(m_reader->GetTreeNames(&array, "T.q"));
    EXPECT_FALSE(m_reader->GetTreeNames(nullptr, ""));
    // The refusal is set at the number of items already held, so the first name to be added meets
    // it. The reader has to pass that failure back instead of reporting a partly filled list as a
    // success.
    array.failFrom = 4;
    EXPECT_FALSE(m_reader->GetValueNames(&array, ""));
}

TEST(DefineTree, QuotedNamesAndRepeatedChildren) {
    CDefineDataTree root("R");
    // One child is really called "a.b" and another path leads through a to b. Quotes pick the
    // first, giving 1, and the bare path walks to the second, giving 2.
    root.AddChild("a.b")->GetOrCreateValue(1)->SetInt(1);
    root.AddChild("a")->AddChild("b")->GetOrCreateValue(2)->SetInt(2);
    EXPECT_EQ(root.GetInt("\"a.b\"", 0), 1);
    EXPECT_EQ(root.GetInt("a.b", 0), 2);

    // AddChild does not look for an existing name, so two children called dup stand side by side
    // and FindChild gives the earlier one. With "a.b" and "a" that makes four children, and
    // RemoveChild takes away just one of the pair, leaving three.
    CDefineDataTree* first = root.AddChild("dup");
    CDefineDataTree* second = root.AddChild("dup");
    EXPECT_NE(first, second);
    EXPECT_EQ(root.GetChildren().size(), 4u);
    EXPECT_EQ(root.FindChild("dup"), first);
    EXPECT_EQ(second->GetParent(), &root);
    EXPECT_TRUE(root.RemoveChild("\"dup\""));
    EXPECT_EQ(root.GetChildren().size(), 3u);
    // A list of no parts names nothing; it does not stand for the node itself.
    EXPECT_EQ(root.FindPath({}), nullptr);
}

TEST(DefineTree, SwapMovesChildrenAndTheirParent) {
    CDefineDataTree a("a");
    CDefineDataTree b("b");
    a.AddChild("c");
    EXPECT_TRUE(a.Swap(&b));
    ASSERT_NE(b.FindChild("c"), nullptr);
    // The child's link to its parent has to be rewritten when the children change hands, or c
    // would still point at a after moving to b.
    EXPECT_EQ(b.FindChild("c")->GetParent(), &b);
    EXPECT_EQ(a.FindChild("c"), nullptr);
    EXPECT_FALSE(a.Swap(nullptr));
}

// The names a reader of the node gets by position: sub-trees, then values.
std::pair<Names, Names> NamesByPosition(CDefineDataTree& node) {
    std::pair<Names, Names> names;
    common::CStringWrapper name;
    // The count is asked at every turn, as in a caller's own loop. A name that is refused is left
    // out, so it shows as a list that is too short.
    for (int n = 0; n < node.GetTreeCount(); ++n)
        if (node.GetTreeName(&name, n)) names.first.push_back(name.GetString());
    for (int n = 0; n < node.GetValueCount(); ++n)
        if (node.GetValueName(&name, n)) names.second.push_back(name.GetString());
    EXPECT_FALSE(node.GetTreeName(&name, node.GetTreeCount()));
    EXPECT_FALSE(node.GetValueName(&name, node.GetValueCount()));
    return names;
}

// Each change comes after the names were asked for once, so an answer kept
// from before the change would show.
TEST(DefineTree, NamesByPositionFollowEveryChangeToTheChildren) {
    using Change = std::function<void(CDefineDataTree& root, CDefineDataTree& other)>;
    struct Case {
        // Printed on failure, and also compared with "nothing" below to tell which case must leave
        // the change counter alone.
        const char* what;
        Change change;
        Names trees;
        Names values;
    };
    // Every case starts from a, b and c, with a value on b only, so the trees are a and c. Names
    // keep the order of the children: giving a a value puts it ahead of b, not after it. Swapping
    // b with a exchanges what they hold but not their names or places, so b becomes the tree and a
    // the value.
    const Case cases[] = {
        {"nothing", [](CDefineDataTree&, CDefineDataTree&) {}, {"a", "c"}, {"b"}},
        {"a child added", [](CDefineDataTree& r, CDefineDataTree&) { r.AddChild("d"); }, {"a", "c", "d"}, {"b"}},
        {"a child given a value", [](CDefineDataTree& r, CDefineDataTree&) { r.FindChild("a")->GetOrCreateValue(9); },
         {"c"}, {"a", "b"}},
        {"a value discarded", [](CDefineDataTree& r, CDefineDataTree&) { r.FindChild("b")->DiscardValue(); },
         {"a", "b", "c"}, {}},
        {"a child removed", [](CDefineDataTree& r, CDefineDataTree&) { r.RemoveChild("a"); }, {"c"}, {"b"}},
        {"cleared", [](CDefineDataTree& r, CDefineDataTree&) { r.Clear(); }, {}, {}},
        {"swapped with another node", [](CDefineDataTree& r, CDefineDataTree& o) { r.Swap(&o); }, {}, {"z"}},
        {"two children swapped", [](CDefineDataTree& r, CDefineDataTree&) { r.FindChild("b")->Swap(r.FindChild("a")); },
         {"b", "c"}, {"a"}},
        {"a piece merged",
         [](CDefineDataTree& r, CDefineDataTree&) {
             // The piece is destroyed when the lambda returns, while the names are asked for
             // afterwards, so what root answers with must not depend on the piece still existing.
             CDefineDataTree piece("R");
             piece.AddChild("e")->GetOrCreateValue(5);
             piece.AddChild("f");
             EXPECT_TRUE(r.Merge(piece, nullptr));
         },
         {"a", "c", "f"}, {"b", "e"}},
        {"a value set", [](CDefineDataTree& r, CDefineDataTree&) { r.FindChild("b")->GetValue()->SetInt(7); },
         {"a", "c"}, {"b"}},
        {"a text set", [](CDefineDataTree& r, CDefineDataTree&) { r.FindChild("b")->GetValue()->SetString("t"); },
         {"a", "c"}, {"b"}},
    };
    // Every change but none moves the count of changes readers keep what
    // they worked out from a tree by.
    for (const Case& c : cases) {
        CDefineDataTree root("R");
        root.AddChild("a");
        root.AddChild("b")->GetOrCreateValue(1);
        root.AddChild("c");
        CDefineDataTree other("O");
        other.AddChild("z")->GetOrCreateValue(2);
        // Both nodes are asked before the change, since a swap could leave either with an answer
        // that belongs to the other.
        NamesByPosition(root);
        NamesByPosition(other);
        // Taken after the nodes are built and first asked, so that only the change under test can
        // move it.
        const uint64_t changes = exfile::DefinitionChanges();
        c.change(root, other);
        EXPECT_EQ(exfile::DefinitionChanges() != changes, std::string(c.what) != "nothing") << c.what;
        EXPECT_EQ(NamesByPosition(root), std::make_pair(c.trees, c.values)) << c.what;
    }
}

// A loop over the children by position, the count asked at every turn as
// loaders write it, visits each child once: asking for the n-th from the
// first child each time visited n^2 / 2.
TEST(DefineTree, AWalkByPositionVisitsEachChildOnce) {
    constexpr int kChildren = 20000;
    CDefineDataTree root("R");
    for (int i = 0; i < kChildren; ++i) {
        CDefineDataTree* child = root.AddChild("c" + std::to_string(i));
        // Odd children get a value and even ones stay trees, 10000 of each, so the last tree is
        // c19998 and the last value c19999.
        if (i % 2 == 1) child->GetOrCreateValue(1)->SetInt(i);
    }
    const uint64_t before = exfile::OrdinalVisits();
    common::CStringWrapper name;
    int walked = 0;
    for (int n = 0; n < root.GetTreeCount(); ++n) walked += root.GetTreeName(&name, n) ? 1 : 0;
    EXPECT_STREQ(name.GetString(), "c19998");
    for (int n = 0; n < root.GetValueCount(); ++n) walked += root.GetValueName(&name, n) ? 1 : 0;
    EXPECT_STREQ(name.GetString(), "c19999");
    EXPECT_EQ(walked, kChildren);
    // The bound covers both loops together. Starting again from the first child costs 2n + 1
    // visits for the n-th tree, which adds up to 100 million for the tree loop alone.
    EXPECT_LE(exfile::OrdinalVisits() - before, uint64_t(kChildren));
}

// The top-level trees and values by position, after the set was asked once
// and then changed.
TEST(DefinitionSet, NamesByPositionFollowEveryChangeToTheSet) {
    using Change = std::function<void(exfile::CDefineDataFactory& set)>;
    struct Case {
        const char* what;
        Change change;
        Names trees;
        Names values;
    };
    // The set starts as t, v, u in order of creation, with v the only value. A definition keeps
    // its place when its kind changes, so v made a tree is listed between t and u. Setting the
    // type alone is enough to move u to the values, which shows that the split goes by type.
    const Case cases[] = {
        {"nothing", [](exfile::CDefineDataFactory&) {}, {"t", "u"}, {"v"}},
        {"a definition added", [](exfile::CDefineDataFactory& s) { s.GetOrCreate("w", 1)->CreateTree(); },
         {"t", "u", "w"}, {"v"}},
        {"a tree given a number", [](exfile::CDefineDataFactory& s) { s.FindExact("t")->SetInt(1); }, {"u"},
         {"t", "v"}},
        {"a value made a tree", [](exfile::CDefineDataFactory& s) { s.FindExact("v")->CreateTree(); },
         {"t", "v", "u"}, {}},
        {"a type set alone", [](exfile::CDefineDataFactory& s) { s.FindExact("u")->SetType(5); }, {"t"}, {"v", "u"}},
        {"a tree and a value swapped", [](exfile::CDefineDataFactory& s) { s.FindExact("t")->Swap(s.FindExact("v")); },
         {"v", "u"}, {"t"}},
        {"a definition removed", [](exfile::CDefineDataFactory& s) { s.Remove("t"); }, {"u"}, {"v"}},
        {"cleared", [](exfile::CDefineDataFactory& s) { s.Clear(); }, {}, {}},
    };
    const auto byPosition = [](const exfile::CDefineDataFactory& set) {
        std::pair<Names, Names> names;
        // A missing definition becomes a visible name in the list, so a gap fails the comparison
        // instead of crashing on a null pointer.
        const auto nameOf = [](const exfile::CDefineData* data) { return data ? data->GetName() : "(none)"; };
        for (int n = 0; n < set.GetTreeCount(); ++n) names.first.push_back(nameOf(set.GetTree(n)));
        for (int n = 0; n < set.GetValueCount(); ++n) names.second.push_back(nameOf(set.GetValue(n)));
        EXPECT_EQ(set.GetTree(set.GetTreeCount()), nullptr);
        EXPECT_EQ(set.GetValue(-1), nullptr);
        return names;
    };
    for (const Case& c : cases) {
        exfile::CDefineDataFactory set;
        set.GetOrCreate("t", 1)->CreateTree();
        set.GetOrCreate("v", 2)->SetInt(2);
        set.GetOrCreate("u", 3)->CreateTree();
        // This first round gives the set a chance to keep an answer, which the change must then
        // make out of date.
        byPosition(set);
        c.change(set);
        EXPECT_EQ(byPosition(set), std::make_pair(c.trees, c.values)) << c.what;
    }
}

// A source's top-level trees walked by position, as a 3D definition folder's
// name list does, visit each definition once.
TEST(DefinitionSet, AWalkByPositionVisitsEachDefinitionOnce) {
    constexpr int kDefinitions = 20000;
    exfile::CEXReader* reader = new exfile::CEXReader();
    const common::CInterfacePtr<IEXReader> holder(reader);
    for (int i = 0; i < kDefinitions; ++i) {
        exfile::CDefineData* data = reader->GetDefinitions().GetOrCreate("d" + std::to_string(i), i);
        // Trees and numbers alternate, so neither kind can be found by counting definitions alone:
        // the n-th tree is definition 2n.
        if (i % 2 == 0) data->CreateTree(); else data->SetInt(i);
    }
    const uint64_t before = exfile::OrdinalVisits();
    common::CStringWrapper name;
    int walked = 0;
    for (int n = 0; n < reader->GetTreeCount(); ++n) walked += reader->GetTreeName(&name, n) ? 1 : 0;
    EXPECT_STREQ(name.GetString(), "d19998");
    for (int n = 0; n < reader->GetValueCount(); ++n) walked += reader->GetValueName(&name, n) ? 1 : 0;
    EXPECT_STREQ(name.GetString(), "d19999");
    EXPECT_EQ(walked, kDefinitions);
    // Both walks share one visit for each definition, 20000 in all, so neither may start again
    // from the front at every position.
    EXPECT_LE(exfile::OrdinalVisits() - before, uint64_t(kDefinitions));
}

TEST(DefinitionSet, AQuotedFirstNameWithFullStopsIsSplitOnceMore) {
    exfile::CDefineDataFactory set;
    // v gets a tree as its value instead of children of its own, so x is reached through that
    // value and not as a child of v.
    CDefineDataTree* inner = set.GetOrCreate("t", 1)->CreateTree()->AddChild("v")->GetOrCreateValue(1)->CreateTree();
    inner->AddChild("x")->GetOrCreateValue(1)->SetInt(3);
    // No definition is called "t.v", so the quoted first part is split again into t and v. The
    // rest of the path, x, is then looked up in the tree that v holds as its value, which gives 3.
    const exfile::CDefineData* x = set.Find("\"t.v\".x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetInt(0), 3);
    EXPECT_EQ(set.FindTreeNode("t.v.x"), nullptr);  // v's own value is the tree, not its children
}

TEST(DefinitionSet, OddlyQuotedLongPathsFindNothingAndDoNotCrash) {
    exfile::CDefineDataFactory set;
    set.GetOrCreate("t", 1)->CreateTree();
    // Three patterns put great numbers of separators or quotes in one path, and the nested one
    // wraps t.v in 200 layers of quotes. A lookup that called itself for each part or quote would
    // go thousands of calls deep on the long ones.
    std::string escaped;
    for (int i = 0; i < 20000; ++i) escaped += "\\\".";
    std::string nested = "t.v";
    for (int i = 0; i < 200; ++i) nested = "\"" + nested + "\".";
    for (const std::string& path : {escaped, nested, std::string(50000, '.'), std::string(50000, '"')}) {
        EXPECT_EQ(set.FindTreeNode(path), nullptr);
        EXPECT_FALSE(set.Exists(path));
    }
}

}  // namespace
