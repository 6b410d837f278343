// The one conversion from floating point to int of the runtime.
//
// C++ leaves the conversion of NaN and of values outside the int range
// undefined, and processors disagree on it. The runtime gives them
// -2147483648 everywhere (what the x86 conversion gives), so that scripts,
// saves and dumps behave the same on every machine.
#pragma once

#include <cstdint>

namespace common {

// Truncated toward zero; NaN, infinities and values outside the int range
// give -2147483648.
int32_t FloatToInt(float value);
int32_t DoubleToInt(double value);

}  // namespace common
