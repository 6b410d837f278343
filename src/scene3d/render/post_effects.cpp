/*
 * Decides from the effect switches and the device's capabilities which off-screen targets are
 * needed, keeps them matched to the viewport, and draws the effects as quads over the whole view.
 * Depth of field blurs the frame and mixes the result back by depth. Occlusion is drawn from the
 * depth map into a target of its own, blurred, and then laid over the frame. The Update methods
 * make the quads and blur buffers, so they have to succeed before anything is drawn. The drawing
 * steps switch depth test and depth write off, and nothing here switches them on again.
 */
#include "scene3d/render/post_effects.h"

namespace varrowengine {

namespace {

constexpr int32_t kDepthMapFormat = 2;
constexpr int32_t kColourFormat = 1;
// The depth-map capability of the engine's numbered queries.
constexpr int32_t kDepthMapCapability = 2;

// A null list or an index past its end reads as 0, so a short list gives black colour channels and
// zero shader values instead of a read out of bounds.
float EffectListEntry(const float* list, size_t count, size_t index) {
    return list && index < count ? list[index] : 0.0f;
}

// A channel byte of a 0..1 list entry: times 255, truncated into 0..255.
uint32_t OcclusionColourByte(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated comparison so that NaN also ends up as 0; casting NaN or a value out of
    // range to an integer is undefined. An entry of 0.5 gives 127.5 and so 127.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

// The device's multisampling level where it takes it for a target, else 0.
int32_t DepthOfFieldMultisample(IGraphEngine* device) {
    // Both the target's creation and the byte count take the level from here, so the count follows
    // the target that is really made.
    const int32_t level = device->GetAntialiasLevel();
    return device->IsAntialiasLevelSupported(level) ? level : 0;
}

}  // namespace

bool IsDepthMapNeeded(const SPostEffectSwitches& switches, IGraphEngine* device) {
    if (!device || switches.level <= 1 || !device->IsRenderTargetTypeSupported(kDepthMapCapability)) return false;
    // Each switch counts only together with its own device capability, so a setting turned on for
    // an effect the device lacks does not cost a depth map.
    return (switches.softFogEdge > 0 && device->HasCapabilityC()) ||
           (switches.depthOfField > 0 && device->HasCapabilityD()) ||
           (switches.ambientOcclusion > 0 && device->HasCapabilityE());
}

bool UpdateDepthMap(CRenderTargetSlot& depthMap, bool needed, int32_t width, int32_t height, IGraphEngine* device) {
    if (!needed) {
        depthMap.Release();
        return true;
    }
    if (depthMap.IsCreated() && depthMap.Width() == width && depthMap.Height() == height) return true;
    // Create empties the slot first, so a failed change of size leaves no old map behind and the
    // next call tries again.
    return depthMap.Create(width, height, kDepthMapFormat, 0, 1, device);
}

bool IsDepthOfFieldNeeded(const SPostEffectSwitches& switches, IGraphEngine* device) {
    return device && switches.depthOfField > 0 && switches.level > 1 && device->HasCapabilityD();
}

bool UpdateDepthOfFieldTarget(CRenderTargetSlot& target, bool needed, int32_t width, int32_t height,
                              IGraphEngine* device) {
    // A missing device is treated like an effect that is switched off: the target goes and the
    // call succeeds.
    if (!needed || !device) {
        target.Release();
        return true;
    }
    const int32_t level = DepthOfFieldMultisample(device);
    // The slot remembers the level it was asked for, so a change of the antialiasing level alone
    // is enough to make the target again.
    if (target.IsCreated() && target.Multisample() == level && target.Width() == width && target.Height() == height)
        return true;
    return target.Create(width, height, kColourFormat, level, 1, device);
}

int64_t PostEffectTargetBytes(bool depthOfField, bool depthMap, bool occlusion, int32_t width, int32_t height,
                              IGraphEngine* device) {
    if (!device) return 0;
    // One single-sampled colour target. The blur's two targets are made without multisampling
    // whatever the frame uses, hence 2 here for depth of field and 3 for occlusion with its own
    // target.
    const int64_t colour = RenderTargetBytes(width, height, kColourFormat, 1);
    int64_t bytes = 0;
    if (depthOfField)
        bytes += RenderTargetBytes(width, height, kColourFormat,
                                   RenderTargetSamples(DepthOfFieldMultisample(device))) +
                 2 * colour;
    if (depthMap) bytes += RenderTargetBytes(width, height, kDepthMapFormat, 1);
    if (occlusion) bytes += 3 * colour;
    return bytes;
}

// ---------------------------------------------------------------- depth of field

bool CDepthOfField::Update(bool needed, int32_t width, int32_t height, IGraphEngine* device) {
    if (!needed) {
        Release();
        return true;
    }
    if (!IsCreated() || width != m_width || height != m_height) {
        Release();
        // The blur is made before the quad because IsCreated looks only at the quad. If either
        // step fails the quad is missing, and the next Update starts over.
        if (!m_blur.Create(kColourFormat, width, height, 11, device, false, true)) return false;
        if (!m_quad.Create(0, 0, device, static_cast<float>(width), static_cast<float>(height))) return false;
        m_width = width;
        m_height = height;
    }
    // Runs on every call, also when nothing was remade, because a quad can lose its vertices while
    // its size stays the same.
    return m_blur.Quad().Refresh() && m_quad.Refresh();
}

void CDepthOfField::Release() {
    m_quad.Release();
    m_blur.Release();
    m_width = m_height = 0;
}

bool CDepthOfField::Composite(IGraphEngine* device, CRenderTargetSlot& frame, CRenderTargetSlot& depthMap,
                              float farClip, float focus1, float focus2, float focus3) {
    // The order matters: MixByDepth reads the blur's target B, which BlurFrame has to fill from
    // the same frame first.
    return BlurFrame(device, frame) && MixByDepth(device, frame, depthMap, farClip, focus1, focus2, focus3);
}

bool CDepthOfField::BlurFrame(IGraphEngine* device, CRenderTargetSlot& frame) {
    return device && frame.IsCreated() && m_blur.Apply(device, frame.Target(), frame.Width(), frame.Height());
}

bool CDepthOfField::MixByDepth(IGraphEngine* device, CRenderTargetSlot& frame, CRenderTargetSlot& depthMap,
                               float farClip, float focus1, float focus2, float focus3) {
    if (!device || !frame.IsCreated() || !depthMap.IsCreated()) return false;
    if (!device->SetDepthTest(false) || !device->SetDepthWrite(false) || !device->SetBlendMode(0)) return false;
    IRenderTexture* blurred = m_blur.TargetB().Target();
    if (!blurred || !frame.Target()->SetToStage(0, 0, 1, true) || !blurred->SetToStage(1, 1, 1, true) ||
        !depthMap.Target()->SetToStage(2, 0, 1, true))
        return false;
    // focus3 is scaled to thousandths on its way to the shader, so 250 arrives as 0.25; the other
    // distances go through unchanged.
    if (!device->SetupDepthOfFieldShader(farClip, focus1, focus2, focus3 * 0.001f, m_quad.Width(), m_quad.Height()))
        return false;
    return m_quad.Draw() && device->ClearShader();
}

// ---------------------------------------------------------------- ambient occlusion

uint32_t CAmbientOcclusion::CompositeColour(const float* list, size_t count, bool occlusionOnly) {
    if (occlusionOnly) return 0xFFFFFFFFu;
    // Packed as alpha, red, green, blue from the top byte down: the entries 1, 0.5 and 0 give
    // 0xFFFF7F00.
    return 0xFF000000u | OcclusionColourByte(EffectListEntry(list, count, 0)) << 16 | OcclusionColourByte(EffectListEntry(list, count, 1)) << 8 |
           OcclusionColourByte(EffectListEntry(list, count, 2));
}

bool CAmbientOcclusion::Update(bool needed, int32_t x, int32_t y, int32_t width, int32_t height,
                               IGraphEngine* device) {
    if (!needed) {
        Release();
        return true;
    }
    if (!IsCreated() || x != m_x || y != m_y || width != m_width || height != m_height) {
        Release();
        // The quad comes first here, so IsCreated would already be true if a later step failed.
        // The Release on failure clears it together with the stored rectangle.
        if (!m_quad.Create(0, 0, device, static_cast<float>(width), static_cast<float>(height)) ||
            !m_target.Create(width, height, kColourFormat, 0, 0, device) ||
            !m_blur.Create(kColourFormat, width, height, 3, device, false, true)) {
            Release();
            return false;
        }
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
    }
    return m_blur.Quad().Refresh() && m_quad.Refresh();
}

void CAmbientOcclusion::Release() {
    m_blur.Release();
    m_target.Release();
    m_quad.Release();
    m_x = m_y = m_width = m_height = 0;
}

bool CAmbientOcclusion::Render(IGraphEngine* device, CRenderTargetSlot& depthMap,
                               const SOcclusionProjection& projection, const float* list, size_t count) {
    // The blur reads the target RenderOcclusion has just filled, so it is skipped when that fails.
    return RenderOcclusion(device, depthMap, projection, list, count) &&
           m_blur.Apply(device, m_target.Target(), depthMap.Width(), depthMap.Height());
}

bool CAmbientOcclusion::RenderOcclusion(IGraphEngine* device, CRenderTargetSlot& depthMap,
                                        const SOcclusionProjection& projection, const float* list, size_t count) {
    if (!device || !depthMap.IsCreated()) return false;
    if (!device->SetDepthTest(false) || !device->SetDepthWrite(false) || !device->SetBlendMode(0)) return false;
    auto value = [&](size_t index) { return EffectListEntry(list, count, index); };
    // Set up before Begin, so a failure up to here can return without an End.
    if (!device->SetupAmbientOcclusionShader(projection.width, projection.height, projection.fieldOfView,
                                             projection.nearClip, projection.farClip, value(3), value(4), value(5),
                                             value(6), value(7), value(8), depthMap.Width(), depthMap.Height()))
        return false;
    if (!m_target.Begin()) return false;
    // Once Begin has succeeded each way out has to call End, or later drawing would still go to
    // the occlusion target.
    if (!depthMap.Target()->SetToStage(0, 0, 1, true) || !m_quad.Draw()) {
        m_target.End();
        return false;
    }
    return m_target.End() && device->ClearShader();
}

bool CAmbientOcclusion::Composite(IGraphEngine* device, int32_t x, int32_t y, const float* list, size_t count,
                                  bool occlusionOnly) {
    // The blur leaves its result in target B, so Render has to have run before this for the
    // current view.
    IRenderTexture* occlusion = m_blur.TargetB().Target();
    if (!device || !occlusion) return false;
    if (!device->SetDepthTest(false) || !device->SetDepthWrite(false)) return false;
    if (!occlusion->SetToStage(0, 0, 1, true)) return false;
    if (!device->SetupScreenShader(true, false, false, true, false, CompositeColour(list, count, occlusionOnly)))
        return false;
    common::CInterfacePtr<IViewport> viewport(device->CreateViewport());
    if (!viewport.IsValid()) return false;
    // The quad's corners start at (0, 0), so it is the viewport's origin that moves the picture to
    // (x, y).
    viewport->Set(x, y, device->GetScreenWidth(), device->GetScreenHeight(), 0.0f, 1.0f);
    if (!viewport->Apply()) return false;
    // The result is kept instead of returned at once, so that the viewport is restored even when
    // the draw fails.
    const bool drawn = device->SetBlendMode(occlusionOnly ? 6 : 1) && m_quad.Draw();
    return viewport->Restore() && drawn;
}

}  // namespace varrowengine
