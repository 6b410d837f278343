// The archive reader over archives of both versions made by the writer.
#include "foundation/qpk/qpk_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "qpk_fixture.h"

namespace {

using qpkfactory::CQPKFile;
using qpktest::EntryNames;
using qpktest::LoadText;
using qpktest::ResultNames;
using qpktools::CQPKWriter;
using Names = std::vector<std::string>;

// Every behaviour here holds for both versions of the format.
class QPKFileTest : public qpktest::CArchiveTest, public ::testing::WithParamInterface<int> {
protected:
    // The version comes from the test parameter, so a test that builds its archives through this
    // runs once for each format. A writer made directly would have the default version in both
    // runs.
    CQPKWriter NewWriter() const {
        CQPKWriter writer;
        writer.Options().version = GetParam();
        return writer;
    }

    // GoogleTest makes a new fixture object for each test, so each starts with an archive that has
    // opened nothing.
    common::CInterfacePtr<CQPKFile> m_archive{new CQPKFile()};
};

INSTANTIATE_TEST_SUITE_P(Versions, QPKFileTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& param) { return "V" + std::to_string(param.param); });

TEST_P(QPKFileTest, AnyNameFormFindsTheEntryByItsListedForm) {
    CQPKWriter writer = NewWriter();
    writer.Add("CG\\Title.QNT", "title");
    writer.Add("se/Click.ogg", "click");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));

    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"cg\\title", "se\\click"}));
    // Letter case, the kind of slash and the extension do not count: all four spellings come down
    // to cg\title.
    for (const char* name : {"CG\\Title.QNT", "cg/title.png", "CG\\title", "cg\\TITLE.x"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(m_archive->Exists(name));
        EXPECT_EQ(LoadText(*m_archive.Get(), name), "title");
    }
    EXPECT_EQ(LoadText(*m_archive.Get(), "SE\\CLICK"), "click");
    // Near misses: the folder alone, the last part alone, one level too many, the separator left
    // out, and an empty name. Only the whole listed form matches.
    for (const char* name : {"cg", "title", "cg\\title\\x", "cgtitle", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_archive->Exists(name));
        EXPECT_EQ(LoadText(*m_archive.Get(), name), "<null>");
    }
    EXPECT_FALSE(m_archive->Exists(nullptr));
    EXPECT_EQ(m_archive->Load(nullptr), nullptr);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_P(QPKFileTest, TheSameListedFormReplacesTheEarlierEntryAndMovesToTheEnd) {
    CQPKWriter first = NewWriter();
    first.Add("a\\b.png", "1");
    first.Add("c", "2");
    first.Add("A/B.ogg", "3");
    WriteArchive("first.qpk", first);
    CQPKWriter second = NewWriter();
    second.Add("c.txt", "4");
    second.Add("d", "5");
    WriteArchive("second.qpk", second);

    ASSERT_TRUE(m_archive->Open("first"));
    // A/B.ogg has the same listed form as a\b.png, even within one file. The list a\b, c loses its
    // first place and gains a\b at the end, now with the data "3".
    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"c", "a\\b"}));
    EXPECT_EQ(LoadText(*m_archive.Get(), "a/b"), "3");

    ASSERT_TRUE(m_archive->Open("second.dat"));
    // The second file replaces c, which moves behind a\b, and then adds d. That makes three
    // entries from five stored ones.
    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"a\\b", "c", "d"}));
    EXPECT_EQ(LoadText(*m_archive.Get(), "c"), "4");
    EXPECT_EQ(m_archive->GetEntryCount(), 3);
}

// Patch archives of one entry each over a base archive: the list, the
// searches and each name by number follow every replacement, and the gaps
// replaced entries leave are closed only once they are half the list (the
// base's size in replacements), not at every patch.
TEST_P(QPKFileTest, PatchesReplaceEntriesInOrderAndTheListIsWalkedOnlyAtHalfReplaced) {
    constexpr int kBase = 16;
    // Starting at 100 gives every name three digits, e\100 to e\115, so the prefix e\11 picks
    // exactly the six from e\110 to e\115.
    const auto baseName = [](int i) { return "e\\" + std::to_string(100 + i); };
    CQPKWriter base = NewWriter();
    Names expected;
    for (int i = 0; i < kBase; ++i) {
        base.Add(baseName(i), "base");
        expected.push_back(baseName(i));
    }
    WriteArchive("base.qpk", base);
    ASSERT_TRUE(m_archive->Open("base"));

    // The patches replace every other entry from the back, then the front
    // half again: the 16th replacement closes the gaps.
    for (int k = 0; k < kBase + 2; ++k) {
        SCOPED_TRACE(k);
        // For k from 0 to 7 this gives 15, 13, down to 1; from 8 on it counts 0, 1, 2 and so on up
        // to 9. Odd names below 10 are thus replaced twice, which covers replacing an entry that
        // itself came from a patch.
        const int replaced = k < kBase / 2 ? kBase - 1 - 2 * k : (k - kBase / 2) % kBase;
        CQPKWriter patch = NewWriter();
        patch.Add(baseName(replaced), "patch");
        const std::string patchName = "patch" + std::to_string(k);
        WriteArchive(patchName + ".qpk", patch);
        ASSERT_TRUE(m_archive->Open(patchName));
        // The plain model the archive is compared with: the replaced name leaves its place and
        // returns at the end.
        expected.erase(std::find(expected.begin(), expected.end(), baseName(replaced)));
        expected.push_back(baseName(replaced));

        EXPECT_EQ(EntryNames(*m_archive.Get()), expected);
        // An empty pattern finds every entry, so the results must equal the whole list, without a
        // trace of the replaced places.
        EXPECT_EQ(m_archive->Search(""), kBase);
        EXPECT_EQ(ResultNames(*m_archive.Get()), expected);
        Names tens;
        std::copy_if(expected.begin(), expected.end(), std::back_inserter(tens),
                     [](const std::string& n) { return n.compare(0, 4, "e\\11") == 0; });
        EXPECT_EQ(m_archive->SearchPrefix("E/11"), static_cast<int>(tens.size()));
        EXPECT_EQ(ResultNames(*m_archive.Get()), tens);
        EXPECT_EQ(LoadText(*m_archive.Get(), baseName(replaced).c_str()), "patch");
        // Below the bound no walk; at it one over the whole list of 32 places.
        EXPECT_EQ(m_archive->GetNamePlacesCompacted(), k + 1 < kBase ? 0u : size_t(2 * kBase));
    }
    EXPECT_EQ(m_archive->GetEntryCount(), kBase);
}

TEST_P(QPKFileTest, AnOpenedNameIsNotReadAgainButAnotherNameIs) {
    CQPKWriter writer = NewWriter();
    writer.Add("one", "1");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));

    CQPKWriter replaced = NewWriter();
    replaced.Add("two", "2");
    WriteArchive("data.qpk", replaced);
    // True although nothing is read: this name was opened before, so the file's new content goes
    // unnoticed and the list below still shows "one".
    EXPECT_TRUE(m_archive->Open("data.qpk"));
    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"one"}));
    // Another spelling of the same file is another name.
    EXPECT_TRUE(m_archive->Open("data"));
    // The read through the other spelling adds to the archive. The entry "one" stays although the
    // file no longer holds it.
    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"one", "two"}));
}

TEST_P(QPKFileTest, LoadExReadsAtMostTheLimit) {
    std::string hundred;
    // The letters run from A to Z and repeat, so data read from a wrong position would not match.
    for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('A' + i % 26));
    CQPKWriter writer = NewWriter();
    // Stands first so that the data of "big" does not begin at offset 0, and a load that ignored
    // the offset would return the wrong bytes.
    writer.Add("before", "xyz");
    writer.Add("big", hundred);
    writer.Add("empty", "");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));

    EXPECT_EQ(LoadText(*m_archive.Get(), "big", 16), hundred.substr(0, 16));
    // A limit above the entry's size does not read on into what follows it.
    EXPECT_EQ(LoadText(*m_archive.Get(), "big", 200), hundred);
    // A limit of 0 means no limit, not an empty read.
    EXPECT_EQ(LoadText(*m_archive.Get(), "big", 0), hundred);
    EXPECT_EQ(LoadText(*m_archive.Get(), "big", 1), "A");
    EXPECT_EQ(LoadText(*m_archive.Get(), "before"), "xyz");
    // An empty entry at the very end of the file is an empty block, not a failure.
    EXPECT_EQ(LoadText(*m_archive.Get(), "empty"), "");
}

TEST_P(QPKFileTest, AnEntryPastTheEndIsListedButCannotBeRead) {
    CQPKWriter writer = NewWriter();
    // The table claims 1000 bytes where 10 are stored, so the start is valid and the end lies
    // outside the file.
    writer.Add("long", "0123456789").sizeOverride = 1000;
    // Here even the start, close to 2 GiB, is outside the file.
    writer.Add("far", "abc").offsetOverride = 0x7FFFFFF0u;
    writer.Add("fine", "ok");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));

    EXPECT_TRUE(m_archive->Exists("long"));
    EXPECT_TRUE(m_archive->Exists("far"));
    EXPECT_EQ(LoadText(*m_archive.Get(), "long"), "<null>");
    EXPECT_EQ(LoadText(*m_archive.Get(), "far"), "<null>");
    // A limit that stays inside the file reads that much of it.
    EXPECT_EQ(LoadText(*m_archive.Get(), "long", 4), "0123");
    EXPECT_EQ(LoadText(*m_archive.Get(), "fine"), "ok");
    // Each failed load says in the log which file, which entry and why.
    const std::string file = m_dir.NativePath() + "/data.qpk";
    const Names log = TakeLog();
    // Two lines for four loads: neither the limited load nor the one of "fine" may log anything.
    ASSERT_EQ(log.size(), 2u);
    // Searching backwards from position 0 can match at the very start only, so rfind tests for a
    // prefix. The text stops before the byte position, which depends on the version and the packed
    // table.
    EXPECT_EQ(log[0].rfind(file + ": entry long (1000 bytes at byte ", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind(file + ": entry far (3 bytes at byte ", 0), 0u) << log[1];
    // The end is taken from the file on disk, because the packed size of the table, and with it
    // the file's length, is not known here.
    const std::string why = ") cannot be read: the file ends at byte " + std::to_string(m_dir.ReadFile("data.qpk").size()) +
                            ", inside the entry: it is cut short";
    for (const std::string& line : log) EXPECT_NE(line.find(why), std::string::npos) << line;
}

TEST_P(QPKFileTest, SearchesCompareListedForms) {
    CQPKWriter writer = NewWriter();
    for (const char* name : {"CG\\bg01.png", "cg/bg02.png", "cg\\ev\\ev01.png", "sound\\BGM01.ogg", "x.tar.gz"})
        writer.Add(name, "-");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));

    enum EKind { kAnywhere, kPrefix, kSuffix };
    struct SCase {
        EKind kind;
        const char* pattern;
        Names expected;
    };
    // In file order with listed spelling. One extension is cut from x.tar.gz, so it is listed as
    // x.tar.
    const Names all = {"cg\\bg01", "cg\\bg02", "cg\\ev\\ev01", "sound\\bgm01", "x.tar"};
    // Pattern and names both lose their extension for the comparison. That is why the suffix
    // 01.bmp finds names ending in 01, and the suffix x finds x.tar, which is compared as x.
    const SCase cases[] = {
        {kAnywhere, "", all},
        {kPrefix, "", all},
        {kSuffix, "", all},
        {kAnywhere, ".ogg", all},  // only an extension: an empty listed form
        {kAnywhere, "BG", {"cg\\bg01", "cg\\bg02", "sound\\bgm01"}},
        {kAnywhere, "tar", {}},  // "x.tar" is compared as "x"
        {kPrefix, "CG/", {"cg\\bg01", "cg\\bg02", "cg\\ev\\ev01"}},
        {kPrefix, "cg\\ev\\", {"cg\\ev\\ev01"}},
        {kPrefix, "cg\\bg01\\and-a-much-longer-tail", {}},
        {kSuffix, "01.bmp", {"cg\\bg01", "cg\\ev\\ev01", "sound\\bgm01"}},
        {kSuffix, "x", {"x.tar"}},
        {kSuffix, "a-suffix-longer-than-every-name", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " '" << c.pattern << "'");
        const int found = c.kind == kAnywhere ? m_archive->Search(c.pattern)
                          : c.kind == kPrefix ? m_archive->SearchPrefix(c.pattern)
                                              : m_archive->SearchSuffix(c.pattern);
        EXPECT_EQ(found, static_cast<int>(c.expected.size()));
        // Compared after every search on the same archive, so results left over from the search
        // before would show.
        EXPECT_EQ(ResultNames(*m_archive.Get()), c.expected);
    }
}

TEST_P(QPKFileTest, NamesOutOfRangeAreEmptyAndResultsGoToScriptArrays) {
    CQPKWriter writer = NewWriter();
    writer.Add("a\\one", "1");
    writer.Add("a\\two", "2");
    writer.Add("b\\three", "3");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));

    common::CStringWrapper name;
    // With three entries 3 is the first number out of range. The text set beforehand shows that
    // the name is cleared and not just left alone.
    for (const int n : {-1, 3, 1000}) {
        name.SetString("stale");
        m_archive->GetEntryName(&name, n);
        EXPECT_STREQ(name.GetString(), "") << n;
    }
    // No assertion can follow a null target; the test passes this by returning from the call.
    m_archive->GetEntryName(nullptr, 0);

    qpktest::CFakeStringArray array;
    array.items = {"kept"};
    EXPECT_EQ(m_archive->SearchPrefix("a\\"), 2);
    m_archive->CopyResultsToArray(&array);
    // The earlier content is gone: results replace what the array held and are not added to it.
    EXPECT_EQ(array.items, (Names{"a\\one", "a\\two"}));
    m_archive->CopyResultsToArray(nullptr);

    name.SetString("stale");
    // There are two results but three entries, so number 2 is past the results while it would
    // still be a valid entry. The empty name shows which list is counted.
    m_archive->GetResultName(&name, 2);
    EXPECT_STREQ(name.GetString(), "");

    array.items = {"kept"};
    array.allocCalls = 0;
    EXPECT_EQ(m_archive->Search("nothing"), 0);
    m_archive->CopyResultsToArray(&array);
    // With no results the array is left alone, neither emptied nor allocated again, so a script
    // has to go by the count returned.
    EXPECT_EQ(array.items, (Names{"kept"}));
    EXPECT_EQ(array.allocCalls, 0);
    name.SetString("stale");
    m_archive->GetResultName(&name, 0);
    EXPECT_STREQ(name.GetString(), "");
    EXPECT_EQ(m_archive->GetResultCount(), 0);
}

// A dot in a folder name must not cut off the names below it.
TEST_P(QPKFileTest, FilesInAFolderWithADotStayApart) {
    CQPKWriter writer = NewWriter();
    writer.Add("bg.old/a.png", "a");
    writer.Add("bg.old/b.png", "b");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));
    // Cutting at the first dot would turn both names into bg, and the second entry would replace
    // the first.
    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"bg.old\\a", "bg.old\\b"}));
    EXPECT_EQ(LoadText(*m_archive.Get(), "BG.OLD\\A"), "a");
    EXPECT_EQ(LoadText(*m_archive.Get(), "bg.old/b.bmp"), "b");
}

TEST_P(QPKFileTest, DoubleByteNamesKeepTheirBytes) {
    // The second bytes are 'A' and '\': neither a letter to lower nor a separator.
    const std::string name = "\x82\x41\x81\x5C.PNG";
    CQPKWriter writer = NewWriter();
    writer.Add(name, "kana");
    WriteArchive("data.qpk", writer);
    ASSERT_TRUE(m_archive->Open("data.qpk"));
    // The extension is cut, but the byte 0x41 is not lowered and the final 0x5C is not taken for a
    // separator.
    EXPECT_EQ(EntryNames(*m_archive.Get()), (Names{"\x82\x41\x81\x5C"}));
    EXPECT_EQ(LoadText(*m_archive.Get(), "\x82\x41\x81\x5C"), "kana");
    // 0x61 is 0x41 lowered as if it were a letter of its own. Code that lowered names byte by byte
    // would find the entry under this spelling.
    EXPECT_FALSE(m_archive->Exists("\x82\x61\x81\x5C"));
}

TEST_P(QPKFileTest, TheArchiveFlagComesFromTheHeader) {
    // Both files go into the same archive, so the flag must follow the file opened last. They need
    // different names, as a name already opened would not be read again.
    for (const bool flag : {false, true}) {
        CQPKWriter writer = NewWriter();
        writer.Options().archiveFlag = flag;
        writer.Add("a", "1");
        const std::string fileName = flag ? "on.qpk" : "off.qpk";
        WriteArchive(fileName, writer);
        ASSERT_TRUE(m_archive->Open(fileName));
        EXPECT_EQ(m_archive->GetArchiveFlag(), flag);
    }
}

}  // namespace
