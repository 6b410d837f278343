#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adv/adv_log_list.h"
#include "foundation/fileimage.h"
#include "foundation/logline.h"
#include "support/fake_int_array.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"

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

// A break starts an entry exactly when the last one holds text, on any of
// its lines, whatever came before: an entry of blank lines broken many
// times, a clear or a load of one.
TEST(ADVLogList, ABreakStartsAnEntryExactlyWhenTheLastHoldsText) {
    const auto blankLinesThenBreak = [](CADVLogList& list) {
        for (int i = 0; i < 8; ++i) {
            list.NewLine();
            list.NewEntry();
        }
    };
    const struct {
        const char* what;
        void (*before)(CADVLogList&, const std::vector<uint8_t>&);
    } cases[] = {
        {"a new list", [](CADVLogList&, const std::vector<uint8_t>&) {}},
        {"an entry of blank lines and text before",
         [](CADVLogList& list, const std::vector<uint8_t>&) {
             for (int i = 0; i < 8; ++i) list.NewLine();
             list.NewEntry();
             list.AddText("t", "");
             list.NewEntry();
         }},
        {"a clear after blank lines",
         [](CADVLogList& list, const std::vector<uint8_t>&) {
             for (int i = 0; i < 8; ++i) list.NewLine();
             list.NewEntry();
             list.Clear();
         }},
        {"a load after blank lines",
         [](CADVLogList& list, const std::vector<uint8_t>& image) {
             for (int i = 0; i < 8; ++i) list.NewLine();
             list.NewEntry();
             ASSERT_TRUE(list.ReadImage(image.data(), image.size()));
         }},
    };
    CADVLogList saved;
    for (int i = 0; i < 8; ++i) saved.NewLine();
    const std::vector<uint8_t> image = saved.MakeImage();
    for (const auto& c : cases) {
        CADVLogList list;
        c.before(list, image);
        list.AddText("x", "");
        list.NewLine();
        list.NewEntry();
        const int32_t withX = list.GetEntryCount() - 1;
        blankLinesThenBreak(list);
        list.AddText("y", "");
        EXPECT_EQ(list.GetEntryCount(), withX + 2) << c.what;
        EXPECT_EQ(Lines(list, withX).back(), "x") << c.what;
        std::vector<std::string> blanksThenY(8);
        blanksThenY.push_back("y");
        EXPECT_EQ(Lines(list, withX + 1), blanksThenY) << c.what;
    }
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

// A back log image sits in a save's array, packed with the save, so a few
// bytes of save may state millions of empty lines or entries, each made as
// a string or an entry. A load makes at most its charge: at the charge the
// image loads, a line more is refused whole with a line, and the writer
// refuses to save a list its reader would refuse; an image of more entries
// than a back log keeps is refused from its count.
TEST(ADVLogList, ALoadIsHeldToItsChargeAndTheWriterRefusesWhatItsReaderWould) {
    testsupport::CNoticeCapture notices;
    testsupport::CFakeOutputLog log;
    notices.System().Register(kIID_IOutputLog, &log);
    ResetOutputLog();
    // The log lets go of the watcher before the test's end, whatever way it ends.
    struct SLetGo {
        ~SLetGo() { ResetOutputLog(); }
    } letGo;
    // The tag, the name and one entry, then its lines.
    constexpr size_t kFrame = 2 * CADVLogList::kStringCharge + CADVLogList::kEntryCharge;
    constexpr size_t kLinesAtTheCharge = (CADVLogList::kMaxLoadCharge - kFrame) / CADVLogList::kStringCharge;
    for (const size_t lines : {kLinesAtTheCharge, kLinesAtTheCharge + 1}) {
        const bool fits = lines == kLinesAtTheCharge;
        log.texts.clear();
        CADVLogList list;
        list.AddText("a", "");
        for (size_t i = 1; i < lines; ++i) list.NewLine();
        EXPECT_EQ(list.LoadCharge() <= CADVLogList::kMaxLoadCharge, fits) << lines;
        testsupport::CFakeIntArray array;
        array.items = {7};
        EXPECT_EQ(list.Save(&array), fits) << lines;
        if (!fits) {
            EXPECT_EQ(array.items, std::vector<int32_t>{7});
            ASSERT_EQ(log.texts.size(), 1u);
            EXPECT_EQ(log.texts[0], "back log: the log makes more than the 64 MiB a load of it may; not saved\n");
            log.texts.clear();
        }
        const std::vector<uint8_t> image = list.MakeImage();
        CADVLogList loaded;
        EXPECT_EQ(loaded.ReadImage(image.data(), image.size()), fits) << lines;
        EXPECT_EQ(loaded.GetLineCount(0), fits ? static_cast<int32_t>(lines) - 1 : 0) << lines;
        EXPECT_EQ(log.texts.size(), fits ? 0u : 1u) << lines;
        if (!fits) {
            EXPECT_EQ(log.texts[0], "back log: an image of " + std::to_string(image.size()) +
                                        " bytes makes more than the 64 MiB a back log may; not loaded\n");
        }
    }
    log.texts.clear();
    CADVLogList list;
    const std::vector<uint8_t> tooMany = Header(CADVLogList::kMaxEntries + 1);
    EXPECT_FALSE(list.ReadImage(tooMany.data(), tooMany.size()));
    EXPECT_EQ(list.GetEntryCount(), 0);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "back log: an image of 12 bytes states 1001 entries, more than the 1000 a back log keeps; "
                            "not loaded\n");
    // An array of more words than any image within the charge is refused
    // before its words are copied.
    log.texts.clear();
    testsupport::CFakeIntArray large;
    large.items.assign(CADVLogList::kMaxLoadCharge / 4 + 1, 0);
    EXPECT_FALSE(list.Load(&large));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "back log: an image of " + std::to_string(CADVLogList::kMaxLoadCharge + 4) +
                                " bytes is larger than any load of a back log may make; not loaded\n");
}

}  // namespace
