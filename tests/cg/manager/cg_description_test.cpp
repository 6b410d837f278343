// The difference, padded and cut-out CG formats: their loaders compose the
// expected pixels from a base the test lends them, their header readers make
// records from the first bytes only, and broken or looping files fail.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cg/manager/cg_description.h"
#include "cg_manager_fixture.h"
#include "foundation/compression.h"
#include "foundation/imemory.h"

namespace {

using DescBytes = cgmtest::PictureBytes;
using common::CInterfacePtr;

// Bases by name, as the manager would find them.
class CFakeDescBaseSource final : public cgmanager::ICGBaseSource {
public:
    // The depth is noted before the lookup, so a request for an unknown name counts too. An
    // unknown name gives an empty pointer, which the loaders have to treat as a failed load.
    CInterfacePtr<ISurface> LoadBaseCG(const std::string& name, int depth) override {
        depths.push_back(depth);
        const auto it = surfaces.find(name);
        return it == surfaces.end() ? CInterfacePtr<ISurface>() : it->second;
    }
    // Leaves depths alone: a loader may read a base's record without that counting as asking for
    // its pixels, and the cut-out refusal test relies on the difference.
    CInterfacePtr<ICGInfo> GetBaseCGInfo(const std::string& name) override {
        const auto it = records.find(name);
        return it == records.end() ? CInterfacePtr<ICGInfo>() : it->second;
    }

    // Surfaces and records are stored apart so that a test can make them disagree, as "liar" does,
    // or give a record with no surface behind it, as "vast" does.
    std::map<std::string, CInterfacePtr<ISurface>> surfaces;
    std::map<std::string, CInterfacePtr<ICGInfo>> records;
    // One entry for each LoadBaseCG call, in call order. It grows until a test clears it.
    std::vector<int> depths;
};

CInterfacePtr<IMemory> DescMember(const DescBytes& bytes) {
    return CInterfacePtr<IMemory>(new common::CIMemory(bytes.data(), bytes.size()));
}

// Holds the base source the loaders ask and wraps the two loaders that need one. A test first
// fills the source, then writes a file with cgtools and loads it through LoadDCF or LoadCCR.
class CGDescriptionTest : public cgmtest::CGManagerFixture {
protected:
    // Takes the bytes by value, so the decoder gets a writable buffer while the caller's copy,
    // often a spec's picture that is decoded again for comparison, stays as it was.
    CInterfacePtr<ISurface> DecodePicture(DescBytes bytes) {
        auto front = decodecg::GetDecodeCG();
        return CInterfacePtr<ISurface>(front->Decode(bytes.data(), int32_t(bytes.size())));
    }
    // A base picture with its record: plain, or padded by the margins.
    void AddBase(const std::string& name, int32_t width, int32_t height, uint32_t seed, int32_t left = -1,
                 int32_t top = 0, int32_t right = 0, int32_t bottom = 0) {
        // A negative left margin, the default, means a plain base whose surface and record have
        // the same size. A left margin of 0 still makes a padded record.
        if (left < 0) {
            source.surfaces[name] = DecodePicture(cgmtest::PatternPNG(width, height, seed));
            source.records[name] = CInterfacePtr<ICGInfo>(new cgmanager::CCGInfo(width, height, 32, name));
            return;
        }
        // Width and height are those of the full picture, margins included, while the surface
        // holds just the inner area. For 100 x 50 with margins 8, 4, 20, 6 the stored picture is
        // 100 - 8 - 20 = 72 by 50 - 4 - 6 = 40.
        source.surfaces[name] =
            DecodePicture(cgmtest::PatternPNG(width - left - right, height - top - bottom, seed));
        source.records[name] =
            CInterfacePtr<ICGInfo>(new cgmanager::CPCFInfo(width, height, 32, name, left, top, right, bottom));
    }
    // Depth is the nesting level the description itself is loaded at; 0 stands for one asked for
    // directly. The refusal text is not collected here, so tests that check it call DecodeDCF
    // themselves.
    bool LoadDCF(const DescBytes& file, cgmanager::SCGLoaded& out, int depth = 0) {
        auto zlib = quibb::CreateZlibDecompressor();
        auto front = decodecg::GetDecodeCG();
        return cgmanager::DecodeDCF(DescMember(file).Get(), zlib.Get(), front.Get(), source, depth, out);
    }
    // A cut-out needs a surface factory where a difference needs a decompressor: its file carries
    // no picture, so the result is a new surface filled from the source.
    bool LoadCCR(const DescBytes& file, cgmanager::SCGLoaded& out, int depth = 0) {
        auto factory = surfacefactory::GetSurfaceFactory();
        auto front = decodecg::GetDecodeCG();
        return cgmanager::DecodeCCR(DescMember(file).Get(), factory.Get(), front.Get(), source, depth, out);
    }

    CFakeDescBaseSource source;
};

// A valid difference that takes nothing from its base: the flags are all 0, one for each whole 16
// x 16 tile. The divisions round down, so 100 x 50 gives 6 x 3 = 18 flags and a side under 16
// gives none. Seed 7 is used by no base here, which keeps base and difference pixels apart.
cgtools::SDCFSpec DifferenceSpec(int32_t width, int32_t height, const std::string& base) {
    cgtools::SDCFSpec spec;
    spec.width = width;
    spec.height = height;
    spec.baseName = base;
    spec.picture = cgmtest::PatternPNG(width, height, 7);
    spec.flags.assign(size_t(width / 16) * size_t(height / 16), 0);
    return spec;
}

// Address of one pixel; the tests compare four bytes from it, since the pictures are handled as
// 32-bit surfaces.
const uint8_t* DescPixel(ISurface* s, int32_t x, int32_t y) { return s->GetPixelAddress(x, y); }

// A flag of 1 takes the tile from the base and 0 keeps the difference's own pixels. The flagged
// tiles sit at the corners of the grid, where a wrong row length or an off-by-one would show.
TEST_F(CGDescriptionTest, DifferenceTakesFlaggedTilesFromAPlainBase) {
    AddBase("base", 100, 50, 3);
    cgtools::SDCFSpec spec = DifferenceSpec(100, 50, "base");
    ASSERT_EQ(spec.flags.size(), 18u);  // 6 x 3 whole tiles
    spec.flags[0] = 1;                  // tile (0, 0)
    spec.flags[5] = 1;                  // tile (5, 0): the last whole column
    spec.flags[17] = 1;                 // tile (5, 2): the last whole tile
    cgmanager::SCGLoaded out;
    ASSERT_TRUE(LoadDCF(cgtools::WriteDCF(spec), out));
    const CInterfacePtr<ISurface> diff = DecodePicture(spec.picture);
    ISurface* base = source.surfaces["base"].Get();
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 100; ++x) {
            // The bounds must be tested before the flag is read. At x = 96, y = 0 the index would
            // be 6, which is tile (0, 1), and at y = 48 it would be 18, past the end of the flags.
            // The strips right of 96 and below 48 belong to no whole tile and keep the
            // difference's pixels.
            const bool flagged = x < 96 && y < 48 && spec.flags[size_t(y / 16 * 6 + x / 16)] != 0;
            ISurface* expected = flagged ? base : diff.Get();
            ASSERT_EQ(std::memcmp(DescPixel(out.surface.Get(), x, y), DescPixel(expected, x, y), 4), 0)
                << "pixel " << x << "," << y;
        }
    }
    // The record describes the difference, but its name is that of the base.
    EXPECT_EQ(out.info->GetKind(), cgmanager::kCGKindDifference);
    EXPECT_STREQ(out.info->GetName(), "base");
    EXPECT_EQ(out.info->GetWidth(), 100);
    EXPECT_EQ(out.info->GetScaleX(), 100);
    // Loaded at depth 0, the difference asks for its base once, one level deeper. This count is
    // what lets a looping chain come to an end.
    EXPECT_EQ(source.depths, std::vector<int>{1});
}

TEST_F(CGDescriptionTest, DifferenceFromAPaddedBaseCopiesOnlyTheInnerArea) {
    // Margins left 8, top 4, right 20, bottom 6: the stored area is 72 x 40.
    AddBase("padded", 100, 50, 5, 8, 4, 20, 6);
    cgtools::SDCFSpec spec = DifferenceSpec(100, 50, "padded");
    // With every tile flagged, the margins alone decide which pixels come from the base.
    std::fill(spec.flags.begin(), spec.flags.end(), uint8_t{1});
    cgmanager::SCGLoaded out;
    ASSERT_TRUE(LoadDCF(cgtools::WriteDCF(spec), out));
    const CInterfacePtr<ISurface> diff = DecodePicture(spec.picture);
    ISurface* inner = source.surfaces["padded"].Get();
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 100; ++x) {
            // The inner area runs from 8 to 8 + 72 = 80 across and from 4 to 4 + 40 = 44 down, so
            // the copy has to be clipped inside tiles: tile (0, 0) is taken from the base from
            // pixel (8, 4) on. That pixel is (0, 0) of the stored surface, hence the subtraction
            // below.
            const bool inside = x >= 8 && x < 80 && y >= 4 && y < 44 && x < 96 && y < 48;
            const uint8_t* expected = inside ? DescPixel(inner, x - 8, y - 4) : DescPixel(diff.Get(), x, y);
            ASSERT_EQ(std::memcmp(DescPixel(out.surface.Get(), x, y), expected, 4), 0) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(CGDescriptionTest, DifferenceChecksRefuseTheLoad) {
    struct SCase {
        const char* what;
        int32_t width, height;
        // When set, the flags are cut to this many; otherwise they keep the number DifferenceSpec
        // worked out.
        std::optional<int32_t> flagCount;
        int32_t baseWidth, baseHeight;
    };
    // Each case breaks one rule. The base of 100 x 48 also has 6 x 3 whole tiles, so a check of
    // the tile count would let it pass and the sizes themselves must be compared.
    const SCase cases[] = {
        {"17 flags for 6 x 3 tiles", 100, 50, 17, 100, 50},
        {"a picture narrower than a tile", 15, 50, std::nullopt, 15, 50},
        {"a picture lower than a tile", 100, 15, std::nullopt, 100, 15},
        {"a base of another size", 100, 50, std::nullopt, 100, 48},
    };
    for (const SCase& c : cases) {
        AddBase("b", c.baseWidth, c.baseHeight, 2);
        cgtools::SDCFSpec spec = DifferenceSpec(c.width, c.height, "b");
        // A side of 15 gives 15 / 16 = 0 tiles and so no flags. One is added so that the file does
        // not state a flag count of 0, which is refused for its own reason.
        if (spec.flags.empty()) spec.flags.push_back(0);
        if (c.flagCount) spec.flags.resize(size_t(*c.flagCount));
        cgmanager::SCGLoaded out;
        EXPECT_FALSE(LoadDCF(cgtools::WriteDCF(spec), out)) << c.what;
        EXPECT_FALSE(out.surface.IsValid()) << c.what;
    }
}

// Counts the bytes it is asked to unpack.
class CCountingDecompressor final : public common::SuicideRefCounter<IDecompressor> {
public:
    CCountingDecompressor() : m_inner(quibb::CreateZlibDecompressor()) {}
    bool Decompress(void* destination, int destinationSize, const void* source, int sourceSize,
                    int* produced) override {
        // Counts the size asked for, before the real work, so that a failing unpack is counted as
        // well. The sum is 64 bits wide because a damaged header can ask for close to 2^31 bytes
        // at once.
        unpacked += destinationSize;
        return m_inner->Decompress(destination, destinationSize, source, sourceSize, produced);
    }
    int64_t unpacked = 0;

private:
    CInterfacePtr<IDecompressor> m_inner;
};

// A difference's flags (up to 1 MiB) are unpacked only once its base loaded:
// a chain of descriptions that loops or ends at a missing base, asked for
// at every frame, fails at the cost of reading its headers. Refusals of the
// flags still come before the difference's own picture is decoded.
TEST_F(CGDescriptionTest, FlagsAreUnpackedOnlyOnceTheBaseLoaded) {
    AddBase("base", 32, 32, 2);
    cgtools::SDCFSpec fine = DifferenceSpec(32, 32, "base");
    // The flags stay the four that 32 x 32 needs; just the count written in the file is false.
    cgtools::SDCFSpec tooMany = fine;
    tooMany.flagCount = 0x7FFFFFFF;
    struct SCase {
        const char* what;
        cgtools::SDCFSpec spec;
        const char* baseName;
        bool unpacks;
        bool loads;
    };
    // The last case separates the two outcomes: its base loads, so the flags are unpacked, and
    // then the stated count refuses the file.
    const SCase cases[] = {
        {"a missing base", fine, "missing", false, false},
        {"a base that loads", fine, "base", true, true},
        {"too many flags over a base that loads", tooMany, "base", true, false},
    };
    // Copied, not referenced, because the base name is filled in on the case's own spec.
    for (SCase c : cases) {
        c.spec.baseName = c.baseName;
        CInterfacePtr<CCountingDecompressor> zlib(new CCountingDecompressor());
        auto front = decodecg::GetDecodeCG();
        cgmanager::SCGLoaded out;
        std::string refusal;
        EXPECT_EQ(cgmanager::DecodeDCF(DescMember(cgtools::WriteDCF(c.spec)).Get(), zlib.Get(), front.Get(), source,
                                       0, out, &refusal),
                  c.loads)
            << c.what;
        EXPECT_EQ(zlib->unpacked > 0, c.unpacks) << c.what;
        // Only the false flag count leaves a refusal text. The missing base fails the load too but
        // leaves the text empty.
        EXPECT_EQ(refusal.empty(), c.spec.flagCount == std::nullopt) << c.what;
    }
}

TEST_F(CGDescriptionTest, DifferenceRefusesABaseSurfaceSmallerThanItsRecord) {
    // The record promises 100 x 50 with no margins; the surface is 60 x 50.
    source.surfaces["liar"] = DecodePicture(cgmtest::PatternPNG(60, 50, 4));
    // Set by hand because AddBase keeps surface and record in step. With all tiles flagged, a
    // loader that trusted the record would read columns 60 to 95 of a surface 60 wide.
    source.records["liar"] = CInterfacePtr<ICGInfo>(new cgmanager::CCGInfo(100, 50, 32, "liar"));
    cgtools::SDCFSpec spec = DifferenceSpec(100, 50, "liar");
    std::fill(spec.flags.begin(), spec.flags.end(), uint8_t{1});
    cgmanager::SCGLoaded out;
    EXPECT_FALSE(LoadDCF(cgtools::WriteDCF(spec), out));
}

TEST_F(CGDescriptionTest, DescriptionsNestOnlySoDeep) {
    AddBase("base", 32, 32, 2);
    const DescBytes file = cgtools::WriteDCF(DifferenceSpec(32, 32, "base"));
    cgmanager::SCGLoaded out;
    // The last depth that loads. Its base is asked for at the maximum itself, which works because
    // the fake source does not check depth; the limit tested is the loader's own.
    EXPECT_TRUE(LoadDCF(file, out, cgmanager::kMaxCGDescriptionDepth - 1));
    EXPECT_FALSE(LoadDCF(file, out, cgmanager::kMaxCGDescriptionDepth));
    cgtools::SCCRSpec cut;
    // A 4 x 4 cut of a 32 x 32 base is otherwise valid, so the depth is what refuses it.
    cut.width = cut.height = 4;
    cut.sourceName = "base";
    EXPECT_FALSE(LoadCCR(cgtools::WriteCCR(cut), out, cgmanager::kMaxCGDescriptionDepth));
}

TEST_F(CGDescriptionTest, CutOutRectanglesLandWhereTheirSourceHasPixels) {
    // A padded source 100 x 100 with margins 20 (inner area 60 x 60) and a
    // plain source 40 x 30.
    AddBase("padded", 100, 100, 8, 20, 20, 20, 20);
    AddBase("plain", 40, 30, 9);
    struct SCase {
        const char* what;
        const char* source;
        int32_t x, y, width, height;
        // The block copied: from (sx, sy) of the stored source to (dx, dy), w x h.
        int32_t sx, sy, dx, dy, w, h;
    };
    // Positions count from the corner of the full picture, margins included. In the first case the
    // cut starts at -10 and the stored pixels at 20, so they land at 20 + 10 = 30, and 50 - 30 =
    // 20 of them fit. In the third, 30 - 20 = 10 and 25 - 20 = 5 give the place in the stored
    // surface. In the fourth, 40 - 30 = 10 columns and 30 - 20 = 10 rows are left.
    const SCase cases[] = {
        {"(-10,-10,50,50) from margins 20", "padded", -10, -10, 50, 50, 0, 0, 30, 30, 20, 20},
        {"inside the margins only", "padded", 0, 0, 10, 10, 0, 0, 0, 0, 0, 0},
        {"inside the inner area", "padded", 30, 25, 8, 6, 10, 5, 0, 0, 8, 6},
        {"past the plain source's corner", "plain", 30, 20, 20, 20, 30, 20, 0, 0, 10, 10},
        {"before the plain source's corner", "plain", -5, -5, 10, 10, 0, 0, 5, 5, 5, 5},
    };
    for (const SCase& c : cases) {
        cgtools::SCCRSpec spec;
        spec.x = c.x;
        spec.y = c.y;
        spec.width = c.width;
        spec.height = c.height;
        spec.sourceName = c.source;
        cgmanager::SCGLoaded out;
        ASSERT_TRUE(LoadCCR(cgtools::WriteCCR(spec), out)) << c.what;
        ISurface* cut = out.surface.Get();
        ISurface* base = source.surfaces[c.source].Get();
        ASSERT_EQ(cut->GetWidth(), c.width) << c.what;
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                // For the case inside the margins w and h are 0, so nothing counts as copied and
                // the whole cut must be zero; such a cut still loads.
                const bool copied = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
                const uint8_t zero[4] = {};
                // Pixels with nothing behind them must be zero in all four bytes, so the new
                // surface may not keep leftover memory there.
                const uint8_t* expected = copied ? DescPixel(base, c.sx + x - c.dx, c.sy + y - c.dy) : zero;
                ASSERT_EQ(std::memcmp(DescPixel(cut, x, y), expected, 4), 0)
                    << c.what << ": pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(CGDescriptionTest, ACutLargerThanItsSourceIsRefusedBeforeTheSourceIsDecoded) {
    AddBase("plain", 40, 30, 9);
    // A record stating a source far larger than any picture may be.
    source.records["vast"] = CInterfacePtr<ICGInfo>(new cgmanager::CCGInfo(16384, 16384, 32, "vast"));
    // A cut of exactly its source's size loads; one column or one row more is refused. The "vast"
    // cut is smaller than the size its record states and must be refused all the same, with the
    // same wording, so a large stated size does not by itself permit a large cut.
    const struct {
        const char* source;
        int32_t width, height;
        bool loads;
        const char* refusal;
    } cases[] = {
        {"plain", 40, 30, true, ""},
        {"plain", 41, 30, false, "の切り抜き（41 x 30）が元のCG【plain】（40 x 30）より大きいため、読み込みません"},
        {"plain", 40, 31, false, "の切り抜き（40 x 31）が元のCG【plain】（40 x 30）より大きいため、読み込みません"},
        {"vast", 4096, 4097, false,
         "の切り抜き（4096 x 4097）が元のCG【vast】（16384 x 16384）より大きいため、読み込みません"},
    };
    for (const auto& c : cases) {
        cgtools::SCCRSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.sourceName = c.source;
        // The source is shared by the cases, so earlier requests are cleared to make the count
        // below belong to this case.
        source.depths.clear();
        cgmanager::SCGLoaded out;
        std::string refusal;
        auto factory = surfacefactory::GetSurfaceFactory();
        auto front = decodecg::GetDecodeCG();
        EXPECT_EQ(cgmanager::DecodeCCR(DescMember(cgtools::WriteCCR(spec)).Get(), factory.Get(), front.Get(), source,
                                       0, out, &refusal),
                  c.loads)
            << c.width << " x " << c.height;
        // A cut that loads must leave the text empty.
        EXPECT_EQ(refusal, testsupport::Cp(c.refusal)) << c.width << " x " << c.height;
        // Refused, the source was never asked for.
        EXPECT_EQ(source.depths.size(), c.loads ? 1u : 0u) << c.width << " x " << c.height;
    }
}

TEST_F(CGDescriptionTest, RecordsReportKindMarginsAndScale) {
    // The numbers all differ, so a reader that swapped two fields would be caught.
    cgtools::SCCRSpec cut;
    cut.x = 3;
    cut.width = 101;
    cut.height = 33;
    cut.bitDepth = 24;
    cut.scaleX = 150;
    cut.scaleY = 50;
    cut.sourceName = "src";
    const DescBytes ccr = cgtools::WriteCCR(cut);
    // The readers get bytes and no base source: nothing called "src" exists here, and the record
    // must come from the header alone.
    const CInterfacePtr<ICGInfo> c = cgmanager::ReadCCRInfo(ccr.data(), ccr.size());
    ASSERT_TRUE(c.IsValid());
    EXPECT_EQ(c->GetKind(), cgmanager::kCGKindCutOut);
    EXPECT_EQ(c->GetWidth(), 101);
    EXPECT_EQ(c->GetHeight(), 33);
    EXPECT_EQ(c->GetBitDepth(), 24);
    EXPECT_EQ(c->GetScaleX(), 150);
    EXPECT_EQ(c->GetScaleY(), 50);
    EXPECT_STREQ(c->GetName(), "src");

    cgtools::SPCFSpec pad;
    pad.width = 90;
    pad.height = 70;
    pad.name = "ＣＧ名";  // multibyte names survive the scrambling
    pad.left = 1;
    pad.top = 2;
    pad.right = 3;
    pad.bottom = 4;
    // The inner size must match the margins: 90 - 1 - 3 = 86 and 70 - 2 - 4 = 64.
    pad.picture = cgmtest::PatternPNG(86, 64, 1);
    const DescBytes pcf = cgtools::WritePCF(pad);
    const CInterfacePtr<ICGInfo> p = cgmanager::ReadPCFInfo(pcf.data(), pcf.size());
    ASSERT_TRUE(p.IsValid());
    EXPECT_EQ(p->GetKind(), cgmanager::kCGKindPadded);
    EXPECT_EQ(std::vector<int32_t>({p->GetLeftMargin(), p->GetTopMargin(), p->GetRightMargin(), p->GetBottomMargin()}),
              std::vector<int32_t>({1, 2, 3, 4}));
    // The spec sets no scale, and the record then reports 100 for both axes.
    EXPECT_EQ(p->GetScaleX(), 100);
    EXPECT_EQ(p->GetScaleY(), 100);
    EXPECT_STREQ(p->GetName(), "ＣＧ名");
    cgmanager::SCGLoaded out;
    auto front = decodecg::GetDecodeCG();
    ASSERT_TRUE(cgmanager::DecodePCF(DescMember(pcf).Get(), front.Get(), out));
    // The loaded surface has the stored inner size while the record keeps the full one, so whoever
    // places the picture needs both.
    EXPECT_EQ(out.surface->GetWidth(), 86);
    EXPECT_EQ(out.info->GetWidth(), 90);
    EXPECT_EQ(out.info->GetBottomMargin(), 4);

    // No base of this name was added: reading the record must not need it, and the margins are
    // reported as 0.
    const DescBytes dcf = cgtools::WriteDCF(DifferenceSpec(32, 16, "the base"));
    const CInterfacePtr<ICGInfo> d = cgmanager::ReadDCFInfo(dcf.data(), dcf.size());
    ASSERT_TRUE(d.IsValid());
    EXPECT_EQ(d->GetKind(), cgmanager::kCGKindDifference);
    EXPECT_STREQ(d->GetName(), "the base");
    EXPECT_EQ(d->GetLeftMargin(), 0);
}

TEST_F(CGDescriptionTest, HeadersEndingPastTheFirst1024BytesGiveNoRecord) {
    // Padding of 900 bytes leaves the header's end within the first 1024 bytes; 1100 pushes it
    // beyond them.
    for (const size_t padding : {size_t{900}, size_t{1100}}) {
        const bool readable = padding == 900;
        cgtools::SDCFSpec dcf = DifferenceSpec(32, 16, "b");
        dcf.headPadding = padding;
        cgtools::SPCFSpec pcf;
        pcf.width = pcf.height = 8;
        pcf.name = "p";
        pcf.picture = cgmtest::PatternPNG(8, 8, 1);
        pcf.headPadding = padding;
        cgtools::SCCRSpec ccr;
        ccr.width = ccr.height = 8;
        ccr.sourceName = "s";
        ccr.headPadding = padding;
        const DescBytes files[] = {cgtools::WriteDCF(dcf), cgtools::WritePCF(pcf), cgtools::WriteCCR(ccr)};
        // The three readers share one signature. Their order must match that of the files above,
        // since the loop pairs them by index.
        decltype(&cgmanager::ReadDCFInfo) readers[] = {cgmanager::ReadDCFInfo, cgmanager::ReadPCFInfo,
                                                        cgmanager::ReadCCRInfo};
        for (int i = 0; i < 3; ++i) {
            // A file may be shorter than 1024 bytes, and reading past its end has to be avoided.
            const size_t head = std::min<size_t>(files[i].size(), 1024);
            EXPECT_EQ(readers[i](files[i].data(), head).IsValid(), readable) << "format " << i << ", " << padding;
            // Given the whole file, both paddings are readable, so the failure above comes from
            // the cut-off header and not from the padding.
            EXPECT_TRUE(readers[i](files[i].data(), files[i].size()).IsValid()) << "format " << i;
        }
    }
}

TEST_F(CGDescriptionTest, BrokenChunksFailTheLoad) {
    AddBase("base", 32, 32, 2);
    const DescBytes good = cgtools::WriteDCF(DifferenceSpec(32, 32, "base"));
    cgmanager::SCGLoaded out;
    // Shows that the unchanged file loads, so each failure below is due to its one change. It also
    // leaves a surface in the result, which the first failing load then has to clear.
    ASSERT_TRUE(LoadDCF(good, out));

    // Changes a field before the file is written, so the chunks around it stay well formed.
    auto with = [&](auto change) {
        cgtools::SDCFSpec spec = DifferenceSpec(32, 32, "base");
        change(spec);
        return cgtools::WriteDCF(spec);
    };
    // Overwrites bytes of the finished file without changing its length. The caller must keep the
    // offset plus the new bytes within the file. The tag is at 0 and the first chunk's size at 4.
    auto patched = [&](size_t at, const std::string& bytes) {
        DescBytes b = good;
        std::memcpy(b.data() + at, bytes.data(), bytes.size());
        return b;
    };
    // The sizes are little-endian: FF FF FF 7F is 2^31 - 1, the largest positive 32-bit value, and
    // four FF bytes would be -1 if read as signed. The size of 0 is built as a string of four
    // NULs, because a literal would end at the first one.
    const std::pair<const char*, DescBytes> cases[] = {
        {"version 2", with([](cgtools::SDCFSpec& s) { s.version = 2; })},
        {"no base name", with([](cgtools::SDCFSpec& s) { s.baseName.clear(); })},
        {"a missing base", with([](cgtools::SDCFSpec& s) { s.baseName = "absent"; })},
        {"flag count 0", with([](cgtools::SDCFSpec& s) { s.flagCount = 0; })},
        {"more flags than unpacked", with([](cgtools::SDCFSpec& s) { s.unpackedSize = 5; })},
        {"unpacked size 0", with([](cgtools::SDCFSpec& s) { s.unpackedSize = 0; })},
        {"an absurd unpacked size", with([](cgtools::SDCFSpec& s) { s.unpackedSize = 0x7FFFFFFF; })},
        {"no picture", with([](cgtools::SDCFSpec& s) { s.picture = {1, 2, 3}; })},
        {"a wrong first tag", patched(0, "dcf!")},
        {"a chunk size of 0", patched(4, std::string(4, '\0'))},
        {"a chunk running past the end", patched(4, "\xFF\xFF\xFF\x7F")},
        {"a chunk size above 2^31", patched(4, "\xFF\xFF\xFF\xFF")},
        {"cut short", DescBytes(good.begin(), good.begin() + good.size() / 2)},
    };
    for (const auto& [what, file] : cases) {
        EXPECT_FALSE(LoadDCF(file, out)) << what;
        // The result is reused from case to case, so a failed load must not leave an earlier
        // picture in it.
        EXPECT_FALSE(out.surface.IsValid()) << what;
    }
    cgtools::SCCRSpec cut;
    cut.width = 4;
    cut.height = 4;
    cut.sourceName = "base";
    // Zeroes one field at a time through a pointer to member. The loader and the header reader
    // must both refuse it, so that no record is given for a cut that could not load.
    for (int32_t cgtools::SCCRSpec::*field :
         {&cgtools::SCCRSpec::width, &cgtools::SCCRSpec::height, &cgtools::SCCRSpec::bitDepth,
          &cgtools::SCCRSpec::scaleX, &cgtools::SCCRSpec::scaleY}) {
        cgtools::SCCRSpec bad = cut;
        bad.*field = 0;
        const DescBytes file = cgtools::WriteCCR(bad);
        EXPECT_FALSE(LoadCCR(file, out));
        EXPECT_FALSE(cgmanager::ReadCCRInfo(file.data(), file.size()).IsValid());
    }
    // The same cut with no field zeroed loads, which ties the failures above to the zeros.
    ASSERT_TRUE(LoadCCR(cgtools::WriteCCR(cut), out));
}

}  // namespace
