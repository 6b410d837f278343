/*
 * Checks zlib compression and decompression through the factory functions and their interfaces. A
 * helper packs generated bytes into a plain vector; the tests then unpack that stream, or a
 * damaged, cut or extended copy of it, and look at the result, the output bytes and the reported
 * size. Decompress accepts a stream shorter than the destination, whereas DecompressExact also
 * demands that the sizes agree.
 */
#include "foundation/compression.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/imemory.h"

namespace {

using common::CInterfacePtr;

// Each seventh byte is random and the others change once in 13 positions, so the data shrinks
// without being trivial. The fixed seed gives the same bytes on each run.
std::vector<uint8_t> SampleBytes(size_t n) {
    std::mt19937 rng(42);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i % 7 == 0 ? rng() : i / 13);
    return v;
}

// The holder takes over the returned block, so the bytes are copied out before it goes. A null
// block turns into an empty vector, which callers can test for.
std::vector<uint8_t> Compress(unsigned kind, const std::vector<uint8_t>& data) {
    auto compressor = quibb::CreateZlibCompressor(kind);
    CInterfacePtr<IMemory> block(compressor->Compress(data.data(), static_cast<int>(data.size())));
    if (!block.IsValid()) return {};
    const uint8_t* p = block->GetBuffer();
    return std::vector<uint8_t>(p, p + block->GetSize());
}

TEST(Zlib, EveryKindRoundTrips) {
    const auto data = SampleBytes(50000);
    for (unsigned kind : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(kind);
        const auto packed = Compress(kind, data);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(packed[0] & 0x0F, 8) << "zlib header, deflate method";
        // Kind 3 must come out longer than its input, while kinds 0 to 2 must shrink it.
        if (kind == 3) {
            EXPECT_GT(packed.size(), data.size());
        } else {
            EXPECT_LT(packed.size(), data.size());
        }
        // Filled with 0xEE so that bytes the decompressor failed to write would show up in the
        // comparison.
        std::vector<uint8_t> out(data.size(), 0xEE);
        auto decompressor = quibb::CreateZlibDecompressor();
        EXPECT_TRUE(quibb::DecompressExact(decompressor.Get(), out.data(), static_cast<int>(out.size()),
                                           packed.data(), static_cast<int>(packed.size())));
        EXPECT_EQ(out, data);
    }
}

TEST(Zlib, UnknownKindGivesEmptyHolder) {
    EXPECT_FALSE(quibb::CreateZlibCompressor(4).IsValid());
    EXPECT_TRUE(quibb::CreateZlibDecompressor().IsValid());
}

TEST(Zlib, EmptyInputGivesMinimalStream) {
    const auto packed = Compress(0, {});
    // header, empty final block, Adler-32 of nothing (1)
    ASSERT_GE(packed.size(), 6u);
    // The checksum is stored high byte first, so the value 1 ends the stream as 0, 0, 0, 1.
    EXPECT_EQ(packed[packed.size() - 4], 0);
    EXPECT_EQ(packed[packed.size() - 1], 1);
    auto decompressor = quibb::CreateZlibDecompressor();
    int produced = -1;
    EXPECT_TRUE(decompressor->Decompress(nullptr, 0, packed.data(), static_cast<int>(packed.size()), &produced));
    EXPECT_EQ(produced, 0);
}

TEST(Zlib, BadStreamsFail) {
    const auto data = SampleBytes(4096);
    const auto packed = Compress(1, data);
    auto decompressor = quibb::CreateZlibDecompressor();

    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        int destinationSize;
    };
    auto badHeader = packed;
    // The low four bits hold the method; flipping bit 0 turns 8 (deflate) into 9, and the header
    // check value no longer fits either.
    badHeader[0] ^= 0x01;
    auto badAdler = packed;
    // at(), whose range check GCC at -O3 sees, where back() on a vector it
    // cannot prove non-empty draws a false -Warray-bounds.
    badAdler.at(badAdler.size() - 1) ^= 0xFF;
    auto truncated = packed;
    truncated.resize(packed.size() / 2);
    const int exact = static_cast<int>(data.size());
    const Case cases[] = {
        {"one byte short destination", packed, exact - 1},
        {"wrong header", badHeader, exact},
        {"bad Adler-32", badAdler, exact},
        {"truncated stream", truncated, exact},
        {"empty source", {}, exact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(static_cast<size_t>(c.destinationSize) + 1);
        EXPECT_FALSE(decompressor->Decompress(out.data(), c.destinationSize, c.stream.data(),
                                              static_cast<int>(c.stream.size())));
    }
    std::vector<uint8_t> out(10);
    // A negative destination size is refused even though the stream itself is good.
    EXPECT_FALSE(decompressor->Decompress(out.data(), -1, packed.data(), static_cast<int>(packed.size())));
}

TEST(Zlib, ShortStreamZeroFillsAndReportsItsSize) {
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
    const auto packed = Compress(0, data);
    std::vector<uint8_t> out(9, 0xEE);
    auto decompressor = quibb::CreateZlibDecompressor();
    int produced = -1;
    EXPECT_TRUE(decompressor->Decompress(out.data(), 9, packed.data(), static_cast<int>(packed.size()), &produced));
    EXPECT_EQ(produced, 5);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0, 0}));
    // The same stream that passed above fails here, because it yields 5 bytes and 9 were asked
    // for.
    EXPECT_FALSE(quibb::DecompressExact(decompressor.Get(), out.data(), 9, packed.data(),
                                        static_cast<int>(packed.size())));
}

TEST(Zlib, BytesAfterTheStreamAreIgnored) {
    const auto data = SampleBytes(100);
    auto packed = Compress(2, data);
    // Exactness concerns the bytes produced, so three unused source bytes do not make the call
    // fail.
    packed.insert(packed.end(), {9, 9, 9});
    std::vector<uint8_t> out(data.size());
    auto decompressor = quibb::CreateZlibDecompressor();
    EXPECT_TRUE(quibb::DecompressExact(decompressor.Get(), out.data(), static_cast<int>(out.size()), packed.data(),
                                       static_cast<int>(packed.size())));
    EXPECT_EQ(out, data);
}

TEST(Zlib, NegativeSizeIsRefused) {
    auto compressor = quibb::CreateZlibCompressor(0);
    const uint8_t byte = 0;
    EXPECT_EQ(compressor->Compress(&byte, -1), nullptr);
}

}  // namespace
