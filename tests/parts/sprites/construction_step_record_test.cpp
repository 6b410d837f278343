// The construction step's save record: every code with every field set goes
// through the shared layout table and back, the fields a code does not list
// stay at the default step's values, codes outside the table load as the
// passed-over default step, the older data versions' layouts, text colours
// clamped, flags read as true only for 1, point counts from the data, and
// records cut inside a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/construction_step_record.h"

namespace {

using partsengine::CConstructionProcess;
using partsengine::EStepRecordField;
using R = EStepRecordField;

// Every field of the step set to its own value.
CConstructionProcess FullStep(int32_t code) {
    CConstructionProcess s;
    s.command = code;
    s.interpolation = 7;
    s.source = {11, 12, 13, 14};
    s.dest = {21, 22, 23, 24, 25, 26};
    s.color1 = {31, 32, 33, 34};
    s.color2 = {41, 42, 43, 44};
    s.blur = 51;
    s.charSpacing = 52;
    s.lineSpacing = 53;
    s.textProperty = textsurface::CTextSurfaceProperty(3, 21, 10, 20, 30, 1.5f, 2.5f, 40, 50, 60);
    s.text = "text";
    s.cgName = "cg";
    s.whole = true;
    s.radius1 = 61;
    s.radius2 = 62;
    s.lineWidth = 63;
    s.endRounding = true;
    s.cornerRounding = true;
    s.rotation = 64;
    s.arcStart = 65;
    s.arcSweep = 66;
    s.points = {1, -2, 3, 4};
    return s;
}

// What a default step takes from the full one for a field, and the bytes
// the field is stored in.
size_t CopyField(const CConstructionProcess& from, CConstructionProcess& to, EStepRecordField f) {
    switch (f) {
        case R::X: to.dest.x = from.dest.x; return 4;
        case R::Y: to.dest.y = from.dest.y; return 4;
        case R::X2: to.dest.x2 = from.dest.x2; return 4;
        case R::Y2: to.dest.y2 = from.dest.y2; return 4;
        case R::W: to.dest.w = from.dest.w; return 4;
        case R::H: to.dest.h = from.dest.h; return 4;
        case R::SX: to.source.sx = from.source.sx; return 4;
        case R::SY: to.source.sy = from.source.sy; return 4;
        case R::SW: to.source.sw = from.source.sw; return 4;
        case R::SH: to.source.sh = from.source.sh; return 4;
        case R::R1: to.color1.r = from.color1.r; return 4;
        case R::G1: to.color1.g = from.color1.g; return 4;
        case R::B1: to.color1.b = from.color1.b; return 4;
        case R::A1: to.color1.a = from.color1.a; return 4;
        case R::R2: to.color2.r = from.color2.r; return 4;
        case R::G2: to.color2.g = from.color2.g; return 4;
        case R::B2: to.color2.b = from.color2.b; return 4;
        case R::A2: to.color2.a = from.color2.a; return 4;
        case R::Blur: to.blur = from.blur; return 4;
        case R::Text: to.text = from.text; return from.text.size() + 1;
        // The property travels whole; its ten parts are counted one by one.
        case R::Font: to.textProperty = from.textProperty; return 4;
        case R::Size: case R::FR: case R::FG: case R::FB: case R::Bold: case R::ER: case R::EG: case R::EB:
        case R::Edge: return 4;
        case R::CharSpacing: to.charSpacing = from.charSpacing; return 4;
        case R::LineSpacing: to.lineSpacing = from.lineSpacing; return 4;
        case R::CG: to.cgName = from.cgName; return from.cgName.size() + 1;
        case R::Global: to.whole = from.whole; return 1;
        case R::RX: to.radius1 = from.radius1; return 4;
        case R::RY: to.radius2 = from.radius2; return 4;
        case R::LineWidth: to.lineWidth = from.lineWidth; return 4;
        case R::Round1: to.endRounding = from.endRounding; return 1;
        case R::Round2: to.cornerRounding = from.cornerRounding; return 1;
        case R::Angle: to.rotation = from.rotation; return 4;
        case R::Arc1: to.arcStart = from.arcStart; return 4;
        case R::Arc2: to.arcSweep = from.arcSweep; return 4;
        case R::Interpolation: to.interpolation = from.interpolation; return 1;
        case R::Points: to.points = from.points; return 4 + 4 * from.points.size();
    }
    return 0;
}

bool IsCircleRadiusForm(int32_t code) {
    for (const int32_t c : {48, 50, 52, 54, 56, 98, 100, 102, 104, 106})
        if (c == code) return true;
    return false;
}

std::vector<uint8_t> Written(const CConstructionProcess& step) {
    fileimage::CFileImageMaker maker;
    partsengine::WriteConstructionStep(maker, step);
    return maker.GetVector();
}

TEST(ConstructionStepRecord, EveryCodeSavesItsFieldsAndLoadsBackEqual) {
    for (int32_t code = 0; code <= partsengine::kLastConstructionCommand; ++code) {
        CConstructionProcess full = FullStep(code);
        // A circle's one radius is both radii, as its setters store it.
        if (IsCircleRadiusForm(code)) full.radius2 = full.radius1;
        CConstructionProcess expected;
        expected.command = code;
        size_t size = 4;
        const auto layout = partsengine::GetStepRecordLayout(code);
        ASSERT_FALSE(layout.empty()) << code;
        for (const EStepRecordField f : layout) size += CopyField(full, expected, f);
        if (IsCircleRadiusForm(code)) expected.radius2 = expected.radius1;
        const std::vector<uint8_t> bytes = Written(full);
        EXPECT_EQ(bytes.size(), size) << code;
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        CConstructionProcess loaded = FullStep(99);
        ASSERT_TRUE(partsengine::ReadConstructionStep(48, reader, loaded)) << code;
        EXPECT_EQ(reader.GetRemaining(), 0u) << code;
        EXPECT_TRUE(loaded.Equals(expected)) << code;
        EXPECT_EQ(Written(loaded), bytes) << code;
    }
    EXPECT_TRUE(partsengine::GetStepRecordLayout(133).empty());
    EXPECT_TRUE(partsengine::GetStepRecordLayout(-1).empty());
}

TEST(ConstructionStepRecord, CodesOutsideTheTableLoadAsThePassedOverStep) {
    for (const int32_t code : {200, -1, 133}) {
        fileimage::CFileImageMaker maker;
        maker.WriteInt32(code);
        partsengine::WriteConstructionStep(maker, FullStep(2));
        const std::vector<uint8_t> bytes = maker.GetVector();
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        CConstructionProcess step = FullStep(5);
        ASSERT_TRUE(partsengine::ReadConstructionStep(48, reader, step)) << code;
        EXPECT_TRUE(step.Equals(CConstructionProcess())) << code;
        // Nothing follows the code: the next step starts right after it.
        ASSERT_TRUE(partsengine::ReadConstructionStep(48, reader, step)) << code;
        EXPECT_EQ(step.command, 2);
        EXPECT_EQ(step.cgName, "cg");
    }
}

TEST(ConstructionStepRecord, OlderVersionsLayouts) {
    // Version 41, fill: no GLOBAL. Version 43, line: an extra int32. Version
    // 44, rectangle outline: colour and nothing more. Version 38, CG part:
    // INTERP as an int32 (after the CG name and eight ints).
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(3);
    for (const int32_t v : {1, 2, 3, 4, 5, 6, 7}) maker.WriteInt32(v);
    maker.WriteInt32(18);
    for (const int32_t v : {1, 2, 3, 4, 5, 6, 7, 99}) maker.WriteInt32(v);
    maker.WriteInt32(10);
    for (const int32_t v : {1, 2, 3, 4, 5, 6, 7}) maker.WriteInt32(v);
    maker.WriteInt32(11);
    maker.WriteString("cg");
    for (const int32_t v : {1, 2, 3, 4, 5, 6, 7, 8, 0x0105}) maker.WriteInt32(v);
    const std::vector<uint8_t> bytes = maker.GetVector();
    const int32_t versions[] = {41, 43, 44, 38};
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    std::vector<CConstructionProcess> steps(4);
    for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(partsengine::ReadConstructionStep(versions[i], reader, steps[i])) << i;
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(steps[0].command, 3);
    EXPECT_EQ(steps[0].color1.b, 7);
    EXPECT_FALSE(steps[0].whole);
    EXPECT_EQ(steps[1].dest.y2, 4);
    EXPECT_EQ(steps[1].color1.b, 7);
    EXPECT_EQ(steps[1].lineWidth, 1);
    EXPECT_FALSE(steps[1].endRounding);
    EXPECT_EQ(steps[1].rotation, 0);
    EXPECT_EQ(steps[2].dest.h, 4);
    EXPECT_EQ(steps[2].lineWidth, 1);
    EXPECT_FALSE(steps[2].cornerRounding);
    EXPECT_EQ(steps[3].source.sh, 4);
    EXPECT_EQ(steps[3].dest.h, 8);
    EXPECT_EQ(steps[3].interpolation, 5);
    // From their versions on, the same commands take their current layout.
    for (const auto& [version, code] : {std::pair{42, 3}, std::pair{44, 18}, std::pair{45, 10}, std::pair{39, 11}}) {
        const std::vector<uint8_t> current = Written(FullStep(code));
        fileimage::CFileImageAnalyser r(current.data(), current.size());
        CConstructionProcess step;
        ASSERT_TRUE(partsengine::ReadConstructionStep(version, r, step)) << code;
        EXPECT_EQ(r.GetRemaining(), 0u) << code;
    }
}

TEST(ConstructionStepRecord, TextColoursFlagsAndPointCounts) {
    // A text step's colours are clamped, with alpha 255.
    fileimage::CFileImageMaker text;
    text.WriteInt32(7);
    text.WriteInt32(1);
    text.WriteInt32(2);
    text.WriteString("ab");
    for (const int32_t v : {0, 16, 300, -5, 128, 0, 1, 2, 3, 0, 4, 5}) text.WriteInt32(v);
    const std::vector<uint8_t> bytes = text.GetVector();
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    CConstructionProcess step;
    ASSERT_TRUE(partsengine::ReadConstructionStep(48, reader, step));
    const common::SColor& c = step.textProperty.GetColor();
    EXPECT_EQ((std::vector<int32_t>{c.r, c.g, c.b, c.a}), (std::vector<int32_t>{255, 0, 128, 255}));
    EXPECT_EQ(step.textProperty.GetEdgeColor().a, 255);
    EXPECT_EQ(step.lineSpacing, 5);

    // GLOBAL reads true only for 1; a point count of 0 or below is empty; a
    // count past the data fails at its end.
    struct SCase {
        int32_t code;
        uint8_t global;
        int32_t count;
        bool ok;
    };
    for (const SCase& k : {SCase{15, 2, 0, true}, SCase{15, 1, 0, true}, SCase{93, 0, -4, true},
                           SCase{93, 0, 0, true}, SCase{93, 0, 0x7FFFFFFF, false}}) {
        fileimage::CFileImageMaker maker;
        maker.WriteInt32(k.code);
        if (k.code == 15) {
            for (int i = 0; i < 4; ++i) maker.WriteInt32(i);
            maker.WriteUInt8(k.global);
        } else {
            maker.WriteInt32(k.count);
            for (int i = 0; i < 6; ++i) maker.WriteInt32(i);
        }
        const std::vector<uint8_t> b = maker.GetVector();
        fileimage::CFileImageAnalyser r(b.data(), b.size());
        CConstructionProcess s;
        EXPECT_EQ(partsengine::ReadConstructionStep(48, r, s), k.ok) << k.code << " " << k.count;
        if (k.ok && k.code == 15) {
            EXPECT_EQ(s.whole, k.global == 1);
        }
        if (k.ok && k.code == 93) {
            EXPECT_TRUE(s.points.empty());
        }
    }
}

TEST(ConstructionStepRecord, ACutRecordFails) {
    for (const int32_t code : {2, 7, 34, 68, 128}) {
        const std::vector<uint8_t> full = Written(FullStep(code));
        for (size_t n = 0; n < full.size(); ++n) {
            fileimage::CFileImageAnalyser reader(full.data(), n);
            CConstructionProcess step;
            EXPECT_FALSE(partsengine::ReadConstructionStep(48, reader, step)) << code << " cut at " << n;
        }
    }
}

}  // namespace
