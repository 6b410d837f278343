// The outline and fill commands (codes 10, 18, 30 to 127) as tables over all
// 100 codes: target checks, guards, failure texts byte for byte, the blend
// compositions, the circle records of the rectangle forms, and the failures
// of huge radii and refused coverage maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "construction_fixture.h"
#include "parts/construction/construction_handlers.h"
#include "parts/construction/construction_texts.h"
#include "platform/text/codepage.h"

namespace constructiontest {

namespace {

using partsengine::CSpriteSurface;
using ShapesTest = CConstructionFixture;

// Copied from the command tables: name, shape row.
struct SExpectedCommand {
    int32_t code;
    const char* name;
    // Index into kFieldLists, 0 to 19. Shapes 12 to 19 are the fills, whose lists have no line
    // width.
    int32_t shape;
    // Also decides which fields ExpectedFormat cuts: mode 0 loses the alpha, mode 2 the three
    // colours, and the others keep the list whole.
    int32_t mode;  // 0 pixel, 1 pixel and alpha, 2 alpha only, 3 blend, 4 alpha blend
};

// The field lists of the pixel-and-alpha members, by shape: 0 line ...
// 11 pie in a rectangle (outlines), 12 rectangle ... 19 pie in a rectangle
// (fills).
const char* const kFieldLists[] = {
    "Ｘ１：%d Ｙ１：%d Ｘ２：%d Ｙ２：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 丸め：%d 角度：%d",
    "頂点数：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 端丸め：%d 角丸め：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 角丸め：%d 角度：%d",
    "頂点数：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 角丸め：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 半径：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d",
    "Ｘ：%d Ｙ：%d 長径：%d 短径：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 長径：%d 短径：%d 开始角度：%d 移动角度：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 丸め：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d 开始角度：%d 移动角度：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 丸め：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 長径：%d 短径：%d 开始角度：%d 移动角度：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d 开始角度：%d 移动角度：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 線幅：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 角丸め：%d 角度：%d",
    "頂点数：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 丸め：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 半径：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d",
    "Ｘ：%d Ｙ：%d 長径：%d 短径：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 長径：%d 短径：%d 开始角度：%d 移动角度：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 角度：%d",
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d 开始角度：%d 移动角度：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d 角度：%d",
};

// One row per command: codes 10 and 18, then 30 to 127 without a gap, so 2 + 98 = 100. The names
// are spelled out because shape and mode do not yield them: alpha only is （アルファ） for codes 31 and
// 36 but （アルファのみ） from code 40 on, and codes 32 and 33 say 線の描画 where 18, 30 and 31 say 線描画.
const std::vector<SExpectedCommand>& ExpectedCommands() {
    // Built on the first call and kept, so the reference returned stays good for each loop over
    // the rows.
    static const std::vector<SExpectedCommand> rows = {
        {10, "矩形描画（ピクセル）", 2, 0},
        {18, "線描画（ピクセル）", 0, 0},
        {30, "線描画（ピクセル＆アルファ）", 0, 1},
        {31, "線描画（アルファ）", 0, 2},
        {32, "線の描画（ブレンド）", 0, 3},
        {33, "線の描画（アルファブレンド）", 0, 4},
        {34, "連続線描画（ピクセル）", 1, 0},
        {35, "連続線描画（ピクセル＆アルファ）", 1, 1},
        {36, "連続線描画（アルファ）", 1, 2},
        {37, "連続線描画（ブレンド）", 1, 3},
        {38, "連続線描画（アルファブレンド）", 1, 4},
        {39, "矩形描画（ピクセル＆アルファ）", 2, 1},
        {40, "矩形描画（アルファのみ）", 2, 2},
        {41, "矩形描画（ブレンド）", 2, 3},
        {42, "矩形描画（アルファブレンド）", 2, 4},
        {43, "多角形描画（ピクセル）", 3, 0},
        {44, "多角形描画（ピクセル＆アルファ）", 3, 1},
        {45, "多角形描画（アルファのみ）", 3, 2},
        {46, "多角形描画（ブレンド）", 3, 3},
        {47, "多角形描画（アルファブレンド）", 3, 4},
        {48, "円描画（ピクセル）", 4, 0},
        {49, "円描画：矩形指定（ピクセル）", 5, 0},
        {50, "円描画（ピクセル＆アルファ）", 4, 1},
        {51, "円描画：矩形指定（ピクセル＆アルファ）", 5, 1},
        {52, "円描画（アルファのみ）", 4, 2},
        {53, "円描画：矩形指定（アルファのみ）", 5, 2},
        {54, "円描画（ブレンド）", 4, 3},
        {55, "円描画：矩形指定（ブレンド）", 5, 3},
        {56, "円描画（アルファブレンド）", 4, 4},
        {57, "円描画：矩形指定（アルファブレンド）", 5, 4},
        {58, "楕円描画（ピクセル）", 6, 0},
        {59, "楕円描画：矩形指定（ピクセル）", 7, 0},
        {60, "楕円描画（ピクセル＆アルファ）", 6, 1},
        {61, "楕円描画：矩形指定（ピクセル＆アルファ）", 7, 1},
        {62, "楕円描画（アルファのみ）", 6, 2},
        {63, "楕円描画：矩形指定（アルファのみ）", 7, 2},
        {64, "楕円描画（ブレンド）", 6, 3},
        {65, "楕円描画：矩形指定（ブレンド）", 7, 3},
        {66, "楕円描画（アルファブレンド）", 6, 4},
        {67, "楕円描画：矩形指定（アルファブレンド）", 7, 4},
        {68, "円弧描画（ピクセル）", 8, 0},
        {69, "円弧描画：矩形指定（ピクセル）", 9, 0},
        {70, "円弧描画（ピクセル＆アルファ）", 8, 1},
        {71, "円弧描画：矩形指定（ピクセル＆アルファ）", 9, 1},
        {72, "円弧描画（アルファのみ）", 8, 2},
        {73, "円弧描画：矩形指定（アルファのみ）", 9, 2},
        {74, "円弧描画（ブレンド）", 8, 3},
        {75, "円弧描画：矩形指定（ブレンド）", 9, 3},
        {76, "円弧描画（アルファブレンド）", 8, 4},
        {77, "円弧描画：矩形指定（アルファブレンド）", 9, 4},
        {78, "扇形描画（ピクセル）", 10, 0},
        {79, "扇形描画：矩形指定（ピクセル）", 11, 0},
        {80, "扇形描画（ピクセル＆アルファ）", 10, 1},
        {81, "扇形描画：矩形指定（ピクセル＆アルファ）", 11, 1},
        {82, "扇形描画（アルファのみ）", 10, 2},
        {83, "扇形描画：矩形指定（アルファのみ）", 11, 2},
        {84, "扇形描画（ブレンド）", 10, 3},
        {85, "扇形描画：矩形指定（ブレンド）", 11, 3},
        {86, "扇形描画（アルファブレンド）", 10, 4},
        {87, "扇形描画：矩形指定（アルファブレンド）", 11, 4},
        {88, "矩形塗りつぶし（ピクセル）", 12, 0},
        {89, "矩形塗りつぶし（ピクセル＆アルファ）", 12, 1},
        {90, "矩形塗りつぶし（アルファのみ）", 12, 2},
        {91, "矩形塗りつぶし（ブレンド）", 12, 3},
        {92, "矩形塗りつぶし（アルファブレンド）", 12, 4},
        {93, "多角形塗りつぶし（ピクセル）", 13, 0},
        {94, "多角形塗りつぶし（ピクセル＆アルファ）", 13, 1},
        {95, "多角形塗りつぶし（アルファのみ）", 13, 2},
        {96, "多角形塗りつぶし（ブレンド）", 13, 3},
        {97, "多角形塗りつぶし（アルファブレンド）", 13, 4},
        {98, "円塗りつぶし（ピクセル）", 14, 0},
        {99, "円塗りつぶし：矩形指定（ピクセル）", 15, 0},
        {100, "円塗りつぶし（ピクセル＆アルファ）", 14, 1},
        {101, "円塗りつぶし：矩形指定（ピクセル＆アルファ）", 15, 1},
        {102, "円塗りつぶし（アルファのみ）", 14, 2},
        {103, "円塗りつぶし：矩形指定（アルファのみ）", 15, 2},
        {104, "円塗りつぶし（ブレンド）", 14, 3},
        {105, "円塗りつぶし：矩形指定（ブレンド）", 15, 3},
        {106, "円塗りつぶし（アルファブレンド）", 14, 4},
        {107, "円塗りつぶし：矩形指定（アルファブレンド）", 15, 4},
        {108, "楕円塗りつぶし（ピクセル）", 16, 0},
        {109, "楕円塗りつぶし：矩形指定（ピクセル）", 17, 0},
        {110, "楕円塗りつぶし（ピクセル＆アルファ）", 16, 1},
        {111, "楕円塗りつぶし：矩形指定（ピクセル＆アルファ）", 17, 1},
        {112, "楕円塗りつぶし（アルファのみ）", 16, 2},
        {113, "楕円塗りつぶし：矩形指定（アルファのみ）", 17, 2},
        {114, "楕円塗りつぶし（ブレンド）", 16, 3},
        {115, "楕円塗りつぶし：矩形指定（ブレンド）", 17, 3},
        {116, "楕円塗りつぶし（アルファブレンド）", 16, 4},
        {117, "楕円塗りつぶし：矩形指定（アルファブレンド）", 17, 4},
        {118, "扇形塗りつぶし（ピクセル）", 18, 0},
        {119, "扇形塗りつぶし：矩形指定（ピクセル）", 19, 0},
        {120, "扇形塗りつぶし（ピクセル＆アルファ）", 18, 1},
        {121, "扇形塗りつぶし：矩形指定（ピクセル＆アルファ）", 19, 1},
        {122, "扇形塗りつぶし（アルファのみ）", 18, 2},
        {123, "扇形塗りつぶし：矩形指定（アルファのみ）", 19, 2},
        {124, "扇形塗りつぶし（ブレンド）", 18, 3},
        {125, "扇形塗りつぶし：矩形指定（ブレンド）", 19, 3},
        {126, "扇形塗りつぶし（アルファブレンド）", 18, 4},
        {127, "扇形塗りつぶし：矩形指定（アルファブレンド）", 19, 4},
    };
    return rows;
}

// The part removed with its following space, or with the space before it
// when it ends the list.
std::string Without(std::string text, const std::string& part) {
    // The following space is tried first, so a part inside the list leaves one space between its
    // neighbours. The space is one byte, hence size + 1 however many bytes the wide characters
    // take.
    size_t at = text.find(part + " ");
    if (at != std::string::npos) return text.erase(at, part.size() + 1);
    at = text.find(" " + part);
    // Reached for code 98: its list ends in "Ｂ：%d Ａ：%d", so the space before the alpha goes with
    // it and none trails. Text without the part comes back unchanged.
    if (at != std::string::npos) text.erase(at, part.size() + 1);
    return text;
}

// Builds the whole failure format in UTF-8. Code 102 has shape 14 and mode 2: the list "Ｘ Ｙ 半径 Ｒ Ｇ
// Ｂ Ａ" loses its colours and becomes "Ｘ：%d Ｙ：%d 半径：%d Ａ：%d".
std::string ExpectedFormat(const SExpectedCommand& row) {
    std::string fields = kFieldLists[row.shape];
    if (row.mode == 0) fields = Without(fields, "Ａ：%d");
    if (row.mode == 2) fields = Without(fields, "Ｒ：%d Ｇ：%d Ｂ：%d");
    return std::string("【構築手順】") + row.name + "に失敗しました。" + fields + "\n";
}

// The handlers' texts are in the game's code page and the literals here in UTF-8. Bytes that do
// not convert come back as they are, so a failed comparison still prints them.
std::string Utf8(const std::string& game) {
    std::string utf8;
    return platform::text::CodePageToUtf8(game, utf8) ? utf8 : game;
}

// The circle, ellipse, arc and pie forms that take a rectangle. The plain rectangles, shapes 2 and
// 12, are not among them although they use a width and height too.
bool IsInRect(int32_t shape) { return shape == 5 || shape == 7 || shape == 9 || shape == 11 || shape == 15 || shape == 17 || shape == 19; }

// A step of the code that draws something inside a 64 x 48 target.
CConstructionProcess Drawable(const SExpectedCommand& row) {
    // One step carries values for all shapes, and row.code decides which of them count, so a
    // single function serves the 100 codes.
    CConstructionProcess step;
    step.command = row.code;
    // The order is x, y, x2, y2, w, h: a line runs from (12, 10) to (40, 30), a rectangle is 30 x
    // 24 at (12, 10), and the radius forms take (12, 10) as their centre. With radius 14 these
    // reach past the left and top edges, but enough stays inside to draw.
    step.dest = {12, 10, 40, 30, 30, 24};
    step.color1.r = 200;
    step.color1.g = 100;
    step.color1.b = 50;
    step.color1.a = 255;
    step.radius1 = 14;
    step.radius2 = 9;
    step.lineWidth = 3;
    step.arcStart = 10;
    step.arcSweep = 200;
    // Four vertices as x, y pairs: (10, 10), (50, 14), (40, 40) and (12, 30). All shapes must stay
    // clear of (63, 47), which the drawing test expects untouched.
    step.points = {10, 10, 50, 14, 40, 40, 12, 30};
    return step;
}

// A step whose shape lies wholly left of the target.
CConstructionProcess OffTarget(const SExpectedCommand& row) {
    // Keeps the radii and line width and moves the position alone. The shape nearest the target
    // still ends far left of x = 0: a radius of 14 about x = -300 reaches -286, and a width of 30
    // reaches -270.
    CConstructionProcess step = Drawable(row);
    step.dest = {-300, 10, -280, 14, 30, 24};
    step.points = {-300, 10, -260, 14, -270, 40, -298, 30};
    return step;
}

// A target that refuses its coverage map.
class CRefusingSurface : public CSpriteSurface {
public:
    // The rest is inherited, so CreateSurface still works and a handler fails at the point where
    // it asks for the map.
    bool CreateCoverageMap() override { return false; }
};

}  // namespace

TEST_F(ShapesTest, EveryCodeHasAHandlerAndItsFailureTextFromTheTables) {
    // The other tests loop over the same rows, so a row lost from the table would silently leave
    // its code unchecked. The count stops that here.
    ASSERT_EQ(ExpectedCommands().size(), 100u);
    for (const SExpectedCommand& row : ExpectedCommands()) {
        EXPECT_NE(partsengine::GetConstructionHandler(row.code), nullptr) << row.code;
        EXPECT_EQ(Utf8(partsengine::ConstructionFailureFormat(row.code)), ExpectedFormat(row)) << row.code;
    }
    // The Parts' own example, code 31.
    EXPECT_EQ(Utf8(partsengine::ConstructionFailureFormat(31)),
              "【構築手順】線描画（アルファ）に失敗しました。Ｘ１：%d Ｙ１：%d Ｘ２：%d Ｙ２：%d Ａ：%d 線幅：%d "
              "丸め：%d 角度：%d\n");
    // Written out by hand, like code 31 above, so that a mistake in Without or ExpectedFormat
    // cannot agree with itself.
    EXPECT_EQ(Utf8(partsengine::ConstructionFailureFormat(102)),
              "【構築手順】円塗りつぶし（アルファのみ）に失敗しました。Ｘ：%d Ｙ：%d 半径：%d Ａ：%d\n");
}

TEST_F(ShapesTest, TargetChecksRefuseWithoutAText) {
    for (const SExpectedCommand& row : ExpectedCommands()) {
        // Never created, so it has no pixels to draw on; every mode must refuse it.
        CSpriteSurface empty;
        EXPECT_FALSE(partsengine::GetConstructionHandler(row.code)(empty, Drawable(row))) << row.code;
        // The remaining check concerns alpha-only commands: on a pixel-only target they have
        // nothing to write and must refuse.
        if (row.mode != 2) continue;
        CSpriteSurface plain;
        ASSERT_TRUE(plain.CreatePixelOnlySurface(64, 48));
        EXPECT_FALSE(partsengine::GetConstructionHandler(row.code)(plain, Drawable(row))) << row.code;
    }
    // Read once after the loop: a text from any one of the handlers would show here. A refused
    // target stays silent, unlike a drawing that fails.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ShapesTest, GuardsAnswerBeforeDrawing) {
    for (const SExpectedCommand& row : ExpectedCommands()) {
        CSpriteSurface target;
        ASSERT_TRUE(target.CreateSurface(64, 48, 0, 0, 0, 0));
        CConstructionProcess step = Drawable(row);
        // An empty size counts as success with nothing drawn; too few vertices counts as failure.
        // Both leave the target and the log untouched.
        bool expected = true;
        switch (row.shape) {
            case 1: case 3: case 13:
                // Three numbers make one vertex and a leftover, too few even for a single segment.
                step.points = {5, 5, 9};  // one whole pair
                expected = false;
                break;
            case 2: case 12: step.dest.h = 0; break;
            case 4: case 14: step.radius1 = 0; break;
            // radius1 stays 14, so one bad radius of the two is enough to stop the drawing.
            case 6: case 8: case 10: case 16: case 18: step.radius2 = -1; break;
            case 5: case 7: case 9: case 11: case 15: case 17: case 19:
                // Both sides go to zero because one alone need not stop a shape: code 49 with W 10
                // and H 0 still draws its circle.
                step.dest.w = 0;
                step.dest.h = 0;
                break;
            // Skips the checks below as well, since a line would draw and change the target.
            default: continue;  // lines have no guard
        }
        EXPECT_EQ(partsengine::GetConstructionHandler(row.code)(target, step), expected) << row.code;
        // A zero width means that no drawn area was noted. The pixel checked next, (32, 24), lies
        // inside the 30 x 24 rectangle at (12, 10), so a rectangle fill that ignored its guard
        // would show there.
        EXPECT_EQ(target.GetDirtyRect().size.width, 0) << row.code;
        EXPECT_EQ(At(target.GetSurface().Get(), 32, 24), (Pixel{0, 0, 0, 0})) << row.code;
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ShapesTest, EveryCodeDrawsAndBlendsComposeOnlyWhatItCovers) {
    for (const SExpectedCommand& row : ExpectedCommands()) {
        CSpriteSurface target;
        // Each channel differs from the step's 200, 100, 50, 255, so a change is visible whichever
        // channels a mode writes, the alpha-only modes included.
        ASSERT_TRUE(target.CreateSurface(64, 48, 10, 20, 30, 40));
        ASSERT_TRUE(partsengine::GetConstructionHandler(row.code)(target, Drawable(row))) << row.code;
        const common::CInterfacePtr<ISurface> s = target.GetSurface();
        int32_t changed = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if (At(s.Get(), x, y) != (Pixel{10, 20, 30, 40})) ++changed;
        EXPECT_GT(changed, 0) << row.code;
        // The far corner is outside every shape: blends leave it exactly.
        EXPECT_EQ(At(s.Get(), 63, 47), (Pixel{10, 20, 30, 40})) << row.code;
        if (row.mode == 3 || row.mode == 4) {
            // The direct modes grow the target's bounds, the compositions not.
            EXPECT_EQ(target.GetDirtyRect().size.width, 0) << row.code;
        }
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ShapesTest, BlendAndAlphaBlendUnderFullCover) {
    // A filled circle of radius 10 about (30, 20): its centre is covered.
    for (const int32_t code : {104, 106}) {
        // A new target for each code, so the second result does not build on the first.
        CSpriteSurface target;
        ASSERT_TRUE(target.CreateSurface(64, 48, 100, 100, 100, 40));
        CConstructionProcess step;
        step.command = code;
        step.dest = {30, 20, 0, 0, 0, 0};
        step.radius1 = 10;
        step.color1.r = 255;
        step.color1.g = 0;
        step.color1.b = 0;
        step.color1.a = 255;
        ASSERT_TRUE(partsengine::GetConstructionHandler(code)(target, step));
        // Red: 100 + 155 * 255 / 256 = 100 + 154 = 254. Green and blue: -100 * 255 / 256 is -99.6,
        // which must round down to -100 to give the 0 expected; rounding toward zero would leave
        // 1.
        const Pixel centre = At(target.GetSurface().Get(), 30, 20);
        // c + (255 - c) * 255 / 256 for the drawn colour, the target's alpha
        // kept by the blend and raised to the drawn 255 by the alpha blend.
        EXPECT_EQ(centre, (Pixel{254, 0, 0, uint8_t(code == 104 ? 40 : 255)})) << code;
        // Far outside the circle, so all four channels stay, alpha included, in both modes.
        EXPECT_EQ(At(target.GetSurface().Get(), 2, 2), (Pixel{100, 100, 100, 40}));
    }
}

TEST_F(ShapesTest, BlendCommandsInARowComposeOnlyTheirOwnShape) {
    // The alpha of 180 is partial on purpose of the comparison: composing the same pixels twice
    // gives another colour than composing them once.
    const auto circle = [](int32_t code, int32_t x, int32_t r) {
        CConstructionProcess step;
        step.command = code;
        step.dest = {x, 20, 0, 0, 0, 0};
        step.radius1 = r;
        step.color1.r = 250;
        step.color1.g = 10;
        step.color1.b = 90;
        step.color1.a = 180;
        return step;
    };
    // One target drawing a large circle, then a small one elsewhere, equals
    // each drawn on a fresh target of its own, composed in turn.
    CSpriteSurface both;
    ASSERT_TRUE(both.CreateSurface(64, 40, 30, 30, 30, 255));
    // The circles do not touch: the first spans x 4 to 32, the second 45 to 55. If the coverage of
    // the large one were still there when the small one is composed, the large one would be tinted
    // a second time.
    ASSERT_TRUE(partsengine::GetConstructionHandler(104)(both, circle(104, 18, 14)));
    ASSERT_TRUE(partsengine::GetConstructionHandler(106)(both, circle(106, 50, 5)));
    CSpriteSurface first, second;
    ASSERT_TRUE(first.CreateSurface(64, 40, 30, 30, 30, 255));
    ASSERT_TRUE(partsengine::GetConstructionHandler(104)(first, circle(104, 18, 14)));
    // Takes over the pixels of the first result but has drawn nothing itself, so no coverage from
    // the large circle can reach the second command.
    CSpriteSurface fresh;
    ASSERT_TRUE(fresh.CreateSurface(64, 40, 0, 0, 0, 0));
    ASSERT_TRUE(fresh.CopySurface(0, 0, first.GetSurface().Get(), 0, 0, 64, 40));
    ASSERT_TRUE(partsengine::GetConstructionHandler(106)(fresh, circle(106, 50, 5)));
    // ASSERT stops at the first differing pixel instead of reporting up to 64 * 40 = 2560 of them.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(At(both.GetSurface().Get(), x, y), At(fresh.GetSurface().Get(), x, y)) << x << ", " << y;
}

TEST_F(ShapesTest, ABlendShapeWhollyOffTheTargetFailsWithItsTextWhileThePixelModeSucceeds) {
    for (const SExpectedCommand& row : ExpectedCommands()) {
        if (IsInRect(row.shape) && row.mode == 0) continue;
        CSpriteSurface target;
        ASSERT_TRUE(target.CreateSurface(64, 48, 0, 0, 0, 0));
        const CConstructionProcess step = OffTarget(row);
        const bool drawn = partsengine::GetConstructionHandler(row.code)(target, step);
        // Taken for every row, also where it is not checked, so that one code's text does not run
        // into the next one's.
        const std::string text = TakeLog();
        if (row.mode == 3 || row.mode == 4) {
            EXPECT_FALSE(drawn) << row.code;
            // rfind with position 0 matches at the start or nowhere, so this is a prefix test. The
            // values after it differ by shape and are left out.
            EXPECT_EQ(text.rfind(std::string("【構築手順】") + row.name + "に失敗しました。", 0), 0u) << row.code;
            EXPECT_EQ(text.back(), '\n');
        }
    }
    // The line of the Parts' example: pixel mode draws nothing and succeeds;
    // its blend form fails with the values printed.
    CSpriteSurface target;
    ASSERT_TRUE(target.CreateSurface(64, 48, 0, 0, 0, 0));
    CConstructionProcess line;
    line.command = 18;
    // Both ends lie left of the target, the nearer one 10 pixels away, and the width of 1 does not
    // bring it closer.
    line.dest = {-20, 5, -10, 9, 0, 0};
    line.lineWidth = 1;
    line.endRounding = true;
    EXPECT_TRUE(partsengine::GetConstructionHandler(18)(target, line));
    EXPECT_EQ(TakeLog(), "");
    // The same step goes on to code 32; only the command and the alpha change, so the differing
    // answer comes from the mode.
    line.command = 32;
    line.color1.a = 77;
    EXPECT_FALSE(partsengine::GetConstructionHandler(32)(target, line));
    // The rounding flag prints as 1, and the colours and the angle, never set, as 0.
    EXPECT_EQ(TakeLog(),
              "【構築手順】線の描画（ブレンド）に失敗しました。Ｘ１：-20 Ｙ１：5 Ｘ２：-10 Ｙ２：9 Ｒ：0 Ｇ：0 Ｂ：0 "
              "Ａ：77 線幅：1 丸め：1 角度：0\n");
}

TEST_F(ShapesTest, CirclesInRectanglesUseTheLongerSide) {
    // Serves both forms: the radius codes pass a centre and a radius with w and h 0, the rectangle
    // codes a corner and sides with radius 0. Returns all 1024 pixels row by row, so two drawings
    // compare as whole vectors.
    const auto draw = [&](int32_t code, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, bool& result) {
        CSpriteSurface target;
        EXPECT_TRUE(target.CreateSurface(32, 32, 0, 0, 0, 0));
        CConstructionProcess step;
        step.command = code;
        step.dest = {x, y, 0, 0, w, h};
        step.radius1 = radius;
        step.color1.r = step.color1.g = step.color1.b = step.color1.a = 255;
        step.lineWidth = 2;
        result = partsengine::GetConstructionHandler(code)(target, step);
        std::vector<Pixel> pixels;
        for (int32_t py = 0; py < 32; ++py)
            for (int32_t px = 0; px < 32; ++px) pixels.push_back(At(target.GetSurface().Get(), px, py));
        return pixels;
    };
    bool ok = false;
    // (0, 0, 10, 4): centre (5.5, 5.5), radius 5, as the radius form at (5, 5).
    const std::vector<Pixel> byRadius = draw(100, 5, 5, 0, 0, 5, ok);
    // The longer side, 10, gives the radius 5 and moves the centre by 5 in both directions; the
    // height of 4 neither flattens nor shifts the circle.
    EXPECT_EQ(draw(101, 0, 0, 10, 4, 0, ok), byRadius);
    const std::vector<Pixel> outline = draw(48, 5, 5, 0, 0, 5, ok);
    // Code 49 with W 10, H 0 draws it; code 51 with the same does not.
    EXPECT_EQ(draw(49, 0, 0, 10, 0, 0, ok), outline);
    EXPECT_TRUE(ok);
    // Still answers true: a zero side is an empty shape here, not a failure, and the result equals
    // that of a 0 x 0 rectangle.
    const std::vector<Pixel> none = draw(51, 0, 0, 10, 0, 0, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(none, draw(51, 0, 0, 0, 0, 0, ok));
    // Code 99 with W 0, H 8 fills the circle of diameter 8.
    std::vector<Pixel> eight = draw(98, 4, 4, 0, 0, 4, ok);
    // Sets the alpha to the target's starting 0, so the comparison also demands that code 99
    // leaves the alpha alone.
    for (Pixel& p : eight) p[3] = 0;
    EXPECT_EQ(draw(99, 0, 0, 0, 8, 0, ok), eight);
    // The same sides that fill a circle for code 99 draw nothing here. One zero side is accepted
    // by the pixel codes 49 and 99, but not by the pixel-and-alpha codes 51 and 101.
    EXPECT_EQ(draw(101, 0, 0, 0, 8, 0, ok), none);
}

TEST_F(ShapesTest, ACutRotatedRectangleFillCoversTheSamePixelsDirectAndBlended) {
    // Opaque white on an all-zero target: what each mode leaves in a pixel then depends on its
    // coverage alone, which makes the three modes comparable.
    const auto draw = [&](int32_t code) {
        CSpriteSurface target;
        EXPECT_TRUE(target.CreateSurface(48, 48, 0, 0, 0, 0));
        CConstructionProcess step;
        step.command = code;
        step.dest = {10, 14, 0, 0, 28, 20};
        step.cornerRounding = true;
        step.rotation = 45;
        step.color1.r = step.color1.g = step.color1.b = step.color1.a = 255;
        EXPECT_TRUE(partsengine::GetConstructionHandler(code)(target, step));
        std::vector<Pixel> pixels;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x) pixels.push_back(At(target.GetSurface().Get(), x, y));
        return pixels;
    };
    // One shape in three modes: 89 writes pixel and alpha directly, 91 blends and 92 alpha blends.
    const std::vector<Pixel> direct = draw(89), blended = draw(91), alphaBlended = draw(92);
    int32_t covered = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        const uint8_t a = direct[i][3];
        covered += a > 0;
        // The drawn alpha, and the colour moved toward 255 by it.
        EXPECT_EQ(alphaBlended[i][3], a) << i;
        // From 0 toward 255 by a / 256, rounded down: a = 255 gives 254 and a = 128 gives 127. The
        // plain blend keeps the target's alpha, hence the 0 below.
        EXPECT_EQ(blended[i][0], uint8_t(255 * a / 256)) << i;
        EXPECT_EQ(blended[i][3], 0) << i;
    }
    // The comparisons above would also hold for three empty drawings. The rectangle has 28 * 20 =
    // 560 pixels of area, so 300 leaves room for rounded corners yet rules out a mostly missing
    // shape.
    EXPECT_GT(covered, 300);
}

TEST_F(ShapesTest, HugeArcsAndPiesAndRefusedMapsFailWithTheirTexts) {
    // The radius forms of arc, pie and filled pie, each in modes 0 to 2.
    for (const int32_t code : {68, 70, 72, 78, 80, 82, 118, 120, 122}) {
        CSpriteSurface target;
        ASSERT_TRUE(target.CreateSurface(32, 32, 0, 0, 0, 0));
        CConstructionProcess step;
        step.command = code;
        // Fits an int32 and is positive, so the size guard lets it through; the failure comes
        // later and therefore has a text, with both radii in it.
        step.radius1 = 1000000000;
        step.radius2 = 1000000000;
        step.lineWidth = 4;
        step.arcSweep = 90;
        EXPECT_FALSE(partsengine::GetConstructionHandler(code)(target, step)) << code;
        EXPECT_NE(TakeLog().find("長径：1000000000 短径：1000000000"), std::string::npos) << code;
    }
    CRefusingSurface refusing;
    ASSERT_TRUE(refusing.CreateSurface(32, 32, 0, 0, 0, 0));
    CConstructionProcess strip;
    strip.command = 35;
    // Three vertices. The text gives their number, 6 / 2 = 3, and not their coordinates.
    strip.points = {2, 2, 20, 10, 30, 2};
    strip.lineWidth = 6;
    strip.color1.a = 255;
    EXPECT_FALSE(partsengine::GetConstructionHandler(35)(refusing, strip));
    EXPECT_EQ(TakeLog(),
              "【構築手順】連続線描画（ピクセル＆アルファ）に失敗しました。頂点数：3 Ｒ：0 Ｇ：0 Ｂ：0 Ａ：255 "
              "線幅：6 端丸め：0 角丸め：0 角度：0\n");
}

TEST_F(ShapesTest, AFilledCircleHugerThanTheTargetCoversItWhole) {
    // Goes through a whole build of two steps, not straight to the handler, so the failed flag of
    // the build is checked too.
    const common::CInterfacePtr<ISurface> built = Build({Create(20, 12), [] {
                                                             CConstructionProcess step;
                                                             step.command = 100;
                                                             step.dest = {10, 6, 0, 0, 0, 0};
                                                             // The radius at which the arcs and pies above fail;
                                                             // a filled circle must manage it.
                                                             step.radius1 = 1000000000;
                                                             step.color1.r = 9;
                                                             step.color1.a = 128;
                                                             return step;
                                                         }()});
    ASSERT_TRUE(built.IsValid());
    EXPECT_FALSE(failed);
    // Code 100 stores colour and alpha as given, so the half-transparent 128 arrives unblended,
    // and every pixel counts as fully covered, the corners too.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(At(built.Get(), x, y), (Pixel{9, 0, 0, 128}));
}

}  // namespace constructiontest
