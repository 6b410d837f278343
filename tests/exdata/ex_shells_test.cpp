/*
 * Checks the thin wrappers that give reader data back as plain values with defaults, first with
 * nothing behind them and then over a source loaded from a generated image. The free functions
 * start from a reader holder, and the arrays and trees they find are passed to the wrapper
 * constructors, through which the items are then read.
 */
#include "exdata/ex_shells.h"

#include <gtest/gtest.h>

#include "exdata/ex_create.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

using extools::SEXNode;
using extools::SEXValue;

TEST(EXShells, WithoutDataEveryReadGivesTheDefault) {
    // Wrappers built without a reader must still be callable; lookups that would return an object
    // give null.
    const common::CEXTreeReader tree;
    EXPECT_EQ(tree.GetInt("a", 3), 3);
    EXPECT_EQ(tree.GetFloat("a", 1.5f), 1.5f);
    EXPECT_EQ(tree.GetString("a", "d"), "d");
    EXPECT_EQ(tree.GetTreeName(0), "");
    EXPECT_EQ(tree.Find("a"), nullptr);
    const common::CEXArrayReader array;
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetInt(0, 4), 4);
    EXPECT_EQ(array.GetFloat(0, 2.5f), 2.5f);
    EXPECT_EQ(array.GetString(0, "d"), "d");
    EXPECT_EQ(tree.GetArray("a"), nullptr);
    EXPECT_EQ(common::CEXTableReader().Get(), nullptr);

    const common::CInterfacePtr<IEXReader> empty;
    EXPECT_EQ(common::GetEXInt(empty, "a"), 0);
    EXPECT_EQ(common::GetEXString(empty, "a", "d"), "");
    EXPECT_EQ(common::FindEXData(empty, "a"), nullptr);
    EXPECT_EQ(common::GetEXArray(empty, "a"), nullptr);
}

TEST(EXShells, ReadThroughALoadedSource) {
    extools::CEXBinaryWriter w;
    w.Add("n", SEXValue::Int(8));
    w.Add("arr", SEXValue::Array({SEXValue::String("first")}));
    w.Add("nums", SEXValue::Array({SEXValue::Float(0.5f), SEXValue::Int(3)}));
    w.Add("T", SEXValue::Tree(SEXNode().AddValue("v", SEXValue::String("leaf")).Add("sub", SEXNode())));
    const std::string image = w.Build();
    const common::CInterfacePtr<IEXReader> source = exfile::CreateBinaryEXReader(image.data(), image.size());
    ASSERT_TRUE(source.IsValid());

    EXPECT_EQ(common::GetEXInt(source, "n"), 8);
    EXPECT_EQ(common::GetEXString(source, "missing", "d"), "d");
    const common::CEXArrayReader array(common::GetEXArray(source, "arr"));
    EXPECT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array.GetString(0, "d"), "first");
    // The array has one item, so index 1 is past its end and yields the default.
    EXPECT_EQ(array.GetString(1, "d"), "d");
    const common::CEXArrayReader numbers(common::CEXTreeReader(source.Get()).GetArray("nums"));
    EXPECT_EQ(numbers.GetFloat(0, 9.0f), 0.5f);
    // The stored item is the integer 3, which a float read converts instead of falling back to 9.
    EXPECT_EQ(numbers.GetFloat(1, 9.0f), 3.0f);
    EXPECT_EQ(numbers.GetFloat(2, 9.0f), 9.0f);
    // The name exists but holds an integer, so asking for it as an array gives null.
    EXPECT_EQ(common::CEXTreeReader(source.Get()).GetArray("n"), nullptr);

    const common::CEXTreeReader tree(common::FindEXData(source, "T"));
    EXPECT_EQ(tree.GetString("v", "d"), "leaf");
    EXPECT_EQ(tree.GetValueName(0), "v");
    // Values and subtrees are numbered separately: v is value 0 and sub is tree 0.
    EXPECT_EQ(tree.GetTreeName(0), "sub");
    EXPECT_EQ(tree.GetTreeName(1), "");
    EXPECT_NE(tree.Find("sub"), nullptr);
}

}  // namespace
