// The base of every page of the script heap, and the operations that give a
// script variable its value semantics by type: numbers are copied, strings,
// arrays, structs and delegates held by value are copied deep into the page
// the destination already owns, references share one counted page.
//
// A variable's value is GetSlotCount() consecutive 32-bit words: a number
// one word, a page held by value or a reference to an object one page number
// (-1 for none), a reference to a slot two words (page, slot), an optional
// the inner value's words followed by its empty flag (0 = holds a value,
// otherwise the number of empty levels).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/imemory.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace vant3vm {

class CObjType;
class CPageTable;
class CRecycleMemoryWrapper;
struct SVariable;

// Page kinds, also the order of the page table's pools.
inline constexpr int32_t kPageGlobal = 0;
inline constexpr int32_t kPageFunction = 1;
inline constexpr int32_t kPageString = 2;
inline constexpr int32_t kPageArray = 3;
inline constexpr int32_t kPageStruct = 4;
inline constexpr int32_t kPageDelegate = 5;
inline constexpr int32_t kPageKindCount = 6;

class CPage {
public:
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;
    // Frees the buffer and the memory view; never clears (no references are
    // released, no destructor runs).
    virtual ~CPage();

    // Drops what the page holds: releases its references, runs a struct's
    // destructor, empties the buffer. May run script code.
    virtual bool Clear() = 0;
    // Reads the page's heap-image record after its kind field. Every count
    // and size in it is bounded by the bytes left in the image.
    virtual bool Load(fileimage::CFileImageAnalyser& image) = 0;
    // Appends the page's record, kind first.
    virtual bool Save(fileimage::CFileImageMaker& image) const = 0;
    // What loading the page's record makes beside the page itself (its
    // buffer, and what the kind adds), as the table's load charges it.
    virtual uint64_t RecordLoadCharge() const;
    // The buffer's byte size (a string page counts its text only).
    virtual int32_t GetDataSize() const;
    // Back to the state of a page fresh from its constructor, so that the
    // pool can hand it out again: count 1, no number, buffer size 0 with its
    // capacity kept, no memory view. Kinds add their own fields and call
    // this. Never releases anything: the page has been cleared before.
    // Inline (below), so that the fast return's reset of a function page is
    // one inlined step.
    virtual void Reset();

    int32_t GetKind() const { return m_kind; }
    int32_t GetRefCount() const { return m_refCount; }
    // The page's number in the table; -1 while pooled.
    int32_t GetNumber() const { return m_number; }
    CPageTable& GetTable() const { return *m_table; }
    // A function page the interpreter's fast call made for a function of
    // numbers only, without parent or struct: its return needs no clearing
    // and no other step of the general return.
    bool IsNumbersFuncPage() const { return m_numbersFuncPage; }

    // Slots are the buffer's bytes in 32-bit words; a partial last word does
    // not count.
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.GetSize() / 4); }
    // Null when the buffer is empty. Inline, with the slot accessors below:
    // every variable access of the script passes through them.
    int32_t* GetSlots() {
        return m_slots.GetSize() < 4 ? nullptr : reinterpret_cast<int32_t*>(m_slots.GetData());
    }
    const int32_t* GetSlots() const {
        return m_slots.GetSize() < 4 ? nullptr : reinterpret_cast<const int32_t*>(m_slots.GetData());
    }
    // False when the index is not below the slot count. No reference counting.
    bool GetSlot(int32_t i, int32_t& value) const {
        if (i < 0 || i >= GetSlotCount()) return false;
        value = GetSlots()[i];
        return true;
    }
    bool SetSlot(int32_t i, int32_t value) {
        if (i < 0 || i >= GetSlotCount()) return false;
        GetSlots()[i] = value;
        return true;
    }

    memory::CFastMemory& GetBuffer() { return m_slots; }
    const memory::CFastMemory& GetBuffer() const { return m_slots; }

    // The raw byte view the debugger edits the page through; made on first
    // use and kept until the page is destroyed or retired.
    IMemory* GetMemory();

protected:
    CPage(int32_t kind, CPageTable& table);

    // Record pieces shared by the kinds. A reference count below 1 is refused:
    // a live page always has its creator's reference.
    bool ReadRefCount(fileimage::CFileImageAnalyser& image);
    // Byte count n, then n bytes into the buffer (n of 0 or less: empty). A
    // count beyond the bytes left is refused before anything is allocated.
    bool ReadBuffer(fileimage::CFileImageAnalyser& image);
    // The kind and the reference count.
    void WriteHeader(fileimage::CFileImageMaker& image) const;
    // Byte count and bytes.
    void WriteBuffer(fileimage::CFileImageMaker& image) const;

    memory::CFastMemory m_slots;

private:
    friend class CPageTable;

    int32_t m_kind;
    int32_t m_refCount = 1;
    int32_t m_number = -1;
    // Set while the table retires the page, so that a release reaching this
    // page again from the script code its clearing runs does not retire it a
    // second time.
    bool m_retiring = false;
    bool m_numbersFuncPage = false;
    CPageTable* m_table;
    std::unique_ptr<CRecycleMemoryWrapper> m_memory;
};

// Pages whose slots are variables: global, function, array and struct pages.
class CVarListPage : public CPage {
public:
    // Null for an index outside the variable list or without a list.
    virtual const CObjType* GetVariableType(int32_t i) const = 0;

protected:
    using CPage::CPage;
};

// IMemory over one page's buffer. The page owns it: AddRef and Release count
// nothing. Reads and writes bypass reference counting.
class CRecycleMemoryWrapper final : public IMemory {
public:
    explicit CRecycleMemoryWrapper(memory::CFastMemory& buffer) : m_buffer(buffer) {}
    ~CRecycleMemoryWrapper() = default;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    // New bytes are zero, so that the debugger never shows stale memory.
    bool Allocate(int n) override;
    bool Resize(int n) override;
    void Clear() override;
    int GetSize() override;
    uint8_t* GetBuffer() override;

private:
    memory::CFastMemory& m_buffer;
};

inline void CPage::Reset() {
    m_refCount = 1;
    m_number = -1;
    m_retiring = false;
    m_numbersFuncPage = false;
    (void)m_slots.Resize(0);  // shrinking never allocates
    m_memory.reset();
}

// ---- value operations on the words of one variable
//
// The words must hold GetSlotCount() of the type; callers that walk a list
// check that with ValueFitsAt. All return false for a null pointer and for a
// type code without that operation (codes without an initial value), and
// leave the words as far as they got. Releasing and copying may retire pages
// and so run script code.

// The type's initial value; strings, structs, delegates and arrays get new
// pages (a struct's constructor runs when asked).
bool InitValue(int32_t* words, const CObjType& type, CPageTable& table, bool runConstructor);
// Drops the page reference the words hold; the words are not changed.
bool ReleaseValue(const int32_t* words, const CObjType& type, CPageTable& table);
// Assigns the source's value. A page held by value is copied into the
// destination's own page (both must exist); a value copied onto the page it
// already is changes nothing. References count the new page before they
// release the old one.
bool CopyValue(int32_t* destination, const int32_t* source, const CObjType& type, CPageTable& table);

// Whether a value of the type starting at `slot` lies within `slotCount`.
bool ValueFitsAt(const CObjType& type, int32_t slot, int32_t slotCount);

// Sizes the buffer to one slot per variable and gives each its first
// initialisation: page-holding types get -1 (no page is made), the rest
// their initial value. Fails for a type without an initial value and for a
// variable whose words would pass the end.
bool InitPageVariables(memory::CFastMemory& slots, const std::vector<SVariable>& variables, CPageTable& table);
// Releases every variable, last to first; stops at the first failure. A list
// longer than the buffer fails before anything is released.
bool ReleasePageVariables(memory::CFastMemory& slots, const std::vector<SVariable>& variables, CPageTable& table);

}  // namespace vant3vm
