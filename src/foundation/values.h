// Small value types that many modules exchange: an RGBA colour and integer
// points, sizes and rectangles.
#pragma once

#include <cstdint>

namespace common {

// Each component always lies within 0 to 255.
struct SColor {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 0;

    SColor() = default;
    // Components outside 0 to 255 are clamped to the nearer bound.
    SColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);

    // Clamps the three as the constructor does; alpha becomes opaque.
    void SetRGB(int32_t red, int32_t green, int32_t blue);

    bool operator!=(const SColor& other) const;
    // Lexicographic over r, g, b, a, so that colours can key a map.
    bool operator<(const SColor& other) const;
    bool operator>(const SColor& other) const;
};

// Arithmetic on points and sizes wraps around on 32-bit overflow, as the
// two's-complement machine arithmetic it stands for.
class CPoint {
public:
    CPoint() = default;
    CPoint(int32_t px, int32_t py);
    CPoint(const CPoint&) = default;
    CPoint& operator=(const CPoint&) = default;
    virtual ~CPoint() = default;

    CPoint operator+(const CPoint& other) const;
    CPoint operator-(const CPoint& other) const;
    CPoint operator*(const CPoint& other) const;
    // A divisor component below 1 counts as 1; the quotient truncates toward 0.
    CPoint operator/(const CPoint& other) const;
    CPoint ClipNegative() const;
    bool operator!=(const CPoint& other) const;

    int32_t x = 0;
    int32_t y = 0;
};

class CSize {
public:
    CSize() = default;
    CSize(int32_t w, int32_t h);
    CSize(const CSize&) = default;
    CSize& operator=(const CSize&) = default;
    virtual ~CSize() = default;

    CSize operator+(const CSize& other) const;
    CSize operator-(const CSize& other) const;
    // Both components halved, truncating toward 0: (-3, 5) gives (-1, 2).
    CSize Half() const;

    int32_t width = 0;
    int32_t height = 0;
};

// The top-left corner and the size.
class CRect {
public:
    CRect() = default;
    CRect(int32_t x, int32_t y, int32_t width, int32_t height);
    CRect(const CPoint& topLeft, const CSize& extent);
    CRect(const CRect&) = default;
    CRect& operator=(const CRect&) = default;
    virtual ~CRect() = default;

    bool operator==(const CRect& other) const;

    CPoint pos;
    CSize size;
};

}  // namespace common
