// Writes the seed corpus of the EX text reader's fuzz target into the folder
// named by its argument: the texts the round-trip tests read.
#include <string>

#include "exdata/ex_text_samples.h"
#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    int n = 0;
    for (const std::string& text : extest::EXTextSamples())
        if (!fuzzsupport::WriteSeed(argv[1], "sample" + std::to_string(n++), text)) return 1;
    return 0;
}
