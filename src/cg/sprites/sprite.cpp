#include "cg/sprites/sprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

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

CSprite::CSprite() : m_vertexStamp(NextVertexStamp()) {}

// The texture and its key, the vertex start and the suspension belong to
// the original; the copy builds its own texture (shared through the cache).
CSprite::CSprite(const CSprite& other) : m_vertexStamp(NextVertexStamp()), m_drawn(other.m_drawn) {}

bool CSprite::PlacedAs(const Vector4 (&corners)[4], const float (&texCoords)[8], const common::CSize& viewSize) const {
    const SSpriteDrawn& d = Drawn();
    if (viewSize.width != d.viewSize.width || viewSize.height != d.viewSize.height) return false;
    for (int i = 0; i < 4; ++i) {
        const Vector4& a = corners[i];
        const Vector4& b = d.corners[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) return false;
    }
    for (int i = 0; i < 8; ++i)
        if (texCoords[i] != d.texCoords[i]) return false;
    return true;
}

bool CSprite::ShowsAsCopyOf(const CSprite& original) const {
    const SSpriteDrawn& d = Drawn();
    const SSpriteDrawn& o = original.Drawn();
    if (d.mask != o.mask || d.alpha != o.alpha || d.drawType != o.drawType || d.mipMap != o.mipMap ||
        d.filter != o.filter || d.subtract != o.subtract || d.shaderOption != o.shaderOption || d.clip != o.clip ||
        d.shown != o.shown || d.plugin.Get() != o.plugin.Get() || !(d.clipRect == o.clipRect))
        return false;
    for (int i = 0; i < 4; ++i)
        if (d.color[i] != o.color[i] || d.colorOffset[i] != o.colorOffset[i]) return false;
    return d.scaleX == o.scaleX && d.scaleY == o.scaleY && d.tiling == o.tiling && d.surface.Get() == o.surface.Get() &&
           PlacedAs(o.corners, o.texCoords, o.viewSize);
}

// The suspension is not compared: like the built texture it belongs to the
// original, and a copy holds none.
const char* CSprite::FirstDifference(const CSprite& a, const CSprite& b) {
    // A mask that masks itself through a chain is compared this deep.
    constexpr int kMaskDepth = 4;
    const CSprite* x = &a;
    const CSprite* y = &b;
    for (int depth = 0; depth < kMaskDepth; ++depth) {
        const SSpriteDrawn& p = x->Drawn();
        const SSpriteDrawn& q = y->Drawn();
        if (p.alpha != q.alpha) return "alpha";
        if (p.drawType != q.drawType) return "draw type";
        if (p.mipMap != q.mipMap) return "mip map";
        if (p.filter != q.filter) return "filter";
        if (p.subtract != q.subtract) return "subtraction";
        if (p.shaderOption != q.shaderOption) return "shader option";
        if (p.clip != q.clip || (p.clip && !(p.clipRect == q.clipRect))) return "clip";
        if (p.shown != q.shown) return "shown";
        for (int i = 0; i < 4; ++i) {
            if (p.color[i] != q.color[i]) return "colour";
            if (p.colorOffset[i] != q.colorOffset[i]) return "colour offset";
        }
        if (p.plugin.Get() != q.plugin.Get()) return "3D plug-in";
        if (p.tiling != q.tiling || p.scaleX != q.scaleX || p.scaleY != q.scaleY) return "texture addressing";
        if (p.surface.Get() != q.surface.Get()) return "surface";
        if (!x->PlacedAs(q.corners, q.texCoords, q.viewSize)) return "placement";
        if (!p.mask != !q.mask) return "mask";
        if (!p.mask || p.mask == q.mask) return nullptr;
        x = p.mask.get();
        y = q.mask.get();
    }
    return nullptr;
}

// The mask's own mask is copied too, down the chain: a mask drawn through
// another draws through it as it is at draw time. A chain that comes back
// to a sprite already copied keeps the live one there, as copies pointing at
// each other would never be let go.
std::shared_ptr<CSprite> MakeWholeCopy(const CSprite& sprite) {
    std::vector<const CSprite*> copied = {&sprite};
    std::shared_ptr<CSprite> whole = MakeSprite(sprite);
    for (CSprite* last = whole.get();;) {
        const std::shared_ptr<CSprite>& mask = copied.back()->MaskSprite();
        if (!mask || std::find(copied.begin(), copied.end(), mask.get()) != copied.end()) break;
        std::shared_ptr<CSprite> copy = MakeSprite(*mask);
        copied.push_back(mask.get());
        last->SetMaskSprite(copy);
        last = copy.get();
    }
    return whole;
}

// The surface and then the mask sprite are released with the members,
// which go in the reverse of their order in the record, after the built
// texture and without taking the surface holder's lock.
CSprite::~CSprite() {
    // A sprite going away leaves nothing for a holder to copy.
    m_heldIn = 0;
    MutableDrawn().plugin.Reset();
    m_textureKey.Reset();
    SetBuiltTexture(nullptr);
}

void CSprite::SetSurface(ISurface* surface) {
    if (surface != Surface()) MutableDrawn().surface.Assign(surface);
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
    if (plugin != Plugin().Get()) MutableDrawn().plugin.Assign(plugin);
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

int32_t CSprite::GetSurfaceWidth() const { return Surface() ? Surface()->GetWidth() : 0; }
int32_t CSprite::GetSurfaceHeight() const { return Surface() ? Surface()->GetHeight() : 0; }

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
    if (tiling == Tiling() && scaleX == ScaleX() && scaleY == ScaleY()) return;
    SSpriteDrawn& d = MutableDrawn();
    d.tiling = tiling;
    d.scaleX = scaleX;
    d.scaleY = scaleY;
    m_vertexStamp = NextVertexStamp();
}

void CSprite::SetProjection(const Vector4 (&corners)[4], const Vector4 (&hitCorners)[4],
                            const float (&texCoords)[8], const common::CSize& viewSize) {
    const float halfWidth = static_cast<float>(viewSize.width) * 0.5f;
    const float negHalfHeight = static_cast<float>(-viewSize.height) * 0.5f;
    // A part placed again where it stood keeps its vertices, and its
    // projection, which follows from the placement alone.
    if (!PlacedAs(corners, texCoords, viewSize)) {
        SSpriteDrawn& d = MutableDrawn();
        m_vertexStamp = NextVertexStamp();
        for (int i = 0; i < 4; ++i) d.corners[i] = corners[i];
        for (int i = 0; i < 8; ++i) d.texCoords[i] = texCoords[i];
        d.viewSize = viewSize;
        for (int i = 0; i < 4; ++i) d.projected[i] = ProjectCorner(corners[i], halfWidth, negHalfHeight);
        d.placedOneToOne = SpritePlacedOneToOne(d.projected, d.texCoords) ? 1 : 0;
    }
    for (int i = 0; i < 4; ++i) m_projectedHit.corners[i] = ProjectCorner(hitCorners[i], halfWidth, negHalfHeight);
}

void CSprite::SetMaskSprite(std::shared_ptr<CSprite> mask) {
    if (mask != MaskSprite()) MutableDrawn().mask = std::move(mask);
}

bool CSprite::PrepareTexture(IGraphEngine* engine, size_t place) {
    if (!engine) return false;
    // A built texture exists only while the surface is the one it was built
    // from (every change of the surface drops it) and so equals the key:
    // an unchanged sprite is up to date from fields the walk has already
    // fetched, without visiting either holder or the texture record.
    const uint8_t mipMap = MipMap();
    if (m_builtTexture && m_builtMipMap == mipMap) return true;
    if (m_textureSuspended) return true;
    ISurface* surface = Surface();
    // The key is looked at before the surface's size, which takes the
    // surface's lock.
    if (m_textureKey.Get() == surface) {
        if (m_texture && m_texture->MipMap() == mipMap) return true;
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
    common::CInterfacePtr<ITexture> texture(engine->GetCachedTexture(surface, mipMap != 0));
    if (!texture.IsValid()) return usernotice::Error(SpriteText(ESpriteText::TextureCreateFailed));
    SetBuiltTexture(std::make_unique<CSpriteTexture>(
        std::move(texture), common::CInterfacePtr<ISurface>(surface, common::kAddRef), mipMap));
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
    IGraphPlugin* held = Plugin().Get();
    if (!held || held->Prepare()) return true;
    return usernotice::Error(SpriteText(ESpriteText::PluginBuildFailed));
}

void CSprite::DetachPlugin(IGraphPlugin* which) {
    if (which && Plugin().Get() == which) SetPlugin(nullptr);
}

void CSprite::WriteVertices(SSpriteVertex* out, int32_t& index, const common::CRect& listRect) const {
    if (!m_builtTexture) return;
    const SSpriteDrawn& d = Drawn();
    const auto rx = static_cast<float>(listRect.pos.x), ry = static_cast<float>(listRect.pos.y);
    const float invHalfWidth = 1.0f / (static_cast<float>(listRect.size.width) * 0.5f);
    const float invNegHalfHeight = 1.0f / (static_cast<float>(-listRect.size.height) * 0.5f);
    const float halfView = static_cast<float>(d.viewSize.width) * 0.5f;
    const float negHalfView = static_cast<float>(-d.viewSize.height) * 0.5f;
    const auto tw = static_cast<float>(m_builtWidth), th = static_cast<float>(m_builtHeight);
    // Each corner's values are worked out once and stored field by field
    // straight into the buffer: a corner record built first and copied
    // six times made the stores wait on loads of its own half-written parts.
    float px[4], py[4], pu[4], pv[4];
    for (int k = 0; k < 4; ++k) {
        const Vector4& c = d.corners[k];
        px[k] = (rx * c.w + c.x * halfView) * invHalfWidth - c.w;
        py[k] = (ry * c.w + c.y * negHalfView) * invNegHalfHeight + c.w;
        pu[k] = d.texCoords[k * 2] / tw;
        pv[k] = d.texCoords[k * 2 + 1] / th;
        if (d.tiling == 1) {
            pu[k] *= d.scaleX;
            pv[k] *= d.scaleY;
        }
    }
    static constexpr int kCornerOrder[kVerticesPerSprite] = {0, 1, 2, 2, 1, 3};
    SSpriteVertex* at = out + index;
    for (int i = 0; i < kVerticesPerSprite; ++i) {
        const int k = kCornerOrder[i];
        at[i].x = px[k];
        at[i].y = py[k];
        at[i].z = d.corners[k].z;
        at[i].u = pu[k];
        at[i].v = pv[k];
        at[i].w = d.corners[k].w;
        at[i].zero = 0.0f;
    }
    index += kVerticesPerSprite;
}

int64_t CSprite::CoveredPixels(const common::CRect& listRect) const {
    const SSpriteDrawn& d = Drawn();
    const double width = listRect.size.width, height = listRect.size.height;
    if (width <= 0 || height <= 0) return 0;
    const double whole = width * height;
    // Where WriteVertices puts each corner, in pixels of the rect.
    const double halfView = double(d.viewSize.width) * 0.5, halfViewHeight = double(d.viewSize.height) * 0.5;
    double left = width, right = 0, top = height, bottom = 0;
    for (const Vector4& c : d.corners) {
        if (!(c.w > 0.0f) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.w))
            return static_cast<int64_t>(whole);
        const double x = double(listRect.pos.x) + double(c.x) / double(c.w) * halfView;
        const double y = double(listRect.pos.y) - double(c.y) / double(c.w) * halfViewHeight;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (right <= left || bottom <= top) return 0;
    return static_cast<int64_t>(std::min((right - left) * (bottom - top), whole));
}

bool CSprite::IsSameDrawState(const CSprite& a, const CSprite& b) {
    if (!a.m_builtTexture || a.m_builtTexture != b.m_builtTexture || a.m_builtMipMap != b.m_builtMipMap) return false;
    const SSpriteDrawn& p = a.Drawn();
    const SSpriteDrawn& q = b.Drawn();
    for (int i = 0; i < 4; ++i)
        if (p.color[i] != q.color[i] || p.colorOffset[i] != q.colorOffset[i]) return false;
    return p.filter == q.filter && p.tiling == q.tiling && p.subtract == q.subtract && p.drawType == q.drawType &&
           p.alpha == q.alpha && p.mask == q.mask && p.shaderOption == q.shaderOption && p.clip == q.clip &&
           (p.filter != 1 || a.ShownOneToOne() == b.ShownOneToOne()) &&
           // Without the clip the rectangle reaches no pixel.
           (p.clip == 0 || p.clipRect == q.clipRect);
}

bool CSprite::ApplyDrawState(IGraphEngine* engine, const common::CRect& listRect) const {
    const SSpriteDrawn& d = Drawn();
    if (!engine || !d.surface.IsValid() || !m_texture) return false;
    if (!m_texture->SetToStage(0, d.filter == 1 && !ShownOneToOne() ? 1 : 0, d.tiling == 0)) return false;
    bool useMask = false;
    float maskOrigin[2] = {0, 0}, maskEnd[2] = {0, 0}, maskSize[2] = {0, 0};
    const CSprite* mask = d.mask.get();
    if (mask && mask->m_texture && mask->m_texture->SetToStage(1, 0, true)) {
        const SSpriteDrawn& m = mask->Drawn();
        useMask = true;
        maskOrigin[0] = static_cast<float>(listRect.pos.x) + m.projected[0].x;
        maskOrigin[1] = static_cast<float>(listRect.pos.y) + m.projected[0].y;
        maskEnd[0] = maskOrigin[0] + static_cast<float>(mask->GetSurfaceWidth()) * m.scaleX;
        maskEnd[1] = maskOrigin[1] + static_cast<float>(mask->GetSurfaceHeight()) * m.scaleY;
        maskSize[0] = static_cast<float>(mask->m_texture->GetWidth()) * m.scaleX;
        maskSize[1] = static_cast<float>(mask->m_texture->GetHeight()) * m.scaleY;
    }
    const common::CRect& clipRect = d.clipRect;
    const float clipLeft = static_cast<float>(clipRect.pos.x), clipTop = static_cast<float>(clipRect.pos.y);
    const float clipRight = static_cast<float>(int64_t(clipRect.pos.x) + clipRect.size.width);
    const float clipBottom = static_cast<float>(int64_t(clipRect.pos.y) + clipRect.size.height);
    const bool ok = engine->SetupSpriteShader(
        1, true, d.drawType, d.surface->HasAlpha(), PackSpriteArgb(d.alpha, d.color[0], d.color[1], d.color[2]),
        PackSpriteArgb(d.colorOffset[3], d.colorOffset[0], d.colorOffset[1], d.colorOffset[2]), d.subtract != 0,
        d.shaderOption != 0, useMask, maskOrigin[0], maskOrigin[1], maskEnd[0], maskEnd[1], maskSize[0], maskSize[1], 0,
        d.clip != 0, clipLeft, clipTop, clipRight, clipBottom, 0, 0);
    if (!ok) return usernotice::Error(SpriteText(ESpriteText::ShaderSetupFailed));
    return true;
}

}  // namespace dalvet
