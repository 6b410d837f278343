// The script's rules for turning values into one another and into text,
// shared by the machine's instructions, the native-library argument getters,
// the value libraries and the debugger's expression evaluator.
//
// Texts are 8-bit multibyte: a byte from 0x81 to 0xFE starts a two-byte
// character. Numbers always use '.' whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vant3vm {

// ---- the conversion table: every source kind to every target kind

bool ConvertToBool(bool value);
bool ConvertToBool(int32_t value);
// NaN is true.
bool ConvertToBool(float value);
// True when not empty.
bool ConvertToBool(const std::string& value);

int32_t ConvertToInt(bool value);
int32_t ConvertToInt(int32_t value);
// Truncated toward zero; NaN and values outside the int range give
// -2147483648.
int32_t ConvertToInt(float value);
// The decimal number at the start (white space and a sign allowed before
// it, anything after it ignored); 0 when there is none or it does not fit.
int32_t ConvertToInt(const std::string& value);

float ConvertToFloat(bool value);
float ConvertToFloat(int32_t value);
float ConvertToFloat(float value);
// The number at the start as scanf's "%f" reads it (decimal or hexadecimal,
// "inf", "nan"); 0.0 when there is none.
float ConvertToFloat(const std::string& value);

// "1" for true, "" for false.
std::string ConvertToString(bool value);
// "%d".
std::string ConvertToString(int32_t value);
// "%f": six decimals.
std::string ConvertToString(float value);
std::string ConvertToString(const std::string& value);

// ---- value formatters
//
// Each puts its value into the first format conversion of the text and
// copies everything after that conversion unchanged ("%%" included), so
// that the result can be the format text of a later value. Before the
// conversion "%%" gives "%". A conversion is "%", an optional "+" or
// "-", a width ("*", "0*" or digits), an optional precision ("." and "*" or
// digits) and a letter:
//   int:    d, x, X; D (d in full-width characters); b ("true"/"false");
//           c (the character: two bytes above 255, a zero byte ends it)
//   float:  f; F (f in full-width characters)
//   string: s
// A conversion with "*" is not filled: an int value replaces the first
// "*" (so "%*d" with 5 gives "%5d"); a float or string leaves the text
// unchanged from there on. A letter of another kind is passed over as text,
// and the search goes on. A result that would not fit in 12288 bytes, and a
// string value that long, leave the conversion itself in its place.

std::string FormatIntValue(std::string_view format, int32_t value);
std::string FormatFloatValue(std::string_view format, float value);
// The value ends at its first zero byte.
std::string FormatStringValue(std::string_view format, std::string_view value);

}  // namespace vant3vm
