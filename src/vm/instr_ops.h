// The operators of the int and float instructions on raw stack words. The
// handlers and the dispatch loop's inline paths both compute with these, so
// that an instruction gives the same result whichever path runs it.
//
// Every result is defined for every input: ints wrap as 32-bit two's
// complement, division by zero and the one quotient that does not fit give
// fixed values instead of trapping, shift counts are taken modulo 32, and
// float-to-int goes through the runtime's one conversion.
#pragma once

#include <bit>
#include <cstdint>

#include "foundation/float_to_int.h"

namespace vant3vm::ops {

// ---- how the words are read

inline int32_t Word(uint32_t value) { return static_cast<int32_t>(value); }
inline uint32_t Bits(int32_t word) { return static_cast<uint32_t>(word); }
inline float AsFloat(int32_t word) { return std::bit_cast<float>(word); }
inline int32_t FloatWord(float value) { return std::bit_cast<int32_t>(value); }

// ---- int, one operand

inline constexpr auto kNegate = [](int32_t a) { return Word(0u - Bits(a)); };
inline constexpr auto kLogicalNot = [](int32_t a) { return a == 0 ? 1 : 0; };
inline constexpr auto kBitNot = [](int32_t a) { return ~a; };

// ---- int, two operands (a is the deeper word)

inline constexpr auto kPlus = [](int32_t a, int32_t b) { return Word(Bits(a) + Bits(b)); };
inline constexpr auto kMinus = [](int32_t a, int32_t b) { return Word(Bits(a) - Bits(b)); };
inline constexpr auto kMultiplies = [](int32_t a, int32_t b) { return Word(Bits(a) * Bits(b)); };
// Truncated toward zero; 0 for a zero divisor. The processor traps on the
// quotient of -2147483648 by -1, which wraps to itself here.
inline constexpr auto kDivides = [](int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return Word(0u - Bits(a));
    return a / b;
};
// The remainder takes the sign of a; 0 for a zero divisor, and by -1 always.
inline constexpr auto kModulus = [](int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
};
inline constexpr auto kBitAnd = [](int32_t a, int32_t b) { return a & b; };
inline constexpr auto kBitOr = [](int32_t a, int32_t b) { return a | b; };
inline constexpr auto kBitXor = [](int32_t a, int32_t b) { return a ^ b; };
// Counts are taken modulo 32 (a shift by 33 shifts by 1), as the x86 shift
// instructions do.
inline constexpr auto kLeftShift = [](int32_t a, int32_t b) { return Word(Bits(a) << (Bits(b) & 31u)); };
// Sign-filling.
inline constexpr auto kRightShift = [](int32_t a, int32_t b) { return a >> (Bits(b) & 31u); };

inline constexpr auto kLess = [](int32_t a, int32_t b) { return a < b ? 1 : 0; };
inline constexpr auto kGreater = [](int32_t a, int32_t b) { return a > b ? 1 : 0; };
inline constexpr auto kLessEqual = [](int32_t a, int32_t b) { return a <= b ? 1 : 0; };
inline constexpr auto kGreaterEqual = [](int32_t a, int32_t b) { return a >= b ? 1 : 0; };
inline constexpr auto kNotEqual = [](int32_t a, int32_t b) { return a != b ? 1 : 0; };
inline constexpr auto kEqual = [](int32_t a, int32_t b) { return a == b ? 1 : 0; };

// ---- float

// The sign bit alone flips: NaNs keep their payload, 0.0 becomes -0.0.
inline constexpr auto kFloatNegate = [](int32_t a) { return Word(Bits(a) ^ 0x80000000u); };

inline constexpr auto kFloatPlus = [](int32_t a, int32_t b) { return FloatWord(AsFloat(a) + AsFloat(b)); };
inline constexpr auto kFloatMinus = [](int32_t a, int32_t b) { return FloatWord(AsFloat(a) - AsFloat(b)); };
inline constexpr auto kFloatMul = [](int32_t a, int32_t b) { return FloatWord(AsFloat(a) * AsFloat(b)); };
// A divisor equal to zero (-0.0 too) gives 0.0; a NaN divisor divides.
inline constexpr auto kFloatDiv = [](int32_t a, int32_t b) {
    return FloatWord(AsFloat(b) == 0.0f ? 0.0f : AsFloat(a) / AsFloat(b));
};

// Every comparison but "not equal" is false when either side is NaN.
inline constexpr auto kFloatLess = [](int32_t a, int32_t b) { return AsFloat(a) < AsFloat(b) ? 1 : 0; };
inline constexpr auto kFloatGreater = [](int32_t a, int32_t b) { return AsFloat(a) > AsFloat(b) ? 1 : 0; };
inline constexpr auto kFloatLessEqual = [](int32_t a, int32_t b) { return AsFloat(a) <= AsFloat(b) ? 1 : 0; };
inline constexpr auto kFloatGreaterEqual = [](int32_t a, int32_t b) { return AsFloat(a) >= AsFloat(b) ? 1 : 0; };
inline constexpr auto kFloatNotEqual = [](int32_t a, int32_t b) { return AsFloat(a) != AsFloat(b) ? 1 : 0; };
inline constexpr auto kFloatEqual = [](int32_t a, int32_t b) { return AsFloat(a) == AsFloat(b) ? 1 : 0; };

// ---- conversions

// Truncated toward zero; NaN and values outside the int range give
// -2147483648.
inline constexpr auto kFloatToInt = [](int32_t a) { return common::FloatToInt(AsFloat(a)); };
// The nearest float: ints beyond 2^24 lose their low bits.
inline constexpr auto kIntToFloat = [](int32_t a) { return FloatWord(static_cast<float>(a)); };
inline constexpr auto kIntToBool = [](int32_t a) { return a != 0 ? 1 : 0; };

}  // namespace vant3vm::ops
