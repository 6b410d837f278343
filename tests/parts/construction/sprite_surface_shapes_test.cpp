// The sprite surface's shape operations as they reach the registered
// rasteriser: circle or ellipse by the radii, the rectangle forms' centres,
// polygon rotation, and no rasteriser at all.
#include <gtest/gtest.h>

#include <vector>

#include "construction_fixture.h"
#include "parts/construction/rasteriser.h"

namespace constructiontest {

namespace {

using partsengine::CSpriteSurface;
using SurfaceShapesTest = CConstructionFixture;

std::vector<Pixel> SurfacePixels(CSpriteSurface& target) {
    std::vector<Pixel> pixels;
    const common::CInterfacePtr<ISurface> s = target.GetSurface();
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) pixels.push_back(At(s.Get(), x, y));
    return pixels;
}

}  // namespace

TEST_F(SurfaceShapesTest, RectangleFormsTakeTheirCentreAndRadii) {
    CSpriteSurface a, b, c, d;
    for (CSpriteSurface* s : {&a, &b, &c, &d}) ASSERT_TRUE(s->CreateSurface(48, 48, 0, 0, 0, 0));
    // (10, 10, 20, 20): the circle of radius 10 about (20.5, 20.5).
    ASSERT_TRUE(a.DrawEllipseOutlineInRectPixel(10, 10, 20, 20, 255, 255, 255, 2, 0));
    partsengine::SCircleOutlineParams circle{&b, 20.5, 20.5, 10.0, 255, 255, 255, 0, 2};
    ASSERT_TRUE(partsengine::rasteriser::DrawCircleOutline(
        circle, partsengine::MakeColourModeCallback(1, &b, 255, 255, 255, 0)));
    EXPECT_EQ(SurfacePixels(a), SurfacePixels(b));
    // (10, 10, 20, 21): an ellipse of radii 10 and 10.5 about (20.5, 21).
    ASSERT_TRUE(c.DrawEllipseOutlineInRectPixel(10, 10, 20, 21, 255, 255, 255, 2, 30));
    partsengine::SEllipseOutlineParams ellipse{&d, 20.5, 21.0, 10.0, 10.5, 255, 255, 255, 0, 2, 30};
    ASSERT_TRUE(partsengine::rasteriser::DrawEllipseOutline(
        ellipse, partsengine::MakeColourModeCallback(1, &d, 255, 255, 255, 0)));
    EXPECT_EQ(SurfacePixels(c), SurfacePixels(d));
}

TEST_F(SurfaceShapesTest, PolygonFillsTurnANegativeAngleIntoOneTurn) {
    CSpriteSurface a, b;
    ASSERT_TRUE(a.CreateSurface(40, 40, 0, 0, 0, 0));
    ASSERT_TRUE(b.CreateSurface(40, 40, 0, 0, 0, 0));
    const std::vector<int32_t> points = {5, 5, 30, 8, 20, 33};
    ASSERT_TRUE(a.FillPolygonPixel(points, 200, 100, 50, false, -1));
    ASSERT_TRUE(b.FillPolygonPixel(points, 200, 100, 50, false, 359));
    EXPECT_EQ(SurfacePixels(a), SurfacePixels(b));
    EXPECT_FALSE(a.FillPolygonAlpha({5, 5, 30, 8}, 255, false, 0));
}

TEST_F(SurfaceShapesTest, WithoutARegisteredRasteriserShapesFail) {
    CSpriteSurface target;
    ASSERT_TRUE(target.CreateSurface(20, 20, 0, 0, 0, 0));
    partsengine::SetShapeRasteriser(nullptr);
    EXPECT_FALSE(target.FillEllipsePixel(10, 10, 5, 5, 255, 255, 255, 0));
    partsengine::rasteriser::RegisterShapeRasteriser();
    EXPECT_TRUE(target.FillEllipsePixel(10, 10, 5, 5, 255, 255, 255, 0));
}

}  // namespace constructiontest
