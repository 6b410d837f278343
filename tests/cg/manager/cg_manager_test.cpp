// The CG manager on a generated game folder: the lookup order over the save
// folder, the debug CG folders and the CG archive, the caches, descriptions
// that refer to other CGs, and loads on the worker thread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cg_manager_fixture.h"
#include "foundation/told_lines.h"
#include "support/gate.h"
#include "tools/qpk/memory_archive.h"

namespace {

using cgmtest::PatternPNG;
using cgmtest::PictureBytes;
using common::CInterfacePtr;

// Each place gives the name a picture of its own width.
class CGManagerTest : public cgmtest::CGManagerFixture {};

constexpr int32_t kFirstWidth = 17, kArchiveWidth = 18, kLastWidth = 19, kSaveWidth = 21;

class CGManagerLookupTest : public CGManagerTest {
protected:
    // A name in every combination of places: "n" followed by F (first
    // folder), A (archive) and L (last folder).
    void WriteLookupGame() {
        std::vector<std::pair<std::string, PictureBytes>> archive;
        for (const char* places : {"F", "A", "L", "FA", "AL", "FL", "FAL"}) {
            const std::string name = std::string("n") + places;
            const std::string p = places;
            if (p.find('F') != std::string::npos) WriteDebugCG("01_First", "lookup/" + name + ".png", PatternPNG(kFirstWidth, 4, 1));
            if (p.find('A') != std::string::npos) archive.emplace_back(name + ".png", PatternPNG(kArchiveWidth, 4, 2));
            if (p.find('L') != std::string::npos) WriteDebugCG("02_Last", name + ".png", PatternPNG(kLastWidth, 4, 3));
        }
        WriteSaveCG("nS.png", PatternPNG(kSaveWidth, 4, 4));
        WriteArchive(archive);
    }
};

TEST_F(CGManagerLookupTest, LookupOrderOverEveryPlace) {
    WriteLookupGame();
    struct SCase {
        bool debug;
        const char* name;
        int32_t width;  // 0: found nowhere
    };
    const SCase cases[] = {
        {true, "nF", kFirstWidth},       {true, "nA", kArchiveWidth},     {true, "nL", kLastWidth},
        {true, "nFA", kFirstWidth},      {true, "nAL", kArchiveWidth},    {true, "nFL", kFirstWidth},
        {true, "nFAL", kFirstWidth},     {true, "nS", 0},                 {true, "<save>nS.png", kSaveWidth},
        {true, "<save>nA", 0},           {true, "<save>nS", 0},           {true, "<SAVE>nS.png", 0},
        {true, "<save>../SaveData/nS.png", 0},                            {true, "<save>", 0},
        {true, "nF.bmp", kFirstWidth},   {true, "NA", kArchiveWidth},     {true, "nx", 0},
        {false, "nF", 0},                {false, "nA", kArchiveWidth},    {false, "nL", 0},
        {false, "nFA", kArchiveWidth},   {false, "nAL", kArchiveWidth},   {false, "nFL", 0},
        {false, "nFAL", kArchiveWidth},  {false, "<save>nS.png", kSaveWidth},
    };
    for (const bool debug : {false, true}) {
        ASSERT_TRUE(Start(debug));
        for (const SCase& c : cases) {
            if (c.debug != debug) continue;
            const std::string what = std::string(c.name) + (debug ? " in debug mode" : "");
            EXPECT_EQ(manager->IsExist(c.name), c.width != 0) << what;
            int32_t width = -1, height = -1;
            EXPECT_EQ(manager->GetCGSize(c.name, width, height), c.width != 0) << what;
            EXPECT_EQ(width, c.width != 0 ? c.width : -1) << what;
            const CInterfacePtr<ISurface> surface = manager->LoadCG(c.name);
            EXPECT_EQ(surface.IsValid() ? surface->GetWidth() : 0, c.width) << what;
        }
    }
}

// A save-folder picture is read again once its file changed, as the game
// writes it again; the bytes read before give the picture they gave while
// anything holds it, so a state naming it from many parts or loop frames
// reads and decodes it once.
TEST_F(CGManagerLookupTest, SaveNamesAreReadAfreshAndMissingOnesStillGetDescribed) {
    WriteLookupGame();
    ASSERT_TRUE(Start(false));
    const CInterfacePtr<ISurface> first = manager->LoadCG("<save>nS.png");
    ASSERT_TRUE(first.IsValid());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(manager->LoadCG("<save>nS.png"), first);
    WriteSaveCG("nS.png", PatternPNG(kSaveWidth + 2, 4, 5));
    const CInterfacePtr<ISurface> second = manager->LoadCG("<save>nS.png");
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetWidth(), kSaveWidth + 2);
    EXPECT_EQ(first->GetWidth(), kSaveWidth);
    EXPECT_EQ(manager->LoadCG("<save>nS.png"), second);
    // The file is missing, so the description goes on with the whole name,
    // which no other place has.
    EXPECT_FALSE(manager->GetCGInfo("<save>nA").IsValid());
    EXPECT_FALSE(manager->IsExist("<save>nA"));
}

// A save picture that does not decode fails at once until its file
// changes, however a saved state spells it: each spelling read, decoded and
// told it again, and kept one more failure.
TEST_F(CGManagerLookupTest, ABrokenSavePictureFailsOnceWhateverItsSpelling) {
    WriteLookupGame();
    dir.WriteFile("SaveData/broken.png", std::string(64, 'x'));
    ASSERT_TRUE(Start(false));
    log.texts.clear();
    const char* spellings[] = {"<save>broken.png", "<save>./broken.png", "<save>.//broken.png",
                               "<save>././broken.png", "<save>././/broken.png"};
    for (const char* name : spellings)
        for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(manager->LoadCG(name).IsValid()) << name;
    EXPECT_EQ(log.texts.size(), 1u);
}

// A save thumbnail the game writes again at another size is described at
// the size it has now, as a load of it gives; asked again unchanged, its
// record is the one read before.
TEST_F(CGManagerLookupTest, ASavePicturesRecordFollowsItsFile) {
    WriteLookupGame();
    ASSERT_TRUE(Start(false));
    struct SStep {
        int32_t width, height;
    };
    const SStep steps[] = {{kSaveWidth, 4}, {kSaveWidth + 2, 6}, {kSaveWidth, 4}, {kSaveWidth + 5, 3}};
    for (const SStep& step : steps) {
        const std::string what = std::to_string(step.width) + " x " + std::to_string(step.height);
        WriteSaveCG("nS.png", PatternPNG(step.width, step.height, 4));
        const CInterfacePtr<ICGInfo> record = manager->GetCGInfo("<save>nS.png");
        ASSERT_TRUE(record.IsValid()) << what;
        EXPECT_EQ(record->GetWidth(), step.width) << what;
        EXPECT_EQ(record->GetHeight(), step.height) << what;
        EXPECT_EQ(manager->GetCGInfo("<save>nS.png"), record) << what;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(manager->GetCGSize("<save>nS.png", width, height)) << what;
        EXPECT_EQ(width, step.width) << what;
        EXPECT_EQ(height, step.height) << what;
        const CInterfacePtr<ISurface> surface = manager->LoadCG("<save>nS.png");
        ASSERT_TRUE(surface.IsValid()) << what;
        EXPECT_EQ(surface->GetWidth(), step.width) << what;
    }
    // Gone, it is described no more.
    ASSERT_TRUE(std::filesystem::remove(dir.Native("SaveData/nS.png")));
    EXPECT_FALSE(manager->GetCGInfo("<save>nS.png").IsValid());
}

// A loose JPEG whose markers lead to no frame header has no size; asked
// again, by any spelling, it is not walked again until its file changes.
TEST_F(CGManagerTest, ALooseJPEGWithoutAFrameIsWalkedOnceUntilItChanges) {
    PictureBytes noFrame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                            0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    for (int i = 0; i < 64; ++i) noFrame.insert(noFrame.end(), {0xFF, 0xFE, 0x00, 0x02});
    const PictureBytes framed = cgtools::WriteJPEG(cgtools::MakeGradient(40, 24));
    struct SCase {
        const char* name;
        const char* spelling;  // another name of the same file
        const char* file;      // below the game folder
        bool again;            // written back without its frame, asked again
    };
    const SCase cases[] = {
        {"walk", "walk.jpg", "DebugData/01_First/CG/walk.jpg", false},
        {"<save>walk.jpg", "<save>WALK.JPG", "SaveData/walk.jpg", true},
    };
    for (const SCase& c : cases) {
        dir.WriteFile(c.file, std::string(noFrame.begin(), noFrame.end()));
        ASSERT_TRUE(Start(true));
        int32_t width = 0, height = 0;
        for (const char* name : {c.name, c.name, c.spelling, c.name})
            EXPECT_FALSE(manager->GetCGSize(name, width, height)) << name;
        EXPECT_EQ(manager->GetJPEGWalks(), 1u) << c.name;
        dir.WriteFile(c.file, std::string(framed.begin(), framed.end()));
        ASSERT_TRUE(manager->GetCGSize(c.name, width, height)) << c.name;
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 24);
        if (!c.again) continue;
        dir.WriteFile(c.file, std::string(noFrame.begin(), noFrame.end()));
        EXPECT_FALSE(manager->GetCGSize(c.name, width, height)) << c.name;
        EXPECT_FALSE(manager->GetCGSize(c.spelling, width, height)) << c.name;
        EXPECT_EQ(manager->GetJPEGWalks(), 3u) << c.name;
    }
}

TEST_F(CGManagerTest, CacheHitsReturnTheSameSurfaceAndRecord) {
    WriteDebugCG("01_First", "loose.png", PatternPNG(6, 5, 1));
    WriteArchive({{"packed.png", PatternPNG(7, 5, 2)}});
    ASSERT_TRUE(Start(true));
    for (const char* name : {"loose", "packed"}) {
        const CInterfacePtr<ISurface> surface = manager->LoadCG(name);
        ASSERT_TRUE(surface.IsValid()) << name;
        EXPECT_EQ(manager->LoadCG(name), surface) << name;
        const CInterfacePtr<ICGInfo> record = manager->GetCGInfo(name);
        ASSERT_TRUE(record.IsValid());
        EXPECT_EQ(record->GetWidth(), surface->GetWidth());
        EXPECT_EQ(manager->GetCGInfo(name), record);
    }
    // Files are not touched again: the loose file can go.
    dir.WriteFile("DebugData/01_First/CG/loose.png", "");
    EXPECT_EQ(manager->LoadCG("loose")->GetWidth(), 6);
}

TEST_F(CGManagerTest, ArchiveOnlyJPEGsAreDescribedOnceLoaded) {
    const PictureBytes jpeg = cgtools::WriteJPEG(cgtools::MakeGradient(40, 24));
    WriteArchive({{"photo.jpg", jpeg}});
    WriteDebugCG("02_Last", "loosephoto.jpg", jpeg);
    ASSERT_TRUE(Start(true));
    EXPECT_TRUE(manager->IsExist("photo"));
    EXPECT_FALSE(manager->GetCGInfo("photo").IsValid());
    int32_t width = 0, height = 0;
    EXPECT_FALSE(manager->GetCGSize("photo", width, height));
    ASSERT_TRUE(manager->LoadCG("photo").IsValid());
    ASSERT_TRUE(manager->GetCGSize("photo", width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 24);
    // A loose JPEG is measured from its markers without decoding it.
    ASSERT_TRUE(manager->GetCGSize("loosephoto", width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 24);
    // A first segment that runs past the end has no size.
    PictureBytes broken(jpeg.begin(), jpeg.begin() + 6);
    broken[4] = 0x7F;
    WriteDebugCG("02_Last", "brokenphoto.jpg", broken);
    ASSERT_TRUE(Start(true));
    EXPECT_FALSE(manager->GetCGSize("brokenphoto", width, height));
}

PictureBytes LongHeadPCF(cgtools::SPCFSpec spec) {
    spec.headPadding = 1100;
    return cgtools::WritePCF(spec);
}

// A grey PNG one row taller than a picture may be.
PictureBytes TallGreyPNG() {
    cgtools::SPNGOptions grey;
    grey.colourType = 0;
    return cgtools::WritePNG(std::vector<uint8_t>(size_t(4096) * 4097, 0x80), 4096, 4097, grey);
}

// A padded CG whose canvas, shown without its margins, is one row taller
// than a picture may be.
PictureBytes WideCanvasPCF() {
    cgtools::SPCFSpec wideCanvas;
    wideCanvas.width = 4096;
    wideCanvas.height = 4097;
    wideCanvas.name = "widecanvas";
    wideCanvas.picture = PatternPNG(8, 8, 6);
    return cgtools::WritePCF(wideCanvas);
}

TEST_F(CGManagerTest, PicturesAndCutsTooLargeAreRefusedWithOneLineNamingThemAndTheRestLoad) {
    cgtools::SCCRSpec wideCut;
    wideCut.width = 41;
    wideCut.height = 30;
    wideCut.sourceName = "small";
    cgtools::SDCFSpec manyFlags;
    manyFlags.width = 32;
    manyFlags.height = 32;
    manyFlags.baseName = "small";
    manyFlags.flags.assign(4, 1);
    manyFlags.flagCount = 0x7FFFFFFF;
    manyFlags.picture = PatternPNG(32, 32, 5);
    WriteArchive({{"small.png", PatternPNG(40, 30, 4)},
                  {"widecanvas", WideCanvasPCF()},
                  {"manyflags", cgtools::WriteDCF(manyFlags)},
                  {"tall.png", TallGreyPNG()},
                  {"widecut", cgtools::WriteCCR(wideCut)},
                  {"scans.jpg", cgtools::WriteProgressiveJPEG(cgtools::MakeGradient(40, 30), decodecg::kMaxJPEGScans + 1)},
                  {"lastscan.jpg", cgtools::WriteProgressiveJPEG(cgtools::MakeGradient(40, 30), decodecg::kMaxJPEGScans)}});
    ASSERT_TRUE(Start(false));
    log.texts.clear();
    EXPECT_FALSE(manager->LoadCG("tall").IsValid());
    EXPECT_FALSE(manager->LoadCG("widecut").IsValid());
    EXPECT_FALSE(manager->LoadCG("scans").IsValid());
    EXPECT_FALSE(manager->LoadCG("manyflags").IsValid());
    EXPECT_FALSE(manager->LoadCG("widecanvas").IsValid());
    ASSERT_EQ(log.texts.size(), 5u);
    EXPECT_EQ(log.texts[0],
              testsupport::Cp("CG【tall】の画像が大きすぎるため（4096 x 4097、上限 16777216 画素）、読み込みません\n"));
    EXPECT_EQ(log.texts[1],
              testsupport::Cp("CG【widecut】の切り抜き（41 x 30）が元のCG【small】（40 x 30）より大きいため、読み込みません\n"));
    EXPECT_EQ(log.texts[2], testsupport::Cp("CG【scans】のスキャンが多すぎるため（33、上限 32）、読み込みません\n"));
    EXPECT_EQ(log.texts[3],
              testsupport::Cp("CG【manyflags】の差分フラグの数（2147483647）がその後のバイト数（4）を超えるため、読み込みません\n"));
    EXPECT_EQ(log.texts[4],
              testsupport::Cp("CG【widecanvas】の画面が大きすぎるため（4096 x 4097、上限 16777216 画素）、読み込みません\n"));
    EXPECT_TRUE(manager->LoadCG("small").IsValid());
    EXPECT_TRUE(manager->LoadCG("lastscan").IsValid());
    EXPECT_EQ(log.texts.size(), 5u);
}

// A difference CG over the base of that name whose own picture is given.
PictureBytes DifferenceOver(const std::string& base, PictureBytes picture) {
    cgtools::SDCFSpec dcf;
    dcf.width = 32;
    dcf.height = 32;
    dcf.baseName = base;
    dcf.flags = {1, 0, 0, 1};
    dcf.picture = std::move(picture);
    return cgtools::WriteDCF(dcf);
}

// A picture its own bytes refuse, from its header or once decoded (a PNG
// read to its last row whose end chunk is missing; a difference CG's own
// such picture, once its base loaded), is refused again from them without
// a decode: asked a hundred times under each of two names over its one
// entry, it is told once. A later archive file replacing the name is read,
// as a save-folder file written again is, and a difference CG whose base
// failed loads once the base does.
TEST_F(CGManagerTest, APictureItsBytesRefuseIsReadOnceForEveryAskAndNameAndToldOnce) {
    PictureBytes cut = PatternPNG(64, 64, 7);
    cut.resize(cut.size() - 12);  // the IEND chunk
    PictureBytes cutDifference = PatternPNG(32, 32, 5);
    cutDifference.resize(cutDifference.size() - 12);
    struct SCase {
        const char* name;
        PictureBytes bytes;
        const char* line;
    };
    const SCase cases[] = {
        {"cut", cut, "CG【cut】はQPK文件【codeCG.qpk】のデータから読み込めないため、同じデータは読み直しません\n"},
        {"tall", TallGreyPNG(), "CG【tall】の画像が大きすぎるため（4096 x 4097、上限 16777216 画素）、読み込みません\n"},
        {"widecanvas", WideCanvasPCF(), "CG【widecanvas】の画面が大きすぎるため（4096 x 4097、上限 16777216 画素）、読み込みません\n"},
        {"cutdiff", DifferenceOver("base", cutDifference),
         "CG【cutdiff】はQPK文件【codeCG.qpk】のデータから読み込めないため、同じデータは読み直しません\n"},
    };
    qpktools::CQPKWriter writer;
    uint32_t offset = 0;
    for (const SCase& c : cases) {
        writer.Add(c.name, std::string(c.bytes.begin(), c.bytes.end()));
        qpktools::SQPKEntrySpec& alias = writer.Add(std::string(c.name) + "2", "");
        alias.offsetOverride = offset;
        alias.sizeOverride = uint32_t(c.bytes.size());
        offset += uint32_t(c.bytes.size());
    }
    const PictureBytes base = PatternPNG(32, 32, 4);
    writer.Add("base.png", std::string(base.begin(), base.end()));
    const PictureBytes lateDifference = DifferenceOver("late", PatternPNG(32, 32, 5));
    writer.Add("latediff", std::string(lateDifference.begin(), lateDifference.end()));
    ASSERT_TRUE(writer.WriteFile(dir.Native("codeCG.qpk")));
    WriteSaveCG("cut.png", cut);
    ASSERT_TRUE(Start(false));
    log.texts.clear();
    for (const SCase& c : cases) {
        for (int i = 0; i < 100; ++i) {
            ASSERT_FALSE(manager->LoadCG(c.name).IsValid()) << c.name;
            ASSERT_FALSE(manager->LoadCG(std::string(c.name) + "2").IsValid()) << c.name;
        }
        ASSERT_EQ(log.texts.size(), 1u) << c.name;
        EXPECT_EQ(log.texts[0], testsupport::Cp(c.line));
        log.texts.clear();
    }
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(manager->LoadCG("latediff").IsValid());
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(manager->LoadCG("<save>cut.png").IsValid());
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], testsupport::Cp("CG【<save>cut.png】は読み込めないため、ファイルが変わるまで読み直しません\n"));

    qpktools::CQPKWriter fix;
    const PictureBytes whole = PatternPNG(64, 64, 7);
    fix.Add("cut", std::string(whole.begin(), whole.end()));
    fix.Add("late.png", std::string(base.begin(), base.end()));
    ASSERT_TRUE(fix.WriteFile(dir.Native("fixCG.qpk")));
    ASSERT_TRUE(qpkfactory::GetQPKFactory()->Open(2, "fixCG.qpk"));
    const CInterfacePtr<ISurface> fixed = manager->LoadCG("cut");
    ASSERT_TRUE(fixed.IsValid());
    EXPECT_EQ(fixed->GetWidth(), 64);
    EXPECT_FALSE(manager->LoadCG("cut2").IsValid());
    EXPECT_TRUE(manager->LoadCG("latediff").IsValid());
    WriteSaveCG("cut.png", PatternPNG(65, 64, 7));
    const CInterfacePtr<ISurface> saved = manager->LoadCG("<save>cut.png");
    ASSERT_TRUE(saved.IsValid());
    EXPECT_EQ(saved->GetWidth(), 65);
}

// A cache budget of one and a half 64 x 64 pictures: showing two of them,
// or one with its canvas copy, pushes the first out while it is shown.
// Asked again at every frame, or by every new part, each gives what it gave
// (pointers compare: a decode makes a new surface) and the copy is made
// once, the picture it was made from kept with it.
TEST_F(CGManagerTest, PicturesAndCopiesStillShownAreNotMadeAgainWhenTheCachePushesThemOut) {
    cgtools::SPCFSpec padded;
    padded.width = padded.height = 128;
    padded.left = padded.top = padded.right = padded.bottom = 32;
    padded.name = "padded";
    padded.picture = PatternPNG(64, 64, 3);
    WriteArchive({{"first.png", PatternPNG(64, 64, 1)},
                  {"second.png", PatternPNG(64, 64, 2)},
                  {"padded", cgtools::WritePCF(padded)}});
    ASSERT_TRUE(Start(false, 3 * 64 * 256 / 2));
    const CInterfacePtr<ISurface> first = manager->LoadCG("first");
    const CInterfacePtr<ISurface> second = manager->LoadCG("second");
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_EQ(manager->LoadCG("first"), first) << frame;
        ASSERT_EQ(manager->LoadCG("second"), second) << frame;
    }

    int made = 0;
    const auto make = [&made] {
        ++made;
        return CInterfacePtr<ISurface>(surfacefactory::GetSurfaceFactory()->CreateSurface(128, 128, 32));
    };
    std::vector<CInterfacePtr<ISurface>> parts;
    for (int part = 0; part < 10; ++part) {
        // As a part showing the CG without its margins: the picture, then
        // the canvas every such part shares; the part keeps the canvas only.
        {
            const CInterfacePtr<ISurface> loaded = manager->LoadCG("padded");
            ASSERT_TRUE(loaded.IsValid()) << part;
            // Not read again: the archive opened after the first part, whose
            // picture is lower, is not seen while the canvas is shown.
            EXPECT_EQ(loaded->GetHeight(), 64) << part;
            parts.push_back(manager->LoadCGCopy("padded", cgmanager::ECGCopy::Canvas, loaded.Get(), 128, 128, make));
        }
        if (part == 0) {
            qpktools::CQPKWriter later;
            padded.picture = PatternPNG(64, 48, 3);
            const PictureBytes bytes = cgtools::WritePCF(padded);
            later.Add("padded", std::string(bytes.begin(), bytes.end()));
            ASSERT_TRUE(later.WriteFile(dir.Native("laterCG.qpk")));
            ASSERT_TRUE(qpkfactory::GetQPKFactory()->Open(2, "laterCG.qpk"));
        }
        ASSERT_EQ(parts.back(), parts.front()) << part;
        // The pair, the canvas and the picture it keeps, once each.
        EXPECT_EQ(cgmanager::LedgerOf(parts.back().Get())->GetHeld(), uint64_t{3 * 64 * 256 + 128 * 512}) << part;
    }
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(log.texts.empty());
}

// A refused picture or cut asked for again is told once, not at each ask: a
// script or a part asking at every frame wrote a line at every frame.
TEST_F(CGManagerTest, ARefusalAskedForAgainIsToldOnceForEachName) {
    cgtools::SCCRSpec wideCut;
    wideCut.width = 41;
    wideCut.height = 30;
    wideCut.sourceName = "small";
    cgtools::SCCRSpec tallCut = wideCut;
    tallCut.width = 40;
    tallCut.height = 31;
    WriteArchive({{"small.png", PatternPNG(40, 30, 4)},
                  {"widecut", cgtools::WriteCCR(wideCut)},
                  {"tallcut", cgtools::WriteCCR(tallCut)},
                  {"widecanvas", WideCanvasPCF()}});
    ASSERT_TRUE(Start(false));
    log.texts.clear();
    for (const char* name : {"widecut", "tallcut", "widecanvas"}) {
        for (int frame = 0; frame < 20; ++frame) ASSERT_FALSE(manager->LoadCG(name).IsValid()) << name;
        ASSERT_EQ(log.texts.size(), 1u) << name;
        EXPECT_NE(log.texts[0].find(name), std::string::npos) << log.texts[0];
        log.texts.clear();
    }
    // A caller telling of a name that did not load tells it once, and again
    // once it loaded and failed after.
    EXPECT_FALSE(manager->LoadCG("missing").IsValid());
    EXPECT_TRUE(manager->IsFirstLoadFailure("missing"));
    EXPECT_FALSE(manager->LoadCG("missing").IsValid());
    EXPECT_FALSE(manager->IsFirstLoadFailure("missing"));
    EXPECT_TRUE(manager->IsFirstLoadFailure("widecut"));
    qpktools::CQPKWriter later;
    const PictureBytes found = PatternPNG(8, 8, 1);
    later.Add("missing", std::string(found.begin(), found.end()));
    ASSERT_TRUE(later.WriteFile(dir.Native("laterCG.qpk")));
    ASSERT_TRUE(qpkfactory::GetQPKFactory()->Open(2, "laterCG.qpk"));
    EXPECT_TRUE(manager->LoadCG("missing").IsValid());
    EXPECT_TRUE(manager->IsFirstLoadFailure("missing"));
}

// Distinct missing names a saved state holds are remembered up to a bound:
// past it the oldest is told again, and the record does not grow with each
// state loaded.
TEST_F(CGManagerTest, MissingNamesToldAreHeldToTheLatest) {
    WriteArchive({{"small.png", PatternPNG(4, 4, 4)}});
    ASSERT_TRUE(Start(false));
    const auto name = [](size_t i) { return "missing" + std::to_string(i); };
    const size_t most = common::CToldLines::kMostNames;
    for (size_t i = 0; i <= most; ++i) ASSERT_TRUE(manager->IsFirstLoadFailure(name(i))) << i;
    EXPECT_FALSE(manager->IsFirstLoadFailure(name(most)));
    EXPECT_TRUE(manager->IsFirstLoadFailure(name(0)));
}

// The game's CG archive seen through a stand-in that counts the loads of
// whole entries asked of it, telling each to a hook first when it has one.
class CLoadCountingArchive final : public qpktools::CArchiveStandIn {
public:
    explicit CLoadCountingArchive(const CInterfacePtr<IQPKFile>& real) : m_real(real) {}
    IMemory* LoadEx(const char* name, uint32_t limit) override { return m_real->LoadEx(name, limit); }
    IMemory* Load(const char* name) override {
        if (beforeLoad) beforeLoad(name);
        ++loads;
        return m_real->Load(name);
    }
    bool Exists(const char* name) override { return m_real->Exists(name); }
    std::string GetEntryFile(const char* name) override { return m_real->GetEntryFile(name); }

    int loads = 0;
    std::function<void(const std::string&)> beforeLoad;

private:
    CInterfacePtr<IQPKFile> m_real;
};

// A saved state names its pictures as it likes, and the archive finds an
// entry whatever the case of the name's letters, with '/' for a backslash
// and with any extension: every spelling shares the one decode, its one
// charge to the archive's ledger, its copies, and a refusal is told once.
TEST_F(CGManagerTest, AnArchivePictureIsReadOnceHoweverItsNameIsSpelled) {
    PictureBytes cut = PatternPNG(16, 16, 7);
    cut.resize(cut.size() - 12);  // the IEND chunk
    cgtools::SCCRSpec wideCut;
    wideCut.width = 9;
    wideCut.height = 8;
    wideCut.sourceName = "bg\\sky";
    WriteArchive({{"bg\\sky.png", PatternPNG(8, 8, 1)}, {"bg\\broken.png", cut}, {"bg\\widecut", cgtools::WriteCCR(wideCut)}});
    CInterfacePtr<CLoadCountingArchive> archive(new CLoadCountingArchive(qpkfactory::OpenArchive(2, "CG.qpk")));
    manager = std::make_unique<cgmanager::CCGManager>();
    ASSERT_TRUE(manager->Init(CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false));
    log.texts.clear();
    const struct {
        const char* what;
        bool loads;
        int archiveLoads;  // whole entries read for all the asks
        std::vector<std::string> spellings;
    } cases[] = {
        {"picture", true, 1, {"bg\\sky", "BG\\Sky", "bg/sky", "bg\\sky.png", "Bg/SKY.bmp", "bg\\sky.1", "bg\\sky.2"}},
        {"picture its bytes refuse", false, 1, {"bg\\broken", "BG/BROKEN", "bg\\broken.png", "bg\\broken.7"}},
        // A cut-out is read at each ask, as its source may load later, but told
    // once.
        {"cut wider than its source", false, 5, {"bg\\widecut", "BG\\WideCut", "bg/widecut.ccr", "bg\\widecut.x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        archive->loads = 0;
        log.texts.clear();
        const CInterfacePtr<ISurface> first = manager->LoadCG(c.spellings[0]);
        ASSERT_EQ(first.IsValid(), c.loads);
        for (const std::string& name : c.spellings) EXPECT_EQ(manager->LoadCG(name), first) << name;
        EXPECT_EQ(archive->loads, c.archiveLoads);
        EXPECT_EQ(log.texts.size(), c.loads ? 0u : 1u);
        // A caller telling of a spelling that did not load tells it once.
        if (!c.loads)
            for (size_t i = 0; i < c.spellings.size(); ++i)
                EXPECT_EQ(manager->IsFirstLoadFailure(c.spellings[i]), i == 0) << c.spellings[i];
    }
    const CInterfacePtr<ISurface> sky = manager->LoadCG("bg\\sky");
    const std::shared_ptr<cgmanager::CArchivePictureLedger> ledger = cgmanager::LedgerOf(sky.Get());
    ASSERT_TRUE(ledger);
    int made = 0;
    const auto make = [&made] {
        ++made;
        return CInterfacePtr<ISurface>(surfacefactory::GetSurfaceFactory()->CreateSurface(16, 16, 32));
    };
    std::vector<CInterfacePtr<ISurface>> copies;
    for (const char* name : {"bg\\sky", "BG/SKY", "bg\\Sky.png"}) {
        EXPECT_EQ(manager->GetCGInfo(name), manager->GetCGInfo("bg\\sky")) << name;
        copies.push_back(manager->LoadCGCopy(name, cgmanager::ECGCopy::Canvas, sky.Get(), 16, 16, make));
        EXPECT_EQ(copies.back(), copies.front()) << name;
    }
    EXPECT_EQ(made, 1);
    // The picture and its copy, once each.
    EXPECT_EQ(ledger->GetHeld(), uint64_t{8 * 8 * 4 + 16 * 16 * 4});
}

// Names that find different files keep their own pictures: a debug folder
// tells its files apart by case, and a save-folder name finds its file
// only there.
TEST_F(CGManagerLookupTest, NamesThatFindDifferentFilesAreNotMerged) {
    WriteDebugCG("01_First", "Shared.png", PatternPNG(kFirstWidth, 4, 1));
    WriteSaveCG("shared.png", PatternPNG(kSaveWidth, 4, 4));
    WriteArchive({{"shared.png", PatternPNG(kArchiveWidth, 4, 2)}});
    ASSERT_TRUE(Start(true));
    const struct {
        const char* name;
        int32_t width;
    } cases[] = {
        {"shared", kArchiveWidth}, {"Shared", kFirstWidth}, {"SHARED", kArchiveWidth},
        {"<save>shared.png", kSaveWidth}, {"shared", kArchiveWidth}, {"Shared", kFirstWidth},
    };
    for (const auto& c : cases) {
        const CInterfacePtr<ISurface> surface = manager->LoadCG(c.name);
        EXPECT_EQ(surface.IsValid() ? surface->GetWidth() : 0, c.width) << c.name;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(manager->GetCGSize(c.name, width, height)) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
    }
}

TEST_F(CGManagerTest, DescriptionsComposeThroughTheManager) {
    cgtools::SDCFSpec dcf;
    dcf.width = 32;
    dcf.height = 32;
    dcf.baseName = "base";
    dcf.flags = {1, 0, 0, 1};
    dcf.picture = PatternPNG(32, 32, 5);
    cgtools::SPCFSpec pcf;
    pcf.width = 100;
    pcf.height = 100;
    pcf.name = "padded";
    pcf.left = pcf.top = pcf.right = pcf.bottom = 20;
    pcf.picture = PatternPNG(60, 60, 6);
    cgtools::SCCRSpec ccr;
    ccr.x = -10;
    ccr.y = -10;
    ccr.width = 50;
    ccr.height = 50;
    ccr.sourceName = "padded";
    WriteArchive({{"base.png", PatternPNG(32, 32, 4)},
                  {"diff", cgtools::WriteDCF(dcf)},
                  {"padded", cgtools::WritePCF(pcf)},
                  {"cut", cgtools::WriteCCR(ccr)},
                  {"scaled", cgmtest::ScaledCutOut("base")},
                  {"longhead", LongHeadPCF(pcf)}});
    ASSERT_TRUE(Start(false));

    const CInterfacePtr<ISurface> base = manager->LoadCG("base");
    const CInterfacePtr<ISurface> diff = manager->LoadCG("diff");
    ASSERT_TRUE(diff.IsValid());
    EXPECT_EQ(std::memcmp(diff->GetPixelAddress(16, 16), base->GetPixelAddress(16, 16), 4), 0);
    EXPECT_EQ(manager->GetCGInfo("diff")->GetKind(), cgmanager::kCGKindDifference);

    const CInterfacePtr<ISurface> inner = manager->LoadCG("padded");
    const CInterfacePtr<ISurface> cut = manager->LoadCG("cut");
    ASSERT_TRUE(cut.IsValid());
    EXPECT_EQ(std::memcmp(cut->GetPixelAddress(30, 30), inner->GetPixelAddress(0, 0), 4), 0);
    EXPECT_EQ(std::memcmp(cut->GetPixelAddress(49, 49), inner->GetPixelAddress(19, 19), 4), 0);

    // Described from the header alone: 101 x 33 at 150 % and 50 %.
    int32_t width = 0, height = 0;
    ASSERT_TRUE(manager->GetCGSize("scaled", width, height));
    EXPECT_EQ(width, 151);
    EXPECT_EQ(height, 16);

    // A header that ends past the first 1024 bytes: described once loaded.
    EXPECT_FALSE(manager->GetCGInfo("longhead").IsValid());
    ASSERT_TRUE(manager->LoadCG("longhead").IsValid());
    const CInterfacePtr<ICGInfo> longHead = manager->GetCGInfo("longhead");
    ASSERT_TRUE(longHead.IsValid());
    EXPECT_EQ(longHead->GetKind(), cgmanager::kCGKindPadded);
    EXPECT_EQ(longHead->GetWidth(), 100);
}

TEST_F(CGManagerTest, DescriptionsThatLoopBackAreRefused) {
    cgtools::SDCFSpec a;
    a.width = a.height = 16;
    a.flags = {1};
    a.picture = PatternPNG(16, 16, 1);
    cgtools::SDCFSpec b = a;
    cgtools::SDCFSpec self = a;
    a.baseName = "loopB";
    b.baseName = "loopA";
    self.baseName = "self";
    cgtools::SCCRSpec cut;
    cut.width = cut.height = 8;
    cut.sourceName = "cutself";
    WriteArchive({{"loopA", cgtools::WriteDCF(a)},
                  {"loopB", cgtools::WriteDCF(b)},
                  {"self", cgtools::WriteDCF(self)},
                  {"cutself", cgtools::WriteCCR(cut)}});
    ASSERT_TRUE(Start(false));
    for (const char* name : {"loopA", "loopB", "self", "cutself"}) {
        EXPECT_TRUE(manager->IsExist(name)) << name;
        EXPECT_FALSE(manager->LoadCG(name).IsValid()) << name;
        EXPECT_FALSE(manager->LoadCGAsync(name)->GetWidth()) << name;
    }
    WaitForLoads();
}

TEST_F(CGManagerTest, AsynchronousLoadsFillTheirSurfacesAndShareTheCachedOne) {
    WriteArchive({{"async.png", PatternPNG(12, 10, 3)}, {"large.png", PatternPNG(512, 512, 4)}});
    ASSERT_TRUE(Start(false));
    EXPECT_FALSE(cgmanager::IsAnyLoadPending());  // no process-wide manager here
    EXPECT_FALSE(manager->IsAnyLoadPending());
    // Decoding a quarter of a million pixels keeps the worker busy for far
    // longer than the next line takes.
    const CInterfacePtr<ISurface> large = manager->LoadCGAsync("large");
    EXPECT_TRUE(manager->IsAnyLoadPending());
    const CInterfacePtr<ISurface> missing = manager->LoadCGAsync("absent");
    const CInterfacePtr<ISurface> one = manager->LoadCGAsync("async");
    const CInterfacePtr<ISurface> two = manager->LoadCGAsync("async");
    ASSERT_TRUE(one.IsValid() && two.IsValid() && missing.IsValid());
    EXPECT_NE(one, two);
    WaitForLoads();
    EXPECT_EQ(large->GetWidth(), 512);
    const CInterfacePtr<ISurface> cached = manager->LoadCG("async");
    for (ISurface* s : {one.Get(), two.Get()}) {
        EXPECT_EQ(s->GetWidth(), 12);
        EXPECT_EQ(s->GetHeight(), 10);
        EXPECT_EQ(s->GetPitch(), cached->GetPitch());
        EXPECT_EQ(s->GetPixelAddress(3, 2), cached->GetPixelAddress(3, 2));
        EXPECT_TRUE(s->HasPixels());
    }
    // A name found nowhere stays empty for good.
    EXPECT_EQ(missing->GetWidth(), 0);
    EXPECT_EQ(missing->GetHeight(), 0);
    EXPECT_EQ(missing->GetPitch(), 0);
    EXPECT_EQ(missing->GetPixelAddress(0, 0), nullptr);
    EXPECT_FALSE(missing->HasPixels());
}

// A part given one picture after another, or removed while its picture
// waits, lets go of the surface it was given: the worker decodes only the
// pictures whose surfaces someone still holds when their turn comes.
TEST_F(CGManagerTest, AQueuedLoadWhoseSurfaceWasLetGoIsNotDecoded) {
    const struct {
        const char* name;
        bool kept;
    } cases[] = {{"p1", false}, {"p2", true}, {"p3", false}, {"p4", false}, {"p5", true}};
    std::vector<std::pair<std::string, PictureBytes>> members{{"gate.png", PatternPNG(4, 4, 9)}};
    for (const auto& c : cases) members.emplace_back(std::string(c.name) + ".png", PatternPNG(16, 8, 1));
    WriteArchive(members);
    CInterfacePtr<CLoadCountingArchive> archive(new CLoadCountingArchive(qpkfactory::OpenArchive(2, "CG.qpk")));
    testsupport::CGate reading, release;
    std::mutex readLock;
    std::vector<std::string> read;
    archive->beforeLoad = [&](const std::string& name) {
        {
            std::lock_guard lock(readLock);
            read.push_back(name);
        }
        if (name.rfind("gate", 0) != 0) return;
        reading.Open();
        release.WaitOpen(std::chrono::seconds(30));
    };
    manager = std::make_unique<cgmanager::CCGManager>();
    ASSERT_TRUE(manager->Init(CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef), false));
    const CInterfacePtr<ISurface> gate = manager->LoadCGAsync("gate");
    ASSERT_TRUE(reading.WaitOpen(std::chrono::seconds(30)));
    std::vector<CInterfacePtr<ISurface>> kept;
    for (const auto& c : cases) {
        CInterfacePtr<ISurface> surface = manager->LoadCGAsync(c.name);
        ASSERT_TRUE(surface.IsValid()) << c.name;
        if (c.kept) kept.push_back(std::move(surface));
    }
    release.Open();
    WaitForLoads();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].rfind("p2", 0), 0u) << read[1];
    EXPECT_EQ(read[2].rfind("p5", 0), 0u) << read[2];
    for (const CInterfacePtr<ISurface>& s : kept) EXPECT_EQ(s->GetWidth(), 16);
}

TEST_F(CGManagerTest, ResetDropsQueuedLoadsAndTheSurfacesStayUsable) {
    std::vector<std::pair<std::string, PictureBytes>> members;
    for (int i = 0; i < 8; ++i) members.emplace_back("p" + std::to_string(i), PatternPNG(64, 64, uint32_t(i)));
    WriteArchive(members);
    ASSERT_TRUE(Start(false));
    std::vector<CInterfacePtr<ISurface>> surfaces;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 8; ++i) surfaces.push_back(manager->LoadCGAsync("p" + std::to_string(i)));
    // A new start stops the worker first; what was loaded stays loaded, what
    // was dropped stays empty.
    ASSERT_TRUE(Start(false));
    for (const CInterfacePtr<ISurface>& s : surfaces) {
        const int32_t width = s->GetWidth();
        EXPECT_TRUE(width == 0 || width == 64);
        if (width) {
            EXPECT_NE(s->GetPixelAddress(63, 63), nullptr);
        }
    }
    EXPECT_FALSE(manager->IsAnyLoadPending());
    // The worker starts again on demand.
    const CInterfacePtr<ISurface> again = manager->LoadCGAsync("p0");
    WaitForLoads();
    EXPECT_EQ(again->GetWidth(), 64);
}

TEST_F(CGManagerTest, AnUnstartedManagerFindsNothing) {
    WriteArchive({{"x.png", PatternPNG(4, 4, 1)}});
    cgmanager::CCGManager idle;
    int32_t width = 0, height = 0;
    EXPECT_FALSE(idle.LoadCG("x").IsValid());
    EXPECT_FALSE(idle.LoadCGAsync("x").IsValid());
    EXPECT_FALSE(idle.GetCGInfo("x").IsValid());
    EXPECT_FALSE(idle.GetCGSize("x", width, height));
    // Without a decoder front the start fails.
    decodecg::DestroyDecodeCG();
    EXPECT_FALSE(Start(false));
    EXPECT_FALSE(manager->LoadCG("x").IsValid());
}

}  // namespace
