/*
 * Builds small sample pictures in memory and writes them out as the starting corpus for one
 * format's picture fuzz target. SeedsOf runs the tool writers over generated patterns and returns
 * named file images; WritePictureSeeds checks the folder argument and stores them. No selector
 * byte goes in front, because FuzzPicture takes its whole input as the picture.
 */
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "fuzz_support.h"
#include "picture_fuzz_common.h"
#include "tools/cg/cg_writers.h"

namespace picturefuzz {

namespace {

using cgtools::SPixels;

// The name is what tells one seed from another in the folder, so names must differ within a
// format. An unknown format gives an empty list, and the caller then writes nothing and still
// returns 0.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedsOf(int32_t format) {
    const SPixels small = cgtools::MakePattern(5, 3);
    const SPixels one = cgtools::MakePattern(1, 1, 2);
    // 16 x 9 spans two 8 x 8 JPEG blocks across and spills one row into a second block down, while
    // 5 x 3 stays inside one block. At 144 pixels or fewer, these patterns are also small enough
    // for the target's QNT round trip.
    const SPixels smooth = cgtools::MakeGradient(16, 9);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    switch (format) {
    case QNT:
        for (const int version : {0, 1, 2}) {
            cgtools::SQNTOptions o;
            o.version = version;
            o.x = -3;
            seeds.push_back({"v" + std::to_string(version), cgtools::WriteQNT(small, o)});
        }
        {
            // Leaving out one plane reaches the cases where the target's round trip compares only
            // colour or only alpha.
            cgtools::SQNTOptions colourOnly;
            colourOnly.alpha = false;
            cgtools::SQNTOptions alphaOnly;
            alphaOnly.colour = false;
            seeds.push_back({"colour_only", cgtools::WriteQNT(smooth, colourOnly)});
            seeds.push_back({"alpha_only", cgtools::WriteQNT(smooth, alphaOnly)});
            seeds.push_back({"one_pixel", cgtools::WriteQNT(one)});
        }
        break;
    case AJP: {
        cgtools::SAJPOptions colourOnly;
        colourOnly.alpha = false;
        cgtools::SAJPOptions alphaOnly;
        alphaOnly.colour = false;
        seeds.push_back({"both", cgtools::WriteAJP(smooth)});
        seeds.push_back({"colour_only", cgtools::WriteAJP(small, colourOnly)});
        seeds.push_back({"alpha_only", cgtools::WriteAJP(small, alphaOnly)});
        break;
    }
    case PNG:
        seeds.push_back({"rgba", cgtools::WritePNG(small)});
        seeds.push_back({"rgba_interlaced", cgtools::WritePNG(smooth, true)});
        for (const auto& [type, depth] : {std::pair{0, 8}, std::pair{0, 16}, std::pair{2, 16}, std::pair{3, 8}}) {
            // PNG type 2 stores three samples a pixel, types 0 and 3 one. The buffer must hold 4 x
            // 3 pixels exactly: type 2 at 16 bits needs 4 * 3 * 3 * 16 / 8 = 72 bytes, type 0 at 8
            // bits needs 12.
            const int channels = type == 2 ? 3 : 1;
            const std::vector<uint8_t> samples(size_t(4 * 3 * channels * depth / 8), 0x5A);
            seeds.push_back({"type" + std::to_string(type) + "_" + std::to_string(depth),
                             cgtools::WritePNG(samples, 4, 3, cgtools::SPNGOptions{type, depth, false})});
        }
        break;
    case JPEG:
        seeds.push_back({"colour", cgtools::WriteJPEG(smooth)});
        seeds.push_back({"small", cgtools::WriteJPEG(small, 50)});
        // One 8 x 8 block of a single channel, hence 64 samples.
        seeds.push_back({"grey", cgtools::WriteJPEG(std::vector<uint8_t>(64, 7), 8, 8, 1)});
        break;
    case BMP:
        // BMP rows are padded to four bytes, so width 5 covers both cases: 5 bytes become 8 at 8
        // bits and 15 become 16 at 24 bits, while 32 bits needs no padding.
        for (const int bits : {8, 24, 32}) seeds.push_back({std::to_string(bits), cgtools::WriteBMP(small, {bits})});
        seeds.push_back({"8_16_colours", cgtools::WriteBMP(small, {8, 16})});
        break;
    case TGA:
        // Type 2 is uncompressed true colour and type 10 its run-length form.
        for (const int type : {2, 10}) {
            for (const int depth : {24, 32}) {
                cgtools::STGAOptions o{type, depth};
                seeds.push_back({std::to_string(type) + "_" + std::to_string(depth), cgtools::WriteTGA(smooth, o)});
            }
        }
        {
            cgtools::STGAOptions withId;
            // The ID field follows the 18-byte header, so these two characters shift everything
            // after it.
            withId.idField = "id";
            seeds.push_back({"id_field", cgtools::WriteTGA(small, withId)});
        }
        break;
    default: break;
    }
    return seeds;
}

}  // namespace

int WritePictureSeeds(int32_t format, int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    for (const auto& [name, bytes] : SeedsOf(format)) {
        // An empty image counts as a failure and ends the run; seeds already written stay in the
        // folder.
        if (bytes.empty() || !fuzzsupport::WriteSeed(argv[1], name, bytes)) return 1;
    }
    return 0;
}

}  // namespace picturefuzz
