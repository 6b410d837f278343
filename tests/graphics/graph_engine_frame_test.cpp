// The engine's frame: plug-ins prepared and drawn in order, the scene's
// reset state, clears, drawing into a surface, the set-ups' blend choice and
// the power lookup texture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_draw_fixture.h"
#include "foundation/messages.h"
#include "support/notice_capture.h"

namespace {

using namespace graphicstest;
using platform::gpu::ECall;

// Records its calls in a shared journal; answers as told.
class CFakePlugin final : public IGraphPlugin {
public:
    // The journal is held by reference, so it must outlive the plug-in and can be shared by
    // several to show their calls interleaved. Without an engine the fake still records its calls,
    // but Draw clears nothing and Detach answers false.
    CFakePlugin(std::string name, std::vector<std::string>& journal, IGraphEngine* engine = nullptr)
        : m_name(std::move(name)), m_journal(journal), m_engine(engine) {}
    // The fakes live on the test's stack, so both counting calls answer a constant 1 and nothing
    // here ever deletes the object.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Prepare() override {
        m_journal.push_back(m_name + ".Prepare");
        return prepareResult;
    }
    // Journals first, then clears, then answers; the clear's own result is dropped, so drawResult
    // alone decides what the engine sees.
    bool Draw() override {
        m_journal.push_back(m_name + ".Draw");
        if (clearTo && m_engine) m_engine->ClearColor(clearTo);
        return drawResult;
    }
    // Removes the plug-in from the engine's list while the engine may still be walking it in
    // DetachPlugins, so that walk has to cope with entries vanishing under it.
    bool Detach() override {
        m_journal.push_back(m_name + ".Detach");
        return m_engine && m_engine->RemovePlugin(this);
    }
    // Not journaled, so IsDrawingRequired can be asked without disturbing an expected journal.
    bool RequiresDrawing() override { return requiresDrawing; }

    bool prepareResult = true;
    bool drawResult = true;
    bool requiresDrawing = false;
    // A colour as alpha, red, green and blue from the top byte down. 0 means no clear, so
    // transparent black cannot be asked for.
    uint32_t clearTo = 0;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
    IGraphEngine* m_engine;
};

using GraphEngineFrame = CEngineDrawTest;

using Journal = std::vector<std::string>;

// The three fakes share one journal, so a single comparison proves both which plug-ins were called
// and in what order.
TEST_F(GraphEngineFrame, PluginsArePreparedAndDrawnInOrderAndStopAtTheFirstFalse) {
    Journal journal;
    CFakePlugin a("a", journal, engine.get()), b("b", journal, engine.get()), c("c", journal, engine.get());
    EXPECT_TRUE(engine->BeginFrame()) << "no plug-ins";
    EXPECT_TRUE(engine->DrawPlugins());
    ASSERT_TRUE(engine->AddPlugin(&a));
    ASSERT_TRUE(engine->AddPlugin(&b));
    ASSERT_TRUE(engine->AddPlugin(&c));
    EXPECT_FALSE(engine->AddPlugin(&b)) << "already registered";

    EXPECT_TRUE(engine->BeginFrame());
    EXPECT_TRUE(engine->DrawPlugins());
    EXPECT_EQ(journal, (Journal{"a.Prepare", "b.Prepare", "c.Prepare", "a.Draw", "b.Draw", "c.Draw"}));

    journal.clear();
    // The plug-in that answers false is itself still called; c after it is not. DrawPlugins runs
    // its own pass even though BeginFrame has just failed, which is why the journal holds a.Draw
    // and b.Draw as well.
    b.prepareResult = false;
    b.drawResult = false;
    EXPECT_FALSE(engine->BeginFrame());
    EXPECT_FALSE(engine->DrawPlugins());
    EXPECT_EQ(journal, (Journal{"a.Prepare", "b.Prepare", "a.Draw", "b.Draw"}));

    // Removal keeps the order of the rest.
    journal.clear();
    EXPECT_TRUE(engine->RemovePlugin(&b));
    EXPECT_FALSE(engine->RemovePlugin(&b));
    // b still has drawResult false, so the true answer here also shows that it is no longer asked.
    EXPECT_TRUE(engine->DrawPlugins());
    EXPECT_EQ(journal, (Journal{"a.Draw", "c.Draw"}));

    EXPECT_FALSE(engine->IsDrawingRequired());
    // One plug-in that needs drawing is enough: a still answers false.
    c.requiresDrawing = true;
    EXPECT_TRUE(engine->IsDrawingRequired());

    // Detach lets each remove itself; Clear calls nobody.
    journal.clear();
    engine->DetachPlugins();
    EXPECT_EQ(journal, (Journal{"a.Detach", "c.Detach"}));
    // Adding a succeeds only because its Detach took it off the list; a duplicate would be
    // refused, as b was above.
    EXPECT_TRUE(engine->AddPlugin(&a));
    engine->ClearPlugins();
    journal.clear();
    EXPECT_TRUE(engine->DrawPlugins());
    EXPECT_TRUE(journal.empty());
}

// A whole frame as the main view runs it: the plug-in's clear is what the
// back buffer shows, and the frame is presented.
TEST_F(GraphEngineFrame, AFrameRunsFromBeginFrameToPresent) {
    Journal journal;
    CFakePlugin plugin("p", journal, engine.get());
    // Opaque green, which reads back as 0, 255, 0, 255 further down.
    plugin.clearTo = 0xFF00FF00;
    ASSERT_TRUE(engine->AddPlugin(&plugin));
    // A mode other than 0, so that the 0 expected after ResetState and BeginScene proves a reset
    // rather than an untouched start value.
    ASSERT_TRUE(engine->SetBlendMode(3));
    // Counting starts here, so the one Present and the eight sampler calls belong to this frame
    // alone.
    Gpu().ResetCalls();
    ASSERT_TRUE(engine->BeginFrame());
    engine->ResetState();
    ASSERT_TRUE(engine->BeginScene());
    EXPECT_EQ(engine->BlendMode(), 0);
    ASSERT_TRUE(engine->DrawPlugins());
    ASSERT_TRUE(engine->EndScene());
    ASSERT_TRUE(engine->Present());
    EXPECT_EQ(Count(ECall::Present), 1u);
    EXPECT_EQ(journal, (Journal{"p.Prepare", "p.Draw"}));
    const auto rgba = ReadBackBuffer();
    EXPECT_TRUE(Near(At(rgba, kWidth, 5, 5), {0, 255, 0, 255}));
    EXPECT_EQ(Count(ECall::PSSetSamplers), 8u) << "ResetState binds the linear wrapping sampler at every stage";
    // The plug-in is a local while the engine belongs to the fixture, so it is taken off before it
    // goes out of scope and leaves a dangling pointer.
    engine->RemovePlugin(&plugin);
}

// EndScene takes the programs off the device; binding them again after it
// must reach the device, or the next draw would have none.
TEST_F(GraphEngineFrame, ProgramsBoundAfterEndSceneReachTheDevice) {
    UsePrograms(false);
    ASSERT_TRUE(engine->EndScene());
    // Reset after EndScene, so whatever that call did to the device is not counted and each count
    // of 1 comes from the matching bind below.
    Gpu().ResetCalls();
    engine->BindVertexShader(vertexShader);
    engine->BindPixelShader(pixelShader);
    engine->BindInputLayout(layout);
    EXPECT_EQ(Count(ECall::VSSetShader), 1u);
    EXPECT_EQ(Count(ECall::PSSetShader), 1u);
    EXPECT_EQ(Count(ECall::IASetInputLayout), 1u);
    auto quad = StaticVertices(Quad(0, 0, 8, 8, kWidth, kHeight, {0, 0, 255, 255}));
    ASSERT_TRUE(quad->Bind());
    ASSERT_TRUE(quad->DrawTriangleStrip());
    EXPECT_EQ(Count(ECall::DrawRefused), 0u);
    EXPECT_TRUE(Near(At(ReadBackBuffer(), kWidth, 4, 4), {0, 0, 255, 255}));
}

// The owner's way out: detach the plug-ins, drop its reference; the engine
// deletes itself with everything it still held (the leak checker watches).
TEST_F(GraphEngineFrame, TheLastReleaseDeletesTheEngine) {
    // A second engine beside the fixture's, made with new because it deletes itself. It starts
    // with one reference: AddRef gives 2, Release gives 1, and the last Release gives 0, after
    // which the pointer must not be used.
    auto* owned = new graphengined3d11::CGraphEngine(window, 32, 32);
    ASSERT_TRUE(owned->Create());
    Journal journal;
    CFakePlugin plugin("p", journal, owned);
    ASSERT_TRUE(owned->AddPlugin(&plugin));
    IVertexBuffer* kept = owned->CreateVertexBuffer();
    ASSERT_TRUE(kept->Create(3, kTestVertexCodes, 3, false));
    EXPECT_EQ(owned->AddRef(), 2);
    EXPECT_EQ(owned->Release(), 1);
    // Must come before the last Release: the plug-in's Detach calls RemovePlugin through its raw
    // engine pointer.
    owned->DetachPlugins();
    EXPECT_EQ(journal, (Journal{"p.Detach"}));
    EXPECT_EQ(owned->Release(), 0);
    // The buffer has a reference of its own, so the object can still be asked after the engine is
    // gone; the Release below drops that reference.
    EXPECT_FALSE(kept->IsCreated()) << "outlives the engine, without its buffer";
    EXPECT_EQ(kept->Release(), 0);
}

// The colour's top byte is alpha, then red, green and blue: 0x80FF0000 reads back as red 255 and
// alpha 128. The comparison is exact, without the tolerance of Near.
TEST_F(GraphEngineFrame, ClearColorConvertsEachByteAndNeedsATarget) {
    ASSERT_TRUE(engine->ClearColor(0x80FF0000));
    EXPECT_EQ(At(ReadBackBuffer(), kWidth, 0, 0), (Rgba{255, 0, 0, 128}));
    ASSERT_TRUE(engine->Clear(0xFF0000FF, 0.25f));
    EXPECT_EQ(At(ReadBackBuffer(), kWidth, 3, 3), (Rgba{0, 0, 255, 255}));
    // With no target bound there is nothing to clear, and both forms must answer false instead of
    // claiming success.
    engine->Device().SetRenderTargets(nullptr, nullptr);
    EXPECT_FALSE(engine->ClearColor(0xFFFFFFFF));
    EXPECT_FALSE(engine->Clear(0xFFFFFFFF, 1.0f));
}

TEST_F(GraphEngineFrame, RenderToSurfaceReturnsTheFrameOfThePlugins) {
    Journal journal;
    CFakePlugin plugin("p", journal, engine.get());
    // Red, green and blue all differ (0x20, 0x40, 0x80), so swapped channels would show in the
    // surface.
    plugin.clearTo = 0xFF204080;
    ASSERT_TRUE(engine->AddPlugin(&plugin));
    Held<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(40, 30, 32));
    ASSERT_TRUE(engine->RenderToSurface(surface.Get()));
    EXPECT_EQ(SurfaceAt(surface.Get(), 0, 0), (Rgba{0x20, 0x40, 0x80, 0xFF}));
    // The last pixel of the 40 by 30 surface; with the first one it shows that the frame reaches
    // both opposite corners.
    EXPECT_EQ(SurfaceAt(surface.Get(), 39, 29), (Rgba{0x20, 0x40, 0x80, 0xFF}));
    EXPECT_EQ(journal, (Journal{"p.Prepare", "p.Draw"}));
    // The null pointer carries no object; its type picks the render target registry. The texture
    // used for the surface is still counted after the call returns.
    EXPECT_EQ(engine->RegistryOf(static_cast<graphengined3d11::CRenderTarget*>(nullptr)).Count(), 1u);
    engine->CollectGarbage();
    EXPECT_EQ(engine->RegistryOf(static_cast<graphengined3d11::CRenderTarget*>(nullptr)).Count(), 0u)
        << "the render texture goes at the next collection";

    // A target the device cannot make is reported to the user.
    {
        testsupport::CNoticeCapture notices;
        Held<ISurface> huge(surfacefactory::GetSurfaceFactory()->CreateSurface(40000, 1, 32));
        EXPECT_FALSE(engine->RenderToSurface(huge.Get()));
        EXPECT_EQ(notices.Notices(),
                  std::vector<std::string>{messages::Text(messages::Id::GraphRenderTargetCreateFailed)});
    }

    // The draw now fails after the render texture has become the target. The back buffer must be
    // current again all the same, or later draws would land in the texture.
    plugin.drawResult = false;
    EXPECT_FALSE(engine->RenderToSurface(surface.Get()));
    EXPECT_EQ(engine->Device().CurrentTargetView(), engine->Device().BackBufferView())
        << "a failed frame still ends the render texture";
    engine->RemovePlugin(&plugin);
}

TEST_F(GraphEngineFrame, SpriteSetUpChoosesTheBlendMode) {
    // Type 0 stays at mode 0 only with no texture alpha, no mask and a multiply colour whose top
    // byte is 0xFF; 0xFEFFFFFF, one step less, already gives 1. Type 1 gives 2, or 3 with texture
    // alpha. Type 4 is refused.
    const struct {
        int32_t blendType;
        bool textureAlpha;
        uint32_t multiply;
        bool mask;
        int32_t mode;  // -1: refused
    } cases[] = {
        {0, false, 0xFFFFFFFF, false, 0}, {0, false, 0xFEFFFFFF, false, 1}, {0, true, 0xFFFFFFFF, false, 1},
        {0, false, 0xFFFFFFFF, true, 1},  {1, false, 0xFF000000, false, 2}, {1, true, 0xFF000000, false, 3},
        {2, false, 0xFFFFFFFF, false, 5}, {3, true, 0x00000000, true, 4},   {4, false, 0xFFFFFFFF, false, -1},
    };
    for (const auto& c : cases) {
        // No row expects mode 6, so finding it afterwards means the set-up left the mode alone,
        // which is what a refused type must do.
        ASSERT_TRUE(engine->SetBlendMode(6));
        const bool result = engine->SetupSpriteShader(0, false, c.blendType, c.textureAlpha, c.multiply, 0, false,
                                                      false, c.mask, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(result, c.mode >= 0) << c.blendType;
        EXPECT_EQ(engine->BlendMode(), c.mode >= 0 ? c.mode : 6) << c.blendType << " " << std::hex << c.multiply;
    }
    // The two screen calls differ in the third argument alone: true gives mode 1, false gives mode
    // 0.
    EXPECT_TRUE(engine->SetupScreenShader(true, false, true, false, true, 0xFFFFFFFF));
    EXPECT_EQ(engine->BlendMode(), 1);
    EXPECT_TRUE(engine->SetupScreenShader(true, false, false, false, true, 0xFFFFFFFF));
    EXPECT_EQ(engine->BlendMode(), 0);
}

// The set-ups bind the sprite and screen programs: a sprite quad in clip
// space and a screen quad in view pixels both show their texture.
TEST_F(GraphEngineFrame, SetUpsBindTheSpriteAndScreenPrograms) {
    // One colour in all four texels, so the expected pixel does not depend on filtering or on the
    // exact texture coordinates.
    auto surface = MakeSurface(2, 2, [](int, int) { return Rgba{200, 100, 50, 255}; });
    Held<ITexture> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->Create(surface.Get(), false));
    ASSERT_TRUE(texture->SetToStage(0, 0, 0, true));

    // Seven floats, 28 bytes a vertex. The fields must agree with spriteCodes, since CreateStatic
    // gets the array as untyped memory and knows its layout from the codes alone.
    struct SSpriteVertex {
        float x, y, z, u0, v0, u1, v1;
    };
    // Clip space from (-1, 1) to (0, 0) is the top left quarter of the target, in strip order: top
    // left, top right, bottom left, bottom right.
    const SSpriteVertex sprite[4] = {{-1, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 1}, {-1, 0, 0, 0, 1, 0, 1},
                                     {0, 0, 0, 1, 1, 0, 1}};
    const int32_t spriteCodes[] = {1, 6, 7};
    Held<IVertexBuffer> spriteQuad(engine->CreateVertexBuffer());
    ASSERT_TRUE(spriteQuad->CreateStatic(4, spriteCodes, 3, sprite));
    ASSERT_TRUE(engine->SetupSpriteShader(0, false, 0, false, 0xFFFFFFFF, 0, false, false, false, 0, 0, 0, 0, 0, 0, 0,
                                          false, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(spriteQuad->Bind());
    ASSERT_TRUE(spriteQuad->DrawTriangleStrip());

    engine->SetViewSize(kWidth * 2, kHeight * 2);
    ASSERT_TRUE(engine->SetupScreenShader(true, false, false, false, true, 0xFFFFFFFF));
    // Corners run from half the target's size to its full size, and a pixel near the target's
    // bottom right corner is expected to show the quad even though the view size was just set to
    // twice the target. The sprite is in the opposite quarter, so neither can stand in for the
    // other.
    auto screenQuad = StaticVertices({{float(kWidth / 2), float(kHeight / 2), 0, 1, {}, 0, 0},
                                      {float(kWidth), float(kHeight / 2), 0, 1, {}, 1, 0},
                                      {float(kWidth / 2), float(kHeight), 0, 1, {}, 0, 1},
                                      {float(kWidth), float(kHeight), 0, 1, {}, 1, 1}});
    ASSERT_TRUE(screenQuad->Bind());
    ASSERT_TRUE(screenQuad->DrawTriangleStrip());
    EXPECT_EQ(Count(ECall::DrawRefused), 0u);
    const auto rgba = ReadBackBuffer();
    Keep("set-ups", rgba, kWidth, kHeight);
    EXPECT_TRUE(Near(At(rgba, kWidth, 5, 5), {200, 100, 50, 255})) << "the sprite";
    EXPECT_TRUE(Near(At(rgba, kWidth, kWidth - 5, kHeight - 5), {200, 100, 50, 255})) << "the screen quad";
    EXPECT_TRUE(Near(At(rgba, kWidth, kWidth - 5, 5), {0, 0, 0, 0})) << "neither";
}

TEST_F(GraphEngineFrame, SizesOptionsAndAlphaFactor) {
    EXPECT_EQ(engine->GetViewWidth(), kWidth);
    engine->SetViewSize(1280, 720);
    // View and screen get different sizes, so a getter that mixed up the two would be caught.
    EXPECT_TRUE(engine->SetScreenSize(1920, 1080));
    EXPECT_EQ(engine->GetViewWidth(), 1280);
    EXPECT_EQ(engine->GetViewHeight(), 720);
    EXPECT_EQ(engine->GetScreenWidth(), 1920);
    EXPECT_EQ(engine->GetScreenHeight(), 1080);
    // Pairs of option and expected level: 3 and 4 pass through, while 5, -1 and 0 give 0. The
    // option is changed without telling the engine, so GetAntialiasLevel has to look at it on
    // every call.
    for (const auto& [option, level] : {std::pair{3, 3}, {4, 4}, {5, 0}, {-1, 0}, {0, 0}}) {
        antialiasLevel = option;
        EXPECT_EQ(engine->GetAntialiasLevel(), level) << option;
    }
    EXPECT_TRUE(engine->SetAlphaFactor(1, 128));
    EXPECT_EQ(engine->AlphaFactorFlag(), 1);
    // The factor is the byte scaled by about 1/255: 128 becomes roughly 0.502.
    EXPECT_FLOAT_EQ(engine->AlphaFactor(), 128 * 0.003921569f);
    EXPECT_EQ(engine->GetMaxAnisotropy(), 16);
    EXPECT_TRUE(engine->IsFilterSupported());
    EXPECT_TRUE(engine->IsRenderTargetTypeSupported(9));
}

// A pixel holds (x / 256) raised to (32 * y / 256), times 255 and cut to a whole byte. At x 128, y
// 8 that is 0.5 to the power 1, 127.5, stored as 127; at y 128 it is 0.5 to the power 16, which is
// cut to 0.
TEST_F(GraphEngineFrame, PowerLookupHoldsTheSpecularCurves) {
    auto& lookup = engine->PowerLookup();
    ASSERT_TRUE(lookup.Create(*engine, *surfacefactory::GetSurfaceFactory().Get()));
    ISurface* surface = lookup.Surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetWidth(), 256);
    EXPECT_EQ(SurfaceAt(surface, 0, 0), (Rgba{255, 255, 255, 0})) << "pow(0, 0) is 1";
    EXPECT_EQ(SurfaceAt(surface, 128, 128), (Rgba{0, 0, 0, 0})) << "0.5^16";
    EXPECT_EQ(SurfaceAt(surface, 255, 0)[0], 255);
    // A row near the top: exponent 32 * 8 / 256 = 1, a straight ramp.
    EXPECT_EQ(SurfaceAt(surface, 128, 8)[0], 127);
    EXPECT_EQ(SurfaceAt(surface, 64, 4)[0], static_cast<uint8_t>(std::pow(0.25f, 0.5f) * 255.0f));
    // A sample of 16 rows by 20 columns; alpha stays 0 in each, unlike the colour channels.
    for (int32_t y = 0; y < 256; y += 17)
        for (int32_t x = 0; x < 256; x += 13) ASSERT_EQ(SurfaceAt(surface, x, y)[3], 0);
    ASSERT_NE(lookup.Texture(), nullptr);
    EXPECT_TRUE(lookup.Texture()->IsCreated());

    // The mesh set-up makes it when a specular mode asks; without render and
    // draw parameters it then fails.
    lookup.Release();
    struct SSpecular : graphengine::CShaderParam {
        uint8_t GetSpecularMode() override { return mode; }
        uint8_t mode = 0;
    } param;
    // Both mesh set-ups answer false because the first two parameters are null, so the result
    // cannot tell the modes apart; the lookup texture does. It also shows that the lookup is made
    // before the set-up gives up.
    EXPECT_FALSE(engine->SetupMeshShader(nullptr, nullptr, &param));
    EXPECT_EQ(lookup.Texture(), nullptr) << "no specular mode, no lookup";
    param.mode = 1;
    EXPECT_FALSE(engine->SetupMeshShader(nullptr, nullptr, &param));
    ASSERT_NE(lookup.Texture(), nullptr);
    EXPECT_TRUE(lookup.Texture()->IsCreated());
}

}  // namespace
