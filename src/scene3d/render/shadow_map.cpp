/*
 * Makes the scene's shadow maps: fits a light view to the frame, draws the casters' depth into a
 * render target, blurs it and hands the result to the receivers. CShadowMapSet carries the frame's
 * camera and light to its CShadowMap objects, which hold the targets and matrices. Keep comes
 * first, then Render, which fits, begins, draws and ends a map, then BindForReceivers, which needs
 * the matrix of that fit. Fit mode 0 puts a box around the casters, mode 1 warps the map over a
 * slice of the camera's view. Matrices act on row vectors, so a product applies its left factor
 * first.
 */
#include "scene3d/render/shadow_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "scene3d/draw/draw_instance.h"
#include "scene3d/draw/draw_list.h"
#include "scene3d/draw/mesh.h"
#include "scene3d/error_report.h"
#include "scene3d/render/render_texts.h"
#include "scene3d/render/shader_set.h"
#include "scene3d/vector_math.h"

namespace varrowengine {

namespace {

constexpr int32_t kShadowFormat = 3;  // two 16-bit float channels: the depth moments
constexpr int32_t kShadowBlurTaps = 5;
constexpr int32_t kDebugSpriteSize = 128;
// Keeps the far end of the caster range inside the map's depth.
constexpr float kOrthoDepthScale = 0.9090909f;
constexpr float kSphereFitGrowth = 1.03f;

// Unit length, or the vector as it is when it has none.
Vector3 UnitOrAsIs(const Vector3& v) {
    const float length = Length(v);
    return length > 0.0f ? Scale(v, 1.0f / length) : v;
}

// A row vector through the matrix, divided by w unless w is 0 or 1.
Vector3 Project(const float p[4], const Matrix4& m) {
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + p[3] * m.m[3][c];
    if (out[3] != 0.0f && out[3] != 1.0f) {
        for (int c = 0; c < 3; ++c) out[c] /= out[3];
    }
    return Vector3{out[0], out[1], out[2]};
}

// The eight corners of the clip-space slice between two depths, mapped
// through clip-to-world and then the light's view.
void SliceCorners(float nearSplit, float farSplit, const Matrix4& clipToWorld, const Matrix4& lightView,
                  Vector3 (&out)[8]) {
    // The two depths are those of clip space, not distances from the camera. Corners 0 to 3 lie on
    // the near split, 4 to 7 on the far one: k = 5 gives (1, 1, farSplit).
    Matrix4 m;
    m.Multiply(clipToWorld, lightView);
    const float xy[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (int k = 0; k < 8; ++k) {
        const float p[4] = {xy[k % 4][0], xy[k % 4][1], k < 4 ? nearSplit : farSplit, 1.0f};
        out[k] = Project(p, m);
    }
}

Matrix4 RowsMatrix(const float (&rows)[4][4]) {
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = rows[r][c];
    return m;
}

}  // namespace

// A view matrix for row vectors: the axes stand in the columns and the last row moves the eye to
// the origin. up must not be parallel to the line of sight, as the cross product would then be
// zero and leave x and y without length.
Matrix4 LightLookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    const Vector3 z = UnitOrAsIs(Subtract(target, eye));
    const Vector3 x = UnitOrAsIs(Cross(up, z));
    const Vector3 y = Cross(z, x);
    Matrix4 m;
    const Vector3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = axes[c].x;
        m.m[1][c] = axes[c].y;
        m.m[2][c] = axes[c].z;
        m.m[3][c] = -Dot(eye, axes[c]);
    }
    m.m[3][3] = 1.0f;
    return m;
}

// The camera's forward with its part along the light taken away, so that y in the light's view
// runs away from the camera, which FitPerspective builds on. Forward (0, 0, 1) under a light going
// (0, -1, 0) gives side (1, 0, 0) and up (0, 0, 1).
Vector3 LightUp(const Vector3& cameraForward, const Vector3& lightDirection) {
    const Vector3 side = UnitOrAsIs(Cross(cameraForward, lightDirection));
    return UnitOrAsIs(Cross(lightDirection, side));
}

int32_t ShadowMapSize(int32_t sizeLevel) {
    // The clamp keeps the shift within the range where it is defined. Level 0 is 4096, level 2 is
    // 1024, and from 13 on the shift gives 0, which the maximum lifts to 1.
    const int32_t level = std::clamp(sizeLevel, 0, 31);
    return std::max(4096 >> level, 1);
}

Matrix4 ShadowTextureBias(int32_t width, int32_t height) {
    // Takes clip x and y from -1..1 to 0..1 with y turned over, and adds half a texel: at width
    // 1024, x = -1 lands on 0.5 / 1024. The offsets stand in the w row, so the matrix also works
    // before a perspective divide.
    const float rows[4][4] = {{0.5f, 0.0f, 0.0f, 0.0f},
                              {0.0f, -0.5f, 0.0f, 0.0f},
                              {0.0f, 0.0f, 1.0f, 0.0f},
                              {0.5f + 0.5f / static_cast<float>(width), 0.5f + 0.5f / static_cast<float>(height),
                               0.0f, 1.0f}};
    return RowsMatrix(rows);
}

// ---- CShadowMap

CShadowMap::CShadowMap(IGraphEngine* graphEngine) : device(graphEngine, common::kAddRef) {}

CShadowMap::~CShadowMap() { ReleaseBuffers(); }

void CShadowMap::ReleaseBuffers() {
    target.Reset();
    blur.Release();
    debugViewport.Reset();
    debugSprite.Release();
    created = false;
    begun = false;
}

bool CShadowMap::Create(int32_t level) {
    ReleaseBuffers();
    fitted = false;
    sizeLevel = std::clamp(level, 0, 31);
    width = height = ShadowMapSize(sizeLevel);
    IGraphEngine* engine = device.Get();
    if (!engine) return false;
    target.Attach(engine->CreateRenderTarget());
    if (!target.IsValid() || !target->CreateTarget(width, height, 1, kShadowFormat, 0, false) ||
        !blur.Create(kShadowFormat, width, height, kShadowBlurTaps, engine, true, false)) {
        target.Reset();
        blur.Release();
        return ReportError(RenderText(ERenderText::ShadowBufferCreateFailed));
    }
    textureBias = ShadowTextureBias(width, height);
    debugViewport.Attach(engine->CreateViewport());
    if (!debugViewport.IsValid()) return false;
    if (!debugSprite.Create(0, 0, engine, static_cast<float>(kDebugSpriteSize), static_cast<float>(kDebugSpriteSize)))
        return ReportError(RenderText(ERenderText::ShadowDebugSpriteCreateFailed));
    // Set last, so that BeginRender refuses a map whose creation stopped halfway.
    created = true;
    return true;
}

void CShadowMap::FitOrtho(float minRadius, const std::vector<CSphereVolume>& casters) {
    const Vector3 light = UnitOrAsIs(lightDirection);
    const CSphereVolume all = MergeBoundingSpheres(casters);
    // Half the box's width and height. minRadius stops a small group of casters from shrinking the
    // box: with a radius of 10 and a minimum of 20 the extent is 20, not 10.3.
    const float extent = std::max(all.radius * kSphereFitGrowth, minRadius);
    const Vector3 up = LightUp(cameraForward, light);
    const Matrix4 lookAt = LightLookAt(Subtract(all.centre, Scale(light, extent)), all.centre, up);
    float zMax = -FLT_MAX, zMin = FLT_MAX;
    for (const CSphereVolume& caster : casters) {
        Vector3 p;
        caster.centre.TransformCoord(lookAt, p);
        zMax = std::max(zMax, p.z + caster.radius);
        zMin = std::min(zMin, p.z - caster.radius);
    }
    // Without casters the range is empty; the map is drawn with nothing.
    const float depthRange = zMax > zMin ? zMax - zMin : 1.0f;
    Matrix4 move, scale, m;
    // With no caster zMin is still FLT_MAX, which must not get into the matrix.
    move.MakeTranslation(Vector3{0.0f, 0.0f, casters.empty() ? 0.0f : -zMin});
    // Maps the box to -1..1 in x and y and to 0..0.909 in depth: casters between z = 5 and z = 25
    // are moved to 0..20, then scaled by 0.909 / 20.
    scale.MakeScaling(Vector3{1.0f / extent, 1.0f / extent, kOrthoDepthScale / depthRange});
    m.Multiply(lookAt, move);
    lightView.Multiply(m, scale);
    // The scaling already sits in the view, so the projection has nothing left to do; PrepareDraw
    // passes both on.
    lightProjection.SetIdentity();
    m.Multiply(lightView, lightProjection);
    shadowMatrix.Multiply(m, textureBias);
    fitted = true;
}

// Fits a perspective that looks across the light, along y and away from the camera, so that the
// near part of the slice gets more of the map than the far part. The smaller the margin, the
// stronger this warp; it must be above 0.
void CShadowMap::FitPerspective(float nearSplit, float farSplit) {
    const Vector3 light = UnitOrAsIs(lightDirection);
    const Vector3 up = LightUp(cameraForward, light);
    Matrix4 inverseProjection, inverseView, clipToWorld;
    cameraProjection.Inverse(inverseProjection);
    cameraView.Inverse(inverseView);
    clipToWorld.Multiply(inverseProjection, inverseView);

    const Matrix4 view0 = LightLookAt(cameraEye, Add(cameraEye, light), up);
    Vector3 corners[8];
    SliceCorners(nearSplit, farSplit, clipToWorld, view0, corners);
    Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Vector3& c : corners) {
        low = Vector3{std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        high = Vector3{std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    }
    // m and n are the near and far distances of the perspective along y, with the slice between
    // them.
    const float m = margin;
    const float n = high.y - low.y + m;
    Matrix4 view0Inverse;
    view0.Inverse(view0Inverse);
    Vector3 eye;
    Vector3{(low.x + high.x) * 0.5f, low.y - m, (low.z + high.z) * 0.5f}.TransformCoord(view0Inverse, eye);

    // The same axes as view0 with the eye moved, so the slice's y now runs from m to n and the
    // divisions below stay off zero.
    const Matrix4 view1 = LightLookAt(eye, Add(eye, light), up);
    SliceCorners(nearSplit, farSplit, clipToWorld, view1, corners);
    // The steepest slopes x / y and z / y among the corners; dividing by them brings the slice
    // into -1..1 once w, which is y, has been divided out.
    float k = 0.0f, j = 0.0f;
    for (const Vector3& c : corners) {
        k = std::max(k, std::fabs(c.x / c.y));
        j = std::max(j, std::fabs(c.z / c.y));
    }
    // w becomes y, and y itself goes from m..n to 0..1. With m = 10 and n = 100 the terms are
    // 1.111 and -11.11: y = 10 gives 0 / 10 = 0, y = 100 gives 100 / 100 = 1.
    const float p[4][4] = {{1.0f / k, 0.0f, 0.0f, 0.0f},
                           {0.0f, n / (n - m), 0.0f, 1.0f},
                           {0.0f, 0.0f, 1.0f / j, 0.0f},
                           {0.0f, -n * m / (n - m), 0.0f, 0.0f}};
    // The first matrix leaves y in 0..1 and z in -1..1, while clip space wants them the other way
    // round; this one changes both ranges.
    const float r[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                           {0.0f, 2.0f, 0.0f, 0.0f},
                           {0.0f, 0.0f, 0.5f, 0.0f},
                           {0.0f, -1.0f, 0.5f, 1.0f}};
    lightView = view1;
    lightProjection.Multiply(RowsMatrix(p), RowsMatrix(r));
    Matrix4 viewProjection;
    viewProjection.Multiply(lightView, lightProjection);
    shadowMatrix.Multiply(viewProjection, textureBias);
    fitted = true;
}

bool CShadowMap::BeginRender() {
    IGraphEngine* engine = device.Get();
    if (!engine || !target.IsValid() || !created || begun) return false;
    if (!target->Begin()) return false;
    begun = true;
    // All bits set: the far end of the depth range, with its square.
    return engine->Clear(0xFFFFFFFFu, 1.0f) && engine->SetDepthTest(true) && engine->SetDepthWrite(true);
}

bool CShadowMap::EndRender() {
    IGraphEngine* engine = device.Get();
    if (!begun || !engine) return false;
    const bool restored = target->End();
    // Cleared even when the target could not be given back, or BeginRender would refuse the map
    // from then on. The blur reads the target and so waits until drawing into it is over.
    begun = false;
    if (!restored) return false;
    return blur.Apply(engine, target.Get(), width, height);
}

bool CShadowMap::PrepareDraw(IBonePalette* palette, CDrawParam& draw) {
    IGraphEngine* engine = device.Get();
    if (!engine) return false;
    CRenderParam render;
    render.viewMatrix = lightView;
    render.projectionMatrix = lightProjection;
    if (draw.IsSkinned() && palette) draw.boneIndexTable = palette;
    CShaderParam shader;
    shader.BuildShadow(draw.IsSkinned(), draw.GetInstanceCount() > 0);
    ITexture* base = draw.GetBaseTexture();
    if (!base) {
        engine->SetAlphaFactor(0, 0);
    } else if (base->HasAlpha()) {
        // Cut-out parts cast the shadow of their opaque texels only.
        engine->SetAlphaFactor(1, CMesh::kCutOutReference);
        if (!base->SetToStage(0, 0, draw.GetSamplerFlag0(), true)) return false;
    }
    return engine->SetupMeshShader(&render, &draw, &shader);
}

bool CShadowMap::FinishDraw() {
    IGraphEngine* engine = device.Get();
    if (!engine) return false;
    const bool reset = engine->ClearShader();
    // Done even when the shaders could not be cleared, or the cut-out test of this caster would
    // carry over to the next draw.
    engine->SetAlphaFactor(0, 0);
    return reset;
}

bool CShadowMap::DrawDebugSprite() {
    IGraphEngine* engine = device.Get();
    if (!engine || !target.IsValid() || !debugSprite.IsCreated()) return false;
    if (!engine->SetDepthTest(false) || !engine->SetDepthWrite(false)) return false;
    if (!target->SetToStage(0, 0, 1, true)) return false;
    const bool drawn =
        engine->SetupScreenShader(true, false, false, false, false, 0xFFFFFFFFu) && debugSprite.Draw();
    // Unbound whether or not the sprite was drawn, as a texture must not stay bound for reading
    // while it is drawn into.
    target->UnbindStage(0);
    return drawn;
}

// ---- CShadowMapSet

bool CShadowMapSet::Create(IGraphEngine* device, int32_t level) {
    m_maps.clear();
    // Kept as given, not clamped like the map's own copy: Keep compares it with the setting, and a
    // level of 40 would otherwise remake the map on every call.
    m_sizeLevel = level;
    auto map = std::make_unique<CShadowMap>(device);
    if (!map->Create(level)) return false;
    m_maps.push_back(std::move(map));
    return true;
}

bool CShadowMapSet::Refresh() {
    for (const auto& map : m_maps)
        if (!map->GetDebugSprite().Refresh() || !map->GetBlur().Quad().Refresh()) return false;
    return true;
}

void CShadowMapSet::CopyToMap(CShadowMap& map) const {
    map.cameraEye = cameraEye;
    map.cameraForward = cameraForward;
    map.cameraView = cameraView;
    map.cameraProjection = cameraProjection;
    map.cameraViewportWidth = viewportWidth;
    map.cameraViewportHeight = viewportHeight;
    map.cameraNear = nearClip;
    map.cameraFar = farClip;
    map.cameraFov = fieldOfView;
    map.lightDirection = UnitOrAsIs(lightDirection);
    map.margin = margin;
}

Matrix4 CShadowMapSet::GetShadowMatrix() const {
    return m_maps.empty() ? IdentityMatrix4() : m_maps.front()->shadowMatrix;
}

namespace {

bool ShadowMapsWanted(const CShadowSettings& settings, int32_t rendererLevel, IGraphEngine* device) {
    const bool capable = device && device->IsShadowMapSupported() && device->IsRenderTargetTypeSupported(3);
    return settings.enabled > 0 && rendererLevel > 1 && capable;
}

}  // namespace

int64_t CShadowMapSet::TargetBytes(const CShadowSettings& settings, int32_t rendererLevel, IGraphEngine* device) {
    if (!ShadowMapsWanted(settings, rendererLevel, device)) return 0;
    const int32_t side = ShadowMapSize(settings.sizeLevel);
    return static_cast<int64_t>(CShadowSettings::kMapCount) * 3 * RenderTargetBytes(side, side, kShadowFormat, 1);
}

bool CShadowMapSet::Keep(const CShadowSettings& settings, int32_t rendererLevel, IGraphEngine* device,
                         bool& mapsOn) {
    mapsOn = false;
    // Maps that are not wanted are no failure: they go and the call returns true, so the caller
    // has to look at mapsOn.
    if (!ShadowMapsWanted(settings, rendererLevel, device)) {
        m_maps.clear();
        return true;
    }
    if (m_maps.empty() || m_sizeLevel != settings.sizeLevel) {
        if (!Create(device, settings.sizeLevel)) {
            m_maps.clear();
            return ReportError(RenderText(ERenderText::ShadowMapCreateFailed));
        }
    }
    if (!Refresh()) return false;
    mapsOn = true;
    return true;
}

void CShadowMapSet::TakeFrame(const CShadowSettings& settings, const SShadowFrame& frame) {
    lightDirection = settings.lightDirection;
    cameraView = frame.view;
    cameraProjection = frame.projection.matrix;
    viewportWidth = frame.projection.width;
    viewportHeight = frame.projection.height;
    nearClip = frame.projection.nearZ;
    farClip = frame.projection.farZ;
    fieldOfView = frame.projection.fov;
    cameraEye = frame.eye;
    cameraForward = frame.forward;
}

bool CShadowMapSet::Fit(const CShadowSettings& settings, size_t i, CShadowMap& map,
                        const std::vector<CSphereVolume>& casters) {
    // This frame's margin before the fit: with the previous frame's (0 on
    // the first) the perspective fit would divide by zero.
    if (i < settings.margins.size()) margin = settings.margins[i];
    // Takes the margin along with the camera, so it has to follow the line above; a margin list
    // too short for map i leaves the last margin in use.
    CopyToMap(map);
    if (settings.fitMode == 0) {
        map.FitOrtho(settings.minRadius, casters);
        return true;
    }
    // A short split list has no slice for this map.
    if (settings.fitMode != 1 || i + 1 >= settings.splits.size()) return false;
    map.FitPerspective(settings.splits[i], settings.splits[i + 1]);
    return true;
}

bool CShadowMapSet::Render(const CShadowSettings& settings, const SShadowFrame& frame, CDrawList& drawList,
                           const std::vector<CSphereVolume>& casters, IGraphEngine* device) {
    if (m_maps.empty() || !device) return false;
    TakeFrame(settings, frame);
    for (size_t i = 0; i < m_maps.size(); ++i) {
        CShadowMap& map = *m_maps[i];
        if (!Fit(settings, i, map, casters)) return false;
        if (!map.BeginRender()) return false;
        const bool drawn = device->SetDepthTest(true) && device->SetDepthWrite(true) && device->SetBlendMode(0) &&
                           drawList.DrawShadowPass(map, device);
        // The target goes back even when a caster failed.
        const bool ended = map.EndRender();
        if (!drawn || !ended) return false;
    }
    return true;
}

bool CShadowMapSet::FitAhead(const CShadowSettings& settings, const SShadowFrame& frame,
                             const std::vector<CSphereVolume>& casters, std::vector<SFittedMap>& out) const {
    // The fits change the set's margin; a set of its own, from this one's.
    CShadowMapSet ahead;
    // Render falls back on this margin where the settings name none, so the copy keeps both fits
    // alike.
    ahead.margin = margin;
    ahead.TakeFrame(settings, frame);
    const int32_t side = ShadowMapSize(settings.sizeLevel);
    for (size_t i = 0; i < CShadowSettings::kMapCount; ++i) {
        CShadowMap map;
        map.width = map.height = side;
        map.textureBias = ShadowTextureBias(side, side);
        if (!ahead.Fit(settings, i, map, casters)) return false;
        out.push_back(SFittedMap{map.shadowMatrix, side, side});
    }
    return true;
}

bool CShadowMapSet::BindForReceivers(const CShadowSettings& settings, CRenderParam& render) {
    if (m_maps.empty()) return false;
    CShadowMap& map = *m_maps.front();
    IRenderTexture* blurred = map.GetBlurredTarget();
    if (!blurred || !blurred->SetToStage(kShadowMapStage, 1, 1, true)) return false;
    const float splitStart = settings.splits.empty() ? 0.0f : settings.splits.front();
    // The matrix is the one the last fit left, so Render has to run before this in the same frame.
    render.SetShadowParam(CRenderShadowParam(settings.bias, map.shadowMatrix, UnitOrAsIs(settings.lightDirection),
                                             splitStart));
    return true;
}

}  // namespace varrowengine
