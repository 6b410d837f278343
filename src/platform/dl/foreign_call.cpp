/*
 * Prepares a libffi call description from a list of types and uses it to call function pointers.
 * The constructor checks and stores the types and sets the ready flag last; Call refuses to run
 * without it. Call then hands libffi the address of the matching field in each argument and copies
 * the raw result into the field of the return type.
 */
#include "platform/dl/foreign_call.h"

#include <ffi.h>

#include <cstring>
#include <vector>

namespace platform::dl {

namespace {

ffi_type* TypeOf(EForeignType type) {
    switch (type) {
    case EForeignType::Void: return &ffi_type_void;
    case EForeignType::Int32: return &ffi_type_sint32;
    case EForeignType::Float: return &ffi_type_float;
    case EForeignType::Pointer: return &ffi_type_pointer;
    }
    return nullptr;
}

}  // namespace

struct CForeignCall::SImpl {
    ffi_cif cif{};
    std::vector<EForeignType> types;
    // The description keeps this vector's address, so the vector must not grow or be replaced once
    // prepared.
    std::vector<ffi_type*> ffiTypes;  // the description points into it
    EForeignType returnType = EForeignType::Void;
    bool ready = false;
};

CForeignCall::CForeignCall(EForeignType returnType, const EForeignType* argumentTypes, int count)
    : m_impl(std::make_unique<SImpl>()) {
    m_impl->returnType = returnType;
    // Each early return leaves ready false, so a half-filled type list is never used for a call.
    if (count < 0 || count > kMaxArguments || (count > 0 && argumentTypes == nullptr)) return;
    for (int i = 0; i < count; ++i) {
        ffi_type* type = TypeOf(argumentTypes[i]);
        // Void is valid only as a return type, since an argument needs a value.
        if (type == nullptr || argumentTypes[i] == EForeignType::Void) return;
        m_impl->types.push_back(argumentTypes[i]);
        m_impl->ffiTypes.push_back(type);
    }
    ffi_type* result = TypeOf(returnType);
    if (result == nullptr) return;
    m_impl->ready = ffi_prep_cif(&m_impl->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), result,
                                 m_impl->ffiTypes.data()) == FFI_OK;
}

CForeignCall::~CForeignCall() = default;

bool CForeignCall::IsReady() const { return m_impl->ready; }

SForeignValue CForeignCall::Call(void* function, const SForeignValue* arguments) const {
    SForeignValue result;
    const size_t count = m_impl->types.size();
    if (!m_impl->ready || function == nullptr || (count > 0 && arguments == nullptr)) return result;
    // libffi takes unqualified pointers but only reads the arguments.
    void* values[kMaxArguments];
    // libffi wants a pointer to each value, so a pointer argument is passed as the address of the
    // field holding it.
    for (size_t i = 0; i < count; ++i) {
        auto& argument = const_cast<SForeignValue&>(arguments[i]);
        switch (m_impl->types[i]) {
        case EForeignType::Int32: values[i] = &argument.i; break;
        case EForeignType::Float: values[i] = &argument.f; break;
        // The constructor rejects Void arguments; the case only completes the switch.
        case EForeignType::Void:
        case EForeignType::Pointer: values[i] = &argument.p; break;
        }
    }
    // Integers narrower than a register come back widened to a whole ffi_arg.
    alignas(16) unsigned char returned[16] = {};
    static_assert(sizeof(ffi_arg) <= sizeof(returned) && sizeof(void*) <= sizeof(returned));
    ffi_call(&m_impl->cif, reinterpret_cast<void (*)()>(function), returned, values);
    switch (m_impl->returnType) {
    case EForeignType::Void: break;
    case EForeignType::Int32: {
        // Reading the full widened integer before narrowing gives the right value on either byte
        // order; copying just four bytes would not.
        ffi_sarg value = 0;
        std::memcpy(&value, returned, sizeof(value));
        result.i = static_cast<int32_t>(value);
        break;
    }
    case EForeignType::Float: std::memcpy(&result.f, returned, sizeof(result.f)); break;
    case EForeignType::Pointer: std::memcpy(&result.p, returned, sizeof(result.p)); break;
    }
    return result;
}

}  // namespace platform::dl
