// The renderer's post effects over the render targets: the view-sized depth
// map (soft fog edge, depth of field, ambient occlusion read it), the depth
// of field (the frame drawn off screen, blurred, and mixed by depth into the
// viewport) and the ambient occlusion (worked out from the depth map,
// blurred and laid over the frame in a colour).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene3d/render/render_targets.h"

namespace varrowengine {

// The settings the post effects follow, as the renderer has them each frame.
struct SPostEffectSwitches {
    int32_t level = 1;                  // the renderer's level of the frame
    int32_t softFogEdge = 0;            // render-settings int 6
    int32_t depthOfField = 0;           // render-settings key 2
    int32_t ambientOcclusion = 0;       // render-settings int 7
};

// The depth map is needed for any effect that reads it, above level 1, on a
// device that can draw one.
bool IsDepthMapNeeded(const SPostEffectSwitches& switches, IGraphEngine* device);
// Made (format 2, no multisampling, extra 1) when needed and missing or of
// another size than the viewport, released when not needed.
bool UpdateDepthMap(CRenderTargetSlot& depthMap, bool needed, int32_t width, int32_t height, IGraphEngine* device);

bool IsDepthOfFieldNeeded(const SPostEffectSwitches& switches, IGraphEngine* device);
// The off-screen colour target of the depth-of-field path: format 1 at the
// device's multisampling level where it takes it (else 0), made again when
// missing or when the level or the size changed; released when not needed.
bool UpdateDepthOfFieldTarget(CRenderTargetSlot& target, bool needed, int32_t width, int32_t height,
                              IGraphEngine* device);

// What the targets of the effects asked for make at a viewport's size: the
// depth of field's frame (multisampled as UpdateDepthOfFieldTarget makes it)
// and its blur's two, the depth map, and the occlusion's target and its
// blur's two.
int64_t PostEffectTargetBytes(bool depthOfField, bool depthMap, bool occlusion, int32_t width, int32_t height,
                              IGraphEngine* device);

class CDepthOfField {
public:
    // Made for the viewport size when needed (blur: format 1, 11 taps, "w"),
    // released when not; the quads are refilled after a device loss.
    bool Update(bool needed, int32_t width, int32_t height, IGraphEngine* device);
    void Release();
    bool IsCreated() const { return m_quad.IsCreated(); }
    // Mixes the off-screen frame into the current target: BlurFrame, then
    // MixByDepth.
    bool Composite(IGraphEngine* device, CRenderTargetSlot& frame, CRenderTargetSlot& depthMap, float farClip,
                   float focus1, float focus2, float focus3);
    // The frame blurred at its own size.
    bool BlurFrame(IGraphEngine* device, CRenderTargetSlot& frame);
    // The sharp frame (stage 0), the blurred one (stage 1) and the depth map
    // (stage 2) through the depth-of-field shader into the current target.
    bool MixByDepth(IGraphEngine* device, CRenderTargetSlot& frame, CRenderTargetSlot& depthMap, float farClip,
                    float focus1, float focus2, float focus3);

    CBlurBuffer& Blur() { return m_blur; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    CBlurBuffer m_blur;
    CScreenQuad m_quad;
};

// The projection the occlusion is worked out for.
struct SOcclusionProjection {
    int32_t width = 0;
    int32_t height = 0;
    float fieldOfView = 0.0f;  // horizontal, degrees
    float nearClip = 0.0f;
    float farClip = 0.0f;
};

class CAmbientOcclusion {
public:
    // The colour the occlusion is laid over in: list entries 0 to 2 x 255
    // (truncated, 0 for a missing entry) at full alpha; all white in the
    // occlusion-only debug view.
    static uint32_t CompositeColour(const float* list, size_t count, bool occlusionOnly);

    // Made again when the viewport rectangle changed (quad, target of format
    // 1, blur of format 1 with 3 taps and "w"); released when not needed.
    bool Update(bool needed, int32_t x, int32_t y, int32_t width, int32_t height, IGraphEngine* device);
    void Release();
    bool IsCreated() const { return m_quad.IsCreated(); }
    // RenderOcclusion, then the target blurred at the depth map's size.
    bool Render(IGraphEngine* device, CRenderTargetSlot& depthMap, const SOcclusionProjection& projection,
                const float* list, size_t count);
    // The occlusion of the depth map into the target; list entries 3 to 8
    // are the shader's six values.
    bool RenderOcclusion(IGraphEngine* device, CRenderTargetSlot& depthMap, const SOcclusionProjection& projection,
                         const float* list, size_t count);
    // The blurred occlusion laid over the frame with its top left at (x, y)
    // of the target drawn into: the viewport's place on the screen, or
    // (0, 0) in a target of the viewport's size. Alpha blended in its
    // colour, or in white with blend mode 6 in the occlusion-only debug view.
    bool Composite(IGraphEngine* device, int32_t x, int32_t y, const float* list, size_t count, bool occlusionOnly);

    CRenderTargetSlot& Target() { return m_target; }
    CBlurBuffer& Blur() { return m_blur; }

private:
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    CScreenQuad m_quad;
    CRenderTargetSlot m_target;
    CBlurBuffer m_blur;
};

}  // namespace varrowengine
