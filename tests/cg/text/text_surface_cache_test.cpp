// The text-surface cache (hits, stamps, trimming between its marks, pack
// sizes scaled to the wanted one), the module's start-up bindings, and the
// script's TextSurfaceManager library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/text/text_surface_cache.h"
#include "cg/text/text_surface_manager_library.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/win32only/font.h"
#include "platform/text/codepage.h"
#include "graphics/surface_factory.h"
#include "support/log_capture.h"
#include "support/vm_fixture.h"
#include "tools/fnl/fnl_writer.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using textsurface::CTextSurfaceCache;
using textsurface::CTextSurfaceProperty;

// Pack fonts with no pack to be found render as blank cells: sizes and
// bytes without any font work. At size 16 a single byte is 8 x 16, 512
// bytes of pixels.
const CTextSurfaceProperty kBlankPackFont(256, 16, 255, 255, 255, 0, 0, 0, 0, 0);
constexpr int32_t kBlankBytes = 8 * 16 * 4;

class TextSurfaceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
    }
    void TearDown() override {
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    void Bind(CTextSurfaceCache& cache) { cache.Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph()); }
    ISurface* Get(CTextSurfaceCache& cache, const std::string& text,
                  const CTextSurfaceProperty& property = kBlankPackFont) {
        return cache.GetSurface(text, property).Get();  // the cache keeps it alive
    }
};

TEST_F(TextSurfaceCacheTest, HitsShareOneSurfaceAndEveryKeyFieldCounts) {
    CTextSurfaceCache cache;
    Bind(cache);
    ISurface* a = Get(cache, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Get(cache, "A"), a);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetTotalBytes(), kBlankBytes);
    // A colour differing only in its alpha renders again and is kept apart.
    CTextSurfaceProperty translucent = kBlankPackFont;
    translucent.SetColor(common::SColor(255, 255, 255, 128));
    ISurface* b = Get(cache, "A", translucent);
    EXPECT_NE(b, a);
    // A proper prefix is another key.
    EXPECT_NE(Get(cache, "AB"), a);
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    // A failed render stores nothing: without a surface factory nothing can be made.
    CTextSurfaceCache unbound;
    EXPECT_EQ(Get(unbound, "A"), nullptr);
    EXPECT_EQ(unbound.GetEntryCount(), 0u);
}

TEST_F(TextSurfaceCacheTest, TrimsAtExactlyTheHighMarkOldestFirstDownBelowTheLowMark) {
    struct SCase {
        int32_t high;
        size_t entriesAfter;
    };
    // Three entries make 3 x 512 bytes; the fourth lookup trims first.
    for (const SCase& c : std::vector<SCase>{{3 * kBlankBytes, 2u}, {3 * kBlankBytes + 1, 4u}}) {
        CTextSurfaceCache cache(c.high, 2 * kBlankBytes);
        Bind(cache);
        for (const char* text : {"A", "B", "C"}) ASSERT_NE(Get(cache, text), nullptr);
        ASSERT_NE(Get(cache, "D"), nullptr);
        // Trimmed: A (1024 left, not below the low mark) and B (512) go.
        EXPECT_EQ(cache.GetEntryCount(), c.entriesAfter) << c.high;
    }

    // A hit makes its entry the newest.
    CTextSurfaceCache cache(4 * kBlankBytes, 3 * kBlankBytes);
    Bind(cache);
    ISurface* a = Get(cache, "A");
    for (const char* text : {"B", "C"}) ASSERT_NE(Get(cache, text), nullptr);
    EXPECT_EQ(Get(cache, "A"), a);
    ASSERT_NE(Get(cache, "D"), nullptr);
    ASSERT_NE(Get(cache, "E"), nullptr);  // trims B and C
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    EXPECT_EQ(cache.GetTotalBytes(), 3 * kBlankBytes);
    EXPECT_EQ(Get(cache, "A"), a);
    EXPECT_EQ(cache.GetEntryCount(), 3u);
}

// Entries far below the pixel marks (characters of size 1 are a pixel or
// two each) are trimmed by their count, oldest first, at exactly the most
// and down below the fewer: a script drawing a character in a million
// colours holds a bounded cache.
TEST_F(TextSurfaceCacheTest, EntriesAreTrimmedByTheirCountAtExactlyTheMostDownBelowTheFewer) {
    CTextSurfaceCache cache(textsurface::kTextCacheHighMark, textsurface::kTextCacheLowMark, 4, 2);
    Bind(cache);
    for (const char* text : {"A", "B", "C"}) ASSERT_NE(Get(cache, text), nullptr);
    ISurface* d = Get(cache, "D");
    EXPECT_EQ(cache.GetEntryCount(), 4u);
    // At the most, the next lookup trims first: A, B and C go, the newest stays.
    ASSERT_NE(Get(cache, "E"), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    EXPECT_EQ(cache.GetTotalBytes(), 2 * kBlankBytes);
    EXPECT_EQ(Get(cache, "D"), d);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    ASSERT_NE(Get(cache, "A"), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 3u);
}

TEST_F(TextSurfaceCacheTest, ThreadsShareTheCacheWhileItTrims) {
    // Lookups from several threads, with marks low enough that entries are
    // trimmed while others hold them: every answer is a whole surface.
    CTextSurfaceCache cache(6 * kBlankBytes, 3 * kBlankBytes);
    Bind(cache);
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, &bad, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string text(1, static_cast<char>('A' + (i * 7 + t) % 20));
                common::CInterfacePtr<ISurface> s = cache.GetSurface(text, kBlankPackFont);
                if (!s.IsValid() || s->GetWidth() != 8 || s->GetHeight() != 16) ++bad;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_LT(cache.GetTotalBytes(), 7 * kBlankBytes);
}

TEST_F(TextSurfaceCacheTest, TheRealMarksTrimSixteenMebibytesToBelowEight) {
    // A size-1024 blank cell is 512 x 1024 pixels: 2 MiB.
    const CTextSurfaceProperty big(256, 1024, 255, 255, 255, 0, 0, 0, 0, 0);
    CTextSurfaceCache cache;
    Bind(cache);
    for (const char* text : {"1", "2", "3", "4", "5", "6", "7"}) ASSERT_NE(Get(cache, text, big), nullptr);
    EXPECT_EQ(cache.GetTotalBytes(), 7 << 21);
    ASSERT_NE(Get(cache, "8", big), nullptr);  // 16777216 - 2 MiB before: no trim yet
    EXPECT_EQ(cache.GetEntryCount(), 8u);
    EXPECT_EQ(cache.GetTotalBytes(), 16777216);
    ASSERT_NE(Get(cache, "9", big), nullptr);
    // 16 -> 14 -> 12 -> 10 -> 8 (not below) -> 6 MiB, then the new one.
    EXPECT_EQ(cache.GetEntryCount(), 4u);
    EXPECT_EQ(cache.GetTotalBytes(), 8 << 20);
}

TEST_F(TextSurfaceCacheTest, PackFontsRenderAtTheNearestStoredSizeAndScaleToTheWantedOne) {
    testsupport::CTempDir dir;
    fnltools::SFnlPack pack;
    pack.fonts.resize(2);
    fnltools::SFnlSize& size = pack.fonts[0].sizes.emplace_back();
    size.pixelSize = 96;  // serves size 24
    fnltools::SFnlGlyph glyph;
    glyph.width = 48;
    glyph.samples.assign(48 * 96, 1);
    ASSERT_TRUE(size.SetGlyph(0x41, glyph));
    ASSERT_TRUE(fnltools::WriteFontPackFile(pack, dir.Native("codeFont.fnl")));

    CTextSurfaceCache cache;
    Bind(cache);
    cache.SetFontPackPath(dir.Internal("codeFont.fnl"));
    // Wanted 20 (80 samples): drawn at 24 as 12 x 24, scaled by 5/6.
    ISurface* scaled = Get(cache, "A", CTextSurfaceProperty(256, 20, 255, 255, 255, 0, 0, 0, 0, 0));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetWidth(), 10);
    EXPECT_EQ(scaled->GetHeight(), 20);
    EXPECT_EQ(scaled->GetPixelAddress(5, 10)[3], 255);
    ISurface* exact = Get(cache, "A", CTextSurfaceProperty(256, 24, 255, 255, 255, 0, 0, 0, 0, 0));
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->GetWidth(), 12);
    // A pack font without sizes has no scale: an empty answer, nothing kept.
    EXPECT_EQ(Get(cache, "A", CTextSurfaceProperty(257, 20, 255, 255, 255, 0, 0, 0, 0, 0)), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    // System fonts are never scaled.
    ISurface* system = Get(cache, "A", CTextSurfaceProperty(0, 20, 255, 255, 255, 0, 0, 0, 0, 0));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetWidth(), 10);
    EXPECT_EQ(system->GetHeight(), 20);
}

// Drawing costs the stored size's square whatever size is wanted: a pack
// whose only size is huge (a 5 KB pack of one 1448-pixel size drew each
// small character through 32 MiB of samples, 50 ms apiece; one of 256
// pixels drew a screen of small text at 4 ms a character) is drawn from no
// size above four times the wanted one (at least 256 samples), nor from a
// glyph wider than twice its height (at least 64), with one line a pack.
TEST_F(TextSurfaceCacheTest, PackSizesAndGlyphsFarLargerThanTheWantedSizeAreNotDrawn) {
    struct SCase {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> sizes;  // pixel size, glyph width
        int32_t wanted;
        int32_t drawnHeight;  // 0: nothing drawn
        const char* line;     // the pack's one line, if any
    };
    const std::vector<SCase> cases = {
        {"floor", {{256, 512}}, 8, 8, nullptr},
        {"past the floor", {{260, 512}}, 8, 0, "フォント【%s】のサイズ（260 サンプル）が上限（256 サンプル）を超えるため、使用しません\n"},
        {"four times", {{4160, 64}}, 260, 260, nullptr},
        {"past four times", {{4164, 64}}, 260, 0, "フォント【%s】のサイズ（4164 サンプル）が上限（4160 サンプル）を超えるため、使用しません\n"},
        // A huge size first in file order is passed over for one that fits.
        {"passed over", {{2048, 1024}, {96, 48}}, 20, 20, "フォント【%s】のサイズ（2048 サンプル）が上限（320 サンプル）を超えるため、使用しません\n"},
        {"widest", {{96, 192}}, 24, 24, nullptr},
        // Too wide: a blank cell of the usual width.
        {"too wide", {{96, 193}}, 24, 24, "フォント【%s】の文字の幅（193 サンプル）が上限（192 サンプル）を超えるため、使用しません\n"},
        {"narrow floor", {{16, 64}}, 4, 4, nullptr},
    };
    testsupport::CLogCapture capture;
    std::vector<std::string>& logged = capture.log.texts;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CTempDir dir;
        fnltools::SFnlPack pack;
        fnltools::SFnlFont& font = pack.fonts.emplace_back();
        for (const auto& [pixels, width] : c.sizes) {
            fnltools::SFnlSize& size = font.sizes.emplace_back();
            size.pixelSize = pixels;
            fnltools::SFnlGlyph glyph;
            glyph.width = width;
            glyph.samples.assign(static_cast<size_t>(width) * static_cast<size_t>(pixels), 1);
            ASSERT_TRUE(size.SetGlyph(0x41, glyph));
        }
        ASSERT_TRUE(fnltools::WriteFontPackFile(pack, dir.Native("codeFont.fnl")));
        CTextSurfaceCache cache;
        Bind(cache);
        cache.SetFontPackPath(dir.Internal("codeFont.fnl"));
        logged.clear();
        // Twice, in two colours: one line a pack however often it is asked.
        for (int round = 0; round < 2; ++round) {
            const CTextSurfaceProperty wanted(256, c.wanted, 255 - round, 255, 255, 0, 0, 0, 0, 0);
            ISurface* drawn = Get(cache, "A", wanted);
            if (c.drawnHeight == 0) {
                EXPECT_EQ(drawn, nullptr);
                continue;
            }
            EXPECT_NE(drawn, nullptr);
            EXPECT_EQ(drawn ? drawn->GetHeight() : 0, c.drawnHeight);
        }
        if (c.line) {
            const std::vector<std::string> line = {
                testsupport::Cp(common::Format(c.line, dir.Internal("codeFont.fnl").c_str()))};
            EXPECT_EQ(logged, line);
        } else {
            EXPECT_TRUE(logged.empty());
        }
    }
}

TEST_F(TextSurfaceCacheTest, TheModuleBindsAtStartUpAndNamesThePackAfterTheCode) {
    testsupport::CTempDir dir;
    IMainSystem* old = mainsystem::GetMainSystem();
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    // Not started: no factory to render with.
    EXPECT_FALSE(textsurface::CreateTextSurface("A", kBlankPackFont).IsValid());
    mainsystem::SetMainSystem(nullptr);
    EXPECT_FALSE(textsurface::LoadFontPack());
    {
        testsupport::CFakeMainSystem system;
        testsupport::CFakeVMServices services;
        services.ini.codeName = "game.v2.ain";
        services.RegisterWith(system);
        mainsystem::SetMainSystem(&system);
        ASSERT_TRUE(textsurface::LoadFontPack());
        EXPECT_EQ(textsurface::GetTextSurfaceCache()->GetCreaterForTest().GetFontPackPath(), "game.v2Font.fnl");
        EXPECT_TRUE(textsurface::CreateTextSurface("A", kBlankPackFont).IsValid());
        common::CInterfacePtr<ISurface> dash =
            textsurface::CreateDashSurface(40, 12, CTextSurfaceProperty());
        ASSERT_TRUE(dash.IsValid());
        EXPECT_NE(dash.Get(), textsurface::CreateDashSurface(40, 12, CTextSurfaceProperty()).Get());
        mainsystem::SetMainSystem(old);
    }
    textsurface::DestroyTextSurfaceManager();
    EXPECT_FALSE(textsurface::CreateTextSurface("A", kBlankPackFont).IsValid());
}

// Through the module as callers reach it: a pack made from the system font
// by our pack writer draws its characters exactly as the system font does,
// margins and colours included; characters whose lead byte the pack's table
// lacks (most of GBK) come out blank from the pack and drawn from the system
// font.
TEST_F(TextSurfaceCacheTest, PackMadeFromTheSystemFontDrawsTheSameSurfaces) {
    testsupport::CTempDir dir;
    const int32_t size = 24;
    win32only::CFont font;
    font.SetFaceName(platform::text::Utf8ToCodePageLossy("黑体"));
    font.SetSize(4 * size);
    ASSERT_TRUE(font.Create());
    fnltools::SFnlPack pack;
    fnltools::SFnlSize& entry = pack.fonts.emplace_back().sizes.emplace_back();
    entry.pixelSize = 4 * size;
    // "A", "g" and GBK 0x8140 (U+4E02), whose lead byte the table has.
    for (const uint32_t code : {0x41u, 0x67u, 0x8140u}) {
        fnltools::SFnlGlyph glyph;
        ASSERT_TRUE(fnltools::FnlGlyphFromFont(font.GetHandle(), size, code, 936, glyph)) << code;
        ASSERT_TRUE(entry.SetGlyph(code, glyph));
    }
    ASSERT_TRUE(fnltools::WriteFontPackFile(pack, dir.Native("codeFont.fnl")));

    IMainSystem* old = mainsystem::GetMainSystem();
    testsupport::CFakeMainSystem system;
    testsupport::CFakeVMServices services;
    services.ini.codeName = dir.Internal("code.ain");
    services.RegisterWith(system);
    mainsystem::SetMainSystem(&system);
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    ASSERT_TRUE(textsurface::LoadFontPack());
    mainsystem::SetMainSystem(old);

    for (const auto& [text, bold, edge] : std::vector<std::tuple<std::string, float, float>>{
             {"A", 0.0f, 0.0f}, {"g", 1.0f, 2.5f}, {"\x81\x40", 0.0f, 1.0f}, {"\x81\x40", 2.0f, 1.0f}}) {
        const CTextSurfaceProperty fromPack(256, size, 250, 200, 150, bold, edge, 5, 6, 7);
        const CTextSurfaceProperty fromSystem(0, size, 250, 200, 150, bold, edge, 5, 6, 7);
        common::CInterfacePtr<ISurface> a = textsurface::CreateTextSurface(text, fromPack);
        common::CInterfacePtr<ISurface> b = textsurface::CreateTextSurface(text, fromSystem);
        ASSERT_TRUE(a.IsValid() && b.IsValid()) << text;
        ASSERT_NE(a.Get(), b.Get());
        ASSERT_EQ(a->GetWidth(), b->GetWidth()) << text;
        ASSERT_EQ(a->GetHeight(), b->GetHeight()) << text;
        int64_t coverage = 0;
        for (int32_t y = 0; y < a->GetHeight(); ++y) {
            ASSERT_EQ(0, std::memcmp(a->GetPixelAddress(0, y), b->GetPixelAddress(0, y), size_t(a->GetWidth()) * 4))
                << text << " row " << y;
            for (int32_t x = 0; x < a->GetWidth(); ++x) coverage += a->GetPixelAddress(x, y)[3];
        }
        EXPECT_GT(coverage, 0) << text;
    }

    const std::string zhong = platform::text::Utf8ToCodePageLossy("中");
    common::CInterfacePtr<ISurface> blank = textsurface::CreateTextSurface(zhong, CTextSurfaceProperty(256, size, 255, 255, 255, 0, 0, 0, 0, 0));
    common::CInterfacePtr<ISurface> drawn = textsurface::CreateTextSurface(zhong, CTextSurfaceProperty(0, size, 255, 255, 255, 0, 0, 0, 0, 0));
    ASSERT_TRUE(blank.IsValid() && drawn.IsValid());
    int64_t blankCoverage = 0, drawnCoverage = 0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            blankCoverage += blank->GetPixelAddress(x, y)[3];
            drawnCoverage += drawn->GetPixelAddress(x, y)[3];
        }
    EXPECT_EQ(blankCoverage, 0);
    EXPECT_GT(drawnCoverage, 255 * 8);
    textsurface::DestroyTextSurfaceManager();
}

// ---- the library

std::string TextLibDeclaration(const char* widthType) {
    return std::string("library TextSurfaceManager\n    function bool GetCharWidth(string text, ") + widthType +
           " width, int type, int size, int r, int g, int b, float bold, float edge, int er, int eg, int eb)\nend\n";
}

// One call writing into global `slot`.
std::string TextLibCall(const std::string& text, int slot, int size, const char* bold, const char* edge) {
    return "    NewString " + vmtest::Literal(text) + "\n    PushGlobalPage\n    Push " + std::to_string(slot) +
           "\n    Push 0\n    Push " + std::to_string(size) + "\n    Push 1\n    Push 2\n    Push 3\n    Push " + bold +
           "\n    Push " + edge + "\n    Push 4\n    Push 5\n    Push 6\n    CallHll TextSurfaceManager.GetCharWidth, 0\n";
}

std::string TextLibPlainCall(int size) {
    return "    NewString " + vmtest::Literal("A") + "\n    Push 77\n    Push 0\n    Push " + std::to_string(size) +
           "\n    Push 1\n    Push 2\n    Push 3\n    Push 0.0\n    Push 0.0\n    Push 4\n    Push 5\n    Push 6\n"
           "    CallHll TextSurfaceManager.GetCharWidth, 0\n";
}

class TextSurfaceManagerLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        textsurface::RegisterTextSurfaceManagerLibrary();
        m_oldSystem = mainsystem::GetMainSystem();
    }
    void TearDown() override {
        mainsystem::SetMainSystem(m_oldSystem);
        hllbinder::RegisterDispatcher("TextSurfaceManager", nullptr);
    }
    void Run(const char* widthType, const std::string& calls, std::vector<int32_t>& stack,
             std::vector<int32_t>& globals) {
        vmtest::CVMFixture f;
        std::string unset;
        for (const int slot : {0, 1, 2})
            unset += "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n    Push -1\n    Assign 1\n    Pop\n";
        const std::string system =
            "library system\n    function bool ResumeSave(string tag, string name, ref int result)\n"
            "    function void ResumeLoad(string tag, string name)\nend\n";
        f.WriteCode("global int a\nglobal int b\nglobal int c\n" + system + TextLibDeclaration(widthType) +
                    vmtest::Program("", unset + calls));
        ASSERT_TRUE(f.Init());
        mainsystem::SetMainSystem(&f.system);
        f.RunToHalt();
        stack = f.Stack();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
        globals = {vmtest::GlobalSlot(f, 0), vmtest::GlobalSlot(f, 1), vmtest::GlobalSlot(f, 2)};
    }

private:
    IMainSystem* m_oldSystem = nullptr;
};

TEST_F(TextSurfaceManagerLibraryTest, WidthsAreCellWidthsPlusTheMargins) {
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    std::vector<int32_t> stack, globals;
    Run("ref int",
        TextLibCall("A", 0, 16, "0.0", "0.0") + TextLibCall("\xB0\xA1", 1, 16, "0.0", "2.0") +
            TextLibCall("", 2, 16, "1.5", "0.0"),
        stack, globals);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(stack, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(globals, (std::vector<int32_t>{8, 20, 4}));
    textsurface::DestroyTextSurfaceManager();
}

TEST_F(TextSurfaceManagerLibraryTest, AWidthWithoutAReferenceIsWrittenNowhere) {
    std::vector<int32_t> stack, globals;
    Run("int", TextLibPlainCall(16), stack, globals);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(stack, (std::vector<int32_t>{1}));
    EXPECT_EQ(globals, (std::vector<int32_t>{-1, -1, -1}));

    vant3vm::SVMValue result;
    textsurface::TextSurfaceManagerDispatch(&result, 1, nullptr);
    EXPECT_EQ(result.type, -1);
    textsurface::TextSurfaceManagerDispatch(&result, 0, nullptr);
    EXPECT_EQ(result.type, 47);
    EXPECT_EQ(result.payload, 1);
}

}  // namespace
