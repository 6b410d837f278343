// The engine's plug-in manager that the 3D engine binds its draw plug-ins to
// 3D layer parts through. It lives inside the engine and only forwards.
#pragma once

#include <cstdint>

#include "foundation/draw_plugins.h"

namespace partsengine {

class CGUIEngine;

class CDrawD3DPluginManager final : public IDrawD3DPluginManager {
public:
    explicit CDrawD3DPluginManager(CGUIEngine* engine = nullptr) : m_engine(engine) {}
    virtual ~CDrawD3DPluginManager() = default;
    CDrawD3DPluginManager(const CDrawD3DPluginManager&) = delete;
    CDrawD3DPluginManager& operator=(const CDrawD3DPluginManager&) = delete;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool BindDrawPlugin(int32_t number, IGraphPlugin* plugin) override;
    bool UnbindDrawPlugin(int32_t number) override;
    bool RemoveDrawPlugin(IGraphPlugin* plugin) override;

    // The engine clears it on its way out.
    void SetEngine(CGUIEngine* engine) { m_engine = engine; }

private:
    CGUIEngine* m_engine;
};

}  // namespace partsengine
