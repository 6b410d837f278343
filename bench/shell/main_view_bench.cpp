// The main view's scaled frame: a 1280 x 720 picture drawn off screen and
// scaled into a 1920 x 1080 client, bicubic and linear, under the headless
// device (llvmpipe), the pacing left out so that the frame's own cost shows.
#include <benchmark/benchmark.h>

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
            state.SetLabel(mode == mainwindow::kScalingBicubic
                               ? (view.GetLinearFallbacks() == 0 ? "bicubic" : "bicubic fell back to linear")
                               : "linear");
        }
        view.ReleaseEngine();
    }
    platform::DestroyWindow(window);
    platform::clock::SetVirtual(false);
}
BENCHMARK(BM_MainViewScaledFrame)->Arg(mainwindow::kScalingBicubic)->Arg(mainwindow::kScalingLinear)
    ->Unit(benchmark::kMillisecond);

}  // namespace
