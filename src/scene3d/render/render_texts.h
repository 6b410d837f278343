// The 3D renderer's messages, in the game's code page: converted once from
// the UTF-8 sources.
#pragma once

#include <cstdint>
#include <string>

namespace varrowengine {

enum class ERenderText {
    RenderTargetCreateFailed,
    // Shown after RenderTargetCreateFailed when a blur target is refused.
    BlurTargetCreateFailed,
    ShadowBufferCreateFailed,
    ShadowDebugSpriteCreateFailed,
    // Shown by the renderer when its shadow maps cannot be made or drawn.
    ShadowMapCreateFailed,
    ShadowMapRenderFailed,
    // The renderer's own steps.
    RendererInitFailed,
    ViewListFailed,
    ViewCameraBuildFailed,
    ViewEarlyBuildFailed,
    ViewBuildFailed,
    SurfaceTextureFailed,
    ZMapDrawFailed,
    EdgeDrawFailed,
    ViewportSwitchFailed,
    ViewportRestoreFailed,
    Count,
};

const std::string& RenderText(ERenderText id);

// The render targets a scene asked for (a viewport's or a shadow map's
// width x height, and their megabytes) past the limit of what the scenes
// hold together: the scene draws without them.
std::string RenderTargetLimitReached(int32_t limitMb, int32_t width, int32_t height, int32_t askedMb);

}  // namespace varrowengine
