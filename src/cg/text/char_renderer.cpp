/*
 * Draws a character or a dash enlarged by kTextSampleFactor into an 8-bit buffer, widens it into
 * bold and edge masks, and reduces the result to the alpha of a 32-bit surface. Glyphs come from a
 * system font or from a font pack; both leave their samples in the same drawing buffer, from which
 * both masks are made. Compose then picks the colours and the mask that gives the outline. The
 * buffer and the masks are members reused from call to call, so each creation prepares them first,
 * then draws, dilates and composes, in that order.
 */
#include "cg/text/char_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/text/codepage.h"

namespace textsurface {
namespace {

// Far beyond any character a game draws (a 1448-pixel square is 32 MiB of
// samples), short of what a wild size would ask. The drawing buffer and the
// two masks each hold at most this, so that a character costs at most about
// 110 MiB with its surfaces, and a saved construction drawing text on the
// largest surface stays within what a hostile record may cost (at 256 MiB
// each, one 190-byte record cost 430 MB).
constexpr int64_t kCharRendererMaxSamples = int64_t{1} << 25;

bool CharRendererIsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The eight samples of each stored glyph byte, most significant bit first:
// a glyph's rows are unpacked a byte at a time, where a test of each bit was
// half of what a character drawn from a large stored size cost.
using SSampleByte = std::array<uint8_t, 8>;
// Built on the first call and shared afterwards. Byte 0xA0, for example, gives 255, 0, 255 and
// five zeros.
const std::array<SSampleByte, 256>& CharRendererSampleBytes() {
    static const std::array<SSampleByte, 256> table = [] {
        std::array<SSampleByte, 256> out{};
        for (size_t b = 0; b < 256; ++b)
            for (size_t k = 0; k < 8; ++k) out[b][k] = ((b >> (7 - k)) & 1) != 0 ? 255 : 0;
        return out;
    }();
    return table;
}

// One stored row of width samples into out (cleared before).
void CharRendererUnpackRow(const uint8_t* in, int32_t width, uint8_t* out) {
    const std::array<SSampleByte, 256>& samples = CharRendererSampleBytes();
    const int32_t whole = width / 8;
    for (int32_t i = 0; i < whole; ++i) {
        // A zero byte is skipped because the cleared row already holds its eight zeros.
        if (in[i] != 0) std::memcpy(out + static_cast<ptrdiff_t>(i) * 8, samples[in[i]].data(), 8);
    }
    // The rest of the width goes bit by bit, so nothing is written past it. For width 20, whole is
    // 2 and x runs from 16 to 19, reading the top four bits of the third byte.
    for (int32_t x = whole * 8; x < width; ++x)
        if ((in[x >> 3] >> (7 - (x & 7))) & 1) out[x] = 255;
}

// The face names by font type, in the code page ("黑体", its vertical
// variant "@黑体" for types 2 and 3).
const std::string& CharRendererFaceName(int32_t fontType) {
    static const std::string horizontal = platform::text::Utf8ToCodePageLossy("黑体");
    static const std::string vertical = "@" + horizontal;
    return fontType == 2 || fontType == 3 ? vertical : horizontal;
}

}  // namespace

// Only the first byte decides: a lead byte takes the full size, anything else half of it rounded
// up, so size 25 gives 13. The sum is made in 64 bits because adding 1 to the largest size would
// overflow. A negative size can give a negative width, which the drawing methods refuse.
int32_t TextCellWidth(const std::string& text, int32_t size) {
    if (text.empty()) return 0;
    return CharRendererIsLeadByte(static_cast<unsigned char>(text[0])) ? size
                                                                         : static_cast<int32_t>((int64_t{size} + 1) / 2);
}

int32_t TextCellHeight(const std::string& text, int32_t size) { return text.empty() ? 0 : size; }

// ---- masks and dilation

bool CSurface8bpp::Prepare(int32_t width, int32_t height, int32_t weight) {
    // The weight is a margin in pixels on both sides, scaled with the cell: width 10 and weight 2
    // at a factor of 4 make 56 samples.
    const int64_t usedWidth = (int64_t{width} + 2 * int64_t{weight}) * kTextSampleFactor;
    const int64_t usedHeight = (int64_t{height} + 2 * int64_t{weight}) * kTextSampleFactor;
    if (usedWidth <= 0 || usedHeight <= 0 || usedWidth * usedHeight > kCharRendererMaxSamples) return false;
    // The buffer is kept while both dimensions fit. When either does not, both are taken from this
    // request, so a 100 by 20 buffer asked for 40 by 50 becomes 40 by 50. The pitch is rounded up
    // to a multiple of 16, so 56 samples take 64 bytes.
    if (usedWidth > m_width || usedHeight > m_height) {
        const int64_t pitch = (usedWidth + 15) & ~int64_t{15};
        m_buffer.assign(static_cast<size_t>(pitch * usedHeight), 0);
        m_width = static_cast<int32_t>(usedWidth);
        m_height = static_cast<int32_t>(usedHeight);
        m_pitch = static_cast<int32_t>(pitch);
    }
    m_usedWidth = static_cast<int32_t>(usedWidth);
    m_usedHeight = static_cast<int32_t>(usedHeight);
    m_weight = weight;
    // A kept buffer still holds the previous character, and Dilate only ever sets samples, so the
    // area in use must be cleared here.
    for (int32_t y = 0; y < m_usedHeight; ++y)
        std::memset(m_buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(m_pitch), 0,
                    static_cast<size_t>(m_usedWidth));
    return true;
}

// Makes a disk of the given radius and notes the first and last set column of each of its rows,
// which is what Dilate works from. Reach 1 and radius 1 at a factor of 4 give a 9 by 9 square with
// centre 4: row 4 runs from 0 to 8, row 0 holds column 4 alone. The brush is kept until the size
// or the radius changes.
void CSurface8bpp::BuildBrush(int32_t reach, float radius) {
    const int32_t n = 2 * kTextSampleFactor * reach + 1;
    if (n == m_brushSize && radius == m_brushRadius) return;
    const int32_t centre = kTextSampleFactor * reach;
    const float limit = static_cast<float>(kTextSampleFactor) * radius;
    m_brush.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
    m_brushFirst.assign(static_cast<size_t>(n), 0);
    // A last column of -1 marks a row the disk does not touch. With reach 1 and radius 0.5 at a
    // factor of 4 the limit is 2, and rows 0, 1, 7 and 8 stay so.
    m_brushLast.assign(static_cast<size_t>(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t di = i - centre;
            const int32_t dj = j - centre;
            if (limit >= std::sqrt(static_cast<float>(di * di + dj * dj))) {
                m_brush[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] = 255;
                if (m_brushLast[static_cast<size_t>(i)] < 0) m_brushFirst[static_cast<size_t>(i)] = j;
                m_brushLast[static_cast<size_t>(i)] = j;
            }
        }
    }
    m_brushSize = n;
    m_brushRadius = radius;
}

void CSurface8bpp::Dilate(const STextSamples& source, float radius) {
    const int32_t reach = CeilWeight(radius);
    // Without a reach, or before the first successful Prepare, the mask is left as it is.
    if (reach < 1 || m_buffer.empty()) return;
    BuildBrush(reach, radius);
    // Brush columns count from 0, not from the centre, so stamping at x covers at most x to x +
    // span and moves the shape inwards by the reach. A source 40 samples wide with reach 1 at a
    // factor of 4 needs 48 in the mask: span is 8, and 48 - 8 leaves all 40.
    const int32_t span = 2 * kTextSampleFactor * reach;
    // Source samples whose disk centre lies inside the mask's used area.
    const int32_t width = std::min(source.width, m_usedWidth - span);
    const int32_t height = std::min(source.height, m_usedHeight - span);
    if (width <= 0 || height <= 0 || !source.pixels) return;
    // Each run of set samples in a source row widens, row by brush row, into
    // one run per mask row: the same bytes as stamping the disk at every
    // sample. Runs whose widened spans meet are written as one, so that a
    // mask row costs its width at most for each source row above it within
    // the brush, whatever the runs (one fill per run and brush row cost the
    // runs times the brush's width as well, the cube of a wide weight).
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = source.pixels + static_cast<ptrdiff_t>(y) * source.pitch;
        // Runs are kept as first and last column, both inclusive, from left to right: the row 0,
        // 255, 255, 0, 255 gives (1, 2) and (4, 4).
        m_runs.clear();
        int32_t x = 0;
        while (x < width) {
            while (x < width && row[x] == 0) ++x;
            if (x >= width) break;
            const int32_t runStart = x;
            while (x < width && row[x] != 0) ++x;
            m_runs.emplace_back(runStart, x - 1);
        }
        if (m_runs.empty()) continue;
        for (int32_t i = 0; i < m_brushSize; ++i) {
            const int32_t last = m_brushLast[static_cast<size_t>(i)];
            if (last < 0) continue;
            const int32_t first = m_brushFirst[static_cast<size_t>(i)];
            uint8_t* out = m_buffer.data() + static_cast<ptrdiff_t>(y + i) * m_pitch;
            // Brush row i falls on mask row y + i, and a run grows by that row's first and last
            // column. With columns 3 to 5, the runs (1, 2) and (4, 4) become 4 to 7 and 7 to 9 and
            // are filled once as 4 to 9.
            int32_t from = m_runs.front().first + first, to = m_runs.front().second + last;
            for (size_t r = 1; r < m_runs.size(); ++r) {
                const int32_t nextFrom = m_runs[r].first + first;
                // Spans that overlap or just touch are joined; only a real gap writes out the
                // pending one. With a brush row of column 4 alone the same runs give 5 to 6 and 8
                // to 8, which stay apart.
                if (nextFrom > to + 1) {
                    std::memset(out + from, 255, static_cast<size_t>(to - from + 1));
                    from = nextFrom;
                }
                // The runs are in ascending order and all grow by the same amount, so the newest
                // end is always the furthest.
                to = m_runs[r].second + last;
            }
            // The last span is still pending when the loop ends.
            std::memset(out + from, 255, static_cast<size_t>(to - from + 1));
        }
    }
}

// A view into the mask's own buffer, good until the next Prepare, which may reallocate or clear
// it. Before the first Prepare the pixels are null, which ReduceTextCoverage and Dilate both turn
// away.
STextSamples CSurface8bpp::Used() const {
    return STextSamples{m_buffer.empty() ? nullptr : m_buffer.data(), m_pitch, m_usedWidth, m_usedHeight};
}

uint8_t* CSurface8bpp::GetPixelAddress(int32_t x, int32_t y) {
    if (m_buffer.empty()) return nullptr;
    return m_buffer.data() + static_cast<ptrdiff_t>(y) * m_pitch + x;
}

// Sums each block of samples into the fourth byte of one target pixel and leaves the three colour
// bytes alone, so the colour can be filled in beforehand.
void ReduceTextCoverage(ISurface* target, const STextSamples& samples) {
    if (!target || !samples.pixels || target->GetBitsPerPixel() != 32) return;
    // The smaller of the two sizes counts; target pixels beyond the samples keep the alpha they
    // had.
    const int32_t width = std::min(target->GetWidth(), samples.width / kTextSampleFactor);
    const int32_t height = std::min(target->GetHeight(), samples.height / kTextSampleFactor);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = target->GetPixelAddress(0, y);
        if (!out) return;
        const uint8_t* rows[kTextSampleFactor];
        for (int32_t r = 0; r < kTextSampleFactor; ++r)
            rows[r] = samples.pixels + static_cast<ptrdiff_t>(y * kTextSampleFactor + r) * samples.pitch;
        for (int32_t x = 0; x < width; ++x) {
            int32_t sum = 0;
            const int32_t sx = x * kTextSampleFactor;
            // Four columns are written out by hand, so this loop is tied to a factor of 4. Sixteen
            // set samples then sum to 4080, and kTextCoverageShift has to bring that into a byte.
            for (int32_t r = 0; r < kTextSampleFactor; ++r)
                sum += rows[r][sx] + rows[r][sx + 1] + rows[r][sx + 2] + rows[r][sx + 3];
            out[x * 4 + 3] = static_cast<uint8_t>(sum >> kTextCoverageShift);
        }
    }
}

// ---- shared composition

bool CTextCreaterBase::PrepareDrawingBuffer(int32_t width, int32_t height) {
    // Negative sizes are refused, which callers use to report a scaled size that does not fit 32
    // bits.
    if (width < 0 || height < 0 || int64_t{width} * height > kCharRendererMaxSamples) return false;
    // A buffer without area draws nothing and needs none.
    if ((width > m_drawing.GetWidth() || height > m_drawing.GetHeight()) && width > 0 && height > 0) {
        if (!m_drawing.Create(nullptr, width, height, 8)) return false;
    }
    m_usedWidth = width;
    m_usedHeight = height;
    // The surface may be larger than this cell and hold an earlier glyph, so the rows in use are
    // cleared. A width of 0 skips the loop, since there may be no surface yet.
    for (int32_t y = 0; y < height && width > 0; ++y) std::memset(DrawingRow(y), 0, static_cast<size_t>(width));
    return true;
}

uint8_t* CTextCreaterBase::DrawingRow(int32_t y) { return m_drawing.GetPixelAddress(0, y); }

// The size is that of the current cell, not of the surface, which may be larger from an earlier
// character.
STextSamples CTextCreaterBase::DrawingSamples() {
    return STextSamples{m_drawing.GetPixelAddress(0, 0), m_drawing.GetPitch(), m_usedWidth, m_usedHeight};
}

common::CInterfacePtr<ISurface> CTextCreaterBase::CreateTarget(int32_t width, int32_t height) {
    ISurfaceFactory* factory = m_factory.Get();
    if (!factory || width < 1 || height < 1) return {};
    return common::CInterfacePtr<ISurface>(factory->CreateSurface(width, height, 32));
}

bool CTextCreaterBase::Compose(ISurface* target, const CTextSurfaceProperty& property, int32_t bold, int32_t edge) {
    IGraph* graph = m_graph.Get();
    if (!graph || !target) return false;
    // The wider of the two weights is the margin the caller has already added on each side of the
    // target.
    const int32_t margin = std::max(bold, edge);
    const common::SColor& text = property.GetColor();
    const common::SColor& edgeColor = property.GetEdgeColor();
    const int32_t width = target->GetWidth();
    const int32_t height = target->GetHeight();
    STextSamples coverage;
    // The edge shows only where it reaches past the bold text. Then the whole target takes the
    // edge colour, the text colour is blended in through the text's own mask, and the edge mask
    // gives the final alpha.
    if (edge > 0 && edge > bold) {
        graph->FillPixel(target, 0, 0, width, height, edgeColor.r, edgeColor.g, edgeColor.b, 0);
        const STextSamples inner = bold > 0 ? m_boldMask.Used() : DrawingSamples();
        // Centres the text in the wider edge. With bold 2 and edge 5 the bold mask, which carries
        // its own margin of 2, starts at 3; the plain drawing has no margin and starts at 5.
        const int32_t at = bold > 0 ? margin - bold : edge;
        const int32_t innerWidth = inner.width / kTextSampleFactor;
        const int32_t innerHeight = inner.height / kTextSampleFactor;
        // A cell without area (an empty text) has nothing to blend.
        if (innerWidth > 0 && innerHeight > 0) {
            // The text's coverage needs a 32-bit surface of its own, because FillColorByMask takes
            // a surface and not raw samples.
            common::CInterfacePtr<ISurface> temporary = CreateTarget(innerWidth, innerHeight);
            if (!temporary.IsValid()) return false;
            ReduceTextCoverage(temporary.Get(), inner);
            graph->FillColorByMask(target, at, at, temporary.Get(), 0, 0, innerWidth, innerHeight, text.r, text.g,
                                   text.b);
        }
        coverage = m_edgeMask.Used();
    } else {
        // An edge no wider than the bold text would be hidden behind it, so one colour is enough
        // and the edge mask is not read.
        graph->FillPixel(target, 0, 0, width, height, text.r, text.g, text.b, 0);
        coverage = bold > 0 ? m_boldMask.Used() : DrawingSamples();
    }
    // Alpha comes last: the fill above wrote 0 there, and this puts the outline's coverage in its
    // place.
    ReduceTextCoverage(target, coverage);
    return true;
}

// ---- characters

CTextSurfaceCreater::~CTextSurfaceCreater() { m_fontPack.Close(); }

// The pack is opened when a character first needs it. After a failed open the next character tries
// again, and null sends the caller to a blank cell.
CExternalFontPack* CTextSurfaceCreater::EnsureFontPack() {
    if (!m_fontPack.IsOpen() && !m_fontPackPath.empty()) static_cast<void>(m_fontPack.Open(m_fontPackPath));
    return m_fontPack.IsOpen() ? &m_fontPack : nullptr;
}

bool CTextSurfaceCreater::SelectFont(int32_t fontType, int32_t size) {
    const int32_t height = size * kTextSampleFactor;
    // Creating a font for each character is avoided while type and height stay the same.
    if (m_font.GetHandle() && m_selectedType == fontType && m_selectedHeight == height) return true;
    m_font.SetFaceName(CharRendererFaceName(fontType));
    m_font.SetSize(height);
    // The weight stays fixed because boldness is made by the bold mask, not by the font.
    m_font.SetWeight(0);
    m_font.SetUnderline(false);
    m_font.SetStrikeOut(false);
    if (!m_font.Create()) {
        // Forgetting the selection makes the next call create the font again instead of taking the
        // failed one for a match.
        m_selectedType = -1;
        m_selectedHeight = 0;
        return false;
    }
    m_selectedType = fontType;
    m_selectedHeight = height;
    return true;
}

bool CTextSurfaceCreater::DrawSystemCharacter(const CTextSurfaceProperty& property, const std::string& text,
                                              int32_t& cellWidth, int32_t& cellHeight) {
    const int32_t size = property.GetSize();
    cellWidth = TextCellWidth(text, size);
    cellHeight = TextCellHeight(text, size);
    if (cellWidth < 0 || cellHeight < 0) return false;
    // A scaled size beyond 32 bits is passed as -1, which PrepareDrawingBuffer refuses.
    if (!PrepareDrawingBuffer(int64_t{cellWidth} * kTextSampleFactor > INT32_MAX ? -1 : cellWidth * kTextSampleFactor,
                              int64_t{cellHeight} * kTextSampleFactor > INT32_MAX ? -1
                                                                                   : cellHeight * kTextSampleFactor))
        return false;
    // An empty text or a size of 0 counts as drawn, with a cell of no area; CreateCharSurface then
    // makes a surface only if a weight adds a margin.
    if (text.empty() || size <= 0) return true;
    if (!SelectFont(property.GetFontType(), size)) return false;
    // A byte sequence the code page lacks draws nothing.
    uint32_t codePoint = 0;
    if (platform::text::CodePageCharToCodePoint(platform::text::ActiveCodePage(), text, codePoint) && codePoint != 0 &&
        m_usedWidth > 0 && m_usedHeight > 0)
        static_cast<void>(platform::services::DrawGlyph8(m_font.GetHandle(), codePoint, DrawingRow(0),
                                                         m_drawing.GetPitch(), m_usedWidth, m_usedHeight,
                                                         m_smoothSystemGlyphs));
    return true;
}

bool CTextSurfaceCreater::DrawPackCharacter(const CTextSurfaceProperty& property, const std::string& text,
                                            int32_t& cellWidth, int32_t& cellHeight) {
    const int32_t size = property.GetSize();
    const int64_t pixelSize = int64_t{size} * kTextSampleFactor;
    int32_t glyphWidth = 0;
    CExternalFontPack* pack = EnsureFontPack();
    // Glyphs are looked up by their enlarged height, and the pack's font index counts from
    // kFirstPackFontType.
    if (pack && !text.empty() && pixelSize > 0 && pixelSize <= INT32_MAX &&
        pack->ReadGlyph(property.GetFontType() - kFirstPackFontType, static_cast<int32_t>(pixelSize),
                        FontPackCharacterCode(text), glyphWidth, m_glyphBits)) {
        // The glyph's width is rounded up to a multiple of 4 before it is divided, so that no
        // column is lost: at a factor of 4, 50 samples become 52 and a cell of 13 pixels. If the
        // buffer cannot be prepared for that, the blank cell below replaces these sizes.
        cellWidth = ((glyphWidth + 3) & ~3) / kTextSampleFactor;
        cellHeight = size;
        if (PrepareDrawingBuffer(cellWidth * kTextSampleFactor, static_cast<int32_t>(pixelSize))) {
            const int32_t rowBytes = FontPackRowBytes(glyphWidth);
            for (int32_t stored = 0; stored < pixelSize; ++stored) {
                // The first stored row is the bottom one.
                uint8_t* out = DrawingRow(static_cast<int32_t>(pixelSize) - 1 - stored);
                CharRendererUnpackRow(
                    m_glyphBits.data() + static_cast<size_t>(stored) * static_cast<size_t>(rowBytes), glyphWidth, out);
            }
            return true;
        }
    }
    // No glyph: a blank cell of the usual size.
    cellWidth = TextCellWidth(text, size);
    cellHeight = TextCellHeight(text, size);
    if (cellWidth < 0 || cellHeight < 0 || int64_t{cellWidth} * kTextSampleFactor > INT32_MAX ||
        int64_t{cellHeight} * kTextSampleFactor > INT32_MAX)
        return false;
    return PrepareDrawingBuffer(cellWidth * kTextSampleFactor, cellHeight * kTextSampleFactor);
}

common::CInterfacePtr<ISurface> CTextSurfaceCreater::CreateCharSurface(const CTextSurfaceProperty& property,
                                                                       const std::string& text) {
    int32_t cellWidth = 0, cellHeight = 0;
    // Both ways leave the samples in the drawing buffer and report the cell in pixels, without
    // margins.
    const bool drawn = property.IsPackFont() ? DrawPackCharacter(property, text, cellWidth, cellHeight)
                                             : DrawSystemCharacter(property, text, cellWidth, cellHeight);
    if (!drawn) return {};
    const int32_t size = property.GetSize();
    const int32_t bold = WeightMargin(property.GetBoldWeight(), size);
    const int32_t edge = WeightMargin(property.GetEdgeWeight(), size);
    if (bold > 0) {
        if (!m_boldMask.Prepare(cellWidth, cellHeight, bold)) return {};
        // The radius is held to the margin the mask was prepared with. A larger one would give
        // Dilate a span the mask has no room for, and samples at the right and bottom would be
        // dropped.
        m_boldMask.Dilate(DrawingSamples(), std::min(property.GetBoldWeight(), static_cast<float>(bold)));
    }
    // The edge grows from the plain drawing and not from the bold mask, so its weight is measured
    // from the glyph itself and Compose can compare it with the bold weight.
    if (edge > 0) {
        if (!m_edgeMask.Prepare(cellWidth, cellHeight, edge)) return {};
        m_edgeMask.Dilate(DrawingSamples(), std::min(property.GetEdgeWeight(), static_cast<float>(edge)));
    }
    // Negative weights shrink the surface; wild ones leave nothing to make.
    const int64_t margin = std::max(bold, edge);
    // A cell of 24 by 24 with bold 1 and edge 3 gives a surface of 30 by 30, the size of the wider
    // mask after reduction.
    const int64_t width = cellWidth + 2 * margin;
    const int64_t height = cellHeight + 2 * margin;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return {};
    common::CInterfacePtr<ISurface> target = CreateTarget(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!target.IsValid() || !Compose(target.Get(), property, bold, edge)) return {};
    return target;
}

// ---- dashes

common::CInterfacePtr<ISurface> CDashTextSurfaceCreater::CreateDashSurface(int32_t width, int32_t height,
                                                                           const CTextSurfaceProperty& property) {
    const int32_t bold = CeilWeight(property.GetBoldWeight());
    const int32_t edge = CeilWeight(property.GetEdgeWeight());
    const int64_t margin = std::max(bold, edge);
    // Here the given size is the outer one: the margins are taken off it, where a character's are
    // added to its cell.
    const int64_t innerWidth = int64_t{width} - 2 * margin;
    const int64_t innerHeight = int64_t{height} - 2 * margin;
    if (innerWidth < 0 || innerHeight < 0 || innerWidth * kTextSampleFactor > INT32_MAX ||
        innerHeight * kTextSampleFactor > INT32_MAX)
        return {};
    const auto inner = [](int64_t v) { return static_cast<int32_t>(v); };
    if (!PrepareDrawingBuffer(inner(innerWidth) * kTextSampleFactor, inner(innerHeight) * kTextSampleFactor))
        return {};

    // All measures follow the enlarged height. An outer size of 100 by 24 with edge 2 at a factor
    // of 4 leaves 384 by 80 samples: thickness 6, inset 5, length 374, and the bar fills rows 37
    // to 42.
    const int32_t thickness = std::max(1, m_usedHeight / 12);
    const int32_t inset = m_usedHeight / 16;
    const int32_t length = m_usedWidth - 2 * inset;
    const int32_t top = (m_usedHeight - thickness) / 2;
    // A cell too narrow for the two insets gets no bar, but its surface can still be made.
    if (length > 0) {
        for (int32_t y = top; y < top + thickness && y < m_usedHeight; ++y)
            if (y >= 0) std::memset(DrawingRow(y) + inset, 255, static_cast<size_t>(length));
    }

    // Both masks are prepared even at weight 0, where an inner area of zero makes Prepare refuse
    // and no surface is returned.
    if (!m_boldMask.Prepare(inner(innerWidth), inner(innerHeight), bold)) return {};
    if (bold >= 1) m_boldMask.Dilate(DrawingSamples(), property.GetBoldWeight());
    if (!m_edgeMask.Prepare(inner(innerWidth), inner(innerHeight), edge)) return {};
    if (edge >= 1) m_edgeMask.Dilate(DrawingSamples(), property.GetEdgeWeight());

    common::CInterfacePtr<ISurface> target = CreateTarget(width, height);
    if (!target.IsValid() || !Compose(target.Get(), property, bold, edge)) return {};
    return target;
}

}  // namespace textsurface
