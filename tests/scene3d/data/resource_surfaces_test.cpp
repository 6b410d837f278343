// The texture surfaces of the resource manager: pictures, alpha surfaces,
// combinations with alpha maps, reduced copies, and their cache entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "foundation/qpk/qpk_factory.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/data/resource_manager.h"

namespace {

namespace surfacetest {

using scene3dtest::Cp;
using scene3dtest::PixelByte;
using scene3dtest::PngPicture;
using scene3dtest::QntPicture;
using scene3dtest::RgbPngPicture;
using scene3dtest::Solid;
using SurfacePtr = common::CInterfacePtr<varrowengine::CResourceSurface>;

// A picture whose byte 0 differs from pixel to pixel: (x, y) has red
// 10 x + 40 y + 5, green 7, blue 9 and alpha 200 - 30 x.
cgtools::SPixels Ramp(int32_t width, int32_t height) {
    // Keep the sizes small. From width 5 the reds repeat, (4, 0) and (0, 1) both being 45, and
    // from width 8 the alpha passes below 0 and wraps in the cast: 200 - 30 * 7 = -10.
    cgtools::SPixels p = Solid(width, height, 0, 7, 9, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            p.At(x, y)[0] = static_cast<uint8_t>(10 * x + 40 * y + 5);
            p.At(x, y)[3] = static_cast<uint8_t>(200 - 30 * x);
        }
    return p;
}

// The two Channel overloads list a surface and a source picture in the same order, row by row, so
// one comparison covers a whole channel and a failure prints the values.
class ResourceSurfaces : public scene3dtest::ResourceFixture {
protected:
    // Every pixel's byte k.
    static std::vector<int> Channel(ISurface* s, int k) {
        std::vector<int> out;
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(PixelByte(s, x, y, k));
        return out;
    }
    // With invert, each byte b becomes 255 - b, which is the alpha expected of alpha surfaces and
    // of inverted combinations.
    static std::vector<int> Channel(const cgtools::SPixels& p, int k, bool invert = false) {
        std::vector<int> out;
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) out.push_back(invert ? 255 - p.At(x, y)[k] : p.At(x, y)[k]);
        return out;
    }
};

TEST_F(ResourceSurfaces, PicturesComeFromTheArchiveOrTheLooseFolderAndAreSharedPerKey) {
    const cgtools::SPixels archived = Ramp(4, 2);
    const cgtools::SPixels loose = Solid(4, 2, 1, 2, 3, 4);
    AddEntry("chara\\tex.png.qnt", QntPicture(archived));
    // Archived only, so the debug pass has to fall back for it.
    AddEntry("chara\\only.png.qnt", QntPicture(archived));
    WriteArchive();
    WriteLoose("Chara/TEX.png", PngPicture(loose));
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        const auto manager = OpenManager(debug);
        const SurfacePtr a = manager->GetSurface("chara\\tex.png");
        ASSERT_TRUE(a.IsValid());
        // The archived reds run 5, 15, 25, 35 and then 45 to 75, while the loose ones are all 1,
        // so the sources cannot be confused.
        EXPECT_EQ(Channel(a.Get(), 0), Channel(debug ? loose : archived, 0));
        EXPECT_EQ(a->GetWidth(), 4);
        EXPECT_TRUE(a->HasAlpha());
        // The cache keeps the requested name, not the archive's entry name with ".qnt".
        EXPECT_EQ(a->GetCacheName(), "chara\\tex.png");
        // Asking again returns the same object; the load count further down relies on this.
        EXPECT_EQ(manager->GetSurface("chara\\tex.png").Get(), a.Get());
        EXPECT_TRUE(manager->GetSurface("chara\\only.png").IsValid());
        // The alpha surface is a key of its own, decoded again.
        const SurfacePtr alpha = manager->GetAlphaSurface("chara\\tex.png");
        ASSERT_TRUE(alpha.IsValid());
        EXPECT_NE(alpha.Get(), a.Get());
        EXPECT_EQ(alpha->GetCacheName(), "chara\\tex.png:A");
        // The three are tex.png, only.png and tex.png:A. The second still counts although its
        // pointer was dropped at once, as the cache itself holds what it made.
        EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 3u);
        // One load for the picture and one for its alpha surface; the repeated ask came from the
        // cache. The loose file spares the archive any load, and a count of 0 in the second pass
        // shows that counting starts anew with each manager.
        EXPECT_EQ(counted->Loads("chara\\tex.png.qnt"), debug ? 0 : 2);
        // Missing and undecodable pictures: nothing, nothing cached, no word.
        EXPECT_FALSE(manager->GetSurface("chara\\none.png").IsValid());
        EXPECT_FALSE(manager->GetAlphaSurface("chara\\none.png").IsValid());
        // Still three, so the two failed asks left no entry behind.
        EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 3u);
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceSurfaces, AnUndecodableOrUnreadablePictureCachesNothing) {
    AddEntry("junk.png.qnt", "no picture at all");
    // The recorded size reaches far past the end of the archive, so this entry fails while being
    // read, whereas "junk" is read and then fails to decode.
    archive.Add("cut.png.qnt", QntPicture(Ramp(2, 2))).sizeOverride = 0x7FFFFF00u;
    WriteArchive();
    WriteLoose("empty.png", "");
    // Debug mode, so that the loose empty.png is seen at all.
    const auto manager = OpenManager(true);
    EXPECT_FALSE(manager->GetSurface("junk.png").IsValid());
    EXPECT_FALSE(manager->GetSurface("empty.png").IsValid());
    // Bytes that are no picture stay silent. Taking the notices also empties the list, so the
    // check after "cut.png" sees that one's notice alone.
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_FALSE(manager->GetSurface("cut.png").IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("QPK数据【 cut.png.qnt 】の获取に失敗しました")});
    EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 0u);
}

TEST_F(ResourceSurfaces, AlphaSurfacesHoldTheInvertedFirstByteOrNoAlphaAtAll) {
    const cgtools::SPixels ramp = Ramp(3, 2);
    // Both files hold the same colours and differ only in having alpha, so any difference below
    // comes from that.
    WriteLoose("with.png", PngPicture(ramp));
    WriteLoose("without.png", RgbPngPicture(ramp));
    const auto manager = OpenManager(true);
    for (const char* name : {"with.png", "without.png"}) {
        SCOPED_TRACE(name);
        const bool hasAlpha = std::string(name) == "with.png";
        // Asserted first, since the expected alpha bytes below depend on the source's alpha and
        // not on the file's name.
        ASSERT_EQ(manager->GetSurface(name)->HasAlpha(), hasAlpha);
        const SurfacePtr alpha = manager->GetAlphaSurface(name);
        ASSERT_TRUE(alpha.IsValid());
        // Colour only, the colour bytes copied.
        EXPECT_FALSE(alpha->HasAlpha());
        EXPECT_TRUE(alpha->HasPixels());
        EXPECT_EQ(Channel(alpha.Get(), 0), Channel(ramp, 0));
        EXPECT_EQ(Channel(alpha.Get(), 2), Channel(ramp, 2));
        // Byte 3 is read although the surface reports no alpha. With alpha in the source it is the
        // inverted red, 250, 240, 230 and then 210, 200, 190 for reds 5, 15, 25, 45, 55, 65;
        // without it, zero in all six pixels.
        EXPECT_EQ(Channel(alpha.Get(), 3), hasAlpha ? Channel(ramp, 0, true) : std::vector<int>(6, 0));
    }
    // Straight from surfaces: one without pixels has nothing to copy.
    common::CInterfacePtr<ISurface> noPixels(surfacefactory::GetSurfaceFactory()->CreateAlphaSurface(2, 2));
    // A surface made of alpha alone and a null pointer both give an empty result instead of a
    // crash.
    EXPECT_FALSE(manager->MakeAlphaSurface(noPixels.Get()).IsValid());
    EXPECT_FALSE(manager->MakeAlphaSurface(nullptr).IsValid());
}

TEST_F(ResourceSurfaces, CombinationsTakeTheMapsAlphaOrItsFirstByteAndInvertedModeTheInvertedFirstByte) {
    // A flat colour without alpha of its own: whatever varies in the combined alpha can come from
    // the map only.
    const cgtools::SPixels colour = Solid(3, 2, 11, 22, 33, 255);
    const cgtools::SPixels map = Ramp(3, 2);
    WriteLoose("colour.png", RgbPngPicture(colour));
    WriteLoose("grey.png", RgbPngPicture(map));
    WriteLoose("mapalpha.png", PngPicture(map));
    const auto manager = OpenManager(true);
    // For pixel (0, 0), red 5 and alpha 200, the four cases give 5, 250, 200 and 250. Inverted
    // mode yields the same for both maps because it never looks at the map's alpha.
    const struct {
        const char* map;
        bool inverted;
        std::vector<int> alpha;
    } cases[] = {
        {"grey.png", false, Channel(map, 0)},
        {"grey.png", true, Channel(map, 0, true)},
        {"mapalpha.png", false, Channel(map, 3)},
        {"mapalpha.png", true, Channel(map, 0, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map) + (c.inverted ? " inverted" : ""));
        const SurfacePtr combined = manager->GetCombinedSurface("colour.png", c.map, c.inverted);
        ASSERT_TRUE(combined.IsValid());
        EXPECT_TRUE(combined->HasAlpha());
        // Both names and the mode go into the key, for example "colour.png/grey.png:A", so normal
        // and inverted results do not replace each other.
        EXPECT_EQ(combined->GetCacheName(), std::string("colour.png/") + c.map + (c.inverted ? ":A" : ""));
        EXPECT_EQ(Channel(combined.Get(), 0), std::vector<int>(6, 11));
        EXPECT_EQ(Channel(combined.Get(), 2), std::vector<int>(6, 33));
        EXPECT_EQ(Channel(combined.Get(), 3), c.alpha);
        // A second ask with the same three arguments is answered from the cache.
        EXPECT_EQ(manager->GetCombinedSurface("colour.png", c.map, c.inverted).Get(), combined.Get());
    }
    // Two maps in two modes make four entries. The colour picture and the maps are read for the
    // combinations without being cached themselves.
    EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 4u);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceSurfaces, SizesThatDifferAreReportedInNormalModeOnly) {
    // One row apart, so a comparison of widths alone would let the pair through.
    WriteLoose("wide.png", PngPicture(Solid(64, 32, 1, 1, 1, 1)));
    WriteLoose("tall.png", PngPicture(Solid(64, 33, 1, 1, 1, 1)));
    const auto manager = OpenManager(true);
    EXPECT_FALSE(manager->GetCombinedSurface("wide.png", "tall.png", false).IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("統合されるテクスチャの尺寸が一致しません。64 x 32 != 64 x 33")});
    // Inverted mode refuses the pair as well; it merely says nothing.
    EXPECT_FALSE(manager->GetCombinedSurface("wide.png", "tall.png", true).IsValid());
    EXPECT_TRUE(TakeNotices().empty());
    // Neither the failed combinations nor their halves are left in the cache.
    EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 0u);
}

TEST_F(ResourceSurfaces, ALooseColourNeedsALooseAlphaMap) {
    const cgtools::SPixels colour = Solid(2, 2, 50, 60, 70, 255);
    const cgtools::SPixels map = Ramp(2, 2);
    AddEntry("c.png.qnt", QntPicture(colour));
    // Present in the archive only, and without alpha, so its first byte serves as the alpha in the
    // release half of the test.
    AddEntry("a.png.qnt", QntPicture(map, false));
    WriteArchive();
    WriteLoose("c.png", PngPicture(colour));
    {
        const auto manager = OpenManager(true);
        // The colour is found loose, so the map must be loose too. A single picture would fall
        // back to the archive here, but a combination does not mix the two sources.
        EXPECT_FALSE(manager->GetCombinedSurface("c.png", "a.png", false).IsValid());
        EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("アルファ地图文件【 a.png 】が存在しませんでした")});
    }
    // Outside debug mode both come from the archive.
    const auto manager = OpenManager(false);
    // The same two names succeed now: the archived colour is paired with the archived map.
    const SurfacePtr combined = manager->GetCombinedSurface("c.png", "a.png", false);
    ASSERT_TRUE(combined.IsValid());
    EXPECT_EQ(Channel(combined.Get(), 3), Channel(map, 0));
    // A missing half fails without a word of its own.
    EXPECT_FALSE(manager->GetCombinedSurface("c.png", "none.png", false).IsValid());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceSurfaces, ReducedCopiesHalveEachSideDownToOnePixel) {
    const auto manager = OpenManager(false);
    ISurfaceFactory* factory = surfacefactory::GetSurfaceFactory().Get();
    // One source with alpha and one with colour only, since the copy has to keep whichever kind it
    // was given. The odd sides also show the rounding down.
    common::CInterfacePtr<ISurface> withAlpha(factory->CreateSurface(5, 3, 32));
    common::CInterfacePtr<ISurface> colourOnly(factory->CreatePixelSurface(5, 3, 32));
    // A zero width marks a level that must be refused, which covers 0 and negative ones. Level 1
    // makes 5 x 3 into 2 x 1; level 2 would make it 1 x 0, and the height is held at 1. Levels
    // from 32 on exceed the bits of an int32_t, where a plain shift would be undefined, and must
    // still end at 1 x 1.
    const struct {
        int32_t level;
        int32_t width;
        int32_t height;
    } cases[] = {{1, 2, 1}, {2, 1, 1}, {0, 0, 0}, {-1, 0, 0}, {31, 1, 1}, {32, 1, 1}, {40, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        for (ISurface* source : {withAlpha.Get(), colourOnly.Get()}) {
            const common::CInterfacePtr<ISurface> reduced = manager->CreateReducedSurface(source, c.level);
            ASSERT_EQ(reduced.IsValid(), c.width > 0);
            if (!reduced.IsValid()) continue;
            EXPECT_EQ(reduced->GetWidth(), c.width);
            EXPECT_EQ(reduced->GetHeight(), c.height);
            EXPECT_EQ(reduced->HasAlpha(), source->HasAlpha());
        }
    }
    // The pixels are the area average of what they cover.
    common::CInterfacePtr<ISurface> square(factory->CreateSurface(2, 2, 32));
    // The left column is 100, 0, 50 with alpha 255, the right one 200, 0, 150 with alpha 55.
    // Averaged into one pixel they give red 150, blue 100 and alpha (255 + 55) / 2 = 155.
    graph::GetGraph()->FillPixel(square.Get(), 0, 0, 1, 2, 100, 0, 50, 255);
    graph::GetGraph()->FillPixel(square.Get(), 1, 0, 1, 2, 200, 0, 150, 55);
    const common::CInterfacePtr<ISurface> one = manager->CreateReducedSurface(square.Get(), 1);
    ASSERT_TRUE(one.IsValid());
    EXPECT_EQ(PixelByte(one.Get(), 0, 0, 0), 150);
    EXPECT_EQ(PixelByte(one.Get(), 0, 0, 2), 100);
    EXPECT_EQ(PixelByte(one.Get(), 0, 0, 3), 155);
    // Without a source there is no copy, even at a valid level.
    EXPECT_FALSE(manager->CreateReducedSurface(nullptr, 1).IsValid());
}

TEST_F(ResourceSurfaces, SurfacesReportWhenOnlyTheCacheHoldsThemAndThePurgeDropsThem) {
    WriteLoose("a.png", PngPicture(Ramp(2, 2)));
    WriteLoose("b.png", PngPicture(Ramp(2, 2)));
    const auto manager = OpenManager(true);
    // Not const, unlike b, because the test lets go of it halfway.
    SurfacePtr a = manager->GetSurface("a.png");
    const SurfacePtr b = manager->GetSurface("b.png");
    varrowengine::CResourceCache<varrowengine::CResourceSurface>& cache = manager->GetSurfaceCache();
    // The cache is addressed by FileKey, not by the bare name. As long as a holds the surface, its
    // entry is not marked.
    EXPECT_FALSE(cache.IsMarkedUnused(manager->FileKey("a.png")));
    // Dropping the last outside reference is enough to mark the entry; nobody has to tell the
    // cache.
    a.Reset();
    EXPECT_TRUE(cache.IsMarkedUnused(manager->FileKey("a.png")));
    // The purge takes marked entries only: a.png goes, while b.png stays because b still holds it.
    manager->PurgeUnused();
    EXPECT_FALSE(cache.Find(manager->FileKey("a.png")).IsValid());
    EXPECT_TRUE(cache.Find(manager->FileKey("b.png")).IsValid());
    // Clearing leaves b with its holder, uncached.
    manager->ClearCaches();
    EXPECT_EQ(cache.GetCount(), 0u);
    // A surface that outlives its entry must not refer to a cache any more, or letting go of it
    // later would report to the wrong place. Its pixels and size stay usable.
    EXPECT_EQ(b->GetOwner(), nullptr);
    EXPECT_EQ(b->GetWidth(), 2);
    // The name is loaded afresh. As b is still alive, the new surface cannot happen to get the
    // same address, so the comparison is reliable.
    EXPECT_NE(manager->GetSurface("b.png").Get(), b.Get());
}

// The densest picture the decoders take, a flat grey PNG of 4096 x 4096
// (about 16 KB stored, 64 MiB decoded), under many names of one table: the
// pictures the archive's names make while held stay within the archive
// file's budget (here its floor, 256 MiB: four), the next refused before it
// is decoded with a notice naming it and the archive; a picture let go, and
// then only cached, makes room for it.
TEST_F(ResourceSurfaces, PicturesOfOneArchiveHoldAtMostItsBudgetAndOnesLetGoMakeRoom) {
    cgtools::SPNGOptions grey;
    // Colour type 0 is greyscale: one byte per pixel in the file, four once decoded, so 4096 x
    // 4096 pixels take 64 MiB.
    grey.colourType = 0;
    const std::vector<uint8_t> png = cgtools::WritePNG(std::vector<uint8_t>(size_t(4096) * 4096, 0x80), 4096, 4096, grey);
    const auto name = [](int i) { return "tex\\bomb" + std::to_string(i) + ".png"; };
    AddEntry(name(0) + ".qnt", std::string(png.begin(), png.end()));
    for (int i = 1; i < 6; ++i) {
        // The further names carry no bytes of their own. Offset 0 and the PNG's size point them at
        // the data of the first entry, so name(0) has to be added first. The archive stays small
        // while each name still decodes to a full picture.
        qpktools::SQPKEntrySpec& entry = archive.Add(name(i) + ".qnt", "");
        entry.offsetOverride = 0;
        entry.sizeOverride = uint32_t(png.size());
    }
    WriteArchive();
    const auto manager = OpenManager(false);
    // Holding the pointers is what keeps the pictures counted as in use; merely cached ones could
    // be dropped to make room.
    std::vector<SurfacePtr> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(manager->GetSurface(name(i)));
        ASSERT_TRUE(shown.back().IsValid()) << i;
    }
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_FALSE(manager->GetSurface(name(4)).IsValid());
    // The notice names the archive's file, so the expected text asks the archive for it, under the
    // entry name with ".qnt".
    const std::string file = counted->GetEntryFile((name(4) + ".qnt").c_str());
    // Each picture is 65536 KB. Four make exactly 262144 KB, which is still allowed; the fifth
    // would make 327680 KB.
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("画像【 " + name(4) + ".qnt 】は読み込むと３Ｄアーカイブ【 " + file +
                                                         " 】の画像が合わせて327680KBになり上限262144KBを超えるため、読み込みません")});
    // The first picture is now held by the cache alone. No purge is called: the next load has to
    // make the room itself.
    shown.front().Reset();
    // The refusal above was not remembered against the name, so the same picture loads as soon as
    // there is room.
    EXPECT_TRUE(manager->GetSurface(name(4)).IsValid());
    EXPECT_TRUE(TakeNotices().empty());
}

// A picture that decodes and then fails (a PNG read to its last row whose
// end chunk is missing) is decoded once, however many keys, asks and names
// over its bytes want it (each material, billboard frame or emitter naming
// it asked again), until the caches are cleared; a sound one decodes as
// before.
TEST_F(ResourceSurfaces, APictureThatFailsFromItsBytesIsDecodedOnceUntilTheCachesAreCleared) {
    // Passes everything on to the real decoder and counts Decode alone, so looking up a picture's
    // format or size does not disturb the numbers.
    class CCountingDecoder final : public common::SuicideRefCounter<IDecodeCG> {
    public:
        ICGSurface* Decode(uint8_t* data, int32_t size) override {
            ++decodes;
            return m_real->Decode(data, size);
        }
        int32_t GetFormat(const uint8_t* data, int32_t size) override { return m_real->GetFormat(data, size); }
        bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
            return m_real->GetSize(data, size, width, height);
        }
        // Read by the test between asks and never reset, so the expected counts add up over the
        // rounds.
        int decodes = 0;

    private:
        const common::CInterfacePtr<IDecodeCG2> m_real = decodecg::GetDecodeCG();
    };
    std::string cut = PngPicture(Ramp(4, 2));
    cut.resize(cut.size() - 12);  // the IEND chunk
    // The entry holds PNG bytes under a ".qnt" name. A second name gets the very same bytes, so
    // one decode for both shows that a failure is remembered by content and not by name.
    AddEntry("chara\\cut.png.qnt", cut);
    AddEntry("chara\\again.png.qnt", cut);
    AddEntry("chara\\tex.png.qnt", QntPicture(Ramp(4, 2)));
    WriteArchive();
    // The test keeps its own reference, so the counter can be read whatever the manager does with
    // the decoder.
    const common::CInterfacePtr<CCountingDecoder> decoder(new CCountingDecoder());
    const common::CInterfacePtr<IQPKFile> file = qpkfactory::OpenArchive(qpkfactory::kSlot3D, qpkfactory::kSuffix3D);
    // Built by hand instead of with OpenManager, in order to pass in the counting decoder.
    varrowengine::CResourceManager manager(file.Get(), surfacefactory::GetSurfaceFactory().Get(),
                                           graph::GetGraph().Get(), decoder.Get(), false);
    ASSERT_TRUE(manager.Open(varrowengine::GetDebugResourceFolder()));
    // The thirty failing asks of a round cost one decode and the sound picture one more: the count
    // is 1 then 2 in the first round, 3 then 4 in the second.
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(manager.GetSurface("chara\\cut.png").IsValid());
            EXPECT_FALSE(manager.GetAlphaSurface("chara\\cut.png").IsValid());
            EXPECT_FALSE(manager.GetSurface("chara\\again.png").IsValid());
        }
        EXPECT_EQ(decoder->decodes, 2 * round - 1) << round;
        EXPECT_TRUE(manager.GetSurface("chara\\tex.png").IsValid());
        EXPECT_EQ(decoder->decodes, 2 * round) << round;
        // Clearing forgets the remembered failure along with the surfaces, which is why the second
        // round decodes both pictures once more.
        manager.ClearCaches();
    }
    EXPECT_EQ(manager.GetSurfaceCache().GetCount(), 0u);
}

}  // namespace surfacetest

}  // namespace
