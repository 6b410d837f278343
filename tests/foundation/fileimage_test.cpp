/*
 * Checks the byte and bit forms of a reader and writer for file images. Writers append to a
 * growing vector; readers walk over a range given by pointer and size and report by return value
 * whether a read fitted. Many tests preset the output with a marker, because a failed read must
 * leave it, and usually the position, unchanged. Others write values and read them back in the
 * same order, which the format needs since nothing in the data marks where a field starts.
 * Multi-byte numbers go low byte first, while bits fill each byte from the top.
 */
#include "foundation/fileimage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using fileimage::CFileImageAnalyser;
using fileimage::CFileImageBitAnalyser;
using fileimage::CFileImageBitMaker;
using fileimage::CFileImageMaker;
using Bytes = std::vector<uint8_t>;

// ---- byte writer

TEST(FileImageMaker, WritesLittleEndianAndStringForms) {
    // -2 becomes FE FF FF FF and 0x12345678 becomes 78 56 34 12. WriteStringBytes adds no end mark
    // but WriteString does, so the empty string still leaves one 0 byte.
    CFileImageMaker m;
    EXPECT_EQ(m.GetData(), nullptr);
    m.WriteUInt8(0x1FF);  // low 8 bits only
    m.WriteBool(true);
    m.WriteBool(false);
    m.WriteUInt16(0xBEEF);
    m.WriteInt32(-2);
    m.WriteInt32(0x12345678);
    m.WriteStringBytes("ab");
    m.WriteString("cd");
    m.WriteString("");
    const uint8_t raw[] = {9, 8};
    m.WriteBytes(raw, 2);
    const Bytes expected = {0xFF, 1, 0, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56,
                            0x34, 0x12, 'a', 'b', 'c', 'd', 0, 0, 9, 8};
    EXPECT_EQ(m.GetVector(), expected);
    EXPECT_EQ(m.GetSize(), expected.size());
    EXPECT_EQ(m.GetData(), m.GetVector().data());
}

// A null source is skipped even with a positive length, and lengths 0 and -1 are skipped even with
// a good source.
TEST(FileImageMaker, WriteBytesIgnoresNullAndNonPositiveLengths) {
    CFileImageMaker m;
    m.WriteUInt8(1);
    const uint8_t raw[] = {5};
    m.WriteBytes(nullptr, 4);
    m.WriteBytes(raw, 0);
    m.WriteBytes(raw, -1);
    EXPECT_EQ(m.GetVector(), Bytes{1});
}

TEST(FileImageMaker, ReserveKeepsContentAndIgnoresImpossibleRequests) {
    CFileImageMaker m;
    m.WriteInt32(7);
    m.Reserve(1024);
    EXPECT_GE(m.GetVector().capacity(), 1024u);
    // No vector can hold this much; the request must neither throw out of the call nor disturb the
    // four bytes written.
    m.Reserve(SIZE_MAX);
    EXPECT_EQ(m.GetVector(), (Bytes{7, 0, 0, 0}));
}

// ---- byte reader

TEST(FileImageAnalyser, EmptyRangeFailsEveryRead) {
    // An empty range may come with a null or a real pointer, and both must behave alike. Each
    // output starts with its own marker, so a failed read that still wrote something would be
    // noticed.
    for (const void* data : {static_cast<const void*>(nullptr), static_cast<const void*>("x")}) {
        CFileImageAnalyser a(data, 0);
        uint8_t u8 = 0x11;
        bool b = true;
        int32_t i32 = 0x22;
        uint32_t u32 = 0x33;
        float f = 1.5f;
        std::string s = "keep";
        uint8_t dest[1] = {0x44};
        std::vector<int32_t> arr(1, 0x55);
        EXPECT_FALSE(a.Skip(1));
        EXPECT_FALSE(a.ReadUInt8(u8));
        EXPECT_FALSE(a.ReadBool(b));
        EXPECT_FALSE(a.ReadInt32(i32));
        EXPECT_FALSE(a.ReadUInt32(u32));
        EXPECT_FALSE(a.ReadFloat(f));
        EXPECT_FALSE(a.ReadFixedString(s, 1));
        EXPECT_FALSE(a.ReadString(s));
        EXPECT_FALSE(a.ReadRotatedString(s, 1));
        EXPECT_FALSE(a.ReadBytes(dest, 1));
        EXPECT_FALSE(a.ReadInt32Array(arr));
        // This read has no way to report failure and gives 0 when the bytes run out, the same as a
        // stored 0.
        EXPECT_EQ(a.ReadInt32Unchecked(), 0);
        EXPECT_EQ(u8, 0x11);
        EXPECT_TRUE(b);
        EXPECT_EQ(i32, 0x22);
        EXPECT_EQ(u32, 0x33u);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(dest[0], 0x44);
        EXPECT_EQ(arr[0], 0x55);
        // Zero-length reads need nothing and succeed.
        EXPECT_TRUE(a.Skip(0));
        EXPECT_TRUE(a.ReadBytes(dest, 0));
    }
}

// Each read of a fixed width over a range holding `available` bytes: it
// succeeds exactly when they suffice, and a failure does not move.
TEST(FileImageAnalyser, BoundTable) {
    // The leading bytes are not zero, so the unchecked read, which gives 0 on failure, can be
    // judged by its value.
    const Bytes data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    enum class Op { Skip, UInt8, Bool, Int32, UInt32, Float, Fixed, Raw, Array2, Unchecked };
    struct Case {
        Op op;
        size_t needs;
    };
    const Case cases[] = {
        {Op::Skip, 3},  {Op::UInt8, 1}, {Op::Bool, 1},  {Op::Int32, 4},  {Op::UInt32, 4},
        {Op::Float, 4}, {Op::Fixed, 4}, {Op::Raw, 5}, {Op::Array2, 8}, {Op::Unchecked, 4},
    };
    for (const Case& c : cases) {
        // Tries one byte too few, the exact number and one too many. For the array of two, which
        // needs 8, the last would be 9 and is skipped because the data ends at 8.
        for (size_t available : {c.needs - 1, c.needs, c.needs + 1}) {
            if (available > data.size()) continue;
            CFileImageAnalyser a(data.data(), available);
            bool ok = false;
            std::string s;
            uint8_t buf[8] = {};
            std::vector<int32_t> arr(2);
            switch (c.op) {
                case Op::Skip: ok = a.Skip(3); break;
                case Op::UInt8: { uint8_t v; ok = a.ReadUInt8(v); break; }
                case Op::Bool: { bool v; ok = a.ReadBool(v); break; }
                case Op::Int32: { int32_t v; ok = a.ReadInt32(v); break; }
                case Op::UInt32: { uint32_t v; ok = a.ReadUInt32(v); break; }
                case Op::Float: { float v; ok = a.ReadFloat(v); break; }
                case Op::Fixed: ok = a.ReadFixedString(s, 4); break;
                case Op::Raw: ok = a.ReadBytes(buf, 5); break;
                case Op::Array2: ok = a.ReadInt32Array(arr); break;
                case Op::Unchecked: ok = a.ReadInt32Unchecked() != 0; break;
            }
            const bool fits = available >= c.needs;
            EXPECT_EQ(ok, fits) << "op " << int(c.op) << " with " << available << " bytes";
            // A read that fits uses exactly its width; one that does not must leave the position
            // alone, not use up the rest.
            EXPECT_EQ(a.GetRemaining(), fits ? available - c.needs : available)
                << "op " << int(c.op) << " with " << available << " bytes";
        }
    }
}

TEST(FileImageAnalyser, DecodesValues) {
    CFileImageMaker m;
    m.WriteInt32(-123456789);
    // The top bit is set, so the value must come back whole through the unsigned read.
    m.WriteInt32(static_cast<int32_t>(0xF0000001u));
    // Stored as the bit pattern of the float, which ReadFloat has to turn back without converting
    // the number.
    m.WriteInt32(std::bit_cast<int32_t>(-2.75f));
    m.WriteUInt8(1);
    m.WriteUInt8(2);
    m.WriteInt32(11);
    m.WriteInt32(-12);
    CFileImageAnalyser a(m.GetData(), m.GetSize());
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    bool one = false, two = true;
    std::vector<int32_t> arr(2);
    ASSERT_TRUE(a.ReadInt32(i));
    ASSERT_TRUE(a.ReadUInt32(u));
    ASSERT_TRUE(a.ReadFloat(f));
    ASSERT_TRUE(a.ReadBool(one));
    ASSERT_TRUE(a.ReadBool(two));
    ASSERT_TRUE(a.ReadInt32Array(arr));
    EXPECT_EQ(i, -123456789);
    EXPECT_EQ(u, 0xF0000001u);
    EXPECT_EQ(f, -2.75f);
    EXPECT_TRUE(one);
    EXPECT_FALSE(two);  // only the byte 1 is true
    EXPECT_EQ(arr, (std::vector<int32_t>{11, -12}));
    EXPECT_EQ(a.GetRemaining(), 0u);
}

TEST(FileImageAnalyser, StringForms) {
    {
        const Bytes data = {'a', 'b', 0, 'd', 'x'};
        CFileImageAnalyser a(data.data(), data.size());
        std::string s;
        // All four bytes are consumed but the text ends at the first 0, so 'd' is lost and just
        // 'x' remains.
        ASSERT_TRUE(a.ReadFixedString(s, 4));
        EXPECT_EQ(s, "ab");
        EXPECT_EQ(a.GetRemaining(), 1u);
        ASSERT_TRUE(a.ReadFixedString(s, 1));  // no 0 byte: all of them
        EXPECT_EQ(s, "x");
    }
    {
        const Bytes data = {'h', 'i', 0, 0, 'z'};
        CFileImageAnalyser a(data.data(), data.size());
        std::string s = "old";
        ASSERT_TRUE(a.ReadString(s));
        EXPECT_EQ(s, "hi");
        // The second read starts on the second 0 byte, giving an empty string and replacing the
        // old content.
        ASSERT_TRUE(a.ReadString(s));
        EXPECT_EQ(s, "");
        EXPECT_EQ(a.GetRemaining(), 1u);
        // The unterminated rest is consumed and the string is left alone.
        s = "keep";
        EXPECT_FALSE(a.ReadString(s));
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(a.GetRemaining(), 0u);
        EXPECT_FALSE(a.ReadString(s));
    }
    {
        const Bytes data = {'a', 'b', 'c'};
        CFileImageAnalyser a(data.data(), data.size());
        std::string s;
        // Unlike the fixed-width reads, a failed search for the end mark moves to the end of the
        // range.
        EXPECT_FALSE(a.ReadString(s));
        EXPECT_EQ(a.GetRemaining(), 0u);
    }
}

// Stores text the way the name fields are scrambled: rotated right by (n mod 7) + 1.
Bytes Scramble(const std::string& text) {
    // The shift lies between 1 and 7, so a byte is never turned by 0 or 8 bits, which would leave
    // it as it was. "ab" gives 3, and "seven77" with 7 characters gives 1.
    const int shift = static_cast<int>(text.size() % 7) + 1;
    Bytes out;
    for (char c : text) out.push_back(std::rotr(static_cast<uint8_t>(c), shift));
    return out;
}

TEST(FileImageAnalyser, RotatedStringsAppend) {
    // One byte: rotated left by (1 mod 7) + 1 = 2 bits.
    const Bytes one = {0x50};
    {
        CFileImageAnalyser a(one.data(), one.size());
        std::string s = "x";
        ASSERT_TRUE(a.ReadRotatedString(s, 1));
        EXPECT_EQ(s, "xA");  // 0x50 rotated left by 2 is 0x41
    }
    // Covers lengths at and around a multiple of 7, bytes above 0x7F, and the empty text, which
    // must succeed without reading.
    for (const std::string text : {"ab", "cg_name", "seven77", "\x81\x40kanji-ish\xFE", ""}) {
        const Bytes stored = Scramble(text);
        CFileImageAnalyser a(stored.data(), stored.size());
        std::string s = "<";
        ASSERT_TRUE(a.ReadRotatedString(s, stored.size())) << text;
        EXPECT_EQ(s, "<" + text);
        EXPECT_EQ(a.GetRemaining(), 0u);
    }
    CFileImageAnalyser shortRange(one.data(), one.size());
    std::string s = "keep";
    // Two bytes are asked for and one is there: nothing is appended and the position stays.
    EXPECT_FALSE(shortRange.ReadRotatedString(s, 2));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(shortRange.GetRemaining(), 1u);
}

// ---- bit reader and writer

TEST(FileImageBits, ReaderVector) {
    // 0xA5 is 10100101. The first three bits, 101, give 5; the next seven take 00101 from this
    // byte and 00 from the second, making 0010100 = 20.
    const Bytes data = {0xA5, 0x0F};
    CFileImageBitAnalyser a(data.data(), data.size());
    uint8_t v = 0;
    ASSERT_TRUE(a.ReadBits(v, 3));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(a.ReadBits(v, 7));
    EXPECT_EQ(v, 20);
    // Bit position 2 of the second byte: six bits remain, 001111.
    EXPECT_FALSE(a.ReadBits(v, 7));
    EXPECT_FALSE(a.ReadByte(v));
    EXPECT_EQ(v, 20);
    // The two failures before this moved nothing, so the six remaining bits can still be read.
    ASSERT_TRUE(a.ReadBits(v, 6));
    EXPECT_EQ(v, 0x0F);
    EXPECT_FALSE(a.ReadBits(v, 1));
}

TEST(FileImageBits, WriterVectorAndReadBack) {
    CFileImageBitMaker m;
    m.WriteBits(5, 3);
    m.WriteBits(20, 7);
    // 101 and 0010100 join to 10100101 00, which fills 0xA5 and the top two bits of a second byte.
    EXPECT_EQ(m.GetVector(), (Bytes{0xA5, 0x00}));
    // The bit count covers the last byte only: ten bits written leave two in use there.
    EXPECT_EQ(m.GetBitCount(), 2);
    CFileImageBitAnalyser a(m.GetData(), m.GetSize());
    uint8_t v = 0;
    ASSERT_TRUE(a.ReadBits(v, 3));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(a.ReadBits(v, 7));
    EXPECT_EQ(v, 20);
}

TEST(FileImageBits, WidthsOutsideOneToEight) {
    CFileImageBitMaker m;
    // A width outside 1 to 8 writes nothing and does not even start a byte.
    m.WriteBits(0xFF, 0);
    m.WriteBits(0xFF, 9);
    m.WriteBits(0xFF, -1);
    EXPECT_TRUE(m.GetVector().empty());
    EXPECT_EQ(m.GetBitCount(), 0);

    const Bytes data = {0xFF, 0xFF};
    CFileImageBitAnalyser a(data.data(), data.size());
    uint8_t v = 0x77;
    EXPECT_FALSE(a.ReadBits(v, 0));
    EXPECT_FALSE(a.ReadBits(v, 9));
    EXPECT_EQ(v, 0x77);
    ASSERT_TRUE(a.ReadBits(v, 8));  // nothing was consumed by the failures
    EXPECT_EQ(v, 0xFF);
}

TEST(FileImageBits, HigherBitsOfTheValueFallAway) {
    CFileImageBitMaker m;
    // Bits above the width must be masked off, or they would spill into neighbouring fields: 0xFE
    // at width 1 adds a single 0.
    m.WriteBits(0xFE, 1);  // low bit 0
    m.WriteBits(0xFF, 3);
    m.WriteBool(true);
    EXPECT_EQ(m.GetVector(), Bytes{0x78});  // 0 111 1 000
    EXPECT_EQ(m.GetBitCount(), 5);
}

TEST(FileImageBits, AlignedReadsAtABitOffset) {
    // One bit of padding, then 0x12345678 little-endian, then a tag, then two bytes.
    CFileImageBitMaker m;
    m.WriteBool(true);
    m.WriteInt32(0x12345678);
    // The length is passed because the text contains a 0 byte, which would otherwise end it after
    // "ab".
    for (char c : std::string("ab\0d", 4)) m.WriteByte(static_cast<uint8_t>(c));
    m.WriteUInt16(0xC3D4);
    // 1 + 32 + 32 + 16 = 81 bits need 11 bytes, with one bit used in the last.
    EXPECT_EQ(m.GetSize(), 11u);
    EXPECT_EQ(m.GetBitCount(), 1);

    CFileImageBitAnalyser a(m.GetData(), m.GetSize());
    bool flag = false;
    int32_t i = 0;
    std::string tag;
    uint8_t two[2] = {};
    ASSERT_TRUE(a.ReadBool(flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(a.ReadInt32(i));
    EXPECT_EQ(i, 0x12345678);
    ASSERT_TRUE(a.ReadTag4(tag));
    // Four bytes are consumed and the tag is cut at its 0 byte, dropping the 'd'.
    EXPECT_EQ(tag, "ab");
    // Two bytes at bit offset 1 touch three; only two whole bytes and a bit are left.
    EXPECT_TRUE(a.ReadBytes(two, 0));
    ASSERT_TRUE(a.ReadBytes(two, 2));
    // The 16-bit value was written low byte first, so D4 comes before C3 even though the bytes
    // straddle the byte borders.
    EXPECT_EQ(two[0], 0xD4);
    EXPECT_EQ(two[1], 0xC3);
    uint8_t rest = 0xEE;
    EXPECT_FALSE(a.ReadByte(rest));  // the last byte holds only padding past bit 1
    EXPECT_EQ(rest, 0xEE);
}

TEST(FileImageBits, BoundsOfAlignedReadsAndSkips) {
    const Bytes data = {0, 1, 2, 3, 4};
    struct Case {
        size_t skipBits;
        bool int32Fits;  // a four-byte read after the skip
    };
    // The data has 40 bits and the read needs 32, so a skip of up to 8 leaves enough; after 9
    // there are 31.
    const Case cases[] = {{0, true}, {1, true}, {7, true}, {8, true}, {9, false}, {16, false}};
    for (const Case& c : cases) {
        CFileImageBitAnalyser a(data.data(), data.size());
        ASSERT_TRUE(a.SkipBits(c.skipBits)) << c.skipBits;
        uint32_t u = 0xDEADBEEF;
        EXPECT_EQ(a.ReadUInt32(u), c.int32Fits) << c.skipBits;
        if (!c.int32Fits) {
            EXPECT_EQ(u, 0xDEADBEEFu);
        }
    }
    CFileImageBitAnalyser a(data.data(), data.size());
    EXPECT_TRUE(a.SkipBits(40));  // exactly to the end
    EXPECT_TRUE(a.SkipBits(0));
    uint8_t v = 0;
    EXPECT_FALSE(a.ReadBits(v, 1));
    CFileImageBitAnalyser b(data.data(), data.size());
    EXPECT_FALSE(b.SkipBits(41));
    // The largest possible count must be refused as well, which fails if the position is added
    // first and wraps round.
    EXPECT_FALSE(b.SkipBits(SIZE_MAX));
    ASSERT_TRUE(b.ReadByte(v));  // failed skips did not move
    EXPECT_EQ(v, 0);

    CFileImageBitAnalyser empty(nullptr, 0);
    std::string tag = "keep";
    EXPECT_FALSE(empty.ReadBits(v, 1));
    EXPECT_FALSE(empty.ReadTag4(tag));
    EXPECT_FALSE(empty.SkipBits(1));
    // A null destination is accepted when no bytes are asked for, even on an empty range.
    EXPECT_TRUE(empty.ReadBytes(nullptr, 0));
    EXPECT_EQ(tag, "keep");
}

// Fields of mixed widths written with a fixed seed must read back the same,
// whatever bit offset each one starts at.
TEST(FileImageBits, RandomRoundTripOfMixedWidths) {
    enum Kind { kBits, kBool, kByte, kUInt16, kInt32 };
    struct Field {
        Kind kind;
        int width;
        uint32_t value;
    };
    // The engine gives the same sequence for the same seed, so a failing field number can be
    // reproduced.
    std::mt19937 rng(20240611u);
    std::vector<Field> fields;
    CFileImageBitMaker m;
    size_t totalBits = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto kind = static_cast<Kind>(rng() % 5);
        const uint32_t raw = rng();
        Field f{kind, 0, 0};
        switch (kind) {
            case kBits:
                f.width = static_cast<int>(rng() % 8) + 1;
                // Keeps the low bits as the expected value: width 3 gives the mask 7, width 8
                // gives 0xFF.
                f.value = raw & ((1u << f.width) - 1);
                m.WriteBits(static_cast<uint8_t>(raw), f.width);  // higher bits must fall away
                break;
            case kBool:
                f.width = 1;
                f.value = raw & 1;
                m.WriteBool(f.value != 0);
                break;
            case kByte:
                f.width = 8;
                f.value = raw & 0xFF;
                m.WriteByte(static_cast<uint8_t>(f.value));
                break;
            case kUInt16:
                f.width = 16;
                f.value = raw & 0xFFFF;
                m.WriteUInt16(static_cast<uint16_t>(f.value));
                break;
            case kInt32:
                f.width = 32;
                f.value = raw;
                m.WriteInt32(static_cast<int32_t>(raw));
                break;
        }
        // The total fixes both the size and the bit count expected from the writer, independently
        // of its own bookkeeping.
        totalBits += static_cast<size_t>(f.width);
        fields.push_back(f);
    }
    // Rounded up to whole bytes, so 81 bits would give 11.
    ASSERT_EQ(m.GetSize(), (totalBits + 7) / 8);
    // A full last byte counts as 0 bits, not 8.
    ASSERT_EQ(static_cast<size_t>(m.GetBitCount()), totalBits % 8);

    CFileImageBitAnalyser a(m.GetData(), m.GetSize());
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        uint32_t got = 0;
        bool ok = false;
        // Reads must follow the write order with the same kinds and widths, since one wrong width
        // would shift each later field.
        switch (f.kind) {
            case kBits: { uint8_t v; ok = a.ReadBits(v, f.width); got = v; break; }
            case kBool: { bool v; ok = a.ReadBool(v); got = v ? 1 : 0; break; }
            case kByte: { uint8_t v; ok = a.ReadByte(v); got = v; break; }
            case kUInt16: {
                uint8_t lo = 0, hi = 0;
                ok = a.ReadByte(lo) && a.ReadByte(hi);
                // Put together low byte first, to match the order in which the writer splits the
                // value.
                got = lo | (uint32_t(hi) << 8);
                break;
            }
            case kInt32: { int32_t v; ok = a.ReadInt32(v); got = static_cast<uint32_t>(v); break; }
        }
        // Stops at the first bad field, because those after it would be read from the wrong
        // position.
        ASSERT_TRUE(ok) << "field " << i;
        ASSERT_EQ(got, f.value) << "field " << i << " kind " << f.kind << " width " << f.width;
    }
    // Only the padding of the last byte is left.
    uint8_t v = 0;
    // With 3 bits used, 5 are left. The outer remainder turns 8 into 0 when the last byte is full,
    // and the test below then skips the read, as a width of 0 is refused.
    const int padding = (8 - m.GetBitCount()) % 8;
    if (padding > 0) {
        EXPECT_TRUE(a.ReadBits(v, padding));
    }
    EXPECT_FALSE(a.ReadBits(v, 1));
}

}  // namespace
