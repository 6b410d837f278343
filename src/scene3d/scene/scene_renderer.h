// What a scene asks of its renderer. The renderer module registers its
// maker at start; until one is registered a scene draws nothing and its
// drawing modes only keep their number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class IGraphEngine;

namespace thread {
class CWorkerThreadQueue;
}

namespace varrowengine {

class CGameTextureCache;
class CPluginScene;
class CResourceManager;

class ISceneRenderer {
public:
    virtual ~ISceneRenderer() = default;
    // Reports its own failure.
    virtual bool Init(CPluginScene& scene, IGraphEngine* graphics) = 0;
    virtual void SetThreadLoading(bool on) = 0;
    virtual bool BuildViews(int32_t elapsed, thread::CWorkerThreadQueue* queue, CGameTextureCache& textures,
                            CResourceManager& manager) = 0;
    virtual bool Draw() = 0;
    // A view build is running, a component is not ready or the views do
    // not match the instance list.
    virtual bool IsLoading() = 0;
    virtual void ReleaseDevice() = 0;
    // The next frame draws everything anew.
    virtual void MarkFullFrame() = 0;
    // Draws the scene once off screen at the viewport's size and, for every
    // pixel, adds 1 to the entries of its blue, green and red bytes. A
    // renderer that cannot read its pictures back answers false.
    virtual bool RenderHistogram(std::array<uint32_t, 256>& counts) {
        static_cast<void>(counts);
        return false;
    }
};

using SceneRendererMaker = std::unique_ptr<ISceneRenderer> (*)();

void SetSceneRendererMaker(SceneRendererMaker maker);
SceneRendererMaker GetSceneRendererMaker();

}  // namespace varrowengine
