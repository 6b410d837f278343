// Feeds arbitrary bytes to the font-pack reader as a whole pack file, then
// walks whatever index it kept: every size of every font is looked up, and
// glyphs are read for characters spread over the code table (the first,
// the last and a few between), drawing any that inflate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cg/text/font_pack.h"
#include "foundation/filesystem.h"
#include "fuzz_support.h"

namespace {

namespace stdfs = std::filesystem;

// One file for the whole run, removed at exit. Never destroyed, so that the
// exit handler can still use it.
const stdfs::path& FontPackFuzzFile() {
    static const stdfs::path* file = [] {
        std::random_device rd;
        auto* p = new stdfs::path(stdfs::temp_directory_path() / ("tovar-fnl-fuzz-" + std::to_string(rd()) + ".fnl"));
        std::atexit([] {
            std::error_code ec;
            stdfs::remove(FontPackFuzzFile(), ec);
        });
        return p;
    }();
    return *file;
}

constexpr uint32_t kFontPackFuzzCodes[] = {0x20, 0x41, 0x7E, 0xA1, 0xDF, 0x8140, 0x8180, 0x9FFC, 0xE040, 0xEFFC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size > (1u << 20)) return 0;
    {
        std::ofstream out(FontPackFuzzFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return 0;
    }
    textsurface::CExternalFontPack pack;
    static_cast<void>(pack.Open(filesystem::NativeToInternalPath(FontPackFuzzFile().string())));
    std::vector<uint8_t> bits;
    volatile uint32_t sink = 0;
    const auto& fonts = pack.GetFonts();
    for (size_t f = 0; f < fonts.size() && f < 4; ++f) {
        for (const textsurface::CExternalFontBySize& entry : fonts[f].sizes) {
            sink = sink + static_cast<uint32_t>(pack.FindSize(static_cast<int32_t>(f), entry.pixelSize));
            for (const uint32_t code : kFontPackFuzzCodes) {
                int32_t width = 0;
                if (!pack.ReadGlyph(static_cast<int32_t>(f), entry.pixelSize, code, width, bits)) continue;
                // Every row the reader promised is there to be read.
                const size_t rowBytes = static_cast<size_t>(textsurface::FontPackRowBytes(width));
                for (size_t i = 0; i < rowBytes * static_cast<size_t>(entry.pixelSize); i += 61) sink = sink + bits[i];
            }
        }
    }
    return 0;
}
