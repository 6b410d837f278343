// The effect chain's end-to-end game: a sound of two tones (440 Hz and
// 10 kHz) in the game's sound archive, the main EX file with the volume
// groups and a low-pass chain "LowCut", and a script that plays the sound
// plainly on one channel and then through "LowCut" on another; afterwards
// checks the written mix: both tones in the first, only the low one in the
// second.
//
//   e2e_filter_game_files write GAME_FOLDER SOURCE_OUT EXPECTED_OUT
//   e2e_filter_game_files check WAV
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "support/audio_analysis.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace filtergamefiles {

// Writes the input of the effect chain's game and later judges its recorded mix. The write mode
// packs the two-tone sound, builds the EX tables, and writes the program's assembler source
// together with the log lines it should print; the check mode finds where the two sounds begin and
// measures both tones in each. The halves are bound by shared values: the names "tones" and
// "LowCut", the half-second sound, and the 700 ms sleep that keeps the two sounds apart in the
// mix. A change to one of them has to be carried through.
bool WriteFilterGameFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Half a second of 440 Hz and 10 kHz at 8000 each, stereo 16-bit at 44100.
std::string FilterGameTones() {
    soundtools::SWavSpec spec;
    // 22050 frames at 44100 Hz are the half second. The two tones add up to a peak of at most
    // 16000, inside the 16-bit range, so no clipping adds other frequencies.
    spec.pcm = soundtools::MakeTonesPcm({440.0, 10000.0}, 8000.0, 22050, 44100, 2, 16);
    const auto wav = soundtools::MakeWav(spec);
    qpktools::CQPKWriter archive;
    archive.Add("tones", std::string(wav.begin(), wav.end()));
    return archive.Build();
}

std::string FilterGameEX() {
    using extools::SEXColumn;
    using extools::SEXNode;
    using extools::SEXValue;
    const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
    extools::CEXBinaryWriter ex;
    std::vector<std::vector<SEXValue>> groups;
    for (int g = 0; g < 3; ++g) groups.push_back({SEXValue::Int(g), SEXValue::Float(1.0f), SEXValue::Int(-1)});
    ex.Add(cp("Ｅ＿声音グループ设置"), SEXValue::Table({SEXColumn::Key(1, "id"), SEXColumn::Plain(2, cp("默认音量大小")),
                                                       SEXColumn::Plain(1, cp("対応语音グループ编号"))},
                                                      std::move(groups)));
    ex.Add(cp("Ｅ＿声音＿内部音量大小＿效果音"), SEXValue::Float(1.0f));
    // Filled from the inside out, because a node is moved into its parent: lowPass into chain as
    // "lp", chain into chains as "LowCut", the name the script gives to Prepare.
    SEXNode lowPass;
    lowPass.AddValue(cp("种类"), SEXValue::String(cp("ローパスフィルタ")));
    // The cutoff lies between the tones. For a second-order low-pass of this Q the gain is
    // 1/sqrt(1 + 0.44^4), about 0.98, at 440 Hz and about 0.01 at 10 kHz, which fits the check's
    // limits of 10% and 2%.
    lowPass.AddValue("freq", SEXValue::Float(1000.0f));
    lowPass.AddValue("qFactor", SEXValue::Float(0.7071f));
    SEXNode chain;
    chain.Add("lp", std::move(lowPass));
    SEXNode chains;
    chains.Add("LowCut", std::move(chain));
    ex.Add(cp("Ｅ＿语音加工"), SEXValue::Tree(std::move(chains)));
    return ex.Build();
}

std::string FilterGameSource() {
    auto push = [](int v) { return "    Push " + std::to_string(v) + "\n"; };
    auto text = [](const std::string& s) { return "    NewString \"" + s + "\"\n"; };
    // The format string has to be on the stack before the call leaves its result, since
    // StringModulus joins the two; a result of 1 gives for example "e2e filter: plain playing: 1",
    // a line of the expected log.
    auto logged = [&](const std::string& label, const std::string& call) {
        return text("e2e filter: " + label + ": %d") + call + "    StringModulus 2\n    CallFunc say\n";
    };
    auto prepare = [&](int channel, const std::string& filter) {
        return push(channel) + text("tones") + text(filter) + push(0) + "    CallHll MurrinSoundEngine.Prepare, 0\n";
    };
    auto play = [&](int channel) { return push(channel) + "    CallHll MurrinSoundEngine.Play, 0\n"; };
    // 200 ms longer than the sound, so the first has ended before the second starts.
    const std::string sleep = push(700) + "    CallHll system.Sleep, 0\n";
    std::string source = "library system\n";
    // The Unused functions hold places, so that Exit, Sleep and Error stand at indexes 4, 21 and
    // 24 of the library; dropping one would shift those after it.
    for (int i = 0; i < 25; ++i) {
        if (i == 4) source += "    function void Exit(int code)\n";
        else if (i == 21) source += "    function void Sleep(int ms)\n";
        else if (i == 24) source += "    function string Error(string text)\n";
        else source += "    function void Unused" + std::to_string(i) + "()\n";
    }
    source += "end\nlibrary MurrinSoundEngine\n";
    for (int i = 0; i < 12; ++i) {
        if (i == 9) source += "    function bool Prepare(int ch, string name, string filter, bool streaming)\n";
        else if (i == 11) source += "    function bool Play(int ch)\n";
        else source += "    function void Unused" + std::to_string(i) + "()\n";
    }
    source += "end\n\nfunction int main()\n";
    source += logged("plain prepared", prepare(1, "")) + logged("plain playing", play(1)) + sleep;
    source += logged("lowcut prepared", prepare(2, "LowCut")) + logged("lowcut playing", play(2)) + sleep;
    source += "    Push 0\n    CallHll system.Exit, 0\n    Push 0\n    Return\nend\n\n";
    source += "function void say(string text)\n    PushLocalPage\n    Push 0\n    Ref 1\n    Duplicate 1\n"
              "    PageInc\n    CallHll system.Error, 0\n    PageDec\n    Return\nend\n";
    return source;
}

// The first frame from `from` on whose left sample is clearly sound.
size_t FilterGameOnset(const testaudio::SWavPcm& wav, size_t from) {
    while (from < wav.samples.size() / 2 && std::abs(wav.samples[2 * from]) < 1000) ++from;
    // With no sample that loud the result is the frame count or more, which the caller's length
    // test turns down.
    return from;
}

double FilterGameTone(const testaudio::SWavPcm& wav, size_t onset, double hz) {
    // 0.1 s to 0.4 s into the sound: past the filter's settling, before its end.
    const auto samples = testaudio::ChannelOf(wav.samples, 2, 0, onset + 4410, 13230);
    // Goertzel's method, a recurrence that picks out one frequency. The 13230 samples span 0.3 s,
    // exactly 132 periods of 440 Hz and 3000 of 10 kHz, so neither tone leaks into the other's
    // result.
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 44100.0);
    double s1 = 0.0, s2 = 0.0;
    for (double x : samples) {
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // A sine of amplitude A leaves a magnitude of A * N / 2, so the factor 2 / N gives A back.
    // Rounding can push the squared magnitude slightly below zero, hence the max before the root.
    return 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / static_cast<double>(samples.size());
}

int CheckFilterGameWav(const std::string& path) {
    testaudio::SWavPcm wav;
    if (!testaudio::ReadWavFile(path, wav) || wav.channels != 2 || wav.samplesPerSec != 44100) {
        std::fprintf(stderr, "no 16-bit stereo 44100 Hz WAV at %s\n", path.c_str());
        return 1;
    }
    const size_t frames = wav.samples.size() / 2;
    const size_t plain = FilterGameOnset(wav, 0);
    // The plain sound lasts half a second; the filtered one starts after it.
    const size_t filtered = FilterGameOnset(wav, plain + 24255);
    if (filtered + 22050 > frames) {
        std::fprintf(stderr, "sounds at frames %zu and %zu of %zu\n", plain, filtered, frames);
        return 1;
    }
    const double plainLow = FilterGameTone(wav, plain, 440.0), plainHigh = FilterGameTone(wav, plain, 10000.0);
    const double cutLow = FilterGameTone(wav, filtered, 440.0), cutHigh = FilterGameTone(wav, filtered, 10000.0);
    std::printf("plain at %zu: 440 Hz %.0f, 10 kHz %.0f; LowCut at %zu: 440 Hz %.0f, 10 kHz %.0f\n", plain, plainLow,
                plainHigh, filtered, cutLow, cutHigh);
    // Measured against the plain low tone, so the mix's volume matters only for the floor of 2000.
    // With 6000 there, the plain high tone and the filtered low one may be 600 off, and the
    // filtered high one must stay under 120.
    const bool ok = plainLow > 2000.0 && std::abs(plainHigh - plainLow) < plainLow * 0.1 &&
                    std::abs(cutLow - plainLow) < plainLow * 0.1 && cutHigh < plainLow * 0.02;
    return ok ? 0 : 1;
}

}  // namespace filtergamefiles

int main(int argc, char** argv) {
    using namespace filtergamefiles;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "check" && argc == 3) return CheckFilterGameWav(argv[2]);
    if (mode != "write" || argc != 5) {
        std::fprintf(stderr,
                     "usage: e2e_filter_game_files write GAME_FOLDER SOURCE_OUT EXPECTED_OUT\n"
                     "       e2e_filter_game_files check WAV\n");
        return 2;
    }
    const std::filesystem::path game = argv[2];
    const std::string expected = "e2e filter: plain prepared: 1\ne2e filter: plain playing: 1\n"
                                 "e2e filter: lowcut prepared: 1\ne2e filter: lowcut playing: 1\n";
    const bool written = WriteFilterGameFile(game / "codeSound.qpk", FilterGameTones()) &&
                         WriteFilterGameFile(game / "codeEX.ex", FilterGameEX()) &&
                         WriteFilterGameFile(argv[3], FilterGameSource()) && WriteFilterGameFile(argv[4], expected);
    return written ? 0 : 1;
}
