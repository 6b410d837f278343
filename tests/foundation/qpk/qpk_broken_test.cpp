// Broken and hostile archive files: each fails with its message on the log,
// keeps the entries read before the fault and never reads outside its data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_file.h"
#include "qpk_fixture.h"

namespace {

using qpkfactory::CQPKFile;
using qpktest::EntryNames;
using qpktest::LoadText;
using qpktools::CQPKWriter;
using Names = std::vector<std::string>;

// Feeds damaged archive files to CQPKFile and checks three things: what Open returns, which lines
// reach the log and which entries are listed afterwards. The table in Cases changes a four-entry
// archive in one respect each, either through the writer before it builds or in the finished
// bytes, and a single test runs every row. The tests after it need more than one row can hold:
// opening again after a failure, positions near 4 GiB, and sizes exactly at a bound and one past
// it. TakeLog empties the log as it returns it, so each comparison covers just the lines since the
// previous one.
constexpr char kFile[] = "case.qpk";

// The line a case must find in the log. None also means that Open has to succeed, which is not the
// same as entries being listed: a negative entry count opens with None and an empty list.
enum class EMessage { None, Open, Version, Header, EntryInfo };

// Has no default label, so a compiler that warns about unhandled enum values points here when a
// message is added. None gives an empty string; the case test checks for None first and then
// expects an empty log, not an empty line.
std::string ExpectedLine(EMessage message) {
    switch (message) {
        case EMessage::Open: return qpktest::OpenFailedLine(kFile);
        case EMessage::Version: return qpktest::VersionFailedLine(kFile);
        case EMessage::Header: return qpktest::HeaderFailedLine(kFile);
        case EMessage::EntryInfo: return qpktest::EntryInfoFailedLine(kFile);
        case EMessage::None: break;
    }
    return {};
}

// Four entries; the third is the one the cases break.
CQPKWriter FourEntries(int version) {
    // The names are lower case, without extension or folder, so their listed forms equal what is
    // written here and can be compared with kAll directly.
    CQPKWriter writer;
    writer.Options().version = version;
    writer.Add("keep1", "k1");
    writer.Add("keep2", "k2");
    writer.Add("bad", "b");
    writer.Add("after", "a");
    return writer;
}

// A few bytes past the first two entries of the unpacked table: the third
// entry is cut short whatever its packing.
size_t CutInsideThirdEntry(int version) {
    CQPKWriter two;
    two.Options().version = version;
    two.Add("keep1", "k1");
    two.Add("keep2", "k2");
    // A table holding just the first two entries ends where the third one starts, so 3 bytes more
    // end inside the third. This works while the two names and their order match those in
    // FourEntries.
    return two.BuildTable().size() + 3;
}

// One row of the case table. The order is fixed: setup changes the writer, the writer builds,
// corrupt changes the resulting bytes, and then the file is written and opened.
struct SBrokenArchiveCase {
    const char* label;
    int version;
    // Runs before Build, so the rest of the file is still produced by the writer around the
    // changed value. Use it for wrong fields, and corrupt for cut or overwritten bytes.
    std::function<void(CQPKWriter&)> setup;
    // Applied to the finished file.
    std::function<void(std::string&)> corrupt;
    EMessage message;
    // Listed names in list order. Each must also still load its data, even when Open failed.
    Names kept;
};

// The order counts: the listing is compared element by element, and the entries must appear as the
// archive stores them.
const Names kAll = {"keep1", "keep2", "bad", "after"};
const Names kFirstTwo = {"keep1", "keep2"};

std::vector<SBrokenArchiveCase> Cases() {
    // Rows need a callable in both places, because calling an empty std::function throws
    // std::bad_function_call.
    auto noSetup = [](CQPKWriter&) {};
    auto noCorrupt = [](std::string&) {};
    std::vector<SBrokenArchiveCase> cases = {
        // Recognising the version.
        {"empty file", 2, noSetup, [](std::string& f) { f.clear(); }, EMessage::Version, {}},
        {"19 bytes", 2, noSetup, [](std::string& f) { f.resize(19); }, EMessage::Version, {}},
        {"other identification", 2, [](CQPKWriter& w) { w.Options().identV2 = "TovaArcX"; }, noCorrupt,
         EMessage::Version, {}},
        {"version 1", 2, [](CQPKWriter& w) { w.Options().versionOverride = 1; }, noCorrupt, EMessage::Version, {}},
        {"version 4", 3, [](CQPKWriter& w) { w.Options().versionOverride = 4; }, noCorrupt, EMessage::Version, {}},
        {"version 0x103", 3, [](CQPKWriter& w) { w.Options().versionOverride = 0x103; }, noCorrupt,
         EMessage::Version, {}},

        // Version 2 headers and tables.
        {"v2 header cut", 2, noSetup, [](std::string& f) { f.resize(30); }, EMessage::Header, {}},
        {"v2 table cut", 2, noSetup, [](std::string& f) { f.resize(50); }, EMessage::Header, {}},
        {"v2 chunk below its head", 2, [](CQPKWriter& w) { w.Options().packedSizeOverride = -20; }, noCorrupt,
         EMessage::Header, {}},
        {"v2 chunk past the file", 2, [](CQPKWriter& w) { w.Options().packedSizeOverride = 0x7FFFFF00; },
         noCorrupt, EMessage::Header, {}},
        {"v2 unpacked size 2 GiB", 2, [](CQPKWriter& w) { w.Options().unpackedSizeOverride = 0x7FFFFFFF; },
         noCorrupt, EMessage::Header, {}},
        {"v2 unpacked size beyond any ratio", 2, [](CQPKWriter& w) { w.Options().unpackedSizeOverride = 1 << 24; },
         noCorrupt, EMessage::Header, {}},
        {"v2 unpacked size negative", 2, [](CQPKWriter& w) { w.Options().unpackedSizeOverride = -1; }, noCorrupt,
         EMessage::Header, {}},
        {"v2 table one byte longer than said", 2,
         [](CQPKWriter& w) { w.Options().unpackedSizeOverride = static_cast<int32_t>(w.BuildTable().size()) - 1; },
         noCorrupt, EMessage::Header, {}},
        {"v2 table one byte shorter than said", 2,
         [](CQPKWriter& w) { w.Options().unpackedSizeOverride = static_cast<int32_t>(w.BuildTable().size()) + 1; },
         noCorrupt, EMessage::Header, {}},
        {"v2 corrupt stream", 2, noSetup, [](std::string& f) { f[46] = f[47] = f[48] = '\xFF'; },
         EMessage::Header, {}},
        {"v2 name longer than its field", 2,
         [](CQPKWriter& w) { w.Entries()[2].nameLengthOverride = 20; }, noCorrupt, EMessage::EntryInfo, kFirstTwo},
        {"v2 negative name length", 2, [](CQPKWriter& w) { w.Entries()[2].nameLengthOverride = -1; }, noCorrupt,
         EMessage::EntryInfo, kFirstTwo},
        {"v2 negative field size", 2,
         [](CQPKWriter& w) {
             // A length of -10 is below a field size of -8, so a check that the name fits its
             // field would let this pair through. The row passes only if the negative values
             // themselves are refused.
             w.Entries()[2].nameLengthOverride = -10;
             w.Entries()[2].nameFieldSizeOverride = -8;
         },
         noCorrupt, EMessage::EntryInfo, kFirstTwo},
        // position + d + 16 wraps in 32 bits.
        {"v2 field size near 4 GiB", 2,
         [](CQPKWriter& w) { w.Entries()[2].nameFieldSizeOverride = static_cast<int32_t>(0xFFFFFFF0u); },
         noCorrupt, EMessage::EntryInfo, kFirstTwo},
        {"v2 field size past the table", 2, [](CQPKWriter& w) { w.Entries()[2].nameFieldSizeOverride = 0x7FFFFFF0; },
         noCorrupt, EMessage::EntryInfo, kFirstTwo},
        {"v2 table cut in an entry", 2,
         [](CQPKWriter& w) { w.Options().tableLimit = CutInsideThirdEntry(2); }, noCorrupt, EMessage::EntryInfo,
         kFirstTwo},
        {"v2 more entries than the table holds", 2, [](CQPKWriter& w) { w.Options().entryCountOverride = 1000000; },
         noCorrupt, EMessage::EntryInfo, kAll},
        {"v2 negative entry count", 2, [](CQPKWriter& w) { w.Options().entryCountOverride = -5; }, noCorrupt,
         EMessage::None, {}},

        // Version 3.
        {"v3 other tag", 3, [](CQPKWriter& w) { w.Options().tag = "QPKX"; }, noCorrupt, EMessage::EntryInfo, {}},
        {"v3 header length 0", 3, [](CQPKWriter& w) { w.Options().headerLengthOverride = 0; }, noCorrupt,
         EMessage::EntryInfo, {}},
        {"v3 header length negative", 3, [](CQPKWriter& w) { w.Options().headerLengthOverride = -4; }, noCorrupt,
         EMessage::EntryInfo, {}},
        {"v3 header length 2 GiB", 3, [](CQPKWriter& w) { w.Options().headerLengthOverride = 0x7FFFFFFF; },
         noCorrupt, EMessage::EntryInfo, {}},
        {"v3 header cut", 3, noSetup, [](std::string& f) { f.resize(30); }, EMessage::EntryInfo, {}},
        {"v3 header length short of the table", 3, [](CQPKWriter& w) { w.Options().headerLengthOverride = 12; },
         noCorrupt, EMessage::EntryInfo, {}},
        {"v3 packed size negative", 3, [](CQPKWriter& w) { w.Options().packedSizeOverride = -1; }, noCorrupt,
         EMessage::EntryInfo, {}},
        {"v3 packed size past the block", 3, [](CQPKWriter& w) { w.Options().packedSizeOverride = 0x7FFFFFFF; },
         noCorrupt, EMessage::EntryInfo, {}},
        {"v3 unpacked size 2 GiB", 3, [](CQPKWriter& w) { w.Options().unpackedSizeOverride = 0x7FFFFFFF; },
         noCorrupt, EMessage::EntryInfo, {}},
        {"v3 table one byte shorter than said", 3,
         [](CQPKWriter& w) { w.Options().unpackedSizeOverride = static_cast<int32_t>(w.BuildTable().size()) + 1; },
         noCorrupt, EMessage::EntryInfo, {}},
        {"v3 table cut in an entry", 3, [](CQPKWriter& w) { w.Options().tableLimit = CutInsideThirdEntry(3); },
         noCorrupt, EMessage::EntryInfo, kFirstTwo},
        {"v3 more entries than the table holds", 3, [](CQPKWriter& w) { w.Options().entryCountOverride = 0x7FFFFFFF; },
         noCorrupt, EMessage::EntryInfo, kAll},
        {"v3 negative entry count", 3, [](CQPKWriter& w) { w.Options().entryCountOverride = -1; }, noCorrupt,
         EMessage::None, {}},
        {"v3 indices outside the table", 3,
         [](CQPKWriter& w) { w.Entries()[2].extraIndices = {500, 0xFFFF, 0}; }, noCorrupt, EMessage::None,
         {"keep1", "keep2", "badk", "after"}},
    };
    // Unpacked tables at the cap and one byte over it: the four entries, then
    // zeros that are never parsed. The last entry's data makes the file
    // large enough for a table at the cap.
    for (const int version : {2, 3}) {
        // The bound is inclusive: a table of exactly kMaxTableSize bytes opens and lists all four
        // entries, one byte more lists none.
        for (const int64_t size : {qpkfactory::kMaxTableSize, qpkfactory::kMaxTableSize + 1}) {
            const bool over = size > qpkfactory::kMaxTableSize;
            // The row stores a bare pointer, so the label has to be a string literal. The text of
            // a string assembled here would be gone before the test reads it.
            const char* label = version == 2 ? (over ? "v2 table one byte over the cap" : "v2 table at the cap")
                                             : (over ? "v3 table one byte over the cap" : "v3 table at the cap");
            // The lambda captures size by value because it runs in the test, long after this loop
            // has ended. One byte over the cap gives the Header line for version 2 and the
            // EntryInfo line for version 3, as the other rows with a wrong unpacked size do.
            cases.push_back({label, version,
                             [size](CQPKWriter& w) {
                                 // The file must be at least a sixteenth of the table, or the
                                 // ratio bound would refuse the table at the cap before the cap
                                 // itself is tested. This data alone reaches that size; header and
                                 // packed table come on top.
                                 w.Entries()[3].data = std::string(
                                     static_cast<size_t>(qpkfactory::kMaxTableSize / qpkfactory::kMaxTableToFileRatio),
                                     'a');
                                 // Built after the data was replaced, so the table describes the
                                 // last entry as it now is. Resizing then adds zeros behind the
                                 // four entries and leaves them intact.
                                 std::string table = w.BuildTable();
                                 table.resize(static_cast<size_t>(size), '\0');
                                 w.Options().tableOverride = std::move(table);
                             },
                             noCorrupt,
                             !over ? EMessage::None : version == 2 ? EMessage::Header : EMessage::EntryInfo,
                             over ? Names{} : kAll});
        }
    }
    // A name whose padded list claims the most values a name may have: the
    // reader runs out of table long before. (More than a name may have is
    // refused from the count, with a line of its own.)
    fileimage::CFileImageBitMaker table;
    table.WriteBits(0, 1);
    table.WriteInt32(1);
    table.WriteBits(0, 2);
    // The largest length that passes the check of the count, so the reader goes on to the list
    // itself and must notice there that the table ends.
    table.WriteInt32(qpkfactory::kMaxEntryNameLength);
    // 64 bytes are 512 bits, so 4,096 values would not fit even at one bit each.
    for (int i = 0; i < 64; ++i) table.WriteByte(0x55);
    // Copied into a string that the lambda can own, since the bit maker is destroyed when this
    // function returns and the setup runs later.
    const std::string hugeList(table.GetVector().begin(), table.GetVector().end());
    cases.push_back({"v3 name list of 4,096 values in 64 bytes", 3, [hugeList](CQPKWriter& w) {
                         w.Options().tableOverride = hugeList;
                     },
                     noCorrupt, EMessage::EntryInfo, {}});
    return cases;
}

class QPKBrokenTest : public qpktest::CArchiveTest {};

TEST_F(QPKBrokenTest, EachFaultHasItsMessageAndKeepsTheEntriesBeforeIt) {
    for (const SBrokenArchiveCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        // Each row gets its own writer, so an override set for one case cannot reach the next.
        CQPKWriter writer = FourEntries(c.version);
        c.setup(writer);
        std::string file = writer.Build();
        c.corrupt(file);
        WriteRaw(kFile, file);

        // A new archive per row is needed because every row uses the same file name: entries pile
        // up in an archive over several opens, and a name it has opened is not read again.
        common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
        EXPECT_EQ(archive->Open(kFile), c.message == EMessage::None);
        // Taken before the loads below, because a load that fails writes lines of its own.
        const std::vector<std::string> log = TakeLog();
        if (c.message == EMessage::None) {
            EXPECT_TRUE(log.empty());
        } else {
            // The whole log is compared, so a second line, or the right line told twice, fails the
            // case too.
            EXPECT_EQ(log, (Names{ExpectedLine(c.message)}));
        }
        EXPECT_EQ(EntryNames(*archive.Get()), c.kept);
        // LoadText gives "<null>" when an entry cannot be loaded. A failed Open must therefore
        // leave the kept entries readable, not merely listed.
        for (const std::string& name : c.kept) EXPECT_NE(LoadText(*archive.Get(), name.c_str()), "<null>") << name;
    }
}

TEST_F(QPKBrokenTest, AMissingFileIsLoggedWithTheArchivePath) {
    common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
    // The extension is replaced before the file is looked for, so the line names missing.qpk and
    // not missing.dat.
    EXPECT_FALSE(archive->Open("missing.dat"));
    // The dot belongs to the folder. Cutting at the last dot of the whole path would give sub.qpk;
    // the expected line keeps the folder and appends the extension.
    EXPECT_FALSE(archive->Open("sub.dir\\missing"));
    EXPECT_EQ(TakeLog(), (Names{qpktest::OpenFailedLine("missing.qpk"),
                                qpktest::OpenFailedLine("sub.dir\\missing.qpk")}));
    EXPECT_EQ(archive->GetEntryCount(), 0);
}

TEST_F(QPKBrokenTest, AFailedOpenIsTriedAgainAndKeepsWhatItRead) {
    CQPKWriter broken = FourEntries(2);
    broken.Entries()[2].nameLengthOverride = 99;
    WriteRaw(kFile, broken.Build());
    common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
    EXPECT_FALSE(archive->Open(kFile));
    // Entry 2 is the broken one, so the two before it stay although Open returned false.
    EXPECT_EQ(EntryNames(*archive.Get()), kFirstTwo);

    WriteRaw(kFile, FourEntries(2).Build());
    EXPECT_TRUE(archive->Open(kFile));
    // The second read meets keep1 and keep2 again. They replace the entries kept from the failed
    // read, so the list holds four names and not six.
    EXPECT_EQ(EntryNames(*archive.Get()), kAll);
    // The log is taken once for both opens: one line from the failure, none from the success.
    EXPECT_EQ(TakeLog(), (Names{qpktest::EntryInfoFailedLine(kFile)}));
}

// A script may call the open of a failing archive every frame: the file is
// read again only when a read could give something else, the file or the
// entries having changed since it failed, and its line is told once then.
TEST_F(QPKBrokenTest, AFailedOpenIsReadAgainOnlyWhenTheFileOrTheEntriesChanged) {
    CQPKWriter broken = FourEntries(2);
    broken.Entries()[2].nameLengthOverride = 99;
    WriteRaw(kFile, broken.Build());
    // Shares the name keep1 with the failing file. Opening it turns the list keep1, keep2 into
    // keep2, keep1, which is the change of entries that makes a new read worthwhile.
    CQPKWriter other;
    other.Options().version = 2;
    other.Add("keep1", "o1");
    WriteArchive("other.qpk", other);

    // A step of one running sequence, all on the same archive: what is expected depends on the
    // steps before, so they cannot be reordered or run alone.
    struct SStep {
        const char* label;
        // Changes the archive or the file just before this step's Open. What it reads counts
        // towards filesRead as well.
        std::function<void(CQPKFile&)> before;
        const char* name;
        bool opens;
        // Total since the archive was made, not per step. The fourth step goes from 1 to 3: one
        // read for other.qpk and one for the failing file.
        size_t filesRead;
        Names entries;
        // Whether this step's Open writes the EntryInfo line. An open that is answered without
        // reading still returns false but stays silent.
        bool told;
    };
    const std::vector<SStep> steps = {
        {"first open", [](CQPKFile&) {}, kFile, false, 1, kFirstTwo, true},
        {"again", [](CQPKFile&) {}, kFile, false, 1, kFirstTwo, false},
        {"another spelling of the file", [](CQPKFile&) {}, "case.dat", false, 1, kFirstTwo, false},
        // The other archive's entry replaces keep1; the read puts the failing
        // file's two back, in its order.
        {"after another archive changed the entries", [](CQPKFile& a) { EXPECT_TRUE(a.Open("other.qpk")); },
         kFile, false, 3, kFirstTwo, true},
        {"again after that", [](CQPKFile&) {}, kFile, false, 3, kFirstTwo, false},
        {"written again", [&](CQPKFile&) { WriteRaw(kFile, FourEntries(2).Build() + "pad"); }, kFile, true, 4, kAll,
         false},
    };
    common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.label);
        step.before(*archive.Get());
        const bool opened = archive->Open(step.name);
        EXPECT_EQ(opened, step.opens);
        EXPECT_EQ(archive->GetFilesRead(), step.filesRead);
        EXPECT_EQ(EntryNames(*archive.Get()), step.entries);
        // Taking the log in each step empties it, so a line told in one step cannot satisfy the
        // next.
        EXPECT_EQ(TakeLog(), step.told ? Names{qpktest::EntryInfoFailedLine(kFile)} : Names{});
    }
}

// Data positions are a base plus an offset from the file; their sum must not
// wrap onto the start of the file.
TEST_F(QPKBrokenTest, DataPositionsDoNotWrap) {
    for (const int version : {2, 3}) {
        SCOPED_TRACE(version);
        CQPKWriter writer = FourEntries(version);
        // In 32 bits both sums would land at the start of the file.
        if (version == 2) {
            // 0xFFFFFFF0 + 0x20 is 0x100000010, which cut to 32 bits is 0x10: byte 16, well inside
            // the file. A wrapped sum would therefore load header bytes as the entry's data.
            writer.Options().dataBaseOverride = 0xFFFFFFF0u;
            writer.Entries()[2].offsetOverride = 0x20u;
        } else {
            // Adding 0xFFFFFFF8 in 32 bits is the same as subtracting 8, so a wrapped sum would
            // land 8 bytes before the data base.
            writer.Entries()[2].offsetOverride = 0xFFFFFFF8u;
        }
        WriteRaw(kFile, writer.Build());
        common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
        // Opening must succeed: positions are not judged while the table is read, only when an
        // entry is loaded.
        ASSERT_TRUE(archive->Open(kFile));
        EXPECT_TRUE(archive->Exists("bad"));
        EXPECT_EQ(LoadText(*archive.Get(), "bad"), "<null>");
        // A limit of one byte makes the smallest possible read, so the position alone has to be
        // the reason for refusing it.
        EXPECT_EQ(LoadText(*archive.Get(), "bad", 1), "<null>");
    }
}

// A name holding a 0 byte is stored, and found, as its part before the 0.
TEST_F(QPKBrokenTest, ANameEndsAtItsFirstZeroByte) {
    CQPKWriter writer;
    // The length 5 is passed explicitly, because a string made from the literal alone would
    // already stop at the 0 and the case would test nothing.
    writer.Add(std::string("ab\0cd", 5), "x");
    WriteRaw(kFile, writer.Build());
    common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
    ASSERT_TRUE(archive->Open(kFile));
    EXPECT_EQ(EntryNames(*archive.Get()), (Names{"ab"}));
    EXPECT_EQ(LoadText(*archive.Get(), "ab"), "x");
}

// A table is at most 16 times the archive file's size: a table of 2 MiB of
// zeros packs into a few kilobytes, and the last entry's data makes the file
// exactly a sixteenth of it, or one byte less.
TEST_F(QPKBrokenTest, ATableFollowsTheArchiveFileSize) {
    // 2 MiB are 2,097,152 bytes, so at a ratio of 16 the smallest file that may hold this table
    // has 131,072 bytes.
    const int64_t tableSize = int64_t(2) << 20;
    for (const int version : {2, 3}) {
        for (const int64_t shortBy : {0, 1}) {
            SCOPED_TRACE(std::to_string(version) + (shortBy ? " one byte short" : " at the bound"));
            CQPKWriter writer = FourEntries(version);
            std::string table = writer.BuildTable();
            table.resize(static_cast<size_t>(tableSize), '\0');
            // The table is fixed while the last entry still holds one byte. Its data can then grow
            // below without changing the table or its packed size.
            writer.Options().tableOverride = table;
            // Size of everything but the last entry's data. It stays the same for the second
            // Build, so data of fileSize - base bytes brings the file to exactly fileSize.
            const size_t base = writer.Build().size() - writer.Entries()[3].data.size();
            const int64_t fileSize = tableSize / qpkfactory::kMaxTableToFileRatio - shortBy;
            writer.Entries()[3].data = std::string(static_cast<size_t>(fileSize) - base, 'a');
            const std::string file = writer.Build();
            // Guards the arithmetic above: one byte off, and the test would no longer sit on the
            // bound.
            ASSERT_EQ(static_cast<int64_t>(file.size()), fileSize);
            WriteRaw(kFile, file);

            common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
            if (shortBy == 0) {
                EXPECT_TRUE(archive->Open(kFile));
                EXPECT_TRUE(TakeLog().empty());
                EXPECT_EQ(EntryNames(*archive.Get()), kAll);
                continue;
            }
            EXPECT_FALSE(archive->Open(kFile));
            // Both sizes are in KiB, rounded down: the table gives 2048, and the file of 131,071
            // bytes allows 2,097,136 bytes, shown as 2047.
            const std::string refused =
                common::Format(messages::Text(messages::Id::QPKTableTooLarge), int32_t(tableSize >> 10),
                               int32_t((fileSize * qpkfactory::kMaxTableToFileRatio) >> 10), std::string(kFile));
            // Two lines in this order: first the reason with its numbers, then the general line
            // for the step that failed, which differs between the versions.
            EXPECT_EQ(TakeLog(), (Names{refused, ExpectedLine(version == 2 ? EMessage::Header : EMessage::EntryInfo)}));
            EXPECT_TRUE(EntryNames(*archive.Get()).empty());
        }
    }
}

// A name is at most 4,096 bytes: the third entry's name at the bound is
// listed, one byte longer refuses the archive from that entry on.
TEST_F(QPKBrokenTest, ANameLongerThanAnyPathIsRefused) {
    const size_t bound = static_cast<size_t>(qpkfactory::kMaxEntryNameLength);
    for (const int version : {2, 3}) {
        for (const size_t length : {bound, bound + 1}) {
            SCOPED_TRACE(std::to_string(version) + " " + std::to_string(length));
            CQPKWriter writer = FourEntries(version);
            // Plain lower-case letters without a dot, so the listed form has the same length as
            // the stored name and Exists finds it unchanged.
            writer.Entries()[2].name = std::string(length, 'n');
            WriteArchive(kFile, writer);
            common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
            if (length == bound) {
                EXPECT_TRUE(archive->Open(kFile));
                EXPECT_TRUE(TakeLog().empty());
                EXPECT_TRUE(archive->Exists(std::string(length, 'n').c_str()));
                continue;
            }
            EXPECT_FALSE(archive->Open(kFile));
            // The message counts entries from 1, so the entry at index 2 is told as 3.
            const std::string refused = common::Format(messages::Text(messages::Id::QPKNameTooLong), int32_t(3),
                                                       qpkfactory::kMaxEntryNameLength, std::string(kFile));
            EXPECT_EQ(TakeLog(), (Names{refused, ExpectedLine(EMessage::EntryInfo)}));
            // Unlike a table that is too large, a name that is too long is met while entries are
            // being read, so the two before it stay listed.
            EXPECT_EQ(EntryNames(*archive.Get()), kFirstTwo);
        }
    }
}

}  // namespace
