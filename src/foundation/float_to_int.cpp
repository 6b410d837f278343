#include "foundation/float_to_int.h"

namespace common {

int32_t DoubleToInt(double value) {
    // Every int lies strictly between these two bounds and every value that
    // truncates to an int does too; NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

int32_t FloatToInt(float value) { return DoubleToInt(static_cast<double>(value)); }

}  // namespace common
