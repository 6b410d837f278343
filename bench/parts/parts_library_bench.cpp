// The PartsEngine library's dispatch, each printed beside a direct call of
// the model accessor it reaches: an int getter (82) and setter (79) and a
// float getter (80) and setter (78) (goal: at most 100 ns a call), the
// existence test (2) and SetPartsText (710) with the same text of 15 bytes
// (goal: at most 300 ns), none allocating (the counter "allocations" is per
// call); 3,000 mixed calls (goal: at most 0.5 ms); and the frame function
// (12) over 1,000 and 5,000 parts under three layers, each part showing a
// 1 x 1 CG (goal: 1 ms and 5 ms), printed as a share of the 16.67 ms frame,
// beside the same frame over parts without pictures and the frame after
// one part moved.
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/text_sprite.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"

// Counted by the replacement operator new below, for every benchmark of the
// program.
std::atomic<int64_t> g_libraryBenchAllocations{0};

namespace {

constexpr double kLibraryFrameMilliseconds = 16.666666;

// One argument as the bench describes it; the call makes the argument. A
// string names a page that holds one reference for the argument.
struct SBenchArg {
    int32_t code = vant3vm::kTypeInt;
    int32_t payload = 0;
    int32_t page = -1;
};

// One call's argument array, made once.
struct SPreparedCall {
    std::vector<vant3vm::SHLLArg> arguments;
    vant3vm::SHLLArg* pointers[26] = {};
    explicit SPreparedCall(const std::vector<SBenchArg>& list) : arguments(list.size()) {
        for (size_t i = 0; i < list.size(); ++i) {
            arguments[i].type = vant3vm::CObjType(list[i].code);
            arguments[i].payload = list[i].payload;
            arguments[i].page = list[i].page;
            pointers[i] = &arguments[i];
        }
    }
};

// The picture modules and the CG manager on the archive.
struct SLibraryBenchPictures {
    SLibraryBenchPictures() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        cgmanager::CreateCGManager();
        // One 1 x 1 picture.
        cgtools::SPixels dot;
        dot.width = dot.height = 1;
        dot.rgba = {200, 120, 40, 255};
        auto* archive = new qpktools::CMemoryArchive;
        archive->Add("dot", cgtools::WritePNG(dot));
        cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive), false);
    }
    ~SLibraryBenchPictures() {
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    SLibraryBenchPictures(const SLibraryBenchPictures&) = delete;
    SLibraryBenchPictures& operator=(const SLibraryBenchPictures&) = delete;
};

// The heap the string arguments live in.
struct SLibraryBenchHeap {
    SLibraryBenchHeap() { vant3vm::SetHLLPageTable(&table); }
    ~SLibraryBenchHeap() { vant3vm::SetHLLPageTable(nullptr); }
    SLibraryBenchHeap(const SLibraryBenchHeap&) = delete;
    SLibraryBenchHeap& operator=(const SLibraryBenchHeap&) = delete;
    vant3vm::CPageTable table;
};

// The engine of the process with parts 1 to count under three layers; with
// pictures, each part shows the 1 x 1 CG in state 1.
struct SLibraryBench {
    explicit SLibraryBench(int32_t count, bool withPictures = false) {
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        partsengine::SetPartsEngineHost(host);
        partsengine::RegisterPartsView();
        partsengine::RegisterPartsEngineLibrary();
        partsengine::CreatePartsEngine();
        engine = partsengine::GetPartsEngine();
        for (int i = 0; i < 3; ++i) Call(3, {Int(0)});
        for (int32_t n = 1; n <= count; ++n) {
            Call(78, {Int(n), Float(float(n % 1280)), Float(float(n % 720))});
            static_cast<void>(engine->GetPartsViewByNumber(n));
            if (withPictures) Call(697, {Int(n), String("dot"), Int(0), Int(1)});
        }
    }
    ~SLibraryBench() {
        partsengine::DestroyPartsEngine();
        partsengine::ClearPartsEngineHost();
    }

    static SBenchArg Int(int32_t value) { return {vant3vm::kTypeInt, value}; }
    static SBenchArg Float(float value) { return {vant3vm::kTypeFloat, std::bit_cast<int32_t>(value)}; }
    // A new string page, its reference handed to the argument made from it.
    static SBenchArg String(const char* text) {
        vant3vm::SVMValue value;
        value.SetString(text);
        vant3vm::CPageTable* table = vant3vm::GetHLLPageTable();
        if (!table || !table->AddRef(value.page)) return {};
        return {vant3vm::kTypeString, 0, value.page};
    }
    static void Call(unsigned index, const std::vector<SBenchArg>& arguments) {
        SPreparedCall call(arguments);
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, index, call.pointers);
    }

    SLibraryBenchHeap heap;
    SLibraryBenchPictures pictures;
    partsengine::CGUIEngine* engine = nullptr;
};

void RunDispatch(benchmark::State& state, unsigned index, SPreparedCall& call) {
    vant3vm::SVMValue result;
    const int64_t before = g_libraryBenchAllocations.load();
    for (auto _ : state) {
        partsengine::PartsEngineDispatch(&result, index, call.pointers);
        benchmark::DoNotOptimize(result.payload);
    }
    state.counters["allocations"] = benchmark::Counter(double(g_libraryBenchAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_DispatchGetZ(benchmark::State& state) {
    SLibraryBench bench(100);
    SPreparedCall call({SLibraryBench::Int(42)});
    RunDispatch(state, 82, call);
}
BENCHMARK(BM_DispatchGetZ);

void BM_DispatchSetZ(benchmark::State& state) {
    SLibraryBench bench(100);
    SPreparedCall call({SLibraryBench::Int(42), SLibraryBench::Int(7)});
    RunDispatch(state, 79, call);
}
BENCHMARK(BM_DispatchSetZ);

void BM_DispatchGetPosX(benchmark::State& state) {
    SLibraryBench bench(100);
    SPreparedCall call({SLibraryBench::Int(42)});
    RunDispatch(state, 80, call);
}
BENCHMARK(BM_DispatchGetPosX);

void BM_DispatchSetPos(benchmark::State& state) {
    SLibraryBench bench(100);
    SPreparedCall call({SLibraryBench::Int(42), SLibraryBench::Float(3.5f), SLibraryBench::Float(4.5f)});
    RunDispatch(state, 78, call);
}
BENCHMARK(BM_DispatchSetPos);

void BM_DispatchIsComponentExist(benchmark::State& state) {
    SLibraryBench bench(100);
    SPreparedCall call({SLibraryBench::Int(42)});
    RunDispatch(state, 2, call);
}
BENCHMARK(BM_DispatchIsComponentExist);

// The same text of 15 bytes again and again: the text sprite keeps it.
constexpr const char* kLibraryBenchText = "fifteen bytes!!";

void BM_DispatchSetPartsText(benchmark::State& state) {
    SLibraryBench bench(100);
    SPreparedCall call({SLibraryBench::Int(42), SLibraryBench::String(kLibraryBenchText), SLibraryBench::Int(1)});
    RunDispatch(state, 710, call);
}
BENCHMARK(BM_DispatchSetPartsText);

// The reference: the view looked up by number and the text sprite of state
// 1 given the same text directly.
void BM_SetTextDirectReference(benchmark::State& state) {
    SLibraryBench bench(100);
    const std::string text = kLibraryBenchText;
    const int64_t before = g_libraryBenchAllocations.load();
    for (auto _ : state) {
        auto* view = static_cast<partsengine::CGUIPartsView*>(bench.engine->GetPartsViewByNumber(42));
        partsengine::CSprite* sprite = view->GetParts().GetPreparedSprite(21, 1);
        static_cast<partsengine::CTextSprite*>(sprite)->SetText(text);
        benchmark::DoNotOptimize(sprite);
    }
    state.counters["allocations"] = benchmark::Counter(double(g_libraryBenchAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetTextDirectReference);

// The reference: the same model accessors called directly, the component
// looked up by number as the library does.
void BM_DirectModelAccessReference(benchmark::State& state) {
    SLibraryBench bench(100);
    int32_t z = 0;
    for (auto _ : state) {
        partsengine::CGUIModel& model = bench.engine->GetComponent(42)->GetModel();
        model.PosZ = z++;
        model.PosX = 3.5f;
        benchmark::DoNotOptimize(model.PosZ);
    }
}
BENCHMARK(BM_DirectModelAccessReference);

void BM_ExistsDirectReference(benchmark::State& state) {
    SLibraryBench bench(100);
    for (auto _ : state) benchmark::DoNotOptimize(bench.engine->GetMainScene().IsNumberInUse(42));
}
BENCHMARK(BM_ExistsDirectReference);

void BM_Dispatch3000Mixed(benchmark::State& state) {
    SLibraryBench bench(1000);
    SPreparedCall getZ({SLibraryBench::Int(1)});
    SPreparedCall setPos({SLibraryBench::Int(1), SLibraryBench::Float(3.5f), SLibraryBench::Float(4.5f)});
    SPreparedCall setAlpha({SLibraryBench::Int(1), SLibraryBench::Int(128)});
    vant3vm::SVMValue result;
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i) {
            const int32_t n = 1 + i;
            getZ.arguments[0].payload = setPos.arguments[0].payload = setAlpha.arguments[0].payload = n;
            partsengine::PartsEngineDispatch(&result, 82, getZ.pointers);
            partsengine::PartsEngineDispatch(&result, 78, setPos.pointers);
            partsengine::PartsEngineDispatch(&result, 109, setAlpha.pointers);
        }
        benchmark::DoNotOptimize(result.payload);
    }
}
BENCHMARK(BM_Dispatch3000Mixed)->Unit(benchmark::kMicrosecond);

// With `moving`, part 1 moves every frame (through the library's SetPos),
// so that every frame updates the layers instead of handing the last
// frame's sprites over again.
void RunUpdateComponents(benchmark::State& state, bool pictures, bool moving = false) {
    SLibraryBench bench(int32_t(state.range(0)), pictures);
    if (pictures) {
        auto* view = static_cast<partsengine::CGUIPartsView*>(bench.engine->GetPartsViewByNumber(1));
        if (view->GetCGSprite(1)->Surface().GetWidth() != 1) {
            state.SkipWithError("the 1 x 1 CG did not load");
            return;
        }
    }
    SPreparedCall update({SLibraryBench::Int(16), SLibraryBench::Int(16), {vant3vm::kTypeBool, 1},
                          SLibraryBench::Float(1.0f), SLibraryBench::Float(1.0f)});
    SPreparedCall move({SLibraryBench::Int(1), SLibraryBench::Float(1.0f), SLibraryBench::Float(1.0f)});
    vant3vm::SVMValue result;
    float x = 1.0f;
    for (auto _ : state) {
        if (moving) {
            x = 3.0f - x;
            move.arguments[1].payload = std::bit_cast<int32_t>(x);
            partsengine::PartsEngineDispatch(&result, 78, move.pointers);
        }
        partsengine::PartsEngineDispatch(&result, 12, update.pointers);
    }
    // Seconds per frame over the seconds of a 60 Hz frame.
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kLibraryFrameMilliseconds / 1e3,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The goal: parts showing 1 x 1 CGs.
void BM_UpdateComponents1x1CGs(benchmark::State& state) { RunUpdateComponents(state, true); }
BENCHMARK(BM_UpdateComponents1x1CGs)->ArgName("parts")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Beside it: the same frame over parts without pictures.
void BM_UpdateComponents(benchmark::State& state) { RunUpdateComponents(state, false); }
BENCHMARK(BM_UpdateComponents)->ArgName("parts")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Beside them: the frame with pictures after one part moved.
void BM_UpdateComponents1x1CGsOneMoving(benchmark::State& state) { RunUpdateComponents(state, true, true); }
BENCHMARK(BM_UpdateComponents1x1CGsOneMoving)->ArgName("parts")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A script's walk over an activity's n end keys by their index, at n and
// 4n, as a template (an EX array of a million ints at most) or a saved state
// may set them: the time of the whole walk grows with n (a key was found by
// a walk from the first one for each index).
void BM_ActivityEndKeysWalkGrowth(benchmark::State& state) {
    SLibraryBench bench(0);
    const int32_t count = int32_t(state.range(0));
    SLibraryBench::Call(25, {SLibraryBench::String("a")});
    for (int32_t key = 0; key < count; ++key) SLibraryBench::Call(50, {SLibraryBench::String("a"), SLibraryBench::Int(key * 3)});
    SPreparedCall call({SLibraryBench::String("a"), SLibraryBench::Int(0)});
    vant3vm::SVMValue result;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            call.arguments[1].payload = i;
            partsengine::PartsEngineDispatch(&result, 54, call.pointers);
            sum += result.payload;
        }
        if (sum != int64_t(count) * (count - 1) / 2 * 3) state.SkipWithError("the keys did not come in order");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ActivityEndKeysWalkGrowth)
    ->Arg(1 << 10)
    ->Arg(1 << 12)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

// Every allocation of the benchmark program is counted. The replacement pair
// is malloc and free, which the compiler cannot see match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    g_libraryBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
