#include "vm/heap/page.h"

#include <cstring>

#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/heap/type_class.h"
#include "vm/obj_type.h"

namespace vant3vm {

// ---- CPage

CPage::CPage(int32_t kind, CPageTable& table) : m_kind(kind), m_table(&table) {}

CPage::~CPage() = default;

int32_t CPage::GetDataSize() const { return static_cast<int32_t>(m_slots.GetSize()); }

IMemory* CPage::GetMemory() {
    if (!m_memory) m_memory = std::make_unique<CRecycleMemoryWrapper>(m_slots);
    return m_memory.get();
}

bool CPage::ReadRefCount(fileimage::CFileImageAnalyser& image) {
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 1) return false;
    m_refCount = count;
    return true;
}

uint64_t CPage::RecordLoadCharge() const { return common::HeapBlockCost(m_slots.GetSize()); }

bool CPage::ReadBuffer(fileimage::CFileImageAnalyser& image) {
    int32_t n = 0;
    if (!image.ReadInt32(n)) return false;
    if (n <= 0) return m_slots.Resize(0);
    if (static_cast<uint64_t>(n) > image.GetRemaining()) return false;
    if (!m_table->ChargeLoad(common::HeapBlockCost(static_cast<uint64_t>(n)))) return false;
    if (!m_slots.Resize(static_cast<uint32_t>(n))) return false;
    return image.ReadBytes(m_slots.GetData(), static_cast<size_t>(n));
}

void CPage::WriteHeader(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(m_kind);
    image.WriteInt32(m_refCount);
}

void CPage::WriteBuffer(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(static_cast<int32_t>(m_slots.GetSize()));
    image.WriteBytes(m_slots.GetData(), m_slots.GetSize());
}

// ---- CRecycleMemoryWrapper

bool CRecycleMemoryWrapper::Allocate(int n) {
    (void)m_buffer.Resize(0);
    return Resize(n);
}

bool CRecycleMemoryWrapper::Resize(int n) {
    if (n < 0) return false;
    const uint32_t old = m_buffer.GetSize();
    if (!m_buffer.Resize(static_cast<uint32_t>(n))) return false;
    if (static_cast<uint32_t>(n) > old) std::memset(m_buffer.GetData() + old, 0, static_cast<uint32_t>(n) - old);
    return true;
}

void CRecycleMemoryWrapper::Clear() { (void)m_buffer.Resize(0); }

int CRecycleMemoryWrapper::GetSize() { return static_cast<int>(m_buffer.GetSize()); }

uint8_t* CRecycleMemoryWrapper::GetBuffer() { return m_buffer.GetSize() == 0 ? nullptr : m_buffer.GetData(); }

// ---- value operations

bool InitValue(int32_t* words, const CObjType& type, CPageTable& table, bool runConstructor) {
    if (!words) return false;
    const int32_t code = type.code;
    if (code == kTypeVoid) return true;
    if (IsScalarType(code)) {
        words[0] = 0;
        return true;
    }
    switch (code) {
    case kTypeString: words[0] = table.CreateEmptyString(); return words[0] >= 0;
    case kTypeStruct: words[0] = table.CreateStructPage(type.index, runConstructor); return words[0] >= 0;
    case kTypeDelegate: words[0] = table.CreateDelegatePage(); return words[0] >= 0;
    case kTypeArray: words[0] = table.CreateArrayPage(type.FrontSubType()); return words[0] >= 0;
    case kTypeOptional: {
        // The flag word is the last; an inner type without words would put
        // it before the value.
        const int32_t n = type.GetSlotCount();
        if (n < 1) return false;
        for (int32_t i = 0; i < n - 1; ++i) words[i] = -1;
        words[n - 1] = type.GetOptionalNesting() + 1;
        return true;
    }
    default: break;
    }
    if (!IsReferenceType(code)) return false;
    words[0] = -1;
    const int32_t n = type.GetSlotCount();
    for (int32_t i = 1; i < n; ++i) words[i] = 0;
    return true;
}

bool ReleaseValue(const int32_t* words, const CObjType& type, CPageTable& table) {
    if (!words) return false;
    const CObjType* current = &type;
    // Nested optionals share the words: step down while a level holds a value.
    while (current->code == kTypeOptional) {
        const int32_t n = current->GetSlotCount();
        if (n < 1) return false;
        if (words[n - 1] > 0) return true;
        current = &current->FrontSubType();
    }
    const int32_t code = current->code;
    if (code == kTypeVoid || IsScalarType(code)) return true;
    if (!IsPageValueType(code) && !IsReferenceType(code)) return false;
    if (words[0] == -1) return true;
    return table.Release(words[0]);
}

namespace {

bool CopyOwnedPage(int32_t code, int32_t destination, int32_t source, CPageTable& table) {
    // Assigning a page's value to itself would first empty the destination
    // and then copy the emptied source; it must change nothing instead.
    switch (code) {
    case kTypeString: {
        CStringPage* to = table.GetStringPage(destination);
        CStringPage* from = table.GetStringPage(source);
        if (!to || !from) return false;
        if (to == from) return true;
        const std::string_view text = from->Get() ? std::string_view(from->Get()) : std::string_view();
        return table.ChargeCopiedText(text.size()) && to->SetText(text);
    }
    case kTypeStruct: {
        CStructPage* to = table.GetStructPage(destination);
        CStructPage* from = table.GetStructPage(source);
        if (!to || !from) return false;
        if (to == from) return true;
        return to->CopyFrom(from);
    }
    case kTypeDelegate: {
        CDelegatePage* to = table.GetDelegatePage(destination);
        CDelegatePage* from = table.GetDelegatePage(source);
        if (!to || !from) return false;
        if (to == from) return true;
        static_cast<IVMDelegate*>(to)->Clear();
        return to->AddAll(*from);
    }
    case kTypeArray: {
        CArrayPage* to = table.GetArrayPage(destination);
        CArrayPage* from = table.GetArrayPage(source);
        if (!to || !from) return false;
        if (to == from) return true;
        return to->CopyFrom(*from);
    }
    default: return false;
    }
}

bool CopyReference(int32_t* destination, const int32_t* source, int32_t n, CPageTable& table) {
    if (n < 1) return false;
    const int32_t oldPage = destination[0];
    std::memmove(destination, source, static_cast<size_t>(n) * sizeof(int32_t));
    const int32_t newPage = destination[0];
    // The new page is counted first: assigning a reference to itself must not
    // let the page retire in between.
    if (newPage >= 0 && !table.AddRef(newPage)) return false;
    if (oldPage >= 0 && !table.Release(oldPage)) return false;
    return true;
}

}  // namespace

bool CopyValue(int32_t* destination, const int32_t* source, const CObjType& type, CPageTable& table) {
    if (!destination || !source) return false;
    const CObjType* current = &type;
    // Nested optionals share one flag word, so each level works on the same
    // words with its inner type.
    while (current->code == kTypeOptional) {
        const int32_t n = current->GetSlotCount();
        if (n < 1) return false;
        const CObjType& inner = current->FrontSubType();
        const int32_t oldFlag = destination[n - 1];
        const int32_t newFlag = source[n - 1];
        destination[n - 1] = newFlag;
        if (newFlag != 0) {
            if (oldFlag != 0) return true;
            if (!ReleaseValue(destination, inner, table)) return false;
            for (int32_t i = 0; i < n - 1; ++i) destination[i] = -1;
            return true;
        }
        // The destination was empty: it needs its own inner value (pages held
        // by value included) before the source's can be copied into it.
        if (oldFlag > 0 && !InitValue(destination, inner, table, true)) return false;
        current = &inner;
    }
    const int32_t code = current->code;
    if (code == kTypeVoid) return true;
    if (IsScalarType(code)) {
        destination[0] = source[0];
        return true;
    }
    if (IsPageValueType(code)) return CopyOwnedPage(code, destination[0], source[0], table);
    if (IsReferenceType(code)) return CopyReference(destination, source, current->GetSlotCount(), table);
    return false;
}

bool ValueFitsAt(const CObjType& type, int32_t slot, int32_t slotCount) {
    // A type whose slot count is unknown (a generic reference to a type that
    // cannot be referenced, a code without value) still has its first word
    // touched by the operations that accept it.
    int64_t words = type.GetSlotCount();
    if (words < 1 && type.code != kTypeVoid) words = 1;
    return slot >= 0 && int64_t(slot) + words <= slotCount;
}

bool InitPageVariables(memory::CFastMemory& slots, const std::vector<SVariable>& variables, CPageTable& table) {
    const uint64_t bytes = uint64_t(variables.size()) * 4;
    if (bytes > UINT32_MAX || !slots.Resize(static_cast<uint32_t>(bytes))) return false;
    const int32_t count = static_cast<int32_t>(variables.size());
    for (int32_t i = 0; i < count; ++i) {
        const CObjType& type = variables[i].type;
        int32_t* words = reinterpret_cast<int32_t*>(slots.GetData()) + i;
        // Numbers are one word each, which lies inside: every call of a
        // function makes a page, so they skip the general steps.
        if (IsScalarType(type.code)) {
            *words = 0;
            continue;
        }
        if (IsPageValueType(type.code)) {
            *words = -1;
            continue;
        }
        if (!ValueFitsAt(type, i, count)) return false;
        if (!InitValue(words, type, table, false)) return false;
    }
    return true;
}

bool ReleasePageVariables(memory::CFastMemory& slots, const std::vector<SVariable>& variables, CPageTable& table) {
    if (uint64_t(variables.size()) * 4 > slots.GetSize()) return false;
    for (size_t k = variables.size(); k-- > 0;) {
        // Releasing runs destructors, which may touch this buffer: look it up
        // afresh for every variable.
        const int32_t count = static_cast<int32_t>(slots.GetSize() / 4);
        const int32_t i = static_cast<int32_t>(k);
        // A number has nothing to release; it only has to lie inside.
        if (IsScalarType(variables[k].type.code)) {
            if (i >= count) return false;
            continue;
        }
        if (!ValueFitsAt(variables[k].type, i, count)) return false;
        const int32_t* words = reinterpret_cast<const int32_t*>(slots.GetData()) + i;
        if (!ReleaseValue(words, variables[k].type, table)) return false;
    }
    return true;
}

}  // namespace vant3vm
