#include "vm/heap/struct_page.h"

#include <algorithm>
#include <cstring>
#include <string>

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

bool VisitAt(int32_t page, int32_t typeCode, CPageTable& table, const std::function<bool(CDelegatePage&)>& visitor,
             int depth) {
    if (depth > kMaxVisitDepth) return false;
    switch (typeCode) {
    case kTypeStruct: {
        // Looked up afresh for every member: the visitor may run script code.
        for (int32_t i = 0;; ++i) {
            CStructPage* record = table.GetStructPage(page);
            if (!record) return false;
            int32_t word = 0;
            if (!record->GetSlot(i, word)) return true;
            const CObjType* type = record->GetVariableType(i);
            if (!VisitAt(word, type ? type->code : -1, table, visitor, depth + 1)) return false;
        }
    }
    case kTypeDelegate: {
        CDelegatePage* delegate = table.GetDelegatePage(page);
        return delegate && visitor(*delegate);
    }
    case kTypeArray: {
        for (int32_t i = 0;; ++i) {
            CArrayPage* array = table.GetArrayPage(page);
            if (!array) return false;
            if (!array->IsAllocated() || array->GetElementType()->GetInnermostElementCode() != kTypeDelegate)
                return true;
            if (i >= array->GetCount()) return true;
            if (!VisitAt(array->GetPageAt(i), array->GetElementTypeCode(), table, visitor, depth + 1)) return false;
        }
    }
    default: return true;
    }
}

}  // namespace

CStructPage::CStructPage(CPageTable& table) : CVarListPage(kPageStruct, table) {}

CStructPage::~CStructPage() = default;

void CStructPage::Reset() {
    CVarListPage::Reset();
    m_backReferences.clear();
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
    return CPage::RecordLoadCharge() + common::HeapBlockCost(uint64_t(m_backReferences.size()) * 4);
}

bool CStructPage::Save(fileimage::CFileImageMaker& image) const {
    if (!m_struct) return false;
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

void CStructPage::RemoveBackReference(int32_t delegate) {
    for (size_t k = m_backReferences.size(); k-- > 0;) {
        if (m_backReferences[k] == delegate) {
            m_backReferences.erase(m_backReferences.begin() + static_cast<std::ptrdiff_t>(k));
            NoteEdit(delegate);
            return;
        }
    }
}

std::vector<int32_t> CStructPage::DelegatesAbove(int64_t previous) const {
    const CPageTable& table = GetTable();
    std::vector<int32_t> numbers;
    int64_t last = INT64_MIN;  // a run of one number is looked at once
    for (const int32_t number : m_backReferences) {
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
    return VisitAt(page, typeCode, table, visitor, 0);
}

}  // namespace vant3vm
