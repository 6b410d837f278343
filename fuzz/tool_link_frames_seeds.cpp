// Writes the tool link's seed corpus into the folder named by its argument:
// a heap of every page kind with a whole tool session behind it, and the
// session over an empty heap.

#include "debugger_fake_heap.h"
#include "fuzz_support.h"
#include "tool_link_frames.h"

namespace {

std::vector<uint8_t> Seed(const std::vector<uint8_t>& heap) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(heap.size()), static_cast<uint8_t>(heap.size() >> 8)};
    out.insert(out.end(), heap.begin(), heap.end());
    const std::vector<uint8_t> session = fuzztoollink::SampleSession();
    out.insert(out.end(), session.begin(), session.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    bool ok = fuzzsupport::WriteSeed(argv[1], "session", Seed(fuzzdebugger::EncodeHeap(fuzzdebugger::SampleHeap())));
    ok = fuzzsupport::WriteSeed(argv[1], "session_empty_heap", Seed({})) && ok;
    return ok ? 0 : 1;
}
