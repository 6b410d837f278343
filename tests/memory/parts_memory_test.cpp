// What a crafted component set image may cost: one component in each of
// thousands of blocks costs memory for those components, not for the 10000
// slots each block could hold.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_meter.h"
#include "foundation/fileimage.h"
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
    image.WriteInt32(0);
    components = 0;
    while (image.GetSize() < imageBytes) {
        image.WriteInt32(1);
        image.WriteInt32(components * 10000 + 1);
        partstools::WriteModelRecord(image, partstools::SModelRecordSpec{}, 48);
        image.WriteInt32(0);
        image.WriteInt32(0);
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
    bytes[4] = uint8_t(components);
    bytes[5] = uint8_t(components >> 8);
    bytes[6] = uint8_t(components >> 16);
    size_t peak = 0;
    {
        allocmeter::CPeakMeter meter;
        partsengine::CPartsListMap map(nullptr, nullptr);
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        ASSERT_TRUE(map.Load(partsengine::kGUIDataVersion, reader));
        ASSERT_EQ(map.GetListCount(), size_t(components));
        peak = meter.PeakBytes();
    }
    partsengine::ResetViewTypes();
    const size_t perComponent = peak / size_t(components);
    // A block's 10000 slots made at once would be 160 KB each.
    EXPECT_LE(perComponent, size_t(8 * 1024)) << components << " components, " << peak / kMiB << " MiB";
    RecordProperty("bytes_per_component", int(perComponent));
}

}  // namespace
