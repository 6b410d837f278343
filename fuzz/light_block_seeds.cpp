// Writes the seed corpus of the light block's fuzz target into the folder
// named by its argument: a default block, one of changed values, two blocks
// back to back, and the refused ones (another version, another tag, cut).
#include <string>

#include "fuzz_support.h"
#include "tools/scene3d/litp_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using scene3dtools::SLitpBlock;
    using scene3dtools::WriteLitpBlock;

    SLitpBlock changed;
    for (size_t i = 0; i < changed.values.size(); ++i) changed.values[i] = float(i) * 0.75f - 3.0f;
    std::vector<uint8_t> two = WriteLitpBlock(SLitpBlock());
    const std::vector<uint8_t> second = WriteLitpBlock(changed);
    two.insert(two.end(), second.begin(), second.end());
    SLitpBlock version1;
    version1.version = 1;
    SLitpBlock foreign;
    foreign.tag = "LITQ";
    SLitpBlock cut;
    cut.truncateTo = 108;

    const bool ok = fuzzsupport::WriteSeed(folder, "default", WriteLitpBlock(SLitpBlock())) &&
                    fuzzsupport::WriteSeed(folder, "changed", WriteLitpBlock(changed)) &&
                    fuzzsupport::WriteSeed(folder, "two_blocks", two) &&
                    fuzzsupport::WriteSeed(folder, "version1", WriteLitpBlock(version1)) &&
                    fuzzsupport::WriteSeed(folder, "foreign", WriteLitpBlock(foreign)) &&
                    fuzzsupport::WriteSeed(folder, "cut", WriteLitpBlock(cut));
    return ok ? 0 : 1;
}
