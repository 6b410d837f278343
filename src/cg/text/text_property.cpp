/*
 * Derives a character's margin and cell size from its size and weights, and gives styles the total
 * order that the surface cache's map keys rest on.
 */
#include "cg/text/text_property.h"

#include <algorithm>
#include <cmath>

#include "foundation/float_to_int.h"

namespace textsurface {

int32_t CeilWeight(float weight) { return common::FloatToInt(std::ceil(weight)); }

int32_t WeightMargin(float weight, int32_t size) { return std::min(CeilWeight(weight), size); }

CTextSurfaceProperty::CTextSurfaceProperty(int32_t fontType, int32_t size, int32_t red, int32_t green, int32_t blue,
                                           float boldWeight, float edgeWeight, int32_t edgeRed, int32_t edgeGreen,
                                           int32_t edgeBlue)
    : m_fontType(fontType),
      m_size(size),
      m_color(red, green, blue, 255),
      m_boldWeight(boldWeight),
      m_edgeWeight(edgeWeight),
      m_edgeColor(edgeRed, edgeGreen, edgeBlue, 255) {}

int32_t CTextSurfaceProperty::GetMargin() const {
    return std::max(WeightMargin(m_boldWeight, m_size), WeightMargin(m_edgeWeight, m_size));
}

// Size 15 with a margin of 2 gives 15 + 1 + 4 = 20.
int32_t CTextSurfaceProperty::GetCellSize() const {
    // Sizes come from scripts: out of range, the sum wraps as 32-bit
    // arithmetic does instead of overflowing.
    return static_cast<int32_t>(int64_t{m_size} + m_size % 2 + 2 * int64_t{GetMargin()});
}

// Every field takes part, so two styles that differ in one colour alone stay separate keys. A new
// field that changes the drawing must be compared here too, or the cache would hand out the wrong
// surface.
bool CTextSurfaceProperty::operator<(const CTextSurfaceProperty& other) const {
    if (m_fontType != other.m_fontType) return m_fontType < other.m_fontType;
    if (m_size != other.m_size) return m_size < other.m_size;
    if (m_color < other.m_color) return true;
    if (other.m_color < m_color) return false;
    if (m_boldWeight != other.m_boldWeight) return m_boldWeight < other.m_boldWeight;
    if (m_edgeWeight != other.m_edgeWeight) return m_edgeWeight < other.m_edgeWeight;
    return m_edgeColor < other.m_edgeColor;
}

}  // namespace textsurface
