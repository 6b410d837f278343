// The transition effects drawn flat on the screen: blinds, soft wipes, wave
// rows, a zooming star, a turning picture, a stretch and a zooming
// cross-fade. Each fills its two vertex buffers for the progress p and draws
// two passes: the background picture, then the foreground over it. S is the
// picture led away from (the second target), F the one led to (the first).
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/view_transition.h"

namespace viewtrans {

// Progress-derived pixel counts truncate toward zero as an int cast does,
// saturating at +-2^30 instead of overflowing for progress far outside 0..1.
int32_t TruncateToInt(float value);
// White with the alpha's low byte on top.
inline uint32_t WhiteWithAlpha(int32_t alpha) { return (static_cast<uint32_t>(alpha & 0xFF) << 24) | 0x00FFFFFFu; }

// The common shape of the screen effects: both buffers of the screen vertex
// made by Init, the shared Term, and a locked view of a buffer's vertices.
class CDXScreenTransition : public CDXTransitionType {
public:
    bool Term() override { return TermBuffers(); }

protected:
    bool InitBuffers(IGraphEngine* engine, int32_t width, int32_t height, int32_t mainVertices,
                     int32_t quadVertices);

    // Locks the buffer for writing; Unlock returns the buffer's Unlock.
    class CVertexWriter {
    public:
        CVertexWriter(IVertexBuffer* buffer, const SCounts& counts);
        CVertexWriter(const CVertexWriter&) = delete;
        CVertexWriter& operator=(const CVertexWriter&) = delete;
        ~CVertexWriter();
        SScreenVertex* Begin() const { return m_vertices; }
        SScreenVertex* End() const { return m_vertices ? m_vertices + m_count : nullptr; }
        // Parks the vertices from `from` to the end, then unlocks.
        bool Finish(SScreenVertex* from);

    private:
        IVertexBuffer* m_buffer;
        SScreenVertex* m_vertices = nullptr;
        int32_t m_count = 0;
    };

    bool DrawMain(IGraphEngine* engine, ITexture* texture, int32_t filter, bool blended, bool strip) {
        return DrawStep(engine, m_mainBuffer.Get(), m_mainCounts, texture, filter, blended, strip);
    }
    bool DrawQuad(IGraphEngine* engine, ITexture* texture, int32_t filter, bool blended, bool strip) {
        return DrawStep(engine, m_quadBuffer.Get(), m_quadCounts, texture, filter, blended, strip);
    }
};

// The effects drawn from two 4-vertex quads.
class CDXTwoQuadTransition : public CDXScreenTransition {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override {
        return InitBuffers(engine, width, height, 4, 4);
    }
};

// Cells of 16 pixels sweep across; behind a head the cells carry strips of
// F 15, 14, ... 1 pixels wide, and the part before the head is all F.
class CDXTransitionBlind : public CDXScreenTransition {
public:
    CDXTransitionBlind(bool acrossX, bool acrossY) : m_acrossX(acrossX), m_acrossY(acrossY) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;
    // The head of the sweep over `extent` pixels.
    static int32_t Head(int32_t extent, float progress);

private:
    bool m_acrossX;
    bool m_acrossY;
};

class CDXTransitionBlindLR final : public CDXTransitionBlind {
public:
    CDXTransitionBlindLR() : CDXTransitionBlind(true, false) {}
};
class CDXTransitionBlindTB final : public CDXTransitionBlind {
public:
    CDXTransitionBlindTB() : CDXTransitionBlind(false, true) {}
};
class CDXTransitionBlindTBLR final : public CDXTransitionBlind {
public:
    CDXTransitionBlindTBLR() : CDXTransitionBlind(true, true) {}
};

// F wipes in behind a ramp 254 pixels wide whose alpha falls a step a pixel.
class CDXTransitionSoftWipe : public CDXScreenTransition {
public:
    CDXTransitionSoftWipe(bool vertical, bool forward) : m_vertical(vertical), m_forward(forward) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;

    struct SRamp {
        int32_t shown;       // the fully shown part ends here
        int32_t width;       // the ramp's width
        int32_t startAlpha;  // at the ramp's start
        int32_t endAlpha;    // at its end
    };
    static SRamp Ramp(int32_t extent, float progress);

private:
    bool m_vertical;
    bool m_forward;
};

class CDXTransitionCrossFadeLR final : public CDXTransitionSoftWipe {
public:
    explicit CDXTransitionCrossFadeLR(bool forward) : CDXTransitionSoftWipe(false, forward) {}
};
class CDXTransitionCrossFadeTB final : public CDXTransitionSoftWipe {
public:
    explicit CDXTransitionCrossFadeTB(bool forward) : CDXTransitionSoftWipe(true, forward) {}
};

// Each row of both pictures slides sideways on a sine wave whose swing
// grows to the middle of the transition and dies out again, wrapping round;
// S fades out while F fades in. With scroll the rows also roll upward.
class CDXTransitionCrossFadeUneuneY final : public CDXScreenTransition {
public:
    CDXTransitionCrossFadeUneuneY(float amplitude, bool scroll);
    ~CDXTransitionCrossFadeUneuneY() override;
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Term() override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;
    // The sideways offset of row r in pixels.
    int32_t RowOffset(int32_t row, float progress, bool incoming) const;
    // Off: the rows are drawn as geometry even where one pass could draw them.
    void AllowSinglePass(bool allow) { m_singlePass = allow; }

private:
    bool FillRows(IVertexBuffer* buffer, const SCounts& counts, float progress, bool incoming);

    float m_amplitude;
    bool m_scroll;
    bool m_singlePass = true;
    // Both passes drawn at once, each row shifted in the pixel program.
    std::unique_ptr<CTransitionBlendPass> m_blend;
};

// A six- or five-pointed star, turning once, grows from the centre with the
// incoming picture in it (or shrinks away with the outgoing one).
class CDXTransitionZoomStar final : public CDXScreenTransition {
public:
    CDXTransitionZoomStar(bool growing, bool hexagram) : m_growing(growing), m_hexagram(hexagram) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;

    struct SPoint {
        float x, y;
    };
    // The star's corner points for q: six for the hexagram, five outer
    // points and the two inner crossings for the pentagram.
    static int32_t Points(int32_t width, int32_t height, float q, bool hexagram, SPoint out[7]);

private:
    bool m_growing;
    bool m_hexagram;
};

// One picture turns a full turn about the centre while it shrinks away or
// grows in over the other.
class CDXTransitionRotateZ final : public CDXTwoQuadTransition {
public:
    CDXTransitionRotateZ(bool shrinking, bool negativeTurn) : m_shrinking(shrinking), m_negativeTurn(negativeTurn) {}
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;

private:
    bool m_shrinking;
    bool m_negativeTurn;
};

// F, squeezed into a left part that grows, pushes S, squeezed into the rest.
class CDXTransitionStretchLR final : public CDXTwoQuadTransition {
public:
    explicit CDXTransitionStretchLR(bool reversed) : m_reversed(reversed) {}
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;
    static int32_t Split(int32_t width, float progress, bool reversed);

private:
    bool m_reversed;
};

// S grows towards twice its size as it fades out over F.
class CDXTransitionZoomInCrossFade final : public CDXTwoQuadTransition {
public:
    bool Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) override;
};

// The screen effect of a table number, or null for a number without one.
std::unique_ptr<CDXTransitionType> MakeScreenEffect(int32_t number);

template <int32_t Number>
std::unique_ptr<CDXTransitionType> MakeScreenEffectOf() {
    return MakeScreenEffect(Number);
}

}  // namespace viewtrans
