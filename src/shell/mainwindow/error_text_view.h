// The error text the window can show over its picture in place of a
// message box: black text on a white box with a dark grey frame, centred in
// the view, in a plain font one 36th of the view's height.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mainwindow {

class CMessageTextView {
public:
    static constexpr uint8_t kFrameShade = 64;
    static constexpr uint8_t kBoxShade = 255;

    // The text's em for a height: one 36th, the product in single precision
    // and truncated.
    static int32_t FontHeight(int32_t height) {
        return static_cast<int32_t>(static_cast<float>(height) * 0.027777778f);
    }

    virtual ~CMessageTextView() = default;
    // Lays out and draws the box for the text (UTF-8, lines apart at line
    // feeds) in a picture of the size; false, with nothing kept, for an
    // empty text or size, or a font too small or missing.
    bool Build(const std::string& textUtf8, int32_t width, int32_t height);
    void Release() { m_shades.clear(); }
    bool HasPicture() const { return !m_shades.empty(); }
    // The box's place in the picture.
    int32_t GetLeft() const { return m_left; }
    int32_t GetTop() const { return m_top; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The box's grey level at a point of the box.
    uint8_t At(int32_t x, int32_t y) const { return m_shades[static_cast<size_t>(y) * m_width + x]; }

private:
    std::vector<uint8_t> m_shades;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

}  // namespace mainwindow
