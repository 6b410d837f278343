// One array of the script (kind 3). Its elements lie one after another in the
// slots, each taking the element type's slot count; a multi-dimensional
// array is an array whose elements are array page numbers. An unallocated
// array has no elements and an empty buffer; allocation sizes the buffer and
// initialises every element.
//
// Element classes (an optional element is classed by its inner type, nested
// optionals stepped through):
//   int: 10, 47, 92            float: 11
//   string: 12, 20, 82 whose reference code is 20
//   struct: 13, 21, 89, 100, 82 whose reference code is 21 or 89
//   array: 79, 80, 82 whose reference code is 80
//   page: 12, 13, 18, 19, 20, 21, 51, 63, 67, 79, 80, 82, 87, 89, 93
//   two-word reference: 18, 19, 51, 87, 89, 93, 82 of slot count 2
#pragma once

#include <cstdint>
#include <vector>

#include "vm/obj_type.h"
#include "vm/heap/page.h"
#include "vm/heap/vm_views.h"

namespace vant3vm {

class CArrayPage final : public CVarListPage, public IVMArray {
public:
    // Element type code -1, unallocated, 0 slots per element; the table sets
    // the element type right after.
    explicit CArrayPage(CPageTable& table);
    ~CArrayPage() override;

    // When allocated: releases every element, last to first, going on past a
    // failed one; byte size 0; unallocated. True.
    bool Clear() override;
    // Reference count; element type record; allocated flag (1: allocated);
    // byte count n; n bytes. Bytes need an element type of at least one slot
    // and must be a whole number of elements (none when unallocated);
    // otherwise the record is refused.
    bool Load(fileimage::CFileImageAnalyser& image) override;
    // 3, reference count, element type record, allocated flag, byte size,
    // bytes.
    bool Save(fileimage::CFileImageMaker& image) const override;
    uint64_t RecordLoadCharge() const override;
    // Element type code -1 with index -1 and no sub-types, unallocated, 0
    // slots per element.
    void Reset() override;
    // The element type, whatever i.
    const CObjType* GetVariableType(int32_t i) const override;

    // A copy of the type; slots per element from its slot count.
    void SetElementType(const CObjType& type);
    bool IsAllocated() const { return m_allocated; }
    int32_t GetSlotsPerElement() const { return m_slotsPerElement; }

    // False when already allocated. n <= 0: stays unallocated, true.
    // Otherwise n initialised elements; on the first failing element the
    // elements made so far are released and the array is left unallocated
    // and empty. Fails for an element type without slots.
    bool Alloc(int32_t n, bool runConstructor);
    // Like Alloc, but the element words are left -1 (naming no page) for the
    // caller to fill.
    bool Reserve(int32_t n);
    // Element-wise deep copy of the source (element types must be Equals).
    // A source that is this page changes nothing.
    bool CopyFrom(CArrayPage& source);
    // Deep copies of the source's elements at the given indexes, in list
    // order (an index may repeat); an index outside the source fails.
    bool SelectFrom(CArrayPage& source, const std::vector<int32_t>& indexes);
    // Exchanges buffers, element types and allocated flags with another
    // array page of the same element type; nothing is copied or counted.
    bool Swap(CArrayPage& other);
    // The index of the innermost element type below every array level.
    int32_t GetElementIndex() const;
    // 0 for an element type that is not an array; else the number of array
    // levels in the element type.
    int32_t GetRank() const;
    // 0 <= i < count; otherwise reports the range message.
    bool CheckIndex(int32_t i) const;
    // The first word of element i; null outside 0 to count - 1.
    int32_t* ElementAt(int32_t i);
    bool InitElement(int32_t i, bool runConstructor);
    bool ReleaseElement(int32_t i);
    // CopyValue from the source's element j into element i with this page's
    // element type; false when either index is out of range.
    bool CopyElement(int32_t i, CArrayPage& source, int32_t j);

    // ---- IVMArray
    int32_t GetElementTypeCode() override;
    const CObjType* GetElementType() override { return &m_elementType; }
    const char* GetElementStructName() override;
    int32_t GetCount() override;
    int32_t* GetIntPointer(int32_t i) override;
    float* GetFloatPointer(int32_t i) override;
    IString* GetString(int32_t i) override;
    IVMStruct* GetStruct(int32_t i) override;
    IVMArray* GetArray(int32_t i) override;
    int32_t GetPageAt(int32_t i) override;
    int32_t GetRefSlotAt(int32_t i) override;
    int32_t GetOptionalAt(int32_t i) override;
    int32_t GetPageNumber() override { return GetNumber(); }
    bool SetInt(int32_t i, int32_t value) override;
    bool SetFloat(int32_t i, float value) override;
    bool SetString(int32_t i, const char* text) override;
    bool SetPageAt(int32_t i, int32_t page) override;
    bool SetRefSlotAt(int32_t i, int32_t slot) override;
    bool SetOptionalAt(int32_t i, int32_t flag) override;
    // Free, then Alloc (n, runConstructor = true).
    bool Alloc(int32_t n) override;
    bool Resize(int32_t n) override;
    bool Free() override;
    bool Insert(int32_t i) override;
    bool Erase(int32_t i) override;
    bool SwapElements(int32_t i, int32_t j) override;

    // Elements moved by erasures and swaps of every array so far, the one
    // erased counted: what the library's erasing calls cost.
    static uint64_t ElementMoves();

private:
    // The first word of element i, which the caller has found held.
    int32_t* SlotsOf(int32_t i) { return GetSlots() + size_t(i) * size_t(m_slotsPerElement); }

    CObjType m_elementType;
    bool m_allocated = false;
    int32_t m_slotsPerElement = 0;
};

}  // namespace vant3vm
