/*
 * Checks the construction step, the record of one drawing command and its arguments, along with
 * the list that holds such steps and the tables that describe the command codes. Steps are filled
 * through setters, direct field writes or text read as an EX tree, and the results are judged by
 * field values, by the text dump, by Equals and by the list's Hash. The largest part runs a table
 * of setter calls whose argument values encode their position, then compares the stored fields
 * with the field order that the command table reports. Tests share no mutable state, and each one
 * builds its own host before it touches a step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/construction_process.h"
#include "parts/core/parts_test_host.h"
#include "support/fake_main_system.h"

using partsengine::CConstructionProcess;
using partsengine::CConstructionProcessList;
using partsengine::EStepField;
using testsupport::Cp;

namespace {

// Returns the dump of one step as a single string. The writer is handed pointers to both locals,
// so they have to stay alive until DumpText returns, and the text arrives in out, not as a return
// value.
std::string Dump(const CConstructionProcess& step) {
    const std::string indent;
    std::string out;
    step.DumpText(partsengine::SDumpWriter{&indent, &out});
    return out;
}

// Splits on CR LF pairs and keeps only terminated lines: "a\r\nb\r\n" gives "a" and "b", while
// "a\r\nb" gives just "a". The size of the result is therefore the number of line ends in the
// text, and a lone line feed does not split anything.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The end position is assigned in the loop condition before the body reads it. Stepping to end
    // + 2 skips both characters of the line end; stepping by one would leave a line feed at the
    // front of the next line.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Reads one step from "S\n" followed by the UTF-8 lines of its tree.
CConstructionProcess ReadStep(int32_t version, const std::string& lines) {
    // The "S" header names the tree that FindEXData looks up below, so both spellings must stay
    // the same. The text is declared before the reader built over its bytes, which means it is
    // destroyed after that reader.
    const std::string text = Cp("S\n" + lines);
    const common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(text.data(), text.size());
    CConstructionProcess step;
    // This has to be EXPECT and not ASSERT, because the ASSERT macros return without a value and
    // do not compile in a function that returns a step. Execution goes on after a failure, so the
    // next line checks the source again and hands over a null tree instead of searching an invalid
    // one.
    EXPECT_TRUE(source.IsValid());
    step.ReadEX(version, common::CEXTreeReader(source.IsValid() ? common::FindEXData(source, "S") : nullptr));
    return step;
}

}  // namespace

// Pins the wording, order and number formats of the dump for a step that only its constructor has
// touched. These are not the values that reading an empty tree yields: here the command is -1, the
// interpolation 1, the font size 16 and the line width 0.
TEST(ConstructionProcess, ADefaultStepDumpsItsDefaults) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    const std::vector<std::string> expected = {
        "コマンド = -1",
        "補間类型 = 1",
        "元矩形 = [0, 0, 0, 0]",
        "先矩形 = [0, 0, 0, 0, 0, 0]",
        "色１ = [0, 0, 0, 0]",
        "色２ = [0, 0, 0, 0]",
        "文字间距 = 0",
        "行间距 = 0",
        "字体类型 = 0",
        "字体尺寸 = 16",
        "字体色 = [255, 255, 255]",
        "字体粗细 = 0.000000",
        "字体描边 = 0.000000",
        "字体描边颜色 = [0, 0, 0]",
        "文本 = \"\"",
        "ＣＧ名 = \"\"",
        "全局 = 0",
        "ブラー = 0",
        "半径 = [0, 0]",
        "線の幅 = 0",
        "丸め = [0, 0]",
        "回転角度 = 0",
        "円弧角度 = [0, 0]",
    };
    const std::vector<std::string> lines = Lines(Dump(CConstructionProcess()));
    // Stops the test when the counts differ, since the loop below uses one index for both vectors
    // and would otherwise read past the end of the shorter one.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], Cp(expected[i])) << "line " << i;
}

// Covers the two parts of the dump that the default step cannot show: the optional line for
// points, and the escaping of special characters inside a quoted text.
TEST(ConstructionProcess, PointsAndEscapedTextsInTheDump) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    CConstructionProcess step;
    // The list has an odd number of values on purpose or not, but it shows that the step stores
    // plain integers: GetPointValueCount returns 5, the number of values, and not a number of
    // coordinate pairs. The -2 checks that the sign survives into the dump.
    step.SetDrawPolygonPixel({1, -2, 3, 4, 5}, 0, 0, 0, 1, false, 0);
    EXPECT_EQ(step.GetPointValueCount(), 5);
    // Holds one of each character the dump has to escape: double quotes, a line feed and a
    // backslash.
    step.text = "say \"hi\"\nback\\slash";
    const std::vector<std::string> lines = Lines(Dump(step));
    ASSERT_EQ(lines.size(), 24u);
    // In the dumped line a quote becomes backslash and quote, the line feed becomes a backslash
    // followed by the letter n, and the single backslash is doubled. The outer quotes belong to
    // the dump format and are not escaped.
    EXPECT_EQ(lines[14], Cp("文本 = ") + "\"say \\\"hi\\\"\\nback\\\\slash\"");
    EXPECT_EQ(lines[23], Cp("坐标一览 = [1, -2, 3, 4, 5]"));
}

// Checks what ReadEX does with missing keys, with older versions, and with values that are out of
// range or too few. Each of the three parts uses freshly read steps, so nothing carries over
// between them.
TEST(ConstructionProcess, EXReadingAndItsDefaults) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    CConstructionProcess absent;
    // A default-constructed tree reader stands for a tree that does not exist at all. ReadEX must
    // accept it and still assign its own defaults, which the loop below compares with those for a
    // tree that exists but has only an unrelated key.
    absent.ReadEX(48, common::CEXTreeReader());
    for (const CConstructionProcess& empty : {absent, ReadStep(48, "* 他 = 1\n")}) {
        // Reading replaces the constructor's values even where a key is missing. The command goes
        // from -1 to 0 here, and likewise the interpolation from 1 to 0, the font size from 16 to
        // 0 and the line width from 0 to 1. A step that was read from an empty tree is thus not
        // equal to a newly constructed one.
        EXPECT_EQ(empty.command, 0);
        EXPECT_EQ(empty.interpolation, 0);
        EXPECT_EQ(empty.textProperty.GetSize(), 0);
        EXPECT_EQ(empty.lineWidth, 1);
        EXPECT_EQ(empty.textProperty.GetColor().a, 255);
        EXPECT_TRUE(empty.points.empty());
    }

    // One reading of the command code: the version passed to ReadEX, the code written in the text,
    // and the code the step must end up with.
    struct SCase {
        int32_t version;
        int32_t written;
        int32_t read;
    };
    // Code 18 changes meaning between versions 43 and 44. At 43 a written 18 is read as 30, at 44
    // it stays 18. The other two cases show that older versions do not shift codes in general: 30
    // at version 43 and 17 at version 10 come through unchanged. In the setter table, 18 belongs
    // to SetDrawLinePixel and 30 to SetDrawLinePixelAlpha.
    for (const SCase c : {SCase{43, 18, 30}, SCase{44, 18, 18}, SCase{43, 30, 30}, SCase{10, 17, 17}}) {
        EXPECT_EQ(ReadStep(c.version, "* コマンド = " + std::to_string(c.written) + "\n").command, c.read)
            << c.written << " at version " << c.version;
    }

    // One tree packs many edge cases together, because the keys are independent of each other. It
    // is read at version 48, and it sets no command, so the version rule for code 18 plays no
    // part.
    const CConstructionProcess s = ReadStep(
        48,
        "* 字体色 = [300, -5, 128]\n* 字体描边颜色 = [1, 2]\n* 全局 = 2\n* 丸め = [2, 1]\n* 補間类型 = 258\n"
        "* 先矩形 = [1, 2, 3]\n* 坐标一览 = [7, 8, 9]\n* 字体粗细 = 1.5\n* 文本 = \"t\"\n* ＣＧ名 = \"c\"\n"
        "* 線の幅 = 0\n* 色１ = [1, 2, 3, 4]\n* 半径 = [5, 6]\n* 円弧角度 = [-7, 8]\n");
    // Font colour components are clamped to the range 0 to 255: the written 300 becomes 255, -5
    // becomes 0, and 128 stays as it is. The text carries no alpha, which is then taken as 255.
    EXPECT_EQ(s.textProperty.GetColor().r, 255);
    EXPECT_EQ(s.textProperty.GetColor().g, 0);
    EXPECT_EQ(s.textProperty.GetColor().b, 128);
    EXPECT_EQ(s.textProperty.GetColor().a, 255);
    // The edge colour was written with two entries only, so the missing blue reads as 0 while the
    // alpha still becomes 255.
    EXPECT_EQ(s.textProperty.GetEdgeColor().b, 0);
    EXPECT_EQ(s.textProperty.GetEdgeColor().a, 255);
    // A flag is not simply true for any nonzero number. The written 2 reads as false here and for
    // the first entry of the rounding pair, whereas the 1 in the second entry reads as true.
    EXPECT_FALSE(s.whole);
    EXPECT_FALSE(s.endRounding);
    EXPECT_TRUE(s.cornerRounding);
    // The interpolation is kept in one byte, so 258 wraps to 258 - 256 = 2. It is not clamped in
    // the way the font colours are.
    EXPECT_EQ(s.interpolation, 2);
    // The six entries of the destination start with x, y and x2, so the third written value lands
    // in x2. A list that is too short is accepted, and the height, which was not written, reads as
    // 0.
    EXPECT_EQ(s.dest.x, 1);
    EXPECT_EQ(s.dest.x2, 3);
    EXPECT_EQ(s.dest.h, 0);
    EXPECT_EQ(s.points, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_FLOAT_EQ(s.textProperty.GetBoldWeight(), 1.5f);
    EXPECT_EQ(s.text, "t");
    EXPECT_EQ(s.cgName, "c");
    // A written 0 has to be kept. Only a missing line width turns into 1, so the reader must tell
    // an absent key from a zero value.
    EXPECT_EQ(s.lineWidth, 0);
    EXPECT_EQ(s.color1.a, 4);
    EXPECT_EQ(s.radius2, 6);
    EXPECT_EQ(s.arcStart, -7);
}

// Round trip: whatever DumpText writes, ReadEX must be able to take back without loss. The step is
// filled with values that differ from the defaults, since a field lost on the way could otherwise
// go unnoticed.
TEST(ConstructionProcess, ADumpReadsBackAsTheSameStep) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    CConstructionProcess step;
    step.SetCGPartialScaledBlend("bg", 1, 2, 3, 4, 5, 6, 7, 8, 2);
    // This second setter replaces the command of the first, so the step ends with code 9. The
    // negative coordinates check that signs are written and parsed.
    step.SetGradation(-1, -2, 30, 40, 1, 2, 3, 4, 5, 6, true);
    step.color1.a = 9;
    step.color2.a = 10;
    // The weights are compared as floats after a trip through decimal text. 1.5 and 2.0 are exact
    // in binary and in the six decimals the dump prints, so they come back identical; a value such
    // as 1/3 would be rounded in the text.
    step.textProperty = textsurface::CTextSurfaceProperty(1, 20, 1, 2, 3, 1.5f, 2.0f, 4, 5, 6);
    // The quotes inside the text make the reader undo the escaping that the dump applies.
    step.text = "a \"b\"";
    step.points = {1, 2, 3};
    step.lineWidth = 3;
    step.rotation = 45;
    step.arcSweep = 90;
    step.endRounding = true;
    // The header must be in the string before the dump, because DumpText appends to what is
    // already there. Together they form a tree named S, the same shape that ReadStep builds by
    // hand.
    std::string text = "S\r\n";
    // The indent is put before the dumped lines, which turns a plain "key = value" into the "* key
    // = value" entry form that the reader expects, here with a tab after the star.
    const std::string indent = "*\t";
    step.DumpText(partsengine::SDumpWriter{&indent, &text});
    const common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(text.data(), text.size());
    // ASSERT is right here, since the lookup below needs a valid source and a test body returns
    // nothing.
    ASSERT_TRUE(source.IsValid());
    CConstructionProcess back;
    // Version 48 lies above the limit under which code 18 is rewritten, so the reader leaves
    // commands as they were dumped.
    back.ReadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")));
    EXPECT_TRUE(back.Equals(step)) << Dump(back);
}

// Changes one field at a time and demands that both step and list equality notice it. A field
// added to the step needs an entry in this list, or nothing here would show that Equals forgot it.
TEST(ConstructionProcess, EqualityTakesEveryField) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    // The position in this list matters: entries 12 and 13, counted from zero, are the bold and
    // edge weights, and the hash check below skips them by number. New entries belong at the end,
    // unless those two numbers are moved as well. An entry must also give its field a value other
    // than the one in the base step, as it would otherwise change nothing.
    const std::vector<std::function<void(CConstructionProcess&)>> changes = {
        [](CConstructionProcess& s) { s.command = 3; },
        [](CConstructionProcess& s) { s.interpolation = 2; },
        [](CConstructionProcess& s) { s.source.sh = 1; },
        [](CConstructionProcess& s) { s.dest.y2 = 1; },
        [](CConstructionProcess& s) { s.color1.a = 1; },
        [](CConstructionProcess& s) { s.color2.g = 1; },
        [](CConstructionProcess& s) { s.blur = 1; },
        [](CConstructionProcess& s) { s.charSpacing = 1; },
        [](CConstructionProcess& s) { s.lineSpacing = 1; },
        [](CConstructionProcess& s) { s.textProperty.SetFontType(1); },
        [](CConstructionProcess& s) { s.textProperty.SetSize(1); },
        [](CConstructionProcess& s) { s.textProperty.SetColor(common::SColor(255, 255, 255, 0)); },
        [](CConstructionProcess& s) { s.textProperty.SetBoldWeight(0.5f); },
        [](CConstructionProcess& s) { s.textProperty.SetEdgeWeight(0.5f); },
        [](CConstructionProcess& s) { s.textProperty.SetEdgeColor(common::SColor(0, 0, 1, 255)); },
        [](CConstructionProcess& s) { s.text = "x"; },
        [](CConstructionProcess& s) { s.cgName = "x"; },
        [](CConstructionProcess& s) { s.whole = true; },
        [](CConstructionProcess& s) { s.radius1 = 1; },
        [](CConstructionProcess& s) { s.radius2 = 1; },
        [](CConstructionProcess& s) { s.lineWidth = 1; },
        [](CConstructionProcess& s) { s.endRounding = true; },
        [](CConstructionProcess& s) { s.cornerRounding = true; },
        [](CConstructionProcess& s) { s.rotation = 1; },
        [](CConstructionProcess& s) { s.arcStart = 1; },
        [](CConstructionProcess& s) { s.arcSweep = 1; },
        [](CConstructionProcess& s) { s.points = {0}; },
    };
    // The base step carries command 4, so the first change, to command 3, is a real one. Fields
    // this setter does not fill keep their constructor values, such as an empty point list, which
    // the last change turns into a list holding a single zero.
    CConstructionProcess base;
    base.SetBlendFill(0, 0, 8, 8, 1, 2, 3, 4, false);
    CConstructionProcessList baseList;
    baseList.Add(base);
    // Copies must compare equal to their source, and a copied list must also keep the hash. The
    // negative checks in the loop would mean little if Equals could fail on identical steps.
    EXPECT_TRUE(base.Equals(CConstructionProcess(base)));
    EXPECT_TRUE(baseList.Equals(CConstructionProcessList(baseList)));
    EXPECT_EQ(CConstructionProcessList(baseList).Hash(), baseList.Hash());
    for (size_t i = 0; i < changes.size(); ++i) {
        // Starts again from the base on each round, so exactly one field differs and a failure
        // names its cause by the index.
        CConstructionProcess changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed.Equals(base)) << "change " << i;
        CConstructionProcessList list;
        list.Add(changed);
        // The list has to compare the contents of its steps. Both lists hold one step here, so
        // their length alone cannot tell them apart.
        EXPECT_FALSE(list.Equals(baseList)) << "change " << i;
        // The cache's pre-filter: every field but the two weights moves the
        // hash.
        if (i != 12 && i != 13) {
            // A hash may in principle collide, so this holds for the particular values chosen
            // above and can need another value if the hash function changes. The weights may be
            // left out of a hash without harm: equal lists still hash alike, and Equals decides in
            // the end.
            EXPECT_NE(list.Hash(), baseList.Hash()) << "change " << i;
        }
    }
    // Weights compare as floats: 0 and -0 are equal, and so are their hashes.
    CConstructionProcess negativeZero = base;
    // The base has a bold weight of 0, so only the sign bit differs after this line.
    negativeZero.textProperty.SetBoldWeight(-0.0f);
    CConstructionProcessList negativeZeroList;
    negativeZeroList.Add(negativeZero);
    EXPECT_TRUE(negativeZeroList.Equals(baseList));
    // Equal lists must have equal hashes, or a lookup that compares hashes first would miss a
    // match. Hashing the raw bits of the weight would break this, because -0 and 0 have different
    // bit patterns.
    EXPECT_EQ(negativeZeroList.Hash(), baseList.Hash());
    // The longer list begins with the same step as the base list and then has one more, so a
    // comparison that stopped at the end of the shorter list would wrongly succeed. After Clear it
    // must equal a list that never held anything.
    CConstructionProcessList longer = baseList;
    longer.Add(base);
    EXPECT_FALSE(longer.Equals(baseList));
    longer.Clear();
    EXPECT_TRUE(longer.Equals(CConstructionProcessList()));
}

namespace {

// Distinct values for the setter arguments, by argument position.
struct SSetterValues {
    // Position 3 yields 1003, so two swapped integer arguments show up as a mismatch. The offset
    // of 1000 also keeps the values away from defaults such as 0, 1 and 16, which means a field
    // that was never written cannot pass by chance.
    int32_t Int(int i) const { return 1000 + i; }
    // Flags are false in a new step, so true is the value that proves the setter wrote them. The
    // position is ignored because a flag has no room to carry it.
    bool Flag(int) const { return true; }
    std::string Str(int i) const { return "s" + std::to_string(i); }
    // One fixed property is enough, since the setters in the table that take a property take just
    // one. Its values differ from the defaults, for example size 21 where a new step has 16.
    textsurface::CTextSurfaceProperty Property(int) const {
        return textsurface::CTextSurfaceProperty(3, 21, 10, 20, 30, 1.0f, 2.0f, 40, 50, 60);
    }
    // Three values starting at the position, so position 0 gives 0, 1, 2. The list is never empty,
    // which sets it apart from the default of a new step.
    std::vector<int32_t> Points(int i) const { return {i, i + 1, i + 2}; }
};

using SetterCall = void (*)(CConstructionProcess&, const SSetterValues&);

// Pairs a command code with a call of the setter that must produce it. The lambdas capture nothing
// and so convert to plain function pointers. In a row, the number given to each value helper is
// the zero-based position of that argument; FieldHolds rebuilds the expected value from the same
// number, so a wrong number in a row fails the test even when the setter is right.
struct SSetterCase {
    int32_t code;
    SetterCall call;
};

// clang-format off
const SSetterCase kSetterCases[] = {
    {4, [](CConstructionProcess& p, const SSetterValues& v) { p.SetBlendFill(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8)); }},
    {5, [](CConstructionProcess& p, const SSetterValues& v) { p.SetAlphaFill(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {6, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillWithAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8)); }},
    {7, [](CConstructionProcess& p, const SSetterValues& v) { p.SetTextBlend(v.Int(0), v.Int(1), v.Str(2), v.Property(3), v.Int(4), v.Int(5)); }},
    {8, [](CConstructionProcess& p, const SSetterValues& v) { p.SetTextCopy(v.Int(0), v.Int(1), v.Str(2), v.Property(3), v.Int(4), v.Int(5)); }},
    {9, [](CConstructionProcess& p, const SSetterValues& v) { p.SetGradation(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Flag(10)); }},
    {10, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {11, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialBlend(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {12, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialCopy(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {13, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialScaledBlend(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {14, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialScaledCopy(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {15, [](CConstructionProcess& p, const SSetterValues& v) { p.SetGrayscaleFilter(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Flag(4)); }},
    {16, [](CConstructionProcess& p, const SSetterValues& v) { p.SetAddFilter(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Flag(7)); }},
    {17, [](CConstructionProcess& p, const SSetterValues& v) { p.SetMultiplyFilter(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Flag(7)); }},
    {18, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawLinePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {19, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialAlphaBlend(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {20, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialScaledAlphaBlend(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {21, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialAlphaPaint(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {22, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGPartialScaledAlphaPaint(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {23, [](CConstructionProcess& p, const SSetterValues& v) { p.SetTextAlphaBlend(v.Int(0), v.Int(1), v.Str(2), v.Property(3), v.Int(4), v.Int(5)); }},
    {24, [](CConstructionProcess& p, const SSetterValues& v) { p.SetTextAlphaPaint(v.Int(0), v.Int(1), v.Str(2), v.Property(3), v.Int(4), v.Int(5)); }},
    {25, [](CConstructionProcess& p, const SSetterValues& v) { p.SetAlphaGradationVertical(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6)); }},
    {26, [](CConstructionProcess& p, const SSetterValues& v) { p.SetAlphaGradationHorizontal(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6)); }},
    {27, [](CConstructionProcess& p, const SSetterValues& v) { p.SetHorizontalBlur(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {28, [](CConstructionProcess& p, const SSetterValues& v) { p.SetVerticalBlur(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {29, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGBlend(v.Str(0), v.Int(1), v.Int(2)); }},
    {30, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawLinePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Flag(9), v.Int(10)); }},
    {31, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawLineAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Int(7)); }},
    {32, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawLineBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Flag(9), v.Int(10)); }},
    {33, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawLineAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Flag(9), v.Int(10)); }},
    {34, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolylinePixel(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5), v.Flag(6), v.Int(7)); }},
    {35, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolylinePixelAlpha(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Flag(7), v.Int(8)); }},
    {36, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolylineAlpha(v.Points(0), v.Int(1), v.Int(2), v.Flag(3), v.Flag(4), v.Int(5)); }},
    {37, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolylineBlend(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Flag(7), v.Int(8)); }},
    {38, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolylineAlphaBlend(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Flag(7), v.Int(8)); }},
    {39, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Flag(9), v.Int(10)); }},
    {40, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Int(7)); }},
    {41, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Flag(9), v.Int(10)); }},
    {42, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Flag(9), v.Int(10)); }},
    {43, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolygonPixel(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5), v.Int(6)); }},
    {44, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolygonPixelAlpha(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Int(7)); }},
    {45, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolygonAlpha(v.Points(0), v.Int(1), v.Int(2), v.Flag(3), v.Int(4)); }},
    {46, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolygonBlend(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Int(7)); }},
    {47, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPolygonAlphaBlend(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Flag(6), v.Int(7)); }},
    {48, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCirclePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {49, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {50, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCirclePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {51, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {52, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4)); }},
    {53, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5)); }},
    {54, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {55, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {56, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {57, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawCircleInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {58, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipsePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {59, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {60, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipsePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {61, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {62, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseOnlyAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {63, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {64, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {65, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {66, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseWithAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {67, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawEllipseInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {68, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Flag(10), v.Int(11)); }},
    {69, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Flag(10), v.Int(11)); }},
    {70, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Flag(11), v.Int(12)); }},
    {71, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Flag(11), v.Int(12)); }},
    {72, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {73, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {74, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Flag(11), v.Int(12)); }},
    {75, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Flag(11), v.Int(12)); }},
    {76, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Flag(11), v.Int(12)); }},
    {77, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawArcInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Flag(11), v.Int(12)); }},
    {78, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPiePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {79, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {80, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPiePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Int(11)); }},
    {81, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Int(11)); }},
    {82, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {83, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {84, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Int(11)); }},
    {85, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Int(11)); }},
    {86, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Int(11)); }},
    {87, [](CConstructionProcess& p, const SSetterValues& v) { p.SetDrawPieInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10), v.Int(11)); }},
    {88, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Flag(7), v.Int(8)); }},
    {89, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {90, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5), v.Int(6)); }},
    {91, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {92, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Flag(8), v.Int(9)); }},
    {93, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPolygonPixel(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Flag(4), v.Int(5)); }},
    {94, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPolygonPixelAlpha(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5), v.Int(6)); }},
    {95, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPolygonAlpha(v.Points(0), v.Int(1), v.Flag(2), v.Int(3)); }},
    {96, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPolygonBlend(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5), v.Int(6)); }},
    {97, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPolygonAlphaBlend(v.Points(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5), v.Int(6)); }},
    {98, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCirclePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5)); }},
    {99, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {100, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCirclePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {101, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {102, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3)); }},
    {103, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4)); }},
    {104, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {105, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {106, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6)); }},
    {107, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillCircleInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {108, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipsePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {109, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {110, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipsePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {111, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {112, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseOnlyAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5)); }},
    {113, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5)); }},
    {114, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {115, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {116, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseWithAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {117, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillEllipseInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8)); }},
    {118, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPiePixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {119, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieInRectPixel(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9)); }},
    {120, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPiePixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {121, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieInRectPixelAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {122, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {123, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieInRectAlpha(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7)); }},
    {124, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {125, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieInRectBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {126, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {127, [](CConstructionProcess& p, const SSetterValues& v) { p.SetFillPieInRectAlphaBlend(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Int(5), v.Int(6), v.Int(7), v.Int(8), v.Int(9), v.Int(10)); }},
    {128, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGTileBlend(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {129, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGTileCopy(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {130, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGTileAlphaBlend(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {131, [](CConstructionProcess& p, const SSetterValues& v) { p.SetCGTileAlphaPaint(v.Str(0), v.Int(1), v.Int(2), v.Int(3), v.Int(4), v.Flag(5)); }},
    {132, [](CConstructionProcess& p, const SSetterValues& v) { p.SetInvertFilter(v.Int(0), v.Int(1), v.Int(2), v.Int(3), v.Flag(4)); }},
};
// clang-format on

// What a field of a freshly set step holds, to compare with the argument at
// its position.
bool FieldHolds(const CConstructionProcess& s, EStepField field, int i, const SSetterValues& v) {
    // The index is the field's place in the command's field list, which must match the setter's
    // parameter order. If the fourth field of a command is H, then i is 3 and the height must be
    // 1003. The switch has no default label, so compilers that warn about unhandled enumerators
    // can point out a new field.
    switch (field) {
    case EStepField::X: return s.dest.x == v.Int(i);
    case EStepField::Y: return s.dest.y == v.Int(i);
    case EStepField::X2: return s.dest.x2 == v.Int(i);
    case EStepField::Y2: return s.dest.y2 == v.Int(i);
    case EStepField::W: return s.dest.w == v.Int(i);
    case EStepField::H: return s.dest.h == v.Int(i);
    case EStepField::SX: return s.source.sx == v.Int(i);
    case EStepField::SY: return s.source.sy == v.Int(i);
    case EStepField::SW: return s.source.sw == v.Int(i);
    case EStepField::SH: return s.source.sh == v.Int(i);
    case EStepField::R: return s.color1.r == v.Int(i);
    case EStepField::G: return s.color1.g == v.Int(i);
    case EStepField::B: return s.color1.b == v.Int(i);
    case EStepField::A: return s.color1.a == v.Int(i);
    case EStepField::R2: return s.color2.r == v.Int(i);
    case EStepField::G2: return s.color2.g == v.Int(i);
    case EStepField::B2: return s.color2.b == v.Int(i);
    case EStepField::A2: return s.color2.a == v.Int(i);
    // Flag fields are returned as they are, because the argument was true whatever its position.
    case EStepField::Whole: return s.whole;
    case EStepField::Blur: return s.blur == v.Int(i);
    case EStepField::CGName: return s.cgName == v.Str(i);
    case EStepField::Text: return s.text == v.Str(i);
    // Compares two text properties through the step's own Equals. Both helper steps are otherwise
    // freshly constructed, so they can only differ in the property, and all parts of it that
    // Equals looks at are covered without listing them here.
    case EStepField::TextProperty: {
        CConstructionProcess expected;
        expected.textProperty = v.Property(i);
        CConstructionProcess got;
        got.textProperty = s.textProperty;
        return got.Equals(expected);
    }
    case EStepField::CharSpacing: return s.charSpacing == v.Int(i);
    case EStepField::LineSpacing: return s.lineSpacing == v.Int(i);
    case EStepField::LineWidth: return s.lineWidth == v.Int(i);
    case EStepField::EndRounding: return s.endRounding;
    case EStepField::CornerRounding: return s.cornerRounding;
    case EStepField::Rotation: return s.rotation == v.Int(i);
    // The setter's argument is wider than the one-byte field, so the expected value must be
    // narrowed in the same way. At position 9 the argument is 1009, and 1009 - 3 * 256 = 241 is
    // what the step holds.
    case EStepField::Interpolation: return s.interpolation == static_cast<uint8_t>(v.Int(i));
    case EStepField::Points: return s.points == v.Points(i);
    // A single radius argument fills both stored radii, so both must hold the same value. Commands
    // with separate radii list Radius1 and Radius2 at two positions instead, and these are
    // compared one by one.
    case EStepField::Radius: return s.radius1 == v.Int(i) && s.radius2 == v.Int(i);
    case EStepField::Radius1: return s.radius1 == v.Int(i);
    case EStepField::Radius2: return s.radius2 == v.Int(i);
    case EStepField::ArcStart: return s.arcStart == v.Int(i);
    case EStepField::ArcSweep: return s.arcSweep == v.Int(i);
    }
    // Reached only for a field value without a case above; answering false makes the calling test
    // fail instead of letting an unknown field pass.
    return false;
}

}  // namespace

// Runs each table row on a new step and checks it from two sides. First the fields listed for the
// command must hold the arguments in order, then everything outside those fields must still have
// its default.
TEST(ConstructionProcess, EverySetterStoresItsRowInOrderAndNothingElse) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    // The rows cover codes 4 to 132, and 132 - 4 + 1 = 129. The count must be raised together with
    // the table when a command is added, and it catches a row that was dropped by mistake.
    ASSERT_EQ(std::size(kSetterCases), 129u);
    const SSetterValues values;
    for (const SSetterCase& c : kSetterCases) {
        CConstructionProcess step;
        c.call(step, values);
        // Checked on its own, because the command code is set by the setter itself and is not
        // among the listed fields.
        EXPECT_EQ(step.command, c.code);
        // This list is the reference for the order of arguments. It comes from the command table
        // and not from the setter, so the test ties the two together.
        const auto fields = partsengine::GetConstructionCommandFields(c.code);
        // An empty list, which is also what an unknown code yields, would let the loop below pass
        // without comparing anything, so the whole test stops here.
        ASSERT_FALSE(fields.empty()) << c.code;
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_TRUE(FieldHolds(step, fields[i], static_cast<int>(i), values))
                << "code " << c.code << " argument " << i;
        }
        // Put the read fields back to their defaults: the rest of the step
        // must never have been touched.
        CConstructionProcess reset = step;
        const CConstructionProcess defaults;
        // The setter always changes the command, and no field in the list stands for it, so it has
        // to be put back separately before the final comparison.
        reset.command = defaults.command;
        for (const EStepField f : fields) {
            switch (f) {
            // Fields are put back by group: any one of the six destination fields restores the
            // whole rectangle, and the source and the two colours work the same way. Repeating
            // this for further fields of a group does no harm.
            case EStepField::X: case EStepField::Y: case EStepField::X2: case EStepField::Y2:
            case EStepField::W: case EStepField::H: reset.dest = defaults.dest; break;
            case EStepField::SX: case EStepField::SY: case EStepField::SW: case EStepField::SH:
                reset.source = defaults.source; break;
            case EStepField::R: case EStepField::G: case EStepField::B: case EStepField::A:
                reset.color1 = defaults.color1; break;
            case EStepField::R2: case EStepField::G2: case EStepField::B2: case EStepField::A2:
                reset.color2 = defaults.color2; break;
            case EStepField::Whole: reset.whole = false; break;
            case EStepField::Blur: reset.blur = 0; break;
            case EStepField::CGName: reset.cgName.clear(); break;
            case EStepField::Text: reset.text.clear(); break;
            // Restored from a constructed step and not cleared, because the default property is
            // not all zeros; its font size, for one, is 16.
            case EStepField::TextProperty: reset.textProperty = defaults.textProperty; break;
            case EStepField::CharSpacing: reset.charSpacing = 0; break;
            case EStepField::LineSpacing: reset.lineSpacing = 0; break;
            // Zero is the constructor's line width. The 1 that ReadEX assumes for a missing key
            // does not apply here, as these steps are never read from a tree.
            case EStepField::LineWidth: reset.lineWidth = 0; break;
            case EStepField::EndRounding: reset.endRounding = false; break;
            case EStepField::CornerRounding: reset.cornerRounding = false; break;
            case EStepField::Rotation: reset.rotation = 0; break;
            // The constructor's interpolation is 1, so resetting it to 0 like the plain numbers
            // would make the comparison below fail.
            case EStepField::Interpolation: reset.interpolation = defaults.interpolation; break;
            case EStepField::Points: reset.points.clear(); break;
            case EStepField::Radius: case EStepField::Radius1: case EStepField::Radius2:
                reset.radius1 = reset.radius2 = 0; break;
            case EStepField::ArcStart: case EStepField::ArcSweep: reset.arcStart = reset.arcSweep = 0; break;
            }
        }
        // Whatever still differs now was written to a group that the command's list does not name.
        // This also exposes a list that is missing a field: the setter's distinctive value, say
        // 1006, would remain in the step.
        EXPECT_TRUE(reset.Equals(defaults)) << "code " << c.code << " wrote outside its row";
    }
}

// Spot checks of the tables that map a code to its display name, its setter name and its field
// list, at both ends of the code range and at some places between.
TEST(ConstructionProcess, TheCodeTable) {
    const partstest::CPartsTestHost host(1280, 720, 1.0f, true);
    struct SCase {
        int32_t code;
        const char* name;
        const char* setter;
        size_t fields;
    };
    // Codes 0 and 3 have a name and fields but an empty setter name, and the setter table above
    // starts after them, at 4. Codes 7 and 24 share one display name, so only the setter name
    // tells them apart. Setter names come without the "Set" prefix, and the field count equals the
    // number of setter arguments: 13 for code 76, matching positions 0 to 12 in its row.
    const SCase cases[] = {
        {0, "サーフェイスの作成", "", 2},
        {3, "塗りつぶし", "", 8},
        {7, "文本書き込み", "TextBlend", 6},
        {24, "文本書き込み", "TextAlphaPaint", 6},
        {26, "アルファ地图グラデーションの書き込み", "AlphaGradationHorizontal", 7},
        {76, "円弧描画（アルファブレンド）", "DrawArcAlphaBlend", 13},
        {132, "色反转フィルタ", "InvertFilter", 5},
    };
    for (const SCase& c : cases) {
        // The expected display name goes through Cp, as the expected dump lines do, while the
        // setter names are plain ASCII and are compared directly.
        EXPECT_EQ(partsengine::GetConstructionCommandName(c.code), Cp(c.name)) << c.code;
        EXPECT_EQ(partsengine::GetConstructionSetterName(c.code), c.setter) << c.code;
        EXPECT_EQ(partsengine::GetConstructionCommandFields(c.code).size(), c.fields) << c.code;
    }
    // These are the values just outside the range 0 to 132. The lower one does occur in practice,
    // as -1 is the command of a newly constructed step, so the lookups must answer with something
    // empty for it.
    for (const int32_t code : {-1, 133}) {
        EXPECT_TRUE(partsengine::GetConstructionCommandName(code).empty());
        EXPECT_TRUE(partsengine::GetConstructionCommandFields(code).empty());
    }
}
