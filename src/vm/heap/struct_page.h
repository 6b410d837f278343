// One struct value of the script (kind 4): one slot per member of the code
// file's struct record (placeholders included). Releasing the last
// reference runs the struct's destructor before the members are released.
//
// The page keeps a back-reference for every delegate entry bound to it (one
// per entry, so a delegate number repeats when it holds several methods of
// this struct): clearing the struct removes those entries, and copying the
// struct binds the copy into the same delegates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vm/heap/page.h"
#include "vm/heap/vm_views.h"

namespace vant3vm {

class CDelegatePage;
struct SStruct;

class CStructPage final : public CVarListPage, public IVMStruct {
public:
    explicit CStructPage(CPageTable& table);
    ~CStructPage() override;

    // False without a struct record. Runs the destructor (unless the
    // no-destructor flag is set or there is none), clears the flag, releases
    // the members last to first, then leaves every delegate of the
    // back-reference list. A failed destructor still lets the rest happen
    // (the page is pooled all the same) and makes the result false.
    bool Clear() override;
    // Reference count; back-reference count m and m numbers (m bounded by the
    // bytes left); struct name, unknown to the current code file failing the
    // record; byte count n; n bytes, one slot per member; no-destructor flag
    // (not 0: set).
    bool Load(fileimage::CFileImageAnalyser& image) override;
    // False without struct record. 4, reference count, back-reference count
    // and numbers, struct name, byte size, bytes, flag (1 or 0).
    bool Save(fileimage::CFileImageMaker& image) const override;
    uint64_t RecordLoadCharge() const override;
    // Empties the back-references (keeping their capacity, like the slot
    // buffer, so that struct temporaries do not allocate), drops the record,
    // clears the flag.
    void Reset() override;
    const CObjType* GetVariableType(int32_t i) const override;

    // The record stays owned by the code file, which outlives the page.
    void SetStructRecord(const SStruct* record) { m_struct = record; }
    const SStruct* GetStructRecord() const { return m_struct; }
    void SetNoDestructor(bool set) { m_noDestructor = set; }
    bool IsNoDestructor() const { return m_noDestructor; }
    // The number of the record's name in the current code file; -1 without
    // record or for a name it lacks.
    int32_t GetStructIndex() const;
    // 0 without record.
    int32_t GetMemberCount() const;
    // 0 <= i < member count; otherwise reports the range message.
    bool CheckIndex(int32_t i) const;

    // Compacts a list with entries marked removed first.
    const std::vector<int32_t>& GetBackReferences() const;
    // A delegate entry bound to this struct was added.
    void AddBackReference(int32_t delegate);
    // Erases the last occurrence of the number; nothing when absent.
    void RemoveBackReference(int32_t delegate);
    // For each distinct delegate number of the list, ascending, that still
    // names a delegate page: removes every entry bound to this struct (and
    // with it the back-references). False at the first failure.
    bool RemoveFromDelegates();

    // ---- IVMStruct
    int32_t* GetData() override { return GetSlots(); }
    bool CopyFrom(IVMStruct* source) override;
    bool BindCopy(int32_t copy) override;
    const char* GetName() override;
    int32_t GetCount() override { return GetSlotCount(); }
    int32_t GetPageNumber() override { return GetNumber(); }
    int32_t GetTypeCode(int32_t i) override;
    int32_t* GetIntPointer(int32_t i) override;
    float* GetFloatPointer(int32_t i) override;
    IString* GetString(int32_t i) override;
    IVMStruct* GetStruct(int32_t i) override;
    IVMArray* GetArray(int32_t i) override;
    bool SetInt(int32_t i, int32_t value) override;
    bool SetFloat(int32_t i, float value) override;
    bool SetString(int32_t i, const char* text) override;

private:
    // Calls `action` with each distinct number of the back-references that
    // names a delegate page, ascending, as a scan of the list for the
    // smallest number above the last one handled would (see the .cpp).
    template <class Action>
    bool ForEachBoundDelegate(Action action);
    // The distinct numbers above `previous` naming delegate pages, ascending.
    std::vector<int32_t> DelegatesAbove(int64_t previous) const;
    void NoteEdit(int32_t number) {
        if (number > m_watchAbove) ++m_watchedEdits;
    }
    // Drops the entries marked removed, keeping the order of the rest.
    void Compact() const;

    // A long list marks the entries it loses and finds them through an
    // index (see the .cpp); it is compacted before it is shown or saved.
    struct SRemovalIndex;
    mutable std::vector<int32_t> m_backReferences;
    mutable std::unique_ptr<SRemovalIndex> m_removals;
    const SStruct* m_struct = nullptr;
    bool m_noDestructor = false;
    // While the back-references are walked, the edits of numbers above this
    // one are counted: only those change which number comes next.
    int64_t m_watchAbove = INT64_MAX;
    uint64_t m_watchedEdits = 0;
};

// Calls the visitor on every delegate page reachable by value from a value
// of the type code held in `page`: a delegate itself, the members of a
// struct (recursively), the elements of an array whose innermost element
// type is a delegate. Optionals and references are not followed. False when
// a page it needs is missing, the visitor or a nested visit fails, or the
// walk meets more structs, arrays and delegates than the table has entries
// and CPageTable::kCopyPagesBeyondTheTable (a heap image can name one page
// from many slots).
bool VisitDelegates(int32_t page, int32_t typeCode, CPageTable& table,
                    const std::function<bool(CDelegatePage&)>& visitor);

}  // namespace vant3vm
