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

// Argument n read by one of its getters; the getter's empty value (0, false,
// "" or null) when the call did not bring it.
template <class T>
inline T ReadArg(SHLLArg** args, size_t n, T (SHLLArg::*read)() const) {
    const SHLLArg* arg = Arg(args, n);
    return arg ? (arg->*read)() : T();
}

inline int32_t IntArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetInt); }
inline bool BoolArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetBool); }
inline std::string StringArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetString); }
inline float FloatArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetFloat); }
inline IVMArray* ArrayArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetArrayObject); }

// The variable a reference argument names; null for any other argument.
inline int32_t* IntRefArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetIntRef); }
inline int32_t* BoolRefArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetBoolRef); }
inline float* FloatRefArg(SHLLArg** args, size_t n) { return ReadArg(args, n, &SHLLArg::GetFloatRef); }
inline IString* StringObjectArg(SHLLArg** args, size_t n) {
    return ReadArg(args, n, &SHLLArg::GetStringObject);
}

// One call of a table-driven library as its handler sees it: its row number,
// its arguments read by position and the result it writes. A library's own
// call record adds its row and its engine object; `written` tells the
// dispatcher whether a handler answered at all.
struct SHLLCall {
    SVMValue* result = nullptr;
    SHLLArg** args = nullptr;
    uint32_t index = 0;
    bool written = false;

    int32_t Int(size_t n) const { return IntArg(args, n); }
    bool Bool(size_t n) const { return BoolArg(args, n); }
    float Float(size_t n) const { return FloatArg(args, n); }
    std::string String(size_t n) const { return StringArg(args, n); }
    IVMArray* Array(size_t n) const { return ArrayArg(args, n); }
    int32_t* IntRef(size_t n) const { return IntRefArg(args, n); }
    int32_t* BoolRef(size_t n) const { return BoolRefArg(args, n); }
    float* FloatRef(size_t n) const { return FloatRefArg(args, n); }

    void ReturnNone() {
        result->SetType(kTypeVoid);
        written = true;
    }
    void ReturnInt(int32_t value) {
        result->SetInt(value);
        written = true;
    }
    void ReturnFloat(float value) {
        result->SetFloat(value);
        written = true;
    }
    void ReturnBool(bool value) {
        result->SetBool(value);
        written = true;
    }
    // The invalid value when the heap refuses the string.
    void ReturnString(const std::string& text) {
        result->SetString(text);
        written = true;
    }
};

}  // namespace vant3vm
