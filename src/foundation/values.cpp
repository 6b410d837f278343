/*
 * Implements the colour, point, size and rectangle values as plain component-wise operations that
 * return new objects. Colours are clamped on the way in, so their comparisons can use the
 * components as they are. Point and size sums, differences and products go through the Wrap
 * helpers, while division bounds its divisor instead.
 */
#include "foundation/values.h"

#include <algorithm>
#include <tuple>

namespace common {
namespace {

// For example, 300 becomes 255 and -5 becomes 0.
int32_t ClampComponent(int32_t v) { return std::clamp<int32_t>(v, 0, 255); }

// Signed overflow is undefined in C++; going through unsigned arithmetic
// gives the wrap-around that the machine arithmetic would.
int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// INT32_MIN - 1 gives INT32_MAX here.
int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// 65536 * 65536 gives 0, as only the low 32 bits are kept.
int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

}  // namespace

SColor::SColor(int32_t red, int32_t green, int32_t blue, int32_t alpha)
    : r(ClampComponent(red)), g(ClampComponent(green)), b(ClampComponent(blue)), a(ClampComponent(alpha)) {}

void SColor::SetRGB(int32_t red, int32_t green, int32_t blue) {
    r = ClampComponent(red);
    g = ClampComponent(green);
    b = ClampComponent(blue);
    a = 255;
}

bool SColor::operator!=(const SColor& other) const {
    return r != other.r || g != other.g || b != other.b || a != other.a;
}

// The first component that differs decides: (1, 200, 0, 0) comes before (2, 0, 0, 0). Alpha counts
// last, so colours that differ only in alpha remain separate map keys, in agreement with
// operator!=.
bool SColor::operator<(const SColor& other) const {
    return std::tie(r, g, b, a) < std::tie(other.r, other.g, other.b, other.a);
}

bool SColor::operator>(const SColor& other) const { return other < *this; }

CPoint::CPoint(int32_t px, int32_t py) : x(px), y(py) {}

CPoint CPoint::operator+(const CPoint& other) const { return {WrapAdd(x, other.x), WrapAdd(y, other.y)}; }

CPoint CPoint::operator-(const CPoint& other) const { return {WrapSub(x, other.x), WrapSub(y, other.y)}; }

CPoint CPoint::operator*(const CPoint& other) const { return {WrapMul(x, other.x), WrapMul(y, other.y)}; }

// (7, -7) / (2, 0) gives (3, -7): the zero divisor counts as 1 and leaves y unchanged.
CPoint CPoint::operator/(const CPoint& other) const {
    // Divisors of at least 1 also rule out the one overflowing quotient, INT32_MIN / -1.
    return {x / std::max<int32_t>(other.x, 1), y / std::max<int32_t>(other.y, 1)};
}

// Each component is raised to 0 on its own: (-3, 5) gives (0, 5).
CPoint CPoint::ClipNegative() const { return {std::max<int32_t>(x, 0), std::max<int32_t>(y, 0)}; }

bool CPoint::operator!=(const CPoint& other) const { return x != other.x || y != other.y; }

CSize::CSize(int32_t w, int32_t h) : width(w), height(h) {}

CSize CSize::operator+(const CSize& other) const {
    return {WrapAdd(width, other.width), WrapAdd(height, other.height)};
}

CSize CSize::operator-(const CSize& other) const {
    return {WrapSub(width, other.width), WrapSub(height, other.height)};
}

CSize CSize::Half() const { return {width / 2, height / 2}; }

// Width and height are kept as given, negative ones included.
CRect::CRect(int32_t x, int32_t y, int32_t width, int32_t height) : pos(x, y), size(width, height) {}

CRect::CRect(const CPoint& topLeft, const CSize& extent) : pos(topLeft), size(extent) {}

// Compares the four numbers directly, since CSize has no comparison of its own; two empty
// rectangles at different corners are therefore unequal.
bool CRect::operator==(const CRect& other) const {
    return pos.x == other.pos.x && pos.y == other.pos.y && size.width == other.size.width &&
           size.height == other.size.height;
}

}  // namespace common
