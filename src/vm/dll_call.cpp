/*
 * Calls native functions in shared objects on behalf of the script. CallDLLFunction turns each
 * script argument into a machine word according to its declared type, DynaCall makes the call
 * through a description of the signature, and the returned word is turned back into a script
 * value. Descriptions are built once per signature shape and kept in a cache shared by all calls
 * until ForgetCallDescriptions empties it.
 */
#include "vm/dll_call.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/dl/foreign_call.h"
#include "vm/ain_file.h"
#include "vm/heap/page_table.h"
#include "vm/heap/struct_page.h"
#include "vm/hll_values.h"

namespace vant3vm {

namespace {

using platform::dl::CForeignCall;
using platform::dl::EForeignType;

// Functions of one shape (return type, argument kinds) share a description.
using ShapeKey = uint64_t;
using DescriptionCache = std::unordered_map<ShapeKey, std::unique_ptr<CForeignCall>>;

// Created at first use and read and filled without a lock, so calls must not run concurrently.
DescriptionCache& Descriptions() {
    static DescriptionCache cache;
    return cache;
}

// On false, type keeps its old value. A string comes back as a pointer, which SetReturnedResult
// reads as C text.
bool ForeignReturnType(int32_t returnType, EForeignType& type) {
    switch (returnType) {
    case kTypeVoid: type = EForeignType::Void; return true;
    case kTypeInt:
    case kTypeBool: type = EForeignType::Int32; return true;
    case kTypeFloat: type = EForeignType::Float; return true;
    case kTypeString: type = EForeignType::Pointer; return true;
    default: return false;
    }
}

// Two bits per argument after the return type and the count: 26 arguments
// fit in 60 bits.
ShapeKey MakeShapeKey(EForeignType returnType, int32_t count, const EDLLWordKind* kinds) {
    // The return type starts at bit 0, the count at bit 2 and the kind of argument i at bit 8 + 2
    // * i. For two arguments the count adds 8 and the kinds start at bits 8 and 10. The count has
    // six bits, so it must stay below 64; including it keeps a trailing kind of value 0 from
    // looking like a shorter list.
    ShapeKey key = static_cast<ShapeKey>(returnType) | static_cast<ShapeKey>(count) << 2;
    for (int32_t i = 0; i < count; ++i) key |= static_cast<ShapeKey>(kinds[i]) << (8 + 2 * i);
    return key;
}
static_assert(8 + 2 * CCallDLL::kMaxWords <= 64, "a shape must fit its key");
static_assert(CCallDLL::kMaxWords <= CForeignCall::kMaxArguments, "every word must be passable");

// The cache owns the description. The pointer survives later insertions, because the map holds it
// through a unique_ptr, but not ForgetCallDescriptions.
const CForeignCall* FindDescription(EForeignType returnType, int32_t count, const EDLLWordKind* kinds) {
    const ShapeKey key = MakeShapeKey(returnType, count, kinds);
    DescriptionCache& cache = Descriptions();
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    auto description = std::make_unique<CForeignCall>(returnType, kinds, count);
    return cache.emplace(key, std::move(description)).first->second.get();
}

// The view of the struct an argument names. A reference to a struct-holding
// slot (89) names the slot, so the struct is the page that slot holds.
void* StructView(const SHLLArg& arg) {
    CPageTable* table = GetHLLPageTable();
    if (table == nullptr) return nullptr;
    int32_t page = arg.page;
    // For this one type the lookup replaces page with the content of the slot; for the others the
    // argument's own page is already the struct.
    if (arg.type.code == kTypeRefStructRef && !table->GetVariable(arg.page, arg.slot, page)) return nullptr;
    // The view's own address, not the page's: the module calls through the
    // view's table of operations.
    IVMStruct* view = table->GetStructPage(page);
    return view;
}

// False for a declared type no shared object can receive.
bool MakeWord(const CObjType& declared, const SHLLArg* arg, EDLLWordKind& kind, SDLLWord& word) {
    // Set up before the switch so that a missing argument still passes a word of the declared
    // kind, at its initial value. The declared type alone picks the kind, because that is the
    // signature the native function was declared with.
    word = SDLLWord();
    kind = EDLLWordKind::Pointer;
    switch (declared.code) {
    case kTypeInt:
    case kTypeEnum:
        kind = EDLLWordKind::Int32;
        if (arg != nullptr) word.i = arg->GetInt();
        return true;
    case kTypeFloat:
        kind = EDLLWordKind::Float;
        if (arg != nullptr) word.f = arg->GetFloat();
        return true;
    case kTypeBool:
        kind = EDLLWordKind::Int32;
        // Narrowed to exactly 0 or 1 on the way in, unlike a returned bool.
        if (arg != nullptr) word.i = arg->GetBool() ? 1 : 0;
        return true;
    case kTypeString:
    case kTypeRefString:
        if (arg != nullptr) word.p = arg->GetStringObject();
        return true;
    case kTypeStruct:
    case kTypeRefStruct:
    case kTypeRefStructRef:
        if (arg != nullptr) word.p = StructView(*arg);
        return true;
    case kTypeArray:
    case kTypeRefArray:
        if (arg != nullptr) word.p = arg->GetArrayObject();
        return true;
    case kTypeRefInt:
    case kTypeRefEnum:
        if (arg != nullptr) word.p = arg->GetIntRef();
        return true;
    case kTypeRefFloat:
        if (arg != nullptr) word.p = arg->GetFloatRef();
        return true;
    case kTypeRefBool:
        if (arg != nullptr) word.p = arg->GetBoolRef();
        return true;
    default: return false;
    }
}

// The word -1 a skipped call leaves for the return types that push one.
void SetSkippedResult(int32_t returnType, SVMValue& result) {
    switch (returnType) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
        result.SetType(returnType);
        // Stored as the integer word for all three types, so a float result holds the bit pattern
        // of integer -1, not the number -1.0.
        result.payload = -1;
        break;
    case kTypeString: result.SetType(kTypeString); break;  // page -1
    default: result.SetType(kTypeVoid); break;
    }
}

// Reads the member of the word that matches the return type, the same pairing ForeignReturnType
// sets up for the call.
void SetReturnedResult(int32_t returnType, const SDLLWord& returned, SVMValue& result) {
    switch (returnType) {
    case kTypeInt: result.SetInt(returned.i); break;
    case kTypeFloat: result.SetFloat(returned.f); break;
    case kTypeBool:
        // The word as returned, not narrowed to 0 or 1.
        result.SetType(kTypeBool);
        result.payload = returned.i;
        break;
    case kTypeString: result.SetCString(static_cast<const char*>(returned.p)); break;
    default: result.SetType(kTypeVoid); break;
    }
}

}  // namespace

SDLLWord CCallDLL::DynaCall(int32_t count, void* address, const EDLLWordKind* kinds, const SDLLWord* words,
                            int32_t returnType) {
    // Each refusal below returns this initial word. The caller gets no separate failure sign, and
    // CallDLLFunction still reports Done.
    SDLLWord result;
    EForeignType foreignReturn = EForeignType::Void;
    if (!ForeignReturnType(returnType, foreignReturn)) {
        usernotice::Error(common::Format(messages::Text(messages::Id::DllCallResultTypeUnsupported), returnType));
        return result;
    }
    // Has to precede FindDescription, whose key has room for a limited number of kinds.
    if (count < 0 || count > kMaxWords) {
        usernotice::Error(common::Format(messages::Text(messages::Id::DllCallTooManyArguments), count));
        return result;
    }
    // Null kinds and words are accepted for a count of 0, where no kind is read for the key.
    if (address == nullptr || (count > 0 && (kinds == nullptr || words == nullptr))) return result;

    const CForeignCall* description = FindDescription(foreignReturn, count, kinds);
    return description->Call(address, words);
}

// Must not run while a call is using a description; the next call of each shape builds its
// description anew.
void CCallDLL::ForgetCallDescriptions() { Descriptions().clear(); }

EDLLCallStatus CallDLLFunction(const SHLLFunction& function, SHLLArg* const* args, SVMValue& result,
                               int32_t& unsupportedArgument) {
    unsupportedArgument = -1;
    // Leaves result untouched, so the caller must supply a value of its own for this status.
    if (function.address == nullptr) return EDLLCallStatus::MissingAddress;
    const int32_t returnType = function.returnType.code;
    // More parameters than words never pass the loader; DynaCall refuses them.
    const size_t declared = function.argumentTypes.size();
    // Clamped because a plain narrowing cast could turn a huge count into a small or negative one
    // that passes the checks.
    const int32_t count = declared > size_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(declared);
    EDLLWordKind kinds[CCallDLL::kMaxWords];
    SDLLWord words[CCallDLL::kMaxWords];
    // The arrays hold kMaxWords entries. A larger count skips the filling, and DynaCall rejects it
    // before reading either array.
    if (count <= CCallDLL::kMaxWords) {
        for (int32_t i = 0; i < count; ++i) {
            const SHLLArg* arg = args != nullptr ? args[i] : nullptr;
            if (!MakeWord(function.argumentTypes[size_t(i)], arg, kinds[i], words[i])) {
                // The zero-based position: a third parameter of an unsupported type gives 2. The
                // native function is not called at all, even if the earlier arguments converted.
                unsupportedArgument = i;
                SetSkippedResult(returnType, result);
                return EDLLCallStatus::UnsupportedArgument;
            }
        }
    }
    const SDLLWord returned = CCallDLL::DynaCall(count, function.address, kinds, words, returnType);
    SetReturnedResult(returnType, returned, result);
    return EDLLCallStatus::Done;
}

}  // namespace vant3vm
