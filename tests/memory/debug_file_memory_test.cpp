// What a debug-information file costs to load at its limits: a payload at
// its cap holding one source text, and records at their cap in the cheapest
// stored form beside such a text, load within what a hostile file may cost;
// one byte or one record more is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "alloc_meter.h"
#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/debug_file_format.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace {

using allocmeter::kMiB;
using debuginfotools::SDebugInfo;

struct SDebugLoad {
    bool ok = false;
    size_t peak = 0;
};

SDebugLoad LoadDebugMetered(const std::vector<uint8_t>& bytes, const debugfile::SDebugFileLimits& limits = {}) {
    SDebugLoad result;
    allocmeter::CPeakMeter meter;
    {
        debugfile::CDebugFile file;
        result.ok = file.LoadFromMemory(bytes.data(), bytes.size(), limits);
    }
    result.peak = meter.PeakBytes();
    return result;
}

TEST(DebugFileMemory, APayloadAtItsCapLoadsWithinTheRuleAndOneByteMoreIsRefusedUnmade) {
    constexpr int32_t kCap = debugfile::kMaxPayloadSize;
    // One source file whose text fills the payload to the cap; stated one
    // byte larger, the same stream is refused from the header.
    SDebugInfo info;
    info.files.resize(1);
    const size_t frame = debuginfotools::MakeDebugInfoPayload(info).size();
    info.files[0].text.assign(size_t(kCap) - frame, ' ');
    debuginfotools::SDebugInfoWriteOptions past;
    past.unpackedSize = kCap + 1;
    const struct {
        int32_t payload;
        std::vector<uint8_t> bytes;
    } cases[] = {{kCap, debuginfotools::MakeDebugInfoFile(info)}, {kCap + 1, debuginfotools::MakeDebugInfoFile(info, past)}};
    for (const auto& c : cases) {
        const bool loads = c.payload == kCap;
        ASSERT_LT(c.bytes.size(), 1000000u) << c.payload;
        const SDebugLoad got = LoadDebugMetered(c.bytes);
        EXPECT_EQ(got.ok, loads) << c.payload;
        EXPECT_LE(got.peak, loads ? size_t(256'000'000) : kMiB) << c.payload << ": " << got.peak / kMiB << " MiB";
        std::printf("a source text filling a payload of %d bytes (file %zu bytes): %zu MiB\n", c.payload,
                    c.bytes.size(), got.peak / kMiB);
    }
}

// Functions with empty names and declarations, the costliest records for
// their stored bytes (about 115 bytes each from 7 bytes of file a thousand),
// at the record cap beside a source text that fills the rest of the payload
// at its cap: the worst the two caps allow together.
TEST(DebugFileMemory, RecordsAtTheirCapBesideAFullPayloadLoadWithinTheRuleAndOneMoreIsRefused) {
    constexpr int64_t kCap = debugfile::kMaxRecordCount;
    SDebugInfo info;
    info.files.resize(1);
    info.functions.resize(size_t(kCap - 1));
    const size_t frame = debuginfotools::MakeDebugInfoPayload(info).size();
    info.files[0].text.assign(size_t(debugfile::kMaxPayloadSize) - frame, ' ');
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    ASSERT_LT(bytes.size(), 1000000u);
    // The file at the cap, then under a cap one lower: one record more than
    // the cap allows.
    for (const int64_t cap : {kCap, kCap - 1}) {
        const SDebugLoad got = LoadDebugMetered(bytes, {debugfile::kMaxPayloadSize, cap});
        EXPECT_EQ(got.ok, cap == kCap);
        EXPECT_LE(got.peak, size_t(256'000'000)) << cap << ": " << got.peak / kMiB << " MiB";
        std::printf("%lld records and a source text filling the payload, %lld allowed (file %zu bytes): %zu MiB\n",
                    static_cast<long long>(kCap), static_cast<long long>(cap), bytes.size(), got.peak / kMiB);
    }
}

// An old file widens an array type into a level for each of its depth, each
// holding the type's name: a long name at the deepest nesting was copied at
// every level. The copies count against the records; at the records' cap
// they stay within the rule, and a byte more of name, or a name of 20 MiB
// (620 MiB of copies before), is refused before a level is made.
TEST(DebugFileMemory, ANameWidenedIntoArrayLevelsCountsItsCopies) {
    constexpr int32_t kDepth = debugfile::kMaxTypeNesting - 1;
    // The file, its variable and its type, then the levels and their copies.
    constexpr int64_t kUnits = (debugfile::kMaxRecordCount - 3 - kDepth) / kDepth;
    constexpr size_t kAtCap = size_t(kUnits) * debugfile::kNameCopyBytesPerRecord;
    const struct {
        size_t nameBytes;
        bool loads;
    } cases[] = {{kAtCap, true}, {kAtCap + 1, false}, {size_t(20) << 20, false}};
    for (const auto& c : cases) {
        SDebugInfo info;
        info.version = 5;
        info.files.resize(1);
        debuginfotools::SDebugVariable variable;
        variable.type = {79, std::string(c.nameBytes, 'n'), kDepth, {}};
        info.files[0].variables.push_back(variable);
        const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
        ASSERT_LT(bytes.size(), 1000000u) << c.nameBytes;
        SDebugLoad got;
        std::string refusal;
        {
            allocmeter::CPeakMeter meter;
            {
                debugfile::CDebugFile file;
                got.ok = file.LoadFromMemory(bytes.data(), bytes.size());
                refusal = file.GetRefusal();
            }
            got.peak = meter.PeakBytes();
        }
        EXPECT_EQ(got.ok, c.loads) << c.nameBytes;
        EXPECT_EQ(refusal.empty(), c.loads) << c.nameBytes << ": " << refusal;
        EXPECT_LE(got.peak, c.loads ? size_t(256'000'000) : size_t(3) * c.nameBytes + 4 * kMiB)
            << c.nameBytes << ": " << got.peak / kMiB << " MiB";
        std::printf("a name of %zu bytes widened into %d levels (file %zu bytes): %s, %zu MiB\n", c.nameBytes, kDepth,
                    bytes.size(), got.ok ? "loaded" : "refused", got.peak / kMiB);
    }
}

}  // namespace
