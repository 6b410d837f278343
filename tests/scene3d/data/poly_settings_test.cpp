/*
 * Checks how mesh settings and motions come from defaults, flags in mesh names and the definition
 * tree, where later sub-trees write over earlier ones. The tests build models of strip objects
 * through the fixture, then read mesh fields, motions, face counts and the height grid. Two
 * compare the result with a plain reference worked out in the test: sub-trees applied one by one,
 * and a scan of the motion list. Others apply new trees to a model already built, where back faces
 * must be taken away and made again, once while another thread reads under the shared lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exdata/ex_create.h"
#include "platform/text/codepage.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_fixture.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/pol_writer.h"

namespace {

namespace polysettingstest {

using scene3dtest::PlainModel;
using scene3dtest::PolyPtr;
using scene3dtest::StripObject;
using varrowengine::CPolyMesh;

class PolySettings : public scene3dtest::PolyFixture {
protected:
    // The first mesh of the name.
    static const CPolyMesh& Mesh(const PolyPtr& data, const std::string& name) {
        // The mesh belongs to the model, so the returned reference is good only while data lives;
        // the local list of pointers may go.
        const std::vector<CPolyMesh*> found = data->FindMeshes(name, false);
        EXPECT_FALSE(found.empty()) << name;
        return *found.front();
    }
};

// The bracketed flags work inside a longer name, while the collision setting needs the whole name
// to be that word: collision2 and (collision) both leave it off.
TEST_F(PolySettings, NameFlagsGiveTheFirstSettings) {
    const PolyPtr data = Build(PlainModel(
        1, {StripObject("rock(alpha)(both)", 0, 1), StripObject("collision", 0, 1), StripObject("collision2", 0, 1),
            StripObject("(collision)", 0, 1), StripObject("a(nomakeshadow)(nolighting)(env)(sprite)", 0, 1),
            StripObject("ROCK(ALPHA)", 0, 1)}));
    ASSERT_TRUE(data.IsValid());
    const CPolyMesh& rock = Mesh(data, "rock(alpha)(both)");
    EXPECT_TRUE(rock.alphaBlend);
    EXPECT_TRUE(rock.doubleSided);
    // One triangle and the back face that (both) adds.
    EXPECT_EQ(rock.faces.size(), 2u);
    EXPECT_FALSE(rock.collision);
    EXPECT_TRUE(Mesh(data, "collision").collision);
    EXPECT_FALSE(Mesh(data, "collision2").collision);
    EXPECT_FALSE(Mesh(data, "(collision)").collision);
    const CPolyMesh& flags = Mesh(data, "a(nomakeshadow)(nolighting)(env)(sprite)");
    EXPECT_FALSE(flags.makeShadow);
    EXPECT_FALSE(flags.lighting);
    EXPECT_TRUE(flags.environmentMapping);
    EXPECT_TRUE(flags.sprite);
    EXPECT_FALSE(flags.alphaBlend);
    // The tests are case-sensitive; every other setting has its default.
    const CPolyMesh& upper = Mesh(data, "ROCK(ALPHA)");
    EXPECT_FALSE(upper.alphaBlend);
    EXPECT_TRUE(upper.makeShadow && upper.lighting && upper.shadowDraw && upper.depthWrite && upper.mergeAllowed);
    EXPECT_EQ(upper.shadowStrength, 1.0f);
    EXPECT_EQ(upper.parallaxScale, 0.1f);
    // The fourth component stays 0 as long as no tree gives a specular colour; the next test sees
    // it become 1.
    EXPECT_EQ(upper.specularColour[3], 0.0f);
    // Without a tree the model values keep their defaults.
    EXPECT_EQ(data->GetModelScale(), 1.0f);
    EXPECT_EQ(data->GetShadowBoneRadius(), 0.1f);
    EXPECT_TRUE(data->GetMotions().empty());
}

TEST_F(PolySettings, TheTreeSetsModelValuesAndMeshesByWholeOrPartialName) {
    // The sub-tree arm carries the partial flag and so reaches arm, arm_L and upperarm. The
    // sub-trees leg, floor and upperarm have no such flag and go by the whole name.
    const PolyPtr data = Build(
        PlainModel(1, {StripObject("arm", 0, 1), StripObject("arm_L", 0, 1), StripObject("upperarm", 0, 1),
                       StripObject("leg", 0, 1), StripObject("floor", 0, 2)}),
        "オフセット位置 = [1.5, 2, -3]\nスケール = 2.5\n影ボーン半径 = 0.25\n"
        "メッシュ添加数据\n"
        "* arm\n** 部分指定 = 1\n** ライティング = 0\n** シャドウ描画 = 0.5\n"
        "* leg\n** ライティング = 0\n** シャドウ描画 = 0\n** ブレンド模式 = \"加算合成\"\n"
        "** スペキュラ色 = [0.25, 0.5, 0.75]\n** スペキュラ強度 = 3.5\n** ＵＶ坐标滚动 = [0.125, -1]\n"
        "** Ｚバッファ書き込み = 0\n** パララクススケール = 0.5\n** レリーフスケール = 0.75\n"
        "** スカイドーム描画 = 1\n** アルファブレンディング = 1\n** シャドウ生成 = 0\n** 環境マッピング = 1\n"
        "** 両面レンダリング = 1\n** スプライト抜き = 1\n** メッシュ統合许可 = 0\n** 未知の値 = 1\n"
        "* floor\n** 高さ当たり判定 = 1\n** ブレンド模式 = \"通常\"\n"
        "* upperarm\n** シャドウ描画 = 0.75\n");
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(data->GetModelOffset().x, 1.5f);
    EXPECT_EQ(data->GetModelOffset().y, 2.0f);
    EXPECT_EQ(data->GetModelOffset().z, -3.0f);
    EXPECT_EQ(data->GetModelScale(), 2.5f);
    EXPECT_EQ(data->GetShadowBoneRadius(), 0.25f);

    for (const char* name : {"arm", "arm_L", "upperarm"}) {
        SCOPED_TRACE(name);
        const CPolyMesh& m = Mesh(data, name);
        EXPECT_FALSE(m.lighting);
        // One key sets two fields: the strength is the number itself, and drawing is on when it is
        // not 0, so 0.5 draws and leg's 0 does not.
        EXPECT_TRUE(m.shadowDraw);
    }
    EXPECT_EQ(Mesh(data, "arm").shadowStrength, 0.5f);
    // A later sub-tree writes last.
    EXPECT_EQ(Mesh(data, "upperarm").shadowStrength, 0.75f);

    const CPolyMesh& leg = Mesh(data, "leg");
    EXPECT_FALSE(leg.lighting);
    EXPECT_FALSE(leg.shadowDraw);
    EXPECT_EQ(leg.shadowStrength, 0.0f);
    EXPECT_TRUE(leg.additiveBlend);
    EXPECT_EQ(leg.specularColour[0], 0.25f);
    EXPECT_EQ(leg.specularColour[1], 0.5f);
    EXPECT_EQ(leg.specularColour[2], 0.75f);
    // The tree gives three components; setting them also turns the fourth from 0 to 1.
    EXPECT_EQ(leg.specularColour[3], 1.0f);
    EXPECT_EQ(leg.specularPower, 3.5f);
    EXPECT_EQ(leg.uvScroll[0], 0.125f);
    EXPECT_EQ(leg.uvScroll[1], -1.0f);
    EXPECT_FALSE(leg.depthWrite);
    EXPECT_EQ(leg.parallaxScale, 0.5f);
    EXPECT_EQ(leg.reliefScale, 0.75f);
    EXPECT_TRUE(leg.skyDome);
    EXPECT_TRUE(leg.alphaBlend);
    EXPECT_FALSE(leg.makeShadow);
    EXPECT_TRUE(leg.environmentMapping);
    EXPECT_TRUE(leg.doubleSided);
    EXPECT_TRUE(leg.sprite);
    EXPECT_FALSE(leg.mergeAllowed);
    // Settings come before the back faces.
    EXPECT_EQ(leg.faces.size(), 2u);

    const CPolyMesh& floor = Mesh(data, "floor");
    EXPECT_TRUE(floor.heightCollision);
    EXPECT_FALSE(floor.additiveBlend);
    EXPECT_TRUE(floor.lighting);
    EXPECT_EQ(floor.specularColour[0], 1.0f);
    EXPECT_EQ(floor.specularColour[3], 0.0f);
    // The flagged mesh's upward faces make the height grid.
    EXPECT_FALSE(data->GetHeightGrid().IsEmpty());
    EXPECT_EQ(data->GetHeightGrid().GetTriangles().size(), 2u);
    float y = 0.0f;
    // File units times 0.0254 give the grid's units. The second strip triangle starts at x = 10
    // with height 1, and the point (12, 1) lies inside it, since 2/10 + 1/10 is below 1; the first
    // triangle ends at x = 10 with height 0. The model scale of 2.5 and the offset do not enter
    // the result.
    EXPECT_TRUE(data->GetHeightGrid().HeightAt(12.0f * 0.0254f, 1.0f * 0.0254f, y));
    EXPECT_FLOAT_EQ(y, 1.0f * 0.0254f);
}

// The mesh settings of a tree set what applying its sub-trees one at a time
// in their order sets, each name finding the first sub-tree of that name, as
// a scan of the meshes for each sub-tree did: a name met again (a compiled
// definition may hold one twice), whole and partial names over the same
// meshes, meshes sharing a name, a name no mesh bears.
TEST_F(PolySettings, SettingsTogetherSetWhatEachSubTreeInTurnSet) {
    // Keys must be in the code page before they go into the binary writer, as Definition converts
    // the whole text before parsing it.
    const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
    using extools::SEXValue;
    // One sub-tree of mesh settings: the name it is filed under, whether that name is partial, and
    // its keys in the order they are written.
    struct SSub {
        const char* name;
        bool partial;
        std::vector<std::pair<const char*, SEXValue>> values;
    };
    struct SCase {
        const char* what;
        std::vector<SSub> subs;
    };
    const char* shadow = "シャドウ描画";
    const char* lighting = "ライティング";
    const char* twoSided = "両面レンダリング";
    const char* alpha = "アルファブレンディング";
    const std::vector<SCase> cases = {
        {"a name met again after a partial one",
         {{"arm", false, {{shadow, SEXValue::Float(0.5f)}}},
          {"ar", true, {{shadow, SEXValue::Float(0.25f)}, {lighting, SEXValue::Int(0)}}},
          {"arm", false, {{shadow, SEXValue::Float(0.75f)}, {twoSided, SEXValue::Int(1)}}}}},
        {"a partial name met again after whole ones",
         {{"a", true, {{lighting, SEXValue::Int(0)}, {alpha, SEXValue::Int(1)}}},
          {"hand", false, {{lighting, SEXValue::Int(1)}}},
          {"arm", false, {{alpha, SEXValue::Int(0)}}},
          {"a", false, {{lighting, SEXValue::Int(1)}}},
          {"leg", true, {{shadow, SEXValue::Float(0.0f)}}}}},
        {"meshes sharing a name and a name no mesh bears",
         {{"arm", false, {{shadow, SEXValue::Float(0.0f)}}},
          {"none", false, {{lighting, SEXValue::Int(0)}}},
          {"arm_L", false, {{twoSided, SEXValue::Int(1)}}},
          {"arm", false, {{lighting, SEXValue::Int(0)}}},
          {"none", true, {}}}},
    };
    // Takes pointers so that the same code encodes the whole list or a single sub-tree. The binary
    // form is used because it can hold a name twice.
    const auto definition = [&](const std::vector<const SSub*>& subs) {
        extools::SEXNode root;
        for (const SSub* sub : subs) {
            extools::SEXNode node;
            if (sub->partial) node.AddValue(cp("部分指定"), SEXValue::Int(1));
            for (const auto& [key, value] : sub->values) node.AddValue(cp(key), value);
            root.Add(sub->name, node);
        }
        extools::CEXBinaryWriter writer;
        writer.Add(cp("メッシュ添加数据"), SEXValue::Tree(root));
        const std::string image = writer.Build();
        return exfile::CreateBinaryEXReader(image.data(), image.size());
    };
    // The mesh name arm stands twice, so one sub-tree must reach both meshes. The image is written
    // once and serves both builds of each case.
    const std::string model = scene3dtools::WritePol(
        PlainModel(1, {StripObject("arm", 0, 1), StripObject("arm_L", 0, 1), StripObject("leg", 0, 1),
                       StripObject("arm", 0, 1), StripObject("hand", 0, 1), StripObject("upperarm", 0, 1)}));
    // Gives a line per mesh with the four fields that the cases set, so that two models compare as
    // plain text and a failure shows which mesh differs.
    const auto values = [](const PolyPtr& data) {
        std::vector<std::string> out;
        for (const auto& mesh : data->GetMeshes())
            out.push_back(mesh->name + " " + std::to_string(mesh->shadowStrength) + " " +
                          std::to_string(mesh->shadowDraw) + std::to_string(mesh->lighting) +
                          std::to_string(mesh->doubleSided) + std::to_string(mesh->alphaBlend));
        // A build sorts its meshes after the settings, alpha blending among
        // the keys.
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const SSub*> all;
        for (const SSub& sub : c.subs) all.push_back(&sub);
        const auto together = definition(all);
        ASSERT_TRUE(together.IsValid());
        const PolyPtr data = BuildImage(model, together.Get(), false, "chara\\hero\\hero.pol");
        ASSERT_TRUE(data.IsValid());
        // Starts from defaults and name flags alone; the loop below then adds the sub-trees.
        const PolyPtr inTurn = BuildImage(model, nullptr, false, "chara\\hero\\hero.pol");
        ASSERT_TRUE(inTurn.IsValid());
        for (const SSub& sub : c.subs) {
            // A repeated name brings back the first sub-tree of that name, not its own values. In
            // the first case arm gets 0.5, the partial ar then sets 0.25 and lighting off on arm,
            // arm_L and upperarm, and the second arm applies 0.5 again. So arm ends at 0.5, unlit
            // and without back faces, and 0.75 is never used.
            const SSub* first = &sub;
            // The name alone is compared, not the partial flag: in the second case the whole name
            // a stands for the partial a before it, which once more turns lighting off for hand
            // and alpha blending on for arm.
            for (const SSub& earlier : c.subs)
                if (std::string(earlier.name) == sub.name) {
                    first = &earlier;
                    break;
                }
            const auto one = definition({first});
            ASSERT_TRUE(one.IsValid());
            // ApplySettingsTree writes over what is there, whereas ReapplySettings would reset the
            // meshes first and lose the earlier steps.
            inTurn->ApplySettingsTree(one.Get());
        }
        EXPECT_EQ(values(data), values(inTurn));
    }
}

// Partial names test the meshes' names within a pass's work, a test
// counting the product of the two names' lengths: past it the partial
// names are left with one notice naming the model, and whole names still
// set theirs. Names of 2,048 bytes and partial names of about 1,000 that
// begin with a byte no mesh name holds: about 260 names fit.
TEST_F(PolySettings, PartialNamesPastThePassesWorkAreLeftWithOneNotice) {
    const std::string longName(2048, 'a');
    std::string text = "メッシュ添加数据\n* a\n** 部分指定 = 1\n** シャドウ描画 = 0.25\n";
    // Against the long name each of these costs about 1,003 times 2,048, some 2 million, so 300 of
    // them ask for about 616 million. None matches a mesh, so they use up work and set nothing.
    for (int i = 0; i < 300; ++i) text += "* b" + std::string(1000, 'a') + std::to_string(i) + "\n** 部分指定 = 1\n";
    // The long name contains aa, so a strength of 0.5 on it would show that this name was still
    // tested after the work ran out.
    text += "* aa\n** 部分指定 = 1\n** シャドウ描画 = 0.5\n* leg\n** シャドウ描画 = 0.75\n";
    // Takes away notices raised earlier, so that the count below is of this build alone.
    TakeNotices();
    const PolyPtr data = Build(PlainModel(1, {StripObject(longName, 0, 1), StripObject("leg", 0, 1)}), text);
    ASSERT_TRUE(data.IsValid());
    // The partial name a came first in the tree, while there was work left.
    EXPECT_EQ(Mesh(data, longName).shadowStrength, 0.25f);
    EXPECT_EQ(Mesh(data, "leg").shadowStrength, 0.75f);
    const std::vector<std::string> notices = TakeNotices();
    // Stops the test on another count, since notices[0] is read next.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("chara\\hero\\hero.pol"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(std::to_string(varrowengine::CPolyData::kPartialMeshNameWork)), std::string::npos)
        << notices[0];
}

// A named motion is found as a scan of the list in its order found it: the
// first whose alias is the name, or whose file name or alias is. A compiled
// definition may name an alias twice; a re-apply finds the new list's.
TEST_F(PolySettings, MotionsAreFoundWhereAScanInListOrderFindsThem) {
    const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
    const auto definition = [&](const std::vector<std::pair<std::string, std::string>>& motions) {
        extools::SEXNode root;
        for (const auto& [alias, file] : motions) {
            extools::SEXNode node;
            node.AddValue(cp("モーション名"), extools::SEXValue::String(file));
            root.Add(alias, node);
        }
        extools::CEXBinaryWriter writer;
        writer.Add(cp("モーション"), extools::SEXValue::Tree(root));
        const std::string image = writer.Build();
        return exfile::CreateBinaryEXReader(image.data(), image.size());
    };
    // In the first list run2 is an alias at index 6 but a file name at index 2, so the entry found
    // depends on whether file names count; walk is an alias at 0 and again at 2, and 0 must win.
    // In the second list walk is the alias at 1 and the file name at 0.
    const std::vector<std::vector<std::pair<std::string, std::string>>> lists = {
        {{"walk", "walk"}, {"run", "walk"}, {"walk", "run2"}, {"jump", "run"}, {"idle", ""}, {"stand", "idle"},
         {"run2", "jump"}},
        {{"jump", "walk"}, {"walk", "jump"}},
    };
    // The empty name matches no alias, but with file names allowed it finds idle in the first
    // list, whose file name is empty.
    const std::vector<std::string> names = {"walk", "run", "run2", "jump", "idle", "stand", "", "none"};
    const auto first = definition(lists[0]);
    const PolyPtr data = BuildImage(scene3dtools::WritePol(PlainModel(1, {StripObject("body", 0, 1)})), first.Get(),
                                    false, "chara\\hero\\hero.pol");
    ASSERT_TRUE(data.IsValid());
    for (size_t round = 0; round < lists.size() + 1; ++round) {
        SCOPED_TRACE(round);
        // Round 0 looks at the list from the build and round 1 at the second list. Round 2 gives
        // no tree, so the motion list must be empty and each lookup null. The temporary reader
        // lives until the end of its statement, which covers the call.
        if (round == 1) data->ReapplySettings(definition(lists[1]).Get());
        if (round == 2) data->ReapplySettings(nullptr);
        const std::vector<varrowengine::SPolyMotionEntry>& motions = data->GetMotions();
        ASSERT_EQ(motions.size(), round < lists.size() ? lists[round].size() : 0u);
        for (const std::string& name : names)
            for (const bool orFile : {false, true}) {
                const varrowengine::SPolyMotionEntry* scanned = nullptr;
                for (const auto& entry : motions)
                    if (entry.alias == name || (orFile && entry.motionFileName == name)) {
                        scanned = &entry;
                        break;
                    }
                // Compares addresses, so the second walk entry cannot pass for the first.
                EXPECT_EQ(data->FindMotion(name, orFile), scanned) << name << " " << orFile;
            }
    }
}

TEST_F(PolySettings, MotionsNameTheirFramesAndLoops) {
    // A model without materials or objects still builds and carries motions.
    const PolyPtr data = Build(PlainModel(0, {}),
                               "モーション\n"
                               "* walk\n** モーション名 = \"walk.mot\"\n** フレーム = [0, 30]\n"
                               "* run\n** モーション名 = \"run.mot\"\n** フレーム = [5, 20]\n** 循环フレーム = [10, 15]\n"
                               "* idle\n** 循环フレーム = 3\n"
                               "* jump\n** フレーム = 7\n");
    ASSERT_TRUE(data.IsValid());
    const auto& motions = data->GetMotions();
    // The values each entry must come out with. walk gives no loop, so its loop is the frame range
    // 0 to 30, while run has its own 10 to 15. A single number in place of a pair, as in idle's 3
    // and jump's 7, sets nothing and leaves 0.
    struct Want {
        const char* alias;
        const char* file;
        float start, end, loopStart, loopEnd;
    } want[] = {
        {"walk", "walk.mot", 0, 30, 0, 30},
        {"run", "run.mot", 5, 20, 10, 15},
        {"idle", "", 0, 0, 0, 0},
        {"jump", "", 0, 0, 0, 0},
    };
    // Stops on a wrong count, as the loop indexes want by the number of motions.
    ASSERT_EQ(motions.size(), std::size(want));
    for (size_t i = 0; i < motions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(motions[i].alias, want[i].alias);
        EXPECT_EQ(motions[i].motionFileName, want[i].file);
        EXPECT_EQ(motions[i].startFrame, want[i].start);
        EXPECT_EQ(motions[i].endFrame, want[i].end);
        EXPECT_EQ(motions[i].loopStartFrame, want[i].loopStart);
        EXPECT_EQ(motions[i].loopEndFrame, want[i].loopEnd);
    }
}

TEST_F(PolySettings, AReapplyResetsEveryMeshAndAppliesTheNewTree) {
    const std::string both = "モーション\n* walk\n** フレーム = [0, 30]\n"
                             "メッシュ添加数据\n* rock\n** 両面レンダリング = 1\n** ライティング = 0\n";
    const std::string single = "メッシュ添加数据\n* rock\n** 両面レンダリング = 0\n";
    // rock has 10 triangles and gets back faces from the tree, stone(both) has 3 and gets them
    // from its name: 20 + 6 = 26 faces.
    const PolyPtr data = Build(PlainModel(1, {StripObject("rock", 0, 10), StripObject("stone(both)", 0, 3)}), both);
    ASSERT_TRUE(data.IsValid());
    // The reference is kept across the reapplies below, which change the mesh in place.
    const CPolyMesh& rock = Mesh(data, "rock");
    EXPECT_EQ(rock.faces.size(), 20u);
    EXPECT_EQ(data->GetFaceCount(), 26);
    const size_t normals = data->GetNormals().size();

    const auto tree = Definition(both);
    // The second round with the same tree shows whether anything piles up: back faces left in
    // place would give more than 20, and old motions more than 1.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        data->ReapplySettings(tree.Get());
        EXPECT_EQ(rock.faces.size(), 20u);
        EXPECT_FALSE(rock.lighting);
        EXPECT_EQ(data->GetMotions().size(), 1u);
        EXPECT_EQ(data->GetFaceCount(), 26);
        // The back faces find the normals they made before.
        EXPECT_EQ(data->GetNormals().size(), normals);
    }
    // This tree turns rock's back faces off and says nothing of lighting or motions, so lighting
    // returns to its default and the motion list empties. The faces come to 10 + 6 = 16.
    data->ReapplySettings(Definition(single).Get());
    EXPECT_EQ(rock.faces.size(), 10u);
    EXPECT_TRUE(rock.lighting);
    EXPECT_TRUE(data->GetMotions().empty());
    // The name flag still gives the other its back faces.
    EXPECT_EQ(Mesh(data, "stone(both)").faces.size(), 6u);
    EXPECT_EQ(data->GetFaceCount(), 16);
    // With no tree, defaults and name flags remain, and rock has no flag in its name.
    data->ReapplySettings(nullptr);
    EXPECT_EQ(rock.faces.size(), 10u);
}

TEST_F(PolySettings, AReapplyAfterMergingTakesAwayExactlyTheBackFaces) {
    // Two double-sided meshes merge: the second's front faces then follow
    // the first's back faces, so half of the faces are not the back faces.
    const PolyPtr data = Build(PlainModel(1, {StripObject("a(both)", 0, 2), StripObject("b(both)", 0, 3)}), "", true);
    ASSERT_TRUE(data.IsValid());
    ASSERT_EQ(data->GetMeshes().size(), 1u);
    const CPolyMesh& merged = *data->GetMeshes()[0];
    // The faces stand as 2 front, 2 back, 3 front, 3 back. Cutting the list to its first 5 would
    // keep two back faces and lose two front ones.
    ASSERT_EQ(merged.faces.size(), 10u);
    std::vector<int32_t> fronts;
    // Picks the front faces by their flag, not by their place, and records their order by the
    // vertex of the first corner.
    for (const auto& face : merged.faces)
        if (!face.backFace) fronts.push_back(face.corners[0].vertexIndex);
    // This tree holds no mesh settings, so what follows comes from the reset and the mesh name
    // alone.
    data->ReapplySettings(Definition("スケール = 1").Get());
    // The merged mesh is named after the first: its name makes it
    // double-sided again, and every front face got its back face back.
    ASSERT_EQ(merged.faces.size(), 10u);
    std::vector<int32_t> frontsAfter;
    // The front faces now stand together at 0 to 4 in their old order, with the back faces behind
    // them.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(merged.faces[i].backFace);
        frontsAfter.push_back(merged.faces[i].corners[0].vertexIndex);
    }
    EXPECT_EQ(frontsAfter, fronts);
    for (size_t i = 5; i < 10; ++i) EXPECT_TRUE(merged.faces[i].backFace);
}

TEST_F(PolySettings, ReadersOnOtherThreadsHoldTheLockWhileTheMainThreadReapplies) {
    const PolyPtr data = Build(PlainModel(1, {StripObject("rock", 0, 10)}));
    ASSERT_TRUE(data.IsValid());
    // Both trees are parsed before the thread starts, so that the two threads share the model and
    // not the parsing.
    const auto on = Definition("メッシュ添加数据\n* rock\n** 両面レンダリング = 1\n");
    const auto off = Definition("メッシュ添加数据\n* rock\n** 両面レンダリング = 0\n");
    // A worker reads the model as a const mesh list build would: faces and
    // the normals they name, under the shared lock.
    size_t wrong = 0;
    // The counter wrong needs no atomic: the reader alone writes it, and the main thread reads it
    // after join.
    std::thread reader([&] {
        for (int i = 0; i < 300; ++i) {
            // Held for the whole pass, since the faces and the normals they index must belong to
            // one state, and released between passes so that a reapply can get in.
            std::shared_lock lock(data->GetLock());
            const CPolyMesh& rock = *data->GetMeshes()[0];
            // There are 10 faces with back faces off and 20 with them on; another number would be
            // a reapply seen half done.
            if (rock.faces.size() != 10 && rock.faces.size() != 20) ++wrong;
            // The cast below makes a negative index huge, so that it counts as out of range too.
            for (const auto& face : rock.faces)
                for (const auto& corner : face.corners)
                    if (static_cast<size_t>(corner.normalIndex) >= data->GetNormals().size()) ++wrong;
        }
    });
    // The last i is 99, an odd number, so the tree applied last is off and the model ends with 10
    // faces.
    for (int i = 0; i < 100; ++i) data->ReapplySettings((i % 2 ? off : on).Get());
    reader.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(data->GetMeshes()[0]->faces.size(), 10u);
}

}  // namespace polysettingstest

}  // namespace
