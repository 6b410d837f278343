// The construction sprite's save record: 10,000 steps (fills, lines,
// polygons with point lists and text steps in turn) saved, and loaded with a
// construction service that returns at once, so the record alone is timed.
// Goal: at most 5 ms each. Printed beside them: a copy of the same number of
// bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/construction_service.h"
#include "parts/sprites/construction_sprite.h"

namespace {

// Stands in for the real construction work: both construction calls hand back an empty pointer at
// once, so whatever time is measured around a sprite comes from its record handling and not from
// drawing.
class CReturnAtOnce final : public partsengine::IConstructionService {
public:
    common::CInterfacePtr<ISurface> ExecuteConstruction(const partsengine::CConstructionProcessList&,
                                                        bool& failed) override {
        // The out flag is cleared explicitly so that the empty result reads as a success and not
        // as a failed construction.
        failed = false;
        return {};
    }
    common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(const partsengine::CConstructionProcessList&) override {
        return {};
    }
    bool IsBusy() const override { return false; }
};

constexpr int32_t kRecordSteps = 10000;

// Expects a newly made sprite, since it appends to the process list without clearing it first.
void FillRecordSteps(partsengine::CConstructionSprite& sprite) {
    sprite.AddCreateSurface(1024, 768);
    const std::vector<int32_t> points = {0, 0, 100, 0, 100, 100, 0, 100};
    const textsurface::CTextSurfaceProperty property(0, 24, 255, 255, 255, 0.0f, 1.0f, 0, 0, 0);
    // Starts at 1 because the create-surface step above takes the first place. The 9,999 passes
    // then give 2,500 lines, 2,500 polygons, 2,500 texts and 2,499 fills, as i = 0 would have been
    // a fill.
    for (int32_t i = 1; i < kRecordSteps; ++i) {
        partsengine::CConstructionProcess step;
        switch (i % 4) {
            case 0: step.SetFillWithAlpha(i, i, 64, 64, 1, 2, 3, 4, false); break;
            case 1: step.SetDrawLineBlend(0, 0, i, i, 9, 8, 7, 200, 2, true, 0); break;
            case 2: step.SetDrawPolygonBlend(points, 1, 2, 3, 128, 1, false, 0); break;
            default: step.SetTextBlend(i, 4, "status text", property, 1, 2); break;
        }
        sprite.GetProcessList().Add(step);
    }
}

// Builds the input for the load and copy benchmarks through the same Save that the save benchmark
// times, so all three work on the same steps. The bytes are returned by value and outlive the
// maker and the sprite.
std::vector<uint8_t> RecordBytes() {
    CReturnAtOnce service;
    // The service is declared before the sprite, so it is destroyed after this pointer lets go of
    // it. Keep that order wherever the pair appears.
    const common::CInterfacePtr<partsengine::CConstructionSprite> sprite(new partsengine::CConstructionSprite(&service));
    FillRecordSteps(*sprite.Get());
    fileimage::CFileImageMaker maker;
    sprite->Save(maker);
    return maker.GetVector();
}

void BM_ConstructionRecordSave10000(benchmark::State& state) {
    CReturnAtOnce service;
    const common::CInterfacePtr<partsengine::CConstructionSprite> sprite(new partsengine::CConstructionSprite(&service));
    FillRecordSteps(*sprite.Get());
    size_t bytes = 0;
    for (auto _ : state) {
        // A new maker for each pass keeps records from piling up in one buffer. Its growth and
        // release are therefore part of the measured time.
        fileimage::CFileImageMaker maker;
        sprite->Save(maker);
        bytes = maker.GetSize();
        benchmark::DoNotOptimize(maker.GetData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ConstructionRecordSave10000)->Unit(benchmark::kMillisecond);

void BM_ConstructionRecordLoad10000(benchmark::State& state) {
    CReturnAtOnce service;
    const std::vector<uint8_t> record = RecordBytes();
    const common::CInterfacePtr<partsengine::CConstructionSprite> sprite(new partsengine::CConstructionSprite(&service));
    for (auto _ : state) {
        // The reader is rebuilt so that each pass starts at the first byte. The sprite is reused,
        // so from the second pass on Load runs on one that has already been loaded.
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        if (!sprite->Load(48, reader, false)) state.SkipWithError("the record did not load");
        benchmark::DoNotOptimize(sprite->GetProcessCount());
    }
}
BENCHMARK(BM_ConstructionRecordLoad10000)->Unit(benchmark::kMillisecond);

void BM_ConstructionRecordCopyReference(benchmark::State& state) {
    const std::vector<uint8_t> record = RecordBytes();
    // Allocated before the loop, so only the memcpy is timed, unlike the save, which pays for its
    // buffer.
    std::vector<uint8_t> copy(record.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), record.data(), record.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConstructionRecordCopyReference)->Unit(benchmark::kMillisecond);

}  // namespace
