// The log viewer's picture: the text in its fixed-pitch grid (a double-byte
// character 16 pixels wide, a single-byte one 8, a line 16 high) drawn into a
// 32-bit back buffer of the client size, with the window's own menu bar and
// scroll bars, which the window draws itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/dib_surface.h"
#include "foundation/win32only/font.h"
#include "platform/window/win_messages.h"

namespace lorrow {

class CLogList;

inline constexpr int32_t kFontSize = 16;
inline constexpr int32_t kWideCell = 16;
inline constexpr int32_t kNarrowCell = 8;
inline constexpr int32_t kLineHeight = 16;
inline constexpr int32_t kTextMargin = 4;
inline constexpr int32_t kMenuBarHeight = 20;
inline constexpr int32_t kScrollBarSize = 16;

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

class CTextView {
public:
    CTextView() = default;
    CTextView(const CTextView&) = delete;
    CTextView& operator=(const CTextView&) = delete;
    virtual ~CTextView();

    // The fixed-pitch face at the cell height; false when none can be made.
    bool CreateFont();
    void FreeFont();
    bool HasFont() const { return m_font && m_font->GetHandle() != nullptr; }
    // The back buffer at the client size (nothing for an empty client).
    bool Resize(int32_t width, int32_t height);
    void FreeBuffer();
    bool HasBuffer() { return m_buffer.IsCreated(); }

    // The lines from row `top` on, shifted left by `left` narrow cells, into
    // the area; the margin strip is white again afterwards.
    void DrawText(const CLogList& list, int32_t left, int32_t top, const platform::SRect& area);
    // One line of code-page text from (x, y), cut at the clip rectangle.
    void DrawString(const std::string& text, int32_t x, int32_t y, const platform::SRect& clip, uint32_t color);
    void Fill(const platform::SRect& rect, uint32_t color);
    // The width of a text in cells.
    static int32_t TextWidth(const std::string& text);

    int32_t GetWidth() { return m_buffer.GetWidth(); }
    int32_t GetHeight() { return m_buffer.GetHeight(); }
    int32_t GetPitch() { return m_buffer.GetPitch(); }
    const uint8_t* GetPixels() { return m_buffer.GetPixelAddress(0, 0); }

private:
    // The character's coverage in a wide cell, made once.
    const std::vector<uint8_t>& Glyph(uint32_t codePoint);
    // As DrawString, from the character at byte `begin`, which lies at x.
    void DrawStringFrom(const std::string& text, size_t begin, int32_t x, int32_t y, const platform::SRect& clip,
                        uint32_t color);
    void DrawCell(uint32_t codePoint, int32_t x, int32_t y, int32_t cellWidth, const platform::SRect& clip,
                  uint32_t color);

    win32only::CDIBSurface m_buffer;
    std::unique_ptr<win32only::CFont> m_font;
    std::unordered_map<uint32_t, std::vector<uint8_t>> m_glyphs;
};

// The code point of the character at text[i] and its byte count: a
// double-byte character through the code page, ASCII as itself, anything
// else (controls, a lone lead byte) 0.
uint32_t CharacterAt(const std::string& text, size_t i, size_t& length);

}  // namespace lorrow
