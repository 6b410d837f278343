// fnlpack: makes a font pack from a TrueType or OpenType font, one font with
// the character sizes asked for, every character of the double-byte code
// table that the font has a glyph for.
//
//   fnlpack OUT.fnl FONT.ttf SIZE[,SIZE...] [CODEPAGE]
//
// SIZE is the character size in pixels (glyphs are stored at four times
// it); CODEPAGE (default 932) says how the table's codes are read.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/font.h"
#include "tools/fnl/fnl_writer.h"

namespace {

std::vector<uint32_t> FnlpackCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
    for (uint32_t c = 0xA1; c <= 0xDF; ++c) codes.push_back(c);
    for (uint32_t lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) codes.push_back(lead << 8 | trail);
    }
    return codes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: fnlpack OUT.fnl FONT.ttf SIZE[,SIZE...] [CODEPAGE]\n");
        return 2;
    }
    const int codePage = argc == 5 ? std::atoi(argv[4]) : 932;
    std::vector<int32_t> sizes;
    std::stringstream list(argv[3]);
    for (std::string item; std::getline(list, item, ',');) {
        const int32_t size = std::atoi(item.c_str());
        if (size < 1 || size > 512) {
            std::fprintf(stderr, "fnlpack: bad size '%s'\n", item.c_str());
            return 2;
        }
        sizes.push_back(size);
    }
    fnltools::SFnlPack pack;
    fnltools::SFnlFont& font = pack.fonts.emplace_back();
    for (const int32_t size : sizes) {
        platform::services::SFontRequest request;
        request.height = -4 * size;
        request.file = argv[2];
        platform::services::FontHandle face = platform::services::CreateFontFace(request);
        if (!face) {
            std::fprintf(stderr, "fnlpack: cannot open font '%s'\n", argv[2]);
            return 1;
        }
        fnltools::SFnlSize& entry = font.sizes.emplace_back();
        entry.pixelSize = 4 * size;
        int glyphs = 0;
        for (const uint32_t code : FnlpackCodes()) {
            fnltools::SFnlGlyph glyph;
            if (!fnltools::FnlGlyphFromFont(face, size, code, codePage, glyph)) continue;
            entry.SetGlyph(code, std::move(glyph));
            ++glyphs;
        }
        platform::services::DestroyFontFace(face);
        std::printf("size %d: %d glyphs\n", size, glyphs);
    }
    if (!fnltools::WriteFontPackFile(pack, argv[1])) {
        std::fprintf(stderr, "fnlpack: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
