// The script heap's hot paths: temporary strings (make a page from a text,
// read it back into a std::string as the instructions do, release it), page
// churn across the kinds, and the whole-heap image. Steady-state page
// creation must not allocate: every benchmark reports the heap allocations
// it made per iteration, next to a plain malloc/free pair and memcpy as the
// references.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/ain_file.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/obj_type.h"

// Counting every heap allocation of the process: glibc lets a program
// replace malloc and friends and still reach its own through __libc_*.
#if defined(__GLIBC__)
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}

static uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
#else
static uint64_t AllocationCount() { return 0; }
#endif

namespace {

using namespace vant3vm;

// Heap allocations per iteration of the loop it brackets.
class CAllocationMeter {
public:
    explicit CAllocationMeter(benchmark::State& state) : m_state(state), m_start(AllocationCount()) {}
    ~CAllocationMeter() {
        m_state.counters["allocs/iter"] =
            benchmark::Counter(static_cast<double>(AllocationCount() - m_start), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& m_state;
    uint64_t m_start;
};

// A code file with one small struct, current while it lives.
struct SWorld {
    SWorld() {
        SStruct record;
        record.name = "P";
        for (const char* name : {"x", "y", "z"}) {
            SVariable member;
            member.name = name;
            member.type = CObjType(kTypeInt);
            record.members.push_back(member);
        }
        file.structs.push_back(record);
        file.structsByName["P"] = 0;
        SFunction function;
        function.name = "f";
        for (const char* name : {"a", "b", "c", "d"}) {
            SVariable variable;
            variable.name = name;
            variable.type = CObjType(kTypeInt);
            function.variables.push_back(variable);
        }
        function.variableCount = 4;
        file.functions.push_back(function);
    }
    CAinFile file;
    CPageTable table;
};

void BM_MallocFreePair_Reference(benchmark::State& state) {
    CAllocationMeter meter(state);
    for (auto _ : state) {
        void* p = std::malloc(16);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

// What a string instruction does with a temporary: a new page from a text,
// the text popped back into a std::string, the page released.
void BM_TemporaryString(benchmark::State& state) {
    SWorld world;
    CPageTable& table = world.table;
    const std::string text = "short text";
    table.Release(table.CreateStringPage(text));  // warm the pool
    CAllocationMeter meter(state);
    for (auto _ : state) {
        const int32_t page = table.CreateStringPage(text);
        std::string popped = table.GetStringPage(page)->Get();
        benchmark::DoNotOptimize(popped.data());
        table.Release(page);
    }
}

// Concatenation and comparison of two short strings held in variables.
void BM_ConcatenateAndCompare(benchmark::State& state) {
    SWorld world;
    CPageTable& table = world.table;
    const int32_t left = table.CreateStringPage("abcde");
    const int32_t right = table.CreateStringPage("fghij");
    table.Release(table.CreateStringPage("abcdefghij"));
    CAllocationMeter meter(state);
    for (auto _ : state) {
        std::string a = table.GetStringPage(left)->Get();
        std::string b = table.GetStringPage(right)->Get();
        const int32_t joined = table.CreateStringPage(a + b);
        const bool same = std::strcmp(table.GetStringPage(joined)->Get(), table.GetStringPage(left)->Get()) == 0;
        benchmark::DoNotOptimize(same);
        table.Release(joined);
    }
}

// A call frame, a struct, an array and a delegate made and released.
void BM_PageChurn(benchmark::State& state) {
    SWorld world;
    CPageTable& table = world.table;
    const CObjType intType(kTypeInt);
    auto round = [&] {
        const int32_t local = table.CreateFuncPage(&world.file.functions[0]);
        const int32_t point = table.CreateStructPage(0, false);
        const int32_t array = table.CreateArrayPage(intType);
        const int32_t delegate = table.CreateDelegatePage();
        table.Release(delegate);
        table.Release(array);
        table.Release(point);
        table.Release(local);
    };
    round();
    CAllocationMeter meter(state);
    for (auto _ : state) round();
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

// 200k pages of about 100 bytes: the image that a resume save holds.
void FillLargeHeap(CPageTable& table) {
    const std::string text(96, 'w');
    for (int i = 0; i < 200000; ++i) table.CreateStringPage(text);
}

void BM_HeapImageSave(benchmark::State& state) {
    SWorld world;
    FillLargeHeap(world.table);
    size_t bytes = 0;
    for (auto _ : state) {
        fileimage::CFileImageMaker image;
        world.table.Save(image);
        bytes = image.GetSize();
        benchmark::DoNotOptimize(image.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_HeapImageLoad(benchmark::State& state) {
    SWorld world;
    FillLargeHeap(world.table);
    fileimage::CFileImageMaker image;
    world.table.Save(image);
    CPageTable target;
    for (auto _ : state) {
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        benchmark::DoNotOptimize(target.Load(reader));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.GetSize()));
}

// A world whose code file has a method number above 0, for delegates to bind.
struct SMethodWorld : SWorld {
    SMethodWorld() { file.functions.push_back(file.functions[0]); }
};

// n new delegates, each bound to one method of the struct.
void BindIntoDelegates(CPageTable& table, int32_t page, int32_t n, std::vector<int32_t>& bound) {
    for (int32_t i = 0; i < n; ++i) {
        bound.push_back(table.CreateDelegatePage());
        table.GetDelegatePage(bound.back())->Add(page, 1);
    }
}

// A struct whose back-references a heap image states: n distinct numbers
// naming no page (as a save may hold), or n delegates each bound to one
// method of the struct (as a heap holds them). Timed: releasing the struct,
// which leaves every delegate of the list; copying a struct over it, which
// leaves them before binding it into the n delegates of the source; or
// releasing the delegates, the first bound first (as a delegate array goes,
// last to first, when the list a heap image states runs the other way),
// each dropping its back-reference from the front of the list.
enum class EBoundStruct { NumbersReleased, StructReleased, StructCopiedOver, DelegatesReleased };

void RunBoundStruct(benchmark::State& state, EBoundStruct timed) {
    SMethodWorld world;
    CPageTable& table = world.table;
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> bound;
    std::vector<int32_t> structs;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t point = table.CreateStructPage(0, false);
        bound.clear();
        structs.assign(1, point);
        if (timed == EBoundStruct::NumbersReleased)
            for (int32_t i = 0; i < n; ++i) table.GetStructPage(point)->AddBackReference(1'000'000'000 + i);
        else
            BindIntoDelegates(table, point, n, bound);
        if (timed == EBoundStruct::StructCopiedOver) {
            structs.push_back(table.CreateStructPage(0, false));
            BindIntoDelegates(table, structs.back(), n, bound);
        }
        state.ResumeTiming();
        switch (timed) {
        case EBoundStruct::NumbersReleased:
        case EBoundStruct::StructReleased:
            table.Release(point);
            structs.clear();
            break;
        case EBoundStruct::StructCopiedOver:
            benchmark::DoNotOptimize(table.GetStructPage(point)->CopyFrom(table.GetStructPage(structs.back())));
            break;
        case EBoundStruct::DelegatesReleased:
            for (const int32_t page : bound) table.Release(page);
            bound.clear();
            break;
        }
        state.PauseTiming();
        for (const int32_t page : structs) table.Release(page);
        for (const int32_t page : bound) table.Release(page);
        state.ResumeTiming();
    }
}

void BM_StructReleaseOfDistinctBackReferencesGrowth(benchmark::State& state) {
    RunBoundStruct(state, EBoundStruct::NumbersReleased);
}

void BM_StructReleaseBoundIntoManyDelegatesGrowth(benchmark::State& state) {
    RunBoundStruct(state, EBoundStruct::StructReleased);
}

void BM_StructCopyBoundIntoManyDelegatesGrowth(benchmark::State& state) {
    RunBoundStruct(state, EBoundStruct::StructCopiedOver);
}

void BM_DelegatesOfOneStructReleasedGrowth(benchmark::State& state) {
    RunBoundStruct(state, EBoundStruct::DelegatesReleased);
}

// A struct bound into one delegate by n methods, each entry followed by one
// of another struct. Timed: releasing it, which the delegate drops last to
// first; or copying it over a fresh one, which binds the copy to each of
// the n methods. Binding the 2n entries one at a time takes far longer than
// what is timed (each looks for its equal pair from the first entry), so
// these rows run a fixed number of times.
void RunOneDelegateOfManyEntries(benchmark::State& state, bool copied) {
    SMethodWorld world;
    const auto n = static_cast<int32_t>(state.range(0));
    for (int32_t i = 0; i < n; ++i) world.file.functions.push_back(world.file.functions[0]);
    CPageTable& table = world.table;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t point = table.CreateStructPage(0, false);
        const int32_t other = table.CreateStructPage(0, false);
        const int32_t copy = table.CreateStructPage(0, false);
        const int32_t delegate = table.CreateDelegatePage();
        for (int32_t i = 1; i <= n; ++i) {
            table.GetDelegatePage(delegate)->Add(point, i);
            table.GetDelegatePage(delegate)->Add(other, i);
        }
        state.ResumeTiming();
        if (copied)
            benchmark::DoNotOptimize(table.GetStructPage(copy)->CopyFrom(table.GetStructPage(point)));
        else
            table.Release(point);
        state.PauseTiming();
        for (const int32_t page : {delegate, other, copy}) table.Release(page);
        if (copied) table.Release(point);
        state.ResumeTiming();
    }
}

void BM_StructReleaseFromOneDelegateOfManyEntriesGrowth(benchmark::State& state) {
    RunOneDelegateOfManyEntries(state, false);
}

void BM_StructCopyFromOneDelegateOfManyEntriesGrowth(benchmark::State& state) {
    RunOneDelegateOfManyEntries(state, true);
}

// A struct whose member holds arrays of delegates four levels deep, each
// level's n slots naming the one array of the level below and the last
// level's one delegate (4n words, as an image may hold them). Timed: binding
// a copy of it, as a native library may ask, which walks the delegates held
// by value; the walk met n^4 delegates and now stops past what the table
// holds.
void BM_BindCopyOfDelegateArraysHeldInManyPlacesGrowth(benchmark::State& state) {
    SWorld world;
    // types[k]: k levels of arrays around a delegate.
    std::vector<CObjType> types(1, CObjType(kTypeDelegate));
    for (int k = 1; k <= 4; ++k) {
        CObjType outer(kTypeArray);
        outer.subTypes.push_back(types.back());
        types.push_back(outer);
    }
    SStruct record;
    record.name = "Q";
    record.members.resize(1);
    record.members[0].name = "d";
    record.members[0].type = types[4];
    world.file.structs.push_back(record);
    world.file.structsByName["Q"] = 1;
    CPageTable& table = world.table;
    const auto n = static_cast<int32_t>(state.range(0));
    // Each level's slots all name the page below, the counts kept.
    const auto holdInEverySlot = [&table, n](int32_t array, int32_t held) {
        IVMArray* view = table.GetArrayPage(array);
        if (!view || !view->Alloc(n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            int32_t* slot = table.GetArrayPage(array)->ElementAt(i);
            if (*slot >= 0) (void)table.Release(*slot);
            *slot = held;
            if (!table.AddRef(held)) return false;
        }
        return true;
    };
    int32_t below = table.CreateDelegatePage();
    for (int depth = 0; depth < 4; ++depth) {
        const int32_t array = table.CreateArrayPage(types[static_cast<size_t>(depth)]);
        if (!holdInEverySlot(array, below)) {
            state.SkipWithError("no arrays");
            return;
        }
        (void)table.Release(below);
        below = array;
    }
    const int32_t point = table.CreateStructPage(1, false);
    const int32_t copy = table.CreateStructPage(1, false);
    // The member takes over the top array's reference.
    int32_t made = -1;
    if (point < 0 || copy < 0 || !table.GetVariable(point, 0, made) || !table.SetVariable(point, 0, below)) {
        state.SkipWithError("no struct");
        return;
    }
    (void)table.Release(made);
    bool bound = false;
    for (auto _ : state) {
        bound = static_cast<IVMStruct*>(table.GetStructPage(point))->BindCopy(copy);
        benchmark::DoNotOptimize(bound);
    }
    state.counters["bound"] = bound ? 1 : 0;
    state.SetComplexityN(state.range(0));
}

void BM_Memcpy_Reference(benchmark::State& state) {
    const std::vector<uint8_t> source(200000 * 116, 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

}  // namespace

BENCHMARK(BM_MallocFreePair_Reference);
BENCHMARK(BM_TemporaryString);
BENCHMARK(BM_ConcatenateAndCompare);
BENCHMARK(BM_PageChurn);
BENCHMARK(BM_HeapImageSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructReleaseOfDistinctBackReferencesGrowth)
    ->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructReleaseBoundIntoManyDelegatesGrowth)
    ->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructCopyBoundIntoManyDelegatesGrowth)
    ->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelegatesOfOneStructReleasedGrowth)
    ->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructReleaseFromOneDelegateOfManyEntriesGrowth)
    ->Arg(1024)->Arg(4096)->Arg(16384)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindCopyOfDelegateArraysHeldInManyPlacesGrowth)
    ->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_StructCopyFromOneDelegateOfManyEntriesGrowth)
    ->Arg(1024)->Arg(4096)->Arg(16384)->Iterations(8)->Unit(benchmark::kMillisecond);
