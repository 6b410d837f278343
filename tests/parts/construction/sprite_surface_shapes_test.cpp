// The sprite surface's shape operations as they reach the registered
// rasteriser: circle or ellipse by the radii, the rectangle forms' centres,
// polygon rotation, no rasteriser at all, and the run writers that fills
// write their insides with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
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

// The alphas of a span's pixels, one apiece and some out of range.
std::vector<int32_t> SpanAlphas(int32_t x, int32_t count) {
    std::vector<int32_t> alphas;
    for (int32_t i = 0; i < count; ++i) alphas.push_back((x + i) * 37 % 300 - 20);
    return alphas;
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

// Runs that start left of the surface, end past it, lie on rows off it or
// hold nothing, written at once (with one alpha, or an alpha a pixel) and
// pixel by pixel by the single writers, with and without an alpha map,
// inside a shape scope and outside one.
TEST_F(SurfaceShapesTest, RunWritersWriteWhatTheSingleWritersWrite) {
    struct SRun {
        int32_t x, y, count;
    };
    const SRun runs[] = {{3, 2, 5}, {-4, 0, 7}, {10, 7, 40}, {-9, 3, 60}, {2, -1, 5}, {2, 8, 5},
                         {4, 4, 0}, {-3, 5, 2}, {16, 6, 3}, {0, 1, 16}};
    for (const bool alphaMap : {true, false}) {
        for (const bool scope : {true, false}) {
            for (int32_t writer = 0; writer < 4; ++writer) {
                SCOPED_TRACE(testing::Message() << "alpha map " << alphaMap << ", scope " << scope << ", writer "
                                                << writer);
                CSpriteSurface runTarget, pixelTarget;
                for (CSpriteSurface* s : {&runTarget, &pixelTarget})
                    ASSERT_TRUE(alphaMap ? s->CreateSurface(16, 8, 9, 9, 9, 9) : s->CreatePixelOnlySurface(16, 8));
                for (const SRun& run : runs) {
                    const int32_t value = 40 + run.x * 3 + run.y * 5;
                    {
                        std::optional<CSpriteSurface::CShapeWrites> writes;
                        if (scope) writes.emplace(runTarget);
                        if (writer == 0) runTarget.PutPixelRun(run.x, run.y, run.count, value, 300, -4);
                        if (writer == 1) runTarget.PutAlphaRun(run.x, run.y, run.count, value);
                        if (writer == 2) runTarget.PutPixelWithAlphaRun(run.x, run.y, run.count, value, 7, 8, value);
                        if (writer == 3) runTarget.PutPixelWithAlphaSpan(run.x, run.y, run.count, value, 7, 8,
                                                                         SpanAlphas(run.x, run.count).data());
                    }
                    for (int32_t i = 0; i < run.count; ++i) {
                        const int32_t x = run.x + i;
                        if (writer == 0) pixelTarget.PutPixel(x, run.y, value, 300, -4);
                        if (writer == 1) pixelTarget.PutAlpha(x, run.y, value);
                        if (writer == 2) pixelTarget.PutPixelWithAlpha(x, run.y, value, 7, 8, value);
                        if (writer == 3)
                            pixelTarget.PutPixelWithAlpha(x, run.y, value, 7, 8, (x * 37) % 300 - 20);
                    }
                }
                EXPECT_EQ(SurfacePixels(runTarget), SurfacePixels(pixelTarget));
                EXPECT_EQ(runTarget.GetDirtyRect(), pixelTarget.GetDirtyRect());
            }
        }
    }
}

// One coverage map reused shape after shape on a surface whose rows are
// wider than a thousand cells: each apply writes exactly the cells its own
// shape put (runs across the edges of 16-cell blocks and of the 1,024-cell
// words of their marks, the last column, values of 0, rows far apart), and
// nothing left from the shapes before.
TEST_F(SurfaceShapesTest, AReusedCoverageMapAppliesOnlyItsOwnShape) {
    struct SPut {
        int32_t x, y, count, value;
    };
    const std::vector<std::vector<SPut>> shapes = {
        {{0, 0, 1, 255}, {15, 1, 2, 100}, {1020, 2, 30, 60}, {1099, 5, 1, 7}},
        {{14, 1, 40, 30}, {1023, 3, 2, 200}, {500, 4, 1, 0}, {1099, 5, 1, 9}},
        {{-5, 5, 20, 90}, {1090, 0, 50, 300}, {16, 2, 1, 5}, {16, 2, 1, 3}},
        {},
        {{31, 2, 1, 128}, {1008, 4, 32, 64}},
    };
    constexpr int32_t kWidth = 1100, kHeight = 6;
    CSpriteSurface target;
    ASSERT_TRUE(target.CreateSurface(kWidth, kHeight, 0, 0, 0, 0));
    std::vector<Pixel> expected = SurfacePixels(target);
    uint8_t red = 10;
    for (const std::vector<SPut>& shape : shapes) {
        SCOPED_TRACE(testing::Message() << "shape with red " << int32_t(++red));
        ASSERT_TRUE(target.CreateCoverageMap());
        std::vector<int32_t> cells(size_t(kWidth) * kHeight, -1);
        for (const SPut& put : shape) {
            if (put.count == 1)
                target.GetCoverageMap().Put(put.x, put.y, put.value);
            else
                target.GetCoverageMap().PutRun(put.x, put.y, put.count, put.value);
            for (int32_t x = std::max(put.x, 0); x < std::min(put.x + put.count, kWidth); ++x) {
                int32_t& cell = cells[size_t(x) + size_t(put.y) * kWidth];
                cell = std::max(cell, std::clamp(put.value, 0, 255));
            }
        }
        ASSERT_TRUE(target.ApplyCoverage(3, red, 2, 3, 200));
        target.GetCoverageMap().Clear();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i] >= 0) expected[i] = {red, 2, 3, uint8_t(cells[i] * 200 / 255)};
        EXPECT_EQ(SurfacePixels(target), expected);
    }
}

// Random discs (fixed seed), partly off the surface, in the direct modes and
// through the coverage map of a rounded line's caps: the rows' whole runs
// give the pictures and dirty bounds of every sample counted pixel by pixel;
// so do the runs of star polygons' spans.
TEST_F(SurfaceShapesTest, RunsOfFillsGiveTheCountedPictures) {
    namespace rs = partsengine::rasteriser;
    std::mt19937 random(50);
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int32_t shape = 0; shape < 300; ++shape) {
        const int32_t kind = shape % 5;
        const double cx = real(-12.0, 52.0), cy = real(-12.0, 44.0), radius = real(0.2, 30.0);
        const int32_t turn = int32_t(real(0.0, 360.0));
        std::vector<Pixel> drawn[2];
        common::CRect dirty[2];
        for (int32_t literal = 0; literal < 2; ++literal) {
            partsengine::SetLiteralSampling(literal == 1);
            CSpriteSurface target;
            ASSERT_TRUE(target.CreateSurface(40, 32, 0, 0, 0, 0));
            if (kind < 3) {
                const int32_t mode = kind + 1;
                const partsengine::SCircleFillParams params{&target, cx, cy, radius, 200, 100, 50, 180, nullptr};
                const CSpriteSurface::CShapeWrites writes(target);
                rs::FillCircle(params, partsengine::MakeColourModeCallback(mode, &target, 200, 100, 50, 180));
            } else if (kind == 3) {
                rs::DrawLinePixelAlpha(&target, int32_t(cx), int32_t(cy), int32_t(cx + radius), int32_t(cy - radius),
                                       200, 100, 50, 180, int32_t(radius / 2) + 2, true, turn);
            } else {
                std::vector<int32_t> star;
                for (int32_t i = 0; i < 14; ++i) {
                    const double r = i % 2 ? radius * 0.4 : radius, a = i * 3.141592653589793 / 7 + turn;
                    star.push_back(int32_t(cx + r * std::cos(a)));
                    star.push_back(int32_t(cy + r * std::sin(a)));
                }
                target.FillPolygonRGBA(star, 200, 100, 50, 180, false, turn);
            }
            drawn[literal] = SurfacePixels(target);
            dirty[literal] = target.GetDirtyRect();
        }
        partsengine::SetLiteralSampling(false);
        EXPECT_EQ(drawn[0], drawn[1]) << "shape " << shape;
        EXPECT_EQ(dirty[0], dirty[1]) << "shape " << shape;
    }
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
