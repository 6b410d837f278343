// The parts engine's end-to-end game: writes its CG archive and input
// script, and afterwards checks the frames the runtime wrote and the screen
// image the game saved.
//
//   e2e_parts_game_files write GAME_FOLDER INPUT_SCRIPT
//   e2e_parts_game_files check FRAME_FOLDER GAME_FOLDER
//   e2e_parts_game_files declarations INCLUDE_FILE
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "foundation/interface.h"
#include "graphics/surface_factory.h"
#include "parts/script/parts_engine_library.h"
#include "platform/gpu/png_file.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

#include "e2e_frame_check.h"

namespace partsgamefiles {

using namespace e2eframes;


constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kBlue{30, 30, 220};
constexpr Rgb kGreen{30, 200, 60};
constexpr Rgb kBlack{0, 0, 0};

// 64 x 32: the left half red, the right half blue.
cgtools::SPixels Picture() {
    cgtools::SPixels pixels;
    pixels.width = 64;
    pixels.height = 32;
    pixels.rgba.resize(64 * 32 * 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const Rgb& c = x < 32 ? kRed : kBlue;
            uint8_t* p = pixels.At(x, y);
            p[0] = uint8_t(c[0]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[2]);
            p[3] = 255;
        }
    return pixels;
}

cgtools::SPixels Back() {
    cgtools::SPixels pixels;
    pixels.width = 80;
    pixels.height = 60;
    pixels.rgba.resize(80 * 60 * 4);
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        pixels.rgba[i] = uint8_t(kGreen[0]);
        pixels.rgba[i + 1] = uint8_t(kGreen[1]);
        pixels.rgba[i + 2] = uint8_t(kGreen[2]);
        pixels.rgba[i + 3] = 255;
    }
    return pixels;
}

int Write(const std::string& game, const std::string& input) {
    const std::vector<uint8_t> pic = cgtools::WritePNG(Picture());
    const std::vector<uint8_t> back = cgtools::WritePNG(Back());
    qpktools::CQPKWriter archive;
    archive.Add("pic.png", std::string(pic.begin(), pic.end()));
    archive.Add("back.png", std::string(back.begin(), back.end()));
    if (!archive.WriteFile(game + "/codeCG.qpk")) return 1;
    // Onto the moved picture's red half, then a click there: the button held
    // over a few frames, as the parts see it only between two pumps.
    std::ofstream script(input);
    script << "100 move 420 310\n"
              "250 button left down 420 310\n"
              "320 button left up 420 310\n";
    return script ? 0 : 1;
}

int Check(const std::string& frames, const std::string& game) {
    SFrame first;
    SFrame moved;
    if (!ReadFrame(frames + "/frame-000002.png", first) || !ReadFrame(frames + "/frame-000010.png", moved)) return 1;
    // Where the script put the picture (origin mode 1: its top left).
    Expect(first, "picture, red half", 102, 82, kRed);
    Expect(first, "picture, red half", 131, 111, kRed);
    Expect(first, "picture, blue half", 132, 82, kBlue);
    Expect(first, "picture, blue half", 163, 111, kBlue);
    // The green lies under it (lower Z) and shows around it (origin mode 5).
    Expect(first, "green above the picture", 120, 70, kGreen);
    Expect(first, "green right of the picture", 170, 100, kGreen);
    Expect(first, "green below the picture", 120, 115, kGreen);
    Expect(first, "outside everything", 185, 100, kBlack);
    Expect(first, "outside everything", 99, 100, kBlack);
    // Half alpha over black (origin mode 9: bottom right at 680, 460).
    Expect(first, "half-alpha green", 640, 430, {15, 100, 30}, 3);
    Expect(first, "outside the half-alpha green", 681, 430, kBlack);
    // The text's ink lies inside the rectangle from (300, 500), 200 x 48 at
    // most for five letters 32 high, and nowhere in a band around it.
    int ink = 0;
    for (int32_t y = 500; y < 548; ++y)
        for (int32_t x = 300; x < 500; ++x) ink += moved.At(x, y)[0] > 128 ? 1 : 0;
    if (ink < 50) {
        std::fprintf(stderr, "the text shows no ink (%d bright pixels)\n", ink);
        ++g_failures;
    }
    for (int32_t y = 480; y < 570; ++y)
        for (int32_t x = 280; x < 520; ++x)
            if ((y < 500 || y >= 548 || x < 300 || x >= 500) && moved.At(x, y) != kBlack) {
                std::fprintf(stderr, "ink outside the text's rectangle at (%d, %d)\n", x, y);
                ++g_failures;
                y = 570;
                break;
            }
    // After the move: at its new place, not at the old one.
    Expect(moved, "moved picture, red half", 410, 310, kRed);
    Expect(moved, "moved picture, blue half", 450, 320, kBlue);
    Expect(moved, "the old place shows the green", 150, 90, kGreen);
    Expect(moved, "the old place shows the green", 110, 90, kGreen);
    // The screen image, 320 wide, read back by the CG decoder.
    std::ifstream in(game + "/shot.qnt", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!surfacefactory::CreateSurfaceFactory() || !decodecg::CreateDecodeCG()) return 1;
    {
        common::CInterfacePtr<ICGSurface> decoded(
            decodecg::GetDecodeCG()->Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
        if (!decoded.IsValid() || decoded->GetWidth() != 320 || decoded->GetHeight() != 180) {
            std::fprintf(stderr, "the screen image is not a 320 x 180 QNT (%zu bytes)\n", bytes.size());
            ++g_failures;
        }
    }
    decodecg::DestroyDecodeCG();
    surfacefactory::DestroySurfaceFactory();
    return g_failures == 0 ? 0 : 1;
}

// The include file, its comment lines left out, equals what the library's
// table gives.
int CompareDeclarations(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != ';') text += line + "\n";
    if (in.bad() || text != partsengine::PartsEngineDeclarations()) {
        std::fprintf(stderr, "%s differs from the library's table; write it anew from the table\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace partsgamefiles

int main(int argc, char** argv) {
    using namespace partsgamefiles;
    if (argc == 4 && std::string(argv[1]) == "write") return Write(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "check") return Check(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "declarations") return CompareDeclarations(argv[2]);
    std::fprintf(stderr, "usage: e2e_parts_game_files write GAME INPUT | check FRAMES GAME\n");
    return 2;
}
