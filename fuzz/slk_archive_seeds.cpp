// Writes the seed corpus of the shader archive fuzz target into the folder
// named by its argument: plain and packed blobs, equal ids, an empty table.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/slk/slk_writer.h"

namespace {

slktools::SSLKEntrySpec SlkSeedEntry(uint32_t id, const std::string& text, bool pack) {
    slktools::SSLKEntrySpec entry;
    entry.id = id;
    entry.blob.assign(text.begin(), text.end());
    entry.pack = pack;
    return entry;
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const std::string longText(300, 'v');
    bool ok = fuzzsupport::WriteSeed(folder, "empty", slktools::BuildSLK({}));
    ok &= fuzzsupport::WriteSeed(folder, "plain",
                                 slktools::BuildSLK({SlkSeedEntry(0, "pixel", false), SlkSeedEntry(0x200, "vertex", false)}));
    ok &= fuzzsupport::WriteSeed(folder, "packed",
                                 slktools::BuildSLK({SlkSeedEntry(1, longText, true), SlkSeedEntry(7, "seven", true)}));
    ok &= fuzzsupport::WriteSeed(folder, "same_ids",
                                 slktools::BuildSLK({SlkSeedEntry(7, "first", false), SlkSeedEntry(7, "second", true)}));
    return ok ? 0 : 1;
}
