// Writes the seed corpus of the heap image loader's fuzz target into the
// folder named by its argument: a heap of strings with free numbers, a heap
// holding every page kind when all of them can write their records, and
// trees holding pages in many places and inside themselves.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "foundation/fileimage.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/global_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page.h"

namespace {

std::vector<uint8_t> Save(const vant3vm::CPageTable& table) {
    fileimage::CFileImageMaker image;
    if (!table.Save(image)) return {};
    return image.GetVector();
}

std::vector<uint8_t> StringHeap() {
    heaptest::CHeapFixture f;
    f.AddSampleTables();
    for (int i = 0; i < 6; ++i) f.table.CreateStringPage("text " + std::to_string(i));
    f.table.AddRef(1);
    f.table.Release(4);
    f.table.Release(2);
    return Save(f.table);
}

// Every kind, with pages naming each other the way a running script's do.
std::vector<uint8_t> MixedHeap() {
    using namespace vant3vm;
    heaptest::CHeapFixture f;
    f.AddSampleTables();
    CPageTable& table = f.table;
    const int32_t global = table.CreateGlobalPage();
    table.GetGlobalPage(global)->SetVariableList(&f.file.globals);
    if (!InitPageVariables(table.GetPage(global)->GetBuffer(), f.file.globals, table)) return {};
    table.CreateFuncPage(&f.file.functions[1]);
    const int32_t node = table.CreateStructPage(1, false);
    table.SetVariable(global, 2, node);
    const int32_t record = table.CreateStructPage(0, false);
    int32_t delegate = -1;
    table.GetVariable(record, 2, delegate);
    if (CDelegatePage* page = table.GetDelegatePage(delegate)) page->Add(record, 0);
    if (CArrayPage* array = table.GetArrayPage(table.CreateArrayPage(heaptest::T(kTypeString)))) array->Alloc(2);
    table.Release(table.CreateEmptyString());
    return Save(table);
}

// Trees whose arrays hold one page twice, then a page inside itself, as
// only an image can: a copy must stop at both.
std::vector<uint8_t> SharedTreeHeap() {
    using namespace vant3vm;
    heaptest::CHeapFixture f;
    f.AddSampleTables();
    CPageTable& table = f.table;
    std::vector<int32_t> trees;
    for (int i = 0; i < 4; ++i) trees.push_back(table.CreateStructPage(2, false));
    for (int i = 0; i < 4; ++i) {
        int32_t children = -1;
        table.GetVariable(trees[i], 0, children);
        CArrayPage* array = table.GetArrayPage(children);
        const int32_t held = trees[(i + 1) % 4];
        if (!array || !static_cast<IVMArray*>(array)->Alloc(2)) return {};
        for (int k = 0; k < 2; ++k) {
            table.Release(*array->ElementAt(k));
            *array->ElementAt(k) = held;
            table.AddRef(held);
        }
    }
    return Save(table);
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const std::vector<uint8_t> strings = StringHeap();
    bool ok = !strings.empty() && fuzzsupport::WriteSeed(folder, "strings", strings);
    const std::vector<uint8_t> mixed = MixedHeap();
    if (!mixed.empty()) ok = ok && fuzzsupport::WriteSeed(folder, "mixed", mixed);
    const std::vector<uint8_t> trees = SharedTreeHeap();
    ok = ok && !trees.empty() && fuzzsupport::WriteSeed(folder, "shared-trees", trees);
    return ok ? 0 : 1;
}
