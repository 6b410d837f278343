// The graphics device under llvmpipe (headless): what a draw with unchanged
// state costs through the engine's binding caches, and what full-screen
// alpha-blended quads cost a 1280x720 frame, beside a plain clear and
// read-back of the same frame (the floor every frame pays).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/graph_engine.h"
#include "platform/gpu/shader_library.h"
#include "platform/window/window.h"

namespace {

using namespace platform::gpu;

struct SBenchVertex {
    float x, y, z, w;
    uint8_t color[4];
    float u, v;
};

// An engine on a headless window with the test programs and one quad.
class CBenchScene {
public:
    CBenchScene(int32_t width, int32_t height) {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "GpuBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, width, height,
                                            nullptr, nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, width, height);
        if (!engine->Create()) return;
        CGpuDevice& gpu = *engine->GetDevice();
        const char blob[] = "bench";
        vertexShader = gpu.CreateVertexShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
        pixelShader = gpu.CreatePixelShader(EShaderFamily::Test, kTestShaderColor, blob, sizeof blob);
        const SInputElement elements[] = {{0, EFormat::R32G32B32A32_Float, 0}, {4, EFormat::R8G8B8A8_Unorm, 16}};
        layout = gpu.CreateInputLayout(elements, 2, vertexShader);
        const SBenchVertex quad[4] = {{-1, 1, 0, 1, {200, 100, 50, 128}, 0, 0},
                                      {1, 1, 0, 1, {200, 100, 50, 128}, 0, 0},
                                      {-1, -1, 0, 1, {200, 100, 50, 128}, 0, 0},
                                      {1, -1, 0, 1, {200, 100, 50, 128}, 0, 0}};
        const SSubresourceData data{quad, 0};
        vertices = gpu.CreateBuffer({sizeof quad, EUsage::Immutable, kBindVertexBuffer}, &data);
        engine->Device().BindBackBuffer();
        engine->SetDepthTest(false);
        engine->SetDepthWrite(false);
        gpu.IASetPrimitiveTopology(ETopology::TriangleStrip);
    }
    ~CBenchScene() {
        vertices.reset();
        layout.reset();
        vertexShader.reset();
        pixelShader.reset();
        engine.reset();
        if (m_window) platform::DestroyWindow(m_window);
    }
    bool Ready() const { return engine && engine->IsCreated() && layout && vertices; }

    // The binding calls a sprite makes before its draw: all unchanged after
    // the first.
    void DrawQuad() {
        engine->BindVertexShader(vertexShader);
        engine->BindPixelShader(pixelShader);
        engine->BindInputLayout(layout);
        engine->BindVertexBuffer(vertices, sizeof(SBenchVertex));
        engine->SetBlendMode(1);
        engine->GetContext()->Draw(4, 0);
    }
    // Waits for the frame by reading it back.
    void Finish() { engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), m_pixels); }
    void Clear() { engine->Device().ClearColor(0.1f, 0.2f, 0.3f, 1.0f); }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    GpuShader vertexShader, pixelShader;
    GpuInputLayout layout;
    GpuBuffer vertices;

private:
    platform::WindowHandle m_window = nullptr;
    std::vector<uint8_t> m_pixels;
};

// Draws of a small quad, 256 a batch, waited for at the batch's end. Rated
// by the calling thread's time: what a sprite draw costs the main thread
// (llvmpipe rasterises on threads of its own); the real_time run rates the
// draws by the wall clock, llvmpipe's work included.
void BM_QuadDrawsUnchangedState(benchmark::State& state) {
    CBenchScene scene(64, 64);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    constexpr int kBatch = 256;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) scene.DrawQuad();
        scene.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QuadDrawsUnchangedState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadDrawsUnchangedState)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 1280x720 frame: clear, N full-screen alpha-blended quads, read back.
void BM_BlendedFullScreenQuads720p(benchmark::State& state) {
    CBenchScene scene(1280, 720);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    const auto layers = state.range(0);
    for (auto _ : state) {
        scene.Clear();
        for (int64_t i = 0; i < layers; ++i) scene.DrawQuad();
        scene.Finish();
    }
    state.counters["Mpx_blended_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * layers) * 1280 * 720 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendedFullScreenQuads720p)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same frame cleared and read back, nothing drawn.
void BM_ClearAndReadBack720p_Reference(benchmark::State& state) {
    CBenchScene scene(1280, 720);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    for (auto _ : state) {
        scene.Clear();
        scene.Finish();
    }
}
BENCHMARK(BM_ClearAndReadBack720p_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
