// One delegate of the script (kind 5): an ordered list of entries, each a
// function bound to an object (a struct page for a method, -1 for a plain
// function) and, for a closure, the local page that was current when the
// entry was added (counted; -1 otherwise). An (object, function) pair occurs
// at most once. Every entry whose object is a struct page has one matching
// back-reference in that struct page.
//
// A delegate call walks the entries with the page's cursor: it sets cursor 0
// and end = entry count, then takes entries with NextEntry. Entries added
// during the pass are not called in it; a removal before the cursor keeps
// the cursor on the next unvisited entry; every removal shortens the pass.
#pragma once

#include <cstdint>

#include "vm/heap/page.h"
#include "vm/heap/vm_views.h"

namespace vant3vm {

class CDelegatePage final : public CPage, public IVMDelegate {
public:
    // Bytes per entry in the buffer: object, function, captured page.
    static constexpr int32_t kEntryBytes = 12;

    explicit CDelegatePage(CPageTable& table);
    ~CDelegatePage() override;

    // Both CPage::Clear and IVMDelegate::Clear: for each entry, removes the
    // back-reference from its struct and releases its captured page; then no
    // entries, cursor 0, end 0. The page holds a reference on itself
    // meanwhile, since a release may reach code that releases this delegate.
    // The result is that of dropping that reference (true whenever the page
    // is in the table).
    bool Clear() override;
    // Reference count; cursor; end; entry count e (bounded by the bytes left,
    // 9 bytes being the smallest entry record); then e times object,
    // function signature, captured page. A signature that is empty or unknown
    // to the current code file gives function 0. Back-references and counts
    // are not touched: they come back with their own pages' records.
    bool Load(fileimage::CFileImageAnalyser& image) override;
    // 5, reference count, cursor, end, entry count, then per entry object,
    // signature (empty for a function number outside the table), captured
    // page.
    bool Save(fileimage::CFileImageMaker& image) const override;
    uint64_t RecordLoadCharge() const override;
    // Cursor 0, end 0.
    void Reset() override;

    int32_t GetEntryCount() const { return static_cast<int32_t>(m_slots.GetSize() / kEntryBytes); }
    // Index of the first entry with both equal; -1 when absent.
    int32_t FindEntry(int32_t object, int32_t function) const;
    // Records the back-reference, counts the captured page, removes an equal
    // pair, then appends the entry.
    bool AddEntry(int32_t object, int32_t function, int32_t capture);
    // -1 for an index outside the entries.
    int32_t GetCapture(int32_t i) const;
    // Writes entry i's three words as given (no counting); false outside the
    // entries.
    bool SetEntry(int32_t i, int32_t object, int32_t function, int32_t capture);
    // False when the cursor has reached the end; otherwise the entry at the
    // cursor, and the cursor moves on.
    bool NextEntry(int32_t& object, int32_t& function, int32_t& capture);
    int32_t GetCursor() const { return m_cursor; }
    void SetCursor(int32_t cursor) { m_cursor = cursor; }
    int32_t GetEnd() const { return m_end; }
    void SetEnd(int32_t end) { m_end = end; }

    // The delegate copy and "+=": the source's entries are appended in source
    // order after this page's entries, an equal pair of this page being
    // removed first. A source that is this page changes nothing.
    bool AddAll(CDelegatePage& source);
    // Removes every source pair from this page, in source order.
    bool RemoveAll(CDelegatePage& source);
    // Every entry present now whose object is oldObject gets a twin bound to
    // newObject with the same function and captured page, added as AddEntry
    // adds one (an equal pair moving to the end). An object copied onto
    // itself changes nothing.
    bool AddObjectCopy(int32_t newObject, int32_t oldObject);
    // Removes every entry bound to the object, last to first.
    bool RemoveObject(int32_t object);
    // From this many entries on, AddObjectCopy and RemoveObject edit the
    // entries in one pass and release the captured pages that leave only
    // then; below it they go one entry at a time, each release in its turn.
    static constexpr int32_t kOnePassEntries = 64;

    // ---- IVMDelegate (Clear above)
    bool Set(int32_t object, int32_t function) override;
    // A closure function captures the hook's current local page.
    bool Add(int32_t object, int32_t function) override;
    bool Remove(int32_t object, int32_t function) override;
    int32_t GetCount() override { return GetEntryCount(); }
    int32_t GetObject(int32_t i) override;
    int32_t GetFunction(int32_t i) override;
    bool Exists(int32_t object, int32_t function) override;
    void GetNames(IString* out) override;

private:
    bool AddObjectCopyEach(int32_t newObject, int32_t oldObject);
    bool RemoveObjectEach(int32_t object);

    int32_t m_cursor = 0;
    int32_t m_end = 0;
};

}  // namespace vant3vm
