// A flat of 200 picture layers in its own perspective on the headless
// graphics engine at 1280 x 720 (llvmpipe): each layer a 128 x 128 picture
// with alpha, turned about its vertical axis, so that it covers about
// 128 x 128 screen pixels as a trapezoid. BM_FlatPerspectiveLayers200 hands
// the flat's pictures to the sprite engine and draws its frame (goal: at
// most 1.25 times the reference); BM_FlatPerspectiveLayers200Quads, the
// reference, draws the same 200 pictures at the same corners as quads
// straight through the graphics engine (one vertex buffer, each quad's
// texture and sprite program set before its draw). Each frame is read
// back, so the device has finished it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"
#include "parts/core/draw_state.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_timeline.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"

#include "sprite_bench_screen.h"

namespace {

constexpr int32_t kLayersBenchWidth = 1280;
constexpr int32_t kLayersBenchHeight = 720;
constexpr int kLayersBenchCount = 200;

class CLayersBenchModules {
public:
    CLayersBenchModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(kLayersBenchWidth, kLayersBenchHeight); };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(kLayersBenchWidth, kLayersBenchHeight);
    }
    ~CLayersBenchModules() {
        partsengine::ClearPartsEngineHost();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CLayersBenchModules(const CLayersBenchModules&) = delete;
    CLayersBenchModules& operator=(const CLayersBenchModules&) = delete;
};

// Four pictures with alpha taking turns over the layers, spread over the
// view, each turned by 20 to 50 degrees about its vertical axis.
std::shared_ptr<partsengine::CFlatData> LayersBenchFlat() {
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 60;
    w.Header().viewWidth = kLayersBenchWidth;
    w.Header().viewHeight = kLayersBenchHeight;
    w.Header().cameraDistance = 10.0f;
    w.Header().viewWidthMetres = 12.8f;
    w.AddHeader();
    flattools::STimeLineSpec main;
    for (int l = 0; l < kLayersBenchCount; ++l) {
        flattools::SLayerSpec layer;
        layer.name = "layer" + std::to_string(l);
        layer.resourceName = "picture" + std::to_string(l % 4);
        layer.frameCount = 1;
        flattools::SKeySpec key;
        key.x = float(64 + (l * 97) % 1100);
        key.y = float(64 + (l * 53) % 560);
        key.rotateY = float(20 + (l * 7) % 30);
        key.originX = 64;
        key.originY = 64;
        layer.frames.push_back({key});
        main.layers.push_back(layer);
    }
    w.AddTimeLine(main);
    std::vector<flattools::SLibraryEntrySpec> library;
    for (int p = 0; p < 4; ++p) {
        cgtools::SPixels pixels = cgtools::MakePattern(128, 128, uint32_t(p + 1));
        // Alpha that varies over the picture, never all opaque.
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 128; ++x) pixels.At(x, y)[3] = uint8_t(96 + (x + y) % 160);
        const std::vector<uint8_t> png = cgtools::WritePNG(pixels);
        library.push_back({"picture" + std::to_string(p), flattools::kEntryCG,
                           w.CGPayload(std::string(png.begin(), png.end())), {}, {}});
    }
    w.AddLibrary(library);
    std::string file = w.Build();
    auto flat = std::make_shared<partsengine::CFlatData>();
    return partsengine::ReadFlatFile(*flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size())) ? flat
                                                                                                            : nullptr;
}

// The sprite engine drawing to the device itself, over the flat shown on its
// frame 0.
class CLayersBenchScene {
public:
    CLayersBenchScene()
        : screen("FlatLayersBenchWindow", kLayersBenchWidth, kLayersBenchHeight, false),
          m_flat(LayersBenchFlat()),
          m_root(nullptr, nullptr, nullptr, &m_pairs) {
        if (!screen.Ready() || !m_flat || !m_root.SetData(m_flat, m_flat->TimeLine)) return;
        m_root.Advance(false, m_state, true);
        m_ready = true;
    }
    bool Ready() const { return m_ready; }
    void Submit() { m_root.SubmitPictures(); }
    bool Finish() {
        return screen.engine->GetDevice()->ReadBack(screen.engine->Device().SwapChain()->GetBuffer(), m_pixels);
    }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

    CLayersBenchModules modules;
    CSpriteBenchScreen screen;

private:
    std::shared_ptr<partsengine::CFlatData> m_flat;
    partsengine::CFlatNamePairTable m_pairs{nullptr};
    partsengine::CFlatTimeLineInstance m_root;
    partsengine::SDrawState m_state;
    std::vector<uint8_t> m_pixels;
    bool m_ready = false;
};

void BM_FlatPerspectiveLayers200(benchmark::State& state) {
    CLayersBenchScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no headless device or no flat");
        return;
    }
    for (auto _ : state) {
        scene.Submit();
        if (!scene.screen.PrepareAndDraw() || !scene.Finish()) state.SkipWithError("frame failed");
    }
    state.counters["layers"] = kLayersBenchCount;
    state.counters["goal_ratio"] = 1.25;
}
BENCHMARK(BM_FlatPerspectiveLayers200)->Unit(benchmark::kMillisecond);

// The reference: the pictures of the list the flat hands over, in its order,
// as quads of the sprite program's vertices at the same corners.
void BM_FlatPerspectiveLayers200Quads(benchmark::State& state) {
    CLayersBenchScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no headless device or no flat");
        return;
    }
    scene.Submit();
    dalvet::CSpriteEngine& sprites = *dalvet::GetSpriteEngine();
    const std::vector<std::shared_ptr<dalvet::CSprite>> list = sprites.Renderer()->CurrentList().Sprites();
    sprites.ClearDrawList();
    graphengined3d11::CGraphEngine& engine = *scene.screen.engine;
    // The sprite engine's frame, to hold the quads' frame against.
    scene.Submit();
    if (!scene.screen.PrepareAndDraw() || !scene.Finish()) {
        state.SkipWithError("frame failed");
        return;
    }
    const std::vector<uint8_t> expected = scene.Pixels();
    // Pixels the pictures cover (the target is cleared to black).
    size_t lit = 0;
    for (size_t i = 0; i + 4 <= expected.size(); i += 4) lit += (expected[i] | expected[i + 1] | expected[i + 2]) != 0;
    if (lit < size_t(kLayersBenchWidth) * kLayersBenchHeight / 4) {
        state.SkipWithError("the flat's frame shows too little");
        return;
    }
    // Corners to the device's clip space as the sprite list writes them for
    // a list covering the view.
    std::vector<dalvet::SSpriteVertex> vertices;
    std::vector<common::CInterfacePtr<ITexture>> textures;
    std::vector<bool> alphas;
    static constexpr int kCornerOrder[dalvet::kVerticesPerSprite] = {0, 1, 2, 2, 1, 3};
    static constexpr float kU[4] = {0, 1, 0, 1}, kV[4] = {0, 0, 1, 1};
    for (const std::shared_ptr<dalvet::CSprite>& sprite : list) {
        if (!sprite->Surface()) continue;
        textures.emplace_back(engine.GetCachedTexture(sprite->Surface(), false));
        alphas.push_back(sprite->Surface()->HasAlpha());
        for (const int k : kCornerOrder) {
            const Vector4& c = sprite->Corner(k);
            vertices.push_back({c.x - c.w, c.y + c.w, c.z, kU[k], kV[k], c.w, 0.0f});
        }
    }
    common::CInterfacePtr<IVertexBuffer> buffer(engine.CreateVertexBuffer());
    if (textures.size() != size_t(kLayersBenchCount) || !buffer.IsValid() ||
        !buffer->CreateStatic(int32_t(vertices.size()), dalvet::kSpriteVertexCodes, 3, vertices.data())) {
        state.SkipWithError("no quads");
        return;
    }
    const auto frame = [&] {
        bool ok = engine.Clear(0, 1.0f) && buffer->Bind();
        for (size_t i = 0; ok && i < textures.size(); ++i)
            ok = textures[i].IsValid() && textures[i]->SetToStage(0, 1, 0, true) &&
                 engine.SetupSpriteShader(1, true, 0, alphas[i], 0xFFFFFFFFu, 0, false, false, false, 0, 0, 0, 0, 0, 0,
                                          0, false, 0, 0, 0, 0, 0, 0) &&
                 buffer->DrawTriangles(int32_t(i) * dalvet::kVerticesPerSprite, 2);
        return ok && scene.Finish();
    };
    // The same picture, but for rounding at the edges.
    if (!frame() || scene.Pixels().size() != expected.size()) {
        state.SkipWithError("frame failed");
        return;
    }
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += std::abs(int(expected[i]) - int(scene.Pixels()[i])) > 2;
    if (differing * 100 > expected.size()) {
        state.SkipWithError("the quads' frame is not the sprite engine's");
        return;
    }
    for (auto _ : state)
        if (!frame()) state.SkipWithError("frame failed");
    state.counters["differing_bytes"] = double(differing);
    state.counters["lit_pixels"] = double(lit);
    state.counters["layers"] = double(textures.size());
}
BENCHMARK(BM_FlatPerspectiveLayers200Quads)->Unit(benchmark::kMillisecond);

}  // namespace
