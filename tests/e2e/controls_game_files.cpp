// The controls' end-to-end games: each writes its input script (the
// controls game also its CG archive, with the state pictures of a CG-look
// button, and its flat archive, with the state flats of a flat-look
// button), and afterwards checks the frames the runtime wrote. "text" is the
// text boxes' game, "lists" the list, layout and radio button boxes' game,
// "menu" the whole menu's game (its check is told the number of the last
// frame before the GUI state was saved).
//
//   e2e_controls_game_files write GAME_FOLDER INPUT_SCRIPT
//   e2e_controls_game_files check FRAME_FOLDER
//   e2e_controls_game_files text-write INPUT_SCRIPT
//   e2e_controls_game_files text-check FRAME_FOLDER
//   e2e_controls_game_files lists-write INPUT_SCRIPT
//   e2e_controls_game_files lists-check FRAME_FOLDER
//   e2e_controls_game_files menu-write INPUT_SCRIPT
//   e2e_controls_game_files menu-check FRAME_FOLDER SAVED_FRAME
//   e2e_controls_game_files text-xvfb GAME_FOLDER TOVARRUN FONT_FILE SCREENSHOT.png HOME
//
// text-xvfb runs the text box's window game (text_xvfb_game.asm, in the game
// folder as code.ain) in a real window on an X server of its own: a click
// focuses the box, xdotool types "tovar", the screen must show the text in
// the box (written to SCREENSHOT.png) and the game, which ends once its box
// holds the text, must end with status 0. Prints "text xvfb skipped"
// without Xvfb or xdotool.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/png_file.h"
#include "platform/text/codepage.h"
#include "support/x11_screen.h"
#include "support/xvfb.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/qpk/qpk_writer.h"

#include "e2e_frame_check.h"

namespace controlsgamefiles {

using namespace e2eframes;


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

// ---- the text boxes' game

// A key held for two frames, so that the once-a-frame key reading sees it
// go down and come up.
std::string KeyStroke(int at, const std::string& key) {
    std::ostringstream out;
    out << at << " key down " << key << "\n" << at + 40 << " key up " << key << "\n";
    return out.str();
}

std::string Click(int at, int x, int y) {
    std::ostringstream out;
    out << at << " move " << x << " " << y << "\n"
        << at + 20 << " button left down " << x << " " << y << "\n"
        << at + 60 << " button left up " << x << " " << y << "\n";
    return out.str();
}

int WriteText(const std::string& input) {
    std::ofstream script(input);
    script << "# The single-line box, focused by a click; ASCII typed.\n"
           << Click(300, 120, 115) << "400 text Hello\n"
           << "# A composition under way holds the keys back: Backspace does nothing,\n"
              "# and Ctrl pressed and released during it is released in the box too,\n"
              "# so the typed text that follows is text, not shortcuts.\n"
              "500 edit \xE4\xBD\xA0\n"
           << KeyStroke(520, "BACK") << KeyStroke(570, "CONTROL") << "600 edit\n"
           << "620 text \xE4\xBD\xA0\xE5\xA5\xBD\n"
           << "# The caret one left, then two more with Shift: 'o' and the first Chinese\n"
              "# character selected, and copied.\n"
           << KeyStroke(700, "LEFT") << "800 key down SHIFT\n"
           << KeyStroke(820, "LEFT") << KeyStroke(880, "LEFT") << "940 key up SHIFT\n"
           << "1000 key down CONTROL\n"
           << KeyStroke(1020, "C") << "1080 key up CONTROL\n"
           << "# To the end, where the copy is pasted.\n"
           << KeyStroke(1100, "END") << "1160 key down CONTROL\n"
           << KeyStroke(1180, "V") << "1240 key up CONTROL\n"
           << "# Enter comes up in the frame that takes the last typed text.\n"
              "1300 key down RETURN\n"
              "1340 text !\n"
              "1340 key up RETURN\n";
    // The multi-line box, focused by a click: twelve lines typed, the copy
    // pasted at the end, the caret one line up and a character typed there.
    script << "# The multi-line box.\n" << Click(1500, 150, 215);
    static const char* const kLines[] = {"line 1",  "\xE4\xB8\xAD\xE6\x96\x87 2", "line 3", "line 4",
                                         "line 5",  "line 6",  "line 7",  "line 8",
                                         "line 9",  "line 10", "line 11 abcdef", "\xE6\x9C\xAB 12 xy"};
    int at = 1600;
    for (const char* line : kLines) {
        script << at << " text " << line << "\n";
        if (line != kLines[11]) script << KeyStroke(at + 30, "RETURN");
        at += 100;
    }
    script << "2800 key down CONTROL\n"
           << KeyStroke(2820, "V") << "2880 key up CONTROL\n"
           << KeyStroke(2950, "UP") << "3050 text ^\n"
           << "# Untouched for a second: the caret blinks. Then one notch of the wheel.\n"
              "4150 wheel 1\n";
    return script ? 0 : 1;
}

void Fail(const char* what, int value) {
    std::fprintf(stderr, "%s (%d)\n", what, value);
    ++g_failures;
}

int CountColour(const SFrame& frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour) {
    int count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) count += frame.At(x, y) == colour ? 1 : 0;
    return count;
}

// Grey pixels from low to high (the bar's face is shaded).
int CountGrey(const SFrame& frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int low, int high) {
    int count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const Rgb c = frame.At(x, y);
            count += c[0] == c[1] && c[1] == c[2] && c[0] >= low && c[0] <= high ? 1 : 0;
        }
    return count;
}

// Dark pixels in each row of the multi-line box's text area (98 rows of the
// 114 that its paddings leave).
std::vector<int> InkRows(const SFrame& frame) {
    std::vector<int> rows;
    for (int32_t y = 203; y < 301; ++y) {
        int ink = 0;
        for (int32_t x = 103; x < 383; ++x) ink += frame.At(x, y)[1] < 128 ? 1 : 0;
        rows.push_back(ink);
    }
    return rows;
}

// The rows that differ when the second picture is the first moved down by
// the shift.
int RowsOffBy(const std::vector<int>& before, const std::vector<int>& after, size_t shift) {
    int off = 0;
    for (size_t y = 0; y + shift < before.size(); ++y) off += before[y] != after[y + shift] ? 1 : 0;
    return off;
}

int CheckText(const std::string& frames) {
    // Frame n is drawn about n x 16 ms into the game.
    const char* const names[] = {"065", "101", "130", "170", "206", "238", "255", "265"};
    SFrame selected, typed, sixLines, overflowing, caretOn, caretOff, unscrolled, scrolled;
    SFrame* const targets[] = {&selected, &typed,   &sixLines,   &overflowing,
                               &caretOn,  &caretOff, &unscrolled, &scrolled};
    for (size_t i = 0; i < std::size(targets); ++i)
        if (!ReadFrame(frames + "/frame-000" + names[i] + ".png", *targets[i])) return 1;
    // The single-line box at (100, 100), 400 x 30: the Shift selection in the
    // selection colour; none once the caret went to the end.
    constexpr Rgb kSelection{200, 200, 200};
    const int selection = CountColour(selected, 103, 103, 497, 127, kSelection);
    if (selection < 200) Fail("the selection is not in the selection colour", selection);
    const int unselected = CountColour(typed, 103, 103, 497, 127, kSelection);
    if (unselected != 0) Fail("a selection shows after the caret went to the end", unselected);
    // The multi-line box at (100, 200), 300 x 120, in the compact display
    // mode: focused with six lines it is as high as its text and has no
    // vertical bar (where the bar would be, the screen shows); with twelve
    // lines it is capped at 120 and the bar appears, its arrow black and its
    // bar in the track.
    const int fewLinesBar = CountGrey(sixLines, 386, 203, 398, 300, 130, 220);
    if (fewLinesBar != 0) Fail("a vertical bar with six lines", fewLinesBar);
    Expect(overflowing, "vertical bar's arrow, twelve lines", 392, 207, {0, 0, 0});
    const int bar = CountGrey(overflowing, 386, 216, 398, 304, 130, 170);
    if (bar < 100) Fail("no bar in the vertical track with twelve lines", bar);
    // Untouched since the last typed character: the caret shows a quarter
    // second later and not three quarters later; nothing else changes.
    int32_t left = 1280, right = -1, top = 720, bottom = -1, dark = 0;
    for (int32_t y = 200; y < 320; ++y)
        for (int32_t x = 100; x < 400; ++x) {
            if (caretOn.At(x, y) == caretOff.At(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            dark += caretOn.At(x, y)[1] < 128 && caretOff.At(x, y)[1] > 128 ? 1 : 0;
        }
    if (right < 0 || right - left > 1 || bottom - top < 13 || bottom - top > 18 || dark < 13) {
        std::fprintf(stderr, "the caret's blink: changed (%d..%d, %d..%d), %d dark\n", left, right, top, bottom, dark);
        ++g_failures;
    }
    // One notch of the wheel toward the top: the text moves down by 48
    // pixels (three lines of 16).
    const std::vector<int> before = InkRows(unscrolled);
    const std::vector<int> after = InkRows(scrolled);
    int inked = 0;
    for (int ink : before) inked += ink > 0 ? 1 : 0;
    if (inked < 50) Fail("too little text in the box before the wheel", inked);
    if (RowsOffBy(before, after, 48) != 0) Fail("the text did not move down by 48 pixels", RowsOffBy(before, after, 48));
    if (RowsOffBy(before, after, 0) == 0) Fail("the wheel moved nothing", 0);
    return g_failures == 0 ? 0 : 1;
}

// ---- the text box in a real window

// Dark pixels inside the box at (100, 100), 400 x 30, of the window at
// (left, top) on the screen: its two-pixel frame left out, the rest is white
// but for the text and the caret (at x 103 in an empty box).
int BoxInk(const testsupport::SScreenImage& screen, int left, int top) {
    int ink = 0;
    for (int y = top + 102; y < top + 128; ++y)
        for (int x = left + 102; x < left + 498; ++x) ink += ((screen.At(x, y) >> 8) & 0xFF) < 96 ? 1 : 0;
    return ink;
}

// Screens until the box shows at least `least` dark pixels (at most
// `most`) or five minutes pass; the last screen is left in screen.
bool AwaitBoxInk(const std::string& display, int least, int most, testsupport::SScreenImage& screen, int& ink) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        int x = 0, y = 0, width = 0, height = 0;
        if (testsupport::FindWindowGeometry(display, "E2EGame", x, y, width, height) &&
            testsupport::CaptureScreen(display, screen)) {
            // The box's frame, grey 100, tells that the game draws.
            const bool drawn = screen.At(x + 100, y + 115) == 0x646464;
            ink = BoxInk(screen, x, y);
            if (drawn && ink >= least && ink <= most) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int TextXvfb(const std::string& game, const std::string& tovarrun, const std::string& font, const std::string& shot,
             const std::string& home) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xdotool")) {
        std::printf("text xvfb skipped: Xvfb or xdotool is not installed\n");
        return 0;
    }
    testsupport::CXvfb server;
    if (!server.Start()) return 1;
    // For xdotool.
    setenv("DISPLAY", server.Display().c_str(), 1);
    const std::vector<std::string> environment = {
        "DISPLAY=" + server.Display(), "TOVAR_BACKEND=sdl", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
        "TOVAR_FONT_FILE=" + font, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_DATA_HOME=" + home + "/.local/share", "LP_NUM_THREADS=0", "PATH=/usr/bin:/bin",
        "LSAN_OPTIONS=" + testsupport::WindowRunLeakOptions(home)};
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::string program = tovarrun;
    std::string logMode = "-C=1";
    char* const childArgv[] = {program.data(), logMode.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, game.c_str());
    pid_t child = -1;
    const int spawned = posix_spawn(&child, tovarrun.c_str(), &actions, nullptr, childArgv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 1;

    // The empty box first; then a press and a release a fifth of a second
    // apart (the frames read the button's state) focus it; once its caret
    // shows, the letters go to the focused window as key presses.
    testsupport::SScreenImage screen;
    int ink = 0;
    bool ok = AwaitBoxInk(server.Display(), 0, 0, screen, ink);
    if (!ok) std::fprintf(stderr, "the empty box did not show (%d dark pixels)\n", ink);
    ok = ok && testsupport::XdotoolOnWindow("E2EGame", {"windowfocus", "--sync",
                                        "%1", "mousemove", "--window", "%1", "150", "115", "mousedown", "1", "sleep",
                                        "0.2", "mouseup", "1"}) == 0;
    // The caret alone: one column of 24 pixels.
    const bool focused = ok && AwaitBoxInk(server.Display(), 10, 40, screen, ink);
    if (ok && !focused) std::fprintf(stderr, "the click did not focus the box (%d dark pixels)\n", ink);
    ok = focused && testsupport::RunProgram({"xdotool", "type", "--delay", "80", "tovar"}) == 0;
    // Five letters of the pinned font at size 24 and the caret: well over a
    // hundred dark pixels, far fewer than a filled box.
    const bool shown = ok && AwaitBoxInk(server.Display(), 150, 3000, screen, ink);
    if (ok && !shown) std::fprintf(stderr, "the typed text did not show in the box (%d dark pixels)\n", ink);
    (void)testsupport::WritePng(shot, screen);
    int status = -1;
    for (int i = 0; i < 3000 && waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        (void)waitpid(child, &status, 0);
        std::fprintf(stderr, "the game did not end: its box never held the typed text\n");
        return 1;
    }
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ended) std::fprintf(stderr, "the game ended with status %d\n", status);
    std::printf("text box in a window: typed text shown %d (%d dark pixels), game ended %d\n", int(shown), ink,
                int(ended));
    return shown && ended ? 0 : 1;
}

// ---- the lists' game

int WriteLists(const std::string& input) {
    std::ofstream script(input);
    script << "# The list box's row 3 clicked, the cursor taken away.\n"
           << Click(300, 150, 156) << "500 move 640 600\n"
           << "# One notch of the wheel toward the user over the list, the cursor away.\n"
              "800 move 150 200\n"
              "850 wheel -1\n"
              "950 move 640 600\n"
           << "# The radio button box's second check box clicked, the cursor away.\n"
           << Click(1300, 508, 148) << "1500 move 640 600\n";
    return script ? 0 : 1;
}

// Pixels darker than 60 in every channel inside the check box at (left,
// top), its edges left out: its check mark.
int CheckMark(const SFrame& frame, int32_t left, int32_t top) {
    int dark = 0;
    for (int32_t y = top + 3; y < top + 13; ++y)
        for (int32_t x = left + 3; x < left + 13; ++x) {
            const Rgb c = frame.At(x, y);
            dark += c[0] < 60 && c[1] < 60 && c[2] < 60 ? 1 : 0;
        }
    return dark;
}

// Dark pixels in each pixel row of the list box's rows (the box at
// (100, 100), its 184 pixels left of the scroll bar, 150 high).
std::vector<int> ListInkRows(const SFrame& frame) {
    std::vector<int> rows;
    for (int32_t y = 100; y < 250; ++y) {
        int ink = 0;
        for (int32_t x = 100; x < 284; ++x) ink += frame.At(x, y)[1] < 96 ? 1 : 0;
        rows.push_back(ink);
    }
    return rows;
}

int CheckLists(const std::string& frames) {
    // Frame n is drawn about n x 16 ms into the game: before any input, after
    // the click on row 3, after the wheel, after the click on the radio box.
    SFrame early, selected, scrolled, switched;
    if (!ReadFrame(FramePath(frames, 10), early) || !ReadFrame(FramePath(frames, 40), selected) ||
        !ReadFrame(FramePath(frames, 75), scrolled) || !ReadFrame(FramePath(frames, 120), switched))
        return 1;
    constexpr Rgb kWhite{255, 255, 255};
    // The selection's 255, 100, 100 at alpha 200 over the white rows.
    constexpr Rgb kSelection{255, 133, 133};
    // The rows of 16 from y 100; x 270 is right of every item's text.
    Expect(early, "row 3 before the click", 270, 156, kWhite);
    Expect(selected, "row 3 selected", 270, 156, kSelection, 4);
    Expect(selected, "row 2 unselected", 270, 140, kWhite);
    Expect(selected, "row 0 before the wheel", 270, 108, kWhite);
    // Three rows down: item 3 is the top row, the highlight went with it.
    Expect(scrolled, "item 3 in the top row, selected", 270, 108, kSelection, 4);
    Expect(scrolled, "row 3 after the wheel", 270, 156, kWhite);
    const std::vector<int> before = ListInkRows(selected);
    const std::vector<int> after = ListInkRows(scrolled);
    int inked = 0;
    for (int ink : before) inked += ink > 0 ? 1 : 0;
    if (inked < 60) Fail("too little text in the list before the wheel", inked);
    // The rows 3 to 8 moved up by 48 pixels, their text unchanged.
    int off = 0;
    for (size_t y = 0; y + 48 < before.size() - 6; ++y) off += before[y + 48] != after[y] ? 1 : 0;
    if (off != 0) Fail("the rows did not move up by 48 pixels", off);
    if (before == after) Fail("the wheel moved nothing", 0);
    // The radio button box: one check mark, on the first check box, then on
    // the second.
    const int first = CheckMark(early, 500, 100), second = CheckMark(early, 500, 140);
    if (first < 5 || second != 0) {
        std::fprintf(stderr, "check marks before the click: %d and %d\n", first, second);
        ++g_failures;
    }
    const int firstAfter = CheckMark(switched, 500, 100), secondAfter = CheckMark(switched, 500, 140);
    if (firstAfter != 0 || secondAfter < 5) {
        std::fprintf(stderr, "check marks after the click: %d and %d\n", firstAfter, secondAfter);
        ++g_failures;
    }
    // The layout box at (700, 100): buttons of 80 x 20 at 5, 25 and 45 below
    // its top, the fourth at the top of the second column; each with its
    // light top edge and dark bottom edge, and the screen above the first of
    // each column left black.
    constexpr Rgb kLight{240, 240, 240};
    constexpr Rgb kDark{110, 110, 110};
    const std::array<std::array<int32_t, 2>, 4> buttons{{{700, 105}, {700, 125}, {700, 145}, {780, 105}}};
    for (const SFrame* frame : {&early, &switched})
        for (const auto& at : buttons) {
            Expect(*frame, "laid-out button, top row", at[0] + 40, at[1], kLight);
            Expect(*frame, "laid-out button, bottom row", at[0] + 40, at[1] + 19, kDark);
        }
    Expect(early, "above the first column", 740, 104, {0, 0, 0});
    Expect(early, "above the second column", 820, 104, {0, 0, 0});
    Expect(early, "below the first column", 740, 165, {0, 0, 0});
    return g_failures == 0 ? 0 : 1;
}

// ---- the whole menu's game

int WriteMenu(const std::string& input) {
    std::ofstream script(input);
    // The pointer rests on the panel, off every control, between the steps.
    const char* const away = " move 640 650\n";
    script << "# Onto \"Options\" and clicked.\n"
           << Click(300, 100, 90) << 500 << away << "# The list box's row 3 clicked.\n"
           << Click(700, 400, 96) << 900 << away
           << "# One notch of the wheel toward the user over the list.\n"
              "1000 move 400 120\n"
              "1050 wheel -1\n"
           << 1150 << away << "# The text box focused by a click, \"abc\" typed and Enter.\n"
           << Click(1300, 350, 265)
           << "# Enter comes up in the frame that takes the typed text.\n"
              "1500 key down RETURN\n"
              "1540 text abc\n"
              "1540 key up RETURN\n"
           << 1700 << away << "# The spin box's up button.\n"
           << Click(1900, 485, 327) << 2050 << away
           << "# The slider's bar, a quarter down, dragged 60 pixels further.\n"
              "2200 move 712 108\n"
              "2220 button left down 712 108\n"
              "2300 move 712 138\n"
              "2400 move 712 168\n"
              "2500 button left up 712 168\n"
           << 2550 << away << "# The form's close button.\n"
           << Click(2700, 1090, 310) << 2850 << away
           << "# The game stops at its call past the library's table; the window closed.\n"
              "5000 close\n";
    return script ? 0 : 1;
}

// The first pixel row from `top` down to `bottom` whose colour in the column
// is not the one given (-1 when there is none): where the slider's bar
// begins on its strip.
int32_t FirstRowOff(const SFrame& frame, int32_t x, int32_t top, int32_t bottom, const Rgb& colour) {
    for (int32_t y = top; y < bottom; ++y)
        if (!Near(frame.At(x, y), colour, 2)) return y;
    return -1;
}

// The first row that has the colour: below the bar, where it ends.
int32_t FirstRowOn(const SFrame& frame, int32_t x, int32_t top, int32_t bottom, const Rgb& colour) {
    for (int32_t y = top; y < bottom; ++y)
        if (Near(frame.At(x, y), colour, 2)) return y;
    return -1;
}

// Dark pixels (every channel below 96) in a rectangle: text.
int CountDark(const SFrame& frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int dark = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const Rgb c = frame.At(x, y);
            dark += c[0] < 96 && c[1] < 96 && c[2] < 96 ? 1 : 0;
        }
    return dark;
}

int CheckMenu(const std::string& frames, int saved) {
    // Frame n is drawn about n x 16 ms into the game: at the start, after
    // the click on the list's row 3, the two updates of the form's close,
    // and the last frame before the save with the first one after the load.
    SFrame start, selected, closing, closed, before, after;
    if (!ReadFrame(FramePath(frames, 10), start) || !ReadFrame(FramePath(frames, 60), selected) ||
        !ReadFrame(FramePath(frames, 174), closing) || !ReadFrame(FramePath(frames, 175), closed) ||
        !ReadFrame(FramePath(frames, saved), before) || !ReadFrame(FramePath(frames, saved + 1), after))
        return 1;
    constexpr Rgb kPanel{40, 70, 100};
    constexpr Rgb kWhite{255, 255, 255};
    // The panel behind everything, where no control stands.
    for (const SFrame* frame : {&start, &before}) {
        Expect(*frame, "panel", 640, 600, kPanel);
        Expect(*frame, "panel", 1200, 100, kPanel);
        Expect(*frame, "panel between the buttons and the list", 250, 100, kPanel);
    }
    // The three buttons of 120 x 30 stacked from 45 at x 40: the bevel's
    // light top row and dark bottom row, the panel below the last.
    for (const SFrame* frame : {&start, &before}) {
        for (const int32_t top : {45, 75, 105}) {
            Expect(*frame, "button bevel, light row", 100, top, {240, 240, 240});
            Expect(*frame, "button bevel, light row", 60, top, {240, 240, 240});
            Expect(*frame, "button bevel, dark row", 100, top + 29, {110, 110, 110});
        }
        Expect(*frame, "below the last button", 100, 136, kPanel);
        if (CountDark(*frame, 42, 47, 158, 73) < 20) Fail("no caption on the first button", 0);
    }
    // The slider's bar on its strip (grey 200) at (700, 40), 256 high: 16
    // rows travelling 240, at rate 0.25 and then, dragged, 0.5.
    constexpr Rgb kStrip{200, 200, 200};
    const struct {
        const SFrame* frame;
        const char* what;
        int32_t top;
    } bars[] = {{&start, "rate 0.25", 100}, {&before, "rate 0.5", 160}};
    for (const auto& bar : bars) {
        const int32_t top = FirstRowOff(*bar.frame, 712, 40, 296, kStrip);
        const int32_t end = FirstRowOn(*bar.frame, 712, top < 0 ? 296 : top, 296, kStrip);
        if (top != bar.top || end != bar.top + 16) {
            std::fprintf(stderr, "the slider's bar at %s: rows %d to %d, expected %d to %d\n", bar.what, top, end,
                         bar.top, bar.top + 16);
            ++g_failures;
        }
    }
    // The list box at (300, 40), rows of 16: row 3 highlighted after the
    // click; after the wheel item 3 is the top row, still highlighted.
    constexpr Rgb kSelection{255, 133, 133};
    Expect(start, "row 3 before the click", 470, 96, kWhite);
    Expect(selected, "row 3 selected", 470, 96, kSelection, 4);
    Expect(before, "item 3 in the top row, selected", 470, 48, kSelection, 4);
    Expect(before, "row 3 after the wheel", 470, 96, kWhite);
    // The text box at (300, 250), 300 x 30: empty, then "abc".
    const int emptyBox = CountDark(start, 303, 253, 597, 277), typed = CountDark(before, 303, 253, 597, 277);
    if (emptyBox != 0 || typed < 40) {
        std::fprintf(stderr, "text box ink: %d at the start, %d after typing\n", emptyBox, typed);
        ++g_failures;
    }
    // The spin box at (300, 320): "1.50", then "1.75" after the step. Each
    // shows four runs of inked columns (a digit, the point, two decimals),
    // and the step changed the last two alone (their antialiased edges
    // reach a pixel or two beyond the inked columns).
    const auto glyphs = [](const SFrame& frame) {
        std::vector<std::array<int32_t, 2>> runs;
        for (int32_t x = 302; x < 468; ++x) {
            if (CountDark(frame, x, 322, x + 1, 348) == 0) continue;
            if (!runs.empty() && runs.back()[1] == x - 1)
                runs.back()[1] = x;
            else
                runs.push_back({x, x});
        }
        return runs;
    };
    const auto shown = glyphs(start), stepped = glyphs(before);
    int32_t firstChanged = -1, lastChanged = -1;
    for (int32_t x = 302; x < 468; ++x)
        for (int32_t y = 322; y < 348; ++y)
            if (start.At(x, y) != before.At(x, y)) {
                if (firstChanged < 0) firstChanged = x;
                lastChanged = x;
            }
    if (shown.size() != 4 || stepped.size() != 4 || firstChanged < shown[2][0] - 2 || lastChanged > shown[3][1] + 2) {
        std::fprintf(stderr, "the spin box's text: %zu and %zu glyphs, changed from x %d to %d\n", shown.size(),
                     stepped.size(), firstChanged, lastChanged);
        ++g_failures;
    }
    // The form at (800, 300), 300 x 200, with its green client area: still
    // drawn in the update that raised Closing (174), gone from the next.
    Expect(start, "form's client area", 950, 400, {0, 120, 0});
    Expect(closing, "form's client area while it closes", 950, 400, {0, 120, 0});
    Expect(closed, "closed form's place", 950, 400, kPanel);
    Expect(before, "closed form's place", 950, 400, kPanel);
    // The frame after the load is the one before the save.
    int differing = 0;
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x) differing += Near(before.At(x, y), after.At(x, y), 2) ? 0 : 1;
    if (differing != 0) Fail("pixels differ between the frames before the save and after the load", differing);
    return g_failures == 0 ? 0 : 1;
}

}  // namespace controlsgamefiles

int main(int argc, char** argv) {
    using namespace controlsgamefiles;
    if (argc == 7 && std::string(argv[1]) == "text-xvfb") return TextXvfb(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (argc == 4 && std::string(argv[1]) == "write") return Write(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "check") return Check(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "text-write") return WriteText(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "text-check") return CheckText(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "lists-write") return WriteLists(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "lists-check") return CheckLists(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "menu-write") return WriteMenu(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "menu-check") return CheckMenu(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: e2e_controls_game_files write GAME INPUT | text-write INPUT | lists-write INPUT"
                 " | menu-write INPUT | check|text-check|lists-check FRAMES | menu-check FRAMES SAVED_FRAME"
                 " | text-xvfb GAME TOVARRUN FONT SCREENSHOT HOME\n");
    return 2;
}
