// Writes the seed corpus of the construction steps: lists written as step
// lines for the step-list writer (a surface with fills, gradations, filters
// and blurs; text with a line feed and a dash run; CG parts, scaled parts,
// half-scale CGs and tiles; a pixel-only surface; hostile sizes and colours;
// codes around the table), encoded in the fuzz target's byte form.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "construction_steps_codec.h"
#include "fuzz_support.h"
#include "parts/core/game_texts.h"
#include "tools/construction/step_list_writer.h"

// Each named text in the table goes through ParseStepList into a step list, then through
// EncodeSteps into bytes, and WriteSeed stores those in the folder under the list's name. The exit
// code is 2 without a usable folder argument, 1 if some list failed and 0 otherwise.
int main(int argc, char** argv) {
    // Must come before argv[1] is read below, since the argument may be absent.
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    // Converted once to the game's text encoding and then spliced into the lists; a bare literal
    // would put the source file's own bytes into the seeds.
    const std::string dash = partsengine::ToGameText("―");
    // The leading space lets this follow the closing quote of a Text value directly and still
    // start a new field.
    const std::string font = " TextProperty=0,12,255,255,0,0,1,0,0,255";
    // Steps are separated by real line feeds, so a line feed inside a Text value is written as a
    // backslash and an n. Keep new W, H, SW and SH values within -64..256 or at an extreme,
    // because the codec folds other sizes: 24 and -10 come back as written, a width of 300 would
    // not. Some rectangles leave their surface, such as a gradation 20 high on a surface 16 high,
    // or text at X=70 on one 64 wide.
    const std::vector<std::pair<std::string, std::string>> lists = {
        {"fills", "CreateSurface W=24 H=16\n"
                  "Fill X=2 Y=2 W=-10 H=8 R=255 G=0 B=0\n"
                  "BlendFill X=0 Y=0 W=24 H=16 R=0 G=0 B=255 A=128 Whole=1\n"
                  "AlphaFill X=4 Y=4 W=4 H=4 A=256\n"
                  "FillWithAlpha X=1 Y=1 W=3 H=3 R=1 G=2 B=3 A=4\n"
                  "Gradation X=0 Y=0 W=24 H=20 R=0 G=0 B=0 R2=255 G2=255 B2=255\n"},
        {"filters", "CreateSurface W=32 H=8\n"
                    "AlphaGradationVertical X=0 Y=0 W=32 H=8 A=255 A2=0\n"
                    "AlphaGradationHorizontal X=0 Y=0 W=32 H=8 A=0 A2=255\n"
                    "GrayscaleFilter Whole=1\n"
                    "AddFilter X=0 Y=0 W=8 H=8 R=300 G=-5 B=20\n"
                    "MultiplyFilter X=8 Y=0 W=8 H=8 R=128 G=128 B=128\n"
                    "HorizontalBlur X=0 Y=0 W=32 H=8 Blur=4\n"
                    "VerticalBlur Whole=1 Blur=100\n"
                    "InvertFilter X=0 Y=0 W=1 H=1\n"},
        {"text", "CreateSurface W=64 H=40\n"
                 "TextBlend X=2 Y=2 Text=\"Ag\\n" + dash + dash + dash + "x\"" + font + " CharSpacing=1 LineSpacing=2\n"
                 "TextCopy X=70 Y=0 Text=\"far\"" + font + "\n"
                 "TextAlphaBlend X=-4 Y=30 Text=\"" + dash + "\"" + font + " CharSpacing=-3\n"
                 "TextAlphaPaint X=0 Y=0 Text=\"" + dash + "\" TextProperty=0,0,0,0,0,0,0,0,0,0\n"},
        {"pixel_only", "CreatePixelOnlySurface W=16 H=16\n"
                       "AlphaFill Whole=1 A=7\n"
                       "FillWithAlpha Whole=1 R=9 G=8 B=7 A=6\n"
                       "TextCopy X=0 Y=0 Text=\"Q\"" + font + "\n"
                       "CGTileCopy CGName=tile X=0 Y=0 W=16 H=16\n"},
        {"cg", "CreateCGSurface CGName=grad\n"
               "CGPartialCopy CGName=pic X=1 Y=1 W=50 H=50 SX=0 SY=0 SW=80 SH=80 Interpolation=1\n"
               "CGPartialScaledBlend CGName=pic X=0 Y=0 W=16 H=16 SX=0 SY=0 SW=4 SH=4 Interpolation=2\n"
               "CGPartialScaledCopy CGName=pic X=0 Y=0 W=16 H=16 SX=0 SY=0 SW=4 SH=4 Interpolation=1\n"
               "CGPartialAlphaBlend CGName=half X=0 Y=0 W=5 H=5 SX=2 SY=2 SW=5 SH=5 Interpolation=0\n"
               "CGPartialScaledAlphaPaint CGName=half X=0 Y=0 W=30 H=30 SX=0 SY=0 SW=10 SH=6 Interpolation=0\n"
               "CGBlend CGName=half X=3 Y=3\n"},
        {"half", "CreateCGSurface CGName=half\n"
                 "CGPartialAlphaPaint CGName=grad X=0 Y=0 W=4 H=4 SX=18 SY=10 SW=4 SH=4 Interpolation=1\n"
                 "CGPartialScaledAlphaBlend CGName=grad X=0 Y=0 W=-4 H=4 SX=0 SY=0 SW=4 SH=4 Interpolation=2\n"},
        {"tiles", "CreateSurface W=40 H=20\n"
                  "CGTileBlend CGName=tile X=0 Y=0 W=40 H=20\n"
                  "CGTileAlphaBlend CGName=tile Whole=1\n"
                  "CGTileAlphaPaint CGName=tile X=30 Y=0 W=64 H=8\n"},
        {"hostile", "CreateSurface W=8 H=8\n"
                    "Gradation X=0 Y=0 W=8 H=2147483647 R=-2147483648 G=2147483647 B=0 R2=2147483647 G2=-2147483648 B2=0\n"
                    "CGTileBlend CGName=tile X=0 Y=0 W=0 H=2147483647\n"
                    "HorizontalBlur X=2147483647 Y=0 W=-2147483648 H=8 Blur=-2147483648\n"
                    "Fill X=-2147483648 Y=-2147483648 W=2147483647 H=2147483647 R=1 G=1 B=1\n"},
        {"refused", "CreateSurface W=2147483647 H=2147483647\nFill Whole=1 R=1 G=2 B=3\n"},
        {"missing", "CreateCGSurface CGName=missing\nCreateSurface W=4 H=4\n"},
        {"around", "CreateSurface W=4 H=4\n133 X=1\n-1 X=2\nDrawLinePixel X=0 Y=0 X2=3 Y2=3 R=1 G=2 B=3 "
                   "LineWidth=1\nFillPolygonPixel Points=0,0,3,0,3,3,1 R=5 G=5 B=5\nFill Whole=1 R=9 G=9 B=9\n"},
        {"fill_only", "Fill X=0 Y=0 W=4 H=4 R=1 G=2 B=3\n"},
    };
    // Starts true and is only ever cleared, so one failure anywhere decides the exit code while
    // the loop still goes through the remaining lists.
    bool ok = true;
    for (const auto& [name, text] : lists) {
        // Declared inside the loop so that each list starts from empty steps and an empty message,
        // with nothing left over from a list that failed to parse.
        partsengine::CConstructionProcessList steps;
        std::string error;
        // A list that does not parse is reported by name and skipped before encoding, so a partly
        // read list never becomes a seed.
        if (!constructiontools::ParseStepList(text, steps, error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            ok = false;
            continue;
        }
        // The compound assignment always calls WriteSeed; a short-circuiting form would stop
        // writing seeds after the first failure.
        ok &= fuzzsupport::WriteSeed(folder, name, constructionfuzz::EncodeSteps(steps));
    }
    // A result of 1 does not mean an empty folder: seeds written before or after the failing list
    // stay there.
    return ok ? 0 : 1;
}
