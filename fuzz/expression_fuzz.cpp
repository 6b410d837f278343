// Feeds arbitrary text to the condition parser as a whole condition and as
// the inside of each bracket kind, and evaluates whatever parses over a fake
// machine holding variables of every kind ("v0", "v1", ...).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/debugfile/expression.h"
#include "debugger_fake_heap.h"
#include "fuzz_support.h"

namespace {

debuggertest::CFakeVM& Machine() {
    static debuggertest::CFakeVM* vm = [] {
        auto* made = new debuggertest::CFakeVM();
        const std::vector<uint8_t> heap = fuzzdebugger::EncodeHeap(fuzzdebugger::SampleHeap());
        fuzzdebugger::DecodeHeap(heap.data(), heap.size(), *made);
        return made;
    }();
    return *vm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size > 8192) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const char terminator : {'\0', ')', ']', ':'}) {
        zelkanalysis::TokenPtr tree;
        total += zelkanalysis::ParseExpression(tree, text, terminator);
        if (!tree) continue;
        std::string value;
        if (zelkanalysis::EvaluateToText(tree.get(), Machine().Context(), value)) total += value.size();
        total += zelkanalysis::EvaluateToBool(tree.get(), Machine().Context()) ? 1 : 0;
    }
    return total == SIZE_MAX ? 1 : 0;
}
