/*
 * Drives a graph object's nearest, area, bilinear and blur copies on small surfaces and compares
 * the resulting bytes with expected ones. Two kinds of expectation are used: values worked out by
 * hand for chosen rectangles, and slow pixel-by-pixel models run beside the real calls on random
 * rectangles. A model starts from the destination's bytes as they stand, so it has to run before
 * the call it predicts. The nearest copies are instead read back as text from a source whose
 * pixels carry their own coordinates. Random engines have fixed seeds, and the failure messages of
 * the random tests name the round.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/graph_test_surface.h"

namespace {

using graphtest::CExactSurface;
using graphtest::MakeExactSurface;
using graphtest::MakeTestGraph;

// Pixel (x, y) of a source: red x, green y, blue x + 10 y, alpha 200 + x.
graphtest::ExactSurfaceHolder ScaleNumberedSurface(int32_t width, int32_t height) {
    // Coordinates are stored in single bytes and printed as they are by ScaleSourceMap, so a
    // source read back through it must stay within 10 x 10, or two digits per pixel would no
    // longer be unambiguous.
    auto s = MakeExactSurface(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Alpha starts at 200 so that a copied pixel never has alpha 0, the value a fresh
            // surface holds. That difference is how ScaleSourceMap tells a copied pixel from an
            // untouched one.
            const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), uint8_t(x + 10 * y), uint8_t(200 + x)};
            std::memcpy(s->At(x, y), pixel, 4);
        }
    return s;
}

// The source column and row each destination pixel came from, read back from
// a numbered source; -1 where the pixel was not written.
std::string ScaleSourceMap(CExactSurface& dst) {
    // Pixels in a row are parted by a space and rows by " / ", with no separator after the last
    // one, so the text can be compared directly with the literal maps in the tests.
    std::string text;
    for (int32_t y = 0; y < dst.GetHeight(); ++y) {
        for (int32_t x = 0; x < dst.GetWidth(); ++x) {
            const uint8_t* p = dst.At(x, y);
            // Red holds the source column and green the row, so a pixel copied from (1, 0) prints
            // "10". Alpha 0 means nothing was written there and prints "-".
            text += p[3] == 0 ? std::string("-") : std::to_string(p[0]) + std::to_string(p[1]);
            text += x + 1 < dst.GetWidth() ? " " : "";
        }
        text += y + 1 < dst.GetHeight() ? " / " : "";
    }
    return text;
}

// Each case scales a numbered source into a zeroed destination and compares the column and row
// read back for every pixel. Position j samples srcX + j * srcWidth / width, rounded down and held
// inside the surface. With start 0.5 and step 0.5 the positions are 0.5, 1, 1.5 and 2, giving
// columns 0, 1, 1, 2.
TEST(GraphScaleTest, NearestCopiesPickTheirSourcePixels) {
    // The destination surface's size is separate from the rectangle's width and height, so a case
    // can place part of the rectangle outside the surface. Only x is variable; the rectangle's top
    // is 0 in every case.
    struct Case {
        const char* what;
        int32_t srcSurfaceWidth, srcSurfaceHeight;
        int32_t dstWidth, dstHeight, x, width, height;
        float srcX, srcY, srcWidth, srcHeight;
        const char* map;
    };
    // Three cases show where the walk starts and ends. Clipped at x = -4 with step 0.5, the first
    // visible pixel is the fifth of the rectangle and reads column 2, not 0. From 1 with step 2
    // the positions are 1, 3, 5, 7, and the last two are held at column 3. A width of -3 over
    // three pixels steps by -1 from column 2.
    const Case cases[] = {
        {"an exact enlargement copies 3 x 2 blocks", 2, 2, 6, 4, 0, 6, 4, 0, 0, 2, 2,
         "00 00 00 10 10 10 / 00 00 00 10 10 10 / 01 01 01 11 11 11 / 01 01 01 11 11 11"},
        // Step 0.4 is 26214 in 16.16.
        {"a width that is no multiple walks in fixed point", 2, 2, 5, 4, 0, 5, 4, 0, 0, 2, 2,
         "00 00 00 10 10 / 00 00 00 10 10 / 01 01 01 11 11 / 01 01 01 11 11"},
        // One third truncates to 21845: three steps stay short of column 1.
        {"the walk of one third", 4, 3, 6, 1, 0, 6, 1, 0, 0, 2, 1, "00 00 00 00 10 10"},
        {"a fractional start", 4, 3, 4, 1, 0, 4, 1, 0.5f, 0, 2, 1, "00 10 10 20"},
        {"positions before the surface hold at 0", 4, 3, 4, 1, 0, 4, 1, -2, 0, 4, 1, "00 00 00 10"},
        {"positions beyond the surface hold at the last", 4, 3, 4, 1, 0, 4, 1, 1, 0, 8, 1, "10 30 30 30"},
        {"a clipped destination keeps the scale", 4, 3, 4, 1, -4, 8, 1, 0, 0, 4, 1, "20 20 30 30"},
        {"a negative width walks backwards", 4, 3, 3, 1, 0, 3, 1, 2, 0, -3, 1, "20 10 00"},
    };
    for (const Case& c : cases) {
        auto src = ScaleNumberedSurface(c.srcSurfaceWidth, c.srcSurfaceHeight);
        auto dst = MakeExactSurface(c.dstWidth, c.dstHeight);
        // A new graph object and new surfaces serve each case, so no case depends on what an
        // earlier one left behind.
        MakeTestGraph(true)->StretchCopyPixel(dst.get(), c.x, 0, c.width, c.height, src.get(), c.srcX, c.srcY,
                                              c.srcWidth, c.srcHeight);
        EXPECT_EQ(ScaleSourceMap(*dst), c.map) << c.what;
    }
}

// Only whole pixels take the block shortcut; the colour copy walks, and
// leaves the alpha alone.
TEST(GraphScaleTest, StretchCopyColorWalksAndKeepsTheAlpha) {
    // Two columns onto six is a step of 21845 in 16.16. Three steps make 65535, one short of
    // column 1, so the fourth pixel still reads column 0. The whole-pixel copy of the same ratio
    // gives three and three; here it is four and two.
    auto src = ScaleNumberedSurface(2, 2);
    auto dst = MakeExactSurface(6, 1);
    // The alpha of 77 lies outside the source's range of 200 to 201, so a copied alpha would show.
    // Being nonzero, it also makes ScaleSourceMap print coordinates for every pixel instead of
    // "-".
    const uint8_t blank[4] = {0, 0, 0, 77};
    dst->FillWith(blank);
    MakeTestGraph(true)->StretchCopyColor(dst.get(), 0, 0, 6, 1, src.get(), 0, 0, 2, 2);
    EXPECT_EQ(ScaleSourceMap(*dst), "00 00 00 00 10 10");
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(dst->At(x, 0)[3], 77) << x;
}

// Area resampling by its definition: each source pixel weighs with the area
// it shares with the destination pixel, in the scale where both are whole.
std::vector<uint8_t> ScaleAreaModel(CExactSurface& dst, CExactSurface& src, int32_t x, int32_t y, int32_t w, int32_t h,
                                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, bool wholePixels) {
    // Starting from the present destination bytes keeps the pixels outside the rectangle, and the
    // alpha of a colour copy, at their old values. Calling the model after the real copy would
    // lose those old values.
    std::vector<uint8_t> bytes = dst.Bytes();
    // Length shared by two half-open ranges; ranges that are apart or only touch give 0, so their
    // source pixels add nothing to the sum.
    auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
        return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            // Skips pixels clipped by the destination but leaves i and j counting from the
            // rectangle's origin, so clipping doesn't alter the scale of the pixels that remain.
            if (x + j < 0 || y + i < 0 || x + j >= dst.GetWidth() || y + i >= dst.GetHeight()) continue;
            int64_t sums[4] = {0, 0, 0, 0};
            for (int32_t r = 0; r < sh; ++r)
                for (int32_t c = 0; c < sw; ++c) {
                    // Along x both sides are measured on a line of w * sw units: a source column
                    // covers w of them, a destination column sw. For three columns onto two,
                    // source columns cover 0-2, 2-4 and 4-6 and the first destination pixel 0-3,
                    // so the weights are 2, 1 and 0. Rows work alike, and no fraction is ever
                    // rounded.
                    const int64_t weight =
                        overlap(int64_t(r) * h, int64_t(r + 1) * h, int64_t(i) * sh, int64_t(i + 1) * sh) *
                        overlap(int64_t(c) * w, int64_t(c + 1) * w, int64_t(j) * sw, int64_t(j + 1) * sw);
                    // The clamp acts on the pixel read and not on the weight, so columns outside
                    // the surface count in full with the edge pixel's value.
                    const int32_t px = std::clamp(sx + c, 0, src.GetWidth() - 1);
                    const int32_t py = std::clamp(sy + r, 0, src.GetHeight() - 1);
                    for (int k = 0; k < 4; ++k) sums[k] += weight * src.At(px, py)[k];
                }
            uint8_t* d = &bytes[(size_t(y + i) * dst.GetWidth() + x + j) * 4];
            // The weights of one destination pixel add up to sw * sh, its own area in these units,
            // so this single division is the average, truncated. A colour copy stops before byte 3
            // and leaves alpha as it was.
            for (int k = 0; k < (wholePixels ? 4 : 3); ++k) d[k] = static_cast<uint8_t>(sums[k] / (int64_t(sw) * sh));
        }
    return bytes;
}

// The expected values are summed directly here without ScaleAreaModel, so they also hold the
// model's arithmetic to account for the same ratios.
TEST(GraphScaleTest, AreaResamplingWorkedCases) {
    // 4 x 4 onto 2 x 2: each 2 x 2 block's sum / 4, truncated.
    auto src = MakeExactSurface(4, 4);
    std::mt19937 random(108);
    src->Randomise(random);
    auto dst = MakeExactSurface(2, 2);
    MakeTestGraph(true)->ShrinkCopyPixel(dst.get(), 0, 0, 2, 2, src.get(), 0, 0, 4, 4);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k) {
                // Every source pixel lies wholly inside one destination pixel at this ratio, so
                // the four weights are equal and the average is a plain sum over 4.
                const int sum = src->At(2 * j, 2 * i)[k] + src->At(2 * j + 1, 2 * i)[k] + src->At(2 * j, 2 * i + 1)[k] +
                                src->At(2 * j + 1, 2 * i + 1)[k];
                EXPECT_EQ(dst->At(j, i)[k], sum / 4) << j << "," << i << " byte " << k;
            }

    // 3 x 1 onto 2 x 1: (2 P0 + P1) / 3 and (P1 + 2 P2) / 3; alpha kept.
    auto row = MakeExactSurface(3, 1);
    // The channels cover both exact and truncated results: red gives 100 / 3 = 33 and 500 / 3 =
    // 166, green 91 / 3 = 30 and 95 / 3 = 31, blue 510 / 3 = 170 and 508 / 3 = 169. The source
    // alphas 1 to 3 differ from the destination's 99, so a copied alpha would show.
    const uint8_t p0[4] = {0, 30, 255, 1}, p1[4] = {100, 31, 0, 2}, p2[4] = {200, 32, 254, 3};
    std::memcpy(row->At(0, 0), p0, 4);
    std::memcpy(row->At(1, 0), p1, 4);
    std::memcpy(row->At(2, 0), p2, 4);
    auto pair = MakeExactSurface(2, 1);
    const uint8_t blank[4] = {9, 9, 9, 99};
    pair->FillWith(blank);
    MakeTestGraph(true)->ShrinkCopyColor(pair.get(), 0, 0, 2, 1, row.get(), 0, 0, 3, 1);
    const std::vector<uint8_t> expected = {(2 * 0 + 100) / 3,   (2 * 30 + 31) / 3, (2 * 255 + 0) / 3, 99,
                                           (100 + 2 * 200) / 3, (31 + 2 * 32) / 3, (0 + 2 * 254) / 3, 99};
    EXPECT_EQ(pair->Bytes(), expected);
}

// A source rectangle far wider than the surface: the columns beyond it
// repeat the edge pixels, and cost no more than the surface.
TEST(GraphScaleTest, AreaResamplingOfAFarReachingRectangle) {
    // A fresh surface is all zero, so only column 3, filled below, contributes anything to the
    // averages.
    auto src = MakeExactSurface(4, 1);
    const uint8_t last[4] = {255, 255, 255, 255};
    std::memcpy(src->At(3, 0), last, 4);
    auto dst = MakeExactSurface(2, 1);
    // The rectangle runs from -1e9 up to 1e9, which fits 32 bits, but the weighted sums don't: 1e9
    // columns of 255 come to 2.55e11. A loop over every column, as in ScaleAreaModel, would take
    // two billion steps here.
    MakeTestGraph(true)->ShrinkCopyPixel(dst.get(), 0, 0, 2, 1, src.get(), -1000000000, 0, 2000000000, 1);
    // Pixel 0 sees only column -1e9 .. -1, held at column 0; pixel 1 sees
    // columns 0 .. 1e9 - 1: three of 0 and the rest 255.
    const int expected = int((int64_t(1000000000) - 3) * 255 / 1000000000);
    // The result is 254, not 255: the three zero columns pull the average just below 255 and
    // truncation drops the rest.
    EXPECT_EQ(dst->Bytes(), std::vector<uint8_t>({0, 0, 0, 0, uint8_t(expected), uint8_t(expected), uint8_t(expected),
                                                  uint8_t(expected)}));
}

// Offsets from -5 to 9 against surfaces of 1 to 9 pixels let either rectangle hang over any side
// or miss its surface altogether. Both extents come from the same range, so the shrinking calls
// are also asked to enlarge.
TEST(GraphScaleTest, AreaResamplingMatchesItsDefinitionAnywhere) {
    std::mt19937 random(1080);
    std::uniform_int_distribution<int32_t> size(1, 9), offset(-5, 9), extent(1, 14);
    for (int round = 0; round < 400; ++round) {
        // Even rounds copy whole pixels and odd rounds colour only, 200 of each. The flag also
        // tells the model whether alpha changes.
        const bool wholePixels = round % 2 == 0;
        auto src = MakeExactSurface(size(random), size(random));
        auto dst = MakeExactSurface(size(random), size(random));
        src->Randomise(random);
        // Random bytes in the destination, instead of zeros, reveal a stray write or a changed
        // alpha almost anywhere outside what the call may touch.
        dst->Randomise(random);
        const int32_t x = offset(random), y = offset(random), w = extent(random), h = extent(random);
        const int32_t sx = offset(random), sy = offset(random), sw = extent(random), sh = extent(random);
        // Must come before the copy below, since the model takes the destination's old bytes as
        // its starting point.
        const std::vector<uint8_t> expected = ScaleAreaModel(*dst, *src, x, y, w, h, sx, sy, sw, sh, wholePixels);
        auto graph = MakeTestGraph(true);
        if (wholePixels)
            graph->ShrinkCopyPixel(dst.get(), x, y, w, h, src.get(), sx, sy, sw, sh);
        else
            graph->ShrinkCopyColor(dst.get(), x, y, w, h, src.get(), sx, sy, sw, sh);
        // The whole surface is compared, so pixels outside the rectangle are checked along with
        // those inside. The first round that differs ends the test.
        ASSERT_EQ(dst->Bytes(), expected) << "round " << round << ": " << sw << "x" << sh << " at " << sx << "," << sy
                                          << " onto " << w << "x" << h << " at " << x << "," << y;
    }
}

// Three worked cases for the bilinear copy: a step of exactly one pixel with no fraction, an
// enlargement by two, and a start before the surface.
TEST(GraphScaleTest, BilinearCopies) {
    // The same size from integral coordinates: an exact copy.
    std::mt19937 random(27);
    // Width and height differ, so a copy that swapped the two axes couldn't pass.
    auto src = MakeExactSurface(7, 5);
    src->Randomise(random);
    auto dst = MakeExactSurface(7, 5);
    MakeTestGraph(true)->BilinearStretchPixel(dst.get(), 0, 0, 7, 5, src.get(), 0, 0, 7, 5);
    EXPECT_EQ(dst->Bytes(), src->Bytes());

    // Doubling a row of two: half-way samples between, the last held.
    auto pair = MakeExactSurface(2, 1);
    const uint8_t left[4] = {0, 100, 255, 0}, right[4] = {200, 50, 0, 255};
    std::memcpy(pair->At(0, 0), left, 4);
    std::memcpy(pair->At(1, 0), right, 4);
    auto four = MakeExactSurface(4, 1);
    MakeTestGraph(true)->BilinearStretchPixel(four.get(), 0, 0, 4, 1, pair.get(), 0, 0, 2, 1);
    // The step is 0.5, so the second pixel lies half-way: red 0 + 200 * 128 / 256 = 100, green 100
    // - 25 = 75. Blue falls by 127.5, which the shift rounds down to -128, leaving 127. The third
    // pixel sits exactly on the right one; the fourth, at 1.5, has no neighbour inside the
    // rectangle and repeats it.
    const std::vector<uint8_t> expected = {0, 100, 255, 0, 100, 75, 127, 127, 200, 50, 0, 255, 200, 50, 0, 255};
    EXPECT_EQ(four->Bytes(), expected);

    // A source position before the surface reads its first pixel.
    auto clamped = MakeExactSurface(2, 1);
    // The positions are -1.5 and -0.5 with a step of 1. Both samples of either one are held at
    // column 0, so the right pixel's 200 must not blend in.
    MakeTestGraph(true)->BilinearStretchPixel(clamped.get(), 0, 0, 2, 1, pair.get(), -1.5f, -3, 2, 1);
    EXPECT_EQ(clamped->Bytes(), std::vector<uint8_t>({0, 100, 255, 0, 0, 100, 255, 0}));
}

// The bilinear copy pixel by pixel: 8.8 positions from the rectangle
// origin, the second sample held at the rectangle's last row and column, then
// every index held inside the surface.
std::vector<uint8_t> ScaleBilinearModel(CExactSurface& dst, CExactSurface& src, int32_t x, int32_t y, int32_t w,
                                        int32_t h, float srcX, float srcY, int32_t sw, int32_t sh) {
    std::vector<uint8_t> bytes = dst.Bytes();
    // The conversion drops the fraction towards zero, so a negative start leaves a negative
    // remainder: -1.5 becomes -1 and -0.5, and fx0 is -128. The split below relies on that sign.
    const int32_t sx = int32_t(srcX), sy = int32_t(srcY);
    const int32_t fx0 = int32_t((srcX - float(sx)) * 256.0f), fy0 = int32_t((srcY - float(sy)) * 256.0f);
    // Turns an 8.8 position into the two samples to blend. Negative positions and those at or past
    // the last sample give a equal to b; the difference is then 0, and the fraction taken later
    // with & 255 has no effect. With extent 2, position 384 (1.5) gives 1 and 1, while 128 gives 0
    // and 1.
    auto split = [](int32_t f, int32_t extent, int32_t& a, int32_t& b) {
        a = f >> 8;
        if (f < 0) {
            a = b = 0;
        } else if (a >= extent - 1) {
            a = b = extent - 1;
        } else {
            b = a + 1;
        }
    };
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            if (x + j < 0 || y + i < 0 || x + j >= dst.GetWidth() || y + i >= dst.GetHeight()) continue;
            // The product is formed before dividing, so each position is truncated on its own and
            // no error builds up along the row, unlike the fixed-step walk of the nearest copy.
            // The extents used in the tests keep the product far within 32 bits.
            const int32_t fx = fx0 + j * sw * 256 / w, fy = fy0 + i * sh * 256 / h;
            int32_t c0, c1, r0, r1;
            split(fx, sw, c0, c1);
            split(fy, sh, r0, r1);
            // A second clamp, now to the surface: split only keeps the indices inside the source
            // rectangle, which may itself lie partly or wholly outside the surface.
            auto p = [&](int32_t c, int32_t r, int k) {
                return int32_t(
                    src.At(std::clamp(sx + c, 0, src.GetWidth() - 1), std::clamp(sy + r, 0, src.GetHeight() - 1))[k]);
            };
            uint8_t* d = &bytes[(size_t(y + i) * dst.GetWidth() + x + j) * 4];
            for (int k = 0; k < 4; ++k) {
                // Blends along x on the upper and lower rows first, then along y. Each shift
                // rounds down, also for negative differences, so the order of the steps and the
                // shifts affects the last bit and has to match the real copy.
                const int32_t top = p(c0, r0, k) + (((p(c1, r0, k) - p(c0, r0, k)) * (fx & 255)) >> 8);
                const int32_t bottom = p(c0, r1, k) + (((p(c1, r1, k) - p(c0, r1, k)) * (fx & 255)) >> 8);
                d[k] = uint8_t((top + (((bottom - top) * (fy & 255)) >> 8)) & 255);
            }
        }
    return bytes;
}

// As with the area copies, random rectangles are compared with the model over the whole surface,
// here for whole pixels in all 400 rounds.
TEST(GraphScaleTest, BilinearCopyMatchesItsDefinitionAnywhere) {
    std::mt19937 random(2727);
    std::uniform_int_distribution<int32_t> size(1, 9), offset(-5, 9), extent(1, 16), quarter(-20, 36);
    for (int round = 0; round < 400; ++round) {
        auto src = MakeExactSurface(size(random), size(random));
        auto dst = MakeExactSurface(size(random), size(random));
        src->Randomise(random);
        dst->Randomise(random);
        const int32_t x = offset(random), y = offset(random), w = extent(random), h = extent(random);
        // Quarter steps from -5 to 9 are exact in a float and in 8.8 (0.25 is 64), so the model
        // and the real copy start from the same position without any rounding.
        const float srcX = float(quarter(random)) / 4, srcY = float(quarter(random)) / 4;
        const int32_t sw = extent(random), sh = extent(random);
        const std::vector<uint8_t> expected = ScaleBilinearModel(*dst, *src, x, y, w, h, srcX, srcY, sw, sh);
        MakeTestGraph(true)->BilinearStretchPixel(dst.get(), float(x), float(y), float(w), float(h), src.get(), srcX,
                                                  srcY, float(sw), float(sh));
        ASSERT_EQ(dst->Bytes(), expected) << "round " << round << ": " << sw << "x" << sh << " at " << srcX << ","
                                          << srcY << " onto " << w << "x" << h << " at " << x << "," << y;
    }
}

// A surface of one colour stays that colour wherever the rectangles lie, and
// nothing outside the destination rectangle changes.
TEST(GraphScaleTest, UniformSurfacesStayUniform) {
    std::mt19937 random(7108);
    std::uniform_int_distribution<int32_t> size(1, 12), offset(-6, 12), extent(1, 18), byte(0, 255);
    std::uniform_real_distribution<float> position(-6.0f, 12.0f), span(0.5f, 18.0f);
    for (int round = 0; round < 700; ++round) {
        // Seven calls take turns over 700 rounds, 100 each. Seven is odd, so a given call falls on
        // even and odd rounds alternately and runs with fast mode on in half of its rounds and off
        // in the other half.
        const int op = round % 7;
        const uint8_t colour[4] = {uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random)),
                                   uint8_t(byte(random))};
        // A byte never equals its complement, so every channel of the blank differs from the
        // colour. One channel is then enough to tell a written pixel from an untouched one.
        const uint8_t blank[4] = {uint8_t(~colour[0]), uint8_t(~colour[1]), uint8_t(~colour[2]), uint8_t(~colour[3])};
        auto src = MakeExactSurface(size(random), size(random));
        auto dst = MakeExactSurface(size(random), size(random));
        src->FillWith(colour);
        dst->FillWith(blank);
        const int32_t x = offset(random), y = offset(random), w = extent(random), h = extent(random);
        const int32_t sx = offset(random), sy = offset(random);
        auto graph = MakeTestGraph(round % 2 == 0);
        // Cleared for the calls that write colour only; the check below then expects the blank's
        // alpha instead of the colour's.
        bool alphaToo = true;
        switch (op) {
        case 0:
            graph->StretchCopyColor(dst.get(), x, y, w, h, src.get(), position(random), position(random), span(random),
                                    span(random));
            alphaToo = false;
            break;
        case 1:
            graph->StretchCopyPixel(dst.get(), x, y, w, h, src.get(), position(random), position(random), span(random),
                                    span(random));
            break;
        case 2:
            graph->ShrinkCopyColor(dst.get(), x, y, w, h, src.get(), sx, sy, extent(random), extent(random));
            alphaToo = false;
            break;
        case 3: graph->ShrinkCopyPixel(dst.get(), x, y, w, h, src.get(), sx, sy, extent(random), extent(random)); break;
        case 4:
            // Adding 1 keeps the source extents at 1.5 or more. The nearest copies take spans down
            // to 0.5 as they are, but a bilinear extent below one pixel does nothing.
            graph->BilinearStretchPixel(dst.get(), float(x), float(y), float(w), float(h), src.get(), position(random),
                                        position(random), span(random) + 1, span(random) + 1);
            break;
        case 5:
            // The last argument is the radius, drawn from -6 to 12, so it also goes below 1 and
            // beyond half the extent.
            graph->BlurColorX(dst.get(), x, y, src.get(), sx, sy, w, h, offset(random));
            alphaToo = false;
            break;
        default:
            graph->BlurColorY(dst.get(), x, y, src.get(), sx, sy, w, h, offset(random));
            alphaToo = false;
            break;
        }
        for (int32_t py = 0; py < dst->GetHeight(); ++py)
            for (int32_t px = 0; px < dst->GetWidth(); ++px) {
                const uint8_t* p = dst->At(px, py);
                // A pixel whose red still equals the blank's must be blank in all four bytes, so a
                // partial write fails too. No pixel is required to be written, since the
                // rectangles may miss the surfaces and a blur along one pixel does nothing.
                const bool written = p[0] != blank[0];
                const bool inside = px >= x && py >= y && px < x + w && py < y + h;
                ASSERT_TRUE(!written || inside) << "op " << op << " round " << round << " wrote " << px << "," << py;
                if (!written) {
                    ASSERT_EQ(0, std::memcmp(p, blank, 4)) << "op " << op << " round " << round;
                    continue;
                }
                // An exact match is right even for the averaging calls: n equal samples sum to n
                // times the value, and dividing by n gives it back with no remainder.
                ASSERT_EQ(0, std::memcmp(p, colour, 3))
                    << "op " << op << " round " << round << " at " << px << "," << py;
                ASSERT_EQ(p[3], alphaToo ? colour[3] : blank[3]) << "op " << op << " round " << round;
            }
    }
}

// All calls share one destination that has to stay zero to the end. The source's alphas are 200
// and up and most of its colours nonzero, so a write by any of the calls would show.
TEST(GraphScaleTest, DegenerateSizesDoNothing) {
    auto src = ScaleNumberedSurface(4, 4);
    auto dst = MakeExactSurface(4, 4);
    auto graph = MakeTestGraph(true);
    graph->ShrinkCopyPixel(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, 0, 4);
    graph->ShrinkCopyColor(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, 4, 0);
    // A negative source width is refused by the area copy, whereas the nearest copy accepts one
    // and walks backwards.
    graph->ShrinkCopyPixel(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, -3, 4);
    graph->StretchCopyPixel(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, 0, 4);
    graph->StretchCopyPixel(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, 4, 0);
    // Half a pixel of extent counts as none, first on the source side and then on the destination
    // side.
    graph->BilinearStretchPixel(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, 0.5f, 4);
    graph->BilinearStretchPixel(dst.get(), 0, 0, 0.5f, 4, src.get(), 0, 0, 4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and infinity have no integer value to convert to, so such a rectangle has to be turned
    // away before any position is worked out from it.
    graph->StretchCopyPixel(dst.get(), 0, 0, 4, 4, src.get(), nan, 0, 4, 4);
    graph->BilinearStretchPixel(dst.get(), 0, 0, 4, 4, src.get(), 0, 0, std::numeric_limits<float>::infinity(), 4);
    // A line of one pixel has no blur window.
    graph->BlurColorX(dst.get(), 0, 0, src.get(), 0, 0, 1, 4, 3);
    graph->BlurColorY(dst.get(), 0, 0, src.get(), 0, 0, 4, 1, 3);
    EXPECT_EQ(dst->Bytes(), std::vector<uint8_t>(4 * 4 * 4, 0));
}

// ---- box blur

// The window of 2r + 1 samples around each position, edge pixels repeated.
std::vector<uint8_t> BlurModel(const std::vector<uint8_t>& line, int32_t radius) {
    // The line holds four bytes a pixel and needs at least one pixel, as std::clamp requires its
    // lower bound not to exceed its upper one.
    const int32_t n = int32_t(line.size() / 4);
    std::vector<uint8_t> out(line);
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            // Summing the window anew for each position costs radius times length but carries no
            // state from one position to the next. At an edge the clamped index adds the same
            // pixel repeatedly, so the divisor is 2r + 1 everywhere.
            for (int32_t k = i - radius; k <= i + radius; ++k) sum += line[size_t(std::clamp(k, 0, n - 1)) * 4 + c];
            out[size_t(i) * 4 + c] = static_cast<uint8_t>(sum / (2 * radius + 1));
        }
    return out;
}

// Begins with one row worked by hand, then compares both blur directions with BlurModel for a
// table of extents and radii.
TEST(GraphScaleTest, BlurWindowsRepeatTheEdgePixels) {
    // Radius 2 on 8 pixels: position 7 averages P5, P6, P7, P7, P7.
    auto row = MakeExactSurface(8, 1);
    for (int32_t x = 0; x < 8; ++x) {
        const uint8_t pixel[4] = {uint8_t(x * 30), uint8_t(255 - x * 30), uint8_t(x * x), uint8_t(x)};
        std::memcpy(row->At(x, 0), pixel, 4);
    }
    auto out = MakeExactSurface(8, 1);
    MakeTestGraph(true)->BlurColorX(out.get(), 0, 0, row.get(), 0, 0, 8, 1, 2);
    // Red comes to 960 / 5 = 192 here and 90 / 5 = 18 at the other end.
    EXPECT_EQ(out->At(7, 0)[0], (150 + 180 + 3 * 210) / 5);
    EXPECT_EQ(out->At(0, 0)[0], (3 * 0 + 30 + 60) / 5);
    EXPECT_EQ(out->At(7, 0)[3], 0) << "the destination alpha stays";

    // The radius is what the call is given; effective is the one BlurModel uses. For extent 9,
    // half is 4, so radius 4 becomes 3. For extents 2 and 3, half is 1 and the effective radius 0,
    // which leaves a plain copy of the colours.
    struct Case {
        int32_t extent, radius, effective;
    };
    // Below 1 the radius is 1; from half the extent on it is half less one.
    const Case cases[] = {{8, 2, 2}, {8, 0, 1}, {8, -5, 1}, {8, 10, 3}, {8, 4, 3},
                          {9, 4, 3}, {2, 1, 0}, {3, 7, 0},  {4, 1, 1},  {20, 6, 6}};
    std::mt19937 random(21);
    for (const Case& c : cases) {
        for (const bool alongY : {false, true}) {
            // The blurred axis has the extent under test and the other has three pixels, giving
            // three independent lines with different random content. A blur along the wrong axis,
            // or one that mixed lines, would not match.
            auto src = MakeExactSurface(alongY ? 3 : c.extent, alongY ? c.extent : 3);
            auto dst = MakeExactSurface(src->GetWidth(), src->GetHeight());
            src->Randomise(random);
            dst->Randomise(random);
            // Kept because the blur overwrites the destination, whose old alphas are needed
            // afterwards.
            const std::vector<uint8_t> before = dst->Bytes();
            auto graph = MakeTestGraph(true);
            if (alongY)
                graph->BlurColorY(dst.get(), 0, 0, src.get(), 0, 0, 3, c.extent, c.radius);
            else
                graph->BlurColorX(dst.get(), 0, 0, src.get(), 0, 0, c.extent, 3, c.radius);
            for (int32_t line = 0; line < 3; ++line) {
                std::vector<uint8_t> samples, got, alphas;
                for (int32_t i = 0; i < c.extent; ++i) {
                    const int32_t px = alongY ? line : i, py = alongY ? i : line;
                    // Gathers one line into consecutive pixels whichever way it runs, so a single
                    // model of a line serves both directions.
                    samples.insert(samples.end(), src->At(px, py), src->At(px, py) + 4);
                    got.insert(got.end(), dst->At(px, py), dst->At(px, py) + 3);
                    // The alpha placed in got is the old one from before the blur. The alpha
                    // actually found goes into alphas and is compared on its own.
                    got.push_back(before[(size_t(py) * dst->GetWidth() + px) * 4 + 3]);
                    alphas.push_back(dst->At(px, py)[3]);
                }
                std::vector<uint8_t> expected = BlurModel(samples, c.effective);
                for (int32_t i = 0; i < c.extent; ++i) {
                    // BlurModel passes the source's alpha through, but the call leaves the
                    // destination's. Replacing it here makes the comparison of the two lines one
                    // of colours only.
                    expected[size_t(i) * 4 + 3] = got[size_t(i) * 4 + 3];
                    EXPECT_EQ(alphas[size_t(i)], got[size_t(i) * 4 + 3]) << "alpha kept";
                }
                EXPECT_EQ(got, expected) << "extent " << c.extent << " radius " << c.radius
                                         << (alongY ? " along y" : " along x") << " line " << line;
            }
        }
    }
}

// One surface as source and destination, at the same place and shifted:
// every sample is read before it is overwritten.
TEST(GraphScaleTest, BlurWithinOneSurface) {
    // The same blur runs twice from equal bytes: once from a separate copy, where reading and
    // writing can't meet, and once within a single surface. Equal results show that overlap
    // changes nothing.
    std::mt19937 random(2122);
    for (const bool alongY : {false, true}) {
        // Shift 0 writes over the samples being read, 1 writes ahead of them and -2 behind, so
        // neither a forward nor a backward pass alone could avoid the overlap in every case. The
        // rectangles stay inside 12 x 12, at most from 4 to 11.
        for (const int32_t shift : {0, 1, -2}) {
            auto surface = MakeExactSurface(12, 12);
            surface->Randomise(random);
            auto copy = MakeExactSurface(12, 12);
            copy->SetBytes(surface->Bytes());
            auto expected = MakeExactSurface(12, 12);
            expected->SetBytes(surface->Bytes());
            auto graph = MakeTestGraph(true);
            if (alongY) {
                // Along y the destination moves in both directions, so columns overlap as well as
                // rows; along x only the column moves. Extent 7 allows a radius of up to 2
                // unchanged, so the full window of five samples is used.
                graph->BlurColorY(expected.get(), 3 + shift, 3 + shift, copy.get(), 3, 3, 6, 7, 2);
                graph->BlurColorY(surface.get(), 3 + shift, 3 + shift, surface.get(), 3, 3, 6, 7, 2);
            } else {
                graph->BlurColorX(expected.get(), 3 + shift, 3, copy.get(), 3, 3, 7, 6, 2);
                graph->BlurColorX(surface.get(), 3 + shift, 3, surface.get(), 3, 3, 7, 6, 2);
            }
            EXPECT_EQ(surface->Bytes(), expected->Bytes()) << (alongY ? "y" : "x") << " shift " << shift;
        }
    }
}

}  // namespace
