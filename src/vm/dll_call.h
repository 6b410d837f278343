// Calls into the functions of native-library shared objects.
//
// A library that is not built in is served by a shared object the runtime
// loaded (include/tovar/dll_api.h is what such an object is written
// against). Each argument travels by its declared type: int, enum and bool
// as a 32-bit int, float as a float, strings, structs and arrays as pointers
// to their page's view, references to int, enum, float and bool slots as
// pointers to the slot. The call itself goes through a call description
// built from those types, prepared once per shape of function and reused.
//
// Main thread only, like the rest of the machine.
#pragma once

#include <cstdint>

#include "platform/dl/foreign_call.h"

namespace vant3vm {

struct SHLLArg;
struct SHLLFunction;
struct SVMValue;

// How one argument reaches the function: Int32, Float or Pointer.
using EDLLWordKind = platform::dl::EForeignType;
// One argument, or what the function returned: the field of its kind is the
// one that counts.
using SDLLWord = platform::dl::SForeignValue;

class CCallDLL {
public:
    // Parameters a library function may declare.
    static constexpr int32_t kMaxWords = 26;

    // Calls `address` with `count` words of the given kinds. By the return
    // type code: 0 nothing, 10 and 47 an int (in i), 11 a float (in f), 12 a
    // pointer to a zero-terminated text that stays the callee's (in p). Any
    // other return type, and a count outside 0 to kMaxWords, is reported and
    // the function is not called; the result is then all zeros, as it is for
    // a null address.
    static SDLLWord DynaCall(int32_t count, void* address, const EDLLWordKind* kinds, const SDLLWord* words,
                             int32_t returnType);

    // Drops every prepared call description (a new code file is being bound).
    static void ForgetCallDescriptions();
};

enum class EDLLCallStatus {
    // The call went to DynaCall, which may still have refused the return
    // type (and reported it).
    Done,
    // The function's module lacks it: nothing was called, result untouched.
    MissingAddress,
    // An argument's declared type cannot be passed: nothing was called.
    UnsupportedArgument,
};

// The CallHll instruction's path into a shared-object library: makes the
// arguments (`args`, one per declared parameter in declaration order) into
// words, calls the function and writes the value to push into `result`:
//   10, 47  the returned int;  11 the returned float;
//   12      a new string page holding a copy of the returned text (a null
//           text gives an empty page; the callee's buffer is not kept);
//   others  type 0, nothing to push.
// unsupportedArgument is -1 unless an argument cannot be passed: then the
// call is skipped, unsupportedArgument is that argument's index, and the
// result still holds the word -1 for return types 10, 11, 47 and 12 (the
// page none), so that the value stack keeps the shape the script expects;
// the caller reports the argument's type. A result that cannot be made (no
// string page) is the invalid value.
EDLLCallStatus CallDLLFunction(const SHLLFunction& function, SHLLArg* const* args, SVMValue& result,
                               int32_t& unsupportedArgument);

}  // namespace vant3vm
