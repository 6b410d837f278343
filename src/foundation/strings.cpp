#include "foundation/strings.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

const char* common::CStringWrapper::GetString() {
    return m_text.c_str();
}

void common::CStringWrapper::SetString(const char* text) {
    if (text == nullptr) {
        m_text.clear();
    } else {
        m_text = text;
    }
}

namespace common {

namespace {

// Length of the character starting at index i. A lead byte that ends the
// text stands alone, and so does one before a '/': the path layer takes no
// byte below 0x40 as a second byte, so that '/' separates there.
size_t CharLength(const std::string& text, size_t i) {
    return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() && text[i + 1] != '/' ? 2 : 1;
}

// Whether the text ends in a lead byte without its second byte.
bool EndsWithLoneLead(const std::string& text, size_t end) {
    size_t i = 0;
    bool lone = false;
    while (i < end) {
        const size_t length = CharLength(text, i);
        lone = length == 1 && IsLeadByte(static_cast<unsigned char>(text[i]));
        i += length;
    }
    return lone;
}

// A separator is a single-byte '\', or the '/' that stands for it after a
// lone lead byte (see SeparatorAfter). i starts a character.
bool IsSeparatorAt(const std::string& text, size_t i, bool afterLoneLead) {
    return text[i] == '\\' || (text[i] == '/' && afterLoneLead);
}

// Index of the last character, -1 for empty text.
int LastCharIndex(const std::string& text) {
    int last = -1;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) last = int(i);
    return last;
}

}  // namespace

bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

char SeparatorAfter(const std::string& path) {
    return EndsWithLoneLead(path, path.size()) ? '/' : '\\';
}

int FindLastSeparator(const std::string& path) {
    int found = -1;
    bool afterLoneLead = false;
    for (size_t i = 0; i < path.size();) {
        const size_t length = CharLength(path, i);
        if (IsSeparatorAt(path, i, afterLoneLead)) found = int(i);
        afterLoneLead = length == 1 && IsLeadByte(static_cast<unsigned char>(path[i]));
        i += length;
    }
    return found;
}

int FindExtensionDot(const std::string& path) {
    int found = -1;
    bool afterLoneLead = false;
    for (size_t i = 0; i < path.size();) {
        const size_t length = CharLength(path, i);
        if (path[i] == '.') {
            found = int(i);
        } else if (IsSeparatorAt(path, i, afterLoneLead)) {
            found = -1;
        }
        afterLoneLead = length == 1 && IsLeadByte(static_cast<unsigned char>(path[i]));
        i += length;
    }
    return found;
}

bool EndsWithSeparator(const std::string& path) {
    const int last = LastCharIndex(path);
    return last >= 0 && CharLength(path, size_t(last)) == 1 &&
           IsSeparatorAt(path, size_t(last), EndsWithLoneLead(path, size_t(last)));
}

std::string GetFolderPart(const std::string& path) {
    const int separator = FindLastSeparator(path);
    return separator < 0 ? std::string() : path.substr(0, size_t(separator) + 1);
}

std::string GetParentFolder(const std::string& path) {
    const int separator = FindLastSeparator(path);
    return separator < 0 ? std::string() : path.substr(0, size_t(separator));
}

std::string GetFileName(const std::string& path) {
    const int separator = FindLastSeparator(path);
    return separator < 0 ? path : path.substr(size_t(separator) + 1);
}

std::string RemoveExtension(const std::string& path) {
    const int dot = FindExtensionDot(path);
    return dot < 0 ? path : path.substr(0, size_t(dot));
}

std::string GetLowerExtension(const std::string& path) {
    const int dot = FindExtensionDot(path);
    return dot < 0 ? std::string() : ToLowerAscii(path.substr(size_t(dot) + 1));
}

std::string ChangeExtension(const std::string& path, const std::string& ext) {
    return RemoveExtension(path) + ext;
}

std::string AddSeparator(const std::string& path) {
    return EndsWithSeparator(path) ? path : path + SeparatorAfter(path);
}

std::string JoinPathName(const std::string& folder, const std::string& name) {
    return folder + SeparatorAfter(folder) + name;
}

std::string RemoveSeparator(const std::string& path) {
    return EndsWithSeparator(path) ? path.substr(0, path.size() - 1) : path;
}

std::string ToLowerAscii(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); i += CharLength(out, i)) {
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = char(out[i] - 'A' + 'a');
    }
    return out;
}

std::string TrimExtensionlessName(const std::string& path) {
    const int separator = FindLastSeparator(path);
    if (separator < 0 || FindExtensionDot(path) >= 0) return path;
    return path.substr(0, size_t(separator));
}

bool StringToInt(const std::string& text, int* out) {
    // The white space and sign rules of scanf's "%d" in the "C" locale.
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return false;
    if (out != nullptr) *out = int(value);
    return true;
}

std::string IntToString(int value) {
    char buffer[16];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string FloatToString(float value) {
    // Exact like printf's "%f" of the widened value, and free of the locale.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 6);
    return std::string(buffer, r.ptr);
}

std::string ReplaceStrings(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string result = text;
    std::string next;
    for (const auto& [key, value] : pairs) {
        // A key that is nowhere in the bytes cannot match on a boundary either.
        if (key.empty() || result.find(key) == std::string::npos) continue;
        next.clear();
        next.reserve(result.size());
        size_t i = 0;
        while (i < result.size()) {
            if (result.size() - i >= key.size() && std::memcmp(result.data() + i, key.data(), key.size()) == 0) {
                next += value;
                i += key.size();
            } else {
                const size_t length = CharLength(result, i);
                next.append(result, i, length);
                i += length;
            }
        }
        result.swap(next);
    }
    return result;
}

}  // namespace common
