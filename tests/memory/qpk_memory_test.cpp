// What an archive costs to open at the entry-table cap: a stored entry count
// reserves nothing the table does not hold, and the table that gives the most
// entries stays within the bound the cap promises (under 7 times the cap).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "alloc_meter.h"
#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_limit_tables.h"
#include "tools/qpk/qpk_writer.h"

namespace {

using qpkfactory::kMaxTableSize;

using allocmeter::kMiB;

class QPKMemory : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(m_dir.InternalPath());
    }
    void TearDown() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    struct SOpened {
        bool ok = false;
        int entries = 0;
        size_t peak = 0;
    };

    // Opens the archive into a new object; the peak covers the object's
    // life, its entries included.
    SOpened Open(const qpktools::CQPKWriter& writer) {
        m_dir.WriteFile("a.qpk", writer.Build());
        SOpened result;
        allocmeter::CPeakMeter meter;
        {
            common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
            result.ok = archive->Open("a.qpk");
            result.entries = archive->GetEntryCount();
        }
        result.peak = meter.PeakBytes();
        return result;
    }

    testsupport::CTempDir m_dir;
    std::string m_oldGameFolder;
};

TEST_F(QPKMemory, AHugeEntryCountReservesNothingTheTableDoesNotHold) {
    // A table at the cap whose first entry is already broken.
    qpktools::CQPKWriter writer;
    writer.Options().version = 2;
    writer.Options().entryCountOverride = INT32_MAX;
    std::string table(static_cast<size_t>(kMaxTableSize), '\0');
    table[0] = table[1] = table[2] = table[3] = '\xFF';  // name length -1
    writer.Options().tableOverride = table;
    // Data enough for a table at the cap.
    writer.Add("pad", std::string(static_cast<size_t>(kMaxTableSize / qpkfactory::kMaxTableToFileRatio), 'p'));

    const SOpened opened = Open(writer);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.entries, 0);
    // The table, its packed form and the reader's own bits.
    EXPECT_LE(opened.peak, static_cast<size_t>(kMaxTableSize) + kMiB) << opened.peak / kMiB << " MiB";
}

// One entry whose name fills a table: from a file of 65 KB it is refused by
// the table's size, from one large enough for the table by the name's
// length, in either case before the name is copied.
TEST_F(QPKMemory, ANameFillingTheTableIsRefusedBeforeItIsCopied) {
    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "a file of 4 MiB" : "a file of 65 KB");
        const size_t tableSize = static_cast<size_t>(kMaxTableSize) - kMiB;
        const size_t field = tableSize - 8 - 16;
        std::string table(tableSize, 'n');
        for (int i = 0; i < 4; ++i) {
            table[static_cast<size_t>(i)] = static_cast<char>(field >> (8 * i));
            table[static_cast<size_t>(4 + i)] = static_cast<char>(field >> (8 * i));
        }
        table.replace(8 + field, 16, std::string(16, '\0'));
        qpktools::CQPKWriter writer;
        writer.Options().version = 2;
        writer.Options().entryCountOverride = 1;
        writer.Options().tableOverride = table;
        if (padded) writer.Add("pad", std::string(static_cast<size_t>(4 * kMiB), 'p'));

        const SOpened opened = Open(writer);
        EXPECT_FALSE(opened.ok);
        EXPECT_LE(opened.peak, padded ? tableSize + kMiB : kMiB) << opened.peak / kMiB << " MiB";
    }
}

TEST_F(QPKMemory, TheMostEntriesATableAtTheCapHoldsStayWithinTheBound) {
    qpktools::CQPKWriter writer;
    writer.Options().version = 2;
    int32_t count = 0;
    writer.Options().tableOverride = qpktools::DistinctNamesTableV2(static_cast<size_t>(kMaxTableSize), count);
    writer.Options().entryCountOverride = count;

    const SOpened opened = Open(writer);
    EXPECT_TRUE(opened.ok);
    EXPECT_EQ(opened.entries, count);
    EXPECT_GT(count, 2400000);
    EXPECT_LE(opened.peak, 7 * static_cast<size_t>(kMaxTableSize)) << opened.peak / kMiB << " MiB";
}

}  // namespace
