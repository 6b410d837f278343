// One picture the sprite engine draws: a source surface shown at four
// corners in clip space, with its colours, clip rectangle, sampling options,
// an optional mask sprite and an optional 3D plug-in that draws in its place.
// Owners fill it whenever its look changes and hand it to the engine's draw
// list each frame; the texture is built lazily from the surface through the
// graphics engine's texture cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "foundation/surface.h"
#include "foundation/values.h"
#include "graphics/graph_interfaces.h"

namespace dalvet {

struct SSpriteQuad {
    Vector4 corners[4];
};

// The texture built for one sprite from its surface. The texture's address
// and size are read once at the build: the lists look at them for every
// sprite of every frame.
class CSpriteTexture {
public:
    CSpriteTexture(common::CInterfacePtr<ITexture> texture, common::CInterfacePtr<ISurface> source, uint8_t mipMap)
        : m_texture(std::move(texture)),
          m_source(std::move(source)),
          m_mipMap(mipMap),
          m_raw(m_texture.Get()),
          m_width(m_raw ? m_raw->GetWidth() : 0),
          m_height(m_raw ? m_raw->GetHeight() : 0) {}
    ~CSpriteTexture() {
        m_source.Reset();
        m_texture.Reset();
    }
    CSpriteTexture(const CSpriteTexture&) = delete;
    CSpriteTexture& operator=(const CSpriteTexture&) = delete;

    ITexture* Texture() const { return m_raw; }
    uint8_t MipMap() const { return m_mipMap; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool SetToStage(int32_t stage, int32_t filter, bool clamp) const {
        return m_raw && m_raw->SetToStage(stage, filter, 0, clamp);
    }

private:
    common::CInterfacePtr<ITexture> m_texture;
    common::CInterfacePtr<ISurface> m_source;
    uint8_t m_mipMap;
    ITexture* m_raw;  // held by m_texture
    int32_t m_width;
    int32_t m_height;
};

// One vertex as the sprite shader reads it: position already multiplied by
// w, texture coordinates, then (w, 0).
struct SSpriteVertex {
    float x, y, z;
    float u, v;
    float w, zero;
};
static_assert(sizeof(SSpriteVertex) == 28);

inline constexpr int32_t kSpriteVertexCodes[] = {1, 6, 7};
inline constexpr int32_t kVerticesPerSprite = 6;

inline constexpr size_t kSpriteCacheLine = 64;

class CSprite;

// The snapshot the engine keeps of the last frame: it shares the frame's
// sprites with their owners, and a sprite it holds is copied for it just
// before its look changes. Registered by the engine.
class ISpriteHolder {
public:
    virtual ~ISpriteHolder() = default;
    // The sprite, still as it was, stands at the place in what is held.
    virtual void CopyBeforeChange(const CSprite& sprite, uint32_t place) = 0;
    // Another holder begins: every sprite still held is copied now.
    virtual void LetGo() = 0;
};

// Everything a sprite's draw reads, and all a copy of it takes: a value
// kept anywhere else is missed by the snapshot's copies. The order is the
// record's layout (the struct starts at byte 24 of the record; see the
// layout note in CSprite).
struct SSpriteDrawn {
    // --- bytes 24 to 63 of the record
    uint8_t tiling = 0;
    uint8_t mipMap = 0;
    uint8_t filter = 1;
    uint8_t subtract = 0;
    uint8_t shaderOption = 0;
    uint8_t clip = 0;
    uint8_t shown = 1;
    uint8_t placedOneToOne = 0;  // the placement part of ShownOneToOne
    int32_t alpha = 255;
    int32_t drawType = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::shared_ptr<CSprite> mask;

    // --- bytes 64 to 127
    int32_t color[4] = {255, 255, 255, 255};
    int32_t colorOffset[4] = {0, 0, 0, 0};
    // The draw walk asks every sprite of every frame whether it carries a
    // plug-in; the holder's value, its first field, ends the first 104 bytes
    // and is read without a lock.
    common::CInterfacePtr<IGraphPlugin> plugin;
    // Read by the batching only where the clip is on.
    common::CRect clipRect;

    // --- the placement, the surface, and the projection worked out from
    // the placement (a mask's is read where the sprites it masks are drawn)
    Vector4 corners[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    float texCoords[8] = {};
    common::CSize viewSize;
    common::CInterfacePtr<ISurface> surface;
    Vector4 projected[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
};

class CSprite {
public:
    CSprite();
    CSprite(const CSprite& other);
    CSprite& operator=(const CSprite&) = delete;
    ~CSprite();
    // Whether this copy shows what a copy of the original made now would:
    // every value the copy takes is the original's (the projection follows
    // from the corners and the view).
    bool ShowsAsCopyOf(const CSprite& original) const;
    // The first drawn value (mask sprites compared by their own values) in
    // which the two differ, named; null when they draw the same. The frame
    // check's comparison.
    static const char* FirstDifference(const CSprite& a, const CSprite& b);

    void SetSurface(ISurface* surface);
    // Drops the built texture and builds none until the suspension is lifted.
    void ResetTexture();
    int32_t GetSurfaceWidth() const;
    int32_t GetSurfaceHeight() const;
    void SetProjection(const Vector4 (&corners)[4], const Vector4 (&hitCorners)[4], const float (&texCoords)[8],
                       const common::CSize& viewSize);
    void SetMaskSprite(std::shared_ptr<CSprite> mask);
    const std::shared_ptr<CSprite>& MaskSprite() const { return Drawn().mask; }
    // The place in the list being prepared names the sprite in a notice.
    bool PrepareTexture(IGraphEngine* engine, size_t place = 0);
    bool BuildPlugin();
    void DetachPlugin(IGraphPlugin* plugin);

    // Texture addressing: 1 tiles the texture, repeated by the scales.
    void SetTiling(uint8_t tiling, float scaleX, float scaleY);
    uint8_t Tiling() const { return Drawn().tiling; }
    float ScaleX() const { return Drawn().scaleX; }
    float ScaleY() const { return Drawn().scaleY; }

    // The drawn values, read in place. They are written only through
    // MutableDrawn, which leaves a sprite the snapshot holds to a copy
    // first; the setters compare first, so a value that changes nothing
    // copies nothing.
    const SSpriteDrawn& Drawn() const { return m_drawn.Read(); }
    const int32_t& Alpha() const { return Drawn().alpha; }
    const int32_t& DrawType() const { return Drawn().drawType; }
    const uint8_t& MipMap() const { return Drawn().mipMap; }
    const uint8_t& TextureSuspended() const { return m_textureSuspended; }
    const uint8_t& Filter() const { return Drawn().filter; }
    const uint8_t& Subtract() const { return Drawn().subtract; }
    const uint8_t& ShaderOption() const { return Drawn().shaderOption; }
    const uint8_t& Clip() const { return Drawn().clip; }
    const uint8_t& Shown() const { return Drawn().shown; }
    // Red, green, blue and (for the offset) alpha.
    const int32_t& Color(int32_t i) const { return Drawn().color[i]; }
    const int32_t& ColorOffset(int32_t i) const { return Drawn().colorOffset[i]; }
    const common::CInterfacePtr<IGraphPlugin>& Plugin() const { return Drawn().plugin; }
    const common::CRect& ClipRect() const { return Drawn().clipRect; }

    void SetAlpha(int32_t alpha) { Change(&SSpriteDrawn::alpha, alpha); }
    void SetDrawType(int32_t drawType) { Change(&SSpriteDrawn::drawType, drawType); }
    void SetMipMap(uint8_t mipMap) { Change(&SSpriteDrawn::mipMap, mipMap); }
    // Held textures are kept: only the builds to come wait. A copy builds
    // its own, which a held sprite waiting for its build would not show.
    void SetTextureSuspended(uint8_t suspended) {
        if (suspended == m_textureSuspended) return;
        WillChangeLook();
        m_textureSuspended = suspended;
    }
    void SetFilter(uint8_t filter) { Change(&SSpriteDrawn::filter, filter); }
    void SetSubtract(uint8_t subtract) { Change(&SSpriteDrawn::subtract, subtract); }
    void SetShaderOption(uint8_t option) { Change(&SSpriteDrawn::shaderOption, option); }
    void SetClip(uint8_t clip) { Change(&SSpriteDrawn::clip, clip); }
    void SetShown(uint8_t shown) { Change(&SSpriteDrawn::shown, shown); }
    void SetColor(int32_t i, int32_t value) {
        if (Drawn().color[i] != value) MutableDrawn().color[i] = value;
    }
    void SetColor(int32_t r, int32_t g, int32_t b) {
        SetColor(0, r);
        SetColor(1, g);
        SetColor(2, b);
    }
    void SetColorOffset(int32_t i, int32_t value) {
        if (Drawn().colorOffset[i] != value) MutableDrawn().colorOffset[i] = value;
    }
    void SetPlugin(IGraphPlugin* plugin);
    void ResetPlugin() { SetPlugin(nullptr); }
    void SetClipRect(const common::CRect& rect) { Change(&SSpriteDrawn::clipRect, rect); }
    // A write no setter makes, as a new one would make it: for the tests of
    // the copy step alone (the setters also keep the vertex stamp and the
    // built texture in step).
    static SSpriteDrawn& MutableDrawnForTest(CSprite& sprite) { return sprite.MutableDrawn(); }

    // The snapshot's side, on the main thread only. A holding has a number
    // (never 0), the next one each time; one holder holds at a time (the
    // one before lets go of its sprites), and the holder's end lets every
    // mark go. Holding marks the sprite with the number and its place; a
    // sprite already marked with the number stands in what is held more
    // than once, and is left as marked. The numbers come round again after
    // 65,535 holdings: a mark is a hint the holder checks against the place.
    static uint16_t BeginHolding(ISpriteHolder* holder);
    static void EndHolding(const ISpriteHolder* holder);
    bool Hold(uint16_t holding, uint32_t place) {
        if (m_heldIn == holding) return false;
        m_heldIn = holding;
        m_heldAt = place;
        return true;
    }
    bool IsHeld() const { return m_heldIn != 0 && m_heldIn == s_holding; }
    // The holder asks for the sprite's copy now, as a change of look would.
    void LeaveHolding() {
        if (IsHeld()) CopyForHolder();
    }

    // The draw-list steps: six vertices at out[index..] (written only with a
    // built texture, index advances by six); the draw state on the engine;
    // whether one draw can cover both sprites.
    void WriteVertices(SSpriteVertex* out, int32_t& index, const common::CRect& listRect) const;
    // Taken anew from a process-wide count whenever what the vertices are
    // written from changes (the projection, the texture, its addressing):
    // never the same for two different contents, whichever sprite held it.
    uint64_t VertexStamp() const { return m_vertexStamp; }
    bool HasBuiltTexture() const { return m_builtTexture != nullptr; }
    // The pixels of the list's rect its quad's bounds cover, as the device
    // rasterises them (a clip discards pixels only after they are shaded);
    // a corner at or behind the eye covers the whole rect.
    int64_t CoveredPixels(const common::CRect& listRect) const;
    bool ApplyDrawState(IGraphEngine* engine, const common::CRect& listRect) const;
    static bool IsSameDrawState(const CSprite& a, const CSprite& b);
    // Shown 1:1: upright, flat, on whole pixels, from whole texels, one
    // texel a pixel. Every pixel centre then lies on a texel centre, where
    // linear filtering returns that texel alone, so point sampling draws the
    // same picture for much less work in a software rasteriser. The YUV
    // option reads its chroma at half the coordinates, off the centres.
    bool ShownOneToOne() const {
        const SSpriteDrawn& d = Drawn();
        return d.placedOneToOne != 0 && d.shaderOption == 0 && (d.tiling != 1 || (d.scaleX == 1.0f && d.scaleY == 1.0f));
    }

    const CSpriteTexture* BuiltTexture() const { return m_texture.get(); }
    ISurface* Surface() const { return Drawn().surface.Get(); }
    ISurface* TextureKey() const { return m_textureKey.Get(); }
    const Vector4& Corner(int32_t k) const { return Drawn().corners[k]; }
    const Vector4& ProjectedCorner(int32_t k) const { return Drawn().projected[k]; }
    const SSpriteQuad& ProjectedHitQuad() const { return m_projectedHit; }
    const common::CSize& ViewSize() const { return Drawn().viewSize; }
    float TexCoord(int32_t i) const { return Drawn().texCoords[i]; }
    // Asks the cache for the fields one of the per-frame walks reads (see
    // the layout below), ahead of a walk over many sprites. The record need
    // not start on a cache line, so the last byte of each span is asked for
    // too.
    enum class EWalk { Texture, Batching };
    static constexpr size_t kBatchingBytes = 104;
    void Prefetch(EWalk walk) const {
        const char* at = reinterpret_cast<const char*>(this);
        // No early return: GCC 12 drops the prefetches that follow one.
        if (walk == EWalk::Texture) {
            __builtin_prefetch(at);
            __builtin_prefetch(at + kSpriteCacheLine - 1);
        } else {
            for (size_t offset = 0; offset < kBatchingBytes; offset += kSpriteCacheLine)
                __builtin_prefetch(at + offset);
            __builtin_prefetch(at + kBatchingBytes - 1);
        }
    }

    // The record is laid out for the per-frame walks over lists of
    // thousands of sprites, which outgrow the core's cache: the fields each
    // walk reads share as few cache lines as they can. The first 64 bytes
    // hold everything the texture check reads and the snapshot's marks (the
    // record's own fields, then the drawn values from byte 24); the
    // batching and the draw read the first 104 (kBatchingBytes) of an
    // unclipped sprite. The vertex writing, only for sprites whose placement
    // changed, reads the placement after the clip rectangle as well; the
    // vertex walk of a list whose buffer holds most sprites' vertices reads
    // the first 64 bytes alone. (Aligning the record to a line would save a
    // line a walk, but the aligned allocation made copies twice as slow.)

private:
    // The drawn values' one holder: its only way to them for writing runs
    // the owner's copy step first.
    class CDrawnValues {
    public:
        CDrawnValues() = default;
        CDrawnValues(const CDrawnValues& other) = default;
        CDrawnValues& operator=(const CDrawnValues&) = delete;
        const SSpriteDrawn& Read() const { return m_values; }
        SSpriteDrawn& Write(CSprite& owner) {
            owner.WillChangeLook();
            return m_values;
        }

    private:
        SSpriteDrawn m_values;
    };

    SSpriteDrawn& MutableDrawn() { return m_drawn.Write(*this); }
    template <typename T>
    void Change(T SSpriteDrawn::*field, const T& value) {
        if (Drawn().*field == value) return;
        MutableDrawn().*field = value;
    }
    void WillChangeLook() {
        if (IsHeld()) CopyForHolder();
    }
    void CopyForHolder();

    static inline ISpriteHolder* s_holder = nullptr;
    static inline uint16_t s_holding = 0;

    // --- bytes 0 to 23, then the drawn values from byte 24
    // The built texture's object, copied from it when it is built and
    // cleared with it, so that the walks never visit its record.
    ITexture* m_builtTexture = nullptr;
    uint64_t m_vertexStamp;
    // The snapshot's marks: the place and the holding (its number's low
    // bits, checked against the place).
    uint32_t m_heldAt = 0;
    uint16_t m_heldIn = 0;
    uint8_t m_builtMipMap = 0;
    uint8_t m_textureSuspended = 0;
    CDrawnValues m_drawn;

    // --- the rest
    // Whether the sprite stands where these would place it.
    bool PlacedAs(const Vector4 (&corners)[4], const float (&texCoords)[8], const common::CSize& viewSize) const;
    // Replaces the built texture (null: none) together with its copied facts.
    void SetBuiltTexture(std::unique_ptr<CSpriteTexture> texture);

    std::unique_ptr<CSpriteTexture> m_texture;
    // The built texture's size, read only where vertices are written.
    int32_t m_builtWidth = 0;
    int32_t m_builtHeight = 0;
    // Read by the hit tests only: not drawn, and so not copied.
    SSpriteQuad m_projectedHit;
    common::CInterfacePtr<ISurface> m_textureKey;
};

// A sprite made from the process's sprite pool, a fresh one or a copy: the
// sprites a frame walks lie together in memory, whatever else was made
// between them.
std::shared_ptr<CSprite> MakeSprite();
std::shared_ptr<CSprite> MakeSprite(const CSprite& copy);
// A copy whose mask sprite is a copy too: what the sprite draws now, kept
// whatever its mask does later.
std::shared_ptr<CSprite> MakeWholeCopy(const CSprite& sprite);

// Whether the notice about textures over 2048 pixels has been given in this
// process; tests put it back.
bool OversizeTextureNoticeGiven();
void ResetOversizeTextureNoticeForTest();

}  // namespace dalvet
