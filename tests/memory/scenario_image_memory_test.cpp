// What a compiled scenario image costs to read at its limits: block
// statements (the most objects for the bits) or one call's empty arguments,
// up to the image's object budget, read within what a hostile file may cost;
// one object more refuses the image by its count, before any is made. A stated body beyond
// what its packed stream can give is refused before anything is allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adv/function_syntax.h"
#include "adv/line_syntax.h"
#include "alloc_meter.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace {

using allocmeter::kMiB;

// The container around a body: the tag, the version, the sizes (the
// unpacked one as stated), the zlib stream.
std::string ScenarioContainer(const std::vector<uint8_t>& body, int32_t statedUnpacked) {
    const common::CInterfacePtr<ICompressor> deflater = quibb::CreateZlibCompressor(2);
    const common::CInterfacePtr<IMemory> packed(deflater->Compress(body.data(), static_cast<int>(body.size())));
    fileimage::CFileImageMaker image;
    image.WriteStringBytes(advengine::kScenarioImageTag);
    image.WriteInt32(advengine::kScenarioImageVersion);
    image.WriteInt32(packed->GetSize());
    image.WriteInt32(statedUnpacked);
    image.WriteBytes(packed->GetBuffer(), packed->GetSize());
    return std::string(image.GetVector().begin(), image.GetVector().end());
}

// `blocks` opening braces, or one call of `arguments` empty arguments.
std::string ObjectsImage(int64_t blocks, int64_t arguments) {
    fileimage::CFileImageBitMaker body;
    body.WriteBits(0, 6);
    body.WriteBits(0, 5);
    advengine::WriteByteList(body, {});
    const advengine::CIndexList empty;
    body.WriteInt32(static_cast<int32_t>(blocks + (arguments > 0 ? 1 : 0)));
    for (int64_t i = 0; i < blocks; ++i) {
        body.WriteBool(false);
        body.WriteBits(advengine::kStatementOpenBrace, 5);
        advengine::WriteIndexList(body, empty);
        body.WriteBool(true);
    }
    if (arguments > 0) {
        body.WriteBool(false);
        body.WriteBits(advengine::kStatementCall, 5);
        advengine::WriteIndexList(body, empty);
        advengine::WriteIndexList(body, empty);
        body.WriteInt32(static_cast<int32_t>(arguments));
        for (int64_t i = 0; i < arguments; ++i) {
            body.WriteBool(false);
            advengine::WriteIndexList(body, empty);
            body.WriteBits(0, 5);
        }
    }
    const std::vector<uint8_t> bytes = body.GetVector();
    return ScenarioContainer(bytes, static_cast<int32_t>(bytes.size()));
}

struct SImageRead {
    bool ok = false;
    size_t peak = 0;
};

SImageRead ReadImageMetered(const std::string& image) {
    SImageRead result;
    allocmeter::CPeakMeter meter;
    {
        const std::vector<uint8_t> bytes(image.begin(), image.end());
        advengine::CFunctionSyntax function;
        result.ok = function.ReadImage(bytes.data(), bytes.size());
    }
    result.peak = meter.PeakBytes();
    return result;
}

TEST(ScenarioImageMemory, ObjectsAtTheBudgetReadWithinTheRuleAndOneMoreIsRefused) {
    constexpr int64_t kBudget = advengine::kMaxScenarioImageObjects;
    const struct {
        const char* what;
        int64_t blocks;
        int64_t arguments;
        bool ok;
    } cases[] = {
        {"block statements at the budget", kBudget, 0, true},
        {"one block statement past it", kBudget + 1, 0, false},
        // The call itself is one object.
        {"a call's arguments at the budget", 0, kBudget - 1, true},
        {"one argument past it", 0, kBudget, false},
    };
    for (const auto& c : cases) {
        const std::string image = ObjectsImage(c.blocks, c.arguments);
        ASSERT_LT(image.size(), 1000000u) << c.what;
        const SImageRead got = ReadImageMetered(image);
        EXPECT_EQ(got.ok, c.ok) << c.what;
        EXPECT_LE(got.peak, size_t(256'000'000)) << c.what << ": " << got.peak / kMiB << " MiB";
        // Refused by its count: the body (under 5 MB) and no statement.
        if (!c.ok) {
            EXPECT_LE(got.peak, 6 * kMiB) << c.what << ": " << got.peak / kMiB << " MiB";
        }
        std::printf("%s (image %zu bytes): %zu MiB\n", c.what, image.size(), got.peak / kMiB);
    }
}

TEST(ScenarioImageMemory, AStatedBodyBeyondWhatItsStreamCanGiveIsRefusedUnmade) {
    // One block statement packs to a few bytes; 64 of slack.
    std::string image = ObjectsImage(1, 0);
    const int32_t packed = int32_t(uint8_t(image[8])) | int32_t(uint8_t(image[9])) << 8;
    const struct {
        int64_t stated;
        bool inflated;
    } cases[] = {
        {int64_t{packed} * advengine::kMaxScenarioImageRatio + advengine::kScenarioImageRatioSlack + 1, false},
        {advengine::kMaxScenarioImageBody + int64_t{1}, false},
    };
    for (const auto& c : cases) {
        std::string changed = image;
        for (int k = 0; k < 4; ++k) changed[12 + k] = char((c.stated >> (8 * k)) & 0xFF);
        const SImageRead got = ReadImageMetered(changed);
        EXPECT_FALSE(got.ok) << c.stated;
        EXPECT_LE(got.peak, size_t(4096)) << c.stated << ": " << got.peak << " bytes";
    }
}

}  // namespace
