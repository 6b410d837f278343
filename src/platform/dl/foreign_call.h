// A call of a native function whose argument and return types are known only
// at run time, through a call description prepared once and reused.
//
// The runtime's native-library modules are called with the argument list a
// code file declares; the platform's own calling convention (which registers
// take which argument, where a float comes back) is left to libffi.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::dl {

enum class EForeignType : uint8_t { Void, Int32, Float, Pointer };

// One argument or one result: the field of its type is the one that counts
// (a result's other fields are zero).
struct SForeignValue {
    int32_t i = 0;
    float f = 0.0f;
    void* p = nullptr;
};

class CForeignCall {
public:
    static constexpr int kMaxArguments = 32;

    // Arguments may be Int32, Float or Pointer, at most kMaxArguments of
    // them; the return type any of the four. A description that cannot be
    // prepared is not ready.
    CForeignCall(EForeignType returnType, const EForeignType* argumentTypes, int count);
    ~CForeignCall();
    CForeignCall(const CForeignCall&) = delete;
    CForeignCall& operator=(const CForeignCall&) = delete;

    bool IsReady() const;

    // Calls `function` with one value per argument, each read by its type.
    // Does nothing and returns zeros when the description is not ready.
    SForeignValue Call(void* function, const SForeignValue* arguments) const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

}  // namespace platform::dl
