// Fixed texts of the parts engine (EX keys, dump keys, names, messages) are
// kept in the sources as UTF-8 and compared with game data byte for byte in
// the game's code page. Each table is converted once, on first use.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace partsengine {

// The text in the game's code page; the UTF-8 bytes themselves when the code
// page has no form for it.
std::string ToGameText(const char* utf8);

template <size_t N>
class CGameTexts {
public:
    explicit CGameTexts(const char* const (&utf8)[N]) {
        for (size_t i = 0; i < N; ++i) m_texts[i] = ToGameText(utf8[i]);
    }
    const std::string& operator[](size_t i) const { return m_texts[i]; }
    static constexpr size_t size() { return N; }

private:
    std::array<std::string, N> m_texts;
};

}  // namespace partsengine
