// The 3D shader manager on a headless device: shaders by key from a shader
// archive of our writer, selection on change, the blocks it sends, and
// small draws whose pixels are checked against the formula of each switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "graphics/filter_pass.h"
#include "graphics/shader_key.h"
#include "graphics/shader_manager_3d.h"
#include "graphics/shader_manager_3d_blocks.h"
#include "shader3d_fakes.h"
#include "shader_draw_fixture.h"
#include "support/log_capture.h"
#include "support/notice_capture.h"
#include "support/temp_dir.h"

namespace graphicstest {
namespace {

using namespace graphengined3d11;
using platform::gpu::ECall;

struct SMeshVertex {
    float position[3];
    float normal[3];
    float tangent[3];
    uint8_t color0[4];
    uint8_t color1[4];
    float uv0[2];
    float uv1[2];
    float uv2[2];
    uint8_t blendIndices[4];
    float blendWeights[4];
};
static_assert(sizeof(SMeshVertex) == 88);
constexpr int32_t kMeshCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// A clip-space rectangle at depth z as two triangles, one normal, texture
// coordinates at the middle of the picture, bone 0 with all the weight.
std::vector<SMeshVertex> MeshRect(float left, float top, float right, float bottom, float z, float nz) {
    auto v = [&](float x, float y) {
        SMeshVertex out{};
        out.position[0] = x;
        out.position[1] = y;
        out.position[2] = z;
        out.normal[2] = nz;
        out.uv0[0] = out.uv0[1] = 0.5f;
        for (uint8_t& c : out.color0) c = 255;  // white: the draw's colour alone
        out.blendWeights[0] = 1.0f;
        return out;
    };
    return {v(left, top), v(right, top), v(left, bottom), v(right, top), v(right, bottom), v(left, bottom)};
}

// A render pass whose view and projection are the identity, so that world
// positions are clip positions, with an environment table of zeros.
void PlainPass(FakeRenderParam& render) {
    render.view = IdentityMatrix();
    render.projection = IdentityMatrix();
    render.shadowParam.shadow = IdentityMatrix();
    for (float& value : render.environment) value = 0.0f;
    render.eye[0] = render.eye[1] = render.eye[2] = 0.0f;
    render.shadowValue = 0.5f;
}

void PlainDraw(FakeDrawParam& draw) {
    draw.world = IdentityMatrix();
    draw.scale = 1.0f;
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    std::memcpy(draw.color, color, sizeof color);
    for (float& c : draw.materialColor) c = 1.0f;  // texture-coordinate scale 1
    for (float& c : draw.color2) c = 0.0f;         // nothing added
    draw.vertexValue[0] = draw.vertexValue[1] = 0.0f;  // no texture-coordinate offset
}

class ShaderManager3d : public CShaderDrawTest {
protected:
    void SetUp() override {
        CShaderDrawTest::SetUp();
        if (HasFatalFailure()) return;
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
        PlainPass(render);
        PlainDraw(draw);
    }
    void TearDown() override {
        manager.reset();
        mainsystem::SetGameFolder(m_oldGameFolder);
        CShaderDrawTest::TearDown();
    }

    // The game's archive with a blob for each key, then a manager on it.
    void MakeManager(const std::vector<uint32_t>& keys) {
        dir.MakeFolder("Data");
        ASSERT_TRUE(WriteKeyOnlyShaderArchive(dir.Native("Data/Shader.slk"), keys));
        manager = std::make_unique<CShaderManager>(engine.get(), nullptr, true);
        ASSERT_TRUE(manager->Init());
    }

    static std::vector<uint32_t> KeysOf(std::vector<FakeShaderParam> params) {
        std::vector<uint32_t> keys;
        for (FakeShaderParam& p : params) {
            keys.push_back(MakeVertexShaderKey(p, IsFilterKind(p)));
            keys.push_back(MakePixelShaderKey(p, false));
            keys.push_back(MakePixelShaderKey(p, true));
        }
        return keys;
    }

    std::vector<uint8_t> DrawMesh(FakeShaderParam& shader, const std::vector<SMeshVertex>& vertices,
                                  bool alphaTest = false, float alphaFactor = 0.0f) {
        EXPECT_TRUE(engine->ClearColor(kClearArgb));
        EXPECT_TRUE(engine->SetBlendMode(0));
        EXPECT_TRUE(manager->Draw3D(render, draw, shader, alphaTest, alphaFactor, 32.0f));
        Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
        EXPECT_TRUE(buffer->CreateStatic(static_cast<int32_t>(vertices.size()), kMeshCodes, 10, vertices.data()));
        EXPECT_TRUE(buffer->Bind());
        EXPECT_TRUE(buffer->DrawTriangles(0, static_cast<int32_t>(vertices.size() / 3)));
        EXPECT_EQ(Count(ECall::DrawRefused), 0u);
        return ReadBackBuffer();
    }

    // The pixel in the middle of a clip-space point.
    static Rgba Pixel(const std::vector<uint8_t>& rgba, float x, float y) {
        const auto px = static_cast<int32_t>((x + 1.0f) * 0.5f * kWidth);
        const auto py = static_cast<int32_t>((1.0f - y) * 0.5f * kHeight);
        return At(rgba, kWidth, px, py);
    }

    testsupport::CTempDir dir;
    std::unique_ptr<CShaderManager> manager;
    FakeRenderParam render;
    FakeDrawParam draw;

private:
    std::string m_oldGameFolder;
};

FakeShaderParam RendererParam() {
    FakeShaderParam p;
    p.texture = 1;
    p.lighting = 1;
    return p;
}

TEST_F(ShaderManager3d, InitMakesElevenBlocksAndWorksWithoutAnArchive) {
    manager = std::make_unique<CShaderManager>(engine.get(), nullptr, true);
    ASSERT_TRUE(manager->Init());
    const uint32_t sizes[] = {112, 384, 12288, 20480, 208, 64, 12288, 4096, 16, 16, 512};
    for (size_t i = 0; i < CShaderManager::kBlockCount; ++i) EXPECT_EQ(manager->Block(i).Size(), sizes[i]) << i;
    EXPECT_FALSE(manager->IsCompilerMode());

    // No archive: a 3D draw fails and names its vertex key; the bicubic
    // filter still has its pair from the program's resources.
    testsupport::CNoticeCapture notices;
    FakeShaderParam shader = RendererParam();
    EXPECT_FALSE(manager->Draw3D(render, draw, shader, false, 0, 32.0f));
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_NE(notices.Notices()[0].find("0x00000093"), std::string::npos) << notices.Notices()[0];
    EXPECT_FALSE(manager->HasCurrentShaders());
    EXPECT_TRUE(manager->ApplyBicubic(kWidth, kHeight, 32, 24));
    EXPECT_TRUE(manager->HasCurrentShaders());

    // A broken archive fails Init.
    dir.WriteFile("Data/Shader.slk", "SLK");
    CShaderManager broken(engine.get(), nullptr, false);
    EXPECT_FALSE(broken.Init());
}

// An archive that cannot be read (damaged, a pipe or an endless device in its
// place) fails Init with a line naming it, written once however often the
// engine makes a manager again, and again once the file changes.
TEST_F(ShaderManager3d, AnArchiveThatCannotBeReadIsToldOnceForEachVersionOfTheFile) {
    const std::string path = dir.NativePath() + "/Data/Shader.slk";
    const std::string line = path + ": cannot be read as a shader archive; no 3D shader is made\n";
    const struct {
        const char* kind;
        std::function<void()> make;
    } cases[] = {
        {"damaged", [&] { dir.WriteFile("Data/Shader.slk", "SLK"); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"endless device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(dir.Native("Data"));
        dir.MakeFolder("Data");
        c.make();
        testsupport::CLogCapture log;
        for (int ask = 0; ask < 3; ++ask) {
            CShaderManager again(engine.get(), nullptr, false);
            EXPECT_FALSE(again.Init());
        }
        EXPECT_EQ(log.All(), line);
    }
    testsupport::CLogCapture log;
    for (const char* bytes : {"SLK1", "SLK22"}) {
        std::filesystem::remove_all(dir.Native("Data/Shader.slk"));
        dir.WriteFile("Data/Shader.slk", bytes);
        CShaderManager again(engine.get(), nullptr, false);
        EXPECT_FALSE(again.Init());
    }
    EXPECT_EQ(log.All(), line + line);
}

// The engine makes its manager on the first set-up that needs one, drops a
// manager that fails to start, and drops it again when the device goes.
TEST_F(ShaderManager3d, TheEngineMakesItsManagerOnFirstUseAndDropsItWithTheDevice) {
    auto* graph = static_cast<CGraphEngine*>(engine.get());
    dir.WriteFile("Data/Shader.slk", "SLK");
    {
        testsupport::CNoticeCapture notices;
        EXPECT_FALSE(graph->ClearShader());
        EXPECT_FALSE(graph->SetupBicubicShader(0, 0, 32, 24));
    }
    EXPECT_EQ(graph->ShaderManager(), nullptr);

    FakeShaderParam shader = RendererParam();
    MakeManager(KeysOf({shader}));  // the archive; the engine makes its own manager
    manager.reset();
    render.environment[10] = 1.0f;
    render.environment[11] = render.environment[12] = render.environment[13] = 0.6f;
    render.environment[14] = render.environment[15] = render.environment[16] = 0.2f;
    std::vector<SMeshVertex> mesh = MeshRect(-1.0f, 1.0f, 0.0f, -1.0f, 0.5f, -1.0f);
    const std::vector<SMeshVertex> away = MeshRect(0.0f, 1.0f, 1.0f, -1.0f, 0.5f, 1.0f);
    mesh.insert(mesh.end(), away.begin(), away.end());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Held<ITexture> picture = BindPicture(0, 4, 4, [](int32_t, int32_t) { return Rgba{200, 200, 200, 255}; });
        ASSERT_TRUE(engine->ClearColor(kClearArgb));
        ASSERT_TRUE(graph->SetupMeshShader(&render, &draw, &shader));
        ASSERT_NE(graph->ShaderManager(), nullptr);
        EXPECT_TRUE(graph->ShaderManager()->HasCurrentShaders());
        Held<IVertexBuffer> buffer(engine->CreateVertexBuffer());
        ASSERT_TRUE(buffer->CreateStatic(static_cast<int32_t>(mesh.size()), kMeshCodes, 10, mesh.data()));
        ASSERT_TRUE(buffer->Bind());
        ASSERT_TRUE(buffer->DrawTriangles(0, static_cast<int32_t>(mesh.size() / 3)));
        const std::vector<uint8_t> rgba = ReadBackBuffer();
        // The side facing the light is the brighter one.
        EXPECT_GT(Pixel(rgba, -0.5f, 0.0f)[0], Pixel(rgba, 0.5f, 0.0f)[0] + 60);
        EXPECT_TRUE(graph->SetupBicubicShader(0, 0, kWidth / 2, kHeight / 2));
        EXPECT_TRUE(graph->ClearShader());
        EXPECT_FALSE(graph->ShaderManager()->HasCurrentShaders());

        // The manager's shaders go with the device; the next set-up after
        // Resume builds a new manager.
        picture.Reset();
        buffer.Reset();
        ASSERT_TRUE(engine->Suspend());
        EXPECT_EQ(graph->ShaderManager(), nullptr);
        ASSERT_TRUE(engine->Resume());
        ASSERT_TRUE(engine->BeginScene());
    }
    ASSERT_TRUE(graph->ClearShader());
    engine->ReleaseDevice();
    EXPECT_EQ(graph->ShaderManager(), nullptr);
}

TEST_F(ShaderManager3d, ShadersAreCachedPerKeyAndFailuresAreNot) {
    FakeShaderParam covered = RendererParam();
    FakeShaderParam uncovered = RendererParam();
    uncovered.bumpMode = 1;  // a program of ours, but not in the game's archive
    MakeManager(KeysOf({covered}));
    testsupport::CNoticeCapture notices;

    EXPECT_TRUE(manager->GetVertexShader(covered).IsValid());
    EXPECT_TRUE(manager->GetVertexShader(covered).IsValid());
    EXPECT_EQ(manager->CachedVertexShaders(), 1u);
    EXPECT_FALSE(manager->GetVertexShader(uncovered).IsValid());
    EXPECT_FALSE(manager->GetVertexShader(uncovered).IsValid());
    EXPECT_EQ(manager->CachedVertexShaders(), 1u);
    ASSERT_EQ(notices.Notices().size(), 2u);  // reported each time
    EXPECT_NE(notices.Notices()[1].find("0x00020093"), std::string::npos);

    // Every filter shares vertex key 1: the built-in one loaded for the
    // bicubic filter serves the shade-off filter too.
    FakeShaderParam bicubic, shadeOff;
    bicubic.kind = 5;
    shadeOff.kind = 2;
    shadeOff.shadeOffTaps = 3;
    EXPECT_TRUE(manager->GetVertexShader(bicubic).IsValid());
    const size_t before = manager->CachedVertexShaders();
    EXPECT_EQ(manager->GetVertexShader(shadeOff).Get(), manager->GetVertexShader(bicubic).Get());
    EXPECT_EQ(manager->CachedVertexShaders(), before);
    EXPECT_TRUE(manager->GetPixelShader(bicubic, false).IsValid());
}

TEST_F(ShaderManager3d, SelectsOnlyWhenTheParameterBlockChanges) {
    FakeShaderParam shader = RendererParam();
    MakeManager(KeysOf({shader}));
    ASSERT_TRUE(manager->Draw3D(render, draw, shader, false, 0, 32.0f));
    const size_t vertexCached = manager->CachedVertexShaders(), pixelCached = manager->CachedPixelShaders();
    const uint64_t vertexSets = Count(ECall::VSSetShader), pixelSets = Count(ECall::PSSetShader);
    const uint64_t layoutSets = Count(ECall::IASetInputLayout);
    ASSERT_TRUE(manager->Draw3D(render, draw, shader, false, 0, 32.0f));
    EXPECT_EQ(Count(ECall::VSSetShader), vertexSets);
    EXPECT_EQ(Count(ECall::PSSetShader), pixelSets);
    EXPECT_EQ(Count(ECall::IASetInputLayout), layoutSets);
    // The alpha-test flag is part of the compared block: a pixel program of
    // its own (the vertex program is the same one, still bound).
    ASSERT_TRUE(manager->Draw3D(render, draw, shader, true, 0.5f, 32.0f));
    EXPECT_EQ(Count(ECall::VSSetShader), vertexSets);
    EXPECT_EQ(Count(ECall::PSSetShader), pixelSets + 1);
    EXPECT_EQ(manager->CachedVertexShaders(), vertexCached);
    EXPECT_EQ(manager->CachedPixelShaders(), pixelCached + 1);

    // Selecting over a current shader fails; the protocol resets first.
    EXPECT_FALSE(manager->SelectVertexShader(shader));
    EXPECT_TRUE(manager->ResetCurrent());
    EXPECT_TRUE(manager->SelectVertexShader(shader));
}

// Between two 3D draws with the same parameters other drawing binds its own
// programs, or the scene ends and unbinds them all; the second draw must
// still run on the 3D pair: same pixels as the first, nothing refused.
TEST_F(ShaderManager3d, AnUnchangedSelectionIsBoundAgainAfterOtherPrograms) {
    FakeShaderParam shader;
    MakeManager(KeysOf({shader}));
    const std::vector<SMeshVertex> mesh = MeshRect(-0.5f, 0.5f, 0.5f, -0.5f, 0.5f, -1.0f);
    const std::vector<uint8_t> first = DrawMesh(shader, mesh);
    const Rgba drawn = Pixel(first, 0.0f, 0.0f);
    ASSERT_FALSE(Near(drawn, ClearBytes()));

    auto* graph = static_cast<CGraphEngine*>(engine.get());
    const struct {
        const char* what;
        bool (*between)(CGraphEngine&);
    } cases[] = {
        {"sprite shader",
         [](CGraphEngine& e) {
             return e.SetupSpriteShader(0, false, 0, false, 0xFFFFFFFF, 0, false, false, false, 0, 0, 0, 0, 0, 0, 0,
                                        false, 0, 0, 0, 0, 0, 0);
         }},
        {"screen shader", [](CGraphEngine& e) { return e.SetupScreenShader(true, false, false, false, true, 0xFFFFFFFF); }},
        {"end of the scene", [](CGraphEngine& e) { return e.EndScene() && e.BeginScene(); }},
        {"pipeline reset",
         [](CGraphEngine& e) {
             e.ResetState();
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.between(*graph));
        const uint64_t vertexSets = Count(ECall::VSSetShader), pixelSets = Count(ECall::PSSetShader);
        const size_t cached = manager->CachedVertexShaders();
        const std::vector<uint8_t> again = DrawMesh(shader, mesh);
        EXPECT_EQ(Count(ECall::VSSetShader), vertexSets + 1);
        EXPECT_EQ(Count(ECall::PSSetShader), pixelSets + 1);
        EXPECT_EQ(manager->CachedVertexShaders(), cached) << "bound again, not looked up";
        EXPECT_TRUE(Near(Pixel(again, 0.0f, 0.0f), drawn));
        EXPECT_TRUE(Near(Pixel(again, 0.75f, 0.75f), ClearBytes()));
    }
}

template <class Block>
bool SameBytes(const CConstantBuffer& buffer, const Block& block) {
    return buffer.Bytes().size() == sizeof block && std::memcmp(buffer.Bytes().data(), &block, sizeof block) == 0;
}

TEST_F(ShaderManager3d, DrawsSendEachBlockToItsPlace) {
    FakeShaderParam shader = RendererParam();
    shader.vertexOperation = 1;
    shader.drawInstancing = 1;
    shader.shadowMode = 1;
    FakeShaderParam shadow;
    shadow.kind = 1;
    shadow.vertexOperation = 1;
    shadow.drawInstancing = 1;
    MakeManager(KeysOf({shader, shadow}));
    FakeRenderParam full;  // every value distinct
    FakeDrawParam drawFull;
    drawFull.hasBones = drawFull.hasPalette = true;
    drawFull.bones.matrices = {FakeMatrix(2.0f), FakeMatrix(5.0f)};
    drawFull.palette.entries = {1, 0, 1};
    drawFull.instances = {FakeMatrix(0.5f), FakeMatrix(-0.5f), FakeMatrix(9.0f)};

    ASSERT_TRUE(manager->Draw3D(full, drawFull, shader, true, 0.25f, 32.0f));
    SFrameBlock frame;
    FillFrameBlock(full, frame);
    EXPECT_TRUE(SameBytes(manager->Block(0), frame));
    SObjectBlock object;
    ASSERT_TRUE(FillObjectBlock(full, drawFull, shader, object));
    EXPECT_TRUE(SameBytes(manager->Block(1), object));
    auto bones = std::make_unique<SBoneBlock>();
    ASSERT_TRUE(FillBoneBlock(drawFull, *bones));
    EXPECT_TRUE(SameBytes(manager->Block(2), *bones));
    auto instances = std::make_unique<SInstanceBlock>();
    ASSERT_TRUE(FillInstanceBlock(full, drawFull, shader, *instances));
    EXPECT_TRUE(SameBytes(manager->Block(3), *instances));
    SPixelBlock pixel;
    FillPixelBlock(full, drawFull, 0.25f, 32.0f, pixel);
    EXPECT_TRUE(SameBytes(manager->Block(4), pixel));

    ASSERT_TRUE(manager->Draw3D(full, drawFull, shadow, true, 0.75f, 32.0f));
    SShadowTransformBlock transform;
    FillShadowTransformBlock(full, drawFull.world, transform);
    EXPECT_TRUE(SameBytes(manager->Block(5), transform));
    EXPECT_TRUE(SameBytes(manager->Block(6), *bones));
    auto shadowInstances = std::make_unique<SShadowInstanceBlock>();
    ASSERT_TRUE(FillShadowInstanceBlock(full, drawFull, *shadowInstances));
    EXPECT_TRUE(SameBytes(manager->Block(7), *shadowInstances));
    EXPECT_TRUE(SameBytes(manager->Block(8), SAlphaBlock{{0.75f, 0, 0, 0}}));

    // Without skinning the palette block keeps what it had.
    FakeShaderParam plain = RendererParam();
    MakeManager(KeysOf({shader, plain}));
    ASSERT_TRUE(manager->Draw3D(full, drawFull, shader, false, 0, 32.0f));
    ASSERT_TRUE(manager->Draw3D(full, drawFull, plain, false, 0, 32.0f));
    EXPECT_TRUE(SameBytes(manager->Block(2), *bones));

    // Overruns fail the draw instead of writing past a block.
    drawFull.palette.entries.assign(257, 0);
    EXPECT_FALSE(manager->Draw3D(full, drawFull, shader, false, 0, 32.0f));
    drawFull.palette.entries = {0};
    drawFull.instances.assign(65, FakeMatrix(1.0f));
    EXPECT_FALSE(manager->Draw3D(full, drawFull, shader, false, 0, 32.0f));
    drawFull.instances.assign(64, FakeMatrix(1.0f));
    EXPECT_TRUE(manager->Draw3D(full, drawFull, shader, false, 0, 32.0f));
}

TEST_F(ShaderManager3d, FilterPassesSendScreenAndFilterBlocks) {
    FakeShaderParam shadeOff;
    shadeOff.kind = 2;
    shadeOff.shadeOffTaps = 5;
    shadeOff.shadeOffW = 1;
    MakeManager(KeysOf({shadeOff}));
    ASSERT_TRUE(manager->ApplyShadeOff(false, true, 5, true, 40, 30));
    SScreenBlock screen;
    FillScreenBlock(40, 30, screen);
    EXPECT_TRUE(SameBytes(manager->Block(9), screen));
    SFilterBlock taps;
    ASSERT_TRUE(FillShadeOffBlock(true, 5, true, 40, 30, taps));
    EXPECT_TRUE(SameBytes(manager->Block(10), taps));
    EXPECT_FALSE(manager->ApplyShadeOff(false, true, 33, true, 40, 30));

    ASSERT_TRUE(manager->ApplyBicubic(kWidth, kHeight, 20, 10));
    SFilterBlock bicubic;
    FillBicubicBlock(20, 10, bicubic);
    EXPECT_TRUE(SameBytes(manager->Block(10), bicubic));

    // A filter key the archive lacks fails as a missing shader does.
    testsupport::CNoticeCapture notices;
    EXPECT_FALSE(manager->ApplyDepthOfField(1, 2, 3, 4, 64, 48));
    const float values[8] = {1, 100, 2, 2, 2, 20, 5, 40};
    EXPECT_FALSE(manager->ApplySSAO(16, 9, 60, values, 64, 48));

    FakeShaderParam dof, ssao;
    dof.kind = 3;
    ssao.kind = 4;
    MakeManager(KeysOf({dof, ssao}));
    ASSERT_TRUE(manager->ApplyDepthOfField(100, 40, 2.8f, 0.05f, 64, 48));
    SFilterBlock dofBlock;
    FillDepthOfFieldBlock(100, 40, 2.8f, 0.05f, 64, dofBlock);
    EXPECT_TRUE(SameBytes(manager->Block(10), dofBlock));
    ASSERT_TRUE(manager->ApplySSAO(16, 9, 60, values, 64, 48));
    SFilterBlock ssaoBlock;
    FillSSAOBlock(16, 9, 60, values, ssaoBlock);
    EXPECT_TRUE(SameBytes(manager->Block(10), ssaoBlock));
    FillScreenBlock(64, 48, screen);
    EXPECT_TRUE(SameBytes(manager->Block(9), screen));
}

// ---- draws against the formulas

TEST_F(ShaderManager3d, LambertLightingTextureAndColour) {
    FakeShaderParam shader = RendererParam();
    MakeManager(KeysOf({shader}));
    Held<ITexture> picture = BindPicture(0, 4, 4, [](int32_t, int32_t) { return Rgba{200, 200, 200, 255}; });
    render.environment[10] = 1.0f;                                        // light travels along +z
    render.environment[11] = render.environment[12] = render.environment[13] = 0.6f;  // light colour
    render.environment[14] = render.environment[15] = render.environment[16] = 0.2f;  // ambient
    std::vector<SMeshVertex> mesh = MeshRect(-1.0f, 1.0f, 0.0f, -1.0f, 0.5f, -1.0f);  // faces the light
    const std::vector<SMeshVertex> away = MeshRect(0.0f, 1.0f, 1.0f, -1.0f, 0.5f, 1.0f);
    mesh.insert(mesh.end(), away.begin(), away.end());
    const std::vector<uint8_t> rgba = DrawMesh(shader, mesh);
    Keep("mesh_lambert", rgba, kWidth, kHeight);
    const double texel = 200.0 / 255.0;
    auto expected = [&](double light) {
        return ToBytes({texel * 1.0 * light, texel * 0.5 * light, texel * 0.25 * light, 1.0});
    };
    EXPECT_TRUE(Near(Pixel(rgba, -0.5f, 0.0f), expected(0.8)));
    EXPECT_TRUE(Near(Pixel(rgba, 0.5f, 0.0f), expected(0.2)));
}

TEST_F(ShaderManager3d, BlinnPhongHighlightAddsToTheLitSide) {
    FakeShaderParam shader = RendererParam();
    shader.specularMode = 1;
    MakeManager(KeysOf({shader}));
    Held<ITexture> picture = BindPicture(0, 4, 4, [](int32_t, int32_t) { return Rgba{100, 100, 100, 255}; });
    render.environment[10] = 1.0f;
    render.environment[11] = render.environment[12] = render.environment[13] = 0.5f;
    render.environment[17] = render.environment[18] = render.environment[19] = 1.0f;  // specular light
    render.eye[2] = -100.0f;  // far along -z: the half vector is close to -z
    draw.specular[0] = draw.specular[1] = draw.specular[2] = 0.5f;
    draw.specular[3] = 8.0f;
    const std::vector<uint8_t> rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f));
    // At the middle, N.H is 1 within 1e-4.
    const double texel = 100.0 / 255.0;
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f),
                     ToBytes({texel * 0.5 + 0.5, texel * 0.5 * 0.5 + 0.5, texel * 0.25 * 0.5 + 0.5, 1.0})));
}

TEST_F(ShaderManager3d, LinearFogMixesTowardsTheFogColour) {
    FakeShaderParam shader;
    shader.fog = 1;
    MakeManager(KeysOf({shader}));
    render.eye[2] = -1000.0f;
    render.environment[20] = 500.0f;   // start
    render.environment[21] = 1000.0f;  // range
    render.environment[2] = 1.0f;      // fog colour blue
    const std::vector<uint8_t> rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f));
    // d = 1000.5 at every vertex (within 1e-3): f = 0.5005.
    const double f = (1000.5 - 500.0) / 1000.0;
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f), ToBytes({1.0 * (1 - f), 0.5 * (1 - f), 0.25 * (1 - f) + f, 1.0})));
}

TEST_F(ShaderManager3d, AlphaTestDiscardsBelowTheAlphaFactor) {
    FakeShaderParam shader;
    MakeManager(KeysOf({shader}));
    draw.color[3] = 0.3f;  // colour factor: the alpha
    std::vector<uint8_t> rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f), true, 0.5f);
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f), ClearBytes()));
    rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f), true, 0.25f);
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f), ToBytes({1.0, 0.5, 0.25, 0.3})));
}

TEST_F(ShaderManager3d, SkinningMovesVerticesByTheirBones) {
    FakeShaderParam shader;
    shader.vertexOperation = 1;
    MakeManager(KeysOf({shader}));
    Matrix4 right, left;
    right.MakeTranslationMatrix(1.0f, 0.0f, 0.0f);
    left.MakeTranslationMatrix(-0.5f, 0.0f, 0.0f);
    draw.hasBones = draw.hasPalette = true;
    draw.bones.matrices = {left, right};
    draw.palette.entries = {1};  // palette entry 0 is bone 1
    std::vector<uint8_t> rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 0.0f, -1.0f, 0.5f, -1.0f));
    EXPECT_TRUE(Near(Pixel(rgba, -0.5f, 0.0f), ClearBytes()));
    EXPECT_TRUE(Near(Pixel(rgba, 0.5f, 0.0f), ToBytes({1.0, 0.5, 0.25, 1.0})));

    // Half of each bone: +1 and -0.5 make +0.25.
    draw.palette.entries = {1, 0};
    std::vector<SMeshVertex> mesh = MeshRect(-1.0f, 1.0f, -0.5f, -1.0f, 0.5f, -1.0f);
    for (SMeshVertex& v : mesh) {
        v.blendIndices[1] = 1;
        v.blendWeights[0] = v.blendWeights[1] = 0.5f;
    }
    rgba = DrawMesh(shader, mesh);
    EXPECT_TRUE(Near(Pixel(rgba, -0.85f, 0.0f), ClearBytes()));
    EXPECT_TRUE(Near(Pixel(rgba, -0.6f, 0.0f), ToBytes({1.0, 0.5, 0.25, 1.0})));
    EXPECT_TRUE(Near(Pixel(rgba, -0.15f, 0.0f), ClearBytes()));
}

TEST_F(ShaderManager3d, ShadowMapHoldsDepthAndShadowsDarkenTheLitSurface) {
    FakeShaderParam shadowPass;
    shadowPass.kind = 1;
    FakeShaderParam shader = RendererParam();
    shader.shadowMode = 1;
    MakeManager(KeysOf({shadowPass, shader}));

    // The shadow-map pass keeps each point's depth moments: the depth in
    // red, its square in green.
    std::vector<uint8_t> rgba = DrawMesh(shadowPass, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.25f, -1.0f));
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f), ToBytes({0.25, 0.0625, 0.0, 1.0})));

    // A map whose left part holds a sharp occluder at depth 0.2 (moments
    // 0.2, 0.04) in front of the surface at 0.5, then a blurred edge (mean
    // 0.4, squares 0.2: variance 0.04), the right half nothing (depth 1).
    Held<ITexture> picture = BindPicture(0, 4, 4, [](int32_t, int32_t) { return Rgba{255, 255, 255, 255}; });
    Held<ITexture> map = BindPicture(5, 8, 8, [](int32_t x, int32_t) {
        if (x < 3) return Rgba{51, 10, 0, 255};
        if (x == 3) return Rgba{102, 51, 0, 255};
        return Rgba{255, 255, 0, 255};
    });
    render.environment[10] = 1.0f;
    render.environment[11] = render.environment[12] = render.environment[13] = 0.8f;
    render.environment[14] = render.environment[15] = render.environment[16] = 0.2f;
    draw.scale = 1.0f;
    render.shadowValue = 0.75f;
    // The shadow matrix ends in the map's texture bias: clip x and y onto
    // the map's texture coordinates, the depth as it is.
    render.shadowParam.shadow = IdentityMatrix();
    render.shadowParam.shadow.m[0][0] = 0.5f;
    render.shadowParam.shadow.m[1][1] = -0.5f;
    render.shadowParam.shadow.m[3][0] = 0.5f;
    render.shadowParam.shadow.m[3][1] = 0.5f;
    rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f));
    Keep("mesh_shadow", rgba, kWidth, kHeight);
    auto expected = [](double light) { return ToBytes({light, 0.5 * light, 0.25 * light, 1.0}); };
    EXPECT_TRUE(Near(Pixel(rgba, -0.5f, 0.0f), expected(0.2 + 0.8 * 0.25)));  // in shadow
    EXPECT_TRUE(Near(Pixel(rgba, 0.5f, 0.0f), expected(1.0)));                // lit
    // On the edge the Chebyshev bound lets p = 0.04 / (0.04 + (0.5 - 1/128 -
    // 0.4)^2) of the light through.
    const double gap = 0.5 - 0.0078125 - 0.4;
    const double p = 0.04 / (0.04 + gap * gap);
    EXPECT_TRUE(Near(Pixel(rgba, -0.125f, 0.0f), expected(0.2 + 0.8 * (1.0 - (1.0 - p) * 0.75)), 3));
}

// The map covers its casters only. A receiver farther along the light than
// the map's range reaches is compared at the range's end: lit where the map
// holds nothing, shadowed behind an occluder. A receiver outside the map
// across the light is lit, though the clamped edge texel holds an occluder.
TEST_F(ShaderManager3d, ReceiversBeyondTheMapOrOutsideItAreLitWhereNothingCastsOnThem) {
    FakeShaderParam shader = RendererParam();
    shader.shadowMode = 1;
    MakeManager(KeysOf({shader}));
    Held<ITexture> picture = BindPicture(0, 4, 4, [](int32_t, int32_t) { return Rgba{255, 255, 255, 255}; });
    // The left part an occluder at depth 0.2, the rest nothing (depth 1).
    Held<ITexture> map = BindPicture(5, 8, 8, [](int32_t x, int32_t) {
        if (x < 3) return Rgba{51, 10, 0, 255};
        return Rgba{255, 255, 0, 255};
    });
    render.environment[10] = 1.0f;
    render.environment[11] = render.environment[12] = render.environment[13] = 0.8f;
    render.environment[14] = render.environment[15] = render.environment[16] = 0.2f;
    draw.scale = 1.0f;
    render.shadowValue = 0.75f;
    auto expected = [](double light) { return ToBytes({light, 0.5 * light, 0.25 * light, 1.0}); };
    const Rgba lit = expected(1.0), shadowed = expected(0.2 + 0.8 * 0.25);
    const struct {
        const char* name;
        float depthScale, offsetX;
        Rgba left, right;
    } cases[] = {
        // The surface at depth 0.5 reaches the map at 2.
        {"beyond the range", 4.0f, 0.5f, shadowed, lit},
        // Every point lands left of the map, past its occluder's edge.
        {"outside the map", 1.0f, -0.5f, lit, lit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render.shadowParam.shadow = IdentityMatrix();
        render.shadowParam.shadow.m[0][0] = 0.5f;
        render.shadowParam.shadow.m[1][1] = -0.5f;
        render.shadowParam.shadow.m[2][2] = c.depthScale;
        render.shadowParam.shadow.m[3][0] = c.offsetX;
        render.shadowParam.shadow.m[3][1] = 0.5f;
        const std::vector<uint8_t> rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f));
        EXPECT_TRUE(Near(Pixel(rgba, -0.5f, 0.0f), c.left));
        EXPECT_TRUE(Near(Pixel(rgba, 0.5f, 0.0f), c.right));
    }
}

TEST_F(ShaderManager3d, InstancesDrawOnceForEachInstanceMatrix) {
    FakeShaderParam shader;
    shader.drawInstancing = 1;
    MakeManager(KeysOf({shader}));
    Matrix4 left, right;
    left.MakeTranslationMatrix(-0.5f, 0.0f, 0.0f);
    right.MakeTranslationMatrix(0.5f, 0.0f, 0.0f);
    draw.instances = {left, right};
    EXPECT_TRUE(engine->ClearColor(kClearArgb));
    EXPECT_TRUE(engine->SetBlendMode(0));
    ASSERT_TRUE(manager->Draw3D(render, draw, shader, false, 0, 32.0f));
    const std::vector<SMeshVertex> mesh = MeshRect(-0.25f, 0.5f, 0.25f, -0.5f, 0.5f, -1.0f);
    Held<IVertexBuffer> vertices(engine->CreateVertexBuffer());
    ASSERT_TRUE(vertices->CreateStatic(6, kMeshCodes, 10, mesh.data()));
    const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    Held<IIndexBuffer> indexBuffer(engine->CreateIndexBuffer());
    ASSERT_TRUE(indexBuffer->CreateStatic(6, false, indices));
    ASSERT_TRUE(indexBuffer->Bind());
    ASSERT_TRUE(vertices->Bind());
    ASSERT_TRUE(vertices->DrawIndexedInstanced(0, 0, 0, 0, 2, 2));
    EXPECT_EQ(Count(ECall::DrawRefused), 0u);
    const std::vector<uint8_t> rgba = ReadBackBuffer();
    const Rgba drawn = ToBytes({1.0, 0.5, 0.25, 1.0});
    EXPECT_TRUE(Near(Pixel(rgba, -0.5f, 0.0f), drawn));
    EXPECT_TRUE(Near(Pixel(rgba, 0.5f, 0.0f), drawn));
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f), ClearBytes()));
}

TEST_F(ShaderManager3d, GrayscaleMixesTowardsTheLuminance) {
    FakeShaderParam shader;
    shader.grayscale = 1;
    MakeManager(KeysOf({shader}));
    draw.grayscale = 0.5f;
    const std::vector<uint8_t> rgba = DrawMesh(shader, MeshRect(-1.0f, 1.0f, 1.0f, -1.0f, 0.5f, -1.0f));
    const double y = 0.299 * 1.0 + 0.587 * 0.5 + 0.114 * 0.25;
    EXPECT_TRUE(Near(Pixel(rgba, 0.0f, 0.0f), ToBytes({(1.0 + y) / 2, (0.5 + y) / 2, (0.25 + y) / 2, 1.0})));
}

TEST_F(ShaderManager3d, ShadeOffAveragesItsTaps) {
    FakeShaderParam plain;
    plain.kind = 2;
    plain.shadeOffTaps = 3;
    MakeManager(KeysOf({plain}));
    // Columns of 0 and 240 in turn, point-sampled: three taps one texel
    // apart see 240, 0, 240 around an even column (average 160) and 0, 240, 0
    // around an odd one (80).
    Held<ITexture> picture =
        BindPicture(0, kWidth, kHeight, [](int32_t x, int32_t) { return Rgba{uint8_t(x % 2 ? 240 : 0), 0, 0, 255}; });
    EXPECT_TRUE(engine->ClearColor(kClearArgb));
    EXPECT_TRUE(engine->SetBlendMode(0));
    ASSERT_TRUE(manager->ApplyShadeOff(false, false, 3, true, kWidth, kHeight));
    std::vector<uint8_t> rgba = DrawFilterQuad();
    EXPECT_TRUE(Near(At(rgba, kWidth, 10, 10), {160, 0, 0, 255}));
    EXPECT_TRUE(Near(At(rgba, kWidth, 11, 10), {80, 0, 0, 255}));
}

}  // namespace
}  // namespace graphicstest
