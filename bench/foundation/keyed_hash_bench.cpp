// Names chosen to collide: names whose standard string hashes fall in one
// bucket of the table they fill (a hostile archive's entries, a code file's
// names), inserted then each found, under the standard hash and under the
// keyed hash the runtime's tables of names use. The names are found before
// the timing. And what the keyed hash costs against the standard one for
// ordinary names of 8 to 64 bytes: the lookups of the archives' and the
// script machine's tables are on hot paths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/keyed_hash.h"
#include "tools/qpk/colliding_names.h"

namespace {

// The bucket count a table reserved for `count` names has, and names of
// that count all in one of its buckets under the standard hash.
const std::vector<std::string>& CollidingNames(size_t count) {
    static std::map<size_t, std::vector<std::string>> made;
    auto [at, isNew] = made.try_emplace(count);
    if (isNew) {
        std::unordered_set<std::string> probe;
        probe.reserve(count);
        at->second = qpktools::NamesInOneStandardBucket(count, probe.bucket_count());
    }
    return at->second;
}

template <class Set>
void InsertAndFind(benchmark::State& state) {
    const std::vector<std::string>& names = CollidingNames(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Set set;
        set.reserve(names.size());
        for (const std::string& name : names) set.insert(name);
        size_t found = 0;
        for (const std::string& name : names) found += set.count(name);
        benchmark::DoNotOptimize(found);
    }
    state.counters["names"] = static_cast<double>(names.size());
}

void BM_CollidingNamesStandardHash(benchmark::State& state) { InsertAndFind<std::unordered_set<std::string>>(state); }
BENCHMARK(BM_CollidingNamesStandardHash)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_CollidingNamesKeyedHash(benchmark::State& state) { InsertAndFind<common::NameSet>(state); }
BENCHMARK(BM_CollidingNamesKeyedHash)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 1,024 ordinary names of the given length, like archive paths.
std::vector<std::string> OrdinaryNames(size_t length) {
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) {
        std::string name = "cg\\ev" + std::to_string(i % 97) + "\\Image_" + std::to_string(i) + ".png";
        while (name.size() < length) name += name;
        name.resize(length);
        names.push_back(std::move(name));
    }
    return names;
}

template <class Hash>
void HashOrdinaryNames(benchmark::State& state) {
    const std::vector<std::string> names = OrdinaryNames(static_cast<size_t>(state.range(0)));
    const Hash hash;
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(hash(std::string_view(name)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_OrdinaryNameStandardHash(benchmark::State& state) {
    HashOrdinaryNames<std::hash<std::string_view>>(state);
}
BENCHMARK(BM_OrdinaryNameStandardHash)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

void BM_OrdinaryNameKeyedHash(benchmark::State& state) { HashOrdinaryNames<common::SKeyedNameHash>(state); }
BENCHMARK(BM_OrdinaryNameKeyedHash)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

// A lookup of an ordinary name present in a table of 100,000, as an
// archive's entry lookup is.
template <class Set>
void FindOrdinaryNames(benchmark::State& state) {
    const std::vector<std::string> names = OrdinaryNames(static_cast<size_t>(state.range(0)));
    Set set;
    for (int i = 0; i < 100000; ++i) set.insert(std::to_string(i) + names[static_cast<size_t>(i) % names.size()]);
    for (const std::string& name : names) set.insert(name);
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& name : names) found += set.count(name);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_OrdinaryNameFindStandardHash(benchmark::State& state) {
    FindOrdinaryNames<std::unordered_set<std::string>>(state);
}
BENCHMARK(BM_OrdinaryNameFindStandardHash)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

void BM_OrdinaryNameFindKeyedHash(benchmark::State& state) { FindOrdinaryNames<common::NameSet>(state); }
BENCHMARK(BM_OrdinaryNameFindKeyedHash)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

}  // namespace
