#include "vm/value_format.h"

#include <charconv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "foundation/float_to_int.h"
#include "foundation/printf_append.h"
#include "foundation/strings.h"

namespace vant3vm {

// ---- the conversion table

bool ConvertToBool(bool value) { return value; }
bool ConvertToBool(int32_t value) { return value != 0; }
bool ConvertToBool(float value) { return value != 0.0f; }
bool ConvertToBool(const std::string& value) { return !value.empty(); }

int32_t ConvertToInt(bool value) { return value ? 1 : 0; }
int32_t ConvertToInt(int32_t value) { return value; }
int32_t ConvertToInt(float value) { return common::FloatToInt(value); }
int32_t ConvertToInt(const std::string& value) {
    int result = 0;
    return common::StringToInt(value, &result) ? result : 0;
}

float ConvertToFloat(bool value) { return value ? 1.0f : 0.0f; }
float ConvertToFloat(int32_t value) { return static_cast<float>(value); }
float ConvertToFloat(float value) { return value; }

namespace {

bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A number from_chars found but could not represent: read it again as a
// double, whose range is far wider; what even a double cannot hold is
// judged by its exponent (or, without one, by its integer digits).
float OutOfRangeFloat(const char* begin, const char* end, std::chars_format style) {
    double wide = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, wide, style);
    if (r.ec == std::errc()) {
        if (wide > double(FLT_MAX)) return HUGE_VALF;
        return static_cast<float>(wide);
    }
    const char marker = style == std::chars_format::hex ? 'p' : 'e';
    for (const char* p = begin; p < end; ++p) {
        if (*p == marker || *p == marker - 'a' + 'A') return p + 1 < end && p[1] == '-' ? 0.0f : HUGE_VALF;
    }
    for (const char* p = begin; p < end && *p != '.'; ++p) {
        if (*p >= '1' && *p <= '9') return HUGE_VALF;
    }
    return 0.0f;
}

}  // namespace

float ConvertToFloat(const std::string& value) {
    // scanf's "%f" reads at most up to the first zero byte.
    const char* p = value.c_str();
    const char* end = p + std::strlen(p);
    while (IsScanSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '-' || *p == '+') return 0.0f;
    std::chars_format style = std::chars_format::general;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        style = std::chars_format::hex;
        p += 2;
    }
    float result = 0.0f;
    const std::from_chars_result r = std::from_chars(p, end, result, style);
    if (r.ec == std::errc::result_out_of_range) {
        result = OutOfRangeFloat(p, r.ptr, style);
    } else if (r.ec != std::errc()) {
        result = 0.0f;
    }
    return negative ? -result : result;
}

std::string ConvertToString(bool value) { return value ? "1" : ""; }
std::string ConvertToString(int32_t value) { return common::IntToString(value); }
std::string ConvertToString(float value) { return common::FloatToString(value); }
std::string ConvertToString(const std::string& value) { return value; }

// ---- value formatters

namespace {

// A result must fit a buffer of this size with its terminating zero byte.
constexpr int32_t kFormatBufferSize = 12288;
// Widths and precisions are read saturating here; anything this large
// cannot fit anyway.
constexpr int32_t kNumberCap = 1 << 24;

enum class EValueKind { Int, Float, String };

struct SFormatValue {
    EValueKind kind;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string_view text;
};

// One conversion as read from the format text.
struct SSpec {
    size_t letterAt = 0;    // index of the conversion letter; the text's size when it ran out
    char letter = '\0';     // '\0' when the text ran out
    char flag = '\0';       // '+', '-' or none
    bool zeroPad = false;   // the width starts with '0'
    bool hasStar = false;
    int32_t width = -1;     // -1: none
    int32_t precision = -1; // -1: none
};

int32_t ReadDigits(std::string_view text, size_t& i) {
    int32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value >= kNumberCap ? kNumberCap : value * 10 + (text[i] - '0');
        ++i;
    }
    return value;
}

SSpec ReadSpec(std::string_view text, size_t percent) {
    SSpec spec;
    size_t i = percent + 1;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) spec.flag = text[i++];
    if (i < n && text[i] == '*') {
        spec.hasStar = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && text[i + 1] == '*') {
        spec.hasStar = true;
        i += 2;
    } else if (i < n && text[i] >= '0' && text[i] <= '9') {
        spec.zeroPad = text[i] == '0';
        spec.width = ReadDigits(text, i);
    }
    if (i < n && text[i] == '.') {
        ++i;
        if (i < n && text[i] == '*') {
            spec.hasStar = true;
            ++i;
        } else {
            spec.precision = ReadDigits(text, i);
        }
    }
    spec.letterAt = i;
    spec.letter = i < n ? text[i] : '\0';
    return spec;
}

bool LetterFits(char letter, EValueKind kind) {
    switch (kind) {
    case EValueKind::Int:
        return letter == 'd' || letter == 'x' || letter == 'X' || letter == 'D' || letter == 'b' || letter == 'c';
    case EValueKind::Float: return letter == 'f' || letter == 'F';
    case EValueKind::String: return letter == 's';
    }
    return false;
}

// The printf spec rebuilt from what was read, so that it always matches the
// argument passed.
void BuildPrintfSpec(const SSpec& spec, char letter, char* out) {
    *out++ = '%';
    if (spec.flag != '\0') *out++ = spec.flag;
    if (spec.zeroPad) *out++ = '0';
    if (spec.width >= 0) out = std::to_chars(out, out + 16, spec.width).ptr;
    if (spec.precision >= 0) {
        *out++ = '.';
        out = std::to_chars(out, out + 16, spec.precision).ptr;
    }
    *out++ = letter;
    *out = '\0';
}

// Space, '-', '.' and the digits become their two-byte full-width forms;
// everything else stays.
void ToFullWidth(std::string& out, size_t from) {
    size_t extra = 0;
    for (size_t i = from; i < out.size(); ++i) {
        const char c = out[i];
        if (c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9')) ++extra;
    }
    if (extra == 0) return;
    const size_t oldSize = out.size();
    out.resize(oldSize + extra);
    // Back to front, so that the widening never overwrites unread bytes.
    size_t write = out.size();
    for (size_t read = oldSize; read-- > from;) {
        const char c = out[read];
        if (c == ' ') {
            out[--write] = char(0xA1);
            out[--write] = char(0xA1);
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            out[--write] = char(static_cast<unsigned char>(c) + 0x80);
            out[--write] = char(0xA3);
        } else {
            out[--write] = c;
        }
    }
}

bool AppendInt(std::string& out, const SSpec& spec, int32_t value) {
    if (spec.width >= kFormatBufferSize || spec.precision >= kFormatBufferSize) return false;
    const char letter = spec.letter == 'D' ? 'd' : spec.letter;
    const size_t from = out.size();
    if (spec.flag == '\0' && spec.width < 0 && spec.precision < 0) {
        char buffer[16];
        char* end = letter == 'd' ? std::to_chars(buffer, buffer + sizeof buffer, value).ptr
                                  : std::to_chars(buffer, buffer + sizeof buffer, uint32_t(value), 16).ptr;
        if (letter == 'X') {
            for (char* p = buffer; p != end; ++p) {
                if (*p >= 'a' && *p <= 'f') *p = char(*p - 'a' + 'A');
            }
        }
        out.append(buffer, end);
    } else {
        char format[48];
        BuildPrintfSpec(spec, letter, format);
        const bool fits =
            letter == 'd' ? common::AppendPrintf(out, format, int(value), kFormatBufferSize)
                          : common::AppendPrintf(out, format, static_cast<unsigned>(value), kFormatBufferSize);
        if (!fits) return false;
    }
    if (spec.letter == 'D') ToFullWidth(out, from);
    return true;
}

bool AppendFloat(std::string& out, const SSpec& spec, float value) {
    if (spec.width >= kFormatBufferSize || spec.precision >= kFormatBufferSize) return false;
    const size_t from = out.size();
    const double wide = value;
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    bool done = false;
    if (spec.flag == '\0' && spec.width < 0 && precision <= 100 && std::isfinite(wide)) {
        // Exact like printf and free of the locale; a finite float has at
        // most 39 integer digits.
        char buffer[160];
        const std::to_chars_result r =
            std::to_chars(buffer, buffer + sizeof buffer, wide, std::chars_format::fixed, precision);
        if (r.ec == std::errc()) {
            out.append(buffer, r.ptr);
            done = true;
        }
    }
    if (!done) {
        char format[48];
        BuildPrintfSpec(spec, 'f', format);
        if (!common::AppendPrintf(out, format, wide, kFormatBufferSize)) return false;
        common::RestoreDecimalPoint(out, from);
    }
    if (spec.letter == 'F') ToFullWidth(out, from);
    return true;
}

// printf's "%s": the text cut to the precision, padded with spaces to the
// width (on the right with '-'); '+' and a leading '0' change nothing.
bool AppendText(std::string& out, const SSpec& spec, std::string_view text) {
    const size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    if (text.size() >= size_t(kFormatBufferSize) || spec.width >= kFormatBufferSize) return false;
    if (spec.precision >= 0 && size_t(spec.precision) < text.size()) text = text.substr(0, size_t(spec.precision));
    const size_t pad = spec.width > 0 && size_t(spec.width) > text.size() ? size_t(spec.width) - text.size() : 0;
    if (spec.flag != '-') out.append(pad, ' ');
    out.append(text);
    if (spec.flag == '-') out.append(pad, ' ');
    return true;
}

void AppendCharacter(std::string& out, int32_t value) {
    if (value > 255) {
        const char high = char((value >> 8) & 0xFF);
        const char low = char(value & 0xFF);
        if (high == '\0') return;
        out.push_back(high);
        if (low != '\0') out.push_back(low);
        return;
    }
    const char c = char(value & 0xFF);
    if (c != '\0') out.push_back(c);
}

std::string FormatValue(std::string_view text, const SFormatValue& value) {
    // No reservation: most results (a number, a short text) fit the string's
    // inline buffer, and ToString/StringModulus must not allocate for them.
    std::string out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (common::IsLeadByte(b)) {
            const size_t length = i + 1 < n ? 2 : 1;
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (b != '%') {
            // Copy the run up to the next byte that needs a look.
            size_t j = i + 1;
            while (j < n && text[j] != '%' && !common::IsLeadByte(static_cast<unsigned char>(text[j]))) ++j;
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        const SSpec spec = ReadSpec(text, i);
        if (spec.hasStar) {
            // Not filled: an int becomes the width or precision of a new
            // format text for a later value; other values leave it for one.
            if (value.kind == EValueKind::Int) {
                const size_t star = text.find('*', i);
                out.append(text.substr(i, star - i));
                char buffer[16];
                out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.intValue).ptr);
                out.append(text.substr(star + 1));
            } else {
                out.append(text.substr(i));
            }
            return out;
        }
        if (!LetterFits(spec.letter, value.kind)) {
            // Passed over as text; a later conversion may take the value.
            out.push_back('%');
            ++i;
            continue;
        }
        bool fits = true;
        switch (spec.letter) {
        case 'b': out.append(value.intValue != 0 ? "true" : "false"); break;
        case 'c': AppendCharacter(out, value.intValue); break;
        case 'f':
        case 'F': fits = AppendFloat(out, spec, value.floatValue); break;
        case 's': fits = AppendText(out, spec, value.text); break;
        default: fits = AppendInt(out, spec, value.intValue); break;
        }
        if (!fits) out.append(text.substr(i, spec.letterAt + 1 - i));
        out.append(text.substr(spec.letterAt + 1));
        return out;
    }
    return out;
}

}  // namespace

std::string FormatIntValue(std::string_view format, int32_t value) {
    SFormatValue v{EValueKind::Int};
    v.intValue = value;
    return FormatValue(format, v);
}

std::string FormatFloatValue(std::string_view format, float value) {
    SFormatValue v{EValueKind::Float};
    v.floatValue = value;
    return FormatValue(format, v);
}

std::string FormatStringValue(std::string_view format, std::string_view value) {
    SFormatValue v{EValueKind::String};
    v.text = value;
    return FormatValue(format, v);
}

}  // namespace vant3vm
