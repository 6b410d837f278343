/*
 * Drives the factories that turn memory, files and folders into readers, and the list that puts
 * several readers behind one interface. Binary images are built with CEXBinaryWriter and read
 * straight back, so no stored sample data is needed. The fixture puts a fake window and a fake log
 * behind the global main system; a test calls a factory and then compares the values read and the
 * text captured. Captured text piles up during a test, so one that expects a second message clears
 * the log first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ex_test_support.h"
#include "ex_text_support.h"
#include "exdata/ex_create.h"
#include "exdata/ex_reader.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

using extools::CEXBinaryWriter;
using extools::SEXNode;
using extools::SEXValue;
using Holder = common::CInterfacePtr<IEXReader>;
using testsupport::Cp;

// Captures what reaches the log line and the error notices.
class EXSources : public ::testing::Test {
protected:
    void SetUp() override {
        m_system.Register(kIID_IMainWindow, &m_window);
        m_system.Register(kIID_IOutputLog, &m_log);
        mainsystem::SetMainSystem(&m_system);
        usernotice::SetInWindowMode(true);
    }
    // The global main system points into this fixture, so it has to be set back to null before the
    // members are destroyed; otherwise the next user of it would follow a dangling pointer.
    void TearDown() override {
        usernotice::SetInWindowMode(false);
        mainsystem::SetMainSystem(nullptr);
        ResetOutputLog();
    }

    // Joins the captured texts with nothing between them. Comparing the result for equality checks
    // the whole log, so an extra message fails a test as surely as a missing one.
    std::string LogLine() const {
        std::string all;
        for (const std::string& text : m_log.texts) all += text;
        return all;
    }

    // The values enter the image in the order of the pairs; the tests that ask for names by index
    // rely on that.
    static std::string Image(const std::vector<std::pair<std::string, int>>& ints) {
        CEXBinaryWriter w;
        for (const auto& [name, value] : ints) w.Add(name, SEXValue::Int(value));
        return w.Build();
    }

    // SetUp hands this object the addresses of the window and the log below, so the three must
    // live equally long.
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeMainWindow m_window;
    testsupport::CFakeOutputLog m_log;
    testsupport::CTempDir m_dir;
};

TEST_F(EXSources, CreateEXReaderChoosesByContent) {
    // Too little data is reported as an empty binary image; it does not fall through to the text
    // parse, whose message is the one expected for EXTX below.
    const std::string tooShort = "HEAD\x04\0\0\0EXT";
    EXPECT_FALSE(exfile::CreateEXReader(tooShort.data(), tooShort.size()).IsValid());
    EXPECT_EQ(LogLine(), Cp("空の外部定義バイナリ文件です\n"));

    m_log.texts.clear();
    // The length is passed because a plain literal would end at its first 0 byte: four letters,
    // \x04, three zeros and EXTF make 12 bytes.
    const std::string binaryLooking("HEAD\x04\0\0\0EXTF", 12);
    EXPECT_FALSE(exfile::CreateEXReader(binaryLooking.data(), binaryLooking.size()).IsValid());
    EXPECT_EQ(LogLine(), Cp("外部定義バイナリ文件の解析に失敗しました。\n\n"));

    m_log.texts.clear();
    // Differs from the case before only in its last letter, which is enough to send the data to
    // the text parse.
    const std::string textLooking("HEAD\x04\0\0\0EXTX", 12);
    EXPECT_FALSE(exfile::CreateEXReader(textLooking.data(), textLooking.size()).IsValid());
    // Anything else is text: here one name that a 0 byte cuts short in the
    // log, with nothing after it.
    EXPECT_EQ(LogLine(), Cp("外部定義文件【バイナリ】の解析に失敗しました。\n") +
                             extest::LogLine(1, "HEAD\x04", "定義名の后が書かれていません") + "\n");

    const std::string image = Image({{"A", 4}});
    Holder reader = exfile::CreateEXReader(image.data(), image.size());
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader->GetInt("A", 0), 4);
    // Made from memory: a reload gives an empty set.
    EXPECT_TRUE(reader->Reload());
    EXPECT_FALSE(reader->Exists("A"));
    // The refusals above reached the log alone; none of them raised an error notice.
    EXPECT_TRUE(m_window.shownErrors.empty());
}

// Images read together from one file share a budget: one that would pass
// what is left fails before the body or the objects are made, telling so,
// and every load takes off what it unpacked and made.
TEST_F(EXSources, ImagesReadTogetherStayWithinTheirBudget) {
    CEXBinaryWriter w;
    std::vector<std::vector<SEXValue>> rows;
    // The second cell is the negated row number, so row 99 holds -99, which the successful case
    // below reads back.
    for (int32_t r = 0; r < 100; ++r) rows.push_back({SEXValue::Int(r), SEXValue::Int(-r)});
    w.Add("Rows", SEXValue::Table({extools::SEXColumn::Plain(1, "a"), extools::SEXColumn::Plain(1, "b")}, rows));
    const std::string image = w.Build();
    const std::string body = w.BuildBody();
    // What the image takes when nothing holds it back: its body, and at least
    // a row and its cells for each row.
    exfile::SEXLoadBudget ample{int64_t{1} << 30, int64_t{1} << 30, false};
    ASSERT_TRUE(exfile::CreateBinaryEXReader(image.data(), image.size(), ample).IsValid());
    // The load subtracts from the budget it is given, so the amount missing afterwards is the
    // number of objects made. The cases below are built from this measured figure and need not
    // know how the loader counts.
    const int64_t made = (int64_t{1} << 30) - ample.objects;
    EXPECT_EQ((int64_t{1} << 30) - ample.bodyBytes, int64_t(body.size()));
    // 100 rows and their 200 cells come to 300, the least the load can have counted.
    EXPECT_GE(made, 300);
    EXPECT_FALSE(ample.passed);

    struct SCase {
        const char* what;
        int64_t bodyBytes, objects;
        bool reads;
        int64_t bodyLeft, objectsLeft;  // after the load
    };
    const auto bodyBytes = int64_t(body.size());
    // An objectsLeft of -1 is a marker, not a count: the exact remainder is not fixed, so a range
    // is checked instead. With an object short the body still fits and is charged in full, leaving
    // 0; with a byte short neither figure is touched, because the load stops before it unpacks or
    // makes anything.
    const std::vector<SCase> cases = {
        {"exactly enough", bodyBytes, made, true, 0, 0},
        {"an object short", bodyBytes, made - 1, false, 0, -1},
        {"a byte of body short", bodyBytes - 1, made, false, bodyBytes - 1, made},
    };
    for (const SCase& c : cases) {
        // The flag starts as the opposite of what is expected, so the load has to write it both
        // ways: clear it on success and set it on failure. A flag left alone would fail the check.
        exfile::SEXLoadBudget budget{c.bodyBytes, c.objects, !c.reads};
        const Holder reader = exfile::CreateBinaryEXReader(image.data(), image.size(), budget);
        EXPECT_EQ(reader.IsValid(), c.reads) << c.what;
        EXPECT_EQ(budget.passed, !c.reads) << c.what;
        EXPECT_EQ(budget.bodyBytes, c.bodyLeft) << c.what;
        // An object short: the load stops where the next would pass, short
        // of all it would have made.
        if (c.reads || c.objectsLeft != -1) {
            EXPECT_EQ(budget.objects, c.objectsLeft) << c.what;
        } else {
            EXPECT_GE(budget.objects, 0) << c.what;
            // Less than the made - 1 handed in must remain, which shows that some objects were
            // made and charged before the load stopped.
            EXPECT_LT(budget.objects, made - 1) << c.what;
        }
        if (reader.IsValid()) EXPECT_EQ(reader->GetTable("Rows")->GetInt(99, 1, 0), -99) << c.what;
    }
    // A broken image fails for itself, not for the budget.
    exfile::SEXLoadBudget budget{bodyBytes, made, true};
    const std::string broken = image.substr(0, image.size() - 4);
    EXPECT_FALSE(exfile::CreateBinaryEXReader(broken.data(), broken.size(), budget).IsValid());
    EXPECT_FALSE(budget.passed);

    // One image at its most, then 64 bytes of body and an object a stored byte.
    const struct {
        uint64_t stored;
        int64_t bodyBytes, objects;
    } sizes[] = {{0, 64 << 20, 1 << 20}, {1 << 20, 64 << 20, 1 << 20}, {3 << 20, 192 << 20, 3 << 20}};
    for (const auto& size : sizes) {
        // Sizes of 0 and 1 << 20 give the same figures, so small files get a fixed minimum. At 3
        // << 20 stored bytes the rate takes over: 64 times that is 192 << 20 of body, and the
        // objects equal the stored size.
        const exfile::SEXLoadBudget given = exfile::EXLoadBudgetFor(size.stored);
        EXPECT_EQ(given.bodyBytes, size.bodyBytes) << size.stored;
        EXPECT_EQ(given.objects, size.objects) << size.stored;
    }
}

TEST_F(EXSources, BinaryFileSourcesFollowTheFileOnReload) {
    const std::string path = m_dir.Internal("game.ex");
    // A file that does not exist is no failure: the reader is valid, holds nothing and keeps the
    // path for later reloads.
    Holder missing = exfile::CreateBinaryEXReaderFromFile(path);
    ASSERT_TRUE(missing.IsValid());
    EXPECT_EQ(missing->GetValueCount(), 0);

    m_dir.WriteFile("game.ex", Image({{"A", 1}}));
    EXPECT_TRUE(missing->Reload());  // the remembered path now exists
    EXPECT_EQ(missing->GetInt("A", 0), 1);

    m_dir.WriteFile("game.ex", Image({{"B", 2}}));
    EXPECT_TRUE(missing->Reload());
    // A reload replaces the old set and does not merge into it, so A is gone once the file holds
    // only B.
    EXPECT_FALSE(missing->Exists("A"));
    EXPECT_EQ(missing->GetInt("B", 0), 2);

    // Four bytes end inside the header, so this reload is refused. The log is compared whole
    // below, which also shows that the missing file and the two good reloads logged nothing.
    m_dir.WriteFile("game.ex", "HEAD");
    EXPECT_FALSE(missing->Reload());
    // The log names the file as a Linux user writes it.
    EXPECT_EQ(LogLine(), Cp("外部定義バイナリ文件の解析に失敗しました。\n\n■") + m_dir.Native("game.ex") +
                             Cp("\n外部定義文件\nヘッダ读取失败。\n\n"));

    std::remove(m_dir.Native("game.ex").c_str());
    // Deleting the file brings back the state at creation: the reload succeeds and the set is
    // empty.
    EXPECT_TRUE(missing->Reload());
    EXPECT_EQ(missing->GetValueCount(), 0);

    // A folder in place of the file is no image either.
    m_dir.MakeFolder("folder.ex");
    EXPECT_TRUE(exfile::CreateBinaryEXReaderFromFile(m_dir.Internal("folder.ex")).IsValid());
}

TEST_F(EXSources, TextFilesAreChosenByExtensionInAnyCase) {
    // The same body is refused further down under the name b.TXTEX, so it is the extension and not
    // the content that decides how a file is read.
    m_dir.WriteFile("a.ex", "x = 1;");
    Holder other = exfile::CreateEXReaderFromFile(m_dir.Internal("a.ex"));
    ASSERT_TRUE(other.IsValid());
    EXPECT_EQ(LogLine(), "");

    m_dir.WriteFile("c.Txt", "x = 2");
    Holder text = exfile::CreateEXReaderFromFile(m_dir.Internal("c.Txt"));
    ASSERT_TRUE(text.IsValid());
    EXPECT_EQ(text->GetInt("x", 0), 2);
    EXPECT_EQ(LogLine(), "");

    // A refused text names its file above the parse log.
    const std::string path = m_dir.Internal("b.TXTEX");
    // The definition is complete after the 1, so the semicolon stands where the next definition
    // name must begin, and the parser refuses it there.
    m_dir.WriteFile("b.TXTEX", "x = 1;");
    EXPECT_FALSE(exfile::CreateEXReaderFromFile(path).IsValid());
    EXPECT_EQ(LogLine(), Cp("外部定義文件の解析に失敗しました。\n\n■") + m_dir.Native("b.TXTEX") + "\n" +
                             extest::LogLine(1, ";", "定義数据は 必ず定義名から記述してください") + "\n");
}

TEST_F(EXSources, FoldersAreReadSubFoldersFirst) {
    // A missing folder, like a missing file, gives a valid reader and logs nothing; the full log
    // comparison below would show any message.
    EXPECT_TRUE(exfile::CreateEXReaderFromFolder(m_dir.Internal("missing")).IsValid());

    // Both text files carry the same stray semicolon, so whichever is read first fails and is
    // named in the log. That makes the log reveal the reading order.
    m_dir.WriteFile("defs/a.txt", "a = 1;");
    m_dir.WriteFile("defs/sub/b.txt", "b = 1;");
    m_dir.WriteFile("defs/sub/skip.ex", "");
    EXPECT_FALSE(exfile::CreateEXReaderFromFolder(m_dir.Internal("defs")).IsValid());
    // The first file tried is the one whose failure is logged.
    EXPECT_EQ(LogLine(), Cp("外部定義文件の解析に失敗しました。\n\n■") + m_dir.Native("defs/sub/b.txt") + "\n" +
                             extest::LogLine(1, ";", "定義数据は 必ず定義名から記述してください") + "\n");

    // Pieces of one partial tree, merged in the order the files are read.
    m_dir.WriteFile("parts/a.txt", "@T\n* a = 1");
    m_dir.WriteFile("parts/sub/b.txt", "@T\n* b = 2");
    Holder parts = exfile::CreateEXReaderFromFolder(m_dir.Internal("parts"));
    ASSERT_TRUE(parts.IsValid());
    common::CStringWrapper first;
    // Name 0 of the merged tree is b, so parts/sub/b.txt was read before parts/a.txt although its
    // path sorts later.
    ASSERT_TRUE(parts->Find("T")->GetValueName(&first, 0));
    EXPECT_STREQ(first.GetString(), "b");
}

class EXReaderLists : public EXSources {
protected:
    // The image is a local that is gone when this returns, while the tests go on reading, so they
    // depend on the reader not needing those bytes after the load.
    Holder Make(const std::vector<std::pair<std::string, int>>& ints) {
        const std::string image = Image(ints);
        return exfile::CreateBinaryEXReader(image.data(), image.size());
    }
};

TEST_F(EXReaderLists, TheFrontReaderAnswersUntilItIsRemoved) {
    common::CInterfacePtr<IEXReaderList> list = exfile::CreateEXReaderList();
    Holder p = Make({{"X", 1}, {"P", 5}});
    Holder q = Make({{"X", 2}, {"Q", 6}});
    EXPECT_TRUE(list->AddBack(q.Get()));
    // Entered second but at the front, so the order is p, q: X is answered by p with 1, while Q,
    // which p lacks, falls through to q.
    EXPECT_TRUE(list->AddFront(p.Get()));
    EXPECT_FALSE(list->AddFront(nullptr));
    EXPECT_FALSE(list->AddBack(nullptr));

    EXPECT_EQ(list->GetInt("X", 0), 1);
    EXPECT_EQ(list->GetInt("Q", 0), 6);
    EXPECT_EQ(list->GetType("Q"), 1);
    EXPECT_EQ(list->GetType("none"), 0);
    EXPECT_EQ(list->GetFloat("none", 2.5f), 2.5f);
    common::CStringWrapper text;
    list->GetString(&text, "none", "dflt");
    EXPECT_STREQ(text.GetString(), "dflt");
    EXPECT_TRUE(list->Exists("P"));
    // A plain sum over the readers, 2 + 2; X is counted twice because names that hide one another
    // are not removed.
    EXPECT_EQ(list->GetValueCount(), 4);

    list->Remove(p.Get());
    // With p gone, the X of q that it was hiding becomes visible.
    EXPECT_EQ(list->GetInt("X", 0), 2);
    EXPECT_FALSE(list->Exists("P"));

    // One reader entered twice answers from both places until removed.
    list->AddBack(q.Get());
    EXPECT_EQ(list->GetValueCount(), 4);
    // One call takes out both entries of q, so the count drops from 4 to 0 and not to 2.
    list->Remove(q.Get());
    EXPECT_EQ(list->GetValueCount(), 0);
    EXPECT_EQ(list->Find("X"), nullptr);
}

TEST_F(EXReaderLists, NamesAreCountedAcrossTheReadersInOrder) {
    common::CInterfacePtr<IEXReaderList> list = exfile::CreateEXReaderList();
    Holder first = Make({{"a", 1}, {"b", 2}});
    Holder second = Make({{"c", 3}, {"d", 4}, {"e", 5}});
    list->AddBack(first.Get());
    list->AddBack(second.Get());
    common::CStringWrapper text;
    // The first reader holds indexes 0 and 1, so 3 is index 1 of the second reader, d. The valid
    // range ends at 4, which is why 5 and -1 are refused below.
    EXPECT_TRUE(list->GetValueName(&text, 3));
    EXPECT_STREQ(text.GetString(), "d");
    EXPECT_TRUE(list->GetValueName(&text, 1));
    EXPECT_STREQ(text.GetString(), "b");
    EXPECT_FALSE(list->GetValueName(&text, 5));
    EXPECT_FALSE(list->GetValueName(&text, -1));
    EXPECT_FALSE(list->GetTreeName(&text, 0));

    extest::CFakeStringArray array;
    // The names are appended: what the array already held stays in front.
    array.items = {"old"};
    EXPECT_TRUE(list->GetValueNames(&array, ""));
    EXPECT_EQ(array.items, (std::vector<std::string>{"old", "a", "b", "c", "d", "e"}));
    EXPECT_FALSE(list->GetValueNames(&array, nullptr));
    EXPECT_FALSE(list->GetValueNames(&array, "nowhere"));
}

TEST_F(EXReaderLists, TreesAreNeverCombinedAcrossReaders) {
    CEXBinaryWriter a;
    a.Add("T", SEXValue::Tree(SEXNode().AddValue("x", SEXValue::Int(1))));
    CEXBinaryWriter b;
    b.Add("T", SEXValue::Tree(SEXNode().AddValue("y", SEXValue::Int(2)).AddValue("z", SEXValue::Int(3))));
    const std::string ia = a.Build();
    const std::string ib = b.Build();
    Holder ra = exfile::CreateBinaryEXReader(ia.data(), ia.size());
    Holder rb = exfile::CreateBinaryEXReader(ib.data(), ib.size());
    common::CInterfacePtr<IEXReaderList> list = exfile::CreateEXReaderList();
    list->AddBack(ra.Get());
    list->AddBack(rb.Get());
    // The full path is tried in each reader in turn, so a tree in the first reader does not hide
    // T.y in the second.
    EXPECT_EQ(list->GetInt("T.y", 0), 2);  // the first reader lacks T.y
    ASSERT_NE(list->Find("T"), nullptr);
    // Find hands out the first reader's T alone, with x in it. A combined tree would count 3
    // values.
    EXPECT_EQ(list->Find("T")->GetValueCount(), 1);
    // Both trees named T are counted, one for each reader.
    EXPECT_EQ(list->GetTreeCount(), 2);

    extest::CFakeStringArray array;
    EXPECT_TRUE(list->GetValueNames(&array, "T"));
    EXPECT_EQ(array.items, (std::vector<std::string>{"x"}));
}

TEST_F(EXReaderLists, AReloadReportsEachFailingReaderAndGoesOn) {
    m_dir.WriteFile("one.ex", Image({{"A", 1}}));
    m_dir.WriteFile("two.ex", Image({{"B", 2}}));
    Holder one = exfile::CreateBinaryEXReaderFromFile(m_dir.Internal("one.ex"));
    Holder two = exfile::CreateBinaryEXReaderFromFile(m_dir.Internal("two.ex"));
    common::CInterfacePtr<IEXReaderList> list = exfile::CreateEXReaderList();
    list->AddBack(one.Get());
    list->AddBack(two.Get());

    // The first reader in the list is the one broken, so the new value of B can only be seen if
    // the reload carries on after a failure.
    m_dir.WriteFile("one.ex", "HEAD");
    m_dir.WriteFile("two.ex", Image({{"B", 3}}));
    // The result is true even though one reader failed; the failure shows only in the single error
    // notice.
    EXPECT_TRUE(list->Reload());
    ASSERT_EQ(m_window.shownErrors.size(), 1u);
    EXPECT_EQ(m_window.shownErrors[0], Cp("エラーが発生しました。\n\n外部定義文件の解析に失敗しました。"));
    EXPECT_EQ(list->GetInt("B", 0), 3);
}

}  // namespace
