// What a saved construction sprite may cost as it loads and builds its
// picture through the real construction service: a record asking for a
// surface past the largest allowed is refused before anything is made, and
// a picture at the largest surface allowed, with steps over all of it,
// stays within 256 MiB: its surface and one working copy. A saved GUI state
// holds its parts' builds to what the image may make: a part at the largest
// surface is never written, one within it loads and draws a frame within
// 256 MiB, and one past the largest surface is refused.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "graphics/surface_factory.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/core/view_factory.h"
#include "parts/core/main_ex_scope.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"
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

TEST_F(ConstructionMemory, ASavedPartLoadsAndDrawsItsPictureWithinItsBound) {
    partstest::CMainEXFileScope mainEX;
    partsengine::ResetGlobalProjection(1280, 720);
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterPartsView();
    const struct {
        int32_t width, height;
        bool saved, built;
        size_t bound;
    } kCases[] = {{8192, 4096, false, false, 0},
                  {2048, 2048, true, true, 256 * kMiB},
                  {16384, 16384, true, false, 8 * kMiB}};
    for (const auto& size : kCases) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        // Written by an engine that builds nothing: the image keeps the steps.
        partsengine::SetConstructionServiceMaker(nullptr);
        testsupport::CFakeIntArray image;
        {
            partsengine::CGUIEngine writer;
            partsengine::CGUIScene& scene = writer.GetMainScene();
            scene.GetStack().GetTopController();
            const auto part = scene.GetComponent(10);
            part->CreateView(partsengine::kPartsViewType, 1);
            auto* view = part->ViewAs<partsengine::CGUIPartsView>();
            ASSERT_NE(view, nullptr);
            view->AddConstructionCreateSurface(size.width, size.height);
            view->AddConstructionFillWithAlpha(0, 0, size.width, size.height, 10, 20, 30, 255);
            view->AddConstructionBlendFill(16, 16, size.width - 32, size.height - 32, 200, 100, 50);
            ASSERT_EQ(writer.SaveGUIState(&image, false), size.saved);
        }
        if (!size.saved) continue;
        partsengine::RegisterConstructionService();
        size_t peak = 0;
        {
            allocmeter::CPeakMeter meter;
            partsengine::CGUIEngine engine;
            // A part that is refused leaves the image unloaded; the engine
            // goes on.
            EXPECT_EQ(engine.LoadGUIState(&image), size.built);
            engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
            if (size.built) {
                const auto part = engine.GetMainScene().GetComponent(10);
                auto* view = part->ViewAs<partsengine::CGUIPartsView>();
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(view->GetWidth(1), size.width);
                EXPECT_EQ(view->GetHeight(1), size.height);
            }
            peak = meter.PeakBytes();
        }
        EXPECT_LE(peak, size.bound) << peak / kMiB << " MiB";
    }
    partsengine::SetConstructionServiceMaker(nullptr);
    partsengine::ResetViewTypes();
    partsengine::ResetGlobalProjection(1, 1);
}

}  // namespace
