// The sprite renderer's two draw lists (the sprites of the frame and the
// snapshot of the frame before, which transitions lead away from), their
// vertex buffers and the view transition through which both reach the
// screen. Preparing a list builds its textures and puts six vertices per
// sprite into one dynamic buffer of a ring of five; drawing it draws every
// run of neighbours with equal draw state in one call. Each buffer keeps its
// vertices from one turn to the next: a sprite whose vertices it holds at
// the same place, written from what the sprite still is, is not written
// again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cg/sprites/sprite.h"
#include "graphics/view_transition.h"

namespace dalvet {

// Each sprite lives apart on the heap, and a list of thousands outgrows the
// core's cache: every walk over a list asks for the sprites some places
// ahead while it works on the current one.
inline constexpr size_t kSpriteFetchDistance = 4;

inline void FetchSpritesAhead(const std::vector<std::shared_ptr<CSprite>>& sprites, size_t i, CSprite::EWalk walk) {
    if (i + kSpriteFetchDistance < sprites.size()) sprites[i + kSpriteFetchDistance]->Prefetch(walk);
}

// The pixels the sprites of a frame may cover together, in screens of the
// frame's rect: every sprite costs the device each pixel of its quad, and a
// saved state, a flat or a scaled picture places thousands of full-screen
// quads from a few bytes each (512 took 1.8 s a frame headless). A game's
// frame covers a few dozen screens at most, its snapshot's included.
inline constexpr int64_t kFrameScreensDrawn = 64;

class CSpriteList {
public:
    static constexpr size_t kRingSize = 5;

    bool Prepare(const common::CRect& listRect, IGraphEngine* engine);
    bool Draw(IGraphEngine* engine);
    // Releases the ring; the current buffer stays in place.
    void ReleaseRing() { m_ring.clear(); }
    // Vertices written by the last preparation (the others were kept).
    int32_t WrittenVertices() const { return m_written; }
    // Leaves out of the draw the lowest sprites past what the pixels given
    // cover, counted from the top (the sprites seen over the others), and
    // gives what the drawn ones cover. Called after Prepare.
    int64_t DrawWithin(int64_t pixels);
    // The lowest sprites the last DrawWithin left out.
    size_t LeftOut() const { return m_drawnFrom; }

    std::vector<std::shared_ptr<CSprite>>& Sprites() { return m_sprites; }
    const std::vector<std::shared_ptr<CSprite>>& Sprites() const { return m_sprites; }
    IVertexBuffer* CurrentBuffer() const { return m_current.Get(); }
    size_t RingSize() const { return m_ring.size(); }
    const common::CRect& ListRect() const { return m_rect; }

private:
    // What a buffer holds at each sprite's place: the sprite and its vertex
    // stamp when they were written (only compared, never followed).
    struct SVertexSlot {
        const CSprite* sprite = nullptr;
        uint64_t stamp = 0;
        // The pixels its quad covers, which follow from the same values.
        int64_t covered = 0;
    };
    struct SRingBuffer {
        common::CInterfacePtr<IVertexBuffer> buffer;
        std::vector<SVertexSlot> slots;
        common::CRect rect;
        // While the frame check is on: what was written, to compare the
        // vertices a kept slot stands for with the sprite's own.
        std::vector<SSpriteVertex> written;
    };

    bool DrawRun(IGraphEngine* engine, const CSprite& first, int32_t start, int32_t count) const;
    bool WriteChanged(SRingBuffer& ring, int32_t need);
    int64_t UnbuiltCover(const CSprite& sprite) const;
    bool WriteAllChecked(SRingBuffer& ring, SSpriteVertex* out, int32_t need);

    std::vector<SRingBuffer> m_ring;
    // Where the last preparation put each sprite's vertices: a sprite the
    // snapshot shares is placed by both lists, each in its own buffer.
    std::vector<int32_t> m_starts;
    int32_t m_written = 0;
    // What each sprite's quad covers, and all of them together, as the
    // last preparation found them.
    std::vector<int64_t> m_covered;
    int64_t m_coveredTotal = 0;
    size_t m_drawnFrom = 0;
    common::CInterfacePtr<IVertexBuffer> m_current;
    common::CRect m_rect;
    std::vector<std::shared_ptr<CSprite>> m_sprites;
};

class CSpriteRenderer {
public:
    CSpriteRenderer() = default;
    ~CSpriteRenderer();
    CSpriteRenderer(const CSpriteRenderer&) = delete;
    CSpriteRenderer& operator=(const CSpriteRenderer&) = delete;

    bool CreateTransition();
    // Tests and other players hand one in.
    void SetTransition(IViewTransition* transition) { m_transition.Assign(transition); }
    void Clear();
    bool Prepare(IGraphEngine* engine, const common::CRect& listRect);
    bool Draw(IGraphEngine* engine);
    bool BeginTransition(IGraphEngine* engine, int32_t effect, int32_t option, const common::CSize& viewSize);
    bool PrepareTransition(IGraphEngine* engine, float rate, const common::CRect& listRect);
    bool EndTransition();

    CSpriteList& CurrentList() { return m_current; }
    CSpriteList& SnapshotList() { return m_snapshot; }
    IViewTransition* Transition() const { return m_transition.Get(); }
    bool IsPrepared() const { return m_prepared != 0; }

private:
    uint8_t m_prepared = 0;
    // The notice of sprites left out is given once.
    bool m_toldLeftOut = false;
    CSpriteList m_current;
    CSpriteList m_snapshot;
    common::CInterfacePtr<IViewTransition> m_transition;
};

}  // namespace dalvet
