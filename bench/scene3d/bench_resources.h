// The resource side a 3D bench starts from: the surface factory, the graph
// and a resource manager opened on "bench" (with an archive of pictures
// where the bench gives one) whose meshes bind to surface textures, with
// its game-texture cache.
#pragma once

#include <memory>
#include <string>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/draw/mesh_binding.h"
#include "scene3d/render/surface_texture.h"

struct SBenchResources {
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;
    varrowengine::CSurfaceTextureCache surfaces;
    varrowengine::CMeshBindingFactory bindings{surfaces};

    // After the graph engine, where a bench draws with one. Over an archive
    // the models' pictures are read from it and decoded.
    void OpenResources(IQPKFile* archive = nullptr) {
        surfacefactory::CreateSurfaceFactory();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        common::CInterfacePtr<IDecodeCG2> decoder;
        if (archive && decodecg::CreateDecodeCG()) decoder = decodecg::GetDecodeCG();
        manager = std::make_unique<varrowengine::CResourceManager>(archive, factory.Get(), graph.Get(), decoder.Get(),
                                                                   false);
        manager->Open("bench");
        manager->SetMeshBindingFactory(&bindings);
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
    }
};

// A model from its POL image into the manager's poly-data cache under the
// name (built once: a second call finds it there), as a game's first load
// would leave it; empty when it does not build.
inline common::CInterfacePtr<varrowengine::CPolyData> CacheBenchModel(const std::string& name,
                                                                      const std::string& image,
                                                                      varrowengine::CResourceManager& manager,
                                                                      varrowengine::CGameTextureCache& textures,
                                                                      ISurfaceFactory* factory, IGraph* graph) {
    auto& cache = manager.GetPolyDataCache();
    return cache.GetOrLoad(name, [&] {
        common::CInterfacePtr<varrowengine::CPolyData> data(new varrowengine::CPolyData(name, &cache));
        if (!data->Build(image.data(), image.size(), nullptr, name + "\\model.pol", textures, manager, factory,
                         graph, true))
            data.Reset();
        return data;
    });
}
