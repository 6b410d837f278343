#include "scene3d/render/perspective_transitions.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>

#include "scene3d/render/shader_set.h"

namespace viewtrans {

namespace {

// The 3D renderer's vertex: position, normal, tangent, two colours, three
// texture-coordinate pairs, blend indices and weights.
struct SPerspectiveVertex {
    float position[3];
    float normal[3];
    float tangent[3];
    uint32_t color0;
    uint32_t color1;
    float uv0[2];
    float uv1[2];
    float uv2[2];
    uint8_t blendIndices[4];
    float blendWeights[4];
};
static_assert(sizeof(SPerspectiveVertex) == 88);

constexpr int32_t kPerspectiveVertexCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int32_t kShardCount = 128;

SPerspectiveVertex PerspectiveVertex(float x, float y, float z, float u, float v) {
    SPerspectiveVertex out{};
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = z;
    out.color0 = out.color1 = kOpaqueWhite;
    out.uv0[0] = u;
    out.uv0[1] = v;
    return out;
}

// The point times the matrix, divided by w unless w is 0 or 1.
Vector3 TransitionPoint(const Vector3& point, const Matrix4& m) {
    Vector3 out;
    point.TransformCoord(m, out);
    return out;
}

// The picture drawn unlit and clamped through the mesh shaders, in a view
// whose camera sits at the origin.
bool DrawPerspective(IGraphEngine* engine, IVertexBuffer* buffer, int32_t triangles, ITexture* texture,
                     const Matrix4& projection, float nearClip, float farClip, int32_t width, int32_t height,
                     bool depth, bool cullingOff, bool strip) {
    if (!engine || !buffer || !texture) return false;
    varrowengine::CDrawParam draw;
    draw.textures[varrowengine::kBaseTextureSlot] = texture;
    draw.lit = false;
    draw.samplerFlags[varrowengine::kBaseTextureSlot] = 1;
    varrowengine::CRenderParam render;
    render.nearClip = nearClip;
    render.farClip = farClip;
    render.projectionMatrix = projection;
    render.viewWidth = width;
    render.viewHeight = height;
    render.textureFilter = 1;
    render.lightingSwitch = 0;
    varrowengine::CShaderParam shader;
    if (!shader.Build(draw, render, varrowengine::SShaderLevels{2, 0}, false)) return false;
    if (!engine->SetupMeshShader(&render, &draw, &shader)) return false;
    if (!texture->SetToStage(0, 1, 0, true)) return false;
    if (!engine->SetDepthTest(depth) || !engine->SetDepthWrite(depth)) return false;
    if (depth && cullingOff && !engine->SetCullMode(0)) return false;
    const bool drawn =
        buffer->Bind() && (strip ? buffer->DrawTriangleStrip() : buffer->DrawTriangles(0, triangles));
    if (cullingOff && !engine->SetCullMode(2)) return false;
    return engine->ClearShader() && drawn;
}

}  // namespace

Matrix4 PerspectiveTransitionProjection(float nearClip, float farClip) {
    const float c = 1.0f / std::tan(0.3926991f);
    Matrix4 p;
    p.m[0][0] = 1.0f;
    p.m[1][1] = c;
    p.m[2][2] = farClip / (farClip - nearClip);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -nearClip * farClip / (farClip - nearClip);
    return p;
}

// ---------------------------------------------------------------- turning card

CDXTransitionRotate::CDXTransitionRotate(bool horizontalAxis, bool reversed)
    : m_horizontalAxis(horizontalAxis), m_reversed(reversed) {}

CDXTransitionRotate::~CDXTransitionRotate() = default;

bool CDXTransitionRotate::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    Term();
    m_width = width;
    m_height = height;
    m_projection = PerspectiveTransitionProjection(m_near, m_far);
    return CreateVertexBuffer(m_quadBuffer, m_quadCounts, engine, 4, kPerspectiveVertexCodes, 10);
}

bool CDXTransitionRotate::Term() {
    m_quadBuffer.Reset();
    m_quadCounts = SCounts{};
    return true;
}

std::array<std::array<float, 4>, 4> CDXTransitionRotate::Corners(float progress) const {
    const float q = m_reversed ? 1.0f - progress : progress;
    const float turn = q < 0.5f ? q * 180.0f : (1.0f - q) * -180.0f;
    Matrix4 rotation;
    if (m_horizontalAxis) {
        rotation.MakeRotationX(turn);
    } else {
        rotation.MakeRotationY(turn);
    }
    // The card turns about its centre line at the middle depth.
    const float middle = (m_near + m_far) * 0.5f;
    const float zc = m_projection.m[2][2] * middle + m_projection.m[3][2];
    const float wc = m_projection.m[2][3] * middle + m_projection.m[3][3];
    const float depth = wc != 0.0f && wc != 1.0f ? zc / wc : zc;
    Matrix4 inverse;
    m_projection.Inverse(inverse);
    const float width = static_cast<float>(m_width), height = static_cast<float>(m_height);
    const float cornerX[4] = {0.0f, width, 0.0f, width};
    const float cornerY[4] = {0.0f, 0.0f, height, height};
    std::array<std::array<float, 4>, 4> corners{};
    for (int i = 0; i < 4; ++i) {
        const Vector3 ndc{2.0f / width * cornerX[i] - 1.0f, 1.0f - 2.0f / height * cornerY[i], depth};
        const Vector3 scene = TransitionPoint(ndc, inverse);
        const Vector3 turned = TransitionPoint(Vector3{scene.x, scene.y, 0.0f}, rotation);
        corners[static_cast<size_t>(i)] = {turned.x, turned.y, turned.z + middle, 1.0f};
    }
    return corners;
}

bool CDXTransitionRotate::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                               float progress) {
    if (!engine || !m_quadBuffer.IsValid()) return false;
    m_corners = Corners(progress);
    auto* out = static_cast<SPerspectiveVertex*>(m_quadBuffer->Lock());
    if (!out) return false;
    static constexpr float kCornerUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (size_t i = 0; i < 4; ++i)
        out[i] = PerspectiveVertex(m_corners[i][0], m_corners[i][1], m_corners[i][2], kCornerUV[i][0],
                                   kCornerUV[i][1]);
    if (!m_quadBuffer->Unlock()) return false;
    if (!engine->Clear(0, 1.0f)) return false;
    // The plain progress picks the picture, also when reversed: the picture
    // led away from turns away, the one led to turns in.
    IRenderTexture* shown = progress < 0.5f ? second : first;
    return DrawPerspective(engine, m_quadBuffer.Get(), m_quadCounts.triangleStrip, shown, m_projection, m_near,
                           m_far, m_width, m_height, false, false, true);
}

// ---------------------------------------------------------------- shards

namespace {

std::mutex g_explosionRandomLock;
uint32_t g_explosionRandomState = 1;

float ShardFraction() { return static_cast<float>((ExplosionRandom() & 0x7F) - 64) / 255.0f + 0.5f; }

// Shard corners and centres lie on a grid of 1/8192 in the screen plane. The
// plane spans less than 512 either way from its middle, so a corner less its
// shard's centre is a multiple of the grid below 1024 and holds exactly in a
// float, and so does the centre plus it: at rest every shard puts a corner it
// shares with its neighbours at the very same point, bit for bit, and no seam
// opens by rounding. The shift, at most 1/16384 of a unit, is far below a
// pixel.
constexpr float kShardGrid = 8192.0f;
float OnShardGrid(float at) { return std::round(at * kShardGrid) / kShardGrid; }

}  // namespace

int32_t ExplosionRandom() {
    std::lock_guard lock(g_explosionRandomLock);
    g_explosionRandomState = g_explosionRandomState * 1103515245u + 12345u;
    return static_cast<int32_t>((g_explosionRandomState >> 16) & 0x7FFF);
}

void ResetExplosionRandom() {
    std::lock_guard lock(g_explosionRandomLock);
    g_explosionRandomState = 1;
}

CDXTransitionPolyExplosion::~CDXTransitionPolyExplosion() = default;

bool CDXTransitionPolyExplosion::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    Term();
    m_width = width;
    m_height = height;
    m_near = 1.0f;
    m_far = 1000.0f;
    m_projection = Matrix4{};
    m_projection.m[0][0] = 1.0f;
    m_projection.m[1][1] = 1.0f / std::tan(0.3926991f);
    m_projection.m[2][2] = 1.001001f;
    m_projection.m[2][3] = 1.0f;
    m_projection.m[3][2] = -1.001001f;
    Matrix4 inverse;
    m_projection.Inverse(inverse);
    // The picture's top-left corner on a plane just short of the far clip.
    const Vector3 corner = TransitionPoint(Vector3{-1.0f, 1.0f, 0.999f}, inverse);
    m_screenDepth = corner.z;
    const float x = OnShardGrid(corner.x), y = OnShardGrid(corner.y);
    m_shards.reserve(kShardCount);
    SideCuts cuts;
    Subdivide({x, y, 0.0f, 0.0f}, {-x, y, 1.0f, 0.0f}, {x, -y, 0.0f, 1.0f}, 3, cuts);
    Subdivide({-x, y, 1.0f, 0.0f}, {-x, -y, 1.0f, 1.0f}, {x, -y, 0.0f, 1.0f}, 3, cuts);
    if (!CreateVertexBuffer(m_mainBuffer, m_mainCounts, engine, 4, kScreenVertexCodes, 3) ||
        !FillScreenQuad(m_mainBuffer.Get()))
        return false;
    return CreateVertexBuffer(m_quadBuffer, m_quadCounts, engine, 3 * kShardCount, kPerspectiveVertexCodes, 10);
}

// Each level cuts the triangle at three random points of its sides into
// four: the three corner triangles go on down, the middle one is cut again.
// A side two triangles share is cut once, at the point the first of them
// drew, and the second takes that very point: both triangles are cut to the
// same depth, so every side stays shared whole and the shards meet corner to
// corner. Cut apart, the two would meet in T-junctions, whose seams the
// rasteriser may leave a pixel open at while the shards still lie at rest.
// The second still draws its fraction, so the turn and depth speeds keep
// their places in the random sequence.
void CDXTransitionPolyExplosion::Subdivide(SCorner a, SCorner b, SCorner c, int32_t depth, SideCuts& cuts) {
    auto cut = [&cuts](const SCorner& from, const SCorner& to, float f) {
        const bool forward = std::tie(from.x, from.y) < std::tie(to.x, to.y);
        const SCorner& low = forward ? from : to;
        const SCorner& high = forward ? to : from;
        const SCorner at{OnShardGrid(from.x + (to.x - from.x) * f), OnShardGrid(from.y + (to.y - from.y) * f),
                         from.u + (to.u - from.u) * f, from.v + (to.v - from.v) * f};
        return cuts.try_emplace({low.x, low.y, high.x, high.y}, at).first->second;
    };
    while (depth > 0) {
        const float r1 = ShardFraction();
        const float r2 = ShardFraction();
        const float r3 = ShardFraction();
        const SCorner ab = cut(a, b, r1), bc = cut(b, c, r2), ca = cut(c, a, r3);
        --depth;
        Subdivide(a, ab, ca, depth, cuts);
        Subdivide(ab, b, bc, depth, cuts);
        Subdivide(bc, c, ca, depth, cuts);
        a = ab;
        b = bc;
        c = ca;
    }
    SShard shard{};
    shard.centre[0] = OnShardGrid((a.x + b.x + c.x) * 0.33333334f);
    shard.centre[1] = OnShardGrid((a.y + b.y + c.y) * 0.33333334f);
    const SCorner corners[3] = {a, b, c};
    for (size_t i = 0; i < 3; ++i) {
        SShardVertex& vertex = shard.vertices[i];
        vertex.local[0] = corners[i].x - shard.centre[0];
        vertex.local[1] = corners[i].y - shard.centre[1];
        vertex.u = corners[i].u;
        vertex.v = corners[i].v;
    }
    shard.turnSpeedY = (180 - ExplosionRandom() % 360) * 4;
    shard.turnSpeedX = (180 - ExplosionRandom() % 360) * 4;
    shard.depthSpeed = -(ExplosionRandom() % 2000) - 1000;
    m_shards.push_back(shard);
}

bool CDXTransitionPolyExplosion::Term() {
    TermBuffers();
    m_shards.clear();
    return true;
}

void CDXTransitionPolyExplosion::PlaceShards(float progress) {
    const float s = progress * progress;
    for (SShard& shard : m_shards) {
        Matrix4 turnY, turnX, move, turned, m;
        turnY.MakeRotationY(s * static_cast<float>(shard.turnSpeedY));
        turnX.MakeRotationX(s * static_cast<float>(shard.turnSpeedX));
        move.MakeTranslationMatrix(shard.centre[0], shard.centre[1],
                                   m_screenDepth + static_cast<float>(shard.depthSpeed) * s);
        turned.Multiply(turnY, turnX);
        m.Multiply(turned, move);
        for (SShardVertex& vertex : shard.vertices) {
            const Vector3 world = TransitionPoint(Vector3{vertex.local[0], vertex.local[1], vertex.local[2]}, m);
            vertex.world[0] = world.x;
            vertex.world[1] = world.y;
            vertex.world[2] = world.z;
        }
    }
}

bool CDXTransitionPolyExplosion::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                      float progress) {
    if (!engine || !m_quadBuffer.IsValid() || !m_mainBuffer.IsValid()) return false;
    PlaceShards(progress);
    auto* out = static_cast<SPerspectiveVertex*>(m_quadBuffer->Lock());
    if (!out) return false;
    for (const SShard& shard : m_shards)
        for (const SShardVertex& vertex : shard.vertices)
            *out++ = PerspectiveVertex(vertex.world[0], vertex.world[1], vertex.world[2], vertex.u, vertex.v);
    if (!m_quadBuffer->Unlock()) return false;
    // The picture led to shows behind the shards of the one led away from,
    // which show their backs while they spin.
    return DrawStep(engine, m_mainBuffer.Get(), m_mainCounts, first, 0, false, true) &&
           DrawPerspective(engine, m_quadBuffer.Get(), m_quadCounts.triangleList, second, m_projection, m_near, m_far,
                           m_width, m_height, true, true, false);
}

// ---------------------------------------------------------------- registration

namespace {

template <bool Horizontal, bool Reversed>
std::unique_ptr<CDXTransitionType> MakeRotateEffect() {
    return std::make_unique<CDXTransitionRotate>(Horizontal, Reversed);
}

std::unique_ptr<CDXTransitionType> MakeExplosionEffect() { return std::make_unique<CDXTransitionPolyExplosion>(); }

struct SPerspectiveEffect {
    int32_t number;
    EffectMaker maker;
};

constexpr SPerspectiveEffect kPerspectiveEffects[] = {
    {25, MakeRotateEffect<false, false>}, {26, MakeRotateEffect<false, true>},
    {28, MakeRotateEffect<true, true>},   {29, MakeRotateEffect<true, false>},
    {34, MakeExplosionEffect},
};

}  // namespace

void RegisterPerspectiveTransitions() {
    for (const SPerspectiveEffect& effect : kPerspectiveEffects) RegisterEffectMaker(effect.number, effect.maker);
}

void UnregisterPerspectiveTransitions() {
    for (const SPerspectiveEffect& effect : kPerspectiveEffects) RegisterEffectMaker(effect.number, nullptr);
}

}  // namespace viewtrans
