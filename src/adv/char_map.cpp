/*
 * Turns text into indexes of a byte table and back, with m_first as the reverse lookup that finds
 * a byte in one step. Both m_bytes and m_first work on the XORed form, so encoding applies the key
 * before the lookup and decoding after it.
 */
#include "adv/char_map.h"

#include <utility>

#include "foundation/padded_list.h"

namespace advengine {

CCharMap::~CCharMap() = default;

void CCharMap::Clear() {
    m_bytes.clear();
    m_first.fill(-1);
}

void CCharMap::SetBytes(std::vector<uint8_t> bytes) {
    m_bytes = std::move(bytes);
    m_first.fill(-1);
    // Runs backwards so that the lowest index is written last and wins: for bytes 5, 7, 5 the
    // entry of 5 is first 2, then 0.
    for (size_t i = m_bytes.size(); i-- > 0;) m_first[m_bytes[i]] = static_cast<int32_t>(i);
}

CIndexList CCharMap::Encode(std::string_view text, bool add) {
    CIndexList indexes;
    if (add) {
        EncodeAppend(text, indexes);
        return indexes;
    }
    indexes.reserve(text.size());
    for (const char c : text) {
        const int32_t first = m_first[static_cast<uint8_t>(static_cast<uint8_t>(c) ^ kCharTableNameKey)];
        if (first >= 0) indexes.push_back(first);
    }
    return indexes;
}

void CCharMap::EncodeAppend(std::string_view text, CIndexList& out) {
    const size_t at = out.size();
    // Sized once up front, so the write pointer stays valid while m_bytes grows in the loop.
    out.resize(at + text.size());
    int32_t* write = out.data() + at;
    for (const char c : text) {
        const auto stored = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ kCharTableNameKey);
        int32_t& first = m_first[stored];
        if (first < 0) {
            first = static_cast<int32_t>(m_bytes.size());
            m_bytes.push_back(stored);
        }
        *write++ = first;
    }
}

void CCharMap::DecodeAppend(const CIndexList& indexes, std::string& out) const {
    for (const int32_t index : indexes)
        if (index >= 0 && static_cast<size_t>(index) < m_bytes.size())
            out.push_back(static_cast<char>(m_bytes[static_cast<size_t>(index)] ^ kCharTableNameKey));
}

std::string CCharMap::Decode(const CIndexList& indexes) const {
    std::string out;
    out.reserve(indexes.size());
    DecodeAppend(indexes, out);
    return out;
}

}  // namespace advengine
