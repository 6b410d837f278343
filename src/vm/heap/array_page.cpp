#include "vm/heap/array_page.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/usernotice.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/heap/type_class.h"
#include "vm/hll_values.h"

namespace vant3vm {

namespace {

// Words of one element are staged here while script code may run (struct
// constructors, destructors), so that nothing writes through a pointer into
// a buffer that code may have resized. No element type takes more.
constexpr int32_t kMaxStagedWords = 8;
using StagedWords = std::array<int32_t, kMaxStagedWords>;

std::atomic<uint64_t> g_elementMoves{0};

// The type an element is classed by: optionals are stepped through.
const CObjType& ClassType(const CObjType& type) {
    const CObjType* current = &type;
    while (current->code == kTypeOptional) current = &current->FrontSubType();
    return *current;
}

bool IsIntClass(const CObjType& type) {
    const int32_t code = ClassType(type).code;
    return code == kTypeInt || code == kTypeBool || code == kTypeEnum;
}

bool IsFloatClass(const CObjType& type) { return ClassType(type).code == kTypeFloat; }

bool IsStringClass(const CObjType& type) {
    const CObjType& t = ClassType(type);
    if (t.code == kTypeGenericRef) return t.GetRefTypeCode() == kTypeRefString;
    return t.code == kTypeString || t.code == kTypeRefString;
}

bool IsStructClass(const CObjType& type) {
    const CObjType& t = ClassType(type);
    if (t.code == kTypeGenericRef) {
        const int32_t ref = t.GetRefTypeCode();
        return ref == kTypeRefStruct || ref == kTypeRefStructRef;
    }
    return t.code == kTypeStruct || t.code == kTypeRefStruct || t.code == kTypeRefStructRef ||
           t.code == kTypeStructRef;
}

bool IsArrayClass(const CObjType& type) {
    const CObjType& t = ClassType(type);
    if (t.code == kTypeGenericRef) return t.GetRefTypeCode() == kTypeRefArray;
    return t.code == kTypeArray || t.code == kTypeRefArray;
}

bool IsPageClass(const CObjType& type) { return HoldsPage(ClassType(type).code); }

bool IsTwoWordRefClass(const CObjType& type) {
    const CObjType& t = ClassType(type);
    return t.code == kTypeGenericRef ? t.GetSlotCount() == 2 : IsTwoWordRefCode(t.code);
}

// Whether releasing an element can drop a page reference; arrays of plain
// values skip the per-element walk.
bool HoldsPages(const CObjType& type) {
    const int32_t code = ClassType(type).code;
    return code != kTypeVoid && !IsScalarType(code);
}

// Whether the page's slots hold element i, by a product rather than the
// count's division: a sort's every element test asks it twice.
bool HoldsElement(const CArrayPage& page, int32_t i) {
    const int32_t slotsPerElement = page.GetSlotsPerElement();
    if (!page.IsAllocated() || slotsPerElement < 1 || i < 0) return false;
    return (uint64_t(i) + 1) * 4u * uint64_t(slotsPerElement) <= page.GetBuffer().GetSize();
}

bool ReportRange() { return usernotice::Error(messages::Text(messages::Id::ArrayPageOutOfRange)); }

// Every word -1: a page word naming no page, which releasing skips.
void FillUnset(int32_t* words, size_t count) {
    if (count > 0) std::memset(words, 0xFF, count * sizeof(int32_t));
}

}  // namespace

CArrayPage::CArrayPage(CPageTable& table) : CVarListPage(kPageArray, table) {}

CArrayPage::~CArrayPage() = default;

void CArrayPage::Reset() {
    CVarListPage::Reset();
    m_elementType.code = kTypeInvalid;
    m_elementType.index = -1;
    m_elementType.subTypes.clear();
    m_allocated = false;
    m_slotsPerElement = 0;
}

void CArrayPage::SetElementType(const CObjType& type) {
    m_elementType = type;
    m_slotsPerElement = type.GetSlotCount();
}

int32_t CArrayPage::GetCount() {
    if (!m_allocated || m_slotsPerElement < 1) return 0;
    return static_cast<int32_t>(m_slots.GetSize() / (4u * static_cast<uint32_t>(m_slotsPerElement)));
}

// ---- page operations

bool CArrayPage::Clear() {
    if (!m_allocated) return true;
    // The elements leave the array before any is released: a destructor that
    // looks at or edits this array then finds it empty, and nothing it does
    // can make an element be released twice.
    memory::CFastMemory held(std::move(m_slots));
    m_allocated = false;
    if (HoldsPages(m_elementType) && m_slotsPerElement > 0) {
        const uint32_t elements = held.GetSize() / (4u * static_cast<uint32_t>(m_slotsPerElement));
        for (uint32_t k = elements; k-- > 0;) {
            const int32_t* words = reinterpret_cast<const int32_t*>(held.GetData()) + size_t(k) * m_slotsPerElement;
            (void)ReleaseValue(words, m_elementType, GetTable());
        }
    }
    // Keep the buffer's capacity for the next allocation, unless script code
    // has given the array a new one meanwhile.
    if (m_slots.GetCapacity() == 0) {
        (void)held.Resize(0);
        m_slots = std::move(held);
    }
    return true;
}

bool CArrayPage::Load(fileimage::CFileImageAnalyser& image) {
    if (!ReadRefCount(image)) return false;
    CObjType type;
    int32_t allocated = 0;
    // A type's sub-type lists (at most kMaxTypeNesting) are charged once read.
    if (!type.Load(image) || !GetTable().ChargeLoad(TypeHeapCost(type)) || !image.ReadInt32(allocated) ||
        !ReadBuffer(image))
        return false;
    const int32_t slotsPerElement = type.GetSlotCount();
    const uint32_t bytes = m_slots.GetSize();
    // The element count divides by the element's size, and every element must
    // be whole: a record that breaks either is not a saved array.
    if (allocated != 1 && bytes != 0) return false;
    if (bytes != 0 && (slotsPerElement < 1 || bytes % (4u * static_cast<uint32_t>(slotsPerElement)) != 0))
        return false;
    m_elementType = std::move(type);
    m_slotsPerElement = slotsPerElement;
    m_allocated = allocated == 1;
    return true;
}

uint64_t CArrayPage::RecordLoadCharge() const { return CPage::RecordLoadCharge() + TypeHeapCost(m_elementType); }

bool CArrayPage::Save(fileimage::CFileImageMaker& image) const {
    WriteHeader(image);
    if (!m_elementType.Save(image)) return false;
    image.WriteInt32(m_allocated ? 1 : 0);
    WriteBuffer(image);
    return true;
}

const CObjType* CArrayPage::GetVariableType(int32_t) const { return &m_elementType; }

namespace {

// Bytes of n elements; 0 when that passes what a page's 32-bit byte count
// can hold.
uint32_t ElementBytes(int64_t n, int32_t slotsPerElement) {
    const uint64_t bytes = uint64_t(n) * 4u * uint64_t(slotsPerElement);
    return bytes > uint64_t(INT32_MAX) ? 0 : static_cast<uint32_t>(bytes);
}

}  // namespace

bool CArrayPage::Alloc(int32_t n, bool runConstructor) {
    if (!Reserve(n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (!InitElement(i, runConstructor)) {
            // Elements not reached yet are -1 and release nothing; the ones
            // made so far must not outlive the failure.
            Clear();
            return false;
        }
    }
    return true;
}

bool CArrayPage::Reserve(int32_t n) {
    if (m_allocated) return false;
    (void)m_slots.Resize(0);
    if (n <= 0) return true;
    if (m_slotsPerElement < 1) return false;
    const uint32_t bytes = ElementBytes(n, m_slotsPerElement);
    if (bytes == 0 || !m_slots.Resize(bytes)) return false;
    // The caller fills the elements; until then they name no page, so that a
    // release in between drops nothing it does not own.
    FillUnset(GetSlots(), bytes / 4);
    m_allocated = true;
    return true;
}

bool CArrayPage::CopyFrom(CArrayPage& source) {
    if (&source == this) return true;
    if (!m_elementType.Equals(source.m_elementType)) return false;
    CPageTable& table = GetTable();
    // Emptying this array may release the last other reference to the
    // source (an array held inside one of its elements).
    const int32_t sourceNumber = source.GetNumber();
    const CPageTable::CCopyScope scope(table, sourceNumber);
    if (!scope.Allowed()) return false;
    const bool held = table.GetPage(sourceNumber) == &source && table.AddRef(sourceNumber);
    Clear();
    bool ok = Alloc(source.GetCount(), false);
    if (ok && m_allocated) {
        const int32_t code = m_elementType.code;
        if (IsScalarType(code)) {
            const uint32_t bytes = std::min(m_slots.GetSize(), source.m_slots.GetSize());
            std::memcpy(m_slots.GetData(), source.m_slots.GetData(), bytes);
        } else {
            const int32_t count = GetCount();
            for (int32_t i = 0; ok && i < count; ++i) ok = CopyElement(i, source, i);
        }
    }
    if (held) table.Release(sourceNumber);
    return ok;
}

bool CArrayPage::SelectFrom(CArrayPage& source, const std::vector<int32_t>& indexes) {
    if (!m_elementType.Equals(source.m_elementType)) return false;
    if (indexes.size() > size_t(INT32_MAX)) return false;
    CPageTable& table = GetTable();
    if (&source == this) {
        // Emptying this array first would lose the elements to select: build
        // the result aside and let the old elements go with the helper page.
        const int32_t aside = table.CreateArrayPage(m_elementType);
        CArrayPage* result = table.GetArrayPage(aside);
        if (!result) return false;
        const bool ok = result->SelectFrom(*this, indexes);
        if (ok) Swap(*result);
        table.Release(aside);
        return ok;
    }
    const int32_t count = source.GetCount();
    for (const int32_t index : indexes)
        if (index < 0 || index >= count) return false;

    const int32_t sourceNumber = source.GetNumber();
    const CPageTable::CCopyScope scope(table, sourceNumber);
    if (!scope.Allowed()) return false;
    const bool held = table.GetPage(sourceNumber) == &source && table.AddRef(sourceNumber);
    Clear();
    bool ok = Alloc(static_cast<int32_t>(indexes.size()), false);
    for (size_t k = 0; ok && m_allocated && k < indexes.size(); ++k)
        ok = CopyElement(static_cast<int32_t>(k), source, indexes[k]);
    if (held) table.Release(sourceNumber);
    return ok;
}

bool CArrayPage::Swap(CArrayPage& other) {
    if (&other == this) return true;
    // Equal element types: only the buffers and the flags change hands.
    if (!m_elementType.Equals(other.m_elementType)) return false;
    memory::CFastMemory buffer(std::move(m_slots));
    m_slots = std::move(other.m_slots);
    other.m_slots = std::move(buffer);
    std::swap(m_allocated, other.m_allocated);
    return true;
}

int32_t CArrayPage::GetElementIndex() const {
    const CObjType* type = &m_elementType;
    while (type->code == kTypeArray || type->code == kTypeRefArray) type = &type->FrontSubType();
    return type->index;
}

int32_t CArrayPage::GetRank() const {
    if (m_elementType.code != kTypeArray && m_elementType.code != kTypeRefArray) return 0;
    return m_elementType.GetArrayNesting() + 1;
}

bool CArrayPage::CheckIndex(int32_t i) const {
    if (HoldsElement(*this, i)) return true;
    return ReportRange();
}

int32_t* CArrayPage::ElementAt(int32_t i) {
    if (!HoldsElement(*this, i)) return nullptr;
    return SlotsOf(i);
}

bool CArrayPage::InitElement(int32_t i, bool runConstructor) {
    if (!ElementAt(i)) return false;
    if (m_slotsPerElement > kMaxStagedWords) return InitValue(ElementAt(i), m_elementType, GetTable(), runConstructor);
    StagedWords words;
    words.fill(-1);
    if (!InitValue(words.data(), m_elementType, GetTable(), runConstructor)) {
        (void)ReleaseValue(words.data(), m_elementType, GetTable());
        return false;
    }
    // A constructor may have changed this array; the new value must not be
    // lost when its element is gone.
    int32_t* element = ElementAt(i);
    if (!element) {
        (void)ReleaseValue(words.data(), m_elementType, GetTable());
        return false;
    }
    std::memcpy(element, words.data(), size_t(m_slotsPerElement) * sizeof(int32_t));
    return true;
}

bool CArrayPage::ReleaseElement(int32_t i) {
    const int32_t* element = ElementAt(i);
    return element && ReleaseValue(element, m_elementType, GetTable());
}

bool CArrayPage::CopyElement(int32_t i, CArrayPage& source, int32_t j) {
    int32_t* to = ElementAt(i);
    const int32_t* from = source.ElementAt(j);
    if (!to || !from) return false;
    // The source's words must fit this page's element type.
    if (source.m_slotsPerElement != m_slotsPerElement) return false;
    return CopyValue(to, from, m_elementType, GetTable());
}

// ---- IVMArray

int32_t CArrayPage::GetElementTypeCode() {
    if (m_elementType.code == kTypeGenericRef) return m_elementType.GetRefTypeCode();
    return m_elementType.code;
}

const char* CArrayPage::GetElementStructName() { return m_elementType.GetStructName().c_str(); }

// CheckIndex has found the element held: it is not looked for again (a
// sort by a script test reads two for every test).
int32_t* CArrayPage::GetIntPointer(int32_t i) {
    if (!CheckIndex(i) || !IsIntClass(m_elementType)) return nullptr;
    return SlotsOf(i);
}

float* CArrayPage::GetFloatPointer(int32_t i) {
    if (!CheckIndex(i) || !IsFloatClass(m_elementType)) return nullptr;
    return reinterpret_cast<float*>(SlotsOf(i));
}

IString* CArrayPage::GetString(int32_t i) {
    if (!CheckIndex(i) || !IsStringClass(m_elementType)) return nullptr;
    CStringPage* page = GetTable().GetStringPage(ElementAt(i)[0]);
    return page ? static_cast<IString*>(page) : nullptr;
}

IVMStruct* CArrayPage::GetStruct(int32_t i) {
    if (!CheckIndex(i) || !IsStructClass(m_elementType)) return nullptr;
    CStructPage* page = GetTable().GetStructPage(ElementAt(i)[0]);
    return page ? static_cast<IVMStruct*>(page) : nullptr;
}

IVMArray* CArrayPage::GetArray(int32_t i) {
    if (!CheckIndex(i) || !IsArrayClass(m_elementType)) return nullptr;
    CArrayPage* page = GetTable().GetArrayPage(ElementAt(i)[0]);
    return page ? static_cast<IVMArray*>(page) : nullptr;
}

int32_t CArrayPage::GetPageAt(int32_t i) {
    if (!CheckIndex(i) || !IsPageClass(m_elementType)) return -1;
    return ElementAt(i)[0];
}

int32_t CArrayPage::GetRefSlotAt(int32_t i) {
    if (!CheckIndex(i) || !IsTwoWordRefClass(m_elementType) || m_slotsPerElement < 2) return 0;
    return ElementAt(i)[1];
}

int32_t CArrayPage::GetOptionalAt(int32_t i) {
    if (!CheckIndex(i) || m_elementType.code != kTypeOptional) return 0;
    return ElementAt(i)[m_slotsPerElement - 1];
}

bool CArrayPage::SetInt(int32_t i, int32_t value) {
    if (!CheckIndex(i) || !IsIntClass(m_elementType)) return false;
    ElementAt(i)[0] = value;
    return true;
}

bool CArrayPage::SetFloat(int32_t i, float value) {
    if (!CheckIndex(i) || !IsFloatClass(m_elementType)) return false;
    std::memcpy(ElementAt(i), &value, sizeof(value));
    return true;
}

bool CArrayPage::SetString(int32_t i, const char* text) {
    if (!CheckIndex(i) || !IsStringClass(m_elementType)) return false;
    CStringPage* page = GetTable().GetStringPage(ElementAt(i)[0]);
    return page && page->SetText(text ? std::string_view(text) : std::string_view());
}

bool CArrayPage::SetPageAt(int32_t i, int32_t page) {
    if (!CheckIndex(i) || !IsPageClass(m_elementType)) return false;
    CPageTable& table = GetTable();
    int32_t* element = ElementAt(i);
    const int32_t old = element[0];
    if (page >= 0 && !table.AddRef(page)) return false;
    // Stored before the old page is released: that release may run script
    // code, which must find the element holding what it now counts.
    element[0] = page;
    return old < 0 || table.Release(old);
}

bool CArrayPage::SetRefSlotAt(int32_t i, int32_t slot) {
    if (!CheckIndex(i) || !IsTwoWordRefClass(m_elementType) || m_slotsPerElement < 2) return false;
    ElementAt(i)[1] = slot;
    return true;
}

bool CArrayPage::SetOptionalAt(int32_t i, int32_t flag) {
    if (!CheckIndex(i) || m_elementType.code != kTypeOptional) return false;
    // A negative flag is no state of an optional: the value operations would
    // take it as present and empty at once.
    if (flag < 0 || m_slotsPerElement < 1 || m_slotsPerElement > kMaxStagedWords) return false;
    const int32_t last = m_slotsPerElement - 1;
    CPageTable& table = GetTable();
    int32_t* element = ElementAt(i);
    const int32_t old = element[last];
    if (flag != 0) {
        if (old > 0) {
            element[last] = flag;
            return true;
        }
        // The element is emptied before its value is released, so script
        // code that release runs finds it consistent.
        StagedWords held;
        std::memcpy(held.data(), element, size_t(m_slotsPerElement) * sizeof(int32_t));
        FillUnset(element, size_t(last));
        element[last] = flag;
        return ReleaseValue(held.data(), m_elementType, table);
    }
    if (old > 0) {
        // Present at every level: the innermost value gets its initial value.
        StagedWords words;
        words.fill(-1);
        const CObjType& inner = ClassType(m_elementType);
        if (!InitValue(words.data(), inner, table, true)) {
            (void)ReleaseValue(words.data(), inner, table);
            return false;
        }
        element = ElementAt(i);
        if (!element) {
            (void)ReleaseValue(words.data(), inner, table);
            return false;
        }
        std::memcpy(element, words.data(), size_t(last) * sizeof(int32_t));
    }
    element[last] = 0;
    return true;
}

bool CArrayPage::Alloc(int32_t n) {
    Free();
    return Alloc(n, true);
}

bool CArrayPage::Resize(int32_t n) {
    if (!m_allocated) return Alloc(n);
    if (n < 1) return Clear();
    const int32_t count = GetCount();
    if (n == count) return true;
    const size_t wordsPerElement = size_t(m_slotsPerElement);
    if (n < count) {
        // The dropped elements leave the array before they are released (see
        // Clear); every one is released even when one fails, so that no
        // released page stays named by the array.
        const size_t from = size_t(n) * wordsPerElement;
        const size_t to = size_t(count) * wordsPerElement;
        std::vector<int32_t> dropped;
        if (HoldsPages(m_elementType)) dropped.assign(GetSlots() + from, GetSlots() + to);
        (void)m_slots.Resize(ElementBytes(n, m_slotsPerElement));
        bool ok = true;
        for (size_t k = dropped.size() / wordsPerElement; k-- > 0;)
            ok = ReleaseValue(dropped.data() + k * wordsPerElement, m_elementType, GetTable()) && ok;
        return ok;
    }
    const uint32_t bytes = ElementBytes(n, m_slotsPerElement);
    if (bytes == 0 || !m_slots.Resize(bytes)) return false;
    FillUnset(GetSlots() + size_t(count) * wordsPerElement, size_t(n - count) * wordsPerElement);
    for (int32_t k = count; k < n; ++k)
        if (!InitElement(k, true)) return false;
    return true;
}

bool CArrayPage::Free() { return !m_allocated || Clear(); }

bool CArrayPage::Insert(int32_t i) {
    if (!m_allocated) {
        if (Alloc(1, false)) return true;
        return usernotice::Error(messages::Text(messages::Id::ArrayInsertAllocFailed));
    }
    const int32_t count = GetCount();
    if (i < 0 || i > count) return false;
    const uint32_t bytes = count == INT32_MAX ? 0 : ElementBytes(int64_t(count) + 1, m_slotsPerElement);
    if (bytes == 0 || !m_slots.Resize(bytes))
        return usernotice::Error(messages::Text(messages::Id::ArrayInsertResizeFailed));
    const size_t wordsPerElement = size_t(m_slotsPerElement);
    int32_t* at = GetSlots() + size_t(i) * wordsPerElement;
    std::memmove(at + wordsPerElement, at, size_t(count - i) * wordsPerElement * sizeof(int32_t));
    // Until it is initialised the new element must not share the moved
    // element's pages.
    FillUnset(at, wordsPerElement);
    return InitElement(i, false);
}

bool CArrayPage::Erase(int32_t i) {
    const int32_t count = GetCount();
    if (i < 0 || i >= count) return false;
    if (count == 1) return Free();
    if (m_slotsPerElement > kMaxStagedWords) return false;
    // The element leaves the array before it is released (see Clear).
    const size_t wordsPerElement = size_t(m_slotsPerElement);
    StagedWords held;
    int32_t* at = GetSlots() + size_t(i) * wordsPerElement;
    std::memcpy(held.data(), at, wordsPerElement * sizeof(int32_t));
    std::memmove(at, at + wordsPerElement, size_t(count - 1 - i) * wordsPerElement * sizeof(int32_t));
    g_elementMoves.fetch_add(uint64_t(count - i), std::memory_order_relaxed);
    if (!m_slots.Resize(ElementBytes(count - 1, m_slotsPerElement)))
        return usernotice::Error(messages::Text(messages::Id::ArrayEraseResizeFailed));
    if (!ReleaseValue(held.data(), m_elementType, GetTable()))
        return usernotice::Error(messages::Text(messages::Id::ArrayEraseReleaseFailed));
    return true;
}

bool CArrayPage::SwapElements(int32_t i, int32_t j) {
    if (!CheckIndex(i) || !CheckIndex(j)) return false;
    int32_t* a = ElementAt(i);
    int32_t* b = ElementAt(j);
    for (int32_t w = 0; w < m_slotsPerElement; ++w) std::swap(a[w], b[w]);
    g_elementMoves.fetch_add(2, std::memory_order_relaxed);
    return true;
}

uint64_t CArrayPage::ElementMoves() { return g_elementMoves.load(std::memory_order_relaxed); }

}  // namespace vant3vm
