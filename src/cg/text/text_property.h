// How one character is drawn into a text surface: font, size, colours and
// the bold and edge weights. Part of the text-surface cache's key.
#pragma once

#include <cstdint>

#include "foundation/values.h"

namespace textsurface {

// Font types from here on select fonts of the game's font pack.
inline constexpr int32_t kFirstPackFontType = 256;

// The float ceiling truncated to an integer, as every margin is rounded.
int32_t CeilWeight(float weight);
// min(ceil(weight), size): the margin a weight adds on each side.
int32_t WeightMargin(float weight, int32_t size);

class CTextSurfaceProperty {
public:
    CTextSurfaceProperty() = default;
    // Colour components are clamped to 0..255; both alphas are 255.
    CTextSurfaceProperty(int32_t fontType, int32_t size, int32_t red, int32_t green, int32_t blue, float boldWeight,
                         float edgeWeight, int32_t edgeRed, int32_t edgeGreen, int32_t edgeBlue);
    CTextSurfaceProperty(const CTextSurfaceProperty&) = default;
    CTextSurfaceProperty& operator=(const CTextSurfaceProperty&) = default;
    virtual ~CTextSurfaceProperty() = default;

    int32_t GetFontType() const { return m_fontType; }
    int32_t GetSize() const { return m_size; }
    const common::SColor& GetColor() const { return m_color; }
    float GetBoldWeight() const { return m_boldWeight; }
    float GetEdgeWeight() const { return m_edgeWeight; }
    const common::SColor& GetEdgeColor() const { return m_edgeColor; }

    void SetFontType(int32_t fontType) { m_fontType = fontType; }
    void SetSize(int32_t size) { m_size = size; }
    // The components are taken as they are.
    void SetColor(const common::SColor& color) { m_color = color; }
    void SetBoldWeight(float weight) { m_boldWeight = weight; }
    void SetEdgeWeight(float weight) { m_edgeWeight = weight; }
    void SetEdgeColor(const common::SColor& color) { m_edgeColor = color; }

    bool IsPackFont() const { return m_fontType >= kFirstPackFontType; }
    // The larger of the bold and edge margins.
    int32_t GetMargin() const;
    // The size rounded up to even plus the margin on both sides.
    int32_t GetCellSize() const;

    bool operator<(const CTextSurfaceProperty& other) const;
    bool operator>(const CTextSurfaceProperty& other) const { return other < *this; }

private:
    int32_t m_fontType = 0;
    int32_t m_size = 16;
    common::SColor m_color{255, 255, 255, 255};
    float m_boldWeight = 0.0f;
    float m_edgeWeight = 0.0f;
    common::SColor m_edgeColor{0, 0, 0, 255};
};

}  // namespace textsurface
