/*
 * Turns UTF-8 text into a row of glyphs in a coverage buffer. PlainTextCodePoints decodes the text
 * both for measuring (Width) and for drawing (Write), and Advance sets the step in both, so a
 * measured width matches what is drawn. Write stops at the first character that does not fit
 * whole.
 */
#include "shell/mainwindow/plain_text.h"

#include <algorithm>

namespace mainwindow {

std::vector<uint32_t> PlainTextCodePoints(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one. After such a byte, or a sequence running past the end, decoding resumes one byte
        // later.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: E3 81 82 gives 3, then 0xC1, then 0x3042.
        uint32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3Fu);
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

int32_t SPlainTextMetrics::Advance(uint32_t point) const {
    const bool narrow = point < 0x80 || (point >= 0xFF61 && point <= 0xFF9F);
    return narrow ? narrowAdvance : em;
}

int32_t SPlainTextMetrics::Width(const std::string& text) const {
    int32_t width = 0;
    for (const uint32_t point : PlainTextCodePoints(text)) width += Advance(point);
    return width;
}

platform::services::FontHandle MakePlainTextFont(int32_t em) {
    platform::services::SFontRequest request;
    request.height = -em;
    return platform::services::CreateFontFace(request);
}

// Negative sizes become 0 before the buffer is sized, since m_cover is built from the clamped
// members.
CPlainTextCoverage::CPlainTextCoverage(int32_t width, int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_cover(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0) {}

void CPlainTextCoverage::Write(platform::services::FontHandle font, const SPlainTextMetrics& metrics,
                               const std::string& text, int32_t x, int32_t y, int32_t right) {
    if (y < 0 || y >= m_height) return;
    // Clamped to the buffer, so a larger limit from the caller cannot carry glyphs past the row.
    right = std::min(right, m_width);
    for (const uint32_t point : PlainTextCodePoints(text)) {
        const int32_t advance = metrics.Advance(point);
        if (x < 0 || x + advance > right) break;
        platform::services::DrawGlyph8(font, point, m_cover.data() + static_cast<size_t>(y) * m_width + x, m_width,
                                       m_width - x, m_height - y, true);
        x += advance;
    }
}

}  // namespace mainwindow
