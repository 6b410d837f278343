// What a saved construction sprite may cost as it loads and builds its
// picture through the real construction service: a record asking for a
// surface past the largest allowed is refused before anything is made, and
// a picture at the largest surface allowed, with steps over all of it,
// stays within 256 MiB: its surface and one working copy.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_sprite.h"

namespace {

using allocmeter::kMiB;

constexpr int32_t kCurrentVersion = 48;

// The sprite's own record of a surface of that size and the given steps
// over the whole of it, with an area as large.
std::vector<uint8_t> ConstructionRecord(int32_t width, int32_t height,
                                        const std::vector<partsengine::CConstructionProcess>& steps) {
    const common::CInterfacePtr<partsengine::CConstructionSprite> writer(new partsengine::CConstructionSprite(nullptr));
    writer->AddCreateSurface(width, height);
    for (const partsengine::CConstructionProcess& step : steps) writer->GetProcessList().Add(step);
    writer->SetSurfaceArea(0, 0, width, height);
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(writer->Save(maker));
    return maker.GetVector();
}

class ConstructionMemory : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
    }
    void TearDown() override {
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }

    // Loads the record into a sprite of the real service, as a saved part
    // loads, and measures the peak while the sprite and its picture live.
    struct SLoad {
        bool loaded = false;
        int32_t width = 0;
        int32_t height = 0;
        size_t peak = 0;
    };
    static SLoad Load(const std::vector<uint8_t>& record) {
        SLoad result;
        allocmeter::CPeakMeter meter;
        partsengine::CConstructionSurfaceCache service;
        const common::CInterfacePtr<partsengine::CConstructionSprite> sprite(
            new partsengine::CConstructionSprite(&service));
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        result.loaded = sprite->Load(kCurrentVersion, reader, false);
        result.width = sprite->GetWidth();
        result.height = sprite->GetHeight();
        result.peak = meter.PeakBytes();
        return result;
    }
};

TEST_F(ConstructionMemory, ASurfacePastTheLargestIsRefusedBeforeItIsMade) {
    partsengine::CConstructionProcess fill;
    fill.SetFillWithAlpha(0, 0, 0, 0, 10, 20, 30, 255, true);
    // Each of these, built, is a gigabyte or more.
    const struct {
        int32_t width, height;
    } kCases[] = {{16384, 16384}, {20000, 20000}, {8193, 16}, {8192, 4097}};
    for (const auto& size : kCases) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const SLoad load = Load(ConstructionRecord(size.width, size.height, {fill}));
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(load.width, 0);
        EXPECT_EQ(load.height, 0);
        EXPECT_LT(load.peak, kMiB) << load.peak << " bytes";
    }
}

TEST_F(ConstructionMemory, APictureAtTheLargestSurfaceBuildsWithin256MiB) {
    const int32_t width = partsengine::kMaxConstructionSide;
    const int32_t height = int32_t(partsengine::kMaxConstructionPixels / width);
    std::vector<partsengine::CConstructionProcess> steps(4);
    steps[0].SetFillWithAlpha(0, 0, 0, 0, 10, 20, 30, 255, true);
    steps[1].SetGradation(0, 0, 0, 0, 0, 0, 0, 255, 128, 64, true);
    steps[2].SetBlendFill(16, 16, width - 32, height - 32, 200, 100, 50, 128, false);
    steps[3].SetAlphaGradationHorizontal(0, 0, 0, 0, 255, 0, true);
    const SLoad load = Load(ConstructionRecord(width, height, steps));
    EXPECT_TRUE(load.loaded);
    EXPECT_EQ(load.width, width);
    EXPECT_EQ(load.height, height);
    EXPECT_LE(load.peak, 256 * kMiB) << load.peak / kMiB << " MiB";
    RecordProperty("peak_mib", int(load.peak / kMiB));
}

}  // namespace
