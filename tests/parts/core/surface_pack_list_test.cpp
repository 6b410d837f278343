// The surface pack list: placement in the split tree (longest first, split
// toward the larger leftover), pages opened only when needed, alpha and
// colour-only surfaces apart, refusals, and the page pixels with their
// replicated borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "parts/core/surface_pack_list.h"

namespace {

using partsengine::CSurfacePackList;
using SurfaceList = std::vector<common::CInterfacePtr<ISurface>>;

class SurfacePackListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        factory = surfacefactory::GetSurfaceFactory();
        g = graph::GetGraph();
    }
    void TearDown() override {
        factory.Reset();
        g.Reset();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }

    // Each pixel (x, y) holds x, y, a tag and 255.
    common::CInterfacePtr<ISurface> Make(int32_t w, int32_t h, bool alpha = true, uint8_t tag = 7) {
        common::CInterfacePtr<ISurface> s(alpha ? factory->CreateSurface(w, h, 32)
                                                : factory->CreatePixelSurface(w, h, 32));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = s->GetPixelAddress(x, y);
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = tag;
                p[3] = 255;
            }
        return s;
    }

    bool Build(CSurfacePackList& list, const SurfaceList& surfaces) { return list.Build(surfaces, *factory.Get(), *g.Get()); }

    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> g;
};

TEST_F(SurfacePackListTest, OneSurfaceSplitsBelowThenRight) {
    partsengine::CSurfacePackNode root(common::CRect(0, 0, 2048, 2048), nullptr);
    const common::CInterfacePtr<ISurface> s = Make(100, 20);
    ASSERT_TRUE(root.Insert(s.Get()));
    common::CPoint at;
    ASSERT_TRUE(root.FindPosition(s.Get(), at));
    EXPECT_EQ(at.x, 1);
    EXPECT_EQ(at.y, 1);
    int32_t w = 0, h = 0;
    root.GetExtent(w, h);
    EXPECT_EQ(w, 102);
    EXPECT_EQ(h, 22);
    // The leftover right of the first node (1946 x 22) takes a 1944 x 20
    // surface exactly; below it (0, 22) the 2048 x 2026 rest.
    const common::CInterfacePtr<ISurface> right = Make(1944, 20);
    ASSERT_TRUE(root.Insert(right.Get()));
    ASSERT_TRUE(root.FindPosition(right.Get(), at));
    EXPECT_EQ(at.x, 103);
    EXPECT_EQ(at.y, 1);
    const common::CInterfacePtr<ISurface> below = Make(30, 30);
    ASSERT_TRUE(root.Insert(below.Get()));
    ASSERT_TRUE(root.FindPosition(below.Get(), at));
    EXPECT_EQ(at.x, 1);
    EXPECT_EQ(at.y, 23);
}

TEST_F(SurfacePackListTest, PagesOpenOnlyWhenNeeded) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        bool built;
        size_t pages;
    };
    const Case cases[] = {
        {"empty list", {}, true, 0},
        {"two 2046 squares", {{2046, 2046}, {2046, 2046}}, true, 2},
        {"2047 wide is refused", {{2047, 10}}, false, 0},
        {"many small on one page", std::vector<std::pair<int32_t, int32_t>>(500, {32, 32}), true, 1},
    };
    for (const Case& c : cases) {
        SurfaceList surfaces;
        for (const auto& [w, h] : c.sizes) surfaces.push_back(Make(w, h));
        CSurfacePackList list(2048);
        EXPECT_EQ(Build(list, surfaces), c.built) << c.name;
        EXPECT_EQ(list.GetPageCount(), c.pages) << c.name;
        if (!c.built) continue;
        for (const common::CInterfacePtr<ISurface>& s : surfaces) {
            common::CPoint at;
            const partsengine::CSurfacePackPage* page = list.Find(s.Get(), at);
            ASSERT_NE(page, nullptr) << c.name;
            ASSERT_TRUE(page->GetSurface().IsValid()) << c.name;
            EXPECT_EQ(std::memcmp(page->GetSurface()->GetPixelAddress(at.x, at.y), s->GetPixelAddress(0, 0), 4), 0);
        }
    }
}

TEST_F(SurfacePackListTest, AlphaAndColourOnlyNeverSharePages) {
    const SurfaceList surfaces = {Make(10, 10, true), Make(10, 10, false), Make(8, 8, true)};
    CSurfacePackList list(2048);
    ASSERT_TRUE(Build(list, surfaces));
    ASSERT_EQ(list.GetPageCount(), 2u);
    common::CPoint at;
    EXPECT_TRUE(list.Find(surfaces[0].Get(), at)->HasAlpha());
    EXPECT_FALSE(list.Find(surfaces[1].Get(), at)->HasAlpha());
    EXPECT_EQ(list.Find(surfaces[2].Get(), at), list.Find(surfaces[0].Get(), at));
    EXPECT_FALSE(list.Find(surfaces[1].Get(), at)->GetSurface()->HasAlpha());
}

TEST_F(SurfacePackListTest, APageIsItsUsedExtentWithReplicatedBorders) {
    const common::CInterfacePtr<ISurface> s = Make(10, 10);
    CSurfacePackList list(2048);
    ASSERT_TRUE(Build(list, {s}));
    ISurface* page = list.GetPage(0).GetSurface().Get();
    ASSERT_EQ(page->GetWidth(), 12);
    ASSERT_EQ(page->GetHeight(), 12);
    // Every page pixel is the nearest surface pixel.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const int32_t sx = std::clamp(x - 1, 0, 9), sy = std::clamp(y - 1, 0, 9);
            EXPECT_EQ(std::memcmp(page->GetPixelAddress(x, y), s->GetPixelAddress(sx, sy), 4), 0) << x << "," << y;
        }
}

TEST_F(SurfacePackListTest, MissingSurfacesAreLeftOut) {
    const SurfaceList surfaces = {common::CInterfacePtr<ISurface>(), Make(4, 4)};
    CSurfacePackList list(2048);
    ASSERT_TRUE(Build(list, surfaces));
    EXPECT_EQ(list.GetPageCount(), 1u);
}

}  // namespace
