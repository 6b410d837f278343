// What building a large POL model allocates beyond its image: the model of
// the benchmark (100,000 triangles, 60,000 distinct corners, 60 bones, 4
// materials) stays under 64 MiB while it reads and builds, the reader's
// intermediate model and the normal pool's index included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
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

}  // namespace
