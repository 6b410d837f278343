/*
 * Builds a plain record from a surface's own measurements and hands pixel copies to the shared
 * graph.
 */
#include "cg/manager/cg_info.h"

#include "cg/graph/graph.h"

namespace cgmanager {

// A null surface gives an empty pointer, with no record made.
common::CInterfacePtr<ICGInfo> MakePlainInfo(ISurface* surface, const std::string& name) {
    if (!surface) return {};
    return common::CInterfacePtr<ICGInfo>(
        new CCGInfo(surface->GetWidth(), surface->GetHeight(), surface->GetBitsPerPixel(), name));
}

}  // namespace cgmanager

void GraphCopy(ISurface* destination, int32_t x, int32_t y, ISurface* source, int32_t sourceX, int32_t sourceY,
               int32_t width, int32_t height) {
    // The local pointer holds the graph until the copy returns.
    const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (graph.IsValid()) graph->CopyPixel(destination, x, y, source, sourceX, sourceY, width, height);
}
