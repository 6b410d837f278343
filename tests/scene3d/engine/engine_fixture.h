// The 3D engine object over the real modules: a headless graphics engine, a
// virtual clock, the model engine, a parts engine's plug-in manager that
// records what it is asked, and a 3D archive written by our writers with a
// skinned model (three bones, a walk motion and its definition), a static
// model with a collision mesh, a billboard's frames and a light file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/draw_plugins.h"
#include "foundation/main_system.h"
#include "graphics/graph_engine.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/engine/app.h"
#include "scene3d/scene/plugin_scene.h"

namespace scene3dtest {

class CVirtualClock final : public ITimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 1000;
};

// Stands for the parts engine's manager: parts 0 to 9 are 3D layer parts.
class CFakePluginManager final : public IDrawD3DPluginManager {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool BindDrawPlugin(int32_t number, IGraphPlugin* plugin) override;
    bool UnbindDrawPlugin(int32_t number) override;
    bool RemoveDrawPlugin(IGraphPlugin* plugin) override;

    IGraphPlugin* bound[10] = {};
    std::vector<std::string> calls;
};

class CFakeSupplier final : public IComponentSupplier {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    IMainSystem* GetMainSystem() override { return mainsystem::GetMainSystem(); }
    void* CreateComponent(const GUID& id) override;

    CFakePluginManager manager;
    bool offerModelEngine = true;
};

class CDebugModeOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return on; }
    bool on = true;
};

// A renderer that counts what the scene asks of it.
struct SRendererLog {
    int made = 0;
    int builds = 0;
    int draws = 0;
    int fullFrames = 0;
    bool failDraw = false;
    bool failInit = false;
};
SRendererLog& RendererLog();
std::unique_ptr<varrowengine::ISceneRenderer> MakeCountingRenderer();

class EngineFixture : public ResourceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The hero, the static ground, the billboard fx\spark with two frames,
    // the light file light\sun.litp and the effect fx\smoke's sound.
    void WriteWorld();
    // CreateVarrowEngine and the first plug-in.
    int32_t StartEngine();
    varrowengine::CApp& App() { return *varrowengine::GetApp(); }
    varrowengine::CPluginScene& Scene(int32_t plugin) { return App().GetPlugin(plugin)->GetScene(); }
    varrowengine::CResourceManager& Manager() { return *App().GetResourceManager(); }
    varrowengine::CGameTextureCache& Textures() { return *App().GetTextureCache(); }

    CVirtualClock clock;
    CFakeSupplier supplier;
    CDebugModeOn debugMode;
    platform::WindowHandle hwnd = nullptr;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> graphEngine;
};

}  // namespace scene3dtest
