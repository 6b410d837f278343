// What a numeral's record drawn in a font or cut from a strip and a mirrored
// picture's record charge a GUI state load before they draw, counted the
// same by the writer: a record of a hundred bytes names 86 glyphs at the
// largest size, 86 copies of a CG of any size or a mirror of one. At the writer's figure the record loads; one
// byte short it is refused with a line, nothing drawn. A picture shown as
// it is shows the game's CG, shared among the pictures that show it, and
// charges its decoded picture once a load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/interface.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/text_line_sprite.h"
#include "text_fixture.h"

namespace spritestest {
namespace {

using partsengine::CStateChargeScope;

constexpr int32_t kRecordVersion = 48;
constexpr int32_t kWideWidth = 300;
constexpr int32_t kWideHeight = 200;

class PictureRecordCharge : public CTextFixture {
protected:
    void SetUp() override {
        CTextFixture::SetUp();
        if (HasFatalFailure()) return;
        StartCGs({{"wide.png", cgtools::WritePNG(Solid(kWideWidth, kWideHeight, {10, 20, 30, 255}))},
                  {"pic0.png", cgtools::WritePNG(Solid(kWideWidth, kWideHeight, {1, 2, 3, 255}))},
                  {"pic1.png", cgtools::WritePNG(Solid(kWideWidth, kWideHeight, {4, 5, 6, 255}))},
                  {"pic2.png", cgtools::WritePNG(Solid(kWideWidth, kWideHeight, {7, 8, 9, 255}))}});
    }

    // Within its charge a load shows its last part's picture, charges what
    // the writer counted and logs nothing; one byte short it is refused, the
    // part showing nothing, with a line starting so.
    void ExpectShownWithin(bool loaded, partsengine::CSprite& last, const CStateChargeScope& scope, int64_t charge,
                           bool within, const char* line) {
        EXPECT_EQ(last.GetWidth() > 0, within);
        ExpectLoadWithin(loaded, scope, charge, within, line);
    }
};

enum class EKind { FontNumeral, StripNumeral, Picture };

struct SChargedRecord {
    const char* what;
    // A numeral in a font of that size, one cut from the wide CG as a strip
    // whose widths are all 0 (each digit the whole CG), or a picture of it.
    EKind kind;
    int32_t size;
    bool fullWidth;
    int32_t mode;
    // What the charge covers at least (the pictures drawn, the mirror's
    // copy), and the start of the line of a refusal.
    int64_t least;
    const char* line;
};

common::CInterfacePtr<partsengine::CSprite> MakeSprite(const SChargedRecord& c) {
    if (c.kind == EKind::Picture) {
        const common::CInterfacePtr<partsengine::CCGSprite> picture{new partsengine::CCGSprite};
        EXPECT_TRUE(picture->SetCG("wide", c.mode));
        return common::CInterfacePtr<partsengine::CSprite>(picture.Get(), common::kAddRef);
    }
    const common::CInterfacePtr<partsengine::CNumeralSprite> numeral{new partsengine::CNumeralSprite};
    if (c.kind == EKind::StripNumeral) {
        numeral->SetCGNameWithWidths("wide", std::vector<int32_t>(12, 0));
    } else {
        textsurface::CTextSurfaceProperty font;
        font.SetSize(c.size);
        numeral->SetFont(font);
        numeral->SetFullWidth(c.fullWidth);
    }
    numeral->SetCommaDisplay(true);
    numeral->SetDigitCount(64);
    numeral->SetValue(-1234567890);
    return common::CInterfacePtr<partsengine::CSprite>(numeral.Get(), common::kAddRef);
}

common::CInterfacePtr<partsengine::CSprite> FreshSprite(const SChargedRecord& c) {
    if (c.kind != EKind::Picture) return common::CInterfacePtr<partsengine::CSprite>(new partsengine::CNumeralSprite);
    return common::CInterfacePtr<partsengine::CSprite>(new partsengine::CCGSprite);
}

TEST_F(PictureRecordCharge, ARecordLoadsWithinItsChargeAndIsRefusedOneByteShort) {
    const auto glyphs = [](int32_t size) {
        textsurface::CTextSurfaceProperty p;
        p.SetSize(size);
        // 86 digits, commas and the minus; twelve glyphs.
        return 12 * partsengine::TextPictureCharge(p) + 86 * partsengine::kTextCharCharge;
    };
    const int64_t copy = int64_t(kWideWidth) * kWideHeight * 4;
    const char* const numeralLine = "numeral sprite record: 86 glyphs at size 64 refused";
    const char* const mirrorLine = "CG sprite record: a mirrored copy of wide, 300 x 200, refused";
    const char* const shownLine = "CG sprite record: wide refused: its picture passes what the image may make";
    const char* const stripLine = "numeral sprite record: 86 digits cut from wide refused";
    const SChargedRecord kCases[] = {
        {"a numeral of 64 digits with commas and a minus", EKind::FontNumeral, 64, false, 0, glyphs(64), numeralLine},
        {"the same at full width", EKind::FontNumeral, 64, true, 0, glyphs(64), numeralLine},
        {"the same cut from a strip", EKind::StripNumeral, 0, false, 0, 86 * copy, stripLine},
        {"a picture mirrored left to right", EKind::Picture, 0, false, 1, copy, mirrorLine},
        {"a picture mirrored top to bottom", EKind::Picture, 0, false, 2, copy, mirrorLine},
        {"a picture shown as it is", EKind::Picture, 0, false, 0, copy, shownLine},
    };
    for (const SChargedRecord& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record;
        int64_t charge = 0;
        {
            const common::CInterfacePtr<partsengine::CSprite> writer = MakeSprite(c);
            const CStateChargeScope counting;
            fileimage::CFileImageMaker maker;
            ASSERT_TRUE(writer->Save(maker));
            record = maker.GetVector();
            charge = counting.Total();
        }
        EXPECT_GE(charge, c.least);
        for (const int64_t limit : {charge, charge - 1}) {
            if (limit < 0) continue;
            SCOPED_TRACE(limit);
            const common::CInterfacePtr<partsengine::CSprite> loaded = FreshSprite(c);
            const CStateChargeScope scope(limit);
            fileimage::CFileImageAnalyser reader(record.data(), record.size());
            const bool within = limit == charge;
            EXPECT_EQ(loaded->Load(kRecordVersion, reader, false), within);
            if (within) EXPECT_EQ(scope.Total(), charge);
            EXPECT_EQ(loaded->HasSprite(), within);
            const std::string log = TakeLog();
            if (within)
                EXPECT_EQ(log, "");
            else
                EXPECT_EQ(log.rfind(c.line, 0), 0u) << log;
        }
    }
}

enum class EShown { Picture, Loop, DigitNumeral, StripNumeral, Gauge, Detection };

struct SShownRecords {
    const char* what;
    // Parts each showing one of these CGs as it is (a numeral's digit
    // pattern, a strip), or one loop of them all (a pattern naming each of
    // them in turn), or one numeral showing a CG for each digit of `value`.
    std::vector<std::string> names;
    EShown kind;
    int32_t value;
    // The distinct pictures among them, each charged once, and the start of
    // the line refusing the last.
    int64_t distinct;
    const char* line;
};

common::CInterfacePtr<partsengine::CSprite> Shared(partsengine::CSprite* sprite) {
    return common::CInterfacePtr<partsengine::CSprite>(sprite, common::kAddRef);
}

common::CInterfacePtr<partsengine::CSprite> ShownSprite(const SShownRecords& c, size_t i, bool fresh) {
    switch (c.kind) {
        case EShown::Loop: {
            const common::CInterfacePtr<partsengine::CLoopCGSprite> loop{new partsengine::CLoopCGSprite};
            const std::string pattern = c.names[0] == "wide" ? "wide" : "pic%d";
            if (!fresh) EXPECT_TRUE(loop->SetLoopCG(pattern, 0, int32_t(c.names.size()), 100));
            return Shared(loop.Get());
        }
        case EShown::DigitNumeral:
        case EShown::StripNumeral: {
            const common::CInterfacePtr<partsengine::CNumeralSprite> numeral{new partsengine::CNumeralSprite};
            if (fresh) return Shared(numeral.Get());
            if (c.kind == EShown::StripNumeral)
                numeral->SetCGNameWithWidths(c.names[i], std::vector<int32_t>(12, 0));
            else
                numeral->SetCGName(c.names[i]);
            numeral->SetValue(c.value);
            return Shared(numeral.Get());
        }
        case EShown::Gauge: {
            const common::CInterfacePtr<partsengine::CHGaugeSprite> gauge{new partsengine::CHGaugeSprite};
            if (!fresh) EXPECT_TRUE(gauge->SetCG(c.names[i]));
            return Shared(gauge.Get());
        }
        case EShown::Detection: {
            const common::CInterfacePtr<partsengine::CCGDetectionSprite> detection{
                new partsengine::CCGDetectionSprite};
            if (!fresh) EXPECT_TRUE(detection->SetCG(c.names[i]));
            return Shared(detection.Get());
        }
        case EShown::Picture:
            break;
    }
    const common::CInterfacePtr<partsengine::CCGSprite> picture{new partsengine::CCGSprite};
    if (!fresh) EXPECT_TRUE(picture->SetCG(c.names[i], 0));
    return Shared(picture.Get());
}

// What a record charges beside the CGs it shows: a loop's own pictures, a
// strip numeral's digits each a copy of the whole strip (its widths 0).
int64_t OwnCharge(const SShownRecords& c, size_t records) {
    if (c.kind == EShown::Loop) return int64_t(c.names.size()) * partsengine::kLoopCGPictureCharge;
    if (c.kind != EShown::StripNumeral) return 0;
    const int64_t digits = int64_t(std::to_string(c.value).size());
    return int64_t(records) * digits * kWideWidth * kWideHeight * partsengine::kCGCopyChargePerPixel;
}

// The records of one load name the game's pictures: each distinct one is
// charged once before it is loaded, however many parts or loop pictures
// show it, and the writer counts the same. At its figure the load shows
// them all; one byte short the last picture new to the load is refused
// with a line naming it, before it is loaded.
TEST_F(PictureRecordCharge, PicturesShownAsTheyAreChargeEachDistinctCGOnceALoad) {
    const int64_t picture = int64_t(kWideWidth) * kWideHeight * 4;
    const SShownRecords kCases[] = {
        {"parts showing three CGs", {"pic0", "pic1", "pic2"}, EShown::Picture, 0, 3,
         "CG sprite record: pic2 refused: its picture passes what the image may make"},
        {"parts showing one CG and another", {"pic0", "pic0", "pic0", "pic1"}, EShown::Picture, 0, 2,
         "CG sprite record: pic1 refused"},
        {"a loop of three CGs", {"pic0", "pic1", "pic2"}, EShown::Loop, 0, 3,
         "loop CG sprite record: pic2 refused: its picture passes what the image may make"},
        {"a loop of one CG three times", {"wide", "wide", "wide"}, EShown::Loop, 0, 1,
         "loop CG sprite record: wide refused"},
        {"a numeral of three digits each its own CG", {"pic%d"}, EShown::DigitNumeral, 210, 3,
         "numeral sprite record: pic0 refused: its picture passes what the image may make"},
        {"numerals of digits sharing their CGs", {"pic%d", "pic%d"}, EShown::DigitNumeral, 1101, 2,
         "numeral sprite record: pic0 refused"},
        // The strip first, then its digits' copies.
        {"numerals cut from one strip and another", {"wide", "wide", "pic1"}, EShown::StripNumeral, 22, 2,
         "numeral sprite record: 2 digits cut from pic1 refused"},
        {"gauges showing two CGs, one twice", {"pic0", "pic1", "pic0"}, EShown::Gauge, 0, 2,
         "gauge sprite record: pic1 refused: its picture passes what the image may make"},
        {"CG detection parts showing three CGs", {"pic2", "pic1", "pic0"}, EShown::Detection, 0, 3,
         "CG detection sprite record: pic0 refused: its picture passes what the image may make"},
    };
    for (const SShownRecords& c : kCases) {
        SCOPED_TRACE(c.what);
        const size_t records = c.kind == EShown::Loop ? 1 : c.names.size();
        std::vector<std::vector<uint8_t>> written;
        int64_t charge = 0;
        {
            const CStateChargeScope counting;
            for (size_t i = 0; i < records; ++i) {
                fileimage::CFileImageMaker maker;
                ASSERT_TRUE(ShownSprite(c, i, false)->Save(maker));
                written.push_back(maker.GetVector());
            }
            charge = counting.Total();
        }
        EXPECT_EQ(charge, c.distinct * picture + OwnCharge(c, records));
        for (const int64_t limit : {charge, charge - 1}) {
            SCOPED_TRACE(limit);
            const bool within = limit == charge;
            const CStateChargeScope scope(limit);
            bool loaded = true;
            common::CInterfacePtr<partsengine::CSprite> last;
            for (size_t i = 0; i < records && loaded; ++i) {
                last = ShownSprite(c, i, true);
                fileimage::CFileImageAnalyser reader(written[i].data(), written[i].size());
                loaded = last->Load(kRecordVersion, reader, false);
            }
            if (c.kind != EShown::Detection) EXPECT_EQ(last->HasSprite(), within);
            ExpectShownWithin(loaded, *last.Get(), scope, charge, within, c.line);
        }
    }
}

struct SShownTemplate {
    const char* what;
    // One part of that kind in a template's data.
    const char* text;
    EShown kind;
    // The distinct pictures its build shows, each charged once before any
    // is loaded, and the line refusing it one byte short.
    int64_t distinct;
    const char* line;
};

// A script's build of a template charges the game's CGs its parts show as a
// load of their records does, a numeral's the 0 of its first build too: at
// that figure the part shows them; one byte short it is refused with a
// line naming the CG, none of them loaded.
TEST_F(PictureRecordCharge, ATemplatesPicturesShownAsTheyAreChargeEachDistinctCGOnceBeforeAnyIsLoaded) {
    const int64_t picture = int64_t(kWideWidth) * kWideHeight * 4;
    const SShownTemplate kCases[] = {
        {"a gauge", "S\n*\tＣＧ名 = \"pic1\"\n*\t分母 = 2\n*\t分子 = 1\n", EShown::Gauge, 1,
         "gauge sprite data: pic1 refused: its picture passes what the template may make"},
        {"a CG detection part", "S\n*\tＣＧ名 = \"pic2\"\n", EShown::Detection, 1,
         "CG detection sprite data: pic2 refused: its picture passes what the template may make"},
        // Its digits 2 and 1, and the 0 shown first.
        {"a numeral by digit CG", "S\n*\tＣＧ名 = \"pic%d\"\n*\t显示类型 = 0\n*\t数值 = 21\n", EShown::DigitNumeral,
         3, "numeral sprite data: pic0 refused: its picture passes what the template may make"},
    };
    for (const SShownTemplate& c : kCases) {
        SCOPED_TRACE(c.what);
        const int64_t charge = c.distinct * picture;
        for (const int64_t limit : {charge, charge - 1}) {
            SCOPED_TRACE(limit);
            const bool within = limit == charge;
            const SShownRecords fresh{c.what, {}, c.kind, 0, 0, ""};
            const common::CInterfacePtr<partsengine::CSprite> sprite = ShownSprite(fresh, 0, true);
            const std::string cp = Cp(c.text);
            const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
            const CStateChargeScope scope(limit, true);
            const bool loaded =
                sprite->LoadEX(kRecordVersion, common::CEXTreeReader(common::FindEXData(source, "S")), false);
            ExpectShownWithin(loaded, *sprite.Get(), scope, charge, within, c.line);
        }
    }
}

}  // namespace
}  // namespace spritestest
