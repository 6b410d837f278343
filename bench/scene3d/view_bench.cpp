// Building the views of a 50,000-vertex static model on the 3D worker while
// the main thread keeps drawing frames (each frame's view update and
// preparation timed), one core for each, against the goals:
// - the build on the worker: at most 200 ms;
// - no main-thread step longer than 2 ms meanwhile.
// The longest main-thread step, and the frames that finish the device
// buffers afterwards, are printed beside the 16.67 ms frame. The bytes of
// the buffers are made on the worker and the buffers take them over (no
// copy). A device that draws from them in place (the software rasteriser)
// finishes in one frame; one with stores of its own gets them a bounded
// number of bytes a frame, and its first finishing frame makes the stores.
// That step's reference is one plain copy of the same bytes into fresh
// memory on the main thread, the least a store of the device's own costs
// on the machine (on a virtual machine whose page faults are slow, far more
// than the goal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include "cg/graph/graph.h"
#include "foundation/worker_queue.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/instance_view.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/surface_texture.h"
#include "scene3d/scene/instance.h"
#include "tools/scene3d/pol_writer.h"

#include "bench_resources.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double kViewFrameMs = 1000.0 / 60.0;

// One copy of the list's vertex and index bytes into fresh memory, mapped
// from the system: a block of the allocator's would raise its threshold for
// large blocks, after which the device's own copies reuse freed memory and
// the finish step measured beside it drops by an order of magnitude.
double FreshCopyMs(const varrowengine::CConstMeshList& list) {
    const size_t indexBytes = list.MakeIndexData().size() * (list.UsesShortIndexes() ? 2 : 4);
    const size_t bytes = list.GetVertexTable().size() * varrowengine::CConstMeshList::kVertexBytes + indexBytes;
    void* source = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (source == MAP_FAILED) return 0.0;
    std::memset(source, 1, bytes);
    const auto start = Clock::now();
    void* copy = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    double ms = 0.0;
    if (copy != MAP_FAILED) {
        std::memcpy(copy, source, bytes);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        ms = Milliseconds(Clock::now() - start).count();
        munmap(copy, bytes);
    }
    munmap(source, bytes);
    return ms;
}

struct SViewWorld : SBenchResources {
    platform::WindowHandle window = nullptr;
    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    thread::CWorkerThreadQueue queue;
    std::unique_ptr<varrowengine::CInstanceList> instances;
    bool ok = false;

    SViewWorld() {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "ViewBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 48, nullptr,
                                          nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(window, 64, 48);
        if (!engine->Create()) return;
        OpenResources();
        const std::string image = scene3dtools::WritePol(scene3dtools::MakeLargePolModel({60000, 50000, 0, 4}));
        auto& cache = manager->GetPolyDataCache();
        model = cache.GetOrLoad("bench\\big", [&] {
            common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("bench\\big", &cache));
            if (!data->Build(image.data(), image.size(), nullptr, "bench\\big\\big.pol", *textures, *manager,
                             factory.Get(), graph.Get(), true))
                data.Reset();
            return data;
        });
        if (!model.IsValid() || !queue.Start()) return;
        instances = std::make_unique<varrowengine::CInstanceList>(&queue);
        instances->SetThreadLoading(false);
        const int32_t index = instances->Add(nullptr);
        varrowengine::CInstance& instance = *instances->GetAt(index);
        instance.SetKind(varrowengine::kInstanceModel);
        ok = instance.Load("bench\\big", *textures, *manager) && instance.GetPolyData().IsValid();
    }
    ~SViewWorld() {
        queue.Stop();
        instances.reset();
        model.Reset();
        textures.reset();
        manager.reset();
        engine.reset();
        if (window) platform::DestroyWindow(window);
    }

    common::CInterfacePtr<varrowengine::CPolyData> model;
};

SViewWorld& ViewWorld() {
    static SViewWorld world;
    return world;
}

void BM_ViewBuildOfA50000VertexModelOnTheWorker(benchmark::State& state) {
    SViewWorld& world = ViewWorld();
    if (!world.ok) {
        state.SkipWithError("the model does not load");
        return;
    }
    varrowengine::SViewBuildContext context;
    context.device = world.engine.get();
    context.manager = world.manager.get();
    context.textures = world.textures.get();
    context.queue = &world.queue;
    varrowengine::SViewFrame frame;
    frame.device = world.engine.get();
    const std::vector<int32_t> options(varrowengine::kBuildOptionCount, 0);
    double buildMs = 0.0, longestStepMs = 0.0, finishMs = 0.0, firstFinishMs = 0.0, laterFinishMs = 0.0;
    double finishAllMs = 0.0, copyMs = 0.0;
    int64_t steps = 0, finishFrames = 0;
    for (auto _ : state) {
        auto views = std::make_unique<varrowengine::CInstanceViewList>(true);
        const auto start = Clock::now();
        bool ok = views->BuildAll(*world.instances, options, context);
        // The main thread's frames go on while the worker builds.
        while (ok && views->IsBuilding()) {
            const auto stepStart = Clock::now();
            ok = views->BuildAll(*world.instances, options, context) && views->Prepare(*world.instances, frame);
            longestStepMs = std::max(longestStepMs, Milliseconds(Clock::now() - stepStart).count());
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        buildMs += Milliseconds(Clock::now() - start).count();
        // The frames that finish the device buffers: the first hands the
        // worker's bytes to the device, the next ones send them on within
        // the frame's budget, until the views stop building.
        const auto finishStart = Clock::now();
        bool first = true;
        do {
            const auto stepStart = Clock::now();
            ok = ok && views->BuildAll(*world.instances, options, context) && views->Prepare(*world.instances, frame);
            const double stepMs = Milliseconds(Clock::now() - stepStart).count();
            if (first) firstFinishMs += stepMs;
            if (!first) laterFinishMs = std::max(laterFinishMs, stepMs);
            first = false;
            finishMs = std::max(finishMs, stepMs);
            ++finishFrames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (ok && views->IsBuilding());
        finishAllMs += Milliseconds(Clock::now() - finishStart).count();
        if (!ok || !views->GetAt(0) || !views->GetAt(0)->GetPolyObject()) state.SkipWithError("the build failed");
        state.PauseTiming();
        if (ok) copyMs += FreshCopyMs(*views->GetAt(0)->GetPolyObject()->GetConstMeshList());
        // The next build starts from the model alone, as the first did.
        views.reset();
        world.manager->PurgeUnused();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["worker_build_ms"] = buildMs / n;
    state.counters["goal_build_ms"] = 200.0;
    state.counters["longest_main_step_ms"] = longestStepMs;
    state.counters["goal_main_step_ms"] = 2.0;
    state.counters["gpu_finish_step_ms"] = finishMs;
    state.counters["first_finish_step_ms"] = firstFinishMs / n;
    state.counters["later_finish_step_ms"] = laterFinishMs;
    state.counters["finish_frames"] = static_cast<double>(finishFrames) / n;
    state.counters["finish_all_frames_ms"] = finishAllMs / n;
    state.counters["reference_fresh_copy_ms"] = copyMs / n;
    state.counters["finish_per_fresh_copy"] = copyMs > 0.0 ? finishMs * n / copyMs : 0.0;
    state.counters["main_steps"] = static_cast<double>(steps) / n;
    state.counters["frame_budget_ms"] = kViewFrameMs;
}
BENCHMARK(BM_ViewBuildOfA50000VertexModelOnTheWorker)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
