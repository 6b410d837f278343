// The save backups a settings image lists, as a saved array sets the list:
// a growth row at n and 4n mentions of one save file, whose time should
// grow with the names, not with the names times the file; and a script's
// name added again to a long list, at n and 2n names; and one save spelled
// n and 2n ways, with the bytes its backups write.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "platform/fs/path_map.h"
#include "shell/libraries/system_service_library.h"
#include "shell/mainwindow/screenshot.h"

namespace {

// A save folder of its own for the row, holding A.sav of `bytes` bytes.
std::filesystem::path SaveFolderWithOneSave(const std::string& name, size_t bytes) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / name;
    std::filesystem::create_directories(folder, error);
    if (std::FILE* out = std::fopen((folder / "A.sav").string().c_str(), "wb")) {
        const std::vector<char> contents(bytes, 'a');
        std::fwrite(contents.data(), 1, contents.size(), out);
        std::fclose(out);
    }
    return folder;
}

// The app given a settings image listing the names: the version the runtime
// writes, then the flag and the names.
void ReadNames(benchmark::State& state, systemservice::CApp& app, const std::vector<std::string>& names) {
    const std::vector<uint8_t> fresh = app.MakeSettingsImage();
    int32_t version = 0;
    std::memcpy(&version, fresh.data(), sizeof(version));
    fileimage::CFileImageMaker image;
    image.WriteInt32(version);
    image.WriteBool(false);
    image.WriteInt32(int32_t(names.size()));
    for (const std::string& name : names) image.WriteString(name);
    const std::vector<uint8_t> bytes = image.GetVector();
    if (!app.ReadSettingsImage(bytes.data(), bytes.size())) state.SkipWithError("the image did not read");
}

// A settings image naming A.sav n times (at most 65,536), a file of 64 KB
// in a save folder of its own, backed up once an iteration.
void BM_BackupOfOneSaveListedAgainGrowth(benchmark::State& state) {
    const std::filesystem::path folder =
        SaveFolderWithOneSave("tovar_shell_bench_backup_" + std::to_string(state.range(0)), 64 * 1024);
    mainsystem::SetSaveFolder(platform::fs::NativeToInternal(folder.string()) + "\\");
    const mainwindow::SLocalTime now{2026, 1, 2, 3, 4, 5};
    mainwindow::SetLocalTimeForTest(&now);
    {
        systemservice::CApp app;
        ReadNames(state, app, std::vector<std::string>(size_t(state.range(0)), "A.sav"));
        for (auto _ : state) app.BackupFiles();
    }
    mainwindow::SetLocalTimeForTest(nullptr);
    mainsystem::SetSaveFolder("");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BackupOfOneSaveListedAgainGrowth)
    ->Arg(1 << 4)
    ->Arg(1 << 6)
    ->Arg(1 << 8)
    ->Arg(1 << 10)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The bytes this process has handed to write calls so far (Linux).
double BytesWritten() {
    double bytes = 0;
    if (std::FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io))
            if (std::strncmp(line, "wchar:", 6) == 0) bytes = std::atof(line + 6);
        std::fclose(io);
    }
    return bytes;
}

// A settings image naming A.sav, a file of 1 MiB, in n spellings that all
// reach it (its letters' cases, then ".\" in front, once more for every 16),
// backed up once an iteration: the bytes written an iteration beside the
// file's size.
void BM_BackupOfOneSaveSpelledManyWaysGrowth(benchmark::State& state) {
    const std::filesystem::path folder =
        SaveFolderWithOneSave("tovar_shell_bench_spelled_" + std::to_string(state.range(0)), size_t{1} << 20);
    std::vector<std::string> names;
    for (int64_t i = 0; i < state.range(0); ++i) {
        std::string name;
        for (int64_t k = 0; k < i / 16; ++k) name += ".\\";
        const char* const letters = "Asav";
        for (int k = 0; k < 4; ++k) {
            const char c = letters[k];
            name += (i >> k) & 1 ? static_cast<char>(c ^ 0x20) : c;
            if (k == 0) name += '.';
        }
        names.push_back(name);
    }
    mainsystem::SetSaveFolder(platform::fs::NativeToInternal(folder.string()) + "\\");
    const mainwindow::SLocalTime now{2026, 1, 2, 3, 4, 5};
    mainwindow::SetLocalTimeForTest(&now);
    double written = 0;
    {
        systemservice::CApp app;
        ReadNames(state, app, names);
        const double before = BytesWritten();
        for (auto _ : state) app.BackupFiles();
        written = (BytesWritten() - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    }
    mainwindow::SetLocalTimeForTest(nullptr);
    mainsystem::SetSaveFolder("");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    state.counters["written"] = written;
}
BENCHMARK(BM_BackupOfOneSaveSpelledManyWaysGrowth)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// A script's AddBackupFile of a name listed last, after a settings image
// listed n names of 1 KB that differ only in their last bytes: what finding
// a name listed already costs as the list grows.
void BM_AddBackupFileListedLastGrowth(benchmark::State& state) {
    systemservice::CApp app;
    std::vector<std::string> names;
    std::string name(1024, 'n');
    for (int64_t i = 0; i < state.range(0); ++i) {
        std::snprintf(name.data() + name.size() - 8, 9, "%08lld", static_cast<long long>(i));
        names.push_back(name);
    }
    ReadNames(state, app, names);
    for (auto _ : state) app.AddBackupFile(name);
    if (app.BackupList().size() != size_t(state.range(0))) state.SkipWithError("the name was listed again");
}
BENCHMARK(BM_AddBackupFileListedLastGrowth)->Arg(1 << 15)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

}  // namespace
