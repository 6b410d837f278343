// The sound-info tables of a sound archive's "timemap_" members, read as the
// sound engine starts. An archive's table may list any number of entries over
// the same bytes, each read and parsed whole: one member of 2,000 rows (a
// real game's timemap holds a few thousand sounds) listed under a growing
// number of names, in an archive of the member and 16 bytes of table for
// each name, whose size the members read may not pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/strings.h"
#include "sound/sound_index.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/qpk/memory_archive.h"

namespace {

// Every entry found by a prefix a "timemap_" member holding the same bytes.
class CAliasedTimemaps final : public qpktools::CArchiveStandIn {
public:
    CAliasedTimemaps(std::string image, int count) : m_image(std::move(image)), m_count(count) {}

    IMemory* LoadEx(const char*, uint32_t) override { return new common::CIMemory(m_image.data(), m_image.size()); }
    IMemory* Load(const char* name) override { return LoadEx(name, 0); }
    bool Exists(const char*) override { return true; }
    std::vector<std::string> ListPrefix(const char*) override {
        std::vector<std::string> names;
        for (int n = 0; n < m_count; ++n) names.push_back("timemap_" + std::to_string(n));
        return names;
    }

private:
    std::string m_image;
    int m_count;
};

// Rows of distinct names, or all alike (which pack far smaller).
std::string TimemapOfRows(int32_t rows, bool alike = false) {
    using extools::SEXColumn;
    using extools::SEXValue;
    std::vector<std::vector<SEXValue>> cells;
    for (int32_t r = 0; r < rows; ++r)
        cells.push_back({SEXValue::String(alike ? std::string("se") : "se" + std::to_string(10000 + r)),
                         SEXValue::Int(2), SEXValue::Int(0), SEXValue::Int(alike ? 0 : r)});
    extools::CEXBinaryWriter writer;
    writer.Add("SoundInfo", SEXValue::Table({SEXColumn::Plain(3, "name"), SEXColumn::Plain(1, "group"),
                                             SEXColumn::Plain(1, "start"), SEXColumn::Plain(1, "end")},
                                            std::move(cells)));
    return writer.Build();
}

void BM_SoundInfoOfAliasedTimemapsGrowth(benchmark::State& state) {
    const std::string image = TimemapOfRows(2000);
    const auto count = int(state.range(0));
    for (auto _ : state) {
        murrin::CSoundIndex index;
        index.SetArchive(common::CInterfacePtr<IQPKFile>(new CAliasedTimemaps(image, count)),
                         image.size() + 16 * uint64_t(count), "benchSound.qpk");
        if (!index.LoadSoundInfo()) {
            state.SkipWithError("the timemaps did not read");
            return;
        }
    }
    state.counters["member_bytes"] = double(image.size());
    state.SetComplexityN(count);
}
BENCHMARK(BM_SoundInfoOfAliasedTimemapsGrowth)
    ->RangeMultiplier(4)
    ->Range(1, 256)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Members that do not overlap, each a small packed image that unpacks to
// what one image may make at its most, in an archive of exactly their bytes
// and 64 bytes of table each: what the size bound on the members read lets
// through. A 1 MB archive holds about 7,000 members of empty rows, 48 of
// alike rows or 16 of a long string.
void RunMembersAtTheirMost(benchmark::State& state, const std::string& image) {
    const auto count = int(state.range(0));
    for (auto _ : state) {
        murrin::CSoundIndex index;
        index.SetArchive(common::CInterfacePtr<IQPKFile>(new CAliasedTimemaps(image, count)),
                         (image.size() + 64) * uint64_t(count), "benchSound.qpk");
        benchmark::DoNotOptimize(index.LoadSoundInfo());
    }
    state.counters["member_bytes"] = double(image.size());
    state.SetComplexityN(count);
}

// 209,000 alike rows: the object budget (about 20 KB packed).
void BM_SoundInfoOfDenseTimemapsGrowth(benchmark::State& state) {
    static const std::string image = TimemapOfRows(209000, true);
    RunMembersAtTheirMost(state, image);
}
BENCHMARK(BM_SoundInfoOfDenseTimemapsGrowth)->RangeMultiplier(4)->Range(1, 16)->Unit(benchmark::kMillisecond)->Iterations(1);

// A table of a million rows that hold no cells and take no bytes (about
// 100 bytes packed).
void BM_SoundInfoOfEmptyRowTimemapsGrowth(benchmark::State& state) {
    static const std::string image = [] {
        using extools::SEXColumn;
        using extools::SEXValue;
        SEXValue table = SEXValue::Table({SEXColumn::Plain(3, "name"), SEXColumn::Plain(1, "group"),
                                          SEXColumn::Plain(1, "start"), SEXColumn::Plain(1, "end")},
                                         {});
        table.rowCountOverride = 1000000;
        table.cellCountOverride = 0;
        extools::CEXBinaryWriter writer;
        writer.Add("SoundInfo", std::move(table));
        return writer.Build();
    }();
    RunMembersAtTheirMost(state, image);
}
BENCHMARK(BM_SoundInfoOfEmptyRowTimemapsGrowth)->RangeMultiplier(4)->Range(1, 16)->Unit(benchmark::kMillisecond)->Iterations(1);

// One string of 63 MiB: nearly the body budget (about 64 KB packed).
void BM_SoundInfoOfLongStringTimemapsGrowth(benchmark::State& state) {
    static const std::string image = [] {
        extools::CEXBinaryWriter writer;
        writer.Add("Long", extools::SEXValue::String(std::string(63u << 20, 'a')));
        return writer.Build();
    }();
    RunMembersAtTheirMost(state, image);
}
BENCHMARK(BM_SoundInfoOfLongStringTimemapsGrowth)->RangeMultiplier(4)->Range(1, 16)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
