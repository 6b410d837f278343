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

#include "foundation/fileimage.h"
#include "foundation/interface.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/cg_sprite.h"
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

struct SShownRecords {
    const char* what;
    // Parts each showing one of these CGs as it is, or one loop of them
    // all (a pattern naming each of them in turn).
    std::vector<std::string> names;
    bool loop;
    // The distinct pictures among them, each charged once, and the start of
    // the line refusing the last.
    int64_t distinct;
    const char* line;
};

common::CInterfacePtr<partsengine::CSprite> ShownSprite(const SShownRecords& c, size_t i, bool fresh) {
    if (c.loop) {
        const common::CInterfacePtr<partsengine::CLoopCGSprite> loop{new partsengine::CLoopCGSprite};
        const std::string pattern = c.names[0] == "wide" ? "wide" : "pic%d";
        if (!fresh) EXPECT_TRUE(loop->SetLoopCG(pattern, 0, int32_t(c.names.size()), 100));
        return common::CInterfacePtr<partsengine::CSprite>(loop.Get(), common::kAddRef);
    }
    const common::CInterfacePtr<partsengine::CCGSprite> picture{new partsengine::CCGSprite};
    if (!fresh) EXPECT_TRUE(picture->SetCG(c.names[i], 0));
    return common::CInterfacePtr<partsengine::CSprite>(picture.Get(), common::kAddRef);
}

// The records of one load name the game's pictures: each distinct one is
// charged once before it is loaded, however many parts or loop pictures
// show it, and the writer counts the same. At its figure the load shows
// them all; one byte short the last picture new to the load is refused
// with a line naming it, before it is loaded.
TEST_F(PictureRecordCharge, PicturesShownAsTheyAreChargeEachDistinctCGOnceALoad) {
    const int64_t picture = int64_t(kWideWidth) * kWideHeight * 4;
    const SShownRecords kCases[] = {
        {"parts showing three CGs", {"pic0", "pic1", "pic2"}, false, 3,
         "CG sprite record: pic2 refused: its picture passes what the image may make"},
        {"parts showing one CG and another", {"pic0", "pic0", "pic0", "pic1"}, false, 2,
         "CG sprite record: pic1 refused"},
        {"a loop of three CGs", {"pic0", "pic1", "pic2"}, true, 3,
         "loop CG sprite record: pic2 refused: its picture passes what the image may make"},
        {"a loop of one CG three times", {"wide", "wide", "wide"}, true, 1, "loop CG sprite record: wide refused"},
    };
    for (const SShownRecords& c : kCases) {
        SCOPED_TRACE(c.what);
        const size_t records = c.loop ? 1 : c.names.size();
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
        // The loop's own pictures beside the CGs.
        const int64_t own = c.loop ? int64_t(c.names.size()) * partsengine::kLoopCGPictureCharge : 0;
        EXPECT_EQ(charge, c.distinct * picture + own);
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
            EXPECT_EQ(loaded, within);
            EXPECT_EQ(last->HasSprite(), within);
            if (within) EXPECT_EQ(scope.Total(), charge);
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
