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
    // The same for the values the vertex stamp does not follow: with the
    // original's stamp what it was when this copy was made, the same as
    // ShowsAsCopyOf.
    bool LooksAsCopyOf(const CSprite& original) const;
    // Asks the cache for what LooksAsCopyOf reads, ahead of a walk.
    void PrefetchLook() const {
        const char* at = reinterpret_cast<const char*>(this);
        for (size_t offset = 0; offset < kLookBytes; offset += kSpriteCacheLine) __builtin_prefetch(at + offset);
        __builtin_prefetch(at + kLookBytes - 1);
    }

    void SetSurface(ISurface* surface);
    void ResetTexture();
    int32_t GetSurfaceWidth() const;
    int32_t GetSurfaceHeight() const;
    void SetProjection(const Vector4 (&corners)[4], const Vector4 (&hitCorners)[4], const float (&texCoords)[8],
                       const common::CSize& viewSize);
    void SetMaskSprite(std::shared_ptr<CSprite> mask);
    const std::shared_ptr<CSprite>& MaskSprite() const { return m_mask; }
    bool PrepareTexture(IGraphEngine* engine);
    bool BuildPlugin();
    void DetachPlugin(IGraphPlugin* plugin);

    // Texture addressing: 1 tiles the texture, repeated by the scales.
    void SetTiling(uint8_t tiling, float scaleX, float scaleY);
    uint8_t Tiling() const { return m_tiling; }
    float ScaleX() const { return m_scaleX; }
    float ScaleY() const { return m_scaleY; }

    // The draw-list steps: six vertices at out[index..] (written only with a
    // built texture, index advances by six); the draw state on the engine;
    // whether one draw can cover both sprites.
    void WriteVertices(SSpriteVertex* out, int32_t& index, const common::CRect& listRect);
    // A list whose buffer still holds this sprite's six vertices at index,
    // written when its stamp was what it is, keeps them.
    void KeepVertices(int32_t& index) {
        if (m_vertexStart != index) m_vertexStart = index;
        index += kVerticesPerSprite;
    }
    // Taken anew from a process-wide count whenever what the vertices are
    // written from changes (the projection, the texture, its addressing):
    // never the same for two different contents, whichever sprite held it.
    uint64_t VertexStamp() const { return m_vertexStamp; }
    bool HasBuiltTexture() const { return m_builtTexture != nullptr; }
    bool ApplyDrawState(IGraphEngine* engine, const common::CRect& listRect) const;
    static bool IsSameDrawState(const CSprite& a, const CSprite& b);
    // Shown 1:1: upright, flat, on whole pixels, from whole texels, one
    // texel a pixel. Every pixel centre then lies on a texel centre, where
    // linear filtering returns that texel alone, so point sampling draws the
    // same picture for much less work in a software rasteriser. The YUV
    // option reads its chroma at half the coordinates, off the centres.
    bool ShownOneToOne() const {
        return m_placedOneToOne != 0 && shaderOption == 0 &&
               (m_tiling != 1 || (m_scaleX == 1.0f && m_scaleY == 1.0f));
    }

    const CSpriteTexture* BuiltTexture() const { return m_texture.get(); }
    ISurface* Surface() const { return m_surface.Get(); }
    ISurface* TextureKey() const { return m_textureKey.Get(); }
    const Vector4& Corner(int32_t k) const { return m_corners[k]; }
    const Vector4& ProjectedCorner(int32_t k) const { return m_projected[k]; }
    const SSpriteQuad& ProjectedHitQuad() const { return m_projectedHit; }
    const common::CSize& ViewSize() const { return m_viewSize; }
    float TexCoord(int32_t i) const { return m_texCoords[i]; }
    int32_t VertexStart() const { return m_vertexStart; }
    // Asks the cache for the fields one of the per-frame walks reads (see
    // the layout below), ahead of a walk over many sprites. The record need
    // not start on a cache line, so the last byte of each span is asked for
    // too.
    enum class EWalk { Texture, Batching };
    static constexpr size_t kBatchingBytes = 104;
    // Up to the end of the clip rectangle, after the plug-in's holder.
    static constexpr size_t kLookBytes = 200;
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
    // hold everything the texture check reads; the batching and the draw
    // read the first 104 (kBatchingBytes) of an unclipped sprite. The vertex
    // writing, only for sprites whose placement changed, reads the placement
    // after the clip rectangle as well. What changes only with the sprite's look follows. (Aligning the record to a line would save a line a walk, but
    // the aligned allocation made the frame's snapshot copies twice as slow.)
    // The vertex walk of a list whose buffer holds most sprites' vertices
    // already reads the first 64 bytes alone.

    // --- bytes 0 to 63
private:
    // The built texture's object, copied from it when it is built and
    // cleared with it, so that the walks never visit its record.
    ITexture* m_builtTexture = nullptr;
    uint64_t m_vertexStamp;
    std::shared_ptr<CSprite> m_mask;

public:
    // Written by the owner directly.
    int32_t alpha = 255;
    int32_t drawType = 0;

private:
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int32_t m_vertexStart = 0;
    uint8_t m_builtMipMap = 0;
    uint8_t m_placedOneToOne = 0;  // the placement part of ShownOneToOne
    uint8_t m_tiling = 0;

public:
    uint8_t mipMap = 0;
    uint8_t textureSuspended = 0;
    uint8_t filter = 1;
    uint8_t subtract = 0;
    uint8_t shaderOption = 0;
    uint8_t clip = 0;
    uint8_t shown = 1;

    // --- bytes 64 to 103
    int32_t color[4] = {255, 255, 255, 255};
    int32_t colorOffset[4] = {0, 0, 0, 0};
    // The draw walk asks every sprite of every frame whether it carries a
    // plug-in; the holder's value, its first field, ends the first 104 bytes
    // and is read without a lock.
    common::CInterfacePtr<IGraphPlugin> plugin;
    // Read by the batching only where the clip is on.
    common::CRect clipRect;

    // --- the placement, and the surface: with what comes before, all a
    // copy takes but the projection worked out from them
private:
    Vector4 m_corners[4];
    float m_texCoords[8] = {};
    common::CSize m_viewSize;
    common::CInterfacePtr<ISurface> m_surface;

    // --- the rest
private:
    // Whether the sprite stands where these would place it.
    bool PlacedAs(const Vector4 (&corners)[4], const float (&texCoords)[8], const common::CSize& viewSize) const;
    // Replaces the built texture (null: none) together with its copied facts.
    void SetBuiltTexture(std::unique_ptr<CSpriteTexture> texture);

    std::unique_ptr<CSpriteTexture> m_texture;
    // The built texture's size, read only where vertices are written.
    int32_t m_builtWidth = 0;
    int32_t m_builtHeight = 0;
    Vector4 m_projected[4];
    SSpriteQuad m_projectedHit;
    common::CInterfacePtr<ISurface> m_textureKey;
};

// A sprite made from the process's sprite pool, a fresh one or a copy: the
// sprites a frame walks lie together in memory, whatever else was made
// between them.
std::shared_ptr<CSprite> MakeSprite();
std::shared_ptr<CSprite> MakeSprite(const CSprite& copy);

// Whether the notice about textures over 2048 pixels has been given in this
// process; tests put it back.
bool OversizeTextureNoticeGiven();
void ResetOversizeTextureNoticeForTest();

}  // namespace dalvet
