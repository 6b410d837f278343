#include "scene3d/data/zlb_container.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "tools/cg/cg_writers.h"
#include "tools/scene3d/zlb_writer.h"

namespace {

namespace zlbtest {

using scene3dtools::SZlbOptions;
using scene3dtools::WrapZlb;

// What the reader gives for a container: nothing (refused), or the bytes.
std::optional<std::string> Unpack(const std::string& container) {
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    common::CInterfacePtr<IMemory> block;
    // A buffer of exactly the container's size, so that any read past it shows.
    std::vector<uint8_t> bytes(container.begin(), container.end());
    // An empty container goes in as null with size 0, because data() of an empty vector may or may
    // not be null.
    if (!varrowengine::ReadZlbContainer(decompressor.Get(), bytes.empty() ? nullptr : bytes.data(),
                                        static_cast<int64_t>(bytes.size()), block)) {
        // A refusal must also leave the block unset, so a caller can't pick up half-unpacked data.
        EXPECT_FALSE(block.IsValid());
        return std::nullopt;
    }
    EXPECT_TRUE(block.IsValid());
    if (!block.IsValid()) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(block->GetBuffer()), static_cast<size_t>(block->GetSize()));
}

// Takes a plain function pointer, so the lambdas passed in can't capture; each one changes a few
// fields and the rest keep their defaults.
SZlbOptions With(void (*change)(SZlbOptions&)) {
    SZlbOptions o;
    change(o);
    return o;
}

TEST(ZlbContainer, ContainersUnpackExactlyOrAreRefused) {
    const std::string payload = "3D resource bytes, long enough to compress: " + std::string(300, 'x');
    const std::string stream = cgtools::Deflate(payload);
    const std::string good = WrapZlb(payload);
    // Pins the header at 16 bytes, which the cases below rely on when they cut at 15 or 16.
    ASSERT_EQ(good.size(), 16u + stream.size());
    const struct {
        const char* what;
        std::string container;
        std::optional<std::string> result;
    } cases[] = {
        {"a whole container", good, payload},
        {"every compression level", WrapZlb(payload, With([](SZlbOptions& o) { o.compressorKind = 3; })), payload},
        {"bytes after the stream are ignored", WrapZlb(payload, With([](SZlbOptions& o) { o.trailing = "tail"; })),
         payload},
        {"an empty file packs to an empty block", WrapZlb(""), std::string()},
        {"packed size 0 gives an empty block whatever follows",
         WrapZlb(payload, With([](SZlbOptions& o) { o.packedSize = 0; })), std::string()},
        {"a negative packed size too", WrapZlb(payload, With([](SZlbOptions& o) { o.packedSize = -5; })),
         std::string()},
        {"a header alone with packed size 0", WrapZlb(payload, With([](SZlbOptions& o) {
             o.packedSize = 0;
             o.truncateTo = 16;
         })),
         std::string()},
        {"no bytes", "", std::nullopt},
        {"another tag", WrapZlb(payload, With([](SZlbOptions& o) { o.tag = "ZLC"; })), std::nullopt},
        {"a longer tag", WrapZlb(payload, With([](SZlbOptions& o) { o.tag = "ZLBX"; })), std::nullopt},
        {"version 1", WrapZlb(payload, With([](SZlbOptions& o) { o.version = 1; })), std::nullopt},
        {"a header cut short", good.substr(0, 15), std::nullopt},
        {"the tag without its 0 byte", "ZLB", std::nullopt},
        {"a stream cut short", good.substr(0, good.size() - 3), std::nullopt},
        {"a packed size past the end", WrapZlb(payload, With([](SZlbOptions& o) { o.packedSize = 100000; })),
         std::nullopt},
        // A stream cut inside itself, with the packed size telling the truth
        // about what is there: zlib never reaches the stream's end.
        {"a truncated stream", WrapZlb(payload, With([](SZlbOptions& o) {
             o.rawStream = cgtools::Deflate(std::string(300, 'x') + "3D resource bytes").substr(0, 12);
         })),
         std::nullopt},
        {"an unpacked size larger than the stream gives",
         WrapZlb(payload, With([](SZlbOptions& o) { o.unpackedSize = 400; })), std::nullopt},
        {"an unpacked size smaller than the stream gives",
         WrapZlb(payload, With([](SZlbOptions& o) { o.unpackedSize = 10; })), std::nullopt},
        {"a negative unpacked size", WrapZlb(payload, With([](SZlbOptions& o) { o.unpackedSize = -1; })),
         std::nullopt},
        {"not a zlib stream", WrapZlb(payload, With([](SZlbOptions& o) { o.rawStream = std::string(40, 'q'); })),
         std::nullopt},
    };
    // In the table, nullopt means refused and an empty string means accepted with nothing inside.
    // The payload is 44 + 300 = 344 bytes, so the claimed unpacked sizes 400 and 10 miss it on
    // either side; the size must match exactly. A packed size of 0 or below gives an empty block
    // before the stream matters, which is why a bare header passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Unpack(c.container), c.result);
    }
}

// Counts the inflations asked of it and refuses them all.
class CCountingDecompressor final : public common::SuicideRefCounter<IDecompressor> {
public:
    using IDecompressor::Decompress;
    // Failing each call makes the read fail in every case, so the call count is what tells a
    // refusal before inflating from one after it.
    bool Decompress(void*, int destinationSize, const void*, int, int*) override {
        ++calls;
        lastSize = destinationSize;
        return false;
    }
    int calls = 0;
    int lastSize = -1;
};

// A reader sizes what a file makes from its first bytes before the rest is
// unpacked: those bytes come out of a whole stream, of one broken after them
// (which a whole read refuses), and not out of one too short or broken
// before them, or a container whose header a whole read refuses.
TEST(ZlbContainer, TheFirstBytesOfAFileArePeekedWithoutUnpackingTheRest) {
    // The zero byte is added as a string of its own because a literal would end at it.
    const std::string payload = "MOT" + std::string(1, '\0') + std::string(1 << 20, 'k');
    const std::string good = WrapZlb(payload);
    const auto peek = [](const std::string& container, int bytes) -> std::optional<std::string> {
        std::vector<uint8_t> data(container.begin(), container.end());
        std::string head(size_t(bytes), '\0');
        if (!varrowengine::PeekZlbContainer(data.data(), int64_t(data.size()), head.data(), bytes)) return std::nullopt;
        return head;
    };
    std::string brokenAtTheEnd = good;
    // The second last byte lies in the Adler-32 checksum that closes a zlib stream. The data
    // before it still inflates, so a peek succeeds where the full read, which reaches the
    // checksum, fails.
    brokenAtTheEnd[brokenAtTheEnd.size() - 2] ^= 0x55;
    ASSERT_FALSE(Unpack(brokenAtTheEnd).has_value());
    std::string brokenStream = good;
    // Byte 16 is the first of the stream. The low four bits of a zlib header's first byte must be
    // 8, for deflate, and 0xFF has 15 there, so inflation fails at once.
    brokenStream[16] = char(0xFF);
    const struct {
        const char* what;
        std::string container;
        int bytes;
        std::optional<std::string> head;
    } cases[] = {
        {"a whole container", good, 16, payload.substr(0, 16)},
        {"a stream broken after the bytes asked", brokenAtTheEnd, 16, payload.substr(0, 16)},
        {"more than the file holds", WrapZlb("MOT"), 16, std::nullopt},
        {"a broken stream", brokenStream, 16, std::nullopt},
        {"a wrong tag", WrapZlb(payload, With([](SZlbOptions& o) { o.tag = "ZLC"; })), 16, std::nullopt},
        {"an empty file", WrapZlb(""), 16, std::nullopt},
    };
    // A peek gives all the bytes asked for or fails: "MOT" has 3 of the 16. An empty file
    // therefore fails here, though a full read accepts it.
    for (const auto& c : cases) EXPECT_EQ(peek(c.container, c.bytes), c.head) << c.what;
}

TEST(ZlbContainer, UnpackedSizesBeyondWhatTheStreamCanGiveAreRefusedBeforeAllocating) {
    // zlib gives at most 1032 bytes a packed byte: with 2 KiB packed, more
    // than 1032 x 2048 + 1 KiB is a lie, and anything above 32 MiB is refused.
    const std::string stream(2048, 'p');
    const struct {
        int32_t unpacked;
        std::string stream;
        bool inflated;
    } cases[] = {
        {1032 * 2048 + 1024, stream, true},
        {1032 * 2048 + 1025, stream, false},
        {2147483647, stream, false},
        {0, stream, true},
        {32 << 20, std::string(33 * 1024, 'p'), true},
        {(32 << 20) + 1, std::string(33 * 1024, 'p'), false},
    };
    // The ratio limit for 2048 packed bytes is 1032 * 2048 + 1024 = 2114560, and one more is
    // refused. The 32 MiB cases use 33 KiB of stream, whose ratio limit is above 34 million, so
    // that the fixed cap of 33554432 is what decides.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unpacked);
        SZlbOptions o;
        // These bytes aren't a zlib stream, which does no harm because the counting decompressor
        // never looks at them.
        o.rawStream = c.stream;
        o.unpackedSize = c.unpacked;
        const std::string container = WrapZlb("", o);
        CCountingDecompressor decompressor;
        common::CInterfacePtr<IMemory> block;
        EXPECT_FALSE(varrowengine::ReadZlbContainer(&decompressor, reinterpret_cast<const uint8_t*>(container.data()),
                                                    static_cast<int64_t>(container.size()), block));
        EXPECT_EQ(decompressor.calls, c.inflated ? 1 : 0);
        if (c.inflated) {
            EXPECT_EQ(decompressor.lastSize, c.unpacked);
        }
        EXPECT_FALSE(block.IsValid());
    }
}

}  // namespace zlbtest

}  // namespace
