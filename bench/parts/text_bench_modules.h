// The process-wide modules the text benchmarks take: surfaces, the graph,
// the text-surface service over them (the system font) and a parts host of
// the bench's screen size.
#pragma once

#include <cstdint>

#include "cg/graph/graph.h"
#include "cg/text/text_surface_cache.h"
#include "graphics/surface_factory.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"

namespace benchparts {

inline constexpr int32_t kTextBenchWidth = 1280;
inline constexpr int32_t kTextBenchHeight = 720;

class CTextBenchModules {
public:
    CTextBenchModules() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        textsurface::CreateTextSurfaceManager();
        textsurface::GetTextSurfaceCache()->Bind(surfacefactory::GetSurfaceFactory(), graph::GetGraph());
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(kTextBenchWidth, kTextBenchHeight); };
        partsengine::SetPartsEngineHost(host);
        partsengine::ResetGlobalProjection(kTextBenchWidth, kTextBenchHeight);
    }
    ~CTextBenchModules() {
        partsengine::ClearPartsEngineHost();
        textsurface::DestroyTextSurfaceManager();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
    CTextBenchModules(const CTextBenchModules&) = delete;
    CTextBenchModules& operator=(const CTextBenchModules&) = delete;
};

}  // namespace benchparts
