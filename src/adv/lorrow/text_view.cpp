/*
 * Draws log lines into a 32-bit off-screen bitmap on a fixed grid, where a two-byte character
 * takes a wide cell and any other byte a narrow one. DrawText clears the area and asks the list
 * where to start in each visible line; DrawStringFrom walks the characters from there, and
 * DrawCell blends the coverage that Glyph caches by code point. Resize must have made a bitmap
 * first, or fills and text are silently dropped; without a font the cells stay blank but keep
 * their width.
 */
#include "adv/lorrow/text_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "adv/lorrow/log_list.h"
#include "foundation/strings.h"
#include "platform/services/font.h"
#include "platform/text/codepage.h"

namespace lorrow {

namespace {

// The face the viewer asks for; without it the CJK monospace fallback serves.
constexpr char kFaceNameUtf8[] = "ＭＳ ゴシック";

// The difference is taken as int and may be negative. Coverage 0 keeps the background and 255
// gives the text colour; black on white at 128 gives 255 - 255 * 128 / 255 = 127.
uint8_t Shade(uint8_t background, uint8_t text, uint8_t coverage) {
    return static_cast<uint8_t>(background + (text - background) * coverage / 255);
}

}  // namespace

// Returns 0 for what cannot be drawn, but still sets the length, so a caller can step on. A lead
// byte at the very end of the text counts as one byte.
uint32_t CharacterAt(const std::string& text, size_t i, size_t& length) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (common::IsLeadByte(c)) {
        if (i + 1 >= text.size()) {
            length = 1;
            return 0;
        }
        length = 2;
        uint32_t point = 0;
        return platform::text::CodePageCharToCodePoint(platform::text::ActiveCodePage(), text.substr(i, 2), point)
                   ? point
                   : 0;
    }
    length = 1;
    // Control characters and other single bytes outside 0x20 to 0x7E become blanks one narrow cell
    // wide.
    return c >= 0x20 && c < 0x7F ? c : 0;
}

CTextView::~CTextView() = default;

bool CTextView::CreateFont() {
    std::string face;
    if (!platform::text::Utf8ToCodePage(kFaceNameUtf8, face)) face.clear();
    // Cached coverage belongs to the previous font and would otherwise go on being drawn.
    m_glyphs.clear();
    m_font = std::make_unique<win32only::CFont>();
    m_font->SetFaceName(face);
    m_font->SetSize(kFontSize);
    m_font->SetWeight(platform::services::FW_NORMAL);
    if (m_font->Create()) return true;
    m_font.reset();
    return false;
}

void CTextView::FreeFont() {
    m_font.reset();
    m_glyphs.clear();
}

bool CTextView::Resize(int32_t width, int32_t height) {
    // An empty size is no failure: the bitmap goes, and drawing returns early until a later Resize
    // creates one.
    if (width <= 0 || height <= 0) {
        m_buffer.FreeBitmap();
        return true;
    }
    return m_buffer.Create(nullptr, width, height, 32);
}

void CTextView::FreeBuffer() { m_buffer.FreeBitmap(); }

void CTextView::Fill(const platform::SRect& rect, uint32_t color) {
    if (!m_buffer.IsCreated()) return;
    const int32_t left = std::max(rect.left, 0);
    const int32_t right = std::min(rect.right, GetWidth());
    const int32_t top = std::max(rect.top, 0);
    const int32_t bottom = std::min(rect.bottom, GetHeight());
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(m_buffer.GetPixelAddress(0, y));
        // A rectangle wholly outside the bitmap can end with right below left, say 50 and 40; the
        // maximum turns that into an empty range instead of a backward one.
        std::fill(row + left, row + std::max(left, right), color);
    }
}

// Each entry is a full wide cell, also for narrow characters, so rows are always kWideCell bytes
// apart. Blank entries made without a font are cached too, until CreateFont or FreeFont clears
// them.
const std::vector<uint8_t>& CTextView::Glyph(uint32_t codePoint) {
    auto it = m_glyphs.find(codePoint);
    if (it != m_glyphs.end()) return it->second;
    std::vector<uint8_t> cover(static_cast<size_t>(kWideCell) * kLineHeight, 0);
    if (HasFont())
        (void)platform::services::DrawGlyph8(m_font->GetHandle(), codePoint, cover.data(), kWideCell, kWideCell,
                                             kLineHeight, true);
    return m_glyphs.emplace(codePoint, std::move(cover)).first->second;
}

void CTextView::DrawCell(uint32_t codePoint, int32_t x, int32_t y, int32_t cellWidth, const platform::SRect& clip,
                         uint32_t color) {
    if (codePoint == 0 || codePoint == ' ') return;
    const std::vector<uint8_t>& cover = Glyph(codePoint);
    // Cut to the cell, the clip and the bitmap at once. With x at 95 and the clip starting at 100,
    // drawing begins at coverage column 5.
    const int32_t left = std::max({x, clip.left, 0});
    const int32_t right = std::min({x + cellWidth, clip.right, GetWidth()});
    const int32_t top = std::max({y, clip.top, 0});
    const int32_t bottom = std::min({y + kLineHeight, clip.bottom, GetHeight()});
    for (int32_t py = top; py < bottom; ++py) {
        auto* row = reinterpret_cast<uint32_t*>(m_buffer.GetPixelAddress(0, py));
        const uint8_t* coverRow = cover.data() + static_cast<size_t>(py - y) * kWideCell;
        for (int32_t px = left; px < right; ++px) {
            const uint8_t c = coverRow[px - x];
            if (c == 0) continue;
            const uint32_t back = row[px];
            row[px] = static_cast<uint32_t>(Shade((back >> 16) & 0xFF, (color >> 16) & 0xFF, c)) << 16 |
                      static_cast<uint32_t>(Shade((back >> 8) & 0xFF, (color >> 8) & 0xFF, c)) << 8 |
                      Shade(back & 0xFF, color & 0xFF, c);
        }
    }
}

void CTextView::DrawString(const std::string& text, int32_t x, int32_t y, const platform::SRect& clip,
                           uint32_t color) {
    DrawStringFrom(text, 0, x, y, clip, color);
}

// The start offset must be the first byte of a character, since a trail byte could be taken for a
// lead byte and shift the rest; x is where that character goes.
void CTextView::DrawStringFrom(const std::string& text, size_t begin, int32_t x, int32_t y,
                               const platform::SRect& clip, uint32_t color) {
    if (!m_buffer.IsCreated()) return;
    for (size_t i = begin; i < text.size() && x < clip.right;) {
        // Characters left of the clip are only counted: their code points
        // are never asked for.
        const bool wide = common::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        const int32_t cell = wide ? kWideCell : kNarrowCell;
        // A cell straddling the left edge is still drawn and cut by DrawCell: 10 wide at 95 it
        // passes a clip at 100, at 90 it does not.
        if (x + cell > clip.left) {
            size_t length = 1;
            DrawCell(CharacterAt(text, i, length), x, y, cell, clip, color);
        }
        x += cell;
        i += wide ? 2 : 1;
    }
}

int32_t CTextView::TextWidth(const std::string& text) {
    int32_t width = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        (void)CharacterAt(text, i, length);
        // Characters that cannot be drawn count as well, which keeps the width equal to the steps
        // of DrawStringFrom.
        width += length == 2 ? kWideCell : kNarrowCell;
        i += length;
    }
    return width;
}

void CTextView::DrawText(const CLogList& list, int32_t left, int32_t top, const platform::SRect& area) {
    if (!m_buffer.IsCreated()) return;
    Fill(area, kWhite);
    // One row more than fits whole, for a line cut by the bottom edge; the clip removes whatever
    // lies below.
    const int32_t rows = (area.bottom - area.top) / kLineHeight + 1;
    // Scrolling is counted in narrow cells, and 64 bits keep the product from overflowing for a
    // large left.
    const int64_t x = int64_t{area.left} + kTextMargin - int64_t{left} * kNarrowCell;
    // The walk of a row starts at the line's last remembered place a cell
    // or more left of the area: what lies before it would all be clipped.
    const size_t firstColumn = left > 1 ? static_cast<size_t>(left) - 1 : 0;
    int32_t y = area.top;
    for (int32_t row = 0; row < rows; ++row, y += kLineHeight) {
        const int64_t index = int64_t{top} + row;
        if (index < 0) continue;
        if (static_cast<size_t>(index) >= list.GetLineCount()) break;
        const CLogList::SPlace place = list.PlaceBefore(static_cast<size_t>(index), firstColumn);
        // A row starting further left than a cell's width can count is
        // left of the area whatever it holds.
        const int64_t rowX = x + static_cast<int64_t>(place.column) * kNarrowCell;
        // Stopping at half the minimum keeps the cast in range and leaves room for sums on x.
        if (rowX < INT32_MIN / 2) continue;
        DrawStringFrom(list.GetLine(static_cast<size_t>(index)), place.offset, static_cast<int32_t>(rowX), y, area,
                       kBlack);
    }
    // Painted last because the clip includes the margin: once scrolled right, characters reach
    // into it and have to be covered again.
    Fill({area.left, area.top, area.left + kTextMargin, area.bottom}, kWhite);
}

}  // namespace lorrow
