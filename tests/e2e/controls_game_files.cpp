// The controls' end-to-end game: writes the game's CG archive (the state
// pictures of a CG-look button) and flat archive (the state flats of a
// flat-look button) and its input script, and afterwards checks the frames
// the runtime wrote.
//
//   e2e_controls_game_files write GAME_FOLDER INPUT_SCRIPT
//   e2e_controls_game_files check FRAME_FOLDER
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/png_file.h"
#include "platform/text/codepage.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/qpk/qpk_writer.h"

namespace {

using Rgb = std::array<int, 3>;

// The two buttons' pictures, 120 x 40, one colour for each state.
constexpr int32_t kButtonWidth = 120;
constexpr int32_t kButtonHeight = 40;
constexpr Rgb kCGNormal{60, 120, 200};
constexpr Rgb kCGCursorOn{80, 200, 80};
constexpr Rgb kCGPressed{200, 110, 60};
constexpr Rgb kCGDisabled{128, 128, 128};
constexpr Rgb kFlatNormal{220, 200, 40};
constexpr Rgb kFlatCursorOn{40, 200, 220};
constexpr Rgb kFlatPressed{200, 40, 220};

std::string ButtonPNG(const Rgb& c) {
    cgtools::SPixels p;
    p.width = kButtonWidth;
    p.height = kButtonHeight;
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) p.rgba[i + k] = uint8_t(c[k]);
        p.rgba[i + 3] = 255;
    }
    const std::vector<uint8_t> png = cgtools::WritePNG(p);
    return std::string(png.begin(), png.end());
}

// A state's name as the button makes it: the base name and the suffix, in
// the game's code page.
std::string StateName(const std::string& base, const char* suffix) {
    return base + platform::text::Utf8ToCodePageLossy(suffix);
}

// One picture layer showing the state's colour at the part's top left for
// longer than the game runs, on a camera of the screen's size.
std::string ButtonFlat(const Rgb& c) {
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 30;
    w.Header().viewWidth = 1280;
    w.Header().viewHeight = 720;
    w.Header().partWidth = kButtonWidth;
    w.Header().partHeight = kButtonHeight;
    w.AddHeader();
    flattools::SLayerSpec layer;
    layer.name = "face";
    layer.resourceName = "face";
    layer.kind = 3;
    layer.frameCount = 1000;
    layer.frames.assign(size_t(layer.frameCount), std::vector<flattools::SKeySpec>{flattools::SKeySpec()});
    flattools::STimeLineSpec main;
    main.layers = {layer};
    w.AddTimeLine(main);
    w.AddLibrary({{"face", flattools::kEntryCG, w.CGPayload(ButtonPNG(c)), {}, {}}});
    return w.Build();
}

int Write(const std::string& game, const std::string& input) {
    qpktools::CQPKWriter cgs;
    cgs.Add(StateName("cgbtn", "／通常") + ".png", ButtonPNG(kCGNormal));
    cgs.Add(StateName("cgbtn", "／オン") + ".png", ButtonPNG(kCGCursorOn));
    cgs.Add(StateName("cgbtn", "／下降") + ".png", ButtonPNG(kCGPressed));
    cgs.Add(StateName("cgbtn", "／无效") + ".png", ButtonPNG(kCGDisabled));
    if (!cgs.WriteFile(game + "/codeCG.qpk")) return 1;
    qpktools::CQPKWriter flats;
    flats.Add(StateName("flatbtn", "／通常"), ButtonFlat(kFlatNormal));
    flats.Add(StateName("flatbtn", "／オン"), ButtonFlat(kFlatCursorOn));
    flats.Add(StateName("flatbtn", "／下降"), ButtonFlat(kFlatPressed));
    if (!flats.WriteFile(game + "/codeFlat.qpk")) return 1;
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
              "1840 button left up 308 108\n"
              "# The CG-look button: onto it, pressed, released, and off onto the\n"
              "# flat-look button, pressed and released, and away.\n"
              "2600 move 760 170\n"
              "2900 button left down 760 170\n"
              "3000 button left up 760 170\n"
              "3200 move 960 170\n"
              "3400 button left down 960 170\n"
              "3500 button left up 960 170\n"
              "3700 move 1200 300\n"
              "# The CG-look button again, now disabled: clicked for nothing.\n"
              "4000 move 760 170\n"
              "4200 button left down 760 170\n"
              "4300 button left up 760 170\n"
              "4400 move 1200 300\n";
    return script ? 0 : 1;
}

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

std::string FramePath(const std::string& frames, int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", number);
    return frames + name;
}

// The box round the dark pixels (a caption's ink) in a rectangle: left,
// top, right, bottom, and the count; all -1 and 0 without ink.
struct SInk {
    int32_t left = -1, top = -1, right = -1, bottom = -1, count = 0;
};

SInk DarkInk(const SFrame& frame, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    SInk ink;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) {
            const Rgb c = frame.At(x, y);
            if (std::max({c[0], c[1], c[2]}) >= 60) continue;
            if (ink.count++ == 0) {
                ink.left = ink.right = x;
                ink.top = y;
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.bottom = y;
        }
    return ink;
}

// The rightmost ink column of the message window's first line, -1 without.
int32_t LineEnd(const SFrame& frame) {
    int32_t end = -1;
    for (int32_t y = 455; y < 485; ++y)
        for (int32_t x = 100; x < 700; ++x)
            if (frame.At(x, y)[1] < 160) end = std::max(end, x);
    return end;
}

// The pictured buttons: the CG-look one at (700, 150) with its caption, the
// flat-look one at (900, 150), each 120 x 40, through hover, press and
// release, and the CG one disabled while hovered and pressed. The frames
// lie a few frames clear of the input script's changes (a frame is 16 ms of
// the virtual clock).
void CheckPicturedButtons(const std::string& frames) {
    struct SStep {
        int32_t frame;
        const char* what;
        Rgb cg;
        Rgb flat;
    };
    const SStep steps[] = {
        {150, "both idle", kCGNormal, kFlatNormal},
        {175, "the CG-look button under the cursor", kCGCursorOn, kFlatNormal},
        {186, "the CG-look button pressed", kCGPressed, kFlatNormal},
        {208, "the flat-look button under the cursor", kCGNormal, kFlatCursorOn},
        {216, "the flat-look button pressed", kCGNormal, kFlatPressed},
        {240, "the CG-look button disabled", kCGDisabled, kFlatNormal},
        {258, "the disabled button under the cursor", kCGDisabled, kFlatNormal},
        {267, "the disabled button pressed", kCGDisabled, kFlatNormal},
    };
    SInk caption;
    for (const SStep& step : steps) {
        SFrame frame;
        if (!ReadFrame(FramePath(frames, step.frame), frame)) {
            ++g_failures;
            continue;
        }
        Expect(frame, step.what, 702, 152, step.cg);
        Expect(frame, step.what, 817, 187, step.cg);
        Expect(frame, step.what, 902, 152, step.flat);
        Expect(frame, step.what, 1017, 187, step.flat);
        // The caption "OK" is written on every CG, centred, and does not
        // move when the CG look is pressed; the flat look has none.
        const SInk ink = DarkInk(frame, 700, 150, 120, 40);
        if (ink.count == 0 || ink.left < 740 || ink.right > 780 || ink.top < 155 || ink.bottom > 185) {
            std::fprintf(stderr, "%s: no centred caption on the CG (ink %d at %d..%d, %d..%d)\n", step.what, ink.count,
                         ink.left, ink.right, ink.top, ink.bottom);
            ++g_failures;
        } else if (caption.count == 0) {
            caption = ink;
        } else if (ink.left != caption.left || ink.top != caption.top || ink.right != caption.right ||
                   ink.bottom != caption.bottom) {
            std::fprintf(stderr, "%s: the caption moved to %d..%d, %d..%d\n", step.what, ink.left, ink.right, ink.top,
                         ink.bottom);
            ++g_failures;
        }
        if (DarkInk(frame, 900, 150, 120, 40).count != 0) {
            std::fprintf(stderr, "%s: ink on the flat look\n", step.what);
            ++g_failures;
        }
    }
}

// The message window: the first text revealed at 23 ms a character times
// the game's rate 2.0 (16 ms of text time a frame), the key-wait mark shown
// from frame 101, and the third text saved half revealed shown whole at
// once when the state is loaded back.
void CheckMessageWindow(const std::string& frames) {
    SFrame whole;
    if (!ReadFrame(frames + "/frame-000100.png", whole)) {
        ++g_failures;
        return;
    }
    constexpr int32_t kLeft = 112;
    constexpr int32_t kCharacters = 20;
    const int32_t wholeEnd = LineEnd(whole);
    if (wholeEnd < 300) {
        std::fprintf(stderr, "the first text does not show whole by frame 100 (it ends at %d)\n", wholeEnd);
        ++g_failures;
        return;
    }
    // Shown characters by where the line's ink ends; the character being
    // revealed may already show.
    const auto shown = [&](const SFrame& frame) {
        const int32_t end = LineEnd(frame);
        return end < 0 ? 0 : int32_t(double(end + 2 - kLeft) * kCharacters / double(wholeEnd + 2 - kLeft) + 0.5);
    };
    for (const int32_t f : {10, 20, 30, 40}) {
        SFrame frame;
        if (!ReadFrame(FramePath(frames, f), frame)) {
            ++g_failures;
            continue;
        }
        const int32_t expected = 16 * f / 46;
        const int32_t got = shown(frame);
        if (got < expected || got > expected + 1) {
            std::fprintf(stderr, "frame %d shows %d characters, expected %d\n", f, got, expected);
            ++g_failures;
        }
    }
    // The mark: nothing at its place before, its glyph after.
    SFrame before, after;
    if (!ReadFrame(frames + "/frame-000099.png", before) || !ReadFrame(frames + "/frame-000101.png", after)) {
        ++g_failures;
        return;
    }
    const auto markPixels = [](const SFrame& frame) {
        const Rgb face = frame.At(1070, 630);
        int n = 0;
        for (int32_t y = 630; y < 680; ++y)
            for (int32_t x = 1070; x < 1115; ++x) {
                const Rgb c = frame.At(x, y);
                n += std::abs(c[0] - face[0]) + std::abs(c[1] - face[1]) + std::abs(c[2] - face[2]) > 60 ? 1 : 0;
            }
        return n;
    };
    if (markPixels(before) != 0 || markPixels(after) < 40) {
        std::fprintf(stderr, "the key-wait mark: %d pixels before it was shown, %d after\n", markPixels(before),
                     markPixels(after));
        ++g_failures;
    }
    // Saved with the third text barely started; a fourth text starts; the
    // state loaded back shows the third text whole at once.
    SFrame saved, fourth, loaded;
    if (!ReadFrame(frames + "/frame-000283.png", saved) || !ReadFrame(frames + "/frame-000284.png", fourth) ||
        !ReadFrame(frames + "/frame-000285.png", loaded)) {
        ++g_failures;
        return;
    }
    if (shown(saved) > 2 || shown(fourth) > 1 || shown(loaded) != kCharacters) {
        std::fprintf(stderr, "save and load: %d characters when saved, %d of the next text, %d after the load\n",
                     shown(saved), shown(fourth), shown(loaded));
        ++g_failures;
    }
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
    CheckPicturedButtons(frames);
    CheckMessageWindow(frames);
    return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "write") return Write(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
    std::fprintf(stderr, "usage: e2e_controls_game_files write GAME INPUT | check FRAMES\n");
    return 2;
}
