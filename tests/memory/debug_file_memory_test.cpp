// What a debug-information file costs to load at its limits: a payload at
// its cap holding one source text, and records at their cap in the cheapest
// stored form, load within what a hostile file may cost; one byte or one
// record more is refused before more is made.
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

// One source file whose text fills the payload up to `payload` bytes.
std::vector<uint8_t> SourceFilling(int32_t payload) {
    SDebugInfo info;
    info.files.resize(1);
    const size_t frame = debuginfotools::MakeDebugInfoPayload(info).size();
    info.files[0].text.assign(size_t(payload) - frame, ' ');
    return debuginfotools::MakeDebugInfoFile(info);
}

TEST(DebugFileMemory, APayloadAtItsCapLoadsWithinTheRuleAndOneByteMoreIsRefusedUnmade) {
    constexpr int32_t kCap = debugfile::kMaxPayloadSize;
    const struct {
        int32_t payload;
        bool loads;
    } cases[] = {{kCap, true}, {kCap + 1, false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = SourceFilling(c.payload);
        ASSERT_LT(bytes.size(), 1000000u) << c.payload;
        const SDebugLoad got = LoadDebugMetered(bytes);
        EXPECT_EQ(got.ok, c.loads) << c.payload;
        EXPECT_LE(got.peak, c.loads ? size_t(256'000'000) : kMiB) << c.payload << ": " << got.peak / kMiB << " MiB";
        std::printf("a source text filling a payload of %d bytes (file %zu bytes): %zu MiB\n", c.payload, bytes.size(),
                    got.peak / kMiB);
    }
}

// Functions with empty names and declarations, the costliest records for
// their stored bytes: about 115 bytes each from 7 bytes of file a thousand.
TEST(DebugFileMemory, RecordsAtTheirCapLoadWithinTheRuleAndOneMoreIsRefused) {
    constexpr int64_t kCap = debugfile::kMaxRecordCount;
    for (const int64_t records : {kCap, kCap + 1}) {
        SDebugInfo info;
        info.functions.resize(size_t(records));
        const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
        ASSERT_LT(bytes.size(), 1000000u);
        const SDebugLoad got = LoadDebugMetered(bytes);
        EXPECT_EQ(got.ok, records == kCap);
        EXPECT_LE(got.peak, size_t(256'000'000)) << records << ": " << got.peak / kMiB << " MiB";
        std::printf("%lld functions (file %zu bytes): %zu MiB\n", static_cast<long long>(records), bytes.size(),
                    got.peak / kMiB);
    }
}

}  // namespace
