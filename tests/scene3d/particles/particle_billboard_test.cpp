/*
 * Follows particle billboards from texture names to draw calls. The first fixture writes loose
 * picture files, loads an effect that names them and looks at the frames each particle receives.
 * Tests without a fixture cover colour packing, frame choice, sorting and quad corners, which need
 * no device. The second fixture builds records by hand and sends them through a recording engine,
 * in the order sort, prepare the vertex buffer, upload, draw. The batch list holds plain pointers
 * to its records, so the tests keep the records alive for as long as the list uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/draw/recording_engine.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_billboard.h"
#include "scene3d/render/shader_set.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace {

namespace particlebillboardtest {

using scene3dtest::PngPicture;
using scene3dtest::Solid;
using varrowengine::CParticleBatchList;
using varrowengine::SParticleBillboard;

class ParticleBillboards : public scene3dtest::ResourceFixture {
protected:
    // The cache was built on the manager, so it goes first, and both go before the base fixture
    // takes down what it set up.
    void TearDown() override {
        cache.reset();
        manager.reset();
        scene3dtest::ResourceFixture::TearDown();
    }

    // The effect fx\smoke with one billboard emitter of the texture, its
    // frames looked up through a debug-mode manager.
    SParticleBillboard Load(const std::string& texture) {
        // One emitter with blend type 3 and four particles, so a test can tell work done once per
        // emitter from work repeated per particle.
        scene3dtools::SEffectText text;
        text.emitters.push_back(scene3dtools::SEmitterText("0").String("テクスチャ", texture).Int("ブレンド类型", 3).Int("個数", 4));
        // The particles of one build share the frames found once.
        varrowengine::SParticleBuild build = LoadEffect(text);
        varrowengine::CEmitterInstance instance;
        EXPECT_TRUE(instance.Create(0, build));
        EXPECT_EQ(instance.particles.size(), 4u);
        // The checks above do not stop the function, since a fatal assertion cannot be used in one
        // that returns a value. This guard keeps the indexing below from running on an empty list.
        if (instance.particles.empty()) return {};
        EXPECT_EQ(instance.particles[3]->billboard.frames.size(), instance.particles[0]->billboard.frames.size());
        // The record is returned as a copy. Its frames are held by shared pointers, so they
        // outlive the local emitter instance.
        return instance.particles[0]->billboard;
    }

    // The text as the effect fx\smoke, and a build of it with textures.
    varrowengine::SParticleBuild LoadEffect(const scene3dtools::SEffectText& text) {
        // A test may load more than once. The old cache must be gone before the manager it refers
        // to is replaced.
        cache.reset();
        manager = OpenManager(true);
        cache = std::make_unique<varrowengine::CGameTextureCache>(*manager);
        const std::string ex = scene3dtools::WriteEffectEXText(text);
        const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
        effect = std::make_unique<varrowengine::CParticleEffect>("fx\\smoke");
        EXPECT_TRUE(effect->LoadFromEX(reader.Get()));
        varrowengine::SParticleBuild build;
        // The build is handed plain pointers to objects the fixture owns, so it is usable only
        // until the next LoadEffect or TearDown.
        build.effect = effect.get();
        build.textures = cache.get();
        return build;
    }

    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> cache;
    std::unique_ptr<varrowengine::CParticleEffect> effect;
};

// Grey pictures: the level tells which file a frame came from, whatever
// the byte order of the surface.
cgtools::SPixels Grey(uint8_t level) { return Solid(2, 2, level, level, level, 255); }
std::string Png(uint8_t level) { return PngPicture(Grey(level)); }

// The first byte of the top left pixel is enough, because every colour channel of a grey picture
// has the same value.
uint8_t LevelOf(const SParticleBillboard& billboard, size_t frame) {
    return scene3dtest::PixelByte(billboard.frames[frame]->GetSource(), 0, 0, 0);
}

// Number 03 is absent, so the search ends after 02 and the picture of level 14 is not used. The
// base is frame 0, and a numbered frame may have another file type than the base.
TEST_F(ParticleBillboards, FramesAreTheBaseAndItsNumberedFramesUpToAGap) {
    WriteLoose("fx/smoke/smoke.png", Png(10));
    WriteLoose("fx/smoke/smoke_01.png", Png(11));
    WriteLoose("fx/smoke/smoke_02.tga", scene3dtest::Bytes(cgtools::WriteTGA(Grey(12))));
    WriteLoose("fx/smoke/smoke_04.png", Png(14));
    const SParticleBillboard billboard = Load("smoke");
    ASSERT_EQ(billboard.frames.size(), 3u);
    EXPECT_EQ(billboard.blendType, 3);
    EXPECT_EQ(LevelOf(billboard, 0), 10);
    EXPECT_EQ(LevelOf(billboard, 2), 12);
    EXPECT_TRUE(TakeNotices().empty());
    // 7.5 modulo 3 frames is 1.5, which is cut to frame 1.
    EXPECT_EQ(varrowengine::BillboardFrameIndex(7.5f, 3), 1);
}

TEST_F(ParticleBillboards, AMissingBaseIsReportedOnceAndTheNumberedFramesServe) {
    WriteLoose("fx/smoke/fire_01.tga", scene3dtest::Bytes(cgtools::WriteTGA(Grey(21))));
    WriteLoose("fx/smoke/fire_02.tga", scene3dtest::Bytes(cgtools::WriteTGA(Grey(22))));
    const SParticleBillboard billboard = Load("fire");
    // Without a base the numbered files move down one place: fire_01 is frame 0 and fire_02 is
    // frame 1. Four particles still give a single notice.
    ASSERT_EQ(billboard.frames.size(), 2u);
    EXPECT_EQ(LevelOf(billboard, 1), 22);
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], scene3dtest::Cp("パーティクルビルボードテクスチャ\n【 fx\\smoke/fire 】\n读取失败"));
}

// An effect of one small file may hold thousands of emitters, each naming a
// texture that is not there: one notice a name, for the first few names,
// and one line counting the rest, naming the effect.
TEST_F(ParticleBillboards, MissingTexturesAreToldOnceANameForTheFirstFewAndTheRestCounted) {
    // The last row has 40 names used by 3 emitters each: 8 names are told and 32 counted. The
    // count is of names, so the repeats must not raise it to 96.
    const struct {
        int names;
        int emittersAName;
        uint64_t untold;
    } cases[] = {{3, 4, 0}, {8, 1, 0}, {9, 2, 1}, {40, 3, 32}};
    for (const auto& c : cases) {
        scene3dtools::SEffectText text;
        // The names run in the inner loop, so a name comes back only after all the others have
        // been seen. Remembering just the previous name would not pass.
        for (int r = 0; r < c.emittersAName; ++r)
            for (int i = 0; i < c.names; ++i)
                text.emitters.push_back(scene3dtools::SEmitterText(std::to_string(r * c.names + i))
                                            .String("テクスチャ", "gone" + std::to_string(i))
                                            .Int("個数", 1));
        varrowengine::SParticleBuild build = LoadEffect(text);
        std::vector<std::unique_ptr<varrowengine::CEmitterInstance>> top;
        ASSERT_TRUE(varrowengine::CreateTopLevelEmitters(build, top));
        // A missing texture costs a notice but not the emitter: all of them are still created.
        EXPECT_EQ(top.size(), static_cast<size_t>(c.names * c.emittersAName));
        const std::vector<std::string> notices = TakeNotices();
        const size_t told = static_cast<size_t>(std::min(c.names, 8));
        ASSERT_EQ(notices.size(), told + (c.untold ? 1 : 0)) << c.names;
        for (size_t k = 0; k < told; ++k)
            EXPECT_EQ(notices[k], scene3dtest::Cp("パーティクルビルボードテクスチャ\n【 fx\\smoke/gone" + std::to_string(k) +
                                                  " 】\n读取失败"));
        if (c.untold)
            EXPECT_EQ(notices.back(), common::Format(messages::Text(messages::Id::LinesLeftUntold), std::string("fx\\smoke"),
                                                     c.untold));
    }
}

TEST_F(ParticleBillboards, ABrokenBitmapGivesWayToThePng) {
    // The text begins with the two letters that open a bitmap file but cannot be decoded as one.
    // Finding the file is therefore not enough; a failed decode has to move on to the next file
    // type.
    WriteLoose("fx/smoke/spark.bmp", "BM this is no bitmap");
    WriteLoose("fx/smoke/spark.png", Png(33));
    const SParticleBillboard billboard = Load("spark");
    ASSERT_EQ(billboard.frames.size(), 1u);
    EXPECT_EQ(LevelOf(billboard, 0), 33);
}

TEST(ParticleBillboardColour, AlphaIsFoldedInAsTheImageNeeds) {
    // Without image alpha the colour channels are scaled by alpha too; with it only the top byte
    // changes. Half of 255 is 127.5, cut to 0x7F. Alpha is clamped to 0 to 1, and NaN counts as 0.
    // The fourth row expects red 0x7E where the white row has 0x7F for the same 1.0 * 0.5, so a
    // change in the order of the arithmetic shows up here.
    const struct {
        Vector4 multiply;
        float alpha;
        bool imageAlpha;
        uint32_t colour;
    } cases[] = {
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f, false, 0x7F7F7F7Fu},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f, true, 0x7FFFFFFFu},
        {{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, false, 0xFFFF0000u},
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0.5f, false, 0x7F7E3F00u},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, true, 0xFFFFFFFFu},
        {{1.0f, 1.0f, 1.0f, 1.0f}, -1.0f, true, 0x00FFFFFFu},
        {{1.0f, 1.0f, 1.0f, 1.0f}, NAN, false, 0x00000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(varrowengine::PackBillboardColour(c.multiply, c.alpha, c.imageAlpha), c.colour) << c.alpha;
}

TEST(ParticleBillboardColour, FrameIndexesStayInsideTheList) {
    // The remainder has to be taken before the conversion to an integer, because 3.4e38 does not
    // fit an int32_t. Negative times stop at frame 0 and do not wrap, times that are not finite
    // give 0, and an empty list gives -1.
    const struct {
        float time;
        size_t frames;
        int32_t index;
    } cases[] = {{7.5f, 3, 1}, {-4.0f, 3, 0}, {NAN, 3, 0}, {3.4e38f, 7, static_cast<int32_t>(std::fmod(static_cast<double>(3.4e38f), 7.0))},
                 {INFINITY, 3, 0}, {2.0f, 0, -1}};
    for (const auto& c : cases) {
        const int32_t index = varrowengine::BillboardFrameIndex(c.time, c.frames);
        EXPECT_EQ(index, c.index) << c.time;
    }
}

TEST(ParticleBatchList, SortsFarToNearAndMergesEqualNeighbours) {
    // Records without frames: key 0 for all; blend and added colour decide.
    std::vector<SParticleBillboard> records(5);
    // Record 1 is the farthest and record 0 the nearest. The three at depth 5 are ordered by blend
    // type, which leaves records 2 and 3 side by side with equal state.
    const float depths[] = {1.0f, 9.0f, 5.0f, 5.0f, 5.0f};
    const int32_t blends[] = {1, 0, 1, 1, 2};
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].depth = depths[i];
        records[i].blendType = blends[i];
    }
    records[2].addColour = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    records[3].addColour = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    CParticleBatchList list;
    for (auto& record : records) list.Add(&record);
    list.Sort();
    const std::vector<SParticleBillboard*> expected = {&records[1], &records[2], &records[3], &records[4], &records[0]};
    EXPECT_EQ(list.GetRecords(), expected);
    const auto runs = list.GetDrawRuns();
    ASSERT_EQ(runs.size(), 4u);
    // A run is a first position in the sorted list and a count of records, here positions 1 and 2.
    EXPECT_EQ(runs[1], std::make_pair(size_t{1}, size_t{2}));  // one draw of four triangles
    // A NaN depth keeps the order strict.
    records[0].depth = NAN;
    // NaN compares false with every number, so a plain depth comparison would make it equal to all
    // of them and break the ordering std::sort requires. Such a record goes to the end.
    list.Sort();
    EXPECT_EQ(list.GetRecords().back(), &records[0]);
}

TEST(ParticleBatchList, QuadsAreTheUnitSquareThroughTheMatrix) {
    SParticleBillboard billboard;
    CParticleBatchList list;
    Matrix4 m;
    m.MakeScaling(Vector3{2.0f, 3.0f, 1.0f});
    billboard.AddQuad(m, Vector3{}, Vector4{1, 1, 1, 1}, Vector4{}, 1.0f, false, 4.0f, 0.0f, list);
    EXPECT_EQ(billboard.frameIndex, -1);  // no frames: nothing added
    EXPECT_TRUE(list.GetRecords().empty());
    // An empty texture object is enough here: AddQuad needs a frame to choose, not its pixels.
    billboard.frames.push_back(std::make_shared<varrowengine::CGameTexture>());
    billboard.AddQuad(m, Vector3{}, Vector4{1, 1, 1, 1}, Vector4{}, 1.0f, false, 4.0f, 0.0f, list);
    ASSERT_EQ(list.GetRecords().size(), 1u);
    // The corners run top left, top right, bottom left, bottom right. Corner 0 is (-1, 1) scaled
    // by 2 and 3 to (-2, 3), and corner 3 is (2, -3).
    EXPECT_EQ(billboard.corners[0].x, -2.0f);
    EXPECT_EQ(billboard.corners[0].y, 3.0f);
    EXPECT_EQ(billboard.corners[3].x, 2.0f);
    EXPECT_EQ(billboard.corners[3].y, -3.0f);
    EXPECT_EQ(billboard.depth, 4.0f);
    EXPECT_FALSE(billboard.softFogEdge);
    EXPECT_EQ(billboard.colour, 0xFFFFFFFFu);
}

TEST_F(ParticleBillboards, DeviceTexturesAreMadeOnceForAllParticlesOfAnEmitter) {
    WriteLoose("fx/smoke/smoke.png", Png(10));
    // This picture has another size than the base, so the size in the notice checked below tells
    // which of the two was refused.
    WriteLoose("fx/smoke/smoke_01.png", PngPicture(Solid(4, 2, 1, 1, 1, 255)));
    SParticleBillboard first = Load("smoke");
    // The copy shares the holder of the device textures, which is how textures made through one
    // record reach the other.
    SParticleBillboard second = first;  // another particle of the emitter
    ASSERT_EQ(first.frames.size(), 2u);
    scene3dtest::CRecordingEngine engine;
    ASSERT_TRUE(first.CreateDeviceTextures(&engine));
    engine.failTextures = true;  // the second particle makes none of its own
    ASSERT_TRUE(second.CreateDeviceTextures(&engine));
    for (const int32_t frame : {0, 1}) {
        first.frameIndex = second.frameIndex = frame;
        ASSERT_NE(first.GetDeviceTexture(), nullptr);
        EXPECT_EQ(first.GetDeviceTexture(), second.GetDeviceTexture());
    }
    // One past the last frame gives null, not a read beyond the list.
    first.frameIndex = 2;
    EXPECT_EQ(first.GetDeviceTexture(), nullptr);
    // A texture the device refuses fails with the picture's size; a later
    // try starts over.
    SParticleBillboard refused = Load("smoke");
    EXPECT_FALSE(refused.CreateDeviceTextures(&engine));
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("(2 x 2)"), std::string::npos) << notices[0];
    engine.failTextures = false;
    EXPECT_TRUE(refused.CreateDeviceTextures(&engine));
    // The second frame has its texture as well, so the retry completes the whole set and not just
    // the texture that failed.
    refused.frameIndex = 1;
    EXPECT_NE(refused.GetDeviceTexture(), nullptr);
}

// Records with one frame each and a device texture from the engine; the
// texture key comes from the name the frame was loaded under.
class ParticleBatchDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    void TearDown() override { context.Release(); }

    // Adds a record with a ready device texture, bypassing CreateDeviceTextures. Records given the
    // same texture number share one frame object, and textureAlpha is what the engine reports for
    // the device texture made here.
    SParticleBillboard& Add(int32_t blendType, const Vector4& add, float depth, bool textureAlpha = true,
                            size_t texture = 0) {
        while (textures.size() <= texture) textures.push_back(std::make_shared<varrowengine::CGameTexture>());
        // Each record has its own allocation, because the list keeps its address while this vector
        // grows.
        auto& record = records.emplace_back(std::make_unique<SParticleBillboard>());
        record->blendType = blendType;
        record->frames.push_back(textures[texture]);
        record->deviceTextures = std::make_shared<varrowengine::SBillboardDeviceTextures>();
        engine.textureAlpha = textureAlpha;
        record->deviceTextures->textures.emplace_back(engine.CreateTexture());
        Matrix4 m;
        // The record is already in the vector, so the first quad is moved by 1, the second by 2
        // and so on.
        m.MakeTranslation(Vector3{static_cast<float>(records.size()), 0.0f, 0.0f});
        record->AddQuad(m, Vector3{0.0f, 0.0f, -1.0f}, Vector4{1, 1, 1, 1}, add, 1.0f, true, depth, 0.0f, list);
        return *record;
    }
    // Sorting comes first because the draw runs refer to places in the sorted order, and the
    // vertices must be laid out the same way. The first step that fails ends the frame.
    bool Frame() {
        list.Sort();
        return list.PrepareVertexBuffer(&engine) && list.Upload() && list.Draw(context, &engine);
    }

    // Members are destroyed in reverse order: the list goes before the records it points to, and
    // the engine goes last, after everything made from it.
    scene3dtest::CRecordingEngine engine;
    varrowengine::CRenderContext context;
    std::vector<std::shared_ptr<varrowengine::CGameTexture>> textures;
    std::vector<std::unique_ptr<SParticleBillboard>> records;
    CParticleBatchList list;
};

TEST_F(ParticleBatchDraw, QuadsAreSixMeshVerticesOfTwoTriangles) {
    SParticleBillboard& record = Add(1, Vector4{}, 1.0f);
    // Set after AddQuad and still expected in the vertices, so the colour is read from the record
    // when the buffer is filled.
    record.colour = 0x80402010u;
    ASSERT_TRUE(list.PrepareVertexBuffer(&engine));
    ASSERT_TRUE(list.Upload());
    ASSERT_EQ(engine.dynamicUploads.size(), 1u);
    const std::vector<uint8_t>& bytes = engine.dynamicUploads[0];
    ASSERT_GE(bytes.size(), 6u * 88u);
    const auto floatAt = [&](size_t vertex, size_t offset) {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + vertex * 88 + offset, 4);
        return value;
    };
    const auto wordAt = [&](size_t vertex, size_t offset) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + vertex * 88 + offset, 4);
        return value;
    };
    // Corners (-1, 1), (1, 1), (-1, -1), (1, -1) moved by 1 along x; the
    // triangles 0 1 2 and 1 3 2.
    const struct {
        // Four corners become six vertices because corners 1 and 2 belong to both triangles. The v
        // coordinate is 0 at the top edge and 1 at the bottom.
        float x, y, u, v;
    } vertices[] = {{0, 1, 0, 0}, {2, 1, 1, 0}, {0, -1, 0, 1}, {2, 1, 1, 0}, {2, -1, 1, 1}, {0, -1, 0, 1}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(floatAt(i, 0), vertices[i].x);
        EXPECT_EQ(floatAt(i, 4), vertices[i].y);
        EXPECT_EQ(floatAt(i, 8), 0.0f);
        EXPECT_EQ(floatAt(i, 20), -1.0f);  // the normal's z
        for (size_t offset : {24u, 28u, 32u}) EXPECT_EQ(floatAt(i, offset), 0.0f);  // no tangent
        EXPECT_EQ(wordAt(i, 36), 0x80402010u);
        EXPECT_EQ(wordAt(i, 40), 0xFFFFFFFFu);
        EXPECT_EQ(floatAt(i, 44), vertices[i].u);
        EXPECT_EQ(floatAt(i, 48), vertices[i].v);
        for (size_t offset : {52u, 56u, 60u, 64u}) EXPECT_EQ(floatAt(i, offset), 0.0f);
        EXPECT_EQ(wordAt(i, 68), 0xFFFFFFFFu);  // no bones
        for (size_t offset : {72u, 76u, 80u, 84u}) EXPECT_EQ(floatAt(i, offset), 0.0f);
    }
}

TEST_F(ParticleBatchDraw, EqualNeighboursAreOneDrawWithoutCullingAndTheCullStateComesBack) {
    Add(1, Vector4{}, 5.0f);
    Add(1, Vector4{}, 5.0f);
    Add(1, Vector4{0.5f, 0.0f, 0.0f, 0.0f}, 5.0f);
    Add(1, Vector4{}, 9.0f, true, 1);
    ASSERT_TRUE(Frame());
    ASSERT_EQ(engine.draws.size(), 3u);
    // Far to near; at depth 5 the greater added colour first, then the two
    // equal records as one call of four triangles.
    EXPECT_EQ(engine.draws[0].startIndex, 0);
    // The start counts vertices, six to a record, so sorted places 0, 1 and 2 begin at 0, 6 and
    // 12. The last draw covers two records, hence four triangles.
    EXPECT_EQ(engine.draws[0].triangles, 2);
    EXPECT_EQ(engine.draws[1].startIndex, 6);
    EXPECT_EQ(engine.draws[1].triangles, 2);
    // The added colour is sent as the ambient value of the draw call, so records that differ in it
    // cannot share a call.
    EXPECT_EQ(engine.draws[1].ambient[0], 0.5f);
    EXPECT_EQ(engine.draws[2].startIndex, 12);
    EXPECT_EQ(engine.draws[2].triangles, 4);
    for (const auto& draw : engine.draws) {
        EXPECT_TRUE(draw.state.depthTest);
        EXPECT_FALSE(draw.state.depthWrite);
        EXPECT_FALSE(draw.lit);
        EXPECT_EQ(draw.samplerFlag0, 1);
        EXPECT_TRUE(draw.softFogEdge);
        EXPECT_NE(draw.baseTexture, nullptr);
    }
    // Exactly two changes are expected for three draws: culling is set once before the first and
    // restored once after the last.
    std::vector<std::string> culls;
    for (const std::string& call : engine.calls)
        if (call.rfind("cull", 0) == 0) culls.push_back(call);
    EXPECT_EQ(culls, (std::vector<std::string>{"cull 0", "cull 2"}));
    // A failed draw still brings the cull state back.
    engine.calls.clear();
    engine.failDraws = true;
    EXPECT_FALSE(list.Draw(context, &engine));
    EXPECT_EQ(engine.calls.back(), "cull 2");
}

TEST_F(ParticleBatchDraw, BlendTypesPickTheDeviceBlendAndOthersFailTheDraw) {
    // The texture's alpha matters for blend type 0, which becomes device blend 1 with it and 0
    // without. Types 3 and 4 use the same device blend and differ only in the extra flag. Types
    // outside 0 to 4 make the frame fail and draw nothing.
    const struct {
        int32_t blendType;
        bool textureAlpha;
        bool draws;
        int32_t deviceBlend;
        bool extraFlag;
    } cases[] = {{0, true, true, 1, false}, {0, false, true, 0, false}, {1, false, true, 3, false},
                 {2, true, true, 5, false}, {3, true, true, 4, false},  {4, true, true, 4, true},
                 {7, true, false, -1, false}, {-1, true, false, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blendType);
        // Records and list are emptied together, since the list still points at the old records.
        // The engine state is reset so that a blend mode left by the previous row cannot satisfy
        // this one.
        records.clear();
        list.Clear();
        engine.draws.clear();
        engine.state = {};
        Add(c.blendType, Vector4{}, 1.0f, c.textureAlpha);
        EXPECT_EQ(Frame(), c.draws);
        ASSERT_EQ(engine.draws.size(), c.draws ? 1u : 0u);
        if (!c.draws) continue;
        EXPECT_EQ(engine.draws[0].state.blendMode, c.deviceBlend);
        EXPECT_EQ(engine.draws[0].extraFlag, c.extraFlag);
    }
}

TEST_F(ParticleBatchDraw, TheBufferGrowsWithTheRecordsAndRecordsWithoutTexturesDrawNothing) {
    Add(1, Vector4{}, 1.0f);
    ASSERT_TRUE(Frame());
    IVertexBuffer* buffer = list.GetVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetVertexCount(), 6);
    // A frame does not empty the list, so these join the first record: 4 records of 6 vertices
    // make 24.
    for (int i = 0; i < 3; ++i) Add(1, Vector4{}, 1.0f);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(list.GetVertexBuffer(), buffer);  // the same object, created larger
    EXPECT_EQ(buffer->GetVertexCount(), 24);
    list.Clear();
    // One record needs only 6 vertices, so the buffer of 24 must be kept and not made again
    // smaller.
    records.front()->AddQuad(Matrix4{}, Vector3{}, Vector4{1, 1, 1, 1}, Vector4{}, 1.0f, true, 1.0f, 0.0f, list);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(buffer->GetVertexCount(), 24);  // large enough: kept
    // A frame whose device texture was never made draws nothing.
    engine.draws.clear();
    // The record still has its frame and is still sorted and uploaded. Only the draw is skipped,
    // and the frame counts as a success.
    records.front()->deviceTextures->textures.clear();
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(engine.draws.empty());
    // A buffer the device cannot make fails the frame; after a release the
    // list holds nothing to draw.
    list.Release();
    EXPECT_EQ(list.GetVertexBuffer(), nullptr);
    EXPECT_TRUE(list.GetRecords().empty());
    // Drawing an empty list succeeds even without a vertex buffer.
    EXPECT_TRUE(list.Draw(context, &engine));
    Add(1, Vector4{}, 1.0f);
    // Set after Add, so only the buffer creation can fail. The release dropped the old buffer,
    // which forces a new one to be made here.
    engine.failBuffers = true;
    EXPECT_FALSE(list.PrepareVertexBuffer(&engine));
}

}  // namespace particlebillboardtest

}  // namespace
