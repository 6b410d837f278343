// A script array of ints for tests (and fuzz targets) of code that fills or
// reads one through its view.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/heap/vm_views.h"

namespace testsupport {

// Only int access reaches the elements. Calls for other element kinds, and Insert, Erase and
// SwapElements, answer false or null and change nothing.
class CFakeIntArray final : public vant3vm::IVMArray {
public:
    virtual ~CFakeIntArray() = default;

    // Public so that a test can fill or inspect it directly; GetCount follows its size at once.
    std::vector<int32_t> items;

    int32_t GetElementTypeCode() override;
    const vant3vm::CObjType* GetElementType() override { return nullptr; }
    const char* GetElementStructName() override { return ""; }
    int32_t GetCount() override { return static_cast<int32_t>(items.size()); }
    // Points into items, so a later Alloc, Resize or Free can leave the pointer dangling; fetch it
    // again after those calls.
    int32_t* GetIntPointer(int32_t i) override { return InRange(i) ? &items[size_t(i)] : nullptr; }
    float* GetFloatPointer(int32_t) override { return nullptr; }
    IString* GetString(int32_t) override { return nullptr; }
    vant3vm::IVMStruct* GetStruct(int32_t) override { return nullptr; }
    vant3vm::IVMArray* GetArray(int32_t) override { return nullptr; }
    // This and the next two answer the same for every index, with no range check.
    int32_t GetPageAt(int32_t) override { return -1; }
    int32_t GetRefSlotAt(int32_t) override { return 0; }
    int32_t GetOptionalAt(int32_t) override { return 0; }
    int32_t GetPageNumber() override { return 1; }
    bool SetInt(int32_t i, int32_t value) override;
    bool SetFloat(int32_t, float) override { return false; }
    bool SetString(int32_t, const char*) override { return false; }
    bool SetPageAt(int32_t, int32_t) override { return false; }
    bool SetRefSlotAt(int32_t, int32_t) override { return false; }
    bool SetOptionalAt(int32_t, int32_t) override { return false; }
    bool Alloc(int32_t n) override;
    bool Resize(int32_t n) override;
    bool Free() override;
    bool Insert(int32_t) override { return false; }
    bool Erase(int32_t) override { return false; }
    bool SwapElements(int32_t, int32_t) override { return false; }

private:
    // Guards both GetIntPointer and SetInt: with three items, 0 to 2 pass while -1 and 3 do not.
    bool InRange(int32_t i) const { return i >= 0 && size_t(i) < items.size(); }
};

}  // namespace testsupport
