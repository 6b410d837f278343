// Writes the seed corpus of the debug folder JPEG fuzz target: baseline and
// progressive JPEGs our writer makes.
#include <cstdio>

#include "fuzz_support.h"
#include "tools/cg/cg_writers.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const bool ok =
        fuzzsupport::WriteSeed(argv[1], "baseline", cgtools::WriteJPEG(cgtools::MakeGradient(40, 24))) &&
        fuzzsupport::WriteSeed(argv[1], "progressive", cgtools::WriteProgressiveJPEG(cgtools::MakeGradient(33, 17), 6));
    return ok ? 0 : 1;
}
