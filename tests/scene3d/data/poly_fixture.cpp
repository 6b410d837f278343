/*
 * Turns small model descriptions into POL images in memory and builds poly data from them for the
 * tests. MeshObject, StripObject and PlainModel make the description, Build writes it as bytes and
 * parses the definition text, and BuildImage runs the real build over a copy of those bytes. The
 * manager and the texture cache are fixture state: the first build opens them unless a test has
 * called OpenStore itself, and TearDown lets them go in reverse order.
 */
#include "scene3d/data/poly_fixture.h"

#include "exdata/ex_create.h"
#include "graphics/surface_factory.h"
#include "cg/graph/graph.h"

namespace scene3dtest {

scene3dtools::SPolObject MeshObject(const std::string& name, int32_t material, const std::vector<SVertexAt>& vertices,
                                    const std::vector<std::array<int32_t, 3>>& triangles, int32_t subMaterial) {
    scene3dtools::SPolObject o;
    o.name = name;
    o.materialIndex = material;
    for (const SVertexAt& v : vertices) {
        o.vertices.push_back({v.x, v.y, v.z, {}, {}});
        o.uv1.push_back({v.u, v.v});
    }
    for (const auto& t : triangles) {
        scene3dtools::SPolTriangle tri;
        // The loop above added one vertex and one UV entry per input, so one index serves both
        // lists: a triangle {3, 4, 5} takes UV entries 3, 4 and 5.
        for (int k = 0; k < 3; ++k) tri.vertices[k] = tri.uv1[k] = t[static_cast<size_t>(k)];
        tri.subMaterial = subMaterial;
        o.triangles.push_back(tri);
    }
    return o;
}

scene3dtools::SPolObject StripObject(const std::string& name, int32_t material, int count) {
    std::vector<SVertexAt> vertices;
    std::vector<std::array<int32_t, 3>> triangles;
    // Triangle i covers x from 10i to 10i + 10 at height i: for i = 2 the corners are (20, 2, 0),
    // (30, 2, 0) and (20, 2, 10), under indices 6, 7 and 8.
    for (int i = 0; i < count; ++i) {
        const auto x = static_cast<float>(i) * 10.0f;
        const auto y = static_cast<float>(i);
        // Counter-clockwise seen from above in the file: the model's
        // reversed winding faces up.
        vertices.push_back({x, y, 0.0f, 0.25f, -0.75f});
        vertices.push_back({x + 10.0f, y, 0.0f, 0.75f, -0.75f});
        vertices.push_back({x, y, 10.0f, 0.25f, -0.25f});
        triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    return MeshObject(name, material, vertices, triangles);
}

scene3dtools::SPolModel PlainModel(int32_t materials, std::vector<scene3dtools::SPolObject> objects) {
    scene3dtools::SPolModel m;
    m.version = 5;
    for (int32_t i = 0; i < materials; ++i) m.materials.push_back({"material" + std::to_string(i), 0, {}, {}, {}, {}});
    m.objects = std::move(objects);
    return m;
}

std::string ManyTrianglesImage(size_t count) {
    // The images of one and two triangles differ first at the low byte of
    // the triangle count, the records following it; the second adds one.
    scene3dtools::SPolModel model = PlainModel(1, {MeshObject("big", 0, {{}, {}, {}}, {{0, 1, 2}})});
    const std::string one = scene3dtools::WritePol(model);
    model.objects[0].triangles.push_back(model.objects[0].triangles[0]);
    const std::string two = scene3dtools::WritePol(model);
    // The scan needs no end check, since the counts 1 and 2 must differ; at is then the offset of
    // the count's first byte.
    size_t at = 0;
    while (one[at] == two[at]) ++at;
    const size_t recordBytes = two.size() - one.size();
    const std::string record = one.substr(at + 4, recordBytes);
    std::string image = one.substr(0, at);
    const auto n = static_cast<uint32_t>(count);
    // The count goes in little-endian, 300 as 2C 01 00 00, and must fit 32 bits.
    for (int k = 0; k < 4; ++k) image.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
    image.reserve(image.size() + count * recordBytes + one.size());
    for (size_t i = 0; i < count; ++i) image += record;
    // Skips the four count bytes and the single record, leaving what follows the triangles.
    image += one.substr(at + 4 + recordBytes);
    return image;
}

void PolyFixture::TearDown() {
    // The cache was built over *manager, so it goes first.
    textures.reset();
    manager.reset();
    ResourceFixture::TearDown();
}

void PolyFixture::OpenStore(bool debugMode) {
    WriteArchive();
    manager = OpenManager(debugMode);
    textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
}

PolyPtr PolyFixture::Build(const scene3dtools::SPolModel& model, const std::string& settings, bool combine,
                           const std::string& path) {
    common::CInterfacePtr<IEXReader> tree;
    if (!settings.empty()) {
        tree = Definition(settings);
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(tree.IsValid()) << "the definition text does not parse";
    }
    return BuildImage(scene3dtools::WritePol(model), tree.Get(), combine, path);
}

PolyPtr PolyFixture::BuildImage(const std::string& image, IEXTreeReader* settings, bool combine,
                                const std::string& path) {
    // Opens with debug mode off; a test that wants it on must call OpenStore before its first
    // build.
    if (!manager) OpenStore();
    std::vector<uint8_t> bytes(image.begin(), image.end());
    PolyPtr data(new varrowengine::CPolyData("", nullptr));
    if (!data->Build(bytes.data(), bytes.size(), settings, path, *textures, *manager,
                     surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(), combine))
        return {};
    return data;
}

common::CInterfacePtr<IEXReader> PolyFixture::Definition(const std::string& utf8) {
    const std::string text = Cp(utf8);
    return exfile::CreateTextEXReader(text.data(), text.size());
}

void PolyFixture::ExpectEveryCacheEmptyOncePurged() {
    manager->PurgeUnused();
    textures->PurgeUnused();
    // Surfaces held by game textures become unused only once those textures are gone, so the first
    // pass could not take them.
    manager->PurgeUnused();
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetMotionCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetConstMeshCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetSurfaceCache().GetCount(), 0u);
}

}  // namespace scene3dtest
