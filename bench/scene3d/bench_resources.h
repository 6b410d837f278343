// The resource side a 3D bench starts from: the surface factory, the graph
// and a resource manager opened on "bench" whose meshes bind to surface
// textures, with its game-texture cache.
#pragma once

#include <memory>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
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

    // After the graph engine, where a bench draws with one.
    void OpenResources() {
        surfacefactory::CreateSurfaceFactory();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, factory.Get(), graph.Get(), nullptr, false);
        manager->Open("bench");
        manager->SetMeshBindingFactory(&bindings);
        textures = std::make_unique<varrowengine::CGameTextureCache>(*manager);
    }
};
