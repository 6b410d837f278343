// The main view's scaled frame: a 1280 x 720 picture drawn off screen and
// scaled into a 1920 x 1080 client, bicubic and linear, under the headless
// device (llvmpipe), the pacing left out so that the frame's own cost shows.
// The label names llvmpipe's rasteriser threads (LP_NUM_THREADS; 0 draws on
// the calling thread, unset uses one a processor). The reference is pixman's
// separable convolution scaling the same sizes on the processor with its
// own 4 x 4 tap cubic, on one and on two threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if TOVAR_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "graphics/graph_engine.h"
#include "platform/proc/clock.h"
#include "platform/window/window.h"
#include "shell/mainwindow/main_view.h"

namespace {

// Fills the picture; always asks to be drawn.
class CBenchFillPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CBenchFillPlugin(IGraphEngine* engine) : m_engine(engine) {}
    bool Prepare() override { return true; }
    bool Draw() override { return m_engine->ClearColor(0xFF336699); }
    bool Detach() override { return m_engine->RemovePlugin(this); }
    bool RequiresDrawing() override { return true; }

private:
    IGraphEngine* m_engine;
};

void BM_MainViewScaledFrame(benchmark::State& state) {
    platform::SelectWindowBackend(platform::WindowBackend::Headless);
    // The virtual clock makes the pacing's sleeps free.
    platform::clock::SetVirtual(true, 1000);
    platform::SWindowClass windowClass;
    windowClass.name = "MainViewBenchWindow";
    windowClass.procedure = &platform::DefWindowProc;
    if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
    platform::WindowHandle window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0,
                                                             1920, 1080, nullptr, nullptr, nullptr, nullptr);
    {
        // Outlives the view, which detaches it.
        common::CInterfacePtr<CBenchFillPlugin> plugin;
        mainwindow::CMainView view;
        view.SetViewSize({1280, 720});
        view.SetWindowSize({1920, 1080});
        IGraphEngine* engine = view.CreateEngine(window);
        if (!engine || !engine->Create()) {
            state.SkipWithError("no headless graphics device");
        } else {
            plugin.Attach(new CBenchFillPlugin(engine));
            engine->AddPlugin(plugin.Get());
            const int32_t mode = static_cast<int32_t>(state.range(0));
            for (auto _ : state) benchmark::DoNotOptimize(view.Draw(window, mode));
            const char* threads = std::getenv("LP_NUM_THREADS");
            const char* scaling = mode != mainwindow::kScalingBicubic ? "linear"
                                  : view.GetLinearFallbacks() == 0    ? "bicubic"
                                                                      : "bicubic fell back to linear";
            state.SetLabel(std::string(scaling) + ", llvmpipe threads " + (threads && *threads ? threads : "unset"));
        }
        view.ReleaseEngine();
    }
    platform::DestroyWindow(window);
    platform::clock::SetVirtual(false);
}
BENCHMARK(BM_MainViewScaledFrame)->Arg(mainwindow::kScalingBicubic)->Arg(mainwindow::kScalingLinear)
    ->Unit(benchmark::kMillisecond);

#if TOVAR_HAVE_PIXMAN
// 1280 x 720 to 1920 x 1080, each thread taking a band of the rows.
void BM_PixmanSeparableCubic1280x720To1920x1080(benchmark::State& state) {
    constexpr int kSourceWidth = 1280, kSourceHeight = 720, kTargetWidth = 1920, kTargetHeight = 1080;
    std::vector<uint32_t> source(size_t{kSourceWidth} * kSourceHeight), target(size_t{kTargetWidth} * kTargetHeight);
    for (size_t i = 0; i < source.size(); ++i) source[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8);
    pixman_image_t* from =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceWidth, kSourceHeight, source.data(), kSourceWidth * 4);
    pixman_image_t* to =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kTargetWidth, kTargetHeight, target.data(), kTargetWidth * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kSourceWidth) / kTargetWidth),
                                pixman_double_to_fixed(double(kSourceHeight) / kTargetHeight));
    pixman_image_set_transform(from, &scale);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    // Enlarging: the cubic alone, 4 taps a side, 16 phases.
    int values = 0;
    pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
        &values, pixman_fixed_1, pixman_fixed_1, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, 4, 4);
    pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, values);
    std::free(filter);
    const int threads = static_cast<int>(state.range(0));
    auto band = [&](int index) {
        const int top = kTargetHeight * index / threads, bottom = kTargetHeight * (index + 1) / threads;
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, top, 0, 0, 0, top, kTargetWidth, bottom - top);
    };
    for (auto _ : state) {
        std::vector<std::thread> helpers;
        for (int i = 1; i < threads; ++i) helpers.emplace_back(band, i);
        band(0);
        for (std::thread& helper : helpers) helper.join();
        benchmark::DoNotOptimize(target.data());
    }
    state.SetLabel(std::string("pixman ") + pixman_version_string() + ", " + std::to_string(threads) + " thread(s)");
    pixman_image_unref(from);
    pixman_image_unref(to);
}
BENCHMARK(BM_PixmanSeparableCubic1280x720To1920x1080)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
