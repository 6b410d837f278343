// The one conversion from floating point to int of the runtime.
//
// C++ leaves the conversion of NaN and of values outside the int range
// undefined, and processors disagree on it. The runtime gives them
// -2147483648 everywhere (what the x86 conversion gives), so that scripts,
// saves and dumps behave the same on every machine.
#pragma once

#include <climits>
#include <cstdint>

namespace common {

// Truncated toward zero; NaN, infinities and values outside the int range
// give -2147483648. Inline: the rasterisers convert several values a pixel.
inline int32_t DoubleToInt(double value) {
    // Every int lies strictly between these two bounds and every value that
    // truncates to an int does too; NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}
inline int32_t FloatToInt(float value) { return DoubleToInt(static_cast<double>(value)); }

}  // namespace common
