// The alpha clipper use table and its image.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/alpha_clipper_manager.h"

namespace partstest {
namespace {

using partsengine::CAlphaClipperManager;

// Words go into the image as given, so a test can state a count that does not fit the pairs behind
// it. The first word is the count, then come pairs of clipper number and use count: {3, 4, 10, 6,
// 2, 4, 30} states three entries and gives 4 the count 10 and 6 the count 2.
bool LoadTable(CAlphaClipperManager& table, const std::vector<int32_t>& words) {
    fileimage::CFileImageMaker maker;
    for (const int32_t w : words) maker.WriteInt32(w);
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    return table.Load(reader);
}

TEST(PartsAlphaClippers, UsesCountUpAndDown) {
    CAlphaClipperManager table;
    table.AddUse(7);
    table.AddUse(7);
    table.ReleaseUse(7);
    EXPECT_TRUE(table.IsRegistered(7));
    EXPECT_EQ(table.GetUseCount(7), 1);
    table.ReleaseUse(7);
    table.ReleaseUse(7);
    EXPECT_TRUE(table.IsRegistered(7)) << "entries stay, also below 0";
    EXPECT_EQ(table.GetUseCount(7), -1);
    // Releasing a number that was not added makes no entry, and neither 0 nor a negative number is
    // taken, so 7 stays the only entry.
    table.ReleaseUse(8);
    table.AddUse(0);
    table.AddUse(-2);
    table.ReleaseUse(0);
    EXPECT_FALSE(table.IsRegistered(8));
    EXPECT_FALSE(table.IsRegistered(0));
    EXPECT_EQ(table.GetEntryCount(), 1u);
}

TEST(PartsAlphaClippers, TableImages) {
    CAlphaClipperManager table;
    table.AddUse(5);
    table.AddUse(3);
    table.AddUse(3);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(table.Save(maker));
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    CAlphaClipperManager copy;
    // Put in ahead of the load to show that Load replaces the table and does not merge into it.
    copy.AddUse(99);
    ASSERT_TRUE(copy.Load(reader));
    EXPECT_FALSE(copy.IsRegistered(99));
    EXPECT_EQ(copy.GetUseCount(5), 1);
    EXPECT_EQ(copy.GetUseCount(3), 2);

    CAlphaClipperManager loaded;
    // A count of 0, or with its top bit set, is an empty table.
    EXPECT_TRUE(LoadTable(loaded, {0}));
    EXPECT_EQ(loaded.GetEntryCount(), 0u);
    // The pair behind the count is left unread, and the load still succeeds.
    EXPECT_TRUE(LoadTable(loaded, {int32_t(0x80000000u), 5, 1}));
    EXPECT_EQ(loaded.GetEntryCount(), 0u);
    // A number that comes twice keeps its first count.
    EXPECT_TRUE(LoadTable(loaded, {3, 4, 10, 6, 2, 4, 30}));
    EXPECT_EQ(loaded.GetEntryCount(), 2u);
    EXPECT_EQ(loaded.GetUseCount(4), 10);
    EXPECT_EQ(loaded.GetUseCount(6), 2);
    // Cut short: false, with what was read.
    EXPECT_FALSE(LoadTable(loaded, {3, 4, 10, 6}));
    EXPECT_EQ(loaded.GetUseCount(4), 10);
    EXPECT_FALSE(LoadTable(loaded, {}));
    // The largest positive count with a single pair behind it fails like any other cut image.
    EXPECT_FALSE(LoadTable(loaded, {0x7FFFFFFF, 1, 1}));
}

}  // namespace
}  // namespace partstest
