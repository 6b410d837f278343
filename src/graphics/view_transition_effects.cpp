/*
 * Draws transitions between two pictures as textured screen-space vertices. Init makes two vertex
 * buffers, main and quad; each frame a Draw rewrites both from the progress and issues one draw
 * per buffer. Usually one picture covers the screen and the other goes over it as stripes, a soft
 * ramp or a moved quad, so the order of the two draws matters; the stretch sets them side by side
 * instead. Vertices go through a scoped writer that must be finished, and so unlocked, before the
 * buffer is drawn. MakeScreenEffect at the end turns an effect number into an object, which needs
 * Init before its first Draw.
 */
#include "graphics/view_transition_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace viewtrans {

// Rounds towards zero: 2.9 gives 2 and -0.9 gives 0. The NaN test has to come first, since NaN
// fails both range comparisons and would reach the cast.
int32_t TruncateToInt(float value) {
    // A float-to-int conversion out of range is undefined: saturate, and
    // let NaN count as 0. The bound leaves room for the sums and
    // differences of pixel counts the effects make; anything that far out
    // is off the picture anyway.
    if (!(value == value)) return 0;
    // A power of two is exact as a float, so neither comparison suffers from rounding.
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (value >= kLimit) return 1 << 30;
    if (value <= -kLimit) return -(1 << 30);
    return static_cast<int32_t>(value);
}

// ------------------------------------------------------------ shared shape

bool CDXScreenTransition::InitBuffers(IGraphEngine* engine, int32_t width, int32_t height, int32_t mainVertices,
                                      int32_t quadVertices) {
    // The Draws compute positions from this size and write as many vertices as were asked for
    // here, so a change to an effect's geometry has to change its counts too. When the main buffer
    // fails, the quad buffer is not tried.
    m_width = width;
    m_height = height;
    return CreateVertexBuffer(m_mainBuffer, m_mainCounts, engine, mainVertices, kScreenVertexCodes, 3) &&
           CreateVertexBuffer(m_quadBuffer, m_quadCounts, engine, quadVertices, kScreenVertexCodes, 3);
}

// Locks the buffer for the writer's lifetime. The count is taken only after a successful lock. The
// buffer is held as a plain pointer and must outlive the writer.
CDXScreenTransition::CVertexWriter::CVertexWriter(IVertexBuffer* buffer, const SCounts& counts) : m_buffer(buffer) {
    if (!buffer) return;
    m_vertices = static_cast<SScreenVertex*>(buffer->Lock());
    if (m_vertices) m_count = counts.vertices;
}

// Covers the early returns: a writer left without Finish still unlocks its buffer.
CDXScreenTransition::CVertexWriter::~CVertexWriter() {
    if (m_vertices) m_buffer->Unlock();
}

// Takes the position after the last vertex written and parks the rest, because a draw covers the
// whole buffer and would otherwise show vertices left from an earlier frame. Clearing the pointer
// keeps the destructor from unlocking a second time.
bool CDXScreenTransition::CVertexWriter::Finish(SScreenVertex* from) {
    if (!m_vertices) return false;
    ParkVertices(from, End());
    m_vertices = nullptr;
    return m_buffer->Unlock();
}

// ------------------------------------------------------------ blinds

namespace {

// Fifteen stripes stand 16 pixels apart, so the last starts 14 x 16 pixels ahead of the first. The
// spacing must stay a power of two, because Head rounds by masking with spacing - 1.
constexpr int32_t kBlindCells = 15;
constexpr int32_t kBlindCell = 16;
constexpr int32_t kBlindBand = (kBlindCells - 1) * kBlindCell;  // 224

}  // namespace

bool CDXTransitionBlind::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // Each direction needs 15 stripes and one solid area, 16 quads of 6 vertices: 96 for one
    // direction, 192 for both.
    const int32_t quads = (kBlindCells + 1) * ((m_acrossX ? 1 : 0) + (m_acrossY ? 1 : 0));
    return InitBuffers(engine, width, height, quads * 6, 4);
}

// Position of the first stripe, where the solid area ends. The sweep is longer than the picture by
// the band, so the stripes start before the edge and have left it at progress 1. For extent 800 at
// 0.5, 1024 x 0.5 = 512 is already a multiple of 16 and gives 288; progress 0 gives -224 and
// progress 1 gives 800.
int32_t CDXTransitionBlind::Head(int32_t extent, float progress) {
    const int64_t swept = TruncateToInt(static_cast<float>(extent + kBlindBand) * progress);
    const int64_t head = ((swept + kBlindCell - 1) & ~int64_t{kBlindCell - 1}) - kBlindBand;
    // Half the int range leaves room for Draw to add the stripe offsets without overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(head, std::numeric_limits<int32_t>::min() / 2,
                                                    std::numeric_limits<int32_t>::max() / 2));
}

// Texture coordinates are the position divided by the size, so the new picture stands still while
// the stripes uncover it. Where stripes of both directions cross, the same opaque texels are drawn
// twice, which changes nothing.
bool CDXTransitionBlind::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second, float progress) {
    if (!FillScreenQuad(m_quadBuffer.Get())) return false;
    CVertexWriter writer(m_mainBuffer.Get(), m_mainCounts);
    SScreenVertex* out = writer.Begin();
    if (!out) return false;
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const int32_t headX = Head(m_width, progress), headY = Head(m_height, progress);
    for (int32_t k = 0; k < kBlindCells; ++k) {
        if (m_acrossX) {
            const int32_t x0 = headX + kBlindCell * k;
            if (x0 >= 0 && x0 < m_width) {
                // Stripes thin out ahead of the head: with the head at 288, stripe 0 covers 288 to
                // 303, stripe 1 covers 304 to 318, and stripe 14 is one pixel wide at 512.
                const int32_t x1 = std::min(x0 + kBlindCells - k, m_width);
                out = WriteListQuad(out, static_cast<float>(x0), 0.0f, static_cast<float>(x1), h,
                                    static_cast<float>(x0) / w, 0.0f, static_cast<float>(x1) / w, 1.0f,
                                    kOpaqueWhite);
            }
        }
        if (m_acrossY) {
            const int32_t y0 = headY + kBlindCell * k;
            if (y0 >= 0 && y0 < m_height) {
                const int32_t y1 = std::min(y0 + kBlindCells - k, m_height);
                out = WriteListQuad(out, 0.0f, static_cast<float>(y0), w, static_cast<float>(y1), 0.0f,
                                    static_cast<float>(y0) / h, 1.0f, static_cast<float>(y1) / h, kOpaqueWhite);
            }
        }
    }
    // Everything behind the head is fully shown. The area is cut at the picture's edge, since the
    // head can pass it.
    if (m_acrossX && headX > 0) {
        const float m = static_cast<float>(std::min(m_width, headX));
        out = WriteListQuad(out, 0.0f, 0.0f, m, h, 0.0f, 0.0f, m / w, 1.0f, kOpaqueWhite);
    }
    if (m_acrossY && headY > 0) {
        const float m = static_cast<float>(std::min(m_height, headY));
        out = WriteListQuad(out, 0.0f, 0.0f, w, m, 0.0f, 0.0f, 1.0f, m / h, kOpaqueWhite);
    }
    // At progress 0 across x alone only stripe 14 lies inside the picture, so 6 of the 96 vertices
    // are written and 90 are parked.
    if (!writer.Finish(out)) return false;
    return DrawQuad(engine, second, 0, false, true) && DrawMain(engine, first, 0, false, false);
}

// ------------------------------------------------------------ soft wipes

namespace {

// Alpha falls by about one per pixel along the ramp. The early sweep distance also serves as the
// alpha, so the length has to fit in a byte.
constexpr int32_t kWipeRamp = 254;

}  // namespace

bool CDXTransitionSoftWipe::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    return InitBuffers(engine, width, height, 6, 4);
}

// Splits the sweep into a fully shown part and a ramp. With extent 800, progress 0.1 sweeps 105
// pixels: nothing fully shown, and a ramp of 105 starting at alpha 105. Progress 0.5 sweeps 527:
// 273 shown, then 254 of ramp from 255 down to 0.
CDXTransitionSoftWipe::SRamp CDXTransitionSoftWipe::Ramp(int32_t extent, float progress) {
    const int32_t a = TruncateToInt(static_cast<float>(extent + kWipeRamp) * progress);
    SRamp ramp;
    ramp.shown = std::max(0, a - kWipeRamp);
    ramp.width = a < kWipeRamp ? a : kWipeRamp;
    ramp.startAlpha = a < kWipeRamp ? a : 255;
    ramp.endAlpha = 0;
    // A ramp running past the far edge is cut there and ends at the alpha it has reached. At
    // progress 0.9 of 800, 694 are shown, 106 remain and the end alpha is 149; at 1 the ramp has
    // no width.
    if (int64_t{ramp.shown} + ramp.width > extent) {
        ramp.width = extent - ramp.shown;
        ramp.endAlpha = (255 - ramp.width) & 0xFF;
    }
    return ramp;
}

bool CDXTransitionSoftWipe::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                 float progress) {
    if (!FillScreenQuad(m_quadBuffer.Get())) return false;
    CVertexWriter writer(m_mainBuffer.Get(), m_mainCounts);
    SScreenVertex* out = writer.Begin();
    if (!out) return false;
    const int32_t extent = m_vertical ? m_height : m_width;
    const SRamp ramp = Ramp(extent, progress);
    // Three cuts across the wipe's direction, at positions along it.
    struct SCut {
        int32_t at;
        uint32_t color;
    };
    SCut cuts[3];
    // Both branches list the cuts by rising position, so the strip never folds back. The backward
    // wipe mirrors the positions from the far edge. Until the ramp has fully entered, the opaque
    // part has zero width.
    if (m_forward) {
        cuts[0] = {0, kOpaqueWhite};
        cuts[1] = {ramp.shown, WhiteWithAlpha(ramp.startAlpha)};
        cuts[2] = {ramp.shown + ramp.width, WhiteWithAlpha(ramp.endAlpha)};
    } else {
        cuts[0] = {extent - ramp.shown - ramp.width, WhiteWithAlpha(ramp.endAlpha)};
        cuts[1] = {extent - ramp.shown, WhiteWithAlpha(ramp.startAlpha)};
        cuts[2] = {extent, kOpaqueWhite};
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    // Two vertices per cut fill exactly the 6 that Init asks for.
    for (const SCut& cut : cuts) {
        const auto at = static_cast<float>(cut.at);
        if (m_vertical) {
            *out++ = {0.0f, at, 0.5f, 1.0f, cut.color, 0.0f, at / h};
            *out++ = {w, at, 0.5f, 1.0f, cut.color, 1.0f, at / h};
        } else {
            *out++ = {at, h, 0.5f, 1.0f, cut.color, at / w, 1.0f};
            *out++ = {at, 0.0f, 0.5f, 1.0f, cut.color, at / w, 0.0f};
        }
    }
    if (!writer.Finish(out)) return false;
    // The outgoing picture goes first and opaque; the strip is blended over it by its vertex
    // alpha, and beyond the ramp the outgoing picture stays visible.
    return DrawQuad(engine, second, 0, false, true) && DrawMain(engine, first, 0, true, true);
}

// ------------------------------------------------------------ turning picture

bool CDXTransitionRotateZ::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                float progress) {
    // Here the main buffer is the still backdrop and the quad buffer carries the moving picture,
    // the reverse of the blinds and wipes.
    if (!FillScreenQuad(m_mainBuffer.Get())) return false;
    {
        CVertexWriter writer(m_quadBuffer.Get(), m_quadCounts);
        SScreenVertex* out = writer.Begin();
        if (!out) return false;
        const float scale = m_shrinking ? 1.0f - progress : progress;
        // One full turn over the whole progress, so the picture is upright at both ends. As y
        // grows downwards, a positive angle turns clockwise on screen.
        const float angle = progress * (m_negativeTurn ? -6.2831855f : 6.2831855f);
        const float c = std::cos(angle), s = std::sin(angle);
        const int32_t l = m_width / 2, o = m_height / 2;
        const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
        for (const auto& corner : corners) {
            // Corners are turned about the centre, then scaled, then moved to it. Growing in 800 x
            // 600 at progress 0.25 with a positive turn, the bottom right corner (400, 300) turns
            // to (-300, 400), scales to (-75, 100) and lands at (325, 400).
            const float x = corner[0] * static_cast<float>(l), y = corner[1] * static_cast<float>(o);
            *out++ = {(x * c - y * s) * scale + static_cast<float>(l), (x * s + y * c) * scale + static_cast<float>(o),
                      0.5f, 1.0f, kOpaqueWhite, corner[2], corner[3]};
        }
        if (!writer.Finish(out)) return false;
    }
    // Shrinking, the outgoing picture dwindles over the new one; otherwise the new one grows over
    // the outgoing one.
    return DrawMain(engine, m_shrinking ? first : second, 0, false, true) &&
           DrawQuad(engine, m_shrinking ? second : first, 1, false, true);
}

// ------------------------------------------------------------ stretch

int32_t CDXTransitionStretchLR::Split(int32_t width, float progress, bool reversed) {
    return TruncateToInt(static_cast<float>(width) * (reversed ? 1.0f - progress : progress));
}

bool CDXTransitionStretchLR::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                  float progress) {
    const int32_t split = Split(m_width, progress, m_reversed);
    {
        CVertexWriter left(m_mainBuffer.Get(), m_mainCounts);
        if (!left.Begin() || !left.Finish(WriteStripQuad(left.Begin(), 0, 0, split, m_height, kOpaqueWhite)))
            return false;
    }
    {
        CVertexWriter right(m_quadBuffer.Get(), m_quadCounts);
        if (!right.Begin() ||
            !right.Finish(WriteStripQuad(right.Begin(), split, 0, m_width - split, m_height, kOpaqueWhite)))
            return false;
    }
    // Each quad shows its whole picture squeezed into its part, and the two widths add up to the
    // full width. The new picture grows from the left, or from the right when reversed.
    return DrawQuad(engine, m_reversed ? first : second, 1, false, true) &&
           DrawMain(engine, m_reversed ? second : first, 1, false, true);
}

// ------------------------------------------------------------ zooming cross-fade

bool CDXTransitionZoomInCrossFade::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                        float progress) {
    if (!FillScreenQuad(m_mainBuffer.Get())) return false;
    {
        CVertexWriter writer(m_quadBuffer.Get(), m_quadCounts);
        SScreenVertex* out = writer.Begin();
        if (!out) return false;
        // The outgoing picture fades as the new one would fade in: at progress 0.5 the fade alpha
        // is 127, leaving 128 here.
        const uint32_t color = WhiteWithAlpha(255 - static_cast<int32_t>(CDXTransitionCrossFade::FadeAlpha(progress)));
        const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
        // The quad grows past each side by half of width x progress squared: 100 pixels for width
        // 800 at 0.5. The floor of 1 limits that to 399.5 at progress 1.
        const float dx = (w - std::max(w - w * progress * progress, 1.0f)) * 0.5f;
        const float dy = (h - std::max(h - h * progress * progress, 1.0f)) * 0.5f;
        *out++ = {-dx, -dy, 0.5f, 1.0f, color, 0.0f, 0.0f};
        *out++ = {w + dx, -dy, 0.5f, 1.0f, color, 1.0f, 0.0f};
        *out++ = {-dx, h + dy, 0.5f, 1.0f, color, 0.0f, 1.0f};
        *out++ = {w + dx, h + dy, 0.5f, 1.0f, color, 1.0f, 1.0f};
        if (!writer.Finish(out)) return false;
    }
    return DrawMain(engine, first, 0, false, true) && DrawQuad(engine, second, 1, true, true);
}

// ------------------------------------------------------------ numbers

std::unique_ptr<CDXTransitionType> MakeScreenEffect(int32_t number) {
    switch (number) {
    case 7: return std::make_unique<CDXTransitionBlindTB>();
    case 8: return std::make_unique<CDXTransitionBlindLR>();
    case 9: return std::make_unique<CDXTransitionBlindTBLR>();
    case 12: return std::make_unique<CDXTransitionCrossFadeTB>(true);
    case 13: return std::make_unique<CDXTransitionCrossFadeTB>(false);
    case 14: return std::make_unique<CDXTransitionZoomStar>(true, false);
    case 15: return std::make_unique<CDXTransitionZoomStar>(false, false);
    case 16: return std::make_unique<CDXTransitionZoomStar>(true, true);
    case 17: return std::make_unique<CDXTransitionZoomStar>(false, true);
    case 20: return std::make_unique<CDXTransitionRotateZ>(true, true);
    case 21: return std::make_unique<CDXTransitionRotateZ>(false, true);
    case 22: return std::make_unique<CDXTransitionRotateZ>(true, false);
    case 23: return std::make_unique<CDXTransitionRotateZ>(false, false);
    case 39: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.5f, true);
    case 43: return std::make_unique<CDXTransitionStretchLR>(false);
    case 44: return std::make_unique<CDXTransitionStretchLR>(true);
    case 45: return std::make_unique<CDXTransitionCrossFadeLR>(true);
    case 46: return std::make_unique<CDXTransitionCrossFadeLR>(false);
    case 48: return std::make_unique<CDXTransitionZoomInCrossFade>();
    case 54: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.25f, true);
    case 55: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.125f, true);
    case 56: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.0625f, true);
    case 57: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.5f, false);
    case 58: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.25f, false);
    case 59: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.125f, false);
    case 60: return std::make_unique<CDXTransitionCrossFadeUneuneY>(0.0625f, false);
    default: return nullptr;
    }
}

}  // namespace viewtrans
