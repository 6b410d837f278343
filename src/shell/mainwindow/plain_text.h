// Text in the plain system font for the pictures the window draws itself
// (the menu bar, the error text): each character at a fixed advance, the
// narrow ones (ASCII and half-width kana) at their own, written as grey
// coverage that the picture then colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/font.h"

namespace mainwindow {

// The code points of UTF-8 text; a broken sequence gives U+FFFD.
std::vector<uint32_t> PlainTextCodePoints(const std::string& text);

struct SPlainTextMetrics {
    int32_t em = 0;
    // The advance of ASCII and half-width kana; the others take the em.
    int32_t narrowAdvance = 0;

    int32_t Advance(uint32_t point) const;
    int32_t Width(const std::string& text) const;
};

// The plain face of the em; null when there is none.
platform::services::FontHandle MakePlainTextFont(int32_t em);

// Glyph coverage for a picture (0 to 255 a pixel, rows top-down).
class CPlainTextCoverage {
public:
    CPlainTextCoverage(int32_t width, int32_t height);
    // Writes the text with its em box's top left at (x, y); stops at the
    // first character that would cross `right`.
    void Write(platform::services::FontHandle font, const SPlainTextMetrics& metrics, const std::string& text,
               int32_t x, int32_t y, int32_t right);
    uint8_t At(int32_t x, int32_t y) const { return m_cover[static_cast<size_t>(y) * m_width + x]; }

private:
    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_cover;
};

// The text's shade over the background by the coverage.
inline uint8_t PlainTextShade(uint8_t background, uint8_t text, uint8_t coverage) {
    return static_cast<uint8_t>(background + (text - background) * coverage / 255);
}

}  // namespace mainwindow
