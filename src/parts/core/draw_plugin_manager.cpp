#include "parts/core/draw_plugin_manager.h"

#include "graphics/graph_interfaces.h"
#include "parts/core/gui_engine.h"

namespace partsengine {

// The plug-in is held for the call: binding may release the reference the
// part held before.
bool CDrawD3DPluginManager::BindDrawPlugin(int32_t number, IGraphPlugin* plugin) {
    if (!m_engine) return false;
    const common::CInterfacePtr<IGraphPlugin> hold(plugin, common::kAddRef);
    return m_engine->BindDrawPlugin(number, plugin);
}

bool CDrawD3DPluginManager::UnbindDrawPlugin(int32_t number) {
    return m_engine && m_engine->UnbindDrawPlugin(number);
}

bool CDrawD3DPluginManager::RemoveDrawPlugin(IGraphPlugin* plugin) {
    if (!m_engine) return false;
    const common::CInterfacePtr<IGraphPlugin> hold(plugin, common::kAddRef);
    return m_engine->DetachDrawPluginEverywhere(plugin);
}

}  // namespace partsengine
