// What building a large POL model allocates beyond its image: the model of
// the benchmark (100,000 triangles, 60,000 distinct corners, 60 bones, 4
// materials) stays under 64 MiB while it reads and builds, the reader's
// intermediate model and the normal pool's index included. A material tree
// past its budget is refused within that budget however many entries the
// image names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "tools/scene3d/pol_writer.h"

namespace {

using allocmeter::kMiB;

TEST(PolyMemory, ALargeModelBuildsWithinSixtyFourMiB) {
    const std::string written = scene3dtools::WritePol(scene3dtools::MakeLargePolModel());
    const std::vector<uint8_t> image(written.begin(), written.end());
    surfacefactory::CreateSurfaceFactory();
    varrowengine::CResourceManager manager(nullptr, surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(),
                                           nullptr, false);
    ASSERT_TRUE(manager.Open("memory"));
    varrowengine::CGameTextureCache textures(manager);

    size_t peak = 0;
    size_t faces = 0;
    {
        allocmeter::CPeakMeter meter;
        common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("", nullptr));
        ASSERT_TRUE(data->Build(image.data(), image.size(), nullptr, "memory\\model.pol", textures, manager,
                                surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(), false));
        faces = static_cast<size_t>(data->GetFaceCount());
        peak = meter.PeakBytes();
    }
    EXPECT_EQ(faces, 100000u);
    EXPECT_LT(peak, 64 * kMiB) << peak / kMiB << " MiB";
}

TEST(PolyMemory, AMaterialTreePastItsBudgetIsRefusedWithinIt) {
    // Empty sub-materials of version 0, five bytes each in the image: 2 MB
    // that would make 400,000 entries.
    scene3dtools::SPolModel model;
    model.version = 0;
    model.materials.resize(1);
    model.materials[0].children.resize(400000);
    const std::string written = scene3dtools::WritePol(model);
    model = {};
    const std::vector<uint8_t> image(written.begin(), written.end());

    size_t peak = 0;
    {
        allocmeter::CPeakMeter meter;
        varrowengine::CPOLReader reader(1.0f);
        EXPECT_FALSE(reader.Read(image.data(), image.size()));
        EXPECT_TRUE(reader.IsMaterialTreeRefused());
        peak = meter.PeakBytes();
    }
    EXPECT_LT(peak, varrowengine::CPOLReader::kMaterialTreeBudget + 4 * kMiB) << peak / kMiB << " MiB";
}

}  // namespace
