// Line lists on a recording engine: the colour modulation, the pass a list
// draws in by its depth switches, empty updates, bone gizmos and their
// scales, the CPU skinning of normal lines; and the debug shapes' records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "recording_engine.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/draw/debug_shapes.h"
#include "scene3d/draw/line_list.h"
#include "scene3d/render/shader_set.h"

namespace scene3dtest {
namespace {

using varrowengine::CLineListView;
using varrowengine::SLineRecord;

TEST(LineColours, ModulateMultipliesEachChannel) {
    // The products are divided by 255 and cut down, not rounded. In the last row 0x10 * 0x7F is
    // 2032, and 2032 / 255 is 7.97, which gives 07. Full 0xFF against 0x7F must stay 0x7F, where a
    // division by 256 would give 0x7E.
    const struct {
        uint32_t x, y, expected;
    } cases[] = {{0xFFFFFFFFu, 0xFF00FF00u, 0xFF00FF00u},
                 {0x80808080u, 0xFFFFFFFFu, 0x80808080u},
                 {0x80808080u, 0x80808080u, 0x40404040u},
                 {0x00000000u, 0xFFFFFFFFu, 0u},
                 {0xFF102030u, 0x7F7F7F7Fu, 0x7F070F17u}};
    for (const auto& c : cases) EXPECT_EQ(varrowengine::Modulate(c.x, c.y), c.expected) << std::hex << c.x;
}

class LineLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.CreateShaderSet(&engine));
        context.levels.shaderLevel = 2;
    }
    // Runs before the fixture's members are destroyed, so the engine the shader set was created on
    // still exists when the context lets go of it.
    void TearDown() override { context.Release(); }
    CRecordingEngine engine;
    varrowengine::CRenderContext context;
};

TEST_F(LineLists, DepthSwitchesChooseThePass) {
    const std::vector<SLineRecord> lines = {{{0, 0, 0}, 0xFFFFFFFFu, {1, 0, 0}, 0xFF00FF00u},
                                            {{0, 1, 0}, 0xFFFF0000u, {1, 1, 0}, 0xFFFF0000u}};
    const struct {
        bool depthTest, depthWrite;
        int32_t pass;
    } cases[] = {{true, true, 0}, {false, true, 0}, {true, false, 0}, {false, false, 6}};
    // Turning off one of the two switches leaves the list with the ordinary case; the last row,
    // with both off, is the one that differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        CLineListView view;
        ASSERT_TRUE(view.UpdateLines(lines, {1.0f, 1.0f, 1.0f, 1.0f}, c.depthTest, c.depthWrite, &engine));
        // Clears the records of the case before, so that the count below belongs to this view
        // alone.
        engine.draws.clear();
        // Draw is called for seven passes and returns true in each, though one draw is recorded in
        // total: true means that nothing failed, not that something was drawn.
        for (int32_t pass = 0; pass < 7; ++pass) EXPECT_TRUE(view.Draw(pass, context, &engine));
        ASSERT_EQ(engine.draws.size(), 1u);
        EXPECT_EQ(engine.draws[0].kind, "lines");
        EXPECT_EQ(engine.draws[0].triangles, 2);  // lines recorded
        EXPECT_EQ(engine.draws[0].state.depthTest, c.depthTest);
        EXPECT_EQ(engine.draws[0].state.depthWrite, c.depthWrite);
        EXPECT_EQ(engine.draws[0].state.blendMode, 0);
    }
}

TEST_F(LineLists, AnEmptyUpdateKeepsTheBufferAndDrawsNothing) {
    CLineListView view;
    ASSERT_TRUE(view.UpdateLines({{{0, 0, 0}, 0xFF808080u, {1, 0, 0}, 0xFF808080u}}, {0.5f, 1.0f, 1.0f, 1.0f}, true,
                                 true, &engine));
    IVertexBuffer* buffer = view.GetVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    // The vertex colour is the record's modulated by the list's.
    auto* bytes = static_cast<uint8_t*>(buffer->Lock());
    uint32_t colour;
    // Copied out with memcpy because the locked buffer is plain bytes, and reading them through a
    // uint32_t pointer would break the aliasing rules.
    std::memcpy(&colour, bytes + 36, 4);
    EXPECT_EQ(colour, varrowengine::Modulate(Vector4{0.5f, 1.0f, 1.0f, 1.0f}.ToARGB(), 0xFF808080u));
    buffer->Unlock();
    ASSERT_TRUE(view.UpdateLines({}, {1, 1, 1, 1}, true, true, &engine));
    // The same pointer as before shows that the empty list neither released nor replaced the
    // buffer. The line count is what drops to 0, and with it the draw.
    EXPECT_EQ(view.GetVertexBuffer(), buffer);
    EXPECT_EQ(view.GetLineCount(), 0);
    EXPECT_TRUE(view.Draw(0, context, &engine));
    EXPECT_TRUE(engine.draws.empty());
}

class BoneGizmos : public PolyFixture {};

TEST_F(BoneGizmos, FifteenLinesPerBoneScaledWithinTheBoneCount) {
    CRecordingEngine engine;
    varrowengine::CRenderContext context;
    ASSERT_TRUE(context.CreateShaderSet(&engine));
    context.levels.shaderLevel = 2;
    scene3dtools::SPolModel m = PlainModel(1, {StripObject("body", 0, 1)});
    // The second value is the bone's number and the third its parent's, -1 for a root. The weights
    // below refer to bone number 1.
    m.bones = {{"a", 1, -1, 0, 0, 0, 1, 0, 0, 0}, {"b", 2, 1, 0, 0, 0, 1, 0, 0, 0}};
    for (auto& v : m.objects[0].vertices) v.weights = {{1, 1.0f}};
    const PolyPtr model = Build(m);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(varrowengine::BoneGizmoLines().size(), 15u);
    varrowengine::CBoneGizmoPool pool;
    // Three gizmos for a model of two bones, so that one is left over for the scale check below.
    ASSERT_TRUE(pool.Build(3, &engine));
    // No matrices yet: nothing drawn.
    EXPECT_TRUE(pool.Draw(context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    Matrix4 identity;
    identity.SetIdentity();
    // A count that does not match is ignored.
    pool.SetMatrices({identity}, *model.Get(), identity);
    EXPECT_TRUE(pool.Draw(context, &engine));
    EXPECT_TRUE(engine.draws.empty());
    // The matrix count has to match the pool's three gizmos, not the model's two bones. The third
    // gizmo has no bone and gets scale 0.
    pool.SetMatrices({identity, identity, identity}, *model.Get(), identity);
    EXPECT_FLOAT_EQ(pool.GetViews()[0].GetWorld().m[0][0], 0.1f);
    EXPECT_FLOAT_EQ(pool.GetViews()[1].GetWorld().m[1][1], 0.1f);
    EXPECT_EQ(pool.GetViews()[2].GetWorld().m[0][0], 0.0f);
    ASSERT_TRUE(pool.Draw(context, &engine));
    // The gizmo of scale 0 is still submitted, collapsed to a point, so three draws are recorded
    // and not two.
    ASSERT_EQ(engine.draws.size(), 3u);
    for (const auto& d : engine.draws) {
        EXPECT_EQ(d.triangles, 15);
        EXPECT_FALSE(d.state.depthTest);
    }
    context.Release();
}

TEST(CpuSkinning, WeightedPositionsAndNormalisedNormals) {
    varrowengine::CMatrixList palette;
    palette.Resize(2);
    palette.GetMatrices()[0].MakeTranslationMatrix(2.0f, 0.0f, 0.0f);
    // The arguments are the cosine and the sine, in that order: 0 and 1 make the quarter turn.
    palette.GetMatrices()[1].MakeRotationZMatrix(0.0f, 1.0f);  // 90 degrees
    const Vector3 p{1.0f, 0.0f, 0.0f};
    const Vector3 one = varrowengine::SkinPosition(p, {0}, {1.0f}, palette);
    EXPECT_FLOAT_EQ(one.x, 3.0f);
    const Vector3 both = varrowengine::SkinPosition(p, {0, 1}, {0.5f, 0.5f}, palette);
    // The turned point is taken from the function itself, so the blend check below holds whichever
    // way the rotation goes. The translated half adds 0.5 * 3 to x and nothing to y.
    const Vector3 rotated = varrowengine::SkinPosition(p, {1}, {1.0f}, palette);
    EXPECT_FLOAT_EQ(both.x, 0.5f * 3.0f + 0.5f * rotated.x);
    EXPECT_FLOAT_EQ(both.y, 0.5f * rotated.y);
    // Normals ignore the translation and come out of unit length.
    const Vector3 n = varrowengine::SkinNormal({0.0f, 2.0f, 0.0f}, {0}, {1.0f}, palette);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // The two halves are at right angles, so their sum is only about 0.71 long until it is
    // normalised.
    const Vector3 mixed = varrowengine::SkinNormal({1.0f, 0.0f, 0.0f}, {0, 1}, {0.5f, 0.5f}, palette);
    EXPECT_NEAR(std::sqrt(mixed.x * mixed.x + mixed.y * mixed.y + mixed.z * mixed.z), 1.0f, 1e-6f);
}

// ---- shapes

TEST(DebugShapes, RecordCountsAndArrowHeads) {
    varrowengine::LineList list;
    varrowengine::AddSphere(list, 2.0f, {1, 1, 1}, 0xFF00FF00u);
    // Three circles of twenty records. Record 19 is the last of the first circle and has to end
    // where record 0 starts.
    ASSERT_EQ(list.size(), 60u);
    for (const SLineRecord& r : list) {
        const float dx = r.a.x - 1.0f, dy = r.a.y - 1.0f, dz = r.a.z - 1.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f, 1e-5f);
        EXPECT_EQ(r.colourA, 0xFF00FF00u);
    }
    // Each circle closes on itself.
    EXPECT_NEAR(list[19].b.x, list[0].a.x, 1e-5f);
    EXPECT_NEAR(list[19].b.z, list[0].a.z, 1e-5f);
    list.clear();
    Matrix4 identity;
    identity.SetIdentity();
    varrowengine::AddCone(list, 1.0f, 2.0f, {0, 0, 0}, 0xFFFFFFFFu, identity);
    // Twenty records for the base, then twenty that start at the apex, at the height of 2 passed
    // in.
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list[20].a.y, 2.0f);  // the apex lines
    list.clear();
    varrowengine::AddArrow(list, {0, 0, 0}, {0, 1, 0}, {0, 1, 0});
    // Record 0 is the shaft, and records 1 and 2 are the two strokes of the head.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list[0].b.y, 0.4f);
    // Parallel to up: the head has no width.
    EXPECT_EQ(list[1].b.x, list[2].b.x);
    EXPECT_EQ(list[1].b.z, list[2].b.z);
    EXPECT_EQ(list[0].colourA, 0xFFFF0000u);
    list.clear();
    varrowengine::AddArrow(list, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The difference is signed: the first stroke ends on the +z side of the second, so swapping
    // them would give -0.1.
    EXPECT_FLOAT_EQ(list[1].b.z - list[2].b.z, 0.1f);
    list.clear();
    varrowengine::AddArrowWithCone(list, {0, 0, 0}, Quaternion{0, 0, 0, 1});
    // The cone's forty records come first and the shaft is added last, which is why back() is the
    // shaft.
    ASSERT_EQ(list.size(), 41u);
    EXPECT_FLOAT_EQ(list.back().b.y, 0.75f);
    EXPECT_EQ(list.back().colourA, 0xFFFF00FFu);
}

}  // namespace
}  // namespace scene3dtest
