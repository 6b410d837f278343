#include "foundation/padded_list.h"

#include <array>

#include "foundation/fileimage.h"
#include "foundation/shift_rand.h"

namespace {

// The filler before each value: the first of two words gives 1 to 4 bits, the
// second is the writer's filler content.
struct SFiller {
    int bits;
    uint8_t content;
};

SFiller NextFiller(math::CShiftRand& generator) {
    const uint32_t count = generator.Next();
    const uint32_t content = generator.Next();
    return {static_cast<int>(count & 3u) + 1, static_cast<uint8_t>(content)};
}

// The filler widths of a list depend on its count alone, and one table holds
// thousands of names of a few lengths: the widths of short lists are worked
// out once per thread instead of seeding a generator for every name.
class CFillerWidths {
public:
    static constexpr int32_t kMaxCachedCount = 1024;

    // count from 1 to kMaxCachedCount.
    const std::vector<uint8_t>& Get(int32_t count) {
        std::vector<uint8_t>& widths = m_widths[static_cast<size_t>(count)];
        if (widths.empty()) {
            math::CShiftRand generator;
            generator.Seed(count);
            widths.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) widths.push_back(static_cast<uint8_t>(NextFiller(generator).bits));
        }
        return widths;
    }

private:
    std::array<std::vector<uint8_t>, kMaxCachedCount + 1> m_widths;
};

// Reads the count and calls readValue once per value after its filler;
// readValue returns false when the value does not fit. A count above
// maxCount is refused before any value is read, with tooMany set.
template <class ReadValue>
bool ReadPaddedList(fileimage::CFileImageBitAnalyser& reader, ReadValue readValue, int32_t maxCount = INT32_MAX,
                    bool* tooMany = nullptr) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    if (count <= 0) return true;
    if (count > maxCount) {
        if (tooMany) *tooMany = true;
        return false;
    }
    if (count <= CFillerWidths::kMaxCachedCount) {
        thread_local CFillerWidths cache;
        for (const uint8_t width : cache.Get(count))
            if (!reader.SkipBits(width) || !readValue()) return false;
        return true;
    }
    math::CShiftRand generator;
    generator.Seed(count);
    // Every value takes at least 9 bits, so a hostile count ends at the
    // reader's end long before it could matter.
    for (int32_t i = 0; i < count; ++i) {
        if (!reader.SkipBits(static_cast<size_t>(NextFiller(generator).bits))) return false;
        if (!readValue()) return false;
    }
    return true;
}

template <class WriteValue>
void WritePaddedList(fileimage::CFileImageBitMaker& maker, size_t count, WriteValue writeValue) {
    const auto n = static_cast<int32_t>(count);
    maker.WriteInt32(n);
    if (n <= 0) return;
    math::CShiftRand generator;
    generator.Seed(n);
    for (size_t i = 0; i < count; ++i) {
        const SFiller filler = NextFiller(generator);
        maker.WriteBits(filler.content, filler.bits);
        writeValue(i);
    }
}

}  // namespace

bool ReadPaddedByteList(fileimage::CFileImageBitAnalyser& reader, std::vector<uint8_t>& values) {
    values.clear();
    return ReadPaddedList(reader, [&] {
        uint8_t b = 0;
        if (!reader.ReadByte(b)) return false;
        values.push_back(b);
        return true;
    });
}

bool ReadPaddedWordList(fileimage::CFileImageBitAnalyser& reader, std::vector<int32_t>& values) {
    bool tooMany = false;
    return ReadPaddedWordList(reader, values, INT32_MAX, tooMany);
}

bool ReadPaddedWordList(fileimage::CFileImageBitAnalyser& reader, std::vector<int32_t>& values, int32_t maxCount,
                        bool& tooMany) {
    values.clear();
    tooMany = false;
    return ReadPaddedList(
        reader,
        [&] {
            uint8_t b[2];
            if (!reader.ReadBytes(b, 2)) return false;
            values.push_back(int32_t(b[0]) | int32_t(b[1]) << 8);
            return true;
        },
        maxCount, &tooMany);
}

void WritePaddedByteList(fileimage::CFileImageBitMaker& maker, const std::vector<uint8_t>& values) {
    WritePaddedList(maker, values.size(), [&](size_t i) { maker.WriteByte(values[i]); });
}

void WritePaddedWordList(fileimage::CFileImageBitMaker& maker, const std::vector<int32_t>& values) {
    WritePaddedList(maker, values.size(),
                    [&](size_t i) { maker.WriteUInt16(static_cast<uint16_t>(values[i] & 0xFFFF)); });
}

namespace qpkfactory {

CCharMap::~CCharMap() = default;

std::string CCharMap::MapIndicesToText(const std::vector<int32_t>& indices) const {
    std::string text;
    text.reserve(indices.size());
    for (const int32_t index : indices) {
        if (index >= 0 && static_cast<size_t>(index) < m_bytes.size())
            text.push_back(static_cast<char>(m_bytes[static_cast<size_t>(index)] ^ kCharTableNameKey));
    }
    return text;
}

}  // namespace qpkfactory
