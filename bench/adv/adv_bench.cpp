// The scenario engine's hot paths, each beside the reference it is judged
// against in the same run:
//   - tokenising and building 1 MB of scenario text (goal: at least 50 MB/s),
//     beside memchr over the same bytes;
//   - reading a compiled image of 10,000 statements (goal: at most twice the
//     reference), beside inflating the same body and reading the same lists
//     with the foundation's padded-list reader;
//   - the debug-folder search, which reads and cuts every file of the first
//     debug folder until one defines the function: 200 files of 20 KB, the
//     function in the last one (goal: at most 50 ms);
//   - a header of n and of 2n opening brackets, parsed side by side: the
//     ratio of their times (goal: at most 2.5);
//   - the log viewer's redraw, scrolled to the right end of lines of n and
//     of 2n double-byte characters, side by side: the ratio of their times
//     (goal: at most 1.5, a redraw costing what the window shows);
//   - the log viewer's text after t and 2t minutes of play, a script adding
//     a text of 1,024 line feeds at each frame of 60 a second: the heap it
//     keeps (goal: the same at t and 2t, held by the text's bound);
//   - breaks in a back log loaded with an entry of n and of 2n blank lines,
//     side by side: the ratio of their times (goal: at most 1.5);
//   - a back log as a game plays, n and 2n messages added: the time of an
//     add and what is held (goal: the same at n and 2n, held by the 1,000
//     entries the log keeps); a page of its view read at n and 2n entries
//     (goal: the same), a full log saved and loaded (goal: linear), and a
//     log at its load charge saved and loaded (goal: within the rule's 2 s
//     and 256 MB);
//   - the question whether a function of n and of 2n statements holds a
//     lower-case `if`, asked at each statement: the ratio (goal: at most 1.5);
//   - loading each function of a debug folder's text of n and of 2n
//     functions in turn: the ratio (goal: at most 2.5, each load costing
//     what its function holds);
//   - loading each function of a debug folder of n and of 2n texts of one
//     function each in turn: each load looks at every text before its own,
//     measured and left (the ratio is 4);
//   - a text's function names asked for once beside 8 times, for a megabyte
//     of empty functions: 8 asks cost about one (the file read once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "adv/adv_engine.h"
#include "adv/adv_log_list.h"
#include "adv/function_syntax.h"
#include "adv/lorrow/log_list.h"
#include "adv/lorrow/log_viewer_window.h"
#include "adv/lorrow/text_view.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "foundation/padded_list.h"
#include "platform/fs/path_map.h"
#include "platform/text/codepage.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "support/fake_int_array.h"
#include "tools/adv/scenario_image_writer.h"

namespace {

// One scene's worth of statements, repeated to the size asked for.
std::string ScenarioBody(size_t bytes) {
    static const char* const kBlock =
        "  'The rain had not stopped since morning, and the lamps along the canal were already lit.'\n"
        "  ShowPicture(\"bg_canal_evening\", 0, -12, 1.5f, true);\n"
        "  if (IsFlagSet(\"met_the_keeper\") == 1) {\n"
        "    'She nodded as if she had expected me.' // seen before\n"
        "  }\n"
        "  PlayVoice(\"v_keeper_0012\", VOICE_VOLUME, , 3);\n"
        "  /* a note for the writers */ Wait;\n";
    std::string body;
    while (body.size() < bytes) body += kBlock;
    return body;
}

std::string ScenarioText(size_t bytes) { return "void Scene() [\"bgm\", \"rain\"]\n{\n" + ScenarioBody(bytes) + "}\n"; }

void BM_TokeniseAndBuild(benchmark::State& state) {
    std::string buffer = ScenarioText(1 << 20);
    const size_t size = buffer.size();
    buffer.push_back('\0');
    for (auto _ : state) {
        advengine::CFunctionSyntax function;
        advengine::CToken failing;
        std::string error;
        if (!function.Parse(buffer, "Scene") || !function.Build(failing, error)) state.SkipWithError("no build");
        benchmark::DoNotOptimize(function.GetStatementCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_TokeniseAndBuild)->Unit(benchmark::kMillisecond);

void BM_TokeniseReferenceMemchr(benchmark::State& state) {
    const std::string text = ScenarioText(1 << 20);
    for (auto _ : state) {
        size_t lines = 0;
        for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokeniseReferenceMemchr)->Unit(benchmark::kMillisecond);

// 10,000 messages.
const std::string& ImageOfMessages() {
    static const std::string image = [] {
        std::string text = "void Scene() {\n";
        for (int i = 0; i < 10000; ++i) text += "  'Line " + std::to_string(i) + " of the long evening, said softly.'\n";
        text += "}\n";
        advengine::CFunctionSyntax function;
        std::string error;
        if (!advtools::CompileScenarioFunction(text, "Scene", function, error)) return std::string();
        return advtools::BuildScenarioImage(function);
    }();
    return image;
}

void BM_ReadImage(benchmark::State& state) {
    const std::string& image = ImageOfMessages();
    for (auto _ : state) {
        advengine::CFunctionSyntax function;
        if (!function.ReadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()))
            state.SkipWithError("image refused");
        benchmark::DoNotOptimize(function.GetStatementCount());
    }
}
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMillisecond);

void BM_ReadImageReference(benchmark::State& state) {
    const std::string& image = ImageOfMessages();
    int32_t unpacked = 0;
    std::memcpy(&unpacked, image.data() + 12, 4);
    const common::CInterfacePtr<IDecompressor> inflater = quibb::CreateZlibDecompressor();
    for (auto _ : state) {
        std::vector<uint8_t> body(static_cast<size_t>(unpacked), 0);
        if (!quibb::DecompressExact(inflater.Get(), body.data(), unpacked, image.data() + 16,
                                    static_cast<int>(image.size() - 16)))
            state.SkipWithError("no inflate");
        fileimage::CFileImageBitAnalyser reader(body.data(), body.size());
        uint8_t bits = 0;
        std::vector<uint8_t> table;
        int32_t count = 0;
        (void)reader.SkipBits(6);
        (void)reader.ReadBits(bits, 5);
        (void)ReadPaddedByteList(reader, table);
        (void)reader.ReadInt32(count);
        std::vector<int32_t> text;
        std::vector<int32_t> message;
        for (int32_t i = 0; i < count; ++i) {
            (void)reader.SkipBits(1);
            (void)reader.ReadBits(bits, 5);
            (void)ReadPaddedWordList(reader, text);
            (void)ReadPaddedWordList(reader, message);
        }
        benchmark::DoNotOptimize(message.size());
    }
}
BENCHMARK(BM_ReadImageReference)->Unit(benchmark::kMillisecond);

// 200 files of 20 KB in the first debug folder; the function is in the last.
class CDebugFolder {
public:
    CDebugFolder() {
        m_root = std::filesystem::temp_directory_path() / ("tovar-adv-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        const std::filesystem::path folder = m_root / "DebugData" / "01_First" / "SF";
        std::filesystem::create_directories(folder);
        const std::string filler = ScenarioBody(20 * 1024);
        for (int i = 0; i < 200; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "scene%03d.txt", i);
            std::ofstream file(folder / name, std::ios::binary);
            file << "void Other" << i << "()\n{\n" << filler << "}\n";
            if (i == 199) file << "void Scene() { 'found' }\n";
        }
        mainsystem::SetGameFolder(platform::fs::NativeToInternal(m_root.string()));
    }
    ~CDebugFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

private:
    std::filesystem::path m_root;
};

void BM_DebugFolderSearch(benchmark::State& state) {
    const CDebugFolder folder;
    advengine::CADVEngine engine;
    engine.SetDebugStateForTest(true, nullptr);
    for (auto _ : state) {
        if (!engine.LoadFunction("Scene")) state.SkipWithError("not found");
        benchmark::DoNotOptimize(engine.GetSyntax().GetStatementCount());
    }
}
BENCHMARK(BM_DebugFolderSearch)->Unit(benchmark::kMillisecond);

using benchclock::ThreadSeconds;

// Runs the work `calls` times for n (0) and as often for 2n (1) in every
// iteration, each timed on the thread's clock, and reports the ratio of the
// two; with a counter's name, also what one call for 2n takes, in us.
template <class Work>
void TimeBesideTwice(benchmark::State& state, const Work& work, int calls = 1, const char* perCall = nullptr) {
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const double start = ThreadSeconds();
            for (int i = 0; i < calls; ++i) work(k);
            seconds[k] += ThreadSeconds() - start;
        }
    }
    state.counters["ratio_2n_to_n"] = seconds[0] > 0.0 ? seconds[1] / seconds[0] : 0.0;
    if (perCall) state.counters[perCall] = seconds[1] * 1e6 / static_cast<double>(state.iterations() * calls);
}

// A header of n opening brackets, each tried as an attribute and backed out
// of, is parsed for n and 2n in the same iteration: the ratio of their times
// stays near 2 while the work grows linearly (it was 4, the brackets' column
// rescanning the line each time).
void BM_HeaderBracketsGrowth(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const auto header = [](size_t count) {
        std::string text = "void Scene() " + std::string(count, '[') + " { 'a' }\n";
        text.push_back('\0');
        return text;
    };
    const std::string texts[2] = {header(n), header(2 * n)};
    TimeBesideTwice(state, [&](int k) {
        advengine::CFunctionSyntax function;
        if (!function.Parse(texts[k], "Scene")) state.SkipWithError("no parse");
        benchmark::DoNotOptimize(function.GetStatementCount());
    });
}
BENCHMARK(BM_HeaderBracketsGrowth)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// Forty lines of n double-byte characters in the viewer's text view (what
// its window paints at every text the script adds), scrolled to their right
// end, beside forty of 2n: each row's walk started at the line's start,
// converting each character it passed, and now starts at most a few hundred
// cells left of the window.
void BM_LogViewerRedrawScrolledRightGrowth(benchmark::State& state) {
    if (!platform::SelectWindowBackend(platform::WindowBackend::Headless)) state.SkipWithError("no headless windows");
    const auto n = static_cast<size_t>(state.range(0));
    std::string kanji;
    if (!platform::text::Utf8ToCodePage("\u5b57", kanji)) state.SkipWithError("no code page");
    const platform::SRect area{0, lorrow::kMenuBarHeight, 624, 464};
    lorrow::CLogList lists[2];
    lorrow::CTextView view;
    if (!view.CreateFont() || !view.Resize(640, 480)) state.SkipWithError("no view");
    for (size_t k = 0; k < 2; ++k) {
        std::string line;
        for (size_t i = 0; i < n * (k + 1); ++i) line += kanji;
        for (int i = 0; i < 40; ++i) lists[k].AddText(line + "\n");
    }
    int32_t lefts[2] = {0, 0};
    for (size_t k = 0; k < 2; ++k)
        lefts[k] = static_cast<int32_t>(lists[k].GetWidest()) - (area.right - area.left) / lorrow::kNarrowCell;
    TimeBesideTwice(state, [&](int k) { view.DrawText(lists[k], lefts[k], 0, area); }, 1, "us_a_redraw_2n");
}
BENCHMARK(BM_LogViewerRedrawScrolledRightGrowth)->Arg(6500)->Arg(26000)->Unit(benchmark::kMillisecond);

// The log viewer's text while a game plays for t minutes at 60 frames a
// second, its script adding a text of 1,024 line feeds at every frame (one
// string of a kilobyte): each line is an object of its own, about 56 bytes
// for a byte of the script's text, and nothing was ever let go while the
// game ran. The heap the text keeps and the time of a frame, at t and 2t.
void BM_LogViewerTextOfPlayGrowth(benchmark::State& state) {
    const auto minutes = static_cast<int64_t>(state.range(0));
    const int64_t frames = minutes * 60 * 60;
    const std::string text(1024, '\n');
    double kept = 0;
    double frameUs = 0;
    size_t lines = 0;
    for (auto _ : state) {
        const double before = benchpeak::HeapMegabytes();
        const auto start = std::chrono::steady_clock::now();
        {
            lorrow::CLogList list;
            for (int64_t frame = 0; frame < frames; ++frame) list.AddText(text);
            frameUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(frames);
            kept = benchpeak::HeapMegabytes() - before;
            lines = list.GetLineCount();
        }
    }
    state.counters["minutes"] = static_cast<double>(minutes);
    state.counters["lines_kept"] = static_cast<double>(lines);
    state.counters["kept_MB"] = kept;
    state.counters["us_a_frame"] = frameUs;
}
BENCHMARK(BM_LogViewerTextOfPlayGrowth)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// The log viewer's window with a thousand lines, given n wheel notches in
// one go (a spun wheel, or an input script's wheel lines between two frames)
// beside 2n, all taken by one message loop: each notch painted the whole
// window at once, so the loop's time grew with the notches times a paint.
// The pictures the window showed for each are counted.
void BM_LogViewerWheelBurstGrowth(benchmark::State& state) {
    if (!platform::SelectWindowBackend(platform::WindowBackend::Headless)) state.SkipWithError("no headless windows");
    const auto n = static_cast<int>(state.range(0));
    lorrow::CLogList list;
    for (int i = 0; i < 1000; ++i) list.AddText("line " + std::to_string(i) + " of the log viewer's text\n");
    lorrow::CLorrowSetting setting;
    lorrow::CLogViewerWindow window(&list, &setting, "bench", "");
    if (!window.Create(nullptr)) state.SkipWithError("no window");
    window.Refresh();
    platform::headless::SPicture picture;
    int shown = 0;
    TimeBesideTwice(state, [&](int k) {
        (void)platform::headless::GetLastPicture(window.GetHandle(), picture);
        const int before = picture.shownCount;
        for (int i = 0; i < n * (k + 1); ++i) {
            const int16_t notch = i % 2 == 0 ? 120 : -120;
            (void)platform::PostMessage(window.GetHandle(), platform::WM_MOUSEWHEEL,
                                        uintptr_t{static_cast<uint16_t>(notch)} << 16, 0);
        }
        platform::SMessage message;
        while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(message);
        (void)platform::headless::GetLastPicture(window.GetHandle(), picture);
        shown = picture.shownCount - before;
    }, 1, "us_a_burst_2n");
    state.counters["paints_2n"] = shown;
    (void)window.Destroy();
}
BENCHMARK(BM_LogViewerWheelBurstGrowth)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A back log loaded from a save whose last entry holds n blank lines, beside
// one of 2n: each of the script's breaks between messages looked at every
// line of the entry, as long as it held no text.
void BM_BackLogBreaksAfterBlankLinesGrowth(benchmark::State& state) {
    const auto n = static_cast<int64_t>(state.range(0));
    gorsk::CADVLogList lists[2];
    for (int64_t k = 0; k < 2; ++k) {
        gorsk::CADVLogList source;
        for (int64_t i = 0; i < n * (k + 1); ++i) source.NewLine();
        const std::vector<uint8_t> image = source.MakeImage();
        if (!lists[k].ReadImage(image.data(), image.size())) state.SkipWithError("image refused");
    }
    TimeBesideTwice(state, [&](int k) { lists[k].NewEntry(); }, 64, "us_a_break_2n");
}
BENCHMARK(BM_BackLogBreaksAfterBlankLinesGrowth)->Arg(65536)->Arg(524000)->Unit(benchmark::kMillisecond);

// A script breaking the back log after a blank line n times with no text
// between (a message without text), beside 2n: the entry without text is
// reused and keeps the blank lines, which the next text follows, as a
// script adding lines to any entry keeps them. What the log then holds and
// the image a save of it makes, each a line: the line's string in a list
// that grows by doubling (32 to 64 bytes), a byte of image; a save is
// refused once the reader's load charge (64 bytes a line, 64 MiB) would be
// passed, about a million lines. Measured: 64 bytes held and one image byte
// a line at 65,536 and 131,072 lines, 32 and 46 ms for all the breaks.
void BM_BackLogBreaksWithoutTextGrowth(benchmark::State& state) {
    const auto n = static_cast<int64_t>(state.range(0));
    double kept = 0;
    size_t imageBytes = 0;
    int32_t lines = 0;
    for (auto _ : state) {
        const double before = benchpeak::HeapAndMappedBytes();
        gorsk::CADVLogList list;
        for (int64_t i = 0; i < n; ++i) {
            list.NewLine();
            list.NewEntry();
        }
        kept = benchpeak::HeapAndMappedBytes() - before;
        lines = list.GetLineCount(0);
        imageBytes = list.MakeImage().size();
    }
    state.counters["lines_held"] = static_cast<double>(lines);
    state.counters["bytes_a_line"] = kept / static_cast<double>(n);
    state.counters["image_bytes_a_line"] = static_cast<double>(imageBytes) / static_cast<double>(n);
}
BENCHMARK(BM_BackLogBreaksWithoutTextGrowth)->Arg(65536)->Arg(131072)->Iterations(1)->Unit(benchmark::kMillisecond);

// A game's messages as its script adds them to the back log: a speaker's
// name (two taking turns), two lines of 60 bytes, a voice pair and a break.
void AddMessages(gorsk::CADVLogList& list, int64_t count) {
    const std::string line(60, 'x');
    for (int64_t i = 0; i < count; ++i) {
        const char* name = i % 2 == 0 ? "alice" : "bob";
        list.AddText(line, name);
        list.NewLine();
        list.AddText(line, name);
        list.AddPair("voice", "v_" + std::to_string(i));
        list.NewEntry();
    }
}

// A game's messages into the back log as a script adds them, n beside 2n: tens of
// thousands over hours of play. The log keeps its last 1,000 entries, so an
// add costs the same at any length of play and what is held stops growing
// at the bound.
void BM_BackLogMessagesOfPlayGrowth(benchmark::State& state) {
    const auto n = static_cast<int64_t>(state.range(0));
    double seconds[2] = {0.0, 0.0};
    double held[2] = {0.0, 0.0};
    int32_t entries[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const double before = benchpeak::HeapAndMappedBytes();
            gorsk::CADVLogList list;
            const double start = ThreadSeconds();
            AddMessages(list, n * (k + 1));
            seconds[k] += ThreadSeconds() - start;
            held[k] = benchpeak::HeapAndMappedBytes() - before;
            entries[k] = list.GetEntryCount();
        }
    }
    const auto perMessage = [&](int k) {
        return seconds[k] * 1e6 / static_cast<double>(state.iterations() * n * (k + 1));
    };
    state.counters["us_a_message_n"] = perMessage(0);
    state.counters["us_a_message_2n"] = perMessage(1);
    state.counters["entries_held_2n"] = entries[1];
    state.counters["MB_held_n"] = held[0] / 1e6;
    state.counters["MB_held_2n"] = held[1] / 1e6;
}
BENCHMARK(BM_BackLogMessagesOfPlayGrowth)->Arg(25000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A back log of n messages beside one of 2n (up to the 1,000 it keeps): a
// script's back log view reads a page of ten entries from where it jumps to,
// and opening it at the oldest reads its way there; a page costs what it
// shows wherever it is, the whole walk what the log holds.
void BM_BackLogViewPagesGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    gorsk::CADVLogList lists[2];
    for (int k = 0; k < 2; ++k) AddMessages(lists[k], n * (k + 1));
    const auto readEntries = [](const gorsk::CADVLogList& list, int32_t from, int32_t count) {
        size_t bytes = 0;
        for (int32_t e = from; e < from + count; ++e)
            for (int32_t l = 0; l < list.GetLineCount(e); ++l) bytes += list.GetLine(e, l).size();
        return bytes;
    };
    double page[2] = {0.0, 0.0};
    double walk[2] = {0.0, 0.0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const gorsk::CADVLogList& list = lists[k];
            double start = ThreadSeconds();
            int pages = 0;
            for (int32_t from = 0; from + 10 <= list.GetEntryCount(); from += list.GetEntryCount() / 8, ++pages)
                benchmark::DoNotOptimize(readEntries(list, from, 10));
            page[k] += (ThreadSeconds() - start) / pages;
            start = ThreadSeconds();
            benchmark::DoNotOptimize(readEntries(list, 0, list.GetEntryCount()));
            walk[k] += ThreadSeconds() - start;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["us_a_page_n"] = page[0] * 1e6 / iterations;
    state.counters["us_a_page_2n"] = page[1] * 1e6 / iterations;
    state.counters["us_whole_walk_n"] = walk[0] * 1e6 / iterations;
    state.counters["us_whole_walk_2n"] = walk[1] * 1e6 / iterations;
}
BENCHMARK(BM_BackLogViewPagesGrowth)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

// A game saved and resumed with its back log full, n entries beside 2n
// (500 and the 1,000 it keeps), through the script's int array: the
// image's size and the time of a save and of a load. A load's time at 2n
// is more than twice n's when the allocator gives its pages back between
// loads (GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000 keeps them:
// a ratio of 2).
void BM_BackLogSaveAndLoadFullGrowth(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    gorsk::CADVLogList lists[2];
    for (int k = 0; k < 2; ++k) AddMessages(lists[k], n * (k + 1));
    double save[2] = {0.0, 0.0};
    double load[2] = {0.0, 0.0};
    size_t words[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            testsupport::CFakeIntArray array;
            double start = ThreadSeconds();
            if (!lists[k].Save(&array)) state.SkipWithError("not saved");
            save[k] += ThreadSeconds() - start;
            words[k] = array.items.size();
            gorsk::CADVLogList loaded;
            start = ThreadSeconds();
            if (!loaded.Load(&array)) state.SkipWithError("not loaded");
            load[k] += ThreadSeconds() - start;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["KB_image_n"] = static_cast<double>(words[0]) * 4 / 1e3;
    state.counters["KB_image_2n"] = static_cast<double>(words[1]) * 4 / 1e3;
    state.counters["us_save_n"] = save[0] * 1e6 / iterations;
    state.counters["us_save_2n"] = save[1] * 1e6 / iterations;
    state.counters["us_load_n"] = load[0] * 1e6 / iterations;
    state.counters["us_load_2n"] = load[1] * 1e6 / iterations;
}
BENCHMARK(BM_BackLogSaveAndLoadFullGrowth)->Arg(500)->Unit(benchmark::kMillisecond);

// The most a back log may hold and still be saved: the 1,000 entries it
// keeps, each of lines of 64 bytes up to the load's charge (64 MiB, 160
// bytes charged a line), saved through the script's int array and loaded
// back: the image's size, the time of each and the heap at the load's peak.
void BM_BackLogSaveAndLoadAtTheCharge(benchmark::State& state) {
    gorsk::CADVLogList list;
    const std::string line(64, 'x');
    const size_t linesAnEntry = gorsk::CADVLogList::kMaxLoadCharge / 1000 / 160 - 1;
    for (int32_t i = 0; i < 1000; ++i) {
        for (size_t l = 0; l < linesAnEntry; ++l) {
            list.AddText(line, i % 2 == 0 ? "alice" : "bob");
            list.NewLine();
        }
        list.NewEntry();
    }
    double save = 0.0;
    double load = 0.0;
    double peak = 0.0;
    size_t words = 0;
    for (auto _ : state) {
        testsupport::CFakeIntArray array;
        double start = ThreadSeconds();
        if (!list.Save(&array)) state.SkipWithError("not saved");
        save += ThreadSeconds() - start;
        words = array.items.size();
        const benchpeak::CPeakAbove meter;
        gorsk::CADVLogList loaded;
        start = ThreadSeconds();
        if (!loaded.Load(&array)) state.SkipWithError("not loaded");
        load += ThreadSeconds() - start;
        peak = std::max(peak, meter.MegabytesAbove());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["charge_MiB"] = static_cast<double>(list.LoadCharge()) / (1 << 20);
    state.counters["MB_image"] = static_cast<double>(words) * 4 / 1e6;
    state.counters["ms_save"] = save * 1e3 / iterations;
    state.counters["ms_load"] = load * 1e3 / iterations;
    state.counters["MB_resident_peak_of_load"] = peak;
}
BENCHMARK(BM_BackLogSaveAndLoadAtTheCharge)->Iterations(2)->Unit(benchmark::kMillisecond);

// A function of n statements beside one of 2n, none of them an `if`: a
// script asking at each statement it runs whether the function holds a
// lower-case `if` walked every statement at each question.
void BM_LowerCaseIfAskedAtEachStatementGrowth(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    advengine::CFunctionSyntax functions[2];
    for (int k = 0; k < 2; ++k) {
        std::string text;
        for (int i = 0; i < n * (k + 1); ++i) text += "Show(" + std::to_string(i) + ");\n";
        advengine::CToken failing;
        std::string error;
        if (!functions[k].ParseText(text) || !functions[k].Build(failing, error)) state.SkipWithError("no build");
    }
    TimeBesideTwice(state, [&](int k) { benchmark::DoNotOptimize(functions[k].HasLowerCaseIf()); }, 64,
                    "us_a_question_2n");
}
BENCHMARK(BM_LowerCaseIfAskedAtEachStatementGrowth)->Arg(50000)->Arg(250000)->Unit(benchmark::kMillisecond);

// Each function of a scenario text in the first debug folder loaded in
// turn, for a text of n functions beside one of 2n: each load read and
// scanned the file up to its function, so the whole took the text's length
// squared.
// Writes the functions F0 to F(count - 1) into the first debug folder's
// scenario folder (through write, given the folder and the count) of a game
// folder for n and one for 2n, and times loading each function of each in
// turn.
template <class Write>
void TimeLoadingEachFunction(benchmark::State& state, int n, const Write& write) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
        ("tovar-adv-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string roots[2];
    for (int k = 0; k < 2; ++k) {
        const std::filesystem::path root = base / std::to_string(k);
        const std::filesystem::path folder = root / "DebugData" / "01_First" / "SF";
        std::filesystem::create_directories(folder);
        write(folder, n * (k + 1));
        roots[k] = platform::fs::NativeToInternal(root.string());
    }
    advengine::CADVEngine engine;
    engine.SetDebugStateForTest(true, nullptr);
    TimeBesideTwice(state, [&](int k) {
        mainsystem::SetGameFolder(roots[k]);
        for (int i = 0; i < n * (k + 1); ++i)
            if (!engine.LoadFunction("F" + std::to_string(i))) state.SkipWithError("not found");
    }, 1, "us_every_load_2n");
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

constexpr char kSmallFunctionBody[] = "()\n{\n  'Hi.'\n  Wait;\n}\n";

void BM_LoadEveryFunctionOfOneTextGrowth(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    TimeLoadingEachFunction(state, n, [](const std::filesystem::path& folder, int count) {
        std::ofstream file(folder / "scene.txt", std::ios::binary);
        for (int i = 0; i < count; ++i) file << "void F" << i << kSmallFunctionBody;
    });
}
BENCHMARK(BM_LoadEveryFunctionOfOneTextGrowth)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Each function of a debug folder of n texts of one function each loaded in
// turn, beside 2n texts: a load looks at the folder afresh and at each text
// before the one that defines the function (the developer may have added,
// edited or removed any of them since the last load), so a load costs what
// the folder holds and loading each in turn the texts' count squared.
void BM_LoadEachFunctionOfManyTextsGrowth(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    TimeLoadingEachFunction(state, n, [](const std::filesystem::path& folder, int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "scene%06d.txt", i);
            std::ofstream file(folder / name, std::ios::binary);
            file << "void F" << i << kSmallFunctionBody;
        }
    });
}
BENCHMARK(BM_LoadEachFunctionOfManyTextsGrowth)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A script asking a text's function names n times, as a menu of its scenes
// shown every frame does: a megabyte of empty functions (`void a{}`, the
// most names a megabyte holds). One ask beside 8.
void BM_FunctionNamesOfManyFunctionsAskedAgain(benchmark::State& state) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
        ("tovar-adv-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(base);
    std::string text;
    while (text.size() + 9 <= (1u << 20)) text += "void a{}\n";
    {
        std::ofstream file(base / "scene.txt", std::ios::binary);
        file << text;
    }
    const std::string path = platform::fs::NativeToInternal((base / "scene.txt").string());
    for (auto _ : state) {
        advengine::CADVEngine engine;
        const double cpu = benchclock::ProcessorSeconds();
        size_t names = 0;
        for (int64_t i = 0; i < state.range(0); ++i) names += engine.GetFunctionNameLists().Find(path)->size();
        state.counters["cpu_s"] = benchclock::ProcessorSeconds() - cpu;
        state.counters["names_each"] = static_cast<double>(names) / static_cast<double>(state.range(0));
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}
BENCHMARK(BM_FunctionNamesOfManyFunctionsAskedAgain)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
