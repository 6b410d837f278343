// Writes the seed corpus of the CG description formats' fuzz target: files
// our writer makes, over the bases the target lends (64 x 48 plain, 80 x 60
// padded for names beginning with 'p').
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"

// A failed write clears ok but does not stop the later ones, so a run leaves as many seeds as it
// can. The exit code is 2 without a folder, 1 after a failed write and 0 otherwise.
int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    for (const auto& [name, width, height] : {std::tuple{"b", 64, 48}, std::tuple{"pad", 80, 60}}) {
        cgtools::SDCFSpec dcf;
        dcf.width = width;
        dcf.height = height;
        dcf.baseName = name;
        // One flag per whole 16 x 16 cell: 4 x 3 = 12 for the plain base, and 5 x 3 = 15 for the
        // padded one, since 60 / 16 rounds down to 3.
        dcf.flags.assign(size_t(width / 16) * size_t(height / 16), 1);
        // One cell differs, so that both flag values occur in the file.
        dcf.flags[1] = 0;
        dcf.picture = cgtools::WritePNG(cgtools::MakePattern(width, height, 1));
        ok &= fuzzsupport::WriteSeed(folder, std::string("dcf-") + name, cgtools::WriteDCF(dcf));
        // Only the picture's format and pattern change; size, base and flags stay.
        dcf.picture = cgtools::WriteQNT(cgtools::MakePattern(width, height, 2));
        ok &= fuzzsupport::WriteSeed(folder, std::string("dcf-qnt-") + name, cgtools::WriteDCF(dcf));

        cgtools::SCCRSpec ccr;
        ccr.x = -10;
        ccr.y = 5;
        ccr.width = 50;
        ccr.height = 30;
        ccr.scaleX = 150;
        ccr.scaleY = 50;
        ccr.sourceName = name;
        ok &= fuzzsupport::WriteSeed(folder, std::string("ccr-") + name, cgtools::WriteCCR(ccr));
    }
    cgtools::SPCFSpec pcf;
    pcf.width = 80;
    pcf.height = 60;
    pcf.name = "padded";
    // The margins make up the full size: 8 + 64 + 8 = 80 across, 4 + 48 + 8 = 60 down.
    pcf.left = pcf.right = pcf.bottom = 8;
    pcf.top = 4;
    pcf.picture = cgtools::WritePNG(cgtools::MakePattern(64, 48, 3));
    ok &= fuzzsupport::WriteSeed(folder, "pcf", cgtools::WritePCF(pcf));
    pcf.headPadding = 1100;
    ok &= fuzzsupport::WriteSeed(folder, "pcf-long-head", cgtools::WritePCF(pcf));
    return ok ? 0 : 1;
}
