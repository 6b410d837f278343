// Writes the seed corpus of the gauge and loop CG records: behind the byte
// that picks the kind, gauges with and without a CG, reversed and with odd
// values, and loop CG sequences empty, negative and named.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/parts/gauge_record_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    const auto seed = [&](const std::string& name, uint8_t kind, const std::vector<uint8_t>& record) {
        ok &= fuzzsupport::WriteKindSeed(folder, name, kind, record);
    };
    partstools::SGaugeRecordSpec empty;
    partstools::SGaugeRecordSpec odd;
    odd.numerator = -5.0f;
    odd.denominator = 0.0f;
    odd.reverse = 1;
    odd.area = {-1, 2, 300, -4};
    partstools::SGaugeRecordSpec named = odd;
    named.cgName = "gauge";
    for (uint8_t kind = 0; kind < 2; ++kind) {
        const std::string prefix = kind == 0 ? "hgauge-" : "vgauge-";
        seed(prefix + "empty", kind, partstools::GaugeSpriteRecord(empty));
        seed(prefix + "odd", kind, partstools::GaugeSpriteRecord(odd));
        seed(prefix + "named", kind, partstools::GaugeSpriteRecord(named));
    }
    partstools::SLoopCGRecordSpec none;
    none.pattern = "f%d";
    none.milliseconds = 100;
    partstools::SLoopCGRecordSpec negative = none;
    negative.first = 2147483647;
    negative.count = -3;
    negative.area = {1, 2, 3, 4};
    partstools::SLoopCGRecordSpec named3 = none;
    named3.first = 1;
    named3.count = 3;
    seed("loop-none", 2, partstools::LoopCGSpriteRecord(none));
    seed("loop-negative", 2, partstools::LoopCGSpriteRecord(negative));
    seed("loop-named", 2, partstools::LoopCGSpriteRecord(named3));
    return ok ? 0 : 1;
}
