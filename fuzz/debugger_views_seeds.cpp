// Writes the debugger views' seed corpus into the folder named by its
// argument: a heap of every page kind, and the same heap with its frames
// and stacks cut away.

#include "debugger_fake_heap.h"
#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    fuzzdebugger::SHeap heap = fuzzdebugger::SampleHeap();
    bool ok = fuzzsupport::WriteSeed(argv[1], "heap", fuzzdebugger::EncodeHeap(heap));
    heap.frames.clear();
    heap.structStack.clear();
    heap.returns.clear();
    ok = fuzzsupport::WriteSeed(argv[1], "heap_without_calls", fuzzdebugger::EncodeHeap(heap)) && ok;
    return ok ? 0 : 1;
}
