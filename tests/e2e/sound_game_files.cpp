// The sound engine's end-to-end game: writes the game folder's sound archive
// (a 1000 Hz tone for music, a short click) with its timemap table, the
// main EX file with the volume groups, the game's source text that calls
// every MurrinSoundEngine function and logs each answer, and the lines the
// log must hold; afterwards checks the mix written to the WAV: the tone at
// full level, then a fade heard as a falling level, then silence.
//
//   e2e_sound_game_files write GAME_FOLDER SOURCE_OUT EXPECTED_OUT
//   e2e_sound_game_files check WAV
#include <bit>
#include <cmath>
#include <cstdlib>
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

namespace soundgamefiles {

// Both the write run and the later check run use this value and the peak below, so the tone that
// is generated and the tone that is measured change together.
constexpr double kToneHz = 1000.0;
constexpr double kTonePeak = 16000.0;

std::string SoundGameBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Parent folders are made first because opening an output stream does not create them. Binary mode
// keeps the bytes as given, with no newline translation, which matters for the archive and the EX
// file. A folder that cannot be made throws, while a failed open or write returns false.
bool WriteSoundGameFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string SoundGameWav(double hz, double peak, uint32_t ms) {
    soundtools::SWavSpec spec;
    // The length is passed in frames, 44.1 to a millisecond. Multiplying before dividing keeps it
    // exact in integers: 3000 ms gives 132300 frames and 100 ms gives 4410, the same numbers the
    // timemap holds as the ends of the two sounds.
    spec.pcm = soundtools::MakeTonePcm(hz, peak, ms * 441 / 10, 44100, 2, 16);
    return SoundGameBytes(soundtools::MakeWav(spec));
}

// With toneCut, the music is stored last and the file ends halfway through
// it, as a copy cut short leaves it: the sound information before it reads.
std::string SoundGameArchive(bool toneCut = false) {
    using extools::SEXColumn;
    using extools::SEXValue;
    extools::CEXBinaryWriter timemap;
    // Each row gives a sound's name, group, start and end, with the positions in frames. "Tone" is
    // spelled here with a capital while the archive entry is "tone", so the script's lookups of
    // "TONE", "tone" and "Tone" need names matched without regard to case.
    timemap.Add("SoundInfo",
                SEXValue::Table({SEXColumn::Plain(3, "name"), SEXColumn::Plain(1, "group"), SEXColumn::Plain(1, "start"),
                                 SEXColumn::Plain(1, "end")},
                                {{SEXValue::String("Tone"), SEXValue::Int(1), SEXValue::Int(0), SEXValue::Int(132300)},
                                 {SEXValue::String("click"), SEXValue::Int(2), SEXValue::Int(0), SEXValue::Int(4410)}}));
    qpktools::CQPKWriter archive;
    const std::string tone = SoundGameWav(kToneHz, kTonePeak, 3000);
    if (!toneCut) archive.Add("tone", tone);
    archive.Add("click", SoundGameWav(2000.0, 4000.0, 100));
    archive.Add("timemap_game", timemap.Build());
    if (!toneCut) return archive.Build();
    archive.Add("tone", tone);
    const std::string whole = archive.Build();
    // The cut is counted back from the end of the archive, so it lands in the tone's data because
    // the tone was added last. The click and the timemap, added before it, keep all their bytes.
    return whole.substr(0, whole.size() - tone.size() / 2);
}

// Groups 0..5 at full default volume; music and effects at full inner volume.
std::string SoundGameEX() {
    using extools::SEXColumn;
    using extools::SEXValue;
    // The literals in this source are UTF-8, while the EX file stores its table and column names
    // in the code page, so each name is converted before it is added.
    const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
    std::vector<std::vector<SEXValue>> rows;
    // The ids run from 0 to 5, so the script expects a group count of 6 and uses group 6 as the
    // first number that must be refused. Changing the loop limit means changing those expected
    // answers too.
    for (int g = 0; g < 6; ++g) rows.push_back({SEXValue::Int(g), SEXValue::Float(1.0f), SEXValue::Int(-1)});
    extools::CEXBinaryWriter ex;
    ex.Add(cp("Ｅ＿声音グループ设置"),
           SEXValue::Table({SEXColumn::Key(1, "id"), SEXColumn::Plain(2, cp("默认音量大小")),
                            SEXColumn::Plain(1, cp("対応语音グループ编号"))},
                           std::move(rows)));
    ex.Add(cp("Ｅ＿声音＿内部音量大小＿ＢＧＭ"), SEXValue::Float(1.0f));
    ex.Add(cp("Ｅ＿声音＿内部音量大小＿效果音"), SEXValue::Float(1.0f));
    return ex.Build();
}

// ---- the script

std::string I(int32_t v) { return "    Push " + std::to_string(v) + "\n"; }
std::string B(bool v) { return I(v ? 1 : 0); }
// A float goes on the script's stack as its bit pattern, pushed like an integer: 0.5f becomes Push
// 1056964608. Converting the value instead would push 0.
std::string F(float v) { return I(std::bit_cast<int32_t>(v)); }
// The text is put between the quotes without escaping, so callers must pass strings that hold no
// quotes or line breaks.
std::string S(const std::string& text) { return "    NewString \"" + text + "\"\n"; }
// Pushes a page and a slot, the pair that names a variable. Left as it is, the pair serves as the
// argument for a "ref int" or "ref bool" parameter; followed by Ref 1 it reads the variable's
// value.
std::string Global(int32_t slot) { return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }
// A "ref string" argument is passed as the string held in the slot, not as the page and slot pair,
// hence the extra Ref 1.
std::string RefString(int32_t slot) { return Global(slot) + "    Ref 1\n"; }

// Global slots: 0 an int, 1 a bool, 2 a string.
constexpr int32_t kIntSlot = 0;
constexpr int32_t kBoolSlot = 1;
constexpr int32_t kStringSlot = 2;

// The position in this table is the number that SoundGameSteps passes to Call, and Source declares
// the library in the same order. Inserting or moving an entry shifts every number after it. The
// constructor cuts each text at its first space and first parenthesis, so the form "type Name("
// must be kept.
const char* const kSoundGameFunctions[39] = {
    "void SetBackgroundSound(bool on)",
    "int GetFreeSetNumber(int from, int to)",
    "bool ExistsSet(int setNumber)",
    "bool ConfigureSet(int setNumber, int interval, bool overlap)",
    "bool PlayMulti(int setNumber, string name, string filter)",
    "bool ClearSet(int setNumber)",
    "bool IsSetPlaying(int setNumber)",
    "int GetFreeChannelNumber(int from, int to)",
    "bool ExistsChannel(int ch)",
    "bool Prepare(int ch, string name, string filter, bool streaming)",
    "bool ReleaseChannel(int ch)",
    "bool Play(int ch)",
    "bool Stop(int ch)",
    "bool IsPlaying(int ch)",
    "bool SetLoop(int ch, int count)",
    "int GetLoopCount(int ch)",
    "bool Pause(int ch)",
    "bool Resume(int ch)",
    "bool IsPaused(int ch)",
    "bool Fade(int ch, int time, float volume, bool stop, int curve)",
    "bool StopFade(int ch)",
    "bool IsFading(int ch)",
    "bool Seek(int ch, int ms)",
    "int GetPosition(int ch)",
    "int GetLength(int ch)",
    "int GetGroup(int ch)",
    "bool ExistsSound(string name)",
    "int GetSoundLength(string name)",
    "int GetSoundGroup(string name)",
    "float GetGroupFactor(int grp)",
    "int MulDiv1000(int a, int b)",
    "int GetGroupCount()",
    "bool GetGroupName(int grp, ref string out)",
    "bool GetGroupVolume(int grp, ref int out)",
    "bool GetDefaultGroupVolume(int grp, ref int out)",
    "bool GetGroupMute(int grp, ref bool out)",
    "bool SetGroupName(int grp, string name)",
    "bool SetGroupVolume(int grp, int volume)",
    "bool SetGroupMute(int grp, bool mute)",
};

// Builds the script and its expected log side by side: each logged step adds code to m_body and
// one line to m_expected. The running step number goes into both, so two calls to the same
// function still give different lines, and a missing or swapped line shows up in a comparison.
class CSoundGameScript {
public:
    CSoundGameScript() {
        for (int i = 0; i < 39; ++i) {
            const std::string text = kSoundGameFunctions[i];
            const size_t space = text.find(' ');
            // For "int GetGroupCount()" the space is at 3 and the parenthesis at 17, so 13
            // characters are taken from position 4: "GetGroupCount".
            m_names[i] = text.substr(space + 1, text.find('(') - space - 1);
            m_returns[i] = text.substr(0, space);
        }
    }

    // Calls function n and logs its answer, which must read as expected.
    void Call(int n, const std::string& args, const std::string& expected) {
        const std::string label = "e2e sound: " + std::to_string(m_step++) + " " + m_names[n];
        const std::string& type = m_returns[n];
        // A void function leaves no answer to format, so a fixed line ending in "done" is pushed
        // after the call and the expected argument is not used.
        if (type == "void") {
            m_body += args + "    CallHll MurrinSoundEngine." + m_names[n] + ", 0\n";
            Say(S(label + ": done"), label + ": done");
            return;
        }
        // The format string is pushed before the arguments, so that after the call the answer lies
        // on top of it, ready for StringModulus. Bools are formatted as integers and read 0 or 1;
        // floats print six decimals, which is why the steps expect text such as "0.500000".
        m_body += S(label + (type == "float" ? ": %f" : ": %d"));
        m_body += args + "    CallHll MurrinSoundEngine." + m_names[n] + ", 0\n";
        // The operand tells StringModulus the type of the value: 2 for int and bool, 3 for float,
        // and 4 for the string in Show. It must fit the format in the pushed text.
        m_body += std::string("    StringModulus ") + (type == "float" ? "3" : "2") + "\n";
        // Nothing is pushed here, since the formatted line is already on the stack for say to
        // take.
        Say("", label + ": " + expected);
    }
    // Logs a global: kIntSlot and kBoolSlot as numbers, kStringSlot as text.
    void Show(int32_t slot, const std::string& expected) {
        const std::string label = "e2e sound: " + std::to_string(m_step++) + " global " + std::to_string(slot);
        m_body += S(label + (slot == kStringSlot ? ": [%s]" : ": %d"));
        m_body += Global(slot) + "    Ref 1\n";
        m_body += std::string("    StringModulus ") + (slot == kStringSlot ? "4" : "2") + "\n";
        Say("", label + ": " + (slot == kStringSlot ? "[" + expected + "]" : expected));
    }
    void Set(int32_t slot, int32_t value) {
        m_body += Global(slot) + I(value) + "    Assign 1\n    Pop\n";
    }
    void SetString(int32_t slot, const std::string& text) {
        m_body += Global(slot) + S(text) + "    Assign 1\n    Pop\n";
    }
    // Waits on the runtime's clock, which also moves the written mix on.
    void Sleep(int32_t ms) { m_body += I(ms) + "    CallHll system.Sleep, 0\n"; }

    // Puts the whole program together around m_body. The globals must be declared in the order
    // int, bool, string, as kIntSlot, kBoolSlot and kStringSlot address them by position.
    std::string Source() const {
        std::string source = "global int i0\nglobal bool b0\nglobal string s0\n\nlibrary system\n";
        // The system library is declared by position: Exit is entry 4, Sleep 21 and Error 24. The
        // Unused entries fill the places between, so removing one would move the functions after
        // it.
        for (int i = 0; i < 25; ++i) {
            static const char* const known[] = {
                "bool ResumeSave(string tag, string name, ref int result)", "void ResumeLoad(string tag, string name)",
            };
            if (i < 2)
                source += std::string("    function ") + known[i] + "\n";
            else if (i == 4)
                source += "    function void Exit(int code)\n";
            else if (i == 21)
                source += "    function void Sleep(int ms)\n";
            else if (i == 24)
                source += "    function string Error(string text)\n";
            else
                source += "    function void Unused" + std::to_string(i) + "()\n";
        }
        source += "end\nlibrary MurrinSoundEngine\n";
        for (const char* f : kSoundGameFunctions) source += std::string("    function ") + f + "\n";
        source += "end\n\nfunction int main()\n" + m_body + "    Push 0\n    CallHll system.Exit, 0\n    Push 0\n    Return\nend\n\n";
        // The function say logs its argument through system.Error. The string is duplicated and
        // its count raised before the call, so the argument stays valid for its owner, and the
        // closing PageDec drops the string that Error returns.
        source += "function void say(string text)\n    PushLocalPage\n    Push 0\n    Ref 1\n    Duplicate 1\n"
                  "    PageInc\n    CallHll system.Error, 0\n    PageDec\n    Return\nend\n";
        return source;
    }
    const std::vector<std::string>& Expected() const { return m_expected; }

private:
    // The code and the expected line are added in one place, which keeps the two lists in the same
    // order.
    void Say(const std::string& push, const std::string& line) {
        m_body += push + "    CallFunc say\n";
        m_expected.push_back(line);
    }

    std::string m_names[39];
    std::string m_returns[39];
    std::string m_body;
    std::vector<std::string> m_expected;
    int m_step = 0;
};

// Every function at least once. The music plays a second at full level, then
// fades out over a second and stops; everything else comes after the fade.
CSoundGameScript SoundGameSteps() {
    CSoundGameScript s;
    s.SetString(kStringSlot, "<unset>");
    // The music is prepared as a streaming sound on channel 1. Its play, the sleeps and the fade
    // set the times that CheckSoundGameWav measures, so changing a sleep here means moving the
    // windows there.
    s.Call(9, I(1) + S("tone") + S("") + B(true), "1");
    s.Call(25, I(1), "1");
    s.Call(11, I(1), "1");
    s.Call(24, I(1), "3000");
    s.Sleep(1000);
    s.Call(19, I(1) + I(1000) + F(0.0f) + B(true) + I(0), "1");
    s.Call(21, I(1), "1");
    // The extra 300 ms let the one-second fade end before the next steps ask whether it did. They
    // also keep the next sound, the click, about 2.3 s after the music's start, behind the silent
    // window that the check reads up to 2.25 s.
    s.Sleep(1300);
    s.Call(21, I(1), "0");
    s.Call(13, I(1), "0");
    // Channels by number.
    s.Call(8, I(2), "0");
    // Channel 1 is still held by the stopped music, so 2 is the first free number. A range given
    // backwards, as in the next step, answers 0.
    s.Call(7, I(1) + I(4), "2");
    s.Call(7, I(4) + I(1), "0");
    s.Call(9, I(2) + S("click") + S("") + B(false), "1");
    s.Call(8, I(2), "1");
    s.Call(25, I(2), "2");
    // Channel 3 has not been prepared, yet its loop count can be set and read back.
    s.Call(14, I(3) + I(2), "1");
    s.Call(15, I(3), "2");
    s.Call(11, I(2), "1");
    s.Call(22, I(2) + I(50), "1");
    s.Call(23, I(1), "0");
    // Pausing is for streaming channels; a static one refuses.
    s.Call(16, I(2), "0");
    s.Call(9, I(4) + S("tone") + S("") + B(true), "1");
    s.Call(11, I(4), "1");
    s.Call(16, I(4), "1");
    s.Call(18, I(4), "1");
    s.Call(17, I(4), "1");
    s.Call(18, I(4), "0");
    s.Call(12, I(4), "1");
    // A fade of no length is accepted, and stopping the fade on that channel still answers 1.
    // Channel 9 was never prepared, so the same call there answers 0.
    s.Call(19, I(2) + I(0) + F(0.5f) + B(false) + I(0), "1");
    s.Call(20, I(2), "1");
    s.Call(20, I(9), "0");
    s.Call(12, I(2), "1");
    s.Call(10, I(2), "1");
    s.Call(10, I(2), "0");
    // Sounds by name: names without an entry count as effects.
    s.Call(26, S("TONE"), "1");
    s.Call(26, S("nothing"), "0");
    s.Call(27, S("tone"), "3000");
    s.Call(28, S("Tone"), "1");
    s.Call(28, S("nothing"), "2");
    // Multi-channel sets.
    s.Call(2, I(1), "0");
    s.Call(1, I(1) + I(5), "1");
    s.Call(3, I(1) + I(500) + B(false), "1");
    s.Call(2, I(1), "1");
    // Sets 2 and 3 belong to the parts engine's flat and part sounds.
    s.Call(1, I(1) + I(5), "4");
    s.Call(1, I(5) + I(1), "0");
    s.Call(4, I(1) + S("click") + S(""), "1");
    // This play follows the first at once, within the set's interval of 500 and with overlap off,
    // so it is refused.
    s.Call(4, I(1) + S("click") + S(""), "0");
    s.Call(6, I(1), "1");
    s.Call(5, I(1), "1");
    s.Call(6, I(1), "0");
    s.Call(5, I(6), "0");
    // Groups and settings.
    s.Call(31, "", "6");
    s.Call(29, I(1), "1.000000");
    s.Call(37, I(1) + I(50), "1");
    s.Call(29, I(1), "0.500000");
    // The value -7 is not a volume the calls would answer, so the Show steps tell a written result
    // from an untouched one: 50 after the call for group 1, still -7 after the refused call for
    // group 64.
    s.Set(kIntSlot, -7);
    s.Call(33, I(1) + Global(kIntSlot), "1");
    s.Show(kIntSlot, "50");
    s.Set(kIntSlot, -7);
    s.Call(33, I(64) + Global(kIntSlot), "0");
    s.Show(kIntSlot, "-7");
    s.Call(33, I(6) + Global(kIntSlot), "0");
    s.Call(37, I(6) + I(10), "0");
    s.Call(34, I(2) + Global(kIntSlot), "1");
    s.Show(kIntSlot, "100");
    // A volume above the range is accepted but limited: 250 is set and 100 is read back.
    s.Call(37, I(2) + I(250), "1");
    s.Call(33, I(2) + Global(kIntSlot), "1");
    s.Show(kIntSlot, "100");
    // A group without a name answers 0; once SetGroupName has run, the same call answers 1 and
    // fills in the string.
    s.Call(32, I(0) + RefString(kStringSlot), "0");
    s.Call(36, I(0) + S("master"), "1");
    s.Call(32, I(0) + RefString(kStringSlot), "1");
    s.Show(kStringSlot, "master");
    s.Call(35, I(1) + Global(kBoolSlot), "1");
    s.Show(kBoolSlot, "0");
    s.Call(38, I(1) + B(true), "1");
    s.Call(35, I(1) + Global(kBoolSlot), "1");
    s.Show(kBoolSlot, "1");
    // Muting brings the factor to 0 although the group's volume was set to 50 before.
    s.Call(29, I(1), "0.000000");
    // The product is divided by 1000 and rounded towards zero: 3 * -500 is -1500, which gives -1
    // and not -2. In the next step 2000000 * 3000 is 6000000000, too large for 32 bits, so the
    // product needs a wider type to give 6000000.
    s.Call(30, I(3) + I(-500), "-1");
    s.Call(30, I(2000000) + I(3000), "6000000");
    s.Call(0, B(true), "");
    s.Call(0, B(false), "");
    s.Call(29, I(0), "1.000000");
    // Moves the written mix on once more. The sleeps then add up to 2.6 s, enough for the 2.5 s
    // after the music's start that the check asks for.
    s.Sleep(300);
    return s;
}

// ---- the check of the written mix

double SoundGameLevel(const testaudio::SWavPcm& wav, double fromS, double toS) {
    // Turns the times into frames and measures the left channel alone. The caller has to make sure
    // that the range lies within the recording.
    const auto first = static_cast<size_t>(fromS * wav.samplesPerSec);
    const auto count = static_cast<size_t>((toS - fromS) * wav.samplesPerSec);
    return testaudio::SineAmplitude(testaudio::ChannelOf(wav.samples, wav.channels, 0, first, count));
}

int CheckSoundGameWav(const std::string& path) {
    testaudio::SWavPcm wav;
    if (!testaudio::ReadWavFile(path, wav) || wav.channels != 2 || wav.samplesPerSec != 44100) {
        std::fprintf(stderr, "no 16-bit stereo 44100 Hz WAV at %s\n", path.c_str());
        return 1;
    }
    const double seconds = double(wav.samples.size()) / 2 / 44100;
    // The runtime's real clock: times count from the music's first sample.
    size_t onsetFrame = 0;
    while (onsetFrame < wav.samples.size() / 2 && std::abs(wav.samples[2 * onsetFrame]) < 1000) ++onsetFrame;
    const double t0 = double(onsetFrame) / 44100;
    if (seconds < t0 + 2.5) {
        std::fprintf(stderr, "the music starts at %.3f s of %.3f s\n", t0, seconds);
        return 1;
    }
    const auto full = testaudio::ChannelOf(wav.samples, 2, 0, onsetFrame + 13230, 26460);  // 0.3 s .. 0.9 s in
    const double hz = testaudio::DominantFrequency(full, 44100, 500, 1500, 5);
    const double level = SoundGameLevel(wav, t0 + 0.3, t0 + 0.9);
    const double early = SoundGameLevel(wav, t0 + 1.2, t0 + 1.3) / level;  // a quarter into the fade: 0.75
    const double late = SoundGameLevel(wav, t0 + 1.7, t0 + 1.8) / level;   // three quarters in: 0.25
    // The fade should end 2 s after the onset. The window opens 50 ms later, to allow for a late
    // start of the fade, and closes before the click plays.
    const double after = SoundGameLevel(wav, t0 + 2.05, t0 + 2.25) / level;
    std::printf("music from %.3f s: %.1f Hz at %.0f; fade %.3f then %.3f; after %.4f\n", t0, hz, level, early, late,
                after);
    // The level may be off by 5 percent, so it must lie between 15200 and 16800. The fade values
    // are shares of that measured level and may each be off by 0.1.
    bool ok = std::abs(hz - kToneHz) <= 5 && std::abs(level - kTonePeak) < kTonePeak * 0.05;
    ok = ok && early > 0.65 && early < 0.85 && late > 0.15 && late < 0.35 && after < 0.01;
    return ok ? 0 : 1;
}

// A debug sound folder of count loose Oggs: of two links whose residues
// classify through a book of 65,536 entries (a decoder set up for one takes
// tens of milliseconds), or an encoder's tenth of a second beside them.
int WriteDebugOggs(const std::filesystem::path& folder, int count, const std::string& kind) {
    // All files get the same bytes, built once. An unknown kind returns 2 before the folder is
    // made, and a failed write returns 1.
    std::vector<uint8_t> ogg;
    if (kind == "residue") {
        const soundtools::SVorbisBook small;
        const soundtools::SVorbisBook group{16, 65536, true, 0};
        ogg = soundtools::MakeOggOfBooks({small, group}, 2, 8, {4, 2, 1});
    } else if (kind == "small") {
        ogg = soundtools::MakeOgg(std::vector<int16_t>(size_t{4410} * 2, 1000), 2, 44100, 0.4f);
    } else {
        return 2;
    }
    std::filesystem::create_directories(folder);
    const std::string bytes(ogg.begin(), ogg.end());
    // Counting from 10000 gives names of equal length: a count of 3 writes se10000.ogg to
    // se10002.ogg.
    for (int i = 0; i < count; ++i)
        if (!WriteSoundGameFile(folder / ("se" + std::to_string(10000 + i) + ".ogg"), bytes)) return 1;
    return 0;
}

}  // namespace soundgamefiles

int main(int argc, char** argv) {
    using namespace soundgamefiles;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "check" && argc == 3) return CheckSoundGameWav(argv[2]);
    if (mode == "debug-oggs" && argc == 5) return WriteDebugOggs(argv[2], std::atoi(argv[3]), argv[4]);
    if ((mode != "write" && mode != "write-cut") || argc != 5) {
        std::fprintf(stderr,
                     "usage: e2e_sound_game_files write|write-cut GAME_FOLDER SOURCE_OUT EXPECTED_OUT\n"
                     "       e2e_sound_game_files check WAV\n"
                     "       e2e_sound_game_files debug-oggs FOLDER COUNT residue|small\n"
                     "write-cut: the music in the archive is cut short\n");
        return 2;
    }
    const std::filesystem::path game = argv[2];
    const CSoundGameScript script = SoundGameSteps();
    std::string expected;
    for (const std::string& line : script.Expected()) expected += line + "\n";
    // Both write modes give the same source and the same expected lines; only the archive differs.
    // The chain stops at the first file that fails, and the exit code is then 1.
    const bool written = WriteSoundGameFile(game / "codeSound.qpk", SoundGameArchive(mode == "write-cut")) &&
                         WriteSoundGameFile(game / "codeEX.ex", SoundGameEX()) &&
                         WriteSoundGameFile(argv[3], script.Source()) && WriteSoundGameFile(argv[4], expected);
    return written ? 0 : 1;
}
