// Shared pieces of the EX data tests: a script string array, and loading a
// generated image into a fresh source.
#pragma once

#include <string>
#include <vector>

#include "exdata/ex_reader.h"
#include "vm/heap/vm_views.h"

namespace extest {

// A script array of strings. Resize keeps elements; SetString fails past
// the end or when told to fail from a given index on.
class CFakeStringArray final : public vant3vm::IVMArray {
public:
    std::vector<std::string> items;
    int failFrom = -1;
    bool failResize = false;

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
    bool SetString(int32_t i, const char* text) override {
        if (i < 0 || static_cast<size_t>(i) >= items.size() || (failFrom >= 0 && i >= failFrom)) return false;
        items[static_cast<size_t>(i)] = text;
        return true;
    }
    bool SetPageAt(int32_t, int32_t) override { return false; }
    bool SetRefSlotAt(int32_t, int32_t) override { return false; }
    bool SetOptionalAt(int32_t, int32_t) override { return false; }
    bool Alloc(int32_t n) override {
        items.assign(static_cast<size_t>(n < 0 ? 0 : n), std::string());
        return true;
    }
    bool Resize(int32_t n) override {
        if (failResize) return false;
        items.resize(static_cast<size_t>(n < 0 ? 0 : n));
        return true;
    }
    bool Free() override {
        items.clear();
        return true;
    }
    bool Insert(int32_t) override { return false; }
    bool Erase(int32_t) override { return false; }
    bool SwapElements(int32_t, int32_t) override { return false; }
    virtual ~CFakeStringArray() = default;
};

// A new source filled from the image in memory; the analyser keeps the parse
// log of a failed load.
struct SLoaded {
    common::CInterfacePtr<IEXReader> holder;
    exfile::CEXReader* reader = nullptr;
    bool ok = false;
    std::string Log() const { return reader->GetAnalyser().GetLog().GetText(); }
};

SLoaded LoadImage(const std::string& image);

}  // namespace extest
