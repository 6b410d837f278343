// Writes the seed corpus of the text and numeral records: at each data
// version 34 to 48, behind the byte that picks kind and version, a plain
// and a busy text record and numeral records of the three display types.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/parts/text_record_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    partstools::STextRecordSpec busy;
    busy.text.size = 24;
    busy.area = {1, 2, 30, 40};
    busy.highlights = {{0, 2, 255, 0, 0}, {5, 100, 0, 0, 255}};
    busy.textBytes = "ab${font r=300}cd${/font}\n${ruby text=\"x\"}ef${/ruby}";
    busy.tags = 1;
    busy.wrapSize = 40;
    partstools::SNumeralRecordSpec digits;
    digits.cgName = "num%d";
    digits.value = -1234567;
    digits.comma = 1;
    digits.digitCount = 10;
    partstools::SNumeralRecordSpec strip = digits;
    strip.displayType = 1;
    strip.cgName = "strip";
    partstools::SNumeralRecordSpec font = digits;
    font.displayType = 2;
    font.fullWidth = 1;
    bool ok = true;
    for (int32_t version = 34; version <= 48; ++version) {
        const auto seed = [&](const std::string& name, int kind, const std::vector<uint8_t>& record) {
            std::vector<uint8_t> bytes{uint8_t(((version - 34) << 1) | kind)};
            bytes.insert(bytes.end(), record.begin(), record.end());
            ok &= fuzzsupport::WriteSeed(folder, name + std::to_string(version), bytes);
        };
        seed("text-plain-", 0, partstools::TextSpriteRecord(partstools::STextRecordSpec{}, version));
        seed("text-busy-", 0, partstools::TextSpriteRecord(busy, version));
        seed("numeral-digits-", 1, partstools::NumeralSpriteRecord(digits, version));
        seed("numeral-strip-", 1, partstools::NumeralSpriteRecord(strip, version));
        seed("numeral-font-", 1, partstools::NumeralSpriteRecord(font, version));
    }
    return ok ? 0 : 1;
}
