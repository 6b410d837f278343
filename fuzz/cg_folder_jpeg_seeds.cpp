// Writes the seed corpus of the debug folder JPEG fuzz target: baseline and
// progressive JPEGs our writer makes.

#include "fuzz_support.h"
#include "tools/cg/cg_writers.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const bool ok =
        fuzzsupport::WriteSeed(argv[1], "baseline", cgtools::WriteJPEG(cgtools::MakeGradient(40, 24))) &&
        fuzzsupport::WriteSeed(argv[1], "progressive", cgtools::WriteProgressiveJPEG(cgtools::MakeGradient(33, 17), 6));
    return ok ? 0 : 1;
}
