// Writes the seed corpus of the component model's record: one record of
// each data version 34 to 48, behind the byte that picks the version, plain
// and with every field away from its default.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/parts/model_record_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    partstools::SModelRecordSpec busy;
    busy.reservedB = 3;
    busy.posX = 12.5f;
    busy.originType = 5;
    busy.alpha = 128;
    busy.subColorMode = true;
    busy.angle = {0.0f, 45.0f, 90.0f};
    busy.clipEnable = true;
    busy.clip = {1, 2, 30, 40};
    busy.links = {7, 8, 9, 10, 11, 12};
    busy.children = {4, 5, 6};
    busy.anchor = {true, false, true, false};
    busy.updateLock = 1;
    busy.soundNames = {"", "", "on", "click"};
    busy.remark = "remark";
    busy.speedUp = false;
    bool ok = true;
    for (int32_t version = 34; version <= 48; ++version) {
        const auto seed = [&](const char* name, const partstools::SModelRecordSpec& spec) {
            std::vector<uint8_t> bytes{uint8_t(version - 34)};
            const std::vector<uint8_t> record = partstools::ModelRecord(spec, version);
            bytes.insert(bytes.end(), record.begin(), record.end());
            ok &= fuzzsupport::WriteSeed(folder, name + std::to_string(version), bytes);
        };
        seed("plain-", partstools::SModelRecordSpec{});
        seed("busy-", busy);
    }
    return ok ? 0 : 1;
}
