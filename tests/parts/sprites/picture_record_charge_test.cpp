// What a numeral's record drawn in a font or cut from a strip and a mirrored
// picture's record charge a GUI state load before they draw, counted the
// same by the writer: a record of a hundred bytes names 86 glyphs at the
// largest size, 86 copies of a CG of any size or a mirror of one. At the writer's figure the record loads; one
// byte short it is refused with a line, nothing drawn. A picture shown as
// it is shows the game's CG, shared, and charges nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/interface.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/cg_sprite.h"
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
        StartCGs({{"wide.png", cgtools::WritePNG(Solid(kWideWidth, kWideHeight, {10, 20, 30, 255}))}});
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
    const char* const stripLine = "numeral sprite record: 86 digits cut from wide refused";
    const SChargedRecord kCases[] = {
        {"a numeral of 64 digits with commas and a minus", EKind::FontNumeral, 64, false, 0, glyphs(64), numeralLine},
        {"the same at full width", EKind::FontNumeral, 64, true, 0, glyphs(64), numeralLine},
        {"the same cut from a strip", EKind::StripNumeral, 0, false, 0, 86 * copy, stripLine},
        {"a picture mirrored left to right", EKind::Picture, 0, false, 1, copy, mirrorLine},
        {"a picture mirrored top to bottom", EKind::Picture, 0, false, 2, copy, mirrorLine},
        {"a picture shown as it is", EKind::Picture, 0, false, 0, 0, ""},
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
        if (c.least == 0) EXPECT_EQ(charge, 0);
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

}  // namespace
}  // namespace spritestest
