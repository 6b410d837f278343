// Device texture creation from a 1920x1080 surface, with and without the
// CPU mip chain, in bytes of the surface per second, beside memcpy of the
// same bytes (the floor of any upload), the chain's build alone (every
// level halved from the one above, as creation does before the upload) and
// its first halving alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/device_texture.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"

namespace {

constexpr int32_t kTextureBenchWidth = 1920;
constexpr int32_t kTextureBenchHeight = 1080;

// An engine on a headless window and a filled surface of the frame's size.
class CTextureBenchScene {
public:
    CTextureBenchScene() {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "TextureBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 64, nullptr,
                                            nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, 64, 64);
        surfacefactory::CreateSurfaceFactory();
        surface.Attach(
            surfacefactory::GetSurfaceFactory()->CreateSurface(kTextureBenchWidth, kTextureBenchHeight, 32));
        for (int32_t y = 0; y < kTextureBenchHeight; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < kTextureBenchWidth * 4; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
        }
        ready = engine->Create();
    }
    ~CTextureBenchScene() {
        surface.Reset();
        engine.reset();
        surfacefactory::DestroySurfaceFactory();
        if (m_window) platform::DestroyWindow(m_window);
    }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    common::CInterfacePtr<ISurface> surface;
    bool ready = false;

private:
    platform::WindowHandle m_window = nullptr;
};

constexpr int64_t kTextureBenchBytes = int64_t{kTextureBenchWidth} * kTextureBenchHeight * 4;

void CreateTextureFromFrame(benchmark::State& state, bool mipLevels) {
    CTextureBenchScene scene;
    if (!scene.ready) {
        state.SkipWithError("no device");
        return;
    }
    common::CInterfacePtr<ITexture> texture(scene.engine->CreateTexture());
    for (auto _ : state) {
        if (!texture->Create(scene.surface.Get(), mipLevels)) {
            state.SkipWithError("Create failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kTextureBenchBytes);
}

void BM_TextureCreate1080pWithMips(benchmark::State& state) { CreateTextureFromFrame(state, true); }
BENCHMARK(BM_TextureCreate1080pWithMips)->Unit(benchmark::kMillisecond);

void BM_TextureCreate1080pNoMips(benchmark::State& state) { CreateTextureFromFrame(state, false); }
BENCHMARK(BM_TextureCreate1080pNoMips)->Unit(benchmark::kMillisecond);

// The first halving of the chain alone (the later ones add a third).
void BM_TextureHalveBox1080p(benchmark::State& state) {
    std::vector<uint8_t> source(static_cast<size_t>(kTextureBenchBytes), 0x5A);
    std::vector<uint8_t> half(static_cast<size_t>(kTextureBenchBytes / 4));
    for (auto _ : state) {
        graphengined3d11::HalveBox(source.data(), kTextureBenchWidth * 4, kTextureBenchWidth, kTextureBenchHeight,
                                   half.data(), kTextureBenchWidth * 2, kTextureBenchWidth / 2,
                                   kTextureBenchHeight / 2);
        benchmark::DoNotOptimize(half.data());
    }
    state.SetBytesProcessed(state.iterations() * kTextureBenchBytes);
}
BENCHMARK(BM_TextureHalveBox1080p)->Unit(benchmark::kMillisecond);

// The whole chain below the picture, as a texture with mip levels builds it.
void BM_TextureMipChain1080p(benchmark::State& state) {
    std::vector<uint8_t> source(static_cast<size_t>(kTextureBenchBytes), 0x5A);
    const int32_t levels = graphengined3d11::MipLevelCount(kTextureBenchWidth, kTextureBenchHeight, true);
    std::vector<graphengined3d11::SMipLevel> chain;
    for (auto _ : state) {
        if (!graphengined3d11::BuildMipChain(source.data(), kTextureBenchWidth * 4, kTextureBenchWidth,
                                             kTextureBenchHeight, levels, chain)) {
            state.SkipWithError("no memory");
            break;
        }
        benchmark::DoNotOptimize(chain.back().pixels);
    }
    state.SetBytesProcessed(state.iterations() * kTextureBenchBytes);
}
BENCHMARK(BM_TextureMipChain1080p)->Unit(benchmark::kMillisecond);

// Reference: memcpy of the surface's bytes.
void BM_TextureMemcpy1080p(benchmark::State& state) {
    std::vector<uint8_t> source(static_cast<size_t>(kTextureBenchBytes), 0x5A), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * kTextureBenchBytes);
}
BENCHMARK(BM_TextureMemcpy1080p)->Unit(benchmark::kMillisecond);

}  // namespace

// A scene letting go of N textures at once, collected by the next frame:
// the time per texture holds as N grows (the collection walks the entries
// once, not once for each texture let go). The textures hold no device
// objects, so the figure is the registry's own work.
void BM_TexturesLetGoCollected(benchmark::State& state) {
    CTextureBenchScene scene;
    if (!scene.ready) {
        state.SkipWithError("no device");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<ITexture*> textures(count);
    for (auto _ : state) {
        for (ITexture*& texture : textures) texture = scene.engine->CreateTexture();
        for (ITexture* texture : textures) texture->Release();
        scene.engine->CollectGarbage();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_TexturesLetGoCollected)->Arg(1024)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
