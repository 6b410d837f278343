// The sprite renderer under llvmpipe (headless): preparing and batching
// 10,000 small sprites a frame (textures up to date, vertices written into
// one buffer, runs of equal state drawn), once with the device drawing them
// and once with the draws and the clear counted instead (the renderer's own
// share, the part a hardware device does not take over), beside a memcpy of
// the same vertex bytes; and a full 1280x720 frame of 8 full-screen
// alpha-blended sprites waited for by reading it back, beside a clear and
// read-back of the same frame (the floor every frame pays). The engine's
// frame function over the same 10,000 sprites runs with and without the
// snapshot copy of the list that transitions start from, and over growing
// lists of sprites drawn through one mask, whose changes the snapshot copies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cg/sprites/draw_list.h"
#include "cg/sprites/sprite_engine.h"
#include "draw_recording_engine.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "platform/window/window.h"

namespace {

class CSpriteBenchScene {
public:
    CSpriteBenchScene(int32_t width, int32_t height) : m_width(width), m_height(height) {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "SpriteEngineBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, width, height,
                                            nullptr, nullptr, nullptr, nullptr);
        surfacefactory::CreateSurfaceFactory();
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, width, height);
        if (!engine->Create() || !engine->BeginScene()) return;
        m_ready = renderer.CreateTransition();
    }
    ~CSpriteBenchScene() {
        renderer.Clear();
        m_surfaces.clear();
        engine.reset();
        surfacefactory::DestroySurfaceFactory();
        if (m_window) platform::DestroyWindow(m_window);
    }
    bool Ready() const { return m_ready; }

    ISurface* Picture(int32_t width, int32_t height, uint8_t shade, uint8_t alpha) {
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t pixel[4] = {shade, static_cast<uint8_t>(x), static_cast<uint8_t>(y), alpha};
                std::memcpy(row + x * 4, pixel, 4);
            }
        }
        m_surfaces.push_back(surface);
        return surface.Get();
    }

    // A sprite over pixels [left, right) x [top, bottom) showing the whole surface.
    void Add(ISurface* surface, float left, float top, float right, float bottom, int32_t alpha) {
        auto sprite = std::make_shared<dalvet::CSprite>();
        sprite->SetSurface(surface);
        const float hx = static_cast<float>(m_width) * 0.5f, hy = static_cast<float>(m_height) * 0.5f;
        const Vector4 corners[4] = {{left / hx, -top / hy, 0, 1},
                                    {right / hx, -top / hy, 0, 1},
                                    {left / hx, -bottom / hy, 0, 1},
                                    {right / hx, -bottom / hy, 0, 1}};
        const auto sw = static_cast<float>(surface->GetWidth()), sh = static_cast<float>(surface->GetHeight());
        const float uv[8] = {0, 0, sw, 0, 0, sh, sw, sh};
        sprite->SetProjection(corners, corners, uv, common::CSize(m_width, m_height));
        sprite->SetAlpha(alpha);
        renderer.CurrentList().Sprites().push_back(std::move(sprite));
    }

    bool Frame() { return FrameThrough(engine.get()); }
    // The renderer keeps the buffers it made through the first engine it
    // was given: one scene, one engine.
    bool FrameThrough(IGraphEngine* through) {
        return renderer.Prepare(through, common::CRect(0, 0, m_width, m_height)) && renderer.Draw(through);
    }
    void Finish() { engine->GetDevice()->ReadBack(engine->Device().SwapChain()->GetBuffer(), m_pixels); }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    dalvet::CSpriteRenderer renderer;

private:
    int32_t m_width, m_height;
    platform::WindowHandle m_window = nullptr;
    std::vector<common::CInterfacePtr<ISurface>> m_surfaces;
    std::vector<uint8_t> m_pixels;
    bool m_ready = false;
};

constexpr int kBatchBenchSprites = 10000;

// 10,000 one-pixel sprites of four pictures in runs of 25 equal neighbours:
// 400 draws a frame. Scattered: the sprites lie in memory in another order
// than they are drawn in, as a game's do that made them over time and
// draws them by depth; otherwise one after the other.
bool FillBatchScene(CSpriteBenchScene& scene, benchmark::State& state, bool scattered = false) {
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return false;
    }
    ISurface* pictures[4];
    for (int i = 0; i < 4; ++i) pictures[i] = scene.Picture(8, 8, static_cast<uint8_t>(60 * i), 255);
    for (int i = 0; i < kBatchBenchSprites; ++i) {
        const auto x = static_cast<float>(i % 1280), y = static_cast<float>(i / 1280);
        scene.Add(pictures[(i / 25) % 4], x, y, x + 1, y + 1, 255);
    }
    if (scattered) {
        // The sprites are dealt out anew and each list place keeps its look
        // (surface and corners), so that runs and vertices stay as they were.
        auto& sprites = scene.renderer.CurrentList().Sprites();
        struct SLook {
            ISurface* surface;
            Vector4 corners[4];
            float uv[8];
        };
        std::vector<SLook> looks(sprites.size());
        for (size_t i = 0; i < sprites.size(); ++i) {
            looks[i].surface = sprites[i]->Surface();
            for (int k = 0; k < 4; ++k) looks[i].corners[k] = sprites[i]->Corner(k);
            for (int k = 0; k < 8; ++k) looks[i].uv[k] = sprites[i]->TexCoord(k);
        }
        std::shuffle(sprites.begin(), sprites.end(), std::mt19937(24));
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->SetSurface(looks[i].surface);
            sprites[i]->SetProjection(looks[i].corners, looks[i].corners, looks[i].uv, common::CSize(1280, 720));
        }
    }
    return true;
}

void BM_SpritePrepareAndBatch10k(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!FillBatchScene(scene, state)) return;
    for (auto _ : state) {
        if (!scene.Frame()) state.SkipWithError("frame failed");
    }
    scene.Finish();
    state.SetItemsProcessed(state.iterations() * kBatchBenchSprites);
}
BENCHMARK(BM_SpritePrepareAndBatch10k)->Unit(benchmark::kMillisecond);

// The same frames with the device's draws and clear counted, not made.
void BM_SpritePrepareAndBatch10kWithoutRasteriser(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!FillBatchScene(scene, state, state.range(0) != 0)) return;
    spritebench::CDrawRecordingEngine recorder(scene.engine.get());
    for (auto _ : state) {
        if (!scene.FrameThrough(&recorder)) state.SkipWithError("frame failed");
    }
    scene.renderer.Clear();
    const spritebench::SRecordedDraws& recorded = recorder.Recorded();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["draws_per_frame"] = static_cast<double>(recorded.draws) / frames;
    state.counters["triangles_per_frame"] = static_cast<double>(recorded.triangles) / frames;
    state.SetItemsProcessed(state.iterations() * kBatchBenchSprites);
}
BENCHMARK(BM_SpritePrepareAndBatch10kWithoutRasteriser)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(
    benchmark::kMillisecond);

class CSpriteBenchStillTimer final : public ITimer {
public:
    uint32_t GetTime() override { return 0; }
};

// The script's frame function over the 10,000 sprites, the draws counted as
// above: counting, preparing and, when the snapshot is kept, releasing the
// last frame's copies and copying every sprite of the list anew.
// A sprite engine drawing a 1280x720 view through the engine, on a clock
// that stands still.
class CBenchSpriteEngine {
public:
    explicit CBenchSpriteEngine(IGraphEngine* through) {
        dalvet::SSpriteEngineHost host;
        host.graphEngine = [through] { return through; };
        host.viewSize = [] { return common::CSize(1280, 720); };
        host.timer = &m_timer;
        m_ready = m_sprites.Init(std::move(host)) && m_sprites.Renderer();
    }
    bool Ready(benchmark::State& state) const {
        if (!m_ready) state.SkipWithError("no sprite engine");
        return m_ready;
    }
    dalvet::CSpriteEngine& Sprites() { return m_sprites; }

private:
    CSpriteBenchStillTimer m_timer;
    dalvet::CSpriteEngine m_sprites;
    bool m_ready = false;
};

void BM_SpriteFrameFunction10k(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!FillBatchScene(scene, state)) return;
    spritebench::CDrawRecordingEngine recorder(scene.engine.get());
    CBenchSpriteEngine engine(&recorder);
    if (!engine.Ready(state)) return;
    dalvet::CSpriteEngine& sprites = engine.Sprites();
    sprites.Renderer()->CurrentList().Sprites().swap(scene.renderer.CurrentList().Sprites());
    sprites.SetKeepSnapshot(state.range(0) != 0);
    for (auto _ : state) {
        if (!sprites.UpdateFrame()) state.SkipWithError("frame failed");
    }
    sprites.DetachAllPlugins();
    state.SetItemsProcessed(state.iterations() * kBatchBenchSprites);
}
BENCHMARK(BM_SpriteFrameFunction10k)->ArgName("snapshot")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: copying the 10,000 sprites' vertex bytes (6 x 28 each) from
// one place to another, the floor of writing them.
void BM_SpriteVertexBytesMemcpy10k(benchmark::State& state) {
    const size_t bytes = size_t{kBatchBenchSprites} * 6 * 28;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SpriteVertexBytesMemcpy10k)->Unit(benchmark::kMillisecond);

// 8 full-screen 1280x720 sprites at alpha 128, of two pictures in turn (8 draws).
void BM_SpriteFrame8FullScreenAlpha720p(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    ISurface* pictures[2] = {scene.Picture(1280, 720, 200, 255), scene.Picture(1280, 720, 40, 255)};
    for (int i = 0; i < 8; ++i) scene.Add(pictures[i % 2], 0, 0, 1280, 720, 128);
    for (auto _ : state) {
        if (!scene.Frame()) state.SkipWithError("frame failed");
        scene.Finish();
    }
}
BENCHMARK(BM_SpriteFrame8FullScreenAlpha720p)->Unit(benchmark::kMillisecond);

// A frame of n opaque full-screen 1280x720 sprites of one picture: what a
// frame costs for each screen's worth of pixels its sprites cover.
void BM_SpriteFrameOfFullScreenSpritesGrowth(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    ISurface* picture = scene.Picture(1280, 720, 200, 255);
    for (int64_t i = 0; i < state.range(0); ++i) scene.Add(picture, 0, 0, 1280, 720, 255);
    for (auto _ : state) {
        if (!scene.Frame()) state.SkipWithError("frame failed");
        scene.Finish();
    }
}
BENCHMARK(BM_SpriteFrameOfFullScreenSpritesGrowth)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

// The floor: an empty list still clears the frame, which is read back.
void BM_SpriteFrameEmpty720p(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    for (auto _ : state) {
        if (!scene.Frame()) state.SkipWithError("frame failed");
        scene.Finish();
    }
}
BENCHMARK(BM_SpriteFrameEmpty720p)->Unit(benchmark::kMillisecond);

// The snapshot's copies under an alpha clipper: n sprites drawn through one
// mask (the clipper's sprite, drawn too), a frame held, then the mask
// changes or every sprite through it does, after the list was let go or
// while it is still the current one, as a clipper over a flat's layers or
// a saved state's parts moves, or they do. Each row is a frame: the
// preparation, the holding and the copies.
void BM_SpriteSnapshotUnderAMaskGrowth(benchmark::State& state) {
    CSpriteBenchScene scene(1280, 720);
    if (!scene.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    spritebench::CDrawRecordingEngine recorder(scene.engine.get());
    CBenchSpriteEngine engine(&recorder);
    if (!engine.Ready(state)) return;
    dalvet::CSpriteEngine& sprites = engine.Sprites();
    const auto count = static_cast<size_t>(state.range(0));
    const bool eachSprite = state.range(1) != 0;
    const bool whileCurrent = state.range(2) != 0;
    ISurface* picture = scene.Picture(8, 8, 90, 255);
    scene.Add(picture, 0, 0, 64, 64, 255);
    for (size_t i = 0; i < count; ++i) {
        const auto x = static_cast<float>(i % 1280), y = static_cast<float>(i / 1280 % 720);
        scene.Add(picture, x, y, x + 1, y + 1, 255);
    }
    std::vector<std::shared_ptr<dalvet::CSprite>> list;
    list.swap(scene.renderer.CurrentList().Sprites());
    const std::shared_ptr<dalvet::CSprite> mask = list.front();
    for (size_t i = 1; i < list.size(); ++i) list[i]->SetMaskSprite(mask);
    int32_t alpha = 255;
    for (auto _ : state) {
        sprites.ClearDrawList();
        for (const auto& sprite : list) sprites.DrawSprite(sprite);
        if (!sprites.UpdateFrame()) state.SkipWithError("frame failed");
        if (!whileCurrent) sprites.ClearDrawList();
        // Every frame changes what it shows.
        alpha = alpha == 255 ? 254 : 255;
        if (eachSprite) {
            for (size_t i = 1; i < list.size(); ++i) list[i]->SetAlpha(alpha);
        } else {
            mask->SetAlpha(alpha);
        }
    }
    sprites.DetachAllPlugins();
}
BENCHMARK(BM_SpriteSnapshotUnderAMaskGrowth)
    ->ArgNames({"sprites", "each", "current"})
    ->ArgsProduct({{1024, 4096, 16384, 65536}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
