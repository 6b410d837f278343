/*
 * Checks lists of bytes and 16-bit words stored in a bit stream with filler bits before each
 * value, and the character table that turns indices into text. The list tests write through a bit
 * maker, then read its bytes back through an analyser. Writer and reader must agree on each filler
 * length, since one bit of difference would shift everything after it. Fixed byte layouts catch a
 * change made to both sides alike, which a round trip would miss.
 */
#include "foundation/padded_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/fileimage.h"

namespace {

using fileimage::CFileImageBitAnalyser;
using fileimage::CFileImageBitMaker;
using Bytes = std::vector<uint8_t>;
using Words = std::vector<int32_t>;

// Layouts computed independently from the format's description: the count,
// then per value (w1 AND 3) + 1 filler bits holding the low bits of w2.
TEST(PaddedList, ByteListLayoutIsFixed) {
    CFileImageBitMaker maker;
    WritePaddedByteList(maker, {0xAA, 0xBB, 0xCC});
    // Bits run from the top of each byte down. After the four count bytes, 55 7B BE 60 reads as
    // filler 0, AA, filler 111, BB, filler 1, CC, then three zero bits completing the last byte.
    EXPECT_EQ(maker.GetVector(), (Bytes{0x03, 0x00, 0x00, 0x00, 0x55, 0x7B, 0xBE, 0x60}));

    CFileImageBitMaker shifted;
    shifted.WriteBits(0b101, 3);
    WritePaddedByteList(shifted, {0x10, 0x20});
    // The count starts at bit 3, so its first byte, 2, is split over A0 and 40. The values follow
    // with 3 and 4 filler bits: 3 + 32 + 11 + 12 = 58 bits, rounded up to 8 bytes.
    EXPECT_EQ(shifted.GetVector(), (Bytes{0xA0, 0x40, 0x00, 0x00, 0x0C, 0x43, 0x48, 0x00}));
}

TEST(PaddedList, ListsReadBackWhatWasWrittenAtAnyBitPosition) {
    Bytes bytes(600);
    Words words(600);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
        words[i] = static_cast<int32_t>((i * 2654435761u) & 0xFFFF);
    }
    // The extremes of a word; 0xFFFF must come back as 65535, not as -1.
    words[0] = 0xFFFF;
    words[1] = 0;
    // 600 values draw 1200 words: the generator regenerates on the way.
    for (const size_t count : {size_t(0), size_t(1), size_t(5), size_t(600)}) {
        for (const int lead : {0, 1, 7}) {
            SCOPED_TRACE(::testing::Message() << count << " values after " << lead << " bits");
            const Bytes b(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
            const Words w(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count));
            CFileImageBitMaker maker;
            // Shifts the lists off the byte boundary by the low bits of 0x7F; the reader skips the
            // same number below.
            if (lead > 0) maker.WriteBits(0x7F, lead);
            WritePaddedByteList(maker, b);
            WritePaddedWordList(maker, w);
            // A marker straight after the lists. It reads back correctly only if the readers
            // consumed exactly the bits the writers produced.
            maker.WriteByte(0x5A);

            CFileImageBitAnalyser reader(maker.GetData(), maker.GetSize());
            ASSERT_TRUE(reader.SkipBits(static_cast<size_t>(lead)));
            // Old contents must be replaced, which matters most for the empty list.
            Bytes readBytes = {1, 2};
            Words readWords = {3};
            EXPECT_TRUE(ReadPaddedByteList(reader, readBytes));
            EXPECT_TRUE(ReadPaddedWordList(reader, readWords));
            EXPECT_EQ(readBytes, b);
            EXPECT_EQ(readWords, w);
            uint8_t tail = 0;
            EXPECT_TRUE(reader.ReadByte(tail));
            EXPECT_EQ(tail, 0x5A);
        }
    }
}

TEST(PaddedList, CountsOfZeroOrLessAreEmptyLists) {
    for (const int32_t count : {0, -1, INT32_MIN}) {
        CFileImageBitMaker maker;
        maker.WriteInt32(count);
        // Follows the count directly: an empty list has no filler, so the next read must return
        // this byte.
        maker.WriteByte(0x77);
        CFileImageBitAnalyser reader(maker.GetData(), maker.GetSize());
        Words words = {9};
        EXPECT_TRUE(ReadPaddedWordList(reader, words)) << count;
        EXPECT_TRUE(words.empty());
        uint8_t next = 0;
        EXPECT_TRUE(reader.ReadByte(next));
        EXPECT_EQ(next, 0x77);
    }
}

TEST(PaddedList, AListCutShortKeepsTheValuesBeforeTheCut) {
    const Words words = {100, 200, 300, 400, 500, 600, 700, 800};
    CFileImageBitMaker maker;
    WritePaddedWordList(maker, words);
    const Bytes whole = maker.GetVector();
    // Each size lacks at least the final byte, which holds bits of the last value, so the read
    // must fail. Below four bytes even the count is incomplete.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        CFileImageBitAnalyser reader(whole.data(), size);
        Words read;
        EXPECT_FALSE(ReadPaddedWordList(reader, read));
        ASSERT_LT(read.size(), words.size());
        EXPECT_EQ(read, Words(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(read.size())));
    }
    // A count far beyond the data fails at the data's end.
    CFileImageBitMaker huge;
    huge.WriteInt32(INT32_MAX);
    // A value takes 9 to 12 bits with its filler, so these 256 bits hold between 21 and 28 values
    // before the data runs out.
    for (int i = 0; i < 32; ++i) huge.WriteByte(0xFF);
    CFileImageBitAnalyser reader(huge.GetData(), huge.GetSize());
    Bytes read;
    EXPECT_FALSE(ReadPaddedByteList(reader, read));
    EXPECT_GT(read.size(), 0u);
    EXPECT_LT(read.size(), 32u);
}

TEST(PaddedList, WordValuesKeepTheirLow16Bits) {
    CFileImageBitMaker maker;
    WritePaddedWordList(maker, {0x12345, -1});
    CFileImageBitAnalyser reader(maker.GetData(), maker.GetSize());
    Words read;
    EXPECT_TRUE(ReadPaddedWordList(reader, read));
    // The upper half is dropped on writing and the sign is not restored: 0x12345 becomes 0x2345,
    // and -1 becomes 65535.
    EXPECT_EQ(read, (Words{0x2345, 0xFFFF}));
}

TEST(CharMap, IndicesOutsideTheTableAddNothing) {
    qpkfactory::CCharMap map;
    // The table keeps its characters XORed with the key, and MapIndicesToText undoes that.
    for (const char c : std::string("cat")) map.GetBytes().push_back(static_cast<uint8_t>(c ^ kCharTableNameKey));
    // Indices 0 to 2 are valid. 3 is the first past the end, and it, -1 and 65535 are skipped
    // without ending the text, so the final 1 still adds its a.
    EXPECT_EQ(map.MapIndicesToText({2, 0, 1, 0, 3, -1, 65535, 1}), "tcaca");
    EXPECT_EQ(map.MapIndicesToText({}), "");
    EXPECT_EQ(qpkfactory::CCharMap().MapIndicesToText({0, 1}), "");
}

}  // namespace
