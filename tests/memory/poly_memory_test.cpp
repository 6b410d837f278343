// What building a large POL model allocates beyond its image: the model of
// the benchmark (100,000 triangles, 60,000 distinct corners, 60 bones, 4
// materials) stays under 64 MiB while it reads and builds, the reader's
// intermediate model and the normal pool's index included. A material tree
// past its budget is refused within that budget however many entries the
// image names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/zlb_container.h"
#include "scene3d/engine/varrow_engine_call.h"
#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "tools/scene3d/zlb_writer.h"
#include "support/fake_int_array.h"
#include "tools/scene3d/pol_writer.h"

namespace {

using allocmeter::kMiB;

// A ZLB entry as the archive holds it, unpacked and built into poly data,
// with the peak of what that allocated.
struct SMeasuredBuild {
    bool read = false, built = false;
    size_t peak = 0, unpacked = 0;
    int32_t faces = 0;
};

SMeasuredBuild BuildPolEntryMeasured(const std::string& container, IDecompressor* decompressor,
                                     varrowengine::CGameTextureCache& textures, varrowengine::CResourceManager& manager) {
    SMeasuredBuild measured;
    allocmeter::CPeakMeter meter;
    {
        const std::vector<uint8_t> entry(container.begin(), container.end());
        common::CInterfacePtr<IMemory> block;
        measured.read = varrowengine::ReadZlbContainer(decompressor, entry.data(), static_cast<int64_t>(entry.size()),
                                                       block);
        if (measured.read) {
            measured.unpacked = static_cast<size_t>(block->GetSize());
            common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData("", nullptr));
            measured.built = data->Build(static_cast<const uint8_t*>(block->GetBuffer()), measured.unpacked, nullptr,
                                         "memory\\model.pol", textures, manager,
                                         surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(), false);
            if (measured.built) measured.faces = data->GetFaceCount();
        }
    }
    measured.peak = meter.PeakBytes();
    return measured;
}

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

// A vertex list costs about 110 bytes a 14-byte vertex, read from its
// container and built: a model of vertices alone at the weight limit builds
// within the rule,
// and one vertex more (in the first of its two objects) refuses it before
// the second object's vertices are made.
TEST(PolyMemory, VerticesAtTheLimitBuildWithinTheRuleAndOneMoreIsRefused) {
    constexpr size_t kLimit = varrowengine::CPOLReader::kMaxVertexWeight;
    surfacefactory::CreateSurfaceFactory();
    varrowengine::CResourceManager manager(nullptr, surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(),
                                           nullptr, false);
    ASSERT_TRUE(manager.Open("memory"));
    varrowengine::CGameTextureCache textures(manager);
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    for (const size_t second : {size_t{0}, size_t{1}}) {
        std::string container;
        {
            scene3dtools::SPolModel model;
            model.objects.resize(2);
            model.objects[0].vertices.resize(1000 + second);
            model.objects[1].vertices.resize(kLimit - 1000);
            container = scene3dtools::WrapZlb(scene3dtools::WritePol(model));
        }
        ASSERT_LE(container.size(), 1000000u);
        const SMeasuredBuild measured = BuildPolEntryMeasured(container, decompressor.Get(), textures, manager);
        ASSERT_TRUE(measured.read);
        const size_t peak = measured.peak, unpacked = measured.unpacked;
        const bool built = measured.built;
        EXPECT_EQ(built, second == 0);
        EXPECT_LE(peak, size_t(256'000'000)) << peak / kMiB << " MiB";
        if (second != 0) {
            // The block and the first object's vertices at most.
            EXPECT_LE(peak, unpacked + kMiB) << peak / kMiB << " MiB";
        }
        std::printf("%zu vertices, %zu bytes unpacked from %zu: %zu MiB\n", kLimit + second, unpacked,
                    container.size(), peak / kMiB);
    }
}

// Triangles whose corners differ (here by their normals, on three shared
// vertices) cost the most of any shape a weight unit, their corners made
// again for the mesh buffer and the driver: the most of them within the
// weight limit build within the rule, and one more is refused before any
// triangle is made.
TEST(PolyMemory, TrianglesAtTheWeightLimitBuildWithinTheRuleAndOneMoreIsRefused) {
    using varrowengine::CPOLReader;
    constexpr size_t kMost = (CPOLReader::kMaxVertexWeight - 3) / CPOLReader::kTriangleWeight;
    surfacefactory::CreateSurfaceFactory();
    varrowengine::CResourceManager manager(nullptr, surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(),
                                           nullptr, false);
    ASSERT_TRUE(manager.Open("memory"));
    varrowengine::CGameTextureCache textures(manager);
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    for (const size_t triangles : {kMost, kMost + 1}) {
        std::string container;
        {
            scene3dtools::SPolModel model;
            model.objects.resize(1);
            scene3dtools::SPolObject& object = model.objects[0];
            object.vertices.resize(3);
            object.uv1.resize(1);
            object.triangles.resize(triangles);
            for (size_t i = 0; i < triangles; ++i)
                for (size_t k = 0; k < 9; ++k) object.triangles[i].normals[k] = static_cast<float>(9 * i + k) * 1e-6f;
            container = scene3dtools::WrapZlb(scene3dtools::WritePol(model));
        }
        const SMeasuredBuild measured = BuildPolEntryMeasured(container, decompressor.Get(), textures, manager);
        ASSERT_TRUE(measured.read);
        const size_t peak = measured.peak, unpacked = measured.unpacked;
        const int32_t faces = measured.faces;
        const bool built = measured.built;
        EXPECT_EQ(built, triangles == kMost);
        EXPECT_LE(peak, size_t(256'000'000)) << peak / kMiB << " MiB";
        if (built) {
            EXPECT_EQ(static_cast<size_t>(faces), triangles);
        } else {
            // The entry, its block and the three vertices at most: no
            // triangle was made.
            EXPECT_LE(peak, container.size() + unpacked + kMiB) << peak / kMiB << " MiB";
        }
        std::printf("%zu triangles, %zu bytes unpacked from %zu: %zu MiB\n", triangles, unpacked, container.size(),
                    peak / kMiB);
    }
}

// A script's triangles (CreatePolyData's arrays, as the call reads them):
// the most whose model, with its collision copy, fits the weight limit
// build within the rule, and three vertices more are refused from the
// arrays' count before anything is copied or written (three million made
// 520 MB of copies and image before the reader refused them).
TEST(PolyMemory, ScriptTrianglesAtTheWeightLimitBuildWithinTheRuleAndThreeMoreAreRefusedFromTheirCount) {
    using varrowengine::CPOLReader;
    constexpr size_t kMost = CPOLReader::kMaxVertexWeight / (2 * (3 + CPOLReader::kTriangleWeight)) * 3;
    surfacefactory::CreateSurfaceFactory();
    varrowengine::CResourceManager manager(nullptr, surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(),
                                           nullptr, false);
    ASSERT_TRUE(manager.Open("memory"));
    varrowengine::CGameTextureCache textures(manager);
    for (const size_t vertices : {kMost, kMost + 3}) {
        testsupport::CFakeIntArray array;
        array.items.assign(vertices, 128);
        const varrowengine::SScriptTriangles arrays{&array, &array, &array, &array, &array, &array};
        // The call's two steps, each measured: the arrays read, then the
        // model made of what they gave (past the limit, of what they would
        // have given).
        std::vector<Vector3> positions;
        std::vector<Vector4> colours;
        size_t readPeak = 0;
        bool read = false;
        {
            allocmeter::CPeakMeter meter;
            read = varrowengine::ReadScriptTriangles(arrays, true, positions, colours);
            readPeak = meter.PeakBytes();
        }
        if (!read) {
            positions.assign(vertices, Vector3{});
            colours.assign(vertices, Vector4{});
        }
        size_t buildPeak = 0;
        bool built = false;
        {
            allocmeter::CPeakMeter meter;
            built = manager.CreatePolyDataFromTriangles(positions, colours, true, textures).IsValid();
            buildPeak = meter.PeakBytes();
        }
        EXPECT_EQ(read, vertices == kMost);
        EXPECT_EQ(built, vertices == kMost);
        const size_t peak = readPeak + buildPeak;
        EXPECT_LE(peak, size_t(256'000'000)) << peak / kMiB << " MiB";
        if (vertices != kMost) {
            EXPECT_LT(readPeak, kMiB) << readPeak;
            EXPECT_LT(buildPeak, kMiB) << buildPeak;
        }
        std::printf("%zu script vertices with their collision copy: %zu MiB\n", vertices, peak / kMiB);
    }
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
