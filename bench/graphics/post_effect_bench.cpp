// The 3D renderer's post effects under the headless device (llvmpipe), each
// beside a plain textured full-screen pass of the same size drawn in the
// same run: the two blur passes of a 1024 x 1024 map of two 16-bit float
// channels (the shadow map's blur: 5 binomial taps; goal at most 4 x the
// pass), the depth-of-field composite at 1280 x 720 (the mix of the sharp
// and blurred frames by depth; goal at most 2 x) and the ambient-occlusion
// pass at 1280 x 720 (24 depth samples a pixel; goal at most 6 x); the two
// effects also with their blurs, as the renderer runs them. Every frame ends with a 1 x 1 pass that reads the last
// target and is read back, so that the rasteriser has finished the frame
// without a full-size read-back in the time. The label names llvmpipe's
// rasteriser threads (LP_NUM_THREADS; 0 draws on the calling thread, unset
// uses one a processor).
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
#include "platform/window/window.h"
#include "scene3d/render/post_effects.h"

namespace {

using varrowengine::CRenderTargetSlot;
using varrowengine::CScreenQuad;

std::vector<uint32_t> PostEffectKeys() {
    using namespace graphengined3d11;
    std::vector<uint32_t> keys = {kKeyFamilyFilter};
    for (const char* file : {"ps_shadeoff5g.fx", "ps_shadeoff11w.fx", "ps_shadeoff3w.fx", "ps_dof.fx", "ps_ssao.fx"})
        keys.push_back(FilterShaderKey(file));
    return keys;
}

std::string ThreadLabel() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    return std::string("llvmpipe threads ") + (threads && *threads ? threads : "unset");
}

class CPostEffectBenchScene {
public:
    CPostEffectBenchScene(int32_t width, int32_t height, int32_t sourceFormat) : m_folder(PostEffectKeys()) {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "PostEffectBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 64, nullptr,
                                            nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, width, height);
        surfacefactory::CreateSurfaceFactory();
        if (!m_folder.Ready() || !engine->Create() || !engine->BeginScene()) return;
        IGraphEngine* device = engine.get();
        // A picture with detail everywhere, and a depth ramp.
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(width, height, 32));
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < width; ++x) {
                row[4 * x] = static_cast<uint8_t>(x * 5 + y * 3);
                row[4 * x + 1] = static_cast<uint8_t>(x * 3 + 40 + y / 4);
                row[4 * x + 2] = static_cast<uint8_t>(x / 5 + y);
                row[4 * x + 3] = 255;
            }
        }
        picture.Attach(engine->CreateTexture());
        if (!picture->Create(surface.Get(), false)) return;
        if (!quad.Create(0, 0, device, static_cast<float>(width), static_cast<float>(height)) ||
            !probeQuad.Create(0, 0, device, static_cast<float>(width), static_cast<float>(height)) ||
            !probe.Create(1, 1, 1, 0, 0, device) || !source.Create(width, height, sourceFormat, 0, 1, device) ||
            !output.Create(width, height, sourceFormat, 0, 0, device) || !depthMap.Create(width, height, 2, 0, 1, device))
            return;
        probeSurface.Attach(surfacefactory::GetSurfaceFactory()->CreateSurface(1, 1, 32));
        ready = Pass(picture.Get(), source) && Pass(picture.Get(), depthMap) && Finish(depthMap.Target());
    }
    ~CPostEffectBenchScene() {
        probeSurface.Reset();
        picture.Reset();
        quad.Release();
        probeQuad.Release();
        probe.Release();
        source.Release();
        output.Release();
        depthMap.Release();
        engine.reset();
        surfacefactory::DestroySurfaceFactory();
        if (m_window) platform::DestroyWindow(m_window);
    }

    // The reference: one textured full-screen pass into the target.
    bool Pass(ITexture* from, CRenderTargetSlot& into) {
        if (!into.Begin()) return false;
        const bool drawn = from->SetToStage(0, 1, 0, true) &&
                           engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu) && quad.Draw();
        return into.End() && drawn;
    }

    // One pixel that reads the last target, read back.
    bool Finish(ITexture* last) {
        if (!last || !probe.Begin()) return false;
        const bool drawn = last->SetToStage(0, 0, 0, true) &&
                           engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu) &&
                           probeQuad.Draw();
        return probe.End() && drawn && probe.Target()->ReadBack(probeSurface.Get());
    }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    common::CInterfacePtr<ITexture> picture;
    common::CInterfacePtr<ISurface> probeSurface;
    CScreenQuad quad, probeQuad;
    CRenderTargetSlot probe, source, output, depthMap;
    bool ready = false;

private:
    benchshaders::CBenchShaderFolder m_folder;
    platform::WindowHandle m_window = nullptr;
};

// Each iteration draws the reference pass and the effect, one after the
// other, and times both: the machine's load drifts alike for the two, so
// their ratio holds where the times alone wander. The benchmark's time is the
// effect's; the reference's time and the ratio are counters.
template <class F>
void RunPostEffect(benchmark::State& state, CPostEffectBenchScene& scene, F&& frame) {
    if (!scene.ready) {
        state.SkipWithError("no headless scene");
        return;
    }
    // One untimed round first: the programs are compiled on their first use.
    if (!scene.Pass(scene.source.Target(), scene.output) || !scene.Finish(scene.output.Target()) || !frame()) {
        state.SkipWithError("warm-up frame failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double effectSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!scene.Pass(scene.source.Target(), scene.output) || !scene.Finish(scene.output.Target())) {
            state.SkipWithError("reference pass failed");
            break;
        }
        const Clock::time_point middle = Clock::now();
        if (!frame()) {
            state.SkipWithError("frame failed");
            break;
        }
        const Clock::time_point end = Clock::now();
        const double effect = std::chrono::duration<double>(end - middle).count();
        referenceSeconds += std::chrono::duration<double>(middle - start).count();
        effectSeconds += effect;
        state.SetIterationTime(effect);
    }
    const double iterations = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["reference_ms"] = referenceSeconds * 1000.0 / iterations;
    state.counters["x_reference"] = referenceSeconds > 0.0 ? effectSeconds / referenceSeconds : 0.0;
    state.SetLabel(ThreadLabel());
}

void BM_BlurTwoPasses1024RG16F(benchmark::State& state) {
    CPostEffectBenchScene scene(1024, 1024, 3);
    varrowengine::CBlurBuffer blur;
    if (!blur.Create(3, 1024, 1024, 5, scene.engine.get(), true, false)) scene.ready = false;
    RunPostEffect(state, scene, [&] {
        return blur.Apply(scene.engine.get(), scene.source.Target(), 1024, 1024) &&
               scene.Finish(blur.TargetB().Target());
    });
}
BENCHMARK(BM_BlurTwoPasses1024RG16F)->Unit(benchmark::kMillisecond)->UseManualTime();

// The composite's own pass: the sharp and blurred frames and the depth map
// mixed into the output.
void BM_DepthOfFieldComposite720p(benchmark::State& state) {
    CPostEffectBenchScene scene(1280, 720, 1);
    varrowengine::CDepthOfField dof;
    if (!dof.Update(true, 1280, 720, scene.engine.get()) || !dof.BlurFrame(scene.engine.get(), scene.source))
        scene.ready = false;
    RunPostEffect(state, scene, [&] {
        if (!scene.output.Begin()) return false;
        const bool drawn =
            dof.MixByDepth(scene.engine.get(), scene.source, scene.depthMap, 100.0f, 20.0f, 2.8f, 50.0f);
        return scene.output.End() && drawn && scene.Finish(scene.output.Target());
    });
}
BENCHMARK(BM_DepthOfFieldComposite720p)->Unit(benchmark::kMillisecond)->UseManualTime();

// The whole step as the renderer runs it, its 11-tap blur of the frame
// included (for information).
void BM_DepthOfFieldWithItsBlur720p(benchmark::State& state) {
    CPostEffectBenchScene scene(1280, 720, 1);
    varrowengine::CDepthOfField dof;
    if (!dof.Update(true, 1280, 720, scene.engine.get())) scene.ready = false;
    RunPostEffect(state, scene, [&] {
        if (!dof.BlurFrame(scene.engine.get(), scene.source) || !scene.output.Begin()) return false;
        const bool drawn =
            dof.MixByDepth(scene.engine.get(), scene.source, scene.depthMap, 100.0f, 20.0f, 2.8f, 50.0f);
        return scene.output.End() && drawn && scene.Finish(scene.output.Target());
    });
}
BENCHMARK(BM_DepthOfFieldWithItsBlur720p)->Unit(benchmark::kMillisecond)->UseManualTime();

const float kOcclusionBenchList[9] = {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.5f, 3.0f, 1.0f, 4.0f};
const varrowengine::SOcclusionProjection kOcclusionBenchProjection{1280, 720, 60.0f, 1.0f, 100.0f};

// The occlusion pass: 24 depth samples a pixel.
void BM_AmbientOcclusionPass720p(benchmark::State& state) {
    CPostEffectBenchScene scene(1280, 720, 1);
    varrowengine::CAmbientOcclusion ao;
    if (!ao.Update(true, 0, 0, 1280, 720, scene.engine.get())) scene.ready = false;
    RunPostEffect(state, scene, [&] {
        return ao.RenderOcclusion(scene.engine.get(), scene.depthMap, kOcclusionBenchProjection, kOcclusionBenchList,
                                  9) &&
               scene.Finish(ao.Target().Target());
    });
}
BENCHMARK(BM_AmbientOcclusionPass720p)->Unit(benchmark::kMillisecond)->UseManualTime();

// With its 3-tap blur, as the renderer runs it (for information).
void BM_AmbientOcclusionWithItsBlur720p(benchmark::State& state) {
    CPostEffectBenchScene scene(1280, 720, 1);
    varrowengine::CAmbientOcclusion ao;
    if (!ao.Update(true, 0, 0, 1280, 720, scene.engine.get())) scene.ready = false;
    RunPostEffect(state, scene, [&] {
        return ao.Render(scene.engine.get(), scene.depthMap, kOcclusionBenchProjection, kOcclusionBenchList, 9) &&
               scene.Finish(ao.Blur().TargetB().Target());
    });
}
BENCHMARK(BM_AmbientOcclusionWithItsBlur720p)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
