// The bicubic filter pass through the 3D shader manager under the headless
// device (llvmpipe): a 1280x720 view scaled to a 1920x1080 back buffer, 16
// taps a pixel, each frame waited for by a read-back; beside the same frame's
// clear and read-back alone, which every frame pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/shader_manager_3d.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"

namespace {

// The target is 1.5 times the source on each axis (1920 / 1280 and 1080 / 720), so the filter
// works on fractional texel positions rather than a plain copy.
constexpr int32_t kScaleBenchWidth = 1920;
constexpr int32_t kScaleBenchHeight = 1080;
constexpr int32_t kScaleBenchSourceWidth = 1280;
constexpr int32_t kScaleBenchSourceHeight = 720;

// The 28-byte layout must match the element codes given to CreateStatic, in the same order:
// position at offset 0, colour at 16, texture coordinates at 20.
struct SScaleBenchVertex {
    float x, y, z, w;
    uint8_t color[4];
    float u, v;
};

// Holds everything one benchmark run draws with. The constructor reports failure only through
// `ready`, so a caller must test that before touching the other members.
class CScaleBenchScene {
public:
    CScaleBenchScene() {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "ScaleBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        // The benchmark library may call a benchmark function several times, each building a new
        // scene, so the class can already be registered from an earlier one.
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 64, nullptr,
                                            nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, kScaleBenchWidth, kScaleBenchHeight);
        surfacefactory::CreateSurfaceFactory();
        // An early return still leaves a constructed object with `ready` false, so the destructor
        // runs and releases whatever was made so far.
        if (!engine->Create() || !engine->BeginScene()) return;
        manager = std::make_unique<graphengined3d11::CShaderManager>(engine.get(), nullptr, false);
        if (!manager->Init()) return;
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(
            kScaleBenchSourceWidth, kScaleBenchSourceHeight, 32));
        for (int32_t y = 0; y < kScaleBenchSourceHeight; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            // x counts bytes, four to a pixel, and the cast wraps modulo 256: at y = 0, byte 40
            // gets 280 - 256 = 24.
            for (int32_t x = 0; x < kScaleBenchSourceWidth * 4; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
        }
        picture.Attach(engine->CreateTexture());
        if (!picture->Create(surface.Get(), false) || !picture->SetToStage(0, 0, 0, true)) return;
        const auto w = static_cast<float>(kScaleBenchWidth), h = static_cast<float>(kScaleBenchHeight);
        // Corners are in target pixels, in strip order: top left, top right, bottom left, bottom
        // right. The two triangles share the diagonal and cover the whole back buffer.
        const SScaleBenchVertex quad[] = {{0, 0, 0, 1, {255, 255, 255, 255}, 0, 0},
                                          {w, 0, 0, 1, {255, 255, 255, 255}, 1, 0},
                                          {0, h, 0, 1, {255, 255, 255, 255}, 0, 1},
                                          {w, h, 0, 1, {255, 255, 255, 255}, 1, 1}};
        const int32_t codes[] = {0, 4, 6};
        vertices.Attach(engine->CreateVertexBuffer());
        ready = vertices->CreateStatic(4, codes, 3, quad) && engine->SetBlendMode(0);
    }
    // The objects obtained from the engine go before the engine itself, and the window it was
    // built on goes last.
    ~CScaleBenchScene() {
        vertices.Reset();
        picture.Reset();
        manager.reset();
        engine.reset();
        surfacefactory::DestroySurfaceFactory();
        if (m_window) platform::DestroyWindow(m_window);
    }

    bool Finish() { return engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), readBack); }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    std::unique_ptr<graphengined3d11::CShaderManager> manager;
    common::CInterfacePtr<ITexture> picture;
    common::CInterfacePtr<IVertexBuffer> vertices;
    std::vector<uint8_t> readBack;
    bool ready = false;

private:
    platform::WindowHandle m_window = nullptr;
};

void BM_BicubicScale720pTo1080p(benchmark::State& state) {
    CScaleBenchScene scene;
    if (!scene.ready) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        // The operands run left to right and stop at the first failure, so the filter is set
        // before the draw it applies to. The picture was put on stage 0 once, by the constructor.
        if (!scene.manager->ApplyBicubic(kScaleBenchWidth, kScaleBenchHeight, kScaleBenchSourceWidth,
                                         kScaleBenchSourceHeight) ||
            !scene.vertices->Bind() || !scene.vertices->DrawTriangleStrip() || !scene.Finish()) {
            state.SkipWithError("draw failed");
            break;
        }
    }
    // Counts target pixels, 1920 * 1080 = 2,073,600 a frame; the int64_t operand keeps the product
    // in 64 bits.
    state.SetItemsProcessed(state.iterations() * int64_t{kScaleBenchWidth} * kScaleBenchHeight);
}
BENCHMARK(BM_BicubicScale720pTo1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClearAndReadBack1080p_Reference(benchmark::State& state) {
    // The same scene as the filter's benchmark, so the two times differ by the per-frame work and
    // not by the set-up.
    CScaleBenchScene scene;
    if (!scene.ready) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        scene.engine->ClearColor(0xFF102030);
        if (!scene.Finish()) {
            state.SkipWithError("read-back failed");
            break;
        }
    }
}
BENCHMARK(BM_ClearAndReadBack1080p_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
