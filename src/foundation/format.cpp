#include "foundation/format.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "foundation/printf_append.h"

namespace common {

namespace {

// Widths and precisions beyond this come from broken or hostile format texts
// (they can come from game data): such a conversion renders as its own text
// rather than asking for gigabytes.
constexpr int64_t kMaxFieldLength = int64_t(1) << 20;

bool IsConversionLetter(char c) {
    switch (c) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        case 'f': case 'e': case 'E': case 'g': case 'G':
        case 'c': case 's': case 'p': case 'n': case '%':
            return true;
        default:
            return false;
    }
}

// The end of the conversion that starts at the '%' at p: just after the first
// conversion letter, or on the terminating zero when there is none.
const char* SpecEnd(const char* p) {
    for (++p; *p != '\0'; ++p) {
        if (IsConversionLetter(*p)) return p + 1;
    }
    return p;
}

bool SpecTakesWidth(const char* begin, const char* end) {
    return std::memchr(begin, '*', size_t(end - begin)) != nullptr;
}

// Appends the text at p up to its next conversion to out (when given), "%%"
// giving "%". Returns the '%' that starts that conversion, or the terminating
// zero.
const char* CopyLiteral(std::string* out, const char* p) {
    for (;;) {
        const char* start = p;
        while (*p != '\0' && *p != '%') ++p;
        if (out != nullptr) out->append(start, size_t(p - start));
        if (*p == '\0' || p[1] != '%') return p;
        if (out != nullptr) out->push_back('%');
        p += 2;
    }
}

// What is left once the arguments are used up: conversions stay as written,
// "%%" still gives "%" as printf would.
void CopyTail(std::string& out, const char* p) {
    for (;;) {
        p = CopyLiteral(&out, p);
        if (*p == '\0') return;
        const char* end = SpecEnd(p);
        out.append(p, size_t(end - p));
        p = end;
    }
}

enum FlagBits : unsigned { kFlagMinus = 1, kFlagPlus = 2, kFlagSpace = 4, kFlagHash = 8, kFlagZero = 16 };

struct SSpec {
    unsigned flags = 0;
    int64_t width = -1;      // -1: none
    int64_t precision = -1;  // -1: none
    int stars = 0;           // 1 when the width or the precision is '*'
    bool starIsPrecision = false;
    int narrowing = 0;       // 1 for h, 2 for hh
    char letter = 0;
};

bool ParseNumber(const char*& p, int64_t& value) {
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > kMaxFieldLength) return false;
        ++p;
    }
    return true;
}

// Accepts exactly one well-formed conversion filling [begin, end): flags,
// width, precision, a size prefix and the letter. Size prefixes only say how
// wide the caller's value was; the packed argument already knows, so apart
// from h and hh (which narrow the value) they are dropped.
bool ParseSpec(const char* begin, const char* end, SSpec& spec) {
    const char* p = begin + 1;
    for (;; ++p) {
        unsigned bit = 0;
        switch (*p) {
            case '-': bit = kFlagMinus; break;
            case '+': bit = kFlagPlus; break;
            case ' ': bit = kFlagSpace; break;
            case '#': bit = kFlagHash; break;
            case '0': bit = kFlagZero; break;
            default: break;
        }
        if (bit == 0) break;
        spec.flags |= bit;
    }
    if (*p == '*') {
        ++spec.stars;
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        if (!ParseNumber(p, spec.width)) return false;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++spec.stars;
            spec.starIsPrecision = true;
            ++p;
        } else if (!ParseNumber(p, spec.precision)) {
            return false;
        }
    }
    if (p[0] == 'h') {
        spec.narrowing = p[1] == 'h' ? 2 : 1;
        p += spec.narrowing;
    } else if (p[0] == 'l') {
        p += p[1] == 'l' ? 2 : 1;
    } else if (p[0] == 'L' || p[0] == 'j' || p[0] == 'z' || p[0] == 't') {
        ++p;
    } else if (p[0] == 'I') {
        p += (p[1] == '6' && p[2] == '4') || (p[1] == '3' && p[2] == '2') ? 3 : 1;
    }
    if (p + 1 != end || !IsConversionLetter(*p) || *p == '%') return false;
    spec.letter = *p;
    return true;
}

bool IsInteger(const SFormatArg& a) {
    return a.kind == SFormatArg::EKind::Int32 || a.kind == SFormatArg::EKind::UInt32 ||
           a.kind == SFormatArg::EKind::Int64;
}

int64_t SignedValue(const SFormatArg& a) {
    switch (a.kind) {
        case SFormatArg::EKind::Int32: return a.i32;
        case SFormatArg::EKind::UInt32: return static_cast<int32_t>(a.u32);
        default: return a.i64;
    }
}

uint64_t UnsignedValue(const SFormatArg& a) {
    switch (a.kind) {
        case SFormatArg::EKind::Int32: return static_cast<uint32_t>(a.i32);
        case SFormatArg::EKind::UInt32: return a.u32;
        default: return static_cast<uint64_t>(a.i64);
    }
}

// Applies the '*' number taken from an argument, as printf does: a negative
// width left-aligns, a negative precision counts as none.
bool ApplyStar(SSpec& spec, const SFormatArg& number) {
    if (!IsInteger(number)) return false;
    const int64_t n = SignedValue(number);
    if (n > kMaxFieldLength || n < -kMaxFieldLength) return false;
    if (spec.starIsPrecision) {
        spec.precision = n < 0 ? -1 : n;
    } else {
        if (n < 0) spec.flags |= kFlagMinus;
        spec.width = n < 0 ? -n : n;
    }
    return true;
}

// The spec handed to snprintf, rebuilt from what was parsed so that its size
// prefix always matches the value passed.
void BuildSpec(const SSpec& spec, const char* sizePrefix, char* out) {
    *out++ = '%';
    if (spec.flags & kFlagMinus) *out++ = '-';
    if (spec.flags & kFlagPlus) *out++ = '+';
    if (spec.flags & kFlagSpace) *out++ = ' ';
    if (spec.flags & kFlagHash) *out++ = '#';
    if (spec.flags & kFlagZero) *out++ = '0';
    if (spec.width >= 0) out = std::to_chars(out, out + 16, spec.width).ptr;
    if (spec.precision >= 0) {
        *out++ = '.';
        out = std::to_chars(out, out + 16, spec.precision).ptr;
    }
    while (*sizePrefix != '\0') *out++ = *sizePrefix++;
    *out++ = spec.letter;
    *out = '\0';
}

// The upper-case letters (X, E, G) print digits, exponents and INF/NAN in
// capitals.
void AppendCased(std::string& out, const char* begin, const char* end, bool upper) {
    if (!upper) {
        out.append(begin, end);
        return;
    }
    for (const char* p = begin; p != end; ++p) out.push_back(*p >= 'a' && *p <= 'z' ? char(*p - 'a' + 'A') : *p);
}

bool RenderInteger(std::string& out, const SSpec& spec, const SFormatArg& arg) {
    int64_t value = SignedValue(arg);
    uint64_t bits = UnsignedValue(arg);
    if (spec.narrowing == 1) {
        value = static_cast<int16_t>(value);
        bits = static_cast<uint16_t>(bits);
    } else if (spec.narrowing == 2) {
        value = static_cast<int8_t>(value);
        bits = static_cast<uint8_t>(bits);
    }
    const bool plain = spec.flags == 0 && spec.width < 0 && spec.precision < 0;
    if (spec.letter == 'c') {
        // printf writes the zero byte of "%c" with 0; the text ends there.
        const char c = static_cast<char>(static_cast<unsigned char>(value));
        if (plain) {
            if (c != '\0') out.push_back(c);
            return true;
        }
        char format[48];
        BuildSpec(spec, "", format);
        const size_t old = out.size();
        if (!AppendPrintf(out, format, static_cast<int>(static_cast<unsigned char>(c)))) return false;
        out.resize(old + std::strlen(out.c_str() + old));
        return true;
    }
    const bool isSigned = spec.letter == 'd' || spec.letter == 'i';
    if (plain) {
        char buffer[32];
        std::to_chars_result r;
        switch (spec.letter) {
            case 'o': r = std::to_chars(buffer, buffer + sizeof buffer, bits, 8); break;
            case 'x': case 'X': r = std::to_chars(buffer, buffer + sizeof buffer, bits, 16); break;
            case 'u': r = std::to_chars(buffer, buffer + sizeof buffer, bits); break;
            default: r = std::to_chars(buffer, buffer + sizeof buffer, value); break;
        }
        AppendCased(out, buffer, r.ptr, spec.letter == 'X');
        return true;
    }
    char format[48];
    BuildSpec(spec, "ll", format);
    return isSigned ? AppendPrintf(out, format, static_cast<long long>(value))
                    : AppendPrintf(out, format, static_cast<unsigned long long>(bits));
}

bool RenderFloat(std::string& out, const SSpec& spec, double value) {
    if (spec.flags == 0 && spec.width < 0) {
        // Locale-free and exact like printf; a very long result falls back.
        char buffer[400];
        std::chars_format style = std::chars_format::fixed;
        if (spec.letter == 'e' || spec.letter == 'E') style = std::chars_format::scientific;
        if (spec.letter == 'g' || spec.letter == 'G') style = std::chars_format::general;
        const int precision = spec.precision < 0 ? 6 : int(spec.precision);
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, style, precision);
        if (r.ec == std::errc()) {
            AppendCased(out, buffer, r.ptr, spec.letter == 'E' || spec.letter == 'G');
            return true;
        }
    }
    char format[48];
    BuildSpec(spec, "", format);
    const size_t old = out.size();
    if (!AppendPrintf(out, format, value)) return false;
    RestoreDecimalPoint(out, old);
    return true;
}

bool RenderText(std::string& out, const SSpec& spec, const SFormatArg& arg) {
    const char* text = arg.kind == SFormatArg::EKind::StdString ? arg.str->c_str() : arg.cstr;
    if (text == nullptr) text = "(null)";
    if (spec.flags == 0 && spec.width < 0 && spec.precision < 0) {
        out.append(text);
        return true;
    }
    char format[48];
    BuildSpec(spec, "", format);
    return AppendPrintf(out, format, text);
}

bool RenderPointer(std::string& out, const SSpec& spec, const SFormatArg& arg) {
    char format[48];
    BuildSpec(spec, "", format);
    return AppendPrintf(out, format, arg.kind == SFormatArg::EKind::CString ? static_cast<const void*>(arg.cstr)
                                                                            : arg.ptr);
}

bool RenderChecked(std::string& out, const char* begin, const char* end, const SFormatArg* width,
                   const SFormatArg& value) {
    SSpec spec;
    if (!ParseSpec(begin, end, spec)) return false;
    // Stores nothing: a format text from data must not write to memory.
    if (spec.letter == 'n') return true;
    if (spec.stars != (width != nullptr ? 1 : 0)) return false;
    if (width != nullptr && !ApplyStar(spec, *width)) return false;
    switch (spec.letter) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
            return IsInteger(value) && RenderInteger(out, spec, value);
        case 'f': case 'e': case 'E': case 'g': case 'G':
            return value.kind == SFormatArg::EKind::Double && RenderFloat(out, spec, value.f64);
        case 's':
            return (value.kind == SFormatArg::EKind::CString || value.kind == SFormatArg::EKind::StdString) &&
                   RenderText(out, spec, value);
        case 'p':
            return (value.kind == SFormatArg::EKind::Pointer || value.kind == SFormatArg::EKind::CString) &&
                   RenderPointer(out, spec, value);
        default:
            return false;
    }
}

// Renders the conversion [begin, end) with its value (and the '*' number when
// width is given). A conversion that cannot be rendered with these arguments
// keeps its own text.
void RenderConversion(std::string& out, const char* begin, const char* end, const SFormatArg* width,
                      const SFormatArg& value) {
    const size_t old = out.size();
    if (!RenderChecked(out, begin, end, width, value)) {
        out.resize(old);
        out.append(begin, size_t(end - begin));
    }
}

// One step of the walk: the next conversion takes one argument, or two when
// it has a '*' and two or more arguments remain. Returns the arguments used,
// 0 when the text has no conversion left.
size_t FormatStep(std::string& out, const char*& cursor, const SFormatArg* args, size_t count) {
    cursor = CopyLiteral(&out, cursor);
    if (*cursor == '\0') return 0;
    const char* end = SpecEnd(cursor);
    size_t used = 1;
    if (count >= 2 && SpecTakesWidth(cursor, end)) {
        RenderConversion(out, cursor, end, &args[0], args[1]);
        used = 2;
    } else {
        RenderConversion(out, cursor, end, nullptr, args[0]);
    }
    cursor = end;
    return used;
}

}  // namespace

std::string FormatPacked(const std::string& format, const SFormatArg* args, size_t count) {
    std::string out;
    if (format.size() > out.capacity()) out.reserve(format.size() + 16);
    const char* cursor = format.c_str();
    size_t next = 0;
    while (next < count) {
        const size_t used = FormatStep(out, cursor, args + next, count - next);
        if (used == 0) break;
        next += used;
    }
    CopyTail(out, cursor);
    return out;
}

bool NeedsWidthArgument(const char* text) {
    if (text == nullptr) return false;
    const char* conversion = CopyLiteral(nullptr, text);
    if (*conversion == '\0') return false;
    return SpecTakesWidth(conversion, SpecEnd(conversion));
}

std::string FormatNextConversion(const char*& cursor, FormatConverter converter, const void* context) {
    std::string out;
    if (cursor == nullptr) return out;
    cursor = CopyLiteral(&out, cursor);
    if (*cursor == '\0') return out;
    const char* end = SpecEnd(cursor);
    const std::string spec(cursor, end);
    out += converter != nullptr ? converter(spec, context) : spec;
    cursor = end;
    return out;
}

}  // namespace common
