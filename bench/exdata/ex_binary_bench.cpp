// What an EX image at the object budget costs to load, in the two shapes the
// memory tests bound: millions of array elements, and a million definitions
// (each also entered in the name map). The image one object over the budget
// is refused before its objects are made. And how loading a table grows with
// its columns, each of which looks its name up among those before it.
#include <benchmark/benchmark.h>

#include <string>

#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_reader.h"
#include "tools/ex/ex_limit_images.h"

namespace {

using exfile::kMaxCreatedObjects;

// One array record: its definition (two objects), its array (one) and its
// elements.
const std::string& ArrayImage(int64_t objects) {
    static std::string images[2];
    std::string& image = images[objects > kMaxCreatedObjects ? 1 : 0];
    if (image.empty())
        image = extools::WriterOfBody(extools::IntArrayRecord("a", static_cast<int32_t>(objects - 3)), 1).Build();
    return image;
}

const std::string& DefinitionsImage() {
    static const std::string image = [] {
        const auto count = static_cast<int32_t>(kMaxCreatedObjects / 2);
        return extools::WriterOfBody(extools::IntRecords("d", count), count).Build();
    }();
    return image;
}

void LoadImageLoop(benchmark::State& state, const std::string& image, bool expected) {
    for (auto _ : state) {
        auto* reader = new exfile::CEXReader();
        const common::CInterfacePtr<IEXReader> holder(reader);
        if (reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(), reader->GetDefinitions()) != expected)
            state.SkipWithError("unexpected load result");
    }
    state.counters["image_bytes"] = static_cast<double>(image.size());
}

void BM_EXLoadArrayAtTheObjectBudget(benchmark::State& state) {
    LoadImageLoop(state, ArrayImage(kMaxCreatedObjects), true);
}
BENCHMARK(BM_EXLoadArrayAtTheObjectBudget)->Unit(benchmark::kMillisecond);

void BM_EXLoadDefinitionsAtTheObjectBudget(benchmark::State& state) {
    LoadImageLoop(state, DefinitionsImage(), true);
}
BENCHMARK(BM_EXLoadDefinitionsAtTheObjectBudget)->Unit(benchmark::kMillisecond);

void BM_EXRefuseArrayOneOverTheObjectBudget(benchmark::State& state) {
    LoadImageLoop(state, ArrayImage(kMaxCreatedObjects + 1), false);
}
BENCHMARK(BM_EXRefuseArrayOneOverTheObjectBudget)->Unit(benchmark::kMillisecond);

// A table of n int columns of distinct names and no rows; image_bytes is the
// file as stored.
void BM_EXTableColumnsGrowth(benchmark::State& state) {
    const auto columns = static_cast<int32_t>(state.range(0));
    const std::string image = extools::WriterOfBody(extools::ColumnTableRecord("t", columns), 1).Build();
    LoadImageLoop(state, image, true);
}
BENCHMARK(BM_EXTableColumnsGrowth)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(65536)
    ->Arg(262144)
    ->Arg(kMaxCreatedObjects - 3)
    ->Unit(benchmark::kMillisecond);

// A table of n rows whose keys are all one: the load is refused, and the log
// it writes (log_bytes) holds a few of its cells and one line counting the
// rest, whatever n.
void BM_EXTableOfDuplicateKeysGrowth(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(state.range(0));
    const std::string image = extools::WriterOfBody(extools::KeyedTableRecord("t", rows), 1).Build();
    size_t logBytes = 0;
    for (auto _ : state) {
        auto* reader = new exfile::CEXReader();
        const common::CInterfacePtr<IEXReader> holder(reader);
        if (reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(), reader->GetDefinitions()))
            state.SkipWithError("a table of duplicate keys loaded");
        logBytes = reader->GetAnalyser().TakeLog().size();
    }
    state.counters["image_bytes"] = static_cast<double>(image.size());
    state.counters["log_bytes"] = static_cast<double>(logBytes);
}
BENCHMARK(BM_EXTableOfDuplicateKeysGrowth)->Arg(1 << 17)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
