/*
 * Turns entry and archive names into the forms used for comparing, storing and opening them. The
 * separator and listed-form passes step by character, so the second byte of a double-byte
 * character is never taken for a slash, dot or letter. The stored-key substitution works byte by
 * byte instead, through a table built and checked at compile time.
 */
#include "foundation/qpk/qpk_names.h"

#include <array>
#include <cstdint>

#include "foundation/strings.h"

namespace qpkfactory {
namespace {

// Each range is reversed within itself, its constant being first plus last: 0x41 + 0x5A = 0x9B, so
// 'A' and 'Z' trade places. Bytes outside the ranges, 0 among them, map to themselves, so no other
// byte becomes 0.
constexpr std::array<uint8_t, 256> MakeMirrorTable() {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        int m = b;
        if (b >= 0x20 && b <= 0x40) {
            m = 0x60 - b;
        } else if (b >= 0x41 && b <= 0x5A) {
            m = 0x9B - b;
        } else if (b >= 0x5B && b <= 0x60) {
            m = 0xBB - b;
        } else if (b >= 0x61 && b <= 0x7A) {
            m = 0xDB - b;
        } else if (b >= 0x7B && b <= 0x7E) {
            m = 0xF9 - b;
        } else if (b >= 0x81 && b <= 0x9F) {
            m = 0x120 - b;
        } else if (b >= 0xE0 && b <= 0xFC) {
            m = 0x1DC - b;
        }
        table[static_cast<size_t>(b)] = static_cast<uint8_t>(m);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kMirror = MakeMirrorTable();

constexpr bool IsOwnInverse() {
    for (int b = 0; b < 256; ++b)
        if (kMirror[kMirror[static_cast<size_t>(b)]] != b) return false;
    return true;
}
static_assert(IsOwnInverse(), "the stored-key substitution must undo itself");

// 2 for a lead byte with a byte after it, else 1.
size_t CharLength(const std::string& text, size_t i) {
    // A lead byte that ends the text counts as one byte, which keeps callers from stepping past
    // the end.
    return common::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

}  // namespace

std::string ToBackslashes(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); i += CharLength(out, i))
        if (out[i] == '/') out[i] = '\\';
    return out;
}

std::string NormalizeEntryName(const std::string& name) {
    // One pass doing all three steps: separators turned, letters lowered, and
    // the position of the extension dot tracked in the output.
    std::string out;
    out.reserve(name.size());
    size_t dot = std::string::npos;
    for (size_t i = 0; i < name.size();) {
        const size_t length = CharLength(name, i);
        if (length == 2) {
            out.append(name, i, 2);
        } else {
            char c = name[i];
            if (c == '/' || c == '\\') {
                c = '\\';
                // A dot before a separator belongs to a folder: "BG.old/A.b.PNG" gives
                // "bg.old\a.b", cut at the last dot only.
                dot = std::string::npos;
            } else if (c == '.') {
                dot = out.size();
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            out.push_back(c);
        }
        i += length;
    }
    if (dot != std::string::npos) out.resize(dot);
    return out;
}

std::string MirrorNameBytes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A text with a 0 byte inside therefore comes back from two passes cut short there.
        if (c == '\0') break;
        out.push_back(static_cast<char>(kMirror[static_cast<uint8_t>(c)]));
    }
    return out;
}

// The name does not go through NormalizeEntryName, so "Patch.dat" gives "Patch.qpk" with its
// capital kept.
std::string MakeArchivePath(const std::string& name) { return common::RemoveExtension(name) + ".qpk"; }

}  // namespace qpkfactory
