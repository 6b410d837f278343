// The registry of numbered components: a look-up by number, from the block
// the one-entry cache holds (goal: no slower than the reference) and from
// another block (goal: at most twice the reference), beside the reference,
// a std::unordered_map<int32_t, std::shared_ptr<...>>::find that copies the
// found pointer out; creating 100,000 components with dense numbers (goal:
// at most 100 ms and 2 KiB of memory a component, with the placeholder
// views); and the component set image of 5,000 components with test views,
// saved and loaded (goal: at most 20 ms each).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "tools/parts/test_views.h"

namespace {

void SetUpRegistryBenchView() {
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(1280, 720); };
    partsengine::SetPartsEngineHost(host);
}

// Numbers within one block, in an order the prefetcher cannot guess.
std::vector<int32_t> BlockNumbers(int32_t count) {
    std::vector<int32_t> numbers;
    uint32_t x = 12345;
    for (int32_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        numbers.push_back(1 + int32_t((x >> 8) % 9999));
    }
    return numbers;
}

// Numbers spread over 64 blocks: each look-up leaves the cached block.
std::vector<int32_t> SpreadNumbers(int32_t count) {
    std::vector<int32_t> numbers;
    uint32_t x = 777;
    for (int32_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        numbers.push_back(int32_t(((x >> 8) % 64) * 10000 + 1 + (x >> 20) % 1000));
    }
    return numbers;
}

struct SRegistryBench {
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(nullptr, nullptr);
    std::unordered_map<int32_t, std::shared_ptr<partsengine::CGUIComponent>> reference;

    explicit SRegistryBench(const std::vector<int32_t>& numbers) {
        SetUpRegistryBenchView();
        for (const int32_t n : numbers) reference.emplace(n, map->GetOrCreateComponent(n));
    }
};

template <bool Spread>
void BM_FindComponent(benchmark::State& state) {
    const std::vector<int32_t> numbers = Spread ? SpreadNumbers(4096) : BlockNumbers(4096);
    SRegistryBench bench(numbers);
    // The cache holds the block of the last component made.
    bench.map->GetOrCreateComponent(Spread ? 640001 : 5);
    size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<partsengine::CGUIComponent> found = bench.map->FindComponent(numbers[i++ & 4095]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK_TEMPLATE(BM_FindComponent, false)->Name("BM_FindComponent/cached_block");
BENCHMARK_TEMPLATE(BM_FindComponent, true)->Name("BM_FindComponent/other_block");

template <bool Spread>
void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<int32_t> numbers = Spread ? SpreadNumbers(4096) : BlockNumbers(4096);
    SRegistryBench bench(numbers);
    size_t i = 0;
    for (auto _ : state) {
        const auto at = bench.reference.find(numbers[i++ & 4095]);
        std::shared_ptr<partsengine::CGUIComponent> found = at == bench.reference.end() ? nullptr : at->second;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, false)->Name("BM_UnorderedMapFind/reference_same_numbers");
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, true)->Name("BM_UnorderedMapFind/reference_spread_numbers");

// 100,000 components with dense numbers, made and released. The first
// round meets fresh memory, whose first touch costs a page fault a page
// (on some virtual machines tens of microseconds each): it is timed apart,
// and the heap keeps the memory for the timed rounds, which show the
// engine's own cost. BM_TouchFreshMemory gives the page faults alone.
double CreateComponentsMilliseconds(double* bytesPerComponent) {
    auto map = std::make_unique<partsengine::CPartsListMap>(nullptr, nullptr);
    const size_t before = mallinfo2().uordblks;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t n = 1; n <= 100000; ++n) benchmark::DoNotOptimize(map->CreateComponent(n));
    const auto end = std::chrono::steady_clock::now();
    if (bytesPerComponent) *bytesPerComponent = double(mallinfo2().uordblks - before) / 100000.0;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void BM_Create100000Components(benchmark::State& state) {
    SetUpRegistryBenchView();
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    double bytesPerComponent = 0.0;
    const double coldMilliseconds = CreateComponentsMilliseconds(&bytesPerComponent);
    for (auto _ : state) state.SetIterationTime(CreateComponentsMilliseconds(nullptr) / 1000.0);
    state.counters["bytes_per_component"] = bytesPerComponent;
    state.counters["first_round_ms"] = coldMilliseconds;
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
}
BENCHMARK(BM_Create100000Components)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference for the first round: touching as many fresh bytes as
// 100,000 components take.
void BM_TouchFreshMemory(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * 100000;
    for (auto _ : state) {
        auto* block = static_cast<char*>(std::malloc(bytes));
        for (size_t at = 0; at < bytes; at += 4096) block[at] = 1;
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_TouchFreshMemory)->Arg(1440)->Unit(benchmark::kMillisecond)->Iterations(3);

// 5,000 components under one root, each with a test view and a record. The
// heap keeps its memory between rounds (the megabyte of an image included),
// so that the rounds time the engine, not the first touch of fresh pages.
std::unique_ptr<partsengine::CPartsListMap> MakeSetToSave() {
    SetUpRegistryBenchView();
    mallopt(M_MMAP_THRESHOLD, 1 << 28);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    partstools::RegisterTestViewsForAllTypes();
    auto map = std::make_unique<partsengine::CPartsListMap>(nullptr, nullptr);
    const auto root = map->GetOrCreateComponent(1);
    for (int32_t n = 2; n <= 5000; ++n) {
        root->AttachChild(n);
        root->GetModel().AddChild(n);
        map->FindComponent(n)->ViewAs<partstools::CTestView>()->label = "part";
    }
    return map;
}

void BM_SaveComponentSet5000(benchmark::State& state) {
    const auto map = MakeSetToSave();
    size_t bytes = 0;
    for (auto _ : state) {
        fileimage::CFileImageMaker image;
        map->SaveFiltered(image);
        bytes = image.GetSize();
        benchmark::DoNotOptimize(image.GetData());
    }
    state.counters["image_bytes"] = double(bytes);
    partsengine::ResetViewTypes();
}
BENCHMARK(BM_SaveComponentSet5000)->Unit(benchmark::kMillisecond);

void BM_LoadComponentSet5000(benchmark::State& state) {
    fileimage::CFileImageMaker image;
    MakeSetToSave()->SaveFiltered(image);
    partstools::RegisterTestViewsForAllTypes();
    partsengine::CPartsListMap map(nullptr, nullptr);
    for (auto _ : state) {
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        benchmark::DoNotOptimize(map.Load(partsengine::kGUIDataVersion, reader));
    }
    partsengine::ResetViewTypes();
}
BENCHMARK(BM_LoadComponentSet5000)->Unit(benchmark::kMillisecond);

}  // namespace
