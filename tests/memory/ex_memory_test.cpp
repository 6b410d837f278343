// What an EX image costs to load at the object budget: images that fill it
// exactly load within the bound the budget promises, and the first object
// beyond it refuses the image, counted over all its records.
#include <gtest/gtest.h>

#include <string>

#include "alloc_meter.h"
#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_reader.h"
#include "support/fake_main_system.h"
#include "tools/ex/ex_limit_images.h"

namespace {

using exfile::kMaxCreatedObjects;
using testsupport::Cp;

using allocmeter::kMiB;
// The body at its cap and at most 192 bytes per object.
constexpr size_t kBound = exfile::kMaxUnpackedSize + kMaxCreatedObjects * 192;

struct SLoad {
    bool ok = false;
    int values = 0;
    std::string log;
    size_t peak = 0;
};

// Loads the image into a new reader; the peak covers the reader's life.
SLoad LoadMetered(const std::string& image) {
    SLoad result;
    allocmeter::CPeakMeter meter;
    {
        auto* reader = new exfile::CEXReader();
        const common::CInterfacePtr<IEXReader> holder(reader);
        result.ok = reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(), reader->GetDefinitions());
        result.values = reader->GetValueCount();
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

    const SLoad over = LoadMetered(TwoArrays(1, filling + 1));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.log, Cp("外部定義バイナリ文件の解析に失敗しました。\n外部定義文件\n数据读取失败。【b】\n"));
    // No more than the body: none of its elements was made.
    EXPECT_LE(over.peak, static_cast<size_t>(exfile::kMaxUnpackedSize)) << over.peak / kMiB << " MiB";
}

TEST(EXMemory, DefinitionsFillingTheBudgetLoadWithinTheBound) {
    const auto count = static_cast<int32_t>(kMaxCreatedObjects / 2);
    const SLoad full = LoadMetered(extools::WriterOfBody(extools::IntRecords("d", count), count).Build());
    EXPECT_TRUE(full.ok) << full.log;
    EXPECT_EQ(full.values, count);
    EXPECT_LE(full.peak, kBound) << full.peak / kMiB << " MiB";
}

}  // namespace
