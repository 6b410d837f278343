// Text from end to end: characters of a generated font pack and of the
// system font rendered by the text-surface cache, put on sprites, drawn by
// the sprite renderer on a headless graphics engine and read back; every
// pixel of each character's place must be its surface composited over what
// lies beneath (the clear colour, or a solid backdrop sprite).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/text/text_surface_cache.h"
#include "platform/text/codepage.h"
#include "sprite_draw_fixture.h"
#include "support/temp_dir.h"
#include "tools/fnl/fnl_writer.h"

namespace spritetest {
namespace {

using textsurface::CTextSurfaceProperty;

// A pack glyph of width x pixelSize samples: a ring and a bar, so that its
// 4x4 blocks reduce to many coverage levels between empty and full.
fnltools::SFnlGlyph TextE2eRingGlyph(int32_t width, int32_t pixelSize) {
    fnltools::SFnlGlyph glyph;
    glyph.width = width;
    glyph.samples.assign(size_t(width) * size_t(pixelSize), 0);
    const double cx = width / 2.0, cy = pixelSize / 2.0;
    const double outer = std::min(width, pixelSize) * 0.45, inner = outer * 0.55;
    for (int32_t y = 0; y < pixelSize; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const bool ring = d <= outer && d >= inner;
            const bool bar = y >= pixelSize * 3 / 4 && y < pixelSize * 3 / 4 + 5 && x > width / 5;
            glyph.samples[size_t(y) * size_t(width) + size_t(x)] = (ring || bar) ? 1 : 0;
        }
    return glyph;
}

class TextSpriteEndToEnd : public CSpriteDrawTest {
protected:
    void SetUp() override {
        CSpriteDrawTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(graph::CreateGraph());
        ASSERT_TRUE(renderer.CreateTransition());
        cache.Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
    }
    void TearDown() override {
        renderer.Clear();
        graph::DestroyGraph();
        CSpriteDrawTest::TearDown();
    }

    struct SPlaced {
        std::string name;
        Held<ISurface> surface;
        int32_t left, top;
    };

    dalvet::CSpriteRenderer renderer;
    textsurface::CTextSurfaceCache cache;
    testsupport::CTempDir dir;
};

TEST_F(TextSpriteEndToEnd, PackAndSystemCharactersShowTheirSurfacesOverWhatLiesBeneath) {
    // Size 16 pack glyphs (64 sample rows): "A" half width, GBK 0x8140 full width.
    fnltools::SFnlPack pack;
    fnltools::SFnlSize& size16 = pack.fonts.emplace_back().sizes.emplace_back();
    size16.pixelSize = 64;
    ASSERT_TRUE(size16.SetGlyph(0x41, TextE2eRingGlyph(32, 64)));
    ASSERT_TRUE(size16.SetGlyph(0x8140, TextE2eRingGlyph(64, 64)));
    ASSERT_TRUE(fnltools::WriteFontPackFile(pack, dir.Native("codeFont.fnl")));
    cache.SetFontPackPath(dir.Internal("codeFont.fnl"));

    const CTextSurfaceProperty packEdged(256, 16, 250, 200, 150, 0.0f, 2.0f, 5, 60, 7);
    const CTextSurfaceProperty packPlain(256, 16, 90, 255, 30, 0.0f, 0.0f, 0, 0, 0);
    const CTextSurfaceProperty systemPlain(0, 24, 255, 255, 255, 0.0f, 0.0f, 0, 0, 0);
    const CTextSurfaceProperty systemBold(0, 16, 200, 40, 240, 1.0f, 0.0f, 0, 0, 0);
    const std::string zhong = platform::text::Utf8ToCodePageLossy("中");

    // The right part of the view lies under an opaque backdrop.
    constexpr int32_t kBackdropLeft = 40;
    const Rgba backdrop = {70, 110, 160, 255};
    Held<ISurface> backdropSurface = Solid(4, 4, backdrop);
    renderer.CurrentList().Sprites().push_back(SpriteAt(backdropSurface.Get(), kBackdropLeft, 0, W, H));

    std::vector<SPlaced> placed = {
        {"pack A with edge", cache.GetSurface("A", packEdged), 2, 2},
        {"pack 0x8140", cache.GetSurface("\x81\x40", packPlain), 16, 2},
        {"system 中", cache.GetSurface(zhong, systemPlain), 2, 23},
        {"system g bold", cache.GetSurface("g", systemBold), 28, 26},
        {"pack A with edge on the backdrop", cache.GetSurface("A", packEdged), 44, 2},
        {"system 中 on the backdrop", cache.GetSurface(zhong, systemPlain), kBackdropLeft, 23},
    };
    for (const SPlaced& p : placed) {
        ASSERT_TRUE(p.surface.IsValid()) << p.name;
        renderer.CurrentList().Sprites().push_back(SpriteAt(p.surface.Get(), float(p.left), float(p.top),
                                                            float(p.left + p.surface->GetWidth()),
                                                            float(p.top + p.surface->GetHeight())));
    }
    const std::vector<uint8_t> frame = DrawFrame(renderer);
    Keep("text_e2e", frame, W, H);
    EXPECT_TRUE(notices.Notices().empty());

    // The clear colour, where nothing is drawn.
    const Rgba clear = At(frame, W, 1, H - 1);
    for (const SPlaced& p : placed) {
        SCOPED_TRACE(p.name);
        ISurface* s = p.surface.Get();
        ASSERT_LE(p.left + s->GetWidth(), W);
        ASSERT_LE(p.top + s->GetHeight(), H);
        int32_t opaque = 0, partial = 0, mismatches = 0;
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x) {
                const Rgba src = SurfaceAt(s, x, y);
                const Rgba under = p.left + x >= kBackdropLeft ? backdrop : clear;
                const double a = src[3] / 255.0;
                Rgba expected{};
                for (int c = 0; c < 3; ++c) expected[c] = uint8_t(std::lround(src[c] * a + under[c] * (1.0 - a)));
                Rgba actual = At(frame, W, p.left + x, p.top + y);
                // The frame's alpha is the target's business, not the text's.
                expected[3] = actual[3] = 0;
                if (!Near(actual, expected) && ++mismatches <= 3)
                    ADD_FAILURE() << "at (" << x << ", " << y << ") alpha " << int(src[3]) << ": "
                                  << Near(actual, expected).message();
                opaque += src[3] == 255;
                partial += src[3] > 0 && src[3] < 255;
            }
        EXPECT_EQ(mismatches, 0);
        // Something to see: full and partial coverage alike.
        EXPECT_GT(opaque, 4);
        EXPECT_GT(partial, 4);
    }
}

}  // namespace
}  // namespace spritetest
