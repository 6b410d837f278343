// The controls' end-to-end game: writes its input script, and afterwards
// checks the frames the runtime wrote.
//
//   e2e_controls_game_files write INPUT_SCRIPT
//   e2e_controls_game_files check FRAME_FOLDER
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/png_file.h"

namespace {

int Write(const std::string& input) {
    std::ofstream script(input);
    script << "# The vertical bar's next button, held past the key repeat's first delay.\n"
              "400 move 512 340\n"
              "420 button left down 512 340\n"
              "1100 button left up 512 340\n"
              "# The track, below the bar: the bar jumps to centre on the cursor.\n"
              "1200 move 512 300\n"
              "1220 button left down 512 300\n"
              "1300 button left up 512 300\n"
              "# The bar, now under the cursor, dragged 100 pixels up.\n"
              "1400 button left down 512 300\n"
              "1450 move 512 250\n"
              "1500 move 512 200\n"
              "1550 button left up 512 200\n"
              "# The check box, clicked twice.\n"
              "1650 move 308 108\n"
              "1660 button left down 308 108\n"
              "1700 button left up 308 108\n"
              "1800 button left down 308 108\n"
              "1840 button left up 308 108\n";
    return script ? 0 : 1;
}

using Rgb = std::array<int, 3>;

struct SFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    Rgb At(int32_t x, int32_t y) const {
        const size_t at = (size_t(y) * width + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
};

int g_failures = 0;

void Expect(const SFrame& frame, const char* what, int32_t x, int32_t y, const Rgb& expected, int tolerance = 2) {
    const Rgb got = frame.At(x, y);
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(got[i] - expected[i]) > tolerance) {
            std::fprintf(stderr, "%s at (%d, %d): (%d, %d, %d), expected (%d, %d, %d)\n", what, x, y, got[0], got[1],
                         got[2], expected[0], expected[1], expected[2]);
            ++g_failures;
            return;
        }
}

bool ReadFrame(const std::string& path, SFrame& frame) {
    if (platform::gpu::ReadPngRgba(path, frame.width, frame.height, frame.rgba) && frame.width == 1280 &&
        frame.height == 720)
        return true;
    std::fprintf(stderr, "cannot read the 1280 x 720 frame %s\n", path.c_str());
    return false;
}

// Pixels of the text's ink (its green below the window's grey face) in a
// band of the message window's first line.
int Ink(const SFrame& frame, int32_t left, int32_t right) {
    int ink = 0;
    for (int32_t y = 455; y < 485; ++y)
        for (int32_t x = left; x < right; ++x) ink += frame.At(x, y)[1] < 160 ? 1 : 0;
    return ink;
}

void ExpectInk(const char* what, int ink, bool some) {
    if ((ink > 0) == some) return;
    std::fprintf(stderr, "%s: %d pixels of ink\n", what, ink);
    ++g_failures;
}

int Check(const std::string& frames) {
    // The sixth frame, before any input; the one after the second text was
    // finished.
    SFrame early;
    SFrame finished;
    if (!ReadFrame(frames + "/frame-000006.png", early) || !ReadFrame(frames + "/frame-000141.png", finished)) return 1;
    constexpr Rgb kLight{240, 240, 240};
    constexpr Rgb kDark{110, 110, 110};
    constexpr Rgb kBlack{0, 0, 0};
    constexpr Rgb kDisabledGlyph{180, 180, 180};
    // The button of colour 200 at (100, 100), 120 x 40: the light edge on
    // its two top rows, the dark one on its two bottom rows.
    Expect(early, "button, top row", 160, 100, kLight);
    Expect(early, "button, second row", 160, 101, kLight);
    Expect(early, "button, second row from the bottom", 160, 138, kDark);
    Expect(early, "button, bottom row", 160, 139, kDark);
    // The check box at (300, 100): its light left edge and its face.
    Expect(early, "check box, left edge", 300, 108, kLight);
    Expect(early, "check box, face", 307, 107, {200, 200, 200}, 12);
    // The vertical scroll bar at (500, 100): black arrows on both buttons,
    // the bar of colour 150 at the top of the track.
    Expect(early, "vertical bar, up arrow", 512, 112, kBlack);
    Expect(early, "vertical bar, down arrow", 512, 344, kBlack);
    Expect(early, "vertical bar, the bar", 511, 133, {150, 150, 150}, 12);
    // The horizontal scroll bar at (600, 400) has nothing to scroll: both
    // buttons disabled, their arrows grey.
    Expect(early, "horizontal bar, left arrow", 611, 412, kDisabledGlyph);
    Expect(early, "horizontal bar, right arrow", 844, 412, kDisabledGlyph);
    // The message window at (100, 440), 1024 x 256, raised.
    Expect(early, "message window, top row", 600, 440, kLight);
    Expect(early, "message window, bottom row", 600, 695, kDark);
    // The first text is being revealed: its first letters show, its last do
    // not; the finished second text shows to its end.
    ExpectInk("the first letters of the revealed text", Ink(early, 110, 140), true);
    ExpectInk("the end of the revealed text", Ink(early, 250, 380), false);
    ExpectInk("the end of the finished text", Ink(finished, 330, 370), true);
    ExpectInk("beyond the finished text", Ink(finished, 380, 560), false);
    // The finished text was read before: the game's read colour, red.
    int red = 0;
    for (int32_t y = 455; y < 485; ++y)
        for (int32_t x = 110; x < 370; ++x) {
            const Rgb c = finished.At(x, y);
            red += c[0] > 150 && c[1] < 60 && c[2] < 60 ? 1 : 0;
        }
    if (red < 50) {
        std::fprintf(stderr, "the read text is not in the read colour (%d red pixels)\n", red);
        ++g_failures;
    }
    return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
    std::fprintf(stderr, "usage: e2e_controls_game_files write INPUT | check FRAMES\n");
    return 2;
}
