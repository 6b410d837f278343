#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/particles/particle.h"
#include "scene3d/particles/particle_billboard.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace {

namespace particlebillboardtest {

using scene3dtest::PngPicture;
using scene3dtest::Solid;
using varrowengine::CParticleBatchList;
using varrowengine::SParticleBillboard;

class ParticleBillboards : public scene3dtest::ResourceFixture {
protected:
    void TearDown() override {
        cache.reset();
        manager.reset();
        scene3dtest::ResourceFixture::TearDown();
    }

    // The effect fx\smoke with one billboard emitter of the texture, its
    // frames looked up through a debug-mode manager.
    SParticleBillboard Load(const std::string& texture) {
        manager = OpenManager(true);
        cache = std::make_unique<varrowengine::CGameTextureCache>(*manager);
        scene3dtools::SEffectText text;
        text.emitters.push_back(scene3dtools::SEmitterText("0").String("テクスチャ", texture).Int("ブレンド类型", 3).Int("個数", 4));
        const std::string ex = scene3dtools::WriteEffectEXText(text);
        const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
        effect = std::make_unique<varrowengine::CParticleEffect>("fx\\smoke");
        EXPECT_TRUE(effect->LoadFromEX(reader.Get()));
        // The particles of one build share the frames found once.
        varrowengine::SParticleBuild build;
        build.effect = effect.get();
        build.textures = cache.get();
        varrowengine::CEmitterInstance instance;
        EXPECT_TRUE(instance.Create(0, build));
        EXPECT_EQ(instance.particles.size(), 4u);
        if (instance.particles.empty()) return {};
        EXPECT_EQ(instance.particles[3]->billboard.frames.size(), instance.particles[0]->billboard.frames.size());
        return instance.particles[0]->billboard;
    }

    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> cache;
    std::unique_ptr<varrowengine::CParticleEffect> effect;
};

// Grey pictures: the level tells which file a frame came from, whatever
// the byte order of the surface.
cgtools::SPixels Grey(uint8_t level) { return Solid(2, 2, level, level, level, 255); }
std::string Png(uint8_t level) { return PngPicture(Grey(level)); }

uint8_t LevelOf(const SParticleBillboard& billboard, size_t frame) {
    return scene3dtest::PixelByte(billboard.frames[frame]->GetSource(), 0, 0, 0);
}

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
    EXPECT_EQ(varrowengine::BillboardFrameIndex(7.5f, 3), 1);
}

TEST_F(ParticleBillboards, AMissingBaseIsReportedOnceAndTheNumberedFramesServe) {
    WriteLoose("fx/smoke/fire_01.tga", scene3dtest::Bytes(cgtools::WriteTGA(Grey(21))));
    WriteLoose("fx/smoke/fire_02.tga", scene3dtest::Bytes(cgtools::WriteTGA(Grey(22))));
    const SParticleBillboard billboard = Load("fire");
    ASSERT_EQ(billboard.frames.size(), 2u);
    EXPECT_EQ(LevelOf(billboard, 1), 22);
    const std::vector<std::string> notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], scene3dtest::Cp("パーティクルビルボードテクスチャ\n【 fx\\smoke/fire 】\n读取失败"));
}

TEST_F(ParticleBillboards, ABrokenBitmapGivesWayToThePng) {
    WriteLoose("fx/smoke/spark.bmp", "BM this is no bitmap");
    WriteLoose("fx/smoke/spark.png", Png(33));
    const SParticleBillboard billboard = Load("spark");
    ASSERT_EQ(billboard.frames.size(), 1u);
    EXPECT_EQ(LevelOf(billboard, 0), 33);
}

TEST(ParticleBillboardColour, AlphaIsFoldedInAsTheImageNeeds) {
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
    EXPECT_EQ(runs[1], std::make_pair(size_t{1}, size_t{2}));  // one draw of four triangles
    // A NaN depth keeps the order strict.
    records[0].depth = NAN;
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
    billboard.frames.push_back(std::make_shared<varrowengine::CGameTexture>());
    billboard.AddQuad(m, Vector3{}, Vector4{1, 1, 1, 1}, Vector4{}, 1.0f, false, 4.0f, 0.0f, list);
    ASSERT_EQ(list.GetRecords().size(), 1u);
    EXPECT_EQ(billboard.corners[0].x, -2.0f);
    EXPECT_EQ(billboard.corners[0].y, 3.0f);
    EXPECT_EQ(billboard.corners[3].x, 2.0f);
    EXPECT_EQ(billboard.corners[3].y, -3.0f);
    EXPECT_EQ(billboard.depth, 4.0f);
    EXPECT_FALSE(billboard.softFogEdge);
    EXPECT_EQ(billboard.colour, 0xFFFFFFFFu);
}

}  // namespace particlebillboardtest

}  // namespace
