// The start-up ini and the component list it names, as a hostile file sets
// their counts: growth rows at n and 4n, whose time should grow no faster
// than n log n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "platform/fs/path_map.h"
#include "shell/components.h"
#include "shell/ini_file.h"

namespace {

// Notices go to an error view nobody shows: neither a box nor the log.
class CQuietNotices {
public:
    CQuietNotices() : m_window(usernotice::IsInWindowMode()) { usernotice::SetInWindowMode(true); }
    ~CQuietNotices() { usernotice::SetInWindowMode(m_window); }

private:
    bool m_window;
};

// A game folder of its own holding one TovarStart.ini.
class CBenchIniFolder {
public:
    CBenchIniFolder(const std::string& tag, const std::string& text) : m_oldGameFolder(mainsystem::GetGameFolder()) {
        std::error_code error;
        m_folder = std::filesystem::temp_directory_path(error) / ("tovar_shell_bench_ini_" + tag);
        std::filesystem::create_directories(m_folder, error);
        Write("TovarStart.ini", text);
        mainsystem::SetGameFolder(platform::fs::NativeToInternal(m_folder.string()));
    }
    ~CBenchIniFolder() {
        mainsystem::SetGameFolder(m_oldGameFolder);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    void Write(const std::string& name, const std::string& text) const {
        if (std::FILE* out = std::fopen((m_folder / name).string().c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }

private:
    std::filesystem::path m_folder;
    std::string m_oldGameFolder;
};

// n runs of a token no key takes, each followed by a key (8 bytes a run: a
// 1 MB file holds 131,072): the log says where each run begins, by its line
// and column.
void BM_IniUnknownTokenRunsGrowth(benchmark::State& state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += "x DLL=a\n";
    const CQuietNotices quiet;
    const CBenchIniFolder folder("unknown_" + std::to_string(state.range(0)), text);
    for (auto _ : state) {
        startup::CIniFile ini;
        if (!ini.Load("TovarStart.ini")) state.SkipWithError("the file did not load");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniUnknownTokenRunsGrowth)
    ->Arg(1 << 10)
    ->Arg(1 << 12)
    ->Arg(1 << 14)
    ->Arg(1 << 17)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A component list naming one included file n times, the file a list of
// 16,384 names (32 KB): each mention reads and parses it again, and keeps
// its names again, as far as the bytes a load may read go (the names kept
// are counted).
void BM_IniIncludeNamedAgainGrowth(benchmark::State& state) {
    std::string text = "LoadDLL = {";
    for (int64_t i = 0; i < state.range(0); ++i) text += i > 0 ? ",\"a.inc\"" : "\"a.inc\"";
    text += "}\n";
    std::string include = "LoadDLL={m";
    for (int i = 1; i < 16384; ++i) include += ",m";
    include += "}\n";
    const CQuietNotices quiet;
    const CBenchIniFolder folder("include_" + std::to_string(state.range(0)), text);
    folder.Write("a.inc", include);
    int names = 0;
    for (auto _ : state) {
        startup::CIniFile ini;
        (void)ini.Load("TovarStart.ini");
        for (names = 0; ini.GetLoadDLL(names);) ++names;
    }
    state.counters["names"] = names;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniIncludeNamedAgainGrowth)
    ->Arg(1 << 4)
    ->Arg(1 << 6)
    ->Arg(1 << 8)
    ->Arg(1023)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The component list's load, none of its modules there: the duplicate
// check before the first load, then the first name's report.
void RunLoadDLL(benchmark::State& state, const std::vector<std::string>& names) {
    const CQuietNotices quiet;
    for (auto _ : state) {
        mainsystem::CLoadDLL loader;
        if (loader.Load(names, "", "", nullptr)) state.SkipWithError("a missing module loaded");
    }
    state.SetComplexityN(state.range(0));
}

// A list of n distinct names (a 1 MB list of names of three bytes and
// their commas holds 262,144).
void BM_LoadDLLDistinctNamesGrowth(benchmark::State& state) {
    std::vector<std::string> names;
    for (int64_t i = 0; i < state.range(0); ++i) names.push_back("m" + std::to_string(i));
    RunLoadDLL(state, names);
}
BENCHMARK(BM_LoadDLLDistinctNamesGrowth)
    ->Arg(1 << 12)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Arg(1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A component list naming one module n times (two bytes a name: a 1 MB list
// holds 524,288): a notice for each pair of names of one module.
void BM_LoadDLLOneNameRepeatedGrowth(benchmark::State& state) {
    RunLoadDLL(state, std::vector<std::string>(static_cast<size_t>(state.range(0)), "m"));
}
BENCHMARK(BM_LoadDLLOneNameRepeatedGrowth)
    ->Arg(1 << 8)
    ->Arg(1 << 10)
    ->Arg(1 << 12)
    ->Arg(1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
