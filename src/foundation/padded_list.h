// Padded lists: the bit-packed value lists of packed archive headers and
// scenario images. A list is its int32 count n followed by n values, each
// behind 1 to 4 filler bits whose number follows a generator seeded with n.
// Character tables are stored with each byte XORed with one fixed key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileimage {
class CFileImageBitAnalyser;
class CFileImageBitMaker;
}  // namespace fileimage

// The one-byte key of every stored character table: archive writers, the
// archive reader and the scenario images must all agree on it.
inline constexpr uint8_t kCharTableNameKey = 0x5E;

// Empties the vector, then reads a list of single bytes. A count of 0 or less
// is an empty list. False as soon as a skip or a read would pass the end of
// the reader's range; the bytes read so far stay.
bool ReadPaddedByteList(fileimage::CFileImageBitAnalyser& reader, std::vector<uint8_t>& values);
// The same with 16-bit values (low byte first), appended as 0 to 65535.
bool ReadPaddedWordList(fileimage::CFileImageBitAnalyser& reader, std::vector<int32_t>& values);
// The same, refusing a count above maxCount before any value is read (false
// with tooMany set).
bool ReadPaddedWordList(fileimage::CFileImageBitAnalyser& reader, std::vector<int32_t>& values, int32_t maxCount,
                        bool& tooMany);

// The writers' side: the filler bits carry the low bits of the generator's
// second word. Word values are stored as their low 16 bits.
void WritePaddedByteList(fileimage::CFileImageBitMaker& maker, const std::vector<uint8_t>& values);
void WritePaddedWordList(fileimage::CFileImageBitMaker& maker, const std::vector<int32_t>& values);

namespace qpkfactory {

// The character table of one archive header, stored XORed with the key.
class CCharMap {
public:
    CCharMap() = default;
    virtual ~CCharMap();

    std::vector<uint8_t>& GetBytes() { return m_bytes; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

    // The text of a list of table indices: each index inside the table adds
    // its byte XORed with the key; any other index adds nothing.
    std::string MapIndicesToText(const std::vector<int32_t>& indices) const;

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace qpkfactory
