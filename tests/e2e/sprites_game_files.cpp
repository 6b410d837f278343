// The sprite kinds' end-to-end game: writes its CG and flat archives and its
// movie's pictures (ririenc makes the movie of them), and afterwards checks the frames the runtime wrote: the gauges'
// filled lengths following the rate, each numeral's digits in their cells,
// the flat's picture moving on, the constructed picture's pixels, the
// movie's pictures changing, and the frame after the state's reload equal
// to the one before its save.
//
//   e2e_sprites_game_files write GAME_FOLDER MOVIE_FRAME_FOLDER
//   e2e_sprites_game_files check FRAME_FOLDER
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/png_file.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/qpk/qpk_writer.h"

#include "e2e_frame_check.h"

namespace spritesgamefiles {

using namespace e2eframes;


constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kHBar{230, 80, 40};
constexpr Rgb kVBar{40, 200, 90};
constexpr Rgb kFlatDot{250, 0, 250};
constexpr Rgb kBlue{40, 60, 160};
constexpr Rgb kYellow{250, 220, 0};
constexpr Rgb kRed{230, 20, 20};
// The frames the game presents: 30 while it counts, then one after the load.
constexpr int32_t kCountingFrames = 30;

Rgb GlyphColour(int32_t glyph) { return {20 + 20 * glyph, 240 - 20 * glyph, 60 + 15 * glyph}; }
Rgb StripColour(int32_t glyph) { return {250 - 20 * glyph, 30 + 18 * glyph, 200}; }

cgtools::SPixels Filled(int32_t width, int32_t height, const Rgb& c) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        pixels.rgba[i] = uint8_t(c[0]);
        pixels.rgba[i + 1] = uint8_t(c[1]);
        pixels.rgba[i + 2] = uint8_t(c[2]);
        pixels.rgba[i + 3] = 255;
    }
    return pixels;
}

std::string Png(const cgtools::SPixels& pixels) {
    const std::vector<uint8_t> bytes = cgtools::WritePNG(pixels);
    return std::string(bytes.begin(), bytes.end());
}

// Twelve glyphs of 10 x 16 side by side, each of its own colour.
cgtools::SPixels Strip() {
    cgtools::SPixels pixels = Filled(120, 16, kBlack);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const Rgb c = StripColour(x / 10);
            uint8_t* p = pixels.At(x, y);
            p[0] = uint8_t(c[0]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[2]);
        }
    return pixels;
}

// A 16 x 16 picture that moves four units right a frame, 60 frames at 30 a
// second.
std::string Flat() {
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 30;
    w.AddHeader();
    flattools::STimeLineSpec t;
    flattools::SLayerSpec layer;
    layer.name = "pic";
    layer.resourceName = "dot";
    layer.kind = 3;
    layer.frameCount = 60;
    for (int32_t i = 0; i < 60; ++i) {
        flattools::SKeySpec key;
        key.x = float(4 * i);
        layer.frames.push_back({key});
    }
    t.layers = {layer};
    w.AddTimeLine(t);
    w.AddLibrary({{"dot", flattools::kEntryCG, w.CGPayload(Png(Filled(16, 16, kFlatDot)), 0), {}, {}}});
    return w.Build();
}

// The movie's eight pictures, 64 x 48, each a lighter grey than the last,
// for ririenc at ten a second.
bool WriteMovieFrames(const std::string& folder) {
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t level = 30 + 25 * i;
        const std::string png = Png(Filled(64, 48, {level, level, level}));
        std::FILE* file = std::fopen((folder + "/movie-" + std::to_string(i) + ".png").c_str(), "wb");
        if (!file) return false;
        const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
        if (std::fclose(file) != 0 || !written) return false;
    }
    return true;
}

int Write(const std::string& game, const std::string& movieFrames) {
    qpktools::CQPKWriter cgs;
    cgs.Add("hbar.png", Png(Filled(200, 20, kHBar)));
    cgs.Add("vbar.png", Png(Filled(20, 100, kVBar)));
    for (int32_t g = 0; g < 12; ++g) cgs.Add("num" + std::to_string(g) + ".png", Png(Filled(12, 16, GlyphColour(g))));
    cgs.Add("strip.png", Png(Strip()));
    cgs.Add("big.png", Png(Filled(64, 64, kRed)));
    if (!cgs.WriteFile(game + "/codeCG.qpk")) return 1;
    qpktools::CQPKWriter flats;
    flats.Add("anim", Flat());
    flats.Add("anim2", Flat());
    if (!flats.WriteFile(game + "/codeFlat.qpk")) return 1;
    return WriteMovieFrames(movieFrames) ? 0 : 1;
}

void Expect(const SFrame& frame, int32_t index, const std::string& what, int32_t x, int32_t y, const Rgb& expected,
            int tolerance = 2) {
    e2eframes::Expect(frame, "frame " + std::to_string(index) + ", " + what, x, y, expected, tolerance);
}

// Frame index k is the runtime's (k + 1)-th: it numbers them from 1.
bool ReadFrame(const std::string& folder, int32_t index, SFrame& frame) {
    return e2eframes::ReadFrame(FramePath(folder, index + 1), frame);
}

// Frame k shows the count n = k + 1: gauges at n / 40, numerals n, 7n, 13n.
void CheckCounting(const SFrame& frame, int32_t k) {
    const int32_t n = k + 1;
    // Horizontal: 200 wide at (40, 40), filled from the left.
    const int32_t width = 200 * n / 40;
    Expect(frame, k, "horizontal gauge, its last filled column", 40 + width - 1, 50, kHBar);
    if (width < 200) Expect(frame, k, "horizontal gauge, past its fill", 40 + width, 50, kBlack);
    // Vertical: 100 high at (300, 40), filled from the bottom.
    const int32_t height = 100 * n / 40;
    Expect(frame, k, "vertical gauge, its top filled row", 310, 140 - height, kVBar);
    Expect(frame, k, "vertical gauge, above its fill", 310, 139 - height, kBlack);
    Expect(frame, k, "vertical gauge, its bottom row", 310, 139, kVBar);
    // Three glyph CGs 12 wide at (40, 160), leading zeros shown.
    const int32_t glyphs[3] = {n / 100, n / 10 % 10, n % 10};
    for (int32_t j = 0; j < 3; ++j)
        Expect(frame, k, "glyph numeral, digit " + std::to_string(j), 46 + 12 * j, 168, GlyphColour(glyphs[j]));
    Expect(frame, k, "glyph numeral, past its cells", 77, 168, kBlack);
    // Four cells 10 wide cut from the strip at (40, 200).
    const int32_t cut = 7 * n;
    const int32_t cells[4] = {cut / 1000, cut / 100 % 10, cut / 10 % 10, cut % 10};
    for (int32_t j = 0; j < 4; ++j)
        Expect(frame, k, "strip numeral, digit " + std::to_string(j), 45 + 10 * j, 208, StripColour(cells[j]));
    Expect(frame, k, "strip numeral, past its cells", 81, 208, kBlack);
}

int32_t TextInk(const SFrame& frame) {
    int32_t ink = 0;
    for (int32_t y = 236; y < 300; ++y)
        for (int32_t x = 36; x < 240; ++x) ink += frame.At(x, y)[0] > 128 ? 1 : 0;
    return ink;
}

// The flat's picture: the mean column of its colour right of x = 560.
double FlatColumn(const SFrame& frame, int32_t& count) {
    double sum = 0.0;
    count = 0;
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 560; x < 1280; ++x)
            if (Near(frame.At(x, y), kFlatDot, 8)) {
                sum += x;
                ++count;
            }
    return count ? sum / count : 0.0;
}

int Check(const std::string& folder) {
    std::vector<SFrame> frames(kCountingFrames + 1);
    for (int32_t k = 0; k <= kCountingFrames; ++k)
        if (!ReadFrame(folder, k, frames[size_t(k)])) return 1;
    for (const int32_t k : {0, 4, 9, 18, 29}) CheckCounting(frames[size_t(k)], k);
    // The text numeral: ink in its place, other digits later.
    if (TextInk(frames[0]) < 50 || TextInk(frames[29]) < 50) {
        std::fprintf(stderr, "the text numeral shows no ink (%d, %d)\n", TextInk(frames[0]), TextInk(frames[29]));
        ++g_failures;
    }
    size_t textChanged = 0;
    for (int32_t y = 236; y < 300; ++y)
        for (int32_t x = 36; x < 240; ++x) textChanged += frames[0].At(x, y) != frames[29].At(x, y);
    if (textChanged < 20) {
        std::fprintf(stderr, "the text numeral shows the same digits at 13 and at 390\n");
        ++g_failures;
    }
    // The flat's picture moves right as its frames advance.
    double last = -1.0;
    for (const int32_t k : {0, 10, 20, 29}) {
        int32_t count = 0;
        const double column = FlatColumn(frames[size_t(k)], count);
        if (count < 100 || column <= last + 4.0) {
            std::fprintf(stderr, "frame %d: the flat's picture (%d pixels) stands at column %.1f, after %.1f\n", k,
                         count, column, last);
            ++g_failures;
        }
        last = column;
    }
    // The constructed picture at (40, 320): blue, a yellow box, a red outline.
    const SFrame& built = frames[29];
    Expect(built, 29, "constructed fill", 45, 325, kBlue);
    Expect(built, 29, "constructed fill", 155, 395, kBlue);
    Expect(built, 29, "constructed blend fill", 90, 355, kYellow);
    Expect(built, 29, "constructed blend fill's corner", 70, 340, kYellow);
    Expect(built, 29, "left of the blend fill", 68, 355, kBlue);
    Expect(built, 29, "rectangle outline", 120, 360, kRed);
    Expect(built, 29, "inside the outline", 135, 360, kBlue);
    Expect(built, 29, "past the picture", 161, 360, kBlack);
    // The movie at (900, 40): its pictures change as it plays.
    std::vector<int> levels;
    for (int32_t k = 0; k < kCountingFrames; ++k) {
        const int level = frames[size_t(k)].At(932, 64)[1];
        if (levels.empty() || std::abs(levels.back() - level) > 8) levels.push_back(level);
    }
    if (levels.size() < 3) {
        std::fprintf(stderr, "the movie showed %zu pictures in %d frames\n", levels.size(), kCountingFrames);
        ++g_failures;
    }
    // After the save, the deletion and the load: gauges, numerals and the
    // constructed picture as before the save.
    const SFrame& before = frames[kCountingFrames - 1];
    const SFrame& after = frames[kCountingFrames];
    const std::array<std::array<int32_t, 4>, 4> areas{{{30, 30, 250, 150}, {290, 30, 330, 150}, {30, 150, 260, 310},
                                                      {30, 310, 170, 410}}};
    for (const auto& area : areas) {
        int32_t differing = 0;
        for (int32_t y = area[1]; y < area[3]; ++y)
            for (int32_t x = area[0]; x < area[2]; ++x) differing += Near(before.At(x, y), after.At(x, y), 2) ? 0 : 1;
        if (differing != 0) {
            std::fprintf(stderr, "after the reload %d pixels of (%d, %d)-(%d, %d) differ from before the save\n",
                         differing, area[0], area[1], area[2], area[3]);
            ++g_failures;
        }
    }
    CheckCounting(after, kCountingFrames - 1);
    return g_failures == 0 ? 0 : 1;
}

}  // namespace spritesgamefiles

int main(int argc, char** argv) {
    using namespace spritesgamefiles;
    if (argc == 4 && std::string(argv[1]) == "write") return Write(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
    std::fprintf(stderr, "usage: e2e_sprites_game_files write GAME MOVIE_FRAMES | check FRAMES\n");
    return 2;
}
