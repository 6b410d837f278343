// One printf conversion appended to a text, and the decimal point put back:
// what the runtime's formatter and the script machine's value formatting
// both render numbers with.
#pragma once

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace common {

// Renders with snprintf: a stack buffer for the common short case, and a
// size query with the output grown to fit when the conversion is longer.
// False when snprintf fails or the conversion is limit bytes or longer
// (nothing is appended then).
template <class T>
bool AppendPrintf(std::string& out, const char* spec, T value, size_t limit = SIZE_MAX) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, spec, value);
    if (n < 0 || size_t(n) >= limit) return false;
    if (size_t(n) < sizeof buffer) {
        out.append(buffer, size_t(n));
        return true;
    }
    const size_t old = out.size();
    out.resize(old + size_t(n) + 1);
    std::snprintf(&out[old], size_t(n) + 1, spec, value);
    out.resize(old + size_t(n));
    return true;
}

// snprintf follows LC_NUMERIC; the runtime's numbers always use '.'.
inline void RestoreDecimalPoint(std::string& out, size_t from) {
    const char* point = std::localeconv()->decimal_point;
    if (point == nullptr || point[0] == '\0' || (point[0] == '.' && point[1] == '\0')) return;
    const size_t at = out.find(point, from);
    if (at != std::string::npos) out.replace(at, std::strlen(point), 1, '.');
}

}  // namespace common
