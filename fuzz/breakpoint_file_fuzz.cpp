// Feeds arbitrary bytes to the breakpoint file's reader, resolves what it
// read into list entries and asks the list at each entry's address over a
// fake machine, as a reload and the per-instruction callback would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/host/breakpoint.h"
#include "debugger/host/breakpoint_file.h"
#include "debugger_fake_heap.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size > (1u << 16)) return 0;
    static debuggertest::CFakeVM* vm = [] {
        auto* made = new debuggertest::CFakeVM();
        const std::vector<uint8_t> heap = fuzzdebugger::EncodeHeap(fuzzdebugger::SampleHeap());
        fuzzdebugger::DecodeHeap(heap.data(), heap.size(), *made);
        return made;
    }();
    const auto points = zelkanalysis::CBreakPointFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
    zelkanalysis::CBreakPointList list;
    int32_t address = 0;
    for (const auto& point : points) {
        if (list.GetEntries().size() >= 64) break;
        list.Add(0, point.fileName, point.line, address, point.enabled, point.condition, point.mode);
        address += 4;
    }
    size_t hits = 0;
    for (int round = 0; round < 2; ++round) {
        for (int32_t a = -4; a <= address; a += 2) hits += list.Hit(a, vm->Context()) ? 1 : 0;
    }
    for (const auto& point : points) list.SetEnabledMatching(point.fileName, point.line, !point.enabled);
    hits += zelkanalysis::CBreakPointFile::Format(points).size();
    if (!points.empty()) list.RemoveMatching(points.front().fileName, points.front().line);
    return hits == SIZE_MAX ? 1 : 0;
}
