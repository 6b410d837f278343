/*
 * Answers a script machine's debug interfaces from plain vectors that the caller fills before
 * asking. Pages are built through AddPage, whose result is the page's index in the pages vector,
 * and the typed builders then fill in the extra fields of the page just appended. Page queries go
 * through Find, which hides pages marked as not existing, while functions, structs, globals and
 * the stacks are looked up by index through At. Pointers handed out refer into these vectors, so
 * adding entries can leave earlier ones dangling.
 */
#include "debugger/debugfile/fake_vm_views.h"

#include <cstring>
#include <utility>

namespace debuggertest {

namespace {

// The sign is tested before the cast, since -1 as size_t would become a huge index. The result
// points into the list and lasts only until the list reallocates.
template <class T>
const T* At(const std::vector<T>& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

// A cleared hasName gives null, while an empty name with the flag set gives an empty string, so
// callers can be shown both cases.
const char* NameOf(const SFakeVariable* variable) {
    return variable && variable->hasName ? variable->name.c_str() : nullptr;
}

const IDebugFileObjType* TypeOf(const SFakeVariable* variable) {
    return variable && variable->hasType ? &variable->type : nullptr;
}

}  // namespace

CObjectType Type(int32_t code, const std::string& name, std::vector<CObjectType> elements) {
    return CObjectType(code, name, std::move(elements));
}

// Words are copied in the host's byte order, four bytes each, so {10, 20} becomes 8 bytes. The
// copy is skipped for no words because data() of an empty vector may be null.
std::vector<uint8_t> WordBytes(const std::vector<int32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Keeps the bit pattern instead of converting: -0.5f becomes the word 0xBF000000, where a cast
// would give 0.
int32_t FloatBits(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Unlike Resize, which keeps the bytes that still fit and zeroes only the added ones, this
// discards the old contents. A negative size is refused before the cast and leaves the buffer as
// it was.
bool CFakeMemory::Allocate(int n) {
    if (n < 0) return false;
    bytes.assign(static_cast<size_t>(n), 0);
    return true;
}

bool CFakeMemory::Resize(int n) {
    if (n < 0) return false;
    bytes.resize(static_cast<size_t>(n), 0);
    return true;
}

// ---- building

int32_t CFakeVM::AddPage(int32_t kind, const std::vector<int32_t>& words) {
    SFakePage page;
    page.kind = kind;
    page.memory.bytes = WordBytes(words);
    pages.push_back(std::move(page));
    // Pages are only appended here, so a number stays valid as later pages are added.
    return static_cast<int32_t>(pages.size()) - 1;
}

int64_t CFakeVM::HeapBytes() const {
    int64_t bytes = 0;
    for (const SFakePage& page : pages) bytes += page.exists ? static_cast<int64_t>(page.memory.bytes.size()) : 0;
    return bytes;
}

int32_t CFakeVM::AddStringPage(const std::string& text) {
    // The page starts empty because text is not a whole number of words: "abc" takes 4 bytes with
    // its terminating zero.
    const int32_t number = AddPage(2, {});
    std::vector<uint8_t>& bytes = pages.back().memory.bytes;
    bytes.assign(text.begin(), text.end());
    bytes.push_back(0);
    return number;
}

int32_t CFakeVM::AddStructPage(int32_t structNumber, const std::vector<int32_t>& words) {
    const int32_t number = AddPage(4, words);
    pages.back().structNumber = structNumber;
    return number;
}

int32_t CFakeVM::AddArrayPage(const CObjectType& elementType, const std::vector<int32_t>& words) {
    const int32_t number = AddPage(3, words);
    pages.back().elementType = elementType;
    return number;
}

int32_t CFakeVM::AddDelegatePage(const std::vector<int32_t>& words) { return AddPage(5, words); }

int32_t CFakeVM::AddFunctionPage(int32_t function, const std::vector<int32_t>& words, int32_t objectPage) {
    const int32_t number = AddPage(1, words);
    pages.back().function = function;
    pages.back().objectPage = objectPage;
    return number;
}

// The entry still takes up a number and counts in GetPageCount, but Find returns null for it, so
// page queries answer as they do for a number out of range.
int32_t CFakeVM::AddMissingPage() {
    const int32_t number = AddPage(-1, {});
    pages.back().exists = false;
    return number;
}

// Neither page nor slot is checked, here or in Word: the page must be in the table and hold at
// least (slot + 1) * 4 bytes. Slot 2 covers bytes 8 to 11.
void CFakeVM::SetWord(int32_t page, int32_t slot, int32_t value) {
    std::memcpy(pages[static_cast<size_t>(page)].memory.bytes.data() + static_cast<size_t>(slot) * 4, &value, 4);
}

int32_t CFakeVM::Word(int32_t page, int32_t slot) const {
    int32_t value = 0;
    std::memcpy(&value, pages[static_cast<size_t>(page)].memory.bytes.data() + static_cast<size_t>(slot) * 4, 4);
    return value;
}

SFakePage* CFakeVM::Find(int32_t page) {
    if (page < 0 || static_cast<size_t>(page) >= pages.size()) return nullptr;
    SFakePage& found = pages[static_cast<size_t>(page)];
    return found.exists ? &found : nullptr;
}

const SFakeFunction* CFakeVM::FindFunction(int32_t function) const { return At(functions, function); }

const SFakeStruct* CFakeVM::FindStruct(int32_t structNumber) const { return At(structs, structNumber); }

// ---- IVM

void* CFakeVM::QueryInterface(const GUID& id) {
    // Each cast picks the base subobject before the pointer turns into void*. With several bases
    // these addresses differ, so returning plain this would give callers the wrong table of
    // virtual functions. This interface is offered even when offerViews is false.
    if (IsEqualGUID(id, kIID_IVMSetTraceCallback)) return static_cast<IVMSetTraceCallback*>(this);
    if (!offerViews) return nullptr;
    if (IsEqualGUID(id, kIID_IVMDebug)) return static_cast<IVMDebug*>(this);
    if (IsEqualGUID(id, kIID_IVMDebugPage)) return static_cast<IVMDebugPage*>(this);
    if (IsEqualGUID(id, kIID_IVMDebugAinFile)) return static_cast<IVMDebugAinFile*>(this);
    return nullptr;
}

// ---- IVMDebugPage

IMemory* CFakeVM::GetPageMemory(int32_t page) {
    SFakePage* found = Find(page);
    return found ? &found->memory : nullptr;
}

int32_t CFakeVM::GetPageKind(int32_t page) {
    SFakePage* found = Find(page);
    return found ? found->kind : -1;
}

// The kind is checked as well as the page, so a struct or array page answers -1 here whatever its
// function field holds.
int32_t CFakeVM::GetFuncPageFunction(int32_t page) {
    SFakePage* found = Find(page);
    return found && found->kind == 1 ? found->function : -1;
}

int32_t CFakeVM::GetStructPageStruct(int32_t page) {
    SFakePage* found = Find(page);
    return found && found->kind == 4 ? found->structNumber : -1;
}

// Each existing array page reports rank 1, however its element type is nested.
int32_t CFakeVM::GetArrayRank(int32_t page) {
    SFakePage* found = Find(page);
    return found && found->kind == 3 ? 1 : -1;
}

const IDebugFileObjType* CFakeVM::GetArrayType(int32_t page) {
    SFakePage* found = Find(page);
    return found && found->kind == 3 && found->elementType ? &*found->elementType : nullptr;
}

// The depth is reported as one more than the frames held, and that last index falls outside the
// vector: with two frames the depth is 3 and index 2 answers -1, the bottom entry.
int32_t CFakeVM::GetLocalPageAt(int32_t n) {
    const int32_t* found = At(frames, n);
    return found ? *found : -1;
}

int32_t CFakeVM::GetArrayElementIndex(int32_t page) {
    SFakePage* found = Find(page);
    return found && found->kind == 3 ? found->elementStruct : -1;
}

int32_t CFakeVM::GetPageRefCount(int32_t page) {
    SFakePage* found = Find(page);
    return found ? found->refCount : -1;
}

int32_t CFakeVM::GetObjectPage(int32_t page) {
    SFakePage* found = Find(page);
    return found && found->kind == 1 ? found->objectPage : -1;
}

int32_t CFakeVM::GetStructPageAt(int32_t n) {
    const int32_t* found = At(structStack, n);
    return found ? *found : -1;
}

int32_t CFakeVM::GetReturnAt(int32_t n) {
    const int32_t* found = At(returns, n);
    return found ? *found : -1;
}

// ---- IVMDebugAinFile

const char* CFakeVM::GetFunctionName(int32_t function) {
    const SFakeFunction* found = FindFunction(function);
    return found && found->hasName ? found->name.c_str() : nullptr;
}

const char* CFakeVM::GetStructName(int32_t structNumber) {
    const SFakeStruct* found = FindStruct(structNumber);
    return found && found->hasName ? found->name.c_str() : nullptr;
}

// Only the count depends on hasRecord; the type and name queries still read the locals of a
// function without a record.
int32_t CFakeVM::GetFunctionVariableCount(int32_t function) {
    const SFakeFunction* found = FindFunction(function);
    return found && found->hasRecord ? static_cast<int32_t>(found->locals.size()) : -1;
}

const IDebugFileObjType* CFakeVM::GetFunctionVariableType(int32_t function, int32_t variable) {
    const SFakeFunction* found = FindFunction(function);
    return found ? TypeOf(At(found->locals, variable)) : nullptr;
}

const char* CFakeVM::GetFunctionVariableName(int32_t function, int32_t variable) {
    const SFakeFunction* found = FindFunction(function);
    return found ? NameOf(At(found->locals, variable)) : nullptr;
}

const IDebugFileObjType* CFakeVM::GetGlobalType(int32_t global) { return TypeOf(At(globals, global)); }

const char* CFakeVM::GetGlobalName(int32_t global) { return NameOf(At(globals, global)); }

// An unknown struct answers 0, not the -1 that an unknown function gets for its variable count, so
// it looks the same as a struct without members.
int32_t CFakeVM::GetStructMemberCount(int32_t structNumber) {
    const SFakeStruct* found = FindStruct(structNumber);
    return found ? static_cast<int32_t>(found->members.size()) : 0;
}

const IDebugFileObjType* CFakeVM::GetStructMemberType(int32_t structNumber, int32_t member) {
    const SFakeStruct* found = FindStruct(structNumber);
    return found ? TypeOf(At(found->members, member)) : nullptr;
}

const char* CFakeVM::GetStructMemberName(int32_t structNumber, int32_t member) {
    const SFakeStruct* found = FindStruct(structNumber);
    return found ? NameOf(At(found->members, member)) : nullptr;
}

}  // namespace debuggertest
