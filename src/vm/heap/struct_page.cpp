#include "vm/heap/struct_page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/fileimage.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/usernotice.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/script_hook.h"
#include "vm/heap/string_page.h"
#include "vm/obj_type.h"

namespace vant3vm {

namespace {

// Structs hold structs by value only as deep as the code file's types go; a
// heap image can still name a struct page from inside itself, so visits stop
// at a depth no real type reaches.
constexpr int kMaxVisitDepth = 256;

bool IsIntMember(int32_t code) { return code == kTypeInt || code == kTypeBool || code == kTypeEnum; }

// What one walk has met and may meet: a script's value holds each page in
// one place, so a walk meets no more pages than the table has entries; an
// image can name one array from every slot of another, and arrays of
// delegates four levels deep, each level's n slots naming the one below,
// made n^4 visits of 4n words. A walk stops, failing, past the table's
// entries and as many pages beyond them as a copy may make.
struct SVisits {
    uint64_t met = 0;
    uint64_t limit = 0;
    bool Meet() { return ++met <= limit; }
};

bool VisitAt(int32_t page, int32_t typeCode, CPageTable& table, const std::function<bool(CDelegatePage&)>& visitor,
             int depth, SVisits& visits) {
    if (depth > kMaxVisitDepth) return false;
    switch (typeCode) {
    case kTypeStruct: {
        if (!visits.Meet()) return false;
        // Looked up afresh for every member: the visitor may run script code.
        for (int32_t i = 0;; ++i) {
            CStructPage* record = table.GetStructPage(page);
            if (!record) return false;
            int32_t word = 0;
            if (!record->GetSlot(i, word)) return true;
            const CObjType* type = record->GetVariableType(i);
            if (!VisitAt(word, type ? type->code : -1, table, visitor, depth + 1, visits)) return false;
        }
    }
    case kTypeDelegate: {
        CDelegatePage* delegate = table.GetDelegatePage(page);
        return visits.Meet() && delegate && visitor(*delegate);
    }
    case kTypeArray: {
        if (!visits.Meet()) return false;
        for (int32_t i = 0;; ++i) {
            CArrayPage* array = table.GetArrayPage(page);
            if (!array) return false;
            if (!array->IsAllocated() || array->GetElementType()->GetInnermostElementCode() != kTypeDelegate)
                return true;
            if (i >= array->GetCount()) return true;
            if (!VisitAt(array->GetPageAt(i), array->GetElementTypeCode(), table, visitor, depth + 1, visits))
                return false;
        }
    }
    default: return true;
    }
}

// A list shorter than this is searched and erased from as it stands: the
// struct temporaries of a script hold a few entries and allocate nothing.
constexpr size_t kIndexedFrom = 64;
constexpr uint32_t kNoPosition = UINT32_MAX;

}  // namespace

// A struct bound into n delegates leaves them one by one, each dropping its
// back-reference, and so does a delegate array released in any order: a
// search of the list and an erase moving the rest of it for each cost n²,
// and a heap image may bind one struct into a million delegates. A long
// list marks what it loses instead and is compacted once half of it is
// marked. Each number's last live position is kept, and each position
// links the one before it of the same number: only a last occurrence is
// ever removed, so the links pass over no marked entry. The numbers of the
// list when the index is made are held sorted (8 bytes each, where a hashed
// set would take five times that); those bound later are few.
struct CStructPage::SRemovalIndex {
    std::vector<std::pair<int32_t, uint32_t>> sorted;  // number, last live position
    std::unordered_map<int32_t, uint32_t> later;
    std::vector<uint32_t> earlier;
    std::vector<bool> removed;
    size_t removedCount = 0;

    explicit SRemovalIndex(const std::vector<int32_t>& numbers) {
        const size_t count = numbers.size();
        sorted.resize(count);
        for (size_t k = 0; k < count; ++k) sorted[k] = {numbers[k], static_cast<uint32_t>(k)};
        std::sort(sorted.begin(), sorted.end());
        earlier.resize(count);
        size_t kept = 0;
        for (size_t k = 0; k < count; ++k) {
            const bool repeat = kept > 0 && sorted[kept - 1].first == sorted[k].first;
            earlier[sorted[k].second] = repeat ? sorted[kept - 1].second : kNoPosition;
            sorted[repeat ? kept - 1 : kept++] = sorted[k];
        }
        sorted.resize(kept);
        sorted.shrink_to_fit();
        removed.assign(count, false);
    }

    // Null for a number never listed since the index was made.
    uint32_t* LastOf(int32_t number, bool make) {
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), std::pair<int32_t, uint32_t>{number, 0});
        if (found != sorted.end() && found->first == number) return &found->second;
        if (make) return &later.try_emplace(number, kNoPosition).first->second;
        const auto other = later.find(number);
        return other == later.end() ? nullptr : &other->second;
    }

    void Append(int32_t number, uint32_t at) {
        uint32_t* last = LastOf(number, true);
        earlier.push_back(*last);
        *last = at;
        removed.push_back(false);
    }

    // The position of the number's last live occurrence, now marked;
    // kNoPosition when there is none.
    uint32_t RemoveLast(int32_t number) {
        uint32_t* last = LastOf(number, false);
        if (!last || *last == kNoPosition) return kNoPosition;
        const uint32_t at = *last;
        *last = earlier[at];
        removed[at] = true;
        ++removedCount;
        return at;
    }
};

CStructPage::CStructPage(CPageTable& table) : CVarListPage(kPageStruct, table) {}

CStructPage::~CStructPage() = default;

void CStructPage::Reset() {
    CVarListPage::Reset();
    m_backReferences.clear();
    m_removals.reset();
    ++m_watchedEdits;
    m_struct = nullptr;
    m_noDestructor = false;
}

int32_t CStructPage::GetStructIndex() const {
    const CAinFile* file = CAinFile::GetCurrent();
    if (!m_struct || !file) return -1;
    const auto found = file->structsByName.find(m_struct->name);
    return found == file->structsByName.end() ? -1 : found->second;
}

int32_t CStructPage::GetMemberCount() const { return m_struct ? static_cast<int32_t>(m_struct->members.size()) : 0; }

// ---- page operations

bool CStructPage::Clear() {
    if (!m_struct) return false;
    CPageTable& table = GetTable();
    bool ok = true;
    if (!m_noDestructor && m_struct->destructor != -1) {
        // Without a machine there is no script to run.
        IScriptHook* hook = table.GetScriptHook();
        if (hook && !hook->RunMethod(m_struct->destructor, GetNumber())) ok = false;
    }
    m_noDestructor = false;
    // The members are released and the delegates left even after a failed
    // destructor: the page is pooled all the same, and what it still held
    // would leak, or leave delegates bound to a number handed out again.
    if (!ReleasePageVariables(m_slots, m_struct->members, table)) ok = false;
    if (!RemoveFromDelegates()) ok = false;
    return ok;
}

bool CStructPage::Load(fileimage::CFileImageAnalyser& image) {
    if (!ReadRefCount(image)) return false;
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 0) return false;
    // Each number takes 4 bytes of what is left: a count beyond that is not
    // allowed to size the list.
    if (static_cast<uint64_t>(count) > image.GetRemaining() / 4) return false;
    if (!GetTable().ChargeLoad(common::HeapBlockCost(uint64_t(count) * 4))) return false;
    m_removals.reset();
    m_backReferences.resize(static_cast<size_t>(count));
    ++m_watchedEdits;
    if (!image.ReadInt32Array(m_backReferences)) return false;

    std::string name;
    const CAinFile* file = CAinFile::GetCurrent();
    if (!image.ReadString(name) || !file) return false;
    const auto found = file->structsByName.find(name);
    if (found == file->structsByName.end() || found->second < 0 ||
        static_cast<size_t>(found->second) >= file->structs.size())
        return false;
    const SStruct& record = file->structs[static_cast<size_t>(found->second)];
    if (!ReadBuffer(image)) return false;
    // Every member access reads its slot by the member's type: slots that do
    // not match the member list would be read as the wrong values.
    if (uint64_t(m_slots.GetSize()) != uint64_t(record.members.size()) * 4) return false;
    int32_t flag = 0;
    if (!image.ReadInt32(flag)) return false;
    m_struct = &record;
    m_noDestructor = flag != 0;
    return true;
}

uint64_t CStructPage::RecordLoadCharge() const {
    const size_t live = m_backReferences.size() - (m_removals ? m_removals->removedCount : 0);
    return CPage::RecordLoadCharge() + common::HeapBlockCost(uint64_t(live) * 4);
}

bool CStructPage::Save(fileimage::CFileImageMaker& image) const {
    if (!m_struct) return false;
    Compact();
    WriteHeader(image);
    image.WriteInt32(static_cast<int32_t>(m_backReferences.size()));
    for (const int32_t number : m_backReferences) image.WriteInt32(number);
    image.WriteString(m_struct->name);
    WriteBuffer(image);
    image.WriteInt32(m_noDestructor ? 1 : 0);
    return true;
}

const CObjType* CStructPage::GetVariableType(int32_t i) const {
    if (!m_struct || i < 0 || static_cast<size_t>(i) >= m_struct->members.size()) return nullptr;
    return &m_struct->members[static_cast<size_t>(i)].type;
}

bool CStructPage::CheckIndex(int32_t i) const {
    if (i >= 0 && i < GetMemberCount()) return true;
    return usernotice::Error(messages::Text(messages::Id::StructPageOutOfRange));
}

const std::vector<int32_t>& CStructPage::GetBackReferences() const {
    Compact();
    return m_backReferences;
}

void CStructPage::AddBackReference(int32_t delegate) {
    m_backReferences.push_back(delegate);
    if (m_removals) m_removals->Append(delegate, static_cast<uint32_t>(m_backReferences.size() - 1));
    NoteEdit(delegate);
}

void CStructPage::RemoveBackReference(int32_t delegate) {
    if (!m_removals) {
        if (m_backReferences.size() < kIndexedFrom) {
            for (size_t k = m_backReferences.size(); k-- > 0;) {
                if (m_backReferences[k] == delegate) {
                    m_backReferences.erase(m_backReferences.begin() + static_cast<std::ptrdiff_t>(k));
                    NoteEdit(delegate);
                    return;
                }
            }
            return;
        }
        m_removals = std::make_unique<SRemovalIndex>(m_backReferences);
    }
    if (m_removals->RemoveLast(delegate) == kNoPosition) return;
    NoteEdit(delegate);
    if (m_removals->removedCount * 2 > m_backReferences.size()) Compact();
}

void CStructPage::Compact() const {
    if (!m_removals) return;
    const std::vector<bool>& removed = m_removals->removed;
    size_t kept = 0;
    for (size_t k = 0; k < m_backReferences.size(); ++k)
        if (!removed[k]) m_backReferences[kept++] = m_backReferences[k];
    m_backReferences.resize(kept);
    m_removals.reset();
}

std::vector<int32_t> CStructPage::DelegatesAbove(int64_t previous) const {
    const CPageTable& table = GetTable();
    std::vector<int32_t> numbers;
    int64_t last = INT64_MIN;  // a run of one number is looked at once
    for (size_t k = 0; k < m_backReferences.size(); ++k) {
        if (m_removals && m_removals->removed[k]) continue;
        const int32_t number = m_backReferences[k];
        if (number == last || number <= previous) continue;
        last = number;
        if (table.GetDelegatePage(number)) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// The actions edit the list (a delegate leaving the struct drops its
// back-references) and may run script code that adds to it or makes and
// drops pages. A scan of the whole list for each number handled would cost
// the square of a list that a heap image may make millions long: the
// numbers are sorted once, and taken afresh only after an edit of a number
// above the last one handled, the only edit that changes which comes next.
// A number that names no delegate page when they are sorted is passed over:
// the actions do nothing for it, and a delegate made meanwhile under it
// holds nothing of this struct unless an entry bound it, which is an edit.
// Walks of one page may nest: each watches from the lowest number any of
// them handled.
template <class Action>
bool CStructPage::ForEachBoundDelegate(Action action) {
    std::vector<int32_t> numbers;
    size_t at = 0;
    int64_t previous = INT64_MIN;
    bool stale = true;
    for (;;) {
        if (stale) {
            numbers = DelegatesAbove(previous);
            at = 0;
        }
        if (at == numbers.size()) return true;
        const int32_t number = numbers[at++];
        previous = number;
        const int64_t outer = m_watchAbove;
        m_watchAbove = std::min(outer, previous);
        const uint64_t edits = m_watchedEdits;
        const bool ok = action(number);
        m_watchAbove = outer;
        if (!ok) return false;
        stale = m_watchedEdits != edits;
    }
}

bool CStructPage::RemoveFromDelegates() {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    return ForEachBoundDelegate([&](int32_t number) {
        CDelegatePage* delegate = table.GetDelegatePage(number);
        return !delegate || delegate->RemoveObject(self);
    });
}

// ---- IVMStruct

bool CStructPage::CopyFrom(IVMStruct* source) {
    if (!source || !m_struct) return false;
    CPageTable& table = GetTable();
    // Only a struct page of this heap, found by its own number, is a source.
    const int32_t from = source->GetPageNumber();
    CStructPage* sourcePage = table.GetStructPage(from);
    if (!sourcePage || static_cast<IVMStruct*>(sourcePage) != source) return false;
    if (sourcePage == this) return true;
    if (sourcePage->GetSlotCount() != GetSlotCount()) return false;
    // Member words are copied by this struct's member types: a source of
    // another struct type would have its numbers counted as pages. Struct
    // types are known by name, as in saves.
    if (!sourcePage->m_struct ||
        (sourcePage->m_struct != m_struct && sourcePage->m_struct->name != m_struct->name))
        return false;

    const CPageTable::CCopyScope scope(table, from);
    if (!scope.Allowed()) return false;
    // Both pages stay alive while copies release pages and run script code.
    const int32_t to = GetNumber();
    const bool holdsTo = table.GetPage(to) == this && table.AddRef(to);
    const bool holdsFrom = table.AddRef(from);
    (void)RemoveFromDelegates();
    bool ok = true;
    const std::vector<SVariable>& members = m_struct->members;
    for (size_t k = 0; ok && k < members.size(); ++k) {
        const int32_t i = static_cast<int32_t>(k);
        const int32_t slots = GetSlotCount();
        if (!ValueFitsAt(members[k].type, i, slots) || !ValueFitsAt(members[k].type, i, sourcePage->GetSlotCount())) {
            ok = false;
            break;
        }
        ok = CopyValue(GetSlots() + i, sourcePage->GetSlots() + i, members[k].type, table);
    }
    if (ok) ok = sourcePage->BindCopy(to);
    if (holdsFrom) table.Release(from);
    if (holdsTo) table.Release(to);
    return ok;
}

bool CStructPage::BindCopy(int32_t copy) {
    CPageTable& table = GetTable();
    const int32_t self = GetNumber();
    if (copy == self) return true;
    // Entries are bound to the copy by its number: it must be a struct.
    if (!table.GetStructPage(copy)) return false;

    // Every delegate holding a method of this struct holds it of the copy too.
    const bool twinned = ForEachBoundDelegate([&](int32_t number) {
        CDelegatePage* delegate = table.GetDelegatePage(number);
        return !delegate || delegate->AddObjectCopy(copy, self);
    });
    if (!twinned) return false;
    // Delegates inside the copy that were bound to this struct belong to the
    // copy now...
    const bool moved = VisitDelegates(copy, kTypeStruct, table, [&](CDelegatePage& delegate) {
        return delegate.AddObjectCopy(copy, self) && delegate.RemoveObject(self);
    });
    if (!moved) return false;
    // ...and this struct's own delegates drop the twins just given to them.
    return VisitDelegates(self, kTypeStruct, table,
                          [&](CDelegatePage& delegate) { return delegate.RemoveObject(copy); });
}

const char* CStructPage::GetName() { return m_struct ? m_struct->name.c_str() : nullptr; }

namespace {

// Slot i of a member whose index has been checked; null should the buffer
// not reach it (a debugger may have resized it).
int32_t* MemberSlot(CStructPage& page, int32_t i) { return i < page.GetSlotCount() ? page.GetSlots() + i : nullptr; }

}  // namespace

int32_t CStructPage::GetTypeCode(int32_t i) {
    if (!CheckIndex(i)) return -1;
    return m_struct->members[static_cast<size_t>(i)].type.code;
}

int32_t* CStructPage::GetIntPointer(int32_t i) {
    if (!CheckIndex(i) || !IsIntMember(GetTypeCode(i))) return nullptr;
    return MemberSlot(*this, i);
}

float* CStructPage::GetFloatPointer(int32_t i) {
    if (!CheckIndex(i) || GetTypeCode(i) != kTypeFloat) return nullptr;
    return reinterpret_cast<float*>(MemberSlot(*this, i));
}

IString* CStructPage::GetString(int32_t i) {
    if (!CheckIndex(i) || GetTypeCode(i) != kTypeString) return nullptr;
    const int32_t* slot = MemberSlot(*this, i);
    CStringPage* page = slot ? GetTable().GetStringPage(*slot) : nullptr;
    return page ? static_cast<IString*>(page) : nullptr;
}

IVMStruct* CStructPage::GetStruct(int32_t i) {
    if (!CheckIndex(i) || GetTypeCode(i) != kTypeStruct) return nullptr;
    const int32_t* slot = MemberSlot(*this, i);
    CStructPage* page = slot ? GetTable().GetStructPage(*slot) : nullptr;
    return page ? static_cast<IVMStruct*>(page) : nullptr;
}

IVMArray* CStructPage::GetArray(int32_t i) {
    if (!CheckIndex(i) || GetTypeCode(i) != kTypeArray) return nullptr;
    const int32_t* slot = MemberSlot(*this, i);
    CArrayPage* page = slot ? GetTable().GetArrayPage(*slot) : nullptr;
    return page ? static_cast<IVMArray*>(page) : nullptr;
}

bool CStructPage::SetInt(int32_t i, int32_t value) {
    if (!CheckIndex(i) || !IsIntMember(GetTypeCode(i))) return false;
    int32_t* slot = MemberSlot(*this, i);
    if (!slot) return false;
    *slot = value;
    return true;
}

bool CStructPage::SetFloat(int32_t i, float value) {
    if (!CheckIndex(i) || GetTypeCode(i) != kTypeFloat) return false;
    int32_t* slot = MemberSlot(*this, i);
    if (!slot) return false;
    std::memcpy(slot, &value, sizeof(value));
    return true;
}

bool CStructPage::SetString(int32_t i, const char* text) {
    if (!CheckIndex(i) || GetTypeCode(i) != kTypeString) return false;
    const int32_t* slot = MemberSlot(*this, i);
    CStringPage* page = slot ? GetTable().GetStringPage(*slot) : nullptr;
    return page && page->SetText(text ? std::string_view(text) : std::string_view());
}

bool VisitDelegates(int32_t page, int32_t typeCode, CPageTable& table,
                    const std::function<bool(CDelegatePage&)>& visitor) {
    SVisits visits;
    visits.limit = static_cast<uint64_t>(std::max(table.GetEntryCount(), 0)) + CPageTable::kCopyPagesBeyondTheTable;
    return VisitAt(page, typeCode, table, visitor, 0, visits);
}

}  // namespace vant3vm
