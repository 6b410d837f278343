// Shadow maps: one directional light's camera fitted to the frame, the
// casters' depth moments drawn into a two-channel 16-bit float target, and
// that target blurred into the map the receivers sample.
//
// The receivers' test is a variance test: a caster writes (d, d x d) of its
// light-space depth, the map starts cleared to all bits set (1.0, nothing
// in front), and the 5-tap blur averages the moments into a mean and a
// variance. A receiver at depth d is lit when d - bias <= mean; otherwise
// the light that reaches it is the Chebyshev bound
//   p = var / (var + (d - bias - mean)^2),  var kept above a small floor,
// and the direct light keeps 1 - (1 - p) x shadow factor x shadow density.
// The blur is what turns hard depth steps into soft edges without the acne
// of a plain depth comparison.
//
// Two fits: orthographic around the bounding sphere of every caster (mode
// 0), or a perspective light frustum around a depth slice of the view
// (mode 1).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "graphics/graph_interfaces.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/render/draw_param.h"
#include "scene3d/render/render_targets.h"
#include "scene3d/scene/scene_settings.h"

namespace varrowengine {

class CDrawList;
class CSphereVolume;

// The look-at of the light: z towards target, x = unit(up x z), y = z x x;
// the axes are the first three columns, the eye moved to the origin.
Matrix4 LightLookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
// The light camera's up: unit(L x unit(forward x L)); a zero-length step
// stays unnormalised.
Vector3 LightUp(const Vector3& cameraForward, const Vector3& lightDirection);
// 4096 >> level, at least 1; levels are taken within 0 to 31.
int32_t ShadowMapSize(int32_t sizeLevel);
// Clip space to a map's texture space, to the texel centres.
Matrix4 ShadowTextureBias(int32_t width, int32_t height);

class CShadowMap : public IMeshDrawRenderer {
public:
    explicit CShadowMap(IGraphEngine* device = nullptr);
    virtual ~CShadowMap();
    CShadowMap(const CShadowMap&) = delete;
    CShadowMap& operator=(const CShadowMap&) = delete;

    // (Re)makes the target, its blur, the texture bias, the debug viewport
    // and the debug sprite; failures are reported.
    bool Create(int32_t sizeLevel);
    void ReleaseBuffers();
    // Mode 0: around every caster's sphere, at least minRadius wide.
    void FitOrtho(float minRadius, const std::vector<CSphereVolume>& casters);
    // Mode 1: around the view slice between the two clip-space depths; the
    // margin must be above 0.
    void FitPerspective(float nearSplit, float farSplit);
    // The target made current and cleared to all bits set, depth to 1.
    bool BeginRender();
    // The previous target back, then the blur.
    bool EndRender();
    // Around one caster draw: the light's view, the shadow shader, alpha
    // test for a base texture that has alpha.
    bool PrepareDraw(IBonePalette* palette, CDrawParam& draw) override;
    bool FinishDraw() override;
    // The raw map in a 128 x 128 quad at the top left.
    bool DrawDebugSprite();

    bool IsCreated() const { return created; }
    // Fitted once since it was made: its shadow matrix is the last fit's.
    bool IsFitted() const { return fitted; }
    IRenderTexture* GetTarget() const { return target.Get(); }
    // What the receivers sample: the blur's second target.
    IRenderTexture* GetBlurredTarget() { return blur.TargetB().Target(); }
    CBlurBuffer& GetBlur() { return blur; }
    CScreenQuad& GetDebugSprite() { return debugSprite; }

    common::CInterfacePtr<IGraphEngine> device;
    bool created = false;
    bool fitted = false;
    common::CInterfacePtr<IRenderTexture> target;
    int32_t width = 1024;
    int32_t height = 1024;
    int32_t sizeLevel = 2;
    CBlurBuffer blur;
    Vector3 cameraEye;
    Vector3 cameraForward;
    Matrix4 cameraView = IdentityMatrix4();
    Matrix4 cameraProjection = IdentityMatrix4();
    int32_t cameraViewportWidth = 0;
    int32_t cameraViewportHeight = 0;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float cameraFov = 0.0f;
    Matrix4 textureBias = IdentityMatrix4();
    Vector3 lightDirection;
    Matrix4 lightView = IdentityMatrix4();
    Matrix4 lightProjection = IdentityMatrix4();
    Matrix4 shadowMatrix = IdentityMatrix4();
    float margin = 1.0f;
    bool begun = false;
    common::CInterfacePtr<IViewport> debugViewport;
    CScreenQuad debugSprite;
};

// What the renderer hands the shadow step of one frame.
struct SShadowFrame {
    Matrix4 view = IdentityMatrix4();
    CProjectionParam projection;
    Vector3 eye;
    Vector3 forward;
};

// The renderer's maps; it makes exactly one.
class CShadowMapSet {
public:
    // Deletes the maps and makes one of the level.
    bool Create(IGraphEngine* device, int32_t level);
    void Clear() { m_maps.clear(); }
    // The sprites' and blur quads' buffers filled again after a device loss.
    bool Refresh();
    void CopyToMap(CShadowMap& map) const;
    // The first map's; identity without one.
    Matrix4 GetShadowMatrix() const;

    // The renderer's buffer step: keeps, makes or drops the maps for the
    // settings; mapsOn tells whether shadows are drawn this frame.
    bool Keep(const CShadowSettings& settings, int32_t rendererLevel, IGraphEngine* device, bool& mapsOn);
    // What the maps Keep makes for the settings hold: each map's target and
    // its blur's two; 0 where it makes none.
    static int64_t TargetBytes(const CShadowSettings& settings, int32_t rendererLevel, IGraphEngine* device);
    // The renderer's shadow step: every map fitted, cleared, drawn with the
    // draw list's shadow pass and blurred. Fails for an empty set and for
    // an unknown fit mode.
    bool Render(const CShadowSettings& settings, const SShadowFrame& frame, CDrawList& drawList,
                const std::vector<CSphereVolume>& casters, IGraphEngine* device);
    // What a map is fitted to: from world to its texture's 0..1, and its size.
    struct SFittedMap {
        Matrix4 toTexture;
        int32_t width = 0;
        int32_t height = 0;
    };
    // The maps as Render would fit them for the settings and the frame round
    // the casters, the set left as it is: what a frame before the maps are
    // made or fitted counts a caster's part of them by. False where Render
    // would fail the fit.
    bool FitAhead(const CShadowSettings& settings, const SShadowFrame& frame,
                  const std::vector<CSphereVolume>& casters, std::vector<SFittedMap>& out) const;
    // The receivers' side: the first map's blurred target at stage 5 and
    // the shadow record of the render parameters.
    bool BindForReceivers(const CShadowSettings& settings, CRenderParam& render);

    int32_t GetCount() const { return static_cast<int32_t>(m_maps.size()); }
    CShadowMap* GetAt(int32_t index) const {
        return index < 0 || index >= GetCount() ? nullptr : m_maps[static_cast<size_t>(index)].get();
    }
    int32_t GetSizeLevel() const { return m_sizeLevel; }

    Vector3 cameraEye;
    Vector3 cameraForward;
    Matrix4 cameraView = IdentityMatrix4();
    Matrix4 cameraProjection = IdentityMatrix4();
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float fieldOfView = 0.0f;
    Vector3 lightDirection;
    float margin = 0.0f;

private:
    // The frame's camera and the light, as the fits read them.
    void TakeFrame(const CShadowSettings& settings, const SShadowFrame& frame);
    // Map i fitted for the settings; false for a short split list or an
    // unknown fit mode.
    bool Fit(const CShadowSettings& settings, size_t i, CShadowMap& map, const std::vector<CSphereVolume>& casters);

    std::vector<std::unique_ptr<CShadowMap>> m_maps;
    int32_t m_sizeLevel = 1;
};

}  // namespace varrowengine
