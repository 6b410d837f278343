// A saved main EX file state, as a save sets its counts: growth rows at n
// and 4n, whose time should grow no faster than n log n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_spelling.h"
#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/fs/path_map.h"
#include "support/fake_int_array.h"

namespace {

constexpr const char* kLongName = "abcdefghijklmn.txt";

// A game folder of its own holding one EX text file.
class CBenchGameFolder {
public:
    CBenchGameFolder() : m_oldGameFolder(mainsystem::GetGameFolder()), m_window(usernotice::IsInWindowMode()) {
        usernotice::SetInWindowMode(true);
        std::error_code error;
        m_folder = std::filesystem::temp_directory_path(error) / "tovar_exdata_bench_main_state";
        std::filesystem::create_directories(m_folder, error);
        if (std::FILE* out = std::fopen((m_folder / "a.txt").string().c_str(), "wb")) {
            std::fputs("A = 1\nB = 2\n", out);
            std::fclose(out);
        }
        // A game's own text of 2,000 values (about 30 KB), under a name of
        // 14 letters: a save may spell it in 16,384 cases.
        if (std::FILE* out = std::fopen((m_folder / kLongName).string().c_str(), "wb")) {
            for (int i = 0; i < 2000; ++i) std::fprintf(out, "Value%d = %d\n", i, i);
            std::fclose(out);
        }
        mainsystem::SetGameFolder(platform::fs::NativeToInternal(m_folder.string()));
    }
    ~CBenchGameFolder() {
        mainsystem::SetGameFolder(m_oldGameFolder);
        usernotice::SetInWindowMode(m_window);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

private:
    std::filesystem::path m_folder;
    std::string m_oldGameFolder;
    bool m_window;
};

// The words of a state image listing text files added in front of the main
// file and bindings, no binary file.
std::vector<int32_t> StateWords(const std::vector<std::string>& paths, const std::vector<std::string>& bindings = {}) {
    fileimage::CFileImageMaker image;
    image.WriteInt32(0);
    image.WriteInt32(static_cast<int32_t>(paths.size()));
    for (const std::string& path : paths) image.WriteString(path);
    image.WriteInt32(static_cast<int32_t>(bindings.size()));
    for (size_t i = 0; i < bindings.size(); ++i) {
        image.WriteInt32(static_cast<int32_t>(i) + 2);
        image.WriteString(bindings[i]);
    }
    const std::vector<uint8_t> bytes = image.GetVector();
    std::vector<int32_t> words(bytes.size() / 4 + 1, 0);
    for (size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= int32_t(uint32_t(bytes[i]) << (8 * (i % 4)));
    return words;
}

// n paths of their own naming one file: "7/../a.txt".
std::vector<std::string> PathsOfOneFile(int64_t n) {
    std::vector<std::string> paths;
    for (int64_t i = 0; i < n; ++i) paths.push_back(std::to_string(i) + "/../a.txt");
    return paths;
}

// Loads the state into a fresh main EX file at each iteration.
void LoadStateLoop(benchmark::State& state, testsupport::CFakeIntArray& array) {
    for (auto _ : state) {
        mainexfile::CreateMainEXFile();
        if (!mainexfile::LoadState(&array)) {
            state.SkipWithError("the state did not load");
            break;
        }
        state.PauseTiming();
        mainexfile::DestroyMainEXFile();
        state.ResumeTiming();
    }
    state.counters["state_bytes"] = static_cast<double>(array.items.size() * 4);
}

// n added text files, each a path of its own that names one file
// ("7/../a.txt"), about 14 bytes of state each: each add looked for its path
// among those before it and went to the front of the main list. A state
// names at most 16,384 (65,536 took 156 s).
void BM_MainEXStateAddedFilesOfOneFileGrowth(benchmark::State& state) {
    const CBenchGameFolder folder;
    testsupport::CFakeIntArray array;
    array.items = StateWords(PathsOfOneFile(state.range(0)));
    LoadStateLoop(state, array);
}
BENCHMARK(BM_MainEXStateAddedFilesOfOneFileGrowth)
    ->Arg(1 << 10)
    ->Arg(1 << 12)
    ->Arg(1 << 14)
    ->Unit(benchmark::kMillisecond);

// One path added n times, each add in place of the one before: the list
// stays one entry long, and what grows is each add's own work, its path
// checks and file look-ups (a save packs such a state about 200 to 1).
void BM_MainEXStateOnePathAddedAgainGrowth(benchmark::State& state) {
    const CBenchGameFolder folder;
    testsupport::CFakeIntArray array;
    array.items = StateWords(std::vector<std::string>(static_cast<size_t>(state.range(0)), "a.txt"));
    LoadStateLoop(state, array);
}
BENCHMARK(BM_MainEXStateOnePathAddedAgainGrowth)->Arg(1 << 12)->Arg(1 << 14)->Unit(benchmark::kMillisecond);

// n ids bound to one file.
void BM_MainEXStateBindingsOfOneFileGrowth(benchmark::State& state) {
    const CBenchGameFolder folder;
    testsupport::CFakeIntArray array;
    array.items = StateWords({}, std::vector<std::string>(static_cast<size_t>(state.range(0)), "a.txt"));
    LoadStateLoop(state, array);
}
BENCHMARK(BM_MainEXStateBindingsOfOneFileGrowth)->Arg(1 << 12)->Arg(1 << 14)->Unit(benchmark::kMillisecond);

// The main list once a fresh main EX file restored a state of n added
// files of one file ("7/../a.txt"); empty, the row skipped, when it does
// not load.
common::CInterfacePtr<IEXReaderList> RestoreAddedFilesOfOneFile(benchmark::State& state) {
    testsupport::CFakeIntArray array;
    array.items = StateWords(PathsOfOneFile(state.range(0)));
    mainexfile::CreateMainEXFile();
    if (!mainexfile::LoadState(&array)) state.SkipWithError("the state did not load");
    return mainexfile::GetMainEXFile();
}

// A name none of the added files holds, asked of the main list once a
// state's n added files of one file are restored: the list held an entry
// for each (it now holds the file once).
void BM_MainEXLookupPastAddedFilesOfOneFileGrowth(benchmark::State& state) {
    const CBenchGameFolder folder;
    const common::CInterfacePtr<IEXReaderList> list = RestoreAddedFilesOfOneFile(state);
    for (auto _ : state) benchmark::DoNotOptimize(list->GetInt("Absent", -1));
    mainexfile::DestroyMainEXFile();
}
BENCHMARK(BM_MainEXLookupPastAddedFilesOfOneFileGrowth)->Arg(1 << 10)->Arg(1 << 12)->Arg(1 << 14);

// n added text files naming the game's own file of 2,000 values in n of
// the cases its 14 letters may be written in, as a game from a file system
// that ignores case may.
std::vector<std::string> CasesOfOneFile(int64_t n) {
    std::vector<std::string> paths;
    for (int64_t i = 0; i < n; ++i) paths.push_back(benchspelling::CaseSpelling(kLongName, int(i)));
    return paths;
}

// Each read and parsed the file before (256 names 256 ms); now read once,
// what grows is each name's path checks (1.2 s at the bound of 16,384).
void BM_MainEXStateAddedFileInCasesGrowth(benchmark::State& state) {
    const CBenchGameFolder folder;
    testsupport::CFakeIntArray array;
    array.items = StateWords(CasesOfOneFile(state.range(0)));
    LoadStateLoop(state, array);
}
BENCHMARK(BM_MainEXStateAddedFileInCasesGrowth)
    ->Arg(1 << 8)
    ->Arg(1 << 10)
    ->Arg(1 << 12)
    ->Arg(1 << 14)
    ->Unit(benchmark::kMillisecond);

// Every value name of the main list asked by its position, as a script
// lists them, once a state's n added files of one small file are restored.
// Listed for each name, the file's two values counted n times and each ask
// walked the entries (731 ms at 16,384); the list holds the file once.
void BM_MainEXValueNamesByPositionPastAddedFilesGrowth(benchmark::State& state) {
    const CBenchGameFolder folder;
    const common::CInterfacePtr<IEXReaderList> list = RestoreAddedFilesOfOneFile(state);
    for (auto _ : state) {
        const int count = list->GetValueCount();
        common::CStringWrapper name;
        for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(list->GetValueName(&name, i));
    }
    mainexfile::DestroyMainEXFile();
}
BENCHMARK(BM_MainEXValueNamesByPositionPastAddedFilesGrowth)
    ->Arg(1 << 10)
    ->Arg(1 << 12)
    ->Arg(1 << 14)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
