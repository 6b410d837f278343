#include "cg/sprites/sprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "cg/sprites/sprite_texts.h"
#include "foundation/block_pool.h"
#include "foundation/format.h"
#include "foundation/usernotice.h"

namespace dalvet {

namespace {

// Never destroyed: a sprite let go at exit still has its pool.
common::CBlockPool& SpritePool() {
    static common::CBlockPool* const pool = new common::CBlockPool(kSpriteCacheLine);
    return *pool;
}

using TSpriteAllocator = common::TBlockPoolAllocator<CSprite, SpritePool>;

}  // namespace

std::shared_ptr<CSprite> MakeSprite() { return std::allocate_shared<CSprite>(TSpriteAllocator()); }

std::shared_ptr<CSprite> MakeSprite(const CSprite& copy) { return std::allocate_shared<CSprite>(TSpriteAllocator(), copy); }

namespace {

constexpr int32_t kTextureSideNoticeLimit = 2048;
std::atomic<bool> g_oversizeNoticeGiven{false};

// Starts at 1: a list's record of a slot never written holds 0.
std::atomic<uint64_t> g_vertexStamps{1};

uint64_t NextVertexStamp() { return g_vertexStamps.fetch_add(1, std::memory_order_relaxed); }

Vector4 ProjectCorner(const Vector4& c, float halfWidth, float negHalfHeight) {
    const float r = c.w == 0.0f ? 1.0f : 1.0f / c.w;
    return Vector4{c.x * r * halfWidth, c.y * r * negHalfHeight, c.z * r, c.w};
}

uint32_t PackSpriteArgb(int32_t a, int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
           (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

}  // namespace

bool OversizeTextureNoticeGiven() { return g_oversizeNoticeGiven.load(); }
void ResetOversizeTextureNoticeForTest() { g_oversizeNoticeGiven.store(false); }

CSprite::CSprite() : m_vertexStamp(NextVertexStamp()) {
    for (Vector4& c : m_corners) c.w = 1.0f;
    for (Vector4& c : m_projected) c.w = 1.0f;
}

// The texture and its key, the vertex start and the suspension belong to
// the original; the copy builds its own texture (shared through the cache).
CSprite::CSprite(const CSprite& other)
    : m_vertexStamp(NextVertexStamp()),
      m_mask(other.m_mask),
      m_alpha(other.m_alpha),
      m_drawType(other.m_drawType),
      m_scaleX(other.m_scaleX),
      m_scaleY(other.m_scaleY),
      m_tiling(other.m_tiling),
      m_mipMap(other.m_mipMap),
      m_filter(other.m_filter),
      m_subtract(other.m_subtract),
      m_shaderOption(other.m_shaderOption),
      m_clip(other.m_clip),
      m_shown(other.m_shown),
      m_plugin(other.m_plugin),
      m_clipRect(other.m_clipRect),
      m_viewSize(other.m_viewSize),
      m_surface(other.m_surface) {
    for (int i = 0; i < 4; ++i) {
        m_color[i] = other.m_color[i];
        m_colorOffset[i] = other.m_colorOffset[i];
        m_corners[i] = other.m_corners[i];
        m_projected[i] = other.m_projected[i];
    }
    for (int i = 0; i < 8; ++i) m_texCoords[i] = other.m_texCoords[i];
    m_placedOneToOne = other.m_placedOneToOne;
}

bool CSprite::PlacedAs(const Vector4 (&corners)[4], const float (&texCoords)[8], const common::CSize& viewSize) const {
    if (viewSize.width != m_viewSize.width || viewSize.height != m_viewSize.height) return false;
    for (int i = 0; i < 4; ++i) {
        const Vector4& a = corners[i];
        const Vector4& b = m_corners[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) return false;
    }
    for (int i = 0; i < 8; ++i)
        if (texCoords[i] != m_texCoords[i]) return false;
    return true;
}

bool CSprite::ShowsAsCopyOf(const CSprite& o) const {
    if (m_mask != o.m_mask || m_alpha != o.m_alpha || m_drawType != o.m_drawType || m_mipMap != o.m_mipMap ||
        m_filter != o.m_filter || m_subtract != o.m_subtract || m_shaderOption != o.m_shaderOption ||
        m_clip != o.m_clip || m_shown != o.m_shown || m_plugin.Get() != o.m_plugin.Get() ||
        !(m_clipRect == o.m_clipRect))
        return false;
    for (int i = 0; i < 4; ++i)
        if (m_color[i] != o.m_color[i] || m_colorOffset[i] != o.m_colorOffset[i]) return false;
    return m_scaleX == o.m_scaleX && m_scaleY == o.m_scaleY && m_tiling == o.m_tiling &&
           m_surface.Get() == o.m_surface.Get() && PlacedAs(o.m_corners, o.m_texCoords, o.m_viewSize);
}

// The suspension is not compared: like the built texture it belongs to the
// original, and a copy holds none.
const char* CSprite::FirstDifference(const CSprite& a, const CSprite& b) {
    // A mask that masks itself through a chain is compared this deep.
    constexpr int kMaskDepth = 4;
    const CSprite* x = &a;
    const CSprite* y = &b;
    for (int depth = 0; depth < kMaskDepth; ++depth) {
        if (x->m_alpha != y->m_alpha) return "alpha";
        if (x->m_drawType != y->m_drawType) return "draw type";
        if (x->m_mipMap != y->m_mipMap) return "mip map";
        if (x->m_filter != y->m_filter) return "filter";
        if (x->m_subtract != y->m_subtract) return "subtraction";
        if (x->m_shaderOption != y->m_shaderOption) return "shader option";
        if (x->m_clip != y->m_clip || (x->m_clip && !(x->m_clipRect == y->m_clipRect))) return "clip";
        if (x->m_shown != y->m_shown) return "shown";
        for (int i = 0; i < 4; ++i) {
            if (x->m_color[i] != y->m_color[i]) return "colour";
            if (x->m_colorOffset[i] != y->m_colorOffset[i]) return "colour offset";
        }
        if (x->m_plugin.Get() != y->m_plugin.Get()) return "3D plug-in";
        if (x->m_tiling != y->m_tiling || x->m_scaleX != y->m_scaleX || x->m_scaleY != y->m_scaleY)
            return "texture addressing";
        if (x->m_surface.Get() != y->m_surface.Get()) return "surface";
        if (!x->PlacedAs(y->m_corners, y->m_texCoords, y->m_viewSize)) return "placement";
        if (!x->m_mask != !y->m_mask) return "mask";
        if (!x->m_mask || x->m_mask == y->m_mask) return nullptr;
        x = x->m_mask.get();
        y = y->m_mask.get();
    }
    return nullptr;
}

std::shared_ptr<CSprite> MakeWholeCopy(const CSprite& sprite) {
    std::shared_ptr<CSprite> copy = MakeSprite(sprite);
    if (const std::shared_ptr<CSprite>& mask = sprite.MaskSprite(); mask && mask.get() != &sprite)
        copy->SetMaskSprite(MakeSprite(*mask));
    return copy;
}

// The surface and then the mask sprite are released with the members,
// which go in the reverse of their order in the record, after the built
// texture and without taking the surface holder's lock.
CSprite::~CSprite() {
    m_plugin.Reset();
    m_textureKey.Reset();
    SetBuiltTexture(nullptr);
}

void CSprite::SetSurface(ISurface* surface) {
    if (surface != m_surface.Get()) WillChangeLook();
    m_surface.Assign(surface);
    SetBuiltTexture(nullptr);
}

void CSprite::ResetTexture() {
    // The snapshot would draw nothing in its place.
    WillChangeLook();
    m_textureKey.Reset();
    SetBuiltTexture(nullptr);
    m_textureSuspended = 1;
}

void CSprite::SetPlugin(IGraphPlugin* plugin) {
    if (plugin == m_plugin.Get()) return;
    WillChangeLook();
    m_plugin.Assign(plugin);
}

uint16_t CSprite::BeginHolding(ISpriteHolder* holder) {
    static uint16_t holdings = 0;
    if (++holdings == 0) holdings = 1;
    if (s_holder && s_holder != holder) s_holder->LetGo();
    s_holder = holder;
    s_holding = holdings;
    return holdings;
}

void CSprite::EndHolding(const ISpriteHolder* holder) {
    if (s_holder != holder) return;
    s_holder = nullptr;
    s_holding = 0;
}

void CSprite::CopyForHolder() {
    // Marked first: the copy's making may read the sprite, never mark it.
    const uint32_t place = m_heldAt;
    m_heldIn = 0;
    if (s_holder) s_holder->CopyBeforeChange(*this, place);
}

int32_t CSprite::GetSurfaceWidth() const { return m_surface.IsValid() ? m_surface->GetWidth() : 0; }
int32_t CSprite::GetSurfaceHeight() const { return m_surface.IsValid() ? m_surface->GetHeight() : 0; }

namespace {

// Corners from clip space come back to pixels with float error; the
// rasteriser snaps positions to a subpixel grid far coarser than this, so a
// position this close to a whole pixel is drawn on it.
constexpr float kSpriteWholePixelSlack = 1.0f / 1024.0f;

bool SpriteNearWholePixel(float value) {
    return std::isfinite(value) && std::fabs(value - std::nearbyint(value)) <= kSpriteWholePixelSlack;
}

bool SpriteSamePixel(float a, float b) { return std::fabs(a - b) <= kSpriteWholePixelSlack; }

// Texture coordinates are given in texels and must be whole.
bool SpriteWholeTexel(float value) { return std::isfinite(value) && std::nearbyint(value) == value; }

// Corners top-left, top-right, bottom-left, bottom-right.
bool SpritePlacedOneToOne(const Vector4 (&projected)[4], const float (&uv)[8]) {
    for (const Vector4& corner : projected)
        if (corner.w != 1.0f || !SpriteNearWholePixel(corner.x) || !SpriteNearWholePixel(corner.y)) return false;
    if (!SpriteSamePixel(projected[2].x, projected[0].x) || !SpriteSamePixel(projected[3].x, projected[1].x) ||
        !SpriteSamePixel(projected[1].y, projected[0].y) || !SpriteSamePixel(projected[3].y, projected[2].y))
        return false;
    for (float value : uv)
        if (!SpriteWholeTexel(value)) return false;
    if (uv[4] != uv[0] || uv[6] != uv[2] || uv[3] != uv[1] || uv[7] != uv[5]) return false;
    const float width = std::nearbyint(std::fabs(projected[1].x - projected[0].x));
    const float height = std::nearbyint(std::fabs(projected[2].y - projected[0].y));
    return width > 0.0f && height > 0.0f && std::fabs(uv[2] - uv[0]) == width && std::fabs(uv[5] - uv[1]) == height;
}

}  // namespace

void CSprite::SetTiling(uint8_t tiling, float scaleX, float scaleY) {
    if (tiling == m_tiling && scaleX == m_scaleX && scaleY == m_scaleY) return;
    WillChangeLook();
    m_tiling = tiling;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_vertexStamp = NextVertexStamp();
}

void CSprite::SetProjection(const Vector4 (&corners)[4], const Vector4 (&hitCorners)[4],
                            const float (&texCoords)[8], const common::CSize& viewSize) {
    // A part placed again where it stood keeps its vertices.
    if (!PlacedAs(corners, texCoords, viewSize)) {
        WillChangeLook();
        m_vertexStamp = NextVertexStamp();
    }
    for (int i = 0; i < 4; ++i) m_corners[i] = corners[i];
    for (int i = 0; i < 8; ++i) m_texCoords[i] = texCoords[i];
    m_viewSize = viewSize;
    const float halfWidth = static_cast<float>(viewSize.width) * 0.5f;
    const float negHalfHeight = static_cast<float>(-viewSize.height) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        m_projected[i] = ProjectCorner(corners[i], halfWidth, negHalfHeight);
        m_projectedHit.corners[i] = ProjectCorner(hitCorners[i], halfWidth, negHalfHeight);
    }
    m_placedOneToOne = SpritePlacedOneToOne(m_projected, m_texCoords) ? 1 : 0;
}

void CSprite::SetMaskSprite(std::shared_ptr<CSprite> mask) {
    if (mask == m_mask) return;
    WillChangeLook();
    m_mask = std::move(mask);
}

bool CSprite::PrepareTexture(IGraphEngine* engine, size_t place) {
    if (!engine) return false;
    // A built texture exists only while the surface is the one it was built
    // from (every change of the surface drops it) and so equals the key:
    // an unchanged sprite is up to date from fields the walk has already
    // fetched, without visiting either holder or the texture record.
    if (m_builtTexture && m_builtMipMap == m_mipMap) return true;
    if (m_textureSuspended) return true;
    ISurface* surface = m_surface.Get();
    // The key is looked at before the surface's size, which takes the
    // surface's lock.
    if (m_textureKey.Get() == surface) {
        if (m_texture && m_texture->MipMap() == m_mipMap) return true;
        // Nothing to build, or a build that failed: not retried until the
        // surface changes.
        if (!m_texture) return true;
    }
    if (surface && (surface->GetWidth() < 1 || surface->GetHeight() < 1)) return true;
    m_textureKey.Assign(surface);
    SetBuiltTexture(nullptr);
    if (!surface) {
        usernotice::ShowMessage(SpriteText(ESpriteText::TextureMissing));
        usernotice::ShowMessage(common::Format(SpriteText(ESpriteText::TextureNotMade), place));
        return true;
    }
    if ((surface->GetWidth() > kTextureSideNoticeLimit || surface->GetHeight() > kTextureSideNoticeLimit) &&
        !g_oversizeNoticeGiven.exchange(true))
        usernotice::ShowMessage(SpriteText(ESpriteText::TextureOver2048));
    common::CInterfacePtr<ITexture> texture(engine->GetCachedTexture(surface, m_mipMap != 0));
    if (!texture.IsValid()) return usernotice::Error(SpriteText(ESpriteText::TextureCreateFailed));
    SetBuiltTexture(std::make_unique<CSpriteTexture>(
        std::move(texture), common::CInterfacePtr<ISurface>(surface, common::kAddRef), m_mipMap));
    return true;
}

void CSprite::SetBuiltTexture(std::unique_ptr<CSpriteTexture> texture) {
    m_texture = std::move(texture);
    m_builtTexture = m_texture ? m_texture->Texture() : nullptr;
    m_builtWidth = m_texture ? m_texture->GetWidth() : 0;
    m_builtHeight = m_texture ? m_texture->GetHeight() : 0;
    m_builtMipMap = m_texture ? m_texture->MipMap() : 0;
    m_vertexStamp = NextVertexStamp();
}

bool CSprite::BuildPlugin() {
    IGraphPlugin* held = m_plugin.Get();
    if (!held || held->Prepare()) return true;
    return usernotice::Error(SpriteText(ESpriteText::PluginBuildFailed));
}

void CSprite::DetachPlugin(IGraphPlugin* which) {
    if (which && m_plugin.Get() == which) SetPlugin(nullptr);
}

void CSprite::WriteVertices(SSpriteVertex* out, int32_t& index, const common::CRect& listRect) const {
    if (!m_builtTexture) return;
    const auto rx = static_cast<float>(listRect.pos.x), ry = static_cast<float>(listRect.pos.y);
    const float invHalfWidth = 1.0f / (static_cast<float>(listRect.size.width) * 0.5f);
    const float invNegHalfHeight = 1.0f / (static_cast<float>(-listRect.size.height) * 0.5f);
    const float halfView = static_cast<float>(m_viewSize.width) * 0.5f;
    const float negHalfView = static_cast<float>(-m_viewSize.height) * 0.5f;
    const auto tw = static_cast<float>(m_builtWidth), th = static_cast<float>(m_builtHeight);
    // Each corner's values are worked out once and stored field by field
    // straight into the buffer: a corner record built first and copied
    // six times made the stores wait on loads of its own half-written parts.
    float px[4], py[4], pu[4], pv[4];
    for (int k = 0; k < 4; ++k) {
        const Vector4& c = m_corners[k];
        px[k] = (rx * c.w + c.x * halfView) * invHalfWidth - c.w;
        py[k] = (ry * c.w + c.y * negHalfView) * invNegHalfHeight + c.w;
        pu[k] = m_texCoords[k * 2] / tw;
        pv[k] = m_texCoords[k * 2 + 1] / th;
        if (m_tiling == 1) {
            pu[k] *= m_scaleX;
            pv[k] *= m_scaleY;
        }
    }
    static constexpr int kCornerOrder[kVerticesPerSprite] = {0, 1, 2, 2, 1, 3};
    SSpriteVertex* at = out + index;
    for (int i = 0; i < kVerticesPerSprite; ++i) {
        const int k = kCornerOrder[i];
        at[i].x = px[k];
        at[i].y = py[k];
        at[i].z = m_corners[k].z;
        at[i].u = pu[k];
        at[i].v = pv[k];
        at[i].w = m_corners[k].w;
        at[i].zero = 0.0f;
    }
    index += kVerticesPerSprite;
}

bool CSprite::IsSameDrawState(const CSprite& a, const CSprite& b) {
    if (!a.m_builtTexture || a.m_builtTexture != b.m_builtTexture || a.m_builtMipMap != b.m_builtMipMap) return false;
    for (int i = 0; i < 4; ++i)
        if (a.m_color[i] != b.m_color[i] || a.m_colorOffset[i] != b.m_colorOffset[i]) return false;
    return a.m_filter == b.m_filter && a.m_tiling == b.m_tiling && a.m_subtract == b.m_subtract &&
           a.m_drawType == b.m_drawType && a.m_alpha == b.m_alpha && a.m_mask == b.m_mask &&
           a.m_shaderOption == b.m_shaderOption && a.m_clip == b.m_clip &&
           (a.m_filter != 1 || a.ShownOneToOne() == b.ShownOneToOne()) &&
           // Without the clip the rectangle reaches no pixel.
           (a.m_clip == 0 || a.m_clipRect == b.m_clipRect);
}

bool CSprite::ApplyDrawState(IGraphEngine* engine, const common::CRect& listRect) const {
    if (!engine || !m_surface.IsValid() || !m_texture) return false;
    if (!m_texture->SetToStage(0, m_filter == 1 && !ShownOneToOne() ? 1 : 0, m_tiling == 0)) return false;
    bool useMask = false;
    float maskOrigin[2] = {0, 0}, maskEnd[2] = {0, 0}, maskSize[2] = {0, 0};
    const CSprite* mask = m_mask.get();
    if (mask && mask->m_texture && mask->m_texture->SetToStage(1, 0, true)) {
        useMask = true;
        maskOrigin[0] = static_cast<float>(listRect.pos.x) + mask->m_projected[0].x;
        maskOrigin[1] = static_cast<float>(listRect.pos.y) + mask->m_projected[0].y;
        maskEnd[0] = maskOrigin[0] + static_cast<float>(mask->GetSurfaceWidth()) * mask->m_scaleX;
        maskEnd[1] = maskOrigin[1] + static_cast<float>(mask->GetSurfaceHeight()) * mask->m_scaleY;
        maskSize[0] = static_cast<float>(mask->m_texture->GetWidth()) * mask->m_scaleX;
        maskSize[1] = static_cast<float>(mask->m_texture->GetHeight()) * mask->m_scaleY;
    }
    const common::CRect& clipRect = m_clipRect;
    const float clipLeft = static_cast<float>(clipRect.pos.x), clipTop = static_cast<float>(clipRect.pos.y);
    const float clipRight = static_cast<float>(int64_t(clipRect.pos.x) + clipRect.size.width);
    const float clipBottom = static_cast<float>(int64_t(clipRect.pos.y) + clipRect.size.height);
    const bool ok = engine->SetupSpriteShader(
        1, true, m_drawType, m_surface->HasAlpha(), PackSpriteArgb(m_alpha, m_color[0], m_color[1], m_color[2]),
        PackSpriteArgb(m_colorOffset[3], m_colorOffset[0], m_colorOffset[1], m_colorOffset[2]), m_subtract != 0,
        m_shaderOption != 0, useMask, maskOrigin[0], maskOrigin[1], maskEnd[0], maskEnd[1], maskSize[0], maskSize[1], 0,
        m_clip != 0, clipLeft, clipTop, clipRight, clipBottom, 0, 0);
    if (!ok) return usernotice::Error(SpriteText(ESpriteText::ShaderSetupFailed));
    return true;
}

}  // namespace dalvet
