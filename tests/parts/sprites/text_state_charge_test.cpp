// What a text record charges a GUI state load for the characters it draws,
// counted the same by the writer: within the writer's figure the record
// loads and lays its text out; one byte short it is refused with a line,
// and no character is drawn past the limit. A run is charged too, one of
// line feeds that draws nothing as well.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cg/text/text_surface_cache.h"
#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/text_line_sprite.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "text_fixture.h"
#include "tools/fnl/fnl_writer.h"

namespace spritestest {
namespace {

using partsengine::CStateChargeScope;
using partsengine::CTextSprite;

constexpr int32_t kChargedRecordVersion = 48;

// The distinct characters drawn.
std::set<std::string> g_chargeDrawn;

common::CInterfacePtr<ISurface> CountedCharSurface(const std::string& c, const textsurface::CTextSurfaceProperty& p) {
    g_chargeDrawn.insert(c);
    return textsurface::CreateTextSurface(c, p);
}

// That many distinct two-byte characters (kanji of the first rows).
std::string DistinctCharacters(int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += char(0x88 + i / 94);
        text += char(0x9F + i % 94);
    }
    return text;
}

class TextStateCharge : public CTextFixture {
protected:
    void SetUp() override {
        CTextFixture::SetUp();
        partsengine::SetCharSurfaceSource(CountedCharSurface);
    }
    void TearDown() override {
        partsengine::SetCharSurfaceSource(nullptr);
        CTextFixture::TearDown();
    }
};

struct SChargedText {
    const char* what;
    std::string text;
    int32_t size;
    float weight;
    int32_t charSpace;
    bool highlighted;
    // What one distinct character's picture is charged, and what the
    // charge must cover at least beside each character's own.
    int64_t picture;
    int64_t least;
    int32_t fontType = 0;
};

TEST_F(TextStateCharge, ARecordLoadsWithinItsChargeAndIsRefusedOneByteShort) {
    // A pack whose only size is the largest a small character may be drawn
    // from (256 samples, 64 pixels), its glyphs as wide as they may be.
    testsupport::CTempDir dir;
    ASSERT_TRUE(fnltools::WriteFontPackFile(fnltools::WidestGlyphPack(), dir.Native("codeFont.fnl")));
    textsurface::GetTextSurfaceCache()->SetFontPackPath(dir.Internal("codeFont.fnl"));
    constexpr int32_t kPackFont = textsurface::kFirstPackFontType;
    const auto picture = [](int32_t size, float weight, int32_t fontType = 0) {
        textsurface::CTextSurfaceProperty p;
        p.SetFontType(fontType);
        p.SetSize(size);
        p.SetBoldWeight(weight);
        p.SetEdgeWeight(weight);
        return partsengine::TextPictureCharge(p);
    };
    const std::string dash = testsupport::Cp("―");
    std::string dashes;
    for (int32_t i = 0; i < 40; ++i) dashes += dash;
    const int64_t highlightCell = int64_t(Cell(128) + 4000) * Cell(128);
    // The weights' masks take time in proportion to their margin.
    textsurface::CTextSurfaceProperty heavy;
    heavy.SetSize(256);
    heavy.SetBoldWeight(32.0f);
    const int64_t heavyCell = heavy.GetCellSize();
    ASSERT_EQ(heavyCell, 256 + 2 * 32);
    const SChargedText kCases[] = {
        {"distinct characters at the largest size", DistinctCharacters(12), 256, 0.0f, 0, false,
         picture(256, 0.0f), 12 * 256 * 256 * partsengine::kTextChargePerPixel},
        {"the largest size and weights", DistinctCharacters(4), 256, 32.0f, 0, false, picture(256, 32.0f),
         4 * heavyCell * heavyCell * (partsengine::kTextChargePerPixel + 32)},
        {"one character many times", std::string(3000, 'a'), 16, 0.0f, 0, false, picture(16, 0.0f),
         picture(16, 0.0f)},
        {"highlighted and widely spaced", std::string(40, 'a'), 128, 0.0f, 4000, true, picture(128, 0.0f),
         40 * partsengine::kTextHighlightChargePerPixel * highlightCell},
        {"a joined dash", dashes, 64, 0.0f, 0, false, picture(64, 0.0f), 41 * 64 * 64 * partsengine::kTextChargePerPixel},
        // Small characters the pack draws at 64 pixels before it scales
        // them: charged for that size's cell, and more with an edge.
        {"small characters from the pack's largest size", std::string(4, 'A'), 1, 0.0f, 0, false,
         picture(1, 0.0f, kPackFont), 64 * 64 * partsengine::kTextDrawnChargePerPixel, kPackFont},
        {"small characters from the pack's largest size with an edge", std::string(4, 'A'), 1, 32.0f, 0, false,
         picture(1, 32.0f, kPackFont), 128 * 128 * partsengine::kTextDrawnChargePerPixel * 5, kPackFont},
        // Runs that draw nothing, each line feed one.
        {"line feeds", std::string(3000, '\n'), 16, 0.0f, 0, false, picture(16, 0.0f),
         3000 * partsengine::kTextRunCharge},
    };
    for (const SChargedText& c : kCases) {
        SCOPED_TRACE(c.what);
        const common::CInterfacePtr<CTextSprite> writer(new CTextSprite);
        textsurface::CTextSurfaceProperty property;
        property.SetFontType(c.fontType);
        property.SetSize(c.size);
        property.SetBoldWeight(c.weight);
        property.SetEdgeWeight(c.weight);
        writer->SetTextProperty(property);
        writer->SetCharSpace(c.charSpace);
        writer->SetText(c.text);
        if (c.highlighted) {
            ASSERT_TRUE(writer->AddHighlight(0, 1 << 20, 200, 0, 0));
        }
        fileimage::CFileImageMaker record;
        int64_t charge = 0;
        {
            const CStateChargeScope counting;
            ASSERT_TRUE(writer->Save(record));
            charge = counting.Total();
        }
        const int64_t characters = partsengine::CountCharacters(c.text);
        EXPECT_GE(charge, characters * partsengine::kTextCharCharge + c.least);
        TakeLog();
        for (const int64_t limit : {charge, charge - 1, charge / 2}) {
            SCOPED_TRACE(limit);
            g_chargeDrawn.clear();
            const common::CInterfacePtr<CTextSprite> loaded(new CTextSprite);
            fileimage::CFileImageAnalyser reader(record.GetData(), record.GetSize());
            const CStateChargeScope scope(limit);
            const bool fits = limit == charge;
            EXPECT_EQ(loaded->Load(kChargedRecordVersion, reader, false), fits);
            EXPECT_EQ(loaded->HasSprite(), fits);
            const std::string logged = TakeLog();
            if (fits) {
                EXPECT_EQ(logged, "");
                continue;
            }
            EXPECT_NE(logged.find("text sprite record: " + std::to_string(characters) + " characters refused"),
                      std::string::npos)
                << logged;
            // The characters, then each picture, are charged before it is drawn.
            if (!g_chargeDrawn.empty()) {
                EXPECT_LE(characters * partsengine::kTextCharCharge + int64_t(g_chargeDrawn.size()) * c.picture, limit)
                    << g_chargeDrawn.size() << " drawn";
            }
        }
    }
}

// A text laid out outside any load (a script's, or one a property change
// lays out again) is held to what a load may make at most: one character
// past it and the part shows nothing, says so and keeps its text. Inside a
// load the load's own charge decides.
TEST_F(TextStateCharge, ATextLaidOutOutsideALoadIsHeldToWhatALoadMayMake) {
    textsurface::CTextSurfaceProperty property;
    property.SetSize(16);
    const int64_t most = int64_t(common::kLoadCostFloor);
    const int64_t fitting =
        (most - partsengine::kTextRunCharge - partsengine::TextPictureCharge(property)) / partsengine::kTextCharCharge;
    const struct {
        const char* what;
        int64_t characters;
        int64_t loadLimit;  // 0: no load under way
        bool shown;
    } kCases[] = {
        {"at the bound", fitting, 0, true},
        {"one character past it", fitting + 1, 0, false},
        {"past it inside a load that allows it", fitting + 1, 2 * most, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string text(size_t(c.characters), 'a');
        const common::CInterfacePtr<CTextSprite> part(new CTextSprite);
        part->SetTextProperty(property);
        TakeLog();
        if (c.loadLimit > 0) {
            const CStateChargeScope load(c.loadLimit);
            part->SetText(text);
            EXPECT_GT(load.Total(), most);
        } else {
            part->SetText(text);
        }
        EXPECT_EQ(part->HasSprite(), c.shown);
        EXPECT_EQ(part->GetText(), text);
        const std::string logged = TakeLog();
        EXPECT_EQ(logged.find("text sprite: " + std::to_string(c.characters) + " characters not shown") !=
                      std::string::npos,
                  !c.shown)
            << logged;
    }
}

// A text a script grows by appends, each laying out only what it changes,
// is held to the bound a text set at once is held to: the runs it keeps
// count as a whole layout counts them, and so does a line the append
// lengthens, with only its new characters made.
TEST_F(TextStateCharge, ATextGrownByAppendsIsHeldToTheBoundOfTheTextSetAtOnce) {
    textsurface::CTextSurfaceProperty property;
    property.SetSize(16);
    const int64_t most = int64_t(common::kLoadCostFloor);
    const int64_t picture = partsengine::TextPictureCharge(property);
    // A run of letters, a line feed and a run of one letter; or one run of
    // letters and the other letter.
    const int64_t fitting =
        (most - 3 * partsengine::kTextRunCharge - 2 * picture - partsengine::kTextCharCharge) /
        partsengine::kTextCharCharge;
    const int64_t fittingLine =
        (most - partsengine::kTextRunCharge - 2 * picture - partsengine::kTextCharCharge) /
        partsengine::kTextCharCharge;
    const struct {
        const char* what;
        int64_t letters;
        const char* afterLetters;
        bool shown;
    } kCases[] = {
        {"at the bound", fitting, "\n", true},
        {"one character past it", fitting + 1, "\n", false},
        {"a line lengthened to the bound", fittingLine, "", true},
        {"a line lengthened one character past it", fittingLine + 1, "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string first = std::string(size_t(c.letters), 'a') + c.afterLetters;
        const common::CInterfacePtr<CTextSprite> once(new CTextSprite);
        once->SetTextProperty(property);
        once->SetText(first + "b");
        EXPECT_EQ(once->HasSprite(), c.shown);
        const common::CInterfacePtr<CTextSprite> grown(new CTextSprite);
        grown->SetTextProperty(property);
        grown->AppendText(first);
        ASSERT_TRUE(grown->HasSprite());
        TakeLog();
        grown->AppendText("b");
        EXPECT_EQ(grown->HasSprite(), c.shown);
        EXPECT_EQ(grown->GetText(), first + "b");
        const std::string logged = TakeLog();
        EXPECT_EQ(logged.find("text sprite: " + std::to_string(c.letters + 1) + " characters not shown") !=
                      std::string::npos,
                  !c.shown)
            << logged;
    }
}

}  // namespace
}  // namespace spritestest
