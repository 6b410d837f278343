// The flat animations' end-to-end game: writes its flat and CG archives, and
// afterwards checks the frames, the mix and the log of the run.
//
//   e2e_flat_game_files write GAME_FOLDER
//   e2e_flat_game_files check FRAME_FOLDER MIX_WAV LOG_FILE
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/gpu/png_file.h"
#include "platform/text/codepage.h"
#include "support/audio_analysis.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_scenes.h"
#include "tools/qpk/qpk_writer.h"

namespace flatgamefiles {

// Packs the flats and pictures of the game, and after its run holds three records against each
// other: the log, the presented frames and the mix. Check first turns the log into lines with
// their numbers; those tell CheckScene, CheckLoaded and CheckParticles which frame picture to open
// and what it should show, and CheckScene also derives from them how many pings the mix must hold.
// Problems go through Fail, which prints and counts them, so a run can report more than its first
// problem, and the count decides the exit status of the check.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
using Rgb = std::array<int, 3>;
// Serves both as the colour of a picture that Write packs and as the colour CheckLoaded expects on
// the screen.
constexpr Rgb kGreen{20, 220, 20};
constexpr Rgb kDot{200, 0, 0};

int g_failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++g_failures;
}

std::string SolidPNG(int32_t width, int32_t height, const Rgb& colour) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        pixels.rgba[i] = uint8_t(colour[0]);
        pixels.rgba[i + 1] = uint8_t(colour[1]);
        pixels.rgba[i + 2] = uint8_t(colour[2]);
        pixels.rgba[i + 3] = 255;
    }
    const std::vector<uint8_t> png = cgtools::WritePNG(pixels);
    return std::string(png.begin(), png.end());
}

int Write(const std::string& game) {
    qpktools::CQPKWriter flats;
    flats.Add("scene", flattools::PlaybackSceneFlat());
    // The companion's name is the scene's with a suffix, in the code page rather than this
    // source's UTF-8.
    flats.Add("scene" + platform::text::Utf8ToCodePageLossy("／效果音"), flattools::PlaybackSceneCompanion());
    flats.Add("loop", flattools::LoopingFlat());
    flats.Add("sparks", flattools::EmitterSceneFlat());
    // The pictures that the name pairs put in place of two of the scene's.
    qpktools::CQPKWriter cgs;
    cgs.Add("green.png", SolidPNG(100, 50, kGreen));
    cgs.Add("dot.png", SolidPNG(12, 8, kDot));
    return flats.WriteFile(game + "/codeFlat.qpk") && cgs.WriteFile(game + "/codeCG.qpk") ? 0 : 1;
}

// A failure is already counted when this returns false, so callers just stop. The number is padded
// to six digits: 7 gives /frame-000007.png.
bool ReadFrame(const std::string& frames, int presented, std::vector<uint8_t>& rgba) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", presented);
    uint32_t width = 0, height = 0;
    if (platform::gpu::ReadPngRgba(frames + name, width, height, rgba) && width == kWidth && height == kHeight)
        return true;
    Fail(std::string("cannot read the 1280 x 720 frame ") + name);
    return false;
}

void Expect(const std::vector<uint8_t>& rgba, const char* what, int32_t x, int32_t y, const Rgb& expected) {
    // Four bytes a pixel, row by row: (105, 104) lies at (104 * 1280 + 105) * 4 = 532900. The
    // buffer must come from ReadFrame, which has checked the size this relies on.
    const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(rgba[at + c]) - expected[c]) > 2) {
            Fail(std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") is (" +
                 std::to_string(rgba[at]) + ", " + std::to_string(rgba[at + 1]) + ", " + std::to_string(rgba[at + 2]) +
                 ")");
            return;
        }
}

// The log's "e2e flat: ..." lines, each with its numbers.
std::vector<std::pair<std::string, std::vector<int>>> LogLines(const std::string& text) {
    std::vector<std::pair<std::string, std::vector<int>>> lines;
    const std::regex line("e2e flat: ([^\n]*)");
    // Takes the digits anywhere in the line, in order: "presented 12 scene frame 5" would give 12
    // and 5. The checks tell lines apart by how many numbers they have, so a new number in a log
    // text changes what matches.
    const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        // A named copy, as the number iterator keeps pointing into it.
        const std::string body = (*it)[1];
        std::vector<int> numbers;
        for (auto n = std::sregex_iterator(body.begin(), body.end(), number); n != std::sregex_iterator(); ++n)
            numbers.push_back(std::stoi(n->str()));
        lines.emplace_back(body, numbers);
    }
    return lines;
}

const std::vector<int>* Find(const std::vector<std::pair<std::string, std::vector<int>>>& lines, const std::string& start,
                             size_t count) {
    // The first line that fits wins, and the count is part of the match: "presented" with 1 number
    // passes over the scene's lines with 2. The pointer leads into lines and is good as long as
    // that vector is; a missing line is counted as a failure before null is returned.
    for (const auto& [body, numbers] : lines)
        if (body.rfind(start, 0) == 0 && numbers.size() == count) return &numbers;
    Fail("the log has no line '" + start + "...' with " + std::to_string(count) + " numbers");
    return nullptr;
}

// The scene's frames in order, the mix with one companion sound and a ping a
// loop of the nested timeline.
void CheckScene(const std::string& frames, const std::string& mixFile,
                const std::vector<std::pair<std::string, std::vector<int>>>& lines) {
    int played = 0, pingsDue = 0, last = -1;
    std::vector<int> pingPresents;  // the presented frame that entered each
    for (const auto& [body, numbers] : lines) {
        if (body.rfind("presented", 0) != 0 || body.find("scene frame") == std::string::npos || numbers.size() != 2)
            continue;
        const int f = numbers[1];
        // A ping is due when the nested timeline enters its sound frame, not while it is held
        // there. With a loop of 10 and the sound on 3, say, the frames 3, 3, 4, 13 would make two
        // pings.
        if (f != last && f % flattools::kSceneInnerLoop == flattools::kSceneInnerSoundFrame) {
            ++pingsDue;
            pingPresents.push_back(numbers[0]);
        }
        last = f;
        ++played;
        std::vector<uint8_t> rgba;
        if (!ReadFrame(frames, numbers[0], rgba)) return;
        for (const std::string& problem : flattools::PlaybackSceneProblems(rgba, kWidth, f))
            Fail("presented frame " + std::to_string(numbers[0]) + ": " + problem);
    }
    if (played != 82) Fail("the scene was presented " + std::to_string(played) + " times, not 82");
    if (last < 30) Fail("the scene reached only frame " + std::to_string(last));
    // Held on the ping's frame for eight frames, entered once.
    int held = 0;
    // Only the first pass of the nested loop counts, as the frame is compared without the modulo:
    // one entry and eight held frames make the 9.
    for (const auto& [body, numbers] : lines)
        held += numbers.size() == 2 && body.find("scene frame") != std::string::npos &&
                numbers[1] == flattools::kSceneInnerSoundFrame;
    if (held < 9) Fail("the scene was not held on its ping's frame");

    testaudio::SWavPcm wav;
    if (!testaudio::ReadWavFile(mixFile, wav) || wav.channels != 2 || wav.samplesPerSec != 44100) {
        Fail("cannot read the 44100 Hz stereo mix " + mixFile);
        return;
    }
    const std::vector<double> left = testaudio::ChannelOf(wav.samples, 2, 0);
    // Looks for the tone in windows of 441 frames, 10 ms, so a burst's windows times 10 is its
    // length in ms; the lengths may be off by two windows, 20 ms.
    const auto companion = testaudio::ToneBursts(left, 44100.0, flattools::kSceneCompanionHz, 441, 800.0);
    const auto pings = testaudio::ToneBursts(left, 44100.0, flattools::kScenePingHz, 441, 800.0);
    if (companion.size() != 1) {
        Fail("the companion sound sounds " + std::to_string(companion.size()) + " times, not once");
    } else if (std::abs(int(companion[0].windows) - int(flattools::kSceneCompanionMs / 10)) > 2) {
        Fail("the companion sound lasts " + std::to_string(companion[0].windows * 10) + " ms");
    }
    // The return matters: below, ping i is paired with pingPresents[i], which needs equal counts.
    if (int(pings.size()) != pingsDue) {
        Fail("the ping sounds " + std::to_string(pings.size()) + " times, once a loop is " + std::to_string(pingsDue));
        return;
    }
    for (size_t i = 0; i < pings.size(); ++i) {
        // One sound each: two at once would sum to twice the level.
        if (std::abs(pings[i].peak - pings[0].peak) > pings[0].peak * 0.2 ||
            std::abs(int(pings[i].windows) - int(flattools::kScenePingMs / 10)) > 2)
            Fail("ping " + std::to_string(i) + " is not one ping");
        // Each where its frame was entered: the time between two pings is
        // the same for every presented frame between them.
        if (i > 0) {
            // Sample frames over 44.1 are milliseconds. 500 ms between pings that are 30 presented
            // frames apart gives 16.7 ms a frame, within 10 to 40; the first gap is the measure
            // that later ones may miss by 15%.
            const double apart = double(pings[i].first - pings[i - 1].first) / 44.1;
            const double perFrame = apart / double(pingPresents[i] - pingPresents[i - 1]);
            const double first = double(pings[1].first - pings[0].first) / 44.1 / double(pingPresents[1] - pingPresents[0]);
            if (perFrame < 10 || perFrame > 40 || std::abs(perFrame - first) > first * 0.15)
                Fail("pings " + std::to_string(i) + " apart by " + std::to_string(apart) + " ms over " +
                     std::to_string(pingPresents[i] - pingPresents[i - 1]) + " frames");
        }
        if (!companion.empty() && pings[i].first < companion[0].first)
            Fail("a ping before the companion sound");
    }
}

// The scene brought back by the GUI state: the pairs' pictures in place of
// blue and red.
void CheckLoaded(const std::string& frames, const std::vector<std::pair<std::string, std::vector<int>>>& lines) {
    bool pairs = false;
    for (const auto& entry : lines) pairs |= entry.first == "pairs green dot none";
    if (!pairs) Fail("the name pairs did not come back");
    // A missing line needs no branch of its own: Find has counted it, and the null skips the
    // comparison.
    if (const auto* n = Find(lines, "saved", 1); n && (*n)[0] != 1) Fail("the save failed");
    if (const auto* n = Find(lines, "loaded", 1); n && (*n)[0] != 1) Fail("the load failed");
    // The silent play-through stops a step before the end frame, and one
    // step after the looping flat's jump target.
    if (const auto* n = Find(lines, "rate", 3);
        n && ((*n)[0] != 50 || (*n)[1] != flattools::kSceneFrames - 2 || (*n)[2] != 1))
        Fail("after the load: rate " + std::to_string((*n)[0]) + " percent, frames " + std::to_string((*n)[1]) +
             " and " + std::to_string((*n)[2]));
    // Its single number sets this line apart from the scene's, which carry the scene frame as
    // well.
    const auto* shown = Find(lines, "presented", 1);
    std::vector<uint8_t> rgba;
    if (!shown || !ReadFrame(frames, (*shown)[0], rgba)) return;
    Expect(rgba, "the picture in place of red", 105, 104, kDot);
    // This point and the next are 80 by 30 pixels apart, within the size of the 100 x 50 green
    // picture.
    Expect(rgba, "the picture in place of blue", 130, 130, kGreen);
    Expect(rgba, "the picture in place of blue", 210, 160, kGreen);
}

// Frame 40 of the particles stepped and sought: the same pixels, sparks
// and nothing else.
void CheckParticles(const std::string& frames, const std::vector<std::pair<std::string, std::vector<int>>>& lines) {
    const std::vector<int>* stepped = nullptr;
    const std::vector<int>* sought = nullptr;
    for (const auto& [body, numbers] : lines) {
        // Without a break, the last line of each kind counts. Its first number is the presented
        // frame, its second the particles' own frame.
        if (body.find("sparks stepped") != std::string::npos) stepped = &numbers;
        if (body.find("sparks sought") != std::string::npos) sought = &numbers;
    }
    if (!stepped || !sought || (*stepped)[1] != 40 || (*sought)[1] != 40) {
        Fail("the particles were not shown on frame 40 both ways");
        return;
    }
    std::vector<uint8_t> a, b;
    if (!ReadFrame(frames, (*stepped)[0], a) || !ReadFrame(frames, (*sought)[0], b)) return;
    // Exact, alpha included: seeking has to end in the same picture as stepping through the
    // frames.
    if (a != b) Fail("frame 40 stepped and sought differ");
    int sparks = 0, other = 0;
    for (size_t at = 0; at < a.size(); at += 4) {
        const int r = a[at], g = a[at + 1], bl = a[at + 2];
        // The two counts are independent. A pixel of (90, 40, 10) adds to neither, being a faded
        // spark; (10, 60, 10) is other, since green exceeds red by more than 2. Sums up to 12 pass
        // as background.
        if (r > 100) ++sparks;
        // Faded sparks are darker sparks: red over green over blue.
        if (r + g + bl > 12 && !(r + 2 >= g && g + 2 >= bl)) ++other;
    }
    if (sparks < 2000) Fail("only " + std::to_string(sparks) + " pixels of sparks");
    if (other != 0) Fail(std::to_string(other) + " pixels that are not sparks");
}

int Check(const std::string& frames, const std::string& mix, const std::string& logFile) {
    std::ifstream in(logFile, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto lines = LogLines(log);
    if (const auto* n = Find(lines, "scene loaded", 2); n && ((*n)[0] != 1 || (*n)[1] != 1))
        Fail("the flats did not load");
    CheckScene(frames, mix, lines);
    CheckLoaded(frames, lines);
    CheckParticles(frames, lines);
    return g_failures == 0 ? 0 : 1;
}

}  // namespace flatgamefiles

int main(int argc, char** argv) {
    using namespace flatgamefiles;
    if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "check") return Check(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: e2e_flat_game_files write GAME | check FRAMES MIX LOG\n");
    // 2 sets a wrong call apart from a failed check or write, which gives 1.
    return 2;
}
