// Feeds arbitrary bytes to the heap image loader over a small code file.
// A refused image must leave the table as it was (empty here); an accepted
// one must save, load again and save to the same bytes, and its pages must
// survive being copied and released the way a running script would.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"

namespace {

std::vector<uint8_t> SaveOrEmpty(const vant3vm::CPageTable& table) {
    fileimage::CFileImageMaker image;
    if (!table.Save(image)) return {};
    return image.GetVector();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // Saves up to 1 MiB, the largest a hostile one may be.
    if (size > (1u << 20)) return 0;

    heaptest::CHeapFixture f;
    f.AddSampleTables();
    vant3vm::CPageTable& table = f.table;
    fileimage::CFileImageAnalyser image(data, size);
    if (!table.Load(image)) {
        if (table.GetEntryCount() != 0) __builtin_trap();
        return 0;
    }

    const std::vector<uint8_t> first = SaveOrEmpty(table);
    if (!first.empty()) {
        vant3vm::CPageTable again(&f.hook);
        fileimage::CFileImageAnalyser reread(first.data(), first.size());
        if (!again.Load(reread) || SaveOrEmpty(again) != first) __builtin_trap();
    }

    static_cast<void>(table.CountPageBytes());
    const int32_t count = table.GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        static_cast<void>(table.GetVariableCount(i));
        const int32_t copy = table.ClonePage(i);
        if (copy >= 0) table.Release(copy);
    }
    for (int32_t i = count - 1; i >= 0; --i) table.Release(i);
    return 0;
}
