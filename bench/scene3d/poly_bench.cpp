// Reading and building a POL model against its goal, one core: a generated
// model of 100,000 triangles, 60,000 distinct corners, 60 bones and 4
// materials reads and builds in at most 150 ms. The read alone and the whole
// build are timed apart, beside a memcpy of the same image as the reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "tools/scene3d/pol_writer.h"

namespace {

const std::vector<uint8_t>& LargePolImage() {
    static const std::vector<uint8_t> image = [] {
        const std::string bytes = scene3dtools::WritePol(scene3dtools::MakeLargePolModel());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    return image;
}

// A manager with the picture services and nothing to read: the model names
// no texture.
struct SPolyBenchStore {
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;

    SPolyBenchStore() {
        surfacefactory::CreateSurfaceFactory();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, factory.Get(), graph.Get(), nullptr, false);
        manager->Open("bench");
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
    }
};

void BM_PolReadLargeModel(benchmark::State& state) {
    const std::vector<uint8_t>& image = LargePolImage();
    for (auto _ : state) {
        varrowengine::CPOLReader reader(0.0254f);
        if (!reader.Read(image.data(), image.size())) state.SkipWithError("the image does not read");
        benchmark::DoNotOptimize(reader.GetObjects().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.counters["goal_ms_read_and_build"] = 150.0;
}
BENCHMARK(BM_PolReadLargeModel)->Unit(benchmark::kMillisecond);

void BM_PolyBuildLargeModel(benchmark::State& state) {
    const std::vector<uint8_t>& image = LargePolImage();
    static SPolyBenchStore store;
    size_t normals = 0;
    for (auto _ : state) {
        common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("", nullptr));
        if (!data->Build(image.data(), image.size(), nullptr, "bench\\model.pol", *store.textures, *store.manager,
                         store.factory.Get(), store.graph.Get(), false))
            state.SkipWithError("the model does not build");
        normals = data->GetNormals().size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
    state.counters["normals"] = double(normals);
    state.counters["goal_ms"] = 150.0;
}
BENCHMARK(BM_PolyBuildLargeModel)->Unit(benchmark::kMillisecond);

// The reference: one memcpy of the image into a buffer made beforehand.
void BM_MemcpyLargePolImage(benchmark::State& state) {
    const std::vector<uint8_t>& image = LargePolImage();
    std::vector<uint8_t> out(image.size());
    for (auto _ : state) {
        std::memcpy(out.data(), image.data(), image.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_MemcpyLargePolImage)->Unit(benchmark::kMillisecond);

}  // namespace
