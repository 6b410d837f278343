#include "scene3d/data/pol_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene3d/data/poly_fixture.h"
#include "scene3d/data/resource_fixture.h"
#include "tools/scene3d/pol_writer.h"

namespace {

namespace polreadertest {

using scene3dtools::MakeSamplePolModel;
using scene3dtools::SPolModel;
using scene3dtools::SPolObject;
using scene3dtools::SPolTriangle;
using scene3dtools::WritePol;
using varrowengine::CPOLReader;

// Reads from a buffer of exactly the image's size, so that a read past its
// end shows under the address sanitizer.
bool ReadImage(CPOLReader& reader, const std::string& image) {
    std::vector<uint8_t> bytes(image.begin(), image.end());
    return reader.Read(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

bool Reads(const std::string& image) {
    CPOLReader reader(1.0f);
    return ReadImage(reader, image);
}

// One object of weightless vertices at the given heights, one UV entry and
// one triangle per three vertices.
SPolObject PlainObject(const std::string& name, const std::vector<float>& heights) {
    SPolObject o;
    o.name = name;
    for (size_t i = 0; i < heights.size(); ++i) o.vertices.push_back({float(i), heights[i], 0.0f, {}, {}});
    o.uv1 = {{0.5f, -0.5f}};
    for (int32_t i = 0; i + 2 < int32_t(heights.size()); i += 3) {
        SPolTriangle t;
        for (int k = 0; k < 3; ++k) t.vertices[k] = i + k;
        o.triangles.push_back(t);
    }
    return o;
}

SPolModel PlainModel(int32_t version, std::vector<SPolObject> objects) {
    SPolModel m;
    m.version = version;
    m.objects = std::move(objects);
    return m;
}

TEST(POLReader, TheSmallestImageIsAnEmptyModel) {
    std::string image("POL\0", 4);
    for (const int32_t v : {4, 0, 0, 0}) image.append(reinterpret_cast<const char*>(&v), 4);
    CPOLReader reader(1.0f);
    ASSERT_TRUE(ReadImage(reader, image));
    EXPECT_EQ(reader.GetVersion(), 4);
    EXPECT_TRUE(reader.GetMaterials().empty());
    EXPECT_TRUE(reader.GetObjects().empty());
    EXPECT_TRUE(reader.GetBones().empty());
    EXPECT_EQ(reader.GetMaxSquaredRadius(), 0.0f);
}

// What every version's lists give, read from the writer's sample of it.
TEST(POLReader, EveryVersionReadsItsLists) {
    for (int32_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        CPOLReader reader(2.0f);
        ASSERT_TRUE(ReadImage(reader, WritePol(MakeSamplePolModel(version))));
        EXPECT_EQ(reader.GetVersion(), version);

        // Materials: two levels before version 4, the whole tree from it.
        const auto& materials = reader.GetMaterials();
        ASSERT_EQ(materials.size(), 2u);
        EXPECT_EQ(materials[0]->name, "body");
        EXPECT_FALSE(materials[0]->flag);
        ASSERT_EQ(materials[0]->textures.size(), 3u);
        EXPECT_EQ(materials[0]->textures[1].fileName, "body_a.png");
        EXPECT_EQ(materials[0]->textures[1].kind, 6);
        const auto& cloth = *materials[1];
        EXPECT_TRUE(cloth.flag);
        EXPECT_EQ(cloth.textures[0].scaleU, version >= 3 ? 2.0f : 1.0f);
        EXPECT_EQ(cloth.textures[0].scaleV, version >= 3 ? 0.5f : 1.0f);
        ASSERT_EQ(cloth.children.size(), 2u);
        EXPECT_EQ(cloth.children[0]->name, "belt");
        // Sub-materials of versions 0 to 3 have no flag of their own.
        EXPECT_EQ(cloth.children[1]->flag, version >= 4);
        EXPECT_EQ(cloth.children[1]->children.size(), version >= 4 ? 1u : 0u);

        // Objects: the empty entry between them gives none; the trailing
        // block's object of versions 0 and 1 is read and dropped.
        const auto& objects = reader.GetObjects();
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0].name, "body");
        EXPECT_EQ(objects[1].name, "cloth(alpha)(both)");
        EXPECT_EQ(objects[1].materialIndex, 1);
        const auto& body = objects[0];
        ASSERT_EQ(body.vertices.size(), 4u);
        EXPECT_EQ(body.vertices[2].x, 20.0f);  // scaled
        EXPECT_EQ(body.vertices[2].y, 4.0f);
        EXPECT_EQ(body.uvs.size(), version >= 3 ? 12u : (version >= 1 ? 8u : 4u));
        EXPECT_EQ(body.hasUV2, version >= 1);
        EXPECT_EQ(body.hasUV3, version >= 3);
        ASSERT_EQ(body.triangles.size(), 2u);
        const auto& t = body.triangles[1];
        EXPECT_EQ(t.vertices[2], 3);
        if (version >= 1) { EXPECT_EQ(t.uv2[2], 7); }
        if (version >= 3) { EXPECT_EQ(t.uv3[2], 11); }
        EXPECT_EQ(t.subMaterial, 1);
        // Corner colours resolved: floats before version 2, packed with the
        // alpha list's byte from it; blend bytes from version 3.
        const uint32_t expected =
            version <= 1 ? 0xFFFF0000u : ((0x80102030u + 3 * 0x01010101u) & 0x00FFFFFFu) | 0xC0000000u;
        EXPECT_EQ(t.colours[2], expected);
        EXPECT_EQ(t.blends[2], version >= 3 ? 0x11 : 0);
        // 10² + 3² + 10² scaled by 2: the farthest vertex of both objects.
        EXPECT_EQ(reader.GetMaxSquaredRadius(), 4.0f * (100.0f + 9.0f + 100.0f));

        const auto& bones = reader.GetBones();
        ASSERT_EQ(bones.size(), 3u);
        EXPECT_EQ(bones[0].parentIndex, -1);
        EXPECT_EQ(bones[2].parentIndex, 1);
        EXPECT_EQ(bones[1].position.z, 6.0f);
        EXPECT_EQ(bones[1].rotation.w, 0.70710677f);
        EXPECT_EQ(bones[1].rotation.x, 0.70710677f);
        EXPECT_EQ(body.vertices[1].weights[1].boneIndex, 2);
    }
}

TEST(POLReader, VersionsOutsideZeroToFiveFailAndFiveReadsAsFour) {
    for (const int32_t version : {6, -1, 0x7FFFFFFF}) {
        SPolModel m = MakeSamplePolModel(5);
        m.version = version;
        EXPECT_FALSE(Reads(WritePol(m))) << version;
    }
    SPolModel four = MakeSamplePolModel(4);
    SPolModel five = four;
    five.version = 5;
    std::string a = WritePol(four), b = WritePol(five);
    b[4] = 4;
    EXPECT_EQ(a, b);  // the same bytes but the version
    CPOLReader r4(1.0f), r5(1.0f);
    ASSERT_TRUE(ReadImage(r4, a));
    ASSERT_TRUE(ReadImage(r5, WritePol(five)));
    ASSERT_EQ(r4.GetObjects().size(), r5.GetObjects().size());
    for (size_t i = 0; i < r4.GetObjects().size(); ++i) {
        const auto& o4 = r4.GetObjects()[i];
        const auto& o5 = r5.GetObjects()[i];
        EXPECT_EQ(o4.name, o5.name);
        EXPECT_EQ(0, std::memcmp(o4.triangles.data(), o5.triangles.data(), o4.triangles.size() * sizeof(o4.triangles[0])));
    }
}

TEST(POLReader, WeightsAreNormalisedAndCutToFour) {
    struct SCase {
        const char* what;
        int32_t version;
        std::vector<scene3dtools::SPolWeight> weights;
        std::vector<std::pair<int32_t, float>> expected;  // bone id, weight
    };
    const SCase cases[] = {
        {"a sum of 0.8 is scaled to 1", 2, {{1, 0.5f}, {2, 0.3f}}, {{1, 0.5f * (1.0f / 0.8f)}, {2, 0.3f * (1.0f / 0.8f)}}},
        {"a sum of 0.97 is kept", 2, {{1, 0.5f}, {2, 0.47f}}, {{1, 0.5f}, {2, 0.47f}}},
        {"a sum of 1.04 is kept", 0, {{1, 0.6f}, {2, 0.44f}}, {{1, 0.6f}, {2, 0.44f}}},
        {"a sum of 0 is kept", 3, {{1, 0.0f}, {2, 0.0f}}, {{1, 0.0f}, {2, 0.0f}}},
        {"negative sums are kept", 1, {{1, -0.5f}}, {{1, -0.5f}}},
        // The largest four, the first of equal weights first, then each
        // divided by their sum (0.8).
        {"six weights keep four",
         5,
         {{1, 0.3f}, {2, 0.1f}, {3, 0.2f}, {4, 0.1f}, {5, 0.2f}, {6, 0.1f}},
         {{1, 0.3f / (0.3f + 0.2f + 0.2f + 0.1f)},
          {3, 0.2f / (0.3f + 0.2f + 0.2f + 0.1f)},
          {5, 0.2f / (0.3f + 0.2f + 0.2f + 0.1f)},
          {2, 0.1f / (0.3f + 0.2f + 0.2f + 0.1f)}}},
        // Four kept weights without a positive sum are not divided by it:
        // that would make every weight infinite or NaN.
        {"five zero weights keep four zeros",
         4,
         {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}},
         {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SPolObject o = PlainObject("o", {0, 0, 0});
        o.vertices[0].weights = c.weights;
        CPOLReader reader(1.0f);
        ASSERT_TRUE(ReadImage(reader, WritePol(PlainModel(c.version, {o}))));
        const auto& weights = reader.GetObjects()[0].vertices[0].weights;
        ASSERT_EQ(weights.size(), c.expected.size());
        float sum = 0.0f;
        for (size_t i = 0; i < weights.size(); ++i) {
            EXPECT_EQ(weights[i].boneId, c.expected[i].first);
            EXPECT_FLOAT_EQ(weights[i].weight, c.expected[i].second);
            sum += weights[i].weight;
        }
        if (c.expected.size() == 4 && c.expected[0].second > 0.0f) { EXPECT_FLOAT_EQ(sum, 1.0f); }
        // No bones in the image: every weight stays unresolved.
        EXPECT_EQ(weights[0].boneIndex, -1);
    }
    // The worked figures exactly.
    SPolObject o = PlainObject("o", {0, 0, 0});
    o.vertices[0].weights = {{1, 0.5f}, {2, 0.3f}};
    CPOLReader reader(1.0f);
    ASSERT_TRUE(ReadImage(reader, WritePol(PlainModel(2, {o}))));
    EXPECT_NEAR(reader.GetObjects()[0].vertices[0].weights[0].weight, 0.625f, 1e-7f);
    EXPECT_NEAR(reader.GetObjects()[0].vertices[0].weights[1].weight, 0.375f, 1e-7f);
}

TEST(POLReader, BonesResolveToTheFirstOfTheirId) {
    SPolObject o = PlainObject("o", {0, 0, 0});
    for (auto& v : o.vertices) v.weights = {{7, 1.0f}};
    o.vertices[1].weights = {{5, 0.5f}, {99, 0.5f}};
    SPolModel m = PlainModel(3, {o});
    m.bones = {{"a", 5, -1}, {"b", 7, 5}, {"c", 5, 7}, {"d", 8, 42}};
    CPOLReader reader(1.0f);
    ASSERT_TRUE(ReadImage(reader, WritePol(m)));
    const auto& bones = reader.GetBones();
    EXPECT_EQ(bones[0].parentIndex, -1);
    EXPECT_EQ(bones[1].parentIndex, 0);  // id 5: the first of the two
    EXPECT_EQ(bones[2].parentIndex, 1);
    EXPECT_EQ(bones[3].parentIndex, -1);  // no bone 42
    EXPECT_EQ(reader.FindBoneIndex(5), 0);
    EXPECT_EQ(reader.FindBoneIndex(8), 3);
    EXPECT_EQ(reader.FindBoneIndex(6), -1);
    const auto& weights = reader.GetObjects()[0].vertices[1].weights;
    EXPECT_EQ(weights[0].boneIndex, 0);
    EXPECT_EQ(weights[1].boneIndex, -1);  // no bone 99
    EXPECT_EQ(reader.GetObjects()[0].vertices[0].weights[0].boneIndex, 1);
}

using scene3dtest::Cp;

class POLReaderReports : public scene3dtest::ResourceFixture {};

TEST_F(POLReaderReports, AVertexWithoutWeightsFailsAnImageWithBones) {
    SPolObject weighted = PlainObject("weighted", {0, 0, 0});
    for (auto& v : weighted.vertices) v.weights = {{1, 1.0f}};
    SPolObject bare = weighted;
    bare.name = Cp("腕(alpha)");
    bare.vertices[2].weights.clear();
    SPolModel m = PlainModel(5, {weighted, bare, bare});
    m.objects[2].name = "later";
    m.bones = {{"root", 1, -1}};
    EXPECT_FALSE(Reads(WritePol(m)));
    EXPECT_EQ(TakeNotices(),
              std::vector<std::string>{Cp("ボーンが存在するPOL数据において、ボーン関連づけが存在不頂点が含まれていました\n\n"
                                          "オブジェクト名 = [腕(alpha)]")});
    // Without bones nothing asks for weights.
    m.bones.clear();
    EXPECT_TRUE(Reads(WritePol(m)));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST(POLReader, ColoursOfVersionsZeroAndOneBecomeBytes) {
    const struct {
        scene3dtools::SPolFloatColour colour;
        uint32_t expected;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f}, 0xFFFF7F00u},
        {{0.2f, 0.4f, 0.6f}, 0xFF336699u},
        // Outside 0..1, and what is no number, kept to a byte.
        {{2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}, 0xFFFF0000u},
        // Past the int range: full or nothing by the sign, not the least int
        // the one conversion gives; at about 8.4 million times 255 that range ends.
        {{1e30f, -1e30f, std::numeric_limits<float>::infinity()}, 0xFFFF00FFu},
        {{8.5e6f, -std::numeric_limits<float>::infinity(), 8.4e6f}, 0xFFFF00FFu},
    };
    for (const auto& c : cases) {
        for (const int32_t version : {0, 1}) {
            SPolObject o = PlainObject("o", {0, 0, 0});
            o.floatColours = {c.colour};
            CPOLReader reader(1.0f);
            ASSERT_TRUE(ReadImage(reader, WritePol(PlainModel(version, {o}))));
            EXPECT_EQ(reader.GetObjects()[0].triangles[0].colours[0], c.expected) << std::hex << c.expected;
        }
    }
    // No colour list: white, whatever the colour indexes say.
    SPolObject o = PlainObject("o", {0, 0, 0});
    o.triangles[0].colours[1] = 12345;
    CPOLReader reader(1.0f);
    ASSERT_TRUE(ReadImage(reader, WritePol(PlainModel(4, {o}))));
    EXPECT_EQ(reader.GetObjects()[0].triangles[0].colours[1], 0xFFFFFFFFu);
}

TEST(POLReader, TriangleRecordsLoseTwelveBytesForEachAbsentTriple) {
    const struct {
        const char* what;
        std::function<void(SPolObject&)> lists;
        size_t recordBytes;
    } cases[] = {
        {"no optional list", [](SPolObject&) {}, 76},
        {"UV set 2", [](SPolObject& o) { o.uv2 = {{0, 0}}; }, 88},
        {"UV set 3", [](SPolObject& o) { o.uv3 = {{0, 0}}; }, 88},
        {"alpha list", [](SPolObject& o) { o.alphas = {1}; }, 88},
        {"blend list", [](SPolObject& o) { o.blends = {1}; }, 88},
        {"everything", [](SPolObject& o) { o.uv2 = o.uv3 = {{0, 0}}; o.alphas = o.blends = {1}; }, 124},
    };
    for (const auto& c : cases) {
        SPolObject one = PlainObject("o", {0, 0, 0});
        c.lists(one);
        SPolObject two = one;
        two.triangles.push_back(two.triangles[0]);
        const std::string a = WritePol(PlainModel(3, {one})), b = WritePol(PlainModel(3, {two}));
        EXPECT_EQ(b.size() - a.size(), c.recordBytes) << c.what;
        CPOLReader reader(1.0f);
        ASSERT_TRUE(ReadImage(reader, b)) << c.what;
        EXPECT_EQ(reader.GetObjects()[0].triangles.size(), 2u);
    }
}

TEST(POLReader, TrianglesAreOrderedByTheirLowestCorner) {
    SPolObject o = PlainObject("o", {5, 9, 7, -2, 8, 3, 4, 4, 4});
    for (int32_t i = 0; i < 3; ++i) o.triangles[size_t(i)].subMaterial = i;
    CPOLReader reader(1.0f);
    ASSERT_TRUE(ReadImage(reader, WritePol(PlainModel(2, {o}))));
    const auto& triangles = reader.GetObjects()[0].triangles;
    EXPECT_EQ(triangles[0].subMaterial, 1);
    EXPECT_EQ(triangles[0].sortKey, -2.0f);
    EXPECT_EQ(triangles[1].subMaterial, 2);
    EXPECT_EQ(triangles[2].subMaterial, 0);
    // A height that is no number sorts after the rest instead of upsetting the sort.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SPolObject odd = PlainObject("o", {nan, nan, nan, 0, 0, 0});
    odd.triangles[0].subMaterial = 1;
    ASSERT_TRUE(ReadImage(reader, WritePol(PlainModel(2, {odd}))));
    EXPECT_EQ(reader.GetObjects()[0].triangles[1].subMaterial, 1);
}

// Images the reader must refuse without reading or allocating past their
// bytes, and the counts that read as none.
TEST(POLReader, MalformedImagesFail) {
    using Change = std::function<void(SPolModel&)>;
    const auto body = [](SPolModel& m) -> SPolObject& { return m.objects[0]; };
    const struct {
        const char* what;
        int32_t version;
        Change change;
        bool reads;
    } cases[] = {
        {"another tag", 5, [](SPolModel& m) { m.tag = "POX"; }, false},
        {"a tag without its end", 5, [](SPolModel& m) { m.tag = "POL"; m.truncateTo = 3; }, false},
        {"an object tag of 1", 5, [&](SPolModel& m) { body(m).tag = 1; }, false},
        {"an object tag of -2", 5, [&](SPolModel& m) { body(m).tag = -2; }, false},
        {"a negative vertex count", 5, [&](SPolModel& m) { body(m).vertexCount = -1; }, false},
        {"more vertices than bytes", 5, [&](SPolModel& m) { body(m).vertexCount = 0x7FFFFFFF; }, false},
        {"a negative 16-bit weight count", 4, [&](SPolModel& m) { body(m).vertices[0].weightCount = -1; }, false},
        {"a 32-bit weight count past the end", 1,
         [&](SPolModel& m) { body(m).vertices[0].weightCount = int32_t(0xFFFFFFFF); }, false},
        {"a negative UV count", 3, [&](SPolModel& m) { body(m).uv2Count = -1; }, false},
        {"more UVs than bytes", 3, [&](SPolModel& m) { body(m).uv1Count = 0x20000000; }, false},
        {"a negative colour count", 0, [&](SPolModel& m) { body(m).colourCount = -3; }, false},
        {"more packed colours than bytes", 2, [&](SPolModel& m) { body(m).colourCount = 0x40000000; }, false},
        {"a negative alpha count", 2, [&](SPolModel& m) { body(m).alphaCount = -1; }, false},
        {"more blend bytes than bytes", 3, [&](SPolModel& m) { body(m).blendCount = 0x7FFFFFFF; }, false},
        {"a negative triangle count", 5, [&](SPolModel& m) { body(m).triangleCount = -1; }, false},
        {"more triangles than bytes", 5, [&](SPolModel& m) { body(m).triangleCount = 0x10000000; }, false},
        {"a negative bone count", 5, [](SPolModel& m) { m.boneCount = -1; }, false},
        {"more bones than bytes", 5, [](SPolModel& m) { m.boneCount = 1000; }, false},
        {"a negative texture count", 5, [](SPolModel& m) { m.materials[0].textureCount = -1; }, false},
        {"a negative material count of version 4", 4, [](SPolModel& m) { m.materialCount = -1; }, false},
        {"a trailing block without its 1", 0, [&](SPolModel& m) { body(m).trailingMark = 2; }, false},
        {"a trailing entry without its 0", 1, [&](SPolModel& m) { body(m).trailingEntryMark = 1; }, false},
        {"a negative trailing count", 0, [&](SPolModel& m) { body(m).trailingCount = -1; }, false},
        {"a broken trailing object", 1, [&](SPolModel& m) { body(m).trailing[0].triangleCount = 50; }, false},
        {"a vertex index past the list", 5, [&](SPolModel& m) { body(m).triangles[0].vertices[1] = 4; }, false},
        {"a negative vertex index", 2, [&](SPolModel& m) { body(m).triangles[0].vertices[1] = -1; }, false},
        {"a UV index past the combined list", 5, [&](SPolModel& m) { body(m).triangles[0].uv1[0] = 12; }, false},
        {"a set 2 index past the list", 1, [&](SPolModel& m) { body(m).triangles[1].uv2[0] = 8; }, false},
        {"a set 3 index past the list", 3, [&](SPolModel& m) { body(m).triangles[1].uv3[2] = -4; }, false},
        {"a colour index past the list", 0, [&](SPolModel& m) { body(m).triangles[0].colours[2] = 4; }, false},
        {"an alpha index past the list", 2, [&](SPolModel& m) { body(m).triangles[0].alphas[0] = 2; }, false},
        {"a blend index past the list", 4, [&](SPolModel& m) { body(m).triangles[0].blends[1] = 2; }, false},
        // Counts that read as none.
        {"a negative object count", 5, [](SPolModel& m) { m.objectCount = -3; m.objects.clear(); }, true},
        {"a negative material count of version 3", 3,
         [](SPolModel& m) { m.materialCount = -1; m.materials.clear(); }, true},
        {"a negative sub-material count", 2,
         [](SPolModel& m) { m.materials[1].childCount = -2; m.materials[1].children.clear(); }, true},
        {"a negative child count of version 5", 5,
         [](SPolModel& m) { m.materials[1].childCount = -2; m.materials[1].children.clear(); }, true},
        {"bytes after the bones", 5, [](SPolModel& m) { m.trailingBytes = "extra"; }, true},
    };
    for (const auto& c : cases) {
        SPolModel m = MakeSamplePolModel(c.version);
        c.change(m);
        EXPECT_EQ(Reads(WritePol(m)), c.reads) << c.what;
    }
    // A negative sub-count still marks the material.
    SPolModel m = MakeSamplePolModel(2);
    m.materials[1].childCount = -2;
    m.materials[1].children.clear();
    CPOLReader reader(1.0f);
    ASSERT_TRUE(ReadImage(reader, WritePol(m)));
    EXPECT_TRUE(reader.GetMaterials()[1]->flag);
    EXPECT_TRUE(reader.GetMaterials()[1]->children.empty());
}

TEST(POLReader, MaterialTreesDeeperThanSixtyFourLevelsFail) {
    for (const int levels : {64, 65, 5000}) {
        scene3dtools::SPolMaterial tree{"level", 1, {}, {}, {}, {}};
        for (int i = 1; i < levels; ++i) {
            scene3dtools::SPolMaterial parent{"level", 1, {}, {}, {}, {}};
            parent.children.push_back(std::move(tree));
            tree = std::move(parent);
        }
        SPolModel m;
        m.version = 5;
        m.materials.push_back(std::move(tree));
        EXPECT_EQ(Reads(WritePol(m)), levels <= CPOLReader::kMaxMaterialDepth) << levels;
    }
}

// The material tree is refused whole once its entries would take more than
// the budget in memory, before they are made; a broken count is no refusal,
// and large trees that real models come nowhere near still read.
TEST(POLReader, MaterialTreesPastTheirBudgetAreRefused) {
    using scene3dtools::SPolMaterial;
    using scene3dtools::SPolTexture;
    const auto withSubMaterials = [](int32_t version, int32_t materials, int32_t children, int32_t textures) {
        SPolModel m;
        m.version = version;
        for (int32_t i = 0; i < materials; ++i) {
            SPolMaterial material{"m", 0, std::vector<SPolTexture>(size_t(textures), SPolTexture{"t.png"}), {}, {}, {}};
            material.children.assign(size_t(children), SPolMaterial{"s", 0, {}, {}, {}, {}});
            m.materials.push_back(std::move(material));
        }
        return m;
    };
    // A count of empty entries, their zero bytes written after the model
    // (where the reader meets them): an image of that many, made cheaply.
    const auto emptyEntries = [&](int32_t version, bool children, int32_t n, size_t entryBytes) {
        SPolModel m = withSubMaterials(version, 1, 0, 0);
        (children ? m.materials[0].childCount : m.materials[0].textureCount) = n;
        m.trailingBytes.assign(size_t(n) * entryBytes, '\0');
        return m;
    };
    const auto emptyMaterials = [&](int32_t version, int32_t n, size_t entryBytes) {
        SPolModel m;
        m.version = version;
        m.materialCount = n;
        m.trailingBytes.assign(size_t(n) * entryBytes, '\0');
        return m;
    };
    constexpr size_t kBudget = CPOLReader::kMaterialTreeBudget;
    const auto brokenFirst = [&](int32_t n) {
        SPolModel m = emptyMaterials(2, n, 9);
        // After the first one's empty name, a texture count past the bytes.
        for (size_t b = 1; b <= 4; ++b) m.trailingBytes[b] = char(b == 4 ? 0x7F : 0xFF);
        return m;
    };
    const struct {
        const char* what;
        SPolModel model;
        bool reads, refused;
    } cases[] = {
        {"20,000 sub-materials of version 0", withSubMaterials(0, 1, 20000, 0), true, false},
        {"2,000 materials of 40 textures", withSubMaterials(3, 2000, 0, 40), true, false},
        {"200,000 empty sub-materials of version 0", emptyEntries(0, true, 200000, 5), false, true},
        {"200,000 children of version 5", emptyEntries(5, true, 200000, 13), false, true},
        {"200,000 materials of version 2", emptyMaterials(2, 200000, 9), false, true},
        // A material counts 120 bytes: as many as the budget holds pass
        // their count (the first of them is broken, so that none is made),
        // one more is refused at it.
        {"139,810 materials, the first broken", brokenFirst(int32_t(kBudget / 120)), false, false},
        {"139,811 materials", brokenFirst(int32_t(kBudget / 120) + 1), false, true},
        {"500,000 textures of one material", emptyEntries(1, false, 500000, 5), false, true},
        {"textures spread over materials", withSubMaterials(4, 100, 0, 5000), false, true},
        {"a sub-material count past the bytes", [&] {
             SPolModel m = withSubMaterials(0, 1, 2, 0);
             m.materials[0].childCount = 0x7FFFFFFF;
             return m;
         }(), false, false},
        {"a texture count past the bytes", [&] {
             SPolModel m = withSubMaterials(4, 1, 0, 1);
             m.materials[0].textureCount = 0x7FFFFFFF;
             return m;
         }(), false, false},
        {"a negative child count is none", [&] {
             SPolModel m = withSubMaterials(5, 1, 0, 0);
             m.materials[0].childCount = -5;
             return m;
         }(), true, false},
    };
    for (const auto& c : cases) {
        CPOLReader reader(1.0f);
        EXPECT_EQ(ReadImage(reader, WritePol(c.model)), c.reads) << c.what;
        EXPECT_EQ(reader.IsMaterialTreeRefused(), c.refused) << c.what;
    }
}

// A model stored in more than 1 MiB may weigh in proportion to its stored
// size: 120,000 triangles on three vertices weigh 1,200,003, past the base
// limit and within that of 1 MiB and 3 bytes. A refused model stops at the
// triangle count, before its list is made.
TEST(POLReader, TheWeightLimitGrowsWithTheStoredSizeAboveOneMiB) {
    constexpr size_t kBase = CPOLReader::kMaxVertexWeight;
    constexpr uint64_t kUnit = CPOLReader::kWeightStoredUnit;
    constexpr size_t kTriangles = (kBase - 3) / CPOLReader::kTriangleWeight + 1;
    constexpr size_t kWeight = 3 + kTriangles * CPOLReader::kTriangleWeight;
    const std::string image = scene3dtest::ManyTrianglesImage(kTriangles);
    const struct {
        const char* what;
        uint64_t storedBytes;
        size_t limit;
        bool reads;
    } weightCases[] = {
        {"no stored size", 0, kBase, false},
        {"1 MiB", kUnit, kBase, false},
        {"2 bytes more", kUnit + 2, kWeight - 1, false},
        {"3 bytes more", kUnit + 3, kWeight, true},
    };
    for (const auto& c : weightCases) {
        SCOPED_TRACE(c.what);
        CPOLReader reader(1.0f, c.storedBytes);
        EXPECT_EQ(reader.GetWeightLimit(), c.limit);
        EXPECT_EQ(ReadImage(reader, image), c.reads);
        EXPECT_EQ(reader.GetRefusedWeight(), c.reads ? 0 : kWeight);
        if (c.reads) {
            ASSERT_EQ(reader.GetObjects().size(), 1u);
            EXPECT_EQ(reader.GetObjects()[0].triangles.size(), kTriangles);
        }
    }
    // In proportion above 1 MiB, and at most what the notice can state.
    const std::pair<uint64_t, size_t> limits[] = {
        {1, kBase},
        {kUnit * 3 / 2, kBase * 3 / 2},
        {kUnit * 5, kBase * 5},
        {kUnit * 1789, 2146800000},
        {kUnit * 1790, 2147483647},
        {std::numeric_limits<uint64_t>::max(), 2147483647},
    };
    for (const auto& [stored, limit] : limits) EXPECT_EQ(CPOLReader::WeightLimitFor(stored), limit) << stored;
}

// The room a model's archive gives it: the vertex list, the triangle list or
// the material entries that would pass it are refused before they are made,
// as a refusal for the room (not for the model's own limits) telling what
// the model would have come to; at the room exactly the model reads and its
// charge is the room.
TEST(POLReader, ARoomRefusesTheListThatPassesItAndTellsTheCharge) {
    using scene3dtools::SPolMaterial;
    constexpr uint64_t kPerWeight = CPOLReader::kHeldBytesPerWeight;
    constexpr uint64_t kPerTreeByte = CPOLReader::kHeldBytesPerTreeByte;
    SPolModel vertices;
    vertices.objects.resize(1);
    vertices.objects[0].vertices.resize(1000);
    // Version 0 material entries count 120 bytes each, the name's byte on
    // top.
    SPolModel materials;
    materials.version = 0;
    materials.materials.push_back(SPolMaterial{"", 0, {}, {}, {}, {}});
    materials.materials[0].children.assign(99, SPolMaterial{"", 0, {}, {}, {}, {}});
    const std::string triangleImage = scene3dtest::ManyTrianglesImage(100);
    const std::string vertexImage = WritePol(vertices);
    const std::string materialImage = WritePol(materials);
    const uint64_t vertexCharge = 1000 * kPerWeight;
    // The triangles' weight and the image's one material with its name.
    const uint64_t triangleCharge = (3 + 100 * CPOLReader::kTriangleWeight) * kPerWeight + 129 * kPerTreeByte;
    const uint64_t materialCharge = 100 * 120 * kPerTreeByte;
    const struct {
        const char* what;
        const std::string& image;
        uint64_t charge;
    } cases[] = {
        {"1,000 vertices", vertexImage, vertexCharge},
        {"100 triangles on three vertices", triangleImage, triangleCharge},
        {"100 materials", materialImage, materialCharge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPOLReader fits(1.0f, 0, c.charge);
        EXPECT_TRUE(ReadImage(fits, c.image));
        EXPECT_FALSE(fits.IsRefusedForRoom());
        EXPECT_EQ(fits.GetHeldCharge(), c.charge);
        CPOLReader past(1.0f, 0, c.charge - 1);
        EXPECT_FALSE(ReadImage(past, c.image));
        EXPECT_TRUE(past.IsRefusedForRoom());
        EXPECT_EQ(past.GetHeldCharge(), c.charge);
        EXPECT_EQ(past.GetRefusedWeight(), 0u);
        EXPECT_FALSE(past.IsMaterialTreeRefused());
        // Nothing of the list past the room was made.
        for (const auto& object : past.GetObjects()) {
            EXPECT_TRUE(object.triangles.empty());
            EXPECT_LT(object.vertices.size(), 1000u);
        }
    }
}

TEST(POLReader, EveryCutOfAnImageFails) {
    for (int32_t version = 0; version <= 5; ++version) {
        const std::string image = WritePol(MakeSamplePolModel(version));
        ASSERT_TRUE(Reads(image));
        for (size_t cut = 0; cut < image.size(); ++cut)
            EXPECT_FALSE(Reads(image.substr(0, cut))) << "version " << version << " cut at " << cut;
    }
}

TEST(POLReader, TheImageOfScriptMadeTrianglesReadsBack) {
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 2, 0}, {0, 2, 3}, {4, 2, 0}, {9, 9, 9}};
    std::vector<Vector4> colours(positions.size(), Vector4{1.0f, 0.5f, 0.25f, 1.0f});
    colours[4] = Vector4{2.0f, -1.0f, 0.0f, 0.5f};
    for (const bool collision : {false, true}) {
        const std::vector<uint8_t> image = varrowengine::MakeTrianglePolImage(positions, colours, collision);
        CPOLReader reader(0.0254f);
        ASSERT_TRUE(reader.Read(image.data(), image.size()));
        EXPECT_EQ(reader.GetVersion(), 4);
        ASSERT_EQ(reader.GetMaterials().size(), 1u);
        EXPECT_EQ(reader.GetMaterials()[0]->name, "material");
        const auto& objects = reader.GetObjects();
        ASSERT_EQ(objects.size(), collision ? 2u : 1u);
        EXPECT_EQ(objects[0].name, "mainmesh");
        if (collision) { EXPECT_EQ(objects[1].name, "collision"); }
        const auto& o = objects.back();
        // The seventh position is stored but belongs to no triangle.
        ASSERT_EQ(o.vertices.size(), 7u);
        ASSERT_EQ(o.triangles.size(), 2u);
        EXPECT_NEAR(o.vertices[4].z, 3.0f, 1e-5f);
        EXPECT_NEAR(o.vertices[6].x, 9.0f, 1e-5f);
        EXPECT_EQ(o.uvs.size(), 3u);
        // (P2 - P0) x (P1 - P0), normalised: (0, 0, 1) x (1, 0, 0) = (0, 1, 0)
        // for the first; the second is (4, 0, 0) x (0, 0, 3) = (0, -12, 0).
        const auto& first = o.triangles[0];
        EXPECT_EQ(first.vertices[0], 0);
        for (const Vector3& n : first.normals) {
            EXPECT_EQ(n.x, 0.0f);
            EXPECT_EQ(n.y, 1.0f);
        }
        EXPECT_EQ(o.triangles[1].normals[2].y, -1.0f);
        EXPECT_EQ(first.colours[0], 0xFFFF7F3Fu);
        EXPECT_EQ(o.triangles[1].colours[1], 0x7FFF0000u);
        EXPECT_TRUE(reader.GetBones().empty());
    }
}

}  // namespace polreadertest

}  // namespace
