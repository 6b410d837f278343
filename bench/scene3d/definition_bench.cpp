// The 3D definition store's compiled members, read as the resource store
// opens: an archive may list any number of definition entries, each a small
// packed EX image that unpacks to what one image may make at its most (a
// table of a million rows that hold no cells, about 100 bytes), and the store
// keeps every one it reads. A 1 MB archive lists about 7,000 of them; here
// the archive is their bytes and 64 bytes of table each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/imemory.h"
#include "foundation/strings.h"
#include "scene3d/data/definition_store.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/qpk/memory_archive.h"

namespace {

// Lists `count` definition entries under folders of their own, each one's
// compiled member the same image.
class CListedDefinitions final : public qpktools::CArchiveStandIn {
public:
    CListedDefinitions(std::string image, int count) : m_image(std::move(image)), m_count(count) {}

    IMemory* LoadEx(const char*, uint32_t) override { return new common::CIMemory(m_image.data(), m_image.size()); }
    IMemory* Load(const char* name) override { return LoadEx(name, 0); }
    bool Exists(const char*) override { return true; }
    int GetEntryCount() override { return m_count; }
    void GetEntryName(IString* out, int n) override {
        if (out) out->SetString(("m" + std::to_string(n) + "\\d.txtex").c_str());
    }

private:
    std::string m_image;
    int m_count;
};

std::string EmptyRowsImage(int32_t rows) {
    extools::SEXValue table = extools::SEXValue::Table({extools::SEXColumn::Plain(1, "a")}, {});
    table.rowCountOverride = rows;
    table.cellCountOverride = 0;
    extools::CEXBinaryWriter writer;
    writer.Add("Rows", std::move(table));
    return writer.Build();
}

void BM_DefinitionStoreOfEmptyRowMembersGrowth(benchmark::State& state) {
    static const std::string image = EmptyRowsImage(1000000);
    const auto count = int(state.range(0));
    for (auto _ : state) {
        common::CInterfacePtr<IQPKFile> archive(new CListedDefinitions(image, count));
        auto store = std::make_unique<varrowengine::CDefinitionStore>(archive.Get(), std::string(),
                                                                     (image.size() + 64) * uint64_t(count));
        benchmark::DoNotOptimize(store->GetMainReader());
    }
    state.counters["member_bytes"] = double(image.size());
    state.SetComplexityN(count);
}
BENCHMARK(BM_DefinitionStoreOfEmptyRowMembersGrowth)
    ->RangeMultiplier(4)
    ->Range(1, 16)
    ->Unit(benchmark::kMillisecond);

}  // namespace
