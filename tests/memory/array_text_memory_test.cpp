// The Array library's built-in tests of texts on an array whose elements all
// name one long text, as a resume image may hold it: a test reads a text
// where it lies, no further than it compares, so the calls allocate what
// their element counts need and never a copy of the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "foundation/fast_buffers.h"
#include "vm/array_library.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"
#include "vm/heap/script_hook.h"

namespace {

using namespace vant3vm;

class CNoScripts final : public IScriptHook {
public:
    bool RunMethod(int32_t, int32_t) override { return false; }
    int32_t GetCurrentLocalPage() override { return -1; }
};

SHLLArg Pop(int32_t code, int32_t word) {
    memory::CFastIntVector stack;
    EXPECT_TRUE(stack.PushBack(word));
    SHLLArg arg;
    EXPECT_TRUE(arg.PopFromStack(CObjType(code), stack));
    return arg;
}

TEST(ArrayTextMemory, TestsOfOneLongTextInEveryElementCopyNoText) {
    constexpr int32_t kElements = 64;
    constexpr size_t kText = size_t{1} << 20;
    CNoScripts hook;
    CPageTable table(&hook);
    SetHLLPageTable(&table);
    const int32_t text = table.CreateStringPage(std::string(kText, 'a'));
    const int32_t other = table.CreateStringPage("b");
    const struct {
        const char* name;
        unsigned index;
        int32_t left;  // elements left in the array
    } calls[] = {
        {"IndexOf", kArrayIndexOf, kElements + 1},   {"Contains", kArrayContains, kElements + 1},
        {"Min", kArrayMin, kElements + 1},           {"Max", kArrayMax, kElements + 1},
        {"LowerBound", kArrayLowerBound, kElements + 1},
        {"Unique", kArrayUnique, 2},                 {"Distinct", kArrayDistinct, 2},
        {"Sort", kArraySort, kElements + 1},         {"QuickSort", kArrayQuickSort, kElements + 1},
        {"EraseValues", kArrayEraseValues, 0},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        // The long text in every element, then "b"; EraseValues takes the
        // texts away with a copy of the array.
        const int32_t page = table.CreateArrayPage(CObjType(kTypeString));
        const int32_t values = table.CreateArrayPage(CObjType(kTypeString));
        for (const int32_t number : {page, values}) {
            CArrayPage* array = table.GetArrayPage(number);
            ASSERT_TRUE(array->Reserve(kElements + 1));
            for (int32_t i = 0; i <= kElements; ++i) {
                *array->ElementAt(i) = i < kElements ? text : other;
                ASSERT_TRUE(table.AddRef(*array->ElementAt(i)));
            }
        }
        SHLLArg self = Pop(kTypeRefArray, page);
        SHLLArg second = c.index == kArrayEraseValues ? Pop(kTypeRefArray, values) : Pop(kTypeRefString, other);
        SHLLArg* args[] = {&self, &second};
        SVMValue result;
        const allocmeter::CAllocatedMeter meter;
        ArrayDispatch(&result, c.index, args);
        EXPECT_LT(meter.AllocatedBytes(), kText / 4);
        EXPECT_EQ(table.GetArrayPage(page)->GetCount(), c.left);
        if (c.index == kArrayIndexOf) EXPECT_EQ(result.payload, kElements);
        (void)table.Release(page);
        (void)table.Release(values);
    }
    SetHLLPageTable(nullptr);
}

}  // namespace
