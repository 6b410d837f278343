/*
 * Runs short lists of construction steps on tiny surfaces and checks the pixels, the failure flag
 * and the exact log text for surface creation, fills, colour filters, gradations and blurs. Rect
 * and WithColor assemble a step record, Build runs a list in order and hands back the surface, and
 * At reads a pixel from it. The failed flag describes the latest Build, so it has to be checked
 * before the next one. The log instead gathers until TakeLog empties it, which is why tests
 * comparing whole texts first discard what is there. A failed drawing step still leaves a surface
 * to inspect, while a failed creation leaves none.
 */
#include <gtest/gtest.h>

#include <functional>

#include "construction_fixture.h"

namespace constructiontest {

namespace {

using FillTest = CConstructionFixture;

// Fills in only the command and the destination, with the two middle dest fields at 0. Colours,
// blur and the whole flag keep the record's defaults unless the caller sets them afterwards.
CConstructionProcess Rect(int32_t code, int32_t x, int32_t y, int32_t w, int32_t h) {
    CConstructionProcess step;
    step.command = code;
    step.dest = {x, y, 0, 0, w, h};
    return step;
}

// Stored as given: the colour record's constructor would clamp.
CConstructionProcess WithColor(CConstructionProcess step, int32_t r, int32_t g, int32_t b, int32_t a = 0) {
    // Writing the fields one by one lets values such as 300, -5 or an alpha of 256 reach the step
    // itself, so the tests see how the step reduces them.
    step.color1.r = r;
    step.color1.g = g;
    step.color1.b = b;
    step.color1.a = a;
    return step;
}

}  // namespace

// A third argument of 1 to Create gives a surface without alpha; left out, the surface has alpha
// and starts as opaque black.
TEST_F(FillTest, SurfaceCreation) {
    const common::CInterfacePtr<ISurface> black = Build({Create(100, 50)});
    ASSERT_TRUE(black.IsValid());
    EXPECT_EQ(black->GetWidth(), 100);
    EXPECT_EQ(black->GetHeight(), 50);
    EXPECT_TRUE(black->HasAlpha());
    EXPECT_EQ(At(black.Get(), 99, 49), (Pixel{0, 0, 0, 255}));
    const common::CInterfacePtr<ISurface> plain = Build({Create(3, 2, 1)});
    ASSERT_TRUE(plain.IsValid());
    EXPECT_FALSE(plain->HasAlpha());
    // A later creation discards what came before.
    const common::CInterfacePtr<ISurface> again = Build({Create(8, 8), Fill(0, 0, 8, 8, 9, 9, 9), Create(2, 2)});
    EXPECT_EQ(again->GetWidth(), 2);
    EXPECT_EQ(At(again.Get(), 1, 1), (Pixel{0, 0, 0, 255}));
    // Over 2 GiB the factory refuses, and the step fails with its text.
    EXPECT_FALSE(Build({Create(65536, 65536)}).IsValid());
    EXPECT_TRUE(failed);
    EXPECT_NE(TakeLog().find("幅：65536 高さ：65536"), std::string::npos);
}

// The CG is stored at 200 x 100 with both scales at 50, so the surface made from it measures 200 *
// 50 / 100 = 100 by 50. The unscaled picture keeps its 200.
TEST_F(FillTest, ACGSurfaceAtHalfScaleHasItsNominalSize) {
    cgtools::SCCRSpec cut;
    cut.width = 200;
    cut.height = 100;
    cut.scaleX = 50;
    cut.scaleY = 50;
    cut.sourceName = "big";
    StartCGs({{"big.png", cgtools::WritePNG(spritestest::Solid(200, 100, {10, 20, 30, 255}))},
              {"half.ccr", cgtools::WriteCCR(cut)}});
    const common::CInterfacePtr<ISurface> half = Build({CreateCG("half")});
    ASSERT_TRUE(half.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(half->GetWidth(), 100);
    EXPECT_EQ(half->GetHeight(), 50);
    EXPECT_EQ(At(half.Get(), 50, 25), (Pixel{10, 20, 30, 255}));
    const common::CInterfacePtr<ISurface> whole = Build({CreateCG("big")});
    ASSERT_TRUE(whole.IsValid());
    EXPECT_EQ(whole->GetWidth(), 200);
}

TEST_F(FillTest, FillRectangles) {
    // W = -10 at X = 20 selects columns 10 to 19.
    const common::CInterfacePtr<ISurface> left = Build({Create(30, 1), Fill(20, 0, -10, 1, 255, 0, 0)});
    ASSERT_TRUE(left.IsValid());
    EXPECT_FALSE(failed);
    // Walks the whole row, so that a fill one column too far to either side is caught: columns 9
    // and 20 must stay black.
    for (int32_t x = 0; x < 30; ++x) {
        EXPECT_EQ(At(left.Get(), x, 0)[0], x >= 10 && x < 20 ? 255 : 0) << "column " << x;
    }
    // Overlapping the edge fills the overlap; whole ignores the rectangle.
    const common::CInterfacePtr<ISurface> edge = Build({Create(4, 1), Fill(2, 0, 10, 1, 7, 7, 7)});
    // Columns 2 and 3 are the overlap of a ten-wide rectangle at X = 2 with a surface four wide.
    EXPECT_EQ(At(edge.Get(), 1, 0)[0], 0);
    EXPECT_EQ(At(edge.Get(), 3, 0)[0], 7);
    // At 100,100 with no size this rectangle touches nothing of the 4 x 2 surface, so any colour
    // found there comes from the whole flag alone.
    CConstructionProcess whole = Fill(100, 100, 0, 0, 3, 3, 3);
    whole.whole = true;
    const common::CInterfacePtr<ISurface> all = Build({Create(4, 2), whole});
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(all.Get(), 0, 0)[0], 3);
    EXPECT_EQ(At(all.Get(), 3, 1)[0], 3);
}

TEST_F(FillTest, BlendFillAndMultiplyRoundTheirProducts) {
    // m(a, b) = (2ab + 1) / 510: m(100, 100) = 39, m(200, 155) = 121.
    const common::CInterfacePtr<ISurface> blended = Build(
        {Create(1, 1), Fill(0, 0, 1, 1, 200, 200, 200), WithColor(Rect(4, 0, 0, 1, 1), 100, 100, 100, 100)});
    // The fill contributes m(100, 100) = 39 and the old colour m(200, 255 - 100) = 121, together
    // 160. The surface's own alpha stays 255.
    EXPECT_EQ(At(blended.Get(), 0, 0), (Pixel{160, 160, 160, 255}));
    const common::CInterfacePtr<ISurface> none =
        Build({Create(1, 1), Fill(0, 0, 1, 1, 200, 0, 0), WithColor(Rect(4, 0, 0, 1, 1), 9, 9, 9, 0)});
    EXPECT_EQ(At(none.Get(), 0, 0), (Pixel{200, 0, 0, 255}));
    // m(200, 100) = 78; values clamp to a byte first.
    const common::CInterfacePtr<ISurface> multiplied = Build(
        {Create(1, 1), Fill(0, 0, 1, 1, 200, 200, 200), WithColor(Rect(17, 0, 0, 1, 1), 100, 300, -5)});
    // Red is (2 * 200 * 100 + 1) / 510 = 78. Green's 300 becomes 255, which leaves 200 as it was,
    // and blue's -5 becomes 0, which blackens it.
    EXPECT_EQ(At(multiplied.Get(), 0, 0), (Pixel{78, 200, 0, 255}));
}

TEST_F(FillTest, ColourFilters) {
    const common::CInterfacePtr<ISurface> grey =
        Build({Create(1, 1), Fill(0, 0, 1, 1, 100, 50, 200), Rect(15, 0, 0, 1, 1)});
    // (306 * 100 + 601 * 50 + 117 * 200) / 1024 = 82.
    EXPECT_EQ(At(grey.Get(), 0, 0), (Pixel{82, 82, 82, 255}));
    const common::CInterfacePtr<ISurface> added =
        Build({Create(1, 1), Fill(0, 0, 1, 1, 100, 250, 0), WithColor(Rect(16, 0, 0, 1, 1), 10, 10, -10)});
    // Sums saturate rather than wrap: 250 + 10 stops at 255 and 0 - 10 stops at 0.
    EXPECT_EQ(At(added.Get(), 0, 0), (Pixel{110, 255, 0, 255}));
    const common::CInterfacePtr<ISurface> inverted =
        Build({Create(1, 1), Fill(0, 0, 1, 1, 0, 100, 255), Rect(132, 0, 0, 1, 1)});
    EXPECT_EQ(At(inverted.Get(), 0, 0), (Pixel{255, 155, 0, 255}));
}

// Codes 5 and 6 treat a surface without alpha differently: 5 has nothing to write and is skipped,
// while 6 still writes its colour. Both log a note and neither counts as a failure.
TEST_F(FillTest, AlphaFillsOnBothKindsOfSurface) {
    // The low 8 bits of the alpha: 256 writes 0.
    const common::CInterfacePtr<ISurface> cleared = Build({Create(1, 1), WithColor(Rect(5, 0, 0, 1, 1), 0, 0, 0, 256)});
    EXPECT_EQ(At(cleared.Get(), 0, 0)[3], 0);
    const common::CInterfacePtr<ISurface> both = Build({Create(1, 1), WithColor(Rect(6, 0, 0, 1, 1), 1, 2, 3, 4)});
    EXPECT_EQ(At(both.Get(), 0, 0), (Pixel{1, 2, 3, 4}));
    TakeLog();
    // Pixel-only: code 5 is skipped with its note and the next step runs.
    const common::CInterfacePtr<ISurface> plain = Build(
        {Create(1, 1, 1), WithColor(Rect(5, 0, 0, 1, 1), 0, 0, 0, 9), WithColor(Rect(6, 0, 0, 1, 1), 7, 8, 9, 10)});
    ASSERT_TRUE(plain.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(plain.Get(), 0, 0)[0], 7);
    EXPECT_EQ(TakeLog(),
              "【構築手順】サーフェイスにアルファ地图が含まれていません。\n手順を跳过します。Ｘ：0 Ｙ：0 幅：1 高さ：1 Ａ：9\n"
              "【構築手順】サーフェイスにアルファ地图が含まれていません。\nＡ要素を无視してアルファ込み塗りつぶしを执行します。"
              "Ｘ：0 Ｙ：0 幅：1 高さ：1 Ｒ：7 Ｇ：8 Ｂ：9 Ａ：10\n");
}

TEST_F(FillTest, Gradations) {
    CConstructionProcess gradation = Rect(9, 0, 0, 1, 4);
    gradation.color2 = common::SColor(255, 255, 255, 0);
    const common::CInterfacePtr<ISurface> rows = Build({Create(1, 4), gradation});
    // The level is 255 * row / height, cut down to a whole number: 255 * 3 / 4 = 191.25 gives 191.
    // The divisor is the height, not the height less one, so the last row stops short of the end
    // colour.
    const int expected[] = {0, 63, 127, 191};
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(At(rows.Get(), 0, y)[0], expected[y]) << "row " << y;

    // Taller than the surface: the rows inside are drawn, then the step fails.
    CConstructionProcess tall = gradation;
    // Doubling the height halves the slope, because the ramp runs over the rectangle's own height
    // and not the part on the surface: row 3 gets 255 * 3 / 8 = 95.
    tall.dest.h = 8;
    const common::CInterfacePtr<ISurface> cut = Build({Create(1, 4), tall});
    EXPECT_TRUE(failed);
    EXPECT_EQ(At(cut.Get(), 0, 3)[0], 95);
    EXPECT_EQ(TakeLog(), "【構築手順】グラデーションの書き込みに失敗しました。Ｘ：0 Ｙ：0 幅：1 高さ：8\n");

    // 255 to 0 over 2 rows: factors 255 and 128.
    CConstructionProcess alpha = WithColor(Rect(25, 0, 0, 1, 2), 0, 0, 0, 255);
    alpha.color2.a = 0;
    const common::CInterfacePtr<ISurface> faded =
        Build({Create(2, 2), WithColor(Rect(5, 0, 0, 2, 2), 0, 0, 0, 200), alpha});
    EXPECT_EQ(At(faded.Get(), 0, 0)[3], 200);
    // The gradation scales the alpha already there instead of replacing it: 200 * 128 / 255 is 100
    // after rounding, while factor 255 leaves row 0 at 200.
    EXPECT_EQ(At(faded.Get(), 0, 1)[3], 100);
    EXPECT_EQ(At(faded.Get(), 1, 1)[3], 200) << "outside the rectangle";
    CConstructionProcess across = alpha;
    // Code 26 runs the same ramp along X, so column 1 now takes the factor 128 and row 1 lies
    // outside the rectangle.
    across.command = 26;
    across.dest.w = 2;
    across.dest.h = 1;
    const common::CInterfacePtr<ISurface> sideways =
        Build({Create(2, 2), WithColor(Rect(5, 0, 0, 2, 2), 0, 0, 0, 200), across});
    EXPECT_EQ(At(sideways.Get(), 1, 0)[3], 100);
    EXPECT_EQ(At(sideways.Get(), 1, 1)[3], 200);
}

// Extreme sizes, positions and colours must neither overflow nor cost time in proportion to the
// rectangle. Each step here fails because its rectangle leaves the surface, yet the surface is
// still returned.
TEST_F(FillTest, HostileGradationsFinishAtOnce) {
    CConstructionProcess gradation = Rect(9, 0, 0, 4, INT32_MAX);
    // Red climbs and green falls across nearly the full 32-bit range. The difference between the
    // ends is 4294967294, which does not fit in 32 bits.
    gradation.color1.r = gradation.color2.g = -2147483647;
    gradation.color1.g = gradation.color2.r = 2147483647;
    const common::CInterfacePtr<ISurface> built = Build({Create(4, 4), gradation});
    ASSERT_TRUE(built.IsValid());
    EXPECT_TRUE(failed);
    // Row 0 shows the start colour clamped to bytes: red from -2147483647 to 0, green from
    // 2147483647 to 255.
    EXPECT_EQ(At(built.Get(), 0, 0), (Pixel{0, 255, 0, 255}));
    CConstructionProcess low = gradation;
    // Here Y plus height passes INT32_MAX, so an edge computed in 32 bits would overflow. The
    // alpha step below does the same with X plus width.
    low.dest.y = INT32_MAX - 1;
    EXPECT_TRUE(Build({Create(4, 4), low}).IsValid());
    EXPECT_TRUE(failed);
    CConstructionProcess alpha = Rect(26, INT32_MAX, 0, INT32_MAX, 1);
    alpha.color1.a = -2147483647;
    alpha.color2.a = 2147483647;
    EXPECT_TRUE(Build({Create(4, 4), alpha}).IsValid());
    EXPECT_TRUE(failed);
}

TEST_F(FillTest, BlursClampTheirRadius) {
    // Blurs a black 4 x 4 surface with a single white pixel at 2,2, so that any spreading shows up
    // as a neighbour that is no longer black.
    const auto blurred = [&](int32_t code, int32_t blur, int32_t w, int32_t h) {
        CConstructionProcess step = Rect(code, 0, 0, w, h);
        step.blur = blur;
        return Build({Create(4, 4), Fill(0, 0, 4, 4, 0, 0, 0), Fill(2, 2, 1, 1, 255, 255, 255), step});
    };
    // Four pixels across: a radius of 10 is lowered to 4 / 2 - 1 = 1.
    for (const int32_t code : {27, 28}) {
        const common::CInterfacePtr<ISurface> far = blurred(code, 10, 4, 4);
        const common::CInterfacePtr<ISurface> one = blurred(code, 1, 4, 4);
        const common::CInterfacePtr<ISurface> zero = blurred(code, 0, 4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(At(far.Get(), x, y), At(one.Get(), x, y)) << code << " at " << x << "," << y;
                // A radius of 0 is raised to 1, so it gives the same picture as 1 instead of
                // leaving the surface alone.
                EXPECT_EQ(At(zero.Get(), x, y), At(one.Get(), x, y)) << code << " at " << x << "," << y;
            }
        // Code 27 spreads along the row, reaching 1,2, and code 28 along the column, reaching 2,1.
        // Without this check, blurs that did nothing would pass the comparisons above.
        EXPECT_NE(At(one.Get(), code == 27 ? 1 : 2, code == 27 ? 2 : 1)[0], 0) << code;
        // One pixel across along the blur: unchanged.
        const common::CInterfacePtr<ISurface> thin = code == 27 ? blurred(code, 3, 1, 4) : blurred(code, 3, 4, 1);
        EXPECT_FALSE(failed);
        EXPECT_EQ(At(thin.Get(), 2, 2), (Pixel{255, 255, 255, 255}));
    }
}

TEST_F(FillTest, EveryFailureTextByteForByte) {
    struct SCase {
        const char* what;
        std::function<CConstructionProcessList()> steps;
        const char* log;
    };
    // Gives a maker for a step whose rectangle at 50,60 misses the 4 x 4 surface entirely, which
    // makes every drawing code fail. The position, size, colour and blur values all differ, so a
    // text that prints two fields in the wrong order cannot match.
    const auto outside = [](int32_t code) {
        return [code] {
            CConstructionProcess step = Rect(code, 50, 60, 7, 8);
            step = WithColor(step, 1, 2, 3, 4);
            step.blur = 5;
            return List({Create(4, 4), step});
        };
    };
    const SCase cases[] = {
        {"0", [] { return List({Create(0, 3)}); }, "【構築手順】サーフェイスの作成に失敗しました。幅：0 高さ：3\n"},
        {"1", [] { return List({Create(3, -1, 1)}); },
         "【構築手順】ピクセルのみサーフェイスの作成に失敗しました。幅：3 高さ：-1\n"},
        {"2", [] { return List({CreateCG("nothing")}); },
         "【構築手順】ＣＧサーフェイスの作成に失敗しました。ＣＧ名：nothing\n"},
        {"3", outside(3), "【構築手順】塗りつぶしに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3\n"},
        {"4", outside(4),
         "【構築手順】ブレンド塗りつぶしに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3 Ａ：4\n"},
        {"5", outside(5), "【構築手順】アルファのみ塗りつぶしに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ａ：4\n"},
        {"6", outside(6),
         "【構築手順】アルファ込み塗りつぶしに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3 Ａ：4\n"},
        {"9", outside(9), "【構築手順】グラデーションの書き込みに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8\n"},
        {"15", outside(15), "【構築手順】グレイスケールフィルタに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8\n"},
        {"16", outside(16), "【構築手順】加算フィルタに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3\n"},
        {"17", outside(17), "【構築手順】乗算フィルタに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3\n"},
        {"25", outside(25),
         "【構築手順】アルファ地图グラデーションの書き込みに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8\n"},
        {"26", outside(26),
         "【構築手順】アルファ地图グラデーションの書き込みに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8\n"},
        {"27", outside(27), "【構築手順】横ブラーに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 ブラー值：5\n"},
        {"28", outside(28), "【構築手順】縦ブラーに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 ブラー值：5\n"},
        {"132", outside(132), "【構築手順】色反转フィルタに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8\n"},
        {"6 without alpha map",
         [] {
             // Two texts are expected in order: the note that alpha is ignored, then the failure
             // of the colour fill that is tried anyway.
             return List({Create(4, 4, 1), WithColor(Rect(6, 50, 60, 7, 8), 1, 2, 3, 4)});
         },
         "【構築手順】サーフェイスにアルファ地图が含まれていません。\nＡ要素を无視してアルファ込み塗りつぶしを执行します。"
         "Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3 Ａ：4\n"
         "【構築手順】アルファ込み塗りつぶしに失敗しました。Ｘ：50 Ｙ：60 幅：7 高さ：8 Ｒ：1 Ｇ：2 Ｂ：3 Ａ：4\n"},
    };
    // The only CG is "some", so case "2" fails on a name that is not there.
    StartCGs({{"some.png", cgtools::WritePNG(spritestest::Solid(2, 2, {1, 1, 1, 255}))}});
    for (const SCase& c : cases) {
        // Empties the log so that each comparison sees the text of its own case alone.
        TakeLog();
        Build(c.steps());
        EXPECT_TRUE(failed) << c.what;
        EXPECT_EQ(TakeLog(), c.log) << c.what;
    }
}

}  // namespace constructiontest
