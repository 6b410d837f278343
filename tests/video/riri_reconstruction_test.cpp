// Dequantisation, the inverse transform, motion compensation and packing,
// checked against the integer pipeline computed independently here, and the
// encoder's pictures decoded back within a PSNR bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/riri/riri_encoder.h"
#include "video/riri_decoder.h"
#include "video/riri_picture.h"

namespace {

using riritools::CRiriBitWriter;

// Most of these tests run the decoder on hand-written bits or patterned planes and compare the
// samples exactly with values worked out here; only the encoder round trip is judged by PSNR.
// RiriPatternSlot fills planes so that a wrong read shows, and RiriPredictSample, built on RiriAt
// and RiriFloorHalf, gives the prediction expected from them. The tests that decode whole pictures
// also rely on an order of calls: the header is filled before the decoder is built, references are
// decoded before the pictures that use them, and each picture goes into a slot not held as a
// reference.
TEST(RiriDequantise, OddRuleBoundaries) {
    // Inputs within -2048..2047 take the odd step: an even value moves one away from zero, 0
    // becomes -1 and an odd value stays. Inputs outside that range saturate and skip the step. The
    // low end shows the difference: -2048 is still in range and gives -2049, while -2049 saturates
    // to -2048.
    struct {
        int32_t in, out;
    } cases[] = {{1024, 1025}, {0, -1},       {1, 1},       {-1, -1},     {2, 3},       {-2, -3},
                 {2046, 2047}, {2047, 2047},  {2048, 2047}, {9999, 2047}, {-2047, -2047},
                 {-2048, -2049}, {-2049, -2048}, {-2050, -2048}};
    for (const auto& c : cases) EXPECT_EQ(riri::RiriOddRule(c.in), c.out) << c.in;
}

// Spaces in the text only set the codes apart. The result is whole bytes, so it can hold more bits
// than the text, and a test of how much was consumed has to look at the reader's position.
std::vector<uint8_t> RiriBits(const std::string& text) {
    CRiriBitWriter w;
    w.PutBits(text);
    return w.Bytes();
}

TEST(RiriDequantise, IntraDcOnlyBlockIsFlat) {
    uint8_t matrix[64];
    std::fill_n(matrix, 64, 16);
    const auto bytes = RiriBits("00");
    riri::SBitReader reader(bytes.data(), bytes.size());
    int16_t samples[64];
    // The DC value is an argument and not part of the bits, which hold just the end code 00. 1024
    // goes through the odd rule to 1025, and 32800 / 256 = 128.125 drops its fraction.
    ASSERT_TRUE(riri::DecodeIntraBlock(samples, reader, 1, 1024, matrix));
    for (int16_t s : samples) EXPECT_EQ(s, 128);  // 1025 x 32 / 256
    // The position counts bits. Reading past the two-bit end code would start the next block of a
    // stream at the wrong place.
    EXPECT_EQ(reader.position, 2u);
}

TEST(RiriDequantise, InterSingleCoefficientTakesTheShortPath) {
    uint8_t matrix[64];
    std::fill_n(matrix, 64, 16);
    // Run 0 level 1: (3 x 16 x 1) / 16 = 3, F[0] = 96, samples 96 / 256 = 0.
    const auto bytes = RiriBits("0 0 00");
    riri::SBitReader reader(bytes.data(), bytes.size());
    int16_t samples[64];
    // An inter level is dequantised from 2 x level plus its sign, here 2 x 1 + 1 = 3, where the
    // intra cases use 2 x level alone. The first code is also shorter: 0 and a sign bit, against
    // 01 and a sign bit in an intra block.
    ASSERT_TRUE(riri::DecodeInterBlock(samples, reader, 1, matrix));
    for (int16_t s : samples) EXPECT_EQ(s, 0);
    // Level -40 by escape: (-81 x 16 x 2) / 16 = -162 -> -163; x 32 / 256 = -20.
    const auto neg = RiriBits("110110 000000 11011000 00");
    riri::SBitReader r2(neg.data(), neg.size());
    // The escape carries the level as eight bits in two's complement: 11011000 is 216 - 256 = -40.
    // The sample is -5216 / 256 = -20.375 and must come out as -20, so a flooring shift, which
    // gives -21, would fail. The array still holds the first block's zeros, so all 64 entries have
    // to be rewritten.
    ASSERT_TRUE(riri::DecodeInterBlock(samples, r2, 2, matrix));
    for (int16_t s : samples) EXPECT_EQ(s, -20);
}

// The coefficients each AC code gives, against the block the transform
// makes of them: quantiser 0 turns every AC value into -1.
TEST(RiriDequantise, AcValuesFollowTheMatrixAndTheOddRule) {
    uint8_t matrix[64];
    // Each entry differs, so a weight taken at the zigzag position instead of the natural one
    // gives another value: zigzag 3 is natural 16, weight 24, while entry 3 holds 11.
    for (int i = 0; i < 64; ++i) matrix[i] = uint8_t(8 + i);
    struct {
        int32_t quant;
        const char* bits;       // after the DC value
        // The DC value takes position 0, so the first AC code lands at run + 1: run 2 gives
        // position 3 and run 4 gives position 5.
        int32_t position;       // zigzag
        int32_t expectedValue;  // dequantised
    } cases[] = {
        {0, "01 0 00", 1, -1},                      // level 1, q 0: 0 -> -1
        {3, "01 1 00", 1, -3},                      // (9 x -1 x 3 x 2) / 16 = -3, odd
        {5, "1011 0 00", 3, 15},                    // run 2 to zigzag 3 (natural 16): 24 x 5 x 2 / 16 = 15
        {1, "110110 000000 00100000 00", 1, 37},    // escape level 32: 9 x 32 x 2 / 16 = 36 -> 37
        {31, "110110 000100 01111111 00", 5, 2047},  // run 4 level 127: clamped
    };
    for (const auto& c : cases) {
        const auto bytes = RiriBits(c.bits);
        riri::SBitReader reader(bytes.data(), bytes.size());
        int16_t samples[64];
        ASSERT_TRUE(riri::DecodeIntraBlock(samples, reader, c.quant, 1024, matrix)) << c.bits;
        int32_t f[64] = {};
        // The same DC as in the decoded block, 1024 made odd and prescaled by 32. Without it the
        // two sets of samples would differ by about 128.
        f[0] = 1025 * 32;
        const int32_t z = riri::kRiriZigzag[c.position];
        const int32_t v = c.expectedValue;
        // Prescale factors are indexed by natural position, like the coefficients, so the zigzag
        // lookup has to come first. The decoder hands out only samples, which is why the expected
        // value is sent through the same transform before comparing.
        f[z] = v * riri::kRiriPrescale[z];
        int16_t expected[64];
        riri::InverseDct(f, expected);
        EXPECT_TRUE(std::equal(samples, samples + 64, expected)) << c.bits;
    }
}

TEST(RiriInverseDct, WorkedBlocks) {
    int32_t f[64] = {};
    f[1] = 440;
    int16_t out[64];
    riri::InverseDct(f, out);
    // Coefficient 1 varies along a row, so all eight rows are alike. The ends are 2 and -1, not
    // mirror images, so the row pins the integer rounding as well as the shape.
    const int16_t row[8] = {2, 1, 1, 0, 0, 0, 0, -1};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(out[r * 8 + c], row[c]) << r << "," << c;

    int32_t g[64] = {};
    g[0] = 32800;
    g[8] = 220;
    riri::InverseDct(g, out);
    // Coefficient 8 varies down the columns, which catches a transform with its axes swapped. The
    // DC of 32800 alone would give 128 everywhere, and the second coefficient moves that by one at
    // most.
    const int16_t column[8] = {129, 129, 129, 128, 128, 128, 127, 127};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(out[r * 8 + c], column[r]) << r << "," << c;
}

// The transform taken four lanes at a time gives the portable form's
// samples: for small, large and wrapping coefficients alike.
TEST(RiriInverseDct, EveryFormGivesTheSameSamples) {
    // A fixed seed repeats the same blocks from run to run. The generator is unsigned because its
    // multiplication is meant to wrap, which signed arithmetic does not allow in C++.
    uint32_t seed = 99;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed;
    };
    for (int block = 0; block < 3000; ++block) {
        int32_t f[64];
        for (int32_t& v : f) {
            // The top 12 bits give 0..4095, so the first kind covers -2048..2047 and the second
            // the same range times 62. The third fills all 32 bits, so that both forms must also
            // agree on how sums overflow.
            switch (block % 3) {
                case 0: v = int32_t(next() >> 20) - 2048; break;                 // what streams carry
                case 1: v = (int32_t(next() >> 20) - 2048) * 62; break;          // the largest prescaled
                default: v = int32_t(next() ^ (next() << 16)); break;            // anything: wrapping
            }
            // The kinds repeat every 3 blocks and the sparse ones every 5, so each kind is met
            // both dense and sparse within 15 blocks. About two thirds of the coefficients in a
            // sparse block become zero.
            if (block % 5 == 0 && next() % 3 != 0) v = 0;  // sparse blocks
        }
        int16_t fast[64], portable[64];
        riri::InverseDct(f, fast);
        riri::InverseDctPortable(f, portable);
        ASSERT_TRUE(std::equal(fast, fast + 64, portable)) << "block " << block;
    }
}

TEST(RiriInverseDct, HugeCoefficientsWrapWithoutFault) {
    int32_t f[64];
    // The values are 126914 at even positions and -126914 at odd ones. A row has eight entries, so
    // the sign alternates along each row and is constant down each column.
    for (int i = 0; i < 64; ++i) f[i] = (i % 2 == 0 ? 1 : -1) * 2047 * 62;
    int16_t out[64];
    riri::InverseDct(f, out);  // only that it runs clean under the sanitizers
    SUCCEED();
}

// ---------------------------------------------------------------- motion

void RiriPatternSlot(riri::SFrameSlot& s, int32_t w, int32_t h, int32_t seed) {
    s.Resize(w, h);
    // Luma runs from -40 to 260, past both ends of 8 bits, because slots hold signed samples that
    // are not yet clamped. The cast to int32_t comes before the subtraction; in size_t a small
    // remainder less 40 would wrap. Neighbouring samples differ by 37 or by -264, so a read one
    // column off shows.
    for (size_t i = 0; i < s.luma.size(); ++i) s.luma[i] = int16_t(int32_t((i * 37 + size_t(seed)) % 301) - 40);
    for (size_t i = 0; i < s.cb.size(); ++i) s.cb[i] = int16_t(int32_t((i * 53 + size_t(seed)) % 263) - 3);
    for (size_t i = 0; i < s.cr.size(); ++i) s.cr[i] = int16_t(int32_t((i * 71 + size_t(seed)) % 241));
}

// The reference sample at (x, y), edge-extended.
int32_t RiriAt(const std::vector<int16_t>& plane, int32_t w, int32_t h, int32_t x, int32_t y) {
    // Both coordinates are clamped on their own, so a point beyond a corner reads the corner
    // sample. w and h are those of the plane passed in, which for chroma is half the picture's
    // size.
    return plane[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
}

// C++ division truncates toward zero, so -3 / 2 would be -1. Here -3 gives -((3 + 1) / 2) = -2,
// and together with the half flag -2 + 1/2 is again -1.5 samples.
int32_t RiriFloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The prediction of one sample written out from the rules: whole offset
// floor(v / 2), half flag v & 1, the four phase averages.
int32_t RiriPredictSample(const std::vector<int16_t>& plane, int32_t w, int32_t h, int32_t x, int32_t y, int32_t vx,
                int32_t vy) {
    const int32_t px = x + RiriFloorHalf(vx), py = y + RiriFloorHalf(vy);
    // In two's complement the low bit is also right for negative vectors: -3 & 1 is 1, which fits
    // the floor of -2 taken above.
    const int32_t hx = vx & 1, hy = vy & 1;
    const int32_t a = RiriAt(plane, w, h, px, py), b = RiriAt(plane, w, h, px + 1, py);
    const int32_t c = RiriAt(plane, w, h, px, py + 1), d = RiriAt(plane, w, h, px + 1, py + 1);
    if (!hx && !hy) return a;
    // The added 1 rounds halves up for positive sums, and the division then truncates toward zero.
    // Samples can be negative, so a shift in place of the division would differ on odd negative
    // sums: -3 / 2 is -1, while -3 >> 1 is -2.
    if (hx && !hy) return (a + b + 1) / 2;
    if (!hx && hy) return (a + c + 1) / 2;
    return (a + b + c + d + 2) / 4;
}

// mb counts macroblocks row by row over a 48 x 48 picture, three to a row, so 4 is the middle one
// and 8 the bottom right. Vectors are in half luma samples: vx, vy into the forward reference and
// bvx, bvy into the backward one.
struct SRiriMotionCase {
    int32_t mb;
    int32_t vx, vy, bvx, bvy;
};

class RiriMotionTest : public ::testing::TestWithParam<SRiriMotionCase> {};

TEST_P(RiriMotionTest, OneAndTwoReferencePredictionsMatchTheRules) {
    const SRiriMotionCase m = GetParam();
    const int32_t w = 48, h = 48;
    riri::SFrameSlot forward;
    RiriPatternSlot(forward, w, h, 5);
    riri::SFrameSlot backward;
    RiriPatternSlot(backward, w, h, 91);
    riri::SFrameSlot one;
    RiriPatternSlot(one, w, h, 13);
    riri::SFrameSlot two;
    RiriPatternSlot(two, w, h, 13);
    riri::SFrameSlot residual;
    RiriPatternSlot(residual, w, h, 13);
    // Prediction adds to the samples already in the slot, which is why one, two and residual start
    // from the same seed: residual keeps a copy of what stood there before.
    one.PredictMacroBlock(m.mb, forward, m.vx, m.vy);
    two.PredictMacroBlockBi(m.mb, forward, m.vx, m.vy, backward, m.bvx, m.bvy);
    const int32_t mx = 16 * (m.mb % 3), my = 16 * (m.mb / 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = size_t(y * w + x);
            const bool inside = x >= mx && x < mx + 16 && y >= my && y < my + 16;
            // Outside the macroblock the expected value stays the old sample, so a write beyond
            // its 16 x 16 samples fails too.
            int32_t e1 = residual.luma[at], e2 = residual.luma[at];
            if (inside) {
                const int32_t pf = RiriPredictSample(forward.luma, w, h, x, y, m.vx, m.vy);
                const int32_t pb = RiriPredictSample(backward.luma, w, h, x, y, m.bvx, m.bvy);
                e1 = int16_t(e1 + pf);
                // The two predictions are averaged first, each already rounded by its own phase,
                // and the residual is added last. For 10 and 13 the average is (10 + 13 + 1) / 2 =
                // 12. Adding the residual before the average would halve it.
                e2 = int16_t(e2 + (pf + pb + 1) / 2);
            }
            ASSERT_EQ(one.luma[at], e1) << x << "," << y;
            ASSERT_EQ(two.luma[at], e2) << x << "," << y;
        }
    }
    // Chroma: the vector halved toward zero, then the same rules.
    const int32_t cw = w / 2, ch = h / 2;
    for (int p = 0; p < 2; ++p) {
        const auto& f = p == 0 ? forward.cb : forward.cr;
        const auto& b = p == 0 ? backward.cb : backward.cr;
        const auto& r = p == 0 ? residual.cb : residual.cr;
        const auto& o1 = p == 0 ? one.cb : one.cr;
        const auto& o2 = p == 0 ? two.cb : two.cr;
        for (int32_t y = 0; y < ch; ++y) {
            for (int32_t x = 0; x < cw; ++x) {
                const size_t at = size_t(y * cw + x);
                const bool inside = x >= mx / 2 && x < mx / 2 + 8 && y >= my / 2 && y < my / 2 + 8;
                int32_t e1 = r[at], e2 = r[at];
                if (inside) {
                    // Plain division is wanted here, unlike in the whole offset: a luma vector of
                    // -3 becomes -1 for chroma, which is then read at offset -1 with the half flag
                    // set. Flooring would give -2 and a whole-sample read.
                    const int32_t pf = RiriPredictSample(f, cw, ch, x, y, m.vx / 2, m.vy / 2);
                    const int32_t pb = RiriPredictSample(b, cw, ch, x, y, m.bvx / 2, m.bvy / 2);
                    e1 = int16_t(e1 + pf);
                    e2 = int16_t(e2 + (pf + pb + 1) / 2);
                }
                ASSERT_EQ(o1[at], e1) << "plane " << p << " " << x << "," << y;
                ASSERT_EQ(o2[at], e2) << "plane " << p << " " << x << "," << y;
            }
        }
    }
}

// The middle macroblock takes the small vectors, covering whole, horizontal, vertical and diagonal
// half positions. The corner ones reach outside: from macroblock 0, a vx of -40 reads columns -20
// to -5, all clamped to column 0.
INSTANTIATE_TEST_SUITE_P(Vectors, RiriMotionTest,
                         ::testing::Values(SRiriMotionCase{4, 0, 0, 0, 0}, SRiriMotionCase{4, 1, 0, 0, 1},
                                           SRiriMotionCase{4, 0, 1, 1, 1}, SRiriMotionCase{4, 1, 1, -1, -1},
                                           SRiriMotionCase{4, -3, 0, 3, -2}, SRiriMotionCase{4, -3, 5, -7, 9},
                                           SRiriMotionCase{4, 6, -10, -5, 3},
                                           // Vectors that leave the planes: edge extension.
                                           SRiriMotionCase{0, -40, -33, 60, 70}, SRiriMotionCase{8, 31, 33, -99, -1},
                                           SRiriMotionCase{2, 1, -1, 1, 1}, SRiriMotionCase{6, -1, 1, 0, 31}));

TEST(RiriMotion, WorkedVectorAndAverage) {
    // Luma -3: offset -2, half; chroma -1: offset -1, half; (-3 + 0 + 1) / 2 = -1.
    riri::SFrameSlot ref;
    ref.Resize(32, 16);
    std::fill(ref.luma.begin(), ref.luma.end(), int16_t(0));
    ref.luma[14] = -3;  // row 0, column 14: read at column 16 - 2
    riri::SFrameSlot out;
    out.Resize(32, 16);
    // The output slot starts at zero, so the sum left in it is the bare prediction. Macroblock 1
    // begins at column 16, where offset -2 with the half flag reads columns 14 and 15.
    out.PredictMacroBlock(1, ref, -3, 0);
    EXPECT_EQ(out.luma[16], -1);  // (-3 + 0 + 1) / 2 toward zero
    // Column 15 belongs to macroblock 0 and has to keep its zero.
    EXPECT_EQ(out.luma[15], 0);
}

TEST(RiriFrameSlot, CopyAndStoreTouchOnlyTheirMacroBlock) {
    riri::SFrameSlot ref;
    RiriPatternSlot(ref, 32, 32, 3);
    riri::SFrameSlot s;
    s.Resize(32, 32);
    // The picture is two macroblocks wide, so index 3 is the lower right one, starting at (16,
    // 16).
    s.CopyMacroBlock(3, ref);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            EXPECT_EQ(s.luma[size_t(y * 32 + x)], (x >= 16 && y >= 16) ? ref.luma[size_t(y * 32 + x)] : 0);
    int16_t blocks[6][64];
    // Each value names its block and its place: 363 is block 3, sample 63. Blocks 0 to 3 are the
    // luma quarters, left to right and then down, block 4 is cb and block 5 is cr, both at column
    // 8 of a plane 16 wide.
    for (int b = 0; b < 6; ++b)
        for (int i = 0; i < 64; ++i) blocks[b][i] = int16_t(b * 100 + i);
    s.StoreMacroBlock(1, blocks);
    EXPECT_EQ(s.luma[16], 0);          // block 0, (0, 0)
    EXPECT_EQ(s.luma[24], 100);        // block 1
    EXPECT_EQ(s.luma[8 * 32 + 16], 200);  // block 2
    EXPECT_EQ(s.luma[15 * 32 + 31], 363);  // block 3, (7, 7)
    EXPECT_EQ(s.cb[8], 400);
    EXPECT_EQ(s.cr[7 * 16 + 15], 563);
}

// Pictures of "forward, no blocks" macroblocks with chosen vectors (and B
// pictures with both directions) decode to the predictions the rules give,
// vectors coded against their predictors as the stream codes them.
TEST(RiriMotion, CodedPictureVectorsPredictExactly) {
    const int32_t w = 48, h = 48, count = 9;
    riri::SRiriHeader header;
    header.version = 5;
    header.width = w;
    header.height = h;
    riri::CPictureDecoder decoder(&header);
    decoder.Reset();
    riri::SFrameSlot slots[3];
    uint32_t time = 0;
    // Two references with their own patterns: an I picture, then a P picture
    // of skipped macroblocks, each overwritten after decoding.
    std::vector<uint8_t> flat(4 + 9 * 4, 0);
    ASSERT_TRUE(decoder.DecodeI(slots[0], time, flat.data(), flat.size()));
    // Only the contents change here. The decoder still holds the slot as a reference, and its
    // pattern makes a wrong vector visible, which a flat picture would hide.
    RiriPatternSlot(slots[0], w, h, 5);
    const auto copy = [] {
        CRiriBitWriter cw;
        cw.PutTimeStamp(1);
        cw.PutBits("0 000 0000 110 0 0");
        // One macroblock is written out and eight are skipped, which makes the nine of a 48 x 48
        // picture.
        cw.PutSkip(8);
        return cw.Bytes();
    }();
    ASSERT_TRUE(decoder.DecodeP(slots[1], time, copy.data(), copy.size()));
    RiriPatternSlot(slots[1], w, h, 77);

    // One row per macroblock: forward x and y, then backward x and y, in the units the stream
    // codes. Those are half samples in the first pass and whole samples in the second.
    const int32_t vectors[9][4] = {{0, 0, 1, 1},   {1, 0, -1, 0}, {0, 1, 2, -3}, {1, 1, -3, 5}, {-3, 0, 0, 0},
                                   {-3, 5, 7, -9}, {6, -10, 1, 0}, {-1, -1, 0, 1}, {31, -32, -20, 19}};
    for (int32_t fullPel = 0; fullPel < 2; ++fullPel) {
        // P picture (forward from the older reference, slots[1] after the shift).
        CRiriBitWriter pw;
        pw.PutTimeStamp(2);
        pw.Put(uint32_t(fullPel), 1);
        pw.PutBits("011 0000");  // range 3
        // One predictor for each component, 0 at the start of the picture and carried from one
        // macroblock to the next. The B picture below needs four, since its two directions are
        // predicted apart.
        int32_t px = 0, py = 0;
        for (int m = 0; m < count; ++m) {
            pw.PutBits("110");
            pw.PutMotion(vectors[m][0], px, 3);
            pw.PutMotion(vectors[m][1], py, 3);
            pw.PutBits("0");
        }
        // B picture, both directions, no blocks.
        CRiriBitWriter bw;
        bw.PutTimeStamp(3);
        bw.Put(uint32_t(fullPel), 1);
        bw.PutBits("011");
        bw.Put(uint32_t(fullPel), 1);
        bw.PutBits("011");
        int32_t fx = 0, fy = 0, bx = 0, by = 0;
        for (int m = 0; m < count; ++m) {
            bw.PutBits("01");
            bw.PutMotion(vectors[m][0], fx, 3);
            bw.PutMotion(vectors[m][1], fy, 3);
            bw.PutMotion(vectors[m][2], bx, 3);
            bw.PutMotion(vectors[m][3], by, 3);
            bw.PutBits("0");
        }
        const auto bBytes = bw.Bytes();
        riri::SFrameSlot bSlot;
        // The B picture is decoded before this pass's P picture, because decoding a P picture
        // moves the references on and the B picture would then be predicted from another pair.
        ASSERT_TRUE(decoder.DecodeB(bSlot, time, bBytes.data(), bBytes.size()));
        // The B picture takes the older reference forward and the newer one backward. The P
        // picture further down is predicted from newer, whose slot stays intact because the target
        // is a slot that is not a reference.
        const riri::SFrameSlot& older = *decoder.ForwardReference();
        const riri::SFrameSlot& newer = *decoder.BackwardReference();
        // Whole-sample vectors are doubled before anything else, chroma halving included. A coded
        // -3 becomes -6: luma offset -3 with no half, and chroma -3, which is offset -2 with the
        // half flag.
        const int32_t scale = fullPel != 0 ? 2 : 1;
        for (int m = 0; m < count; ++m) {
            const int32_t mx = 16 * (m % 3), my = 16 * (m / 3);
            const int32_t fvx = vectors[m][0] * scale, fvy = vectors[m][1] * scale;
            const int32_t bvx = vectors[m][2] * scale, bvy = vectors[m][3] * scale;
            for (int32_t y = my; y < my + 16; ++y) {
                for (int32_t x = mx; x < mx + 16; ++x) {
                    const int32_t pf = RiriPredictSample(older.luma, w, h, x, y, fvx, fvy);
                    const int32_t pb = RiriPredictSample(newer.luma, w, h, x, y, bvx, bvy);
                    ASSERT_EQ(bSlot.luma[size_t(y * w + x)], int16_t((pf + pb + 1) / 2))
                        << "B full-pel " << fullPel << " mb " << m;
                }
            }
            // The B picture is checked in cr and the P picture in cb, so each chroma plane is
            // covered by one of them.
            for (int32_t y = my / 2; y < my / 2 + 8; ++y) {
                for (int32_t x = mx / 2; x < mx / 2 + 8; ++x) {
                    const int32_t pf = RiriPredictSample(older.cr, w / 2, h / 2, x, y, fvx / 2, fvy / 2);
                    const int32_t pb = RiriPredictSample(newer.cr, w / 2, h / 2, x, y, bvx / 2, bvy / 2);
                    ASSERT_EQ(bSlot.cr[size_t(y * w / 2 + x)], int16_t((pf + pb + 1) / 2)) << "B chroma mb " << m;
                }
            }
        }
        // The P picture predicts from the newer reference into a free slot.
        const auto pBytes = pw.Bytes();
        riri::SFrameSlot* target = nullptr;
        // Two of the three slots are held as references, which leaves one free in each pass.
        // Writing into a held slot would destroy the samples being predicted from.
        for (auto& slot : slots)
            if (!slot.reference) target = &slot;
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(decoder.DecodeP(*target, time, pBytes.data(), pBytes.size()));
        for (int m = 0; m < count; ++m) {
            const int32_t mx = 16 * (m % 3), my = 16 * (m / 3);
            for (int32_t y = my; y < my + 16; ++y)
                for (int32_t x = mx; x < mx + 16; ++x)
                    ASSERT_EQ(target->luma[size_t(y * w + x)],
                              int16_t(RiriPredictSample(newer.luma, w, h, x, y, vectors[m][0] * scale, vectors[m][1] * scale)))
                        << "P mb " << m;
            for (int32_t y = my / 2; y < my / 2 + 8; ++y)
                for (int32_t x = mx / 2; x < mx / 2 + 8; ++x)
                    ASSERT_EQ(target->cb[size_t(y * w / 2 + x)],
                              int16_t(RiriPredictSample(newer.cb, w / 2, h / 2, x, y, vectors[m][0] * scale / 2,
                                              vectors[m][1] * scale / 2)))
                        << "P chroma mb " << m;
        }
    }
}

// ---------------------------------------------------------------- packing

TEST(RiriPack, SixteenBySixteenLayoutAndClamps) {
    riri::SFrameSlot s;
    s.Resize(16, 16);
    // Luma equals its index, so (9, 9) holds 9 x 16 + 9 = 153. The chroma planes are 8 x 8 and
    // offset by 100 and 30, which tells the three planes apart in a packed pixel.
    for (int32_t i = 0; i < 256; ++i) s.luma[size_t(i)] = int16_t(i);
    for (int32_t i = 0; i < 64; ++i) {
        s.cb[size_t(i)] = int16_t(100 + i);
        s.cr[size_t(i)] = int16_t(30 + i);
    }
    s.luma[0] = 300;
    s.cb[0] = -5;
    // The filler shows a pixel that was never written: the places without chroma are expected to
    // hold 0, not what was there before.
    std::vector<uint32_t> out(16 * 16, 0xDEADBEEF);
    s.PackToSurface(reinterpret_cast<uint8_t*>(out.data()), 16 * 4, 16, 16);
    auto px = [&](int r, int c) { return out[size_t(r * 16 + c)]; };
    auto expectPixel = [&](int r, int c, uint32_t y, uint32_t u, uint32_t v) {
        // Luma is the lowest byte, then cb, cr and a full top byte. Chroma is not spread over the
        // picture: sample (r, c) sits at pixel (r, c), so the 8 x 8 planes fill the top left
        // corner. Pixel (7, 3) has luma 115 and chroma index 59, giving 159 and 89.
        EXPECT_EQ(px(r, c), y | u << 8 | v << 16 | 0xFF000000u) << r << "," << c;
    };
    expectPixel(0, 0, 235, 16, 30);  // clamps: 300 -> 235, -5 -> 16
    expectPixel(0, 7, 16, 107, 37);
    expectPixel(0, 8, 16, 107, 37);  // columns 8, 9 repeat column 7
    expectPixel(0, 9, 16, 107, 37);
    expectPixel(0, 10, 16, 0, 0);
    expectPixel(7, 3, 115, 159, 89);
    expectPixel(8, 3, 131, 159, 89);  // rows 8, 9 repeat row 7
    expectPixel(9, 9, 153, 163, 93);
    expectPixel(10, 3, 163, 0, 0);
    expectPixel(15, 15, 235, 0, 0);
}

TEST(RiriPack, CutToASmallerTarget) {
    riri::SFrameSlot s;
    RiriPatternSlot(s, 24, 20, 1);
    std::vector<uint32_t> full(32 * 32);
    s.PackToSurface(reinterpret_cast<uint8_t*>(full.data()), 32 * 4, 32, 32);
    // A 24 x 20 target with no spare bytes: only its own pixels are written.
    std::vector<uint32_t> cut(24 * 20);
    // The smaller target cuts the picture and does not scale it, so each pixel equals the one at
    // the same row and column of the full surface, though the rows are 24 and 32 pixels apart.
    s.PackToSurface(reinterpret_cast<uint8_t*>(cut.data()), 24 * 4, 24, 20);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 24; ++c) EXPECT_EQ(cut[size_t(r * 24 + c)], full[size_t(r * 32 + c)]);
}

// ---------------------------------------------------------------- round trips

riritools::SRiriYuv RiriSynthetic(int32_t w, int32_t h, int kind, int32_t shift) {
    std::vector<uint8_t> rgba(size_t(w * h * 4));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[size_t((y * w + x) * 4)];
            // The shift slides the pattern sideways from frame to frame, which gives the predicted
            // pictures motion to follow.
            const int32_t sx = x + shift;
            if (kind == 0) {  // gradients
                p[0] = uint8_t(sx * 255 / (w + 8));
                p[1] = uint8_t(y * 255 / h);
                p[2] = uint8_t(128 + (sx - y) / 4);
            } else if (kind == 1) {  // soft checkerboard
                const bool on = ((sx / 8) + (y / 8)) % 2 == 0;
                p[0] = on ? 200 : 60;
                p[1] = on ? 180 : 80;
                p[2] = on ? 90 : 150;
            } else {  // rings
                const double r = std::hypot(sx - w / 2.0, y - h / 2.0);
                // The swing of 100 around 128 stays within 28..228, and that of 80 within 48..208,
                // so the conversion to 8 bits does not wrap.
                p[0] = uint8_t(128 + 100 * std::sin(r / 4));
                p[1] = uint8_t(128 + 80 * std::cos(r / 6));
                p[2] = 128;
            }
            p[3] = 255;
        }
    }
    return riritools::RiriYuvFromRgba(rgba.data(), w, h, w * 4);
}

TEST(RiriRoundTrip, EncodedPicturesDecodeAbove35Db) {
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<riritools::SRiriYuv> frames;
        // 72 x 40 is not a multiple of 16 either way, so macroblocks at the right and bottom edges
        // are only partly covered by the picture.
        for (int32_t n = 0; n < 7; ++n) frames.push_back(RiriSynthetic(72, 40, kind, n * 2));
        const riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, 40, "IBBP", 2);
        ASSERT_EQ(movie.chunks.size(), frames.size());
        // Decoded by a fresh picture decoder in the chunks' order.
        riri::SRiriHeader header;
        header.version = 5;
        header.width = movie.width;
        header.height = movie.height;
        // The decoder has to dequantise with the matrices the encoder used, so they are copied
        // before the decoder is built.
        std::copy_n(movie.intraMatrix, 64, header.intraMatrix);
        std::copy_n(movie.nonIntraMatrix, 64, header.nonIntraMatrix);
        riri::CPictureDecoder decoder(&header);
        decoder.Reset();
        riri::SFrameSlot slots[4];
        std::string types;
        for (const auto& chunk : movie.chunks) {
            // Two slots at most are held as references, so one of the four is free for each chunk.
            // A B picture does not stay a reference, and its slot can be taken again at once.
            riri::SFrameSlot* slot = nullptr;
            for (auto& s : slots)
                if (!s.reference) {
                    slot = &s;
                    break;
                }
            ASSERT_NE(slot, nullptr);
            slot->Resize(movie.width, movie.height);
            uint32_t time = 0;
            // A chunk of another type leaves this false and fails the assertion below.
            bool ok = false;
            if (chunk.type == 'I') ok = decoder.DecodeI(*slot, time, chunk.data.data(), chunk.data.size());
            if (chunk.type == 'P') ok = decoder.DecodeP(*slot, time, chunk.data.data(), chunk.data.size());
            if (chunk.type == 'B') ok = decoder.DecodeB(*slot, time, chunk.data.data(), chunk.data.size());
            ASSERT_TRUE(ok);
            types += chunk.type;
            // Chunks come in decoding order, so the source frame is found by time: the second
            // chunk, a P picture, has time 120 and is compared with frame 3. The comparison is
            // made at once, before a later chunk can reuse the slot.
            const double psnr = riritools::RiriPsnr(frames[time / 40], *slot);
            EXPECT_GT(psnr, 35.0) << "kind " << kind << " picture " << chunk.type << " at " << time;
        }
        // Each B picture follows both of its references, so P at frame 3 comes before B at 1 and
        // 2. Frame 6 would be a B in the repeated pattern, but nothing follows it to predict from,
        // and it is coded as P.
        EXPECT_EQ(types, "IPBBIPB");  // display I B B P I B P
    }
}

}  // namespace
