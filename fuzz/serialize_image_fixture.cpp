/*
 * Builds the small code file and heap that the fuzz target loads into and the seed writer saves
 * from, so a seed meets the same types on both sides. BuildSerializeHeap declares the structs,
 * then the globals and their group, and only then makes pages, because the pages take their types
 * from those tables. AllocSerializeLevels sizes the deepest arrays level by level. No state is
 * kept between calls: everything lives in the caller's fixture, and the results are page numbers
 * in it.
 */
#include "serialize_image_fixture.h"

#include "vm/heap/array_page.h"
#include "vm/heap/global_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"

namespace serializefuzz {

namespace {

// Copies each name to secondName; nameless entries get an empty one.
void KeyByName(std::vector<vant3vm::SVariable>& variables) {
    for (vant3vm::SVariable& v : variables) v.secondName = v.name;
}

// Allocates the array with the first size and every element array below it
// with the next, down the levels; false when an array cannot be made.
bool AllocSerializeLevels(vant3vm::CPageTable& table, int32_t page, const std::vector<int32_t>& sizes, size_t level) {
    vant3vm::CArrayPage* array = table.GetArrayPage(page);
    if (!array || !array->Alloc(sizes[level])) return false;
    // Stops at the last size given, not at the type's last dimension: {2, 0} on the three-level
    // cube makes two empty middle arrays and never reaches the innermost level.
    if (level + 1 == sizes.size()) return true;
    // The page is looked up again on each turn, so no array pointer is held while the recursion
    // allocates in the same table.
    for (int32_t i = 0; i < sizes[level]; ++i)
        if (!AllocSerializeLevels(table, table.GetArrayPage(page)->GetPageAt(i), sizes, level + 1)) return false;
    return true;
}

}  // namespace

bool BuildSerializeHeap(heaptest::CHeapFixture& f, SSerializeHeap& heap) {
    using namespace vant3vm;
    using heaptest::Sub;
    using heaptest::T;
    // Inner goes first, since its index is part of the types of Outer and of the list global.
    const int32_t inner = f.AddStruct("Inner", {{"n", T(kTypeInt)}, {"t", T(kTypeString)}});
    const int32_t outer = f.AddStruct("Outer", {{"i", T(kTypeStruct, inner)},
                                                {"o", Sub(kTypeOptional, T(kTypeInt))},
                                                {"", T(kTypeVoid)},
                                                {"a", Sub(kTypeArray, T(kTypeString))},
                                                {"f", T(kTypeFloat)}});
    for (SStruct& s : f.file.structs) KeyByName(s.members);
    // This order fixes the slot numbers used below. The nameless void entries count too, which
    // puts cube at 9 and tesseract at 10.
    f.SetGlobals({{"g", T(kTypeInt)},
                  {"s", T(kTypeString)},
                  {"o", T(kTypeStruct, outer)},
                  {"grid", Sub(kTypeArray, Sub(kTypeArray, T(kTypeInt)))},
                  {"list", Sub(kTypeArray, T(kTypeStruct, inner))},
                  {"opt", Sub(kTypeOptional, T(kTypeInt))},
                  {"", T(kTypeVoid)},
                  {"r", T(kTypeRefInt)},
                  {"", T(kTypeVoid)},
                  {"cube", Sub(kTypeArray, Sub(kTypeArray, Sub(kTypeArray, T(kTypeInt))))},
                  {"tesseract", Sub(kTypeArray, Sub(kTypeArray, Sub(kTypeArray, Sub(kTypeArray, T(kTypeString)))))}});
    KeyByName(f.file.globals);
    // Index 0 is "A", the group that the fuzz target and the seed writer ask for by name.
    f.file.objectGroups = {"A"};
    for (SVariable& g : f.file.globals) g.objectGroup = 0;

    CPageTable& table = f.table;
    heap.globalPage = table.CreateGlobalPage();
    CGlobalPage* global = table.GetGlobalPage(heap.globalPage);
    if (!global) return false;
    global->SetVariableList(&f.file.globals);
    // Slots not assigned below, such as opt and r, keep what they get here.
    if (!InitPageVariables(global->GetBuffer(), f.file.globals, table)) return false;
    table.SetVariable(heap.globalPage, 0, 12);
    table.SetVariable(heap.globalPage, 1, table.CreateStringPage("text"));
    table.SetVariable(heap.globalPage, 2, table.CreateStructPage(outer, false));
    const int32_t grid = table.CreateArrayPage(f.file.globals[3].type.FrontSubType());
    table.SetVariable(heap.globalPage, 3, grid);
    // Gives two rows of three, with 1 at [0][1] and 2 at [1][1].
    if (CArrayPage* rows = table.GetArrayPage(grid); rows && rows->Alloc(2))
        for (int32_t i = 0; i < 2; ++i)
            if (CArrayPage* row = table.GetArrayPage(rows->GetPageAt(i)); row && row->Alloc(3)) row->SetInt(1, i + 1);
    // Three and four levels; the cube's middle level is empty, the shape
    // whose sizes multiply to nothing.
    const int32_t cube = table.CreateArrayPage(f.file.globals[9].type.FrontSubType());
    table.SetVariable(heap.globalPage, 9, cube);
    if (!AllocSerializeLevels(table, cube, {2, 0}, 0)) return false;
    const int32_t tesseract = table.CreateArrayPage(f.file.globals[10].type.FrontSubType());
    table.SetVariable(heap.globalPage, 10, tesseract);
    // Makes 1 * 2 * 2 * 2 = 8 strings; "deep" then goes to [0][1][1][0].
    if (!AllocSerializeLevels(table, tesseract, {1, 2, 2, 2}, 0)) return false;
    if (CArrayPage* plane = table.GetArrayPage(table.GetArrayPage(tesseract)->GetPageAt(0)))
        if (CArrayPage* row = table.GetArrayPage(plane->GetPageAt(1)))
            if (CArrayPage* leaf = table.GetArrayPage(row->GetPageAt(1))) leaf->SetString(0, "deep");
    heap.structArray = table.CreateArrayPage(f.file.globals[4].type.FrontSubType());
    table.SetVariable(heap.globalPage, 4, heap.structArray);
    CArrayPage* list = table.GetArrayPage(heap.structArray);
    // On false the page numbers in heap may already be set, so they count only after true.
    return list && list->Alloc(2, false);
}

}  // namespace serializefuzz
