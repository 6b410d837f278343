// The printf-style formatter that builds every message, log line, file name
// and value text of the runtime.
//
// Format walks the format text and renders one conversion per argument; a
// conversion whose width or precision is '*' takes two arguments (the number
// first). Arguments beyond the conversions are ignored; conversions beyond the
// arguments stay in the result as written, and "%%" gives "%" everywhere.
//
// Arguments are checked against their conversion: a conversion whose letter
// does not fit its argument ("%s" with an int, "%d" with a text), or that is
// not a well-formed conversion at all, renders its own text unchanged. "%n"
// consumes its argument and renders nothing (format texts can come from game
// data). Numbers always use '.' as the decimal point, whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace common {

// One argument of Format, packed so that a single non-template function does
// the work for every argument list.
struct SFormatArg {
    enum class EKind : uint8_t { Int32, UInt32, Int64, Double, CString, StdString, Pointer };

    EKind kind;
    union {
        int32_t i32;
        uint32_t u32;
        int64_t i64;  // also carries unsigned 64-bit values by their bits
        double f64;
        const char* cstr;
        const std::string* str;
        const void* ptr;
    };
};

namespace detail {

template <class T>
inline constexpr bool kUnsupportedFormatArg = false;

template <class T>
SFormatArg PackFormatArg(const T& value) {
    using U = std::remove_cv_t<T>;
    SFormatArg a;
    if constexpr (std::is_enum_v<U>) {
        return PackFormatArg(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U>) {
        // C's argument promotions: everything narrower than int becomes int.
        if constexpr (sizeof(U) < sizeof(int32_t) || (sizeof(U) == sizeof(int32_t) && std::is_signed_v<U>)) {
            a.kind = SFormatArg::EKind::Int32;
            a.i32 = static_cast<int32_t>(value);
        } else if constexpr (sizeof(U) == sizeof(int32_t)) {
            a.kind = SFormatArg::EKind::UInt32;
            a.u32 = static_cast<uint32_t>(value);
        } else {
            static_assert(sizeof(U) == sizeof(int64_t), "integer argument wider than 64 bits");
            a.kind = SFormatArg::EKind::Int64;
            a.i64 = static_cast<int64_t>(value);
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        a.kind = SFormatArg::EKind::Double;
        a.f64 = static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, std::string>) {
        a.kind = SFormatArg::EKind::StdString;
        a.str = &value;
    } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
        a.kind = SFormatArg::EKind::CString;
        a.cstr = value;
    } else if constexpr (std::is_pointer_v<U> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char>) {
        a.kind = SFormatArg::EKind::CString;
        a.cstr = value;
    } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
        a.kind = SFormatArg::EKind::Pointer;
        a.ptr = static_cast<const void*>(value);
    } else {
        static_assert(kUnsupportedFormatArg<U>, "Format takes integers, floats, texts and pointers");
    }
    return a;
}

}  // namespace detail

// Does all the work of Format over packed arguments.
std::string FormatPacked(const std::string& format, const SFormatArg* args, size_t count);

template <class... Args>
std::string Format(const std::string& format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatPacked(format, nullptr, 0);
    } else {
        const SFormatArg packed[] = {detail::PackFormatArg(args)...};
        return FormatPacked(format, packed, sizeof...(Args));
    }
}

// True when the next conversion of text (the first '%' not part of a "%%"
// pair) has a '*' before its conversion letter.
bool NeedsWidthArgument(const char* text);

// Renders one conversion spec ("%5.2f", the '%' through the conversion
// letter) into text. context is passed through unchanged.
using FormatConverter = std::string (*)(const std::string& spec, const void* context);

// Copies the text at cursor up to its next conversion ("%%" giving "%"),
// appends converter's rendering of that conversion and leaves cursor just
// after the conversion letter, or on the terminating zero when the conversion ran
// to the end. Text without a conversion is copied whole.
std::string FormatNextConversion(const char*& cursor, FormatConverter converter, const void* context);

}  // namespace common
