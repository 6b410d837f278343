// The rasteriser on a target in memory: the coverage map and its apply,
// angles and sub-sample counts, point lists and the scan fill, lines with
// caps, joins, circles and ellipses, arcs and pies, and what huge radii and
// refused maps do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "parts/construction/rasteriser.h"
#include "shape_target.h"

namespace rastertest {
namespace {

namespace rs = partsengine::rasteriser;
using partsengine::CCoverageMap;
using partsengine::CPointList;
using partsengine::SPointD;

constexpr double kTurn = 1e-9;

// Coverage per pixel as a callback receives it.
struct SCoverageLog {
    std::map<std::pair<int32_t, int32_t>, int32_t> cells;
    int64_t sum = 0;
    partsengine::PixelCallback Callback() {
        return [this](int32_t x, int32_t y, int32_t c) {
            cells[{x, y}] = c;
            sum += c;
            return true;
        };
    }
    int32_t At(int32_t x, int32_t y) const {
        const auto it = cells.find({x, y});
        return it == cells.end() ? 0 : it->second;
    }
};

TEST(CoverageMapTest, KeepsTheLargestValueClampedAndWritesOnlyTouchedCells) {
    CCoverageMap map;
    EXPECT_FALSE(map.Create(0, 5));
    ASSERT_TRUE(map.Create(4, 3));
    EXPECT_TRUE(map.Put(0, 0, 300));
    EXPECT_EQ(map.Cell(0, 0), 255);
    EXPECT_TRUE(map.Put(1, 0, -5));
    EXPECT_EQ(map.Cell(1, 0), 0);
    EXPECT_TRUE(map.Put(2, 0, 100));
    EXPECT_TRUE(map.Put(2, 0, 40));
    EXPECT_EQ(map.Cell(2, 0), 100);
    EXPECT_FALSE(map.Put(4, 0, 9));
    EXPECT_FALSE(map.Put(-1, 0, 9));
    EXPECT_EQ(map.Cell(3, 2), -1);
    EXPECT_EQ(map.Bounds().left, 0);
    EXPECT_EQ(map.Bounds().right, 2);
    EXPECT_EQ(map.Bounds().bottom, 0);
    map.Clear();
    EXPECT_EQ(map.Width(), 0);
    EXPECT_EQ(map.Cell(0, 0), -1);
    EXPECT_FALSE(map.Put(0, 0, 9));
    // Made again at the same size, every cell is untouched again.
    ASSERT_TRUE(map.Create(4, 3));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(map.Cell(x, y), -1);
    EXPECT_GT(map.Bounds().left, map.Bounds().right);
    map.Put(3, 2, 7);
    ASSERT_TRUE(map.Create(5, 3));
    EXPECT_EQ(map.Cell(3, 2), -1);
    map.Release();
    EXPECT_EQ(map.Width(), 0);
}

// Runs put into the map keep the larger value cell by cell and grow the
// bounds by what they raised, as the same cells put one by one; runs off
// the map or empty change nothing.
TEST(CoverageMapTest, RunsPutWhatTheirCellsPutOneByOne) {
    struct SRun {
        int32_t x, y, count, value;
    };
    const SRun runs[] = {{1, 1, 3, 90}, {0, 1, 6, 60}, {-3, 2, 5, 300}, {4, 0, 9, 20},
                         {2, -1, 3, 99}, {2, 3, 3, 99}, {1, 0, 0, 99}, {7, 0, 2, 99}};
    CCoverageMap byRun, byCell;
    ASSERT_TRUE(byRun.Create(6, 3));
    ASSERT_TRUE(byCell.Create(6, 3));
    for (const SRun& run : runs) {
        byRun.PutRun(run.x, run.y, run.count, run.value);
        for (int32_t i = 0; i < run.count; ++i) byCell.Put(run.x + i, run.y, run.value);
    }
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(byRun.Cell(x, y), byCell.Cell(x, y)) << x << ", " << y;
    EXPECT_EQ(byRun.Bounds().left, byCell.Bounds().left);
    EXPECT_EQ(byRun.Bounds().top, byCell.Bounds().top);
    EXPECT_EQ(byRun.Bounds().right, byCell.Bounds().right);
    EXPECT_EQ(byRun.Bounds().bottom, byCell.Bounds().bottom);
    // A run lower than what is there raises nothing, so the bounds stay.
    CCoverageMap low;
    ASSERT_TRUE(low.Create(6, 3));
    low.Put(2, 1, 200);
    low.PutRun(0, 2, 0, 10);
    low.PutRun(2, 1, 1, 100);
    EXPECT_EQ(low.Cell(2, 1), 200);
    EXPECT_EQ(low.Bounds().left, 2);
    EXPECT_EQ(low.Bounds().bottom, 1);
}

// A callback made from a plain function gets a run's pixels (and a span's,
// each with its own coverage) one by one, in order; one made with a run
// writer gets the run.
TEST(PixelCallbackTest, RunsReachAPlainCallbackPixelByPixel) {
    std::vector<std::array<int32_t, 3>> pixels;
    const partsengine::PixelCallback plain = [&](int32_t x, int32_t y, int32_t c) {
        pixels.push_back({x, y, c});
        return true;
    };
    plain.Run(-1, 4, 3, 255);
    EXPECT_EQ(pixels, (std::vector<std::array<int32_t, 3>>{{-1, 4, 255}, {0, 4, 255}, {1, 4, 255}}));
    const int32_t coverages[] = {9, 200, 31};
    plain.Span(7, 2, 3, coverages);
    EXPECT_EQ(pixels, (std::vector<std::array<int32_t, 3>>{
                          {-1, 4, 255}, {0, 4, 255}, {1, 4, 255}, {7, 2, 9}, {8, 2, 200}, {9, 2, 31}}));
    pixels.resize(3);
    std::vector<std::array<int32_t, 4>> runs;
    const partsengine::PixelCallback withRuns(
        [&](int32_t x, int32_t y, int32_t c) {
            pixels.push_back({x, y, c});
            return true;
        },
        [&](int32_t x, int32_t y, int32_t n, int32_t c) { runs.push_back({x, y, n, c}); });
    withRuns.Run(5, 6, 7, 8);
    EXPECT_EQ(runs, (std::vector<std::array<int32_t, 4>>{{5, 6, 7, 8}}));
    EXPECT_EQ(pixels.size(), 3u);
}

TEST(AnglesTest, ConversionsNormaliseIntoOneTurn) {
    EXPECT_EQ(partsengine::DegreesToRadians(-1), partsengine::DegreesToRadians(359));
    EXPECT_EQ(partsengine::DegreesToRadians(720), 0.0);
    EXPECT_EQ(partsengine::DegreesToAngleUnits(90), 16384);
    EXPECT_EQ(partsengine::DegreesToAngleUnits(360), 0);
    EXPECT_EQ(partsengine::PointAngleDegrees(0.0, 1.0, 0.0, 0.0), 90);
    EXPECT_EQ(partsengine::PointAngleDegrees(0.0, -1.0, 0.0, 0.0), 270);
    EXPECT_TRUE(partsengine::IsInAngleWindow(65000, 54613, 7281));
    EXPECT_TRUE(partsengine::IsInAngleWindow(100, 54613, 7281));
    EXPECT_FALSE(partsengine::IsInAngleWindow(30000, 54613, 7281));
    EXPECT_FALSE(partsengine::IsInAngleWindow(5, -1, 10));
}

TEST(SubSampleTest, CountsGiveCoverage) {
    // One sample exactly on a radius of 0.
    EXPECT_EQ(partsengine::DiscCoverage(0.0, 0.0, 0.0), 3);
    EXPECT_EQ(partsengine::DiscCoverage(0.0, 0.0, 4.0), 255);
    EXPECT_EQ(partsengine::DiscCoverage(5.0, 5.0, 4.0), 0);
    EXPECT_EQ(partsengine::EllipseCoverage(1.0, 0.0, -0.5, -0.5, 3.0, 2.0), 255);
    // An inner radius of 0 makes the ring the whole ellipse.
    EXPECT_EQ(partsengine::EllipticRingCoverage(3.0, 3.0, 1.0, 0.0, -0.5, -0.5, 0.0, 0.0), 255);
    EXPECT_EQ(partsengine::EllipticRingCoverage(3.0, 3.0, 1.0, 0.0, -0.5, -0.5, 2.0, 2.0), 0);
}

TEST(PointListTest, BuildersPlacePixelCentresAndCutCorners) {
    CPointList rect;
    rect.AddRect(8, 8, 14, 4, false);
    EXPECT_EQ(rect.xs, (std::vector<double>{8.5, 21.5, 21.5, 8.5}));
    EXPECT_EQ(rect.ys, (std::vector<double>{8.5, 8.5, 11.5, 11.5}));

    // Width 3 is not cut, but the corners leave the pixel centres.
    CPointList small;
    small.AddRect(0, 0, 3, 3, true);
    EXPECT_EQ(small.xs, (std::vector<double>{0, 2, 2, 0, 0}));
    EXPECT_EQ(small.ys, (std::vector<double>{0, 0, 2, 2, 0}));

    // A 20-pixel edge is cut by 4 at both ends, half a pixel off the axis.
    CPointList cut;
    cut.AddEdge({0, 0}, {20, 0}, true, true);
    ASSERT_EQ(cut.Count(), 2);
    EXPECT_NEAR(cut.xs[0], 4.5, kTurn);
    EXPECT_NEAR(cut.ys[0], -0.5, kTurn);
    EXPECT_NEAR(cut.xs[1], 15.5, kTurn);

    CPointList zero = rect;
    partsengine::SetRotationDegrees(zero, 0);
    EXPECT_EQ(zero.xs, rect.xs);
    EXPECT_EQ(zero.ys, rect.ys);

    // A horizontal bar turned a quarter about the centre of its integer
    // bounds (x 0..9, y 0..1: centre (5, 1)) stands upright.
    CPointList bar;
    bar.AddRect(0, 0, 10, 2, false);
    partsengine::SetRotationDegrees(bar, 90);
    EXPECT_NEAR(bar.xs[0], 5.5, kTurn);
    EXPECT_NEAR(bar.ys[0], -3.5, kTurn);
    EXPECT_NEAR(bar.xs[2], 4.5, kTurn);
    EXPECT_NEAR(bar.ys[2], 5.5, kTurn);
}

TEST(ScanFillTest, CrossingsPassThroughVerticesAndDropEqualPairs) {
    std::vector<double> crossings;
    // A diamond: at its middle the outline keeps going down through both
    // side vertices, each giving one crossing.
    CPointList diamond;
    for (auto [x, y] : {std::pair{8.0, 2.0}, {12.0, 6.0}, {8.0, 10.0}, {4.0, 6.0}}) diamond.AddPointExact(x, y, false);
    rs::BuildCrossings(diamond, 6.0, 0.0, 20.0, crossings);
    EXPECT_EQ(crossings, (std::vector<double>{4.0, 12.0}));
    // Its top vertex is a turn, not a pass: two equal crossings at the ends
    // of the list lose one value each... which leaves one.
    rs::BuildCrossings(diamond, 2.0, 0.0, 20.0, crossings);
    EXPECT_EQ(crossings, (std::vector<double>{8.0}));
    // A W: its middle peak touches s = 2 with two equal crossings inside
    // the list, which vanish together.
    CPointList w;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 8.0}, {8.0, 2.0}, {12.0, 8.0}, {16.0, 0.0}})
        w.AddPointExact(x, y, false);
    rs::BuildCrossings(w, 2.0, 0.0, 20.0, crossings);
    EXPECT_EQ(crossings, (std::vector<double>{1.0, 15.0}));
    // Crossings are clamped into the span range.
    rs::BuildCrossings(diamond, 6.0, 5.0, 10.0, crossings);
    EXPECT_EQ(crossings, (std::vector<double>{5.0, 10.0}));
}

// Equal neighbours removed one pair at a time, as the fill has always
// removed them: the result the one pass must give.
std::vector<double> PairsRemovedOneByOne(std::vector<double> crossings) {
    size_t j = 0;
    while (crossings.size() > 1 && j < crossings.size() - 1) {
        if (crossings[j] != crossings[j + 1]) {
            ++j;
            continue;
        }
        if (j == 0 || j == crossings.size() - 2)
            crossings.erase(crossings.begin() + std::ptrdiff_t(j));
        else
            crossings.erase(crossings.begin() + std::ptrdiff_t(j), crossings.begin() + std::ptrdiff_t(j + 2));
    }
    return crossings;
}

// Every sorted list of up to 9 crossings over three values (runs of equal
// ones of every length, at either end and between), and long runs of one
// value such as a polygon left of the surface clamps to: what is left is
// what removing the pairs one at a time leaves.
TEST(ScanFillTest, EqualPairsGoAsRemovingThemOneAtATimeLeftThem) {
    for (size_t length = 0; length <= 9; ++length) {
        size_t lists = 1;
        for (size_t i = 0; i < length; ++i) lists *= 3;
        for (size_t code = 0; code < lists; ++code) {
            std::vector<double> crossings;
            for (size_t i = 0, c = code; i < length; ++i, c /= 3) crossings.push_back(double(c % 3));
            std::sort(crossings.begin(), crossings.end());
            std::vector<double> removed = crossings;
            rs::RemoveEqualPairs(removed);
            ASSERT_EQ(removed, PairsRemovedOneByOne(crossings)) << "list " << code << " of " << length;
        }
    }
    for (const size_t run : {2u, 3u, 4097u, 4098u}) {
        for (const bool between : {false, true}) {
            std::vector<double> crossings(run, 5.0);
            if (between) {
                crossings.insert(crossings.begin(), 1.0);
                crossings.push_back(9.0);
            }
            std::vector<double> removed = crossings;
            rs::RemoveEqualPairs(removed);
            EXPECT_EQ(removed, PairsRemovedOneByOne(crossings)) << run << (between ? " between" : " alone");
        }
    }
}

TEST(ScanFillTest, ARectangleHasHalfEdgesAndAFullInterior) {
    CMemoryTarget target(32, 24);
    partsengine::SPolygonRasterState state = partsengine::InitPolygonRasterState(&target);
    state.points.AddRect(4, 6, 10, 8, false);
    SCoverageLog log;
    ASSERT_TRUE(rs::FillPolygon(state, log.Callback()));
    for (int32_t x = 5; x <= 13; ++x) EXPECT_EQ(log.At(x, 10), 255) << x;
    EXPECT_EQ(log.At(4, 10), 127);
    EXPECT_EQ(log.At(14, 10), 127);
    EXPECT_EQ(log.At(15, 10), 0);
    for (int32_t y = 7; y <= 12; ++y) EXPECT_EQ(log.At(8, y), 255) << y;
    // The first and last rows are covered by about half their sub-scanlines.
    EXPECT_NEAR(log.At(8, 6), 127, 32);
    EXPECT_NEAR(log.At(8, 13), 127, 32);
    EXPECT_EQ(log.At(8, 14), 0);

    // Fewer than 3 vertices, or wholly left of the target: nothing.
    partsengine::SPolygonRasterState two = partsengine::InitPolygonRasterState(&target);
    two.points.AddSegment(1, 1, 5, 5);
    EXPECT_FALSE(rs::FillPolygon(two, log.Callback()));
    partsengine::SPolygonRasterState left = partsengine::InitPolygonRasterState(&target);
    left.points.AddRect(-20, 2, 10, 5, false);
    EXPECT_FALSE(rs::FillPolygon(left, log.Callback()));
}

TEST(ScanFillTest, EvenOddLeavesTheStarsCentreOpenAndOverlapsAdd) {
    // A pentagram drawn as one outline: its centre is crossed twice.
    CMemoryTarget target(64, 64);
    partsengine::SPolygonRasterState star = partsengine::InitPolygonRasterState(&target);
    for (int32_t k = 0; k < 5; ++k) {
        const double a = -1.5707963267948966 + k * 2.5132741228718345;
        star.points.AddPointExact(32 + 28 * std::cos(a), 32 + 28 * std::sin(a), false);
    }
    SCoverageLog log;
    ASSERT_TRUE(rs::FillPolygon(star, log.Callback()));
    EXPECT_EQ(log.At(32, 32), 0);
    EXPECT_EQ(log.At(32, 10), 255);
}

TEST(LineTest, BodiesAndCaps) {
    CPointList body;
    ASSERT_TRUE(body.BuildThickSegment(4, 1, 1, 10.5, 10.5, 20.5, 10.5));
    EXPECT_EQ(body.xs, (std::vector<double>{8.5, 21.5, 21.5, 8.5}));
    EXPECT_EQ(body.ys, (std::vector<double>{8.5, 8.5, 11.5, 11.5}));
    // Zero length: flat or disc caps have no body; half-width caps a square.
    CPointList none, square;
    EXPECT_FALSE(none.BuildThickSegment(4, 0, 0, 5.5, 5.5, 5.5, 5.5));
    EXPECT_FALSE(none.BuildThickSegment(4, 3, 3, 5.5, 5.5, 5.5, 5.5));
    ASSERT_TRUE(square.BuildThickSegment(4, 1, 1, 5.5, 5.5, 5.5, 5.5));
    EXPECT_EQ(square.xs, (std::vector<double>{3.5, 6.5, 6.5, 3.5}));
    // A diagonal body from either end is the same with the caps exchanged.
    CPointList forward, backward;
    forward.BuildThickSegment(6, 2, 0, 3.5, 4.5, 20.5, 15.5);
    backward.BuildThickSegment(6, 0, 2, 20.5, 15.5, 3.5, 4.5);
    EXPECT_EQ(forward.xs, backward.xs);
    EXPECT_EQ(forward.ys, backward.ys);

    CMemoryTarget target(40, 30);
    EXPECT_FALSE(rs::DrawLinePixelAlpha(&target, 5, 5, 5, 5, 9, 9, 9, 255, 4, true, 0));
    EXPECT_EQ(target.AlphaSum(), 0);
}

TEST(LineTest, AOnePixelLineGoesToTheThinWriterAndGrowsTheBounds) {
    CMemoryTarget target(40, 30);
    ASSERT_TRUE(rs::DrawLinePixelAlpha(&target, 2, 3, 30, 9, 10, 20, 30, 200, 1, false, 0));
    ASSERT_EQ(target.thinLines.size(), 1u);
    EXPECT_EQ(target.thinLines[0], (std::array<int32_t, 4>{2, 3, 30, 9}));
    EXPECT_EQ(target.thinAlphaLines.size(), 1u);
    EXPECT_EQ(target.dirty.left, 2);
    EXPECT_EQ(target.dirty.bottom, 9);
    EXPECT_EQ(target.mapsCreated, 0);
    // Mode 4 has no one-pixel writer.
    partsengine::SLineParams params;
    params.surface = &target;
    params.width = 1;
    EXPECT_TRUE(rs::DrawLineCoverage(params, {1.5, 1.5}, {8.5, 1.5}));
    EXPECT_EQ(target.thinLines.size(), 1u);
}

TEST(LineTest, RoundCapsMergeWithTheBodyByTheirLargerCoverage) {
    CMemoryTarget target(40, 30);
    ASSERT_TRUE(rs::DrawLinePixelAlpha(&target, 10, 15, 30, 15, 255, 255, 255, 200, 8, true, 0));
    // Over body and disc the alpha is the full 200, never more.
    for (int32_t x = 8; x <= 32; ++x) EXPECT_LE(target.Alpha(x, 15), 200) << x;
    EXPECT_EQ(target.Alpha(10, 15), 200);
    EXPECT_EQ(target.Alpha(20, 15), 200);
    // The disc reaches past the flat end.
    EXPECT_GT(target.Alpha(7, 15), 0);
    EXPECT_EQ(target.map.Width(), 0);
}

TEST(JoinTest, RectangleOutlinesEndFlatOrRoundAtTheCorners) {
    // Width 2 without the flag: four flat-ended segments leave the outer
    // corner pixel alone.
    CMemoryTarget flat(40, 30);
    ASSERT_TRUE(rs::DrawRectOutline(&flat, 3, 4, 4, 20, 12, 255, 255, 255, 255, 2, false, 0));
    EXPECT_EQ(flat.Alpha(3, 3), 0);
    EXPECT_GT(flat.Alpha(10, 4), 0);
    EXPECT_GT(flat.Alpha(4, 10), 0);
    // Width 6: mitred right angles keep the corner square of both bodies'
    // extents empty outside; with the flag a disc of radius 3 rounds it.
    CMemoryTarget mitre(40, 30), rounded(40, 30);
    ASSERT_TRUE(rs::DrawRectOutline(&mitre, 3, 6, 6, 20, 12, 255, 255, 255, 255, 6, false, 0));
    ASSERT_TRUE(rs::DrawRectOutline(&rounded, 3, 6, 6, 20, 12, 255, 255, 255, 255, 6, true, 0));
    EXPECT_EQ(mitre.Alpha(4, 4), 0);
    EXPECT_GT(rounded.Alpha(4, 4), 0);
    EXPECT_EQ(rounded.Alpha(3, 3), 0);
}

TEST(JoinTest, StripsAndOutlines) {
    // Collinear segments overlap by half the width, merged by the map.
    CMemoryTarget straight(40, 20);
    ASSERT_TRUE(rs::DrawPolyline(&straight, 3, {2, 10, 15, 10, 30, 10}, 255, 255, 255, 180, 4, false, false, 0));
    EXPECT_EQ(straight.Alpha(15, 10), 180);
    EXPECT_EQ(straight.Alpha(8, 10), 180);
    // A closed outline draws its closing edge; a thin one through the thin
    // writer.
    CMemoryTarget thin(40, 30);
    ASSERT_TRUE(rs::DrawPolygonOutline(&thin, 1, {2, 2, 20, 2, 10, 20}, 255, 0, 0, 0, 1, false, 0));
    ASSERT_EQ(thin.thinLines.size(), 3u);
    EXPECT_EQ(thin.thinLines[2], (std::array<int32_t, 4>{10, 20, 2, 2}));
    // Repeated vertices draw nothing for their segment and do not fail.
    CMemoryTarget repeated(40, 30);
    EXPECT_TRUE(rs::DrawPolyline(&repeated, 3, {5, 5, 5, 5, 20, 20, 30, 5}, 9, 9, 9, 255, 6, false, false, 0));
    EXPECT_GT(repeated.AlphaSum(), 0);
    // Fewer than 2 points fail.
    EXPECT_FALSE(rs::DrawPolyline(&repeated, 3, {5, 5}, 9, 9, 9, 255, 6, false, false, 0));
}

TEST(JoinTest, ParallelMitreSidesDrawWithoutAMitre) {
    // A hairpin: the second segment turns straight back, so the mitre's
    // sides never meet.
    CMemoryTarget target(60, 40);
    EXPECT_TRUE(rs::DrawPolyline(&target, 3, {5, 5, 40, 25, 5, 5, 40, 25}, 255, 255, 255, 255, 6, false, false, 0));
    EXPECT_GT(target.AlphaSum(), 0);
    for (const Pixel& p : target.Pixels()) EXPECT_LE(p[3], 255);
}

TEST(JoinTest, ARefusedCoverageMapFailsAWideStrip) {
    CMemoryTarget target(40, 30);
    target.refuseMap = true;
    EXPECT_FALSE(rs::DrawPolyline(&target, 3, {2, 2, 20, 10, 30, 2}, 9, 9, 9, 255, 6, false, true, 0));
    EXPECT_FALSE(rs::DrawLinePixel(&target, 2, 2, 20, 10, 9, 9, 9, 6, false, 0));
    EXPECT_EQ(target.AlphaSum(), 0);
}

TEST(CircleTest, FilledDiscsCoverTheirArea) {
    for (const int32_t radius : {5, 50, 300}) {
        CMemoryTarget target(2 * radius + 4, 2 * radius + 4);
        partsengine::SCircleFillParams params;
        params.surface = &target;
        params.cx = radius + 2.5;
        params.cy = radius + 2.5;
        params.radius = radius;
        SCoverageLog log;
        ASSERT_TRUE(rs::FillCircle(params, log.Callback()));
        const double expected = 3.141592653589793 * radius * radius * 255;
        EXPECT_NEAR(double(log.sum), expected, expected * 0.01) << radius;
    }
}

TEST(CircleTest, OutlinesEllipsesAndClips) {
    CMemoryTarget target(40, 40);
    SCoverageLog log;
    partsengine::SCircleOutlineParams ring{&target, 20.5, 20.5, 0.0, 0, 0, 0, 0, 2};
    EXPECT_FALSE(rs::DrawCircleOutline(ring, log.Callback()));
    // Wider than twice the radius: a disc of radius r + width / 2.
    ring.radius = 4;
    ring.width = 10;
    ASSERT_TRUE(rs::DrawCircleOutline(ring, log.Callback()));
    EXPECT_EQ(log.At(20, 20), 255);
    SCoverageLog disc;
    partsengine::SCircleFillParams full{&target, 20.5, 20.5, 9.0, 0, 0, 0, 0, nullptr};
    ASSERT_TRUE(rs::FillCircle(full, disc.Callback()));
    EXPECT_EQ(log.cells, disc.cells);
    // Width 0 keeps only samples exactly on the radius.
    SCoverageLog hair;
    ring.width = 0;
    ASSERT_TRUE(rs::DrawCircleOutline(ring, hair.Callback()));
    EXPECT_LT(hair.cells.size(), 20u);

    // A quarter turn equals the radii exchanged, up to sampling.
    SCoverageLog turned, swapped;
    partsengine::SEllipseFillParams a{&target, 20.5, 20.5, 14.0, 6.0, 0, 0, 0, 0, 90};
    partsengine::SEllipseFillParams b{&target, 20.5, 20.5, 6.0, 14.0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(rs::FillEllipse(a, turned.Callback()));
    ASSERT_TRUE(rs::FillEllipse(b, swapped.Callback()));
    EXPECT_NEAR(double(turned.sum), double(swapped.sum), double(swapped.sum) * 0.01);
    EXPECT_EQ(turned.At(20, 8), 255);
    a.rx = 0;
    EXPECT_FALSE(rs::FillEllipse(a, turned.Callback()));

    // The clip limits coverage and drops what it does not cover.
    const partsengine::SClipShape clip = partsengine::MakeEllipseClip(4.0, 4.0, 1.0, 0.0, 20.5, 20.5);
    SCoverageLog clipped;
    partsengine::SCircleFillParams limited{&target, 20.5, 20.5, 9.0, 0, 0, 0, 0, &clip};
    ASSERT_TRUE(rs::FillCircle(limited, clipped.Callback()));
    for (const auto& [xy, c] : clipped.cells) {
        const int32_t m = clip.Coverage(xy.first, xy.second);
        EXPECT_GE(m, 0);
        EXPECT_LE(c, m);
    }
}

// One clip whose fields are changed between pixels limits by its new
// fields, as a clip made with them would: the kind, each radius, the turn.
TEST(CircleTest, AClipChangedBetweenPixelsLimitsByItsNewFields) {
    using Clip = partsengine::SClipShape;
    const auto fresh = [](const Clip& from) {
        Clip clip;
        clip.kind = from.kind;
        clip.cx = from.cx;
        clip.cy = from.cy;
        clip.innerRx = from.innerRx;
        clip.innerRy = from.innerRy;
        clip.outerRx = from.outerRx;
        clip.outerRy = from.outerRy;
        clip.cosine = from.cosine;
        clip.sine = from.sine;
        return clip;
    };
    const std::function<void(Clip&)> edits[] = {
        [](Clip& c) { c.kind = Clip::kRing; },
        [](Clip& c) { c.innerRx = 5.0; },
        [](Clip& c) { c.innerRy = 3.5; },
        [](Clip& c) { c.outerRx = 9.0; },
        [](Clip& c) { c.outerRy = 6.0; },
        [](Clip& c) { c.cosine = std::cos(0.5); },
        [](Clip& c) { c.sine = std::sin(0.5); },
        [](Clip& c) { c.cx = 14.25; },
        [](Clip& c) { c.kind = Clip::kEllipse; },
        [](Clip& c) { c.kind = 0; },
    };
    Clip clip = partsengine::MakeEllipseClip(8.0, 7.0, 1.0, 0.0, 12.5, 12.5);
    for (size_t e = 0; e < std::size(edits); ++e) {
        (void)clip.Coverage(12, 12);
        edits[e](clip);
        const Clip made = fresh(clip);
        for (int32_t y = 0; y < 26; ++y)
            for (int32_t x = 0; x < 26; ++x)
                ASSERT_EQ(clip.Coverage(x, y), made.Coverage(x, y)) << "edit " << e << " at " << x << ", " << y;
    }
}

TEST(CircleTest, HugeRadiiScanOnlyTheTarget) {
    CMemoryTarget target(24, 16);
    partsengine::SCircleFillParams huge{&target, 10.5, 8.5, 1e9, 0, 0, 0, 0, nullptr};
    partsengine::SCircleFillParams enough{&target, 10.5, 8.5, 40.0, 0, 0, 0, 0, nullptr};
    SCoverageLog a, b;
    // Columns -1 to size, with two positions (-0.5 and 0.5) for column 0.
    const int64_t bound = int64_t{24 + 3} * (16 + 3);
    rs::ResetScannedPixelCount();
    ASSERT_TRUE(rs::FillCircle(huge, a.Callback()));
    EXPECT_LE(rs::ScannedPixelCount(), bound);
    ASSERT_TRUE(rs::FillCircle(enough, b.Callback()));
    // The callback of the direct modes drops pixels -1 and size.
    const auto inside = [](const SCoverageLog& log) {
        std::map<std::pair<int32_t, int32_t>, int32_t> kept;
        for (const auto& [xy, c] : log.cells)
            if (xy.first >= 0 && xy.first < 24 && xy.second >= 0 && xy.second < 16) kept[xy] = c;
        return kept;
    };
    EXPECT_EQ(inside(a), inside(b));
    EXPECT_EQ(inside(a).size(), 24u * 16u);

    partsengine::SEllipseFillParams ellipse{&target, 10.5, 8.5, 2e9, 1e9, 0, 0, 0, 0, 30};
    rs::ResetScannedPixelCount();
    SCoverageLog e;
    ASSERT_TRUE(rs::FillEllipse(ellipse, e.Callback()));
    EXPECT_LE(rs::ScannedPixelCount(), bound);
    EXPECT_EQ(inside(e).size(), 24u * 16u);
}

TEST(ArcTest, StateWindowsPointsAndCaps) {
    EXPECT_DOUBLE_EQ(rs::ArcCapRadius(30), 16.5);
    EXPECT_DOUBLE_EQ(rs::ArcCapRadius(10), 6.0);

    // The walk of a radius-5 circle's first quadrant.
    partsengine::SArcState circle;
    circle.lists.resize(4);
    circle.kind = partsengine::SArcState::kArc;
    circle.SetAngles(0, 90);
    circle.GenerateEllipsePoints(0.0, 0.0, 5.0, 5.0);
    EXPECT_EQ(circle.lists[0].xs, (std::vector<double>{5, 5, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(circle.lists[0].ys, (std::vector<double>{0, 1, 2, 3, 4, 5, 5, 5}));

    // A window wrapping past a whole turn keeps 300..359 and 0..40 degrees.
    partsengine::SArcState wrap;
    wrap.lists.resize(4);
    wrap.kind = partsengine::SArcState::kArc;
    wrap.SetAngles(300, 100);
    wrap.GenerateEllipsePoints(50.0, 50.0, 20.0, 20.0);
    EXPECT_GT(wrap.lists[0].Count(), 0);
    EXPECT_GT(wrap.lists[3].Count(), 0);
    EXPECT_EQ(wrap.lists[1].Count(), 0);
    EXPECT_EQ(wrap.lists[2].Count(), 0);
    for (int32_t row : {0, 3})
        for (int32_t i = 0; i < wrap.lists[size_t(row)].Count(); ++i) {
            const SPointD p = wrap.lists[size_t(row)].At(i);
            const int32_t degrees = partsengine::PointAngleDegrees(p.x, p.y, 50.0, 50.0);
            EXPECT_TRUE(degrees >= 299 || degrees <= 40) << degrees;
        }
    SPointD start, end;
    ASSERT_TRUE(wrap.StartPoint(start));
    ASSERT_TRUE(wrap.EndPoint(end));
    EXPECT_EQ(start.y < 50.0, true);
    EXPECT_GT(end.y, 50.0);

    // A quarter arc turned by 90 turns about its points' bounds (pivot
    // (50.5, 50.5)): its centre moves off the ellipse's centre.
    CMemoryTarget target(80, 80);
    partsengine::SArcParams params{&target, 40.5, 40.5, 20.0, 20.0, 0, 90, 255, 255, 255, 255, 4, true, 90};
    partsengine::SArcState turned;
    ASSERT_TRUE(rs::PrepareArc(params, turned));
    EXPECT_NEAR(params.cx, 60.5, kTurn);
    EXPECT_NEAR(params.cy, 40.5, kTurn);
}

TEST(ArcTest, RoundedArcsAndTheirFailures) {
    CMemoryTarget target(80, 80);
    partsengine::SArcParams params{&target, 40.5, 40.5, 25.0, 25.0, 0, 180, 255, 255, 255, 255, 8, true, 0};
    ASSERT_TRUE(rs::DrawArc(params, 3));
    EXPECT_EQ(target.Alpha(40, 65), 255);
    EXPECT_EQ(target.Alpha(40, 15), 0);
    // The rounded end at 0 degrees reaches past the window's straight cut.
    EXPECT_GT(target.Alpha(64, 39), 0);
    for (const Pixel& p : target.Pixels()) EXPECT_LE(p[3], 255);
    // Radii past 65536 fail before the point walk.
    partsengine::SArcParams huge{&target, 40.5, 40.5, 1e9, 1e9, 0, 90, 255, 255, 255, 255, 8, true, 0};
    EXPECT_FALSE(rs::DrawArc(huge, 3));
    partsengine::SArcParams none{&target, 40.5, 40.5, 0.0, 5.0, 0, 90, 255, 255, 255, 255, 8, true, 0};
    EXPECT_FALSE(rs::DrawArc(none, 3));
    // A negative sweep leaves the window unset: nothing, and success.
    CMemoryTarget empty(80, 80);
    partsengine::SArcParams backwards{&empty, 40.5, 40.5, 20.0, 20.0, 0, -90, 255, 255, 255, 255, 8, true, 0};
    EXPECT_TRUE(rs::DrawArc(backwards, 3));
    EXPECT_EQ(empty.AlphaSum(), 0);
}

TEST(PieTest, OutlinesAndFills) {
    // A wrapped window leaves two pieces in quadrant 0, joined by a chord.
    CMemoryTarget thin(80, 80);
    partsengine::SPieParams chord{&thin, 40.5, 40.5, 30.0, 30.0, 80, 290, 255, 255, 255, 255, 1, 0};
    ASSERT_TRUE(rs::DrawPie(chord, 1));
    bool chordDrawn = false;
    for (const auto& line : thin.thinLines)
        if (line[0] > 60 && line[1] < 50 && line[3] > 60) chordDrawn = true;
    EXPECT_TRUE(chordDrawn);

    // Filled: inside the window full, outside nothing.
    CMemoryTarget filled(80, 80);
    partsengine::SPieRasterState record = partsengine::InitPieRasterState(&filled);
    record.params = {&filled, 40.5, 40.5, 30.0, 30.0, 0, 90, 0, 0, 0, 200, 0, 0};
    ASSERT_TRUE(rs::FillPie(record, partsengine::MakeColourModeCallback(2, &filled, 0, 0, 0, 200)));
    EXPECT_EQ(filled.Alpha(50, 50), 200);
    EXPECT_EQ(filled.Alpha(30, 30), 0);
    EXPECT_EQ(filled.Alpha(50, 30), 0);

    // Turned by 180 about the bounds of its points and centre (pivot
    // (55.5, 55.5)): the centre moves to (70.5, 70.5) and the quarter opens
    // up and left.
    CMemoryTarget turned(80, 80);
    partsengine::SPieRasterState half = partsengine::InitPieRasterState(&turned);
    half.params = {&turned, 40.5, 40.5, 30.0, 30.0, 0, 90, 0, 0, 0, 200, 0, 180};
    ASSERT_TRUE(rs::FillPie(half, partsengine::MakeColourModeCallback(2, &turned, 0, 0, 0, 200)));
    EXPECT_EQ(turned.Alpha(60, 60), 200);
    EXPECT_EQ(turned.Alpha(75, 75), 0);
    EXPECT_EQ(turned.Alpha(42, 42), 0);

    // Thick outline: the arc and both radii in one map.
    CMemoryTarget thick(80, 80);
    partsengine::SPieParams wide{&thick, 40.5, 40.5, 30.0, 30.0, 0, 90, 255, 255, 255, 255, 4, 0};
    ASSERT_TRUE(rs::DrawPie(wide, 3));
    EXPECT_EQ(thick.Alpha(55, 40), 255);
    EXPECT_EQ(thick.Alpha(40, 55), 255);
    EXPECT_EQ(thick.Alpha(55, 55), 0);
    partsengine::SPieParams huge{&thick, 40.5, 40.5, 1e9, 30.0, 0, 90, 255, 255, 255, 255, 4, 0};
    EXPECT_FALSE(rs::DrawPie(huge, 3));
}

}  // namespace
}  // namespace rastertest

namespace rastertest {
namespace {

// What a draw leaves on a new width x height target, drawn with the exact
// shortcuts ([0]) and with every sample counted ([1]).
struct SDrawnBothWays {
    std::vector<Pixel> pixels[2];
    partsengine::SDirtyBounds dirty[2];
};

template <class Draw>
SDrawnBothWays DrawBothWays(int32_t width, int32_t height, const Draw& draw) {
    SDrawnBothWays drawn;
    for (int32_t literal = 0; literal < 2; ++literal) {
        partsengine::SetLiteralSampling(literal == 1);
        CMemoryTarget target(width, height);
        draw(target);
        drawn.pixels[literal] = target.Pixels();
        drawn.dirty[literal] = target.dirty;
    }
    partsengine::SetLiteralSampling(false);
    return drawn;
}

// Random circles, rings, rounded lines and rounded arcs (fixed seed), drawn
// with the whole-pixel shortcuts and with every sample counted.
TEST(SamplingTest, ShortcutsGiveTheCountedCoverage) {
    std::mt19937 random(20261213);
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int32_t shape = 0; shape < 1000; ++shape) {
        const int32_t kind = shape % 4;
        const double cx = real(-10.0, 74.0), cy = real(-10.0, 74.0), radius = real(0.1, 40.0);
        const int32_t width = whole(0, 14), start = whole(0, 359), sweep = whole(0, 359);
        const int32_t x1 = whole(-5, 70), y1 = whole(-5, 70), x2 = whole(-5, 70), y2 = whole(-5, 70);
        const SDrawnBothWays both = DrawBothWays(64, 64, [&](CMemoryTarget& target) {
            const auto callback = partsengine::MakeColourModeCallback(3, &target, 1, 2, 3, 255);
            if (kind == 0) {
                const partsengine::SCircleFillParams params{&target, cx, cy, radius, 1, 2, 3, 255, nullptr};
                rs::FillCircle(params, callback);
            } else if (kind == 1) {
                const partsengine::SCircleOutlineParams params{&target, cx, cy, radius, 1, 2, 3, 255, width};
                rs::DrawCircleOutline(params, callback);
            } else if (kind == 2) {
                rs::DrawLinePixelAlpha(&target, x1, y1, x2, y2, 1, 2, 3, 255, width, true, start);
            } else {
                partsengine::SArcParams params{&target, cx, cy, radius, radius * 0.75, start, sweep,
                                               1, 2, 3, 255, width, true, sweep / 3};
                rs::DrawArc(params, 3);
            }
        });
        const auto& drawn = both.pixels;
        EXPECT_EQ(drawn[0], drawn[1]) << "shape " << shape;
    }
}

// Random turned ellipse rings and fills, arcs with rounded caps, pies and
// star polygons (fixed seed), large beside the target so that rows and
// columns are clipped, drawn with the proved stretches, runs and the edge
// table and with every sample counted and every edge visited.
TEST(SamplingTest, TurnedRingsArcsPiesAndStarsGiveTheCountedCoverage) {
    std::mt19937 random(20261214);
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int32_t shape = 0; shape < 1200; ++shape) {
        const int32_t kind = shape % 6;
        // Centres on the half-pixel grid (as the commands place them) or
        // anywhere; radii whole or half, now and then very unequal.
        const bool grid = whole(0, 1) == 1;
        const double cx = grid ? whole(-20, 100) + 0.5 : real(-20.0, 100.0);
        const double cy = grid ? whole(-20, 80) + 0.5 : real(-20.0, 80.0);
        double rx = whole(1, 160) * 0.5, ry = whole(1, 160) * 0.5;
        if (whole(0, 9) == 0) ry = whole(1, 4) * 0.5;
        if (whole(0, 19) == 0) rx = whole(1000, 3000);
        const int32_t width = whole(0, 16), rotation = whole(-30, 400);
        const int32_t start = whole(0, 359), sweep = whole(0, 360);
        const bool flag = whole(0, 1) == 1;
        std::vector<int32_t> star;
        const int32_t points = whole(3, 60);
        for (int32_t i = 0; i < 2 * points; ++i) {
            const double r = i % 2 ? rx * 0.45 : rx, a = i * 3.141592653589793 / points;
            star.push_back(int32_t(std::lround(cx + r * std::cos(a))));
            // Now and then two neighbours share a row: horizontal edges.
            star.push_back(whole(0, 7) == 0 && i > 0 ? star[size_t(2 * i - 1)] : int32_t(std::lround(cy + r * std::sin(a))));
        }
        const SDrawnBothWays both = DrawBothWays(96, 72, [&](CMemoryTarget& target) {
            const auto callback = partsengine::MakeColourModeCallback(3, &target, 200, 100, 50, 255);
            if (kind == 0) {
                const partsengine::SEllipseOutlineParams params{&target, cx, cy, rx, ry, 200, 100, 50, 255,
                                                                width, rotation};
                rs::DrawEllipseOutline(params, callback);
            } else if (kind == 1) {
                const partsengine::SEllipseFillParams params{&target, cx, cy, rx, ry, 200, 100, 50, 255, rotation};
                rs::FillEllipse(params, callback);
            } else if (kind == 2) {
                partsengine::SArcParams params{&target, cx, cy, rx, ry, start, sweep, 200, 100, 50, 255,
                                               width, flag, rotation};
                rs::DrawArc(params, 3);
            } else if (kind == 3) {
                partsengine::SPieRasterState record = partsengine::InitPieRasterState(&target);
                record.params = {&target, cx, cy, rx, ry, start, sweep, 200, 100, 50, 255, 0, rotation};
                rs::FillPie(record, callback);
            } else if (kind == 4) {
                partsengine::SPieParams params{&target, cx, cy, rx, ry, start, sweep, 200, 100, 50, 255,
                                               std::max(width, 2), rotation};
                rs::DrawPie(params, 3);
            } else {
                partsengine::SPolygonRasterState state = partsengine::InitPolygonRasterState(&target);
                CPointList list;
                partsengine::AddPolygonEdges(list, partsengine::MakePointList(star), flag);
                partsengine::SetRotationDegrees(list, rotation);
                state.points = list;
                rs::FillPolygon(state, callback);
            }
        });
        const auto& drawn = both.pixels;
        const auto& dirty = both.dirty;
        ASSERT_EQ(drawn[0], drawn[1]) << "shape " << shape << " kind " << kind;
        EXPECT_EQ(dirty[0].left, dirty[1].left) << "shape " << shape;
        EXPECT_EQ(dirty[0].top, dirty[1].top) << "shape " << shape;
        EXPECT_EQ(dirty[0].right, dirty[1].right) << "shape " << shape;
        EXPECT_EQ(dirty[0].bottom, dirty[1].bottom) << "shape " << shape;
    }
}

// Polygons whose rows are taken eight sub-scanlines at once, against every
// sub-scanline crossing every edge: spans narrower than a pixel, nearly
// level edges whose cells reach into the next span's, edges that cross
// inside a row or on a sub-scanline, two edges on one line (equal crossings
// all along), spans cut at either side of the target or ending on its last
// cells, crossings on whole columns, edges that begin between rows, a
// vertex at infinity (no edge table) and a hole.
TEST(SamplingTest, PolygonRowsTakenWholeGiveTheCountedCoverage) {
    struct Case {
        const char* name;
        std::vector<SPointD> points;
    };
    const std::vector<Case> cases = {
        {"sliver", {{10.3, 2.2}, {10.9, 40.7}, {10.5, 2.6}}},
        {"level wedge", {{2.2, 10.3}, {60.7, 12.9}, {3.1, 14.6}}},
        {"level teeth", {{1.5, 3.2}, {30.5, 9.1}, {31.7, 3.3}, {60.2, 9.6}, {61.3, 3.4}, {61.3, 12.8}, {1.5, 12.9}}},
        {"bow tie", {{5.3, 5.1}, {50.6, 40.2}, {50.4, 5.3}, {5.2, 40.4}}},
        {"bow tie crossing on a sub-scanline", {{10.0, 10.375}, {30.0, 30.375}, {30.0, 10.375}, {10.0, 30.375}}},
        {"two edges on one line", {{10, 10}, {20, 30}, {10, 10}, {40, 10}, {40, 30}, {30, 30}, {30, 10}}},
        {"past the left and right", {{-20.4, 4.3}, {90.6, 8.8}, {85.1, 30.2}, {-15.7, 25.6}}},
        {"on the last cells", {{20.0, 3.0}, {63.0, 3.5}, {63.5, 30.5}, {20.5, 30.0}}},
        {"whole columns", {{8.0, 2.25}, {40.0, 2.25}, {40.0, 30.75}, {8.0, 30.75}}},
        {"turned square", {{32.17, 1.93}, {60.41, 30.27}, {31.83, 58.71}, {3.59, 30.09}}},
        {"a vertex at infinity",
         {{4.5, 4.5}, {50.5, 6.5}, {std::numeric_limits<double>::infinity(), 30.5}, {40.5, 50.5}, {6.5, 40.5}}},
        {"comb", {{2.0, 2.4}, {2.4, 50.2}, {2.8, 2.4}, {3.3, 50.3}, {3.6, 2.5}, {4.05, 50.1}, {4.5, 2.6}, {2.0, 2.6}}},
        {"hole", {{4.3, 4.2}, {58.7, 4.4}, {58.6, 58.3}, {30.2, 58.4}, {30.2, 40.6}, {40.3, 40.5}, {40.4, 20.3},
                  {20.6, 20.2}, {20.5, 40.7}, {30.2, 40.6}, {30.2, 58.4}, {4.1, 58.5}}},
    };
    for (const Case& shape : cases) {
        const SDrawnBothWays both = DrawBothWays(64, 60, [&](CMemoryTarget& target) {
            partsengine::SPolygonRasterState state = partsengine::InitPolygonRasterState(&target);
            for (const SPointD& point : shape.points) state.points.AddPointExact(point.x, point.y, false);
            EXPECT_TRUE(rs::FillPolygon(state, partsengine::MakeColourModeCallback(3, &target, 200, 100, 50, 255)));
        });
        const auto& drawn = both.pixels;
        const auto& dirty = both.dirty;
        EXPECT_EQ(drawn[0], drawn[1]) << shape.name;
        EXPECT_EQ(dirty[0].left, dirty[1].left) << shape.name;
        EXPECT_EQ(dirty[0].right, dirty[1].right) << shape.name;
        EXPECT_EQ(dirty[0].top, dirty[1].top) << shape.name;
        EXPECT_EQ(dirty[0].bottom, dirty[1].bottom) << shape.name;
    }
}

// Rings, fills and arcs whose scans lie whole on the target, so that the
// rows below the centre can stand on the rows above: straight and turned by
// quarters (where the ellipse meets the scan's edge, a sample no solve has
// proved), turned by other angles, half-pixel radii and a scan clipped on
// one side only.
TEST(SamplingTest, RowsMirroredAcrossTheCentreGiveTheCountedCoverage) {
    struct Case {
        double cx, cy, rx, ry;
        int32_t width, rotation, kind;
    };
    const Case cases[] = {
        {40.5, 40.5, 30, 20, 8, 0, 0},    {40.5, 40.5, 20, 30, 8, 90, 0},   {40.5, 40.5, 30, 30, 0, 180, 1},
        {40.5, 40.5, 30.5, 12, 5, 270, 0}, {40.5, 40.5, 33, 14, 12, 30, 2},  {40.5, 40.5, 25.5, 25.5, 7, 0, 2},
        {40, 41, 30, 21.5, 3, 45, 1},      {40.5, 40.5, 30, 2, 0, 0, 1},     {8.5, 40.5, 30, 20, 10, 15, 0},
        {40.5, 70.5, 36, 28, 6, 200, 2},   {40.5, 40.5, 35.5, 35.5, 9, 0, 0}, {40.5, 40.5, 31, 19, 12, 90, 2},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& shape = cases[c];
        const SDrawnBothWays both = DrawBothWays(82, 82, [&](CMemoryTarget& target) {
            const auto callback = partsengine::MakeColourModeCallback(3, &target, 200, 100, 50, 255);
            if (shape.kind == 0) {
                const partsengine::SEllipseOutlineParams params{&target, shape.cx, shape.cy, shape.rx, shape.ry,
                                                                200, 100, 50, 255, shape.width, shape.rotation};
                rs::DrawEllipseOutline(params, callback);
            } else if (shape.kind == 1) {
                const partsengine::SEllipseFillParams params{&target, shape.cx, shape.cy, shape.rx, shape.ry,
                                                             200, 100, 50, 255, shape.rotation};
                rs::FillEllipse(params, callback);
            } else {
                partsengine::SArcParams params{&target, shape.cx, shape.cy, shape.rx, shape.ry, 30, 270, 200, 100, 50,
                                               255, shape.width, true, shape.rotation};
                rs::DrawArc(params, 3);
            }
        });
        const auto& drawn = both.pixels;
        EXPECT_EQ(drawn[0], drawn[1]) << "case " << c;
    }
}

// Arcs and pie fills whose window edges lie where the angle is hardest to
// settle without atan2: on the turn's seam at 0 (windows crossing it, ending
// on it, or a whole turn), at a half turn, along the centre's own row (whole
// scan sizes put a row exactly on it), over a degree or less, turned, and
// with the shape partly off the target.
TEST(SamplingTest, ArcWindowsAtTheSeamTheCentreRowAndTinySweepsGiveTheCountedCoverage) {
    struct Case {
        double cx, cy, rx, ry;
        int32_t width, start, sweep, rotation;
        bool pie;
    };
    const Case cases[] = {
        {40.5, 40.5, 30, 20, 8, 300, 120, 0, false}, {40.5, 40.5, 30, 20, 8, 0, 90, 0, false},
        {40.5, 40.5, 30, 20, 8, 270, 90, 0, false},  {40.5, 40.5, 30, 30, 6, 180, 180, 0, false},
        {40.5, 40.5, 30, 24, 8, 0, 360, 0, false},   {40.5, 40.5, 30, 24, 4, 359, 1, 0, false},
        {40.5, 40.5, 34, 26, 12, 90, 1, 0, false},   {40.5, 40.5, 30, 20, 0, 179, 2, 0, false},
        {40.5, 40.5, 30, 20, 10, 330, 60, 45, false}, {12.5, 70.5, 36, 30, 12, 300, 200, 0, false},
        {40.5, 40.5, 30, 20, 0, 350, 30, 0, true},    {40.5, 40.5, 30, 30, 0, 180, 1, 0, true},
        {40.5, 40.5, 30, 20, 0, 0, 180, 0, true},     {70.5, 5.5, 40, 28, 0, 170, 40, 30, true},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& shape = cases[c];
        const SDrawnBothWays both = DrawBothWays(82, 82, [&](CMemoryTarget& target) {
            if (shape.pie) {
                partsengine::SPieRasterState record = partsengine::InitPieRasterState(&target);
                record.params = {&target, shape.cx, shape.cy, shape.rx, shape.ry, shape.start, shape.sweep, 200, 100,
                                 50, 255, 0, shape.rotation};
                rs::FillPie(record, partsengine::MakeColourModeCallback(3, &target, 200, 100, 50, 255));
            } else {
                partsengine::SArcParams params{&target, shape.cx, shape.cy, shape.rx, shape.ry, shape.start,
                                               shape.sweep, 200, 100, 50, 255, shape.width, true, shape.rotation};
                rs::DrawArc(params, 3);
            }
        });
        const auto& drawn = both.pixels;
        EXPECT_EQ(drawn[0], drawn[1]) << "case " << c;
    }
}

}  // namespace
}  // namespace rastertest
