// The address-sorted position table answers exactly what the file-by-file
// search of the line tables answers: the earlier file, then the earlier
// line, also where ranges overlap, run backwards or sit at the top of the
// unsigned address space.
#include "debugger/debugfile/position_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "debugger/debugfile/debug_records.h"

namespace {

using debugfile::CLineTable;
using debugfile::CPositionTable;

void Scan(const std::vector<CLineTable>& tables, int32_t address, int32_t& file, int32_t& line) {
    file = -1;
    line = -1;
    for (size_t f = 0; f < tables.size() && line < 0; ++f) {
        line = tables[f].FindLine(address);
        if (line >= 0) file = static_cast<int32_t>(f);
    }
}

void ExpectSameAnswers(const std::vector<CLineTable>& tables, const std::vector<int32_t>& addresses) {
    std::vector<const CLineTable*> pointers;
    for (const CLineTable& table : tables) pointers.push_back(&table);
    CPositionTable positions;
    positions.Build(pointers);
    for (const int32_t address : addresses) {
        int32_t expectedFile = 0, expectedLine = 0, file = 0, line = 0;
        Scan(tables, address, expectedFile, expectedLine);
        positions.Find(address, file, line);
        ASSERT_EQ(file, expectedFile) << address;
        ASSERT_EQ(line, expectedLine) << address;
    }
}

TEST(PositionTable, AnswersAsTheFileByFileSearch) {
    const std::vector<CLineTable> tables = {
        CLineTable({10, -1, 20, 30, 25, 40}),
        // Overlaps the first file: the first file keeps 10..40.
        CLineTable({0, 15, 35, 50}),
        CLineTable({-1, -1}),
        CLineTable({60, 60, 70}),
        // The top of the unsigned space: negative numbers are large.
        CLineTable({-100, -10, -1, -5}),
        CLineTable(std::vector<int32_t>{}),
    };
    std::vector<int32_t> addresses;
    for (int32_t a = -5; a < 80; ++a) addresses.push_back(a);
    for (int32_t a = -120; a < 0; ++a) addresses.push_back(a);
    addresses.push_back(INT32_MAX);
    addresses.push_back(INT32_MIN);
    ExpectSameAnswers(tables, addresses);
}

TEST(PositionTable, RandomTablesAnswerAsTheSearch) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<CLineTable> tables;
        const int files = static_cast<int>(random() % 6);
        for (int f = 0; f < files; ++f) {
            std::vector<int32_t> entries;
            const int lines = static_cast<int>(random() % 12);
            for (int l = 0; l < lines; ++l)
                entries.push_back(random() % 5 == 0 ? -1 : static_cast<int32_t>(random() % 200));
            tables.emplace_back(entries);
        }
        std::vector<int32_t> addresses;
        for (int32_t a = -2; a < 202; ++a) addresses.push_back(a);
        ExpectSameAnswers(tables, addresses);
    }
}

TEST(PositionTable, ManyOverlappingRangesStayFewSegments) {
    // Every file covers the same space: the first owns it all.
    std::vector<CLineTable> tables;
    for (int f = 0; f < 2000; ++f) tables.emplace_back(std::vector<int32_t>{0, 1000000});
    std::vector<const CLineTable*> pointers;
    for (const CLineTable& table : tables) pointers.push_back(&table);
    CPositionTable positions;
    positions.Build(pointers);
    EXPECT_EQ(positions.GetSegmentCount(), 1u);
}

}  // namespace
