// A code file of n native functions of more arguments than a call may pass:
// the load is refused with one notice, which names a few of them and counts
// the rest in one line whatever n (notice_bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/window/dialog.h"
#include "tools/ain/ain_builder.h"
#include "vm/ain_file.h"

namespace {

std::vector<uint8_t> FileOfOverlongLibraryFunctions(int32_t functions) {
    aintools::SLibraryRecord library{"Math", {}};
    aintools::SLibraryFunctionRecord function{"F", {0, -1, {}}, {}};
    for (size_t i = 0; i <= vant3vm::kMaxHLLArguments; ++i) function.arguments.push_back({"a", {10, -1, {}}});
    library.functions.assign(static_cast<size_t>(functions), function);
    aintools::CAinBuilder builder;
    // Stored, not packed: what a load may make follows the stored size.
    builder.SetCompressionKind(3);
    builder.AddLibrary(std::move(library));
    return builder.Build();
}

void BM_AinLibraryFunctionsOverTheirArgumentsGrowth(benchmark::State& state) {
    const std::vector<uint8_t> file = FileOfOverlongLibraryFunctions(static_cast<int32_t>(state.range(0)));
    platform::CScriptedDialogBackend dialogs;
    platform::SetDialogBackend(&dialogs);
    for (auto _ : state) {
        vant3vm::CAinFile ain;
        if (ain.LoadFromMemory(file.data(), file.size(), "code.ain")) state.SkipWithError("the file loaded");
    }
    const auto& shown = dialogs.ShownMessageBoxes();
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["notice_bytes"] = shown.empty() ? 0.0 : static_cast<double>(shown.back().request.text.size());
    platform::SetDialogBackend(nullptr);
}
BENCHMARK(BM_AinLibraryFunctionsOverTheirArgumentsGrowth)->Arg(1 << 10)->Arg(1 << 11)->Unit(benchmark::kMillisecond);

}  // namespace
