// The 3D data of one character over the real modules: a 3D archive of our
// writers holding the model chara\hero (three meshes, two materials with a
// texture and its alpha map, three bones), its walk motion, its bone file
// with one dynamic bone and two colliders, its compiled definition (mesh
// settings, a motion list, a texture key) and the motion marker. Release
// mode reads the archive; debug mode with loose files that shadow it reads
// the loose values; a purge after the holders let go empties every cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/mesh_binding_double.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_fixture.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/mot_writer.h"

namespace scene3dtest {
namespace {

using extools::SEXNode;
using extools::SEXValue;

constexpr float kFile = 1.0f / 0.0254f;

scene3dtools::SPolObject HeroMesh(const std::string& name, int32_t material, float x, int32_t triangles,
                                  int32_t boneId) {
    std::vector<SVertexAt> vertices;
    std::vector<std::array<int32_t, 3>> faces;
    for (int32_t t = 0; t < triangles; ++t) {
        const float y = static_cast<float>(t);
        vertices.insert(vertices.end(), {{x, y, 0}, {x + 10, y, 0}, {x, y, 10}});
        faces.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    scene3dtools::SPolObject o = MeshObject(name, material, vertices, faces);
    for (auto& v : o.vertices) v.weights = {{boneId, 1.0f}};
    return o;
}

scene3dtools::SPolModel ScenarioHeroModel() {
    scene3dtools::SPolModel m = PlainModel(2, {HeroMesh("body", 0, 0, 2, 1), HeroMesh("hair(alpha)", 0, 20, 1, 2),
                                               HeroMesh("cape(both)", 1, 40, 1, 3)});
    m.materials[0].textures = {{"tex.png", 1}, {"tex_a.png", 6}};
    m.bones = {{"root", 1, -1, 0, 0, 0, 1, 0, 0, 0}, {"spine", 2, 1, 0, 0, 0, 1, 0, 0, 0},
               {"tail", 3, 2, 0, 0, 0, 1, 0, 0, 0}};
    return m;
}

// Ten frames: the root walks along x by `step` file units a frame, the
// spine stands `height` units above it, the tail one unit above that.
std::string WalkMotion(float step, float height) {
    scene3dtools::SMotMotion motion;
    motion.frames = 10;
    const float ys[] = {0.0f, height, kFile};
    for (int32_t t = 0; t < 3; ++t) {
        scene3dtools::SMotTrack track{t == 0 ? "root" : t == 1 ? "spine" : "tail", t + 1, t == 0 ? -1 : t, {}};
        for (int32_t f = 0; f < 10; ++f)
            track.keys.push_back({t == 0 ? step * static_cast<float>(f) : 0.0f, ys[t], 0});
        motion.tracks.push_back(track);
    }
    return scene3dtools::WriteMot(motion);
}

std::string HeroBones(float radius) {
    scene3dtools::SBonFile file;
    file.bones.resize(3);
    file.bones[2].dynamic = 1;
    file.colliders = {{0, {0, 0, 0}, {0, 0, 0}, radius, 0, {2, 1}, {}}, {0, {0, 0, 0}, {0, 0, 0}, radius, 2, {}, {}}};
    return scene3dtools::WriteBon(file);
}

std::string ScenarioHeroDefinition() {
    const auto cp = [](const char* utf8) { return Cp(utf8); };
    SEXNode meshes;
    meshes.Add("body", SEXNode().AddValue(cp("シャドウ描画"), SEXValue::Float(0.0f)));
    SEXNode motions;
    motions.Add("walk", SEXNode()
                            .AddValue(cp("モーション名"), SEXValue::String("walk.mot"))
                            .AddValue(cp("フレーム"), SEXValue::Array({SEXValue::Int(0), SEXValue::Int(9)})));
    SEXNode frame;
    frame.Add(cp("メッシュテクスチャアニメーション"), SEXNode().AddValue("body", SEXValue::Int(3)));
    SEXNode additional;
    additional.Add("walk", SEXNode().Add("2", frame));
    extools::CEXBinaryWriter writer;
    writer.Add(cp("メッシュ添加数据"), SEXValue::Tree(meshes));
    writer.Add(cp("モーション"), SEXValue::Tree(motions));
    writer.Add(cp("モーション添加数据"), SEXValue::Tree(additional));
    return writer.Build();
}

class MotionScenario : public PolyFixture {
protected:
    void WriteHeroArchive() {
        AddPacked("chara\\hero\\hero.pol", scene3dtools::WritePol(ScenarioHeroModel()));
        AddEntry("chara\\hero\\tex.png.qnt", QntPicture(Solid(4, 4, 200, 100, 50, 255)));
        AddEntry("chara\\hero\\tex_a.png.qnt", QntPicture(Solid(4, 4, 128, 128, 128, 255)));
        AddPacked("chara\\hero\\walk.mot", WalkMotion(kFile, 2.0f * kFile));
        AddPacked("chara\\hero\\hero.bone", HeroBones(0.25f));
        AddEntry("chara\\hero\\hero.txtex.ex", ScenarioHeroDefinition());
        AddEntry("chara\\hero\\HasMotion", "");
    }

    // Three frames of the walk; the root and spine positions after the
    // last, which the motion alone decides (neither is dynamic).
    void Play(float step, float height) {
        CBindingFactoryDouble factory;
        manager->SetMeshBindingFactory(&factory);
        auto hero = manager->GetPolyData("chara\\hero", false, *textures);
        ASSERT_TRUE(hero.IsValid());
        EXPECT_EQ(hero->GetFaceCount(), 5);  // the cape's back face added
        EXPECT_EQ(manager->GetPolyData("chara\\hero", true, *textures).Get(), hero.Get());
        EXPECT_EQ(hero->GetMotions().size(), 1u);
        EXPECT_FALSE(hero->FindMeshes("body", false)[0]->shadowDraw);
        EXPECT_TRUE(hero->FindMeshes("hair", true)[0]->alphaBlend);

        auto list = manager->GetConstMeshList(*hero.Get(), true, 0);
        ASSERT_TRUE(list.IsValid());
        EXPECT_EQ(manager->GetConstMeshList(*hero.Get(), false, 1).Get(), list.Get());
        EXPECT_TRUE(list->UsesShortIndexes());
        std::vector<std::vector<int32_t>> palettes;
        int32_t faces = 0;
        for (const auto& part : list->GetParts()) {
            palettes.push_back(part->GetPalette().GetIndexes());
            faces += part->GetTriangleCount();
        }
        EXPECT_EQ(faces, 5);
        EXPECT_EQ(palettes, (std::vector<std::vector<int32_t>>{{0}, {1}, {2}}));

        varrowengine::CMotionRef walk;
        ASSERT_TRUE(walk.Load("chara\\hero", "walk", *manager));
        EXPECT_EQ(walk.Get().Get(), manager->GetMotion("chara\\hero", "walk").Get());
        ASSERT_EQ(walk.Get()->GetMeshTextureKeys().count("body"), 1u);
        EXPECT_EQ(walk.Get()->GetMeshTextureKeys().at("body")[0].textureFrame, 3);
        EXPECT_EQ(walk.FindMotionIndex("tail"), 2);

        varrowengine::CBoneHierarchy bones;
        ASSERT_TRUE(bones.Load(hero.Get(), *manager));
        EXPECT_TRUE(bones.HasDynamicBones());
        ASSERT_EQ(bones.GetColliders().size(), 2u);
        for (int f = 1; f <= 3; ++f) bones.ApplyMotion(static_cast<float>(f), walk, 33);
        const auto& world = bones.GetMatrices();
        ASSERT_EQ(world.size(), 3u);
        // Frame 3: the root at 3 steps along x, the spine above it.
        EXPECT_NEAR(world[0].m[3][0], 3.0f * step * 0.0254f, 1e-4f);
        EXPECT_NEAR(world[1].m[3][0], 3.0f * step * 0.0254f, 1e-4f);
        EXPECT_NEAR(world[1].m[3][1], height * 0.0254f, 1e-4f);
        for (const auto& m : world)
            for (const auto& row : m.m)
                for (const float v : row) EXPECT_TRUE(std::isfinite(v));
    }
};

TEST_F(MotionScenario, ReleaseModeReadsTheArchive) {
    WriteHeroArchive();
    OpenStore(false);
    EXPECT_TRUE(manager->HasMotion("chara\\hero"));
    EXPECT_EQ(manager->ListMotions("chara\\hero"), std::vector<std::string>{"walk"});
    Play(kFile, 2.0f * kFile);
    ExpectEveryCacheEmptyOncePurged();
}

TEST_F(MotionScenario, DebugModeLooseFilesShadowTheArchive) {
    WriteHeroArchive();
    WriteLoose("chara/hero/walk.mot", WalkMotion(2.0f * kFile, 3.0f * kFile));
    WriteLoose("chara/hero/hero.bone", HeroBones(0.5f));
    OpenStore(true);
    EXPECT_EQ(manager->ListMotions("chara\\hero"), (std::vector<std::string>{"walk", "walk"}));
    Play(2.0f * kFile, 3.0f * kFile);
    manager->PurgeUnused();
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetMotionCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetConstMeshCache().GetCount(), 0u);
}

}  // namespace
}  // namespace scene3dtest
