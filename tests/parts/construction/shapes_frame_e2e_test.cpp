// A constructed surface of the shape commands end to end: the kept step list
// read by our step-list reader, built by the executor, compared with its kept
// picture, handed to the sprite engine and drawn on a headless graphics
// engine; the frame read back shows the built surface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "parts/construction/construction_cache.h"
#include "parts/core/draw_state.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/sprite_surface.h"
#include "tools/cg/cg_writers.h"
#include "tools/construction/step_list_writer.h"
#include "support/source_tree.h"

namespace spritestest {
namespace {

using ShapesFrameEndToEnd = CPartsFrameTest;

// Parses a kept step list, builds its surface and checks the result twice. First the surface's PNG
// bytes are matched with the kept picture, then the surface is drawn as a sprite and the frame is
// compared with the surface's own pixels. A failure of the first check alone therefore points at
// the building, and of the second alone at the drawing.
std::filesystem::path ShapeGoldens() { return testsupport::FindSourceFolder("tests/parts/construction/goldens"); }

// A file that cannot be opened gives an empty string, so a lacking picture shows up as a failed
// comparison.
std::string ReadShapeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(ShapesFrameEndToEnd, TheFrameShowsTheBuiltShapes) {
    const std::filesystem::path goldens = ShapeGoldens();
    ASSERT_FALSE(goldens.empty());
    partsengine::CConstructionProcessList steps;
    std::string error;
    ASSERT_TRUE(constructiontools::ParseStepList(ReadShapeFile(goldens / "shapes_frame.steps"), steps, error))
        << error;
    partsengine::CConstructionSurfaceCache cache;
    // Starts as true so that the check below proves the call cleared it.
    bool failed = true;
    const common::CInterfacePtr<ISurface> built = cache.ExecuteConstruction(steps, failed);
    ASSERT_TRUE(built.IsValid());
    ASSERT_FALSE(failed);
    // Building must also leave the log empty, not just succeed.
    EXPECT_EQ(TakeLog(), "");
    const int32_t width = built->GetWidth(), height = built->GetHeight();

    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> p = PixelOf(built.Get(), x, y);
            std::copy(p.begin(), p.end(), pixels.At(x, y));
        }
    const std::vector<uint8_t> png = cgtools::WritePNG(pixels);
    if (std::getenv("TOVAR_UPDATE_GOLDENS"))
        std::ofstream(goldens / "shapes_frame.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // Read after the optional rewrite, whose temporary stream is closed by the end of its
    // statement. An updating run thus compares with the new file and still goes on to the frame
    // check.
    const std::string kept = ReadShapeFile(goldens / "shapes_frame.png");
    EXPECT_TRUE(kept == std::string(png.begin(), png.end())) << "the built surface differs from shapes_frame.png";

    partsengine::CSpriteSurface shown;
    shown.SetSurface(built.Get());
    partsengine::SDrawState state;
    partsengine::SComposeValues at;
    // The frame check below repeats this position as 100 and 80; change them together.
    at.x = 100;
    at.y = 80;
    partsengine::ComposeDrawState(state, at);
    shown.Draw(state);
    shown.AddToDrawList();
    const std::vector<uint8_t> frame = DrawFrame();
    KeepFrame("construction_shapes_frame", frame);
    // Mismatches are counted and reported once instead of pixel by pixel.
    int32_t off = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> p = PixelOf(built.Get(), x, y);
            // Over the cleared (black) frame.
            const FrameRgba expected = {uint8_t(p[0] * p[3] / 255), uint8_t(p[1] * p[3] / 255),
                                        uint8_t(p[2] * p[3] / 255), 255};
            // Over black, a red of 230 with alpha 128 should show as 115. The match is by
            // nearness, which leaves room for rounding in the blend.
            if (!ColourNear(FramePixel(frame, 100 + x, 80 + y), expected)) ++off;
        }
    EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace spritestest
