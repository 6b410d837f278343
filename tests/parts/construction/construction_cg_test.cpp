#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "construction_fixture.h"
#include "parts/sprites/construction_limits.h"
#include "tools/qpk/counting_archive.h"

namespace constructiontest {

namespace {

// R = x, G = y, B = 7, alpha 200 - x.
cgtools::SPixels Gradient(int32_t w, int32_t h) {
    return spritestest::MakePixels(w, h, [](int32_t x, int32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 7, uint8_t(200 - x)};
    });
}

CConstructionProcess CGStep(int32_t code, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t sx = 0, int32_t sy = 0, int32_t sw = 0, int32_t sh = 0, int32_t interpolation = 0) {
    CConstructionProcess step;
    step.command = code;
    step.cgName = name;
    step.dest = {x, y, 0, 0, w, h};
    step.source = {sx, sy, sw, sh};
    step.interpolation = static_cast<uint8_t>(interpolation);
    return step;
}

}  // namespace

class CGSteps : public CConstructionFixture {
protected:
    void SetUp() override {
        CConstructionFixture::SetUp();
        cgtools::SCCRSpec cut;
        cut.width = 100;
        cut.height = 60;
        cut.scaleX = 50;
        cut.scaleY = 50;
        cut.sourceName = "grad";
        // Stored at 100 x 60, shown 8192 and 8193 wide.
        cgtools::SCCRSpec wide = cut, wider = cut;
        wide.scaleX = wider.scaleX = 8192;
        wide.scaleY = wider.scaleY = 100;
        wider.scaleX = 8193;
        StartCGs({{"grad.png", cgtools::WritePNG(Gradient(100, 60))},
                  {"half.ccr", cgtools::WriteCCR(cut)},
                  {"wide.ccr", cgtools::WriteCCR(wide)},
                  {"wider.ccr", cgtools::WriteCCR(wider)},
                  {"tile.png", cgtools::WritePNG(Gradient(32, 32))},
                  {"steep.png", cgtools::WritePNG(spritestest::MakePixels(10, 10, [](int32_t x, int32_t y) {
                       return std::array<uint8_t, 4>{uint8_t(x * 25), uint8_t(y * 25), 0, 255};
                   }))}});
    }
};

TEST_F(CGSteps, APartialCopyTakesTheSmallerWidth) {
    const common::CInterfacePtr<ISurface> copied =
        Build({Create(100, 10), CGStep(12, "grad", 0, 0, 50, 10, 10, 0, 80, 10)});
    ASSERT_TRUE(copied.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(copied.Get(), 0, 0), (Pixel{10, 0, 7, 190}));
    EXPECT_EQ(At(copied.Get(), 49, 9), (Pixel{59, 9, 7, 141}));
    EXPECT_EQ(At(copied.Get(), 50, 0), (Pixel{0, 0, 0, 255}));
    // Pixel-only: the colour alone.
    const common::CInterfacePtr<ISurface> plain =
        Build({Create(100, 10, 1), CGStep(12, "grad", 0, 0, 50, 10, 10, 0, 80, 10)});
    EXPECT_EQ(At(plain.Get(), 0, 0)[0], 10);
    EXPECT_FALSE(plain->HasAlpha());
    // Alpha paint: the colours stay, the alpha is the CG's.
    const common::CInterfacePtr<ISurface> painted =
        Build({Create(20, 10), Fill(0, 0, 20, 10, 1, 2, 3), CGStep(21, "grad", 0, 0, 20, 10, 5, 0, 20, 10)});
    EXPECT_EQ(At(painted.Get(), 3, 3), (Pixel{1, 2, 3, 192}));
    // A part reaching past the CG composes only where it has pixels.
    const common::CInterfacePtr<ISurface> short_ =
        Build({Create(20, 10), Fill(0, 0, 20, 10, 1, 2, 3), CGStep(12, "grad", 0, 0, 20, 10, 95, 0, 20, 10)});
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(short_.Get(), 4, 0), (Pixel{99, 0, 7, 101}));
    EXPECT_EQ(At(short_.Get(), 5, 0), (Pixel{1, 2, 3, 255}));
}

TEST_F(CGSteps, ScaledPartsByInterpolation) {
    const common::CInterfacePtr<ISurface> nearest =
        Build({Create(40, 40), CGStep(14, "grad", 0, 0, 40, 40, 10, 20, 10, 10, 1)});
    ASSERT_TRUE(nearest.IsValid());
    EXPECT_FALSE(failed);
    for (int32_t y = 0; y < 40; y += 3)
        for (int32_t x = 0; x < 40; x += 3) {
            ASSERT_EQ(At(nearest.Get(), x, y)[0], 10 + x / 4) << x << "," << y;
            ASSERT_EQ(At(nearest.Get(), x, y)[1], 20 + y / 4) << x << "," << y;
        }
    const common::CInterfacePtr<ISurface> bilinear =
        Build({Create(40, 40), CGStep(14, "steep", 0, 0, 40, 40, 0, 0, 10, 10, 2)});
    EXPECT_FALSE(failed);
    // Levels between the source's steps of 25, rising along the row.
    bool between = false;
    for (int32_t x = 0; x < 39; ++x) {
        const int v = At(bilinear.Get(), x, 5)[0], next = At(bilinear.Get(), x + 1, 5)[0];
        EXPECT_LE(v, next) << x;
        EXPECT_LT(next - v, 25) << x;
        between = between || v % 25 != 0;
    }
    EXPECT_TRUE(between) << "no level between the source's";
    // Any other interpolation: the part unscaled.
    const common::CInterfacePtr<ISurface> unscaled =
        Build({Create(40, 40), CGStep(14, "grad", 0, 0, 40, 40, 10, 20, 10, 10, 0)});
    EXPECT_EQ(At(unscaled.Get(), 9, 9)[0], 19);
    EXPECT_EQ(At(unscaled.Get(), 10, 10), (Pixel{0, 0, 0, 255}));
}

TEST_F(CGSteps, HalfScaleCGsAreUsedAtTheirNominalSize) {
    const common::CInterfacePtr<ISurface> whole =
        Build({Create(100, 60), Fill(0, 0, 100, 60, 1, 1, 1), CGStep(29, "half", 0, 0, 0, 0)});
    ASSERT_TRUE(whole.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_NE(At(whole.Get(), 49, 29)[2], 1);
    EXPECT_EQ(At(whole.Get(), 50, 29)[2], 1);
    EXPECT_EQ(At(whole.Get(), 49, 30)[2], 1);
    // SX 20 is stored x 40; the part comes back to its nominal 10 x 10.
    const common::CInterfacePtr<ISurface> part =
        Build({Create(20, 20), Fill(0, 0, 20, 20, 1, 1, 1), CGStep(12, "half", 0, 0, 10, 10, 20, 0, 10, 10)});
    EXPECT_FALSE(failed);
    EXPECT_NEAR(At(part.Get(), 0, 0)[0], 40, 1);
    EXPECT_NEAR(At(part.Get(), 9, 0)[0], 58, 1);
    EXPECT_EQ(At(part.Get(), 10, 0)[0], 1);
    // Beyond the target's width the blend clips to nothing and fails.
    EXPECT_TRUE(Build({Create(10, 10), CGStep(29, "grad", 10, 0, 0, 0)}).IsValid());
    EXPECT_TRUE(failed);
}

// The copy a step scales its part into, or brings a CG stored at another
// scale to its nominal size in, is as large as the record or the CG asks:
// past the constructed surface's bounds it is refused before it is made,
// with a line naming the CG and the size, and the step fails with its text.
TEST_F(CGSteps, ScaledCopiesPastTheSurfaceBoundsAreRefusedUnmade) {
    const struct {
        const char* name;
        CConstructionProcess step;
        const char* refused;  // nullptr: the copy is made
    } cases[] = {
        {"nearest, 8192 wide", CGStep(14, "grad", 0, 0, 8192, 1, 0, 0, 10, 10, 1), nullptr},
        {"nearest, 8193 wide", CGStep(14, "grad", 0, 0, 8193, 1, 0, 0, 10, 10, 1), "CG grad scaled to a surface of 8193 x 1"},
        {"nearest, 8192 x 4097", CGStep(13, "grad", 0, 0, 8192, 4097, 0, 0, 10, 10, 1),
         "CG grad scaled to a surface of 8192 x 4097 (at most 8192 a side and 33554432 pixels)"},
        {"bilinear, 8192 tall", CGStep(20, "grad", 0, 0, 1, 8192, 0, 0, 10, 10, 2), nullptr},
        {"bilinear, 8193 tall", CGStep(20, "grad", 0, 0, 1, 8193, 0, 0, 10, 10, 2), "CG grad scaled to a surface of 1 x 8193"},
        // Unstretched, a half-scale CG's part comes to the source size.
        {"half scale, source 8192 wide", CGStep(22, "half", 0, 0, 4, 4, 0, 0, 8192, 1), nullptr},
        {"half scale, source 8193 wide", CGStep(22, "half", 0, 0, 4, 4, 0, 0, 8193, 1),
         "CG half scaled to a surface of 8193 x 1"},
        {"half scale part, 8192 wide", CGStep(12, "half", 0, 0, 8192, 1, 0, 0, 9000, 1), nullptr},
        {"half scale part, 8193 wide", CGStep(12, "half", 0, 0, 8193, 1, 0, 0, 9000, 1),
         "CG half scaled to a surface of 8193 x 1"},
        {"whole CG, 8192 wide", CGStep(29, "wide", 0, 0, 0, 0), nullptr},
        {"whole CG, 8193 wide", CGStep(29, "wider", 0, 0, 0, 0), "CG wider scaled to a surface of 8193 x 60"},
        {"tiles, 8193 wide", CGStep(128, "wider", 0, 0, 4, 4), "CG wider scaled to a surface of 8193 x 60"},
        // A window reaching past the CG's left edge makes the margin it covers.
        {"window, 8192 wide", CGStep(12, "grad", 0, 0, 8192, 1, -8092, 0, 8192, 1), nullptr},
        {"window, 8193 wide", CGStep(12, "grad", 0, 0, 8193, 1, -8093, 0, 8193, 1),
         "CG grad cut to a surface of 8193 x 1"},
        {"scaled window, 8192 tall", CGStep(14, "grad", 0, 0, 4, 4, 0, -8132, 1, 8192, 1), nullptr},
        {"scaled window, 8193 tall", CGStep(14, "grad", 0, 0, 4, 4, 0, -8133, 1, 8193, 1),
         "CG grad cut to a surface of 1 x 8193"},
        // Half scale: the window is taken at the stored scale, twice as large.
        {"half scale window", CGStep(12, "half", 0, 0, 4096, 4096, -4000, -4000, 4096, 4096),
         "CG half cut to a surface of 8100 x 8060"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TakeLog();
        const common::CInterfacePtr<ISurface> built = Build({Create(4, 4), c.step});
        ASSERT_TRUE(built.IsValid());
        const std::string logged = TakeLog();
        if (!c.refused) {
            EXPECT_FALSE(failed);
            EXPECT_EQ(logged, "");
            continue;
        }
        EXPECT_TRUE(failed);
        EXPECT_NE(logged.find(std::string("construction: ") + c.refused), std::string::npos) << logged;
        EXPECT_NE(logged.find("に失敗しました"), std::string::npos) << logged;
    }
}

TEST_F(CGSteps, TilesCoverTheRectangle) {
    const common::CInterfacePtr<ISurface> tiled = Build({Create(100, 50), CGStep(129, "tile", 0, 0, 80, 40)});
    ASSERT_TRUE(tiled.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(tiled.Get(), 70, 35), (Pixel{6, 3, 7, 194}));
    EXPECT_EQ(At(tiled.Get(), 64, 32), (Pixel{0, 0, 7, 200}));
    EXPECT_EQ(At(tiled.Get(), 79, 39), (Pixel{15, 7, 7, 185}));
    EXPECT_EQ(At(tiled.Get(), 80, 39), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(At(tiled.Get(), 79, 40), (Pixel{0, 0, 0, 255}));
    // Alpha paint changes alpha bytes only.
    const common::CInterfacePtr<ISurface> painted =
        Build({Create(40, 40), Fill(0, 0, 40, 40, 5, 6, 7), CGStep(131, "tile", 0, 0, 40, 40)});
    EXPECT_EQ(At(painted.Get(), 33, 1), (Pixel{5, 6, 7, 199}));
    // Past the edge by a whole tile: the first tile stays, the second fails.
    TakeLog();
    const common::CInterfacePtr<ISurface> over = Build({Create(50, 32), CGStep(129, "tile", 40, 0, 64, 32)});
    EXPECT_TRUE(failed);
    EXPECT_EQ(At(over.Get(), 41, 0), (Pixel{1, 0, 7, 199}));
    EXPECT_EQ(TakeLog(), "【構築手順】ＣＧ並べて复制に失敗しました。粘贴Ｘ：40 粘贴Ｙ：0 粘贴幅：64 粘贴高さ：32\n");
    // No width: done at once, even for the tallest rectangle; a missing CG
    // still fails.
    EXPECT_TRUE(Build({Create(4, 4), CGStep(128, "tile", 0, 0, 0, INT32_MAX)}).IsValid());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(Build({Create(4, 4), CGStep(128, "tile", 0, 0, 4, -1)}).IsValid());
    EXPECT_FALSE(failed);
    Build({Create(4, 4), CGStep(128, "none", 0, 0, 0, 5)});
    EXPECT_TRUE(failed);
    // A tall rectangle far outside fails at its first tile.
    Build({Create(4, 4), CGStep(130, "tile", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX)});
    EXPECT_TRUE(failed);
}

TEST_F(CGSteps, EveryFailureTextByteForByte) {
    struct SCase {
        CConstructionProcess step;
        const char* log;
    };
    const auto partial = [](int32_t code) { return CGStep(code, "none", 5, 6, 7, 8, 1, 2, 3, 4); };
    CConstructionProcess whole = CGStep(128, "none", 5, 6, 7, 8);
    whole.whole = true;
    const SCase cases[] = {
        {partial(11), "【構築手順】ＣＧ部分ブレンドに失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(12), "【構築手順】ＣＧ部分复制に失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(13), "【構築手順】ＣＧ部分放大縮小ブレンドに失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(14), "【構築手順】ＣＧ部分放大縮小复制に失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(19), "【構築手順】ＣＧ部分アルファブレンドに失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(20), "【構築手順】ＣＧ部分放大縮小アルファブレンドに失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(21), "【構築手順】ＣＧ部分アルファ塗りに失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(22), "【構築手順】ＣＧ部分放大縮小アルファ塗りに失敗しました。剪切Ｘ：1 剪切Ｙ：2 剪切幅：3 剪切高さ：4 粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(29), "【構築手順】ＣＧブレンドに失敗しました。粘贴Ｘ：5 粘贴Ｙ：6\n"},
        {partial(128), "【構築手順】ＣＧ並べてブレンドに失敗しました。粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(129), "【構築手順】ＣＧ並べて复制に失敗しました。粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(130), "【構築手順】ＣＧ並べてアルファブレンドに失敗しました。粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {partial(131), "【構築手順】ＣＧ並べてアルファ塗りに失敗しました。粘贴Ｘ：5 粘贴Ｙ：6 粘贴幅：7 粘贴高さ：8\n"},
        {whole, "【構築手順】ＣＧ並べてブレンドに失敗しました。粘贴Ｘ：0 粘贴Ｙ：0 粘贴幅：30 粘贴高さ：20\n"},
    };
    for (const SCase& c : cases) {
        TakeLog();
        Build({Create(30, 20), c.step});
        EXPECT_TRUE(failed) << c.step.command;
        EXPECT_EQ(TakeLog(), c.log) << c.step.command;
    }
    // Without a surface: false, and no text.
    TakeLog();
    Build({CGStep(12, "grad", 0, 0, 1, 1, 0, 0, 1, 1), CGStep(128, "tile", 0, 0, 1, 1)});
    EXPECT_TRUE(failed);
    EXPECT_EQ(TakeLog(), "");
}

// A build holds each CG its steps read until it ends, so that a picture the
// CG manager's budget lets go of is decoded once however often the steps
// name it; what it holds together is bounded from the pictures' headers.
class CGBuildPictures : public CConstructionFixture {
protected:
    // The archive behind a manager whose budget holds one 64 x 64 picture,
    // its reads counted.
    void Start(const std::vector<std::pair<std::string, spritestest::Bytes>>& members) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : members) writer.Add(name, std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeCG.qpk")));
        ASSERT_TRUE(cgmanager::CreateCGManager(64 * 64 * 4));
        counted = common::CInterfacePtr<qpktools::CCountingArchive>(
            new qpktools::CCountingArchive(qpkfactory::OpenArchive(2, "CG.qpk").Get()));
        ASSERT_TRUE(cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(counted.Get(), common::kAddRef),
                                                    false));
    }

    // A bitmap whose header states the size and whose pixels are one.
    static spritestest::Bytes StatedBitmap(int32_t width, int32_t height) {
        spritestest::Bytes bytes = cgtools::WriteBMP(spritestest::Solid(1, 1, {1, 2, 3, 255}));
        std::memcpy(bytes.data() + 18, &width, 4);
        std::memcpy(bytes.data() + 22, &height, 4);
        return bytes;
    }

    common::CInterfacePtr<qpktools::CCountingArchive> counted;
};

TEST_F(CGBuildPictures, EachCGIsDecodedOnceABuildHoweverOftenItsStepsNameIt) {
    Start({{"p0.png", cgtools::WritePNG(spritestest::Solid(64, 64, {10, 0, 0, 255}))},
           {"p1.png", cgtools::WritePNG(spritestest::Solid(64, 64, {20, 0, 0, 255}))},
           {"p2.png", cgtools::WritePNG(spritestest::Solid(64, 64, {30, 0, 0, 255}))}});
    CConstructionProcessList steps;
    steps.Add(Create(4, 4));
    // Going round the three, which the manager's budget cannot hold together.
    for (int32_t i = 0; i < 30; ++i)
        steps.Add(CGStep(12, "p" + std::to_string(i % 3), i % 4, 0, 1, 1, 0, 0, 1, 1));
    const common::CInterfacePtr<ISurface> built = Build(steps);
    ASSERT_TRUE(built.IsValid());
    EXPECT_FALSE(failed);
    // Each place holds the last piece copied there.
    EXPECT_EQ(At(built.Get(), 0, 0), (Pixel{20, 0, 0, 255}));
    EXPECT_EQ(At(built.Get(), 1, 0), (Pixel{30, 0, 0, 255}));
    EXPECT_EQ(At(built.Get(), 3, 0), (Pixel{10, 0, 0, 255}));
    // Each read for its description and once for its pixels.
    EXPECT_LE(counted->AllLoads(), 6);
}

TEST_F(CGBuildPictures, WhatABuildHoldsIsBoundedFromThePicturesHeadersBeforeAnyIsLoaded) {
    // Two of the largest pictures a decoder takes fill the bound; their
    // pixels are missing, so they fail to decode if they are loaded.
    Start({{"a.bmp", StatedBitmap(4096, 4096)},
           {"b.bmp", StatedBitmap(4096, 4096)},
           {"c.png", cgtools::WritePNG(spritestest::Solid(1, 1, {1, 2, 3, 255}))}});
    partsengine::CBuildPictures pictures;
    std::string why;
    const auto fill = [] {
        CConstructionProcess step = Fill(0, 0, 1, 1, 1, 2, 3);
        step.cgName = "c";
        return step;
    }();
    const struct {
        CConstructionProcess step;
        bool held;
        int64_t bytes;  // held after the step
    } steps[] = {
        {CGStep(12, "a", 0, 0, 1, 1, 0, 0, 1, 1), true, int64_t{64} << 20},
        {CGStep(128, "a", 0, 0, 1, 1), true, int64_t{64} << 20},
        {fill, true, int64_t{64} << 20},
        {CreateCG("b"), true, partsengine::kMaxConstructionPictureBytes},
        {CGStep(29, "c", 0, 0, 0, 0), false, partsengine::kMaxConstructionPictureBytes},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step.cgName);
        EXPECT_EQ(pictures.Hold(s.step, why), s.held);
        EXPECT_EQ(pictures.HeldBytes(), s.bytes);
    }
    EXPECT_EQ(why, "CG c takes the build's pictures past 134217728 bytes");
    // The refused picture was not read for its pixels: its description alone.
    EXPECT_EQ(counted->Loads("c"), 1);
}

}  // namespace constructiontest
