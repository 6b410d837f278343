// The character table of one scenario function: every distinct byte of its
// texts once, stored XORed with the shared table key, and the texts kept as
// lists of indexes into it. Compiled scenario images store the same form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace advengine {

using CIndexList = std::vector<int32_t>;

class CCharMap {
public:
    CCharMap() { Clear(); }
    virtual ~CCharMap();

    // Each byte's index; a byte not in the table is added with `add`, and
    // dropped without it.
    CIndexList Encode(std::string_view text, bool add);
    // The indexes of the text appended to out, missing bytes added: a text
    // made of pieces encodes in place, as the whole text would.
    void EncodeAppend(std::string_view text, CIndexList& out);
    // The bytes of the indexes inside the table; other indexes add nothing.
    std::string Decode(const CIndexList& indexes) const;
    void DecodeAppend(const CIndexList& indexes, std::string& out) const;

    void Clear();
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    // A table read from an image, duplicates and all: the first entry of a
    // byte is the one that encoding finds.
    void SetBytes(std::vector<uint8_t> bytes);

private:
    std::vector<uint8_t> m_bytes;
    // The first index of each stored byte, -1 for none.
    std::array<int32_t, 256> m_first{};
};

}  // namespace advengine
