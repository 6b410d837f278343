/*
 * Checks the drawing operations of IGraph byte by byte on four-byte pixels whose last byte is the
 * alpha. Fixed cases give the exact result of an operation in plain and fast mode, and a
 * randomised test runs each kind of operation against a slow model that works one pixel at a time.
 * For that test the model must read both surfaces before the real call changes the destination;
 * the two byte arrays are then compared whole. Further tests cover long rows, null surfaces and
 * extreme rectangles, surfaces from the factory, switching the mode, and the module's shared graph
 * object. Fast results are expected only where ProcessorHasFastMode() says so.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/graph_test_surface.h"
#include "graphics/surface_factory.h"

namespace {

using graphtest::MakeExactSurface;
using graphtest::MakeTestGraph;
using Pixel = std::array<uint8_t, 4>;

// ---- the operations' results on single pixels, in both fast modes

struct OpsByteCase {
    // Printed when a check fails, since all the cases run inside one test and a line number alone
    // would not tell them apart.
    const char* what;
    // Takes the size as arguments, so the loop chooses the rectangle and a case fixes only the
    // operation and its constants. Fills ignore src.
    std::function<void(IGraph&, ISurface* dst, ISurface* src, int32_t width, int32_t height)> op;
    Pixel dst;
    Pixel src;
    // Whether each surface is created with alpha. A surface without it still stores a fourth byte
    // per pixel, which the test fills and compares too, because fast operations may overwrite it.
    bool dstAlpha;
    bool srcAlpha;
    // The expected destination pixel in plain mode, and below it the one in fast mode. They differ
    // only where fast mode takes a shortcut, such as writing whole pixels onto a surface without
    // alpha.
    Pixel plain;
    Pixel fast;
};

// Wraps a call in a lambda whose parameter names g, d, s, w and h the argument must use. The
// commas of the call lie inside its own parentheses, so the preprocessor still sees one argument.
// s is marked because fills do not mention it.
#define OPS_COPY(call) [](IGraph& g, ISurface* d, [[maybe_unused]] ISurface* s, int32_t w, int32_t h) { g.call; }

TEST(GraphOpsTest, EachOperationGivesItsBytesInBothFastModes) {
    // The alphas 40 and 60 differ, so the result shows which surface the alpha came from.
    const Pixel d0{10, 20, 30, 40}, s0{200, 100, 50, 60};
    // Each product in a blend is rounded down by itself before the sum. At rate 128, 200 over 10
    // gives 128 x 200 / 255 = 100 plus 127 x 10 / 255 = 4, hence 104. Two roundings can lose one:
    // colour 100 over 100 with mask alpha 128 gives 50 + 49 = 99.
    const OpsByteCase cases[] = {
        {"CopyColor keeps the alpha", OPS_COPY(CopyColor(d, 0, 0, s, 0, 0, w, h)), d0, s0, true, true,
         {200, 100, 50, 40}, {200, 100, 50, 40}},
        {"CopyColor of two colour-only surfaces copies whole pixels when fast",
         OPS_COPY(CopyColor(d, 0, 0, s, 0, 0, w, h)), d0, s0, false, false, {200, 100, 50, 40}, {200, 100, 50, 60}},
        {"CopyColor from a surface with alpha", OPS_COPY(CopyColor(d, 0, 0, s, 0, 0, w, h)), d0, s0, false, true,
         {200, 100, 50, 40}, {200, 100, 50, 40}},
        {"CopyAlpha", OPS_COPY(CopyAlpha(d, 0, 0, s, 0, 0, w, h)), d0, s0, true, true, {10, 20, 30, 60},
         {10, 20, 30, 60}},
        {"CopyAlphaChannel", OPS_COPY(CopyAlphaChannel(d, 0, 0, s, 0, 0, w, h)), d0, s0, true, true,
         {10, 20, 30, 60}, {10, 20, 30, 60}},
        {"BlendColorRate 255 is the source", OPS_COPY(BlendColorRate(d, 0, 0, s, 0, 0, w, h, 255)), d0, s0, true,
         true, {200, 100, 50, 40}, {200, 100, 50, 40}},
        {"BlendColorRate 0 is the destination", OPS_COPY(BlendColorRate(d, 0, 0, s, 0, 0, w, h, 0)), d0, s0, true,
         true, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"BlendColorRate 128 of 0 over 255", OPS_COPY(BlendColorRate(d, 0, 0, s, 0, 0, w, h, 128)),
         {255, 255, 255, 9}, {0, 0, 0, 7}, true, true, {127, 127, 127, 9}, {127, 127, 127, 9}},
        {"BlendColorRate 128", OPS_COPY(BlendColorRate(d, 0, 0, s, 0, 0, w, h, 128)), d0, s0, true, true,
         {104, 59, 39, 40}, {104, 59, 39, 40}},
        {"AddColor saturates", OPS_COPY(AddColor(d, 0, 0, s, 0, 0, w, h)), {200, 20, 255, 40}, {100, 100, 1, 250},
         true, true, {255, 120, 255, 40}, {255, 120, 255, 40}},
        {"BlendColorByAlpha with alpha 255 falls one short", OPS_COPY(BlendColorByAlpha(d, 0, 0, s, 0, 0, w, h)),
         {0, 200, 200, 40}, {255, 100, 100, 255}, false, true, {254, 100, 100, 40}, {253, 100, 100, 40}},
        {"BlendColorByAlpha loses the alpha's low bit when fast", OPS_COPY(BlendColorByAlpha(d, 0, 0, s, 0, 0, w, h)),
         {0, 200, 200, 40}, {255, 100, 100, 129}, false, true, {128, 149, 149, 40}, {127, 150, 150, 40}},
        {"BlendColorByAlpha onto alpha is plain in both modes", OPS_COPY(BlendColorByAlpha(d, 0, 0, s, 0, 0, w, h)),
         {0, 200, 200, 40}, {255, 100, 100, 129}, true, true, {128, 149, 149, 40}, {128, 149, 149, 40}},
        {"BlendColorByAlpha with alpha 0 leaves the pixel", OPS_COPY(BlendColorByAlpha(d, 0, 0, s, 0, 0, w, h)),
         {0, 200, 200, 40}, {255, 100, 100, 0}, false, true, {0, 200, 200, 40}, {0, 200, 200, 40}},
        {"FillColorByMask with alpha 255 writes the colour",
         OPS_COPY(FillColorByMask(d, 0, 0, s, 0, 0, w, h, 1, 2, 3)), d0, {9, 9, 9, 255}, true, true, {1, 2, 3, 40},
         {1, 2, 3, 40}},
        {"FillColorByMask with alpha 0 leaves the pixel", OPS_COPY(FillColorByMask(d, 0, 0, s, 0, 0, w, h, 1, 2, 3)),
         d0, {9, 9, 9, 0}, true, true, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"FillColorByMask with alpha 128", OPS_COPY(FillColorByMask(d, 0, 0, s, 0, 0, w, h, 0, 255, 100)),
         {255, 0, 100, 40}, {9, 9, 9, 128}, true, true, {127, 128, 99, 40}, {127, 128, 99, 40}},
        {"BlendPixelByAlpha raises the alpha", OPS_COPY(BlendPixelByAlpha(d, 0, 0, s, 0, 0, w, h)),
         {0, 200, 200, 10}, {255, 100, 100, 129}, false, true, {128, 149, 149, 129}, {128, 149, 149, 129}},
        {"BlendPixelByAlpha never lowers the alpha", OPS_COPY(BlendPixelByAlpha(d, 0, 0, s, 0, 0, w, h)),
         {0, 200, 200, 200}, {255, 100, 100, 129}, true, true, {128, 149, 149, 200}, {128, 149, 149, 200}},
        {"MultiplyColor", OPS_COPY(MultiplyColor(d, 0, 0, s, 0, 0, w, h)), {255, 128, 0, 40}, {77, 128, 200, 60},
         true, true, {77, 64, 0, 40}, {77, 64, 0, 40}},
        {"FillColor keeps the alpha", OPS_COPY(FillColor(d, 0, 0, w, h, 10, 20, 30)), {1, 1, 1, 40}, s0, true, true,
         {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"FillColor without alpha writes alpha 255 when fast", OPS_COPY(FillColor(d, 0, 0, w, h, 10, 20, 30)),
         {1, 1, 1, 40}, s0, false, true, {10, 20, 30, 40}, {10, 20, 30, 255}},
        {"FillAlpha", OPS_COPY(FillAlpha(d, 0, 0, w, h, 99)), d0, s0, true, true, {10, 20, 30, 99}, {10, 20, 30, 99}},
        {"BlendFillColor 128", OPS_COPY(BlendFillColor(d, 0, 0, w, h, 200, 100, 50, 128)), d0, s0, true, true,
         {104, 59, 39, 40}, {104, 59, 39, 40}},
        {"BlendFillColor 255 is the colour", OPS_COPY(BlendFillColor(d, 0, 0, w, h, 200, 100, 50, 255)), d0, s0,
         true, true, {200, 100, 50, 40}, {200, 100, 50, 40}},
        {"CopyPixel", OPS_COPY(CopyPixel(d, 0, 0, s, 0, 0, w, h)), d0, s0, true, true, {200, 100, 50, 60},
         {200, 100, 50, 60}},
        {"FillPixel", OPS_COPY(FillPixel(d, 0, 0, w, h, 1, 2, 3, 4)), d0, s0, false, false, {1, 2, 3, 4},
         {1, 2, 3, 4}},
        {"colour arguments are bytes", OPS_COPY(FillPixel(d, 0, 0, w, h, 257, -1, 512 + 7, 4)), d0, s0, true, true,
         {1, 255, 7, 4}, {1, 255, 7, 4}},
    };
    for (const OpsByteCase& c : cases) {
        // The mode asked for. Without processor support the graph is expected to give the plain
        // bytes even when this is true.
        for (const bool fast : {false, true}) {
            // 7 pixels a row: a group of four and single pixels after it.
            auto dst = MakeExactSurface(7, 2, c.dstAlpha);
            auto src = MakeExactSurface(7, 2, c.srcAlpha);
            // Every pixel of a surface starts the same, so one expected pixel serves all 14
            // positions, and a difference between grouped and single pixels shows up by its
            // column.
            dst->FillWith(c.dst.data());
            src->FillWith(c.src.data());
            auto graph = MakeTestGraph(fast);
            c.op(*graph, dst.get(), src.get(), 7, 2);
            const Pixel& expected = fast && graph::ProcessorHasFastMode() ? c.fast : c.plain;
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 7; ++x) {
                    const uint8_t* p = dst->At(x, y);
                    EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected)
                        << c.what << (fast ? " (fast)" : " (plain)") << " at " << x << "," << y;
                }
        }
    }
}

// Every pair of bytes: i x j / 255 rounded down, which is (2ij + 1) / 510.
TEST(GraphOpsTest, MultiplyColorIsTheProductOfEveryPairOfBytes) {
    // One pixel for each of the 65536 pairs: the row is the destination's factor and the column
    // the source's, so a single call yields the whole table.
    auto dst = MakeExactSurface(256, 256);
    auto src = MakeExactSurface(256, 256);
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t j = 0; j < 256; ++j) {
            uint8_t* d = dst->At(j, i);
            uint8_t* s = src->At(j, i);
            d[0] = d[1] = d[2] = static_cast<uint8_t>(i);
            s[0] = s[1] = s[2] = static_cast<uint8_t>(j);
        }
    // The graph is a temporary that lives until the end of this statement, which is long enough
    // for the call.
    MakeTestGraph(true)->MultiplyColor(dst.get(), 0, 0, src.get(), 0, 0, 256, 256);
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t j = 0; j < 256; ++j) {
            const int expected = (2 * i * j + 1) / 510;
            // ASSERT rather than EXPECT, so a wrong formula reports its first pair and not
            // thousands of them.
            ASSERT_EQ(dst->At(j, i)[0], expected) << i << " x " << j;
            ASSERT_EQ(dst->At(j, i)[2], expected) << i << " x " << j;
        }
}

// Each source pixel has its own value, so a pixel taken from the wrong place cannot match by
// chance. The sides differ, 3 by 2, which also exposes a mix-up of columns and rows.
TEST(GraphOpsTest, MirroredCopiesReverseTheRectangle) {
    auto src = MakeExactSurface(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // Colours run over 10 to 12 and 20 to 22, alphas over 110 to 112 and 120 to 122. None
            // equals a byte of the blank destination pixel, so an uncopied byte is seen.
            const uint8_t v = static_cast<uint8_t>(10 * (y + 1) + x);
            const uint8_t pixel[4] = {v, v, v, static_cast<uint8_t>(100 + v)};
            std::memcpy(src->At(x, y), pixel, 4);
        }
    struct Case {
        const char* what;
        // The four mirrored copies share this signature, so a member pointer is enough to choose
        // between them.
        void (IGraph::*op)(ISurface*, int32_t, int32_t, ISurface*, int32_t, int32_t, int32_t, int32_t);
        // Source column and row of destination (x, y), and whether colour or
        // alpha comes over.
        bool mirrorX;
        bool alpha;
    };
    const Case cases[] = {
        {"CopyColorMirrorX", &IGraph::CopyColorMirrorX, true, false},
        {"CopyColorMirrorY", &IGraph::CopyColorMirrorY, false, false},
        {"CopyAlphaMirrorX", &IGraph::CopyAlphaMirrorX, true, true},
        {"CopyAlphaMirrorY", &IGraph::CopyAlphaMirrorY, false, true},
    };
    for (const Case& c : cases) {
        auto dst = MakeExactSurface(3, 2);
        const uint8_t blank[4] = {1, 2, 3, 4};
        dst->FillWith(blank);
        (MakeTestGraph(true).get()->*c.op)(dst.get(), 0, 0, src.get(), 0, 0, 3, 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                // With width 3, column 0 takes source column 2; with height 2, row 0 takes source
                // row 1. The other coordinate stays as it is.
                const uint8_t* s = c.mirrorX ? src->At(2 - x, y) : src->At(x, 1 - y);
                const uint8_t* d = dst->At(x, y);
                // The channels that are not copied must keep the blank pixel's values, so this
                // also checks that a colour copy spares the alpha and an alpha copy spares the
                // colour.
                const Pixel expected = c.alpha ? Pixel{1, 2, 3, s[3]} : Pixel{s[0], s[1], s[2], 4};
                EXPECT_EQ((Pixel{d[0], d[1], d[2], d[3]}), expected) << c.what << " at " << x << "," << y;
            }
    }
}

// ---- every operation against a pixel-by-pixel model, rectangles anywhere

enum class OpsKind {
    // The randomised test walks these values from 0 up to Count, so Count must stay last and the
    // values must stay consecutive. A new operation needs a case in OpsRun and in OpsModelPixel;
    // one that has no source also belongs in OpsIsFill.
    CopyColor, CopyAlpha, BlendColorRate, AddColor, BlendColorByAlpha, FillColorByMask, BlendPixelByAlpha,
    MultiplyColor, FillColor, FillAlpha, BlendFillColor, CopyColorMirrorX, CopyColorMirrorY, CopyAlphaMirrorX,
    CopyAlphaMirrorY, CopyPixel, CopyAlphaChannel, FillPixel, Count
};

// Fills have no source, so OpsModel skips the source bounds for them and hands OpsModelPixel a
// null source pointer. An operation listed here must therefore not read s in the model.
bool OpsIsFill(OpsKind k) {
    return k == OpsKind::FillColor || k == OpsKind::FillAlpha || k == OpsKind::BlendFillColor ||
           k == OpsKind::FillPixel;
}

// i x j / 255 rounded down. The added 1 never changes the quotient, because 2ij + 1 is odd and
// cannot newly reach a multiple of 510: 128 x 128 gives 32769 / 510 = 64.
int OpsProduct(int i, int j) { return (2 * i * j + 1) / 510; }

struct OpsArgs {
    // One set of arguments serves all operations, and each reads only what it needs: fills ignore
    // srcX and srcY. Positions may be negative or past the edge, and width and height may be zero
    // or negative.
    int32_t x, y, srcX, srcY, width, height;
    // The fourth byte is the alpha that FillAlpha and FillPixel write.
    uint8_t colour[4];
    // The weight of the source or colour in BlendColorRate and BlendFillColor; the destination
    // gets 255 minus it.
    uint8_t rate;
};

// Turns a kind into the real call. The argument choices here must agree with those in
// OpsModelPixel, for instance c[3] for FillAlpha, or the comparison fails though the operation is
// right.
void OpsRun(IGraph& g, OpsKind k, ISurface* d, ISurface* s, const OpsArgs& a) {
    const uint8_t* c = a.colour;
    switch (k) {
    case OpsKind::CopyColor: g.CopyColor(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::CopyAlpha: g.CopyAlpha(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::BlendColorRate:
        g.BlendColorRate(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height, a.rate);
        break;
    case OpsKind::AddColor: g.AddColor(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::BlendColorByAlpha:
        g.BlendColorByAlpha(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height);
        break;
    case OpsKind::FillColorByMask:
        g.FillColorByMask(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height, c[0], c[1], c[2]);
        break;
    case OpsKind::BlendPixelByAlpha:
        g.BlendPixelByAlpha(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height);
        break;
    case OpsKind::MultiplyColor: g.MultiplyColor(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::FillColor: g.FillColor(d, a.x, a.y, a.width, a.height, c[0], c[1], c[2]); break;
    case OpsKind::FillAlpha: g.FillAlpha(d, a.x, a.y, a.width, a.height, c[3]); break;
    case OpsKind::BlendFillColor: g.BlendFillColor(d, a.x, a.y, a.width, a.height, c[0], c[1], c[2], a.rate); break;
    case OpsKind::CopyColorMirrorX: g.CopyColorMirrorX(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::CopyColorMirrorY: g.CopyColorMirrorY(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::CopyAlphaMirrorX: g.CopyAlphaMirrorX(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::CopyAlphaMirrorY: g.CopyAlphaMirrorY(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::CopyPixel: g.CopyPixel(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::CopyAlphaChannel: g.CopyAlphaChannel(d, a.x, a.y, s, a.srcX, a.srcY, a.width, a.height); break;
    case OpsKind::FillPixel: g.FillPixel(d, a.x, a.y, a.width, a.height, c[0], c[1], c[2], c[3]); break;
    // The test loop stops before Count; the case is here so that the switch names every
    // enumerator.
    case OpsKind::Count: break;
    }
}

// The formulas one pixel at a time.
void OpsModelPixel(OpsKind k, uint8_t* d, const uint8_t* s, const OpsArgs& a, bool fast, bool dstAlpha,
                   bool srcAlpha) {
    const uint8_t* c = a.colour;
    // Colour channels only; the alpha follows its own rules in the second switch. Both change d in
    // place, so d must point into the model's copy of the bytes.
    for (int i = 0; i < 3; ++i) {
        // Starting from the old value lets alpha-only operations fall through to default and leave
        // the colour as it was.
        int v = d[i];
        switch (k) {
        case OpsKind::CopyColor:
        case OpsKind::CopyColorMirrorX:
        case OpsKind::CopyColorMirrorY: v = s[i]; break;
        case OpsKind::BlendColorRate: v = OpsProduct(a.rate, s[i]) + OpsProduct(255 - a.rate, d[i]); break;
        // The sum is an int, so 200 + 100 reaches 300 before it is cut to 255 instead of wrapping
        // round to 44.
        case OpsKind::AddColor: v = std::min(d[i] + s[i], 255); break;
        case OpsKind::BlendColorByAlpha:
            // The fast form halves the alpha to seven bits, losing its low bit. The shift rounds
            // negative differences down: from 200 to 100 at alpha 129, plain gives -12900 >> 8 =
            // -51 and so 149, while fast gives -6400 >> 7 = -50 and so 150.
            v = fast && !dstAlpha ? d[i] + (((s[i] - d[i]) * (s[3] >> 1)) >> 7) : d[i] + (((s[i] - d[i]) * s[3]) >> 8);
            break;
        case OpsKind::BlendPixelByAlpha: v = d[i] + (((s[i] - d[i]) * s[3]) >> 8); break;
        case OpsKind::FillColorByMask:
            // The general formula gives the same values at both ends, since one product is then
            // zero and the other exact. In between, rounding each product down can leave the sum
            // one short.
            v = s[3] == 0 ? d[i] : s[3] == 255 ? c[i] : OpsProduct(255 - s[3], d[i]) + OpsProduct(c[i], s[3]);
            break;
        case OpsKind::MultiplyColor: v = OpsProduct(d[i], s[i]); break;
        case OpsKind::FillColor:
        case OpsKind::FillPixel: v = c[i]; break;
        case OpsKind::BlendFillColor: v = OpsProduct(a.rate, c[i]) + OpsProduct(255 - a.rate, d[i]); break;
        case OpsKind::CopyPixel: v = s[i]; break;
        default: break;
        }
        // Every formula above stays within 0 to 255, so the cast drops nothing.
        d[i] = static_cast<uint8_t>(v);
    }
    switch (k) {
    // Fast copies between two surfaces without alpha move whole pixels, so the source's fourth
    // byte comes along. If either surface has alpha, the destination keeps its own.
    case OpsKind::CopyColor: if (fast && !dstAlpha && !srcAlpha) d[3] = s[3]; break;
    case OpsKind::CopyAlpha:
    case OpsKind::CopyAlphaChannel:
    case OpsKind::CopyAlphaMirrorX:
    case OpsKind::CopyAlphaMirrorY:
    case OpsKind::CopyPixel: d[3] = s[3]; break;
    case OpsKind::BlendPixelByAlpha: d[3] = std::max(d[3], s[3]); break;
    // A fast fill of a surface without alpha writes whole pixels, with 255 in the unused fourth
    // byte.
    case OpsKind::FillColor: if (fast && !dstAlpha) d[3] = 255; break;
    case OpsKind::FillAlpha:
    case OpsKind::FillPixel: d[3] = c[3]; break;
    default: break;
    }
}

// Each destination pixel of the rectangle that lies in the destination, and
// whose source pixel lies in the source, takes the formula; nothing else
// changes.
std::vector<uint8_t> OpsModel(OpsKind k, graphtest::CExactSurface& dst, graphtest::CExactSurface& src,
                              const OpsArgs& a, bool fast) {
    // The model changes this copy and not the surface, so the real operation can still start from
    // the same pixels.
    std::vector<uint8_t> bytes = dst.Bytes();
    const std::vector<uint8_t> source = src.Bytes();
    const bool fill = OpsIsFill(k);
    const bool mirrorX = k == OpsKind::CopyColorMirrorX || k == OpsKind::CopyAlphaMirrorX;
    const bool mirrorY = k == OpsKind::CopyColorMirrorY || k == OpsKind::CopyAlphaMirrorY;
    // A zero or negative width or height runs no iterations, so such rectangles are expected to
    // change nothing.
    for (int32_t j = 0; j < a.height; ++j)
        for (int32_t i = 0; i < a.width; ++i) {
            const int32_t dx = a.x + i, dy = a.y + j;
            if (dx < 0 || dy < 0 || dx >= dst.GetWidth() || dy >= dst.GetHeight()) continue;
            // Mirroring turns the whole requested rectangle, before clipping. With width 3 and
            // srcX -1, destination columns 0, 1 and 2 read source columns 1, 0 and -1, so it is
            // the last one that drops out. Clipping first and mirroring the remainder would shift
            // the picture.
            const int32_t sx = a.srcX + (mirrorX ? a.width - 1 - i : i);
            const int32_t sy = a.srcY + (mirrorY ? a.height - 1 - j : j);
            const uint8_t* s = nullptr;
            if (!fill) {
                // A pixel without a source is left alone, not filled with a default, so clipping
                // the source also trims the destination.
                if (sx < 0 || sy < 0 || sx >= src.GetWidth() || sy >= src.GetHeight()) continue;
                // Bytes() is indexed as rows of exactly width x 4 bytes, with no padding between
                // them.
                s = &source[(size_t(sy) * src.GetWidth() + sx) * 4];
            }
            OpsModelPixel(k, &bytes[(size_t(dy) * dst.GetWidth() + dx) * 4], s, a, fast, dst.HasAlpha(),
                          src.HasAlpha());
        }
    return bytes;
}

// Also the sanitizer's test that rectangles reaching outside either surface
// touch nothing beyond it: the surfaces hold exactly their pixels.
TEST(GraphOpsTest, EveryOperationMatchesThePixelModelForRectanglesAnywhere) {
    // The fixed seed makes a failing round come up again when the same build is rerun.
    std::mt19937 random(22);
    // Surfaces are 1 to 13 wide and, after halving, 1 to 7 high. Offsets from -8 to 16 and extents
    // from -2 to 20 make rectangles that lie inside, hang over any edge, miss the surface or are
    // empty.
    std::uniform_int_distribution<int32_t> size(1, 13), offset(-8, 16), extent(-2, 20), byte(0, 255);
    // On a processor without fast mode both entries are false, so the model is never asked for
    // fast results the graph cannot give.
    const bool fastModes[] = {false, graph::ProcessorHasFastMode()};
    for (int kind = 0; kind < int(OpsKind::Count); ++kind) {
        const auto k = static_cast<OpsKind>(kind);
        for (int round = 0; round < 300; ++round) {
            const bool fast = fastModes[round % 2];
            // Sizes and alpha flags are drawn separately for the two surfaces, so every mix of
            // surfaces with and without alpha can come up.
            auto dst = MakeExactSurface(size(random), size(random) / 2 + 1, byte(random) < 128);
            auto src = MakeExactSurface(size(random), size(random) / 2 + 1, byte(random) < 128);
            dst->Randomise(random);
            src->Randomise(random);
            // Alpha 0 and 255 take their own roads in some operations.
            if (round % 5 == 0) src->At(0, 0)[3] = 255;
            // The period of five against the alternating mode brings both forced alphas to both
            // modes: rounds 0 and 5 force 255, rounds 1 and 6 force 0.
            if (round % 5 == 1) src->At(0, 0)[3] = 0;
            OpsArgs a{offset(random), offset(random) / 2, offset(random), offset(random) / 2, extent(random),
                      extent(random) / 2, {}, static_cast<uint8_t>(byte(random))};
            for (uint8_t& c : a.colour) c = static_cast<uint8_t>(byte(random));
            // Must come before OpsRun: the model reads the destination's old bytes, and afterwards
            // it would apply the operation a second time.
            const std::vector<uint8_t> expected = OpsModel(k, *dst, *src, a, fast);
            const std::vector<uint8_t> sourceBefore = src->Bytes();
            OpsRun(*MakeTestGraph(fast), k, dst.get(), src.get(), a);
            // Compares the whole surface, so a stray write outside the rectangle fails as well as
            // a wrong value inside it.
            ASSERT_EQ(dst->Bytes(), expected)
                << "operation " << kind << " round " << round << (fast ? " fast" : " plain") << ": rect " << a.x
                << "," << a.y << " " << a.width << "x" << a.height << " from " << a.srcX << "," << a.srcY
                << " dst " << dst->GetWidth() << "x" << dst->GetHeight() << " src " << src->GetWidth() << "x"
                << src->GetHeight();
            // The source must come through unchanged, whatever the operation.
            ASSERT_EQ(src->Bytes(), sourceBefore) << "operation " << kind;
        }
    }
}

// Rows long enough for the string store, starting on and off 16-byte
// boundaries, stop at the rectangle and the surface.
TEST(GraphOpsTest, LongRowsOfWholePixelFills) {
    for (const int32_t x : {-2, 0, 1, 3}) {
        auto dst = MakeExactSurface(71, 3, false);
        const uint8_t blank[4] = {9, 9, 9, 9};
        dst->FillWith(blank);
        auto graph = MakeTestGraph(true);
        // Reaches past the right and bottom edges: from row 1 on, the 100 columns and 5 rows must
        // be cut to the 71 columns and 2 rows that exist.
        graph->FillPixel(dst.get(), x, 1, 100, 5, 1, 2, 3, 4);
        // This one ends inside the surface for every x: at -2 the last column is 63, at 3 it is
        // 68. The columns after it must stay blank, so the row has to stop at the rectangle's own
        // edge.
        graph->FillColor(dst.get(), x, 0, 66, 1, 5, 6, 7);
        for (int32_t py = 0; py < 3; ++py)
            for (int32_t px = 0; px < 71; ++px) {
                const uint8_t* p = dst->At(px, py);
                Pixel expected{9, 9, 9, 9};
                // No right-hand limit is needed, since the fill runs past column 70 for each x
                // tried.
                if (py > 0 && px >= x) expected = Pixel{1, 2, 3, 4};
                if (py == 0 && px >= x && px < x + 66)
                    expected = graph::ProcessorHasFastMode() ? Pixel{5, 6, 7, 255} : Pixel{5, 6, 7, 9};
                ASSERT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected) << "x " << x << " at " << px << "," << py;
            }
    }
}

// Each call below must return without drawing, so one comparison at the end covers them all.
TEST(GraphOpsTest, SurfacesThatCannotBeDrawnAreLeftAlone) {
    auto graph = MakeTestGraph(true);
    auto dst = MakeExactSurface(4, 4);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    dst->FillWith(pixel);
    const std::vector<uint8_t> before = dst->Bytes();
    graph->CopyPixel(dst.get(), 0, 0, nullptr, 0, 0, 4, 4);
    graph->CopyPixel(nullptr, 0, 0, dst.get(), 0, 0, 4, 4);
    graph->FillPixel(nullptr, 0, 0, 4, 4, 9, 9, 9, 9);
    // An empty and a negative extent count as nothing to draw.
    graph->FillPixel(dst.get(), 0, 0, 0, 4, 9, 9, 9, 9);
    graph->FillPixel(dst.get(), 0, 0, 4, -1, 9, 9, 9, 9);
    // The right edge is INT32_MIN + INT32_MAX = -1, so the rectangle ends just before the surface.
    graph->FillPixel(dst.get(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 9, 9, 9, 9);
    // Here x + width does not fit in 32 bits. A sum that wrapped round to a negative or small
    // value could let a rectangle far to the right pass as one that touches the surface.
    graph->CopyPixel(dst.get(), INT32_MAX, 0, dst.get(), 0, 0, INT32_MAX, 4);
    // The same for the source side of a mirrored copy, where the column is worked out from srcX
    // plus the width.
    graph->CopyColorMirrorX(dst.get(), 0, 0, dst.get(), INT32_MAX - 1, 0, INT32_MAX, 4);
    EXPECT_EQ(dst->Bytes(), before);
}

// The factory's surfaces (16-byte pitch, rows padded) give the same bytes.
TEST(GraphOpsTest, FactorySurfacesWalkTheirOwnPitch) {
    // Stops here if there is no factory, before anything needs releasing. The checks on the pixels
    // use EXPECT, so a mismatch still reaches the clean-up at the end.
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    auto factory = surfacefactory::GetSurfaceFactory();
    graphtest::SurfaceRelease release;
    ISurface* dst = factory->CreateSurface(5, 3, 32);
    ISurface* src = factory->CreatePixelSurface(6, 3, 32);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), 7, 8};
            std::memcpy(src->GetPixelAddress(x, y), pixel, 4);
        }
    auto graph = MakeTestGraph(true);
    graph->FillPixel(dst, 0, 0, 5, 3, 0, 0, 0, 99);
    // Asks for 10 by 10, but from column 1 the destination has 4 columns left and from column 2
    // the source has 4 as well. Destination column x therefore shows source column x + 1, and
    // column 0 keeps the fill.
    graph->CopyColor(dst, 1, 0, src, 2, 0, 10, 10);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint8_t* p = dst->GetPixelAddress(x, y);
            // The alpha stays 99 and does not become the source's 8, because CopyColor carries
            // over colour only here.
            const Pixel expected = x == 0 ? Pixel{0, 0, 0, 99} : Pixel{uint8_t(x + 1), uint8_t(y), 7, 99};
            EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
        }
    // The surfaces go back before the factory handle is reset and the factory destroyed.
    release(dst);
    release(src);
    factory.Reset();
    surfacefactory::DestroySurfaceFactory();
}

TEST(GraphOpsTest, FastModeNeedsTheProcessor) {
    auto graph = MakeTestGraph(true);
    auto dst = MakeExactSurface(1, 1, false);
    graph->FillColor(dst.get(), 0, 0, 1, 1, 1, 2, 3);
    // The 0 for plain mode counts on a new exact surface starting with zero bytes, as nothing has
    // written the alpha yet.
    EXPECT_EQ(dst->At(0, 0)[3], graph::ProcessorHasFastMode() ? 255 : 0);
    // The mode can be changed on a live graph and applies to the next call. The alpha is cleared
    // first, because the fast fill above may have left 255 there.
    graph->SetFastMode(false);
    dst->At(0, 0)[3] = 0;
    graph->FillColor(dst.get(), 0, 0, 1, 1, 1, 2, 3);
    EXPECT_EQ(dst->At(0, 0)[3], 0);
}

TEST(GraphOpsTest, TheModuleSlotHoldsOneObjectUntilTeardown) {
    // Starts from an empty slot, whatever ran earlier in the process.
    graph::DestroyGraph();
    EXPECT_FALSE(graph::GetGraph().IsValid());
    ASSERT_TRUE(graph::CreateGraph());
    common::CInterfacePtr<IGraph> held = graph::GetGraph();
    ASSERT_TRUE(held.IsValid());
    ASSERT_TRUE(graph::CreateGraph());
    // A second CreateGraph puts a new object in the slot. Since held keeps the first one alive,
    // its address cannot be reused, so differing pointers really mean different objects.
    EXPECT_NE(graph::GetGraph().Get(), held.Get());
    graph::DestroyGraph();
    EXPECT_FALSE(graph::GetGraph().IsValid());
    // A copy taken before the teardown still works.
    auto dst = MakeExactSurface(1, 1);
    held->FillPixel(dst.get(), 0, 0, 1, 1, 5, 6, 7, 8);
    EXPECT_EQ(dst->At(0, 0)[2], 7);
}

}  // namespace
