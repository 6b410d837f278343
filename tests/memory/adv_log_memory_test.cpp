// What a back log image costs to load: the empty lines and entries a few
// bytes of image state, the cheapest bytes for what they make, held to the
// load's charge.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "adv/adv_log_list.h"
#include "alloc_meter.h"
#include "foundation/fileimage.h"

namespace {

using allocmeter::kMiB;
using gorsk::CADVLogList;

// An image of the given entries, each of the given number of empty lines.
std::vector<uint8_t> EmptyLinesImage(int32_t entries, size_t lines) {
    fileimage::CFileImageMaker image;
    image.WriteString("ADL");
    image.WriteInt32(1);
    image.WriteInt32(entries);
    for (int32_t e = 0; e < entries; ++e) {
        image.WriteInt32(static_cast<int32_t>(lines));
        const std::vector<uint8_t> zeros(lines, 0);
        image.WriteBytes(zeros.data(), static_cast<int64_t>(zeros.size()));
        image.WriteInt32(0);
    }
    image.WriteUInt8(1);
    image.WriteString("");
    return image.GetVector();
}

// At the charge the load makes no more than it, whatever the entries;
// 8 million empty lines (an 8 MB image, which a save packs to a few tens of
// KB) made 512 MiB before and are refused for what was made up to the charge.
TEST(ADVLogMemory, ALoadMakesNoMoreThanItsCharge) {
    constexpr size_t kFrame = 2 * CADVLogList::kStringCharge;
    constexpr int32_t kEntries = CADVLogList::kMaxEntries;
    const struct {
        const char* what;
        int32_t entries;
        size_t lines;
        bool loads;
    } cases[] = {
        {"one entry at the charge", 1,
         (CADVLogList::kMaxLoadCharge - kFrame - CADVLogList::kEntryCharge) / CADVLogList::kStringCharge, true},
        {"entries at the charge", kEntries,
         (CADVLogList::kMaxLoadCharge - kFrame - kEntries * CADVLogList::kEntryCharge) / kEntries /
             CADVLogList::kStringCharge,
         true},
        {"8 million empty lines", 1, size_t(8) << 20, false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> image = EmptyLinesImage(c.entries, c.lines);
        bool loaded = false;
        size_t peak = 0;
        {
            allocmeter::CPeakMeter meter;
            {
                CADVLogList list;
                loaded = list.ReadImage(image.data(), image.size());
            }
            peak = meter.PeakBytes();
        }
        EXPECT_EQ(loaded, c.loads) << c.what;
        EXPECT_LE(peak, CADVLogList::kMaxLoadCharge) << c.what << ": " << peak / kMiB << " MiB";
        std::printf("%s (%d entries of %zu lines, image %zu bytes): %s, %zu MiB\n", c.what, c.entries, c.lines,
                    image.size(), loaded ? "loaded" : "refused", peak / kMiB);
    }
}

}  // namespace
