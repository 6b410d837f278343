// A saved font record: its size and weights are taken up to the bounds a
// game's text uses and refused past them, before any character is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cg/text/text_property.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_model_io.h"

namespace {

TEST(ControlFontRecord, SizesAndWeightsAreTakenUpToTheirBoundsAndRefusedPast) {
    using partsengine::kMaxSavedFontSize;
    using partsengine::kMaxSavedFontWeight;
    const struct {
        int32_t size;
        float bold, edge;
        bool taken;
    } cases[] = {
        {24, 1.0f, 2.0f, true},
        {kMaxSavedFontSize, kMaxSavedFontWeight, kMaxSavedFontWeight, true},
        {kMaxSavedFontSize + 1, 0.0f, 0.0f, false},
        {512, 512.0f, 512.0f, false},
        {24, kMaxSavedFontWeight + 0.5f, 0.0f, false},
        {24, 0.0f, kMaxSavedFontWeight + 0.5f, false},
    };
    for (const auto& c : cases) {
        const textsurface::CTextSurfaceProperty saved(3, c.size, 10, 20, 30, c.bold, c.edge, 40, 50, 60);
        fileimage::CFileImageMaker maker;
        partsengine::SaveFont(maker, saved);
        const std::vector<uint8_t> bytes = maker.GetVector();
        fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
        textsurface::CTextSurfaceProperty loaded(0, 16, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
        EXPECT_EQ(partsengine::LoadFont(in, loaded), c.taken) << c.size << " " << c.bold << " " << c.edge;
        // A refused record leaves the font as it was.
        EXPECT_EQ(loaded.GetSize(), c.taken ? c.size : 16) << c.size;
        EXPECT_EQ(loaded.GetBoldWeight(), c.taken ? c.bold : 0.0f) << c.size;
    }
}

}  // namespace
