// The draw plug-in of one scene: what a 3D layer part's sprite holds and
// calls while the sprite engine builds (Prepare) and draws (Draw) its
// sprites, so that the scene appears at the sprite's place in the 2D order.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/scene/plugin_scene.h"

namespace varrowengine {

class CPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    CPlugin(ITimer* timer, IGraphEngine* graphics, CGameTextureCache* textures, CResourceManager* manager,
            thread::CWorkerThreadQueue* queue)
        : m_scene(timer, graphics, textures, manager, queue) {}

    // The view build; nothing while the scene does not draw.
    bool BuildView();
    bool Prepare() override { return BuildView(); }
    bool Draw() override { return m_scene.Draw(); }
    // A scene's plug-in is never one of the graphics engine's own.
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return false; }

    int32_t GetPartsNumber() const { return m_partsNumber; }
    void SetPartsNumber(int32_t number) { m_partsNumber = number; }
    CPluginScene& GetScene() { return m_scene; }

private:
    ~CPlugin() override = default;

    int32_t m_partsNumber = -1;
    CPluginScene m_scene;
};

}  // namespace varrowengine
