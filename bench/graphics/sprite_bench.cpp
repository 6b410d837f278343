// Sprite pixels per second under the headless device (llvmpipe): eight
// full-frame 1280x720 layers a frame, as a visual novel's busiest frames
// draw, for the sprite pixel keys 0x0 (opaque), 0x9 (type 1 with texture
// alpha), 0x24 (multiply colour and alpha), 0x140 (mask and clip) and 0x80
// (YUV), beside the device's plain textured program over the same quads.
// Every layer shows its picture 1:1, so pixel centres fall on texel centres
// and point sampling gives the very picture that linear filtering gives:
// key 0xC (alpha 128 over a picture with alpha, the sprite engine's
// cross-faded full-screen layer) is drawn both ways to show what the
// filter costs.
// Each frame ends with a read-back, so that the rasteriser has finished it;
// the rasteriser's threads do the work, so the rates are of real time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/sprite_shader.h"
#include "graphics/surface_factory.h"
#include "platform/gpu/shader_library.h"
#include "platform/window/window.h"

namespace {

constexpr int32_t kSpriteBenchWidth = 1280;
constexpr int32_t kSpriteBenchHeight = 720;
constexpr int kSpriteBenchLayers = 8;

struct SSpriteBenchVertex {
    float x, y, z, u0, v0, u1, v1;
};

class CSpriteBenchScene {
public:
    CSpriteBenchScene() {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "SpriteBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 64, nullptr,
                                            nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, kSpriteBenchWidth, kSpriteBenchHeight);
        surfacefactory::CreateSurfaceFactory();
        if (!engine->Create() || !engine->BeginScene()) return;
        sprite = std::make_unique<graphengined3d11::CSpriteShader>(engine.get());
        if (!sprite->Init(nullptr)) return;
        picture = MakeTexture(0);
        mask = MakeTexture(1);
        const SSpriteBenchVertex quad[] = {
            {-1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}, {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}};
        const int32_t codes[] = {1, 6, 7};
        vertices.Attach(engine->CreateVertexBuffer());
        ready = picture.IsValid() && mask.IsValid() && vertices->CreateStatic(4, codes, 3, quad);
    }
    ~CSpriteBenchScene() {
        vertices.Reset();
        picture.Reset();
        mask.Reset();
        sprite.reset();
        engine.reset();
        surfacefactory::DestroySurfaceFactory();
        if (m_window) platform::DestroyWindow(m_window);
    }

    // A frame's picture bound at the stage, linear-filtered.
    common::CInterfacePtr<ITexture> MakeTexture(int32_t stage) {
        common::CInterfacePtr<ISurface> surface(
            surfacefactory::GetSurfaceFactory()->CreateSurface(kSpriteBenchWidth, kSpriteBenchHeight, 32));
        for (int32_t y = 0; y < kSpriteBenchHeight; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < kSpriteBenchWidth * 4; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3 + stage);
        }
        common::CInterfacePtr<ITexture> texture(engine->CreateTexture());
        if (!texture->Create(surface.Get(), false) || !texture->SetToStage(stage, 1, 0, true)) return {};
        return texture;
    }

    bool Frame() {
        for (int layer = 0; layer < kSpriteBenchLayers; ++layer)
            if (!vertices->Bind() || !vertices->DrawTriangleStrip()) return false;
        return engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), readBack);
    }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    std::unique_ptr<graphengined3d11::CSpriteShader> sprite;
    common::CInterfacePtr<ITexture> picture, mask;
    common::CInterfacePtr<IVertexBuffer> vertices;
    std::vector<uint8_t> readBack;
    bool ready = false;

private:
    platform::WindowHandle m_window = nullptr;
};

void SetPixelCounters(benchmark::State& state) {
    const int64_t pixels = int64_t{kSpriteBenchWidth} * kSpriteBenchHeight * kSpriteBenchLayers;
    state.SetItemsProcessed(state.iterations() * pixels);
}

// filter: the picture's sampling, 1 linear (as made) or 0 point.
void DrawSpriteLayers(benchmark::State& state, const graphengined3d11::SSpriteShaderParam& param,
                      int32_t filter = 1) {
    CSpriteBenchScene scene;
    const int32_t mode = graphengined3d11::SpriteBlendMode(param.BlendType, param.UseTextureAlpha,
                                                           param.MultiplyColor, param.UseMask);
    if (!scene.ready || !scene.sprite->SetVertexShader(false) || !scene.sprite->SetPixelShader(param) ||
        !scene.engine->SetBlendMode(mode)) {
        state.SkipWithError("no sprite set-up");
        return;
    }
    if (filter != 1) {
        // The rate is of the same picture only when the frames are equal;
        // the frames of the loop pile up on each other, these two start
        // from a cleared target.
        if (!scene.engine->Clear(0, 1.0f) || !scene.Frame()) {
            state.SkipWithError("draw failed");
            return;
        }
        const std::vector<uint8_t> linear = scene.readBack;
        if (!scene.picture->SetToStage(0, filter, 0, true) || !scene.engine->Clear(0, 1.0f) || !scene.Frame() ||
            scene.readBack != linear) {
            state.SkipWithError("the frame differs from the linearly filtered one");
            return;
        }
    }
    for (auto _ : state)
        if (!scene.Frame()) {
            state.SkipWithError("draw failed");
            break;
        }
    SetPixelCounters(state);
}

graphengined3d11::SSpriteShaderParam SpriteBenchParam(uint32_t key) {
    graphengined3d11::SSpriteShaderParam p;
    p.BlendType = static_cast<int32_t>(key & 3);
    p.UseTextureAlpha = (key & 0x8) != 0;
    if (key & 0x4) p.MultiplyColor = (p.MultiplyColor & 0x00FFFFFF) | 0x80000000;
    if (key & 0x20) p.MultiplyColor = (p.MultiplyColor & 0xFF000000) | 0x00C0A080;
    p.YuvTexture = (key & 0x80) != 0;
    p.UseMask = (key & 0x40) != 0;
    p.UseClip = (key & 0x100) != 0;
    p.MaskRight = p.ClipRight = kSpriteBenchWidth;
    p.MaskBottom = p.ClipBottom = kSpriteBenchHeight;
    p.MaskWidth = kSpriteBenchWidth;
    p.MaskHeight = kSpriteBenchHeight;
    return p;
}

void BM_SpriteKey0x0(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0x0)); }
void BM_SpriteKey0x9(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0x9)); }
void BM_SpriteKey0x24(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0x24)); }
void BM_SpriteKey0x140(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0x140)); }
void BM_SpriteKey0x80(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0x80)); }
void BM_SpriteKey0xCLinear(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0xC), 1); }
void BM_SpriteKey0xCPoint(benchmark::State& state) { DrawSpriteLayers(state, SpriteBenchParam(0xC), 0); }
BENCHMARK(BM_SpriteKey0x0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteKey0x9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteKey0x24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteKey0x140)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteKey0x80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteKey0xCLinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteKey0xCPoint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the device's plain textured program (texel times vertex
// colour) over the same layers, opaque.
void BM_SpritePlainTexturedCopy(benchmark::State& state) {
    CSpriteBenchScene scene;
    if (!scene.ready) {
        state.SkipWithError("no device");
        return;
    }
    using namespace platform::gpu;
    struct SCopyVertex {
        float x, y, z, w;
        uint8_t color[4];
        float u, v;
    };
    const SCopyVertex quad[] = {{-1, 1, 0, 1, {255, 255, 255, 255}, 0, 0},
                                {1, 1, 0, 1, {255, 255, 255, 255}, 1, 0},
                                {-1, -1, 0, 1, {255, 255, 255, 255}, 0, 1},
                                {1, -1, 0, 1, {255, 255, 255, 255}, 1, 1}};
    const int32_t codes[] = {0, 4, 6};
    scene.vertices.Attach(scene.engine->CreateVertexBuffer());
    const char blob[] = "t";
    GpuShader vertex = scene.engine->GetDevice()->CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, 1);
    GpuShader pixel = scene.engine->GetDevice()->CreatePixelShader(EShaderFamily::Test, kTestShaderTextured, blob, 1);
    const SInputElement elements[] = {
        {0, EFormat::R32G32B32A32_Float, 0}, {4, EFormat::R8G8B8A8_Unorm, 16}, {6, EFormat::R32G32_Float, 20}};
    GpuInputLayout layout = scene.engine->GetDevice()->CreateInputLayout(elements, 3, vertex);
    if (!scene.vertices->CreateStatic(4, codes, 3, quad) || !vertex || !pixel || !layout ||
        !scene.engine->SetBlendMode(0)) {
        state.SkipWithError("no textured program");
        return;
    }
    scene.engine->BindVertexShader(vertex);
    scene.engine->BindPixelShader(pixel);
    scene.engine->BindInputLayout(layout);
    for (auto _ : state)
        if (!scene.Frame()) {
            state.SkipWithError("draw failed");
            break;
        }
    SetPixelCounters(state);
}
BENCHMARK(BM_SpritePlainTexturedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
