// Transition frames per second under the headless device (llvmpipe) at
// 1280x720: each frame renders a full-frame picture into each of the
// player's two targets, as the sprite engine does, lets the effect draw
// them to the back buffer and reads the frame back, so that the rasteriser
// has finished it. The cross-fade is the cheapest effect, the wave rows
// (each row of both pictures shifted on its own) the heaviest: on this
// engine both mix their pictures in one pass, elsewhere the rows are
// 18 vertices each in two blended passes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "graphics/view_transition.h"
#include "platform/window/window.h"

namespace {

constexpr int32_t kTransitionBenchWidth = 1280;
constexpr int32_t kTransitionBenchHeight = 720;

class CTransitionBenchScene {
public:
    explicit CTransitionBenchScene(int32_t effect) {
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
}

void BM_TransitionCrossFade(benchmark::State& state) { PlayTransition(state, 1, true); }
void BM_TransitionWaveRows(benchmark::State& state) { PlayTransition(state, 39, true); }
void BM_TransitionCrossFadeEffectOnly(benchmark::State& state) { PlayTransition(state, 1, false); }
void BM_TransitionWaveRowsEffectOnly(benchmark::State& state) { PlayTransition(state, 39, false); }
BENCHMARK(BM_TransitionCrossFade)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransitionWaveRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransitionCrossFadeEffectOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransitionWaveRowsEffectOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
