// Transition frames per second under the headless device (llvmpipe) at
// 1280x720: each frame renders a full-frame picture into each of the
// player's two targets, as the sprite engine does, lets the effect draw
// them to the back buffer and reads the frame back, so that the rasteriser
// has finished it. The cross-fade is the cheapest effect, the wave rows
// (each row of both pictures shifted on its own) the heaviest: on this
// engine both mix their pictures in one pass, elsewhere the rows are
// 18 vertices each in two blended passes. The effects drawn in perspective
// through the 3D mesh shaders, the turning card (25) and the explosion (34),
// are timed in the same run: goal at most 1.5 x the cross-fade's frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_shader_folder.h"
#include "graphics/graph_engine.h"
#include "graphics/shader_key.h"
#include "graphics/surface_factory.h"
#include "graphics/view_transition.h"
#include "platform/window/window.h"
#include "scene3d/render/perspective_transitions.h"
#include "scene3d/render/shader_set.h"

namespace {

constexpr int32_t kTransitionBenchWidth = 1280;
constexpr int32_t kTransitionBenchHeight = 720;

// The keys of the mesh programs the perspective effects draw with.
std::vector<uint32_t> TransitionShaderKeys(ITexture* picture) {
    varrowengine::CDrawParam draw;
    draw.textures[varrowengine::kBaseTextureSlot] = picture;
    draw.lit = false;
    varrowengine::CRenderParam render;
    render.lightingSwitch = 0;
    varrowengine::CShaderParam shader;
    shader.Build(draw, render, varrowengine::SShaderLevels{2, 0}, false);
    return {graphengined3d11::MakeVertexShaderKey(shader, false), graphengined3d11::MakePixelShaderKey(shader, false),
            graphengined3d11::MakePixelShaderKey(shader, true)};
}

class CTransitionBenchScene {
public:
    explicit CTransitionBenchScene(int32_t effect) {
        viewtrans::RegisterPerspectiveTransitions();
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "TransitionBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 64, nullptr,
                                            nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, kTransitionBenchWidth,
                                                                  kTransitionBenchHeight);
        surfacefactory::CreateSurfaceFactory();
        if (!engine->Create() || !engine->BeginScene()) return;
        common::CInterfacePtr<ISurface> surface(
            surfacefactory::GetSurfaceFactory()->CreateSurface(kTransitionBenchWidth, kTransitionBenchHeight, 32));
        for (int32_t y = 0; y < kTransitionBenchHeight; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < kTransitionBenchWidth * 4; ++x) row[x] = static_cast<uint8_t>(x * 5 + y * 3);
        }
        picture.Attach(engine->CreateTexture());
        if (!picture->Create(surface.Get(), false)) return;
        m_folder = std::make_unique<benchshaders::CBenchShaderFolder>(TransitionShaderKeys(picture.Get()));
        if (!m_folder->Ready()) return;
        const float w = kTransitionBenchWidth, h = kTransitionBenchHeight;
        const viewtrans::SScreenVertex quad[4] = {{0, 0, 0.5f, 1, viewtrans::kOpaqueWhite, 0, 0},
                                                  {w, 0, 0.5f, 1, viewtrans::kOpaqueWhite, 1, 0},
                                                  {0, h, 0.5f, 1, viewtrans::kOpaqueWhite, 0, 1},
                                                  {w, h, 0.5f, 1, viewtrans::kOpaqueWhite, 1, 1}};
        vertices.Attach(engine->CreateVertexBuffer());
        if (!vertices->CreateStatic(4, viewtrans::kScreenVertexCodes, 3, quad)) return;
        player.Attach(viewtrans::CreateViewTransition());
        ready = player->SetTargets(engine.get(), kTransitionBenchWidth, kTransitionBenchHeight, 0) &&
                player->SetEffect(effect);
    }
    ~CTransitionBenchScene() {
        player.Reset();
        vertices.Reset();
        picture.Reset();
        engine.reset();
        m_folder.reset();
        viewtrans::UnregisterPerspectiveTransitions();
        surfacefactory::DestroySurfaceFactory();
        if (m_window) platform::DestroyWindow(m_window);
    }

    bool DrawPicture() {
        return picture->SetToStage(0, 0, 0, true) &&
               engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu) && vertices->Bind() &&
               vertices->DrawTriangleStrip();
    }

    bool Frame(float progress) {
        if (!player->BeginSecond(engine.get()) || !DrawPicture() || !player->EndSecond()) return false;
        if (!player->BeginFirst(engine.get()) || !DrawPicture() || !player->EndFirst()) return false;
        return Composite(progress);
    }

    bool Composite(float progress) {
        player->SetProgress(progress);
        if (!player->Draw(engine.get())) return false;
        return engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), readBack);
    }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    common::CInterfacePtr<ITexture> picture;
    common::CInterfacePtr<IVertexBuffer> vertices;
    common::CInterfacePtr<IViewTransition> player;
    std::vector<uint8_t> readBack;
    bool ready = false;

private:
    platform::WindowHandle m_window = nullptr;
    std::unique_ptr<benchshaders::CBenchShaderFolder> m_folder;
};

// With `paint` false the pictures are painted once and each frame is only
// the player's own part, the effect drawn to the back buffer: what is left
// once the sprite engine's two renders are paid.
void PlayTransition(benchmark::State& state, int32_t effect, bool paint) {
    CTransitionBenchScene scene(effect);
    if (!scene.ready || !scene.Frame(0.0f)) {
        state.SkipWithError("no transition set-up");
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        // The progress walks through a two-second transition and again.
        const float progress = static_cast<float>(frame++ % 120) / 119.0f;
        if (!(paint ? scene.Frame(progress) : scene.Composite(progress))) {
            state.SkipWithError("transition frame failed");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("llvmpipe threads ") + (threads && *threads ? threads : "unset"));
}

// The effects drawn in perspective frame by frame beside the cross-fade,
// each frame of one followed by a frame of the other: the machine's load
// drifts alike for both, so their ratio holds where the times alone wander.
// The benchmark's time is the effect's; the cross-fade's time and the ratio
// are counters.
void PlayBesideCrossFade(benchmark::State& state) {
    const auto effect = static_cast<int32_t>(state.range(0));
    CTransitionBenchScene crossFade(1);
    CTransitionBenchScene scene(effect);
    if (!crossFade.ready || !scene.ready || !crossFade.Frame(0.0f) || !scene.Frame(0.0f)) {
        state.SkipWithError("no transition set-up");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double effectSeconds = 0.0, crossFadeSeconds = 0.0;
    int64_t frame = 0;
    for (auto _ : state) {
        const float progress = static_cast<float>(frame++ % 120) / 119.0f;
        const Clock::time_point start = Clock::now();
        const bool referenceDrawn = crossFade.Frame(progress);
        const Clock::time_point middle = Clock::now();
        const bool drawn = scene.Frame(progress);
        const Clock::time_point end = Clock::now();
        if (!referenceDrawn || !drawn) {
            state.SkipWithError("transition frame failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(end - middle).count();
        crossFadeSeconds += std::chrono::duration<double>(middle - start).count();
        effectSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["crossfade_ms"] = crossFadeSeconds * 1000.0 / iterations;
    state.counters["x_crossfade"] = crossFadeSeconds > 0.0 ? effectSeconds / crossFadeSeconds : 0.0;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("llvmpipe threads ") + (threads && *threads ? threads : "unset"));
}

void BM_TransitionCrossFade(benchmark::State& state) { PlayTransition(state, 1, true); }
void BM_TransitionWaveRows(benchmark::State& state) { PlayTransition(state, 39, true); }
void BM_TransitionCrossFadeEffectOnly(benchmark::State& state) { PlayTransition(state, 1, false); }
void BM_TransitionWaveRowsEffectOnly(benchmark::State& state) { PlayTransition(state, 39, false); }
BENCHMARK(BM_TransitionCrossFade)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransitionWaveRows)->Unit(benchmark::kMillisecond)->UseRealTime();
// 25 the turning card, 34 the explosion.
BENCHMARK(PlayBesideCrossFade)->Name("BM_TransitionPerspectiveBesideCrossFade")->Arg(25)->Arg(34)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TransitionCrossFadeEffectOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransitionWaveRowsEffectOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
