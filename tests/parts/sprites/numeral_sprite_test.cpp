// The numeral sprite over generated per-digit CGs, a strip CG and the font:
// digit codes (padding, commas, minus, the extremes), hidden padding, strip
// cuts, spacing, the save record, EX definition and dump.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/draw_state.h"
#include "parts/sprites/numeral_sprite.h"
#include "support/fake_main_system.h"
#include "text_fixture.h"
#include "tools/parts/text_record_writer.h"

namespace spritestest {
namespace {

using partsengine::CNumeralSprite;
using testsupport::Cp;
using Codes = std::vector<int32_t>;

// Glyph c of the generated CGs is 10 + c pixels wide and 20 high, red c * 20.
int32_t GlyphWidth(int32_t code) { return 10 + code; }

// Each test drives one numeral sprite through its setters or a loader, then checks the digit
// codes, the digit objects built from them, and the resulting widths, pixels or text. Codes 0 to 9
// are digits, 10 is the minus and 11 the comma. Every generated glyph has its own width and red
// value, so a wrong glyph or a misplaced cut shows up as a wrong number. SetUp must have started
// the CGs before a test names one, and settings stay on the sprite between steps of the same test.
class NumeralSpriteTest : public CTextFixture {
protected:
    void SetUp() override {
        CTextFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before going on to use the fixture.
        if (HasFatalFailure()) return;
        std::vector<std::pair<std::string, Bytes>> cgs;
        int32_t stripWidth = 0;
        for (int32_t c = 0; c < 12; ++c) {
            // Twelve CGs, num0 to num11, which the name "num%d" reaches by digit code. The largest
            // red is 11 * 20 = 220, so the byte never overflows.
            cgs.emplace_back("num" + std::to_string(c) + ".png",
                             cgtools::WritePNG(Solid(GlyphWidth(c), 20, {uint8_t(c * 20), 100, 50, 255})));
            stripWidth += GlyphWidth(c);
        }
        // All twelve glyphs side by side in code order, 10 + 11 + ... + 21 = 186 pixels wide.
        cgs.emplace_back("strip.png", cgtools::WritePNG(MakePixels(stripWidth, 20, [](int32_t x, int32_t) {
                             int32_t code = 0;
                             // Walks right until x falls inside a glyph. For x = 10 the first
                             // glyph ends at 10, so left becomes 10 and code 1. The body runs
                             // before ++code and so adds the width of the glyph being passed.
                             for (int32_t left = 0; x >= left + GlyphWidth(code); ++code) left += GlyphWidth(code);
                             return std::array<uint8_t, 4>{uint8_t(code * 20), 200, 0, 255};
                         })));
        StartCGs(cgs);
    }
    void TearDown() override {
        // The fixture's members outlive TearDown, so the sprite is let go by hand while the base
        // fixture is still up.
        numeral.Reset();
        CTextFixture::TearDown();
    }

    static std::vector<int32_t> Widths() {
        std::vector<int32_t> widths;
        for (int32_t c = 0; c < 12; ++c) widths.push_back(GlyphWidth(c));
        return widths;
    }
    CNumeralSprite& N() { return *numeral.Get(); }
    // The reader works on the caller's bytes, so they must last through the call; a temporary
    // passed as the argument does.
    bool LoadRecord(const std::vector<uint8_t>& bytes, int32_t version) {
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        return N().Load(version, reader, false);
    }

    // gtest builds a new fixture object for each test, so no setting leaks from one test to
    // another.
    common::CInterfacePtr<CNumeralSprite> numeral{new CNumeralSprite};
};

TEST_F(NumeralSpriteTest, DigitCodes) {
    struct Case {
        int32_t value;
        // The least number of digits. Neither the minus nor commas count towards it: -5 with 3
        // gives 10, 0, 0, 5.
        int32_t digits;
        bool comma;
        Codes codes;
    };
    // Commas are grouped from the right after padding, so 5 padded to six digits becomes 000,005.
    // INT32_MIN is here because its magnitude does not fit an int32.
    const Case cases[] = {
        {1234, 0, true, {1, 11, 2, 3, 4}},
        {5, 6, true, {0, 0, 0, 11, 0, 0, 5}},
        {-5, 3, false, {10, 0, 0, 5}},
        {0, 0, false, {0}},
        {1234567, 10, true, {0, 11, 0, 0, 1, 11, 2, 3, 4, 11, 5, 6, 7}},
        {INT32_MIN, 0, false, {10, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
        {INT32_MAX, 0, true, {2, 11, 1, 4, 7, 11, 4, 8, 3, 11, 6, 4, 7}},
    };
    for (const Case& c : cases) {
        N().SetCommaDisplay(c.comma);
        N().SetDigitCount(c.digits);
        N().SetValue(c.value);
        EXPECT_EQ(N().GetDigitCodes(), c.codes) << c.value;
    }
    // A huge digit count is kept as set but pads to 64 digits.
    N().SetCommaDisplay(false);
    N().SetDigitCount(INT32_MAX);
    EXPECT_EQ(N().GetDigitCount(), INT32_MAX);
    EXPECT_EQ(N().GetDigitCodes().size(), 64u);
    N().SetDigitCount(-4);
    EXPECT_EQ(N().GetDigitCount(), 0);
}

TEST_F(NumeralSpriteTest, PerDigitCGsAndHiddenPaddingKeepTheirWidths) {
    N().SetCGName("num%d");
    N().SetCommaDisplay(true);
    N().SetDigitCount(10);
    N().SetZeroPadding(false);
    N().SetValue(1234567);
    // Ten digits with commas give 0,001,234,567, which is 13 codes. The first four (0, comma, 0,
    // 0) come before the first significant digit and are hidden, hence i >= 4 below.
    const Codes codes = N().GetDigitCodes();
    ASSERT_EQ(N().Digits().size(), codes.size());
    int32_t total = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(N().Digits()[i]->GetWidth(), GlyphWidth(codes[i])) << i;
        EXPECT_EQ(N().Digits()[i]->shown, i >= 4) << i;
        total += GlyphWidth(codes[i]);
    }
    EXPECT_EQ(N().GetTotalWidth(), total);
    EXPECT_EQ(N().GetTotalHeight(), 20);
    EXPECT_EQ(N().GetWidth(), total);
    // Spacing -2 overlaps the neighbours.
    N().SetCharSpacing(-2);
    // Spacing goes between neighbours only, so 13 digits have 12 gaps: 191 - 24 = 167.
    EXPECT_EQ(N().GetTotalWidth(), total - 2 * int32_t(codes.size() - 1));
    // The minus stops the hiding; 0 always shows its one digit.
    N().SetValue(-5);
    for (const auto& d : N().Digits()) EXPECT_TRUE(d->shown);
    N().SetDigitCount(0);
    N().SetValue(0);
    ASSERT_EQ(N().Digits().size(), 1u);
    EXPECT_TRUE(N().Digits()[0]->shown);
    // A name without a conversion shows one CG for every digit.
    N().SetCGName("num3");
    N().SetValue(12);
    for (const auto& d : N().Digits()) EXPECT_EQ(d->GetWidth(), GlyphWidth(3));
    // Conversions that do not fit the digit render as text: no CG, nothing read.
    N().SetCGName("%s%n%s");
    N().SetValue(12);
    for (const auto& d : N().Digits()) EXPECT_EQ(d->GetWidth(), 0);
    TakeLog();
}

TEST_F(NumeralSpriteTest, SpacingNearTheIntRangePlacesLaterDigitsPastTheEdge) {
    N().SetCGName("num%d");
    N().SetValue(1234);
    // A digit whose left edge lies past the int range is not shown (it
    // must not wrap round to the row's start).
    const struct {
        int32_t spacing;
        // With INT32_MAX / 2 the second digit starts at 11 + 1073741823, still in range; the third
        // would start at 23 + 2147483646, which is past it.
        std::vector<int32_t> shown;
    } rows[] = {{INT32_MAX, {1, 0, 0, 0}}, {INT32_MAX / 2, {1, 1, 0, 0}}};
    for (const auto& r : rows) {
        N().SetCharSpacing(r.spacing);
        partsengine::SDrawState state;
        N().Draw(state);
        std::vector<int32_t> shown;
        // The engine sprite's own flag is read, after Draw has placed the digits.
        for (const auto& digit : N().Digits()) shown.push_back(digit->sprite->Shown());
        EXPECT_EQ(shown, r.shown) << r.spacing;
    }
}

TEST_F(NumeralSpriteTest, AStripIsCutByTheWidthList) {
    N().SetCGNameWithWidths("strip", Widths());
    EXPECT_EQ(N().GetDisplayType(), 1);
    N().SetValue(19);
    ASSERT_EQ(N().Digits().size(), 2u);
    EXPECT_EQ(N().Digits()[0]->GetWidth(), GlyphWidth(1));
    EXPECT_EQ(N().Digits()[1]->GetWidth(), GlyphWidth(9));
    // Glyph 9 covers columns 126 to 144 of the strip. Checking its first and last column catches a
    // cut that is off by one either way, since the neighbours' reds are 160 and 200.
    const common::CInterfacePtr<ISurface> nine = N().Digits()[1]->GetSurface();
    EXPECT_EQ(PixelOf(nine.Get(), 0, 0)[0], 9 * 20);
    EXPECT_EQ(PixelOf(nine.Get(), GlyphWidth(9) - 1, 19)[0], 9 * 20);
    // The list is padded to 12 entries.
    N().SetCGNameWithWidths("strip", {10, 11});
    EXPECT_EQ(N().GetWidthList().size(), 12u);
    EXPECT_EQ(N().GetWidthList()[2], 0);
    // An offset that does not fit an int32 is cut, not wrapped to a place
    // inside the strip: a window starting past the CG shows the whole CG.
    N().SetCGNameWithWidths("strip", {INT32_MAX, INT32_MAX});
    N().SetValue(2);
    ASSERT_EQ(N().Digits().size(), 1u);
    int32_t stripWidth = 0;
    for (const int32_t w : Widths()) stripWidth += w;
    EXPECT_EQ(N().Digits()[0]->GetWidth(), stripWidth);
    TakeLog();
}

TEST_F(NumeralSpriteTest, FontGlyphsHalfAndFullWidth) {
    textsurface::CTextSurfaceProperty font;
    font.SetSize(20);
    N().SetFont(font);
    EXPECT_EQ(N().GetDisplayType(), 2);
    N().SetValue(-12);
    EXPECT_EQ(N().GetTotalWidth(), CharWidth("-", font) + CharWidth("1", font) + CharWidth("2", font));
    N().SetFullWidth(true);
    EXPECT_EQ(N().GetTotalWidth(), CharWidth(Cp("－"), font) + CharWidth(Cp("１"), font) + CharWidth(Cp("２"), font));
    // An oversized font is accepted, but its size is limited to 1024.
    font.SetSize(100000);
    N().SetFont(font);
    EXPECT_EQ(N().GetFont().GetSize(), 1024);
}

TEST_F(NumeralSpriteTest, SaveRecordsRoundTripAndBadTypesFail) {
    partstools::SNumeralRecordSpec spec;
    spec.cgName = "strip";
    spec.displayType = 1;
    spec.widths = Widths();
    spec.value = 1234;
    spec.comma = 1;
    spec.spacing = 3;
    spec.digitCount = 6;
    spec.zeroPadding = 0;
    spec.area = {1, 2, 3, 4};
    // Both record versions load into the same sprite, and saving writes the version 48 layout
    // whichever was read.
    for (const int32_t version : {48, 38}) {
        ASSERT_TRUE(LoadRecord(partstools::NumeralSpriteRecord(spec, version), version)) << version;
        EXPECT_EQ(N().GetCGName(), "strip");
        EXPECT_EQ(N().GetDisplayType(), 1);
        EXPECT_EQ(N().GetValue(), 1234);
        EXPECT_TRUE(N().GetCommaDisplay());
        EXPECT_EQ(N().GetCharSpacing(), 3);
        EXPECT_EQ(N().GetDigitCount(), 6);
        EXPECT_FALSE(N().GetZeroPadding());
        EXPECT_EQ(N().GetSurfaceArea(), common::CRect(1, 2, 3, 4));
        // 1234 padded to six digits is 001,234: six digits and a comma.
        EXPECT_EQ(N().Digits().size(), 7u);
        fileimage::CFileImageMaker maker;
        ASSERT_TRUE(N().Save(maker));
        EXPECT_EQ(maker.GetVector(), partstools::NumeralSpriteRecord(spec, 48));
    }
    spec.displayType = 3;
    EXPECT_FALSE(LoadRecord(partstools::NumeralSpriteRecord(spec, 48), 48));
    // A negative width count reads none.
    spec.displayType = 0;
    spec.cgName = "num%d";
    // Writes the count below into the record in place of the list's real length.
    spec.overrideWidthCount = true;
    spec.widthCount = -1;
    spec.widths.clear();
    ASSERT_TRUE(LoadRecord(partstools::NumeralSpriteRecord(spec, 48), 48));
    EXPECT_EQ(N().GetDisplayType(), 0);
    const std::vector<uint8_t> full = partstools::NumeralSpriteRecord(spec, 48);
    // Every shorter prefix of a valid record, the empty one included, must be refused.
    for (size_t n = 0; n < full.size(); ++n)
        EXPECT_FALSE(LoadRecord(std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(n)), 48)) << n;
}

TEST_F(NumeralSpriteTest, EXDefinitionAndDump) {
    const std::string ex = Cp(
        "S\n*\tＣＧ名 = \"strip\"\n*\t显示类型 = 1\n*\t幅列表 = [10, 11, 12]\n*\t数值 = 21\n*\tコンマ显示 = 1\n"
        "*\t字间距 = 2\n*\t桁数 = 3\n*\tサーフェイス区域 = [0, 0, 5, 5]\n");
    const auto source = exfile::CreateTextEXReader(ex.data(), ex.size());
    ASSERT_TRUE(N().LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false));
    EXPECT_EQ(N().GetDisplayType(), 1);
    EXPECT_EQ(N().GetWidthList()[2], 12);
    EXPECT_EQ(N().GetValue(), 21);
    EXPECT_EQ(N().GetDigitCount(), 3);
    // A definition without the key turns zero padding off.
    EXPECT_FALSE(N().GetZeroPadding());
    std::string dump;
    ASSERT_TRUE(N().DumpText("", dump));
    // The dump shows the width list padded to 12 entries, and writes the font keys even though the
    // digits come from a strip.
    EXPECT_EQ(dump, Cp("ＣＧ名 = \"strip\"\r\n显示类型 = 1\r\n幅列表 = [10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, ]\r\n"
                       "数值 = 21\r\nコンマ显示 = 1\r\n字间距 = 2\r\n字体类型 = 0\r\n字体尺寸 = 16\r\n"
                       "字体色 = [255, 255, 255]\r\n字体粗细 = 0.000000\r\n字体描边 = 0.000000\r\n"
                       "字体描边颜色 = [0, 0, 0]\r\n全角 = 0\r\n桁数 = 3\r\nゼロパディング = 0\r\n"
                       "サーフェイス区域 = [0, 0, 5, 5]\r\n"));
}

}  // namespace
}  // namespace spritestest
