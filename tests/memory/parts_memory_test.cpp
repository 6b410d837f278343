// What a crafted component set image may cost: one component in each of
// thousands of blocks costs memory for those components, not for the 10000
// slots each block could hold. What a saved text record makes as it loads
// and draws stays within what it charges the GUI state load.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "foundation/fileimage.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/text_line_sprite.h"
#include "parts/sprites/text_sprite.h"
#include "parts/core/gui_model.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "tools/parts/model_record_writer.h"
#include "tools/parts/test_views.h"

namespace {

using allocmeter::kMiB;

// One component a block, its image as small as a view's record allows.
fileimage::CFileImageMaker OneComponentABlock(size_t imageBytes, int32_t& components) {
    fileimage::CFileImageMaker image;
    image.WriteInt32(0);
    // Holds the place of the component count, known only after the loop; the test writes it into
    // bytes 4 to 6.
    image.WriteInt32(0);
    components = 0;
    // The size is checked before each component, so the image may end slightly past imageBytes.
    while (image.GetSize() < imageBytes) {
        image.WriteInt32(1);
        // Numbers run 1, 10001, 20001 and so on, which puts each component in a block of its own.
        image.WriteInt32(components * 10000 + 1);
        partstools::WriteModelRecord(image, partstools::SModelRecordSpec{}, 48);
        image.WriteInt32(0);
        image.WriteInt32(0);
        // The same 18 that the test passes to RegisterTestViews before loading.
        image.WriteInt32(18);
        image.WriteInt32(0);
        image.WriteString("");
        ++components;
    }
    return image;
}

TEST(PartsMemory, ComponentsInManyBlocksCostWhatTheComponentsCost) {
    partstools::RegisterTestViews({18});
    int32_t components = 0;
    fileimage::CFileImageMaker image = OneComponentABlock(kMiB, components);
    // The count stands after the clipper table's count.
    std::vector<uint8_t> bytes = image.GetVector();
    // The count goes in low byte first: 5000, or 0x1388, would become 0x88, 0x13, 0x00. The fourth
    // byte stays zero, which is enough for any count below 2^24.
    bytes[4] = uint8_t(components);
    bytes[5] = uint8_t(components >> 8);
    bytes[6] = uint8_t(components >> 16);
    size_t peak = 0;
    {
        allocmeter::CPeakMeter meter;
        // The map is made under the meter and still alive when the peak is read, so its own
        // storage is counted too.
        partsengine::CPartsListMap map(nullptr, nullptr);
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        ASSERT_TRUE(map.Load(partsengine::kGUIDataVersion, reader));
        // One list for each component shows that no two shared a block; otherwise the figure per
        // component would not measure the sparse case.
        ASSERT_EQ(map.GetListCount(), size_t(components));
        peak = meter.PeakBytes();
    }
    partsengine::ResetViewTypes();
    const size_t perComponent = peak / size_t(components);
    // A block's 10000 slots made at once would be 160 KB each.
    EXPECT_LE(perComponent, size_t(8 * 1024)) << components << " components, " << peak / kMiB << " MiB";
    RecordProperty("bytes_per_component", int(perComponent));
}

// Each character's picture a cell square, made once as the glyph cache
// makes it.
std::map<std::string, common::CInterfacePtr<ISurface>> g_chargedGlyphs;

common::CInterfacePtr<ISurface> CellGlyph(const std::string& c, const textsurface::CTextSurfaceProperty& p) {
    // A first request inserts an empty pointer, which the reference lets the code below fill in
    // place. The key joins character and size, as in "a/8", so 20000 letters of one size share one
    // surface.
    common::CInterfacePtr<ISurface>& kept = g_chargedGlyphs[c + "/" + std::to_string(p.GetSize())];
    if (!kept.IsValid()) {
        const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        const int32_t cell = p.GetCellSize();
        kept = common::CInterfacePtr<ISurface>(factory->CreateSurface(cell, cell, 32));
    }
    return kept;
}

TEST(PartsMemory, ATextRecordMakesNoMoreThanItCharges) {
    // CellGlyph asks for this factory when a glyph is first needed, so it has to exist before any
    // text is drawn.
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    ASSERT_TRUE(graph::CreateGraph());
    partsengine::SetCharSurfaceSource(CellGlyph);
    std::string kanji;
    // Makes 60 different two-byte characters, 0x889F to 0x88DA; with i below 94 the lead byte
    // never changes.
    for (int32_t i = 0; i < 60; ++i) kanji += {char(0x88 + i / 94), char(0x9F + i % 94)};
    // The cases stress different costs: a separate large glyph for each character, a long text
    // that shares one glyph, and a short text spread wide by its spacing.
    const struct {
        const char* what;
        std::string text;
        int32_t size;
        int32_t charSpace;
        bool highlighted;
    } kCases[] = {
        {"distinct characters at the largest size", kanji, 256, 0, false},
        {"one character many times", std::string(20000, 'a'), 8, 0, false},
        {"highlighted and widely spaced", std::string(100, 'a'), 128, 1000, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        fileimage::CFileImageMaker record;
        {
            // The writing sprite is gone before the meter starts, so only the loaded one is
            // measured.
            const common::CInterfacePtr<partsengine::CTextSprite> writer(new partsengine::CTextSprite);
            textsurface::CTextSurfaceProperty property;
            property.SetSize(c.size);
            writer->SetTextProperty(property);
            writer->SetCharSpace(c.charSpace);
            writer->SetText(c.text);
            if (c.highlighted) {
                // The 1 << 20 is far above the text's 100 characters, and the call is still
                // expected to succeed.
                ASSERT_TRUE(writer->AddHighlight(0, 1 << 20, 200, 0, 0));
            }
            ASSERT_TRUE(writer->Save(record));
        }
        // Glyphs kept from an earlier case must not carry over, since this case's glyphs have to
        // be made under the meter.
        g_chargedGlyphs.clear();
        size_t peak = 0;
        int64_t charge = 0;
        {
            allocmeter::CPeakMeter meter;
            const partsengine::CStateChargeScope scope;
            const common::CInterfacePtr<partsengine::CTextSprite> loaded(new partsengine::CTextSprite);
            fileimage::CFileImageAnalyser reader(record.GetData(), record.GetSize());
            ASSERT_TRUE(loaded->Load(48, reader, false));
            partsengine::SDrawState state;
            // Loading alone would not show the whole cost, so the sprite is drawn and updated
            // before peak and charge are read.
            loaded->Draw(state);
            loaded->Update();
            peak = meter.PeakBytes();
            charge = scope.Total();
            // The map is global and outlives this block, so its surfaces are released here by
            // hand, after both figures are taken.
            g_chargedGlyphs.clear();
        }
        EXPECT_LE(int64_t(peak), charge) << peak << " bytes made, " << charge << " charged";
    }
    // Undone in the reverse order of the setup, with the glyph source removed before the factory
    // it relies on.
    partsengine::SetCharSurfaceSource(nullptr);
    graph::DestroyGraph();
    surfacefactory::DestroySurfaceFactory();
}

}  // namespace
