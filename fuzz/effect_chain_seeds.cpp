// Writes the seed corpus of the effect chain fuzz target: a chain "C" of
// every effect kind, and the reverbs and pitch effects with sub-chains.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/text/codepage.h"

// Turns a table of effect settings into EX texts and writes them as seeds. Each entry becomes a
// small text of its own with a single effect under "C", and its lines are also gathered into one
// long chain that is written last, after the loop. The texts stay UTF-8 while they are put
// together and are converted only as they are written. The exit code is 2 without a folder, 1 when
// a write fails and 0 otherwise.
int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    // Each entry is a seed name and the effect's lines, which start at two stars because they go
    // beneath a "* e" line. A sub-chain puts its effects at three stars and their values at four.
    // Every text must end in a newline, since the next effect's line is appended straight after
    // it.
    const std::vector<std::pair<std::string, std::string>> effects = {
        {"lowpass", "** 种类 = \"ローパスフィルタ\"\n** freq = 1000.0\n** qFactor = 0.7\n"},
        {"highpass", "** 种类 = \"ハイパスフィルタ\"\n** freq = 200.0\n** qFactor = 0.7\n"},
        {"bandpass", "** 种类 = \"バンドパスフィルタ\"\n** freq = 1000.0\n** bandwidth = 1.0\n"},
        {"equalizer", "** 种类 = \"イコライザ\"\n** freq = 1000.0\n** qFactor = 1.0\n** ratio = 2.0\n"},
        {"allpass", "** 种类 = \"オールパスフィルタ\"\n** delayTime = 30\n** a = 0.9\n"},
        {"comb", "** 种类 = \"コムフィルタ\"\n** delayTime = 20\n** feedbackRatio = 0.8\n"},
        {"multicomb", "** 种类 = \"マルチコムフィルタ\"\n** tapL = [29, 37]\n** tapR = [31]\n** feedbackRatio = 0.7\n"},
        {"multitap", "** 种类 = \"マルチタップディレイ\"\n** tapL = [10, 20]\n** tapR = [15]\n** delaySignalRatio = 0.5\n"},
        {"reverb",
         "** 种类 = \"リバーブ\"\n** preDelay = 10\n** reverbSignalRatio = 0.4\n** reverb\n*** c\n"
         "**** 种类 = \"コムフィルタ\"\n**** delayTime = 25\n**** feedbackRatio = 0.6\n** earlyReflection\n*** t\n"
         "**** 种类 = \"マルチタップディレイ\"\n**** tapL = [5, 9]\n"},
        {"reverb_light",
         "** 种类 = \"リバーブ（軽量）\"\n** reverbSignalRatio = 0.3\n** reverb\n*** a\n"
         "**** 种类 = \"オールパスフィルタ\"\n**** delayTime = 7\n**** a = 0.5\n"},
        {"gain", "** 种类 = \"ゲイン\"\n** ratio = 0.5\n"},
        {"limit", "** 种类 = \"リミット\"\n** ratio = 0.5\n** returnTime = 10\n"},
        {"clip", "** 种类 = \"クリップ\"\n** ratio = 0.5\n"},
        {"pitchshift", "** 种类 = \"ピッチシフト\"\n** stretch = 1.5\n"},
        {"pitch",
         "** 种类 = \"ピッチ\"\n** ratio = 0.5\n** pitchShift\n*** s\n**** 种类 = \"ピッチシフト\"\n"
         "**** stretch = 0.7\n** clip\n*** c\n**** 种类 = \"クリップ\"\n**** ratio = 0.9\n"},
        {"pitchdual",
         "** 种类 = \"ピッチデュアル\"\n** ratio = 0.5\n** ratio1 = 0.5\n** ratio2 = 0.5\n** pitch1\n*** p\n"
         "**** 种类 = \"ピッチ\"\n** pitch2\n*** p\n**** 种类 = \"ピッチ\"\n"},
        {"speed", "** 种类 = \"スピード\"\n** ratio = 1.5\n"},
        {"timestretch", "** 种类 = \"タイムストレッチ\"\n** ratio = 1.5\n"},
    };
    bool ok = true;
    std::string all = "C\n";
    int n = 0;
    for (const auto& [name, lines] : effects) {
        const std::string one = "C\n* e\n" + lines;
        // The kind names as the runtime reads them, in its code page.
        ok = ok && fuzzsupport::WriteSeed(argv[1], name, platform::text::Utf8ToCodePageLossy(one));
        // The number keeps the effects' names apart within the one tree: lowpass becomes "e0" and
        // timestretch, the last, "e17".
        all += "* e" + std::to_string(n++) + "\n" + lines;
    }
    // After a failed write, && skips this one too.
    ok = ok && fuzzsupport::WriteSeed(argv[1], "every_kind", platform::text::Utf8ToCodePageLossy(all));
    return ok ? 0 : 1;
}
