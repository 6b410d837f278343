// The script's "Delegate" library: the operations on a delegate value, which
// comes first; a method reference or a second delegate may follow.
#pragma once

namespace vant3vm {

struct SHLLArg;
struct SVMValue;

enum EDelegateFunction : unsigned {
    kDelegateSet = 0,
    kDelegateAdd = 1,
    kDelegateCount = 2,
    kDelegateIsEmpty = 3,
    kDelegateEquals = 4,
    kDelegateExists = 5,
    kDelegateErase = 6,
    kDelegateClear = 7,
    kDelegateToString = 8,
    kDelegateFunctionCount = 9,
};

// The dispatcher (see hll_values.h for the convention). A missing delegate,
// and for Equals a missing second one, raises the null-object script error
// and gives the function's neutral result; an unknown index gives the
// invalid value.
void DelegateDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "Delegate" with the dispatcher from now on.
void RegisterDelegateLibrary();

}  // namespace vant3vm
