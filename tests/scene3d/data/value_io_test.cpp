/*
 * Checks the readers of integer arrays, vectors and integer triples, and the vector blend, against
 * byte images built in memory. An image maker writes the bytes and an analyser walks over them, so
 * the tests see both the values read and how far the read position moved. That position matters
 * because the readers differ on failure: a refused array has already used up its count, while a
 * refused vector leaves the position where it was.
 */
#include "scene3d/data/value_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/fileimage.h"

namespace {

using varrowengine::LerpVector4;
using varrowengine::ReadIntArray;

// Each word's low 32 bits, little-endian.
std::vector<uint8_t> Words(const std::vector<int64_t>& words) {
    fileimage::CFileImageMaker image;
    // The list holds 64-bit values so that -1 and bit patterns such as 0xC0400000, which is past
    // the int32 maximum, can stand side by side; the casts keep the low 32 bits unchanged.
    for (const int64_t w : words) image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(w)));
    return image.GetVector();
}

TEST(ValueIO, IntArraysRoundTripAndRefuseCountsTheBytesCannotHold) {
    const std::vector<int32_t> values = {7, -1, 0, 2147483647, -2147483647 - 1};
    fileimage::CFileImageMaker image;
    varrowengine::WriteIntArray(image, values);
    ASSERT_EQ(image.GetSize(), 4u + 4u * values.size());
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    std::vector<int32_t> back;
    ASSERT_TRUE(ReadIntArray(reader, back));
    EXPECT_EQ(back, values);
    EXPECT_EQ(reader.GetRemaining(), 0u);

    const struct {
        const char* what;
        std::vector<int64_t> words;
        bool ok;
        size_t consumed;
        std::vector<int32_t> result;
    } cases[] = {
        {"count 0 is an empty array of 4 bytes", {0, 99}, true, 4, {}},
        {"count 3 with two values", {3, 1, 2}, false, 4, {42}},
        {"a negative count", {-1, 1, 2}, false, 4, {42}},
        {"a count past any memory", {0x40000000, 1}, false, 4, {42}},
        {"count 2 exactly", {2, 5, 6}, true, 12, {5, 6}},
    };
    // The 42 put in beforehand shows what happens to the output: a refused read leaves it alone,
    // and a count of 0 clears it. Count 0x40000000 is chosen because times 4 it is 2^32, which
    // wraps to 0 in 32-bit arithmetic and would slip past a size check done that way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Words(c.words);
        fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
        std::vector<int32_t> out = {42};
        EXPECT_EQ(ReadIntArray(in, out), c.ok);
        EXPECT_EQ(bytes.size() - in.GetRemaining(), c.consumed);
        EXPECT_EQ(out, c.result);
    }
    // Nothing at all: not even a count.
    fileimage::CFileImageAnalyser none(nullptr, 0);
    std::vector<int32_t> out;
    EXPECT_FALSE(ReadIntArray(none, out));
}

TEST(ValueIO, VectorsAreReadWholeOrNotAtAll) {
    const std::vector<uint8_t> bytes = Words({0x3F800000, 0x40000000, 0xC0400000, 0x7FC00001});
    {
        fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
        Vector4 v;
        ASSERT_TRUE(varrowengine::ReadVector4(in, v));
        EXPECT_EQ(v.x, 1.0f);
        EXPECT_EQ(v.y, 2.0f);
        EXPECT_EQ(v.z, -3.0f);
        // A NaN's payload comes through bit for bit.
        uint32_t w = 0;
        // A NaN compares unequal even to itself, so the bits are compared instead of the float.
        std::memcpy(&w, &v.w, 4);
        EXPECT_EQ(w, 0x7FC00001u);
    }
    {
        fileimage::CFileImageAnalyser in(bytes.data(), 12);
        Vector4 v{9, 9, 9, 9};
        EXPECT_FALSE(varrowengine::ReadVector4(in, v));
        // The refused four-float read must take nothing, since the three-float read below needs
        // those same 12 bytes.
        EXPECT_EQ(in.GetRemaining(), 12u);
        EXPECT_EQ(v.x, 9.0f);
        Vector3 u;
        ASSERT_TRUE(varrowengine::ReadVector3(in, u));
        EXPECT_EQ(u.z, -3.0f);
        EXPECT_FALSE(varrowengine::ReadVector3(in, u));
    }
    {
        const std::vector<uint8_t> three = Words({4, -5, 6, 7});
        fileimage::CFileImageAnalyser in(three.data(), three.size());
        int32_t out[3] = {};
        varrowengine::ReadInt3(in, out);
        EXPECT_EQ(out[0], 4);
        EXPECT_EQ(out[1], -5);
        EXPECT_EQ(out[2], 6);
        EXPECT_EQ(in.GetRemaining(), 4u);
    }
}

TEST(ValueIO, LerpBlendsInModesOneAndTwoOnly) {
    const Vector4 a{1, 1, 1, 1};
    const Vector4 b{0, 0, 0, 0};
    const struct {
        int32_t mode;
        float t;
        float expected;
    } cases[] = {{0, 0.5f, 1.0f}, {1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {3, 0.5f, 1.0f}, {-1, 0.25f, 1.0f}, {2, 0.25f, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Vector4 out{7, 7, 7, 7};
        LerpVector4(a, c.t, out, b, c.mode);
        EXPECT_EQ(out.x, c.expected);
        EXPECT_EQ(out.y, c.expected);
        EXPECT_EQ(out.z, c.expected);
        EXPECT_EQ(out.w, c.expected);
    }
    Vector4 out;
    // The factor isn't clamped: with t = 2, y is 10 + 2 * (20 - 10) = 30, beyond both ends.
    LerpVector4(Vector4{0, 10, -2, 4}, 2.0f, out, Vector4{1, 20, 2, 4}, 1);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 30.0f);
    EXPECT_EQ(out.z, 6.0f);
    EXPECT_EQ(out.w, 4.0f);
}

}  // namespace
