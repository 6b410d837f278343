// The wave rows and the zooming star: the two screen effects whose geometry
// is computed per frame from angles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/view_transition_blend.h"
#include "graphics/view_transition_effects.h"

namespace viewtrans {

// ------------------------------------------------------------ wave rows

namespace {

// Two triangles a quad make 6 vertices, three quads a row make 18. Init sizes both buffers by this
// and FillRows writes this many for each row, so the two must change together.
constexpr int32_t kWaveRowVertices = 18;  // three quads: the row and its wrap on both sides
constexpr float kWaveDegree = 0.017453292f;
constexpr float kWavePhaseTurns = 25.132742f;  // four turns over the transition
constexpr float kWaveQuarterTurn = 1.5707964f;

}  // namespace

CDXTransitionCrossFadeUneuneY::CDXTransitionCrossFadeUneuneY(float amplitude, bool scroll)
    : m_amplitude(amplitude), m_scroll(scroll), m_blend(std::make_unique<CTransitionBlendPass>()) {}
CDXTransitionCrossFadeUneuneY::~CDXTransitionCrossFadeUneuneY() = default;

bool CDXTransitionCrossFadeUneuneY::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // Multiplied in 64 bits because 18 times a large height can pass the int32 range that the
    // vertex count has to fit. A negative height counts as 0, and a picture 1080 rows high needs
    // 19440 vertices in each buffer.
    const int64_t vertices = int64_t{kWaveRowVertices} * std::max(height, 0);
    if (vertices > INT32_MAX) return false;
    if (!InitBuffers(engine, width, height, static_cast<int32_t>(vertices), static_cast<int32_t>(vertices)))
        return false;
    // Without it the rows are drawn as geometry.
    (void)m_blend->Create(engine, width, height, true);
    return true;
}

bool CDXTransitionCrossFadeUneuneY::Term() {
    m_blend->Release();
    return TermBuffers();
}

// The offset is a sine of the row and the progress, scaled by the swing and by an envelope that is
// 0 at both ends and 1 at progress 0.5. With width 800, amplitude 0.1 and progress 0.25 the swing
// is 80 and the envelope 0.5, so incoming row 0, a quarter turn ahead, moves about 40 pixels while
// outgoing row 0 stays near 0.
int32_t CDXTransitionCrossFadeUneuneY::RowOffset(int32_t row, float progress, bool incoming) const {
    if (m_height <= 0) return 0;
    const float swing = static_cast<float>(m_width) * m_amplitude;
    const float envelope = progress < 0.5f ? 2.0f * progress : 2.0f * (1.0f - progress);
    const float phase = progress * kWavePhaseTurns;
    // The incoming picture carries one full wave over its height and the outgoing one two. The
    // division is on integers, so the angle moves in whole degrees: at height 480, row 100 gives
    // 75 incoming and 150 outgoing. The 64-bit type keeps the product from overflowing.
    const int64_t turns = incoming ? 360 : 720;
    const auto step = static_cast<float>(turns * row / m_height);
    const float angle = step * kWaveDegree + phase + (incoming ? kWaveQuarterTurn : 0.0f);
    return TruncateToInt(std::sin(angle) * swing * envelope);
}

bool CDXTransitionCrossFadeUneuneY::FillRows(IVertexBuffer* buffer, const SCounts& counts, float progress,
                                             bool incoming) {
    CVertexWriter writer(buffer, counts);
    SScreenVertex* out = writer.Begin();
    if (!out) return false;
    // The two alphas add up to 255. At progress 0.5, k is 127, so the incoming colour is
    // 0x7FFFFFFF and the outgoing one 0x80FFFFFF; the shift drops everything above k's low byte.
    const uint32_t k = static_cast<uint32_t>(TruncateToInt(progress * 255.0f));
    const uint32_t color = incoming ? ((k << 24) | 0x00FFFFFFu) : ~(k << 24);
    const int32_t scrolled = m_scroll ? TruncateToInt(static_cast<float>(m_height) * progress) : 0;
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    for (int32_t row = 0; row < m_height; ++row) {
        // Only the texture row rolls, while the row's place on screen stays. At height 480 and
        // progress 0.25, scrolled is 120, so screen row 400 shows texture row 40.
        const auto t = static_cast<float>((int64_t{row} + scrolled) % m_height);
        const auto offset = static_cast<float>(RowOffset(row, progress, incoming));
        const auto top = static_cast<float>(row), bottom = static_cast<float>(row + 1);
        // The copies a full width to either side fill the gap the shift opens. With width 800 and
        // offset 40 they start at -760, 40 and 840, and the first one covers pixels 0 to 40.
        for (const float left : {offset - w, offset, offset + w})
            out = WriteListQuad(out, left, top, left + w, bottom, 0.0f, t / h, 1.0f, (t + 1.0f) / h, color);
    }
    return writer.Finish(out);
}

bool CDXTransitionCrossFadeUneuneY::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                         float progress) {
    if (m_singlePass && m_blend->Serves(engine)) {
        // The same formula as in FillRows, so that the single pass and the geometry show the same
        // rows.
        const int32_t scrolled = m_scroll ? TruncateToInt(static_cast<float>(m_height) * progress) : 0;
        // Rows rolled back above the top take the clamped first texture row,
        // and a swing wider than the picture leaves part of a row uncovered:
        // both come only from progress outside 0..1 and are drawn as geometry.
        bool fits = scrolled >= 0;
        for (int32_t row = 0; fits && row < m_height; ++row) {
            const int32_t outgoing = RowOffset(row, progress, false), incoming = RowOffset(row, progress, true);
            fits = std::abs(outgoing) <= m_width && std::abs(incoming) <= m_width;
            // Set even for the row that fails the test. The geometry path computes its offsets
            // again and does not read these.
            m_blend->SetRow(row, outgoing, incoming);
        }
        if (fits) {
            const uint32_t k = static_cast<uint32_t>(TruncateToInt(progress * 255.0f));
            // The outgoing colour word is the complement of k << 24: its alpha byte is 255 - (k & 0xFF).
            return m_blend->Draw(first, second, 255u - (k & 0xFFu), k & 0xFFu, scrolled);
        }
    }
    // The outgoing rows go into the quad buffer and the incoming ones into the main buffer,
    // because the quad buffer is drawn first and the incoming picture has to blend over it.
    if (!FillRows(m_quadBuffer.Get(), m_quadCounts, progress, false)) return false;
    if (!FillRows(m_mainBuffer.Get(), m_mainCounts, progress, true)) return false;
    return DrawQuad(engine, second, 0, true, false) && DrawMain(engine, first, 0, true, false);
}

// ------------------------------------------------------------ star

namespace {

constexpr float kStarDegree = 0.017453292f;

// Where segment a-b crosses segment c-d, as a + (b - a) x t; false when
// they are parallel or cross outside either segment. A vertical or
// horizontal c-d gives its own x or y exactly.
bool CrossStarSegments(const CDXTransitionZoomStar::SPoint& a, const CDXTransitionZoomStar::SPoint& b,
                       const CDXTransitionZoomStar::SPoint& c, const CDXTransitionZoomStar::SPoint& d,
                       CDXTransitionZoomStar::SPoint& out) {
    const float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    // The cross product of the two directions, zero when they are parallel or a segment has no
    // length. For (0,0)-(4,4) and (0,2)-(4,2) it is -16, t and u are both 0.5, and the crossing is
    // (2,2).
    const float denominator = rx * sy - ry * sx;
    if (denominator == 0.0f) return false;
    const float t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / denominator;
    const float u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / denominator;
    // Written as a negated test so that a NaN in t or u is refused too.
    if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) return false;
    out = {a.x + rx * t, a.y + ry * t};
    if (sx == 0.0f) out.x = c.x;
    if (sy == 0.0f) out.y = c.y;
    return true;
}

}  // namespace

bool CDXTransitionZoomStar::Init(IGraphEngine* engine, int32_t width, int32_t height) {
    // The hexagram is two triangles, 6 vertices, and the pentagram four, 12, matching the index
    // lists in Draw. The 4 are the background's strip.
    return InitBuffers(engine, width, height, m_hexagram ? 6 : 12, 4);
}

int32_t CDXTransitionZoomStar::Points(int32_t width, int32_t height, float q, bool hexagram, SPoint out[7]) {
    const float half = (hexagram ? 60.0f : 72.0f) * kStarDegree;
    const auto cx = static_cast<float>(width / 2), cy = static_cast<float>(height / 2);
    // At 800 x 600 the hexagram's full radius is the larger of 300 / cos 60 = 600 and 400 x tan
    // 60, about 693. Squaring q makes the growth start slowly: at q = 0.5 the radius is a quarter
    // of that, about 173.
    const float radius = std::max(cy / std::cos(half), cx * std::tan(half)) * q * q;
    // Screen y grows downward, so 270 degrees points the first corner straight up, both at q = 0
    // and after the full turn at q = 1.
    const float turn = q * 360.0f + 270.0f;
    const int32_t corners = hexagram ? 6 : 5;
    const float spacing = hexagram ? 60.0f : 72.0f;
    for (int32_t i = 0; i < corners; ++i) {
        const float angle = (turn + static_cast<float>(i) * spacing) * kStarDegree;
        out[i] = {std::cos(angle) * radius + cx, std::sin(angle) * radius + cy};
    }
    if (hexagram) return 6;
    // Point 5 is the notch at the bottom of the upright star and point 6 the one at its left.
    // Draw's triangles use them as the inner corners.
    if (!CrossStarSegments(out[2], out[4], out[1], out[3], out[5]) ||
        !CrossStarSegments(out[0], out[3], out[2], out[4], out[6])) {
        // At q = 0 the corners fall together and no crossing is found. Corners stand in for the
        // two inner points so that each of the seven is set before Draw reads it.
        out[5] = out[2];
        out[6] = out[0];
    }
    return 7;
}

bool CDXTransitionZoomStar::Draw(IGraphEngine* engine, IRenderTexture* first, IRenderTexture* second,
                                 float progress) {
    if (!FillScreenQuad(m_quadBuffer.Get())) return false;
    {
        CVertexWriter writer(m_mainBuffer.Get(), m_mainCounts);
        SScreenVertex* out = writer.Begin();
        if (!out) return false;
        SPoint points[7];
        // The shrinking star runs the same shapes backwards: progress 0.25 draws the star of q =
        // 0.75.
        Points(m_width, m_height, m_growing ? progress : 1.0f - progress, m_hexagram, points);
        static constexpr int32_t kHexagram[] = {0, 2, 4, 1, 3, 5};
        // Triangles 0-2-5 and 3-0-5 form one arrowhead, 6-1-3 and 4-1-6 another, and together they
        // make the star. They overlap, which does not show because the star is drawn unblended.
        static constexpr int32_t kPentagram[] = {0, 2, 5, 3, 0, 5, 6, 1, 3, 4, 1, 6};
        const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
        // The texture coordinates are the point's own screen position divided by the screen size,
        // so the picture stands still while the star turns and grows over it.
        auto put = [&](int32_t index) {
            const SPoint& p = points[index];
            *out++ = {p.x, p.y, 0.5f, 1.0f, kOpaqueWhite, p.x / w, p.y / h};
        };
        if (m_hexagram)
            for (int32_t index : kHexagram) put(index);
        else
            for (int32_t index : kPentagram) put(index);
        if (!writer.Finish(out)) return false;
    }
    return DrawQuad(engine, m_growing ? second : first, 0, false, true) &&
           DrawMain(engine, m_growing ? first : second, 0, false, false);
}

}  // namespace viewtrans
