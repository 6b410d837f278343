// The per-frame geometry of the parts engine: composing a component's draw
// state onto a copy of its parent's (goal: at most 60 ns without rotation,
// 150 ns with), and the projected-rectangle hit test (goal: 50 ns), beside
// one Matrix4::Multiply, of which a composition makes three.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "parts/core/draw_state.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"

namespace {

void SetUpBenchView() {
    partsengine::SPartsEngineHost host;
    host.viewSize = [] { return common::CSize(1280, 720); };
    partsengine::SetPartsEngineHost(host);
    partsengine::ResetGlobalProjection(1280, 720);
}

// A layer's state: the root's projection cached, moved off the origin.
partsengine::SDrawState BenchParentState() {
    SetUpBenchView();
    partsengine::SDrawState parent;
    partsengine::CProjection layer;
    layer.Setup(1280, 720, 0, 30.0f);
    parent.UpdateProjectionCache(layer);
    partsengine::SComposeValues root;
    root.x = 40.0f;
    root.y = 30.0f;
    partsengine::ComposeDrawState(parent, root);
    return parent;
}

void BM_MatrixMultiply(benchmark::State& state) {
    Matrix4 a, b, r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a.m[i][j] = float(i * 4 + j) * 0.25f;
            b.m[i][j] = float(j * 4 + i) * 0.5f;
        }
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        r.Multiply(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MatrixMultiply);

// The copy of the parent's state is part of every composition.
void ComposeLoop(benchmark::State& state, const partsengine::SComposeValues& values) {
    const partsengine::SDrawState parent = BenchParentState();
    for (auto _ : state) {
        partsengine::SDrawState child = parent;
        partsengine::ComposeDrawState(child, values);
        benchmark::DoNotOptimize(child.Transform.Matrix);
    }
}

void BM_ComposeDrawState(benchmark::State& state) {
    partsengine::SComposeValues values;
    values.x = 120.0f;
    values.y = 80.0f;
    values.originX = 16;
    values.originY = 8;
    values.originType = 5;
    values.alpha = 200;
    values.mulColorR = 128;
    values.addColorB = 20;
    ComposeLoop(state, values);
}
BENCHMARK(BM_ComposeDrawState);

void BM_ComposeDrawStateRotated(benchmark::State& state) {
    partsengine::SComposeValues values;
    values.x = 120.0f;
    values.y = 80.0f;
    values.originX = 16;
    values.originY = 8;
    values.scaleX = 1.5f;
    values.angleX = 10.0f;
    values.angleY = 20.0f;
    values.angleZ = 30.0f;
    values.alpha = 200;
    ComposeLoop(state, values);
}
BENCHMARK(BM_ComposeDrawStateRotated);

void BM_IsPointInProjectedRect(benchmark::State& state) {
    partsengine::SDrawState s = BenchParentState();
    partsengine::SComposeValues values;
    values.x = 300.0f;
    values.y = 200.0f;
    values.originType = 5;
    values.angleZ = 15.0f;
    partsengine::ComposeDrawState(s, values);
    int32_t x = 330;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(partsengine::IsPointInProjectedRect(x, 215, s, 200, 100));
    }
}
BENCHMARK(BM_IsPointInProjectedRect);

}  // namespace
