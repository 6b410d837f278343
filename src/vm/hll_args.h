// Reading a native-library call's arguments. A call may bring fewer
// arguments than a function declares (or none at all): each accessor then
// answers the empty value, so that a library function never reads past
// what it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/hll_values.h"

namespace vant3vm {

// Argument n, or null when the call did not bring it.
inline const SHLLArg* Arg(SHLLArg** args, size_t n) { return args ? args[n] : nullptr; }

inline int32_t IntArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetInt() : 0;
}

inline bool BoolArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg && arg->GetBool();
}

inline std::string StringArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetString() : std::string();
}

inline float FloatArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetFloat() : 0.0f;
}

inline IVMArray* ArrayArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetArrayObject() : nullptr;
}

// The variable a reference argument names; null for any other argument.
inline int32_t* IntRefArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetIntRef() : nullptr;
}

inline int32_t* BoolRefArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetBoolRef() : nullptr;
}

inline float* FloatRefArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetFloatRef() : nullptr;
}

inline IString* StringObjectArg(SHLLArg** args, size_t n) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? arg->GetStringObject() : nullptr;
}

}  // namespace vant3vm
