#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adv/adv_log_list.h"
#include "foundation/fileimage.h"
#include "support/fake_int_array.h"

namespace {

using gorsk::CADVLogList;

std::vector<std::string> Lines(const CADVLogList& list, int32_t entry) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < list.GetLineCount(entry); ++i) lines.push_back(list.GetLine(entry, i));
    return lines;
}

TEST(ADVLogList, RecordsEntriesLinesAndPairs) {
    CADVLogList list;
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_EQ(list.GetLineCount(0), 0);
    list.AddText("a", "");
    list.AddText("b", "");
    list.AddText("c", "other");
    ASSERT_EQ(list.GetEntryCount(), 2);
    EXPECT_EQ(Lines(list, 0), std::vector<std::string>{"ab"});
    EXPECT_EQ(Lines(list, 1), std::vector<std::string>{"c"});
    list.NewLine();
    list.AddText("d", "other");
    list.AddPair("voice", "v001");
    EXPECT_EQ(Lines(list, 1), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(list.GetPairCount(1), 1);
    EXPECT_EQ(list.GetPairFirst(1, 0), "voice");
    EXPECT_EQ(list.GetPairSecond(1, 0), "v001");
    // A break without text in between makes no entry: the text after it
    // goes to the entry the first break made.
    list.NewEntry();
    list.NewLine();
    list.NewEntry();
    list.AddText("e", "other");
    ASSERT_EQ(list.GetEntryCount(), 3);
    EXPECT_EQ(Lines(list, 2), (std::vector<std::string>{"", "e"}));
    // Numbers outside the counts.
    EXPECT_EQ(list.GetLine(5, 0), "");
    EXPECT_EQ(list.GetLine(0, 9), "");
    EXPECT_EQ(list.GetLine(-1, 0), "");
    EXPECT_EQ(list.GetPairFirst(1, 3), "");
    EXPECT_EQ(list.GetPairCount(-2), 0);
    EXPECT_EQ(list.GetLineCount(99), 0);
}

TEST(ADVLogList, DisabledRecordsNothingUntilCleared) {
    CADVLogList list;
    list.SetEnabled(false);
    list.AddText("x", "n");
    list.NewLine();
    list.AddPair("a", "b");
    list.NewEntry();
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_EQ(list.GetCurrentName(), "");
    list.Clear();
    EXPECT_TRUE(list.IsEnabled());
    list.AddText("y", "");
    EXPECT_EQ(list.GetEntryCount(), 1);
}

TEST(ADVLogList, KeepsTheLastThousandEntries) {
    CADVLogList list;
    for (int i = 0; i < 1001; ++i) {
        list.AddText("line " + std::to_string(i), "");
        list.NewEntry();
    }
    // 1000 kept: the oldest one went; the blank current entry is not counted.
    EXPECT_EQ(list.GetEntryCount(), 999);
    EXPECT_EQ(list.GetLine(0, 0), "line 2");
    list.AddText("last", "");
    list.NewEntry();
    EXPECT_EQ(list.GetLine(0, 0), "line 3");
}

TEST(ADVLogList, SavesIntoAnIntArrayAndLoadsBack) {
    CADVLogList list;
    list.AddText("first \x88\xA1", "alice");
    list.NewLine();
    list.AddText("second", "alice");
    list.AddPair("k", "v");
    list.AddText("next", "bob");
    list.SetEnabled(false);
    testsupport::CFakeIntArray array;
    ASSERT_TRUE(list.Save(&array));
    const std::vector<uint8_t> image = list.MakeImage();
    EXPECT_EQ(image.size() % 4, 0u);
    EXPECT_EQ(array.items.size() * 4, image.size());
    EXPECT_EQ(std::memcmp(image.data(), "ADL\0\x01\0\0\0\x02\0\0\0", 12), 0);

    CADVLogList loaded;
    ASSERT_TRUE(loaded.Load(&array));
    EXPECT_EQ(loaded.GetEntryCount(), list.GetEntryCount());
    for (int32_t e = 0; e < list.GetEntryCount(); ++e) {
        EXPECT_EQ(Lines(loaded, e), Lines(list, e));
        EXPECT_EQ(loaded.GetPairCount(e), list.GetPairCount(e));
    }
    EXPECT_EQ(loaded.GetPairSecond(0, 0), "v");
    EXPECT_EQ(Lines(loaded, 0), (std::vector<std::string>{"first \x88\xA1", "second"}));
    EXPECT_FALSE(loaded.IsEnabled());
    EXPECT_EQ(loaded.GetCurrentName(), "bob");
    EXPECT_EQ(loaded.MakeImage(), image);

    // An empty array resets the list.
    testsupport::CFakeIntArray empty;
    ASSERT_TRUE(loaded.Load(&empty));
    EXPECT_EQ(loaded.GetEntryCount(), 0);
    EXPECT_TRUE(loaded.IsEnabled());
}

std::vector<uint8_t> Header(int32_t entries) {
    fileimage::CFileImageMaker image;
    image.WriteString("ADL");
    image.WriteInt32(1);
    image.WriteInt32(entries);
    return image.GetVector();
}

TEST(ADVLogList, DamagedImagesFailAndKeepWhatWasRead) {
    CADVLogList list;
    list.AddText("kept", "");
    const std::vector<uint8_t> wrongTag = {'A', 'D', 'X', 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(list.ReadImage(wrongTag.data(), wrongTag.size()));
    EXPECT_EQ(list.GetLine(0, 0), "kept");
    std::vector<uint8_t> wrongVersion = Header(0);
    wrongVersion[4] = 2;
    EXPECT_FALSE(list.ReadImage(wrongVersion.data(), wrongVersion.size()));
    EXPECT_EQ(list.GetLine(0, 0), "kept");

    // Counts past the bytes left are refused before anything is sized.
    for (const int32_t hostile : {-1, 0x7FFFFFFF}) {
        fileimage::CFileImageMaker image;
        image.WriteBytes(Header(1).data(), 12);
        image.WriteInt32(hostile);
        EXPECT_FALSE(list.ReadImage(image.GetData(), image.GetSize())) << hostile;
        EXPECT_EQ(list.GetEntryCount(), 0) << hostile;
        EXPECT_EQ(list.GetLineCount(0), 0);
    }
    EXPECT_FALSE(list.ReadImage(Header(-3).data(), 12));
    EXPECT_EQ(list.GetEntryCount(), 0);

    // Two entries, the second cut short: the first stays.
    fileimage::CFileImageMaker image;
    image.WriteBytes(Header(2).data(), 12);
    image.WriteInt32(1);
    image.WriteString("one");
    image.WriteInt32(0);
    image.WriteInt32(2);
    image.WriteString("two");
    EXPECT_FALSE(list.ReadImage(image.GetData(), image.GetSize()));
    ASSERT_EQ(list.GetEntryCount(), 2);
    EXPECT_EQ(list.GetLine(0, 0), "one");
    EXPECT_EQ(list.GetLine(1, 0), "two");
    // Every prefix of a good image fails without harm.
    CADVLogList source;
    source.AddText("abc", "n");
    source.AddPair("p", "q");
    source.NewEntry();
    const std::vector<uint8_t> good = source.MakeImage();
    for (size_t cut = 0; cut + 4 <= good.size(); ++cut) {
        CADVLogList target;
        const bool ok = target.ReadImage(good.data(), cut);
        // The padding after the name is not needed.
        EXPECT_EQ(ok, cut >= good.size() - 3 && cut >= good.size() - (good.size() - 1) % 4 - 1) << cut;
        EXPECT_GE(target.GetLineCount(0), 0);
    }
}

}  // namespace
