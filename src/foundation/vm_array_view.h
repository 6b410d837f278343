// The array view of the script machine's views (the rest are in
// vm/heap/vm_views.h). It lives here, below the script machine, because
// foundation code fills script arrays too (an archive's search results) and
// must not depend on the machine. The lifetime and slot-order rules of
// vm_views.h hold: DLLs call these operations by slot.
#pragma once

#include <cstdint>

class IString;

namespace vant3vm {

class CObjType;
class IVMStruct;

// One array. Element views are by element class (int, float, string, struct,
// array, page, two-word reference), tested on the element type with any
// optional levels stepped through; a wrong class fails silently, a bad index
// is reported.
class IVMArray {
public:
    // The element type's code; for a generic reference its reference code.
    virtual int32_t GetElementTypeCode() = 0;
    virtual const CObjType* GetElementType() = 0;
    virtual const char* GetElementStructName() = 0;
    // 0 when unallocated.
    virtual int32_t GetCount() = 0;
    virtual int32_t* GetIntPointer(int32_t i) = 0;
    virtual float* GetFloatPointer(int32_t i) = 0;
    virtual IString* GetString(int32_t i) = 0;
    virtual IVMStruct* GetStruct(int32_t i) = 0;
    virtual IVMArray* GetArray(int32_t i) = 0;
    // Word 0 of a page-class element; -1 otherwise.
    virtual int32_t GetPageAt(int32_t i) = 0;
    // Word 1 (the slot index) of a two-word reference element; 0 otherwise.
    virtual int32_t GetRefSlotAt(int32_t i) = 0;
    // The empty flag of an optional element (0: holds a value); 0 otherwise.
    virtual int32_t GetOptionalAt(int32_t i) = 0;
    virtual int32_t GetPageNumber() = 0;
    virtual bool SetInt(int32_t i, int32_t value) = 0;
    virtual bool SetFloat(int32_t i, float value) = 0;
    virtual bool SetString(int32_t i, const char* text) = 0;
    // Counts the new page before it releases the old one, so that storing
    // the number already held keeps that page alive.
    virtual bool SetPageAt(int32_t i, int32_t page) = 0;
    virtual bool SetRefSlotAt(int32_t i, int32_t slot) = 0;
    // 0 makes an empty element present (initialised); a positive flag
    // releases a present one.
    virtual bool SetOptionalAt(int32_t i, int32_t flag) = 0;
    // Frees, then allocates n initialised elements (constructors run).
    virtual bool Alloc(int32_t n) = 0;
    virtual bool Resize(int32_t n) = 0;
    virtual bool Free() = 0;
    virtual bool Insert(int32_t i) = 0;
    virtual bool Erase(int32_t i) = 0;
    virtual bool SwapElements(int32_t i, int32_t j) = 0;

protected:
    ~IVMArray() = default;
};

}  // namespace vant3vm
