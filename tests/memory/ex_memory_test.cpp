// What an EX image costs to load at the object budget: images that fill it
// exactly load within the bound the budget promises, and the first object
// beyond it refuses the image, counted over all its records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "alloc_meter.h"
#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_reader.h"
#include "exdata/ex_text_analyser.h"
#include "foundation/strings.h"
#include "support/fake_main_system.h"
#include "tools/ex/ex_limit_images.h"

namespace {

using exfile::kMaxCreatedObjects;
using testsupport::Cp;

using allocmeter::kMiB;
// What a hostile file may cost: 256 MB.
constexpr size_t kBound = 256'000'000;

struct SLoad {
    bool ok = false;
    int values = 0;
    std::string log;
    size_t peak = 0;
};

// Loads the image into a new reader and asks its trees by position; the
// peak covers the reader's life.
SLoad LoadMetered(const std::string& image) {
    SLoad result;
    allocmeter::CPeakMeter meter;
    {
        auto* reader = new exfile::CEXReader();
        const common::CInterfacePtr<IEXReader> holder(reader);
        result.ok = reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(), reader->GetDefinitions());
        result.values = reader->GetValueCount();
        // A walk by position makes the indexes it goes through: they are
        // part of what a loaded file may cost.
        common::CStringWrapper name;
        for (int n = 0; n < reader->GetTreeCount(); ++n)
            if (reader->GetTreeName(&name, n))
                if (IEXTreeReader* tree = reader->Find(name.GetString())) tree->GetValueName(&name, tree->GetTreeCount());
        result.log = reader->GetAnalyser().GetLog().GetText();
    }
    result.peak = meter.PeakBytes();
    return result;
}

// Two records of one array each; each costs its definition (two), its array
// (one) and its elements.
std::string TwoArrays(int32_t first, int32_t second) {
    return extools::WriterOfBody(extools::IntArrayRecord("a", first) + extools::IntArrayRecord("b", second), 2)
        .Build();
}

TEST(EXMemory, ArraysFillingTheBudgetLoadAndOneElementMoreIsRefusedUnmade) {
    // The first record takes four objects; the second alone would fit the
    // budget even with one element more.
    const auto filling = static_cast<int32_t>(kMaxCreatedObjects - 7);

    const SLoad full = LoadMetered(TwoArrays(1, filling));
    EXPECT_TRUE(full.ok) << full.log;
    EXPECT_EQ(full.values, 2);
    EXPECT_LE(full.peak, kBound) << full.peak / kMiB << " MiB";
    std::printf("objects filling the budget as array elements: %zu MiB\n", full.peak / kMiB);

    const SLoad over = LoadMetered(TwoArrays(1, filling + 1));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.log, Cp("外部定義バイナリ文件の解析に失敗しました。\n外部定義文件\n数据读取失败。【b】\n"));
    // No more than the body: none of its elements was made.
    EXPECT_LE(over.peak, static_cast<size_t>(exfile::kMaxUnpackedSize)) << over.peak / kMiB << " MiB";
}

TEST(EXMemory, EveryKindOfObjectFillingTheBudgetLoadsWithinTheRule) {
    const auto budget = static_cast<int32_t>(kMaxCreatedObjects);
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        // Two objects a definition.
        {"definitions", extools::WriterOfBody(extools::IntRecords("d", budget / 2), budget / 2).Build()},
        // The definition (two), the table (one), then a row and its cell each.
        {"table rows of one cell", extools::WriterOfBody(extools::IntTableRecord("t", (budget - 3) / 2, 1), 1).Build()},
        // The definition, the tree, then one node each.
        {"tree nodes", extools::WriterOfBody(extools::BareTreeRecord("n", budget - 3), 1).Build()},
        // The definition, the table, then a column each, with its entry in
        // the table's index of column names.
        {"table columns", extools::WriterOfBody(extools::ColumnTableRecord("c", budget - 3), 1).Build()},
    };
    for (const auto& c : cases) {
        const SLoad full = LoadMetered(c.image);
        EXPECT_TRUE(full.ok) << c.what << ": " << full.log;
        EXPECT_LE(full.peak, kBound) << c.what << ": " << full.peak / kMiB << " MiB";
        std::printf("%s filling the budget: %zu MiB from %zu bytes\n", c.what, full.peak / kMiB, c.image.size());
    }
}

// A text's cells taken from column defaults, loaded as the runtime loads a
// text source; the peak covers the reader's life.
SLoad LoadTextMetered(const std::string& text) {
    SLoad result;
    allocmeter::CPeakMeter meter;
    {
        auto* reader = new exfile::CEXReader();
        const common::CInterfacePtr<IEXReader> holder(reader);
        result.ok = reader->GetAnalyser().LoadTextMemory(text.data(), text.size(), reader->GetDefinitions(), nullptr);
        result.values = reader->GetValueCount();
        result.log = reader->GetAnalyser().GetLog().GetText();
    }
    result.peak = meter.PeakBytes();
    return result;
}

// A table of a key and `columns` more, each with a default (ints, or one
// string), of `rows` rows that give only their key.
std::string DefaultsTable(int columns, int rows, const std::string& wide) {
    std::string text = "T(key int k";
    for (int c = 0; c < columns; ++c) {
        const std::string name = "c" + std::to_string(c);
        text += wide.empty() ? ", int " + name + " = 7" : ", string " + name + " = \"" + wide + "\"";
    }
    text += ") {\n";
    for (int r = 0; r < rows; ++r) text += std::to_string(r) + "\n";
    return text + "}\n";
}

TEST(EXMemory, TextCellsFromDefaultsFillingTheirBudgetLoadWithinTheRuleAndOneMoreIsRefused) {
    const std::string wide(65536, 'w');
    const int64_t intCells = exfile::kMaxDefaultCellBytes / exfile::kDefaultCellCharge;
    const int64_t wideCells = exfile::kMaxDefaultCellBytes / (exfile::kDefaultCellCharge + int64_t(wide.size()) + 17);
    // 25 columns divide the int cells the budget holds.
    ASSERT_EQ(intCells % 25, 0);
    const struct {
        const char* what;
        std::string text;
        bool ok;
    } cases[] = {
        {"int cells filling the budget", DefaultsTable(25, static_cast<int>(intCells / 25), ""), true},
        {"one row of int cells more", DefaultsTable(25, static_cast<int>(intCells / 25) + 1, ""), false},
        {"string cells filling the budget", DefaultsTable(1, static_cast<int>(wideCells), wide), true},
        {"one string cell more", DefaultsTable(1, static_cast<int>(wideCells) + 1, wide), false},
    };
    for (const auto& c : cases) {
        const SLoad load = LoadTextMetered(c.text);
        EXPECT_EQ(load.ok, c.ok) << c.what << ": " << load.log.substr(0, 300);
        EXPECT_LE(load.peak, kBound) << c.what << ": " << load.peak / kMiB << " MiB";
        std::printf("%s: %zu MiB from %zu bytes\n", c.what, load.peak / kMiB, c.text.size());
    }
}

}  // namespace
