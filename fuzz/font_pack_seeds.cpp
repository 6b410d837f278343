// Writes the seed corpus of the font-pack reader's fuzz target into the
// folder named by its argument: packs of one and two fonts with sizes out of
// order, missing glyphs and a glyph whose data lies outside the file.
#include <string>

#include "fuzz_support.h"
#include "tools/fnl/fnl_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    fnltools::SFnlPack small;
    small.fonts.resize(1);
    fnltools::SFnlSize& eight = small.fonts[0].sizes.emplace_back();
    eight.pixelSize = 8;
    eight.SetGlyph(0x41, fnltools::FnlGlyphFromRows({"..##..", ".#..#.", "#....#", "######", "#....#"}));
    eight.SetGlyph(0x8140, fnltools::FnlGlyphFromRows({"########", "#......#", "########"}));

    fnltools::SFnlPack two = small;
    two.fonts.resize(2);
    two.fonts[1].sizes.push_back({16, {}, {}});
    two.fonts[1].sizes.push_back({12, {}, {}});
    fnltools::SFnlGlyph outside = fnltools::FnlGlyphFromRows({"#"});
    outside.offsetOverride = 1 << 20;
    two.fonts[1].sizes[0].SetGlyph(0x20, outside);
    two.fonts[1].sizes[1].SetGlyph(0xE040, fnltools::FnlGlyphFromRows({"#.#.#.#.#", ".#.#.#.#."}));

    const bool ok = fuzzsupport::WriteSeed(folder, "small", fnltools::WriteFontPack(small)) &&
                    fuzzsupport::WriteSeed(folder, "two_fonts", fnltools::WriteFontPack(two)) &&
                    fuzzsupport::WriteSeed(folder, "empty", fnltools::WriteFontPack(fnltools::SFnlPack()));
    return ok ? 0 : 1;
}
