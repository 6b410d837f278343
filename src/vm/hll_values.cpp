/*
 * Carries values between native code and the script machine's page heap, in both directions. A
 * value is built by copying data into new heap pages or by counting existing ones, and is then
 * pushed as one to three stack words. An argument is popped from the stack according to a shape
 * worked out from its declared type and flags, and is then read strictly, with conversion, or as a
 * pointer into the heap. Both kinds of object own at most one counted page and give it back when
 * cleared, overwritten or destroyed. They share one page table pointer, which has to be set before
 * any page can be built or read.
 */
#include "vm/hll_values.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "foundation/fast_buffers.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/native_calls.h"
#include "vm/value_format.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

// The table that every page number here refers to; it is not owned. While it is null, builders
// that need a page leave their value invalid, page reads fail and nothing is released.
CPageTable* g_pageTable = nullptr;

// A page value's or a reference's page word, or -1 for none.
bool NamesPage(int32_t page) { return page != -1; }

// The codes whose stack form is the page number alone. References among them need no slot because
// they name the whole page, unlike the codes of IsSlotReferenceType, which take two words.
bool IsPageOnlyType(int32_t code) {
    switch (code) {
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefDelegate:
    case kTypeRefArray: return true;
    default: return false;
    }
}

bool IsScalarArgument(const CObjType& type, int32_t flags) {
    if (IsScalarType(type.code)) return true;
    // A generic argument counts as scalar only when its kind is 1 and the reference bit is clear.
    // With that bit set, it carries a page and a slot instead of the word itself. The optional bit
    // is not looked at here, so callers that care must test for optionals first.
    return type.code == kTypeHLLParam && (flags & kHLLArgKindMask) == 1 && (flags & kHLLArgReferenceBit) == 0;
}

bool IsOptionalArgument(const CObjType& type, int32_t flags) {
    return type.code == kTypeOptional || (type.code == kTypeHLLParam && (flags & kHLLArgOptionalBit) != 0);
}

bool ReadSlotWord(int32_t page, int32_t slot, int32_t& value) {
    return g_pageTable != nullptr && g_pageTable->GetVariable(page, slot, value);
}

// Copies the text out, so the result does not depend on the page staying alive. A string page
// without text gives "" and succeeds, while a missing page or table fails and leaves `value` as it
// was.
bool ReadPageText(int32_t page, std::string& value) {
    if (g_pageTable == nullptr) return false;
    const CStringPage* strings = g_pageTable->GetStringPage(page);
    if (strings == nullptr) return false;
    const char* text = strings->Get();
    value = text != nullptr ? text : "";
    return true;
}

// Maps the type of the variable to the type of a reference to it. Bases without a case here become
// the generic reference; a delegate reference therefore does not come through here but gets its
// code directly in SetDelegateRef.
int32_t ReferenceCodeOfBase(int32_t base) {
    switch (base) {
    case kTypeInt: return kTypeRefInt;
    case kTypeFloat: return kTypeRefFloat;
    case kTypeString: return kTypeRefString;
    case kTypeStruct: return kTypeRefStruct;
    case kTypeBool: return kTypeRefBool;
    case kTypeArray: return kTypeRefArray;
    case kTypeOptional: return kTypeRefOptional;
    case kTypeStructRef: return kTypeRefStructRef;
    default: return kTypeGenericRef;
    }
}

// The source kinds of the conversion table.
enum class ESource : uint8_t { Int, Float, String, Bool, Generic, Other };

// A value and a reference to it fall into the same kind, because the strict readers resolve the
// reference themselves. Enums are read as ints. A new code that should convert needs a case here,
// otherwise the converting getters answer the empty value for it.
constexpr ESource SourceBySwitch(int32_t code) {
    switch (code) {
    case kTypeInt:
    case kTypeRefInt:
    case kTypeEnum:
    case kTypeRefEnum: return ESource::Int;
    case kTypeFloat:
    case kTypeRefFloat: return ESource::Float;
    case kTypeString:
    case kTypeRefString: return ESource::String;
    case kTypeBool:
    case kTypeRefBool: return ESource::Bool;
    case kTypeHLLParam: return ESource::Generic;
    default: return ESource::Other;
    }
}

constexpr typeclassdetail::SCodeTable<ESource> kSourceTable{&SourceBySwitch};
// The table holds codes 0 to 127. This check fails the build if a code from 128 to 4095 is given a
// kind, which the lookup would otherwise silently answer with Other.
static_assert(typeclassdetail::TableHoldsEveryCode(&SourceBySwitch, ESource::Other),
              "a source's type code lies past the source table");

// Negative codes also give Other: -1 becomes 4294967295 as an unsigned number, which is not below
// 128.
ESource SourceOf(int32_t code) { return kSourceTable.At(code, ESource::Other); }

}  // namespace

// Page numbers mean something only within their own table, and releases go to whichever table is
// set at that moment. Values and arguments holding pages should therefore be released before the
// table is exchanged or set to null.
void SetHLLPageTable(CPageTable* table) { g_pageTable = table; }
CPageTable* GetHLLPageTable() { return g_pageTable; }

// With the four page-only references, these make up the whole Reference class. A new reference
// code must join one of the two lists, or CollectWords finds no words for it and the value cannot
// be pushed.
bool IsSlotReferenceType(int32_t code) {
    switch (code) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeGenericRef:
    case kTypeRefOptional:
    case kTypeRefStructRef:
    case kTypeRefEnum: return true;
    default: return false;
    }
}

// Wider than what WriteBack acts on: reference kinds without a case there pass this test and then
// write nothing.
bool IsWriteBackType(int32_t code) { return IsReferenceType(code); }

// ---- SVMValue

namespace {

// A reference of the code over (page, slot) with a count of its own on the
// page; page -1 is taken as is.
void SetReference(SVMValue& value, int32_t code, int32_t page, int32_t slot) {
    // Counted before the value lets go of what it held, which may be this page.
    const bool counted = g_pageTable != nullptr && NamesPage(page) && g_pageTable->AddRef(page);
    // From here on the value is invalid, and it stays so if the table is missing or the page could
    // not be counted. A reference is thus never recorded without the count that Release will later
    // give back.
    value.Release();
    if (g_pageTable == nullptr || (NamesPage(page) && !counted)) return;
    value.type = code;
    value.page = page;
    value.slot = slot;
}

// Keeps a source page alive while a builder releases the value, which may
// hold that page itself, and builds from it.
class CSourceHold {
public:
    // Records the page only when the count was really taken, so the destructor never releases a
    // reference that this object does not own.
    explicit CSourceHold(int32_t page)
        : m_page(g_pageTable != nullptr && NamesPage(page) && g_pageTable->AddRef(page) ? page : -1) {}
    ~CSourceHold() {
        if (NamesPage(m_page) && g_pageTable != nullptr) g_pageTable->Release(m_page);
    }
    // A copy would release the same single count a second time.
    CSourceHold(const CSourceHold&) = delete;
    CSourceHold& operator=(const CSourceHold&) = delete;

private:
    int32_t m_page;
};

// A deep copy of a source page of the right kind, as a value of the code.
void SetCopy(SVMValue& value, int32_t code, bool sourceOfKind, int32_t sourcePage) {
    // The callers test the page's kind before this call, and the hold keeps the page alive through
    // the release below, so the answer is still true when the page is cloned.
    const CSourceHold hold(sourcePage);
    value.Release();
    // Also covers a missing table: the callers pass false for it, so the table is not null on the
    // next line.
    if (!sourceOfKind) return;
    const int32_t number = g_pageTable->ClonePage(sourcePage);
    if (number < 0) return;
    value.type = code;
    value.page = number;
}

}  // namespace

// Ownership of the page and the duty to write back move together. The source must lose both, or
// its destructor would release the page again and write to `out` a second time.
SVMValue::SVMValue(SVMValue&& other) noexcept
    : type(other.type), payload(other.payload), page(other.page), slot(other.slot), out(other.out),
      next(std::move(other.next)) {
    other.type = kTypeInvalid;
    other.page = -1;
    other.out = nullptr;
}

SVMValue& SVMValue::operator=(SVMValue&& other) noexcept {
    Move(other);
    return *this;
}

SVMValue::~SVMValue() { Release(); }

void SVMValue::Move(SVMValue& source) {
    if (&source == this) return;
    // Settles what this value held, including its write-back, before the fields are overwritten.
    // The self-test above is needed because this release would otherwise destroy the source's
    // content.
    Release();
    type = source.type;
    payload = source.payload;
    page = source.page;
    slot = source.slot;
    out = source.out;
    next = std::move(source.next);
    source.type = kTypeInvalid;
    source.page = -1;
    source.out = nullptr;
}

// Wraps a value in a heap object, as needed for the `next` link of an optional. The source's page
// moves along without a change in its count, and the source is left invalid.
std::unique_ptr<SVMValue> SVMValue::MakeChained(SVMValue& source) {
    auto chained = std::make_unique<SVMValue>();
    chained->Move(source);
    return chained;
}

void SVMValue::Release() {
    // A plain value (every callback argument of an int array) has nothing
    // to write back, drop or free.
    if (out == nullptr && next == nullptr && !HoldsPage(type)) {
        type = kTypeInvalid;
        payload = 0;
        page = -1;
        slot = 0;
        return;
    }
    // Has to come first: it needs the type, page and slot that are reset below, and it reads the
    // page while this value's count still keeps it alive. Since the destructor ends up here too,
    // the variable behind `out` must outlive the value.
    WriteBack();
    const bool held = HoldsPage(type) && NamesPage(page);
    const int32_t heldPage = page;
    type = kTypeInvalid;
    payload = 0;
    page = -1;
    slot = 0;
    out = nullptr;
    // Releasing a page can run script code (a struct's destructor); the
    // value is already in its released state by then.
    if (held && g_pageTable != nullptr) g_pageTable->Release(heldPage);
    next.reset();
}

void SVMValue::WriteBack() {
    // Copies the page's current content to the native variable behind `out`. That pointer is
    // untyped, so whoever sets it must make it agree with the reference code, and for arrays with
    // the element type: a std::string for a string reference, a vector of the element's native
    // type for an array.
    if (out == nullptr || !IsWriteBackType(type) || g_pageTable == nullptr) return;
    CPageTable& table = *g_pageTable;
    switch (type) {
    case kTypeRefString: ReadPageText(page, *static_cast<std::string*>(out)); break;
    case kTypeRefInt:
    case kTypeRefEnum:
    case kTypeRefFloat:
    case kTypeRefBool: {
        const CArrayPage* array = table.GetArrayPage(page);
        int32_t word = 0;
        // The native variable keeps its old content when the page or slot is gone.
        if (array == nullptr || !array->GetSlot(slot, word)) break;
        if (type == kTypeRefFloat) {
            *static_cast<float*>(out) = std::bit_cast<float>(word);
        } else if (type == kTypeRefBool) {
            *static_cast<bool*>(out) = word != 0;
        } else {
            *static_cast<int32_t*>(out) = word;
        }
        break;
    }
    case kTypeRefArray: {
        CArrayPage* array = table.GetArrayPage(page);
        if (array == nullptr) break;
        const int32_t count = array->GetCount();
        switch (array->GetElementTypeCode()) {
        case kTypeInt: {
            auto& values = *static_cast<std::vector<int32_t>*>(out);
            // The vector takes the array's present length, so elements the script added or removed
            // show up on the native side. A vector of 3 filled from an array of 5 ends with 5
            // elements.
            values.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i) {
                const int32_t* element = array->GetIntPointer(i);
                // An element that cannot be reached gives 0 instead of stopping the copy, so
                // positions in the vector still match those in the array. The other element types
                // do the same with their own empty value.
                values[size_t(i)] = element != nullptr ? *element : 0;
            }
            break;
        }
        case kTypeFloat: {
            auto& values = *static_cast<std::vector<float>*>(out);
            values.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i) {
                const float* element = array->GetFloatPointer(i);
                values[size_t(i)] = element != nullptr ? *element : 0.0f;
            }
            break;
        }
        case kTypeString: {
            auto& values = *static_cast<std::vector<std::string>*>(out);
            values.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i) {
                IString* text = array->GetString(i);
                const char* bytes = text != nullptr ? text->GetString() : nullptr;
                values[size_t(i)] = bytes != nullptr ? bytes : "";
            }
            break;
        }
        case kTypeBool: {
            auto& values = *static_cast<std::vector<bool>*>(out);
            values.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i) {
                const int32_t* element = array->GetIntPointer(i);
                values[size_t(i)] = element != nullptr && *element != 0;
            }
            break;
        }
        default: break;
        }
        break;
    }
    default: break;
    }
}

void SVMValue::SetBool(bool value) {
    Release();
    type = kTypeBool;
    payload = value ? 1 : 0;
}

void SVMValue::SetInt(int32_t value) {
    Release();
    type = kTypeInt;
    payload = value;
}

void SVMValue::SetFloat(float value) {
    Release();
    type = kTypeFloat;
    // Stored as the bit pattern, since payload and stack words are 32-bit integers; 1.0f is kept
    // as 0x3F800000.
    payload = std::bit_cast<int32_t>(value);
}

void SVMValue::SetString(const std::string& text) {
    // Made before the value lets go of what it held, which may hold the text.
    const int32_t number = g_pageTable != nullptr ? g_pageTable->CreateStringPage(text) : -1;
    Release();
    // Without a table or a new page the value ends up invalid and no longer holds its old content.
    if (number < 0) return;
    type = kTypeString;
    page = number;
}

void SVMValue::SetCString(const char* text) { SetString(text != nullptr ? text : ""); }

// Leaves this value as the owner of a new array of `count` elements, or invalid with a result of
// false. Callers fill the array afterwards through `page`.
bool SVMValue::CreateArrayPage(int32_t elementCode, int32_t count) {
    Release();
    if (g_pageTable == nullptr) return false;
    const int32_t number = g_pageTable->CreateArrayPage(CObjType(elementCode));
    CArrayPage* array = g_pageTable->GetArrayPage(number);
    if (array == nullptr) return false;
    // Held from here on, so that a failure below releases it.
    type = kTypeArray;
    page = number;
    if (!array->Alloc(count, true)) {
        Release();
        return false;
    }
    return true;
}

void SVMValue::SetIntArray(const std::vector<int32_t>& values) {
    // Array counts are int32, so a longer vector is refused before the size is narrowed by the
    // cast.
    if (values.size() > size_t(INT32_MAX)) return SetInvalid();
    if (!CreateArrayPage(kTypeInt, static_cast<int32_t>(values.size()))) return;
    CArrayPage* array = g_pageTable->GetArrayPage(page);
    for (size_t i = 0; i < values.size(); ++i) {
        // One element that cannot be set drops the whole array; a partly filled one is never left
        // in the value.
        if (array == nullptr || !array->SetInt(static_cast<int32_t>(i), values[i])) return Release();
    }
}

void SVMValue::SetStringArray(const std::vector<std::string>& values) {
    if (values.size() > size_t(INT32_MAX)) return SetInvalid();
    if (!CreateArrayPage(kTypeString, static_cast<int32_t>(values.size()))) return;
    for (size_t i = 0; i < values.size(); ++i) {
        // Looked up again for each element: setting a text can create pages.
        CArrayPage* array = g_pageTable->GetArrayPage(page);
        IString* element = array != nullptr ? array->GetString(static_cast<int32_t>(i)) : nullptr;
        // The strings set so far go with the array page; the value becomes invalid, not shorter.
        if (element == nullptr) return Release();
        element->SetString(values[i].c_str());
    }
}

void SVMValue::SetStructCopy(int32_t sourcePage) {
    SetCopy(*this, kTypeStruct, g_pageTable != nullptr && g_pageTable->GetStructPage(sourcePage), sourcePage);
}

void SVMValue::SetArrayCopy(int32_t sourcePage) {
    SetCopy(*this, kTypeArray, g_pageTable != nullptr && g_pageTable->GetArrayPage(sourcePage), sourcePage);
}

void SVMValue::SetDelegateCopy(int32_t sourcePage) {
    SetCopy(*this, kTypeDelegate, g_pageTable != nullptr && g_pageTable->GetDelegatePage(sourcePage), sourcePage);
}

// For variables that live in a slot of a page: the page is counted and the slot is kept as given,
// without a range check here. Readers check the slot when they use it.
void SVMValue::SetRef(int32_t referencedPage, int32_t referencedSlot, int32_t baseCode) {
    SetReference(*this, ReferenceCodeOfBase(baseCode), referencedPage, referencedSlot);
}

void SVMValue::SetIntRef(int32_t referencedPage, int32_t referencedSlot) {
    SetRef(referencedPage, referencedSlot, kTypeInt);
}
void SVMValue::SetFloatRef(int32_t referencedPage, int32_t referencedSlot) {
    SetRef(referencedPage, referencedSlot, kTypeFloat);
}
void SVMValue::SetBoolRef(int32_t referencedPage, int32_t referencedSlot) {
    SetRef(referencedPage, referencedSlot, kTypeBool);
}
void SVMValue::SetOptionalRef(int32_t referencedPage, int32_t referencedSlot) {
    SetRef(referencedPage, referencedSlot, kTypeOptional);
}
void SVMValue::SetRef89(int32_t referencedPage, int32_t referencedSlot) {
    SetRef(referencedPage, referencedSlot, kTypeStructRef);
}
// String, struct, array and delegate references name a whole page, so the slot is fixed at 0 and
// is not pushed.
void SVMValue::SetStringRef(int32_t referencedPage) { SetReference(*this, kTypeRefString, referencedPage, 0); }
void SVMValue::SetStructRef(int32_t referencedPage) { SetReference(*this, kTypeRefStruct, referencedPage, 0); }
void SVMValue::SetArrayRef(int32_t referencedPage) { SetReference(*this, kTypeRefArray, referencedPage, 0); }
void SVMValue::SetDelegateRef(int32_t referencedPage) { SetReference(*this, kTypeRefDelegate, referencedPage, 0); }

// Sets the bare code with payload 0, slot 0 and no page. This is how a void result is made.
void SVMValue::SetType(int32_t code) {
    Release();
    type = code;
}

void SVMValue::SetIntRefOut(int32_t* variable) {
    Release();
    // The native variable is lent to the script through a one-element int array. If it holds 5,
    // the page starts as [5]; if the script then stores 8 through the reference, Release writes 8
    // back into the variable.
    if (variable == nullptr || !CreateArrayPage(kTypeInt, 1)) return;
    CArrayPage* array = g_pageTable->GetArrayPage(page);
    if (array == nullptr || !array->SetInt(0, *variable)) return Release();
    // Only the code changes, from array to int reference; the count taken when the page was
    // created now serves the reference. `out` is set last, so that the failure exits above release
    // the page without writing back.
    type = kTypeRefInt;
    slot = 0;
    out = variable;
}

// Builds an array with one reference per element of the source, so that changes made through it
// reach the source's own elements. The value is left invalid when the source is no array, has a
// rank other than 0, or has an element type not accepted below.
void SVMValue::SetElementRefArray(int32_t sourcePage) {
    const CSourceHold hold(sourcePage);
    Release();
    if (g_pageTable == nullptr) return;
    CPageTable& table = *g_pageTable;
    const CArrayPage* source = table.GetArrayPage(sourcePage);
    if (source == nullptr || source->GetRank() != 0) return;
    const CObjType elementType = *source->GetVariableType(0);
    // Says how an element is named: elements with a page of their own are referenced by that page,
    // the others by the source array's page together with a slot number.
    bool byPage = false;
    switch (elementType.code) {
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray: byPage = true; break;
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeGenericRef:
    case kTypeOptional:
    case kTypeEnum: break;
    default: return;
    }
    const int32_t number = table.CreateArrayPage(CObjType::MakeReference(elementType));
    CArrayPage* result = table.GetArrayPage(number);
    if (result == nullptr) return;
    type = kTypeArray;
    page = number;
    // Looked up again: the source may not move, but nothing here relies on it.
    CArrayPage* from = table.GetArrayPage(sourcePage);
    const int32_t count = from != nullptr ? from->GetCount() : 0;
    // The value already holds the new page, so giving up here must release it.
    if (from == nullptr || !result->Alloc(count, true)) return Release();
    const int32_t slotsPerElement = elementType.GetSlotCount();
    for (int32_t j = 0; j < count; ++j) {
        bool ok;
        if (byPage) {
            ok = result->SetPageAt(j, from->GetPageAt(j));
        } else {
            // Elements lie one after another in the source's slots. With two slots per element,
            // element 3 is named by slot 6; with one slot per element, by slot 3.
            ok = result->SetPageAt(j, from->GetPageNumber()) && result->SetRefSlotAt(j, j * slotsPerElement);
        }
        if (!ok) return Release();
    }
}

// Builds a new array of the source's element type from the elements at the given indexes. The
// source is held during the work because this value may be its last owner.
void SVMValue::SetArraySelection(int32_t sourcePage, const std::vector<int32_t>& indexes) {
    const CSourceHold hold(sourcePage);
    Release();
    if (g_pageTable == nullptr) return;
    CPageTable& table = *g_pageTable;
    const CArrayPage* source = table.GetArrayPage(sourcePage);
    if (source == nullptr || source->GetRank() != 0) return;
    const int32_t number = table.CreateArrayPage(*source->GetVariableType(0));
    CArrayPage* result = table.GetArrayPage(number);
    if (result == nullptr) return;
    type = kTypeArray;
    page = number;
    CArrayPage* from = table.GetArrayPage(sourcePage);
    if (from == nullptr || !result->SelectFrom(*from, indexes)) Release();
}

void SVMValue::SetInvalid() { Release(); }

namespace {

// The most words a value takes: an optional's inner page and slot and its
// empty flag.
constexpr int32_t kMaxValueWords = SVMValue::kMaxWords;

// The value's stack words into words[0..count); false for codes without
// words (void included).
bool CollectWords(const SVMValue& value, int32_t (&words)[kMaxValueWords], int32_t& count) {
    count = 0;
    const SVMValue* v = &value;
    // Nested optionals share the innermost one's empty flag.
    bool optional = false;
    // Goes down the chain to the value inside. An optional int reference to page 7, slot 3 becomes
    // the words 7, 3, 0, and an optional around that optional gives the same three words.
    while (v->type == kTypeOptional && v->next != nullptr) {
        optional = true;
        v = v->next.get();
    }
    if (v->type == kTypeOptional) {
        // An optional with nothing chained to it uses `slot` for the number of words its inner
        // value would take and `payload` for the empty flag. A slot of 2 gives -1, -1, flag. The
        // range test keeps these words within the fixed array.
        if (v->slot < 0 || v->slot > kMaxValueWords - 1) return false;
        for (int32_t i = 0; i < v->slot; ++i) words[count++] = -1;
        words[count++] = v->payload;
        return true;
    }
    if (IsScalarType(v->type)) {
        words[count++] = v->payload;
    } else if (IsPageOnlyType(v->type)) {
        words[count++] = v->page;
    } else if (IsSlotReferenceType(v->type)) {
        words[count++] = v->page;
        words[count++] = v->slot;
    } else {
        return false;
    }
    // The flag comes after the inner words, and 0 means that a value is present.
    if (optional) words[count++] = 0;
    return true;
}

// The value of a chain that holds the page, if any.
const SVMValue& Innermost(const SVMValue& value) {
    const SVMValue* v = &value;
    while (v->type == kTypeOptional && v->next != nullptr) v = v->next.get();
    return *v;
}

}  // namespace

// Takes no page count, unlike PushToStack: the appended words rely on this value's own reference,
// so the value must outlive their use.
bool SVMValue::AppendWords(std::vector<int32_t>& words) const {
    int32_t collected[kMaxValueWords];
    int32_t count = 0;
    if (!CollectWords(*this, collected, count)) return false;
    words.insert(words.end(), collected, collected + count);
    return true;
}

int32_t SVMValue::GetWords(int32_t (&words)[kMaxWords]) const {
    int32_t count = 0;
    // A void value gives -1 here because it has no words to hand out, whereas GetWordCount answers
    // 0 for it.
    return CollectWords(*this, words, count) ? count : -1;
}

int32_t SVMValue::GetWordCount() const {
    if (type == kTypeVoid) return 0;
    int32_t collected[kMaxValueWords];
    int32_t count = 0;
    return CollectWords(*this, collected, count) ? count : -1;
}

bool SVMValue::PushToStack(memory::CFastIntVector& stack) const {
    if (type == kTypeVoid) return true;
    // Most results are one plain word.
    if (next == nullptr && IsScalarType(type)) return stack.PushBack(payload);
    int32_t words[kMaxValueWords];
    int32_t count = 0;
    if (!CollectWords(*this, words, count)) return false;
    // The stack gets a reference of its own. A page that cannot be counted
    // is pushed as none, so that the stack never carries a reference it
    // does not hold.
    const SVMValue& holder = Innermost(*this);
    bool counted = false;
    if (HoldsPage(holder.type) && NamesPage(holder.page)) {
        if (g_pageTable == nullptr) return false;
        counted = g_pageTable->AddRef(holder.page);
        // The page number is the first word even inside an optional, since the flag is last;
        // clearing this word removes the page and keeps the word count right.
        if (!counted) words[0] = -1;
    }
    const uint32_t base = stack.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!stack.PushBack(words[i])) {
            // All or nothing: the words already pushed are taken off again and the extra count is
            // returned, so the stack looks as it did before the call.
            static_cast<void>(stack.Resize(base));
            if (counted) g_pageTable->Release(holder.page);
            return false;
        }
    }
    return true;
}

// ---- SHLLArg

namespace {

// The default descriptor (code -1, no index, no sub-types) without making
// and destroying a temporary one: every argument and every nested call's
// result goes through this.
void ResetType(CObjType& type) {
    type.code = kTypeInvalid;
    type.index = -1;
    // Swapping with an empty vector frees the storage as well. PopFromStack relies on the list
    // being empty after Clear.
    if (!type.subTypes.empty()) std::vector<CObjType>().swap(type.subTypes);
}

}  // namespace

SHLLArg::SHLLArg(SHLLArg&& other) noexcept
    : type(std::move(other.type)), flags(other.flags), payload(other.payload), page(other.page), slot(other.slot) {
    // The source becomes an empty argument. Without this its destructor would release the page
    // that now belongs to the new object.
    ResetType(other.type);
    other.flags = 0;
    other.page = -1;
}

SHLLArg& SHLLArg::operator=(SHLLArg&& other) noexcept {
    if (&other == this) return *this;
    // Gives back the page this argument held before its fields are overwritten.
    Clear();
    type = std::move(other.type);
    flags = other.flags;
    payload = other.payload;
    page = other.page;
    slot = other.slot;
    ResetType(other.type);
    other.flags = 0;
    other.page = -1;
    return *this;
}

SHLLArg::~SHLLArg() { Clear(); }

// Works out once how many stack words an argument takes and who counts its page, so that a caller
// popping the same declared type repeatedly can keep the shape and use the longer PopFromStack.
SHLLArgShape SHLLArgShape::Of(const CObjType& declared, int32_t argumentFlags) {
    SHLLArgShape shape;
    // The most common shape, and every script comparator's result.
    if (IsScalarType(declared.code)) {
        shape.kind = Scalar;
        shape.words = 1;
        return shape;
    }
    if (declared.code == kTypeHLLParam) {
        const int32_t kind = argumentFlags & kHLLArgKindMask;
        // A generic argument has to be of kind 1, 2 or 3; for other kinds the shape is returned as
        // constructed.
        if (kind < 1 || kind > 3) return shape;
    }
    const bool reference = declared.IsReference(argumentFlags);
    // Must be tested before the scalar case. A generic argument of kind 1 with the optional bit
    // also passes IsScalarArgument, which would take one word and leave the second on the stack. A
    // plain optional takes two words, an optional reference three.
    if (IsOptionalArgument(declared, argumentFlags)) {
        shape.kind = Optional;
        shape.optionalReference = reference;
        shape.words = reference ? 3 : 2;
    } else if (IsScalarArgument(declared, argumentFlags)) {
        shape.kind = Scalar;
        shape.words = 1;
    } else if (reference) {
        shape.kind = Reference;
        shape.words = 2;
    } else if (declared.HoldsPage(argumentFlags)) {
        shape.kind = Page;
        shape.words = 1;
    } else if (declared.code == kTypeMethod) {
        shape.kind = Method;
        shape.words = 2;
    } else if (declared.code == kTypeVoid) {
        shape.kind = Void;
        shape.words = 0;
    } else {
        return shape;
    }
    shape.holdsPage = declared.HoldsPage(argumentFlags);
    shape.addsReference = declared.IsRefType(argumentFlags);
    return shape;
}

int32_t SHLLArg::GetWordCount(const CObjType& declared, int32_t argumentFlags) {
    return SHLLArgShape::Of(declared, argumentFlags).words;
}

bool SHLLArg::PopFromStack(const CObjType& declared, memory::CFastIntVector& stack, int32_t argumentFlags) {
    return PopFromStack(declared, argumentFlags, SHLLArgShape::Of(declared, argumentFlags), stack);
}

bool SHLLArg::PopFromStack(const CObjType& declared, int32_t argumentFlags, const SHLLArgShape& shape,
                           memory::CFastIntVector& stack) {
    Clear();
    // Checked before anything is taken: on failure the stack is unchanged and the argument is
    // empty.
    if (shape.words < 0 || uint32_t(shape.words) > stack.GetCount()) return false;
    // Clear left no sub-types: a declared type without any is copied
    // without touching the vector.
    type.code = declared.code;
    type.index = declared.index;
    if (!declared.subTypes.empty()) type.subTypes = declared.subTypes;
    flags = argumentFlags;
    payload = 0;
    page = 0;
    slot = 0;
    uint32_t top = stack.GetCount();
    const int32_t* words = stack.GetData();
    auto pop = [&]() { return words[--top]; };

    switch (shape.kind) {
    case SHLLArgShape::Optional:
        // Words come off in the reverse of the order CollectWords writes them: flag, then slot,
        // then page. For an optional without a page this last word is the value itself: an
        // optional int 42 lies as 42, 0 and ends with payload 0 and page 42.
        payload = pop();
        if (shape.optionalReference) slot = pop();
        page = pop();
        break;
    case SHLLArgShape::Scalar: payload = pop(); break;
    case SHLLArgShape::Reference:
        slot = pop();
        page = pop();
        break;
    case SHLLArgShape::Page: page = pop(); break;
    case SHLLArgShape::Method:
        // The top word goes to payload and the one below it to page; CallMethodArg passes both on
        // in that order.
        payload = pop();
        page = pop();
        break;
    default: break;
    }
    // The stack shrinks only now because `words` points into its buffer while the words are read.
    static_cast<void>(stack.Resize(top));

    if (shape.holdsPage && NamesPage(page) && g_pageTable != nullptr) {
        // A page value takes over the reference its stack word carried; a
        // reference adds its own. A word naming no page becomes none, so
        // that Clear never releases a number some other page gets later.
        const bool held = shape.addsReference ? g_pageTable->AddRef(page) : g_pageTable->Exists(page);
        if (!held) page = -1;
    }
    return true;
}

void SHLLArg::Clear() {
    // Decided before the type and flags are reset, since both are needed to tell whether the page
    // word is a counted page. The release itself comes last, when the argument is already empty,
    // because it can run script code.
    const bool held = NamesPage(page) && !IsScalarType(type.code) && type.HoldsPage(flags);
    const int32_t heldPage = page;
    ResetType(type);
    flags = 0;
    page = -1;
    if (held && g_pageTable != nullptr) g_pageTable->Release(heldPage);
}

bool SHLLArg::IsScalar() const { return IsScalarArgument(type, flags); }

namespace {

// The value word of a generic argument (code 74) by its flags: the word
// itself, the slot it refers to, or an optional's value word.
bool ReadGenericWord(const SHLLArg& arg, int32_t& word) {
    // The flags must match in full: an added bit not named here, or a kind other than 1, makes the
    // read fail. The word is returned without knowing whether it is an int, a float or a bool.
    switch (arg.flags) {
    case 1: word = arg.payload; return true;
    case kHLLArgReferenceBit | 1: return ReadSlotWord(arg.page, arg.slot, word);
    case kHLLArgOptionalBit | 1:
        if (arg.payload != 0) return false;
        // A present optional scalar keeps its value in the page field, as PopFromStack stored it;
        // payload holds only the empty flag.
        word = arg.page;
        return true;
    case kHLLArgOptionalBit | kHLLArgReferenceBit | 1:
        if (arg.payload != 0) return false;
        return ReadSlotWord(arg.page, arg.slot, word);
    default: return false;
    }
}

// The word of a scalar argument whose value code is `plain` (read from the
// payload) or whose reference code is one of `ref1`, `ref2` (read from the
// slot); generic references and optionals by what they hold.
bool ReadScalarWord(const SHLLArg& arg, int32_t plainA, int32_t plainB, int32_t refA, int32_t refB, int32_t& word) {
    const int32_t code = arg.type.code;
    if (code == plainA || code == plainB) {
        word = arg.payload;
        return true;
    }
    if (code == refA || code == refB) return ReadSlotWord(arg.page, arg.slot, word);
    if (code == kTypeGenericRef) {
        const int32_t refCode = arg.type.GetRefTypeCode();
        // A generic reference names its target in its type descriptor, so the resolved code is
        // compared. A generic reference to a float is refused when an int is wanted.
        return (refCode == refA || refCode == refB) && ReadSlotWord(arg.page, arg.slot, word);
    }
    if (code == kTypeOptional) {
        // Any flag other than 0 means empty, and reading fails so that the caller can tell an
        // empty optional from a stored 0.
        if (arg.payload != 0) return false;
        const int32_t effective = arg.type.GetEffectiveType();
        if (effective == plainA || effective == plainB) {
            word = arg.page;
            return true;
        }
        return (effective == refA || effective == refB) && ReadSlotWord(arg.page, arg.slot, word);
    }
    if (code == kTypeHLLParam) return ReadGenericWord(arg, word);
    return false;
}

}  // namespace

bool SHLLArg::ReadBool(bool& value) const {
    int32_t word = 0;
    if (!ReadScalarWord(*this, kTypeBool, kTypeBool, kTypeRefBool, kTypeRefBool, word)) return false;
    value = word != 0;
    return true;
}

bool SHLLArg::ReadInt(int32_t& value) const {
    // Accepts ints and enums but not bools or floats; GetInt covers those by reading them as their
    // own kind and converting.
    return ReadScalarWord(*this, kTypeInt, kTypeEnum, kTypeRefInt, kTypeRefEnum, value);
}

bool SHLLArg::ReadFloat(float& value) const {
    int32_t word = 0;
    if (!ReadScalarWord(*this, kTypeFloat, kTypeFloat, kTypeRefFloat, kTypeRefFloat, word)) return false;
    value = std::bit_cast<float>(word);
    return true;
}

bool SHLLArg::ReadString(std::string& value) const {
    switch (type.code) {
    case kTypeString:
    case kTypeRefString: return ReadPageText(page, value);
    case kTypeGenericRef: return type.GetRefTypeCode() == kTypeRefString && ReadPageText(page, value);
    case kTypeOptional: {
        if (payload != 0) return false;
        const int32_t effective = type.GetEffectiveType();
        return (effective == kTypeString || effective == kTypeRefString) && ReadPageText(page, value);
    }
    case kTypeHLLParam:
        // Kind 2 is the generic string. An optional one is read only when its flag is 0.
        if ((flags & kHLLArgKindMask) != 2) return false;
        if ((flags & kHLLArgOptionalBit) != 0 && payload != 0) return false;
        return ReadPageText(page, value);
    default: return false;
    }
}

namespace {

// The code the converting getters go by: a generic reference's reference
// code, an optional's effective type; Other for an empty optional.
int32_t ConvertingCode(const SHLLArg& arg) {
    switch (arg.type.code) {
    case kTypeGenericRef: return arg.type.GetRefTypeCode();
    // An empty optional gets the invalid code, which SourceOf turns into Other, so the getters
    // return their empty value.
    case kTypeOptional: return arg.payload > 0 ? kTypeInvalid : arg.type.GetEffectiveType();
    default: return arg.type.code;
    }
}

}  // namespace

namespace {

bool ReadExact(const SHLLArg& arg, bool& value) { return arg.ReadBool(value); }
bool ReadExact(const SHLLArg& arg, int32_t& value) { return arg.ReadInt(value); }
bool ReadExact(const SHLLArg& arg, float& value) { return arg.ReadFloat(value); }
bool ReadExact(const SHLLArg& arg, std::string& value) { return arg.ReadString(value); }

// The argument read as its source kind and converted to Result; a generic
// argument is read as Result itself; anything unreadable gives Result().
template <class Result>
Result ReadConverted(const SHLLArg& arg) {
    const auto convert = [](const auto& value) -> Result {
        if constexpr (std::is_same_v<Result, bool>) return ConvertToBool(value);
        else if constexpr (std::is_same_v<Result, int32_t>) return ConvertToInt(value);
        else if constexpr (std::is_same_v<Result, float>) return ConvertToFloat(value);
        else return ConvertToString(value);
    };
    // Two steps: the argument's own type picks the strict reader, then the result is converted.
    // GetString on an int argument thus goes through ReadInt and ConvertToString. A failed read
    // gives the empty value, which callers cannot tell from a real 0 or "".
    switch (SourceOf(ConvertingCode(arg))) {
    case ESource::Int: {
        int32_t value = 0;
        return arg.ReadInt(value) ? convert(value) : Result();
    }
    case ESource::Float: {
        float value = 0.0f;
        return arg.ReadFloat(value) ? convert(value) : Result();
    }
    case ESource::String: {
        std::string value;
        return arg.ReadString(value) ? convert(value) : Result();
    }
    case ESource::Bool: {
        bool value = false;
        return arg.ReadBool(value) ? convert(value) : Result();
    }
    case ESource::Generic: {
        // A generic scalar does not say what its word means, so the wanted type decides and
        // nothing is converted: the word 0x3F800000 is 1.0 for GetFloat and 1065353216 for GetInt.
        // GetString needs kind 2 and gives "" for a scalar.
        Result value{};
        return ReadExact(arg, value) ? value : Result();
    }
    case ESource::Other: break;
    }
    return Result();
}

}  // namespace

bool SHLLArg::GetBool() const { return ReadConverted<bool>(*this); }
int32_t SHLLArg::GetInt() const { return ReadConverted<int32_t>(*this); }
float SHLLArg::GetFloat() const { return ReadConverted<float>(*this); }
std::string SHLLArg::GetString() const { return ReadConverted<std::string>(*this); }

namespace {

// The slot a reference argument names, when its (resolved) reference code
// is one the caller accepts.
int32_t* SlotPointer(const SHLLArg& arg, int32_t acceptA, int32_t acceptB, int32_t acceptC) {
    int32_t code = arg.type.code;
    if (code == kTypeHLLParam) {
        // A generic argument carries no exact type, so only its scalar kind and reference bit are
        // tested and the accepted codes are not consulted.
        if ((arg.flags & kHLLArgKindMask) != 1 || (arg.flags & kHLLArgReferenceBit) == 0) return nullptr;
    } else {
        if (code == kTypeGenericRef) code = arg.type.GetRefTypeCode();
        else if (code == kTypeOptional) code = arg.type.GetEffectiveType();
        if (code != acceptA && code != acceptB && code != acceptC) return nullptr;
    }
    if (g_pageTable == nullptr) return nullptr;
    CVarListPage* variables = g_pageTable->GetVariablePage(arg.page);
    // The slot comes from the stack and is checked against the page's present size before it is
    // used as an offset.
    if (variables == nullptr || arg.slot < 0 || arg.slot >= variables->GetSlotCount()) return nullptr;
    // The pointer leads straight into the page's slot buffer and holds no count of its own, so it
    // should not be kept beyond the argument or past anything that resizes the page.
    return variables->GetSlots() + arg.slot;
}

}  // namespace

int32_t* SHLLArg::GetBoolRef() const { return SlotPointer(*this, kTypeRefBool, kTypeRefBool, kTypeRefBool); }

// Also accepts references to bools and enums, whose slots are int32 words like those of ints.
int32_t* SHLLArg::GetIntRef() const { return SlotPointer(*this, kTypeRefInt, kTypeRefBool, kTypeRefEnum); }

float* SHLLArg::GetFloatRef() const {
    // Float slots are IEEE bits in the page's 32-bit words.
    return reinterpret_cast<float*>(SlotPointer(*this, kTypeRefFloat, kTypeRefFloat, kTypeRefFloat));
}

IString* SHLLArg::GetStringObject() const {
    if (g_pageTable == nullptr) return nullptr;
    // Goes by the page number alone, so a string value and a string reference are served alike.
    // The view belongs to the page and is not counted for the caller.
    return g_pageTable->GetStringPage(page);
}

IVMArray* SHLLArg::GetArrayObject() const {
    if (g_pageTable == nullptr) return nullptr;
    return g_pageTable->GetArrayPage(page);
}

IVMDelegate* SHLLArg::GetDelegateObject() const {
    if (g_pageTable == nullptr) return nullptr;
    return g_pageTable->GetDelegatePage(page);
}

bool SHLLArg::GetPageNumber(int32_t& number) const {
    // Fails and leaves `number` untouched for arguments without a page, where the page field may
    // hold something else, such as the value of an optional int.
    if (!type.HoldsPage(flags)) return false;
    number = page;
    return true;
}

bool SHLLArg::GetSlotIndex(int32_t& index) const {
    if (!type.IsReference(flags)) return false;
    index = slot;
    return true;
}

SHLLArg SHLLArg::CallMethodArg(std::span<const SVMValue> args) const {
    // An argument of any other type is not called and gives an empty argument as the result.
    if (type.code != kTypeMethod) return SHLLArg();
    return RunMethodOnGlobalVM(payload, page, args);
}

}  // namespace vant3vm
