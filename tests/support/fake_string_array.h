// A script array of strings for tests of code that fills or reads one through
// its view. Alloc and Resize keep or reset the elements as a real array does;
// knobs make SetString or Resize fail, and Alloc calls are counted.
#pragma once

#include <string>
#include <vector>

#include "vm/heap/vm_views.h"

namespace testsupport {

class CFakeStringArray final : public vant3vm::IVMArray {
public:
    virtual ~CFakeStringArray() = default;

    std::vector<std::string> items;
    int failFrom = -1;        // SetString fails from this index on (-1: never)
    bool failResize = false;  // Resize fails
    int allocCalls = 0;

    int32_t GetElementTypeCode() override { return 12; }
    const vant3vm::CObjType* GetElementType() override { return nullptr; }
    const char* GetElementStructName() override { return ""; }
    int32_t GetCount() override { return static_cast<int32_t>(items.size()); }
    int32_t* GetIntPointer(int32_t) override { return nullptr; }
    float* GetFloatPointer(int32_t) override { return nullptr; }
    IString* GetString(int32_t) override { return nullptr; }
    vant3vm::IVMStruct* GetStruct(int32_t) override { return nullptr; }
    vant3vm::IVMArray* GetArray(int32_t) override { return nullptr; }
    int32_t GetPageAt(int32_t) override { return -1; }
    int32_t GetRefSlotAt(int32_t) override { return 0; }
    int32_t GetOptionalAt(int32_t) override { return 0; }
    int32_t GetPageNumber() override { return 1; }
    bool SetInt(int32_t, int32_t) override { return false; }
    bool SetFloat(int32_t, float) override { return false; }
    bool SetString(int32_t i, const char* text) override;
    bool SetPageAt(int32_t, int32_t) override { return false; }
    bool SetRefSlotAt(int32_t, int32_t) override { return false; }
    bool SetOptionalAt(int32_t, int32_t) override { return false; }
    bool Alloc(int32_t n) override;
    bool Resize(int32_t n) override;
    bool Free() override;
    bool Insert(int32_t) override { return false; }
    bool Erase(int32_t) override { return false; }
    bool SwapElements(int32_t, int32_t) override { return false; }
};

}  // namespace testsupport
